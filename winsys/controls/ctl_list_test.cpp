// The list box's messages on a test PC with the build's fonts: creation and
// its refusals, the item messages as tables, sorted insertion against a
// plain byte-order model, batches, searching, reading texts without
// splitting double-byte characters, deletion's repainting, scrolling,
// layout and the scroll bars it keeps up to date.
#include <malloc.h>

#include <algorithm>
#include <random>

#include "ctl_list_fixture.h"
#include "gfx_colour.h"
#include "vu_codepage.h"

namespace {

// Unsigned byte order, written plainly.
bool ByteLess(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++)
        if ((unsigned char)a[i] != (unsigned char)b[i])
            return (unsigned char)a[i] < (unsigned char)b[i];
    return a.size() < b.size();
}

using ListBox = ListFixture;

const uint32_t kEnd = 0xFFFF, kAsc = 0xFFFE, kDesc = 0xFFFD;

// Marks a pixel in every row that text never reaches; a row drawn again
// loses its mark, a row moved by scrolling carries it along.
struct RowMarks {
    static void Mark(ListFixture& f, VuHandle h) {
        WindowRec* w = VuWindowOf(h);
        for (int32_t r = 0; r < ListFixture::Data(h)->visible; r++)
            g_test_display.Set(w->screen.left + w->cx - 14 - 3,
                               w->screen.bottom + w->cy - 2 - r * f.H - 1, 0xEE);
    }
    static std::vector<bool> Kept(ListFixture& f, VuHandle h) {
        WindowRec* w = VuWindowOf(h);
        std::vector<bool> kept;
        for (int32_t r = 0; r < ListFixture::Data(h)->visible; r++)
            kept.push_back(ListFixture::Pixel(w->screen.left + w->cx - 14 - 3,
                                              w->screen.bottom + w->cy - 2 - r * f.H - 1) == 0xEE);
        return kept;
    }
    static int Count(ListFixture& f, VuHandle h) {
        std::vector<bool> k = Kept(f, h);
        return (int)std::count(k.begin(), k.end(), true);
    }
};

}  // namespace

TEST_F(ListBox, CreationRefusesTheUnknownStyleBits) {
    for (uint32_t bit = 0x0040; bit <= 0x8000; bit <<= 1) {
        SCOPED_TRACE(bit);
        EXPECT_EQ(VuCreateWindow(1, VuClassId(7), nullptr, bit, 0, 0, 100, 100, owner, VU_HWND_TOP,
                                 1, nullptr, nullptr),
                  0u);
    }
    for (uint32_t style : {0x0002u, 0x0020u, 0x001Fu ^ 0x0008u, 0x003Fu}) {
        VuHandle h = VuCreateWindow(1, VuClassId(7), nullptr, style, 0, 0, 100, 100, owner,
                                    VU_HWND_TOP, 1, nullptr, nullptr);
        EXPECT_NE(h, 0u) << style;
        VuDestroyWindow(h);
    }
}

TEST_F(ListBox, CreationFailsWhenTheScrollBarCannotBeMade) {
    RefuseBars() = true;
    EXPECT_EQ(VuCreateWindow(1, VuClassId(7), nullptr, 0, 0, 0, 100, 100, owner, VU_HWND_TOP, 1,
                             nullptr, nullptr),
              0u);
    EXPECT_EQ(V(g_vu.desktop->topChild->handle), owner);  // nothing left behind
    RefuseBars() = false;
}

TEST_F(ListBox, ScrollBarsArePlacedAndSubclassed) {
    VuHandle plain = Make(LIST_NOADJUSTPOS, 10, 10, 100, 80);
    VuHandle both = Make(LIST_NOADJUSTPOS | LIST_HORZSCROLL, 120, 10, 100, 80);
    struct Want {
        VuHandle list;
        uint32_t id;
        int32_t x, y, cx, cy;
        uint32_t style;
    };
    const Want wants[] = {
        {plain, LIST_VSCROLL_ID, 86, 0, 14, 80, VU_STYLE_VISIBLE | 1},
        {both, LIST_VSCROLL_ID, 86, 14, 14, 66, VU_STYLE_VISIBLE | 1},
        {both, LIST_HSCROLL_ID, 0, 0, 86, 14, VU_STYLE_VISIBLE},
    };
    for (const Want& w : wants) {
        WindowRec* b = VuWindowOf(VuWindowFromId(w.list, w.id));
        ASSERT_NE(b, nullptr) << w.id;
        EXPECT_EQ(V(b->x), w.x);
        EXPECT_EQ(V(b->y), w.y);
        EXPECT_EQ(V(b->cx), w.cx);
        EXPECT_EQ(V(b->cy), w.cy);
        EXPECT_EQ(b->style & (VU_STYLE_VISIBLE | 0xFFFF), w.style);
        EXPECT_EQ(V(b->owner), VuWindowOf(w.list));
        EXPECT_EQ(V(b->proc), &ListScrollBarSubclass);
    }
    EXPECT_EQ(VuWindowFromId(plain, LIST_HSCROLL_ID), 0u);
    // The bottom of the z-order, below anything made later.
    EXPECT_EQ(V(VuWindowOf(both)->topChild->nextSibling->nextSibling), nullptr);
}

