// The screen-update decoder: the host's commands written straight into the
// viewer's 8-bit frame buffer through the fixed colour tables, one command
// after another, stopping before a command that is not all there yet.
#include <stdint.h>
#include <string.h>

#include "rdv.h"
#include "rdv_state.h"

const uint8_t g_Rdv4BitColours[16] = {0,   3, 16, 19, 96,  99,  144, 136,
                                      128, 2, 20, 22, 160, 162, 180, 255};
const uint8_t g_Rdv2BitColours[4] = {0, 128, 136, 255};

namespace {

// The 8-bit colours: a 6 x 6 x 6 cube, its grey diagonal apart, then forty
// values folded onto a few dark entries.
struct ColourTable {
    uint8_t index[256];
};

constexpr ColourTable BuildColourTable() {
    const uint8_t blue[6] = {0, 1, 2, 7, 6, 5};
    const uint8_t green[6] = {0, 1, 3, 4, 6, 5};
    const uint8_t red[6] = {0, 1, 1, 3, 3, 2};
    ColourTable t{};
    for (int v = 0; v < 216; ++v)
        t.index[v] = (uint8_t)(32 * blue[v % 6] + 4 * green[v / 6 % 6] + red[v / 36]);
    t.index[43] = 131;
    t.index[86] = 124;
    t.index[129] = 127;
    t.index[172] = 137;
    t.index[215] = 255;
    const struct {
        int first, last;
        uint8_t index;
    } rest[] = {{216, 216, 0}, {217, 225, 1},  {226, 230, 3},
                {231, 248, 1}, {249, 249, 10}, {250, 255, 12}};
    for (const auto& r : rest)
        for (int v = r.first; v <= r.last; ++v) t.index[v] = r.index;
    return t;
}

constexpr ColourTable kColourTable = BuildColourTable();

}  // namespace

const uint8_t (&g_RdvColourTable)[256] = kColourTable.index;

