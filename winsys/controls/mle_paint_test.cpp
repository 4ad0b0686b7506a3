// The multi-line edit control's painting on the test display with the
// build's fonts: the visible rows drawn as the font manager draws the same
// text directly, rows scrolled far to the right, and the selection inverted
// over exactly its rectangles and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_draw.h"
#include "mle_test_fonts.h"
#include "vu_test_value.h"

namespace {

struct Paint : ::testing::Test {
    MleFontBench b;
    MleInstance* inst = nullptr;
    void SetUp() override {
        ASSERT_EQ(b.Up(NIMBRO_FONT_DIR), 1);
        ASSERT_TRUE(b.Use("Helv", 16));
        b.ps->colour_mode = CT_MODE_RGB;  // RGB colours reach the display as their low byte
        b.ps->chars.colour = 0xFFFFFF;
    }
    void TearDown() override { b.Down(); }

    void Make(const std::string& text, bool wrap) {
        inst = b.Make(text, 4, 200, wrap, 100);
        ASSERT_TRUE(inst);
        inst->textRect.bottom = 4;
        inst->backColour = 0;
        ASSERT_EQ(CtlMleFontMetrics(inst), 1);
        ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    }
    std::vector<uint8_t> Pixels() { return g_test_display.fb; }
    // The rows as the font manager draws them, one line height apart from the
    // text rectangle's top, while a row can still show above its bottom.
    void DrawExpected() {
        g_test_display.Clear(0);
        int32_t y = inst->textRect.top - inst->lineHeight + inst->descender;
        for (MleRow* r = inst->topRow;; r = r->next) {
            MleLine* l = CtlMleFindLine(inst, r->line);
            int32_t n = r->length - (r->start + r->length == l->length ? 1 : 0);
            Point at = {inst->textRect.left - inst->hscroll, y};
            if (n > 0) GfxDrawCharStringAt(b.ps, &at, n, l->text + r->start);
            y -= inst->lineHeight;
            if (r->next == r || y <= inst->textRect.bottom - inst->lineHeight) break;
        }
    }
    // Pixels that differ inside the text rectangle.
    int Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& c) {
        const Rect& t = inst->textRect;
        int n = 0;
        for (int32_t y = t.bottom; y < t.top; y++)
            for (int32_t x = t.left; x < t.right; x++) {
                size_t i = (size_t)(g_test_display.height - 1 - y) * g_test_display.width + x;
                if (a[i] != c[i]) n++;
            }
        return n;
    }
};

TEST_F(Paint, RowsAreDrawnAsTheFontDrawsTheirText) {
    Make(
        "The quick brown fox jumps over the lazy dog.\nSecond line\n\nFourth, with "
        "\x93\xFA\x96\x7B\x8C\xEA text",
        true);
    ASSERT_GE(V(inst->rowCount), 5);
    g_test_display.Clear(0x55);
    CtlMlePaint(inst, &inst->textRect, 0);
    std::vector<uint8_t> painted = Pixels();
    DrawExpected();
    EXPECT_EQ(Differences(painted, Pixels()), 0);
    // Something was drawn at all.
    std::vector<uint8_t> blank(painted.size(), 0);
    EXPECT_GT(Differences(painted, blank), 100);
}

