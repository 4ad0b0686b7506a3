// Printing test fixtures.
#include "prn_fixture.h"

#include <stdio.h>
#include <string.h>

#include "font.h"
#include "gfx_blit.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "gfx_region.h"
#include "test_display.h"
#include "vu_profile.h"

// Sets up what the printing tests work with: a user profile parsed from text, three patterned
// source bitmaps, and pages of drawing calls that run on whatever presentation space they are
// handed. PrnTestProfile puts its profile in the global g_vuUserProfile, closing an earlier one
// first, and the changed mark is cleared before the close so that the profile does not go out
// marked as modified. PrnTestImages must be made before PrnTestDrawPage blits from its memory
// spaces. PrnDirectPage supplies an 8-bit bitmap to draw the same pages into and read back pixel
// by pixel.
void PrnTestProfileFree(void) {
    if (g_vuUserProfile) {
        g_vuUserProfile->changed = 0;
        VuCloseProfile(g_vuUserProfile);
        g_vuUserProfile = nullptr;
    }
}

// May be called repeatedly: the free does nothing while no profile is open, so one profile at most
// is held.
void PrnTestProfile(const std::string& text) {
    PrnTestProfileFree();
    g_vuUserProfile = VuProfileFromText("TEST.INI", text.data(), (uint32_t)text.size());
    PrnInstallLinks();
    // The window system's profile link, as start-up installs it.
    GfxLinks l = {};
    l.profile_int = [](const char* key, int32_t dflt) {
        return VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", key, dflt);
    };
    GfxSetLinks(&l);
}

std::string PrnTestProfileText(int type, int dpi, int paper, int port, int band_kb, int code_page) {
    char buf[512];
    // The arguments follow the format, not the parameter list: code page and band budget come
    // first, then type, resolution, paper and port.
    snprintf(buf, sizeof buf,
             "[VU_ControlPanel]\r\nCodePage=%d\r\nPrintBmpSize=%d\r\nPrnDataPath=C:\\\r\n"
             "FontPath=D:\\\r\n"
             "[VU_SPOOLER]\r\nPRINTER=PLEX\r\n"
             "[VU_SPOOLER_PRINTER]\r\nPLEX=LPT1;MVQPLEX.X;PLEX;;;\r\n"
             "[PLEX_PRINTER_DRIVER]\r\nPrinterID=%d\r\nDPI=%d\r\nPaperID=%d\r\nDirection=0\r\n"
             "OutlineFont=0\r\nPort=%d\r\n",
             code_page, band_kb, type, dpi, paper, port);
    return buf;
}

