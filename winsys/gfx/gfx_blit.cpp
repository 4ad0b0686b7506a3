// Block transfers into memory band bitmaps. Each raster-operation code has
// a row routine for 8-bit and one for 24-bit targets, taken from a table once
// per call; the routine walks all the rows of a transfer that reads its
// source in place, or one converted row at a time. Within a row the target's
// alignment splits the work into a head, a body of aligned words or vectors
// and a tail.
#include "gfx_blit.h"

#include <string.h>

#include <pc/pc.h>

#include "gfx_internal.h"
#include "gfx_reduce.h"

namespace {

// Work buffers (held by the print job) and the key of the expansion table.
uint8_t* g_rowBuffer = nullptr;
uint8_t* g_patternRow = nullptr;
uint8_t* g_expansion = nullptr;
bool g_expansionIs24 = false;
uint32_t g_expansionFg = 0, g_expansionBg = 0;

// The helpers below take and give vectors by value; they are always inlined
// into the row routines, which carry the instruction set, so no vector ever
// crosses a call and the calling convention for them does not matter.
#pragma GCC diagnostic ignored "-Wpsabi"
#define MEMBLT_INLINE __attribute__((always_inline)) inline

typedef uint32_t Vec16 __attribute__((vector_size(16)));
typedef uint32_t Vec32 __attribute__((vector_size(32)));

constexpr bool OpUsesPattern(uint32_t r) {
    return r == 0x5A || r == 0x96 || r == 0xE2 || r == 0xF0;
}
constexpr bool OpUsesSource(uint32_t r) { return r != 0x5A && r != 0xF0; }
constexpr bool OpReadsTarget(uint32_t r) { return r != 0x33 && r != 0xCC && r != 0xF0; }

// T is a byte, a 32-bit word or a vector: the operations are bitwise.
template <uint32_t R, typename T>
MEMBLT_INLINE T Apply(T d, T s, T p) {
    switch (R) {
        case 0x22: return (T)(d & ~s);
        case 0x33: return (T)~s;
        case 0x5A: return (T)(d ^ p);
        case 0x66: return (T)(d ^ s);
        case 0x88: return (T)(d & s);
        case 0x96: return (T)(d ^ s ^ p);
        case 0xCC: return s;
        case 0xE2: return (T)(((d ^ p) & s) ^ d);
        case 0xEE: return (T)(d | s);
        default: return p;  // 0xF0
    }
}

template <typename V>
MEMBLT_INLINE V Load(const uint8_t* p) {
    V v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <typename V>
MEMBLT_INLINE void Store(uint8_t* p, V v) {
    memcpy(p, &v, sizeof v);
}

// The pattern is a short block of target bytes: one index repeated (period
// 1) or a 3-byte colour repeated (period 3) from the row's first byte, long
// enough for a vector at each of the three phases.
constexpr uint32_t kPatternBlockBytes = 36;

template <uint32_t Period, typename V>
MEMBLT_INLINE V PatternAt(const uint8_t* pat, uint32_t offset) {
    return Load<V>(pat + (Period == 1 ? 0 : offset % 3));
}

template <uint32_t R, typename V>
MEMBLT_INLINE V Combine(const uint8_t* d, const uint8_t* s, V p) {
    V dv{}, sv{};
    if constexpr (OpUsesSource(R)) sv = Load<V>(s);
    if constexpr (OpReadsTarget(R)) dv = Load<V>(d);
    return Apply<R, V>(dv, sv, p);
}

// Bytes i to n - 1 one at a time.
template <uint32_t R, uint32_t Period>
MEMBLT_INLINE void Bytes(uint8_t* d, const uint8_t* s, const uint8_t* pat, uint32_t i, uint32_t n) {
    for (; i < n; ++i) {
        uint8_t p = pat[Period == 1 ? 0 : i % 3];
        d[i] = Apply<R, uint8_t>(d[i], s[i], p);
    }
}

// Whole words or vectors from offset i (aligned in the target) while they
// fit below n; returns the offset reached. Three at a turn, since three of
// them span a whole number of 3-byte pattern periods and the pattern then
// stays in registers.
template <uint32_t R, uint32_t Period, typename V>
MEMBLT_INLINE uint32_t Body(uint8_t* d, const uint8_t* s, const uint8_t* pat, uint32_t i,
                            uint32_t n) {
    constexpr uint32_t B = sizeof(V);
    V p0{}, p1{}, p2{};
    if constexpr (OpUsesPattern(R)) {
        p0 = PatternAt<Period, V>(pat, i);
        p1 = PatternAt<Period, V>(pat, i + B);
        p2 = PatternAt<Period, V>(pat, i + 2 * B);
    }
    if (i + 3 * B <= n) {
        // Pointers stepped rather than an index, which spares an address
        // computation a vector where registers are few.
        uint32_t turns = (n - i) / (3 * B);
        uint8_t* dp = d + i;
        const uint8_t* sp = s + i;
        i += turns * 3 * B;
        do {
            Store(dp, Combine<R, V>(dp, sp, p0));
            Store(dp + B, Combine<R, V>(dp + B, sp + B, p1));
            Store(dp + 2 * B, Combine<R, V>(dp + 2 * B, sp + 2 * B, p2));
            dp += 3 * B;
            sp += 3 * B;
        } while (--turns);
    }
    if (i + B <= n) {
        Store(d + i, Combine<R, V>(d + i, s + i, p0));
        i += B;
        if (i + B <= n) {
            Store(d + i, Combine<R, V>(d + i, s + i, p1));
            i += B;
        }
    }
    return i;
}

// A row of n >= sizeof(V) bytes: an unaligned vector at its start, aligned
// vectors in the body and an unaligned vector ending at its end. The first
// and last overlap their neighbours, so every vector is worked out from the
// bytes as they were before any of the row was stored: the tail is read
// first, and the head is stored only after the vector it overlaps is read.
// (A source on the same row lies right of the target or is the target,
// so it too is read before it is written.)
template <uint32_t R, uint32_t Period, typename V>
MEMBLT_INLINE void Span(uint8_t* d, const uint8_t* s, const uint8_t* pat, uint32_t n) {
    constexpr uint32_t B = sizeof(V);
    const uint32_t last = n - B;
    const V tail = Combine<R, V>(d + last, s + last, PatternAt<Period, V>(pat, last));
    uint32_t i = (uint32_t)(-(uintptr_t)d) & (B - 1);
    if (i) {
        const V head = Combine<R, V>(d, s, PatternAt<Period, V>(pat, 0));
        if (i <= last) {
            const V first = Combine<R, V>(d + i, s + i, PatternAt<Period, V>(pat, i));
            Store(d, head);
            Store(d + i, first);
            i += B;
        } else {
            Store(d, head);
            i = B;
        }
    }
    i = Body<R, Period, V>(d, s, pat, i, n);
    if (i < n) Store(d + last, tail);
}

// One row of n bytes with vectors up to the level's width: 2 AVX2, 1 SSE2,
// 0 none, where the row is split as on the plainest processor: bytes up to
// the first aligned word, words, and the bytes after the last.
template <uint32_t R, uint32_t Period, int Level>
MEMBLT_INLINE void Row(uint8_t* d, const uint8_t* s, const uint8_t* pat, uint32_t n) {
    if constexpr (Level == 0) {
        uint32_t head = (uint32_t)(-(uintptr_t)d) & 3;
        if (head >= n) {
            Bytes<R, Period>(d, s, pat, 0, n);
            return;
        }
        Bytes<R, Period>(d, s, pat, 0, head);
        uint32_t i = Body<R, Period, uint32_t>(d, s, pat, head, n);
        Bytes<R, Period>(d, s, pat, i, n);
    } else {
        if (Level == 2 && n >= 32)
            Span<R, Period, Vec32>(d, s, pat, n);
        else if (n >= 16)
            Span<R, Period, Vec16>(d, s, pat, n);
        else if (n >= 4)
            Span<R, Period, uint32_t>(d, s, pat, n);
        else
            Bytes<R, Period>(d, s, pat, 0, n);
    }
}

// Row routines: rows of n bytes, d the target, s the source (the target for
// operations without one), each advanced by its step after a row; pat the
// pattern block.
typedef void (*RowFn)(uint8_t* d, int32_t dstep, const uint8_t* s, int32_t sstep,
                      const uint8_t* pat, uint32_t n, uint32_t rows);

#define MEMBLT_ROWS(NAME, LEVEL, ...)                                                     \
    template <uint32_t R, uint32_t Period>                                                \
    __VA_ARGS__ void NAME(uint8_t* d, int32_t dstep, const uint8_t* s, int32_t sstep,     \
                          const uint8_t* pat, uint32_t n, uint32_t rows) {                \
        for (; rows; --rows, d += dstep, s += sstep) Row<R, Period, LEVEL>(d, s, pat, n); \
    }
MEMBLT_ROWS(RowsPlain, 0)
MEMBLT_ROWS(RowsSse2, 1, __attribute__((target("sse2"))))
MEMBLT_ROWS(RowsAvx2, 2, __attribute__((target("avx2"))))
#undef MEMBLT_ROWS

struct RasterOpTable {
    RowFn fn[256];
};

// The widest vectors the processor has: 2 AVX2, 1 SSE2, 0 none.
int VectorLevel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("sse2") ? 1 : 0;
}

template <uint32_t Period>
RasterOpTable MakeTable(int level) {
    RasterOpTable t{};
#define MEMBLT_ENTRY(code)                             \
    t.fn[code] = level == 2   ? RowsAvx2<code, Period> \
                 : level == 1 ? RowsSse2<code, Period> \
                              : RowsPlain<code, Period>
    MEMBLT_ENTRY(0x22);
    MEMBLT_ENTRY(0x33);
    MEMBLT_ENTRY(0x5A);
    MEMBLT_ENTRY(0x66);
    MEMBLT_ENTRY(0x88);
    MEMBLT_ENTRY(0x96);
    MEMBLT_ENTRY(0xCC);
    MEMBLT_ENTRY(0xE2);
    MEMBLT_ENTRY(0xEE);
    MEMBLT_ENTRY(0xF0);
#undef MEMBLT_ENTRY
    return t;
}

// Row routines for 8-bit targets (one pattern index) and for 24-bit targets
// (a 3-byte pattern colour).
int g_vectorLevel = VectorLevel();
RasterOpTable g_table8 = MakeTable<1>(g_vectorLevel);
RasterOpTable g_table24 = MakeTable<3>(g_vectorLevel);

bool UsesSource(uint32_t rop) { return OpUsesSource(rop); }
bool UsesPattern(uint32_t rop) { return OpUsesPattern(rop); }

uint32_t Stride(int32_t width, uint32_t bits) { return GfxDeviceStride(width, bits); }

// A bitmap walked row by row, from virtual row y, optionally mirrored.
struct RowWalk {
    uint8_t* row;
    int32_t step;
};

RowWalk StartRow(BitmapRec* bm, uint32_t stride, int32_t y, bool mirror) {
    int32_t h = bm->info.height;
    int32_t mem = mirror ? h - 1 - y : y;
    return {bm->bits + (size_t)mem * stride, mirror ? -(int32_t)stride : (int32_t)stride};
}

// Colour value in target form: an index (8-bit) or 00RRGGBBh (24-bit).
uint32_t TargetColour(uint32_t c, bool target8) {
    bool rgb = (c >> 24) != 0;
    if (target8) return rgb ? GfxNearestPaletteIndex(c & 0xFFFFFF) : (c & 0xFF);
    return rgb ? (c & 0xFFFFFF) : (GfxIndexToRgb(c & 0xFF) & 0xFFFFFF);
}

enum class SourceMode {
    PatternOnly,
    InPlace,
    SameRowCopy,  // same bitmap, same row, source left of target
    Transparent,  // 1-bit source, background mix 5
    Expand,       // 1-bit source through the expansion table
    Cube,         // 24-bit source into an 8-bit target
    Palette,      // 8-bit (or 4-bit held as bytes) source into a 24-bit target
};

int32_t MemBlt(DriverRequest* r) {
    if (r->fg_mix == 5) return 0;
    BitmapRec* tgt = r->target;
    if (!tgt || tgt == DRV_NO_BITMAP || !tgt->bits) return -1;
    uint32_t tbits = tgt->info.bit_count;
    if (tbits != 8 && tbits != 24) return -1;
    const bool t8 = tbits == 8;
    const uint32_t rop = r->rop & 0xFF;
    RowFn rowFn = (t8 ? g_table8 : g_table24).fn[rop];
    if (!rowFn) return -1;

    BitmapRec* src = r->source;
    const bool hasSource = src && src != DRV_NO_BITMAP;
    const bool readsSource =
        UsesSource(rop) || (hasSource && src->info.bit_count == 1 && r->bg_mix == 5);
    if (UsesSource(rop) && !hasSource) return -1;
    if (readsSource && !src->bits) return -1;

    // Clip to both bitmaps. Every edge is clipped here, so that a request
    // reaching past any side never writes outside the target.
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (hasSource) {
        if (sy < 0) {
            h += sy;
            ty -= sy;
            sy = 0;
        }
        if (sx < 0) {
            w += sx;
            tx -= sx;
            sx = 0;
        }
    }
    if (tx < 0) {
        w += tx;
        sx -= tx;
        tx = 0;
    }
    if (ty < 0) {
        h += ty;
        sy -= ty;
        ty = 0;
    }
    if (w > tgt->info.width - tx) w = tgt->info.width - tx;
    if (h > tgt->info.height - ty) h = tgt->info.height - ty;
    if (hasSource) {
        if (w > src->info.width - sx) w = src->info.width - sx;
        if (h > src->info.height - sy) h = src->info.height - sy;
    }
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    r->width = w;
    r->height = h;
    r->source_y = sy;
    r->target_y = ty;
    if (w == 0 || h == 0) return 0;

    const uint32_t tb = t8 ? 1 : 3;
    const uint32_t txb = (uint32_t)tx * tb;
    const uint32_t wb = (uint32_t)w * tb;
    if (!t8 && wb > MEMBLT_PATTERN_ROW_BYTES) return -1;

    // Source handling from the pair of formats.
    SourceMode mode = SourceMode::PatternOnly;
    uint32_t sbits = hasSource ? src->info.bit_count : 0;
    if (readsSource) {
        if (sbits == 1) {
            mode = r->bg_mix == 5 ? SourceMode::Transparent : SourceMode::Expand;
        } else if (t8 && (sbits == 8 || sbits == 4)) {
            mode = SourceMode::InPlace;
        } else if (t8 && sbits == 24) {
            mode = SourceMode::Cube;
        } else if (!t8 && sbits == 24) {
            mode = SourceMode::InPlace;
        } else if (!t8 && (sbits == 8 || sbits == 4)) {
            mode = SourceMode::Palette;
        } else {
            return -1;
        }
    }

    // Rows walk from the bottom unless mirrored; a transfer within one
    // bitmap that moves up walks both from the top so no row is overwritten
    // before it is read.
    bool srcMirror = (r->rop & MEMROP_MIRROR) != 0, tgtMirror = false;
    if (hasSource && src == tgt && sy < ty) {
        sy = src->info.height - h - sy;
        ty = tgt->info.height - h - ty;
        srcMirror = !srcMirror;
        tgtMirror = !tgtMirror;
    }
    const uint32_t tstride = Stride(tgt->info.width, tbits);
    RowWalk tw = StartRow(tgt, tstride, ty, tgtMirror);
    const uint32_t sstride = hasSource ? Stride(src->info.width, sbits) : 0;
    RowWalk sw = {nullptr, 0};
    if (readsSource) sw = StartRow(src, sstride, sy, srcMirror);
    // Within one bitmap, a row read and written at once goes through the row
    // buffer when the copy moves right: always when both walk together, and
    // where the rows cross when one walks against the other (a mirror).
    if (mode == SourceMode::InPlace && src == tgt && sx < tx &&
        (sw.step != tw.step || sw.row == tw.row))
        mode = SourceMode::SameRowCopy;
    // Rows walking against each other within one bitmap also meet across
    // rows: the source row of step k is the target row of step c - k. Each
    // such pair of steps runs together, the later step's source row kept in
    // the row buffer before the earlier step writes it. -1: no pairs.
    int32_t cross = -1;
    if (readsSource && src == tgt && sw.step != tw.step) {
        int32_t c = (int32_t)((sw.row - tw.row) / tw.step);
        if (c >= 1 && c <= 2 * h - 3) cross = c;
    }

    // Work buffers this transfer needs, and the real extent of what it puts
    // in them: converted rows start past the row buffer's beginning.
    const uint32_t spb = (sbits == 24) ? 3 : 1;  // source bytes a pixel (1-bit: per bit)
    uint32_t rowStart = 0, rowEnd = 0;
    if (cross >= 0) {
        rowStart = ((uint32_t)sx * spb) & 3;
        rowEnd = rowStart + wb;
    }
    switch (mode) {
        case SourceMode::SameRowCopy:
            rowStart = ((uint32_t)sx * spb) & 3;
            rowEnd = rowStart + wb;
            break;
        case SourceMode::Expand: {
            uint32_t lead = (uint32_t)sx & 7;
            uint32_t bytes = (lead + (uint32_t)w + 7) / 8;
            rowStart = MEMBLT_ROW_START + (txb & 3);
            rowEnd = rowStart - lead * tb + bytes * 8 * tb;
            break;
        }
        case SourceMode::Cube:
        case SourceMode::Palette:
            rowStart = MEMBLT_ROW_START + (txb & 3);
            rowEnd = rowStart + wb;
            break;
        default: break;
    }
    bool needRow = rowEnd != 0;
    if (needRow && (!g_rowBuffer || rowEnd > MEMBLT_ROW_BUFFER_BYTES)) return -1;
    if (mode == SourceMode::Expand && !g_expansion) return -1;
    if (mode == SourceMode::Cube && !ColorCube) return -1;
    // A 24-bit target's pattern colour repeats every three bytes; it is laid
    // out at the start of the pattern row, where the row routines take a
    // vector of it at each of the three phases. An 8-bit target's pattern
    // index needs no buffer.
    const bool patternRow = !t8 && UsesPattern(rop) && mode != SourceMode::Transparent;
    if (patternRow && !g_patternRow) return -1;

    // Colours in target form.
    uint8_t pattern8[kPatternBlockBytes] = {};
    const uint8_t* pat = patternRow ? g_patternRow : pattern8;
    if (UsesPattern(rop) && mode != SourceMode::Transparent) {
        uint32_t p = TargetColour(r->pattern_colour, t8);
        if (t8) {
            memset(pattern8, (int)(p & 0xFF), sizeof pattern8);
        } else {
            uint8_t bgr[3] = {(uint8_t)p, (uint8_t)(p >> 8), (uint8_t)(p >> 16)};
            for (uint32_t i = 0; i < kPatternBlockBytes; ++i) g_patternRow[i] = bgr[i % 3];
        }
    }
    uint32_t fg = 0, bg = 0;
    if (mode == SourceMode::Transparent || mode == SourceMode::Expand) {
        fg = TargetColour(r->fg_colour, t8);
        bg = TargetColour(r->bg_colour, t8);
    }
    if (mode == SourceMode::Expand) {
        if (t8) {
            for (uint32_t v = 0; v < 256; ++v)
                for (uint32_t b = 0; b < 8; ++b)
                    g_expansion[v * 8 + b] = (uint8_t)((v & (0x80u >> b)) ? fg : bg);
            g_expansionIs24 = false;
        } else if (!g_expansionIs24 || g_expansionFg != fg || g_expansionBg != bg) {
            for (uint32_t v = 0; v < 256; ++v)
                for (uint32_t b = 0; b < 8; ++b) {
                    uint32_t c = (v & (0x80u >> b)) ? fg : bg;
                    uint8_t* e = g_expansion + v * 24 + b * 3;
                    e[0] = (uint8_t)c;
                    e[1] = (uint8_t)(c >> 8);
                    e[2] = (uint8_t)(c >> 16);
                }
            g_expansionIs24 = true;
            g_expansionFg = fg;
            g_expansionBg = bg;
        }
    }

    const uint32_t sxb = (sbits == 1) ? (uint32_t)sx / 8 : (uint32_t)sx * spb;
    uint8_t* const rowBuf = needRow ? g_rowBuffer + rowStart : nullptr;
    const uint8_t fgBytes[3] = {(uint8_t)fg, (uint8_t)(fg >> 8), (uint8_t)(fg >> 16)};

    // A plain copy moves whole rows, and a pattern fill of an 8-bit target
    // sets them: the library routines are the widest loops there are.
    const bool rowMove =
        rop == MEMROP_S && (mode == SourceMode::InPlace || mode == SourceMode::SameRowCopy);
    const bool rowSet = t8 && rop == MEMROP_P && mode == SourceMode::PatternOnly;
    // A source read in place, or none: one call walks every row.
    if (!rowMove && !rowSet && cross < 0 &&
        (mode == SourceMode::InPlace || mode == SourceMode::PatternOnly)) {
        uint8_t* d = tw.row + txb;
        if (sw.row)
            rowFn(d, tw.step, sw.row + sxb, sw.step, pat, wb, (uint32_t)h);
        else
            rowFn(d, tw.step, d, tw.step, pat, wb, (uint32_t)h);
        return 0;
    }
    for (int32_t row = 0; row < h; ++row, tw.row += tw.step, sw.row += sw.step) {
        uint8_t* d = tw.row + txb;
        const uint8_t* s = sw.row ? sw.row + sxb : d;
        uint8_t* partner = nullptr;
        if (cross >= 0) {
            int32_t k = cross - row;
            if (k >= 0 && k < row) continue;  // done with its pair
            if (k > row && k < h) {
                memcpy(rowBuf, tw.row + sxb, wb);
                partner = tw.row + (k - row) * tw.step + txb;
            }
        }
        if (rowMove || rowSet) {
            if (rowMove)
                memmove(d, s, wb);
            else
                memset(d, pattern8[0], wb);
            if (partner) memmove(partner, rowBuf, wb);
            continue;
        }
        switch (mode) {
            case SourceMode::Transparent: {
                uint32_t bit = (uint32_t)sx & 7;
                const uint8_t* sp = s;
                for (int32_t i = 0; i < w; ++i) {
                    if (*sp & (0x80u >> bit)) {
                        if (t8)
                            d[i] = (uint8_t)fg;
                        else
                            memcpy(d + 3 * i, fgBytes, 3);
                    }
                    if (++bit == 8) {
                        bit = 0;
                        ++sp;
                    }
                }
                break;
            }
            case SourceMode::SameRowCopy:
                if (sw.row == tw.row) {
                    memmove(rowBuf, s, wb);
                    s = rowBuf;
                }
                break;
            case SourceMode::Expand: {
                uint32_t lead = (uint32_t)sx & 7;
                uint32_t bytes = (lead + (uint32_t)w + 7) / 8;
                uint32_t chunk = 8 * tb;
                uint8_t* out = rowBuf - lead * tb;
                for (uint32_t k = 0; k < bytes; ++k)
                    memcpy(out + k * chunk, g_expansion + s[k] * chunk, chunk);
                s = rowBuf;
                break;
            }
            case SourceMode::Cube:
                for (int32_t i = 0; i < w; ++i)
                    rowBuf[i] = GfxCubeIndex(ColorCube, s[3 * i], s[3 * i + 1], s[3 * i + 2]);
                s = rowBuf;
                break;
            case SourceMode::Palette:
                for (int32_t i = 0; i < w; ++i) {
                    uint32_t c = DevicePalette[s[i]];
                    rowBuf[3 * i] = (uint8_t)c;
                    rowBuf[3 * i + 1] = (uint8_t)(c >> 8);
                    rowBuf[3 * i + 2] = (uint8_t)(c >> 16);
                }
                s = rowBuf;
                break;
            default: break;
        }
        if (mode != SourceMode::Transparent) rowFn(d, 0, s, 0, pat, wb, 1);
        if (partner) rowFn(partner, 0, rowBuf, 0, pat, wb, 1);
    }
    return 0;
}

}  // namespace

