// Form controls on paper: the controls of a real page (their windows made
// by the forms module, filled, checked and typed into with the PC's keys
// and mouse) printed into a page at the printer's resolution, each whole
// page compared pixel for pixel with the picture the control's description
// gives: boxes from their corners, texts drawn at their base points.
#include <gtest/gtest.h>
#include <pc/pc.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "br_print.h"
#include "br_print_fixture.h"
#include "ctl.h"
#include "doc_form_fixture.h"
#include "doc_layout.h"
#include "doc_paint.h"
#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "prn_fixture.h"
#include "test_png.h"

namespace {

enum : int32_t { X0 = 20, Y0 = 20 };  // where a control is printed on its page

// A page at the printer's resolution with the page's colours and the
// printer fonts, as printing sets up its presentation space.
struct Paper {
    PrnDirectPage p;
    int32_t w = 0, h = 0;
    void Make(int32_t width, int32_t height, Frame* f) {
        w = width;
        h = height;
        p.Make(w, h);
        ASSERT_EQ(LayoutSetDefaultColors(p.ps, f), 1);
        ASSERT_EQ(BrSetupPrinterFonts(p.ps, f), 1);
    }
    void Free() {
        if (!p.ps) return;
        GfxSetCharSet(p.ps, 0);
        BrDeletePrinterFonts(p.ps);
        p.Free();
        p = PrnDirectPage{};
    }
    void Clear() { memset(p.bm->bits, 0xFF, GfxScanSize(w, h, 8)); }
    uint8_t At(int32_t x, int32_t y) const { return p.At(x, y); }
    uint8_t White() const { return 0xFF; }
    size_t Ink() const {
        size_t n = 0;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) n += At(x, y) != White();
        return n;
    }
    // The picture as RGB (rows top first), to look at.
    void Save(const std::string& path) const {
        const uint8_t* ct = GfxBitmapColours(p.bm);
        std::vector<uint32_t> px;
        for (int32_t y = h - 1; y >= 0; y--)
            for (int32_t x = 0; x < w; x++) {
                const uint8_t* c = ct + 4 * At(x, y);
                px.push_back((uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | c[0]);
            }
        TestWritePng(path, px, w, h);
    }
};

// The model's drawing: boxes with both corners inside, texts in style 64.
struct Model {
    Paper& paper;
    Frame* f;
    void Fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour) {
        const Rect r = {x0, y0, x1 + 1, y1 + 1};
        GfxFillRect(paper.p.ps, &r, colour);
    }
    void Outline(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t colour = CLR_DEFAULT_FG) {
        Fill(x0, y0, x1, y0, colour);
        Fill(x0, y1, x1, y1, colour);
        Fill(x0, y0, x0, y1, colour);
        Fill(x1, y0, x1, y1, colour);
    }
    void Text(int32_t x, int32_t y, const std::string& s) {
        LayoutForgetStyle();
        LayoutSelectFont(paper.p.ps, f, BR_PRINT_STYLE);
        GfxSetColor(paper.p.ps, CLR_DEFAULT_FG);
        const Point at = {x, y};
        GfxDrawCharStringAt(paper.p.ps, &at, (int32_t)s.size(), s.data());
    }
    // The longest start of a text whose width fits into room.
    std::string Fit(const std::string& s, int32_t room) {
        size_t n = 0;
        while (n < s.size() && Width(s.substr(0, n + 1)) <= room) n++;
        return s.substr(0, n);
    }
    // The width of a text in style 64, measured whole.
    int32_t Width(const std::string& s) {
        LayoutForgetStyle();
        LayoutSelectFont(paper.p.ps, f, BR_PRINT_STYLE);
        Point pts[5] = {};
        GfxQueryTextBox(paper.p.ps, (int32_t)s.size(), s.data(), 5, pts);
        return pts[2].x - pts[0].x;
    }
};

