// Double-byte glyphs: requests to the resident font extender on interrupt
// 15h, the reduction of 24-dot glyphs to 20 dots, and the preloaded 16-dot
// glyphs of the frequent kana and alphanumerics.
#include <string.h>

#include <pc/pc.h>

#include "font.h"
#include "vu_heap.h"

namespace {

// Both ranges are inclusive double-byte codes stored back to back: 163 glyphs for the first and 87
// for the second.
constexpr uint32_t kKanaFirst1 = 0x824F, kKanaLast1 = 0x82F1;
constexpr uint32_t kKanaFirst2 = 0x8340, kKanaLast2 = 0x8396;
constexpr int kKanaSlots = (int)(kKanaLast1 - kKanaFirst1 + 1 + kKanaLast2 - kKanaFirst2 + 1);
static_assert(kKanaSlots == 250, "250 preloaded glyphs");
// 16 rows of 2 bytes per slot; a slot whose glyph request fails keeps its zeros.
uint8_t g_kana[kKanaSlots * 32];

uint32_t Row24(const uint8_t* g, int r) {
    return (uint32_t)g[3 * r] << 16 | (uint32_t)g[3 * r + 1] << 8 | g[3 * r + 2];
}
// Column c (0 leftmost) of a 24-bit row.
constexpr uint32_t Bit(int c) { return 1u << (23 - c); }

// The second range continues at slot 163, so 0x8340 maps there; codes in the gap between the
// ranges give -1.
int KanaSlot(uint32_t code) {
    if (code >= kKanaFirst1 && code <= kKanaLast1) return (int)(code - kKanaFirst1);
    if (code >= kKanaFirst2 && code <= kKanaLast2)
        return (int)(kKanaLast1 - kKanaFirst1 + 1 + code - kKanaFirst2);
    return -1;
}

}  // namespace

// Returns 0 on success, -1 for a bad argument or no transfer buffer, otherwise the service's
// sign-extended AX. For size 20 the buffer still needs 72 bytes, because the 24-dot glyph is
// copied in and then shrunk in place.
int32_t FontGetDbcsGlyph(uint32_t code, int32_t size, uint32_t face, uint8_t* buffer) {
    const int32_t asked = size == 20 ? 24 : size;
    if (!buffer || (asked != 12 && asked != 16 && asked != 24)) return -1;
    const uint16_t seg = VuTransferBufferSegment();
    if (!seg) return -1;
    PcRegs r = {};
    r.ax = 0x500A;
    r.cx = (uint16_t)code;
    r.dl = r.dh = (uint8_t)asked;
    r.di = (uint16_t)face;
    // The real-mode service is handed a segment and offset 0, so the glyph lands in the transfer
    // buffer and is copied out afterwards.
    r.bx = seg;
    r.si = 0;
    PcInt86Real(0x15, &r);
    if (r.ax != 0) return (int16_t)r.ax;
    const uint8_t* src = PcConvPtr(PcSegOff(seg, 0));
    if (!src) return -1;
    memcpy(buffer, src, (size_t)asked * (size_t)((asked + 7) / 8));
    if (size == 20) VuShrinkGlyph24To20(buffer);
    return 0;
}

void VuShrinkGlyph24To20(uint8_t* g) {
    // Pairs with two different rows are ORed into one output row; the others name the same row
    // twice and pass unchanged.
    static const int kRows[20][2] = {{0, 0},   {1, 2},   {3, 3},   {4, 4},   {5, 5},
                                     {6, 6},   {7, 8},   {9, 9},   {10, 10}, {11, 11},
                                     {12, 12}, {13, 13}, {14, 15}, {16, 16}, {17, 17},
                                     {18, 18}, {19, 19}, {20, 20}, {21, 22}, {23, 23}};
    static const int kMerged[4] = {2, 8, 15, 21};
    uint32_t rows[20], marks[20];
    for (int i = 0; i < 20; i++) {
        uint32_t v = Row24(g, kRows[i][0]) | Row24(g, kRows[i][1]);
        uint32_t m = 0;
        for (int c : kMerged) {
            // Folding column c into c + 1 would thin a two-dot stroke to one, so c - 1 is noted as
            // a candidate. Test before the fold sets c + 1.
            if ((v & Bit(c)) && (v & Bit(c + 1))) m |= Bit(c - 1);
            if (v & Bit(c)) v |= Bit(c + 1);
        }
        rows[i] = v;
        marks[i] = m;
    }
    memset(g, 0, 72);
    for (int i = 0; i < 20; i++) {
        const uint32_t near = (i > 0 ? marks[i - 1] : 0) | (i < 19 ? marks[i + 1] : 0);
        // A candidate dot is set only where an adjacent output row has the same one. With columns
        // 2 and 3 set in successive rows, 1 and 3 remain and become output columns 1 and 2.
        const uint32_t v = rows[i] | (marks[i] & near);
        uint32_t out = 0;
        int k = 0;
        for (int c = 0; c < 24; c++) {
            if (c == 2 || c == 8 || c == 15 || c == 21) continue;
            if (v & Bit(c)) out |= Bit(k);
            k++;
        }
        g[3 * i] = (uint8_t)(out >> 16);
        g[3 * i + 1] = (uint8_t)(out >> 8);
        g[3 * i + 2] = (uint8_t)out;
    }
}

int FontHasDbcsGlyphs(const FontMetricsBlock* m) {
    const int32_t size = FontGlyphSize(m);
    if (!size) return 0;
    uint8_t probe[72];
    if (FontGetDbcsGlyph(0x8140, size, 0, probe) == 0) return 1;
    return size == 24 && FontGetDbcsGlyph(0x8140, size, 2, probe) == 0;
}

void FontPreloadKana(void) {
    int slot = 0;
    // Slots must fill in the order KanaSlot computes.
    for (uint32_t c = kKanaFirst1; c <= kKanaLast1; c++, slot++)
        FontGetDbcsGlyph(c, 16, 0, g_kana + slot * 32);
    for (uint32_t c = kKanaFirst2; c <= kKanaLast2; c++, slot++)
        FontGetDbcsGlyph(c, 16, 0, g_kana + slot * 32);
}

const uint8_t* FontKanaGlyph(uint32_t code) {
    const int s = KanaSlot(code);
    return s < 0 ? nullptr : g_kana + s * 32;
}
