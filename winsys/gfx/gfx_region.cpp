// Region records, the band-sweep set operations and rectangle enumeration.
#include "gfx_region.h"

#include <string.h>

#include <algorithm>

#include "gfx_internal.h"

namespace {

constexpr int16_t kYMin = -32768;
constexpr int16_t kYMax = 32767;
constexpr uint32_t kEmptySize = 8;
constexpr uint32_t kRectSize = 28;
constexpr uint32_t kScratchSize = 4096;
constexpr uint32_t kWorkCap = 0x1C000;

// Shared statics: the combine's small work buffer and the rectangle pattern.
alignas(4) int16_t g_scratch[kScratchSize / 2];
int16_t g_rectTemplate[14] = {0, kYMin, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, kYMax, 0};

Region* g_regionList = nullptr;
uint32_t g_nextHandle = 1;

// Region coordinates live in 16 bits with the sentinels at the y extremes;
// out-of-range input is pinned so that the band list stays well formed.
int16_t ClampX(int32_t v) {
    if (v < -32768) return -32768;
    if (v > 32767) return 32767;
    return (int16_t)v;
}
int16_t ClampY(int32_t v) {
    if (v < -32767) return -32767;
    if (v > 32766) return 32766;
    return (int16_t)v;
}

void SetEmptyBand(int16_t* b) {
    b[0] = 0;
    b[1] = kYMin;
    b[2] = kYMax;
    b[3] = 0;
}

Region* NewRecord(int16_t* bands, uint32_t size, uint32_t count) {
    Region* r = (Region*)GfxAlloc(sizeof(Region));
    if (!r) return nullptr;
    r->dataSize = (uint16_t)size;
    r->bandCount = (uint16_t)count;
    r->bands = bands;
    r->handle = g_nextHandle++;
    r->prev = nullptr;
    r->next = g_regionList;
    if (g_regionList) g_regionList->prev = r;
    g_regionList = r;
    return r;
}

void Unlink(Region* r) {
    if (r->prev)
        r->prev->next = r->next;
    else
        g_regionList = r->next;
    if (r->next) r->next->prev = r->prev;
    r->next = r->prev = nullptr;
}

bool RectNonEmpty(const Rect& r) { return r.left < r.right && r.bottom < r.top; }

// A fresh region of one rectangle (empty when the rectangle is).
Region* NewRectRegion(const Rect& rc) {
    int16_t l = ClampX(rc.left), r = ClampX(rc.right);
    int16_t b = ClampY(rc.bottom), t = ClampY(rc.top);
    if (!RectNonEmpty(rc) || l >= r || b >= t) {
        int16_t* d = (int16_t*)GfxAlloc(kEmptySize);
        if (!d) return nullptr;
        SetEmptyBand(d);
        Region* rg = NewRecord(d, kEmptySize, 1);
        if (!rg) GfxFree(d);
        return rg;
    }
    g_rectTemplate[2] = b;
    g_rectTemplate[5] = b;
    g_rectTemplate[6] = t;
    g_rectTemplate[7] = l;
    g_rectTemplate[8] = r;
    g_rectTemplate[11] = t;
    int16_t* d = (int16_t*)GfxAlloc(kRectSize);
    if (!d) return nullptr;
    memcpy(d, g_rectTemplate, kRectSize);
    Region* rg = NewRecord(d, kRectSize, 3);
    if (!rg) GfxFree(d);
    return rg;
}

void FreeRecord(Region* r) {
    Unlink(r);
    if (r->bands != g_scratch) GfxFree(r->bands);
    GfxFree(r);
}

// Inside state of an operation from the parities of the remaining counts.
template <uint32_t mode>
inline uint32_t OpState(uint32_t r1, uint32_t r2) {
    switch (mode) {
        case CRGN_OR: return (r1 | r2) & 1;
        case CRGN_XOR: return (r1 ^ r2) & 1;
        case CRGN_AND: return (r1 & r2) & 1;
        case CRGN_DIFF: return (r1 & ~r2) & 1;
        default: return 0;
    }
}

// The band sweep of two sources into out (capacity in 16-bit words). Returns
// the words used and the band count, or 0 when the result would not fit.
template <uint32_t mode>
uint32_t Sweep(const int16_t* s1, const int16_t* s2, int16_t* out, uint32_t capWords,
               uint32_t* bandsOut) {
    uint32_t pos = 0;   // output position in words
    uint32_t prev = 0;  // start of the previous kept band
    bool havePrev = false;
    uint32_t bands = 0;
    for (;;) {
        int16_t b1 = s1[1], t1 = s1[2], b2 = s2[1], t2 = s2[2];
        int16_t yb = b1 > b2 ? b1 : b2;
        int16_t yt = t1 < t2 ? t1 : t2;
        uint32_t n1 = (uint16_t)s1[0], n2 = (uint16_t)s2[0];
        // Worst case for this band: header, every x of both lists, trailer.
        if (pos + 4 + n1 + n2 > capWords) return 0;
        int16_t* band = out + pos;
        band[1] = yb;
        band[2] = yt;
        const int16_t* x1 = s1 + 3;
        const int16_t* x2 = s2 + 3;
        uint32_t r1 = n1, r2 = n2, w = 0;
        uint32_t state = 0;
        int16_t* xo = band + 3;
        if constexpr (mode == CRGN_OR) {
            // Union: the two interval lists merged by their left ends, each
            // interval joined with every one that starts inside or at its
            // end.
            // The next left end of each list, past every coordinate once
            // the list is used up, so that the tests need no bounds.
            constexpr int32_t kDone = 0x10000;
            uint32_t i = 0, j = 0;
            int32_t h1 = n1 ? x1[0] : kDone, h2 = n2 ? x2[0] : kDone;
            if (h2 == kDone || h1 == kDone) {
                // One list alone: the other one as it is.
                w = n1 + n2;
                memcpy(xo, n1 ? x1 : x2, 2 * w);
                h1 = h2 = kDone;
            }
            while (h1 != kDone || h2 != kDone) {
                int32_t l, r;
                if (h1 <= h2) {
                    l = h1;
                    r = x1[i + 1];
                    i += 2;
                    h1 = i < n1 ? x1[i] : kDone;
                } else {
                    l = h2;
                    r = x2[j + 1];
                    j += 2;
                    h2 = j < n2 ? x2[j] : kDone;
                }
                for (;;) {
                    if (h1 <= r) {
                        if (x1[i + 1] > r) r = x1[i + 1];
                        i += 2;
                        h1 = i < n1 ? x1[i] : kDone;
                    } else if (h2 <= r) {
                        if (x2[j + 1] > r) r = x2[j + 1];
                        j += 2;
                        h2 = j < n2 ? x2[j] : kDone;
                    } else {
                        break;
                    }
                }
                xo[w++] = (int16_t)l;
                xo[w++] = (int16_t)r;
            }
            r1 = r2 = 0;
        }
        while (r1 || r2) {
            int16_t v;
            if (r1 && r2) {
                if (*x1 < *x2) {
                    v = *x1++;
                    --r1;
                } else if (*x2 < *x1) {
                    v = *x2++;
                    --r2;
                } else {
                    v = *x1++;
                    ++x2;
                    --r1;
                    --r2;
                }
            } else if (r1) {
                v = *x1++;
                --r1;
            } else {
                v = *x2++;
                --r2;
            }
            uint32_t s = OpState<mode>(r1, r2);
            if (s != state) {
                xo[w++] = v;
                state = s;
            }
        }
        band[0] = (int16_t)w;
        band[3 + w] = (int16_t)w;
        bool merged = false;
        if (havePrev && yb != kYMin) {
            const int16_t* p = out + prev;
            if ((uint16_t)p[0] == w && memcmp(p + 3, band + 3, w * 2) == 0) {
                out[prev + 2] = yt;
                merged = true;
            }
        }
        if (!merged) {
            prev = pos;
            havePrev = true;
            pos += 4 + w;
            ++bands;
        }
        if (yt == kYMax) break;
        if (yt == t1) s1 += 4 + n1;
        if (yt == t2) s2 += 4 + n2;
    }
    *bandsOut = bands;
    return pos;
}

}  // namespace