::testing::AssertionResult SamePage(const Paper& got, const Paper& want, const std::string& name) {
    int bad = 0;
    ::testing::AssertionResult out = ::testing::AssertionFailure();
    for (int32_t y = 0; y < got.h; y++)
        for (int32_t x = 0; x < got.w; x++)
            if (got.At(x, y) != want.At(x, y) && bad++ < 5)
                out << "(" << x << "," << y << ") " << (int)want.At(x, y) << " got "
                    << (int)got.At(x, y) << "; ";
    if (!bad) return ::testing::AssertionSuccess();
    if (const char* keep = getenv("PAGE_SHOT_DIR")) {
        got.Save(std::string(keep) + "/" + name + "-got.png");
        want.Save(std::string(keep) + "/" + name + "-want.png");
    }
    return out << bad << " pixels differ (" << name << ")";
}

// BIOS key words of the characters a test types.
uint16_t KeyWord(char c) {
    static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    uint8_t scan = 0x39;  // space
    if (c >= 'a' && c <= 'z') scan = kLetterScan[c - 'a'];
    if (c >= '1' && c <= '9') scan = (uint8_t)(c - '1' + 2);
    return (uint16_t)(scan << 8 | (uint8_t)c);
}

struct PrintControlTest : ::testing::Test {
    FormView v;
    Paper got, want;
    std::vector<ControlElement*> c;

    void SetUp() override { v.StartOn(850, "VGA"); }
    void TearDown() override {
        got.Free();
        want.Free();
        if (g_TopFrame) FormFreeSavedValues(g_TopFrame);
        v.Stop();
    }
    Frame* F() { return g_TopFrame; }

    void Load(const std::string& form, int32_t w = 700, int32_t h = 200) {
        v.Load(F(), "<body text=black bgcolor=white><form>" + form + "</form>", 0);
        c = FormView::Controls();
        got.Make(w, h, F());
        want.Make(w, h, F());
    }
    // The values the user changed are kept and handed back to the controls,
    // as printing does before it measures them.
    void KeepTypedValues() {
        BrKeepFormValues(F());
        for (ControlElement* x : c) FormRestoreValue(x, F(), 0);
    }
    void TypeInto(VuHandle w, const std::string& text) { TypeKeys(v, w, text); }
    void ClickOn(VuHandle w) { ClickMiddle(v, w); }
    // Text typed on the PC's keyboard into a control given the focus.
    static void TypeKeys(PageView& v, VuHandle w, const std::string& text) {
        VuSetFocus(VU_HWND_DESKTOP, w);
        v.s.Drain();
        const uint32_t bda = 0x400;
        for (char ch : text) {
            const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
            const uint16_t tail = PcPeek16(bda + 0x1C);
            PcPoke16(bda + tail, KeyWord(ch));
            PcPoke16(bda + 0x1C, (uint16_t)(tail + 2 >= end ? start : tail + 2));
            PcPoll();
            v.s.Drain();
        }
    }

    // The control printed at (X0, Y0) with its own size on a white page.
    void Print(ControlElement* x) {
        got.Clear();
        BrPrintControl(got.p.ps, x, X0, Y0, X0 + x->width, Y0 + x->height, F());
    }
    // Print on pages made wide enough for a control wider than the usual.
    void PrintWide(ControlElement* x) {
        got.Free();
        want.Free();
        got.Make(X0 + x->width + 20, 60, F());
        want.Make(X0 + x->width + 20, 60, F());
        Print(x);
    }
    Model Want() {
        want.Clear();
        return Model{want, F()};
    }
    static int32_t Right(const ControlElement* x) { return X0 + x->width; }
    static int32_t Top(const ControlElement* x) { return Y0 + x->height; }
};

// ---- Text fields

