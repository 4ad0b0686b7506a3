// The window tree, the handle table and class registration, checked as
// message traces and tree shapes.
#include <gtest/gtest.h>

#include "vu_test_spine.h"
#include "vu_test_value.h"

using Window = ::testing::Test;

static std::vector<Trace> Only(uint32_t msg) {
    std::vector<Trace> out;
    for (auto& t : TraceLog())
        if (t.msg == msg) out.push_back(t);
    return out;
}

TEST(Window, RootsHaveTheirHandles) {
    BareSpine s;
    EXPECT_EQ(V(g_vu.objectWindow->handle), 0x80000002u);
    EXPECT_EQ(V(g_vu.desktop->handle), 0x80000001u);
    EXPECT_EQ(VuLookupHandle(2), g_vu.objectWindow);
    EXPECT_EQ(VuLookupHandle(1), g_vu.desktop);
    EXPECT_EQ((uintptr_t)VuLookupHandle(3), 3u);
    EXPECT_EQ((uintptr_t)VuLookupHandle(4), 4u);
    EXPECT_EQ(VuLookupHandle(0), nullptr);
    EXPECT_EQ(VuIsWindow(&s.anchor, 3), 0);
    EXPECT_EQ(VuIsWindow(&s.anchor, 1), 0);  // plain small values are not handles
    EXPECT_EQ(VuIsWindow(&s.anchor, 0x80000001u), 1);
    // Markers refused as windows.
    EXPECT_EQ(VuDestroyWindow(3), 0);
    EXPECT_EQ(VuSetOwner(4, 1), 0);
    EXPECT_EQ(s.Make(3, 0, 0, 1, 1), 0u);
}

TEST(Window, CreationSendsCreateThenAdjustPosition) {
    BareSpine s;
    static CreateParams seen;
    static PositionRec adj;
    VuRegisterClass(
        &s.anchor, VuClassName("Peek"),
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            TraceLog().push_back({w, m, p1, 0});
            if (m == VM_CREATE) seen = *(CreateParams*)(uintptr_t)p2;
            if (m == VM_ADJUSTPOSITION && TraceLog().size() == 2)
                adj = *(PositionRec*)(uintptr_t)p1;
            return VuDefWindowProc(w, m, p1, p2);
        },
        0x00120000, 0);
    int ctl = 0;
    VuHandle h = VuCreateWindow(1, VuClassName("Peek"), "t", VU_STYLE_VISIBLE | 5, 10, 20, 30, 40,
                                0, VU_HWND_TOP, 0x12345, &ctl, 0);
    ASSERT_NE(h, 0u);
    // Then it is shown: the positioning pass asks and tells it.
    ASSERT_EQ(TraceLog().size(), 5u);
    std::vector<Trace> want = {{h, VM_CREATE, (uint32_t)(uintptr_t)&ctl, 0},
                               {h, VM_ADJUSTPOSITION, TraceLog()[1].p1, 0},
                               {h, VM_ADJUSTPOSITION, TraceLog()[2].p1, 0},
                               {h, VM_POSITIONCHANGED, TraceLog()[3].p1, 0},
                               {h, VM_SHOW, 1, 0}};
    EXPECT_EQ(TraceLog(), want);
    EXPECT_EQ(seen.x, 10);
    EXPECT_EQ(seen.cy, 40);
    EXPECT_EQ(seen.style, VU_STYLE_VISIBLE | 5);
    EXPECT_EQ(seen.id, 0x12345u);
    EXPECT_EQ(seen.parent, 1u);
    EXPECT_EQ(adj.flags, 0x4Fu);
    EXPECT_EQ(adj.window, h);
    WindowRec* w = VuLookupHandle(h);
    EXPECT_EQ(V(w->id), 0x2345);  // truncated to 16 bits
    EXPECT_EQ(V(w->style), VU_STYLE_VISIBLE | 0x00120005u);
    EXPECT_TRUE(V(w->state & VU_STATE_SHOWING));
    EXPECT_EQ(V(w->screen.left), 10);
    EXPECT_EQ(V(w->screen.top), 60);
    EXPECT_EQ(V(w->queue), s.app);

    // Hidden windows are asked with 0x47.
    TraceLog().clear();  // the first request is caught again
    VuHandle hidden =
        VuCreateWindow(1, VuClassName("Peek"), "", 0, 0, 0, 1, 1, 0, VU_HWND_TOP, 0, 0, 0);
    ASSERT_NE(hidden, 0u);
    EXPECT_EQ(adj.flags, 0x47u);
}