namespace {

// The union of a list of rectangles, swept once from the bottom: the bottom
// and top edges cut the plane into slabs; in each slab the rectangles that
// cover it (kept in the order of their left edges) give their x intervals,
// joined where they overlap or touch; a slab with the same intervals as the
// one below extends that band. The result is the region the unions would
// give.
Region* BuildFromRects(uint32_t count, const Rect* rects) {
    struct Box {
        int16_t l, r, b, t;
    };
    Box* box = (Box*)GfxAlloc(sizeof(Box) * count);
    Box* active = (Box*)GfxAlloc(sizeof(Box) * count);
    Box* merged = (Box*)GfxAlloc(sizeof(Box) * count);
    int16_t* xs = (int16_t*)GfxAlloc(sizeof(int16_t) * 2 * count);
    // At most two bands a rectangle (and one more), each with at most two x
    // values a rectangle; the band data is a 16-bit size: never more than
    // 64 KB of it.
    uint64_t most = (2ull * count + 1) * (4ull + 2ull * count);
    const uint32_t capWords = most < 0xFFFF / 2 ? (uint32_t)most : 0xFFFF / 2;
    int16_t* out = (int16_t*)GfxAlloc(capWords * 2);
    Region* result = nullptr;
    if (box && active && merged && xs && out) {
        uint32_t n = 0;
        for (uint32_t i = 0; i < count; i++) {
            const Rect& rc = rects[i];
            Box b = {ClampX(rc.left), ClampX(rc.right), ClampY(rc.bottom), ClampY(rc.top)};
            if (RectNonEmpty(rc) && b.l < b.r && b.b < b.t) box[n++] = b;
        }
        if (n == 0) {
            Rect none = {0, 0, 0, 0};
            result = NewRectRegion(none);
        } else {
            // By bottom edge, then left edge: the rectangles joining at one
            // y come in the order the active list keeps. A radix sort (four
            // stable passes of a byte each, least significant first, a pass
            // skipped when every box has the same byte there) is linear in
            // the count.
            auto key = [](const Box& x) {
                return (uint32_t)((uint16_t)x.b ^ 0x8000u) << 16 | ((uint16_t)x.l ^ 0x8000u);
            };
            uint32_t hist[4][256] = {};
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t k = key(box[i]);
                for (int d = 0; d < 4; d++) hist[d][k >> (8 * d) & 0xFF]++;
            }
            Box* from = box;
            Box* to = merged;
            for (int d = 0; d < 4; d++) {
                uint32_t* h = hist[d];
                if (h[key(from[0]) >> (8 * d) & 0xFF] == n) continue;
                for (uint32_t v = 0, at = 0; v < 256; v++) {
                    const uint32_t c = h[v];
                    h[v] = at;
                    at += c;
                }
                for (uint32_t i = 0; i < n; i++) to[h[key(from[i]) >> (8 * d) & 0xFF]++] = from[i];
                std::swap(from, to);
            }
            if (from != box) memcpy(box, from, sizeof(Box) * n);
            uint32_t pos = 0, bands = 0, prev = 0, na = 0, next = 0;
            bool fits = true;
            auto emit = [&](int16_t yb, int16_t yt, const int16_t* x, uint32_t w) {
                if (bands && (uint16_t)out[prev] == w &&
                    (w == 0 || memcmp(out + prev + 3, x, 2 * w) == 0)) {
                    out[prev + 2] = yt;
                    return;
                }
                if (pos + 4 + w > capWords) {
                    fits = false;
                    return;
                }
                int16_t* band = out + pos;
                band[0] = (int16_t)w;
                band[1] = yb;
                band[2] = yt;
                if (w) memcpy(band + 3, x, 2 * w);
                band[3 + w] = (int16_t)w;
                prev = pos;
                pos += 4 + w;
                bands++;
            };
            int16_t y = box[0].b;
            emit(kYMin, y, nullptr, 0);
            while (fits) {
                // Rectangles that end here leave; the lowest top of those
                // that stay is where the slab may end.
                int32_t end = 0x10000;
                uint32_t keep = 0;
                for (uint32_t a = 0; a < na; a++)
                    if (active[a].t > y) {
                        if (active[a].t < end) end = active[a].t;
                        active[keep++] = active[a];
                    }
                na = keep;
                // Those that start here join, merged into the active list by
                // their left edges.
                uint32_t first = next;
                while (next < n && box[next].b == y) {
                    if (box[next].t < end) end = box[next].t;
                    next++;
                }
                if (next > first) {
                    uint32_t i = 0, j = first, m = 0;
                    while (i < na && j < next)
                        merged[m++] = box[j].l < active[i].l ? box[j++] : active[i++];
                    while (i < na) merged[m++] = active[i++];
                    while (j < next) merged[m++] = box[j++];
                    std::swap(active, merged);
                    na = m;
                }
                if (next < n && box[next].b < end) end = box[next].b;
                if (na == 0 && next == n) break;
                uint32_t w = 0;
                for (uint32_t a = 0; a < na; a++) {
                    const Box& b = active[a];
                    if (w && b.l <= xs[w - 1]) {
                        if (b.r > xs[w - 1]) xs[w - 1] = b.r;
                    } else {
                        xs[w++] = b.l;
                        xs[w++] = b.r;
                    }
                }
                emit(y, (int16_t)end, xs, w);
                y = (int16_t)end;
            }
            if (fits) emit(y, kYMax, nullptr, 0);
            if (fits) {
                int16_t* d = (int16_t*)GfxAlloc(pos * 2);
                if (d) {
                    memcpy(d, out, pos * 2);
                    result = NewRecord(d, pos * 2, bands);
                    if (!result) GfxFree(d);
                }
            }
        }
    }
    GfxFree(box);
    GfxFree(active);
    GfxFree(merged);
    GfxFree(xs);
    GfxFree(out);
    return result;
}

}  // namespace