TEST_F(PrintControlTest, TextFieldsPrintTheirValueMaskedTypedOrNone) {
    Load(
        "<input name=a value=Hello><input type=password name=b value=secret>"
        "<input name=c><input name=d value=old><input type=password name=e value=ab>");
    ASSERT_EQ(c.size(), 5u);
    TypeInto(c[3]->window, "new");
    TypeInto(c[4]->window, "cd");
    // Typed after the page's values.
    const std::string typed = "oldnew";
    ASSERT_EQ(FormView::Text(c[3]->window), typed);
    ASSERT_EQ(FormView::Text(c[4]->window), "abcd");
    KeepTypedValues();
    const struct {
        int control;
        std::string shown;  // empty: the box alone
    } cases[] = {
        {0, "Hello"}, {1, "******"}, {2, ""}, {3, typed}, {4, "****"},
    };
    for (const auto& k : cases) {
        ControlElement* x = c[k.control];
        Print(x);
        Model m = Want();
        m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 4);
        if (!k.shown.empty()) m.Text(X0 + 5, Y0 + 5, k.shown);
        EXPECT_TRUE(SamePage(got, want, "field" + std::to_string(k.control)));
    }
}

TEST_F(PrintControlTest, TextLineStopsAtTheControlsWidth) {
    const std::string wide(40, 'W');
    Load("<input name=a size=5 value=" + wide + " maxlength=100>");
    ControlElement* x = c[0];
    Print(x);
    Model m = Want();
    // The longest start of the text that fits the control less 5 pixels.
    const std::string shown = m.Fit(wide, x->width - 5);
    ASSERT_GT(shown.size(), 0u);
    ASSERT_LT(shown.size(), wide.size());
    m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 4);
    m.Text(X0 + 5, Y0 + 5, shown);
    EXPECT_TRUE(SamePage(got, want, "narrow"));
}

// A text that fills the room exactly is drawn whole; the character after it
// is not. The field's width and the letter are found so that some number of
// that letter measures exactly the field's width less 5.
TEST_F(PrintControlTest, TextLineTakesTheCharactersThatFitExactly) {
    std::string sizes;
    for (int n = 1; n <= 30; n++)
        sizes += "<input name=s" + std::to_string(n) + " size=" + std::to_string(n) + ">";
    Load(sizes);
    ASSERT_EQ(c.size(), 30u);
    Model probe = Want();
    int size = 0;
    char letter = 0;
    int32_t count = 0;
    for (int n = 1; n <= 30 && !size; n++)
        for (char l :
             std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
            const int32_t room = c[n - 1]->width - 5, w = probe.Width(std::string(1, l));
            if (w > 0 && room % w == 0 && room / w >= 2) {
                size = n, letter = l, count = room / w;
                break;
            }
        }
    ASSERT_NE(size, 0) << "no letter fills a field exactly";
    got.Free();
    want.Free();
    const std::string value(count + 1, letter);
    Load("<input name=a size=" + std::to_string(size) + " maxlength=100 value=" + value + ">");
    ControlElement* x = c[0];
    Print(x);
    Model m = Want();
    const std::string shown(count, letter);
    ASSERT_EQ(m.Width(shown), x->width - 5);
    m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 4);
    m.Text(X0 + 5, Y0 + 5, shown);
    EXPECT_TRUE(SamePage(got, want, "exact"));
}

TEST_F(PrintControlTest, TextLineTakesAtMost511Characters) {
    const std::string value(600, 'l');
    Load("<input name=a size=600 maxlength=1000 value=" + value + ">", 0, 0);
    ControlElement* x = c[0];
    PrintWide(x);
    Model m = Want();
    // Room enough for more: the count is what stops the line.
    ASSERT_LE(m.Width(value.substr(0, 512)), x->width - 5);
    m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 4);
    m.Text(X0 + 5, Y0 + 5, value.substr(0, 511));
    EXPECT_TRUE(SamePage(got, want, "long"));
}

// ---- Check boxes and radio buttons