TEST_F(ListBox, MessagesAnswerAsTheirTableSays) {
    VuHandle h = MakeRows(0, 5);
    Add(h, {"alpha", "beta", "gamma"});
    TraceLog().clear();
    char buf[16];
    struct Row {
        uint32_t msg, p1, p2;
        int32_t answer;
        std::vector<uint32_t> notes;
    };
    const Row rows[] = {
        {VM_LISTQUERYCOUNT, 0, 0, 3, {}},
        {VM_LISTQUERYTOPINDEX, 0, 0, 0, {}},
        {VM_LISTINSERTITEM, kEnd, 0, -3, {}},         // null text
        {VM_LISTINSERTITEM, 4, P("x"), -3, {}},       // beyond the end
        {VM_LISTINSERTITEM, 0xFFFC, P("x"), -3, {}},  // -4
        {VM_LISTQUERYITEMTEXTLENGTH, 1, 0, 4, {}},
        {VM_LISTQUERYITEMTEXTLENGTH, 3, 0, -3, {}},
        {VM_LISTQUERYITEMTEXTLENGTH, 0xFFFF, 0, -3, {}},
        {VM_LISTSETITEMTEXT, 3, P("x"), 0, {}},
        {VM_LISTDELETEITEM, 7, 0, 3, {}},
        {VM_LISTSELECTITEM, 3, 1, 0, {}},
        {VM_LISTSELECTITEM, 0xFFFE, 1, 0, {}},
        {VM_LISTSELECTITEM, 1, 1, 1, {LISTN_SELECT}},
        {VM_LISTSELECTITEM, 1, 0x10001, 1, {}},  // already selected; any flag counts as 1
        {VM_LISTQUERYSELECTION, 0xFFFF, 0, 1, {}},
        {VM_LISTQUERYSELECTION, 2, 0, 1, {}},  // single selection: whatever the index
        {VM_LISTSEARCHSTRING, 0xFFFFu << 16, P("gamma"), 2, {}},
        {VM_LISTSEARCHSTRING, 3u << 16, P("gamma"), -3, {}},
        {VM_LISTSETHORZEXTENT, 500, 0, 0, {}},  // no horizontal scroll bar
        {VM_LISTSETITEMHEIGHT, 0, 0, 0, {}},
        {VM_LISTSETITEMHEIGHT, 0xFFFF, 0, 0, {}},
        {VM_LISTITEMFROMY, (uint32_t)(5 * 0 + 2) << 16, 0, -1, {}},  // below the items
        {0x169, 0, 0, 0, {}},
        {0x16A, 0, 0, 0, {}},
        {0x170, 0, 0, 0, {}},
        {0x17B, 0, 0, 0, {}},
        {VM_QUERYCURSORPOINT, P(buf), 0, 0, {}},
    };
    memset(buf, 0x5A, sizeof buf);
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.msg << " " << r.p1);
        TraceLog().clear();
        EXPECT_EQ(Send(h, r.msg, r.p1, r.p2), r.answer);
        EXPECT_EQ(Notes(), r.notes);
    }
    EXPECT_EQ((uint8_t)buf[0], 0x5A);  // message 176 leaves p1 alone
    EXPECT_EQ(Texts(h), (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

TEST_F(ListBox, AnEmptyListHasNoTopIndex) {
    VuHandle h = MakeRows(0, 5);
    EXPECT_EQ(Send(h, VM_LISTQUERYTOPINDEX), -1);
    EXPECT_EQ(Send(h, VM_LISTSEARCHSTRING, 0xFFFFu << 16, P("a")), -1);
    EXPECT_EQ(Send(h, VM_LISTDELETEALL), 1);
}

TEST_F(ListBox, SortedInsertionOfOneLetterTexts) {
    VuHandle up = MakeRows(0, 5);
    EXPECT_EQ(Send(up, VM_LISTINSERTITEM, kEnd, P("b")), 0);
    EXPECT_EQ(Send(up, VM_LISTINSERTITEM, kAsc, P("a")), 0);
    EXPECT_EQ(Send(up, VM_LISTINSERTITEM, kAsc, P("c")), 2);
    EXPECT_EQ(Texts(up), (std::vector<std::string>{"a", "b", "c"}));
    VuHandle down = MakeRows(0, 5, 150);
    for (const char* t : {"b", "a", "c"}) Send(down, VM_LISTINSERTITEM, kDesc, P(t));
    EXPECT_EQ(Texts(down), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ListBox, SortedInsertionFollowsUnsignedByteOrderWhateverTheCodePage) {
    // Lead bytes in force change nothing: the order is the bytes'.
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    const std::vector<std::string> texts = {
        "zebra", "Zebra", "\xE9t\xE9", "\x82\xA0\x82\xA2", "\x81\x40", "apple", "", "\x7F", "\x80",
        "ab",    "a",     "\xFF",      "\x82\x9F",         "abc"};
    VuHandle up = MakeRows(0, 5);
    VuHandle down = MakeRows(0, 5, 150);
    for (const std::string& t : texts) {
        Send(up, VM_LISTINSERTITEM, kAsc, P(t.c_str()));
        Send(down, VM_LISTINSERTITEM, kDesc, P(t.c_str()));
    }
    std::vector<std::string> want = texts;
    std::sort(want.begin(), want.end(), ByteLess);
    EXPECT_EQ(Texts(up), want);
    std::reverse(want.begin(), want.end());
    EXPECT_EQ(Texts(down), want);
    VuSetDbcsTables(nullptr, nullptr, nullptr);
}

TEST_F(ListBox, ManyRandomSortedInsertionsMatchTheModel) {
    VuHandle h = MakeRows(0, 5);
    std::mt19937 rng(7);
    std::vector<std::string> model;
    for (int i = 0; i < 300; i++) {
        std::string t;
        for (int k = (int)(rng() % 4); k >= 0; k--) t += (char)(1 + rng() % 255);
        int32_t at = Send(h, VM_LISTINSERTITEM, kAsc, P(t.c_str()));
        auto pos = std::lower_bound(model.begin(), model.end(), t, ByteLess);
        model.insert(pos, t);
        ASSERT_GE(at, 0);
        EXPECT_EQ(Texts(h)[(size_t)at], t);
    }
    EXPECT_EQ(Texts(h), model);
}

TEST_F(ListBox, InsertionKeepsTheCursoredItemAndTheView) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    Send(h, VM_LISTSELECTITEM, 5, 1);
    Send(h, VM_LISTSETTOPINDEX, 3);
    ASSERT_EQ(V(Data(h)->top), 3);
    Send(h, VM_LISTINSERTITEM, 1, P("above"));  // above the top: the view keeps its items
    EXPECT_EQ(V(Data(h)->top), 4);
    EXPECT_EQ(V(Data(h)->cursor), 6);
    Send(h, VM_LISTINSERTITEM, 6, P("at"));  // at the cursored item: it moves down
    EXPECT_EQ(V(Data(h)->cursor), 7);
    Send(h, VM_LISTINSERTITEM, 9, P("below"));
    EXPECT_EQ(V(Data(h)->cursor), 7);
    EXPECT_EQ(Send(h, VM_LISTQUERYSELECTION, 0xFFFF), 7);
}

TEST_F(ListBox, AFullListRefusesInsertions) {
    VuHandle h = MakeRows(0, 5);
    VuShowWindow(h, 0);
    ListInsertMultiple rec = {-1, 32768};
    EXPECT_EQ(Send(h, VM_LISTINSERTMULTIPLE, P(&rec), 0), 32767);  // stops at the limit
    EXPECT_EQ(Send(h, VM_LISTQUERYCOUNT), 32767);
    EXPECT_EQ(Send(h, VM_LISTINSERTITEM, kEnd, P("more")), -3);
    EXPECT_EQ(Send(h, VM_LISTINSERTITEM, kAsc, P("more")), -3);
    EXPECT_EQ(Send(h, VM_LISTQUERYITEMTEXTLENGTH, 32766), 0);
    EXPECT_EQ(Send(h, VM_LISTDELETEITEM, 0), 32766);
    EXPECT_EQ(Send(h, VM_LISTINSERTITEM, kEnd, P("last")), 32766);
}

TEST_F(ListBox, BatchesInsertAtAPlaceOrSortTheWholeList) {
    VuHandle h = MakeRows(0, 5);
    Add(h, {"m", "k", "x", "b", "q"});
    const char* texts[] = {"n1", "n2", "n3"};
    ListInsertMultiple at = {2, 3};
    EXPECT_EQ(Send(h, VM_LISTINSERTMULTIPLE, P(&at), P(texts)), 3);
    EXPECT_EQ(Texts(h), (std::vector<std::string>{"m", "k", "n1", "n2", "n3", "x", "b", "q"}));
    ListInsertMultiple empties = {0, 2};
    EXPECT_EQ(Send(h, VM_LISTINSERTMULTIPLE, P(&empties), 0), 2);
    EXPECT_EQ(Texts(h)[0], "");
    EXPECT_EQ(Texts(h)[2], "m");

    // A sorted batch sorts the old items too, and moves neither the
    // cursored item nor the top index.
    VuHandle s = MakeRows(0, 3, 150);
    Add(s, {"d", "a", "c", "b", "f", "e"});
    Send(s, VM_LISTSELECTITEM, 4, 1);
    Send(s, VM_LISTSETTOPINDEX, 2);
    const char* more[] = {"\xE0z", "0", "cc"};
    for (uint32_t index : {kAsc, kDesc}) {
        ListInsertMultiple sorted = {(int16_t)index, 3};
        EXPECT_EQ(Send(s, VM_LISTINSERTMULTIPLE, P(&sorted), P(more)), 3);
    }
    std::vector<std::string> all = {"d",     "a", "c",  "b",     "f", "e",
                                    "\xE0z", "0", "cc", "\xE0z", "0", "cc"};
    std::sort(all.begin(), all.end(), ByteLess);
    std::reverse(all.begin(), all.end());
    EXPECT_EQ(Texts(s), all);
    EXPECT_EQ(V(Data(s)->cursor), 4);
    EXPECT_EQ(V(Data(s)->top), 2);
}

TEST_F(ListBox, SearchWrapsAndLeavesOutTheStartItem) {
    VuHandle h = MakeRows(0, 5);
    Add(h, {"s0", "s1", "s2", "k", "s4", "s5", "s6", "s7", "s8", "s9"});
    auto search = [&](uint32_t options, int32_t start, const char* t) {
        return Send(h, VM_LISTSEARCHSTRING, options | (uint32_t)(uint16_t)start << 16, P(t));
    };
    EXPECT_EQ(search(0, 3, "k"), -1);                     // item 3 is never examined
    EXPECT_EQ(search(LIST_SEARCH_STARTLAST, 3, "k"), 3);  // ... but last with 1000h
    EXPECT_EQ(search(0, 3, "s2"), 2);                     // found after the wrap
    EXPECT_EQ(search(0, 3, "s4"), 4);
    EXPECT_EQ(search(0, -1, "s0"), 0);
    EXPECT_EQ(search(0, 0, "s0"), -1);  // start 0 ends after the last item
    EXPECT_EQ(search(LIST_SEARCH_STARTLAST, 0, "s0"), 0);
    EXPECT_EQ(search(0, 9, "s0"), 0);
    EXPECT_EQ(search(0, 9, "s9"), -1);
    EXPECT_EQ(search(0, 10, "s0"), -3);
    EXPECT_EQ(search(0, -2, "s0"), -3);
    // The order options, and the comparison is exact whatever else is asked.
    EXPECT_EQ(search(LIST_SEARCH_BEFORE, -1, "l"), 3);  // "k" sorts before "l"
    EXPECT_EQ(search(LIST_SEARCH_AFTER, -1, "l"), 0);   // "s0" sorts after it
    EXPECT_EQ(search(LIST_SEARCH_BEFORE | LIST_SEARCH_AFTER, -1, "s0"), 1);
    EXPECT_EQ(search(0x8002, -1, "K"), -1);
    EXPECT_EQ(search(0x0003, -1, "s"), -1);
}

TEST_F(ListBox, TextsAreReadBackWithoutSplittingADoubleByteCharacter) {
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    VuHandle h = MakeRows(0, 5);
    Add(h, {"abcdef", "ab\x82\xA0xy", "\x82\xA0\x82\xA2", "abc"});
    struct Row {
        int32_t index, size;
        const char* text;
        int32_t answer;
    };
    const Row rows[] = {
        {0, 4, "abc", 3},      {1, 4, "ab", 2},     {1, 5, "ab\x82\xA0", 4}, {2, 2, "", 0},
        {2, 3, "\x82\xA0", 2}, {3, 4, "abc", 3},    {3, 3, "ab", 2},         {0, 1, "", 0},
        {4, 10, "", 0},        {0xFFFF, 10, "", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.index << " " << r.size);
        char buf[16];
        memset(buf, 0x5A, sizeof buf);
        EXPECT_EQ(Send(h, VM_LISTQUERYITEMTEXT,
                       (uint32_t)(uint16_t)r.index | (uint32_t)r.size << 16, P(buf)),
                  r.answer);
        EXPECT_STREQ(buf, r.text);
        EXPECT_EQ((uint8_t)buf[r.size], 0x5A);  // nothing beyond the buffer
    }
    char untouched = 0x5A;
    EXPECT_EQ(Send(h, VM_LISTQUERYITEMTEXT, 0, P(&untouched)), 0);  // size 0
    EXPECT_EQ(untouched, 0x5A);
    VuSetDbcsTables(nullptr, nullptr, nullptr);
}

TEST_F(ListBox, ItemTextsAreReplaced) {
    VuHandle h = MakeRows(LIST_HORZSCROLL, 5);
    Add(h, {"short", "a much longer text than the others"});
    const uint32_t extent = Data(h)->extent;
    EXPECT_EQ(Send(h, VM_LISTSETITEMTEXT, 0, P("a text longer still than the longest one was")), 1);
    EXPECT_EQ(Send(h, VM_LISTSETITEMTEXT, 1, 0), 1);  // null stores an empty text
    EXPECT_EQ(Texts(h),
              (std::vector<std::string>{"a text longer still than the longest one was", ""}));
    EXPECT_EQ(V(Data(h)->extent), extent);  // the extent does not follow
    EXPECT_EQ(Send(h, VM_LISTQUERYITEMTEXTLENGTH, 1), 0);
}

TEST_F(ListBox, DeletingAboveTheTopRepaintsNothing) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    Send(h, VM_LISTSETTOPINDEX, 3);
    RowMarks::Mark(*this, h);
    EXPECT_EQ(Send(h, VM_LISTDELETEITEM, 1), 9);
    EXPECT_EQ(V(Data(h)->top), 2);
    EXPECT_EQ(RowMarks::Kept(*this, h), std::vector<bool>(4, true));
    EXPECT_EQ(Texts(h)[2], "Item 03");
}

TEST_F(ListBox, DeletingAShownItemRepaintsOnlyWhatMoves) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    // In the middle: from the top of the deleted row down to the bottom.
    RowMarks::Mark(*this, h);
    Send(h, VM_LISTDELETEITEM, 1);
    EXPECT_EQ(RowMarks::Kept(*this, h), (std::vector<bool>{true, false, false, false}));
    // Scrolled to its end: the items above come down, from the bottom of
    // the deleted row up to the top of the first.
    Send(h, VM_LISTSETTOPINDEX, 5);
    ASSERT_EQ(V(Data(h)->top), 5);  // items 5 to 8 of 9 show
    RowMarks::Mark(*this, h);
    Send(h, VM_LISTDELETEITEM, 6);
    EXPECT_EQ(V(Data(h)->top), 4);
    EXPECT_EQ(RowMarks::Kept(*this, h), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(Texts(h)[4], "Item 05");
    // What shows is what painting afresh shows.
    WindowRec* w = VuWindowOf(h);
    for (int32_t r = 0; r < 4; r++)
        g_test_display.Set(w->screen.left + w->cx - 14 - 3,
                           w->screen.bottom + w->cy - 2 - r * H - 1, Shown(-47));
    std::vector<uint8_t> shown = g_test_display.fb;
    VuInvalidateRect(h, nullptr, 0);
    EXPECT_EQ(g_test_display.fb, shown);
}

TEST_F(ListBox, DeletingTheCursoredItemOrOneAboveIt) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 6);
    Send(h, VM_LISTSELECTITEM, 3, 1);
    Send(h, VM_LISTDELETEITEM, 1);
    EXPECT_EQ(V(Data(h)->cursor), 2);
    Send(h, VM_LISTDELETEITEM, 2);
    EXPECT_EQ(V(Data(h)->cursor), -1);
    EXPECT_EQ(Send(h, VM_LISTQUERYSELECTION, 0xFFFF), -1);
    EXPECT_EQ(Send(h, VM_LISTDELETEALL), 1);
    EXPECT_EQ(Send(h, VM_LISTQUERYCOUNT), 0);
    EXPECT_EQ(V(Data(h)->top), 0);
}

