// The text-mode picture against a reference drawn by an independent script
// (tests/pc3/make_refs.py reads the PCF fonts itself): single-byte text,
// half-width katakana, Shift-JIS double-byte characters with each half in its
// own cell's colours, and a lead byte at the end of a row left alone.
#include <gtest/gtest.h>

#include <memory>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

#include "dev_api.h"
#include "pc/pctest_textpage.h"

namespace {

std::string DataDir() {
    std::string f = __FILE__;  // .../pc/<part>/textmode_render_test.cpp
    return f.substr(0, f.rfind("/pc/")) + "/tests/pc3/data/";
}

// The screen font the build places beside nimbro-pc.
bool LoadTestFont() { return PcFontLoad(nullptr); }

// The page of make_refs.py's text_page().
void TestPage(uint8_t* page) {
    for (int i = 0; i < 80 * 25; i++) {
        page[i * 2] = 0x20;
        page[i * 2 + 1] = 0x07;
    }
    auto put = [&](int row, int col, const char* s, size_t n, uint8_t attr) {
        for (size_t i = 0; i < n; i++) {
            page[(row * 80 + col + (int)i) * 2] = (uint8_t)s[i];
            page[(row * 80 + col + (int)i) * 2 + 1] = attr;
        }
    };
    PcTestTextPage(put);
}

TEST(TextMode, PictureMatchesTheIndependentReference) {
    ASSERT_TRUE(LoadTestFont()) << "no screen font: PCFONT.BIN not built and pc-mkfont failed";
    std::unique_ptr<PcVgaState> v(new PcVgaState);
    VgaReset(v.get());
    VgaSetMode(v.get(), 3, 1);
    uint8_t page[4000];
    TestPage(page);
    std::unique_ptr<uint32_t[]> rgb(new uint32_t[640 * 400]);
    TextRender(v.get(), page, rgb.get(), 0, 0, 0);
    uint32_t* ref = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(PcReadPng((DataDir() + "text_ref.png").c_str(), &ref, &w, &h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 400);
    int bad = 0;
    for (int i = 0; i < w * h && bad < 5; i++)
        if (rgb[i] != ref[i]) {
            ADD_FAILURE() << "pixel " << i % w << "," << i / w << std::hex << " got " << rgb[i]
                          << " want " << ref[i];
            bad++;
        }
    free(ref);
}

TEST(TextMode, CursorFollowsTheCrtcShape) {
    std::unique_ptr<PcVgaState> v(new PcVgaState);
    VgaReset(v.get());
    VgaSetMode(v.get(), 3, 1);
    uint8_t page[4000];
    for (int i = 0; i < 2000; i++) {
        page[i * 2] = 0x20;
        page[i * 2 + 1] = 0x1E;
    }
    std::unique_ptr<uint32_t[]> rgb(new uint32_t[640 * 400]);
    TextRender(v.get(), page, rgb.get(), 3, 2, 1);  // shape 0Dh-0Eh of mode 3
    const uint32_t yellow = 0xFFFF55, blue = 0x0000AA;
    EXPECT_EQ(rgb[(2 * 16 + 12) * 640 + 3 * 8], blue);
    EXPECT_EQ(rgb[(2 * 16 + 13) * 640 + 3 * 8], yellow);
    EXPECT_EQ(rgb[(2 * 16 + 14) * 640 + 3 * 8 + 7], yellow);
    EXPECT_EQ(rgb[(2 * 16 + 15) * 640 + 3 * 8], blue);
    v->crtc[0x0A] |= 0x20;  // cursor off
    TextRender(v.get(), page, rgb.get(), 3, 2, 1);
    EXPECT_EQ(rgb[(2 * 16 + 13) * 640 + 3 * 8], blue);
}

}  // namespace