TEST(Window, RefusedCreateSendsNoDestroy) {
    BareSpine s;
    static VuHandle refused;
    VuRegisterClass(
        &s.anchor, VuClassName("No"),
        [](VuHandle w, uint32_t m, uint32_t, uint32_t) -> int32_t {
            TraceLog().push_back({w, m, 0, 0});
            if (m == VM_CREATE) {
                refused = w;
                return 1;
            }
            return 0;
        },
        0, 0);
    EXPECT_EQ(VuCreateWindow(1, VuClassName("No"), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, 0, 0), 0u);
    std::vector<Trace> want = {{refused, VM_CREATE, 0, 0}};
    EXPECT_EQ(TraceLog(), want);
    EXPECT_EQ(VuLookupHandle(refused), nullptr);
    EXPECT_EQ(V(g_vu.desktop->topChild), nullptr);
}

TEST(Window, InsertBehindOrdersSiblings) {
    BareSpine s;
    VuHandle a = s.Make(1, 0, 0, 10, 10);
    VuHandle b = s.Make(1, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, VU_HWND_TOP);     // b a
    VuHandle c = s.Make(1, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, VU_HWND_BOTTOM);  // b a c
    VuHandle d = s.Make(1, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, b);               // b d a c
    EXPECT_EQ(VuQueryWindow(1, VU_QW_TOP), b);
    EXPECT_EQ(VuQueryWindow(b, VU_QW_NEXT), d);
    EXPECT_EQ(VuQueryWindow(d, VU_QW_NEXT), a);
    EXPECT_EQ(VuQueryWindow(a, VU_QW_NEXT), c);
    EXPECT_EQ(VuQueryWindow(c, VU_QW_NEXT), 0u);
    EXPECT_EQ(VuQueryWindow(1, VU_QW_BOTTOM), c);
    EXPECT_EQ(VuQueryWindow(a, VU_QW_PREV), d);
    EXPECT_EQ(VuQueryWindow(b, VU_QW_PREV), 0u);
    EXPECT_EQ(VuQueryWindow(a, VU_QW_BOTTOM), 0u);
    EXPECT_EQ(VuQueryWindow(a, VU_QW_PARENT), V(g_vu.desktop->handle));
    // A sibling of another parent is refused as insert-behind.
    VuHandle inner = s.Make(a, 0, 0, 1, 1);
    EXPECT_EQ(s.Make(1, 0, 0, 1, 1, VU_STYLE_VISIBLE, 0, inner), 0u);
    EXPECT_EQ(s.Make(a, 0, 0, 1, 1, VU_STYLE_VISIBLE, 0, b), 0u);
}

