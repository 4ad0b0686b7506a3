// The display's two palettes and nearest-colour lookup in the 256-colour
// one: a cube of 8 x 8 x 8 cells, each listing the entries that can be
// nearest to a colour inside it, so that a lookup compares a few entries
// instead of all 256 and still finds the one a full search finds.
#include <string.h>

#include "doc_image.h"
#include "gfx_bitmap.h"

namespace {

constexpr uint8_t kBlue[8] = {0, 43, 85, 128, 128, 255, 213, 170};
constexpr uint8_t kGreen[8] = {0, 36, 73, 109, 146, 255, 219, 182};
constexpr uint8_t kRed[4] = {0, 85, 255, 170};
constexpr uint8_t kGreys[32] = {8,   15,  23,  31,  39,  46,  124, 139, 70,  77,  85,
                                93,  100, 108, 116, 155, 131, 62,  147, 54,  162, 170,
                                178, 185, 193, 204, 209, 216, 224, 232, 240, 247};

constexpr ImgRgb entry256(int i) {
    if (i >= 112 && i <= 143) return {kGreys[i - 112], kGreys[i - 112], kGreys[i - 112]};
    if (i == 182) return {170, 182, 170};
    if (i == 255) return {255, 255, 255};
    return {kBlue[i / 32], kGreen[(i / 4) % 8], kRed[i % 4]};
}

struct Palette256 {
    ImgRgb e[256];
    constexpr Palette256() : e() {
        for (int i = 0; i < 256; i++) e[i] = entry256(i);
    }
};
constexpr Palette256 kPalette256;

inline int32_t distance(const ImgRgb& p, int red, int green, int blue) {
    const int dr = p.red - red, dg = p.green - green, db = p.blue - blue;
    return dr * dr + dg * dg + db * db;
}

// Squared distance from a component value to the interval [lo, lo + 31]:
// nearest and farthest.
inline int32_t nearAxis(int v, int lo) {
    const int d = v < lo ? lo - v : v > lo + 31 ? v - lo - 31 : 0;
    return d * d;
}
inline int32_t farAxis(int v, int lo) {
    const int a = v - lo, b = lo + 31 - v;
    const int d = a > b ? (a < 0 ? -a : a) : (b < 0 ? -b : b);
    return d * d;
}

// Candidate lists of the cube, made once: an entry is a candidate of a cell
// when its nearest point of the cell is no farther than the farthest point
// of the cell is from the best other entry, so every entry that is nearest
// (ties included) to some colour of the cell is listed.
struct Cube {
    uint32_t start[513];
    uint8_t list[512 * 256];
    bool made;
};
Cube s_cube;

void makeCube() {
    uint32_t at = 0;
    for (int cell = 0; cell < 512; cell++) {
        const int r0 = (cell >> 6) * 32, g0 = ((cell >> 3) & 7) * 32, b0 = (cell & 7) * 32;
        int32_t bound = 0x7FFFFFFF;
        for (int i = 0; i < 256; i++) {
            const ImgRgb& p = kPalette256.e[i];
            const int32_t far = farAxis(p.red, r0) + farAxis(p.green, g0) + farAxis(p.blue, b0);
            if (far < bound) bound = far;
        }
        s_cube.start[cell] = at;
        for (int i = 0; i < 256; i++) {
            const ImgRgb& p = kPalette256.e[i];
            const int32_t near = nearAxis(p.red, r0) + nearAxis(p.green, g0) + nearAxis(p.blue, b0);
            if (near <= bound) s_cube.list[at++] = (uint8_t)i;
        }
    }
    s_cube.start[512] = at;
    s_cube.made = true;
}

}  // namespace

const ImgRgb g_ImgPalette256[256] = {
#define E(i)  entry256(i)
#define E8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
#define E64(i) \
    E8(i), E8(i + 8), E8(i + 16), E8(i + 24), E8(i + 32), E8(i + 40), E8(i + 48), E8(i + 56)
    E64(0), E64(64), E64(128), E64(192)
#undef E64
#undef E8
#undef E
};

const ImgRgb g_ImgPalette16[16] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
};

uint8_t ImgNearestColour(uint8_t red, uint8_t green, uint8_t blue) {
    if (!s_cube.made) makeCube();
    const int cell = (red / 32) << 6 | (green / 32) << 3 | blue / 32;
    uint8_t best = 0;
    int32_t bestDistance = 0x7FFFFFFF;
    for (uint32_t k = s_cube.start[cell]; k < s_cube.start[cell + 1]; k++) {
        const uint8_t i = s_cube.list[k];
        const int32_t d = distance(g_ImgPalette256[i], red, green, blue);
        if (d <= bestDistance) {
            best = i;
            bestDistance = d;
            if (!d) break;
        }
    }
    return best;
}

uint8_t ImgNearestColourFull(uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t best = 0;
    int32_t bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < 256; i++) {
        const int32_t d = distance(g_ImgPalette256[i], red, green, blue);
        if (d <= bestDistance) {
            best = (uint8_t)i;
            bestDistance = d;
            if (!d) break;
        }
    }
    return best;
}

uint32_t ImgCubeCandidates(void) {
    if (!s_cube.made) makeCube();
    return s_cube.start[512];
}

void ImgMapToPalette(BmpInfoHeader* header, uint8_t map[256]) {
    if (!header || !map) return;
    uint8_t* table = (uint8_t*)header + header->length;
    for (int i = 0; i < 256; i++) {
        const uint8_t* c = table + 4 * i;
        map[i] = ImgNearestColour(c[2], c[1], c[0]);
    }
    for (int i = 0; i < 256; i++) {
        uint8_t* c = table + 4 * i;
        c[0] = g_ImgPalette256[i].blue;
        c[1] = g_ImgPalette256[i].green;
        c[2] = g_ImgPalette256[i].red;
        c[3] = 0;
    }
}

void ImgRemapPixels(int32_t width, int32_t height, uint8_t* bits, const uint8_t map[256]) {
    if (!bits || !map || width <= 0 || height <= 0) return;
    const uint32_t stride = ((uint32_t)width + 3) & ~3u;
    for (int32_t y = 0; y < height; y++) {
        uint8_t* row = bits + (size_t)y * stride;
        for (int32_t x = 0; x < width; x++) row[x] = map[row[x]];
    }
}