void PrnTestImages::Make(void) {
    mono = TestBitmap(37, 21, 1);
    uint32_t s1 = GfxRowBytes(37, 1);
    uint8_t* ct = GfxBitmapColours(mono);
    // Replaces the two colour table entries TestBitmap filled in, so 0 is black and 1 is white
    // whatever the test palette holds.
    memset(ct, 0, 8);
    ct[4] = ct[5] = ct[6] = 0xFF;  // 1: white
    // A checkerboard of cells 3 pixels wide and 2 rows high. In row 0 the pixels 3 to 5 are set,
    // giving 0x1C in the first byte. The OR relies on the bits starting out zero.
    for (int32_t y = 0; y < 21; y++)
        for (int32_t x = 0; x < 37; x++)
            if (((x / 3) + (y / 2)) % 2) mono->bits[y * s1 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
    grey8 = TestBitmap(30, 40, 8);
    uint32_t s8 = GfxRowBytes(30, 8);
    // Values stay within 0 to 15, so only the first 16 colour table entries are used; x = 2, y = 1
    // gives 17 % 16 = 1.
    for (int32_t y = 0; y < 40; y++)
        for (int32_t x = 0; x < 30; x++) grey8->bits[y * s8 + x] = (uint8_t)((x * 7 + y * 3) % 16);
    rgb24 = TestBitmap(25, 17, 24);
    uint32_t s24 = GfxRowBytes(25, 24);
    for (int32_t y = 0; y < 17; y++)
        for (int32_t x = 0; x < 25; x++) {
            uint8_t* p = rgb24->bits + y * s24 + 3 * x;
            // The largest products are 24 * 10 and 16 * 15, both 240, so neither ramp wraps within
            // its byte.
            p[0] = (uint8_t)(x * 10);
            p[1] = (uint8_t)(y * 15);
            p[2] = (uint8_t)((x + y) % 2 ? 0xFF : 0);
        }
    mono_ps = TestMemoryPs(mono);
    grey8_ps = TestMemoryPs(grey8);
    rgb24_ps = TestMemoryPs(rgb24);
}

void PrnTestImages::Free(void) {
    // The spaces go first because the bitmaps are still selected in them. Null members are skipped
    // and the reset clears all six, so a second call does nothing.
    for (PresSpace* ps : {mono_ps, grey8_ps, rgb24_ps})
        if (ps) TestMemoryPsFree(ps);
    for (BitmapRec* bm : {mono, grey8, rgb24})
        if (bm) GfxDeleteBitmap(bm);
    *this = PrnTestImages{};
}

int PrnTestDrawPage(PresSpace* ps, PrnTestImages& im, bool bw) {
    // Results are ANDed into ok, so one 0 sticks to the end. Calls that answer with a handle or
    // another non-zero value are compared with 0 first, since an even answer would clear the bit.
    int ok = 1;
    auto box = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t control) {
        Point a = {x0, y0}, b = {x1, y1};
        // The move sets one corner as the current position and the box is drawn from there to the
        // opposite corner.
        ok &= GfxMoveTo(ps, &a);
        ok &= GfxDrawBox(ps, control, &b, 0, 0);
    };
    ok &= GfxSetColor(ps, CLR_BLACK);
    ok &= GfxSetMix(ps, MIX_OVERPAINT);
    // Boxes across band edges, one at the very top and bottom of the page.
    box(10, 10, 200, 90, BOX_FILL);
    box(300, 50, 520, 400, BOX_OUTLINE);
    box(310, 60, 330, 1300, BOX_FILL | BOX_OUTLINE);
    box(0, 1310, 900, 1319, BOX_FILL);
    box(0, 0, 927, 1, BOX_FILL);
    // Block transfers of the three images: plain, stretched, mirrored.
    Point p1[3] = {{40, 500}, {77, 521}, {0, 0}};
    ok &= GfxBitBlt(ps, im.mono_ps, 3, p1, 0xCC, 0);
    // The fourth point gives the source a size of its own: 37 x 21 pixels go into 74 x 63, twice
    // as wide and three times as high.
    Point p2[4] = {{100, 600}, {174, 663}, {0, 0}, {37, 21}};
    ok &= GfxBitBlt(ps, im.mono_ps, 4, p2, 0xCC, 0);
    if (!bw) {
        Point p3[3] = {{400, 700}, {430, 740}, {0, 0}};
        ok &= GfxBitBlt(ps, im.grey8_ps, 3, p3, 0xCC, 0);
        Point p4[3] = {{500, 720}, {525, 737}, {0, 0}};
        ok &= GfxBitBlt(ps, im.rgb24_ps, 3, p4, 0xCC, 0);
        // Colours: an index, RGB mode through a colour table, back to an index.
        ok &= GfxSetColor(ps, 1);
        box(600, 100, 700, 200, BOX_FILL);
        // The table starts at index 2 with two entries, so colour 3 below selects 0x00C0C0C0.
        int32_t table[2] = {0x00808080, 0x00C0C0C0};
        ok &= GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 2, 2, table);
        ok &= GfxSetColor(ps, 3);
        box(600, 210, 700, 330, BOX_FILL);
        ok &= GfxSetColor(ps, CLR_BLACK);
        // Exclusive or over the earlier box.
        ok &= GfxSetMix(ps, MIX_XOR);
        // Overlaps the first filled box in (150, 50)-(200, 90); the rest falls on paper not yet
        // drawn on.
        box(150, 50, 250, 150, BOX_FILL);
        ok &= GfxSetMix(ps, MIX_OVERPAINT);
    }
    // A clip region of two rectangles, then a box through it, then none.
    Rect rs[2] = {{50, 800, 150, 1000}, {200, 900, 260, 1200}};
    uint32_t h = GfxCreateRegion(ps, 2, rs);
    uint32_t prev = 0;
    ok &= h != 0;
    ok &= GfxSetClipRegion(ps, h, &prev) != 0;
    // Only (50, 850)-(150, 1000) and (200, 900)-(260, 1100) of this box pass the region.
    box(0, 850, 900, 1100, BOX_FILL);
    // Selecting 0 hands the region back in prev, and only then is it destroyed, when the space no
    // longer uses it.
    ok &= GfxSetClipRegion(ps, 0, &prev) != 0;
    if (prev) GfxDestroyRegion(ps, prev);
    // Lies outside both rectangles, so it shows only if the clipping has really ended.
    box(700, 1000, 800, 1010, BOX_OUTLINE);
    return ok;
}

