// Painting and positioning on the test display. The strongest check: after
// any sequence of creates, moves, resizes, z-order changes, shows, hides,
// scrolls and invalidations, once every paint message is delivered the
// screen equals a fresh full repaint of the same tree. Visible regions are
// checked against a pixel-by-pixel owner map through pixman.
#include <gtest/gtest.h>
#include <pixman.h>

#include <map>
#include <random>

#include "gfx_draw.h"
#include "test_display.h"
#include "vu_test_spine.h"
#include "vu_test_system.h"
#include "vu_test_value.h"

namespace {

enum { kW = 160, kH = 120 };

// Per window: the pattern's scroll offset, so that a scrolled image is what a
// repaint draws.
struct Pattern {
    int32_t sx = 0, sy = 0;
    int32_t seed = 0;
};
std::map<VuHandle, Pattern>& Patterns() {
    static std::map<VuHandle, Pattern> p;
    return p;
}

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Cells of 4 x 3 anchored at the window's top-left corner (a size change
// keeps the top edge), moved by the scroll offset.
int32_t g_nextSeed;

int32_t PaintProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    TraceLog().push_back({w, msg, p1, p2});
    if (msg == VM_CREATE) Patterns()[w] = Pattern{0, 0, g_nextSeed};  // it may paint at once
    if (msg != VM_PAINT) return VuDefWindowProc(w, msg, p1, p2);
    PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
    if (!ps) return 0;
    WindowRec* r = VuLookupHandle(w);
    const Pattern& pat = Patterns()[w];
    int32_t cx = r->cx, cy = r->cy;
    // Cell (i, j): columns from the left at 4 dots, rows from the top at 3.
    for (int32_t i = FloorDiv(-pat.sx, 4); i <= FloorDiv(cx - 1 - pat.sx, 4); i++)
        for (int32_t j = FloorDiv(pat.sy, 3); j <= FloorDiv(cy - 1 + pat.sy, 3); j++) {
            int32_t left = i * 4 + pat.sx, top = cy + pat.sy - 3 * j;
            Rect cell = {left, top - 3, left + 4, top};
            GfxFillRect(ps, &cell, 16 + (int32_t)((pat.seed * 31 + i * 7 + j * 13) & 0x7F));
        }
    VuEndPaint(ps);
    return 0;
}

struct PaintSpine : BareSpine {
    PaintSpine() {
        TestDisplayInstall(kW, kH, 8);
        g_test_display.Clear(0);
        VuCreateScratchRegions();  // as start-up makes them
        VuRegisterClass(&anchor, VuClassName("Pat"), PaintProc, 0, 8);
        VuSetWindowPos(1, 0, 0, 0, kW, kH, VU_POS_SIZE);
        Patterns().clear();
        Drain();
    }
    ~PaintSpine() {
        // Windows first, while the display is there.
        if (app) VuDestroyQueue(app);
        app = nullptr;
        VuFreeScratchRegions();
        TestDisplayRemove();
    }
    VuHandle Window(VuHandle parent, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t style,
                    int32_t seed) {
        g_nextSeed = seed;
        return VuCreateWindow(parent, VuClassName("Pat"), "", style, x, y, cx, cy, 0, VU_HWND_TOP,
                              0, 0, 0);
    }
    // Delivers paint messages until none is left.
    int Drain() {
        MessageRec m;
        int n = 0;
        while (n < 10000 && VuPeekMessage(&anchor, &m, 0, VM_PAINT, VM_PAINT, 1)) {
            VuDispatchMessage(&anchor, &m);
            n++;
        }
        return n;
    }
    std::vector<uint8_t> Repainted() {
        g_test_display.Clear(0xEE);  // nothing of the old picture may survive
        VuInvalidateRect(1, nullptr, 1);
        Drain();
        return g_test_display.fb;
    }
};

std::vector<VuHandle> AllWindows(WindowRec* w) {
    std::vector<VuHandle> out;
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) {
        out.push_back(V(c->handle));
        for (VuHandle h : AllWindows(c)) out.push_back(h);
    }
    return out;
}

