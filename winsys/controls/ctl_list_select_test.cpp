// The list box's interactive half: the three selection models through
// VM_LISTSELECTITEM, clicks and keys, the focus frame on the text cursor,
// add mode, double clicks, drags with auto-scroll on the virtual clock, and
// the subclassed scroll bars.
#include <pc/pc.h>

#include <algorithm>

#include "ctl_list_fixture.h"
#include "vu_mouse_internal.h"

namespace {

struct ListInput : ListFixture {
    void Click(VuHandle h, int32_t item, uint32_t shifts = 0) {
        g_vu.keyboard.lastShift = shifts;
        Send(h, VM_MOUSE1DOWN, Pt(10, RowY(h, item)));
        Send(h, VM_MOUSE1UP, Pt(10, RowY(h, item)));
        g_vu.keyboard.lastShift = 0;
    }
    const TimerRec* Timer(VuHandle h, uint32_t id) {
        for (int i = 0; i < g_vu.timerCount; i++)
            if (g_vu.timers[i].window == VuWindowOf(h) && g_vu.timers[i].id == id)
                return &g_vu.timers[i];
        return nullptr;
    }
    CursorInfo Cursor() {
        CursorInfo ci = {};
        VuQueryCursorInfo(nullptr, &ci);
        return ci;
    }
};

using Ints = std::vector<int32_t>;
using Codes = std::vector<uint32_t>;

}  // namespace

TEST_F(ListInput, SingleSelectionKeepsOneItem) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 6);
    EXPECT_EQ(Send(h, VM_LISTSELECTITEM, 1, 1), 1);
    TraceLog().clear();
    EXPECT_EQ(Send(h, VM_LISTSELECTITEM, 3, 1), 1);
    EXPECT_EQ(Selected(h), Ints{3});
    EXPECT_EQ(Notes(), Codes{LISTN_SELECT});  // the deselection sends none of its own
    EXPECT_EQ(V(Data(h)->cursor), 3);
    EXPECT_EQ(Send(h, VM_LISTQUERYSELECTION, 0xFFFC), 3);  // -4 too: the selected item
    // Deselecting the item leaves no cursored item.
    EXPECT_EQ(Send(h, VM_LISTSELECTITEM, 3, 0), 1);
    EXPECT_EQ(V(Data(h)->cursor), -1);
    EXPECT_EQ(Send(h, VM_LISTQUERYSELECTION, 0xFFFF), -1);
}

TEST_F(ListInput, SingleSelectionOfNoneDeselectsAndScrollsToTheTop) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 20);
    Send(h, VM_LISTSELECTITEM, 12, 1);
    EXPECT_EQ(V(Data(h)->top), 11);  // made visible in the upper middle row
    TraceLog().clear();
    EXPECT_EQ(Send(h, VM_LISTSELECTITEM, 0xFFFF, 0), 1);
    EXPECT_TRUE(Selected(h).empty());
    EXPECT_EQ(V(Data(h)->top), 0);
    EXPECT_EQ(Notes(), (Codes{LISTN_SELECT, LISTN_SCROLL}));
}

TEST_F(ListInput, MultipleSelectionOfNoneDeselectsEverythingSilently) {
    VuHandle h = MakeRows(LIST_MULTIPLESEL, 4);
    AddNumbered(h, 10);
    for (uint32_t i : {1u, 4u, 7u}) Send(h, VM_LISTSELECTITEM, i, 1);
    EXPECT_EQ(Selected(h), (Ints{1, 4, 7}));
    struct Row {
        uint32_t j;
        int32_t answer;
    };
    for (Row r : {Row{0xFFFF, 1}, Row{1, 4}, Row{4, 7}, Row{7, -1}, Row{0, 1}, Row{10, -1},
                  Row{11, -1}, Row{0xFFFE, -1}, Row{0xFFFC, 7}})
        EXPECT_EQ(Send(h, VM_LISTQUERYSELECTION, r.j), r.answer) << r.j;
    TraceLog().clear();
    EXPECT_EQ(Send(h, VM_LISTSELECTITEM, 0xFFFF, 1), 1);
    EXPECT_TRUE(Selected(h).empty());
    EXPECT_TRUE(Notes().empty());
    // Deselecting keeps the cursored item in multiple selection.
    Send(h, VM_LISTSELECTITEM, 2, 1);
    Send(h, VM_LISTSELECTITEM, 2, 0);
    EXPECT_EQ(V(Data(h)->cursor), 2);
}