namespace {

// The rectangle being filled and the coded stream being read. One
// connection runs at a time, so the decoder is one.
struct Decoder {
    uint8_t* row;  // the buffer row of the current screen row, at the rectangle's left
    uint8_t* at;   // the next pixel
    uint8_t* rowEnd;
    uint32_t rowLength;
    uint32_t width;
    uint32_t left;  // pixels of the rectangle not written yet
    uint32_t written;
    const uint8_t* stream;
    uint32_t nibbles;  // in the stream
    uint32_t next;     // the next nibble's number
    int32_t half;      // the 2-bit value not taken yet, -1 none
};
Decoder g_decoder;

// Bytes of a command before its pixel data; 0 for the numbers the viewer
// does not know.
const uint8_t kHeaderLength[16] = {0, 0, 4, 7, 7, 0, 5, 8, 9, 0, 8, 0, 7, 0, 7, 7};

// The greatest literal run a token can give, 0, 0, 8 with a, b, c, d all 15.
const uint32_t kLongestLiteral = 0xFFFF + 87129;

void Begin(ViewerElement* viewer, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    Decoder& d = g_decoder;
    d.width = width;
    d.left = width * height;
    d.written = 0;
    d.rowLength = RdvRowLength(viewer->screenWidth);
    if (!d.left) {
        d.row = d.at = d.rowEnd = nullptr;
        return;
    }
    // Rows are stored bottom-up: screen row y is buffer row height - 1 - y.
    d.row = viewer->frameBuffer + (size_t)(viewer->screenHeight - 1 - y) * d.rowLength + x;
    d.at = d.row;
    d.rowEnd = d.row + width;
}

// count pixels of one index, row span by row span.
void Fill(uint8_t index, uint32_t count) {
    Decoder& d = g_decoder;
    if (count > d.left) count = d.left;
    while (count) {
        uint32_t span = (uint32_t)(d.rowEnd - d.at);
        if (span > count) span = count;
        memset(d.at, index, span);
        d.at += span;
        d.left -= span;
        d.written += span;
        count -= span;
        if (d.at == d.rowEnd && d.left) {
            d.row -= d.rowLength;
            d.at = d.row;
            d.rowEnd = d.row + d.width;
        }
    }
}

void StartStream(const uint8_t* data, uint32_t bytes) {
    Decoder& d = g_decoder;
    d.stream = data;
    d.nibbles = bytes * 2;  // bytes < 2^31
    d.next = 0;
    d.half = -1;
}

// n stream values into out; false when the stream runs out first.
bool Values(int32_t* out, int n) {
    for (int i = 0; i < n; ++i)
        if ((out[i] = RdvNextNibble()) < 0) return false;
    return true;
}

// Palette index of a repeat run's colour K.
uint8_t RunColour(int32_t k, bool twoBit) {
    if (!twoBit) return g_Rdv4BitColours[k];
    return k < 4 ? g_Rdv2BitColours[k] : g_RdvColourTable[k - 4];
}

// The run-length coded rectangle: true when it was filled or ended by its
// token, false when the stream ran out first.
bool DecodeRuns(bool twoBit) {
    Decoder& d = g_decoder;
    int32_t v[5];
    while (d.left) {
        const int32_t n = RdvNextNibble();
        if (n < 0) return false;
        uint32_t count = 0;
        bool literal = false;
        if (n & 1) {
            literal = true;
            count = (uint32_t)(n >> 1) + 1;
        } else if (n == 2 || n == 6 || n == 10 || n == 14) {
            count = (uint32_t)(n >> 2) + 5;
        } else if (n == 4 || n == 8) {
            if (!Values(v, 1)) return false;
            literal = n == 4;
            count = (uint32_t)v[0] + 9;
        } else if (n == 12) {
            return true;
        } else {
            const int32_t u = RdvNextNibble();
            if (u < 0) return false;
            if (u & 3) {
                const int k = (u & 3) == 3 ? 2 : 1;
                if (!Values(v, k)) return false;
                literal = (u & 3) != 2;
                count = (uint32_t)(u >> 2) + 4 * (uint32_t)v[0] + 25;
                if ((u & 3) == 3) count += 64 * (uint32_t)v[1] + 64;
            } else if (u == 4 || u == 8 || u == 12) {
                const int k = u == 4 ? 2 : 3;
                if (!Values(v, k)) return false;
                literal = u == 12;
                count = (uint32_t)v[0] + 16 * (uint32_t)v[1];
                if (u == 4)
                    count += 89;
                else
                    count += 256 * (uint32_t)v[2] + (u == 8 ? 345 : 1113);
            } else {
                const int32_t w = RdvNextNibble();
                if (w < 0) return false;
                if (w == 0) continue;  // an empty token
                if (w & 3) {
                    if (!Values(v, 3)) return false;
                    literal = (w & 3) == 2;
                    count = (uint32_t)(w >> 2) + 4 * (uint32_t)v[0] + 64 * (uint32_t)v[1] +
                            1024 * (uint32_t)v[2];
                    count += (w & 3) == 1 ? 4441 : (w & 3) == 2 ? 5209 : 20825;
                } else {
                    if (!Values(v, 4)) return false;
                    literal = w != 12;
                    count = (uint32_t)v[0] + 16 * (uint32_t)v[1] + 256 * (uint32_t)v[2] +
                            4096 * (uint32_t)v[3];
                    count += w == 4 ? 21593 : w == 8 ? 87129 : 282969;
                }
            }
        }
        if (literal) {
            // The values of the whole run are read; those past the
            // rectangle's last pixel are not written.
            for (uint32_t i = 0; i < count; ++i) {
                const int32_t p = twoBit ? RdvNextPair() : RdvNextNibble();
                if (p < 0) return false;
                RdvPutPixel(twoBit ? g_Rdv2BitColours[p] : g_Rdv4BitColours[p]);
            }
        } else {
            const int32_t k = RdvNextNibble();
            if (k < 0) return false;
            Fill(RunColour(k, twoBit), count);
        }
    }
    return true;
}

// One bit a pixel, least significant first, running on across rows.
void DecodeBits(const uint8_t* bits, uint8_t one, uint8_t zero) {
    const uint32_t count = g_decoder.left;
    for (uint32_t i = 0; i < count; ++i) RdvPutPixel(bits[i >> 3] >> (i & 7) & 1 ? one : zero);
}

void Mark(RdvDecodeResult& r, uint32_t x, uint32_t y) {
    const Decoder& d = g_decoder;
    if (!d.written) return;
    const uint32_t rows = (d.written + d.width - 1) / d.width;
    const int32_t left = (int32_t)x, top = (int32_t)y, bottom = (int32_t)(y + rows - 1);
    const int32_t right = (int32_t)(x + (rows == 1 ? d.written : d.width) - 1);
    if (left < r.left) r.left = left;
    if (top < r.top) r.top = top;
    if (right > r.right) r.right = right;
    if (bottom > r.bottom) r.bottom = bottom;
}

}  // namespace

void RdvPutPixel(uint8_t index) {
    Decoder& d = g_decoder;
    if (!d.left) return;
    *d.at++ = index;
    --d.left;
    ++d.written;
    if (d.at == d.rowEnd && d.left) {
        d.row -= d.rowLength;
        d.at = d.row;
        d.rowEnd = d.row + d.width;
    }
}

