// The C runtime across programs: the environment a child gets, system()
// through COMSPEC, exit codes, and text files written by one program and
// read by another.
#include "testlib.h"

int dos_main(int argc, char** argv) {
    const char* comspec = dos_getenv("COMSPEC");
    dos_printf("COMSPEC=%s\n", comspec ? comspec : "(none)");
    dos_printf("interpreter present: %d\n", dos_system(nullptr));

    dos_putenv("RTVAR=from runtime");
    int rc = dos_system("ECHO %RTVAR% is not expanded on a command line");
    dos_printf("system echo: %d\n", rc);
    DOS_FILE* f = dos_fopen("SHOWVAR.BAT", "w");
    dos_fputs("@ECHO OFF\nECHO child sees %RTVAR%\n", f);
    dos_fclose(f);
    rc = dos_system("SHOWVAR.BAT");
    dos_printf("system batch: %d\n", rc);
    rc = dos_system("TESTS\\EXITCODE 9");
    dos_printf("system exit code: %d\n", rc);
    rc = dos_system("NOSUCH.EXE");
    dos_printf("system missing program: %d\n", rc);
    rc = dos_spawn("C:\\TESTS\\NOSUCH.EXE", "");
    dos_printf("spawn missing: %d error %d\n", rc, dos_doserrno);

    // A text file written here and listed by the interpreter's TYPE.
    f = dos_fopen("LINES.TXT", "w");
    dos_fprintf(f, "one\ntwo\n");
    dos_fclose(f);
    f = dos_fopen("LINES.TXT", "rb");
    unsigned char raw[16];
    size_t n = dos_fread(raw, 1, sizeof raw, f);
    dos_fclose(f);
    dos_printf("raw bytes %u:", (unsigned)n);
    for (size_t i = 0; i < n; i++) dos_printf(" %02X", raw[i]);
    dos_printf("\n");
    dos_system("TYPE LINES.TXT > TYPED.TXT");
    f = dos_fopen("TYPED.TXT", "r");
    char line[64];
    while (dos_fgets(line, sizeof line, f)) dos_printf("typed: %s", line);
    dos_fclose(f);
    dos_remove("TYPED.TXT");
    dos_remove("LINES.TXT");
    dos_remove("SHOWVAR.BAT");
    return 0;
}