TEST(Window, DestroyTellsParentsFirstThenFreesAll) {
    BareSpine s;
    VuHandle p = s.Make(1, 0, 0, 100, 100);
    VuHandle c1 = s.Make(p, 0, 0, 10, 10);
    VuHandle c2 = s.Make(p, 0, 0, 10, 10);  // c2 is the top child
    VuHandle g = s.Make(c1, 0, 0, 1, 1);
    static std::vector<int> alive;
    alive.clear();
    static VuHandle all[4];
    all[0] = p, all[1] = c1, all[2] = c2, all[3] = g;
    VuSubclassWindow(p, [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
        if (m == VM_DESTROY)
            for (VuHandle h : all) alive.push_back(VuIsWindow(nullptr, h));
        return RecordingProc(w, m, p1, p2);
    });
    TraceLog().clear();
    EXPECT_EQ(VuDestroyWindow(p), 1);
    std::vector<Trace> want = {{p, VM_DESTROY, 0, 0},
                               {c2, VM_DESTROY, 0, 0},
                               {c1, VM_DESTROY, 0, 0},
                               {g, VM_DESTROY, 0, 0}};
    EXPECT_EQ(Only(VM_DESTROY), want);
    EXPECT_EQ(alive, (std::vector<int>{1, 1, 1, 1}));
    for (VuHandle h : all) EXPECT_EQ(VuLookupHandle(h), nullptr);
    EXPECT_EQ(V(g_vu.desktop->topChild), nullptr);
    EXPECT_EQ(VuDestroyWindow(p), 0);
}

TEST(Window, DestroyFromInsideDestroyIsSafe) {
    BareSpine s;
    static VuHandle child;
    VuHandle p = s.Make(1, 0, 0, 100, 100);
    child = s.Make(p, 0, 0, 10, 10);
    VuSubclassWindow(p, [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
        if (m == VM_DESTROY) {
            VuDestroyWindow(child);
            VuDestroyWindow(w);
        }
        return RecordingProc(w, m, p1, p2);
    });
    TraceLog().clear();
    EXPECT_EQ(VuDestroyWindow(p), 1);
    EXPECT_EQ(Only(VM_DESTROY).size(), 2u);
    EXPECT_EQ(VuLookupHandle(child), nullptr);
}

TEST(Window, FreedHandlesWaitBeforeReuse) {
    BareSpine s;
    // 273 windows released in creation order: the first one's slot may only
    // come back once the delayed list has overflowed.
    std::vector<VuHandle> hs;
    for (int i = 0; i < 273; i++) hs.push_back(s.Make(1, 0, 0, 1, 1, 0));
    VuHandle first = hs[0];
    for (int i = 0; i < 257; i++) VuDestroyWindow(hs[i]);
    EXPECT_EQ(VuLookupHandle(first), nullptr);
    VuHandle fresh = s.Make(1, 0, 0, 1, 1, 0);  // 256 releases after `first`: still new
    EXPECT_GT(fresh & 0x7FFFFFFF, hs.back() & 0x7FFFFFFF);
    for (int i = 257; i < 272; i++) VuDestroyWindow(hs[i]);
    EXPECT_GT(s.Make(1, 0, 0, 1, 1, 0) & 0x7FFFFFFF, fresh & 0x7FFFFFFF);
    VuDestroyWindow(hs[272]);  // 273rd release: the oldest 16 become reusable
    VuHandle again = s.Make(1, 0, 0, 1, 1, 0);
    EXPECT_EQ(again, first);  // no generation count: the old value names the new window
    EXPECT_EQ(VuLookupHandle(first), VuLookupHandle(again));
    EXPECT_EQ(s.Make(1, 0, 0, 1, 1, 0), hs[1]);  // lowest slot first
}

TEST(Window, HandleTableHolds4087Windows) {
    BareSpine s;
    int made = 0;
    VuHandle last = 0;
    for (;;) {
        VuHandle h = s.Make(2, 0, 0, 0, 0, 0);
        if (!h) break;
        last = h;
        made++;
    }
    EXPECT_EQ(made, 4092 - 5);  // slots 0 to 4 are reserved
    EXPECT_EQ(last, 0x80000000u | 4091);
    VuDestroyWindow(last);
    EXPECT_EQ(s.Make(2, 0, 0, 0, 0, 0), 0u);  // the freed slot is still waiting
}