int32_t RdvNextNibble(void) {
    Decoder& d = g_decoder;
    d.half = -1;  // a token read drops the 2-bit half not taken
    if (d.next >= d.nibbles) return -1;
    const uint8_t byte = d.stream[d.next >> 1];
    const int32_t n = d.next & 1 ? byte >> 4 : byte & 15;
    ++d.next;
    return n;
}

int32_t RdvNextPair(void) {
    Decoder& d = g_decoder;
    if (d.half >= 0) {
        const int32_t p = d.half;
        d.half = -1;
        return p;
    }
    const int32_t n = RdvNextNibble();
    if (n < 0) return -1;
    d.half = n >> 2;
    return n & 3;
}

void RdvResetDecoder(void) { g_decoder = Decoder{}; }

uint32_t RdvLongestCommand(uint32_t width, uint32_t height) {
    // Command 4 takes a byte a pixel; the coded commands at worst a literal
    // of one pixel in two nibbles, and a last token whose literal runs past
    // the rectangle with all its values.
    if (width > 4095) width = 4095;
    if (height > 4095) height = 4095;
    return 7 + width * height + (7 + kLongestLiteral + 1) / 2;
}

RdvDecodeResult RdvDecodeUpdates(ViewerElement* viewer, const uint8_t* data, int32_t length) {
    RdvDecodeResult r{0, false, INT32_MAX, INT32_MAX, -1, -1};
    if (!viewer || !viewer->frameBuffer || !data || length <= 0) return r;
    const uint32_t screenWidth = viewer->screenWidth, screenHeight = viewer->screenHeight;
    uint32_t at = 0;
    while (at < (uint32_t)length) {
        const uint8_t* c = data + at;
        const uint32_t have = (uint32_t)length - at;
        const uint32_t command = c[0] & 15;
        const uint32_t header = kHeaderLength[command];
        if (!header) {
            r.bad = true;
            break;
        }
        const bool point = command == 2 || command == 6;
        if (have < (point ? 4u : 7u)) break;
        const uint32_t x = c[1] | (uint32_t)(c[3] & 15) << 8;
        const uint32_t y = c[2] | (uint32_t)(c[3] >> 4) << 8;
        uint32_t width = 1, height = 1;
        if (!point) {
            width = c[4] | (uint32_t)(c[6] & 15) << 8;
            height = c[5] | (uint32_t)(c[6] >> 4) << 8;
        }
        // Twelve bits each: the sums cannot overflow.
        if (x + width > screenWidth || y + height > screenHeight) {
            r.bad = true;
            break;
        }
        const uint32_t pixels = width * height;
        uint32_t total = header;
        switch (command) {
            case 4: total += pixels; break;
            case 8:
            case 10: total += (pixels + 7) / 8; break;
            case 12: total += height * ((width + 1) / 2); break;
            default: break;
        }
        if (have < total) break;
        Begin(viewer, x, y, width, height);
        switch (command) {
            case 2:
            case 3: Fill(g_Rdv4BitColours[c[0] >> 4], pixels); break;
            case 4:
                for (uint32_t i = 0; i < pixels; ++i) RdvPutPixel(g_RdvColourTable[c[7 + i]]);
                break;
            case 6: RdvPutPixel(g_RdvColourTable[c[4]]); break;
            case 7: Fill(g_RdvColourTable[c[7]], pixels); break;
            case 8: DecodeBits(c + 9, g_RdvColourTable[c[7]], g_RdvColourTable[c[8]]); break;
            case 10:
                DecodeBits(c + 8, g_Rdv4BitColours[c[0] >> 4], g_Rdv4BitColours[c[7] & 15]);
                break;
            case 12: {
                // Every row starts with a new byte, low nibble first.
                const uint32_t rowBytes = (width + 1) / 2;
                for (uint32_t row = 0; row < height; ++row) {
                    const uint8_t* b = c + 7 + row * rowBytes;
                    for (uint32_t col = 0; col < width; ++col)
                        RdvPutPixel(
                            g_Rdv4BitColours[col & 1 ? b[col >> 1] >> 4 : b[col >> 1] & 15]);
                }
                break;
            }
            default: {
                StartStream(c + 7, have - 7);
                const bool whole = DecodeRuns(command == 15);
                Mark(r, x, y);
                if (!whole) {
                    r.used = (int32_t)at;
                    return r;
                }
                // A byte of which only the low nibble was read is skipped.
                total = 7 + (g_decoder.next + 1) / 2;
                break;
            }
        }
        if (command < 14) Mark(r, x, y);
        at += total;
    }
    r.used = (int32_t)at;
    return r;
}
