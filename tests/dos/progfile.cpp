// A program file as DOS programs see it: TESTS\DATED.EXE is a record naming
// EXITCODE's host program, made by the build with a size and a date of its
// own. A directory search shows that size and date, exec runs it, and a copy
// made with COPY runs as well and keeps the date.
#include "testlib.h"

static void Show(const char* name) {
    dos_find_t f{};
    int e = dos_findfirst(name, 0, &f);
    if (e) {
        dos_printf("%s: error %d\n", name, e);
        return;
    }
    dos_printf("%s: %u bytes, %04u-%02u-%02u %02u:%02u:%02u\n", f.name, (unsigned)f.size,
               1980 + (f.wr_date >> 9), (f.wr_date >> 5) & 15u, f.wr_date & 31u, f.wr_time >> 11,
               (f.wr_time >> 5) & 63u, (f.wr_time & 31u) * 2);
}

int dos_main(int argc, char** argv) {
    Show("C:\\TESTS\\DATED.EXE");
    dos_printf("run: exit code %d\n", dos_spawn("C:\\TESTS\\DATED.EXE", " 6"));
    dos_system("COPY C:\\TESTS\\DATED.EXE C:\\COPIED.EXE >NUL");
    Show("C:\\COPIED.EXE");
    dos_printf("run the copy: exit code %d\n", dos_spawn("C:\\COPIED.EXE", " 9"));
    return 0;
}
