// The positioning pass as message traces and update regions, and the edge
// cases of painting, on the test display.
#include <gtest/gtest.h>

#include "gfx_dc.h"
#include "test_display.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

namespace {

std::vector<Trace> Messages(std::initializer_list<uint32_t> msgs) {
    std::vector<Trace> out;
    for (auto& t : TraceLog())
        for (uint32_t m : msgs)
            if (t.msg == m) out.push_back({t.window, t.msg, 0, 0});
    return out;
}

Rect Box(void* region) {
    Rect r = {0, 0, 0, 0};
    if (region) GfxQueryRegionBox((Region*)region, &r);
    return r;
}

bool Eq(const Rect& a, const Rect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

struct PosSpine : BareSpine {
    PosSpine() {
        TestDisplayInstall(200, 150, 8);
        VuRegisterClass(&anchor, VuClassName("Mv"), RecordingProc, VU_CLASS_MOVENOTIFY, 8);
        VuRegisterClass(&anchor, VuClassName("Redraw"), RecordingProc, VU_CLASS_SIZEREDRAW, 8);
        VuSetWindowPos(1, 0, 0, 0, 200, 150, VU_POS_SIZE);
        Validate(g_vu.desktop);
    }
    ~PosSpine() {
        if (app) VuDestroyQueue(app);
        app = nullptr;
        TestDisplayRemove();
    }
    VuHandle Of(const char* cls, VuHandle parent, int32_t x, int32_t y, int32_t cx, int32_t cy,
                uint32_t style = VU_STYLE_VISIBLE | VU_STYLE_CLIPSIBLINGS) {
        VuHandle h = VuCreateWindow(parent, VuClassName(cls), "", style, x, y, cx, cy, 0,
                                    VU_HWND_TOP, 0, 0, 0);
        Validate(g_vu.desktop);
        TraceLog().clear();
        return h;
    }
};

const uint32_t kStd = VU_STYLE_VISIBLE | VU_STYLE_CLIPSIBLINGS;

}  // namespace

TEST(Positioning, MessagesOfAMoveWithSizeAndOfShowAndHide) {
    PosSpine s;
    VuHandle w = s.Of("Mv", 1, 10, 10, 50, 40);
    VuHandle c = s.Of("Mv", w, 5, 5, 10, 10);
    VuHandle plain = s.Of("Rec", w, 20, 5, 10, 10);
    ASSERT_EQ(VuSetWindowPos(w, 0, 20, 10, 60, 40, VU_POS_MOVE | VU_POS_SIZE), 1);
    std::vector<Trace> want = {
        {w, VM_ADJUSTPOSITION, 0, 0}, {w, VM_VALIDBITS, 0, 0},       {w, VM_MOVE, 0, 0},
        {c, VM_MOVE, 0, 0},           {w, VM_POSITIONCHANGED, 0, 0}, {w, VM_SIZE, 0, 0}};
    EXPECT_EQ(
        Messages({VM_ADJUSTPOSITION, VM_VALIDBITS, VM_MOVE, VM_POSITIONCHANGED, VM_SIZE, VM_SHOW}),
        want);
    EXPECT_EQ(V(VuLookupHandle(c)->screen.left), 25);  // children follow
    EXPECT_EQ(V(VuLookupHandle(plain)->screen.left), 40);
    // VM_SIZE carries the old and new sizes.
    for (auto& t : TraceLog())
        if (t.msg == VM_SIZE) {
            EXPECT_EQ(t.p1, (40u << 16) | 50u);
            EXPECT_EQ(t.p2, (40u << 16) | 60u);
        }

    TraceLog().clear();
    ASSERT_EQ(VuShowWindow(w, 0), 1);
    want = {{w, VM_ADJUSTPOSITION, 0, 0}, {w, VM_POSITIONCHANGED, 0, 0}, {w, VM_SHOW, 0, 0}};
    EXPECT_EQ(Messages({VM_ADJUSTPOSITION, VM_VALIDBITS, VM_MOVE, VM_POSITIONCHANGED, VM_SHOW}),
              want);
    // The old state in VM_POSITIONCHANGED: visible before (11).
    EXPECT_FALSE(V(VuLookupHandle(w)->state & VU_STATE_SHOWING));
    TraceLog().clear();
    // Nothing to do: hiding a hidden window asks but tells nothing.
    ASSERT_EQ(VuShowWindow(w, 0), 1);
    EXPECT_EQ(Messages({VM_POSITIONCHANGED, VM_SHOW}), std::vector<Trace>{});
    // No adjustment message with 0x40.
    TraceLog().clear();
    VuSetWindowPos(w, 0, 0, 0, 0, 0, VU_POS_SHOW | VU_POS_NOADJUST);
    EXPECT_EQ(Messages({VM_ADJUSTPOSITION}), std::vector<Trace>{});
    EXPECT_EQ(Messages({VM_SHOW}).size(), 1u);
}

// Frame windows are also asked with VM_FRAMEPOSITIONING, and its answer
// joins the adjustment answer that VM_POSITIONCHANGED carries in p2.
TEST(Positioning, FramesAreAskedTooAndTheirAnswerIsPassedOn) {
    PosSpine s;
    static PositionRec applied, old;
    VuRegisterClass(
        &s.anchor, VuClassName("Frm"),
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            TraceLog().push_back({w, m, p1, p2});
            if (m == VM_FRAMEPOSITIONING) return 0x40;
            if (m == VM_POSITIONCHANGED) {
                applied = ((const PositionRec*)(uintptr_t)p1)[0];
                old = ((const PositionRec*)(uintptr_t)p1)[1];
            }
            return VuDefWindowProc(w, m, p1, p2);
        },
        VU_CLASS_FRAME, 128);
    VuHandle f = s.Of("Frm", 1, 10, 10, 50, 50);
    VuSetWindowPos(f, 0, 20, 10, 0, 0, VU_POS_MOVE);
    std::vector<Trace> want = {{f, VM_ADJUSTPOSITION, 0, 0},
                               {f, VM_FRAMEPOSITIONING, 0, 0},
                               {f, VM_POSITIONCHANGED, 0, 0}};
    EXPECT_EQ(Messages({VM_ADJUSTPOSITION, VM_FRAMEPOSITIONING, VM_POSITIONCHANGED}), want);
    for (auto& t : TraceLog()) {
        if (t.msg == VM_FRAMEPOSITIONING) {
            EXPECT_NE(t.p2, 0u);  // the pass
        }
        if (t.msg == VM_POSITIONCHANGED) {
            EXPECT_EQ(t.p2, 0x40u);
        }
    }
    EXPECT_EQ(applied.flags, (uint32_t)VU_POS_MOVE);
    EXPECT_EQ(applied.x, 20);
    EXPECT_EQ(old.flags, 11u);  // visible before
    EXPECT_EQ(old.x, 10);
    EXPECT_EQ(old.cx, 50);
    EXPECT_EQ(old.insertBehind, (uint32_t)VU_HWND_TOP);
    EXPECT_EQ(old.window, f);
}