TEST(Window, ClassesRegisterAndAnswer) {
    BareSpine s;
    auto procA = [](VuHandle, uint32_t m, uint32_t, uint32_t) -> int32_t { return m ? 0 : 0xA; };
    auto procB = [](VuHandle, uint32_t m, uint32_t, uint32_t) -> int32_t { return m ? 0 : 0xB; };
    char name[] = "Twice";
    EXPECT_EQ(VuRegisterClass(&s.anchor, VuClassName(name), procA, 0x10000, 4), 1);
    name[0] = 'X';  // the name was copied
    EXPECT_EQ(VuRegisterClass(&s.anchor, VuClassName("Twice"), procB, 0, 0), 1);
    EXPECT_EQ(VuRegisterClass(nullptr, VuClassName("None"), procB, 0, 0), 0);
    EXPECT_EQ(VuRegisterClass(&s.anchor, VuClassId(5), procB, 0, 0), 1);
    ClassInfo ci{};
    EXPECT_EQ(VuQueryClassInfo(&s.anchor, VuClassName("Twice"), &ci), 1);
    EXPECT_EQ(ci.proc(0, 0, 0, 0), 0xA);  // the earlier one wins
    EXPECT_EQ(ci.dataBytes, 4);
    EXPECT_EQ(VuQueryClassInfo(&s.anchor, VuClassName("#5"), &ci), 1);
    EXPECT_EQ(ci.proc(0, 0, 0, 0), 0xB);
    EXPECT_EQ(VuQueryClassInfo(&s.anchor, VuClassName("twice"), &ci), 0);  // case matters
    EXPECT_EQ(VuQueryClassInfo(&s.anchor, VuClassId(6), &ci), 0);

    VuHandle w = VuCreateWindow(1, VuClassName("#5"), "", 0, 0, 0, 1, 1, 0, VU_HWND_TOP, 0, 0, 0);
    ASSERT_NE(w, 0u);
    char buf[16];
    EXPECT_EQ(VuQueryClassName(w, sizeof buf, buf), 2);
    EXPECT_STREQ(buf, "#5");
    VuHandle t =
        VuCreateWindow(1, VuClassName("Twice"), "", 0, 0, 0, 1, 1, 0, VU_HWND_TOP, 0, 0, 0);
    EXPECT_EQ(VuQueryClassName(t, 4, buf), 3);
    EXPECT_STREQ(buf, "Twi");
    EXPECT_EQ(VuQueryClassName(1, sizeof buf, buf), 6);
    EXPECT_STREQ(buf, "#32766");
    EXPECT_EQ(V(VuLookupHandle(t)->style & 0xFFFF0000u), 0x00010000u);  // class bits ORed in
}

