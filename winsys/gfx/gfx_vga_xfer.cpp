// VGA 16-colour driver: bitmaps to and from the screen, the screen copy, the
// device-form conversion and the mouse pointer, all through the planar
// registers and the A0000h window.
#include <string.h>

#include "gfx_disp.h"
#include "gfx_internal.h"

namespace {

inline void Gc(uint8_t index, uint8_t value) { PcOutPort16(0x3CE, (uint16_t)(index | value << 8)); }
inline void MapMask(uint8_t planes) { PcOutPort16(0x3C4, (uint16_t)(0x02 | planes << 8)); }
inline uint8_t Rd(uint32_t off) { return PcPeek8(0xA0000 + off); }
inline void Wr(uint32_t off, uint8_t v) { PcPoke8(0xA0000 + off, v); }

// Offset of the byte of screen column x in the row y counts from the bottom.
inline uint32_t Addr(int32_t x, int32_t y) { return (uint32_t)(479 - y) * 80 + (uint32_t)x / 8; }

// The bits of a byte one to a byte, bit 7 first (in memory order).
constexpr struct SpreadTable {
    uint64_t v[256];
    constexpr SpreadTable() : v() {
        for (int b = 0; b < 256; b++)
            for (int k = 0; k < 8; k++) v[b] |= (uint64_t)((b >> (7 - k)) & 1) << (8 * k);
    }
    constexpr uint64_t operator[](int b) const { return v[b]; }
} kSpreadBits;

// The byte span of w pixels from x: bytes, and the masks of the first and
// last byte (the same byte when bytes is 1).
struct Span {
    int32_t bytes;
    uint8_t first, last;
};
Span SpanOf(int32_t x, int32_t w) {
    Span s;
    int32_t a = x % 8, e = (x + w - 1) % 8;
    s.bytes = (a + w + 7) / 8;
    s.first = (uint8_t)(0xFF >> a);
    s.last = (uint8_t)(0xFF << (7 - e));
    if (s.bytes == 1) s.first = s.last = (uint8_t)(s.first & s.last);
    return s;
}

// Clips a transfer rectangle to the screen (the right and top edges, as the
// entries do, and the left and bottom edges, which callers never pass).
bool ClipToScreen(int32_t& sx, int32_t& sy, int32_t& tx, int32_t& ty, int32_t& w, int32_t& h) {
    if (w <= 0 || h <= 0) return false;
    if (tx < 0) sx -= tx, w += tx, tx = 0;
    if (ty < 0) sy -= ty, h += ty, ty = 0;
    if (ty + h >= 480) h = 480 - ty;
    if (tx + w >= 640) w = 640 - tx;
    return w > 0 && h > 0;
}

// A plane's part of a screen rectangle, from its top row to its bottom row,
// goes through the window as one run: one call into the PC a plane instead of
// one or more a row. The bytes of the run outside the rectangle (the ends of
// the rows between) and the bits outside the rectangle's partial bytes are
// written back as they were read; in write mode 0 with the full bit mask a
// plane's byte is exactly the byte written. Interrupts are off during an
// entry, so the run buffers have one user at a time.
uint8_t g_run[480 * 80], g_source_run[480 * 80];

// Reads plane p's bytes [first, first + n) of the window.
void ReadPlaneRun(int p, uint32_t first, uint32_t n, uint8_t* out) {
    Gc(5, 0x00);
    Gc(4, (uint8_t)p);
    PcMemRead(0xA0000 + first, out, n);
}

// The window offset and length of the run of a rectangle's rows.
inline uint32_t RunFirst(int32_t x, int32_t y, int32_t h) { return Addr(x, y + h - 1); }
inline uint32_t RunBytes(int32_t x, int32_t w, int32_t h) {
    return (uint32_t)(h - 1) * 80 + (uint32_t)SpanOf(x, w).bytes;
}

// Rows ty .. ty + h - 1 of plane p from tx, w pixels wide: row(j, out) gives
// row ty + j as bits starting at bit tx % 8 of out[0], SpanOf(tx, w).bytes
// bytes. run holds the plane's run as read already, or is null.
template <typename RowFn>
void WritePlaneRows(int p, int32_t tx, int32_t ty, int32_t w, int32_t h, RowFn row,
                    uint8_t* run = nullptr) {
    const Span s = SpanOf(tx, w);
    const uint32_t first = RunFirst(tx, ty, h);
    const uint32_t n = RunBytes(tx, w, h);
    const bool covered = s.first == 0xFF && s.last == 0xFF && (h == 1 || s.bytes == 80);
    if (!run) {
        run = g_run;
        if (!covered) ReadPlaneRun(p, first, n, run);
    }
    const int32_t e = s.bytes - 1;
    for (int32_t j = 0; j < h; j++) {
        uint8_t* d = run + (uint32_t)(h - 1 - j) * 80;
        const uint8_t head = d[0], tail = d[e];
        row(j, d);
        d[0] = (uint8_t)((d[0] & s.first) | (head & ~s.first));
        d[e] = (uint8_t)((d[e] & s.last) | (tail & ~s.last));
    }
    Gc(5, 0x00);
    Gc(1, 0x00);
    Gc(3, 0x00);
    Gc(8, 0xFF);
    MapMask((uint8_t)(1 << p));
    PcMemWrite(0xA0000 + first, run, n);
}

// out[i] = (q[i] << shift | q[i + 1] >> (8 - shift)) & 0xFF for i below n (a
// multiple of 4; shift 1 to 7; q[n] is read). Each byte of a word shifted
// up and the next byte's top bits shifted in, the bits that cross into a
// neighbouring byte masked off, so the byte order of the word does not
// matter.
template <typename V>
inline void ShiftBytesOf(const uint8_t* q, uint32_t n, int32_t shift, uint8_t* out) {
    const uint32_t hi = 0x01010101u * (uint8_t)(0xFF << shift);
    const uint32_t lo = 0x01010101u * (uint8_t)(0xFF >> (8 - shift));
    uint32_t i = 0;
    if constexpr (sizeof(V) > 4) {
        V keep_hi, keep_lo;
        for (unsigned l = 0; l < sizeof(V) / 4; l++) keep_hi[l] = hi, keep_lo[l] = lo;
        for (; i + sizeof(V) <= n; i += sizeof(V)) {
            V a, b;
            memcpy(&a, q + i, sizeof(V));
            memcpy(&b, q + i + 1, sizeof(V));
            V v = ((a << shift) & keep_hi) | ((b >> (8 - shift)) & keep_lo);
            memcpy(out + i, &v, sizeof(V));
        }
    }
    for (; i < n; i += 4) {
        uint32_t a, b;
        memcpy(&a, q + i, 4);
        memcpy(&b, q + i + 1, 4);
        const uint32_t v = ((a << shift) & hi) | ((b >> (8 - shift)) & lo);
        memcpy(out + i, &v, 4);
    }
}
typedef uint32_t ShiftVec __attribute__((vector_size(32)));
void ShiftBytes(const uint8_t* q, uint32_t n, int32_t shift, uint8_t* out) {
    ShiftBytesOf<uint32_t>(q, n, shift, out);
}
// The same 32 bytes a step in AVX2 registers, when the processor has them;
// the vectors never leave this function.
__attribute__((target("avx2"))) void ShiftBytesAvx2(const uint8_t* q, uint32_t n, int32_t shift,
                                                    uint8_t* out) {
    ShiftBytesOf<ShiftVec>(q, n, shift, out);
}
const bool g_shift_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// out[m] for m below count: the eight bits of src[0 .. n) from bit
// from + 8 m on (from is -7 to 7; bits before the first byte or past the last
// read as 0): a whole run realigned at once, four bytes a step.
uint8_t g_shifted[480 * 80 + 4];
void ShiftRun(const uint8_t* src, uint32_t n, int32_t from, uint8_t* out, uint32_t count) {
    if (from == 0) {
        memcpy(out, src, GfxMin(n, count));
        if (count > n) memset(out + n, 0, count - n);
        return;
    }
    const int32_t byte0 = from < 0 ? -1 : 0, shift = from - 8 * byte0;
    auto at = [&](int32_t i) -> uint32_t { return i >= 0 && i < (int32_t)n ? src[i] : 0; };
    auto edge = [&](uint32_t m) {
        return (uint8_t)((at((int32_t)m + byte0) << 8 | at((int32_t)m + byte0 + 1)) << shift >> 8);
    };
    uint32_t m = 0;
    for (; m < count && (int32_t)m + byte0 < 0; m++) out[m] = edge(m);
    // The middle, where every byte read lies inside src.
    if ((int32_t)m + byte0 >= 0) {
        int32_t room = (int32_t)n - 1 - byte0 - (int32_t)m;  // bytes with a next byte inside
        uint32_t k = (uint32_t)GfxMax(0, GfxMin((int32_t)(count - m), room));
        k &= ~3u;
        if (k) {
            (g_shift_avx2 ? ShiftBytesAvx2 : ShiftBytes)(src + (int32_t)m + byte0, k, shift,
                                                         out + m);
            m += k;
        }
    }
    for (; m < count; m++) out[m] = edge(m);
}

// Planar bits (plane 3 first, plane_bytes apart, rows of row_bytes from the
// bottom) onto the screen, plane by plane.
void PutPlanar(const uint8_t* bits, uint32_t row_bytes, uint32_t plane_bytes, int32_t sx,
               int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h) {
    for (int p = 3; p >= 0; p--) {
        const uint8_t* area = bits + (size_t)(3 - p) * plane_bytes;
        WritePlaneRows(p, tx, ty, w, h, [&](int32_t j, uint8_t* out) {
            const uint8_t* row = area + (size_t)(sy + j) * row_bytes;
            // At the same bit offset the bytes go as they are (the bits
            // outside the rectangle are masked off when the row is merged).
            if (sx % 8 == tx % 8)
                memcpy(out, row + sx / 8, (size_t)(tx % 8 + w + 7) / 8);
            else
                DispAlignBits(row, sx, tx % 8, w, out);
        });
    }
    Gc(4, 0x00);
    DispVgaResetRegisters();
}

// A 1-bit source in two colours, or transparent where its bits are 0: the
// source rows realigned once, then each plane's run changed in memory (the
// plane's bit of the foreground where a bit is 1, of the background or what
// was there where it is 0).
void PutMono(const BitmapRec* bm, int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w,
             int32_t h, uint8_t fg, uint8_t bg, bool transparent) {
    static uint8_t rows[480][82];
    const uint32_t stride = (((uint32_t)bm->info.width + 7) / 8 + 3) & ~3u;
    const int32_t bytes = SpanOf(tx, w).bytes;
    for (int32_t j = 0; j < h; j++)
        DispAlignBits(bm->bits + (size_t)(sy + j) * stride, sx, tx % 8, w, rows[j]);
    for (int p = 3; p >= 0; p--) {
        const uint8_t f = (fg >> p & 1) ? 0xFF : 0x00, b = (bg >> p & 1) ? 0xFF : 0x00;
        uint8_t* run = nullptr;
        if (transparent) {
            // The bytes under the 0 bits stay, so the run is read whatever
            // the rectangle covers.
            run = g_run;
            ReadPlaneRun(p, RunFirst(tx, ty, h), RunBytes(tx, w, h), run);
        }
        WritePlaneRows(
            p, tx, ty, w, h,
            [&](int32_t j, uint8_t* out) {
                const uint8_t* a = rows[j];
                if (transparent)
                    for (int32_t k = 0; k < bytes; k++)
                        out[k] = (uint8_t)((out[k] & ~a[k]) | (a[k] & f));
                else
                    for (int32_t k = 0; k < bytes; k++)
                        out[k] = (uint8_t)((a[k] & f) | (~a[k] & b));
            },
            run);
    }
    Gc(4, 0x00);
    DispVgaResetRegisters();
}

// Screen rows into planar form: each plane row of the rectangle shifted so
// that column x lands on bit 7 of its first byte.
void ReadPlanar(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t* out, uint32_t row_bytes,
                uint32_t plane_bytes) {
    uint8_t raw[82];
    int32_t n = (x % 8 + w + 7) / 8;
    Gc(5, 0x00);
    for (int p = 3; p >= 0; p--) {
        Gc(4, (uint8_t)p);
        for (int32_t j = 0; j < h; j++) {
            uint32_t off = Addr(x, y + j);
            PcMemRead(0xA0000 + off, raw, (size_t)n);
            DispAlignBits(raw, x % 8, 0, w, out + (size_t)(3 - p) * plane_bytes + j * row_bytes);
        }
    }
    Gc(4, 0x00);
}

// Draws a pointer image (the AND half and the 4-bit colour image) with the
// request's placement.
void DrawPointerImage(const DriverRequest* r) {
    const BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP || !bm->bits) return;
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (!ClipToScreen(sx, sy, tx, ty, w, h)) return;
    const int32_t iw = bm->info.width, ih = bm->info.height;
    const uint32_t rb = ((uint32_t)iw + 31) / 32 * 4;
    const uint8_t* and_half = bm->bits + rb * (uint32_t)(ih / 2);
    const uint8_t* colours = bm->bits + rb * (uint32_t)ih;
    const uint32_t crb = ((uint32_t)iw + 7) / 8 * 4;
    MapMask(0x0F);
    Gc(5, 0x00);
    for (int32_t j = 0; j < h; j++) {
        int32_t iy = sy + j;
        if (iy < 0 || iy >= ih / 2) continue;
        const uint8_t* arow = and_half + (size_t)iy * rb;
        const uint8_t* crow = colours + (size_t)iy * crb;
        uint32_t row = (uint32_t)(479 - (ty + j)) * 80;
        for (int32_t b = tx / 8; b <= (tx + w - 1) / 8; b++) {
            uint8_t mask = 0, planes[4] = {0, 0, 0, 0};
            for (int k = 0; k < 8; k++) {
                int32_t x = b * 8 + k;
                if (x < tx || x >= tx + w) continue;
                int32_t ic = sx + x - tx;
                if (ic < 0 || ic >= iw || (arow[ic / 8] >> (7 - ic % 8) & 1)) continue;
                uint8_t bit = (uint8_t)(0x80 >> k);
                mask |= bit;
                uint8_t v = (uint8_t)((ic & 1) ? crow[ic / 2] & 0x0F : crow[ic / 2] >> 4);
                for (int p = 0; p < 4; p++)
                    if (v >> p & 1) planes[p] |= bit;
            }
            if (!mask) continue;
            Gc(8, mask);
            uint32_t off = row + (uint32_t)b;
            Rd(off);
            for (int p = 3; p >= 0; p--) {
                MapMask((uint8_t)(1 << p));
                Wr(off, planes[p]);
            }
        }
    }
    MapMask(0x0F);
    DispVgaResetRegisters();
}

}  // namespace