TEST(Positioning, CallsRefuseBadArguments) {
    PosSpine s;
    VuHandle a = s.Of("Rec", 1, 0, 0, 10, 10);
    VuHandle b = s.Of("Rec", 2, 0, 0, 10, 10);
    EXPECT_EQ(VuSetWindowPos(a, 0, 5, 5, 0, 0, 0x10000 | VU_POS_MOVE), 0);
    EXPECT_EQ(VuSetWindowPos(a, 0, 40000, 5, 0, 0, VU_POS_MOVE), 0);
    EXPECT_EQ(VuSetWindowPos(a, 0, 5, -32769, 0, 0, VU_POS_MOVE), 0);
    EXPECT_EQ(VuSetWindowPos(0x80000FFFu, 0, 5, 5, 0, 0, VU_POS_MOVE), 0);
    PositionRec two[2] = {{VU_POS_MOVE, 0, 0, 7, 7, 0, a, {0, 0}},
                          {VU_POS_MOVE, 0, 0, 7, 7, 0, b, {0, 0}}};
    EXPECT_EQ(VuSetMultWindowPos(&s.anchor, two, 2), 0);  // two parents
    EXPECT_EQ(V(VuLookupHandle(a)->x), 0);
    EXPECT_EQ(VuSetMultWindowPos(&s.anchor, two, 0x10000), 1);  // count taken as 16 bits: none
    // z-order behind a window of another parent
    EXPECT_EQ(VuSetWindowPos(a, b, 0, 0, 0, 0, VU_POS_ZORDER), 0);
    EXPECT_EQ(VuSetWindowPos(a, 0, 3, 4, 0, 0, VU_POS_MOVE), 1);
    EXPECT_EQ(V(VuLookupHandle(a)->x), 3);
}

