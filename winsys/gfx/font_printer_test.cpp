// The printer's own fonts: which fonts each printer type offers with printer
// fonts on and off, the query's room and face filters, the match of font
// requests against them, and the marking of the outline faces.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <pc/pctest.h>

#include "font.h"
#include "vu_profile.h"

namespace {

struct PrinterFonts : ::testing::Test {
    PcTestMachine* pc = nullptr;
    void SetUp() override {
        pc = new PcTestMachine(nullptr);
        ASSERT_TRUE(pc->ok);
    }
    void TearDown() override {
        VuCloseUserProfile();
        delete pc;
    }
    void Profile(int type, int fonts_on, int code_page) {
        VuCloseUserProfile();
        std::string ini = std::string(PcTestDrivePath(2)) + "/MICROVU.INI";
        FILE* f = fopen(ini.c_str(), "wb");
        fprintf(f,
                "[VU_ControlPanel]\r\nCodePage=%d\r\n[PLEX_PRINTER_DRIVER]\r\nPrinterID=%d\r\n"
                "OutlineFont=%d\r\n",
                code_page, type, fonts_on);
        fclose(f);
        ASSERT_EQ(VuOpenUserProfile(), 1);
    }
    std::string Names(uint32_t flags = 0, const char* face = "") {
        FontMetrics m[7];
        int32_t n = 7;
        EXPECT_EQ(PrnQueryPrinterFonts(flags, face, &n, m), 0);
        std::string s;
        for (int32_t i = 0; i < n; i++) {
            EXPECT_EQ(m[i].def_flags, FONT_DEF_OUTLINE_FACE);
            s += std::string(s.empty() ? "" : ",") + m[i].face;
        }
        return s;
    }
};

const char kAll[] =
    "Courier,Helvetica,Times New Roman,GOTHIC,GOTHIC Proportional,MINCHO,MINCHO Proportional";

TEST_F(PrinterFonts, EachPrinterTypeOffersItsFontsOnlyWhenPrinterFontsAreOn) {
    struct Case {
        int type, on, code_page;
        const char* want;
    } cases[] = {
        {0, 1, 932, kAll},                                 // LIPS
        {0, 0, 932, ""},                                   // printer fonts off
        {1, 1, 850, "Courier,Helvetica,Times New Roman"},  // PCL
        {3, 1, 850, "Courier,Helvetica,Times New Roman"},
        {3, 1, 932, kAll},  // the Japanese PCL printer
        {4, 1, 932, "GOTHIC,MINCHO"},
        {5, 1, 932, "GOTHIC,MINCHO"},  // ESC/Page
        {8, 1, 932, ""},               // dot matrix
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type * 10 + k.on);
        Profile(k.type, k.on, k.code_page);
        EXPECT_EQ(Names(), k.want);
    }
}

TEST_F(PrinterFonts, QueryRoomFaceAndNoneFlag) {
    Profile(0, 1, 932);
    FontMetrics m[3];
    memset(m, 0x55, sizeof m);
    int32_t n = 2;
    EXPECT_EQ(PrnQueryPrinterFonts(0, "", &n, m), 5);  // five did not fit
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(m[1].face, "Helvetica");
    EXPECT_EQ(m[2].em_height, 0x55555555);  // nothing past the room
    n = 0;
    EXPECT_EQ(PrnQueryPrinterFonts(0, "", &n, nullptr), 7);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(Names(0, "MINCHO"), "MINCHO");
    EXPECT_EQ(Names(0, "Arial"), "");
    EXPECT_EQ(Names(4), "");
}

TEST_F(PrinterFonts, RequestsMatchThePrintersFonts) {
    struct Case {
        int type;
        const char* face;
        uint16_t font_use;
        uint32_t match;
        int want;
    } cases[] = {
        {0, "Courier", 0, 0, 2},  // no bitmap printer font: the outline one
        {0, "Courier", 4, 0, 2},   {0, "MINCHO Proportional", 4, 0, 2},
        {0, "Arial", 0, 0, 1},     {0, "", 0, 0, 2},  // any printer font
        {0, "", 0, 3, 1},                             // printer fonts have no match numbers
        {1, "GOTHIC", 4, 0, 1},                       // not on an 850 PCL printer
        {1, "Helvetica", 0, 0, 2}, {8, "", 0, 0, 1},  // none at all
        {8, "Courier", 4, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.face) + " " + std::to_string(k.type));
        Profile(k.type, 1, 850);
        FontAttrs a = {};
        a.length = sizeof a;
        memcpy(a.face, k.face, strlen(k.face));
        a.height = 13;
        a.font_use = k.font_use;
        a.match = k.match;
        EXPECT_EQ(FontMatchPrinterFont(nullptr, 1, &a), k.want);
    }
    // A face name filling all 32 bytes is no printer font and is not read past.
    Profile(0, 1, 932);
    FontAttrs a = {};
    memset(a.face, 'C', sizeof a.face);
    EXPECT_EQ(FontMatchPrinterFont(nullptr, 1, &a), 1);
}

TEST_F(PrinterFonts, OutlineFacesAreMarkedByThePrintersFonts) {
    Profile(4, 1, 932);  // GOTHIC and MINCHO only
    std::vector<uint8_t> block(sizeof(FontTable) + 4 * sizeof(FontRec));
    FontTable* t = (FontTable*)block.data();
    const char* faces[] = {"GOTHIC", "Helvetica", "MINCHO", "GOTHIC"};
    for (int i = 0; i < 4; i++) {
        FontRec& f = t->fonts[i];
        strcpy(f.metrics.face, faces[i]);
        f.metrics.def_flags = i == 3 ? 0 : FONT_DEF_OUTLINE_FACE;  // the last a bitmap font
        f.device_flags = i == 3 ? 3 : FONT_DEV_SCREEN | FONT_DEV_PRINTER;
    }
    t->fonts[1].device_flags = FONT_DEV_PRINTER;
    t->count = 4;
    FontTable* saved = g_font_table;
    g_font_table = t;
    FontMarkPrinterFaces(nullptr);
    EXPECT_EQ(t->fonts[0].device_flags, 3);
    EXPECT_EQ(t->fonts[1].device_flags, 0);
    EXPECT_EQ(t->fonts[2].device_flags, 3);
    EXPECT_EQ(t->fonts[3].device_flags, 3);  // bitmap fonts keep theirs
    Profile(4, 0, 932);
    FontMarkPrinterFaces(nullptr);
    EXPECT_EQ(t->fonts[0].device_flags, 1);
    EXPECT_EQ(t->fonts[2].device_flags, 1);
    g_font_table = saved;
}

}  // namespace