void DispAlignBits(const uint8_t* src, int32_t sbit, int32_t dbit, int32_t n, uint8_t* out) {
    if (n <= 0) return;
    int32_t bytes = (dbit + n + 7) / 8;
    if (sbit % 8 == dbit) {
        // Same offset inside the byte: the bytes themselves.
        memcpy(out, src + sbit / 8, (size_t)bytes);
        out[0] &= (uint8_t)(0xFF >> dbit);
        int32_t t = (dbit + n) % 8;
        if (t) out[bytes - 1] &= (uint8_t)(0xFF << (8 - t));
        return;
    }
    // Output bit b of byte k is source bit sbit - dbit + 8 k + b: a byte-wide
    // window of the source shifted by the difference of the two offsets,
    // the same shift for every byte.
    int32_t first = sbit - dbit;  // source bit of output bit 0 (may be < 0)
    int32_t last = sbit + n - 1;  // last source bit used
    int32_t byte0 = first >= 0 ? first / 8 : -((7 - first) / 8);
    int32_t shift = first - 8 * byte0;  // 0..7
    int32_t used = last / 8 + 1;        // source bytes src[0 .. used)
    uint8_t pad[264];
    if (used + 6 <= (int32_t)sizeof pad) {
        // The source bytes used, with a zero byte on either side, so that
        // the loop needs no test at the ends.
        pad[0] = 0;
        memcpy(pad + 1, src, (size_t)used);
        pad[used + 1] = 0;
        memset(pad + used + 2, 0, 4);
        const uint8_t* q = pad + 1 + byte0;
        int32_t k = 0;
        // Four bytes a step: a big-endian word shifted, the next byte's high
        // bits shifted in (shift is 1..7 here).
        for (; k + 4 <= bytes; k += 4) {
            uint32_t v;
            memcpy(&v, q + k, 4);
            v = __builtin_bswap32(v) << shift | (uint32_t)q[k + 4] >> (8 - shift);
            v = __builtin_bswap32(v);
            memcpy(out + k, &v, 4);
        }
        for (; k < bytes; k++) out[k] = (uint8_t)(((uint32_t)q[k] << 8 | q[k + 1]) << shift >> 8);
    } else {
        for (int32_t k = 0; k < bytes; k++) {
            int32_t byte = byte0 + k;
            uint32_t hi = (byte >= 0 && 8 * byte <= last) ? src[byte] : 0;
            uint32_t lo = (byte + 1 >= 0 && 8 * (byte + 1) <= last) ? src[byte + 1] : 0;
            out[k] = (uint8_t)(((hi << 8 | lo) << shift) >> 8);
        }
    }
    // Bits outside the run are 0.
    out[0] &= (uint8_t)(0xFF >> dbit);
    int32_t tail = (dbit + n) % 8;
    if (tail) out[bytes - 1] &= (uint8_t)(0xFF << (8 - tail));
    if (bytes == 1 && dbit) out[0] &= (uint8_t)(0xFF >> dbit);
}