// The window whose pixel (x, y) is when every window clips its siblings and
// its children: the deepest topmost showing window containing it.
WindowRec* OwnerAt(WindowRec* w, int32_t x, int32_t y) {
    for (WindowRec* c = w->topChild; c; c = c->nextSibling)
        if ((c->style & VU_STYLE_VISIBLE) && x >= c->screen.left && x < c->screen.right &&
            y >= c->screen.bottom && y < c->screen.top)
            return OwnerAt(c, x, y);
    return w;
}

bool SameAsOwnerMap(WindowRec* w, Region* ours) {
    pixman_region32_t want, got;
    pixman_region32_init(&want);
    pixman_region32_init(&got);
    for (int32_t y = 0; y < kH; y++)
        for (int32_t x = 0; x < kW; x++)
            if ((w->state & VU_STATE_SHOWING) && OwnerAt(g_vu.desktop, x, y) == w)
                pixman_region32_union_rect(&want, &want, x, y, 1, 1);
    Rect rects[8];
    for (uint32_t first = 1;; first += 8) {
        RegionEnumControl ctl = {first, 8, 0, 1};
        GfxEnumRegionRects(ours, nullptr, &ctl, rects);
        for (uint32_t i = 0; i < ctl.returned; i++)
            pixman_region32_union_rect(&got, &got, rects[i].left, rects[i].bottom,
                                       (unsigned)(rects[i].right - rects[i].left),
                                       (unsigned)(rects[i].top - rects[i].bottom));
        if (ctl.returned < 8) break;
    }
    // Pixels off the screen are not in the owner map.
    pixman_region32_intersect_rect(&got, &got, 0, 0, kW, kH);
    bool same = pixman_region32_equal(&want, &got);
    pixman_region32_fini(&want);
    pixman_region32_fini(&got);
    return same;
}

const uint32_t kClip = VU_STYLE_CLIPSIBLINGS | VU_STYLE_CLIPCHILDREN;

}  // namespace

