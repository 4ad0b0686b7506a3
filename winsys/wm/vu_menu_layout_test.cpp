// Menu layout and painting on a test PC with the font files the build
// makes: item rectangles measured from the font's own width table, and the
// painted pixels of a pull-down and a menu bar on the test display.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <pc/pctest.h>

#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "test_display.h"
#include "vu_menu.h"
#include "vu_profile.h"
#include "vu_test_menu.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

namespace {

std::string FontDir() {
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/../../pc/C/NIMBRO";  // from build/winsys/wm
}

// System colour k (the negative colour -(k + 10)) shows as index 100 + k.
uint8_t Shown(int32_t colour) { return (uint8_t)(100 + (-colour - 10)); }

enum { kW = 320, kH = 200, kCheckW = 8, kCheckH = 7, kArrowW = 4, kArrowH = 7 };

struct FontMenus : BareSpine {
    PcTestConfig cfg{};
    std::unique_ptr<PcTestMachine> pc;
    std::string fonts = FontDir();
    FontRec* font = nullptr;
    int32_t A = 0, E = 0, D = 0, L = 0;

    FontMenus() {
        cfg.drives[3] = fonts.c_str();
        pc = std::make_unique<PcTestMachine>(&cfg);
        std::string ini = std::string(PcTestDrivePath(2)) + "/MICROVU.INI";
        FILE* f = fopen(ini.c_str(), "wb");
        fprintf(f, "[VU_ControlPanel]\r\nFontPath=D:\\\r\nDefFontName=Helv\r\nDefFontSize=13\r\n");
        fclose(f);
        VuOpenUserProfile();
        VuAllocTransferBuffer();
        VuWireLayers();
        TestDisplayInstall(kW, kH, 8);
        g_test_display.Clear(0);
        VuCreateScratchRegions();
        VuSetWindowPos(1, 0, 0, 0, kW, kH, VU_POS_SIZE);
        FontInitFontTable();
        FontInitGlyphCache();
        if (g_font_table) font = &g_font_table->fonts[g_font_table->default_font];
        if (font && !font->widths) FontLoadGlyphs(font);
        if (font && !font->widths) font = nullptr;
        if (font) {
            A = font->metrics.avg_width;
            E = font->metrics.cell_height;
            D = font->metrics.max_descender;
            L = font->metrics.external_leading;
        }
        VuRegisterClass(&anchor, VuClassId(4), VuTestMenuProc, 0x2000014, 8);
        g_vu.sysValues[26] = g_vu.sysValues[27] = 1;
        g_vu.sysValues[30] = 22;
        for (int k = 0; k < VU_SYSTEM_COLOURS; k++) g_vu.sysColourIndex[k] = 100 + (uint32_t)k;
        // The check mark and the cascade arrow: every second pixel set.
        g_vu.systemBitmaps[0] = Pattern(kCheckW, kCheckH);
        g_vu.systemBitmaps[1] = Pattern(kArrowW, kArrowH);
    }
    ~FontMenus() {
        while (g_vu.desktop->topChild) VuDestroyWindow(g_vu.desktop->topChild->handle);
        while (g_vu.objectWindow->topChild) VuDestroyWindow(g_vu.objectWindow->topChild->handle);
        GfxDeleteBitmap((BitmapRec*)g_vu.systemBitmaps[0]);
        GfxDeleteBitmap((BitmapRec*)g_vu.systemBitmaps[1]);
        g_vu.systemBitmaps[0] = g_vu.systemBitmaps[1] = 0;
        FontFreeFontTable();
        VuFreeScratchRegions();
        TestDisplayRemove();
        VuUnwireLayers();
        VuFreeTransferBuffer();
        VuCloseUserProfile();
        if (app) VuDestroyQueue(app);
        app = nullptr;
    }
    static BitmapRec* Pattern(int32_t w, int32_t h) {
        BitmapRec* bm = TestBitmap(w, h, 1);
        uint32_t row = ((uint32_t)w + 31) / 32 * 4;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                if ((x + y) % 2 == 0)
                    bm->bits[(uint32_t)y * row + (uint32_t)x / 8] |= (uint8_t)(0x80 >> (x % 8));
        return bm;
    }
    static bool PatternSet(int32_t x, int32_t y) { return (x + y) % 2 == 0; }
    // Width of a text in the font's own width table.
    int32_t Width(const char* s) const {
        int32_t w = 0;
        for (; *s; s++) w += font->widths[(uint8_t)*s];
        return w;
    }
    VuHandle Menu(uint32_t style, const std::vector<std::pair<MenuItem, const char*>>& items,
                  int32_t x = 0, int32_t y = 0, int32_t cx = 0, int32_t cy = 0) {
        VuHandle m =
            VuCreateWindow(1, VuClassId(4), 0, style, x, y, cx, cy, 0, VU_HWND_TOP, 7, 0, 0);
        for (auto& it : items) {
            MenuItem i = it.first;
            i.position = -1;
            VuSendToRec(VuWindowOf(m), VM_MENUINSERTITEM, (uint32_t)(uintptr_t)&i,
                        (uint32_t)(uintptr_t)it.second);
        }
        return m;
    }
    int Drain() {
        MessageRec msg;
        int n = 0;
        while (n < 1000 && VuPeekMessage(&anchor, &msg, 0, VM_PAINT, VM_PAINT, 1)) {
            VuDispatchMessage(&anchor, &msg);
            n++;
        }
        return n;
    }
};

MenuItem Item(uint16_t id, uint16_t style = 1, uint16_t attr = 0, VuHandle sub = 0) {
    return MenuItem{-1, style, attr, id, sub, 0};
}

struct Box {
    int32_t x, y, cx, cy, hw, rh;
};
Box BoxOf(VuHandle m, int32_t i) {
    MenuItemEntry* e = VuMenuEntry(VuMenuDataOf(VuWindowOf(m)), i);
    return {e->x, e->y, e->cx, e->cy, e->highlightWidth, e->rowHeight};
}
bool operator==(const Box& a, const Box& b) {
    return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy && a.hw == b.hw && a.rh == b.rh;
}
std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << "{" << b.x << "," << b.y << " " << b.cx << "x" << b.cy << " hw " << b.hw << " rh "
             << b.rh << "}";
}

}  // namespace

