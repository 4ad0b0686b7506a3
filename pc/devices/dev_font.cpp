// The screen font file made by pc-mkfont at build time: 8 x 16 single-byte
// glyphs and 16 x 16 glyphs by Shift-JIS code. Loaded once per process from
// the path of the PC profile ([Display] Font=), else from the build's
// default, else from PCFONT.BIN beside the running executable.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "datafile.h"
#include "dev_api.h"
#include "internal.h"

namespace {

constexpr size_t kSingle = 256 * 16;
constexpr size_t kDouble = 60 * 189 * 32;
constexpr size_t kSize = 8 + kSingle + kDouble;

std::vector<uint8_t>* g_font;
bool g_tried;

// A hollow box for codes without a glyph when no font file could be found,
// so that text stays visible as something.
const uint8_t kBox[16] = {0,    0,    0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                          0x42, 0x42, 0x42, 0x42, 0x7E, 0,    0,    0};
const uint8_t kBlank[16] = {0};

bool TryLoad(const std::string& path) {
    std::vector<uint8_t>* v = PcReadDataFile(path, kSize, "NPCFONT1");
    if (!v) return false;
    delete g_font;
    g_font = v;
    return true;
}

void EnsureLoaded() {
    if (g_tried) return;
    g_tried = true;
    if (PcFontLoad(nullptr)) return;
    fprintf(stderr, "nimbro-pc: no screen font found (PCFONT.BIN); text is shown as boxes\n");
}

}  // namespace

int PcFontLoad(const char* path) {
    g_tried = true;
    if (path) return TryLoad(path);
    const char* prof = PcProfileValue("Display", "Font");
    if (prof && *prof && TryLoad(prof)) return 1;
#ifdef PC_FONT_DEFAULT
    if (TryLoad(PC_FONT_DEFAULT)) return 1;
#endif
    return TryLoad(PcExeDir() + "/PCFONT.BIN");
}

int PcSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
int PcSjisTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

const uint8_t* PcFontSingle(uint8_t code) {
    EnsureLoaded();
    if (!g_font) return (code > 0x20 && code != 0x7F && code != 0xFF) ? kBox : kBlank;
    return g_font->data() + 8 + (size_t)code * 16;
}

const uint8_t* PcFontDouble(uint16_t sjis) {
    EnsureLoaded();
    const uint8_t lead = (uint8_t)(sjis >> 8), trail = (uint8_t)sjis;
    if (!g_font || !PcSjisLead(lead) || !PcSjisTrail(trail)) return nullptr;
    const int li = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    return g_font->data() + 8 + kSingle + ((size_t)li * 189 + (trail - 0x40)) * 32;
}
