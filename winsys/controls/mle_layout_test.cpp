// The multi-line edit control's layout with the build's real fonts: wrap
// positions on tables of texts and widths, wrapping checked against a plain
// greedy wrapper that measures with the font manager, re-wrapping one line
// after an edit, and the conversions between points, positions and offsets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gfx_internal.h"
#include "mle_test_fonts.h"
#include "vu_test_value.h"

namespace {

struct Layout : ::testing::Test {
    MleFontBench b;
    MleInstance* inst = nullptr;
    void SetUp() override { ASSERT_EQ(b.Up(NIMBRO_FONT_DIR), 1); }
    void TearDown() override { b.Down(); }

    int32_t Width(const std::string& s) {
        return s.empty() ? 0 : FontTextWidth(b.ps, (int32_t)s.size(), s.data());
    }
    // Rows as their texts.
    std::vector<std::string> Rows() {
        std::vector<std::string> v;
        for (MleRow* r = inst->firstRow;; r = r->next) {
            MleLine* l = CtlMleFindLine(inst, r->line);
            v.push_back(std::string(l->text + r->start, (size_t)r->length));
            if (r->next == r) break;
        }
        return v;
    }
    // Rows are consecutive, numbered, and partition their lines.
    void ExpectPartition() {
        int32_t n = 0, line = 0, at = 0;
        for (MleRow* r = inst->firstRow;; r = r->next, n++) {
            ASSERT_EQ(V(r->number), n);
            if (r->line != line) {
                ASSERT_EQ(V(r->line), line + 1);
                ASSERT_EQ(at, V(CtlMleFindLine(inst, line)->length));
                line = r->line, at = 0;
            }
            ASSERT_EQ(V(r->start), at);
            ASSERT_GE(V(r->length), 1);
            at += r->length;
            if (r->next == r) break;
        }
        EXPECT_EQ(line, V(inst->lineCount - 1));
        EXPECT_EQ(at, V(inst->lastLine->length));
        EXPECT_EQ(V(inst->rowCount), n + 1);
        EXPECT_EQ(V(inst->lastRow->number), n);
    }
};

// The text rectangle's right edge that leaves room for exactly n characters of
// width w (a character whose right edge reaches the target does not fit).
int32_t RightFor(int32_t left, int32_t n, int32_t w) { return left + n * w + 1 + 2 + left; }

TEST_F(Layout, WrapPositionsOnATableOfTextsAndWidths) {
    ASSERT_TRUE(b.Use("Courier", 13));
    const int32_t cw = Width("m");
    ASSERT_GT(cw, 0);
    ASSERT_EQ(Width("mmmm"), 4 * cw) << "a fixed-pitch face";
    const struct {
        const char* text;
        int32_t cols;
        std::vector<std::string> rows;
    } cases[] = {
        // After the last space before the fit point.
        {"hello world foo", 8, {"hello ", "world ", "foo\r"}},
        // A word longer than the row is cut at the last character that fits.
        {"abcdefghijklmnop", 5, {"abcde", "fghij", "klmno", "p\r"}},
        {"ab  cd", 3, {"ab ", " cd\r"}},
        // A line that fits exactly wraps nothing; its CR is not measured.
        {"abcde", 5, {"abcde\r"}},
        {"abcdef", 5, {"abcde", "f\r"}},
        {"a\nbb bb\n\nccc", 3, {"a\r", "bb ", "bb\r", "\r", "ccc\r"}},
        // Punctuation holds to its word.
        {"one,two three", 9, {"one,two ", "three\r"}},
    };
    for (const auto& c : cases) {
        for (int32_t left : {0, 3}) {
            inst = b.Make(c.text, left, RightFor(left, c.cols, cw), true);
            ASSERT_TRUE(inst);
            inst->tabWidth = (uint16_t)cw;  // a tab stop would widen the narrow rows
            ASSERT_EQ(CtlMleLayoutAll(inst), 1) << c.text;
            EXPECT_EQ(Rows(), V(c.rows)) << c.text << " cols " << c.cols << " left " << left;
            ExpectPartition();
        }
    }
}

TEST_F(Layout, DoubleByteTextWrapsByCharacterWithKinsoku) {
    ASSERT_TRUE(b.Use("GOTHIC System", 16));
    const std::string a = "\x82\xA0", i = "\x82\xA2", u = "\x82\xA4", e = "\x82\xA6",
                      o = "\x82\xA8", maru = "\x81\x42", kagi = "\x81\x75";
    const int32_t dw = Width(a);
    ASSERT_GT(dw, 0);
    ASSERT_EQ(Width(a + i + u), 3 * dw);
    ASSERT_EQ(Width("ab"), dw) << "single-byte characters are half as wide";
    const struct {
        std::string text;
        int32_t cols;
        std::vector<std::string> rows;
    } cases[] = {
        {a + i + u + e + o, 3, {a + i + u, e + o + "\r"}},
        // "。" may not begin a row: the character before it goes with it.
        {a + i + u + maru + e + o, 3, {a + i, u + maru + e, o + "\r"}},
        // "「" may not end a row.
        {a + i + kagi + u + e + o, 3, {a + i, kagi + u + e, o + "\r"}},
        // Single-byte words among double-byte text break at their ends.
        {a + "abc" + i, 2, {a, "abc", i + "\r"}},
    };
    for (const auto& c : cases) {
        inst = b.Make(c.text, 0, RightFor(0, c.cols, dw), true);
        ASSERT_TRUE(inst);
        inst->tabWidth = 1;
        ASSERT_EQ(CtlMleLayoutAll(inst), 1);
        EXPECT_EQ(Rows(), V(c.rows)) << c.cols;
        ExpectPartition();
    }
}

TEST_F(Layout, WordWrapOffMakesOneRowPerLine) {
    ASSERT_TRUE(b.Use("Helv", 16));
    inst = b.Make("first line\nsecond, a longer line than the window\n\nlast", 2, 60, false);
    ASSERT_TRUE(inst);
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    ExpectPartition();
    ASSERT_EQ(V(inst->rowCount), V(inst->lineCount));
    for (MleRow* r = inst->firstRow;; r = r->next) {
        EXPECT_EQ(V(r->number), V(r->line));
        if (r->next == r) break;
    }
    // The widest row is estimated from the longest line's bytes.
    const int32_t longest = (int32_t)strlen("second, a longer line than the window") + 1;
    EXPECT_EQ(V(inst->widestRow), V(longest * inst->widestChar));
}

// A plain greedy wrapper: the longest prefix whose width stays below the
// target, broken at the last place the line-break rules allow, or cut there.
std::vector<std::string> GreedyWrap(PresSpace* ps, const uint8_t* lead, const std::string& line,
                                    int32_t t) {
    std::vector<std::string> rows;
    const std::string text = line + "\r";
    size_t s = 0;
    while (true) {
        // Character ends after s.
        std::vector<size_t> ends;
        for (size_t k = s; k < line.size();) {
            k += lead[(uint8_t)line[k]] && k + 1 < line.size() ? 2 : 1;
            ends.push_back(k);
        }
        size_t e = s;
        for (size_t k : ends)
            if (FontTextWidth(ps, (int32_t)(k - s), line.data() + s) < t) e = k;
        if (e == s && !ends.empty()) e = ends[0];
        if (e == line.size() || ends.empty()) {
            rows.push_back(text.substr(s));
            return rows;
        }
        size_t br = 0;
        for (size_t r : ends)
            if (r <= e && VuCanBreakLine(text.c_str() + s, (int32_t)(r - s))) br = r - s;
        const size_t cut = br ? s + br : e;
        rows.push_back(text.substr(s, cut - s));
        s = cut;
    }
}

TEST_F(Layout, WrappingMatchesAGreedyWrapperAtManyWidths) {
    ASSERT_TRUE(b.Use("Helv", 16));
    static const char* words[] = {"a",
                                  "the",
                                  "window",
                                  "system's",
                                  "MLE",
                                  "wrap,",
                                  "x",
                                  "antidisestablishment",
                                  "\x82\xA0\x82\xA2",
                                  "\x82\xA4",
                                  "(ok)",
                                  "\x81\x42",
                                  "i"};
    for (uint32_t seed = 1; seed <= 12; seed++) {
        std::mt19937 rng(seed);
        std::vector<std::string> lines;
        std::string text;
        for (int l = 0; l < 6; l++) {
            std::string line;
            const int n = (int)(rng() % 20);  // lines stay within one text query
            for (int k = 0; k < n; k++) {
                if (k) line += rng() % 5 ? " " : "  ";
                line += words[rng() % 13];
            }
            lines.push_back(line);
            text += line + (l < 5 ? "\r\n" : "");
        }
        for (int32_t right : {40, 63, 100, 157, 250}) {
            inst = b.Make(text, 3, right, true);
            ASSERT_TRUE(inst);
            ASSERT_EQ(CtlMleLayoutAll(inst), 1);
            ExpectPartition();
            const int32_t t = CtlMleWrapWidth(inst) - inst->textRect.left;
            std::vector<std::string> want;
            for (const std::string& l : lines)
                for (const std::string& r : GreedyWrap(b.ps, inst->leadTable, l, t))
                    want.push_back(r);
            EXPECT_EQ(Rows(), want) << "seed " << seed << " right " << right;
            if (right == 40) {
                EXPECT_GT(V(inst->rowCount), 20) << "narrow rows wrap often";
            }
        }
    }
}

TEST_F(Layout, NarrowWindowWrapsAtTheTabWidth) {
    ASSERT_TRUE(b.Use("Courier", 13));
    inst = b.Make("aaaa bbbb cccc dddd eeee ffff gggg", 0, 10, true);
    ASSERT_TRUE(inst);
    ASSERT_LT(V(inst->textRect.right - 2), V((int32_t)inst->tabWidth));
    EXPECT_EQ(CtlMleWrapWidth(inst), V(inst->tabWidth)) << "no earlier usable width";
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    ExpectPartition();
    // Once a wider width was usable, a narrow window wraps at its own width.
    inst->textRect.right = 200;
    EXPECT_EQ(CtlMleWrapWidth(inst), 198);
    inst->textRect.right = 10;
    EXPECT_EQ(CtlMleWrapWidth(inst), 8);
    // A wrap width of 0 postpones the layout.
    inst->formatFlags &= ~MLE_FMT_WORDWRAP;
    inst->tabWidth = 2000;
    inst->widestChar = 1;
    inst->lastWrapWidth = 5000;
    EXPECT_EQ(CtlMleLayoutAll(inst), 0);
    EXPECT_TRUE(inst->formatFlags & MLE_FMT_LAYOUTPENDING);
}

TEST_F(Layout, ARowNeverBecomesEmpty) {
    ASSERT_TRUE(b.Use("GOTHIC System", 16));
    // An explicit width below one character: every row still takes one.
    inst = b.Make("ab\x82\xA0\t c", 0, 300, true);
    ASSERT_TRUE(inst);
    inst->formatFlags |= MLE_FMT_EXPLICITWIDTH;
    inst->tabWidth = 1;
    inst->widestChar = 1;
    inst->formatWidth = 2;
    inst->lastWrapWidth = 0;
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    ExpectPartition();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "\x82\xA0", "\t", " ", "c\r"}));
}