TEST(MenuLayout, BarWrapsIntoASecondRowAndAsksForMoreHeight) {
    FontMenus s;
    ASSERT_TRUE(s.pc->ok);
    ASSERT_NE(s.font, nullptr);
    const char* texts[4] = {"~File", "~Edit", "~View", "~Help"};
    VuHandle m = s.Menu(
        9, {{Item(1), texts[0]}, {Item(2), texts[1]}, {Item(3), texts[2]}, {Item(4), texts[3]}});
    int32_t w[4], h = s.E + s.L + 3;
    if (h < 21) h = 21;  // a frame's bar: at least the title height less a border
    for (int i = 0; i < 4; i++) w[i] = s.Width(texts[i] + 1) + 2 * s.A + 4;
    int32_t W = w[0] + w[1] + w[2] - 1;  // the third item does not fit
    ASSERT_GE(W, w[2] + w[3]);
    PositionRec r = {};
    r.flags = VU_POS_SIZE;
    r.cx = W;
    r.cy = 1000;
    VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
    int32_t H = 1 + 2 * h;
    EXPECT_EQ(V(r.cx), W);
    EXPECT_EQ(V(r.cy), H);  // taller than one row: the frame makes room
    EXPECT_EQ(BoxOf(m, 0), (Box{0, H - h, w[0], h, w[0], h}));
    EXPECT_EQ(BoxOf(m, 1), (Box{w[0], H - h, w[1], h, W - w[0], h}));
    EXPECT_EQ(BoxOf(m, 2), (Box{0, H - 2 * h, w[2], h, w[2], h}));
    EXPECT_EQ(BoxOf(m, 3), (Box{w[2], H - 2 * h, w[3], h, W - w[2], h}));
    // Given less height than it needs, the rows stay against the top.
    r.cx = W;
    r.cy = h;
    VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
    EXPECT_EQ(V(r.cy), H);
    EXPECT_EQ(V(BoxOf(m, 0).y), 0);
    EXPECT_EQ(V(BoxOf(m, 2).y), -h);
    // Wide enough: one row.
    r.cx = 1000;
    r.cy = 1000;
    VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
    EXPECT_EQ(V(r.cy), 1 + h);
    EXPECT_EQ(V(BoxOf(m, 3).x), w[0] + w[1] + w[2]);
}

