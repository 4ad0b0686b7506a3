// A program that never ends by itself, for the tests that end the PC around
// it. SPIN BUSY computes for ever without calling the PC; SPIN NEST runs
// SPIN BUSY as its child; SPIN KEY waits for a key.
#include "testlib.h"

int dos_main(int argc, char** argv) {
    const char* how = argc > 1 ? argv[1] : "BUSY";
    dos_printf("spin: %s\n", how);
    dos_fflush(nullptr);
    if (strcmp(how, "NEST") == 0) return dos_spawn("TESTS\\SPIN.EXE", "BUSY");
    if (strcmp(how, "KEY") == 0) {
        PcRegs r{};
        PcInt86(0x16, &r);
        return 0;
    }
    volatile unsigned n = 0;
    for (;;) n = n + 1;
}
