// Find in page on the page view of a test PC: pages parsed and laid out,
// searched through DocFind as the main window's commands call it. Letters
// in either case, double-byte characters whole, hits over several runs and
// into a link, next and previous up to the ends and back, the start at the
// top of the view, a hit in a wide line brought into view across, a hit
// over the cut of a long line, what a new layout and a new document leave,
// the frames of a frameset each with its own last hit and all cleared at
// once, and the frame and picture of a marked hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "br_frame.h"
#include "br_load.h"
#include "doc_display_fixture.h"
#include "doc_layout.h"
#include "doc_links.h"
#include "doc_nav.h"
#include "gfx_internal.h"

namespace {

enum { kNew = 1, kNext = 2, kPrevious = 3, kClear = 4 };

struct FindView : DisplayView {
    void Start(int codePage = 850, const char* driver = "VESA") {
        DisplaySetup d;
        d.codePage = codePage;
        d.driver = driver;
        StartDisplay(d);
    }
};

// The text of the frame's runs one after the other, the marked part of each
// run in brackets (the blank that ends the last word left out).
std::string Shown(Frame* f) {
    std::string out;
    for (LayoutElement* e = f->elements; e; e = e->next) {
        if (!LeIsText(e)) continue;
        const TextElement* t = (const TextElement*)e;
        const std::string text = t->text ? t->text : "";
        const int32_t start = t->findStart, length = t->findLength;
        if (length <= 0) {
            out += text;
            continue;
        }
        EXPECT_GE(start, 0);
        EXPECT_LE(start + length, (int32_t)text.size()) << "a mark inside its run";
        out += text.substr(0, (size_t)start) + "[" + text.substr((size_t)start, (size_t)length) +
               "]" + text.substr((size_t)(start + length));
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The number of marked runs.
int MarkedRuns(Frame* f) {
    int n = 0;
    for (LayoutElement* e = f->elements; e; e = e->next)
        n += LeIsText(e) && ((const TextElement*)e)->findLength > 0;
    return n;
}

struct Find : ::testing::Test {
    FindView v;
    Frame* f = nullptr;
    // A page of its own in the top frame (plain: as a text file).
    void Page(const std::string& html, int codePage = 850, int plain = 0) {
        v.Start(codePage);
        f = g_TopFrame;
        v.Load(f, html, plain);
    }
};

// ---- one search: what it finds and marks ----

struct FindCase {
    const char* name;
    int codePage;
    const char* page;
    const char* search;
    int found;
    const char* shown;  // the runs with the hit in brackets
};

const FindCase kCases[] = {
    {"capitals", 850, "xx ABC yy", "abc", 1, "xx [ABC] yy"},
    {"mixed case", 850, "zz aBc", "abc", 1, "zz [aBc]"},
    {"search in capitals", 850, "one abc", "ABC", 1, "one [abc]"},
    {"a near miss first", 850, "ABD aBc", "abc", 1, "ABD [aBc]"},
    {"not there", 850, "abd", "abc", 0, "abd"},
    {"longer than the rest", 850, "xy abc", "abcd", 0, "xy abc"},
    {"longer than the page", 850, "ab", "abc def", 0, "ab"},
    {"runs in three fonts", 850, "a<b>b</b><i>c</i>", "abc", 1, "[a][b][c]"},
    {"over a line break", 850, "ab<br>cd", "bc", 1, "a[b][c]d"},
    {"over words", 850, "one two three", "e two t", 1, "on[e ][two ][t]hree"},
    {"an empty page", 850, "", "a", 0, ""},
    {"only markup", 850, "<hr><br>", "a", 0, ""},
    // A full-width letter finds only itself, in neither case of the
    // half-width one nor the other full-width case.
    {"full-width itself", 932, "A \x82\x60", "\x82\x60", 1, "A [\x82\x60]"},
    {"full-width other case", 932, "\x82\x60", "\x82\x81", 0, "\x82\x60"},
    {"half-width for full-width", 932, "\x82\x60", "A", 0, "\x82\x60"},
    {"full-width for half-width", 932, "a A", "\x82\x60", 0, "a A"},
    // The second bytes of these two differ as 'A' and 'a' do: they must be
    // equal exactly.
    {"second byte exactly", 932, "\x83\x61", "\x83\x41", 0, "\x83\x61"},
    // Never a start on a second byte, in runs of one character or in one
    // run of preformatted text.
    {"second byte as a letter", 932, "\x82\x60", "`", 0, "\x82\x60"},
    {"folded onto a second byte", 932, "\x82\x61", "A", 0, "\x82\x61"},
    {"second byte in a run", 932, "<pre>\x82\x60x</pre>", "`x", 0, "\x82\x60x"},
    {"across two characters", 932, "\x82\x60\x82\x61", "\x60\x82", 0, "\x82\x60\x82\x61"},
    {"across two in a run", 932, "<pre>\x82\x60\x82\x61</pre>", "\x60\x82\x61", 0,
     "\x82\x60\x82\x61"},
    {"the letter after them", 932, "<pre>\x82\x60`</pre>", "`", 1, "\x82\x60[`]"},
    {"kanji over runs", 932, "\x93\xfa\x96\x7b\x8c\xea", "\x96\x7b\x8c\xea", 1,
     "\x93\xfa[\x96\x7b][\x8c\xea]"},
    {"kanji and letters", 932, "<pre>x\x93\xfa`y</pre>", "\x93\xfa`", 1, "x[\x93\xfa`]y"},
};

class FindCases : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindCases, FindAndMarkWhatTheCharactersSay) {
    const FindCase& c = GetParam();
    FindView v;
    v.Start(c.codePage);
    Frame* f = g_TopFrame;
    v.Load(f, c.page, 0);
    EXPECT_EQ(DocFind(kNew, c.search), c.found);
    EXPECT_EQ(Shown(f), c.shown);
    EXPECT_EQ(f->findElement != nullptr, c.found != 0);
    EXPECT_EQ(+f->lastHitElement, +f->findElement);
}

INSTANTIATE_TEST_SUITE_P(Find, FindCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FindCase>& i) {
                             std::string n;
                             for (const char* p = i.param.name; *p; p++)
                                 n += isalnum((unsigned char)*p) ? *p : '_';
                             return n;
                         });

// ---- next and previous ----

struct Step {
    int command;
    int answer;
    const char* shown;
};

struct Walk {
    const char* name;
    int codePage;
    const char* page;
    const char* search;
    std::vector<Step> steps;
};

const Walk kWalks[] = {
    // Up to the last hit and one more (0, the mark stays), back to the
    // first and one more, then on again.
    {"forward and back",
     850,
     "one two one three one",
     "one",
     {{kNew, 1, "[one] two one three one"},
      {kNext, 1, "one two [one] three one"},
      {kNext, 1, "one two one three [one]"},
      {kNext, 0, "one two one three [one]"},
      {kPrevious, 1, "one two [one] three one"},
      {kPrevious, 1, "[one] two one three one"},
      {kPrevious, 0, "[one] two one three one"},
      {kNext, 1, "one two [one] three one"}}},
    {"nothing to go on from",
     850,
     "one two",
     "one",
     {{kNext, 0, "one two"}, {kPrevious, 0, "one two"}, {kNew, 1, "[one] two"}}},
    {"hits that overlap",
     850,
     "aaaa",
     "aa",
     {{kNew, 1, "[aa]aa"},
      {kNext, 1, "a[aa]a"},
      {kNext, 1, "aa[aa]"},
      {kNext, 0, "aa[aa]"},
      {kPrevious, 1, "a[aa]a"},
      {kPrevious, 1, "[aa]aa"},
      {kPrevious, 0, "[aa]aa"}}},
    // Going back lands on the first byte of a double-byte character, never
    // on its second (which would read as the letter).
    {"back over double bytes in a run",
     932,
     "<pre>`\x82\x60\x82\x60`</pre>",
     "`",
     {{kNew, 1, "[`]\x82\x60\x82\x60`"},
      {kNext, 1, "`\x82\x60\x82\x60[`]"},
      {kNext, 0, "`\x82\x60\x82\x60[`]"},
      {kPrevious, 1, "[`]\x82\x60\x82\x60`"},
      {kPrevious, 0, "[`]\x82\x60\x82\x60`"}}},
    {"back over double bytes in runs of their own",
     932,
     "`\x82\x60\x82\x60`",
     "`",
     {{kNew, 1, "[`]\x82\x60\x82\x60`"},
      {kNext, 1, "`\x82\x60\x82\x60[`]"},
      {kPrevious, 1, "[`]\x82\x60\x82\x60`"}}},
    // Second bytes that could lead themselves.
    {"back over kanji",
     932,
     "<pre>\x93\xfa`\x93\xfa\x93\xfa`</pre>",
     "`",
     {{kNew, 1, "\x93\xfa[`]\x93\xfa\x93\xfa`"},
      {kNext, 1, "\x93\xfa`\x93\xfa\x93\xfa[`]"},
      {kPrevious, 1, "\x93\xfa[`]\x93\xfa\x93\xfa`"},
      {kPrevious, 0, "\x93\xfa[`]\x93\xfa\x93\xfa`"}}},
    // A hit from plain text into a link: the link's first run whole.
    {"into a link",
     850,
     "abc <a href=\"x.html\">def ghi</a> jkl ghi",
     "c def g",
     {{kNew, 1, "ab[c ][def ][g]hi jkl ghi"}, {kNext, 0, "ab[c ][def ][g]hi jkl ghi"}}},
    // Backward over a hit of several runs: the later one's marks go.
    {"back over runs",
     850,
     "ab cd ab cd",
     "b c",
     {{kNew, 1, "a[b ][c]d ab cd"},
      {kNext, 1, "ab cd a[b ][c]d"},
      {kPrevious, 1, "a[b ][c]d ab cd"}}},
};

class FindWalks : public ::testing::TestWithParam<Walk> {};

TEST_P(FindWalks, GoOnFromTheLastHitAndStopAtTheEnds) {
    const Walk& w = GetParam();
    FindView v;
    v.Start(w.codePage);
    Frame* f = g_TopFrame;
    v.Load(f, w.page, 0);
    for (size_t i = 0; i < w.steps.size(); i++) {
        const Step& s = w.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        LayoutElement* last = f->lastHitElement;
        EXPECT_EQ(DocFind(s.command, w.search), s.answer);
        EXPECT_EQ(Shown(f), s.shown);
        if (s.answer) {
            EXPECT_NE(+f->findElement, nullptr);
            EXPECT_EQ(+f->lastHitElement, +f->findElement);
        } else {
            EXPECT_EQ(+f->findElement, nullptr) << "no hit now";
            EXPECT_EQ(+f->lastHitElement, last) << "the last hit is kept";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Find, FindWalks, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<Walk>& i) {
                             std::string n;
                             for (const char* p = i.param.name; *p; p++)
                                 n += isalnum((unsigned char)*p) ? *p : '_';
                             return n;
                         });

// The hit of "into a link": the run it starts in is plain text, the two
// after it belong to the link.
TEST_F(Find, AHitIntoALinkIsMarkedInBothKinds) {
    Page("abc <a href=\"x.html\">def ghi</a> jkl");
    ASSERT_EQ(DocFind(kNew, "c def g"), 1);
    std::vector<std::pair<int, std::string>> marked;
    for (LayoutElement* e = f->elements; e; e = e->next)
        if (LeIsText(e) && ((TextElement*)e)->findLength > 0)
            marked.push_back({LeKind(e), +((TextElement*)e)->text});
    const std::vector<std::pair<int, std::string>> want = {
        {LEK_TEXT, "abc "}, {LEK_LINK_TEXT, "def "}, {LEK_LINK_TEXT, "ghi"}};
    EXPECT_EQ(marked, want);
    EXPECT_EQ(LeKind(f->findElement), LEK_TEXT);
}

// A pixel of the page window (y upward) in a shot of the client.
uint32_t PixelAt(FindView& v, Frame* f, const std::vector<uint32_t>& shot, int32_t x, int32_t y) {
    Point o = {0, 0};
    VuMapWindowPoints(f->pageWindow, v.client, &o, 1);
    Rect c;
    VuQueryWindowRect(v.client, &c);
    return shot[(size_t)(c.top - 1 - (o.y + y)) * (size_t)c.right + (size_t)(o.x + x)];
}

// The same hit framed once: its sides stand where it begins and ends, none
// at the link's start, though the link's tag made an empty run there.
TEST_F(Find, AHitIntoALinkIsFramedOnce) {
    Page("abc <a href=\"x.html\">def hik</a> lmn");
    v.RepaintAll();
    const std::vector<uint32_t> before = v.Screen();
    ASSERT_EQ(DocFind(kNew, "c def h"), 1);
    v.s.Drain();
    const std::vector<uint32_t> after = v.Screen();
    LayoutElement* first = f->findElement;
    LayoutElement* last = first;
    for (LayoutElement* e = first; e; e = e->next)
        if (LeIsText(e) && ((TextElement*)e)->findLength > 0) last = e;
    ASSERT_NE(last, first);
    const Rect r0 = LayoutElementRect(first, f), r2 = LayoutElementRect(last, f);
    // A row below the letters (none of them has a descender): the sides
    // only, two strips of two pixels.
    std::vector<int32_t> sides;
    for (int32_t x = r0.left; x < r2.right; x++)
        if (PixelAt(v, f, before, x, r0.bottom + 2) != PixelAt(v, f, after, x, r0.bottom + 2))
            sides.push_back(x);
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_EQ(sides[1], sides[0] + 1);
    EXPECT_EQ(sides[3], sides[2] + 1);
    EXPECT_GT(sides[0], r0.left) << "the hit begins inside its first run";
    EXPECT_LT(sides[3], r2.right - 1) << "and ends inside its last";
}

// ---- where a search starts and what it shows ----

// The page scrolled first: a new search takes the first hit at or below the
// top of the view, which then stays in view; previous goes above it.
TEST_F(Find, ANewSearchStartsAtTheTopOfTheView) {
    std::string text;
    for (int i = 0; i < 120; i++) text += "line " + std::to_string(i) + " target\r\n";
    Page(text, 850, 1);
    ASSERT_GT(+f->documentHeight, f->contentHeight * 2) << "a page of several views";
    ASSERT_EQ(DocScrollToY(f, f->documentHeight / 2, 0), 1);
    const int32_t top = f->scrollY;
    ASSERT_EQ(DocFind(kNew, "TARGET"), 1);
    LayoutElement* hit = f->findElement;
    EXPECT_GE(+hit->y, top);
    // The first run at or below the top of the view.
    LayoutElement* first = f->elements;
    while (first && !(LeIsText(first) && first->y >= top)) first = first->next;
    EXPECT_EQ(hit, first);
    EXPECT_GE(+hit->y, +f->scrollY);
    EXPECT_LE(hit->y + hit->height, f->scrollY + f->contentHeight);
    // Back: the line above, though it was above the view.
    ASSERT_EQ(DocFind(kPrevious, "TARGET"), 1);
    LayoutElement* above = f->findElement;
    EXPECT_LT(+above->y, +hit->y);
    EXPECT_GE(+above->y, +f->scrollY) << "scrolled into view";
    EXPECT_EQ(MarkedRuns(f), 1) << "the later hit's mark is gone";
}

// The width of a text in a run's font.
int32_t WidthIn(Frame* f, const TextElement* t, const std::string& text) {
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    EXPECT_EQ(LayoutCreateFonts(ps, f), 1);
    const BrFontSet fonts = {f->fontTable, 0};
    Rect box;
    const int32_t w = text.empty() ? 0 : BrMeasureText(&fonts, ps, text.c_str(), t->style, &box);
    LayoutDeleteFonts(ps);
    VuReleasePresSpace(ps);
    return w;
}

// A hit in the middle of a line far wider than the view: the view moves
// across to the hit itself, not to the line's end, in steps of 8 pixels.
TEST_F(Find, AHitInAWideLineIsScrolledIntoViewAcross) {
    const std::string before(150, 'x'), after(150, 'y');
    Page(before + "needle" + after + "\r\nshort\r\n", 850, 1);
    ASSERT_GT(+f->documentWidth, f->contentWidth * 2);
    ASSERT_EQ(DocFind(kNew, "needle"), 1);
    const TextElement* t = (const TextElement*)f->findElement;
    const int32_t left = t->x + WidthIn(f, t, before);
    const int32_t right = left + WidthIn(f, t, "needle");
    const int32_t x = f->scrollX;
    EXPECT_GT(x, 0);
    EXPECT_EQ(x % 8, 0);
    EXPECT_LE(x, left) << "the hit's start is in view";
    EXPECT_GT(x + 8, left) << "and no farther across than the steps need";
    EXPECT_LE(right, x + f->contentWidth);
}

// A line of preformatted text longer than a run holds is cut into runs
// with a break between; a hit over the cut is marked in both, and found
// again going back.
TEST_F(Find, AHitOverTheCutOfALongLine) {
    std::string line(1000, 'x');
    line.replace(496, 6, "needle");
    Page(line + "\r\nneedle\r\n", 850, 1);
    ASSERT_EQ(DocFind(kNew, "needle"), 1);
    const TextElement* t = (const TextElement*)f->findElement;
    ASSERT_EQ(strlen(t->text), 499u) << "runs of 499 bytes";
    EXPECT_EQ(+t->findStart, 496);
    EXPECT_EQ(+t->findLength, 3);
    // The line goes on after a break.
    const LayoutElement* e = t->next;
    while (e && !LeIsText(e)) e = e->next;
    ASSERT_NE(e, nullptr);
    const TextElement* next = (const TextElement*)e;
    EXPECT_EQ(+next->findStart, 0);
    EXPECT_EQ(+next->findLength, 3);
    ASSERT_EQ(DocFind(kNext, "needle"), 1);
    EXPECT_STREQ(((const TextElement*)f->findElement)->text, "needle");
    EXPECT_EQ(MarkedRuns(f), 1);
    ASSERT_EQ(DocFind(kPrevious, "needle"), 1);
    EXPECT_EQ(+f->findElement, t);
    EXPECT_EQ(MarkedRuns(f), 2);
}

// Without a text, or a frame without elements, nothing is searched.
TEST_F(Find, NothingToSearchFindsNothing) {
    Page("some text");
    EXPECT_EQ(DocFind(kNew, ""), 0);
    EXPECT_EQ(DocFind(kNew, nullptr), 0);
    EXPECT_EQ(DocFind(kNext, ""), 0);
    EXPECT_EQ(Shown(f), "some text");
    v.Load(f, "<frameset cols=\"50%,50%\"><frame name=a><frame name=b></frameset>", 0);
    BrFreeAllRequests();
    ASSERT_EQ(+f->elements, nullptr) << "a frameset has no elements of its own";
    g_FocusedFrame = f;
    EXPECT_EQ(DocFind(kNew, "text"), 0);
    EXPECT_EQ(DocFind(kClear, nullptr), 1);
}

// ---- what a new layout and a new document leave ----

// Laid out again (as after a change of the window's size), the frame
// forgets its hit: next and previous find nothing until a new search. The
// marks stay until then.
TEST_F(Find, ALayoutForgetsTheHitAndKeepsTheMarks) {
    Page("one two one three one");
    ASSERT_EQ(DocFind(kNew, "one"), 1);
    ASSERT_EQ(DocFind(kNext, "one"), 1);
    DocReformatFrame(f);
    EXPECT_EQ(+f->findElement, nullptr);
    EXPECT_EQ(+f->lastHitElement, nullptr);
    EXPECT_EQ(DocFind(kNext, "one"), 0);
    EXPECT_EQ(DocFind(kPrevious, "one"), 0);
    EXPECT_EQ(Shown(f), "one two [one] three one");
    EXPECT_EQ(DocFind(kNew, "one"), 1);
    EXPECT_EQ(Shown(f), "[one] two one three one");
}

// A new document in the frame: no marks, no hit, and next and previous
// never reach back into the old one.
TEST_F(Find, ANewDocumentLeavesNoMarkAndNoHit) {
    Page("one two one");
    ASSERT_EQ(DocFind(kNew, "one"), 1);
    v.Load(f, "two one two one", 0);
    EXPECT_EQ(+f->findElement, nullptr);
    EXPECT_EQ(+f->lastHitElement, nullptr);
    EXPECT_EQ(MarkedRuns(f), 0);
    EXPECT_EQ(DocFind(kNext, "one"), 0);
    EXPECT_EQ(DocFind(kPrevious, "one"), 0);
    EXPECT_EQ(Shown(f), "two one two one");
    EXPECT_EQ(DocFind(kNew, "one"), 1);
    EXPECT_EQ(Shown(f), "two [one] two one");
}

// ---- frames ----

struct FindFrames : Find {
    Frame* a = nullptr;
    Frame* b = nullptr;
    void TwoFrames() {
        v.Start();
        f = g_TopFrame;
        v.Load(f, "<frameset cols=\"50%,50%\"><frame name=a><frame name=b></frameset>", 0);
        BrFreeAllRequests();
        a = f->firstChild;
        ASSERT_NE(a, nullptr);
        b = a->nextSibling;
        ASSERT_NE(b, nullptr);
        v.Load(a, "left one and one more one", 0);
        v.Load(b, "one right one", 0);
    }
};

// Each frame goes on from its own last hit, also after a search in
// another frame.
TEST_F(FindFrames, EachFrameGoesOnFromItsOwnLastHit) {
    TwoFrames();
    DocActivateFrame(a);
    ASSERT_EQ(DocFind(kNew, "one"), 1);
    EXPECT_EQ(Shown(a), "left [one] and one more one");
    DocActivateFrame(b);
    ASSERT_EQ(DocFind(kNew, "one"), 1);
    ASSERT_EQ(DocFind(kNext, "one"), 1);
    EXPECT_EQ(Shown(b), "one right [one]");
    DocActivateFrame(a);
    ASSERT_EQ(DocFind(kNext, "one"), 1);
    EXPECT_EQ(Shown(a), "left one and [one] more one");
    EXPECT_EQ(Shown(b), "one right [one]") << "the other frame is left alone";
    ASSERT_EQ(DocFind(kNext, "one"), 1);
    EXPECT_EQ(Shown(a), "left one and one more [one]");
    DocActivateFrame(b);
    ASSERT_EQ(DocFind(kPrevious, "one"), 1);
    EXPECT_EQ(Shown(b), "[one] right one");
    EXPECT_EQ(Shown(a), "left one and one more [one]");
}

// Clearing takes the hits of every frame away, whichever frame has the
// focus, and shows the frames as they were before the search.
TEST_F(FindFrames, ClearTakesTheHitsOfEveryFrameAway) {
    TwoFrames();
    DocActivateFrame(a);
    v.RepaintAll();
    const std::vector<uint32_t> unmarked = v.Screen();
    ASSERT_EQ(DocFind(kNew, "one"), 1);
    DocActivateFrame(b);
    ASSERT_EQ(DocFind(kNew, "right"), 1);
    v.s.Drain();
    EXPECT_FALSE(v.Screen() == unmarked);
    DocActivateFrame(a);
    EXPECT_EQ(DocFind(kClear, nullptr), 1);
    for (Frame* g : {f, a, b}) {
        EXPECT_EQ(+g->findElement, nullptr);
        EXPECT_EQ(+g->lastHitElement, nullptr);
        EXPECT_EQ(MarkedRuns(g), 0);
    }
    EXPECT_EQ(DocFind(kNext, "one"), 0);
    DocActivateFrame(b);
    EXPECT_EQ(DocFind(kPrevious, "right"), 0);
    DocActivateFrame(a);
    v.s.Drain();
    EXPECT_TRUE(v.Screen() == unmarked) << "the page windows painted again";
    // Clearing again with nothing marked still answers 1.
    EXPECT_EQ(DocFind(kClear, nullptr), 1);
}

// ---- the picture ----

struct FindPictures : ::testing::TestWithParam<const char*> {
    FindView v;
};

// A hit from plain text into a link, framed once over its three runs, the
// link's colours swapped; painting it again and going next and back keep
// no region, presentation space or heap block.
TEST_P(FindPictures, AMarkedHit) {
    const std::string display = GetParam();
    v.Start(850, display == "vga" ? "VGA" : "VESA");
    Frame* f = g_TopFrame;
    v.Load(f,
           "<p>A page with abc <a href=\"x.html\">def ghi</a> jkl and "
           "<b>bold</b> words.<p>Another abc def ghi line.",
           0);
    ASSERT_EQ(DocFind(kNew, "c def g"), 1);
    v.s.Drain();
    const std::string picture = "find-hit-" + display + ".png";
    EXPECT_TRUE(MatchesPicture(v, picture)) << "as the search left it";
    v.RepaintAll();
    EXPECT_TRUE(MatchesPicture(v, picture)) << "painted again";
    for (int round = 0; round < 2; round++) {  // the first round warms caches up
        const uint32_t gfx = GfxLiveBlocks();
        const size_t heap = PageHeapBytes();
        v.RepaintAll();
        ASSERT_EQ(DocFind(kNext, "c def g"), 1);
        ASSERT_EQ(DocFind(kPrevious, "c def g"), 1);
        v.s.Drain();
        if (round) {
            EXPECT_EQ(GfxLiveBlocks(), gfx);
            EXPECT_EQ(PageHeapBytes(), heap);
        }
    }
    EXPECT_TRUE(MatchesPicture(v, picture)) << "back at the first hit";
}

INSTANTIATE_TEST_SUITE_P(Displays, FindPictures, ::testing::Values("vga", "256"));

}  // namespace