uint32_t GfxRegionComplexity(const Region* rgn) {
    if (!rgn || rgn->dataSize < 10) return RGN_EMPTY;
    return rgn->dataSize == kRectSize ? RGN_RECT : RGN_COMPLEX;
}

Region* GfxNewRegion(uint32_t count, const Rect* rects, uint32_t flags) {
    if (flags == RGN_NEW_SCRATCH) {
        SetEmptyBand(g_scratch);
        return NewRecord(g_scratch, kEmptySize, 1);
    }
    if (count == 0 || !rects) {
        Rect none = {0, 0, 0, 0};
        return NewRectRegion(none);
    }
    if (count == 1) return NewRectRegion(rects[0]);
    return BuildFromRects(count, rects);
}

namespace {
// The largest x count of a band of a region.
uint32_t MaxXCount(const Region* r) {
    uint32_t most = 0;
    const int16_t* b = r->bands;
    for (uint32_t i = 0; i < r->bandCount; i++) {
        uint32_t n = (uint16_t)b[0];
        if (n > most) most = n;
        b += 4 + n;
    }
    return most;
}
}  // namespace

uint32_t GfxCombineRegion(Region* dst, Region* src1, Region* src2, uint32_t mode) {
    if (!dst || !src1 || (mode != CRGN_COPY && !src2)) return RGN_EMPTY;

    if (mode == CRGN_AND && src1->dataSize == kRectSize && src2->dataSize == kRectSize) {
        const int16_t* a = src1->bands;
        const int16_t* b = src2->bands;
        int16_t bottom = a[5] > b[5] ? a[5] : b[5];
        int16_t top = a[6] < b[6] ? a[6] : b[6];
        int16_t left = a[7] > b[7] ? a[7] : b[7];
        int16_t right = a[8] < b[8] ? a[8] : b[8];
        if (left < right && bottom < top) {
            if (dst->dataSize != kRectSize) {
                int16_t* d = (int16_t*)GfxAlloc(kRectSize);
                if (!d) return RGN_ERROR;
                if (dst->bands != g_scratch) GfxFree(dst->bands);
                memcpy(d, g_rectTemplate, kRectSize);
                dst->bands = d;
                dst->dataSize = kRectSize;
                dst->bandCount = 3;
            }
            int16_t* d = dst->bands;
            d[2] = bottom;
            d[5] = bottom;
            d[6] = top;
            d[7] = left;
            d[8] = right;
            d[11] = top;
            return RGN_RECT;
        }
        if (dst->dataSize == kEmptySize) return RGN_EMPTY;
        int16_t* d = (int16_t*)GfxAlloc(kEmptySize);
        if (!d) return RGN_ERROR;
        if (dst->bands != g_scratch) GfxFree(dst->bands);
        SetEmptyBand(d);
        dst->bands = d;
        dst->dataSize = kEmptySize;
        dst->bandCount = 1;
        return RGN_EMPTY;
    }

    if (mode == CRGN_COPY) {
        if (dst != src1) {
            if (dst->dataSize < src1->dataSize) {
                int16_t* d = (int16_t*)GfxAlloc(src1->dataSize);
                if (!d) return RGN_ERROR;
                if (dst->bands != g_scratch) GfxFree(dst->bands);
                dst->bands = d;
            }
            dst->dataSize = src1->dataSize;
            dst->bandCount = src1->bandCount;
            memcpy(dst->bands, src1->bands, src1->dataSize);
        }
        return GfxRegionComplexity(src1);
    }

    // Room for the result: every output band starts where a band of one
    // source begins, and holds at most the x values of the two bands it lies
    // in. The product of the sizes (the old bound) is kept as the ceiling.
    uint32_t work = (uint32_t)(src1->dataSize / 2) * (uint32_t)(src2->dataSize / 2);
    uint32_t bound =
        2 * ((uint32_t)src1->bandCount + src2->bandCount) * (4 + MaxXCount(src1) + MaxXCount(src2));
    if (bound < work) work = bound;
    if (work > kWorkCap) work = kWorkCap;
    int16_t* buf;
    if (work <= kScratchSize) {
        buf = g_scratch;
    } else {
        buf = (int16_t*)GfxAlloc(work);
        if (!buf) return RGN_ERROR;
    }
    uint32_t bands = 0;
    uint32_t words;
    switch (mode) {
        case CRGN_OR:
            words = Sweep<CRGN_OR>(src1->bands, src2->bands, buf, work / 2, &bands);
            break;
        case CRGN_XOR:
            words = Sweep<CRGN_XOR>(src1->bands, src2->bands, buf, work / 2, &bands);
            break;
        case CRGN_AND:
            words = Sweep<CRGN_AND>(src1->bands, src2->bands, buf, work / 2, &bands);
            break;
        case CRGN_DIFF:
            words = Sweep<CRGN_DIFF>(src1->bands, src2->bands, buf, work / 2, &bands);
            break;
        default: words = Sweep<0>(src1->bands, src2->bands, buf, work / 2, &bands); break;
    }
    // The data size is a 16-bit field: a larger result is refused.
    if (words == 0 || words * 2 > 0xFFFF) {
        if (buf != g_scratch) GfxFree(buf);
        return RGN_ERROR;
    }
    uint32_t size = words * 2;
    int16_t* exact = (int16_t*)GfxAlloc(size);
    if (!exact) {
        if (buf != g_scratch) GfxFree(buf);
        return RGN_ERROR;
    }
    memcpy(exact, buf, size);
    if (buf != g_scratch) GfxFree(buf);
    if (dst->bands != g_scratch) GfxFree(dst->bands);
    dst->bands = exact;
    dst->dataSize = (uint16_t)size;
    dst->bandCount = (uint16_t)bands;
    return GfxRegionComplexity(dst);
}

