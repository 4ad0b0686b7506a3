// Dragging a frame edge with the mouse on a test PC: the border window
// takes the press, the drag window follows the pointer within its range,
// and the release moves the edge of the frames on both sides.
#include <gtest/gtest.h>
#include <pc/pc.h>

#include "doc_page_fixture.h"
#include "vu_mouse.h"

namespace {

struct BorderDrag : ::testing::Test {
    PageView v;
    Frame *a = nullptr, *b = nullptr, *c = nullptr;

    void SetUp() override {
        v.Start();
        v.Load(g_TopFrame, "<frameset cols=\"100,100,*\" frameborder=1><frame><frame><frame>", 0);
        a = g_TopFrame->firstChild;
        ASSERT_NE(a, nullptr);
        b = a->nextSibling;
        ASSERT_NE(b, nullptr);
        c = b->nextSibling;
        ASSERT_NE(c, nullptr);
        v.Load(a, "left\n");
        v.Load(b, "middle\n");
        v.Load(c, "right\n");
    }

    void Drag(int32_t fromX, int32_t toX, int32_t y) {
        v.Mouse(fromX, y, 0);
        v.Mouse(fromX, y, 1);
        ASSERT_NE(VuWindowFromId(v.client, 299), 0u) << "the drag window is up";
        EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), VuWindowFromId(v.client, 299));
        v.Mouse((fromX + toX) / 2, y, 1);
        v.Mouse(toX, y, 1);
        v.Mouse(toX, y, 0);
        EXPECT_EQ(VuWindowFromId(v.client, 299), 0u) << "the drag window is gone";
        EXPECT_EQ(VuQueryCapture(VU_HWND_DESKTOP), 0u);
    }
};

TEST_F(BorderDrag, EdgeMovesBothNeighbours) {
    ASSERT_EQ(+a->cellRect.right, 100);
    Drag(99, 150, 200);
    EXPECT_EQ(+a->cellRect.right, 150);
    EXPECT_EQ(+a->windowRect.right, 148);
    EXPECT_EQ(+a->viewWidth, 146);
    EXPECT_EQ(+b->cellRect.left, 150);
    EXPECT_EQ(+b->windowRect.left, 152);
    EXPECT_EQ(+b->viewWidth, 46);
    EXPECT_EQ(+b->contentWidth, 26);
    EXPECT_EQ(+c->cellRect.left, 200);
    // The windows follow.
    PositionRec pos;
    ASSERT_TRUE(VuQueryWindowPos(b->borderWindow, &pos));
    EXPECT_EQ(pos.x, 150);
    EXPECT_EQ(pos.cx, 50);
    ASSERT_TRUE(VuQueryWindowPos(a->pageWindow, &pos));
    EXPECT_EQ(pos.cx, 146);
}

TEST_F(BorderDrag, NeverCloserThanSevenPixels) {
    // Toward the far edge of the neighbour: it keeps 7 pixels.
    Drag(99, 400, 200);
    EXPECT_EQ(+a->cellRect.right, 193);
    EXPECT_EQ(+b->cellRect.left, 193);
    EXPECT_EQ(+b->cellRect.right, 200);
    // Toward the page area's edge: 7 pixels from it.
    Drag(192, 0, 200);
    EXPECT_EQ(+a->cellRect.right, 7);
    EXPECT_EQ(+b->cellRect.left, 7);
    // The last edge toward the right end of the page area.
    Drag(199, 639, 100);
    EXPECT_EQ(+b->cellRect.right, 633);
    EXPECT_EQ(+c->cellRect.left, 633);
    EXPECT_EQ(+c->cellRect.right, 640);
}

TEST_F(BorderDrag, PressAwayFromAnEdgeChangesNothing) {
    // Along the page area's own edge nothing drags.
    v.Mouse(1, 200, 0);
    v.Mouse(1, 200, 1);
    v.Mouse(50, 200, 1);
    v.Mouse(50, 200, 0);
    EXPECT_EQ(VuWindowFromId(v.client, 299), 0u);
    EXPECT_EQ(+a->cellRect.right, 100);
    EXPECT_EQ(+b->cellRect.left, 100);
}

}  // namespace

namespace {

// The resize pointer a drag leaves showing is still given back when the
// page view ends.
TEST(BorderPointer, TheShownResizePointerGoesAtTheEnd) {
    PageView v;
    v.Start();
    v.Load(g_TopFrame, "a page\n");  // the fonts it needs stay for the program
    EXPECT_TRUE(DocEndSession());
    v.s.Drain();
    const uint32_t gfx = GfxLiveBlocks();
    g_BrMain.client = v.client;
    ASSERT_TRUE(DocStartSession());
    v.s.Drain();
    v.Load(g_TopFrame, "<frameset cols=\"100,*\"><frame><frame></frameset>", 0);
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    // Over the edge: the left-right pointer shows.
    VuSendMessage(a->borderWindow, VM_MOUSEMOVE, 99 | 200 << 16, 0);
    ASSERT_NE(g_PageView.pointers[1], nullptr);
    ASSERT_EQ(VuQueryPointer(VU_HWND_DESKTOP), g_PageView.pointers[1]);
    EXPECT_TRUE(DocEndSession());
    v.s.Drain();
    EXPECT_EQ(GfxLiveBlocks(), gfx);
}

}  // namespace
