// The input-assist device as a program calls it: IOCTL reads of hostile
// lengths into hostile buffers, and its procedures called with hostile far
// pointers and blocks. The IOCTL answer fits the length asked and holds the
// entry record's pointer; a procedure removes its argument, answers 0 or 1
// and writes only the slot or result word it was given.
#include <string.h>

#include "fuzz_net.h"

namespace {
uint16_t g_seg;  // the program's block: stack at 800h, blocks below
int g_handle;
uint32_t g_procs[4];  // get-interface, status, deactivate, activate

uint32_t Lin(uint32_t far) { return PcSegOff((uint16_t)(far >> 16), (uint16_t)far); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzNetBoot("oxms");
    g_seg = FuzzNetAlloc(0x100);
    PcRegs r{};
    r.ax = 0x3D02;
    r.edx = (uint32_t)(uintptr_t) "$ZEKOXMS";
    PcInt86(0x21, &r);
    if (r.eflags & PC_FLAG_CF) abort();
    g_handle = r.ax;
    const uint32_t entry = PcSegOff(NetDrv()->oxms.seg, 0);
    g_procs[0] = PcPeek32(entry + 4);
    const uint32_t table = Lin(PcPeek32(entry + 0x10 + 0x18));
    g_procs[1] = PcPeek32(table + 0x0A);
    g_procs[2] = PcPeek32(table + 0x0E);
    g_procs[3] = PcPeek32(table + 0x12);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const uint32_t area = PcSegOff(g_seg, 0);
    const FuzzNetSnapshot start(0);
    while (f.More()) {
        const std::string op = f.Next();
        if (op.empty()) continue;
        const std::string arg = op.substr(1);
        if (op[0] == 'A') {  // bytes into the program's block
            PcMemWrite(area, arg.data(), std::min<size_t>(arg.size(), 0x700));
        } else if (op[0] == 'I') {  // IOCTL read of CX bytes into the block at DX
            const uint16_t cx = FuzzWord(arg, 0) % 0x400, dx = FuzzWord(arg, 2) % 0x400;
            const FuzzNetSnapshot before(1);
            PcRegs r{};
            r.ax = 0x4402;
            r.bx = (uint16_t)g_handle;
            r.cx = cx;
            r.ds = g_seg;
            r.dx = dx;
            PcInt86Real(0x21, &r);
            FUZZ_CHECK(!(r.eflags & PC_FLAG_CF) && r.ax == (cx < 4 ? cx : 4));
            FUZZ_CHECK(before.OnlyChanged({{area + dx, area + dx + r.ax}}));
            const uint32_t entry = (uint32_t)NetDrv()->oxms.seg << 16;
            FUZZ_CHECK(memcmp(PcConvPtr(area + dx), &entry, r.ax) == 0);
        } else if (op[0] == 'P') {  // procedure, far pointer argument
            const uint32_t proc = g_procs[(arg.empty() ? 0 : (uint8_t)arg[0]) & 3];
            const uint16_t off = FuzzWord(arg, 1), seg = FuzzWord(arg, 3);
            const uint32_t blk = PcSegOff(seg ? seg : g_seg, off);
            // What the procedure may write: get-interface the 4-byte slot,
            // status the result word its block points at.
            uint32_t w = 0, wn = 0;
            if (proc == g_procs[0]) {
                w = blk;
                wn = 4;
            } else if (proc == g_procs[1]) {
                w = Lin(PcPeek32(blk + 4));
                wn = 2;
            }
            w &= 0xFFFFF;  // addresses past the first megabyte wrap round
            const FuzzNetSnapshot before(1);
            PcRegs r{};
            r.ss = g_seg;
            r.sp = 0x800;
            PcPush16(&r, seg ? seg : g_seg);
            PcPush16(&r, off);
            PcFarCallReal((uint16_t)(proc >> 16), (uint16_t)proc, &r);
            FUZZ_CHECK(r.sp == 0x800 && r.ss == g_seg);
            FUZZ_CHECK(r.ax == 0 || r.ax == 1);
            // The stack below 800h holds the call's return address.
            FUZZ_CHECK(before.OnlyChanged({{w, w + wn}, {area + 0x7F0, area + 0x800}}));
            before.Restore();
        }
    }
    start.Restore();
    return 0;
}
