// The text cursor on the test display: the exclusive-or image appears and
// disappears with shows, hides and the blink timer on the virtual clock, and
// painting, scrolling and positioning keep it in step with the screen.
#include <gtest/gtest.h>

#include "gfx_draw.h"
#include "test_display.h"
#include "vu_paint.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

namespace {

enum { kW = 160, kH = 120 };

std::vector<int32_t>& HideCountsInPaint() {
    static std::vector<int32_t> v;
    return v;
}

// Paints its whole window in one colour (its id), noting the cursor's hide
// count while it draws.
int32_t FlatProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    TraceLog().push_back({w, msg, p1, p2});
    if (msg != VM_PAINT) return VuDefWindowProc(w, msg, p1, p2);
    PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
    if (!ps) return 0;
    HideCountsInPaint().push_back(g_vu.sysValues[45]);
    WindowRec* r = VuLookupHandle(w);
    Rect all = {0, 0, r->cx, r->cy};
    GfxFillRect(ps, &all, r->id);
    VuEndPaint(ps);
    return 0;
}

struct CursorSpine : BareSpine {
    CursorSpine() {
        TestDisplayInstall(kW, kH, 8);
        g_test_display.Clear(0);
        VuCreateScratchRegions();
        g_vu.sysValues[9] = 300;
        g_vu.sysValues[26] = 1;
        g_vu.sysValues[27] = 1;
        VuRegisterClass(&anchor, VuClassName("Flat"), FlatProc, 0, 0);
        VuSetWindowPos(1, 0, 0, 0, kW, kH, VU_POS_SIZE);
        HideCountsInPaint().clear();
        Tick(0);  // the clock starts
    }
    ~CursorSpine() {
        if (app) VuDestroyQueue(app);
        app = nullptr;
        VuFreeScratchRegions();
        TestDisplayRemove();
    }
    VuHandle Flat(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t colour,
                  VuHandle parent = 1) {
        VuHandle h =
            VuCreateWindow(parent, VuClassName("Flat"), "",
                           VU_STYLE_VISIBLE | VU_STYLE_CLIPSIBLINGS | VU_STYLE_CLIPCHILDREN, x, y,
                           cx, cy, 0, VU_HWND_TOP, colour, 0, 0);
        Drain();
        return h;
    }
    int Drain() {
        MessageRec m;
        int n = 0;
        while (n < 1000 && VuPeekMessage(&anchor, &m, 0, VM_PAINT, VM_PAINT, 1)) {
            VuDispatchMessage(&anchor, &m);
            n++;
        }
        return n;
    }
    // Moves the virtual clock on and delivers the timer messages due.
    int Tick(uint32_t ms) {
        FakeTimeOfDay() += ms;
        MessageRec m;
        int n = 0;
        while (n < 100 && VuPeekMessage(&anchor, &m, 0, VM_TIMER, VM_TIMER, 1)) {
            EXPECT_EQ(m.p1, (uint32_t)VU_CURSOR_TIMER);
            VuDispatchMessage(&anchor, &m);
            n++;
        }
        return n;
    }
};

std::vector<uint8_t> Screen() { return g_test_display.fb; }

// The picture with the given screen rectangles inverted (exclusive or with
// the all-ones colour), each pixel once per rectangle that covers it.
std::vector<uint8_t> Xored(std::vector<uint8_t> fb, const std::vector<Rect>& rects) {
    for (const Rect& r : rects)
        for (int32_t y = std::max(r.bottom, 0); y < std::min(r.top, (int32_t)kH); y++)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, (int32_t)kW); x++)
                fb[(size_t)(kH - 1 - y) * kW + x] ^= 0xFF;
    return fb;
}

// The outline of r, wx wide and wy high.
std::vector<Rect> Outline(const Rect& r, int32_t wx, int32_t wy) {
    return {{r.left, r.bottom, r.right, r.bottom + wy},
            {r.left, r.bottom + wy, r.left + wx, r.top - wy},
            {r.right - wx, r.bottom + wy, r.right, r.top - wy},
            {r.left, r.top - wy, r.right, r.top}};
}

CursorInfo Info() {
    CursorInfo ci = {};
    EXPECT_EQ(VuQueryCursorInfo(nullptr, &ci), 1);
    return ci;
}

}  // namespace