// Random trees and random operations; after each step the picture is what a
// full repaint draws, and every visible region matches the owner map.
TEST(Painting, ScreenEqualsAFreshRepaintAfterRandomSequences) {
    for (uint32_t seed = 1; seed <= 120; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        PaintSpine s;
        std::mt19937 rng(seed);
        auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        std::vector<VuHandle> wins;
        auto pick = [&]() -> VuHandle {
            wins = AllWindows(g_vu.desktop);
            return wins.empty() ? 0 : wins[(size_t)rnd(0, (int)wins.size() - 1)];
        };
        // Some windows clip nothing: their parents paint under them first.
        auto style = [&]() {
            uint32_t st = kClip;
            if (rnd(0, 4) == 0) st &= ~VU_STYLE_CLIPCHILDREN;
            if (rnd(0, 5) == 0) st |= VU_STYLE_SYNCPAINT;
            return st | (rnd(0, 5) ? VU_STYLE_VISIBLE : 0);
        };
        for (int i = 0; i < 4; i++)
            s.Window(1, rnd(-20, kW - 20), rnd(-20, kH - 20), rnd(10, 90), rnd(10, 70), style(),
                     rnd(0, 1000));
        s.Drain();
        for (int step = 0; step < 25; step++) {
            std::string before;
            for (VuHandle h : AllWindows(g_vu.desktop)) {
                WindowRec* wr = VuLookupHandle(h);
                char line[160];
                snprintf(line, sizeof line, "%x parent %x style %08x screen %d,%d-%d,%d upd %d\n",
                         h, V(wr->parent->handle), V(wr->style), V(wr->screen.left),
                         V(wr->screen.bottom), V(wr->screen.right), V(wr->screen.top),
                         wr->updateRegion != nullptr);
                before += line;
            }
            VuHandle w = pick();
            int op = rnd(0, 9);
            std::string what;
            if (op == 0 || !w) {
                VuHandle parent = (w && rnd(0, 1)) ? w : 1;
                s.Window(parent, rnd(-10, 60), rnd(-10, 50), rnd(5, 60), rnd(5, 50), style(),
                         rnd(0, 1000));
                what = "create";
            } else if (op == 1) {
                VuSetWindowPos(w, 0, rnd(-30, kW), rnd(-30, kH), 0, 0, VU_POS_MOVE);
                what = "move";
            } else if (op == 2) {
                VuSetWindowPos(w, 0, 0, 0, rnd(0, 100), rnd(0, 80), VU_POS_SIZE);
                what = "size";
            } else if (op == 3) {
                VuSetWindowPos(w, 0, rnd(-30, kW - 10), rnd(-30, kH - 10), rnd(1, 100), rnd(1, 80),
                               VU_POS_SIZE | VU_POS_MOVE);
                what = "size+move";
            } else if (op == 4) {
                VuHandle ib = rnd(0, 1) ? VU_HWND_TOP : VU_HWND_BOTTOM;
                VuHandle other = pick();
                if (rnd(0, 1) && other &&
                    VuQueryWindow(other, VU_QW_PARENT) == VuQueryWindow(w, VU_QW_PARENT))
                    ib = other;
                VuSetWindowPos(w, ib, 0, 0, 0, 0, VU_POS_ZORDER);
                what = "z-order";
            } else if (op == 5) {
                VuShowWindow(w, !VuIsWindowVisible(w));
                what = "show/hide";
            } else if (op == 6) {
                int32_t dx = rnd(-15, 15), dy = rnd(-15, 15);
                uint32_t flags = 2 | (rnd(0, 1) ? 1 : 0);
                Patterns()[w].sx += dx;  // before: it may repaint at once
                Patterns()[w].sy += dy;
                VuScrollWindow(w, dx, dy, nullptr, nullptr, nullptr, nullptr, flags);
                what = "scroll";
            } else if (op == 7) {
                Rect r = {rnd(-5, 40), rnd(-5, 40), rnd(0, 80), rnd(0, 80)};
                VuInvalidateRect(w, &r, rnd(0, 1));
                what = "invalidate";
            } else if (op == 8) {
                VuDestroyWindow(w);
                Patterns().erase(w);
                what = "destroy";
            } else {
                // Several records of one parent in one pass.
                std::vector<PositionRec> recs;
                VuHandle parent = VuQueryWindow(w, VU_QW_PARENT);
                for (VuHandle h : AllWindows(VuLookupHandle(parent)))
                    if (VuQueryWindow(h, VU_QW_PARENT) == parent && recs.size() < 3)
                        recs.push_back({VU_POS_MOVE | VU_POS_SIZE | VU_POS_ZORDER,
                                        rnd(1, 60),
                                        rnd(1, 80),
                                        rnd(-10, 80),
                                        rnd(-10, 100),
                                        rnd(0, 1) ? VU_HWND_TOP : VU_HWND_BOTTOM,
                                        h,
                                        {0, 0}});
                for (auto& r : recs)
                    before += "rec " + std::to_string(r.window & 0xFF) + " x " +
                              std::to_string(r.x) + " y " + std::to_string(r.y) + " cx " +
                              std::to_string(r.cx) + " cy " + std::to_string(r.cy) + " ib " +
                              std::to_string(r.insertBehind) + "\n";
                VuSetMultWindowPos(&s.anchor, recs.data(), (uint32_t)recs.size());
                what = "several";
            }
            s.Drain();
            std::vector<uint8_t> now = g_test_display.fb;
            std::vector<uint8_t> fresh = s.Repainted();
            int diff = 0;
            for (size_t i = 0; i < now.size(); i++) diff += now[i] != fresh[i];
            if (diff) {
                printf("before:\n%s", before.c_str());
                int x0 = kW, y0 = kH, x1 = -1, y1 = -1;
                for (int32_t y = 0; y < kH; y++)
                    for (int32_t x = 0; x < kW; x++) {
                        size_t i = (size_t)(kH - 1 - y) * kW + x;
                        if (now[i] != fresh[i]) {
                            x0 = std::min(x0, x), y0 = std::min(y0, y);
                            x1 = std::max(x1, x), y1 = std::max(y1, y);
                        }
                    }
                printf("diff box %d,%d-%d,%d\n", x0, y0, x1 + 1, y1 + 1);
                for (VuHandle h : AllWindows(g_vu.desktop)) {
                    WindowRec* wr = VuLookupHandle(h);
                    printf("%x parent %x style %08x screen %d,%d-%d,%d\n", h, V(wr->parent->handle),
                           V(wr->style), V(wr->screen.left), V(wr->screen.bottom),
                           V(wr->screen.right), V(wr->screen.top));
                }
                for (int32_t y = kH - 1; y >= 0; y -= 2) {
                    for (int32_t x = 0; x < kW; x += 2) {
                        size_t i = (size_t)(kH - 1 - y) * kW + x;
                        putchar(now[i] != fresh[i] ? 'X' : '.');
                    }
                    putchar('\n');
                }
            }
            ASSERT_EQ(diff, 0) << "after step " << step << " (" << what << ") on " << std::hex << w;
            for (size_t i = 0; i < fresh.size(); i++) ASSERT_NE(fresh[i], 0xEE) << "unpainted";

            // Visible regions, when every window on the way clips.
            Region* r = GfxNewRegion(0, nullptr, 0);
            for (VuHandle h : AllWindows(g_vu.desktop)) {
                WindowRec* wr = VuLookupHandle(h);
                bool clips = true;
                for (WindowRec* a = wr; a; a = a->parent)
                    if ((a->style & kClip) != kClip && a != g_vu.desktop) clips = false;
                for (WindowRec* a = wr->parent; a; a = a->parent)
                    for (WindowRec* c = a->topChild; c; c = c->nextSibling)
                        if ((c->style & kClip) != kClip) clips = false;
                for (WindowRec* c = wr->topChild; c; c = c->nextSibling)
                    if ((c->style & kClip) != kClip) clips = false;
                if (!clips) continue;
                VuStdVisibleRegion(wr, r);
                ASSERT_TRUE(SameAsOwnerMap(wr, r)) << "visible region of " << std::hex << h;
            }
            GfxFreeRegion(&r, 0);
        }
    }
}

