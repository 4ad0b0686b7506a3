// I/O port dispatch: native handlers registered by the device models for
// ranges of ports, in every process. A port nobody answers reads FFh (an
// empty bus) and ignores writes.
#include "machine.h"

namespace {
struct Range {
    PcPortIn8Fn in8;
    PcPortOut8Fn out8;
    PcPortIn16Fn in16;
    PcPortOut16Fn out16;
};
constexpr int kRanges = 64;
Range g_ranges[kRanges];
int g_nranges;
uint8_t g_port_range[65536];  // 0 none, else index + 1

const Range* Of(uint16_t port) {
    uint8_t i = g_port_range[port];
    return i ? &g_ranges[i - 1] : nullptr;
}
}  // namespace

void PcRegisterPorts(uint16_t first, uint16_t last, PcPortIn8Fn in8, PcPortOut8Fn out8,
                     PcPortIn16Fn in16, PcPortOut16Fn out16) {
    // The same handlers again (a part registering at every attach) reuse
    // their entry.
    int idx = -1;
    for (int i = 0; i < g_nranges; ++i)
        if (g_ranges[i].in8 == in8 && g_ranges[i].out8 == out8 && g_ranges[i].in16 == in16 &&
            g_ranges[i].out16 == out16)
            idx = i;
    if (idx < 0) {
        if (g_nranges == kRanges) {
            PcTrace("pc: port table full (%03Xh-%03Xh)\n", first, last);
            return;
        }
        idx = g_nranges++;
        g_ranges[idx] = Range{in8, out8, in16, out16};
    }
    for (uint32_t p = first; p <= last; ++p) g_port_range[p] = (uint8_t)(idx + 1);
}

void PcCoreResetPorts(void) {
    g_nranges = 0;
    for (uint32_t p = 0; p < 65536; ++p) g_port_range[p] = 0;
}

static uint8_t In8(uint16_t port) {
    const Range* r = Of(port);
    return r && r->in8 ? r->in8(port) : 0xFF;
}

static void Out8(uint16_t port, uint8_t v) {
    const Range* r = Of(port);
    if (r && r->out8) r->out8(port, v);
}

uint8_t PcInPort8(uint16_t port) {
    PcDeliver();
    return In8(port);
}

uint16_t PcInPort16(uint16_t port) {
    PcDeliver();
    const Range* r = Of(port);
    if (r && r->in16) return r->in16(port);
    return (uint16_t)(In8(port) | In8((uint16_t)(port + 1)) << 8);
}

void PcOutPort8(uint16_t port, uint8_t value) {
    PcDeliver();
    Out8(port, value);
}

void PcOutPort16(uint16_t port, uint16_t value) {
    PcDeliver();
    const Range* r = Of(port);
    if (r && r->out16) {
        r->out16(port, value);
        return;
    }
    Out8(port, (uint8_t)value);
    Out8((uint16_t)(port + 1), (uint8_t)(value >> 8));
}