TEST_F(ListBox, DeletingTheWidestTextMeasuresTheRestAgain) {
    VuHandle h = MakeRows(LIST_HORZSCROLL, 4);
    Add(h, {"ab", "a rather wide text for this list box", "abc"});
    const uint32_t wide = Data(h)->extent;
    Send(h, VM_LISTSETTOPINDEX, 0);
    Data(h)->hpos = 3;
    EXPECT_GT(wide, 100u);
    Send(h, VM_LISTDELETEITEM, 0);  // not the widest: nothing changes
    EXPECT_EQ(V(Data(h)->extent), wide);
    Send(h, VM_LISTDELETEITEM, 0);
    EXPECT_LT(V(Data(h)->extent), wide);
    EXPECT_GT(V(Data(h)->extent), 0u);
    EXPECT_EQ(V(Data(h)->hpos), 0);
    EXPECT_EQ(Send(h, VM_LISTSETHORZEXTENT, 1000), 1);
    EXPECT_EQ(V(Data(h)->extent), 1000u);
}

TEST_F(ListBox, SettingTheTopIndexClamps) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    struct Row {
        int32_t to, top;
    };
    for (Row r : {Row{3, 3}, Row{9, 6}, Row{100, 6}, Row{-5, 0}, Row{6, 6}, Row{2, 2}}) {
        EXPECT_EQ(Send(h, VM_LISTSETTOPINDEX, (uint32_t)(uint16_t)r.to), 1);
        EXPECT_EQ(V(Data(h)->top), r.top) << r.to;
    }
    // A top index already beyond count - vis stays where it is.
    Send(h, VM_LISTSETTOPINDEX, 6);
    Send(h, VM_LISTDELETEITEM, 9);
    Send(h, VM_LISTDELETEITEM, 8);
    ASSERT_EQ(V(Data(h)->top), 4);
    Send(h, VM_LISTSETTOPINDEX, 5);
    EXPECT_EQ(V(Data(h)->top), 4);
}

