// Run as the stub's child: a Ctrl-C reaches DOS while the stub serves; the
// child and the stub go on.
#include "br_stub.h"
#include "pc/dosrt.h"

int dos_main(int, char**) {
    dos_printf("init %04X\n", StubInit());
    dos_fflush(nullptr);
    PcRegs r{};
    r.ah = 0x05;
    r.cx = 0x2E03;  // Ctrl-C into the keyboard buffer
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
    r = PcRegs{};
    r.ah = 0x0B;  // a console call: DOS looks for the break here
    r.eflags = PC_FLAG_IF;
    PcInt86(0x21, &r);
    dos_printf("after Ctrl-C: still running, init %04X\n", StubInit());
    return 0;
}