TEST(Positioning, Queries) {
    PosSpine s;
    VuHandle a = s.Of("Rec", 1, 1, 2, 30, 40);
    VuHandle b = s.Of("Rec", 1, 0, 0, 10, 10, VU_STYLE_CLIPSIBLINGS);
    PositionRec r;
    ASSERT_EQ(VuQueryWindowPos(b, &r), 1);
    EXPECT_EQ(r.flags, 23u);
    EXPECT_EQ(r.insertBehind, (uint32_t)VU_HWND_TOP);
    ASSERT_EQ(VuQueryWindowPos(a, &r), 1);
    EXPECT_EQ(r.flags, 15u);
    EXPECT_EQ(r.insertBehind, b);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.cy, 40);
    Rect q;
    ASSERT_EQ(VuQueryWindowRect(a, &q), 1);
    EXPECT_TRUE(Eq(q, Rect{0, 0, 30, 40}));
    Point p[1] = {{3, 4}};
    VuMapWindowPoints(a, 0, p, 1);
    EXPECT_EQ(p[0].x, 4);
    EXPECT_EQ(p[0].y, 6);
    EXPECT_EQ(VuSetVisibleFlag(b, 1), 1);
    EXPECT_EQ(VuIsWindowVisible(b), 1);
    EXPECT_FALSE(V(VuLookupHandle(b)->state & VU_STATE_SHOWING));  // the flag alone
    EXPECT_EQ(VuQueryWindowPos(0x80000FFFu, &r), 0);
}

// A pure move keeps all pixels: they are copied, and only the strip of the
// parent that was uncovered and the strip of the window that was off the
// screen before are invalidated.
TEST(Positioning, MoveCopiesPixelsAndExposesStrips) {
    PosSpine s;
    VuHandle w = s.Of("Rec", 1, -10, 20, 50, 40);
    g_test_display.calls.clear();
    ASSERT_EQ(VuSetWindowPos(w, 0, 0, 20, 0, 0, VU_POS_MOVE), 1);
    EXPECT_GE(g_test_display.Count(7), 1);
    EXPECT_EQ(V(g_vu.desktop->updateRegion), nullptr);  // it covers all it covered
    Rect got = Box(VuLookupHandle(w)->updateRegion);
    EXPECT_TRUE(Eq(got, Rect{0, 20, 10, 60}))
        << got.left << "," << got.bottom << "-" << got.right << "," << got.top;
    BareSpine::Validate(g_vu.desktop);
    g_test_display.calls.clear();
    ASSERT_EQ(VuSetWindowPos(w, 0, 10, 20, 0, 0, VU_POS_MOVE), 1);
    EXPECT_GE(g_test_display.Count(7), 1);
    EXPECT_TRUE(Eq(Box(g_vu.desktop->updateRegion), Rect{0, 20, 10, 60}));
    EXPECT_EQ(V(VuLookupHandle(w)->updateRegion), nullptr);
}

TEST(Positioning, EnlargingKeepsTheTopAndExposesTheBottom) {
    PosSpine s;
    VuHandle w = s.Of("Rec", 1, 10, 20, 50, 40);
    ASSERT_EQ(VuSetWindowPos(w, 0, 10, 10, 50, 50, VU_POS_MOVE | VU_POS_SIZE), 1);
    EXPECT_TRUE(Eq(Box(VuLookupHandle(w)->updateRegion), Rect{10, 10, 60, 20}));
    EXPECT_EQ(V(g_vu.desktop->updateRegion), nullptr);
    // A class that redraws on size changes is invalid as a whole.
    VuHandle r = s.Of("Redraw", 1, 100, 20, 40, 40);
    ASSERT_EQ(VuSetWindowPos(r, 0, 0, 0, 40, 50, VU_POS_SIZE), 1);
    EXPECT_TRUE(Eq(Box(VuLookupHandle(r)->updateRegion), Rect{100, 20, 140, 70}));
}