TEST(MenuLayout, BarPutsTheHelpButtonFlushRight) {
    FontMenus s;
    ASSERT_NE(s.font, nullptr);
    VuHandle m = s.Menu(1 | 8, {{Item(1), "~File"}, {Item(2, 0x201), "~Help"}});
    PositionRec r = {};
    r.flags = VU_POS_SIZE;
    r.cx = 300;
    r.cy = 30;
    VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
    int32_t w1 = s.Width("Help") + 2 * s.A + 2 + 4;  // 200h: two borders more
    Box help = BoxOf(m, 1), file = BoxOf(m, 0);
    EXPECT_EQ(V(help.x), 300 - w1);
    EXPECT_EQ(V(help.cx), w1);
    EXPECT_EQ(V(file.hw), V(help.x - file.x));
}

TEST(MenuLayout, PullDownAlignsAcceleratorsAfterTheWidestLeftPart) {
    FontMenus s;
    ASSERT_NE(s.font, nullptr);
    VuHandle sub = s.Menu(0, {{Item(9), "x"}});
    VuHandle m = s.Menu(0, {{Item(1), "~Open\tCtrl+O"},
                            {Item(0, 4), nullptr},
                            {Item(2, 1, 0x2000), "Save ~as...\tF12"},
                            {Item(3, 1, 0, sub), "~Recent"}});
    PositionRec r = {};
    r.flags = VU_POS_SIZE;
    VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
    const int32_t A = s.A, th = s.E + s.L + 2;
    int32_t left[4] = {s.Width("Open") + 2 * A + 1 + kCheckW, 1 + kCheckW,
                       s.Width("Save as...") + 2 * A + 1 + kCheckW,
                       s.Width("Recent") + 2 * A + 1 + kCheckW};
    int32_t right[4] = {s.Width("Ctrl+O") + kArrowW, kArrowW, s.Width("F12") + kArrowW,
                        kArrowW + A / 2 + kArrowW};
    int32_t lw = 0, rw = 0;
    for (int i = 0; i < 4; i++) {
        lw = std::max(lw, left[i]);
        rw = std::max(rw, right[i]);
    }
    lw += A;                           // right parts wider than the arrow
    int32_t hts[4] = {th, 7, th, th};  // a separator: five borders plus the spacing
    int32_t H = 1 + th * 3 + 7 + 1;
    EXPECT_EQ(V(r.cx), 1 + lw + rw + 1);
    EXPECT_EQ(V(r.cy), H);
    int32_t yt = 1;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(BoxOf(m, i), (Box{1, H - yt - hts[i], lw + rw, hts[i], lw + rw, hts[i]})) << i;
        EXPECT_EQ(V(VuMenuEntry(VuMenuDataOf(VuWindowOf(m)), i)->leftWidth), lw) << i;
        yt += hts[i];
    }
    // The item under a point: widened by a border to the right and the top.
    VuSetWindowPos(m, 0, 0, 0, r.cx, r.cy, VU_POS_SIZE | VU_POS_SHOW | VU_POS_NOADJUST);
    Box b = BoxOf(m, 2);
    EXPECT_EQ(VuMenuItemAt(VuWindowOf(m), b.x + 1, b.y + 1), 2);
    EXPECT_EQ(VuMenuItemAt(VuWindowOf(m), 0, 0), -2);
    EXPECT_EQ(VuMenuItemAt(VuWindowOf(m), 999, 5), -2);
    VuShowWindow(m, 0);
    EXPECT_EQ(VuMenuItemAt(VuWindowOf(m), b.x + 1, b.y + 1), -1);
}

TEST(MenuLayout, ABreakStartsASecondColumnThatReachesTheBottom) {
    FontMenus s;
    ASSERT_NE(s.font, nullptr);
    for (uint16_t brk : {0x400, 0x800}) {
        VuHandle m = s.Menu(0, {{Item(1), "One"}, {Item(2), "Two"}, {Item(3, 1 | brk), "Three"}});
        PositionRec r = {};
        r.flags = VU_POS_SIZE;
        VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
        const int32_t A = s.A, th = s.E + s.L + 2;
        int32_t c1 = std::max(s.Width("One"), s.Width("Two")) + 2 * A + 1 + kCheckW + kArrowW;
        int32_t c2 = s.Width("Three") + 2 * A + 1 + kCheckW + kArrowW;
        int32_t H = 1 + 2 * th + 1;
        EXPECT_EQ(V(r.cx), 1 + c1 + 1 + c2 + 1);
        EXPECT_EQ(V(r.cy), H);
        EXPECT_EQ(BoxOf(m, 2), (Box{1 + c1 + 1, H - 1 - th, c2, th, c2, H - 2}));
        EXPECT_EQ(V(BoxOf(m, 1).rh), th);
        VuDestroyWindow(m);
    }
}