int DispVgaPutBitmap(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    const BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP || !bm->bits) return 0;
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (!ClipToScreen(sx, sy, tx, ty, w, h)) return 0;
    uint32_t bits = bm->info.bit_count;
    if (bits == 1) {
        PutMono(bm, sx, sy, tx, ty, w, h, (uint8_t)r->fg_colour, (uint8_t)r->bg_colour,
                r->bg_mix == 5);
    } else if (bits == 4 || bits == 8) {
        uint32_t row = ((uint32_t)bm->info.width + 7) / 8;
        PutPlanar(bm->bits, row, row * (uint32_t)bm->info.height, sx, sy, tx, ty, w, h);
    }
    return 0;
}

int DispVgaGetBitmap(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP) return 0;
    // The palette copy goes into the colour table the bitmap has, and no
    // further: a 24-bit bitmap has none.
    memcpy(GfxBitmapColours(bm), g_disp_vga.palette, DispColourTableBytes(bm));
    if (bm->info.bit_count != 8 || !bm->bits) return 0;
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    // The rectangle read must lie on the screen and its copy in the bitmap.
    if (sx < 0) tx -= sx, w += sx, sx = 0;
    if (sy < 0) ty -= sy, h += sy, sy = 0;
    if (tx < 0) sx -= tx, w += tx, tx = 0;
    if (ty < 0) sy -= ty, h += ty, ty = 0;
    w = GfxMin(w, GfxMin(640 - sx, bm->info.width - tx));
    h = GfxMin(h, GfxMin(480 - sy, bm->info.height - ty));
    if (w <= 0 || h <= 0) return 0;
    const uint32_t stride = ((uint32_t)bm->info.width + 3) & ~3u;
    int32_t n = GfxMin((sx % 8 + w + 7) / 8, 80 - sx / 8);
    // Each plane's rows as one run (plane 3 first), then the pixels of a
    // row from its four plane bytes eight at a time.
    static uint8_t planes[4][480 * 80];
    const uint32_t first = Addr(sx, sy + h - 1), run = (uint32_t)(h - 1) * 80 + (uint32_t)n;
    for (int p = 3; p >= 0; p--) ReadPlaneRun(p, first, run, planes[3 - p]);
    uint8_t pixels[82 * 8];
    for (int32_t j = 0; j < h; j++) {
        const uint32_t at = (uint32_t)(h - 1 - j) * 80;
        for (int32_t k = 0; k < n; k++) {
            uint64_t v = 0;
            for (int q = 0; q < 4; q++) v = v << 1 | kSpreadBits[planes[q][at + (uint32_t)k]];
            memcpy(pixels + 8 * k, &v, 8);
        }
        memcpy(bm->bits + (size_t)(ty + j) * stride + tx, pixels + sx % 8, (size_t)w);
    }
    DispVgaResetRegisters();
    Gc(4, 0x00);
    return 0;
}