TEST(TextCursor, NothingIsDrawnUntilTheFirstShow) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    auto base = Screen();
    const Rect clip = {1, 2, 50, 30};
    ASSERT_EQ(VuCreateCursor(w, 5, 6, 3, 10, 0, &clip), 1);
    EXPECT_EQ(Screen(), base);
    EXPECT_EQ(g_vu.sysValues[45], 1);
    CursorInfo ci = Info();
    EXPECT_EQ(V(ci.window), w);
    EXPECT_EQ(V(ci.x), 5);
    EXPECT_EQ(V(ci.y), 6);
    EXPECT_EQ(V(ci.cx), 3);
    EXPECT_EQ(V(ci.cy), 10);
    EXPECT_EQ(V(ci.flags), 0u);
    EXPECT_EQ(V(ci.clip.right), 50);

    EXPECT_EQ(VuShowCursor(w, 1), 1);
    EXPECT_EQ(g_vu.sysValues[45], 0);
    EXPECT_EQ(Screen(), Xored(base, {{25, 36, 28, 46}}));
    EXPECT_EQ(VuShowCursor(w, 1), 0);  // already shown
    EXPECT_EQ(VuShowCursor(w, 0), 1);
    EXPECT_EQ(Screen(), base);
}

TEST(TextCursor, TwoHidesNeedTwoShows) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    auto base = Screen();
    VuCreateCursor(w, 0, 0, 0, 0, 0, nullptr);  // size 0: the thin border's
    EXPECT_EQ(V(Info().cx), 1);
    VuShowCursor(w, 1);
    auto shown = Xored(base, {{20, 30, 21, 31}});
    EXPECT_EQ(Screen(), shown);
    VuShowCursor(w, 0);
    VuShowCursor(w, 0);
    EXPECT_EQ(g_vu.sysValues[45], 2);
    EXPECT_EQ(Screen(), base);
    VuShowCursor(w, 1);
    EXPECT_EQ(Screen(), base);
    VuShowCursor(w, 1);
    EXPECT_EQ(Screen(), shown);
}

TEST(TextCursor, BlinksThroughItsTimer) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    auto base = Screen();
    VuCreateCursor(w, 10, 10, 2, 8, VU_CURSOR_BLINK, nullptr);
    VuShowCursor(w, 1);
    auto on = Xored(base, {{30, 40, 32, 48}});
    EXPECT_EQ(Screen(), on);
    EXPECT_EQ(s.Tick(299), 0);
    EXPECT_EQ(s.Tick(1), 1);
    EXPECT_EQ(Screen(), base);
    EXPECT_EQ(s.Tick(300), 1);
    EXPECT_EQ(Screen(), on);
    // Hidden, the blink only turns the phase: shown in the off phase, the
    // image waits for the next blink.
    VuShowCursor(w, 0);
    EXPECT_EQ(s.Tick(300), 1);
    EXPECT_EQ(Screen(), base);
    VuShowCursor(w, 1);
    EXPECT_EQ(Screen(), base);
    EXPECT_EQ(s.Tick(300), 1);
    EXPECT_EQ(Screen(), on);
    // Destroyed: erased, and the timer is gone.
    EXPECT_EQ(VuDestroyCursor(w), 1);
    EXPECT_EQ(Screen(), base);
    EXPECT_EQ(s.Tick(1000), 0);
    CursorInfo ci;
    EXPECT_EQ(VuQueryCursorInfo(nullptr, &ci), 0);
    EXPECT_EQ(VuDestroyCursor(w), 0);
}

TEST(TextCursor, AFrameCursorInvertsOnlyItsOutline) {
    CursorSpine s;
    g_vu.sysValues[26] = 2;
    g_vu.sysValues[27] = 1;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    auto base = Screen();
    VuCreateCursor(w, 4, 4, 10, 6, VU_CURSOR_FRAME, nullptr);
    VuShowCursor(w, 1);
    EXPECT_EQ(Screen(), Xored(base, Outline({24, 34, 34, 40}, 2, 1)));
    VuShowCursor(w, 0);
    EXPECT_EQ(Screen(), base);
}