uint32_t GfxSetRegionRects(Region* rgn, uint32_t count, const Rect* rects) {
    if (!rgn) return 0;
    Region* fresh = GfxNewRegion(count, rects, 0);
    if (!fresh) return 0;
    uint16_t size = rgn->dataSize, n = rgn->bandCount;
    int16_t* data = rgn->bands;
    rgn->dataSize = fresh->dataSize;
    rgn->bandCount = fresh->bandCount;
    rgn->bands = fresh->bands;
    fresh->dataSize = size;
    fresh->bandCount = n;
    fresh->bands = data;
    FreeRecord(fresh);
    return 1;
}

uint32_t GfxSetRegionEmpty(Region* rgn) {
    if (!rgn) return 0;
    SetEmptyBand(rgn->bands);
    rgn->dataSize = kEmptySize;
    rgn->bandCount = 1;
    return 1;
}

uint32_t GfxFreeRegion(Region** rgn, uint32_t flags) {
    if (!rgn) return 0;
    // The pointer often sits in a packed record: read and clear it bytewise.
    Region* r;
    memcpy(&r, rgn, sizeof r);
    if (!r) return 0;
    FreeRecord(r);
    r = nullptr;
    memcpy(rgn, &r, sizeof r);
    return 1;
}

uint32_t GfxOffsetRegion(Region* rgn, const int32_t offset[2]) {
    if (!rgn || !offset) return 0;
    int16_t dx = (int16_t)offset[0], dy = (int16_t)offset[1];
    int16_t* b = rgn->bands;
    for (uint32_t i = 0; i < rgn->bandCount; ++i) {
        uint32_t n = (uint16_t)b[0];
        if (b[1] != kYMin) b[1] = (int16_t)(b[1] + dy);
        if (b[2] != kYMax) b[2] = (int16_t)(b[2] + dy);
        for (uint32_t k = 0; k < n; ++k) b[3 + k] = (int16_t)(b[3 + k] + dx);
        b += 4 + n;
    }
    return 1;
}