TEST_F(PrintControlTest, CheckBoxesAndRadiosFillTheirMiddleThirdWhenChecked) {
    Load(
        "<input type=checkbox name=a><input type=checkbox name=b checked>"
        "<input type=radio name=r value=1><input type=radio name=r value=2 checked>"
        "<input type=checkbox name=c>");
    ASSERT_EQ(c.size(), 5u);
    ClickOn(c[4]->window);
    ASSERT_EQ(VuSendMessage(c[4]->window, VM_BUTTONQUERYCHECK, 0, 0), 1);
    const struct {
        int control;
        int32_t topInset;
        bool filled;
    } cases[] = {{0, 2, false}, {1, 2, true}, {2, 1, false}, {3, 1, true}, {4, 2, true}};
    for (const auto& k : cases) {
        ControlElement* x = c[k.control];
        Print(x);
        Model m = Want();
        m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - k.topInset);
        const int32_t w = x->width, h = x->height;
        if (k.filled)
            m.Fill(X0 + w / 3, Y0 + h / 3, X0 + 2 * w / 3, Y0 + 2 * h / 3, CLR_DEFAULT_FG);
        EXPECT_TRUE(SamePage(got, want, "check" + std::to_string(k.control)));
        // The middle is ink exactly when the control is checked.
        EXPECT_EQ(got.At(X0 + w / 2, Y0 + h / 2) != got.White(), k.filled) << k.control;
    }
}

// ---- Buttons

TEST_F(PrintControlTest, ButtonsWithATextAreGreyBoxesWithIt) {
    Load("<input type=submit value=Send><input type=reset value=Clear>");
    for (ControlElement* x : c) {
        Print(x);
        Model m = Want();
        m.Fill(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 4, 15);
        m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 4, PAINT_TEXT_COLOUR);
        m.Text(X0 + 5, Y0 + 5, x->value);
        EXPECT_TRUE(SamePage(got, want, x->value));
        // Grey inside, apart from the text.
        const uint8_t inside = got.At(Right(x) - 4, Top(x) - 6);
        EXPECT_NE(inside, got.White());
        EXPECT_NE(inside, got.At(X0 + 2, Y0 + 2));
    }
}

// Controls without a picture on paper: a submit button without a text of
// its own, a hidden field, a push button and a list's options. (No form
// makes a control of a type past these; printing passes such a type by.)
TEST_F(PrintControlTest, ControlsWithoutAPictureLeaveThePageWhite) {
    Load(
        "<input type=submit><input type=reset value=''><input type=hidden name=h value=x>"
        "<input type=button value=Push><select name=s><option value=v>Opt</select>");
    std::vector<ControlElement*> blank = c;
    for (LayoutElement* e = F()->elements; e; e = e->next)
        if (LeKind(e) == LEK_OPTION) blank.push_back((ControlElement*)e);
    ASSERT_EQ(blank.size(), 6u);
    blank.erase(blank.begin() + 4);  // the select itself prints
    for (ControlElement* x : blank) {
        got.Clear();
        BrPrintControl(got.p.ps, x, X0, Y0, X0 + 100, Y0 + 30, F());
        EXPECT_EQ(got.Ink(), 0u) << "type " << (int)x->type;
    }
}

// ---- Text areas

TEST_F(PrintControlTest, TextAreaRowsSplitAtEveryRunOfLineEnds) {
    Load(
        "<textarea name=a rows=4>one\r\ntwo\nthree\r\n\r\nfour\nfive</textarea>"
        "<textarea name=b rows=3>\n\nalpha\r\rbeta\n</textarea>"
        "<textarea name=c rows=2></textarea><textarea name=d rows=2>old</textarea>");
    ASSERT_EQ(c.size(), 4u);
    TypeInto(c[3]->window, "new");
    KeepTypedValues();
    const struct {
        int control;
        std::vector<std::string> rows;
    } cases[] = {
        {0, {"one", "two", "three", "four"}},
        {1, {"alpha", "beta"}},
        {2, {}},
        {3, {"newold"}},  // typed in front of the page's text
    };
    for (const auto& k : cases) {
        ControlElement* x = c[k.control];
        Print(x);
        Model m = Want();
        m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 2);
        const int32_t rowHeight = x->height / x->rows;
        for (const std::string& row : k.rows) ASSERT_LE(m.Width(row), x->width - 5) << row;
        for (size_t i = 0; i < k.rows.size(); i++)
            m.Text(X0 + 5, Top(x) - (int32_t)(i + 1) * rowHeight + 5, k.rows[i]);
        EXPECT_TRUE(SamePage(got, want, "area" + std::to_string(k.control)));
    }
}