TEST_F(ListBox, ScrollingNotifiesBeforeTheRowsMove) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    TraceLog().clear();
    Send(h, VM_LISTSETTOPINDEX, 2);
    EXPECT_EQ(Notes(), std::vector<uint32_t>{LISTN_SCROLL});
    TraceLog().clear();
    Send(h, VM_LISTSETTOPINDEX, 2);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(ListBox, ScrollingByARowDrawsOneRowAndByAPageAllOfThem) {
    VuHandle h = MakeRows(0, 6);
    AddNumbered(h, 30);
    Drain();
    struct Row {
        int32_t to, kept;
    };
    // A move by fewer rows than a page keeps the rows that stay in view.
    for (Row r : {Row{1, 5}, Row{0, 5}, Row{4, 2}, Row{2, 4}, Row{8, 0}, Row{20, 0}}) {
        SCOPED_TRACE(r.to);
        RowMarks::Mark(*this, h);
        Send(h, VM_LISTSETTOPINDEX, (uint32_t)r.to);
        EXPECT_EQ(RowMarks::Count(*this, h), r.kept);
    }
    // What the moves left on the screen is what painting the list afresh
    // shows.
    WindowRec* w = VuWindowOf(h);
    for (int32_t r = 0; r < 6; r++)
        g_test_display.Set(w->screen.left + w->cx - 14 - 3,
                           w->screen.bottom + w->cy - 2 - r * H - 1, Shown(-47));
    std::vector<uint8_t> scrolled = g_test_display.fb;
    VuInvalidateRect(h, nullptr, 0);
    EXPECT_EQ(g_test_display.fb, scrolled);
}