TEST_F(ListInput, ExtendedClicksMakeRanges) {
    VuHandle h = MakeRows(LIST_EXTENDEDSEL, 8);
    AddNumbered(h, 8);
    Click(h, 2);
    EXPECT_EQ(Selected(h), Ints{2});
    Click(h, 5, VU_KC_SHIFT);
    EXPECT_EQ(Selected(h), (Ints{2, 3, 4, 5}));
    Click(h, 0, VU_KC_SHIFT);
    EXPECT_EQ(Selected(h), (Ints{0, 1, 2}));
    Click(h, 6, VU_KC_CTRL);  // Ctrl adds one item and moves the anchor there
    EXPECT_EQ(Selected(h), (Ints{0, 1, 2, 6}));
    Click(h, 4, VU_KC_SHIFT | VU_KC_CTRL);  // from the new anchor, keeping the rest
    EXPECT_EQ(Selected(h), (Ints{0, 1, 2, 4, 5, 6}));
    Click(h, 1);  // a plain click on a selected item keeps the selection
    EXPECT_EQ(Selected(h), (Ints{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(V(Data(h)->anchor), 1);
    EXPECT_EQ(V(Data(h)->cursor), 1);
    Click(h, 3);  // ... and on one that is not, selects only it
    EXPECT_EQ(Selected(h), Ints{3});
    Click(h, 3, VU_KC_CTRL);
    EXPECT_TRUE(Selected(h).empty());
    // Both style bits: extended.
    VuHandle both = MakeRows(LIST_EXTENDEDSEL | LIST_MULTIPLESEL, 4, 160);
    AddNumbered(both, 4);
    Click(both, 0);
    Click(both, 2, VU_KC_SHIFT);
    EXPECT_EQ(Selected(both), (Ints{0, 1, 2}));
}

TEST_F(ListInput, ClicksInTheOtherModels) {
    VuHandle single = MakeRows(0, 4);
    VuHandle multi = MakeRows(LIST_MULTIPLESEL, 4, 160);
    AddNumbered(single, 4);
    AddNumbered(multi, 4);
    for (int32_t i : {1, 3, 3}) {
        Click(single, i);
        Click(multi, i);
    }
    EXPECT_EQ(Selected(single), Ints{3});
    EXPECT_EQ(Selected(multi), Ints{1});  // 3 toggled on and off again
    // Below the last item and on the border nothing happens.
    VuHandle few = MakeRows(0, 4, 20, 120);
    AddNumbered(few, 2);
    TraceLog().clear();
    Send(few, VM_MOUSE1DOWN, Pt(10, RowY(few, 3)));
    Send(few, VM_MOUSE1DOWN, Pt(0, RowY(few, 0)));
    EXPECT_TRUE(Selected(few).empty());
    EXPECT_TRUE(Notes().empty());
    EXPECT_NE(VuQueryFocus(VU_HWND_DESKTOP), few);
}

TEST_F(ListInput, ArrowsMoveTheCursorFromNone) {
    for (uint32_t style : {0u, (uint32_t)LIST_MULTIPLESEL, (uint32_t)LIST_EXTENDEDSEL}) {
        SCOPED_TRACE(style);
        VuHandle h = MakeRows(style, 4);
        AddNumbered(h, 6);
        EXPECT_EQ(Key(h, VU_VK_DOWN), 1);
        EXPECT_EQ(V(Data(h)->cursor), 1);
        VuDestroyWindow(h);
        h = MakeRows(style, 4);
        AddNumbered(h, 6);
        EXPECT_EQ(Key(h, VU_VK_UP), 1);
        EXPECT_EQ(V(Data(h)->cursor), 0);
        // The multiple model moves only the cursor.
        if (style == LIST_MULTIPLESEL)
            EXPECT_TRUE(Selected(h).empty());
        else
            EXPECT_EQ(Selected(h), Ints{0});
        VuDestroyWindow(h);
    }
}

TEST_F(ListInput, KeysMoveAndScroll) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 20);
    struct Row {
        uint32_t vk, shifts;
        int32_t cursor, top;
    };
    const Row rows[] = {
        {VU_VK_DOWN, 0, 1, 0},
        {VU_VK_DOWN, 0, 2, 0},
        {VU_VK_DOWN, 0, 3, 0},
        {VU_VK_DOWN, 0, 4, 1},
        {VU_VK_PAGEDOWN, 0, 7, 4},
        {VU_VK_F1 + 7, 0, 10, 7},
        {VU_VK_PAGEUP, 0, 7, 7},
        {VU_VK_F1 + 6, 0, 4, 4},
        {VU_VK_END, 0, 19, 16},
        {VU_VK_HOME, 0, 0, 0},
        {VU_VK_DOWN, VU_KC_CTRL, 19, 16},
        {VU_VK_UP, VU_KC_CTRL, 0, 0},
        {VU_VK_UP, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.vk << " to " << r.cursor);
        EXPECT_EQ(Key(h, r.vk, r.shifts), 1);
        EXPECT_EQ(V(Data(h)->cursor), r.cursor);
        EXPECT_EQ(V(Data(h)->top), r.top);
        EXPECT_EQ(Selected(h), Ints{r.cursor});
    }
    // A cursored item scrolled out of sight comes back centred.
    Send(h, VM_LISTSETTOPINDEX, 12);
    Key(h, VU_VK_DOWN);
    EXPECT_EQ(V(Data(h)->cursor), 1);
    EXPECT_EQ(V(Data(h)->top), 0);
    Send(h, VM_LISTSETTOPINDEX, 12);
    Key(h, VU_VK_DOWN);  // item 2 lands in the upper middle row
    Send(h, VM_LISTSETTOPINDEX, 12);
    Key(h, VU_VK_DOWN);
    Send(h, VM_LISTSETTOPINDEX, 12);
    Key(h, VU_VK_DOWN);
    Send(h, VM_LISTSETTOPINDEX, 12);
    Key(h, VU_VK_DOWN);
    EXPECT_EQ(V(Data(h)->cursor), 5);
    EXPECT_EQ(V(Data(h)->top), 4);
}

TEST_F(ListInput, WhatTheKeysAnswer) {
    VuHandle empty = MakeRows(0, 4);
    VuHandle emptyH = MakeRows(LIST_HORZSCROLL, 4, 160);
    struct Row {
        uint32_t vk;
        int32_t plain, horz;
    };
    const Row rows[] = {
        {VU_VK_UP, 1, 1},    {VU_VK_DOWN, 1, 1},   {VU_VK_HOME, 1, 1},   {VU_VK_END, 1, 1},
        {VU_VK_SPACE, 1, 1}, {VU_VK_F1 + 6, 1, 1}, {VU_VK_F1 + 7, 1, 1}, {VU_VK_LEFT, 0, 1},
        {VU_VK_RIGHT, 0, 1}, {VU_VK_PAGEUP, 0, 0}, {VU_VK_TAB, 0, 0},    {VU_VK_INSERT, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Key(empty, r.vk), r.plain) << r.vk;
        EXPECT_EQ(Key(emptyH, r.vk), r.horz) << r.vk;
    }
    // With no items Enter still notifies.
    TraceLog().clear();
    EXPECT_EQ(Key(empty, VU_VK_ENTER), 0);
    EXPECT_EQ(Key(empty, VU_VK_NEWLINE), 0);
    EXPECT_EQ(Notes(), (Codes{LISTN_ENTER, LISTN_ENTER}));

    VuHandle h = MakeRows(0, 4, 20, 120);
    AddNumbered(h, 5);
    Key(h, VU_VK_DOWN);
    TraceLog().clear();
    EXPECT_EQ(Key(h, VU_VK_BACKSPACE, VU_KC_ALT), 1);
    EXPECT_EQ(Key(h, VU_VK_DOWN, VU_KC_ALT), 0);
    EXPECT_EQ(Key(h, VU_VK_LEFT), 0);
    EXPECT_EQ(Key(h, VU_VK_DELETE), 0);
    // A character is swallowed: the list box itself has no type-ahead.
    EXPECT_EQ(Send(h, VM_CHAR, VU_KC_CHAR | 1u << 16, 'I'), 1);
    EXPECT_EQ(Key(h, VU_VK_DOWN, 0, 0x1F), 1);  // a key that also carries a character
    // Key releases and keys during a drag go on to the owner.
    EXPECT_EQ(Send(h, VM_CHAR, VU_KC_VIRTUALKEY | VU_KC_KEYUP, VU_VK_DOWN << 16), 0);
    Data(h)->state |= LIST_ST_TRACKING;
    EXPECT_EQ(Key(h, VU_VK_DOWN), 0);
    Data(h)->state &= ~LIST_ST_TRACKING;
    EXPECT_EQ(V(Data(h)->cursor), 1);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(Key(h, VU_VK_SPACE, 0, ' '), 1);  // Space with its character is a key
}

TEST_F(ListInput, SpaceInEachModel) {
    VuHandle single = MakeRows(0, 4);
    VuHandle multi = MakeRows(LIST_MULTIPLESEL, 4, 120);
    VuHandle ext = MakeRows(LIST_EXTENDEDSEL, 4, 220, 20, 90);
    for (VuHandle h : {single, multi, ext}) {
        AddNumbered(h, 6);
        EXPECT_EQ(Key(h, VU_VK_SPACE), 1);  // no cursored item: item 0
        EXPECT_EQ(Selected(h), Ints{0});
    }
    Key(multi, VU_VK_DOWN);
    Key(multi, VU_VK_DOWN);
    Key(multi, VU_VK_SPACE);
    EXPECT_EQ(Selected(multi), (Ints{0, 2}));
    Key(multi, VU_VK_SPACE);
    EXPECT_EQ(Selected(multi), Ints{0});
    // Extended: the keys move a one-item selection, Shift extends it, and in
    // add mode the cursor moves alone and Space toggles.
    Key(ext, VU_VK_DOWN);
    EXPECT_EQ(Selected(ext), Ints{1});
    Key(ext, VU_VK_DOWN, VU_KC_SHIFT);
    Key(ext, VU_VK_DOWN, VU_KC_SHIFT);
    EXPECT_EQ(Selected(ext), (Ints{1, 2, 3}));
    Key(ext, VU_VK_UP, VU_KC_SHIFT);
    EXPECT_EQ(Selected(ext), (Ints{1, 2}));
    EXPECT_EQ(Key(ext, VU_VK_F1 + 7, VU_KC_SHIFT), 1);
    ASSERT_TRUE(Data(ext)->state & LIST_ST_ADDMODE);
    Key(ext, VU_VK_DOWN);
    Key(ext, VU_VK_DOWN);
    EXPECT_EQ(V(Data(ext)->cursor), 4);
    EXPECT_EQ(Selected(ext), (Ints{1, 2}));
    Key(ext, VU_VK_SPACE);
    EXPECT_EQ(Selected(ext), (Ints{1, 2, 4}));
    Key(ext, VU_VK_ENTER);  // Enter ends add mode
    EXPECT_FALSE(Data(ext)->state & LIST_ST_ADDMODE);
    Key(ext, VU_VK_SPACE, VU_KC_SHIFT);  // from the anchor (4) to the cursored item
    EXPECT_EQ(Selected(ext), Ints{4});
    Key(ext, VU_VK_SPACE);
    EXPECT_EQ(Selected(ext), Ints{4});
}

TEST_F(ListInput, TheFocusFrameFollowsTheCursoredItem) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    TraceLog().clear();
    VuSetFocus(VU_HWND_DESKTOP, h);
    EXPECT_EQ(Notes(), Codes{LISTN_SETFOCUS});
    WindowRec* w = VuWindowOf(h);
    auto frameAt = [&](int32_t row) {
        CursorInfo ci = Cursor();
        EXPECT_EQ(V(ci.window), h);
        EXPECT_EQ(V(ci.x), 2);
        EXPECT_EQ(V(ci.y), w->cy - 2 - (row + 1) * H);
        EXPECT_EQ(V(ci.cx), w->cx - 1 - 14 - 2);
        EXPECT_EQ(V(ci.cy), H);
        EXPECT_EQ(V(ci.clip.left), 2);
        EXPECT_EQ(V(ci.clip.bottom), 2);
        EXPECT_EQ(V(ci.clip.right), w->cx - 13 - 2);
        EXPECT_EQ(V(ci.clip.top), w->cy - 2);
        return ci.flags;
    };
    EXPECT_EQ(frameAt(0), 3u);         // no cursored item: around item 0
    EXPECT_EQ(g_vu.sysValues[45], 0);  // and shown
    Key(h, VU_VK_DOWN);
    Key(h, VU_VK_DOWN);
    EXPECT_EQ(frameAt(2), 3u);
    EXPECT_EQ(g_vu.sysValues[45], 0);
    Send(h, VM_LISTSETTOPINDEX, 1);
    EXPECT_EQ(frameAt(1), 3u);
    Send(h, VM_LISTSETTOPINDEX, 5);  // out of view: hidden
    EXPECT_GT(g_vu.sysValues[45], 0);
    Send(h, VM_LISTSETTOPINDEX, 0);
    EXPECT_EQ(frameAt(2), 3u);
    EXPECT_EQ(g_vu.sysValues[45], 0);
    // The exclusive-or frame is gone from the screen when the focus goes.
    TraceLog().clear();
    VuSetFocus(VU_HWND_DESKTOP, owner);
    EXPECT_EQ(Notes(), Codes{LISTN_KILLFOCUS});
    EXPECT_EQ(VuQueryCursorInfo(nullptr, nullptr), 0);
    std::vector<uint8_t> without = g_test_display.fb;
    VuInvalidateRect(h, nullptr, 0);
    EXPECT_EQ(g_test_display.fb, without);
}