int DispVgaDrawPointerImage(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    DrawPointerImage(r);
    return 0;
}

int DispVgaCopyScreenRect(DriverRequest* r) {
    DispEntryGuard g;
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (w <= 0 || h <= 0) return 0;
    // Keep both rectangles on the screen.
    if (sx < 0) tx -= sx, w += sx, sx = 0;
    if (sy < 0) ty -= sy, h += sy, sy = 0;
    if (tx < 0) sx -= tx, w += tx, tx = 0;
    if (ty < 0) sy -= ty, h += ty, ty = 0;
    w = GfxMin(w, GfxMin(640 - sx, 640 - tx));
    h = GfxMin(h, GfxMin(480 - sy, 480 - ty));
    if (w <= 0 || h <= 0) return 0;
    // A plane at a time: all of the plane's source rows are read before any
    // of its target rows is written, whatever the overlap, and a plane's
    // writes touch no other plane.
    const uint32_t first = Addr(sx, sy + h - 1);
    const int32_t ns = GfxMin((sx % 8 + w + 7) / 8, 80 - sx / 8);
    const uint32_t n = (uint32_t)(h - 1) * 80 + (uint32_t)ns;
    // The source and the target rows are both 80 bytes apart, so the whole
    // source run realigned by the difference of the bit offsets holds every
    // target row in place.
    const size_t bytes = (size_t)(tx % 8 + w + 7) / 8;
    // Where the source and the target runs overlap, one read of both.
    const uint32_t tfirst = RunFirst(tx, ty, h), tn = RunBytes(tx, w, h);
    const uint32_t both = GfxMin(first, tfirst);
    const uint32_t both_n = GfxMax(first + n, tfirst + tn) - both;
    const bool once = both_n <= n + tn;
    for (int p = 3; p >= 0; p--) {
        const uint8_t* source = g_source_run;
        uint8_t* target = nullptr;
        if (once) {
            ReadPlaneRun(p, both, both_n, g_source_run);
            source = g_source_run + (first - both);
            target = g_source_run + (tfirst - both);
        } else {
            ReadPlaneRun(p, first, n, g_source_run);
        }
        ShiftRun(source, n, sx % 8 - tx % 8, g_shifted, (uint32_t)(h - 1) * 80 + (uint32_t)bytes);
        WritePlaneRows(
            p, tx, ty, w, h,
            [&](int32_t j, uint8_t* out) {
                memcpy(out, g_shifted + (uint32_t)(h - 1 - j) * 80, bytes);
            },
            target);
    }
    Gc(4, 0x00);
    DispVgaResetRegisters();
    return 0;
}