struct ListBox16 : ListFixture {
    const char* FontSize() const override { return "16"; }
};

TEST_F(ListBox16, PartialRowsWithoutPositionAdjustment) {
    ASSERT_EQ(H, 16);
    // 16-pixel rows, 1-pixel borders: 100 pixels show 6 rows and a part.
    VuHandle keep = Make(LIST_NOADJUSTPOS, 10, 10, 100, 100);
    EXPECT_EQ(V(Data(keep)->visible), 6);
    EXPECT_EQ(V(Data(keep)->extra), 1);
    EXPECT_EQ(V(VuWindowOf(keep)->cy), 100);
    AddNumbered(keep, 10);
    EXPECT_EQ(Key(keep, VU_VK_PAGEDOWN), 1);  // a page is the whole and the partial rows - 1
    EXPECT_EQ(V(Data(keep)->cursor), 6);
    // Adjusted: whole rows plus four border heights, the box a border
    // further out and wider.
    VuHandle adj = Make(0, 150, 50, 100, 105);
    WindowRec* w = VuWindowOf(adj);
    EXPECT_EQ(V(w->cy), 6 * 16 + 4);
    EXPECT_EQ(V(w->cx), 104);
    EXPECT_EQ(V(w->x), 149);
    EXPECT_EQ(V(w->y), 49);
    EXPECT_EQ(V(Data(adj)->visible), 6);
    EXPECT_EQ(V(Data(adj)->extra), 0);
    PositionRec r = {VU_POS_SIZE | VU_POS_MOVE, 50, 60, 5, 5, 0, adj, {0, 0}};
    EXPECT_EQ(Send(adj, VM_ADJUSTPOSITION, P(&r)), 1);
    EXPECT_EQ(V(r.cy), 3 * 16 + 4);
    EXPECT_EQ(V(r.cx), 64);
    EXPECT_EQ(V(r.x), 4);
    EXPECT_EQ(Send(keep, VM_ADJUSTPOSITION, P(&r)), 0);
    // A size change counts the partial row by the inner height.
    VuSetWindowPos(keep, 0, 0, 0, 100, 104, VU_POS_SIZE);
    EXPECT_EQ(V(Data(keep)->visible), 6);
    EXPECT_EQ(V(Data(keep)->extra), 1);
    VuSetWindowPos(keep, 0, 0, 0, 100, 100, VU_POS_SIZE);
    EXPECT_EQ(V(Data(keep)->extra), 0);
}