TEST_F(Layout, RewrappingStopsAtTheFirstRowWhoseEndDidNotMove) {
    ASSERT_TRUE(b.Use("Courier", 13));
    const int32_t cw = Width("m");
    inst = b.Make("aa bb cc dd ee ff", 0, RightFor(0, 7, cw), true);
    ASSERT_TRUE(inst);
    inst->tabWidth = (uint16_t)cw;
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    ASSERT_EQ(Rows(), (std::vector<std::string>{"aa bb ", "cc dd ", "ee ff\r"}));
    // One byte typed at the start: row 0 now ends one byte later, at the
    // same text, so the other rows only shift.
    MleLine* line = inst->firstLine;
    ASSERT_EQ(CtlMleInsertBytes(inst, 0, 0, "x", 1), 1);
    inst->cursor = {inst->firstRow, 0};
    EXPECT_EQ(V(CtlMleRewrapLine(inst, inst->firstRow, line, 1)), 1);
    EXPECT_EQ(V(inst->firstRow->state), 0);
    EXPECT_EQ(V(inst->firstRow->next->state), 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"xaa bb ", "cc dd ", "ee ff\r"}));
    ExpectPartition();
    // Three more: row 0 cannot take "bb " any more; the rest re-wraps, a new
    // row is added, and the rows equal a full layout's.
    ASSERT_EQ(CtlMleInsertBytes(inst, 0, 0, "yyy", 3), 3);
    const int added = CtlMleRewrapLine(inst, inst->firstRow, line, 3);
    EXPECT_EQ(added, 1);
    EXPECT_NE(V(inst->firstRow->state), 0) << "the row's end moved";
    CtlMleFixRows(inst, inst->firstRow, 0, 0);
    const std::vector<std::string> rewrapped = Rows();
    ExpectPartition();
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    EXPECT_EQ(rewrapped, Rows());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"yyyxaa ", "bb cc ", "dd ee ", "ff\r"}));
    // Deleting it again kills the row that is no longer needed.
    ASSERT_EQ(CtlMleDeleteRange(inst, 0, 0, 0, 4), 0);
    EXPECT_EQ(V(CtlMleRewrapLine(inst, inst->firstRow, line, -4)), 1);
    EXPECT_EQ(V(inst->lastRow->state), MLE_ROW_DEAD);
    // Each row's end moved by 3 bytes against where the edit left it (its
    // old end less the 4 deleted bytes), the moved starts counted.
    for (MleRow* r = inst->firstRow; r != inst->lastRow; r = r->next) EXPECT_EQ(V(r->state), -3);
    CtlMleFixRows(inst, inst->firstRow, 0, 0);
    ExpectPartition();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"aa bb ", "cc dd ", "ee ff\r"}));
}

