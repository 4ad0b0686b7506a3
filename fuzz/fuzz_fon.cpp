// Bitmap font files: a hostile "*.FON" file alone in the font folder of a
// test PC, read into the font table under code pages 850 and 932, every font's
// glyphs loaded. Whatever the file holds, the table keeps only fonts it can
// draw, every code's glyph index stays in the font or names the blank one,
// the glyph block's offsets follow the widths without passing 64 KB, and
// freeing the table leaves nothing behind.
#include <string.h>
#include <sys/stat.h>

#include <string>

#include <pc/pctest.h>

#include "font.h"
#include "fuzz_util.h"
#include "vu_heap.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

std::string g_file;  // host path of C:\FONTS\FUZZ.FON

void CheckFont(const FontRec& f) {
    const FontMetricsBlock& m = f.metrics;
    FUZZ_CHECK(memchr(m.face, 0, 32) && memchr(m.family, 0, 32));
    if (m.def_flags & FONT_DEF_OUTLINE) return;
    FUZZ_CHECK(m.cell_height > 0 && m.first_glyph >= 0 && m.last_glyph >= 0);
    for (uint32_t c = 0; c < 256; c++) {
        const int32_t g = FontGlyphIndex(c, &m, FontCodePage());
        FUZZ_CHECK((g >= m.first_glyph && g <= m.first_glyph + m.last_glyph) ||
                   (c == 0 && g == m.first_glyph + m.last_glyph + 1));
    }
}

void CheckGlyphs(const FontRec& f) {
    const uint8_t* b = f.glyphs;
    FUZZ_CHECK(b && f.widths);
    const uint32_t h = (uint32_t)f.metrics.cell_height;
    uint32_t at = 512;
    for (uint32_t c = 0; c < 256; c++) {
        FUZZ_CHECK((uint32_t)(b[2 * c] | b[2 * c + 1] << 8) == at);
        at += (f.widths[c] + 7u) / 8 * h;
        FUZZ_CHECK(at <= 0xFFFF);
    }
    // The last glyph's rows are there to be read.
    volatile uint8_t sum = 0;
    for (uint32_t i = 512; i < at; i++) sum = (uint8_t)(sum + b[i]);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg)) abort();
    const std::string dir = std::string(PcTestDrivePath(2)) + "/FONTS";
    mkdir(dir.c_str(), 0755);
    g_file = dir + "/FUZZ.FON";
    return 0;
}

namespace {

void ReadUnder(bool jp) {
    char ini[160];
    snprintf(ini, sizeof ini,
             "[VU_ControlPanel]\r\nFontPath=C:\\FONTS\r\nCodePage=%d\r\nEnableTilde=%s\r\n"
             "FontCacheBlocks=1\r\n",
             jp ? 932 : 850, jp ? "On" : "Off");
    g_vuUserProfile = VuProfileFromText("FUZZ.INI", ini, (uint32_t)strlen(ini));
    if (!g_vuUserProfile) abort();
    VuSetDbcsTables(jp ? "\x81\x9F\xE0\xFC" : nullptr, nullptr, nullptr);
    if (!VuAllocTransferBuffer()) abort();
    if (FontInitFontTable() == 1) {
        FontTable* t = g_font_table;
        FUZZ_CHECK(t && t->count > 0 && t->default_font >= 0 && t->default_font < t->count);
        for (uint16_t i = 0; i < t->count; i++) {
            FontRec& f = t->fonts[i];
            CheckFont(f);
            if (f.scale != 1 || (f.metrics.def_flags & FONT_DEF_OUTLINE)) continue;
            if (FontLoadGlyphs(&f)) CheckGlyphs(f);
        }
        FUZZ_CHECK(FontFreeFontTable() == 1 && !g_font_table);
    } else {
        FUZZ_CHECK(!g_font_table);
    }
    VuSetDbcsTables(nullptr, nullptr, nullptr);
    g_vuUserProfile->changed = 0;
    VuCloseProfile(g_vuUserProfile);
    g_vuUserProfile = nullptr;
}

}  // namespace

// The input is the file, read under each code page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FuzzWriteFile(g_file, data, size)) abort();
    ReadUnder(false);
    ReadUnder(true);
    return 0;
}
