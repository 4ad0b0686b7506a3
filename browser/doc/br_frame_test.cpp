// The frame tree in preorder against a plain recursive walk, frame names,
// and the coordinate and line helpers on hand-built frames and lines.
#include "br_frame.h"

#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <vector>

namespace {

// Frames linked as a tree from a shape: each entry names its parent's index
// (-1 for the top frame), children appended in order.
struct Tree {
    std::deque<Frame> frames;
    explicit Tree(const std::vector<int>& parents) {
        for (size_t i = 0; i < parents.size(); ++i) {
            frames.emplace_back();
            Frame& f = frames.back();
            memset(&f, 0, sizeof f);
            if (parents[i] < 0) continue;
            Frame* p = &frames[(size_t)parents[i]];
            f.parent = p;
            if (!p->firstChild) {
                p->firstChild = &f;
                continue;
            }
            Frame* last = p->firstChild;
            while (last->nextSibling) last = last->nextSibling;
            last->nextSibling = &f;
        }
        g_TopFrame = g_FocusedFrame = frames.empty() ? nullptr : &frames[0];
    }
    ~Tree() { g_TopFrame = g_FocusedFrame = nullptr; }
};

void Recurse(Frame* f, std::vector<Frame*>& out) {
    out.push_back(f);
    for (Frame* c = f->firstChild; c; c = c->nextSibling) Recurse(c, out);
}

TEST(BrFrame, PreorderMatchesARecursiveWalk) {
    const std::vector<std::vector<int>> shapes = {
        {-1},
        {-1, 0, 0, 0},
        {-1, 0, 1, 2, 3},              // a chain
        {-1, 0, 1, 1, 0, 4, 5, 5, 0},  // nested framesets, a deep last leaf
        {-1, 0, 0, 1, 1, 2, 2, 3, 6},  // climbing back several levels
    };
    for (const auto& shape : shapes) {
        Tree t(shape);
        std::vector<Frame*> expected, walked;
        Recurse(g_TopFrame, expected);
        for (Frame* f = g_TopFrame; f; f = BrNextFrame(f)) walked.push_back(f);
        EXPECT_EQ(walked, expected) << shape.size() << " frames";
    }
    EXPECT_EQ(BrNextFrame(nullptr), nullptr);
}

TEST(BrFrame, FindByName) {
    Tree t({-1, 0, 0, 1, 0});
    char empty[] = "", top[] = "top", main[] = "main", Main[] = "Main", twice[] = "main";
    t.frames[0].name = top;
    t.frames[1].name = empty;
    t.frames[2].name = Main;
    t.frames[3].name = main;  // first in preorder
    t.frames[4].name = twice;
    EXPECT_EQ(BrFindFrameByName("main"), &t.frames[3]);
    EXPECT_EQ(BrFindFrameByName("Main"), &t.frames[2]);
    EXPECT_EQ(BrFindFrameByName("MAIN"), nullptr);
    EXPECT_EQ(BrFindFrameByName("top"), &t.frames[0]);
    EXPECT_EQ(BrFindFrameByName(""), nullptr);  // unnamed frames never match
    EXPECT_EQ(BrFindFrameByName(nullptr), nullptr);
    EXPECT_EQ(BrFindFrameByName("other"), nullptr);
    g_TopFrame = nullptr;
    EXPECT_EQ(BrFindFrameByName("main"), nullptr);
}

Frame View(int32_t width, int32_t height, int32_t scrollY) {
    Frame f;
    memset(&f, 0, sizeof f);
    f.viewWidth = width;
    f.viewHeight = height;
    f.scrollY = scrollY;
    return f;
}

TEST(BrFrame, WindowAndDocumentY) {
    // A 300-pixel view scrolled 50 down: the window's top row (y 300) shows
    // document y 50, its bottom row (y 0) document y 350.
    Frame f = View(200, 300, 50);
    EXPECT_EQ(BrWindowToDocY(300, &f), 50);
    EXPECT_EQ(BrWindowToDocY(0, &f), 350);
    EXPECT_EQ(BrDocToWindowY(50, &f), 300);
    EXPECT_EQ(BrDocToWindowY(350, &f), 0);
    for (int32_t y : {-7, 0, 1, 149, 300, 1000})
        EXPECT_EQ(BrDocToWindowY(BrWindowToDocY(y, &f), &f), y);
}

TEST(BrFrame, PointInViewIncludesAllEdges) {
    Frame f = View(200, 100, 0);
    struct {
        int32_t x, y;
        bool in;
    } cases[] = {{0, 0, true},     {200, 100, true}, {200, 0, true},
                 {0, 100, true},   {100, 50, true},  {-1, 50, false},
                 {201, 50, false}, {100, -1, false}, {100, 101, false}};
    for (const auto& c : cases) EXPECT_EQ(BrPointInView(c.x, c.y, &f), c.in) << c.x << "," << c.y;
}

TEST(BrFrame, LineAtY) {
    Frame f = View(200, 100, 0);
    EXPECT_EQ(BrFindLineAtY(0, &f), nullptr);  // no lines
    // Lines at 10..30, 30..50, 50..60.
    LineRecord l[3] = {};
    const int32_t tops[3] = {10, 30, 50}, heights[3] = {20, 20, 10};
    for (int i = 0; i < 3; ++i) {
        l[i].y = tops[i];
        l[i].height = heights[i];
        l[i].next = i < 2 ? &l[i + 1] : nullptr;
    }
    f.lines = &l[0];
    struct {
        int32_t y;
        int line;
    } cases[] = {{-5, 0}, {0, 0}, {10, 0}, {30, 0}, {31, 1}, {50, 1}, {51, 2}, {60, 2}, {61, 0}};
    for (const auto& c : cases) EXPECT_EQ(BrFindLineAtY(c.y, &f), &l[c.line]) << c.y;
}

}  // namespace