uint32_t GfxQueryRegionBox(const Region* rgn, Rect* out) {
    Rect box = {0, 0, 0, 0};
    uint32_t c = GfxRegionComplexity(rgn);
    if (c == RGN_RECT) {
        const int16_t* b = rgn->bands;
        box = {b[7], b[5], b[8], b[6]};
    } else if (c == RGN_COMPLEX) {
        if (rgn->bandCount < 3) {
            if (out) *out = box;
            return RGN_ERROR;
        }
        bool any = false;
        const int16_t* b = rgn->bands;
        for (uint32_t i = 0; i < rgn->bandCount; ++i) {
            uint32_t n = (uint16_t)b[0];
            if (n) {
                if (!any) {
                    box = {b[3], b[1], b[2 + n], b[2]};
                    any = true;
                } else {
                    if (b[3] < box.left) box.left = b[3];
                    if (b[2 + n] > box.right) box.right = b[2 + n];
                    box.top = b[2];
                }
            }
            b += 4 + n;
        }
    }
    if (out) *out = box;
    return c;
}

uint32_t GfxEnumRegionRects(const Region* rgn, const Rect* bound, RegionEnumControl* ctl,
                            Rect* out) {
    if (!rgn || !ctl || !out) return 0;
    Rect bd = bound ? *bound : Rect{-32768, -32768, 32767, 32767};
    int32_t first = (int32_t)(ctl->first & 0xFFFF);
    int32_t count = (int32_t)(ctl->count & 0xFFFF);
    // Index 0 is taken as the first rectangle.
    if (first < 1) first = 1;
    ctl->returned = 0;
    if (bd.left >= bd.right || bd.bottom >= bd.top) return 1;
    uint32_t c = GfxRegionComplexity(rgn);
    if (c == RGN_EMPTY) return 1;
    if (c == RGN_RECT) {
        if (first == 1 && count >= 1) {
            const int16_t* b = rgn->bands;
            int32_t l = b[7], bo = b[5], r = b[8], t = b[6];
            if (bo < bd.top && t > bd.bottom && l < bd.right && r > bd.left) {
                out[0] = {l > bd.left ? l : bd.left, bo > bd.bottom ? bo : bd.bottom,
                          r < bd.right ? r : bd.right, t < bd.top ? t : bd.top};
                ctl->returned = 1;
            }
        }
        return 1;
    }

    uint32_t order = ctl->order;
    bool topDown = order != 3 && order != 4;
    bool leftToRight = order == 1 || order == 3;
    const int16_t* base = rgn->bands;
    const int16_t* end = (const int16_t*)((const uint8_t*)base + rgn->dataSize);
    const int16_t* b = topDown ? end - 4 - (uint16_t)end[-1] : base;
    int32_t skip = first - 1;
    int32_t counter = 0;
    int32_t stop = skip + count;
    for (uint32_t i = 0; i < rgn->bandCount; ++i) {
        uint32_t n = (uint16_t)b[0];
        int32_t yb = b[1], yt = b[2];
        if (n && yb < bd.top && yt > bd.bottom) {
            for (uint32_t k = 0; k < n; k += 2) {
                uint32_t j = leftToRight ? k : n - 2 - k;
                int32_t x0 = b[3 + j], x1 = b[4 + j];
                if (x0 >= bd.right || x1 <= bd.left) continue;
                if (counter == stop) {
                    ctl->returned = (uint32_t)count;
                    return 1;
                }
                if (counter >= skip) {
                    out[counter - skip] = {
                        x0 > bd.left ? x0 : bd.left, yb > bd.bottom ? yb : bd.bottom,
                        x1 < bd.right ? x1 : bd.right, yt < bd.top ? yt : bd.top};
                }
                ++counter;
            }
        }
        if (i + 1 == rgn->bandCount) break;
        if (topDown)
            b = b - 4 - (uint16_t)b[-1];
        else
            b = b + 4 + n;
    }
    ctl->returned = counter > skip ? (uint32_t)(counter - skip) : 0;
    return 1;
}

Region* GfxRegionFromHandle(uint32_t handle) {
    if (!handle) return nullptr;
    for (Region* r = g_regionList; r; r = r->next)
        if (r->handle == handle) return r;
    return nullptr;
}

uint32_t GfxCreateRegion(PresSpace* ps, uint32_t count, const Rect* rects) {
    Region* r = GfxNewRegion(count, rects, 0);
    return r ? r->handle : 0;
}

uint32_t GfxDestroyRegion(PresSpace* ps, uint32_t handle) {
    Region* r = GfxRegionFromHandle(handle);
    if (!r) return 0;
    return GfxFreeRegion(&r, 0);
}

uint32_t GfxSetRegion(PresSpace* ps, uint32_t handle, uint32_t count, const Rect* rects) {
    Region* r = GfxRegionFromHandle(handle);
    if (!r) return 0;
    return GfxSetRegionRects(r, count, rects);
}

uint32_t GfxOffsetRegionHandle(PresSpace* ps, uint32_t handle, const int32_t offset[2]) {
    Region* r = GfxRegionFromHandle(handle);
    if (!r) return 0;
    return GfxOffsetRegion(r, offset);
}