TEST(Window, TreeQueries) {
    BareSpine s;
    VuHandle a = s.Make(1, 0, 0, 50, 50);
    VuHandle b = s.Make(1, 0, 0, 50, 50);
    VuHandle a1 = s.Make(a, 0, 0, 5, 5, VU_STYLE_VISIBLE, 7);
    VuHandle a2 = s.Make(a, 0, 0, 5, 5, VU_STYLE_VISIBLE, 9);
    VuHandle a3 = s.Make(a, 0, 0, 5, 5, VU_STYLE_VISIBLE, 7, VU_HWND_BOTTOM);
    EXPECT_EQ(VuIsChild(a1, a), 1);
    EXPECT_EQ(VuIsChild(a1, a1), 1);
    EXPECT_EQ(VuIsChild(a1, b), 0);
    EXPECT_EQ(VuWindowFromId(a, 7), a1);  // first in z-order from the top
    EXPECT_EQ(VuWindowFromId(a, 0x10009), a2);
    EXPECT_EQ(VuWindowFromId(a, 8), 0u);
    VuHandle ids[5];
    EXPECT_EQ(VuCollectChildrenById(a, ids, 6, 9), 2);
    EXPECT_EQ(ids[0], 0u);
    EXPECT_EQ(ids[1], a3);  // the one lower in z-order wins
    EXPECT_EQ(ids[3], a2);
    EXPECT_EQ(ids[4], 0u);

    // Owners: b owns a1; a1's owner sibling at the desktop level is b.
    EXPECT_EQ(VuSetOwner(a1, b), 1);
    EXPECT_EQ(VuQueryWindow(a1, VU_QW_OWNER), b);
    VuHandle c = s.Make(1, 0, 0, 5, 5, VU_STYLE_VISIBLE, 0, VU_HWND_TOP, a1);
    EXPECT_EQ(VuQueryOwnerSibling(c), a);    // through a1's parent
    EXPECT_EQ(VuQueryOwnerSibling(a1), 0u);  // b is not at a1's level
    EXPECT_EQ(VuFindOwnedWindow(0, a, 1), c);
    EXPECT_EQ(VuFindOwnedWindow(c, a, 1), 0u);
    EXPECT_EQ(VuIsRelatedWindow(c, a), 1);  // a on the parent chain of c's owner
    EXPECT_EQ(VuIsRelatedWindow(c, b), 1);  // a1's owner is b
    EXPECT_EQ(VuIsRelatedWindow(a, b), 0);
    // A destroyed owner leaves no dangling owner behind.
    VuDestroyWindow(b);
    EXPECT_EQ(VuQueryWindow(a1, VU_QW_OWNER), 0u);
    EXPECT_EQ(VuIsRelatedWindow(c, a), 1);
}

// Owners can be set into a ring (a owns b, b owns a); walking the owner
// chain must still end, and still find what lies on the ring.
TEST(Window, OwnerRingEndsTheRelatedWalk) {
    BareSpine s;
    VuHandle a = s.Make(1, 0, 0, 5, 5);
    VuHandle b = s.Make(1, 0, 0, 5, 5);
    VuHandle c = s.Make(1, 0, 0, 5, 5);
    VuHandle kid = s.Make(c, 0, 0, 2, 2);
    VuHandle other = s.Make(1, 0, 0, 5, 5);
    ASSERT_EQ(VuSetOwner(a, b), 1);
    ASSERT_EQ(VuSetOwner(b, a), 1);
    EXPECT_EQ(VuIsRelatedWindow(a, b), 1);
    EXPECT_EQ(VuIsRelatedWindow(b, a), 1);
    EXPECT_EQ(VuIsRelatedWindow(a, other), 0);
    EXPECT_EQ(VuIsRelatedWindow(a, kid), 0);
    // A ring of three, entered from a window that hangs off it.
    ASSERT_EQ(VuSetOwner(b, c), 1);
    ASSERT_EQ(VuSetOwner(c, a), 1);
    ASSERT_EQ(VuSetOwner(kid, b), 1);
    EXPECT_EQ(VuIsRelatedWindow(kid, a), 1);
    EXPECT_EQ(VuIsRelatedWindow(kid, 1), 1);  // the desktop is on every chain here
    EXPECT_EQ(VuIsRelatedWindow(a, other), 0);
    EXPECT_EQ(VuIsRelatedWindow(kid, other), 0);
}

TEST(Window, ShowingFollowsAncestors) {
    BareSpine s;
    VuHandle hidden = s.Make(1, 0, 0, 50, 50, 0);
    VuHandle child = s.Make(hidden, 0, 0, 5, 5);
    WindowRec* c = VuLookupHandle(child);
    EXPECT_TRUE(V(c->style & VU_STYLE_VISIBLE));  // visible bit set directly
    EXPECT_FALSE(V(c->state & VU_STATE_SHOWING));
    VuShowRec(VuLookupHandle(hidden), 1);
    EXPECT_TRUE(V(c->state & VU_STATE_SHOWING));
    VuHandle inObject = s.Make(2, 0, 0, 5, 5);
    EXPECT_FALSE(V(VuLookupHandle(inObject)->state & VU_STATE_SHOWING));
}