TEST_F(ListBox, ItemHeightResizesTheBox) {
    VuHandle h = Make(0, 10, 10, 100, 100);
    const int32_t cy = VuWindowOf(h)->cy;
    EXPECT_EQ(Send(h, VM_LISTSETITEMHEIGHT, (uint32_t)H), 1);       // the same height
    EXPECT_EQ(Send(h, VM_LISTSETITEMHEIGHT, (uint32_t)cy - 1), 0);  // beyond the inner height
    EXPECT_EQ(Send(h, VM_LISTSETITEMHEIGHT, 20), 1);
    EXPECT_EQ(V(Data(h)->itemHeight), 20);
    EXPECT_EQ(V(VuWindowOf(h)->cy), (cy - 2 - 0) / 20 * 20 + 4);
    EXPECT_EQ(V(Data(h)->visible), (VuWindowOf(h)->cy - 4) / 20);
    // A presentation-parameter change takes the font's height back.
    Send(h, VM_PRESPARAMCHANGED, 0);
    EXPECT_EQ(V(Data(h)->itemHeight), H);
}

TEST_F(ListBox, ItemFromHeight) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    Send(h, VM_LISTSETTOPINDEX, 2);
    const int32_t cy = VuWindowOf(h)->cy;
    struct Row {
        int32_t y, item;
    };
    // Row r answers for the heights above cy - 2 - (r + 1) H up to cy - 2 - r H.
    const Row rows[] = {{cy - 2, 2}, {cy - 1 - H, 2}, {cy - 2 - H, 3}, {cy + 3 * H, 0},
                        {cy + 5, 1}, {2, 6},          {-10 * H, -1}};
    for (const Row& r : rows)
        EXPECT_EQ(Send(h, VM_LISTITEMFROMY, (uint32_t)(uint16_t)r.y << 16 | 0x1234), r.item) << r.y;
}