TEST_F(Paint, RowsScrolledFarRightSkipTheirHiddenStart) {
    std::string line;
    for (int i = 0; i < 60; i++) line += "word" + std::to_string(i) + " ";
    Make(line + "\nshort", false);
    inst->hscroll = 900;  // more than the text rectangle's right edge
    g_test_display.Clear(0);
    CtlMlePaint(inst, &inst->textRect, 0);
    std::vector<uint8_t> painted = Pixels();
    DrawExpected();
    EXPECT_EQ(Differences(painted, Pixels()), 0);
    std::vector<uint8_t> blank(painted.size(), 0);
    EXPECT_GT(Differences(painted, blank), 100);
    // The skipped text starts at the first character that reaches the view.
    int32_t count = (int32_t)line.size(), x = inst->textRect.left - 900;
    const char* from = CtlMleSkipHidden(inst, line.c_str(), &count, &x);
    EXPECT_GT(from, V(line.c_str()));
    EXPECT_EQ(count, V((int32_t)(line.size() - (size_t)(from - line.c_str()))));
    EXPECT_LE(x, V(inst->textRect.left));
    const int32_t skipped = (int32_t)(from - line.c_str());
    EXPECT_EQ(x, V(inst->textRect.left - 900 + FontTextWidth(b.ps, skipped, line.c_str())));
    EXPECT_GT(V(x + FontTextWidth(b.ps, 1, from)), V(inst->textRect.left));
}

TEST_F(Paint, SelectionOverThreeRowsInvertsThreeRectanglesAndBack) {
    Make("first row here\nsecond row\nthird row text\nfourth", false);
    g_test_display.Clear(0);
    CtlMlePaint(inst, &inst->textRect, 0);
    const std::vector<uint8_t> plain = Pixels();
    MleRow* r0 = inst->firstRow;
    MleRow* r2 = r0->next->next;
    inst->anchor = {r0, 2};
    inst->cursor = {r2, 3};
    CtlMleShowSel(inst);
    const std::vector<uint8_t> shown = Pixels();
    // Exactly the three rectangles changed, every pixel in them.
    auto x = [&](MleRow* r, int32_t o) {
        MlePosition p = {r, (int16_t)o};
        return CtlMlePositionX(inst, &p);
    };
    struct Box {
        int32_t l, r, row;
    } boxes[] = {{x(r0, 2), x(r0, r0->length - 1), 0},
                 {inst->textRect.left, x(r0->next, r0->next->length - 1), 1},
                 {inst->textRect.left, x(r2, 3), 2}};
    const int32_t lh = inst->lineHeight, top = inst->textRect.top;
    int changed = 0, inside = 0;
    for (int32_t py = 0; py < g_test_display.height; py++)
        for (int32_t px = 0; px < g_test_display.width; px++) {
            const size_t i = (size_t)(g_test_display.height - 1 - py) * g_test_display.width + px;
            bool in = false;
            for (const Box& bx : boxes)
                if (px >= bx.l && px < bx.r && py < top - bx.row * lh &&
                    py >= top - (bx.row + 1) * lh)
                    in = true;
            if (in) inside++;
            if (shown[i] != plain[i]) {
                changed++;
                EXPECT_TRUE(in) << px << "," << py;
            } else {
                EXPECT_FALSE(in) << px << "," << py;
            }
        }
    EXPECT_EQ(changed, inside);
    EXPECT_GT(inside, 0);
    CtlMleHideSel(inst);
    EXPECT_EQ(Pixels(), plain) << "inverting twice restores the text exactly";
    EXPECT_FALSE(inst->state & MLE_ST_SELSHOWN);
}

TEST_F(Paint, DrawingFromAnOffsetRedrawsTheRestOfTheRow) {
    Make("abcdefgh ijk\nnext", false);
    g_test_display.Clear(0);
    CtlMlePaint(inst, &inst->textRect, 0);
    const std::vector<uint8_t> plain = Pixels();
    // Scribble over the row's right part, then redraw it from offset 4.
    MleRow* r0 = inst->firstRow;
    MlePosition p = {r0, 4};
    const int32_t x4 = CtlMlePositionX(inst, &p);
    Rect dirt = {x4, inst->textRect.top - inst->lineHeight, inst->textRect.right,
                 inst->textRect.top};
    GfxFillRect(b.ps, &dirt, 0x77);
    EXPECT_EQ(V(CtlMleDrawFrom(inst, r0, inst->firstLine->text, 4)), 1);
    EXPECT_EQ(Pixels(), plain);
}

}  // namespace
