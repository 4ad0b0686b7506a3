// NETBIND: binds the network protocols through the protocol manager, as the
// start-up file the setup program writes runs it. Without the protocol
// manager it says so and ends with exit code 1.
#include "pc/dosrt.h"
#include "pc/pc.h"

int dos_main(int, char**) {
    static const char kName[] = "PROTMAN$";
    PcRegs r{};
    r.ax = 0x3D02;
    r.edx = (uint32_t)(uintptr_t)kName;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x21, &r);
    if (r.eflags & PC_FLAG_CF) {
        dos_printf("NETBIND: the protocol manager PROTMAN.DOS is not loaded\r\n");
        return 1;
    }
    const uint16_t h = r.ax;
    static const char kBind[] = "BIND";
    r = PcRegs{};
    r.ax = 0x4403;
    r.bx = h;
    r.cx = 4;
    r.edx = (uint32_t)(uintptr_t)kBind;
    PcInt86(0x21, &r);
    const bool bound = !(r.eflags & PC_FLAG_CF);
    r = PcRegs{};
    r.ah = 0x3E;
    r.bx = h;
    PcInt86(0x21, &r);
    if (!bound) {
        dos_printf("NETBIND: the protocol manager refused the binding\r\n");
        return 1;
    }
    return 0;
}