// ---- Selection lists

TEST_F(PrintControlTest, SelectListsShowTheChosenItemOrTheirFirstItems) {
    // Each list as wide as its longest item on the screen, which is wider
    // than the items printed.
    Load(
        "<select name=a><option>Apple<option selected>Banana<option>Cherry and more"
        "</select>"
        "<select name=b size=3><option>One<option>Two<option>Three<option>Four<option>Five"
        "<option>A much longer one</select><select name=c size=4 multiple><option>Only"
        "<option selected>Second<option>And the longest</select>"
        "<select name=d><option>First<option>Next<option>Last of them all</select>");
    ASSERT_EQ(c.size(), 4u);
    // The last one's item is chosen on the PC's keyboard.
    VuSetFocus(VU_HWND_DESKTOP, c[3]->window);
    v.s.Drain();
    const uint32_t bda = 0x400;
    const uint16_t tail = PcPeek16(bda + 0x1C);
    PcPoke16(bda + tail, 0x5000);  // cursor down
    PcPoke16(bda + 0x1C,
             (uint16_t)(tail + 2 >= PcPeek16(bda + 0x82) ? PcPeek16(bda + 0x80) : tail + 2));
    PcPoll();
    v.s.Drain();
    ASSERT_EQ(VuSendMessage(c[3]->window, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0), 1);
    const struct {
        int control;
        std::vector<std::string> rows;  // one row: the whole box
    } cases[] = {
        {0, {"Banana"}},
        {1, {"One", "Two", "Three"}},
        {2, {"Only", "Second", "And the longest"}},  // as far as it fits
        {3, {"Next"}},
    };
    for (const auto& k : cases) {
        ControlElement* x = c[k.control];
        Print(x);
        Model m = Want();
        m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 2);
        const int32_t rows = x->rows > 0 ? x->rows : 1, rowHeight = x->height / rows;
        for (size_t i = 0; i < k.rows.size(); i++)
            m.Text(X0 + 5, Top(x) - (int32_t)(i + 1) * rowHeight + 5,
                   m.Fit(k.rows[i], x->width - 5));
        // The items chosen and the first ones show whole.
        EXPECT_EQ(m.Fit(k.rows[0], x->width - 5), k.rows[0]);
        EXPECT_TRUE(SamePage(got, want, "select" + std::to_string(k.control)));
    }
}

// ---- What printing leaves

TEST_F(PrintControlTest, PrintingControlsLeavesNoBlockBehind) {
    Load(
        "<input name=a value=Hello><input type=password name=b value=pw>"
        "<input type=checkbox checked name=c><input type=radio name=r checked>"
        "<input type=submit value=Go><textarea name=t rows=2>x\ny</textarea>"
        "<select name=s><option>A</select><select name=m size=2><option>B<option>C</select>");
    ASSERT_EQ(c.size(), 8u);
    for (ControlElement* x : c) Print(x);  // the first round settles the fonts
    const uint32_t gfx = GfxLiveBlocks();
    const size_t heap = PageHeapBytes();
    for (ControlElement* x : c) {
        Print(x);
        EXPECT_GT(got.Ink(), 0u) << "type " << (int)x->type;
    }
    EXPECT_EQ(GfxLiveBlocks(), gfx);
    EXPECT_EQ(PageHeapBytes(), heap);
}

}  // namespace