int PrnTestDrawText(PresSpace* ps) {
    int ok = GfxSetColor(ps, CLR_BLACK);
    // A plain string, and a longer one clipped to a rectangle across a band
    // edge, both in the default font.
    static const char kPlain[] = "Text, boxes and a bitmap";
    Point a = {40, 300};
    ok &= GfxDrawCharStringAt(ps, &a, (int32_t)strlen(kPlain), kPlain);
    static const char kClipped[] = "The quick brown fox jumps over the lazy dog 0123456789";
    Point b = {60, 1200};
    Rect clip = {60, 1195, 260, 1230};
    ok &= GfxDrawCharStringPosAt(ps, &b, &clip, CHS_CLIP, (int32_t)strlen(kClipped), kClipped,
                                 nullptr);
    // A string in another font, selected and deleted again on the page.
    FontTable* t = g_font_table;
    int found = 0;
    for (uint16_t i = 0; t && i < t->count && !found; i++) {
        const FontMetricsBlock& m = t->fonts[i].metrics;
        // Takes the first Courier that is not an outline font; its own cell height and width go
        // into the request below so that the request fits that font.
        if (strcmp(m.face, "Courier") || (m.def_flags & FONT_DEF_OUTLINE)) continue;
        found = 1;
        FontAttrs a = {};
        a.length = sizeof a;
        strcpy(a.face, "Courier");
        a.height = m.cell_height;
        a.avg_width = m.avg_width;
        // Only the answer 2 counts as success; the comparison turns it into the 1 that ok needs.
        ok &= GfxCreateLogicalFont(ps, nullptr, 1, &a) == 2;
        ok &= GfxSetCharSet(ps, 1);
        Point c = {40, 250};
        ok &= GfxDrawCharStringAt(ps, &c, 7, "Courier");
        // Set 0 is selected again before font 1 is deleted, so the font is not in use at that
        // moment.
        ok &= GfxSetCharSet(ps, 0);
        ok &= GfxDeleteLogicalFont(ps, 1);
    }
    // A font table that is absent or has no such Courier fails the call, even if both strings were
    // drawn.
    return ok && found;
}

void PrnDirectPage::Make(int32_t w, int32_t h) {
    printer = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    // The context points at the job member inside this struct, so the struct must stay where it is
    // between Make and Free.
    printer->print_job = &job;
    bm = TestBitmap(w, h, 8);
    memset(bm->bits, 0xFF, GfxScanSize(w, h, 8));
    ps = TestMemoryPs(bm, printer);
    job.band_ps = ps;
}

void PrnDirectPage::Free(void) {
    TestMemoryPsFree(ps);
    GfxDeleteBitmap(bm);
    // The job belongs to this struct, so it is detached before the context is closed. The pointers
    // are not reset: call Free once for each Make.
    printer->print_job = nullptr;
    GfxCloseDeviceContext(printer);
}

// Coordinates are not checked; the caller keeps them inside the bitmap.
uint8_t PrnDirectPage::At(int32_t x, int32_t y) const {
    return bm->bits[(size_t)y * GfxRowBytes(bm->info.width, 8) + x];
}
