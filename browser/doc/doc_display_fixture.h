// Test support for pages on a chosen display: the page view on a test PC
// started with the code page, display driver and depth a test asks for
// ("VGA": 16 colours, "VESA": 256) and the page fonts of the ready drive's
// profile; the whole main client window (page, margins, bars and the strip
// above) compared with a stored picture.
#pragma once
#include <string>
#include <vector>

#include "br_main_internal.h"
#include "doc_element.h"
#include "doc_page_fixture.h"
#include "test_picture.h"

// How a display test's PC and page view are started.
struct DisplaySetup {
    const char* driver = "VGA";
    const char* bitsPerPixel = "8";
    int codePage = 850;  // 850 or 932; 0 keeps the profile's own code page and country
    // Glyph Aid resident: the double-byte glyphs of the Japanese fonts.
    bool glyphAid = true;
    // Form controls take their sizes from the characters of the default
    // font, as the main window measures them.
    bool controlSizes = true;
    int32_t frameBorderColour = 0;
    VuWindowProc clientProc = nullptr;  // none: PageView::ClientProc
};

struct DisplayView : PageView {
    void StartDisplay(const DisplaySetup& d) {
        s.Start([&](std::string& ini) {
            if (d.codePage) {
                const bool japanese = d.codePage == 932;
                VuSystemPc::SetKey(ini, "CodePage", japanese ? "932" : "850");
                VuSystemPc::SetKey(ini, "Country", japanese ? "JP" : "US");
            }
            VuSystemPc::SetKey(ini, "VideoDriver", d.driver);
            VuSystemPc::SetKey(ini, "BitsPerPixel", d.bitsPerPixel);
            if (d.glyphAid) {
                ASSERT_TRUE(GaSetUp(false));
            }
        });
        ASSERT_NE(s.anchor, nullptr);
        StartSettings();
        g_Settings.framebordercolor = d.frameBorderColour;
        const uint8_t hsize[16] = {1, 2, 2, 3, 4, 5, 5, 5, 6, 7, 7, 8, 9, 10, 10, 10};
        memcpy(g_Settings.hsize, hsize, sizeof hsize);
        ASSERT_TRUE(MakeClient(d.clientProc ? d.clientProc : ClientProc));
        if (d.controlSizes) BrMeasureStatusFont(client);
        StartSession();
    }

    // The whole client window.
    std::vector<uint32_t> Screen() {
        int w = 0, h = 0;
        return Shot(client, &w, &h);
    }

    // Everything painted again from scratch.
    void RepaintAll() {
        VuInvalidateRect(client, nullptr, 1);
        s.Drain();
    }
};

// The n-th element of a kind in the frame's list (from 0).
inline LayoutElement* Nth(Frame* f, uint8_t kind, int n = 0) {
    for (LayoutElement* e = f->elements; e; e = e->next)
        if (LeKind(e) == kind && n-- == 0) return e;
    return nullptr;
}

// The whole client window against a stored picture of the page tests.
inline ::testing::AssertionResult MatchesPicture(PageView& v, const std::string& name) {
    int width = 0, height = 0;
    const std::vector<uint32_t> got = v.Shot(v.client, &width, &height);
    return TestMatchesPicture(got, width, height, NIMBRO_PAGE_DATA, name);
}
