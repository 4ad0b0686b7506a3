// Shows what exec gave this program: the command tail at PSP:80h byte by
// byte, the program's path after the strings of its environment block (and
// argv[0]), and who owns the blocks. With /EMPTY it runs itself again with an
// environment that has no strings at all.
#include <stdio.h>

#include "testlib.h"

static void ShowTail(uint16_t psp) {
    uint32_t b = PcSegOff(psp, 0x80);
    unsigned n = PcPeek8(b);
    dos_printf("tail %u: [", n);
    for (unsigned i = 0; i < n; i++) dos_printf("%c", PcPeek8(b + 1 + i));
    dos_printf("] then %02Xh\n", PcPeek8(b + 1 + n));
}

static void ShowEnvironment(uint16_t psp) {
    uint16_t env = PcPeek16(PcSegOff(psp, 0x2C));
    uint32_t a = PcSegOff(env, 0);
    int strings = 0;
    // The strings end with an empty one; an environment without strings is
    // two zero bytes.
    if (PcPeek8(a) == 0) {
        a += 2;
    } else {
        while (PcPeek8(a)) {
            while (PcPeek8(a)) a++;
            a++;
            strings++;
        }
        a++;
    }
    char path[80] = {};
    for (int i = 0; i < 79 && PcPeek8(a + 2 + i); i++) path[i] = (char)PcPeek8(a + 2 + i);
    dos_printf("environment: %s strings, count word %u, path %s\n", strings ? "some" : "no",
               PcPeek16(a), path);
    dos_printf("environment block owned by the program: %s\n",
               PcPeek16(PcSegOff(env - 1, 1)) == psp ? "yes" : "no");
}

int dos_main(int argc, char** argv) {
    PcRegs r{};
    r.ah = 0x62;
    Dos(r);
    uint16_t psp = r.bx;
    dos_printf("argv[0] %s\n", argv[0]);
    ShowTail(psp);
    ShowEnvironment(psp);
    dos_printf(
        "PSP starts with int 20h: %s\n",
        PcPeek8(PcSegOff(psp, 0)) == 0xCD && PcPeek8(PcSegOff(psp, 1)) == 0x20 ? "yes" : "no");
    uint16_t parent = PcPeek16(PcSegOff(psp, 0x16));
    dos_printf("parent PSP is another program's: %s\n",
               parent && parent != psp && PcPeek8(PcSegOff(parent, 0)) == 0xCD ? "yes" : "no");
    if (argc > 1 && strcmp(argv[argc - 1], "/EMPTY") == 0) {
        dos_getenv("COMSPEC");  // the program's copy of the environment is made
        while (dos_environ && dos_environ[0]) {
            char name[64];
            const char* eq = strchr(dos_environ[0], '=');
            snprintf(name, sizeof name, "%.*s=", (int)(eq - dos_environ[0]), dos_environ[0]);
            dos_putenv(name);
        }
        dos_printf("child with no environment:\n");
        int rc = dos_spawn("C:\\TESTS\\PSPINFO.EXE", " nothing");
        dos_printf("exit %d\n", rc);
    }
    return 0;
}
