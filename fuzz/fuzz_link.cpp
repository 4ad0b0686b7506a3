// The link driver as a program drives it: a hostile profile ([ppp],
// [modem], [phonebook]), hostile control-block contents, far entry calls
// with hostile registers, bytes to the modem and time passing (the driver's
// tick walks PPP). The driver writes nothing outside its control block,
// never reads past it on its own (the bytes after it are poisoned while it
// runs), and answers AX 0, 1 or FFFFh.
#include <sanitizer/asan_interface.h>
#include <string.h>

#include "fuzz_net.h"

namespace {
constexpr uint32_t kLcbSize = 0xB00;
uint32_t g_lcb;
uint16_t g_eseg, g_eoff, g_seg;
uint8_t g_head[0x13];  // signature and entry pointers as the driver made them

// Runs fn with the bytes after the control block poisoned.
template <class F>
void Guarded(F fn) {
    uint8_t* after = PcConvPtr(g_lcb + kLcbSize);
    ASAN_POISON_MEMORY_REGION(after, 0x100);
    fn();
    ASAN_UNPOISON_MEMORY_REGION(after, 0x100);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzNetBoot("link", "[phonebook]\n1=28800\n[ppp]\nUser=u\nSecret=s\nAddress=10.0.0.2\n");
    PcRegs r{};
    r.ah = 0xD4;
    PcInt86Real(0x2F, &r);
    if (r.al != 0xFF) abort();
    g_lcb = PcSegOff(r.es, r.bx);
    const uint32_t e = PcPeek32(g_lcb + 0x0F);
    g_eseg = (uint16_t)(e >> 16);
    g_eoff = (uint16_t)e;
    PcMemRead(g_lcb, g_head, sizeof g_head);
    g_seg = FuzzNetAlloc(0x20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    FuzzNetProfile(f.Next());
    {
        NetGuard g;
        for (PcUartState& u : NetDrv()->com) u.rx_head = u.rx_tail = 0;
        NetModemBoot();
        PcLinkState* l = &NetDrv()->link;
        l->port = 0;
        l->carrier_was = 0;
        l->ppp_step = 0;
        memset(PcConvPtr(g_lcb) + sizeof g_head, 0, kLcbSize - sizeof g_head);
    }
    PcOutPort8(0x3FC, 0x03);
    const FuzzNetSnapshot start(0);
    const uint32_t area = PcSegOff(g_seg, 0);
    while (f.More()) {
        const std::string op = f.Next();
        if (op.empty()) continue;
        const std::string arg = op.substr(1);
        switch (op[0]) {
            case 'C': {  // bytes into the control block at an offset
                const uint32_t off = 0x13 + FuzzWord(arg, 0) % (kLcbSize - 0x13);
                const size_t n = arg.size() > 2 ? std::min(arg.size() - 2, kLcbSize - off) : 0;
                if (n) PcMemWrite(g_lcb + off, arg.data() + 2, n);
                break;
            }
            case 'A':  // bytes into the program's own block (records, text)
                PcMemWrite(area, arg.data(), std::min<size_t>(arg.size(), 0x200));
                break;
            case 'E': {  // AX BX CX ES (ES 0: the program's block)
                PcRegs r{};
                r.ax = FuzzWord(arg, 0);
                r.bx = FuzzWord(arg, 2);
                r.cx = FuzzWord(arg, 4);
                r.es = FuzzWord(arg, 6);
                const uint16_t fn = r.ax;
                // A record or text the program points at may lie anywhere,
                // so the bytes after the block are poisoned only while it
                // points at its own block.
                if (!r.es) {
                    r.es = g_seg;
                    Guarded([&] { PcFarCallReal(g_eseg, g_eoff, &r); });
                } else {
                    PcFarCallReal(g_eseg, g_eoff, &r);
                }
                if (fn == 7)
                    FUZZ_CHECK(r.cx <= 1);
                else
                    FUZZ_CHECK(r.ax == 0 || r.ax == 1 || r.ax == 0xFFFF);
                break;
            }
            case 'T':  // time passes: 50 ms a byte's value, ticking
                for (int i = 0; i < (arg.empty() ? 1 : (uint8_t)arg[0]); ++i) {
                    PcTestAdvanceClock(50);
                    Guarded([] { PcPoll(); });
                }
                break;
            default: break;
        }
        FUZZ_CHECK(memcmp(PcConvPtr(g_lcb), g_head, sizeof g_head) == 0);
    }
    FUZZ_CHECK(start.OnlyChanged({{g_lcb, g_lcb + kLcbSize}, {area, area + 0x200}}));
    return 0;
}