namespace {

// ---- Japanese text

struct PrintControlJapaneseTest : PrintControlTest {
    void SetUp() override { v.StartOn(932, "VGA"); }
};

// A double-byte character is one character: the line never ends inside
// one, and a password masks each of its bytes, as the field on the screen
// does.
TEST_F(PrintControlJapaneseTest, TextLineTakesWholeDoubleByteCharacters) {
    std::string kanji = "A";
    for (int i = 0; i < 8; i++) kanji += "\x93\xfa\x96\x7b\x8c\xea";  // three characters
    Load("<input name=a size=6 maxlength=100 value=" + kanji +
         "><input type=password name=b maxlength=100 value=" + kanji.substr(0, 7) + ">");
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(std::string(c[0]->value), kanji);
    ControlElement* x = c[0];
    Print(x);
    Model m = Want();
    size_t fits = 1;  // the "A", then whole characters while they fit
    while (fits + 2 <= kanji.size() && m.Width(kanji.substr(0, fits + 2)) <= x->width - 5)
        fits += 2;
    ASSERT_GT(fits, 1u);
    ASSERT_LT(fits, kanji.size());
    m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 4);
    m.Text(X0 + 5, Y0 + 5, kanji.substr(0, fits));
    EXPECT_TRUE(SamePage(got, want, "kanji"));
    Print(c[1]);
    Model stars = Want();
    stars.Outline(X0 + 2, Y0 + 2, Right(c[1]) - 2, Top(c[1]) - 4);
    stars.Text(X0 + 5, Y0 + 5, std::string(7, '*'));
    EXPECT_TRUE(SamePage(got, want, "kanjipassword"));
}

// The count of 511 bytes never ends inside a double-byte character: one
// that would take the 512th byte stays out.
TEST_F(PrintControlJapaneseTest, TextLineStopsAt511BytesBeforeACharacterItWouldSplit) {
    std::string kanji;
    for (int i = 0; i < 100; i++) kanji += "\x93\xfa\x96\x7b\x8c\xea";
    const struct {
        std::string value;
        size_t shown;  // bytes
    } cases[] = {
        {kanji, 510},       // a character from byte 510 on would end past 511
        {"A" + kanji, 511}  // the characters end at byte 511 exactly
    };
    std::string form;
    for (const auto& k : cases)
        form += "<input name=a size=1000 maxlength=2000 value=" + k.value + ">";
    Load(form, 0, 0);
    ASSERT_EQ(c.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        ControlElement* x = c[i];
        ASSERT_EQ(std::string(x->value), cases[i].value);
        PrintWide(x);
        Model m = Want();
        // Room enough for more: the count is what stops the line.
        ASSERT_LE(m.Width(cases[i].value.substr(0, 515)), x->width - 5);
        m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 4);
        m.Text(X0 + 5, Y0 + 5, cases[i].value.substr(0, cases[i].shown));
        EXPECT_TRUE(SamePage(got, want, "kanjilong" + std::to_string(i)));
    }
}

// A text area's rows in Japanese: double-byte characters split nowhere, and
// a stray lead byte just before a line end keeps the line end a line end.
TEST_F(PrintControlJapaneseTest, TextAreaRowsSplitAtLineEndsAfterAStrayLeadByte) {
    const struct {
        std::string value;
        std::vector<std::string> rows;
    } cases[] = {
        {"\x93\xfa\n\x96\x7b\r\n\x8c\xea", {"\x93\xfa", "\x96\x7b", "\x8c\xea"}},
        {"ab\x93\ncd", {"ab\x93", "cd"}},
        {"ab\x93\r\ncd", {"ab\x93", "cd"}},
        {"\x93\xfa\x93\r\x96\x7b", {"\x93\xfa\x93", "\x96\x7b"}},
    };
    std::string form;
    for (const auto& k : cases) form += "<textarea name=t rows=3>" + k.value + "</textarea>";
    Load(form);
    ASSERT_EQ(c.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        ControlElement* x = c[i];
        ASSERT_EQ(std::string(x->value), cases[i].value) << i;
        Print(x);
        Model m = Want();
        m.Outline(X0 + 2, Y0 + 2, Right(x) - 2, Top(x) - 2);
        const int32_t rowHeight = x->height / x->rows;
        for (size_t r = 0; r < cases[i].rows.size(); r++)
            m.Text(X0 + 5, Top(x) - (int32_t)(r + 1) * rowHeight + 5, cases[i].rows[r]);
        EXPECT_TRUE(SamePage(got, want, "kanjiarea" + std::to_string(i)));
    }
}

}  // namespace