TEST_F(ListInput, ShiftF8TogglesAddModeAndTheFrameBlinks) {
    VuHandle h = MakeRows(LIST_EXTENDEDSEL, 4);
    AddNumbered(h, 6);
    EXPECT_EQ(Key(h, VU_VK_F1 + 7, VU_KC_SHIFT), 1);  // no cursored item: a page down
    EXPECT_FALSE(Data(h)->state & LIST_ST_ADDMODE);
    Click(h, 1);
    ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), h);
    EXPECT_EQ(V(Cursor().flags), 3u);
    EXPECT_EQ(Timer(h, VU_CURSOR_TIMER), nullptr);
    EXPECT_EQ(Key(h, VU_VK_F1 + 7, VU_KC_SHIFT), 1);
    EXPECT_TRUE(Data(h)->state & LIST_ST_ADDMODE);
    EXPECT_EQ(V(Cursor().flags), 7u);
    ASSERT_NE(Timer(h, VU_CURSOR_TIMER), nullptr);
    EXPECT_EQ(V(Timer(h, VU_CURSOR_TIMER)->period), 300u);
    // The blink takes the frame off the screen and puts it back.
    std::vector<uint8_t> on = g_test_display.fb;
    Tick(300);
    EXPECT_NE(g_test_display.fb, on);
    Tick(300);
    EXPECT_EQ(g_test_display.fb, on);
    EXPECT_EQ(Key(h, VU_VK_F1 + 7, VU_KC_SHIFT), 1);
    EXPECT_EQ(V(Cursor().flags), 3u);
    EXPECT_EQ(Timer(h, VU_CURSOR_TIMER), nullptr);
    // A click ends add mode.
    Key(h, VU_VK_F1 + 7, VU_KC_SHIFT);
    Click(h, 2);
    EXPECT_FALSE(Data(h)->state & LIST_ST_ADDMODE);
}