TEST_F(ListBox, ScrollBarsFollowTheItems) {
    VuHandle h = MakeRows(0, 4);
    auto last = [](uint32_t msg) {
        for (auto it = BarCalls().rbegin(); it != BarCalls().rend(); ++it)
            if (it->msg == msg) return *it;
        return BarCall{0, 0, 0, 0};
    };
    AddNumbered(h, 10);
    EXPECT_EQ(last(0x1A6).p1, 4u | 10u << 16);  // visible 4 of 10
    EXPECT_EQ(last(0x1A0).p2, 6u << 16);        // range 0..6
    EXPECT_EQ(last(VM_ENABLE).p1, 1u);
    BarCalls().clear();
    Send(h, VM_LISTSETTOPINDEX, 5);
    EXPECT_EQ(last(0x1A0).p1, 5u);
    EXPECT_EQ(last(0x1A6).msg, 0u);  // no thumb sizes on scrolling
    // Fewer items than rows, the top index still above 0: range 0..top.
    for (int i = 0; i < 7; i++) Send(h, VM_LISTDELETEITEM, 0);
    EXPECT_EQ(Send(h, VM_LISTQUERYTOPINDEX), 0);
    BarCalls().clear();
    Send(h, VM_LISTDELETEALL);
    EXPECT_EQ(last(VM_ENABLE).p1, 0u);
    // A disabled list box keeps its scroll bars disabled.
    AddNumbered(h, 10);
    VuEnableWindow(h, 0);
    BarCalls().clear();
    Send(h, VM_LISTINSERTITEM, kEnd, P("x"));
    EXPECT_EQ(last(VM_ENABLE).p1, 0u);
    EXPECT_FALSE(VuIsWindowEnabled(VuWindowFromId(h, LIST_VSCROLL_ID)));
}

TEST_F(ListBox, ScrollBarCommands) {
    VuHandle h = MakeRows(LIST_HORZSCROLL, 4);
    AddNumbered(h, 20);
    Send(h, VM_LISTSETHORZEXTENT, 1000);
    VuHandle v = VuWindowFromId(h, LIST_VSCROLL_ID), hb = VuWindowFromId(h, LIST_HSCROLL_ID);
    auto vs = [&](uint32_t code, uint32_t pos = 0, uint32_t from = LIST_VSCROLL_ID) {
        EXPECT_EQ(Send(h, VM_VSCROLL, from, pos | code << 16), 0);
        return V(Data(h)->top);
    };
    EXPECT_EQ(vs(2), 1);
    EXPECT_EQ(vs(2), 2);
    EXPECT_EQ(vs(1), 1);
    EXPECT_EQ(vs(4), 4);  // a page is vis - 1 rows
    EXPECT_EQ(vs(3), 1);
    EXPECT_EQ(vs(6, 9), 9);
    BarCalls().clear();
    EXPECT_EQ(vs(5, 12), 12);
    for (const BarCall& c : BarCalls()) EXPECT_NE(c.msg, 0x1A0u);  // not while dragging
    EXPECT_EQ(vs(9, 3), 12);                                       // unknown command
    EXPECT_EQ(vs(2, 0, LIST_HSCROLL_ID), 12);                      // not from that bar
    EXPECT_EQ(vs(6, 100), 16);
    const int32_t limit = (1000 - (VuWindowOf(h)->cx - 14)) / Data(h)->avgWidth + 2;
    auto hs = [&](uint32_t code, uint32_t pos = 0) {
        Send(h, VM_HSCROLL, LIST_HSCROLL_ID, pos | code << 16);
        return V(Data(h)->hpos);
    };
    EXPECT_EQ(hs(2), 4);
    EXPECT_EQ(hs(1), 0);
    EXPECT_EQ(hs(1), 0);
    EXPECT_EQ(hs(6, 5000), limit);
    const int32_t page = (VuWindowOf(h)->cx - 14) / Data(h)->avgWidth - 4;
    EXPECT_EQ(hs(3), limit - page);
    TraceLog().clear();
    EXPECT_EQ(hs(4), limit);
    EXPECT_EQ(Notes(), std::vector<uint32_t>{LISTN_SCROLL});
    (void)v;
    (void)hb;
}

TEST_F(ListBox, PaintingShowsTheColoursOfTheStates) {
    VuHandle h = MakeRows(0, 4, 20, 20, 120);
    Add(h, {"One", "Two", "Three"});
    Send(h, VM_LISTSELECTITEM, 1, 1);
    VuInvalidateRect(h, nullptr, 0);
    Drain();
    WindowRec* w = VuWindowOf(h);
    const int32_t x0 = w->screen.left, y0 = w->screen.bottom, cx = w->cx, cy = w->cy;
    const uint8_t border = Shown(-19), back = Shown(-47), text = Shown(-17);
    const uint8_t hiBack = Shown(-32), hiText = Shown(-33);
    // A sunken outline: the border colour along the top and the left, the
    // light system colour -41 along the bottom.
    for (int32_t x = 0; x < cx - 14; x++) {
        if (x > 0) {
            EXPECT_EQ(Pixel(x0 + x, y0), Shown(-41)) << x;
        }
        EXPECT_EQ(Pixel(x0 + x, y0 + cy - 1), border) << x;
    }
    for (int32_t y = 1; y < cy; y++) EXPECT_EQ(Pixel(x0, y0 + y), border) << y;
    // Each row: only its background and its text colour, and some text.
    auto rowColours = [&](int32_t r) {
        std::vector<int> seen(256);
        const int32_t top = cy - 2 - r * H;
        for (int32_t y = top - H; y < top; y++)
            for (int32_t x = 2; x < cx - 1 - 14; x++) seen[Pixel(x0 + x, y0 + y)]++;
        return seen;
    };
    struct Row {
        int32_t r;
        uint8_t bg, fg;
    };
    for (Row r : {Row{0, back, text}, Row{1, hiBack, hiText}, Row{2, back, text}}) {
        std::vector<int> seen = rowColours(r.r);
        EXPECT_GT(seen[r.bg], 0) << r.r;
        EXPECT_GT(seen[r.fg], 0) << r.r;
        int other = 0;
        for (int c = 0; c < 256; c++)
            if (c != r.bg && c != r.fg) other += seen[c];
        EXPECT_EQ(other, 0) << r.r;
    }
    // The row after the last item is empty.
    std::vector<int> empty = rowColours(3);
    EXPECT_EQ(empty[back], H * (cx - 3 - 14));
    // Disabled: unselected text in colour 15, the selected row unchanged.
    VuEnableWindow(h, 0);
    PresSpace* ps = VuGetPresSpace(h);
    const uint8_t grey = (uint8_t)GfxResolveColor(ps, 15, 0);
    VuReleasePresSpace(ps);
    EXPECT_GT(rowColours(0)[grey], 0);
    EXPECT_EQ(rowColours(0)[text], 0);
    EXPECT_GT(rowColours(1)[hiText], 0);
}

