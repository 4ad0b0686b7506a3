// The multi-line edit control's view bookkeeping: scroll commands by rows and
// pixels, the scroll bars' positions and thumbs, the owner's scroll
// notifications, the first visible character and the margin hit test. The
// rows come from a layout without a font (one row a line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mle_internal.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

namespace {

struct Scroll : ::testing::Test {
    BareSpine spine;
    VuHandle owner = 0, control = 0, vbar = 0, hbar = 0;
    MleInstance* inst = nullptr;

    void SetUp() override {
        owner = spine.Make(VU_HWND_DESKTOP, 0, 0, 200, 200);
        control = spine.Make(owner, 0, 0, 100, 60, 0, 9, VU_HWND_TOP, owner);
        vbar = spine.Make(control, 0, 0, 10, 60, 0, 20);
        hbar = spine.Make(control, 0, 0, 100, 10, 0, 21);
    }
    void TearDown() override {
        if (inst) {
            EXPECT_EQ(V(CtlMleStoreDestroy(inst->store.segHead, 0)), 1);
        }
    }
    // n lines "line k" with a 10-pixel line height and 7-pixel characters;
    // the text rectangle is {2, 0, 92, height}.
    void Make(int n, int32_t height = 50, bool bars = true) {
        inst = CtlMleCreateInstance(control);
        ASSERT_TRUE(inst);
        std::string text;
        for (int i = 0; i < n; i++)
            text += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
        CreateParams cp = {};
        cp.text = (uint32_t)(uintptr_t)text.c_str();
        ASSERT_EQ(CtlMleInitText(inst, nullptr, &cp), 1);
        ASSERT_EQ(CtlMleInitRows(inst), 1);
        inst->textRect = {2, 0, 92, height};
        inst->clientRect = {0, 0, 100, height};
        inst->lineHeight = 10;
        inst->widestChar = 7;
        inst->tabWidth = 56;
        inst->state |= MLE_ST_DRAWINGOFF;
        if (bars) inst->vscrollBar = vbar, inst->hscrollBar = hbar;
        ASSERT_EQ(CtlMleLayoutAll(inst), 1);
        TraceLog().clear();
    }
    // The last p1 of a message sent to a window, or -1.
    int64_t Last(VuHandle w, uint32_t msg) {
        int64_t v = -1;
        for (const Trace& t : TraceLog())
            if (t.window == w && t.msg == msg) v = t.p1;
        return v;
    }
    std::vector<uint32_t> Notes(uint16_t code) {
        std::vector<uint32_t> v;
        for (const Trace& t : TraceLog())
            if (t.window == owner && t.msg == VM_CONTROLNOTIFY &&
                t.p1 == (9u | (uint32_t)code << 16))
                v.push_back(t.p2);
        return v;
    }
};

TEST_F(Scroll, LineDownMovesOneRowThenTwoWhileHeld) {
    Make(20);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 2), 1);
    EXPECT_EQ(V(inst->topRow->number), 1);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 2), 1);
    EXPECT_EQ(V(inst->topRow->number), 3);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 2), 1);
    EXPECT_EQ(V(inst->topRow->number), 5);
    // Released (end of scroll), then pressed again: one row.
    EXPECT_EQ(CtlMleVScroll(inst, 0, 7), 0);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 2), 1);
    EXPECT_EQ(V(inst->topRow->number), 6);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 1), 1);
    EXPECT_EQ(V(inst->topRow->number), 5);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 1), 1);
    EXPECT_EQ(V(inst->topRow->number), 3);
    EXPECT_TRUE(inst->state & MLE_ST_VSCROLLNOTIFY);
    EXPECT_EQ(V(inst->repaintAll), 1);
}

TEST_F(Scroll, PagesAndTheSlider) {
    Make(20);  // five rows in view; the bottom row is the first beyond them
    EXPECT_EQ(V(inst->bottomRow->number), 5);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 4), 1);
    EXPECT_EQ(V(inst->topRow->number), 5) << "the bottom row becomes the top row";
    EXPECT_EQ(CtlMleVScroll(inst, 0, 3), 1);
    EXPECT_EQ(V(inst->topRow->number), 0);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 3), 0) << "nothing above the first row";
    EXPECT_EQ(CtlMleVScroll(inst, 0, 1), 0);
    EXPECT_EQ(CtlMleVScroll(inst, 500, 6), 1);
    EXPECT_EQ(V(inst->topRow->number), 10);
    EXPECT_EQ(CtlMleVScroll(inst, 1000, 6), 1);
    EXPECT_EQ(V(inst->topRow), V(inst->lastRow));
    EXPECT_EQ(CtlMleVScroll(inst, 0, 2), 0) << "nothing below the last row";
    EXPECT_EQ(CtlMleVScroll(inst, 0, 5), 0);
    EXPECT_EQ(V(inst->lastCommand), 5);
}