TEST_F(ListInput, ADoubleClickNotifiesAtTheRelease) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 3);
    TraceLog().clear();
    const uint32_t at = Pt(10, RowY(h, 1));
    Send(h, VM_MOUSE1DOWN, at);
    Send(h, VM_MOUSE1UP, at);
    Send(h, VM_MOUSE1DOUBLE, at);
    EXPECT_EQ(Notes(), (Codes{LISTN_SETFOCUS, LISTN_SELECT}));
    Send(h, VM_MOUSE1UP, at);
    EXPECT_EQ(Notes(), (Codes{LISTN_SETFOCUS, LISTN_SELECT, LISTN_ENTER}));
    // Released below the last item, a double click sends nothing.
    TraceLog().clear();
    Send(h, VM_MOUSE1DOUBLE, at);
    Send(h, VM_MOUSE1UP, Pt(10, RowY(h, 3)));
    EXPECT_TRUE(Notes().empty());
    // The mouse messages go on to the owner as well.
    bool ownerHadIt = false;
    for (const Trace& t : TraceLog()) ownerHadIt |= t.window == owner && t.msg == VM_MOUSE1UP;
    EXPECT_TRUE(ownerHadIt);
}

TEST_F(ListInput, DraggingBelowTheListScrollsOneItemPerTick) {
    VuHandle h = MakeRows(LIST_EXTENDEDSEL, 4);
    AddNumbered(h, 12);
    WindowRec* w = VuWindowOf(h);
    Send(h, VM_MOUSE1DOWN, Pt(10, RowY(h, 1)));
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), h);
    Send(h, VM_MOUSEMOVE, Pt(10, RowY(h, 3)));
    EXPECT_EQ(Selected(h), (Ints{1, 2, 3}));
    EXPECT_EQ(Timer(h, LIST_TIMER), nullptr);
    // Just below the bottom: the row after the last one shown.
    const int32_t below = -3;
    Send(h, VM_MOUSEMOVE, Pt(10, below));
    ASSERT_NE(Timer(h, LIST_TIMER), nullptr);
    EXPECT_EQ(V(Timer(h, LIST_TIMER)->period), 50u);
    EXPECT_EQ(Selected(h), (Ints{1, 2, 3, 4}));  // the move itself reaches item 4
    for (int32_t k = 1; k <= 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Tick(50, w->screen.left + 10, w->screen.bottom + below), 1);
        EXPECT_EQ(V(Data(h)->top), k);  // the first tick brings item 4 into view
        EXPECT_EQ(V(Data(h)->cursor), k + 3);
        EXPECT_EQ(Selected(h).back(), k + 3);
        EXPECT_EQ(Selected(h).front(), 1);
    }
    EXPECT_EQ(Tick(49, w->screen.left + 10, w->screen.bottom + below), 0);  // not yet
    // Back inside: the timer stops.
    Send(h, VM_MOUSEMOVE, Pt(10, RowY(h, Data(h)->top + 1)));
    EXPECT_EQ(Timer(h, LIST_TIMER), nullptr);
    Send(h, VM_MOUSEMOVE, Pt(10, below));
    EXPECT_NE(Timer(h, LIST_TIMER), nullptr);
    Send(h, VM_MOUSE1UP, Pt(10, below));
    EXPECT_EQ(Timer(h, LIST_TIMER), nullptr);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
    EXPECT_FALSE(Data(h)->state & LIST_ST_TRACKING);
    // Without tracking the pointer changes nothing.
    std::vector<int32_t> kept = Selected(h);
    Send(h, VM_MOUSEMOVE, Pt(10, RowY(h, Data(h)->top)));
    EXPECT_EQ(Selected(h), kept);
}