TEST_F(Layout, PointsAndPositionsConvertBothWays) {
    ASSERT_TRUE(b.Use("Helv", 16));
    const std::string text = "Wrapped text, with\tTabs and \x82\xA0\x82\xA2 too.\nSecond line";
    inst = b.Make(text, 4, 90, true, 400);
    ASSERT_TRUE(inst);
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    ASSERT_GE(V(inst->rowCount), 4);
    const int32_t lh = inst->lineHeight;
    int32_t k = 0, absolute = 0;
    for (MleRow* r = inst->firstRow;; r = r->next, k++) {
        MleLine* l = CtlMleFindLine(inst, r->line);
        const bool lastOfLine = r->start + r->length == l->length;
        const int32_t end = r->start + r->length - (lastOfLine ? 1 : 0);
        for (int32_t o = r->start; o <= end;) {
            MlePosition pos = {r, (int16_t)o};
            Point p;
            CtlMlePositionPoint(inst, &pos, &p);
            EXPECT_EQ(V(p.y), V(inst->textRect.top - (k + 1) * lh + inst->descender));
            // Without tabs before it the x is the font's own width of the prefix.
            const std::string prefix(l->text + r->start, (size_t)(o - r->start));
            if (prefix.find('\t') == std::string::npos) {
                EXPECT_EQ(V(p.x), V(inst->textRect.left + Width(prefix))) << o;
            }
            MlePosition back;
            CtlMlePointToPosition(inst, p.x, p.y, &back);
            EXPECT_EQ(V(back.row), r) << "row " << k << " offset " << o;
            EXPECT_EQ(V(back.offset), o) << "row " << k;
            // Absolute offsets.
            EXPECT_EQ(CtlMleOffsetOfPosition(inst, r, o), V(absolute + (o - r->start)));
            if (o == end) break;
            o = CtlMleNextChar(inst->leadTable, l->text, o);
        }
        absolute += r->length;
        if (r->next == r) break;
    }
    // Left and right halves of a character.
    MleRow* r0 = inst->firstRow;
    const int32_t wW = Width("W"), x0 = inst->textRect.left;
    const int32_t y0 = inst->textRect.top - lh / 2;
    MlePosition p;
    CtlMlePointToPosition(inst, x0 + wW / 2 - 1, y0, &p);
    EXPECT_EQ(V(p.offset), 0);
    CtlMlePointToPosition(inst, x0 + wW / 2 + 1, y0, &p);
    EXPECT_EQ(V(p.offset), 1);
    EXPECT_EQ(V(p.row), r0);
    // Past a row's end: the row's end; on a line's last row, before its CR.
    CtlMlePointToPosition(inst, 500, y0, &p);
    EXPECT_EQ(V(p.row), r0);
    EXPECT_EQ(V(p.offset), V(r0->start + r0->length));
    // Below the last row: the last row, and the flag says so.
    CtlMlePointToPosition(inst, 500, -300, &p);
    EXPECT_EQ(V(p.row), V(inst->lastRow));
    EXPECT_EQ(V(p.offset), V(inst->lastLine->length - 1));
    EXPECT_TRUE(inst->state & MLE_ST_BELOWLAST);
    CtlMlePointToPosition(inst, 0, y0, &p);
    EXPECT_FALSE(inst->state & MLE_ST_BELOWLAST);
    // Above the first row: the first row.
    CtlMlePointToPosition(inst, x0, 500, &p);
    EXPECT_EQ(V(p.row), V(inst->firstRow));
}

