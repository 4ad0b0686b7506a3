// Key words into the BIOS keyboard buffer of the BIOS data area (head 40:1Ah,
// tail 40:1Ch, buffer between the offsets at 40:80h and 40:82h, by default
// 40:1Eh-40:3Dh), and the shift flags at 40:17h/40:18h. The tail moves only
// after the word is stored, so that int 16h reading at the head never sees a
// half-written entry.
#include "dev_api.h"
#include "internal.h"
#include "machine.h"

namespace {
uint16_t Rd16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
void Wr16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
}  // namespace

void PcKeyBreak(void) {
    if (!PcM()) return;
    uint8_t* bda = PcM()->conv + 0x400;
    PcDevLock();
    uint16_t start = Rd16(bda + 0x80), end = Rd16(bda + 0x82);
    if (start < 0x1E || end <= start || end > 0x100) start = 0x1E;
    Wr16(bda + start, 0x0000);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    Wr16(bda + 0x1A, start);
    Wr16(bda + 0x1C, (uint16_t)(start + 2));
    bda[0x71] |= 0x80;
    PcDevUnlock();
    __atomic_store_n(&PcM()->core.break_pending, 1u, __ATOMIC_RELEASE);
    if (PcTraceOn()) PcTrace("key: Ctrl-Break\n");
}

int PcKeyPush(uint16_t word) {
    if (!PcM()) return 0;
    if (word == PC_KEY_BREAK) {
        PcKeyBreak();
        return 1;
    }
    uint8_t* bda = PcM()->conv + 0x400;
    PcDevLock();
    uint16_t start = Rd16(bda + 0x80), end = Rd16(bda + 0x82);
    if (start < 0x1E || end <= start || end > 0x100) {
        start = 0x1E;
        end = 0x3E;
    }
    const uint16_t head = Rd16(bda + 0x1A), tail = Rd16(bda + 0x1C);
    uint16_t next = (uint16_t)(tail + 2);
    if (next >= end) next = start;
    int ok = 0;
    if (next != head && tail >= start && tail < end) {
        Wr16(bda + tail, word);
        __atomic_thread_fence(__ATOMIC_RELEASE);
        Wr16(bda + 0x1C, next);
        ok = 1;
    }
    PcDevUnlock();
    if (PcTraceOn()) PcTrace("key: %04Xh%s\n", word, ok ? "" : " (buffer full)");
    return ok;
}

void PcKeySetShiftFlags(uint8_t flags17, uint8_t flags18) {
    if (!PcM()) return;
    uint8_t* bda = PcM()->conv + 0x400;
    bda[0x17] = flags17;
    bda[0x18] = flags18;
}

int PcKeyPending(void) {
    if (!PcM()) return 0;
    const uint8_t* bda = PcM()->conv + 0x400;
    return Rd16(bda + 0x1A) != Rd16(bda + 0x1C);
}

int PcKeyRoom(void) {
    if (!PcM()) return 0;
    const uint8_t* bda = PcM()->conv + 0x400;
    uint16_t start = Rd16(bda + 0x80), end = Rd16(bda + 0x82);
    if (start < 0x1E || end <= start || end > 0x100) {
        start = 0x1E;
        end = 0x3E;
    }
    const uint16_t head = Rd16(bda + 0x1A), tail = Rd16(bda + 0x1C);
    uint16_t next = (uint16_t)(tail + 2);
    if (next >= end) next = start;
    return next != head && tail >= start && tail < end;
}
