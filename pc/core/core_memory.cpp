// The first megabyte by linear address. Conventional memory and the ROMs are
// plain bytes of the machine block; the video window A0000h-BFFFFh goes to
// the display model; nothing from C0000h up (the video and platform ROMs)
// can be written but a device's memory-mapped registers there.
// Reading the BIOS tick count (40:6Ch) brings it up to date first, since
// programs busy-wait on it.
#include <string.h>

#include "machine.h"

namespace {
PcVideoReadFn g_video_rd;
PcVideoWriteFn g_video_wr;
PcVideoReadBlockFn g_video_rd_block;
PcVideoWriteBlockFn g_video_wr_block;
PcVideoMoveFn g_video_move;
// One range of memory-mapped device registers above the video window.
uint32_t g_dev_first, g_dev_end;
PcVideoReadFn g_dev_rd;
PcVideoWriteFn g_dev_wr;

constexpr uint32_t kVideoFirst = 0xA0000, kVideoEnd = 0xC0000;
constexpr uint32_t kTickFirst = 0x46C, kTickEnd = 0x471;

inline bool Video(uint32_t a) { return a >= kVideoFirst && a < kVideoEnd; }
// A range inside the graphics window A0000h-AFFFFh.
inline bool InWindow(uint32_t a, size_t n) { return a >= kVideoFirst && a + n <= 0xB0000; }

inline bool DevRange(uint32_t a) { return a >= g_dev_first && a < g_dev_end; }

inline uint8_t Rd(uint32_t a) {
    a &= 0xFFFFF;
    if (DevRange(a)) return g_dev_rd(a);
    if (Video(a)) return g_video_rd ? g_video_rd(a) : PcM()->conv[a];
    return PcM()->conv[a];
}

inline void Wr(uint32_t a, uint8_t v) {
    a &= 0xFFFFF;
    if (Video(a)) {
        if (g_video_wr)
            g_video_wr(a, v);
        else
            PcM()->conv[a] = v;
        return;
    }
    if (DevRange(a)) {
        g_dev_wr(a, v);
        return;
    }
    if (a >= kVideoEnd) return;  // the ROMs
    PcM()->conv[a] = v;
}

inline void TickCheck(uint32_t a, size_t n) {
    if (a < kTickEnd && a + n > kTickFirst) {
        PcClockMicros();  // a clock read: the virtual clock steps
        PcBiosRefreshTicks();
    }
}
}  // namespace

void PcSetVideoWindow(PcVideoReadFn rd, PcVideoWriteFn wr) {
    g_video_rd = rd;
    g_video_wr = wr;
}

void PcSetVideoBlocks(PcVideoReadBlockFn rd, PcVideoWriteBlockFn wr) {
    g_video_rd_block = rd;
    g_video_wr_block = wr;
}

void PcGetVideoWindow(PcVideoReadFn* rd, PcVideoWriteFn* wr, PcVideoReadBlockFn* rd_block,
                      PcVideoWriteBlockFn* wr_block, PcVideoMoveFn* mv) {
    *mv = g_video_move;
    *rd = g_video_rd;
    *wr = g_video_wr;
    *rd_block = g_video_rd_block;
    *wr_block = g_video_wr_block;
}

void PcSetDeviceMemory(uint32_t first, uint32_t end, PcVideoReadFn rd, PcVideoWriteFn wr) {
    if (!rd || !wr || first < kVideoEnd || end > PC_CONV_SIZE || end < first) first = end = 0;
    g_dev_first = first;
    g_dev_end = end;
    g_dev_rd = rd;
    g_dev_wr = wr;
}

uint8_t PcPeek8(uint32_t linear) {
    if (!PcM()) return 0xFF;
    TickCheck(linear, 1);
    return Rd(linear);
}

uint16_t PcPeek16(uint32_t linear) {
    if (!PcM()) return 0xFFFF;
    TickCheck(linear, 2);
    return (uint16_t)(Rd(linear) | Rd(linear + 1) << 8);
}

uint32_t PcPeek32(uint32_t linear) {
    if (!PcM()) return 0xFFFFFFFF;
    TickCheck(linear, 4);
    return (uint32_t)Rd(linear) | (uint32_t)Rd(linear + 1) << 8 | (uint32_t)Rd(linear + 2) << 16 |
           (uint32_t)Rd(linear + 3) << 24;
}

void PcPoke8(uint32_t linear, uint8_t v) {
    if (PcM()) Wr(linear, v);
}

void PcPoke16(uint32_t linear, uint16_t v) {
    if (!PcM()) return;
    Wr(linear, (uint8_t)v);
    Wr(linear + 1, (uint8_t)(v >> 8));
}