// ---- the whole window system ----

namespace {

struct SelfDestroying {
    bool givenPs = false;   // paint with a presentation space of its own
    int32_t hiddenBy = -1;  // the pointer's hide count while painting
    bool painted = false;
};
SelfDestroying g_selfDestroying;

// Destroys its window between VuBeginPaint and VuEndPaint.
int32_t SelfDestroyingProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_PAINT) return VuDefWindowProc(w, msg, p1, p2);
    SelfDestroying& d = g_selfDestroying;
    PresSpace* own = d.givenPs ? VuGetPresSpace(w) : nullptr;
    PresSpace* ps = VuBeginPaint(w, own, nullptr);
    d.painted = ps != nullptr;
    d.hiddenBy = VuQuerySysValue(nullptr, 44);
    VuDestroyWindow(w);
    VuEndPaint(ps);
    return 0;
}

}  // namespace

// A window destroyed inside its paint gives back the pointer that the paint
// hid over it: the pointer is on the screen again.
TEST(PaintingWithModules, WindowDestroyedWhilePaintingShowsThePointerAgain) {
    for (bool given : {false, true}) {
        SCOPED_TRACE(given ? "caller's presentation space" : "made by VuBeginPaint");
        VuSystemPc s;
        s.Start();
        ASSERT_NE(s.anchor, nullptr);
        s.Drain();
        ASSERT_EQ(VuQuerySysValue(s.anchor, 44), 0);
        VuRegisterClass(s.anchor, VuClassName("Gone"), SelfDestroyingProc, 0, 0);
        g_selfDestroying = SelfDestroying{};
        g_selfDestroying.givenPs = given;
        Point at{};
        ASSERT_EQ(VuQueryPointerPos(VU_HWND_DESKTOP, &at), 1);
        VuHandle w = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Gone"), "", VU_STYLE_VISIBLE,
                                    at.x - 50, at.y - 50, 100, 100, 0, VU_HWND_TOP, 0, 0, 0);
        ASSERT_NE(w, 0u);
        s.Drain();
        EXPECT_TRUE(g_selfDestroying.painted);
        EXPECT_EQ(g_selfDestroying.hiddenBy, 1);  // the paint lay over the pointer
        EXPECT_EQ(VuIsWindow(s.anchor, w), 0);
        EXPECT_EQ(VuQuerySysValue(s.anchor, 44), 0);
        // On the screen: the next exclusion hides it.
        EXPECT_EQ(VuExcludePointer(nullptr), 1);
        VuRestorePointer();
        EXPECT_EQ(VuQuerySysValue(s.anchor, 44), 0);
    }
}
