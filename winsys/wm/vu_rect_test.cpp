// Rectangle operations: y up, right and top exclusive.
#include <gtest/gtest.h>

#include "vu_rect.h"

// Checks the rectangle operations with literal coordinates, in the order left, bottom, right, top,
// mostly through the public calls with a null anchor. The tables for intersecting and subtracting
// compare both the answer and the rectangle written, while the other tests check single cases.
static Rect R(int32_t l, int32_t b, int32_t r, int32_t t) { return Rect{l, b, r, t}; }
// Compares side by side instead of calling VuEqualRect, which takes all empty rectangles as equal
// and would hide an empty result that was not zeroed.
static bool Same(const Rect& a, const Rect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

TEST(Rect, IntersectTable) {
    struct Case {
        Rect a, b, out;
        int answer;
    } cases[] = {
        {R(0, 0, 10, 10), R(5, 5, 15, 15), R(5, 5, 10, 10), 1},
        {R(0, 0, 10, 10), R(10, 0, 20, 10), R(0, 0, 0, 0), 0},  // touching edges
        {R(0, 0, 10, 10), R(0, 10, 10, 20), R(0, 0, 0, 0), 0},
        {R(-5, -5, 5, 5), R(-10, -1, 0, 1), R(-5, -1, 0, 1), 1},
        {R(0, 0, 10, 10), R(2, 2, 3, 3), R(2, 2, 3, 3), 1},
    };
    for (auto& c : cases) {
        // Starts from a value that no row expects, so a call that leaves out unwritten fails the
        // comparison.
        Rect out = R(9, 9, 9, 9);
        EXPECT_EQ(VuIntersectRect(nullptr, &out, &c.a, &c.b), c.answer);
        EXPECT_TRUE(Same(out, c.out));
    }
}

TEST(Rect, EqualTreatsAllEmptyAlike) {
    // a is empty through zero width and b through crossed sides, 3 against 1, so they share no
    // left or bottom yet must be equal. c and d differ in the top alone.
    Rect a = R(0, 0, 0, 5), b = R(3, 3, 1, 1), c = R(0, 0, 1, 1), d = R(0, 0, 1, 2);
    EXPECT_EQ(VuEqualRect(nullptr, &a, &b), 1);
    EXPECT_EQ(VuEqualRect(nullptr, &c, &c), 1);
    EXPECT_EQ(VuEqualRect(nullptr, &c, &d), 0);
    EXPECT_EQ(VuEqualRect(nullptr, &a, &c), 0);
}

TEST(Rect, SubtractTable) {
    struct Case {
        Rect a, b, out;
        int answer;
    } cases[] = {
        {R(0, 0, 10, 10), R(5, -1, 11, 11), R(0, 0, 5, 10), 1},    // right side covered
        {R(0, 0, 10, 10), R(-1, -1, 4, 11), R(4, 0, 10, 10), 1},   // left side
        {R(0, 0, 10, 10), R(-1, 6, 11, 11), R(0, 0, 10, 6), 1},    // top
        {R(0, 0, 10, 10), R(-1, -1, 11, 3), R(0, 3, 10, 10), 1},   // bottom
        {R(0, 0, 10, 10), R(2, 2, 8, 8), R(0, 0, 10, 10), 1},      // hole: kept whole
        {R(0, 0, 10, 10), R(5, 5, 15, 15), R(0, 0, 10, 10), 1},    // corner: kept whole
        {R(0, 0, 10, 10), R(20, 20, 30, 30), R(0, 0, 10, 10), 1},  // apart
        {R(0, 0, 10, 10), R(-1, -1, 11, 11), R(0, 0, 0, 0), 0},    // covered
        {R(0, 0, 0, 0), R(1, 1, 2, 2), R(0, 0, 0, 0), 0},          // empty a
    };
    // The answer tells whether anything is left, not whether a was cut. The hole covers none of
    // a's sides and the corner only two, right and top, so both give a back whole with 1.
    for (auto& c : cases) {
        Rect out = R(9, 9, 9, 9);
        EXPECT_EQ(VuSubtractRect(nullptr, &out, &c.a, &c.b), c.answer);
        EXPECT_TRUE(Same(out, c.out))
            << out.left << "," << out.bottom << "," << out.right << "," << out.top;
    }
}

TEST(Rect, PointInRectExcludesRightAndTop) {
    Rect r = R(0, 0, 10, 10);
    EXPECT_EQ(VuIsPointInRect(nullptr, &r, Point{0, 0}), 1);
    // 9,9 is the last whole point inside; 10 on either axis is already out.
    EXPECT_EQ(VuIsPointInRect(nullptr, &r, Point{9, 9}), 1);
    EXPECT_EQ(VuIsPointInRect(nullptr, &r, Point{10, 5}), 0);
    EXPECT_EQ(VuIsPointInRect(nullptr, &r, Point{5, 10}), 0);
    EXPECT_EQ(VuIsPointInRect(nullptr, &r, Point{-1, 5}), 0);
}

TEST(Rect, OffsetInflateContainsOverlap) {
    Rect r = R(1, 2, 3, 4);
    VuOffsetRect(nullptr, &r, 10, -2);
    EXPECT_TRUE(Same(r, R(11, 0, 13, 2)));
    // Works on the rectangle the offset left behind, so the order of these steps matters:
    // 11,0,13,2 grows to 10,-2,14,4.
    VuInflateRect(nullptr, &r, 1, 2);
    EXPECT_TRUE(Same(r, R(10, -2, 14, 4)));
    Rect big = R(0, 0, 10, 10), small = R(2, 2, 4, 4), apart = R(10, 0, 12, 10);
    // The first argument is the inner rectangle, so swapping the two turns the answer to 0.
    EXPECT_EQ(VuRectContains(&small, &big), 1);
    EXPECT_EQ(VuRectContains(&big, &small), 0);
    EXPECT_EQ(VuRectsOverlap(&big, &small), 1);
    // apart begins at x 10, exactly where big ends, so they share an edge but no point.
    EXPECT_EQ(VuRectsOverlap(&big, &apart), 0);
    EXPECT_EQ(VuIsRectEmpty(nullptr, &r), 0);
    VuSetRectEmpty(nullptr, &r);
    EXPECT_TRUE(Same(r, R(0, 0, 0, 0)));
}
