// The VGA as the ports and the A0000h window show it: sequencer, graphics
// controller with its write and read modes and the four latches, attribute
// controller, DAC, CRTC and input status. Plain code on PcVgaState.
#include <string.h>

#include "dev_api.h"

namespace {

// The count is taken modulo 8 and the cast drops the bits above 7. With v = 81h and n = 3, the
// right shift gives 10h and the left shift by 5 leaves 20h, so the result is 30h.
inline uint8_t Ror8(uint8_t v, int n) {
    n &= 7;
    return n ? (uint8_t)((v >> n) | (v << (8 - n))) : v;
}

// Function 0 passes the data through unchanged. The callers apply the bit mask afterwards, so bits
// outside the mask come from the latch whatever the function gives.
inline uint8_t Alu(int fn, uint8_t data, uint8_t latch) {
    switch (fn) {
        case 1: return data & latch;
        case 2: return data | latch;
        case 3: return data ^ latch;
        default: return data;
    }
}

// The standard 64-colour palette of the 16-colour modes: bits 0-2 add two
// thirds of blue, green, red; bits 3-5 one third.
void LoadEgaDac(PcVgaState* v) {
    for (int i = 0; i < 64; i++) {
        // Entry 14h has bits 2 and 4 set, so red is 2Ah, green 15h and blue 0, which VgaDacRgb
        // widens to AA5500h, brown.
        uint8_t b = (uint8_t)(((i & 1) ? 0x2A : 0) + ((i & 8) ? 0x15 : 0));
        uint8_t g = (uint8_t)(((i & 2) ? 0x2A : 0) + ((i & 16) ? 0x15 : 0));
        uint8_t r = (uint8_t)(((i & 4) ? 0x2A : 0) + ((i & 32) ? 0x15 : 0));
        v->dac[i][0] = r;
        v->dac[i][1] = g;
        v->dac[i][2] = b;
    }
}

// Values are indexes into the 64 colours of LoadEgaDac. Colour 6 uses 14h, brown, where 06h would
// give a dark yellow; colours 8-15 start at 38h, which adds a third to red, green and blue alike.
const uint8_t kStdPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// CRTC tables of the two modes (registers 00h-18h).
const uint8_t kCrtcText[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                               0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                               0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
// Entry 13h is 28h, which VgaRenderPlanar doubles to a pitch of 80 bytes, or 640 pixels a row.
// Entries 0Ch and 0Dh put the picture start at 0.
const uint8_t kCrtc12[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00,
                             0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xEA, 0x8C,
                             0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF};

}  // namespace

void VgaReset(PcVgaState* v) {
    // The size left after subtracting the planes covers the registers only while planes is the
    // last member of PcVgaState; a field placed behind it would not be cleared here.
    memset(v, 0, sizeof(*v) - sizeof(v->planes));
    memset(v->planes, 0, sizeof(v->planes));
    v->pel_mask = 0xFF;
    v->seq[2] = 0x0F;
    v->gc[8] = 0xFF;
    v->gc[7] = 0x0F;
    v->attr[0x12] = 0x0F;
    v->attr_index = 0x20;  // the display on, as the BIOS leaves it
    for (int i = 0; i < 16; i++) v->attr[i] = kStdPalette[i];
    LoadEgaDac(v);
}

// Any mode other than 12h gets the text settings. With clear zero the planes keep their contents,
// while registers, latches and the first 64 DAC entries are still reloaded. The port index
// registers other than the attribute and DAC ones stay as they were.
void VgaSetMode(PcVgaState* v, int mode, int clear) {
    static const uint8_t kSeqText[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
    static const uint8_t kSeq12[5] = {0x03, 0x01, 0x0F, 0x00, 0x06};
    static const uint8_t kGcText[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
    static const uint8_t kGc12[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF};
    const bool text = mode != 0x12;
    v->misc = text ? 0x67 : 0xE3;
    memcpy(v->seq, text ? kSeqText : kSeq12, 5);
    memcpy(v->gc, text ? kGcText : kGc12, 9);
    memcpy(v->crtc, text ? kCrtcText : kCrtc12, 25);
    for (int i = 0; i < 16; i++) v->attr[i] = kStdPalette[i];
    v->attr[0x10] = text ? 0x0C : 0x01;
    v->attr[0x11] = 0;
    v->attr[0x12] = 0x0F;
    v->attr[0x13] = text ? 0x08 : 0x00;
    v->attr[0x14] = 0;
    v->attr_index = 0x20;
    v->attr_flipflop = 0;
    v->pel_mask = 0xFF;
    v->dac_write = v->dac_read = 0;
    v->dac_comp_w = v->dac_comp_r = 0;
    LoadEgaDac(v);
    memset(v->latch, 0, sizeof(v->latch));
    if (clear) memset(v->planes, 0, sizeof(v->planes));
}

// Only 3C9h and 3DAh change state when read: the first steps through the DAC, the second resets
// the attribute flip-flop and counts the read. Ports not listed read as FFh.
uint8_t VgaPortIn(PcVgaState* v, uint16_t port) {
    switch (port) {
        case 0x3C0: return v->attr_index;
        case 0x3C1: return v->attr[v->attr_index & 0x1F];
        case 0x3C2: return 0x10;  // input status 0: switch sense
        case 0x3C4: return v->seq_index;
        case 0x3C5: return v->seq[v->seq_index & 7];
        case 0x3C6: return v->pel_mask;
        case 0x3C7: return v->dac_state;
        case 0x3C8: return v->dac_write;
        case 0x3C9: {
            // Components come out in the order red, green, blue, and the index moves on after the
            // third. Reading has its own index and component counter, apart from those of writing.
            uint8_t c = v->dac[v->dac_read][v->dac_comp_r];
            if (++v->dac_comp_r == 3) {
                v->dac_comp_r = 0;
                v->dac_read++;
            }
            return c;
        }
        case 0x3CA: return v->feature;
        case 0x3CC: return v->misc;
        case 0x3CE: return v->gc_index;
        case 0x3CF: return v->gc[v->gc_index & 0x0F];
        case 0x3D4: return v->crtc_index;
        case 0x3D5: return v->crtc[v->crtc_index & 0x1F];
        case 0x3DA: {
            // Reading input status 1 resets the attribute flip-flop. Vertical
            // retrace (bit 3, with display-disabled bit 0) alternates with every
            // read so that loops waiting for either edge finish at once.
            v->attr_flipflop = 0;
            v->status_reads++;
            // The count is raised before the test, so the first read after VgaReset gives 09h and
            // the second 00h.
            return (v->status_reads & 1) ? 0x09 : 0x00;
        }
        default: return 0xFF;
    }
}

void VgaPortOut(PcVgaState* v, uint16_t port, uint8_t val) {
    switch (port) {
        case 0x3C0:
            // Port 3C0h takes index and data in turn. A data write to an index above 14h is
            // dropped but still flips the state, so the next write is again an index. Mask 3Fh
            // keeps bit 5, the display enable, which the register lookups strip with 1Fh.
            if (!v->attr_flipflop) {
                v->attr_index = val & 0x3F;
            } else if ((v->attr_index & 0x1F) <= 0x14) {
                v->attr[v->attr_index & 0x1F] = val;
            }
            v->attr_flipflop ^= 1;
            break;
        case 0x3C2: v->misc = val; break;
        case 0x3C4: v->seq_index = val & 7; break;
        case 0x3C5: v->seq[v->seq_index & 7] = val; break;
        case 0x3C6: v->pel_mask = val; break;
        case 0x3C7:
            v->dac_read = val;
            v->dac_comp_r = 0;
            v->dac_state = 3;
            break;
        case 0x3C8:
            v->dac_write = val;
            v->dac_comp_w = 0;
            v->dac_state = 0;
            break;
        case 0x3C9:
            // Each component takes effect at once, without waiting for the full triple. Only six
            // bits are kept: FFh is stored as 3Fh and 40h as 0.
            v->dac[v->dac_write][v->dac_comp_w] = val & 0x3F;
            if (++v->dac_comp_w == 3) {
                v->dac_comp_w = 0;
                v->dac_write++;
            }
            break;
        case 0x3CE: v->gc_index = val & 0x0F; break;
        case 0x3CF: v->gc[v->gc_index & 0x0F] = val; break;
        case 0x3D4: v->crtc_index = val & 0x1F; break;
        case 0x3D5: v->crtc[v->crtc_index & 0x1F] = val; break;
        case 0x3DA: v->feature = val; break;
        default: break;
    }
}

uint8_t VgaMemRead(PcVgaState* v, uint32_t off) {
    off &= PC_VGA_PLANE_SIZE - 1;
    // All four latches are loaded before the read mode is looked at, because a later VgaMemWrite
    // merges with them even if the caller ignores the returned byte.
    for (int p = 0; p < 4; p++) v->latch[p] = v->planes[p][off];
    if (v->gc[5] & 0x08) {
        // Read mode 1: colour compare over the planes that count.
        uint8_t diff = 0;
        const uint8_t cc = v->gc[2], dc = v->gc[7];
        // A set bit in diff marks a pixel that differs in some counted plane. With planes F0h,
        // CCh, AAh, 00h, colour 3 and all planes counted, the differences 0Fh, 33h, AAh, 00h
        // combine to BFh, and the inverse 40h marks the one match.
        for (int p = 0; p < 4; p++)
            if (dc & (1 << p)) diff |= v->latch[p] ^ ((cc & (1 << p)) ? 0xFF : 0x00);
        return (uint8_t)~diff;
    }
    return v->latch[v->gc[4] & 3];
}

// The latches are used but never loaded here, so a masked write keeps the old pixels only if
// VgaMemRead has just read the same offset. Planes outside the map mask are left alone.
void VgaMemWrite(PcVgaState* v, uint32_t off, uint8_t val) {
    off &= PC_VGA_PLANE_SIZE - 1;
    const uint8_t map_mask = v->seq[2] & 0x0F;
    const int wm = v->gc[5] & 3;
    const int fn = (v->gc[3] >> 3) & 3;
    const int rot = v->gc[3] & 7;
    const uint8_t sr = v->gc[0], esr = v->gc[1];
    uint8_t mask = v->gc[8];
    for (int p = 0; p < 4; p++) {
        if (!(map_mask & (1 << p))) continue;
        const uint8_t latch = v->latch[p];
        uint8_t out;
        switch (wm) {
            case 0: {
                // Set/reset replaces the data plane by plane and is not rotated, but still goes
                // through the function and the bit mask. With set/reset 0Ah enabled on all planes
                // and mask F0h, latches 11h, 22h, 33h, 44h become 01h, F2h, 03h, F4h.
                uint8_t d = (esr & (1 << p)) ? ((sr & (1 << p)) ? 0xFF : 0x00) : Ror8(val, rot);
                d = Alu(fn, d, latch);
                out = (uint8_t)((d & mask) | (latch & ~mask));
                break;
            }
            case 1: out = latch; break;
            case 2: {
                // The low four bits of the data are a colour, one bit for each plane, spread over
                // all eight pixels; the rotate count has no effect.
                uint8_t d = (val & (1 << p)) ? 0xFF : 0x00;
                d = Alu(fn, d, latch);
                out = (uint8_t)((d & mask) | (latch & ~mask));
                break;
            }
            default: {
                // The rotated data narrows the bit mask and set/reset gives the colour, regardless
                // of the enable register. Data F0h with mask 3Ch gives 30h; a latch of 81h then
                // becomes B1h in a plane whose set/reset bit is one.
                const uint8_t m = Ror8(val, rot) & mask;
                uint8_t d = (sr & (1 << p)) ? 0xFF : 0x00;
                d = Alu(fn, d, latch);
                out = (uint8_t)((d & m) | (latch & ~m));
                break;
            }
        }
        v->planes[p][off] = out;
    }
}

uint32_t VgaDacRgb(const PcVgaState* v, uint8_t index) {
    const uint8_t* c = v->dac[index];
    // Repeating the top two bits at the bottom stretches six bits over the full range: 3Fh becomes
    // FFh, where a shift alone would stop at FCh, and 10h becomes 41h.
    auto w = [](uint8_t x) { return (uint32_t)((x << 2) | (x >> 4)); };
    return (w(c[0]) << 16) | (w(c[1]) << 8) | w(c[2]);
}

uint8_t VgaAttrToDac(const PcVgaState* v, uint8_t pixel) {
    uint8_t pal = v->attr[(pixel & v->attr[0x12]) & 0x0F] & 0x3F;
    const uint8_t cs = v->attr[0x14];
    // Example with palette value 21h and colour select 0Eh: the low nibble 1 takes bits 5-4 from
    // select bits 1-0, giving 21h, and select bits 3-2 add C0h, so the index is E1h before the
    // pixel mask.
    if (v->attr[0x10] & 0x80) pal = (uint8_t)((pal & 0x0F) | ((cs & 3) << 4));
    return (uint8_t)(((pal | ((cs & 0x0C) << 4)) & v->pel_mask));
}

void VgaRenderPlanar(const PcVgaState* v, uint32_t* rgb, int w, int h) {
    uint32_t lut[16];
    for (int i = 0; i < 16; i++) lut[i] = VgaDacRgb(v, VgaAttrToDac(v, (uint8_t)i));
    const uint32_t start = ((uint32_t)v->crtc[0x0C] << 8) | v->crtc[0x0D];
    // A zero offset register, as VgaReset leaves it, falls back to 80 bytes so that rows do not
    // all show the same memory.
    const uint32_t pitch = v->crtc[0x13] ? (uint32_t)v->crtc[0x13] * 2 : 80;
    for (int y = 0; y < h; y++) {
        uint32_t row = start + (uint32_t)y * pitch;
        for (int x = 0; x < w; x += 8) {
            const uint32_t a = (row + (uint32_t)x / 8) & (PC_VGA_PLANE_SIZE - 1);
            const uint8_t p0 = v->planes[0][a], p1 = v->planes[1][a], p2 = v->planes[2][a],
                          p3 = v->planes[3][a];
            // The second condition cuts the last byte short when w is not a multiple of 8. Bit 7
            // is the leftmost pixel.
            for (int b = 0; b < 8 && x + b < w; b++) {
                const int s = 7 - b;
                const int px = ((p0 >> s) & 1) | (((p1 >> s) & 1) << 1) | (((p2 >> s) & 1) << 2) |
                               (((p3 >> s) & 1) << 3);
                rgb[y * w + x + b] = lut[px];
            }
        }
    }
}

// Runs of bytes through the window. The common register settings take a
// path per plane (copy, set, or the latches); any other setting goes byte by
// byte through VgaMemWrite, so both paths always agree.
void VgaMemWriteBlock(PcVgaState* v, uint32_t off, const uint8_t* src, size_t n) {
    off &= PC_VGA_PLANE_SIZE - 1;
    const uint8_t map_mask = v->seq[2] & 0x0F;
    const int wm = v->gc[5] & 3;
    const int fn = (v->gc[3] >> 3) & 3;
    const int rot = v->gc[3] & 7;
    const uint8_t esr = v->gc[1] & 0x0F, sr = v->gc[0], mask = v->gc[8];
    const bool plain = fn == 0 && rot == 0 && mask == 0xFF;
    // A run past the end of the plane must wrap to offset 0, which VgaMemWrite does for each byte.
    // Write mode 1 ignores function, rotation and mask, so it needs no plain settings.
    if (off + n > PC_VGA_PLANE_SIZE || (!plain && wm != 1)) {
        for (size_t i = 0; i < n; i++) VgaMemWrite(v, (uint32_t)(off + i), src[i]);
        return;
    }
    // A run of one value (a fill) in write mode 2 or 3 sets each plane to one
    // byte.
    const bool same = n > 0 && (n == 1 || memcmp(src, src + 1, n - 1) == 0);
    for (int p = 0; p < 4; p++) {
        if (!(map_mask & (1 << p))) continue;
        uint8_t* d = v->planes[p] + off;
        if (same && wm >= 2) {
            const uint8_t s = (sr & (1 << p)) ? 0xFF : 0x00, l = v->latch[p];
            const uint8_t b = wm == 2 ? (uint8_t)(0u - ((src[0] >> p) & 1u))
                                      : (uint8_t)((s & src[0]) | (l & ~src[0]));
            memset(d, b, n);
            continue;
        }
        switch (wm) {
            case 0:
                if (esr & (1 << p))
                    memset(d, (sr & (1 << p)) ? 0xFF : 0x00, n);
                else
                    memcpy(d, src, n);
                break;
            case 1: memset(d, v->latch[p], n); break;
            case 2:
                for (size_t i = 0; i < n; i++) d[i] = (uint8_t)(0u - ((src[i] >> p) & 1u));
                break;
            default: {
                // Write mode 3 with the full bit mask: the rotated data is
                // the mask between set/reset and the latch.
                const uint8_t s = (sr & (1 << p)) ? 0xFF : 0x00, l = v->latch[p];
                for (size_t i = 0; i < n; i++) d[i] = (uint8_t)((s & src[i]) | (l & ~src[i]));
                break;
            }
        }
    }
}

void VgaMemReadBlock(PcVgaState* v, uint32_t off, uint8_t* dst, size_t n) {
    off &= PC_VGA_PLANE_SIZE - 1;
    // An empty read must leave the latches alone, and off + n - 1 below needs at least one byte.
    if (n == 0) return;
    if (off + n > PC_VGA_PLANE_SIZE || (v->gc[5] & 0x08)) {
        for (size_t i = 0; i < n; i++) dst[i] = VgaMemRead(v, (uint32_t)(off + i));
        return;
    }
    memcpy(dst, v->planes[v->gc[4] & 3] + off, n);
    // Byte-by-byte reading would reload the latches each time, so only the last byte's values
    // remain, taken from all four planes whichever one was read.
    for (int p = 0; p < 4; p++) v->latch[p] = v->planes[p][off + n - 1];
}

namespace {
// The order of a move reads every source byte before it is overwritten (or
// the ranges do not meet), so the whole move equals a memmove.
bool MoveIsMemmove(uint32_t dst, uint32_t src, size_t n, int backward) {
    if (dst == src) return true;
    if (dst + n <= src || src + n <= dst) return true;
    // Overlapping ranges need a forward move to go down or a backward move to go up. A forward
    // move with dst = src + 1 instead repeats the first byte along the run, which memmove would
    // not do.
    return backward ? dst > src : dst < src;
}
}  // namespace

// Both dst and src are the lowest addresses of their ranges in either direction; backward only
// changes the order in which the bytes are visited.
void VgaMemMoveBlock(PcVgaState* v, uint32_t dst, uint32_t src, size_t n, int backward) {
    dst &= PC_VGA_PLANE_SIZE - 1;
    src &= PC_VGA_PLANE_SIZE - 1;
    if (n == 0) return;
    const bool fits = dst + n <= PC_VGA_PLANE_SIZE && src + n <= PC_VGA_PLANE_SIZE;
    if ((v->gc[5] & 3) == 1 && fits && MoveIsMemmove(dst, src, n, backward)) {
        // Write mode 1: every plane the map mask enables gets the latches,
        // which each read filled from the source.
        const uint32_t last = backward ? src : src + (uint32_t)n - 1;
        uint8_t latch[4];
        // The latches end up with the byte read last, including those of planes that the map mask
        // keeps from being written.
        for (int p = 0; p < 4; p++) latch[p] = v->planes[p][last];
        const uint8_t map_mask = v->seq[2] & 0x0F;
        for (int p = 0; p < 4; p++)
            if (map_mask & (1 << p)) memmove(v->planes[p] + dst, v->planes[p] + src, n);
        memcpy(v->latch, latch, 4);
        return;
    }
    for (size_t k = 0; k < n; k++) {
        const uint32_t i = (uint32_t)(backward ? n - 1 - k : k);
        // The read must come first within each step: it loads the latches this write may merge
        // with, and in an overlapping move it sees what earlier steps wrote.
        VgaMemWrite(v, dst + i, VgaMemRead(v, src + i));
    }
}
