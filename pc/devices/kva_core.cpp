// The accelerated adapter (KVA): slot-configuration bytes behind the set-up
// ports, an I/O block of 16 registers with indexed registers and the
// palette, video memory seen through a 64 KB aperture at A0000h, and a
// drawing engine whose memory-mapped registers start block transfers (clear,
// fill, copy in four directions). An operation takes effect when its busy
// bit clears, a set number of busy-bit reads after it started, so that a
// driver that touches memory or the engine without waiting gets the wrong
// picture (and an overrun counted).
#include <string.h>

#include "kva_api.h"
#include "pc/pc.h"

namespace {

inline uint16_t Word(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
inline uint32_t Long(const uint8_t* p) { return (uint32_t)Word(p) | (uint32_t)Word(p + 2) << 16; }
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// Register offsets of the engine.
enum : uint32_t {
    kBusyLate = 0x09,
    kBusyEarly = 0x11,
    kMapIndex = 0x12,
    kMapFirst = 0x14,
    kMapEnd = 0x1D,
    kFgMix = 0x48,
    kBgMix = 0x49,
    kFgColour = 0x58,
    kBgColour = 0x5C,
    kOpWidth = 0x60,
    kOpHeight = 0x62,
    kSrcX = 0x70,
    kSrcY = 0x72,
    kDstX = 0x78,
    kDstY = 0x7A,
    kOp = 0x7C,
};

uint32_t BusyReg(const PcKvaState* k) { return k->level >= 5 ? kBusyLate : kBusyEarly; }

// The 16 logic functions of source s and destination d; others copy s.
uint8_t Mix(uint8_t mix, uint8_t s, uint8_t d) {
    switch (mix) {
        case 0x0: return 0;
        case 0x1: return s & d;
        case 0x2: return s & ~d;
        case 0x3: return s;
        case 0x4: return ~s & d;
        case 0x5: return d;
        case 0x6: return s ^ d;
        case 0x7: return s | d;
        case 0x8: return ~s & ~d;
        case 0x9: return ~(s ^ d);
        case 0xA: return ~d;
        case 0xB: return s | ~d;
        case 0xC: return ~s;
        case 0xD: return ~s | d;
        case 0xE: return ~s | ~d;
        case 0xF: return 0xFF;
        default: return s;
    }
}

// Byte of video memory at pixel (x, y) of a map, or -1 outside the map.
int64_t MapOffset(const PcKvaState* k, const PcKvaMap& m, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x > m.width1 || y > m.height1) return -1;
    return (int64_t)m.base - (int64_t)k->mem_addr + (int64_t)y * (m.width1 + 1) + x;
}

// The block transfer of the operation word: bits 31-30 background source and
// 29-28 foreground source (0 colour register, 2 source map), 27-24 the step
// (8: block transfer), 23-20 source map, 19-16 destination map, 15-12 the
// pattern (8 all foreground, 9 foreground where the source pixel is not 0),
// bit 2 x decreasing, bit 1 y decreasing.
void Run(PcKvaState* k) {
    const uint8_t* e = k->engine;
    const uint32_t op = Long(e + kOp);
    k->ops_done++;
    if ((op >> 24 & 0xF) != 8) return;
    const uint32_t fg_src = op >> 28 & 3, bg_src = op >> 30 & 3;
    const uint32_t sm = op >> 20 & 0xF, dm = op >> 16 & 0xF, pat = op >> 12 & 0xF;
    if (dm > 3 || k->maps[dm].format != 3) return;
    const bool need_src = fg_src == 2 || bg_src == 2 || pat == 9;
    if (need_src && (sm > 3 || k->maps[sm].format != 3)) return;
    const PcKvaMap& dst = k->maps[dm];
    const PcKvaMap& src = k->maps[sm > 3 ? 0 : sm];
    const int32_t w = Word(e + kOpWidth) + 1, h = Word(e + kOpHeight) + 1;
    const int32_t sx0 = Word(e + kSrcX), sy0 = Word(e + kSrcY);
    const int32_t dx0 = Word(e + kDstX), dy0 = Word(e + kDstY);
    const int32_t stepx = op & 4 ? -1 : 1, stepy = op & 2 ? -1 : 1;
    const uint8_t fg = e[kFgColour], bg = e[kBgColour];
    for (int32_t j = 0; j < h; j++)
        for (int32_t i = 0; i < w; i++) {
            const int64_t d = MapOffset(k, dst, dx0 + stepx * i, dy0 + stepy * j);
            if (d < 0) continue;
            uint8_t sp = 0;
            if (need_src) {
                const int64_t s = MapOffset(k, src, sx0 + stepx * i, sy0 + stepy * j);
                if (s < 0) continue;
                sp = s < (int64_t)k->mem_size ? k->mem[s] : 0xFF;
            }
            if (d >= (int64_t)k->mem_size) {
                k->lost++;
                continue;
            }
            const bool fore = pat != 9 || sp != 0;
            const uint8_t c = fore ? (fg_src == 2 ? sp : fg) : (bg_src == 2 ? sp : bg);
            k->mem[d] = Mix(fore ? e[kFgMix] : e[kBgMix], c, k->mem[d]);
        }
}

// Anything but a busy-bit read while an operation runs: counted, and done
// before the operation lands, so that a driver that does not wait sees (and
// leaves) the wrong pixels, as on the hardware.
void Touch(PcKvaState* k) {
    if (k->pending) k->overruns++;
}

void IndexedWrite(PcKvaState* k, uint8_t index, uint8_t v) {
    k->indexed[index] = v;
    switch (index) {
        case 0x60:
        case 0x61:
            k->pal_index = k->indexed[0x60];
            k->pal_comp = 0;
            break;
        case 0x65:
            k->pal[k->pal_index][k->pal_comp] = (uint8_t)(v & 0xFC);
            if (++k->pal_comp == 3) {
                k->pal_comp = 0;
                k->pal_index++;
            }
            break;
        default: break;
    }
}

uint8_t IndexedRead(PcKvaState* k, uint8_t index) {
    if (index != 0x65) return k->indexed[index];
    const uint8_t v = k->pal[k->pal_index][k->pal_comp];
    if (++k->pal_comp == 3) {
        k->pal_comp = 0;
        k->pal_index++;
    }
    return v;
}

// The unit whose configuration bytes the ports 100h-107h show now: the
// system board's video while port 94h has bit 5 clear, else the slot whose
// set-up port 96h names (bit 3 set, bits 0-2 the slot - 1).
bool InSetup(const PcKvaState* k) {
    if (!(k->port94 & 0x20)) return k->slot == PC_KVA_BOARD;
    if (k->port96 & 0x08) return k->slot == (k->port96 & 7) + 1;
    return false;
}

}  // namespace

