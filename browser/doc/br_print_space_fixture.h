// Test support for the print layout: the profile's printer "PLEX" opened as
// page printing opens it, its presentation space given the printer fonts
// and the character cell of the print style measured in them; and the
// screen's sizes given back after it.
#pragma once
#include <gtest/gtest.h>

#include "br_font.h"
#include "br_print.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "font.h"
#include "gfx_dc.h"
#include "vu_paint.h"

// dc and ps the printer's; its resolution must be dpi.
inline void OpenPrintSpace(AnchorBlock* anchor, int32_t dpi, DeviceContext** dc, PresSpace** ps) {
    const void* open[1] = {"PLEX"};
    *dc = GfxOpenDeviceContext(anchor, DC_PRINTER, 0, 1, open, nullptr);
    ASSERT_TRUE(*dc);
    *ps = GfxCreatePresSpace(anchor, *dc);
    ASSERT_TRUE(*ps);
    int32_t r = 0;
    ASSERT_EQ(GfxQueryDeviceCaps(*dc, CAPS_FONT_HRES, 1, &r), 1);
    ASSERT_EQ(r, dpi);
    g_BrPrint.resolution = r;
    ASSERT_EQ(BrSetupPrinterFonts(*ps, g_TopFrame), 1);
    const BrFontSet fonts = {g_TopFrame->fontTable, g_PageView.printerFonts};
    Rect box = {};
    g_BrPrint.charWidth = BrMeasureText(&fonts, *ps, "E", BR_PRINT_STYLE, &box);
    g_BrPrint.lineHeight = box.top - box.bottom;
}

// The screen sizes back: on a presentation space of the page window, then
// laid out again as page printing does.
inline void RestoreScreenLayout() {
    PresSpace* screen = VuGetPresSpace(g_TopFrame->pageWindow);
    ASSERT_TRUE(screen);
    BrRestoreLayout(screen, g_TopFrame);
    VuReleasePresSpace(screen);
    LayoutFreeLines(g_TopFrame);
    DocLayoutDocument(g_TopFrame);
}