int DispVgaSetBitmapBits(DriverRequest* r) {
    BitmapRec* bm = r->source;
    if (!bm || bm == DRV_NO_BITMAP) return 1;
    if (bm->info.planes != 1) return 1;
    uint32_t bits = bm->info.bit_count;
    if (bits != 1 && bits != 4 && bits != 8) return 1;
    DispEntryGuard g;
    const int32_t W = bm->info.width, H = bm->info.height;
    if (!bm->bits || !r->bits || W <= 0 || H <= 0) return 0;
    if (bits == 1) {
        memmove(bm->bits, r->bits, ((size_t)W + 31) / 32 * 4 * (size_t)H);
        return 0;
    }
    const uint8_t* table = GfxBitmapColours(bm);
    uint32_t entries = bits == 4 ? 16 : 256;
    for (uint32_t i = 0; i < entries; i++) {
        const uint8_t* e = table + 4 * i;
        uint32_t rgb = (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
        g_disp_vga.xlat[i] = g_disp_vga.grey
                                 ? g_disp_vga_grey_step[((uint32_t)e[0] + e[1] + e[2]) / 48]
                                 : (uint8_t)DispVgaRgbToIndex(rgb);
    }
    const uint32_t src_row = ((uint32_t)W * bits + 31) / 32 * 4;
    const uint32_t plane_row = ((uint32_t)W + 7) / 8;
    const uint32_t plane = plane_row * (uint32_t)H;
    int32_t x0 = r->source_x, y0 = r->source_y, x1 = r->source_x + r->width,
            y1 = r->source_y + r->height;
    x0 = GfxMax(x0, 0) & ~7;
    y0 = GfxMax(y0, 0);
    x1 = GfxMin(x1, W);
    y1 = GfxMin(y1, H);
    // Each source value's VGA colour with plane p's bit in bit 8 p, so that
    // eight pixels shifted into place give the four plane bytes at once.
    uint32_t spread[256];
    for (uint32_t i = 0; i < entries; i++) {
        const uint32_t c = g_disp_vga.xlat[i];
        spread[i] = (c & 1) | (c >> 1 & 1) << 8 | (c >> 2 & 1) << 16 | (c >> 3 & 1) << 24;
    }
    for (int32_t y = y0; y < y1; y++) {
        const uint8_t* in = r->bits + (size_t)y * src_row;
        uint8_t* out = bm->bits + (size_t)y * plane_row;
        for (int32_t x = x0; x < x1; x += 8) {
            uint32_t acc = 0;
            const int32_t m = GfxMin(8, W - x);
            if (bits == 8) {
                for (int k = 0; k < m; k++) acc |= spread[in[x + k]] << (7 - k);
            } else {
                for (int k = 0; k < m; k++) {
                    const int32_t i = x + k;
                    acc |= spread[(i & 1) ? in[i / 2] & 0x0F : in[i / 2] >> 4] << (7 - k);
                }
            }
            for (int p = 0; p < 4; p++)
                out[(size_t)(3 - p) * plane + (uint32_t)x / 8] = (uint8_t)(acc >> (8 * p));
        }
    }
    return 0;
}

int DispVgaDrawPointer(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispCliGuard cli;
    DispVgaState& s = g_disp_vga;
    int32_t x = r->target_x, y = r->target_y, w = GfxMin(r->width, 40), h = GfxMin(r->height, 40);
    if (x < 0 || y < 0) return 0;
    w = GfxMin(w, 640 - x);
    h = GfxMin(h, 480 - y);
    if (w <= 0 || h <= 0) return 0;
    s.save_x = x;
    s.save_y = y;
    s.save_w = w;
    s.save_h = h;
    {
        DispEntryGuard g;
        ReadPlanar(x, y, w, h, s.save, 5, 200);
    }
    {
        DispEntryGuard g;
        DrawPointerImage(r);
    }
    return 0;
}

int DispVgaRemovePointer(DriverRequest*) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    DispVgaState& s = g_disp_vga;
    if (s.save_w > 0 && s.save_h > 0)
        PutPlanar(s.save, 5, 200, 0, 0, s.save_x, s.save_y, s.save_w, s.save_h);
    return 0;
}
