// Bold glyphs: strokes thickened downwards (and widened for 16 dots) without
// closing the gaps between strokes.
#include <string.h>

#include "glyphaid.h"

namespace {

// Rows as values with the leftmost pixel in the highest bit.
template <int N, int B>
void Load(const uint8_t* g, uint32_t* r) {
    for (int i = 0; i < N; i++) {
        r[i] = 0;
        for (int b = 0; b < B; b++) r[i] = r[i] << 8 | g[i * B + b];
    }
}
template <int N, int B>
void Store(const uint32_t* r, uint8_t* g) {
    for (int i = 0; i < N; i++)
        for (int b = 0; b < B; b++) g[i * B + b] = (uint8_t)(r[i] >> (8 * (B - 1 - b)));
}

// Each row gains the pixels of the row above that the row below lacks; the
// last row takes the row above whole.
template <int N>
void Thicken(uint32_t* r) {
    uint32_t old[N];
    memcpy(old, r, sizeof old);
    for (int j = 1; j <= N - 2; j++) r[j] = old[j] | (old[j - 1] & ~old[j + 1]);
    r[N - 1] |= old[N - 2];
    r[N - 2] |= old[N - 1] & ~r[N - 3];
}

}  // namespace

void GaBold16(uint8_t* g) {
    uint32_t r[16];
    Load<16, 2>(g, r);
    for (uint32_t& v : r) v = (v | v << 1) & 0xFFFF;
    Thicken<16>(r);
    Store<16, 2>(r, g);
}

void GaBold24(uint8_t* g) {
    uint32_t r[24];
    Load<24, 3>(g, r);
    Thicken<24>(r);
    Store<24, 3>(r, g);
}