int32_t GfxMemBlt(DriverRequest* r) {
    if (!r) return -1;
    // The interrupt-time pointer code must not run in the middle of a transfer.
    uint32_t flags = PcSaveFlags();
    PcCli();
    int32_t result = MemBlt(r);
    PcRestoreFlags(flags);
    return result;
}

int GfxMemBltAllocBuffers(void) {
    GfxMemBltFreeBuffers();
    g_rowBuffer = (uint8_t*)GfxAlloc(MEMBLT_ROW_BUFFER_BYTES);
    g_patternRow = (uint8_t*)GfxAlloc(MEMBLT_PATTERN_ROW_BYTES);
    g_expansion = (uint8_t*)GfxAlloc(MEMBLT_EXPANSION_BYTES);
    ColorCube = (uint8_t*)GfxAlloc(COLOR_CUBE_BYTES);
    if (!g_rowBuffer || !g_patternRow || !g_expansion || !ColorCube) {
        GfxMemBltFreeBuffers();
        return 0;
    }
    GfxBuildColorCube();
    return 1;
}

void GfxMemBltFreeBuffers(void) {
    GfxFree(g_rowBuffer);
    GfxFree(g_patternRow);
    GfxFree(g_expansion);
    GfxFree(ColorCube);
    g_rowBuffer = g_patternRow = g_expansion = ColorCube = nullptr;
    g_expansionIs24 = false;
}

int GfxMemBltHasBuffers(void) { return g_rowBuffer != nullptr; }

int GfxMemBltUseVectors(int level) {
    g_vectorLevel = level < 0 ? 0 : level < VectorLevel() ? level : VectorLevel();
    g_table8 = MakeTable<1>(g_vectorLevel);
    g_table24 = MakeTable<3>(g_vectorLevel);
    return g_vectorLevel;
}