TEST(TextCursor, TheClipRectangleCutsTheImage) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    auto base = Screen();
    // Wholly inside the clip: all of it.
    const Rect wide = {0, 0, 30, 30};
    VuCreateCursor(w, 4, 4, 6, 6, 0, &wide);
    VuShowCursor(w, 1);
    EXPECT_EQ(Screen(), Xored(base, {{24, 34, 30, 40}}));
    VuDestroyCursor(w);
    EXPECT_EQ(Screen(), base);
    // Partly outside: cut at the clip enlarged by one at the right and top.
    const Rect narrow = {0, 0, 6, 7};
    VuCreateCursor(w, 4, 4, 6, 6, 0, &narrow);
    VuShowCursor(w, 1);
    EXPECT_EQ(Screen(), Xored(base, {{24, 34, 27, 38}}));
    VuShowCursor(w, 0);
    EXPECT_EQ(Screen(), base);
    // No clip rectangle: the window's; the part outside the window is cut.
    VuCreateCursor(w, 55, 35, 10, 10, 0, nullptr);
    VuShowCursor(w, 1);
    EXPECT_EQ(Screen(), Xored(base, {{75, 65, 80, 70}}));
    VuShowCursor(w, 0);
    EXPECT_EQ(Screen(), base);
}

TEST(TextCursor, AMoveWithTheSamePositionChangesOnlyTheClip) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    VuHandle other = s.Flat(100, 10, 20, 20, 5);
    auto base = Screen();
    VuCreateCursor(w, 4, 4, 2, 2, 0, nullptr);
    VuShowCursor(w, 1);
    auto shown = Screen();
    const Rect clip = {1, 1, 3, 3};
    EXPECT_EQ(VuCreateCursor(w, 4, 4, 0, 0, VU_CURSOR_MOVE, &clip), 1);
    EXPECT_EQ(Screen(), shown);
    CursorInfo ci = Info();
    EXPECT_EQ(V(ci.clip.left), 1);
    EXPECT_EQ(V(ci.clip.top), 3);
    EXPECT_EQ(V(ci.x), 4);
    EXPECT_EQ(g_vu.sysValues[45], 0);
    // A real move: erased where it was, drawn where it goes (the clip,
    // not given, is the window's again).
    EXPECT_EQ(VuCreateCursor(w, 8, 9, 0, 0, VU_CURSOR_MOVE, nullptr), 1);
    EXPECT_EQ(Screen(), Xored(base, {{28, 39, 30, 41}}));
    EXPECT_EQ(V(Info().clip.right), 0);
    // Only the owner may move it.
    EXPECT_EQ(VuCreateCursor(other, 1, 1, 0, 0, VU_CURSOR_MOVE, nullptr), 0);
    EXPECT_EQ(VuShowCursor(other, 0), 0);
    EXPECT_EQ(VuShowCursor(0x80000FF0u, 0), 0);
    EXPECT_EQ(VuCreateCursor(0x80000FF0u, 1, 1, 1, 1, 0, nullptr), 0);
    EXPECT_EQ(V(Info().window), w);
}

TEST(TextCursor, TheSameCursorAgainChangesNothingAndAnotherReplacesIt) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    VuHandle other = s.Flat(100, 10, 20, 20, 5);
    auto base = Screen();
    VuCreateCursor(w, 4, 4, 2, 2, VU_CURSOR_BLINK, nullptr);
    VuShowCursor(w, 1);
    auto shown = Screen();
    EXPECT_EQ(VuCreateCursor(w, 4, 4, 2, 2, VU_CURSOR_BLINK, nullptr), 1);
    EXPECT_EQ(g_vu.sysValues[45], 0);
    EXPECT_EQ(Screen(), shown);
    // Another window's cursor: the first is erased and its timer stopped.
    EXPECT_EQ(VuCreateCursor(other, 1, 1, 2, 2, 0, nullptr), 1);
    EXPECT_EQ(Screen(), base);
    EXPECT_EQ(g_vu.sysValues[45], 1);
    EXPECT_EQ(V(Info().window), other);
    EXPECT_EQ(s.Tick(1000), 0);
    EXPECT_EQ(VuDestroyCursor(w), 0);
}