TEST_F(ListInput, DraggingAboveScrollsBackAndSingleSelectionFollows) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 12);
    Send(h, VM_LISTSETTOPINDEX, 6);
    WindowRec* w = VuWindowOf(h);
    Send(h, VM_MOUSE1DOWN, Pt(10, RowY(h, 7)));
    const int32_t above = w->cy + 2;
    Send(h, VM_MOUSEMOVE, Pt(10, above));
    EXPECT_EQ(Selected(h), Ints{5});  // the item above the first row
    for (int32_t top : {5, 4, 3}) {
        EXPECT_EQ(Tick(50, w->screen.left + 10, w->screen.bottom + above), 1);
        EXPECT_EQ(V(Data(h)->top), top);
        EXPECT_EQ(Selected(h), Ints{top});
    }
    // Losing the focus ends the drag.
    VuSetFocus(VU_HWND_DESKTOP, owner);
    EXPECT_FALSE(Data(h)->state & LIST_ST_TRACKING);
    EXPECT_EQ(Tick(50, w->screen.left + 10, w->screen.bottom + above), 0);
}

TEST_F(ListInput, DraggingSideways) {
    VuHandle h = MakeRows(LIST_HORZSCROLL | LIST_MULTIPLESEL, 4);
    AddNumbered(h, 3);
    Send(h, VM_LISTSETHORZEXTENT, 600);
    WindowRec* w = VuWindowOf(h);
    Send(h, VM_MOUSE1DOWN, Pt(10, RowY(h, 0)));
    Send(h, VM_MOUSEMOVE, Pt(w->cx + 5, RowY(h, 0)));
    const int32_t limit = ListHorzLimit(w, Data(h));
    for (int32_t k = 1; k <= 3; k++) {
        Tick(50, w->screen.left + w->cx + 5, w->screen.bottom + RowY(h, 0));
        EXPECT_EQ(V(Data(h)->hpos), std::min(4 * k, limit));
    }
    Send(h, VM_MOUSEMOVE, Pt(-5, RowY(h, 1)));
    EXPECT_EQ(V(Data(h)->cursor), 1);  // the multiple model moves only the cursor
    EXPECT_EQ(Selected(h), Ints{0});
    Tick(50, w->screen.left - 5, w->screen.bottom + RowY(h, 1));
    EXPECT_EQ(V(Data(h)->hpos), std::min(12, limit) - 4);
    Send(h, VM_MOUSE1UP, Pt(-5, RowY(h, 1)));
}