void KvaDefaultConfig(PcKvaConfig* c) {
    c->slot = 1;
    c->id = 0x8FDB;
    c->instance = 0;
    c->rom = 6;
    c->mem_at = 0xC0;
    c->mem_kb = 1024;
    c->level = 2;
    c->bios = 1;
    c->monitor = 0;
    c->busy_polls = 2;
}

void KvaReset(PcKvaState* k, const PcKvaConfig* c) {
    memset(k, 0, sizeof *k);
    k->present = 1;
    k->slot = (uint8_t)c->slot;
    k->instance = (uint8_t)(c->instance & 7);
    k->level = (uint8_t)c->level;
    k->bios = c->bios ? 1 : 0;
    k->pos[0] = (uint8_t)c->id;
    k->pos[1] = (uint8_t)(c->id >> 8);
    k->pos[2] = (uint8_t)((c->rom & 0xF) << 4 | k->instance << 1 | 1);
    k->pos[3] = 0;
    k->pos[4] = (uint8_t)(c->mem_at & 0xFE);
    k->io_base = (uint16_t)(0x2100 + 0x10 * k->instance);
    k->monitor_id = c->monitor;
    k->engine_addr = 0xC0000u + 0x2000u * (uint32_t)(c->rom & 0xF) + 0x1C00u + 0x80u * k->instance;
    k->mem_addr = ((uint32_t)k->pos[4] * 256u + 0x40u * k->instance) << 16;
    k->mem_size = c->mem_kb <= 512 ? 512u * 1024u : PC_KVA_MEM_MAX;
    k->busy_polls = c->busy_polls;
    k->port94 = 0xFF;
    k->vga_enable = 1;
    k->indexed[0x64] = 0xFF;
}

