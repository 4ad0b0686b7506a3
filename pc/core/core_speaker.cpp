// The interval timer (ports 40h-43h) and the speaker gate (port 61h). The
// speaker sounds while both the gate of channel 2 (bit 0) and the speaker
// data bit (bit 1) of port 61h are set, at 1193182 Hz divided by channel 2's
// divisor. Every tone is recorded with its frequency, start and duration in
// PC time.
#include "machine.h"

namespace {
constexpr uint32_t kPitHz = 1193182;

PcCoreShared& C() { return PcM()->core; }

uint32_t Divisor(const PcPitChannel& ch) { return ch.reload ? ch.reload : 65536u; }

uint16_t Count(int n) {
    const PcPitChannel& ch = C().pit[n];
    const uint64_t elapsed =
        (uint64_t)((long double)(PcClockPeek() - ch.loaded_us) * kPitHz / 1e6L);
    const uint32_t d = Divisor(ch);
    return (uint16_t)(d - (uint32_t)(elapsed % d));
}

uint32_t NowMs() { return (uint32_t)(PcClockPeek() / 1000); }

// Called with the core lock held, after port 61h or channel 2 changed.
void Update() {
    PcCoreShared& c = C();
    const bool on = (c.port61 & 3) == 3;
    const uint32_t freq = kPitHz / Divisor(c.pit[2]);
    PcBeep* cur = c.beep_sounding ? &c.beeps[(c.beep_count - 1) % PC_BEEP_MAX] : nullptr;
    if (cur && on && cur->frequency == freq) return;
    const uint32_t now = NowMs();
    if (cur) {
        cur->duration_ms = now > cur->start_ms ? now - cur->start_ms : 1;
        c.beep_sounding = 0;
        if (PcTraceOn())
            PcTrace("beep: %u Hz at %u ms for %u ms\n", cur->frequency, cur->start_ms,
                    cur->duration_ms);
    }
    if (on) {
        PcBeep& b = c.beeps[c.beep_count % PC_BEEP_MAX];
        b.frequency = freq;
        b.start_ms = now;
        b.duration_ms = 0;
        c.beep_count++;
        c.beep_sounding = 1;
    }
}

uint8_t PitIn(uint16_t port) {
    PcCoreShared& c = C();
    if (port == 0x61) {
        // Bit 4 (memory refresh) toggles at every read, so that loops waiting
        // for it end in any clock mode; bit 5 is channel 2's output.
        static uint8_t refresh;
        refresh ^= 0x10;
        const PcPitChannel& ch = c.pit[2];
        const uint8_t out2 = Count(2) > Divisor(ch) / 2 ? 0x20 : 0;
        return (uint8_t)((c.port61 & 0x0F) | refresh | out2);
    }
    if (port == 0x43) return 0xFF;
    PcPitChannel& ch = c.pit[port - 0x40];
    const uint16_t v = ch.latched ? ch.latch : Count(port - 0x40);
    uint8_t b;
    switch (ch.access) {
        case 1:
            b = (uint8_t)v;
            ch.latched = 0;
            break;
        case 2:
            b = (uint8_t)(v >> 8);
            ch.latched = 0;
            break;
        default:
            b = ch.read_hi ? (uint8_t)(v >> 8) : (uint8_t)v;
            if (ch.read_hi) ch.latched = 0;
            ch.read_hi ^= 1;
            break;
    }
    return b;
}

void PitOut(uint16_t port, uint8_t v) {
    PcCoreShared& c = C();
    PcCoreLock();
    if (port == 0x61) {
        c.port61 = v;
        Update();
    } else if (port == 0x43) {
        const int n = v >> 6;
        if (n < 3) {
            PcPitChannel& ch = c.pit[n];
            const uint8_t access = (v >> 4) & 3;
            if (access == 0) {
                ch.latch = Count(n);
                ch.latched = 1;
            } else {
                ch.access = access;
                ch.mode = (v >> 1) & 7;
                ch.write_hi = 0;
                ch.read_hi = 0;
            }
        }
    } else {
        const int n = port - 0x40;
        PcPitChannel& ch = c.pit[n];
        bool load = false;
        switch (ch.access) {
            case 1:
                ch.reload = v;
                load = true;
                break;
            case 2:
                ch.reload = (uint16_t)(v << 8);
                load = true;
                break;
            default:
                if (!ch.write_hi) {
                    ch.reload = (uint16_t)((ch.reload & 0xFF00) | v);
                    ch.write_hi = 1;
                } else {
                    ch.reload = (uint16_t)((ch.reload & 0x00FF) | v << 8);
                    ch.write_hi = 0;
                    load = true;
                }
                break;
        }
        if (load) {
            ch.loaded_us = PcClockPeek();
            if (n == 2) Update();
        }
    }
    PcCoreUnlock();
}
}  // namespace

void PcSpeakerBoot(void) {
    PcCoreShared& c = C();
    for (PcPitChannel& ch : c.pit) {
        ch = PcPitChannel{};
        ch.access = 3;
        ch.mode = 3;
    }
    c.port61 = 0;
    c.beep_count = 0;
    c.beep_sounding = 0;
}

void PcSpeakerRegister(void) {
    PcRegisterPorts(0x40, 0x43, PitIn, PitOut);
    PcRegisterPorts(0x61, 0x61, PitIn, PitOut);
}

size_t PcGetBeeps(PcBeep* out, size_t max) {
    if (!PcM()) return 0;
    PcCoreShared& c = C();
    PcCoreLock();
    const uint32_t n = c.beep_count < (uint32_t)PC_BEEP_MAX ? c.beep_count : (uint32_t)PC_BEEP_MAX;
    const uint32_t first = c.beep_count - n;
    for (uint32_t i = 0; i < n && i < max; ++i) out[i] = c.beeps[(first + i) % PC_BEEP_MAX];
    PcCoreUnlock();
    return n;
}

void PcClearBeeps(void) {
    if (!PcM()) return;
    PcCoreShared& c = C();
    PcCoreLock();
    c.beep_count = 0;
    c.beep_sounding = 0;
    Update();  // a tone still sounding starts a fresh record
    PcCoreUnlock();
}