TEST_F(ListInput, APressOnAScrollBarGivesTheListTheFocus) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    VuHandle bar = VuWindowFromId(h, LIST_VSCROLL_ID);
    BarCalls().clear();
    Send(bar, VM_MOUSE1DOWN, Pt(3, 3));
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), h);
    ASSERT_EQ(BarCalls().size(), 1u);  // and the bar's own procedure got it
    EXPECT_EQ(BarCalls()[0].msg, (uint32_t)VM_MOUSE1DOWN);
    // The bar's commands scroll the list.
    VuPostMessage(h, VM_VSCROLL, LIST_VSCROLL_ID, 2u << 16);
    MessageRec m;
    while (VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 1)) VuDispatchMessage(&spine->anchor, &m);
    EXPECT_EQ(V(Data(h)->top), 1);
    // Destroying the list takes the bars with it, and their own procedure
    // hears of it (so a bar frees its state).
    VuHandle withH = MakeRows(LIST_HORZSCROLL, 4, 160);
    BarCalls().clear();
    VuDestroyWindow(h);
    VuDestroyWindow(withH);
    EXPECT_EQ(VuIsWindow(nullptr, bar), 0);
    std::vector<uint32_t> destroyed;
    for (const BarCall& c : BarCalls())
        if (c.msg == VM_DESTROY) destroyed.push_back(c.id);
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed,
              (std::vector<uint32_t>{LIST_VSCROLL_ID, LIST_VSCROLL_ID, LIST_HSCROLL_ID}));
}

