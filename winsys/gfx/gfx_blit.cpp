// Block transfers into memory band bitmaps. Every row is split by the
// target's alignment into a bytewise head, a body of 32-bit words and a
// bytewise tail; the routines for each part come from four tables indexed by
// the raster-operation code, so the operation is chosen once per call.
#include "gfx_blit.h"

#include <string.h>

#include <pc/pc.h>

#include "gfx_internal.h"
#include "gfx_reduce.h"

namespace {

// The pattern row starts at the target's offset modulo 4, so it holds the
// longest admitted row (13 500 bytes) plus that offset.
constexpr uint32_t kPatternRowAlloc = MEMBLT_PATTERN_ROW_BYTES + 3;

// Work buffers (held by the print job) and the key of the expansion table.
uint8_t* g_rowBuffer = nullptr;
uint8_t* g_patternRow = nullptr;
uint8_t* g_expansion = nullptr;
bool g_expansionIs24 = false;
uint32_t g_expansionFg = 0, g_expansionBg = 0;

template <uint32_t R, typename T>
inline T Apply(T d, T s, T p) {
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

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// Row routines: d target, s source, p pattern, n bytes or 32-bit words. The
// pattern is one repeated value on 8-bit targets and a row walked in step
// with the target on 24-bit targets.
typedef void (*RowFn)(uint8_t* d, const uint8_t* s, const uint8_t* p, uint32_t n);

constexpr bool OpUsesPattern(uint32_t r) {
    return r == 0x5A || r == 0x96 || r == 0xE2 || r == 0xF0;
}
constexpr bool OpUsesSource(uint32_t r) { return r != 0x5A && r != 0xF0; }

template <uint32_t R, bool PatternRow>
inline void OneWord(uint8_t* d, const uint8_t* s, const uint8_t* p, uint32_t pat) {
    uint32_t src = 0;
    if constexpr (OpUsesPattern(R) && PatternRow) pat = Load32(p);
    if constexpr (OpUsesSource(R)) src = Load32(s);
    uint32_t dv = 0;
    if constexpr (R != 0x33 && R != 0xCC && R != 0xF0) dv = Load32(d);
    uint32_t v = Apply<R, uint32_t>(dv, src, pat);
    memcpy(d, &v, 4);
}

template <uint32_t R, bool PatternRow>
void WordRow(uint8_t* d, const uint8_t* s, const uint8_t* p, uint32_t n) {
    uint32_t pat = 0;
    if constexpr (OpUsesPattern(R) && !PatternRow) pat = Load32(p);
    // Four words a turn, then the rest.
    for (; n >= 4; n -= 4) {
        OneWord<R, PatternRow>(d, s, p, pat);
        OneWord<R, PatternRow>(d + 4, s + 4, p + 4, pat);
        OneWord<R, PatternRow>(d + 8, s + 8, p + 8, pat);
        OneWord<R, PatternRow>(d + 12, s + 12, p + 12, pat);
        d += 16;
        s += 16;
        if constexpr (PatternRow) p += 16;
    }
    for (; n; --n) {
        OneWord<R, PatternRow>(d, s, p, pat);
        d += 4;
        s += 4;
        if constexpr (PatternRow) p += 4;
    }
}

// The same row a vector at a time (16 bytes in SSE2 registers, 32 in AVX2),
// the widest the processor has. Every function handling the vectors is built
// for that instruction set and inlined, so no vector crosses a call.
#define MEMBLT_VECTOR_ROWS(NAME, TARGET, BYTES)                                        \
    typedef uint32_t NAME##Vec __attribute__((vector_size(BYTES)));                    \
    template <uint32_t R>                                                              \
    __attribute__((target(TARGET), always_inline)) inline NAME##Vec NAME##Apply(       \
        NAME##Vec d, NAME##Vec s, NAME##Vec p) {                                       \
        switch (R) {                                                                   \
            case 0x22: return d & ~s;                                                  \
            case 0x33: return ~s;                                                      \
            case 0x5A: return d ^ p;                                                   \
            case 0x66: return d ^ s;                                                   \
            case 0x88: return d & s;                                                   \
            case 0x96: return d ^ s ^ p;                                               \
            case 0xCC: return s;                                                       \
            case 0xE2: return ((d ^ p) & s) ^ d;                                       \
            case 0xEE: return d | s;                                                   \
            default: return p; /* 0xF0 */                                              \
        }                                                                              \
    }                                                                                  \
    template <uint32_t R, bool PatternRow>                                             \
    __attribute__((target(TARGET), always_inline)) inline void NAME##One(              \
        uint8_t* d, const uint8_t* s, const uint8_t* p, NAME##Vec pat) {               \
        NAME##Vec src = {}, dv = {};                                                   \
        if constexpr (OpUsesPattern(R) && PatternRow) memcpy(&pat, p, BYTES);          \
        if constexpr (OpUsesSource(R)) memcpy(&src, s, BYTES);                         \
        if constexpr (R != 0x33 && R != 0xCC && R != 0xF0) memcpy(&dv, d, BYTES);      \
        NAME##Vec v = NAME##Apply<R>(dv, src, pat);                                    \
        memcpy(d, &v, BYTES);                                                          \
    }                                                                                  \
    template <uint32_t R, bool PatternRow>                                             \
    __attribute__((target(TARGET))) void WordRow##NAME(uint8_t* d, const uint8_t* s,   \
                                                       const uint8_t* p, uint32_t n) { \
        uint32_t pat = 0;                                                              \
        if constexpr (OpUsesPattern(R) && !PatternRow) pat = Load32(p);                \
        NAME##Vec patv;                                                                \
        for (unsigned i = 0; i < BYTES / 4; i++) patv[i] = pat;                        \
        /* Words up to a 16-byte boundary of the target, then whole vectors, */        \
        /* a half vector where AVX2 leaves four words or more, the rest word */        \
        /* by word. */                                                                 \
        for (; n && ((uintptr_t)d & 15); --n) {                                        \
            OneWord<R, PatternRow>(d, s, p, pat);                                      \
            d += 4;                                                                    \
            s += 4;                                                                    \
            if constexpr (PatternRow) p += 4;                                          \
        }                                                                              \
        for (; n >= BYTES / 4; n -= BYTES / 4) {                                       \
            NAME##One<R, PatternRow>(d, s, p, patv);                                   \
            d += BYTES;                                                                \
            s += BYTES;                                                                \
            if constexpr (PatternRow) p += BYTES;                                      \
        }                                                                              \
        if constexpr (BYTES == 32) {                                                   \
            if (n >= 4) {                                                              \
                const Sse2Vec half = {pat, pat, pat, pat};                             \
                Sse2One<R, PatternRow>(d, s, p, half);                                 \
                d += 16;                                                               \
                s += 16;                                                               \
                if constexpr (PatternRow) p += 16;                                     \
                n -= 4;                                                                \
            }                                                                          \
        }                                                                              \
        for (; n; --n) {                                                               \
            OneWord<R, PatternRow>(d, s, p, pat);                                      \
            d += 4;                                                                    \
            s += 4;                                                                    \
            if constexpr (PatternRow) p += 4;                                          \
        }                                                                              \
    }