// Re-parenting keeps the window where it is on the screen, also when the two
// parents' origins differ.
TEST(Window, SetParentConvertsIntoTheNewParent) {
    BareSpine s;
    VuHandle p1 = s.Make(1, 100, 50, 200, 200);
    VuHandle p2 = s.Make(1, 10, 20, 300, 300);
    VuHandle w = s.Make(p1, 5, 6, 10, 10);
    VuHandle kid = s.Make(w, 1, 1, 2, 2);
    WindowRec* r = VuLookupHandle(w);
    EXPECT_EQ(V(r->screen.left), 105);
    EXPECT_EQ(VuSetParent(w, p2, 0), 1);
    EXPECT_EQ(VuQueryWindow(w, VU_QW_PARENT), p2);
    EXPECT_EQ(VuQueryWindow(p2, VU_QW_TOP), w);
    EXPECT_EQ(V(r->x), 95);
    EXPECT_EQ(V(r->y), 36);
    EXPECT_EQ(V(r->screen.left), 105);
    EXPECT_EQ(V(r->screen.bottom), 56);
    EXPECT_EQ(V(VuLookupHandle(kid)->screen.left), 106);
    EXPECT_TRUE(V(r->style & VU_STYLE_VISIBLE));
    EXPECT_TRUE(V(r->state & VU_STATE_SHOWING));

    // Desktop and object window both sit at 0,0: the position is unchanged.
    VuHandle top = s.Make(1, 33, 44, 10, 10);
    EXPECT_EQ(VuSetParent(top, 2, 1), 1);
    EXPECT_EQ(V(VuLookupHandle(top)->x), 33);
    EXPECT_EQ(V(VuLookupHandle(top)->y), 44);
    EXPECT_FALSE(V(VuLookupHandle(top)->state & VU_STATE_SHOWING));
    EXPECT_EQ(VuSetParent(top, 1, 1), 1);
    EXPECT_EQ(V(VuLookupHandle(top)->x), 33);
    EXPECT_TRUE(V(VuLookupHandle(top)->state & VU_STATE_SHOWING));

    EXPECT_EQ(VuSetParent(w, p2, 0), 1);  // already there
    EXPECT_EQ(VuSetParent(w, 0, 0), 0);
    EXPECT_EQ(VuSetParent(p2, w, 0), 0);  // not into its own subtree
    EXPECT_EQ(VuSetParent(0x80000FFFu, 1, 0), 0);
}

TEST(Window, SnapshotLists) {
    BareSpine s;
    VuRegisterClass(&s.anchor, VuClassName("Frm"), RecordingProc, VU_CLASS_FRAME, 128);
    VuHandle a = s.Make(1, 0, 0, 5, 5);
    VuHandle f =
        VuCreateWindow(1, VuClassName("Frm"), "", 0, 0, 0, 5, 5, 0, VU_HWND_BOTTOM, 0, 0, 0);
    VuHandle a1 = s.Make(a, 0, 0, 1, 1);
    VuHandle a11 = s.Make(a1, 0, 0, 1, 1);
    EXPECT_EQ(V((uint8_t*)VuLookupHandle(f)->data), VuWindowData(VuLookupHandle(f)) + 4);
    auto items = [](WindowList* l) {
        std::vector<VuHandle> v;
        for (WindowRec** p = VuWindowListItems(l); *p != (WindowRec*)1; p++)
            v.push_back(*p ? V((*p)->handle) : 0);
        return v;
    };
    WindowList* all = VuBeginWindowList(VuLookupHandle(a), 1 | 2);
    EXPECT_EQ(items(all), (std::vector<VuHandle>{a, a1, a11, f}));
    WindowList* one = VuBeginWindowList(VuLookupHandle(a), 1 | 2 | 8);  // while the first is live
    EXPECT_EQ(items(one), (std::vector<VuHandle>{a, a1, f}));
    WindowList* frames = VuBeginWindowList(VuLookupHandle(a), 1 | 2 | 4);
    EXPECT_EQ(items(frames), (std::vector<VuHandle>{f}));
    EXPECT_EQ(g_vu.liveLists, frames);
    // Destroying windows while lists are live clears them from every list.
    VuDestroyWindow(a1);
    EXPECT_EQ(items(all), (std::vector<VuHandle>{a, 0, 0, f}));
    EXPECT_EQ(items(one), (std::vector<VuHandle>{a, 0, f}));
    VuDestroyWindow(f);
    EXPECT_EQ(items(frames), (std::vector<VuHandle>{0}));
    VuEndWindowList(one);
    VuEndWindowList(all);
    VuEndWindowList(frames);
    EXPECT_EQ(g_vu.liveLists, nullptr);
    EXPECT_EQ(g_vu.enumBlockInUse, 0);
    // A list longer than the start-up block moves to a larger one.
    for (int i = 0; i < 100; i++) s.Make(2, 0, 0, 0, 0, 0);
    WindowList* big = VuBeginWindowList(g_vu.objectWindow->topChild, 2);
    EXPECT_EQ(items(big).size(), 100u);
    EXPECT_EQ(g_vu.enumBlockInUse, 0);
    VuEndWindowList(big);
}