TEST(TextCursor, DestroyingTheOwnerDestroysTheCursor) {
    CursorSpine s;
    VuHandle parent = s.Flat(10, 10, 120, 90, 7);
    auto base = Screen();
    VuHandle w = s.Flat(20, 30, 60, 40, 3, parent);
    VuCreateCursor(w, 4, 4, 2, 2, VU_CURSOR_BLINK, nullptr);
    VuShowCursor(w, 1);
    VuDestroyWindow(w);
    s.Drain();
    CursorInfo ci;
    EXPECT_EQ(VuQueryCursorInfo(nullptr, &ci), 0);
    EXPECT_EQ(g_vu.cursorOwner, nullptr);
    EXPECT_EQ(s.Tick(1000), 0);
    // The parent painted the place again: nothing of the image is left.
    EXPECT_EQ(Screen(), base);
}

TEST(TextCursor, PaintingHidesItWhileItDraws) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    auto base = Screen();
    VuCreateCursor(w, 4, 4, 5, 5, 0, nullptr);
    VuShowCursor(w, 1);
    auto shown = Screen();
    HideCountsInPaint().clear();
    VuInvalidateRect(w, nullptr, 0);
    s.Drain();
    EXPECT_EQ(HideCountsInPaint(), std::vector<int32_t>{1});
    EXPECT_EQ(g_vu.sysValues[45], 0);
    EXPECT_EQ(Screen(), shown);
    // Part of the window only: the image still comes back whole.
    Rect part = {0, 0, 6, 6};
    VuInvalidateRect(w, &part, 0);
    s.Drain();
    EXPECT_EQ(Screen(), shown);
    VuShowCursor(w, 0);
    EXPECT_EQ(Screen(), base);
    // A paint while it is hidden leaves it hidden.
    VuInvalidateRect(w, nullptr, 0);
    s.Drain();
    EXPECT_EQ(g_vu.sysValues[45], 1);
    EXPECT_EQ(Screen(), base);
}

TEST(TextCursor, ScrollingMovesItWithThePixels) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    auto base = Screen();
    VuCreateCursor(w, 10, 10, 4, 4, 0, nullptr);
    VuShowCursor(w, 1);
    EXPECT_EQ(VuScrollWindow(w, 5, -3, nullptr, nullptr, nullptr, nullptr, 2), 3);
    EXPECT_EQ(V(Info().x), 15);
    EXPECT_EQ(V(Info().y), 7);
    EXPECT_EQ(g_vu.sysValues[45], 0);
    s.Drain();
    EXPECT_EQ(Screen(), Xored(base, {{35, 37, 39, 41}}));
    VuShowCursor(w, 0);
    EXPECT_EQ(Screen(), base);
}

TEST(TextCursor, PositioningKeepsItOnTheKeptPixels) {
    CursorSpine s;
    VuHandle w = s.Flat(20, 30, 60, 40, 3);
    VuCreateCursor(w, 10, 10, 4, 4, 0, nullptr);
    VuShowCursor(w, 1);
    // A move: the same place in the window.
    VuSetWindowPos(w, 0, 30, 20, 0, 0, VU_POS_MOVE);
    s.Drain();
    EXPECT_EQ(V(Info().y), 10);
    auto moved = Screen();
    VuShowCursor(w, 0);
    auto base = Screen();
    EXPECT_EQ(moved, Xored(base, {{40, 30, 44, 34}}));
    VuShowCursor(w, 1);
    // Taller by 10 with the top edge kept: the pixels sit 10 higher in the
    // window, and so does the cursor (and its clip).
    const Rect clip = {0, 0, 30, 30};
    VuCreateCursor(w, 10, 10, 0, 0, VU_CURSOR_MOVE, &clip);
    VuSetWindowPos(w, 0, 30, 10, 60, 50, VU_POS_SIZE | VU_POS_MOVE);
    s.Drain();
    CursorInfo ci = Info();
    EXPECT_EQ(V(ci.y), 20);
    EXPECT_EQ(V(ci.x), 10);
    EXPECT_EQ(V(ci.clip.bottom), 10);
    EXPECT_EQ(V(ci.clip.top), 40);
    moved = Screen();
    VuShowCursor(w, 0);
    base = Screen();
    EXPECT_EQ(moved, Xored(base, {{40, 30, 44, 34}}));
}
