// Colour arithmetic between RGB values and the device palette.
#include "gfx_reduce.h"

#include <string.h>

#include "gfx_driver.h"

// Maps colours to device palette indexes by least squared distance. GfxConvertToDevicePalette
// checks a bitmap and its buffer size, then copies 1-bit and 24-bit data, and passes 4-bit and
// 8-bit pixels through g_index_map, which is shared and must be rebuilt from the bitmap's own
// table first. ColorCube holds the same search worked out in advance for 4096 colours.
uint8_t* ColorCube = nullptr;
uint8_t g_index_map[256];

namespace {

// The table starts right after the header, whose size is taken from its own length field.
uint8_t* ColourTableOf(BitmapRec* bm) { return (uint8_t*)&bm->info + bm->info.length; }

}  // namespace

uint32_t GfxNearestPaletteIndex(uint32_t rgb) {
    int32_t b = rgb & 0xFF, g = (rgb >> 8) & 0xFF, r = (rgb >> 16) & 0xFF;
    uint32_t best = 0xFFFFFFFFu;
    uint32_t bestIndex = 255;
    // Scanning downward and rejecting equal sums makes the highest index win a tie. The partial
    // sum can only grow, so an entry is dropped as soon as one or two components reach the best
    // distance.
    for (int32_t i = 255; i >= 0; --i) {
        uint32_t e = DevicePalette[i];
        int32_t d = (int32_t)(e & 0xFF) - b;
        uint32_t sum = (uint32_t)(d * d);
        if (sum >= best) continue;
        d = (int32_t)((e >> 8) & 0xFF) - g;
        sum += (uint32_t)(d * d);
        if (sum >= best) continue;
        d = (int32_t)((e >> 16) & 0xFF) - r;
        sum += (uint32_t)(d * d);
        if (sum >= best) continue;
        best = sum;
        bestIndex = (uint32_t)i;
        if (sum == 0) break;
    }
    return bestIndex;
}

uint32_t GfxIndexToRgb(uint32_t index) { return DevicePalette[index & 0xFF]; }

// Red is the outer loop and blue the inner, so bytes land in the order GfxCubeIndex reads: r 3, g
// 10, b 7 is entry 0x3A7, for colour 0x30A070.
void GfxBuildColorCube(void) {
    if (!ColorCube) return;
    uint8_t* out = ColorCube;
    for (uint32_t r = 0; r < 16; ++r)
        for (uint32_t g = 0; g < 16; ++g)
            for (uint32_t b = 0; b < 16; ++b)
                *out++ = (uint8_t)GfxNearestPaletteIndex((r * 16) << 16 | (g * 16) << 8 | (b * 16));
}

// Entries are blue, green, red and an ignored fourth byte. Map slots past the given count keep
// their earlier values.
void GfxBuildIndexMap(const uint8_t* colour_table, uint32_t entries) {
    if (entries > 256) entries = 256;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = colour_table + 4 * i;
        g_index_map[i] =
            (uint8_t)GfxNearestPaletteIndex((uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0]);
    }
}

void GfxCopyIndexedBits(uint8_t* target, const uint8_t* source, uint32_t bytes) {
    if (target != source) memmove(target, source, bytes);
}

void GfxTranslateIndexedBits(uint8_t* target, const uint8_t* source, uint32_t bytes) {
    // Four at a time; byte counts here are whole padded rows (multiples of 4).
    uint32_t i = 0;
    for (; i + 4 <= bytes; i += 4) {
        uint8_t a = g_index_map[source[i]], b = g_index_map[source[i + 1]];
        uint8_t c = g_index_map[source[i + 2]], d = g_index_map[source[i + 3]];
        target[i] = a;
        target[i + 1] = b;
        target[i + 2] = c;
        target[i + 3] = d;
    }
    for (; i < bytes; ++i) target[i] = g_index_map[source[i]];
}

int GfxConvertToDevicePalette(ConvertRequest* req) {
    if (!req || !req->bitmap) return 1;
    BitmapRec* bm = req->bitmap;
    if (bm->info.planes != 1) return 1;
    uint32_t bits = bm->info.bit_count;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return 1;
    uint32_t width = (uint32_t)bm->info.width;
    uint32_t height = (uint32_t)bm->info.height;
    uint8_t* dst = bm->bits;
    const uint8_t* src = req->source;
    if (!dst || !src) return 1;
    uint32_t out;
    // Result size with padded rows: a width of 5 needs 16 bytes a row at 24 bits, 4 at 1 bit, and
    // 8 at both 8 and 4 bits. It is checked before anything is written.
    switch (bits) {
        case 24: out = ((3 * width + 3) & ~3u) * height; break;
        case 1: out = ((width + 31) / 32) * 4 * height; break;
        case 8: out = ((width + 3) & ~3u) * height; break;
        default: out = ((width + 7) & ~7u) * height; break;
    }
    if (out > req->capacity) return 1;

    switch (bits) {
        case 24: {
            uint32_t row = 3 * width, stride = (row + 3) & ~3u;
            // Copies only the pixel bytes, so the target's padding stays as it was: at width 3, 9
            // bytes of each 12.
            for (uint32_t y = 0; y < height; ++y) memmove(dst + y * stride, src + y * stride, row);
            break;
        }
        case 1: memmove(dst, src, ((width + 31) / 32) * height * 4); break;
        case 8: {
            uint32_t bytes = ((width + 3) & ~3u) * height;
            uint8_t* table = ColourTableOf(bm);
            // The comparison includes the fourth byte of each entry, so a table differing only
            // there takes the translating path.
            if (memcmp(table, DevicePalette, 1024) == 0) {
                GfxCopyIndexedBits(dst, src, bytes);
            } else {
                GfxBuildIndexMap(table, 256);
                GfxTranslateIndexedBits(dst, src, bytes);
            }
            // The pixels are now device indexes, so the table must match them. This has to follow
            // GfxBuildIndexMap, which reads the old table.
            memcpy(table, DevicePalette, 1024);
            break;
        }
        case 4: {
            // Sixteen entries are enough, since a nibble cannot exceed 15.
            GfxBuildIndexMap(ColourTableOf(bm), 16);
            uint32_t w8 = (width + 7) & ~7u;
            uint32_t pixels = w8 * height;
            // Backward, so that the expansion may run in place.
            for (uint32_t i = (pixels + 1) / 2; i-- > 0;) {
                uint8_t v = src[i];
                if (2 * i + 1 < pixels) dst[2 * i + 1] = g_index_map[v & 0x0F];
                dst[2 * i] = g_index_map[v >> 4];
            }
            break;
        }
    }
    return 0;
}