// Frames in activation order: the ownership forest depth first, in z-order,
// wrapping around; hidden and disabled frames are passed over.
TEST(Window, NextAndPreviousFrame) {
    BareSpine s;
    VuRegisterClass(&s.anchor, VuClassName("F"), RecordingProc, VU_CLASS_FRAME, 128);
    auto frame = [&](VuHandle behind, VuHandle owner, uint32_t style = VU_STYLE_VISIBLE) {
        return VuCreateWindow(1, VuClassName("F"), "", style, 0, 0, 10, 10, owner, behind, 0, 0, 0);
    };
    VuHandle b = frame(VU_HWND_TOP, 0);
    VuHandle a = frame(VU_HWND_TOP, 0);
    VuHandle a1 = frame(VU_HWND_TOP, a);  // z-order: a1 a b
    VuHandle inner = s.Make(a1, 0, 0, 1, 1);
    EXPECT_EQ(VuQueryWindow(a, VU_QW_NEXTFRAME), a1);
    EXPECT_EQ(VuQueryWindow(a1, VU_QW_NEXTFRAME), b);
    EXPECT_EQ(VuQueryWindow(b, VU_QW_NEXTFRAME), a);  // wraps
    EXPECT_EQ(VuQueryWindow(inner, 16), b);           // from its top-level ancestor a1
    EXPECT_EQ(VuQueryWindow(a, VU_QW_PREVFRAME), b);
    EXPECT_EQ(VuQueryWindow(b, 17), a1);
    VuLookupHandle(a1)->style &= ~VU_STYLE_VISIBLE;
    EXPECT_EQ(VuQueryWindow(a, VU_QW_NEXTFRAME), b);
    VuLookupHandle(b)->style |= VU_STYLE_DISABLED;
    EXPECT_EQ(VuQueryWindow(a, VU_QW_NEXTFRAME), 0u);                       // back to itself: none
    EXPECT_EQ(VuActivationNext(VuLookupHandle(a1), 1), VuLookupHandle(a));  // stops at the root
}

TEST(Window, DestroyedRootsLookUpAsNothing) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 5, 5);
    EXPECT_EQ(VuDestroyQueue(g_vu.sysQueue), 1);
    EXPECT_EQ(g_vu.desktop, nullptr);
    EXPECT_EQ(g_vu.objectWindow, nullptr);
    EXPECT_EQ(VuLookupHandle(1), nullptr);
    EXPECT_EQ(VuLookupHandle(2), nullptr);
    EXPECT_EQ(VuLookupHandle(w), nullptr);  // gone with the desktop
    EXPECT_EQ((uintptr_t)VuLookupHandle(3), 3u);
}