TEST_F(Layout, OffsetsInsideADoubleByteCharacterMapToItsFirstByte) {
    ASSERT_TRUE(b.Use("GOTHIC System", 16));
    inst = b.Make("a\x82\xA0\x81\x81z\nb", 0, 300, true);
    ASSERT_TRUE(inst);
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    const struct {
        int32_t offset, line, lineOffset;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 3}, {4, 0, 3},
                 {5, 0, 5}, {6, 0, 6}, {7, 1, 0}, {8, 1, 1}, {99, 1, 1}};
    for (const auto& c : cases) {
        int16_t o;
        MleRow* r = CtlMlePositionOfOffset(inst, c.offset, &o);
        EXPECT_EQ(V(r->line), V(c.line)) << c.offset;
        EXPECT_EQ(o, V(c.lineOffset)) << c.offset;
    }
}

TEST_F(Layout, LayoutKeepsTheCursorAnchorAndTopByOffset) {
    ASSERT_TRUE(b.Use("Courier", 13));
    const int32_t cw = Width("m");
    inst = b.Make("aa bb cc dd ee ff gg hh", 0, RightFor(0, 9, cw), true);
    ASSERT_TRUE(inst);
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    int16_t o;
    MleRow* r = CtlMlePositionOfOffset(inst, 13, &o);
    inst->cursor = {r, o};
    inst->anchor = {CtlMlePositionOfOffset(inst, 4, &o), o};
    inst->topRow = inst->firstRow->next;
    // Narrower: the rows change, the offsets stay.
    inst->textRect.right = RightFor(0, 6, cw);
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    ExpectPartition();
    EXPECT_EQ(V(CtlMleOffsetOfPosition(inst, inst->cursor.row, inst->cursor.offset)), 13);
    EXPECT_EQ(V(CtlMleOffsetOfPosition(inst, inst->anchor.row, inst->anchor.offset)), 4);
    // The top row is the one that holds the old top row's first byte.
    EXPECT_EQ(V(CtlMleOffsetOfPosition(inst, inst->topRow, inst->topRow->start)), 6);
    // Fewer rows than before: the leftovers went back to the cache.
    const int16_t idle = inst->idleRowCount;
    inst->textRect.right = 300;
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    EXPECT_EQ(V(inst->rowCount), 1);
    EXPECT_GT(V(inst->idleRowCount), idle);
    EXPECT_EQ(V(inst->cursor.row), V(inst->firstRow));
    EXPECT_EQ(V(inst->topRow), V(inst->firstRow));
}