MEMBLT_VECTOR_ROWS(Sse2, "sse2", 16)
MEMBLT_VECTOR_ROWS(Avx2, "avx2", 32)
#undef MEMBLT_VECTOR_ROWS

template <uint32_t R, bool PatternRow>
void ByteRow(uint8_t* d, const uint8_t* s, const uint8_t* p, uint32_t n) {
    uint8_t pat = 0, src = 0;
    if constexpr (OpUsesPattern(R) && !PatternRow) pat = *p;
    do {
        if constexpr (OpUsesPattern(R) && PatternRow) pat = *p++;
        if constexpr (OpUsesSource(R)) src = *s;
        *d = Apply<R, uint8_t>(*d, src, pat);
        ++d;
        ++s;
    } while (--n);
}

struct RasterOpTable {
    RowFn fn[256];
};

// The widest vectors the processor has: 2 AVX2, 1 SSE2, 0 none.
int VectorLevel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? 2 : __builtin_cpu_supports("sse2") ? 1 : 0;
}

template <bool Word, bool PatternRow>
RasterOpTable MakeTable(int level) {
    RasterOpTable t{};
#define MEMBLT_ENTRY(code)                                    \
    t.fn[code] = !Word        ? ByteRow<code, PatternRow>     \
                 : level == 2 ? WordRowAvx2<code, PatternRow> \
                 : level == 1 ? WordRowSse2<code, PatternRow> \
                              : WordRow<code, PatternRow>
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

// 8-bit target word and byte routines, 24-bit target word and byte routines.
int g_vectorLevel = VectorLevel();
RasterOpTable g_table8Word = MakeTable<true, false>(g_vectorLevel);
const RasterOpTable g_table8Byte = MakeTable<false, false>(0);
RasterOpTable g_table24Word = MakeTable<true, true>(g_vectorLevel);
const RasterOpTable g_table24Byte = MakeTable<false, true>(0);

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
    RowFn wordFn = (t8 ? g_table8Word : g_table24Word).fn[rop];
    RowFn byteFn = (t8 ? g_table8Byte : g_table24Byte).fn[rop];
    if (!wordFn || !byteFn) return -1;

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

    // Work buffers this transfer needs, and the real extent of what it puts
    // in them: converted rows start past the row buffer's beginning.
    const uint32_t spb = (sbits == 24) ? 3 : 1;  // source bytes a pixel (1-bit: per bit)
    uint32_t rowStart = 0, rowEnd = 0;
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
    const bool patternRow = !t8 && UsesPattern(rop) && mode != SourceMode::Transparent;
    const uint32_t patOff = txb & 3;
    if (patternRow && (!g_patternRow || patOff + wb > kPatternRowAlloc)) return -1;

    // Colours in target form.
    uint8_t patWord[4] = {0, 0, 0, 0};
    if (UsesPattern(rop) && mode != SourceMode::Transparent) {
        uint32_t p = TargetColour(r->pattern_colour, t8);
        if (t8) {
            memset(patWord, (int)(p & 0xFF), 4);
        } else {
            uint8_t bgr[3] = {(uint8_t)p, (uint8_t)(p >> 8), (uint8_t)(p >> 16)};
            uint8_t* pr = g_patternRow + patOff;
            for (uint32_t i = 0; i < wb; ++i) pr[i] = bgr[i % 3];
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

    // Row split by the target's alignment.
    const uint32_t head = (4 - (txb & 3)) & 3;
    const uint32_t tail = (txb + wb) & 3;
    const bool bytesOnly = wb <= head + tail;
    const uint32_t body = bytesOnly ? 0 : (wb - head - tail) / 4;
    const uint8_t* pat = patternRow ? g_patternRow + patOff : patWord;
    const uint32_t sxb = (sbits == 1) ? (uint32_t)sx / 8 : (uint32_t)sx * spb;
    uint8_t* const rowBuf = needRow ? g_rowBuffer + rowStart : nullptr;
    const uint8_t fgBytes[3] = {(uint8_t)fg, (uint8_t)(fg >> 8), (uint8_t)(fg >> 16)};

    // A plain copy moves whole rows, and a pattern fill of an 8-bit target
    // sets them: the library routines are the widest loops there are.
    const bool rowMove =
        rop == MEMROP_S && (mode == SourceMode::InPlace || mode == SourceMode::SameRowCopy);
    // A 24-bit target's pattern fill copies the pattern row.
    const bool rowSet = rop == MEMROP_P && mode == SourceMode::PatternOnly;
    for (int32_t row = 0; row < h; ++row) {
        uint8_t* d = tw.row + txb;
        const uint8_t* s = sw.row ? sw.row + sxb : d;
        if (rowMove || rowSet) {
            if (rowMove)
                memmove(d, s, wb);
            else if (t8)
                memset(d, patWord[0], wb);
            else
                memcpy(d, pat, wb);
            tw.row += tw.step;
            if (sw.row) sw.row += sw.step;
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
        if (mode != SourceMode::Transparent) {
            if (bytesOnly) {
                byteFn(d, s, pat, wb);
            } else {
                const uint8_t* p = pat;
                if (head) {
                    byteFn(d, s, p, head);
                    d += head;
                    s += head;
                    if (patternRow) p += head;
                }
                if (body) {
                    wordFn(d, s, p, body);
                    d += 4 * body;
                    s += 4 * body;
                    if (patternRow) p += 4 * body;
                }
                if (tail) byteFn(d, s, p, tail);
            }
        }
        tw.row += tw.step;
        if (sw.row) sw.row += sw.step;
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
    g_patternRow = (uint8_t*)GfxAlloc(kPatternRowAlloc);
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
    g_table8Word = MakeTable<true, false>(g_vectorLevel);
    g_table24Word = MakeTable<true, true>(g_vectorLevel);
    return g_vectorLevel;
}