void PcPoke32(uint32_t linear, uint32_t v) {
    if (!PcM()) return;
    for (int i = 0; i < 4; ++i) Wr(linear + i, (uint8_t)(v >> (8 * i)));
}

void PcMemRead(uint32_t linear, void* dst, size_t n) {
    uint8_t* d = (uint8_t*)dst;
    if (!PcM()) {
        memset(d, 0xFF, n);
        return;
    }
    TickCheck(linear, n);
    linear &= 0xFFFFF;
    // Plain RAM in one piece when the range touches neither video nor wraps.
    if (linear + n <= kVideoFirst) {
        memcpy(d, PcM()->conv + linear, n);
        return;
    }
    if (g_video_rd_block && InWindow(linear, n)) {
        g_video_rd_block(linear, d, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) d[i] = Rd(linear + (uint32_t)i);
}

void PcMemWrite(uint32_t linear, const void* src, size_t n) {
    const uint8_t* s = (const uint8_t*)src;
    if (!PcM()) return;
    linear &= 0xFFFFF;
    if (linear + n <= kVideoFirst) {
        memcpy(PcM()->conv + linear, s, n);
        return;
    }
    if (g_video_wr_block && InWindow(linear, n)) {
        g_video_wr_block(linear, s, n);
        return;
    }
    for (size_t i = 0; i < n; ++i) Wr(linear + (uint32_t)i, s[i]);
}

void PcSetVideoMove(PcVideoMoveFn mv) { g_video_move = mv; }

void PcMemMove(uint32_t dst, uint32_t src, size_t n, int backward) {
    if (!PcM() || n == 0) return;
    dst &= 0xFFFFF;
    src &= 0xFFFFF;
    if (g_video_move && InWindow(dst, n) && InWindow(src, n)) {
        g_video_move(dst, src, n, backward);
        return;
    }
    TickCheck(src, n);
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = (uint32_t)(backward ? n - 1 - k : k);
        Wr(dst + i, Rd(src + i));
    }
}

uint8_t* PcConvPtr(uint32_t linear) {
    if (!PcM() || linear >= kVideoFirst) return nullptr;
    return PcM()->conv + linear;
}

uint32_t PcLinearOf(const void* p) {
    if (!PcM()) return 0xFFFFFFFF;
    const uint8_t* b = (const uint8_t*)p;
    if (b >= PcM()->conv && b < PcM()->conv + kVideoFirst) return (uint32_t)(b - PcM()->conv);
    return 0xFFFFFFFF;
}

uint32_t PcArgRoom(int real, uint16_t seg, uint32_t off32, uint32_t max) {
    if (!PcM()) return 0;
    if (real) {
        // No wrap at 1 MB: FFFF:0010 is not linear 0 for a service.
        const uint32_t a = PcSegOff(seg, (uint16_t)off32);
        if (a >= kVideoFirst) return 0;
        return kVideoFirst - a < max ? kVideoFirst - a : max;
    }
    // A flat buffer is the program's own memory, but never the machine's
    // state around conventional RAM.
    const uintptr_t p = off32, block = (uintptr_t)PcM(), block_end = block + sizeof(PcMachine);
    const uintptr_t ram = (uintptr_t)PcM()->conv, ram_end = ram + kVideoFirst;
    if (p >= block && p < block_end) {
        if (p < ram || p >= ram_end) return 0;
        return ram_end - p < max ? (uint32_t)(ram_end - p) : max;
    }
    uint64_t room = max;
    if (p < block && block - p < room) room = block - p;
    if ((uint64_t)p + room > UINTPTR_MAX + 1ull) room = UINTPTR_MAX + 1ull - p;
    return (uint32_t)room;
}

void* PcArgBuf(int real, uint16_t seg, uint32_t off32, uint32_t n) {
    const uint32_t need = n ? n : 1;
    if (PcArgRoom(real, seg, off32, need) < need) return nullptr;
    if (!real) return (void*)(uintptr_t)off32;
    return PcM()->conv + PcSegOff(seg, (uint16_t)off32);
}

int PcArgString(int real, uint16_t seg, uint32_t off32, char* out, uint32_t max) {
    const uint32_t room = PcArgRoom(real, seg, off32, max);
    const char* p = room ? (const char*)PcArgBuf(real, seg, off32, room) : nullptr;
    if (!p) return -1;
    const size_t n = strnlen(p, room);
    if (n == room) return -1;
    memcpy(out, p, n + 1);
    return (int)n;
}