namespace {

// ---- Through the printing chain

// A form with every kind of control.
const char kFormPage[] =
    "<form><p><input name=a value=Hello> <input type=password name=b value=secret>"
    "<p><input type=checkbox name=c checked> <input type=checkbox name=d>"
    " <input type=radio name=r value=1 checked> <input type=radio name=r value=2>"
    "<p><input type=submit value=Send> <input type=reset value=Clear>"
    "<p><textarea name=t rows=3 cols=30>First line\r\nsecond\nthird</textarea>"
    "<p><select name=s><option>Apple<option selected>Banana</select>"
    " <select name=m size=3><option>One<option>Two<option>Three<option>Four</select>"
    "</form>";

struct PrinterCase {
    int type, dpi;
};

struct PrintedFormTest : ::testing::TestWithParam<PrinterCase> {};

// The controls reach paper in every printer language as they are drawn:
// boxes, fills and texts, nothing a printer does not record; the buttons'
// grey as the ink its halftone gives.
TEST_P(PrintedFormTest, FormPrintsAsDrawn) {
    PrintView v;
    v.StartPrint(PrintSetup::Of(GetParam().type, GetParam().dpi));
    v.Load(g_TopFrame, kFormPage, 0);
    ASSERT_EQ(FormView::Controls().size(), 11u);
    EXPECT_TRUE(v.PrintsAsDrawn(1));
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, PrintedFormTest,
                         ::testing::Values(PrinterCase{0, 150}, PrinterCase{1, 150},
                                           PrinterCase{2, 150}, PrinterCase{3, 300},
                                           PrinterCase{4, 240}, PrinterCase{5, 150},
                                           PrinterCase{6, 300}, PrinterCase{7, 180},
                                           PrinterCase{8, 180}, PrinterCase{9, 180}),
                         [](const ::testing::TestParamInfo<PrinterCase>& i) {
                             return "type" + std::to_string(i.param.type);
                         });

// What the user typed and clicked prints as the page's own values would:
// the page filled in on the PC's keyboard and mouse prints the same as a
// page that came with those values.
TEST(PrintedForm, TypedAndClickedValuesPrintAsThePagesOwn) {
    PrintView v;
    v.StartPrint(PrintSetup{});
    const auto page = [](const char* a, const char* checked, const char* t) {
        return std::string("<form><input name=a") + a + "> <input type=checkbox name=b" + checked +
               "><p><textarea name=t rows=2>" + t + "</textarea></form>";
    };
    const auto decode = [&](const std::vector<uint8_t>& out) {
        PrnPicture like, got;
        like.Make(1300, 1800);
        EXPECT_TRUE(v.Decode(out, like, &got));
        return got;
    };
    // Each page built afresh, without the values the last print kept.
    const auto load = [&](const std::string& html) {
        FormFreeSavedValues(g_TopFrame);
        v.Load(g_TopFrame, html, 0);
        return FormView::Controls();
    };
    load(page(" value=typed", " checked", "area"));
    const PrnPicture given = decode(v.Print());
    load(page("", "", ""));
    const PrnPicture empty = decode(v.Print());
    std::vector<ControlElement*> c = load(page("", "", ""));
    ASSERT_EQ(c.size(), 3u);
    PrintControlTest::TypeKeys(v, c[0]->window, "typed");
    PrintControlTest::TypeKeys(v, c[2]->window, "area");
    ClickMiddle(v, c[1]->window);
    ASSERT_EQ(VuSendMessage(c[1]->window, VM_BUTTONQUERYCHECK, 0, 0), 1);
    const PrnPicture filled = decode(v.Print());
    ASSERT_GT(given.Count(), 0u);
    EXPECT_GT(PrnPictureDiff(given, empty, 0, 0), 0u);
    EXPECT_EQ(PrnPictureDiff(given, filled, 0, 0), 0u);
}

}  // namespace