uint8_t KvaPortIn(PcKvaState* k, uint16_t port) {
    if (port == 0x94) return k->port94;
    if (port == 0x96) return k->port96;
    if (port >= 0x100 && port <= 0x107)
        return port <= 0x104 && InSetup(k) ? k->pos[port - 0x100] : 0xFF;
    if (port == 0x3C3) return k->vga_enable;
    if (port >= k->io_base && port < k->io_base + 16) {
        const uint16_t r = (uint16_t)(port - k->io_base);
        if (r == 0x0A) return k->index;
        if (r == 0x0B) return IndexedRead(k, k->index);
        return k->direct[r];
    }
    return 0xFF;
}

void KvaPortOut(PcKvaState* k, uint16_t port, uint8_t v) {
    if (port == 0x94) {
        k->port94 = v;
    } else if (port == 0x96) {
        k->port96 = v;
    } else if (port == 0x3C3) {
        k->vga_enable = v;
    } else if (port >= k->io_base && port < k->io_base + 16) {
        const uint16_t r = (uint16_t)(port - k->io_base);
        if (r == 0x0A) {
            k->index = v;
        } else if (r == 0x0B) {
            IndexedWrite(k, k->index, v);
        } else if (r == 0x05) {
            k->direct[5] &= (uint8_t)~v;  // interrupt status: a 1 clears its bit
        } else {
            k->direct[r] = v;
            // The adapter's graphics mode takes the display from the VGA.
            if (r == 0 && (v & 7) == 4) k->vga_enable &= (uint8_t)~1;
        }
    }
}

int KvaApertureOn(const PcKvaState* k) { return k->present && (k->direct[1] & 7) == 1; }

uint8_t KvaMemRead(PcKvaState* k, uint32_t off) {
    Touch(k);
    const uint32_t a = (uint32_t)k->direct[8] * 0x10000u + (off & 0xFFFF);
    return a < k->mem_size ? k->mem[a] : 0xFF;
}

void KvaMemWrite(PcKvaState* k, uint32_t off, uint8_t v) {
    Touch(k);
    const uint32_t a = (uint32_t)k->direct[8] * 0x10000u + (off & 0xFFFF);
    if (a < k->mem_size) k->mem[a] = v;
}

uint8_t KvaEngineRead(PcKvaState* k, uint32_t off) {
    off &= PC_KVA_ENGINE_BYTES - 1;
    if (off == BusyReg(k)) {
        if (k->pending) {
            if (k->busy_left == 0) {
                KvaEngineFinish(k);
            } else {
                if (k->busy_left > 0) k->busy_left--;
                return (uint8_t)(k->engine[off] | 0x80);
            }
        }
        return (uint8_t)(k->engine[off] & 0x7F);
    }
    if (off >= kMapFirst && off < kMapEnd) {
        uint8_t b[9];
        const PcKvaMap& m = k->maps[k->engine[kMapIndex] & 3];
        memcpy(b, &m.base, 4);
        Put16(b + 4, m.width1);
        Put16(b + 6, m.height1);
        b[8] = m.format;
        return b[off - kMapFirst];
    }
    return k->engine[off];
}