TEST(Positioning, HidingFreesTheSubtreesUpdateRegions) {
    PosSpine s;
    VuHandle w = s.Of("Rec", 1, 10, 10, 50, 50);
    VuHandle c = s.Of("Rec", w, 5, 5, 10, 10);
    VuInvalidateRect(w, nullptr, 1);
    ASSERT_NE(V(VuLookupHandle(c)->updateRegion), nullptr);
    VuShowWindow(w, 0);
    EXPECT_EQ(V(VuLookupHandle(w)->updateRegion), nullptr);
    EXPECT_EQ(V(VuLookupHandle(c)->updateRegion), nullptr);
    EXPECT_NE(V(g_vu.desktop->updateRegion), nullptr);  // what it covered
}

TEST(Positioning, BottomAgainAfterARealChangeKeepsTheList) {
    PosSpine s;
    VuHandle a = s.Of("Rec", 1, 0, 0, 5, 5);
    VuHandle b = s.Of("Rec", 1, 0, 0, 5, 5);
    VuHandle c = s.Of("Rec", 1, 0, 0, 5, 5);  // z-order c b a
    PositionRec recs[2] = {{VU_POS_ZORDER, 0, 0, 0, 0, VU_HWND_TOP, a, {0, 0}},
                           {VU_POS_ZORDER, 0, 0, 0, 0, VU_HWND_BOTTOM, b, {0, 0}}};
    ASSERT_EQ(VuSetMultWindowPos(&s.anchor, recs, 2), 1);  // a c b
    EXPECT_EQ(VuQueryWindow(1, VU_QW_TOP), a);
    EXPECT_EQ(VuQueryWindow(a, VU_QW_NEXT), c);
    EXPECT_EQ(VuQueryWindow(c, VU_QW_NEXT), b);
    EXPECT_EQ(VuQueryWindow(b, VU_QW_NEXT), 0u);
    recs[0] = {VU_POS_ZORDER, 0, 0, 0, 0, VU_HWND_TOP, c, {0, 0}};
    recs[1] = {VU_POS_ZORDER, 0, 0, 0, 0, VU_HWND_BOTTOM, b, {0, 0}};  // already there
    ASSERT_EQ(VuSetMultWindowPos(&s.anchor, recs, 2), 1);              // c a b
    EXPECT_EQ(VuQueryWindow(1, VU_QW_TOP), c);
    EXPECT_EQ(VuQueryWindow(c, VU_QW_NEXT), a);
    EXPECT_EQ(VuQueryWindow(a, VU_QW_NEXT), b);
    EXPECT_EQ(VuQueryWindow(b, VU_QW_NEXT), 0u);
}

// ---- painting ----

TEST(Painting, InvalidationAndVisibleRegions) {
    PosSpine s;
    VuHandle p = s.Of("Rec", 1, 10, 10, 80, 80, kStd | VU_STYLE_CLIPCHILDREN);
    VuHandle c = s.Of("Rec", p, 10, 10, 20, 20);
    // Children included: the parent's update region leaves the child out.
    VuInvalidateRect(p, nullptr, 1);
    Region* u = (Region*)VuLookupHandle(p)->updateRegion;
    ASSERT_NE(u, nullptr);
    Region* child = GfxNewRegion(1, &VuLookupHandle(c)->screen, 0);
    Region* both = GfxNewRegion(0, nullptr, 0);
    EXPECT_EQ(GfxCombineRegion(both, u, child, CRGN_AND), (uint32_t)RGN_EMPTY);
    EXPECT_TRUE(Eq(Box(VuLookupHandle(c)->updateRegion), Rect{20, 20, 40, 40}));
    GfxFreeRegion(&child, 0);
    GfxFreeRegion(&both, 0);

    // A hidden window, or one whose parent is hidden, drops its update
    // region when its visible region is computed.
    VuSetVisibleFlag(p, 0);
    Region* r = GfxNewRegion(0, nullptr, 0);
    EXPECT_EQ(VuStdVisibleRegion(VuLookupHandle(c), r), 0);
    EXPECT_EQ(V(VuLookupHandle(c)->updateRegion), nullptr);
    GfxFreeRegion(&r, 0);
    VuSetVisibleFlag(p, 1);

    // Painting twice without invalidation: the second clip is empty.
    Rect box;
    PresSpace* ps = VuBeginPaint(p, nullptr, &box);
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(VuRectIsEmpty(&box));
    VuEndPaint(ps);
    ps = VuBeginPaint(p, nullptr, &box);
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(VuRectIsEmpty(&box));
    EXPECT_EQ(GfxRegionComplexity(ps->clip), (uint32_t)RGN_EMPTY);
    VuEndPaint(ps);
    EXPECT_EQ(VuQueryUpdateRect(p, &box), 0);
    EXPECT_EQ(VuEndPaint(nullptr), 0);

    // A cached presentation space clips to the visible region and goes
    // with its window.
    PresSpace* cached = VuGetPresSpace(p);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(V(cached->owner), VuLookupHandle(p));
    EXPECT_NE(GfxRegionComplexity(cached->visible), (uint32_t)RGN_EMPTY);
    VuDestroyWindow(p);
    EXPECT_EQ(GfxValidatePresSpace(cached), nullptr);
    EXPECT_EQ(VuReleasePresSpace(cached), 0);
}

