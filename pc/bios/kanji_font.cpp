// The Japanese DOS's double-byte font service: interrupt 15h AX = 5000h hands
// out the far addresses of glyph routines for 12, 16 and 24 dots, AX = 5023h
// is accepted. A glyph routine, called with CX = the Shift-JIS code and ES:SI
// = the caller's buffer, writes N rows of ceil(N / 8) bytes (top row first,
// bit 7 leftmost) and answers AL = 0, or AL = 1 when the code names no
// character. The glyphs come from KANJIFNT.BIN, made by pc-mkkanji at build
// time: "NPCKANJ1", then the 94 x 94 cells of JIS X 0208 in row order at 12
// dots (24 bytes each), 16 dots (32) and 24 dots (72).
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "datafile.h"
#include "internal.h"
#include "machine.h"

namespace {

constexpr int kCells = 94 * 94;
constexpr size_t kOff12 = 8, kOff16 = kOff12 + (size_t)kCells * 24,
                 kOff24 = kOff16 + (size_t)kCells * 32, kSize = kOff24 + (size_t)kCells * 72;

// The routines' places among the ROM's far-call entries.
// Far entry indexes of the glyph routines (PcRegisterFarEntry).
enum : int { kEntry12 = 16, kEntry16 = 17, kEntry24 = 18, kEntry24b = 19 };

std::vector<uint8_t>* g_glyphs;
bool g_tried;

bool TryLoad(const std::string& path) {
    g_glyphs = PcReadDataFile(path, kSize, "NPCKANJ1");
    return g_glyphs != nullptr;
}

const std::vector<uint8_t>* Glyphs() {
    if (g_tried) return g_glyphs;
    g_tried = true;
    const char* prof = PcProfileValue("dos", "KanjiFont");
    if (prof && *prof && TryLoad(prof)) return g_glyphs;
#ifdef PC_KANJI_FONT_DEFAULT
    if (TryLoad(PC_KANJI_FONT_DEFAULT)) return g_glyphs;
#endif
    if (!TryLoad(PcExeDir() + "/KANJIFNT.BIN") && PcTraceOn())
        PcTrace("kanji font: KANJIFNT.BIN not found; glyph requests fail\n");
    return g_glyphs;
}

// Shift-JIS code to the JIS X 0208 cell index (row - 1) x 94 + (cell - 1),
// or -1.
int CellOf(uint16_t sjis) {
    int s1 = sjis >> 8, s2 = sjis & 0xFF;
    if (!((s1 >= 0x81 && s1 <= 0x9F) || (s1 >= 0xE0 && s1 <= 0xEF))) return -1;
    if (s2 < 0x40 || s2 > 0xFC || s2 == 0x7F) return -1;
    int row = (s1 <= 0x9F ? s1 - 0x81 : s1 - 0xC1) * 2 + 1;
    int cell;
    if (s2 >= 0x9F) {
        row++;
        cell = s2 - 0x9F + 1;
    } else {
        cell = s2 - 0x40 + 1 - (s2 > 0x7F ? 1 : 0);
    }
    if (row < 1 || row > 94 || cell < 1 || cell > 94) return -1;
    return (row - 1) * 94 + (cell - 1);
}

void Deliver(PcRegs* r, int dots, size_t base) {
    const int cell = CellOf(r->cx);
    const std::vector<uint8_t>* g = Glyphs();
    const size_t bytes = (size_t)dots * (size_t)((dots + 7) / 8);
    uint8_t* dst = (uint8_t*)PcArgBuf(1, r->es, r->si, (uint32_t)bytes);
    if (cell < 0 || !g || !dst) {
        r->al = 1;
        return;
    }
    // Rows of 12-dot glyphs are stored two bytes wide, like 16-dot ones.
    const size_t stored = dots == 12 ? 24 : bytes;
    memcpy(dst, g->data() + base + (size_t)cell * stored, stored < bytes ? stored : bytes);
    r->al = 0;
}

void Glyph12(PcRegs* r) { Deliver(r, 12, kOff12); }
void Glyph16(PcRegs* r) { Deliver(r, 16, kOff16); }
void Glyph24(PcRegs* r) { Deliver(r, 24, kOff24); }

void Int15Font(PcRegs* r, int real) {
    if (r->al == 0x00) {
        int entry = -1;
        if (r->bx == 0x0100 && r->dx == 0x0C0C) entry = kEntry12;
        if (r->bx == 0x0100 && r->dx == 0x1010) entry = kEntry16;
        if (r->bx == 0x0100 && r->dx == 0x1818) entry = kEntry24;
        if (r->bx == 0x0102 && r->dx == 0x1818) entry = kEntry24b;
        if (entry < 0) {
            r->ah = 0x86;
            r->eflags |= PC_FLAG_CF;
            return;
        }
        const uint32_t far = PcFarEntryOf(entry);
        r->es = (uint16_t)(far >> 16);
        r->bx = (uint16_t)far;
        r->ah = 0;
        r->eflags &= ~PC_FLAG_CF;
        return;
    }
    if (r->al == 0x23 && r->dx == 0 && (r->bl == 0 || r->bl == 1)) {
        r->ah = 0;
        r->eflags &= ~PC_FLAG_CF;
        return;
    }
    (void)real;
    r->ah = 0x86;
    r->eflags |= PC_FLAG_CF;
}

}  // namespace

void PcKanjiFontInit(int boot) {
    PcRegisterInt15(0x50, Int15Font);
    PcRegisterFarEntry(kEntry12, Glyph12);
    PcRegisterFarEntry(kEntry16, Glyph16);
    PcRegisterFarEntry(kEntry24, Glyph24);
    PcRegisterFarEntry(kEntry24b, Glyph24);
}

// Tests: a glyph file of their own (null: the default search again).
int PcKanjiFontLoad(const char* path) {
    delete g_glyphs;
    g_glyphs = nullptr;
    g_tried = true;
    if (path) return TryLoad(path);
    g_tried = false;
    return Glyphs() != nullptr;
}