TEST(MenuPainting, ABreakWithSeparatorDrawsAVerticalLine) {
    FontMenus s;
    ASSERT_NE(s.font, nullptr);
    for (uint16_t brk : {0x400, 0x800}) {
        VuHandle m =
            s.Menu(0, {{Item(1), "One"}, {Item(2), "Two"}, {Item(3, 1 | brk), "Three"}}, 20, 20);
        PositionRec r = {};
        r.flags = VU_POS_SIZE;
        VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
        VuSetWindowPos(m, 0, 20, 20, r.cx, r.cy, VU_POS_SIZE | VU_POS_SHOW | VU_POS_NOADJUST);
        s.Drain();
        Box b = BoxOf(m, 2);
        // The column just left of the second one, from one border up to one down.
        for (int32_t y = 1; y < r.cy - 1; y++)
            EXPECT_EQ(g_test_display.At(20 + b.x - 1, 20 + y),
                      brk == 0x800 ? Shown(-19) : Shown(-21))
                << brk << " " << y;
        VuDestroyWindow(m);
        s.Drain();
    }
}

TEST(MenuPainting, PullDownPixels) {
    FontMenus s;
    ASSERT_NE(s.font, nullptr);
    VuHandle m = s.Menu(0,
                        {{Item(1), "~Open"},
                         {Item(0, 4), nullptr},
                         {Item(2, 1, 0x2000), "Saved"},
                         {Item(3, 1, 0xC000), "Gone"}},
                        20, 20);
    PositionRec r = {};
    r.flags = VU_POS_SIZE;
    VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
    VuSetWindowPos(m, 0, 20, 20, r.cx, r.cy, VU_POS_SIZE | VU_POS_SHOW | VU_POS_NOADJUST);
    s.Drain();
    auto at = [&](int32_t x, int32_t y) { return g_test_display.At(20 + x, 20 + y); };
    // Border in the line colour, the inside in the background.
    EXPECT_EQ(at(0, 0), Shown(-19));
    EXPECT_EQ(at(r.cx - 1, r.cy - 1), Shown(-19));
    // The separator: one line three borders above its bottom, three in from
    // its left and two from its right.
    Box sep = BoxOf(m, 1);
    for (int32_t x = sep.x + 3; x < sep.x + sep.cx - 2; x++)
        EXPECT_EQ(at(x, sep.y + 3), Shown(-19)) << x;
    EXPECT_EQ(at(sep.x + 3, sep.y + 2), Shown(-21));
    EXPECT_EQ(at(sep.x + 2, sep.y + 3), Shown(-21));
    // The check mark at the left inset, centred, in the text colour.
    Box saved = BoxOf(m, 2);
    int32_t cx0 = saved.x + 2, cy0 = saved.y + (saved.cy - kCheckH) / 2;
    for (int32_t y = 0; y < kCheckH; y++)
        for (int32_t x = 0; x < kCheckW; x++)
            EXPECT_EQ(at(cx0 + x, cy0 + kCheckH - 1 - y),
                      FontMenus::PatternSet(x, y) ? Shown(-18) : Shown(-21))
                << x << "," << y;
    // The light line along an unhighlighted item's left edge.
    EXPECT_EQ(at(saved.x, saved.y + 2), Shown(-41));
    // A disabled highlighted item: disabled text on the highlight background,
    // never the highlighted text colour.
    Box gone = BoxOf(m, 3);
    int disabledText = 0;
    for (int32_t y = gone.y + 1; y < gone.y + gone.cy - 1; y++)
        for (int32_t x = gone.x + 1; x < gone.x + gone.cx - 1; x++) {
            uint8_t v = at(x, y);
            EXPECT_NE(v, Shown(-45));
            if (v == Shown(-46)) disabledText++;
        }
    EXPECT_GT(disabledText, 10);
    EXPECT_EQ(at(gone.x + gone.cx - 3, gone.y + gone.cy / 2), Shown(-44));
}