TEST_F(ListBox, HorizontalScrollingMovesTheTextsByColumns) {
    VuHandle h = MakeRows(LIST_HORZSCROLL, 3, 20, 20, 120);
    Add(h, {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"});
    Drain();
    WindowRec* w = VuWindowOf(h);
    // The corner where the scroll bars meet.
    EXPECT_EQ(Pixel(w->screen.left + w->cx - 1, w->screen.bottom), Shown(-42));
    auto firstText = [&]() {
        const int32_t y = w->cy - 2 - H / 2;
        for (int32_t x = 2; x < w->cx - 15; x++)
            if (Pixel(w->screen.left + x, w->screen.bottom + y) == Shown(-17)) return x;
        return -1;
    };
    const int32_t at0 = firstText();
    EXPECT_GE(at0, Data(h)->avgWidth / 2);
    TraceLog().clear();
    EXPECT_EQ(Key(h, VU_VK_RIGHT), 1);
    EXPECT_EQ(V(Data(h)->hpos), 4);
    EXPECT_EQ(Notes(), std::vector<uint32_t>{LISTN_SCROLL});
    // Scrolled text starts at the row's moved left edge; the list never
    // draws left of its border.
    EXPECT_EQ(Pixel(w->screen.left, w->screen.bottom + w->cy - 2 - H / 2), Shown(-19));
    EXPECT_EQ(Key(h, VU_VK_LEFT), 1);
    EXPECT_EQ(V(Data(h)->hpos), 0);
    EXPECT_EQ(firstText(), at0);
}

namespace {
struct ListBoxRealBar : ListFixture {
    bool RealScrollBar() const override { return true; }
};

// Bytes the C library's heap has handed out and not got back.
size_t HeapInUse() { return mallinfo2().uordblks; }
}  // namespace

TEST_F(ListBoxRealBar, DestroyingTheListFreesItsScrollBarsState) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's heap keeps freed blocks; its leak check covers this";
#endif
    auto once = [&] {
        VuHandle h = MakeRows(LIST_HORZSCROLL, 4);
        AddNumbered(h, 20);
        VuDestroyWindow(h);
    };
    for (int i = 0; i < 5; i++) once();  // warm up
    const size_t before = HeapInUse();
    for (int i = 0; i < 30; i++) once();
    EXPECT_LT(HeapInUse(), before + 1024);
}

TEST_F(ListBoxRealBar, TheScrollBarFollowsTheListAndScrollsIt) {
    VuHandle h = MakeRows(0, 4);
    AddNumbered(h, 10);
    VuHandle bar = VuWindowFromId(h, LIST_VSCROLL_ID);
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYRANGE), (int32_t)(6u << 16));
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 0);
    EXPECT_TRUE(VuIsWindowEnabled(bar));
    Send(h, VM_LISTSETTOPINDEX, 3);
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 3);
    // The bar enables itself for a thumb that fits; a disabled list box
    // keeps it disabled all the same.
    VuEnableWindow(h, 0);
    EXPECT_FALSE(VuIsWindowEnabled(bar));
    Send(h, VM_LISTINSERTITEM, kEnd, P("eleven"));
    EXPECT_FALSE(VuIsWindowEnabled(bar));
    VuEnableWindow(h, 1);
    EXPECT_TRUE(VuIsWindowEnabled(bar));
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYRANGE), (int32_t)(7u << 16));
    // A press on the track below the thumb (the test has no arrow images)
    // pages the list down by vis - 1 rows, and the list box takes the focus.
    Send(bar, VM_MOUSE1DOWN, Pt(7, 2));
    Send(bar, VM_MOUSE1UP, Pt(7, 2));
    MessageRec m;
    for (int n = 0; n < 50 && VuPeekMessage(&spine->anchor, &m, 0, 0, 0, 1); n++)
        VuDispatchMessage(&spine->anchor, &m);
    EXPECT_EQ(V(Data(h)->top), 6);
    EXPECT_EQ(Send(bar, VM_SCROLLQUERYPOS), 6);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), h);
}