namespace {

// The whole path from the PC's mouse: the driver's events become the
// messages the list box takes from the loop, on a 640 x 480 display.
struct ListMouse : ListInput {
    void SetUp() override {
        ListInput::SetUp();
        if (HasFatalFailure()) return;
        TestDisplayRemove();
        TestDisplayInstall(640, 480, 8);
        g_test_display.Clear(0);
        VuSetWindowPos(1, 0, 0, 0, 640, 480, VU_POS_SIZE);
        g_vu.sysValues[1] = 500;  // double-click time
        g_vu.sysValues[2] = g_vu.sysValues[3] = 4;
        SetGraphicsMode();
        ASSERT_EQ(VuMouseSetUp(640, 480), 2);
    }
    void TearDown() override {
        VuMouseShutDown();
        ListInput::TearDown();
    }
    // The pointer at screen point (x, y) with the buttons; the loop runs
    // until its queues are empty.
    void Mouse(int32_t x, int32_t y, unsigned buttons, uint32_t after = 20) {
        FakeTimeOfDay() += after;
        PcTestMouse(x, 479 - y, 640, 480, buttons);
        PcPoll();
        Pump();
    }
    void Pump() {
        MessageRec m;
        for (int n = 0; n < 200 && VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(&spine->anchor, &m);
    }
};

}  // namespace

TEST_F(ListMouse, ClicksDoubleClicksAndADragFromThePcMouse) {
    VuHandle h = MakeRows(LIST_EXTENDEDSEL, 5, 100, 100, 200);
    AddNumbered(h, 12);
    WindowRec* w = VuWindowOf(h);
    auto screenY = [&](int32_t item) { return w->screen.bottom + RowY(h, item); };
    const int32_t x = w->screen.left + 20;
    Mouse(x, screenY(2), 1);
    Mouse(x, screenY(2), 0);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), h);
    EXPECT_EQ(Selected(h), Ints{2});
    // Shift held on the PC's keyboard (its BIOS shift bits).
    PcPoke8(0x417, 0x01);
    Mouse(x, screenY(4), 1, 1000);
    Mouse(x, screenY(4), 0);
    PcPoke8(0x417, 0x00);
    EXPECT_EQ(Selected(h), (Ints{2, 3, 4}));
    // A double click: Enter goes to the owner with the second release.
    TraceLog().clear();
    Mouse(x, screenY(1), 1, 1000);
    Mouse(x, screenY(1), 0);
    Mouse(x, screenY(1), 1);
    const Codes before = Notes();
    EXPECT_TRUE(std::find(before.begin(), before.end(), LISTN_ENTER) == before.end());
    Mouse(x, screenY(1), 0);
    EXPECT_EQ(Notes().back(), LISTN_ENTER);
    EXPECT_EQ(Selected(h), Ints{1});
    // A drag below the list scrolls on the clock's ticks.
    Mouse(x, screenY(3), 1, 1000);
    Mouse(x, w->screen.bottom - 3, 1);
    EXPECT_EQ(Selected(h), (Ints{3, 4, 5}));
    for (int32_t k = 1; k <= 3; k++) {
        FakeTimeOfDay() += 50;
        Pump();
        EXPECT_EQ(V(Data(h)->top), k);
    }
    EXPECT_EQ(Selected(h), (Ints{3, 4, 5, 6, 7}));
    Mouse(x, w->screen.bottom - 3, 0);
    EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
    FakeTimeOfDay() += 200;
    Pump();
    EXPECT_EQ(V(Data(h)->top), 3);
}