// The text of a pull-down item and of a bar item, pixel for pixel, against
// the same text drawn alone at the place the rules give, with the mnemonic
// bar under the "O".
TEST(MenuPainting, TextMatchesTheFontGlyphsAtTheBaseline) {
    FontMenus s;
    ASSERT_NE(s.font, nullptr);
    for (uint32_t style : {0u, 1u}) {
        SCOPED_TRACE(style);
        g_test_display.Clear(0);
        VuHandle m = s.Menu(style, {{Item(1), "~Open"}}, 20, 20);
        PositionRec r = {};
        r.flags = VU_POS_SIZE;
        r.cx = style ? 150 : 0;
        r.cy = 30;
        VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
        VuSetWindowPos(m, 0, 20, 20, r.cx, r.cy, VU_POS_SIZE | VU_POS_SHOW | VU_POS_NOADJUST);
        s.Drain();
        std::vector<uint8_t> menu = g_test_display.fb;
        Box b = BoxOf(m, 0);
        // Pull-downs: after the inset and the check area, the descender above
        // the bottom inset. Bars: after two borders and an average width,
        // centred in the row.
        int32_t x0 = style ? 20 + b.x + 2 + s.A : 20 + b.x + 2 + kCheckW;
        int32_t base = style ? 20 + b.y + (b.cy - s.E + 1) / 2 + 1 + s.D : 20 + b.y + 1 + s.D;
        g_test_display.Clear(0);
        PresSpace* ps = TestScreenPs({0, 0, kW, kH}, {{0, 0, kW, kH}});
        ps->colour_mode = CT_MODE_RGB;  // RGB colours reach the test display as their low byte
        ps->chars.colour = 0xFFFFFF;
        ps->chars.back_mix = 5;
        Point p = {x0, base};
        GfxDrawCharStringAt(ps, &p, 4, "Open");
        TestScreenPsFree(ps);
        std::vector<uint8_t> glyphs = g_test_display.fb;
        int32_t ux0 = x0, ux1 = x0 + s.font->widths['O'];
        int32_t uTop = base - s.font->metrics.underscore_pos - 1;
        int32_t uBottom = uTop - s.font->metrics.underscore_size;
        int lit = 0;
        for (int32_t y = 20 + b.y + 1; y < 20 + b.y + b.cy; y++)
            for (int32_t x = 20 + b.x + 1; x < 20 + b.x + b.cx; x++) {
                size_t k = (size_t)(kH - 1 - y) * kW + (size_t)x;
                bool underline = x >= ux0 && x < ux1 && y >= uBottom && y < uTop;
                bool want = underline || glyphs[k] != 0;
                EXPECT_EQ(menu[k] == Shown(-18), want) << x << "," << y;
                lit += want;
            }
        EXPECT_GT(lit, 20);
        VuDestroyWindow(m);
        s.Drain();
    }
}

TEST(MenuPainting, BarItemsAndTheirHighlight) {
    FontMenus s;
    ASSERT_NE(s.font, nullptr);
    VuHandle m = s.Menu(1, {{Item(1, 1, 0x8000), "File"}, {Item(2), "Edit"}}, 0, 100);
    PositionRec r = {};
    r.flags = VU_POS_SIZE;
    r.cx = 200;
    r.cy = 30;
    VuSendToRec(VuWindowOf(m), VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
    VuSetWindowPos(m, 0, 0, 100, r.cx, r.cy, VU_POS_SIZE | VU_POS_SHOW | VU_POS_NOADJUST);
    s.Drain();
    auto at = [&](int32_t x, int32_t y) { return g_test_display.At(x, 100 + y); };
    Box file = BoxOf(m, 0), edit = BoxOf(m, 1);
    // The highlighted item: sunken frame (dark top-left, light bottom-right)
    // around the highlight background.
    EXPECT_EQ(at(file.x, file.y + file.cy / 2), Shown(-39));
    EXPECT_EQ(at(file.x + file.hw - 1, file.y + file.cy / 2), Shown(-41));
    EXPECT_EQ(at(file.x + 2, file.y + 2), Shown(-44));
    // The other item: a dark line along its bottom, text in the text colour.
    EXPECT_EQ(at(edit.x + 3, edit.y), Shown(-39));
    int text = 0;
    for (int32_t y = edit.y + 1; y < edit.y + edit.cy; y++)
        for (int32_t x = edit.x; x < edit.x + edit.cx; x++) text += at(x, y) == Shown(-18);
    EXPECT_GT(text, 10);
    // Clearing the highlight and redrawing the item alone.
    VuSendToRec(VuWindowOf(m), VM_MENUSETITEMATTR, 1, 0x8000);
    EXPECT_EQ(at(file.x + 2, file.y + 2), Shown(-21));
    EXPECT_EQ(at(file.x + 3, file.y), Shown(-39));
}
