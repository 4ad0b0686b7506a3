// NetBIOS interrupt 5Ch as a program calls it: a hostile profile (the
// adapters and their [netbios.NAME] sections), then control blocks at
// hostile ES:BX with hostile commands, lengths and buffer pointers. A call
// changes nothing but the block's result bytes and the buffer it was given;
// a block not wholly in RAM is refused; a record written reads back.
#include <string.h>

#include "fuzz_net.h"

void NetNetbiosBoot();

namespace {
uint16_t g_seg;  // 4 KB of the target
constexpr uint16_t kParas = 0x100;

struct Answer {
    uint8_t al;
    bool changed_ok;
};

Answer Call(uint16_t es, uint16_t bx, const uint8_t* ncb) {
    const uint32_t at = PcSegOff(es, bx);
    const bool in_ram = at >= 0x500 && at + 64 <= 0xA0000;
    if (in_ram) PcMemWrite(at, ncb, 64);
    const FuzzNetSnapshot before(1);
    PcRegs r{};
    r.ax = 0x100;
    r.es = es;
    r.bx = bx;
    PcInt86Real(0x5C, &r);
    // The buffer as the block gave it before the call: a buffer over the
    // block itself rewrites these fields.
    uint32_t buf = 0, len = 0;
    if (in_ram) {
        len = (uint32_t)(ncb[8] | ncb[9] << 8);
        buf = PcSegOff((uint16_t)(ncb[6] | ncb[7] << 8), (uint16_t)(ncb[4] | ncb[5] << 8));
    }
    const bool ok = before.OnlyChanged({{at + 1, at + 2}, {at + 49, at + 50}, {buf, buf + len}});
    if (at + 64 > 0xA0000) FUZZ_CHECK(r.al == 0x01);  // not wholly in RAM: bad length
    if (in_ram) FUZZ_CHECK(PcPeek8(at + 1) == r.al && PcPeek8(at + 49) == r.al);
    FUZZ_CHECK(r.al == 0 || r.al == 0x01 || r.al == 0x03 || r.al == 0x23);
    return {r.al, ok};
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzNetBoot("netbios");
    g_seg = FuzzNetAlloc(kParas);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    FuzzNetProfile(f.Next());
    NetNetbiosBoot();
    const FuzzNetSnapshot start(0);
    while (f.More()) {
        // ES and BX (0 0: the target's block), then the control block.
        const std::string op = f.Next();
        uint16_t es = FuzzWord(op, 0), bx = FuzzWord(op, 2);
        if (!es && !bx) es = g_seg;
        uint8_t ncb[64] = {0};
        if (op.size() > 4) memcpy(ncb, op.data() + 4, op.size() - 4 > 64 ? 64 : op.size() - 4);
        // Buffer segment 0: inside the target's block.
        if (!ncb[6] && !ncb[7]) {
            ncb[6] = (uint8_t)g_seg;
            ncb[7] = (uint8_t)(g_seg >> 8);
        }
        const Answer a = Call(es, bx, ncb);
        FUZZ_CHECK(a.changed_ok);
        // A record written reads back as written, into a fresh buffer.
        const uint32_t at = PcSegOff(es, bx);
        const uint16_t len = (uint16_t)(ncb[8] | ncb[9] << 8);
        const uint32_t buf =
            PcSegOff((uint16_t)(ncb[6] | ncb[7] << 8), (uint16_t)(ncb[4] | ncb[5] << 8));
        const bool apart = buf + len <= at || buf >= at + 64;  // the results not in the record
        if (a.al == 0 && ncb[3] == 5 && at >= 0x500 && at + 64 <= 0xA0000 && apart) {
            std::vector<uint8_t> wrote(len);
            PcMemRead(buf, wrote.data(), len);
            uint8_t rd[64];
            memcpy(rd, ncb, 64);
            rd[3] = 4;
            rd[4] = 0;
            rd[5] = 0x08;  // g_seg:0800h
            rd[6] = (uint8_t)g_seg;
            rd[7] = (uint8_t)(g_seg >> 8);
            const Answer b = Call(g_seg, 0x0400, rd);
            FUZZ_CHECK(b.al == 0 && b.changed_ok);
            FUZZ_CHECK(memcmp(PcConvPtr(PcSegOff(g_seg, 0x800)), wrote.data(), len) == 0);
        }
        start.Restore();
    }
    start.Restore();
    return 0;
}