TEST_F(Layout, TabsMoveToTheNextStop) {
    ASSERT_TRUE(b.Use("Courier", 13));
    inst = b.Make("", 0, 300, false);
    ASSERT_TRUE(inst);
    const int32_t tab = inst->tabWidth, cw = Width("m");
    EXPECT_EQ(tab, V(8 * inst->widestChar));
    EXPECT_EQ(CtlMleTextWidth(inst, "\t", 1), tab);
    EXPECT_EQ(CtlMleTextWidth(inst, "ab\t", 3), tab);
    EXPECT_EQ(CtlMleTextWidth(inst, "ab\tc", 4), tab + cw);
    EXPECT_EQ(CtlMleTextWidth(inst, "\t\t", 2), 2 * tab);
    std::string eight(8, 'm');
    EXPECT_EQ(V(CtlMleTextWidth(inst, (eight + "\t").data(), 9)), tab * (8 * cw / tab + 1));
    // Runs longer than one text query are measured in pieces.
    std::string longRun(1500, 'm');
    EXPECT_EQ(V(CtlMleRunWidth(inst, longRun.data(), 1500)), 1500 * cw);
}

TEST_F(Layout, RowLookupsAndBottomRow) {
    ASSERT_TRUE(b.Use("Courier", 13));
    const int32_t cw = Width("m");
    inst = b.Make("aa bb cc\nd\nee ff gg hh", 0, RightFor(0, 3, cw), true, 0);
    ASSERT_TRUE(inst);
    inst->tabWidth = (uint16_t)cw;
    inst->textRect.top = 3 * inst->lineHeight + 1;
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    // Rows: "aa ", "bb ", "cc\r", "d\r", "ee ", "ff ", "gg ", "hh\r".
    ASSERT_EQ(V(inst->rowCount), 8);
    EXPECT_EQ(V(CtlMleLineFirstRow(inst, 2)->number), 4);
    EXPECT_EQ(V(CtlMleLineFirstRow(inst, 9)->number), 4);
    EXPECT_EQ(V(CtlMleRowOfLineOffset(inst, 2, 3)->number), 4) << "a row boundary: the earlier row";
    EXPECT_EQ(V(CtlMleRowOfLineOffset(inst, 2, 4)->number), 5);
    EXPECT_EQ(V(CtlMleRowByNumber(inst, 6)->number), 6);
    EXPECT_EQ(CtlMleRowByNumber(inst, -1), V(inst->firstRow));
    EXPECT_EQ(CtlMleRowByNumber(inst, 40), V(inst->lastRow));
    EXPECT_EQ(V(CtlMleNextLineRow(inst->firstRow)->number), 3);
    EXPECT_EQ(V(CtlMleLastRowOfLine(inst->firstRow)->number), 2);
    // Three whole rows fit; the fourth is cut off and is the bottom row.
    EXPECT_EQ(V(CtlMleBottomRow(inst)->number), 3);
    inst->topRow = CtlMleRowByNumber(inst, 6);
    EXPECT_EQ(CtlMleBottomRow(inst), V(inst->lastRow));
    // Positions compare by row, then offset.
    MlePosition a = {CtlMleRowByNumber(inst, 1), 4}, c = {CtlMleRowByNumber(inst, 1), 3};
    EXPECT_EQ(CtlMleComparePos(&a, &c), 1);
    EXPECT_EQ(CtlMleComparePos(&c, &a), 0);
    CtlMleOrderPos(&a, &c);
    EXPECT_EQ(V(a.offset), 3);
    EXPECT_FALSE(CtlMleSamePos(&a, &c));
    // Collapsing moves the cursor within its line.
    inst->cursor = {inst->firstRow, 1};
    CtlMleCollapseAt(inst, 4, 1);
    EXPECT_EQ(V(inst->cursor.row->number), 1);
    EXPECT_EQ(V(inst->cursor.offset), 5);
    EXPECT_TRUE(CtlMleSamePos(&inst->cursor, &inst->anchor));
    CtlMleCollapseAt(inst, -2, 0);
    EXPECT_EQ(V(inst->cursor.row->number), 0) << "offset 3 is the end of row 0";
}

TEST_F(Layout, ExcessMeasures) {
    ASSERT_TRUE(b.Use("Courier", 13));
    const int32_t cw = Width("m");
    inst = b.Make("mmmmmmmmmm\nmm", 0, 300, true);
    ASSERT_TRUE(inst);
    ASSERT_EQ(CtlMleLayoutAll(inst), 1);
    inst->formatFlags |= MLE_FMT_EXPLICITWIDTH;
    inst->formatWidth = 4 * cw;
    EXPECT_EQ(CtlMleWidestExcess(inst), 6 * cw);
    inst->formatWidth = 20 * cw;
    EXPECT_EQ(CtlMleWidestExcess(inst), 0);
    inst->formatHeight = inst->lineHeight;
    EXPECT_EQ(CtlMleHeightExcess(inst), V(inst->lineHeight));
}

}  // namespace