void KvaEngineWrite(PcKvaState* k, uint32_t off, uint8_t v) {
    off &= PC_KVA_ENGINE_BYTES - 1;
    Touch(k);
    k->engine[off] = v;
    if (off >= kMapFirst && off < kMapEnd) {
        PcKvaMap& m = k->maps[k->engine[kMapIndex] & 3];
        uint8_t b[9];
        memcpy(b, &m.base, 4);
        Put16(b + 4, m.width1);
        Put16(b + 6, m.height1);
        b[8] = m.format;
        b[off - kMapFirst] = v;
        memcpy(&m.base, b, 4);
        m.width1 = Word(b + 4);
        m.height1 = Word(b + 6);
        m.format = b[8];
        return;
    }
    // The high byte of the operation word starts the engine.
    if (off == kOp + 3) {
        if (k->busy_polls == 0) {
            Run(k);
            return;
        }
        k->pending = 1;
        k->busy_left = k->busy_polls;
    }
}

void KvaEngineFinish(PcKvaState* k) {
    if (!k->pending) return;
    k->pending = 0;
    k->busy_left = 0;
    Run(k);
}

int KvaVideoBios(const PcKvaState* k, PcRegs* r, uint8_t* buf) {
    if (!k->present || !k->bios || r->ah != 0x1F) return 0;
    if (r->al == 0x00) {
        r->al = 0x1F;
        r->bx = PC_KVA_INFO_BYTES;
        return 1;
    }
    if (r->al != 0x01) return 0;
    if (buf) {
        // One record and the zero length that ends the chain.
        memset(buf, 0, PC_KVA_INFO_BYTES);
        Put16(buf + 0x00, 0x18);
        buf[0x02] = k->instance;
        buf[0x03] = k->level;
        Put16(buf + 0x09, k->io_base);
        Put16(buf + 0x0B, (uint16_t)(k->engine_addr >> 4));
        Put16(buf + 0x11, (uint16_t)((k->mem_addr >> 16) >> 4));
        Put16(buf + 0x13, k->monitor_id);
        buf[0x15] = (uint8_t)(k->mem_size >> 18);
    }
    r->al = 0x1F;
    return 1;
}

int KvaSlotService(PcKvaState* k, PcRegs* r) {
    if (!k->present || r->ah != 0xC4) return 0;
    auto done = [&](bool ok, uint8_t ah) {
        r->ah = ah;
        if (ok)
            r->eflags &= ~PC_FLAG_CF;
        else
            r->eflags |= PC_FLAG_CF;
        return 1;
    };
    switch (r->al) {
        case 0x00:
            r->dx = 0x100;
            r->al = 8;
            return done(true, 0);
        case 0x01:
        case 0x02:
            if (r->bl < 1 || r->bl > 8) return done(false, 0x01);
            k->port96 = r->al == 0x01 ? (uint8_t)(0x08 | (r->bl - 1)) : 0;
            return done(true, 0);
        default: return done(false, 0x86);
    }
}

int KvaRender(const PcKvaState* k, uint32_t* rgb, int* w, int* h) {
    if (!k->present || (k->direct[0] & 7) != 4) return 0;
    const uint8_t* x = k->indexed;
    int W = ((x[0x12] | x[0x13] << 8) + 1) * 8, H = (x[0x22] | x[0x23] << 8) + 1;
    if (W > 1280) W = 1280;
    if (H > 1024) H = 1024;
    const uint32_t pitch = (uint32_t)(x[0x43] | x[0x44] << 8) * 8;
    const uint32_t start = (uint32_t)(x[0x40] | x[0x41] << 8 | x[0x42] << 16) * 8;
    uint32_t lut[256];
    auto widen = [](uint8_t c) {
        const uint32_t v = c >> 2;
        return (v << 2) | (v >> 4);
    };
    for (int i = 0; i < 256; i++) {
        const uint8_t* p = k->pal[i & x[0x64]];
        lut[i] = widen(p[0]) << 16 | widen(p[1]) << 8 | widen(p[2]);
    }
    for (int row = 0; row < H; row++)
        for (int col = 0; col < W; col++) {
            const uint32_t a = start + (uint32_t)row * pitch + (uint32_t)col;
            rgb[row * W + col] = a < k->mem_size ? lut[k->mem[a]] : 0;
        }
    *w = W;
    *h = H;
    return 1;
}

int KvaVgaOff(const PcKvaState* k) { return k->present && !(k->vga_enable & 1); }