TEST(Painting, ScrollEdgeCases) {
    PosSpine s;
    VuHandle w = s.Of("Rec", 1, 10, 10, 80, 60);
    Region* upd = GfxNewRegion(1, &VuLookupHandle(w)->screen, 0);
    Rect ur = {1, 1, 2, 2};
    EXPECT_EQ(VuScrollWindow(w, 0, 0, nullptr, nullptr, upd, &ur, 2), 1);
    EXPECT_EQ(GfxRegionComplexity(upd), (uint32_t)RGN_EMPTY);
    EXPECT_TRUE(VuRectIsEmpty(&ur));
    // A sibling above covers the top right corner: that part is exposed,
    // not copied.
    s.Of("Rec", 1, 60, 50, 40, 40);
    g_test_display.calls.clear();
    EXPECT_EQ(VuScrollWindow(w, 0, -10, nullptr, nullptr, upd, &ur, 0), 3);
    Region* corner = GfxNewRegion(0, nullptr, 0);
    Rect c = {50, 30, 80, 40};  // below the sibling, window coordinates
    Region* cr = GfxNewRegion(1, &c, 0);
    EXPECT_EQ(GfxCombineRegion(corner, upd, cr, CRGN_AND), (uint32_t)RGN_RECT);
    GfxFreeRegion(&corner, 0);
    GfxFreeRegion(&cr, 0);
    // The strip scrolled in at the top, and below the corner.
    EXPECT_TRUE(Eq(ur, Rect{0, 30, 80, 60}));
    Rect sibling = {60, 50, 100, 90};
    for (auto& call : g_test_display.calls)
        if (call.slot == 7) {
            Rect src = {call.req.source_x, call.req.source_y, call.req.source_x + call.req.width,
                        call.req.source_y + call.req.height};
            EXPECT_FALSE(VuRectsOverlap(&src, &sibling));  // never from the sibling's pixels
        }
    GfxFreeRegion(&upd, 0);
}

// A synchronous-paint control paints at once, except while an ancestor that
// paints over its children still has to paint first.
TEST(Painting, SynchronousPaint) {
    PosSpine s;
    VuHandle p = s.Of("Rec", 1, 10, 10, 80, 80, kStd);
    VuHandle c = s.Of("Rec", p, 10, 10, 20, 20, kStd | VU_STYLE_SYNCPAINT);
    VuInvalidateRect(c, nullptr, 0);
    EXPECT_EQ(Messages({VM_PAINT}), (std::vector<Trace>{{c, VM_PAINT, 0, 0}}));
    TraceLog().clear();
    Rect part = {0, 0, 5, 5};
    VuInvalidateRect(p, &part, 0);
    VuInvalidateRect(c, nullptr, 0);
    EXPECT_EQ(Messages({VM_PAINT}), std::vector<Trace>{});
    EXPECT_NE(V(VuLookupHandle(c)->updateRegion), nullptr);
}