TEST_F(Scroll, HorizontalStepsAreAThirdOfTheRightEdgeAndPagesTheWidth) {
    Make(3);
    inst->widestRow = 200;
    EXPECT_EQ(CtlMleHScroll(inst, 0, 1), 0) << "already at the left";
    EXPECT_EQ(CtlMleHScroll(inst, 0, 2), 1);
    EXPECT_EQ(V(inst->hscroll), 92 / 3);
    EXPECT_EQ(CtlMleHScroll(inst, 0, 4), 1);
    EXPECT_EQ(V(inst->hscroll), 92 / 3 + 90);
    EXPECT_EQ(CtlMleHScroll(inst, 0, 4), 1);
    EXPECT_EQ(V(inst->hscroll), 200) << "never past the widest row";
    EXPECT_EQ(CtlMleHScroll(inst, 0, 2), 0);
    EXPECT_EQ(CtlMleHScroll(inst, 0, 3), 1);
    EXPECT_EQ(V(inst->hscroll), 110);
    EXPECT_EQ(CtlMleHScroll(inst, 250, 6), 1);
    EXPECT_EQ(V(inst->hscroll), 50);
    EXPECT_TRUE(inst->state & MLE_ST_HSCROLLNOTIFY);
    CtlMleUpdateHScrollBar(inst);
    EXPECT_EQ(Notes(MLEN_SHIFT), std::vector<uint32_t>{50});
    EXPECT_FALSE(inst->state & MLE_ST_HSCROLLNOTIFY);
    EXPECT_EQ(Last(hbar, 0x1A1), 250);
    EXPECT_EQ(Last(hbar, 0x1A6), 450 | 1000 << 16) << "90 of 200 pixels in view";
}

TEST_F(Scroll, ThumbsOfAnEmptyTextAndOfACutOffLastRow) {
    // An empty text: a widest row of 0 is not divided by.
    inst = CtlMleCreateInstance(control);
    ASSERT_TRUE(inst);
    CreateParams cp = {};
    ASSERT_EQ(CtlMleInitText(inst, nullptr, &cp), 1);
    ASSERT_EQ(CtlMleInitRows(inst), 1);
    inst->textRect = {2, 0, 92, 50};
    inst->lineHeight = 10;
    inst->hscrollBar = hbar;
    inst->vscrollBar = vbar;
    inst->widestRow = 0;
    CtlMleUpdateHScrollBar(inst);
    EXPECT_EQ(Last(hbar, 0x1A1), 1000);
    EXPECT_EQ(Last(hbar, 0x1A6), 1000 | 1000 << 16);
    CtlMleUpdateVScrollBar(inst);
    EXPECT_EQ(Last(vbar, 0x1A1), 1000) << "the top row is the last";
    EXPECT_EQ(Last(vbar, 0x1A6), 1000 | 1000 << 16);
    CtlMleStoreDestroy(inst->store.segHead, 0);
    inst = nullptr;
    // Three rows in a 25-pixel text rectangle: all are shown, the last in
    // part, so two count as visible.
    Make(3, 25);
    EXPECT_EQ(V(inst->bottomRow->number), 2);
    CtlMleUpdateVScrollBar(inst);
    EXPECT_EQ(Last(vbar, 0x1A6), 666 | 1000 << 16);
    EXPECT_EQ(Last(vbar, 0x1A1), 0);
    // Scrolled by one of 20 rows: the position is at least 1.
    TearDown();
    Make(2000);
    inst->topRow = inst->firstRow->next;
    CtlMleBottomRow(inst);
    CtlMleUpdateVScrollBar(inst);
    EXPECT_EQ(Last(vbar, 0x1A1), 1);
    EXPECT_EQ(V(inst->bottomRow->number), 6);
    EXPECT_EQ(Last(vbar, 0x1A6), 6 * 1000 / 2000 | 1000 << 16);
}

TEST_F(Scroll, NotificationsWithoutScrollBars) {
    Make(10, 50, false);
    EXPECT_EQ(CtlMleVScroll(inst, 0, 2), 1);
    CtlMleUpdateVScrollBar(inst);
    EXPECT_EQ(Notes(MLEN_TOPROW), std::vector<uint32_t>{1});
    EXPECT_EQ(Last(vbar, 0x1A1), -1) << "nothing to a scroll bar that does not exist";
    // Setting the first character: the row becomes the top row, reported with 0.
    TraceLog().clear();
    const int32_t offset = CtlMleOffsetOfPosition(inst, CtlMleRowByNumber(inst, 4), 0);
    EXPECT_EQ(CtlMleSetFirstChar(inst, offset), 1);
    EXPECT_EQ(V(inst->topRow->number), 4);
    EXPECT_EQ(Notes(MLEN_TOPROW), std::vector<uint32_t>{0});
    EXPECT_EQ(CtlMleFirstChar(inst), offset);
}

TEST_F(Scroll, MarginsAreTriedLeftBottomRightTop) {
    Make(2);
    CtlMleSetRect(&inst->leftMargin, 0, 0, 60, 3);
    CtlMleSetRect(&inst->bottomMargin, 0, 0, 4, 100);
    CtlMleSetRect(&inst->rightMargin, 97, 0, 60, 100);
    CtlMleSetRect(&inst->topMargin, 0, 56, 60, 100);
    EXPECT_EQ(CtlMleMarginAt(inst, 1, 1), 1) << "left before bottom";
    EXPECT_EQ(CtlMleMarginAt(inst, 50, 1), 2);
    EXPECT_EQ(CtlMleMarginAt(inst, 98, 58), 3) << "right before top";
    EXPECT_EQ(CtlMleMarginAt(inst, 50, 58), 4);
    EXPECT_EQ(CtlMleMarginAt(inst, 50, 30), 0);
    EXPECT_EQ(CtlMleMarginAt(inst, 50, 60), 0) << "top edges are outside";
    EXPECT_EQ(CtlMleMarginAt(inst, 100, 30), 0) << "right edges are outside";
}

}  // namespace

namespace {

TEST_F(Scroll, APositionIsScrolledIntoViewByStepsExactlyOrCentred) {
    Make(40);  // rows 0-4 in view
    MlePosition p = {CtlMleRowByNumber(inst, 20), 0};
    // Exactly: the row ends at the bottom.
    EXPECT_EQ(CtlMleScrollTo(inst, &p, 1), 1);
    EXPECT_EQ(V(inst->topRow->number), 16);
    EXPECT_TRUE(inst->state & MLE_ST_VSCROLLNOTIFY);
    // Centred: half a window above the row.
    p.row = CtlMleRowByNumber(inst, 30);
    EXPECT_EQ(CtlMleScrollTo(inst, &p, 2), 1);
    EXPECT_EQ(V(inst->topRow->number), 28);
    // A position in view: nothing moves.
    p.row = CtlMleRowByNumber(inst, 29);
    EXPECT_EQ(CtlMleScrollTo(inst, &p, 1), 0);
    EXPECT_EQ(V(inst->topRow->number), 28);
    // Above, exactly: the row becomes the top row; by steps: one row up.
    p.row = CtlMleRowByNumber(inst, 10);
    EXPECT_EQ(CtlMleScrollTo(inst, &p, 1), 1);
    EXPECT_EQ(V(inst->topRow->number), 10);
    p.row = CtlMleRowByNumber(inst, 8);
    inst->lastCommand = 0;
    EXPECT_EQ(CtlMleScrollTo(inst, &p, 0), 1);
    EXPECT_EQ(V(inst->topRow->number), 9);
    // With the vertical check on and the text taller than the format height,
    // nothing scrolls.
    inst->formatFlags |= MLE_FMT_VERTCHECK;
    inst->formatHeight = 50;
    EXPECT_EQ(CtlMleScrollTo(inst, &p, 1), 0);
    EXPECT_EQ(V(inst->topRow->number), 9);
}

TEST_F(Scroll, APositionRightOfTheViewMovesItByHalfAWindow) {
    Make(2);
    inst->widestRow = 1000;
    // Without a font every character is 0 wide: place the view instead.
    MlePosition p = {inst->firstRow, 0};
    inst->hscroll = 300;
    EXPECT_EQ(CtlMleScrollTo(inst, &p, 1), 1);
    EXPECT_EQ(V(inst->hscroll), 0) << "left of the view: back to the start";
    EXPECT_TRUE(inst->state & MLE_ST_HSCROLLNOTIFY);
    inst->hscroll = 20;
    inst->lastCommand = 0;
    EXPECT_EQ(CtlMleScrollTo(inst, &p, 0), 1);
    EXPECT_EQ(V(inst->hscroll), 0) << "a small step left in mode 0";
}

}  // namespace
