// The print layout: every element kind measured again on a real printer
// presentation space (text with the printer fonts, images and rules by the
// resolution, form controls by the printer font's cell, list markers), and
// the screen sizes given back exactly afterwards, the page's picture with
// them.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "br_font.h"
#include "br_print.h"
#include "br_print_fixture.h"
#include "br_print_space_fixture.h"
#include "ctl.h"
#include "doc_form.h"
#include "doc_form_fixture.h"
#include "doc_layout.h"
#include "doc_page_fixture.h"
#include "doc_paint.h"
#include "font.h"
#include "gfx_dc.h"
#include "vu_profile.h"
#include "vu_queue.h"
#include "vu_words.h"

namespace {

struct Sizes {
    uint8_t kind;
    int32_t width, height, bullet;
    bool operator==(const Sizes& o) const {
        return kind == o.kind && width == o.width && height == o.height && bullet == o.bullet;
    }
};

std::vector<Sizes> AllSizes(Frame* f) {
    std::vector<Sizes> out;
    for (LayoutElement* e = f->elements; e; e = e->next)
        out.push_back({LeKind(e), e->width, e->height,
                       LeKind(e) == LEK_LIST_ITEM ? ((ListItemElement*)e)->bulletSize : 0});
    return out;
}

std::vector<LayoutElement*> All(Frame* f, uint8_t kind) {
    std::vector<LayoutElement*> out;
    for (LayoutElement* e = f->elements; e; e = e->next)
        if (LeKind(e) == kind) out.push_back(e);
    return out;
}

std::vector<ControlElement*> Controls(Frame* f, uint8_t type) {
    std::vector<ControlElement*> out;
    for (LayoutElement* e : All(f, LEK_CONTROL))
        if (((ControlElement*)e)->type == type) out.push_back((ControlElement*)e);
    return out;
}

struct PrinterSetup {
    int codePage, type, dpi, outline;
};

// The window system with the page view, under a code page, and one printer
// "PLEX" of the given type, resolution and printer fonts.
struct PrintLayout : ::testing::Test {
    PageView v;
    DeviceContext* dc = nullptr;
    PresSpace* ps = nullptr;
    PrinterSetup setup{};

    void Start(const PrinterSetup& s) {
        setup = s;
        StartPlexPrinter(v, s.codePage, s.type, s.dpi, s.outline);
    }
    void TearDown() override { ClosePrinter(); }

    // The printer's presentation space with the printer fonts, and the
    // character cell of style 64 in them, as page printing sets them up.
    void OpenPrinter() {
        OpenPrintSpace(v.s.anchor, setup.dpi, &dc, &ps);
        if (HasFatalFailure()) return;
        ASSERT_GT(g_BrPrint.charWidth, 0);
        ASSERT_GT(g_BrPrint.lineHeight, 0);
    }
    void ClosePrinter() {
        if (ps) {
            BrDeletePrinterFonts(ps);
            GfxDestroyPresSpace(ps);
        }
        if (dc) GfxCloseDeviceContext(dc);
        ps = nullptr;
        dc = nullptr;
    }

    // A text's width and height in a style on the printer, the style's font
    // selected and sized afresh.
    int32_t PrinterText(const char* text, uint8_t style, int32_t* height) {
        EXPECT_EQ(GfxSetCharSet(ps, g_TopFrame->fontTable[style]), 1);
        if (setup.outline && g_PageView.printerFonts) {
            const int32_t size = (int32_t)(((int64_t)BrStylePoints(style) * setup.dpi << 16) / 72);
            const int32_t box[2] = {size, size};
            EXPECT_EQ(GfxSetCharBox(ps, box), 1);
        }
        Point p[5] = {};
        EXPECT_EQ(GfxQueryTextBox(ps, (int32_t)strlen(text), text, 5, p), 1);
        *height = p[0].y - p[1].y;
        return p[2].x - p[0].x;
    }

    std::vector<uint32_t> Picture() {
        VuInvalidateRect(v.client, nullptr, 1);
        v.s.Drain();
        int w = 0, h = 0;
        return v.Shot(g_TopFrame->pageWindow, &w, &h);
    }

    // The screen sizes back: on a presentation space of the page window,
    // then laid out again as page printing does.
    void Restore() { RestoreScreenLayout(); }
};

const char kPage[] =
    "<p>Plain text, <b>bold</b>, <font size=6>big</font>, <font size=2>small</font>, "
    "<tt>fixed pitch</tt> and <a href=\"x.htm\">a link</a>.<p><img width=100 height=50> "
    "<hr size=5><hr><ol><li>one<li>two</ol><ul><li>dot</ul>"
    "<form action=\"f\"><input name=t size=10> <input name=u> <input type=password name=p> "
    "<input type=checkbox name=c> <input type=radio name=r value=1> "
    "<input type=submit value=\"Send it\"> <input type=reset> <input type=button value=Push> "
    "<textarea name=a rows=3 cols=12>text</textarea> <textarea name=b>more</textarea>"
    "<select name=s><option>a<option>a much longer option</select> "
    "<select name=m size=3 multiple><option>x<option>y</select></form>";

const char kJapanesePage[] =
    "<p>\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67 and Latin, "
    "<font size=6>\x91\xE5\x82\xAB\x82\xA2</font> <tt>\x8C\xC5\x92\xE8 fixed</tt>"
    "<img width=100 height=50><hr size=5><ol><li>\x88\xEA</ol>"
    "<form action=\"f\"><input name=t size=10> <input type=checkbox name=c>"
    "<input type=submit value=\"\x91\x97\x90\x4D\"><textarea name=a rows=2 cols=8></textarea>"
    "<select name=s><option>\x92\x5A<option>\x92\xB7\x82\xA2\x92\xB7\x82\xA2\x8D\x80\x96\xDA"
    "</select></form>";

struct PrintLayoutCase : PrintLayout, ::testing::WithParamInterface<PrinterSetup> {};

TEST_P(PrintLayoutCase, EveryKindMeasuredForThePrinterAndTheScreenGivenBack) {
    const PrinterSetup& s = GetParam();
    Start(s);
    Frame* f = g_TopFrame;
    v.Load(f, s.codePage == 932 ? kJapanesePage : kPage, 0);
    const std::vector<Sizes> screen = AllSizes(f);
    const std::vector<uint32_t> before = Picture();

    std::vector<int32_t> selectScreen;
    for (ControlElement* sel : Controls(f, FCT_SELECT)) selectScreen.push_back(sel->width);

    OpenPrinter();
    BrScaleLayout(ps, f);
    const int32_t r = s.dpi, c = g_BrPrint.charWidth, h = g_BrPrint.lineHeight;
    int32_t th = 0;

    // Text runs in their style's printer font, 3 pixels higher than the
    // text box, and 0 x 0 for an empty text (the run an anchor tag itself
    // makes).
    int texts = 0, empty = 0;
    for (uint8_t kind : {LEK_TEXT, LEK_LINK_TEXT})
        for (LayoutElement* e : All(f, kind)) {
            TextElement* t = (TextElement*)e;
            SCOPED_TRACE(+t->text);
            if (!t->text[0]) {
                EXPECT_EQ(+t->width, 0);
                EXPECT_EQ(+t->height, 0);
                empty++;
                continue;
            }
            EXPECT_EQ(+t->width, PrinterText(t->text, t->style, &th));
            EXPECT_EQ(+t->height, th + 3);
            texts++;
        }
    EXPECT_GE(texts, 5);
    if (s.codePage != 932) {
        EXPECT_GE(empty, 1);
    }
    // Images and rules by the resolution (screen pixels at 100 dpi).
    ASSERT_EQ(All(f, LEK_IMAGE).size(), 1u);
    EXPECT_EQ(+All(f, LEK_IMAGE)[0]->width, 100 * r / 100);
    EXPECT_EQ(+All(f, LEK_IMAGE)[0]->height, 50 * r / 100);
    const std::vector<LayoutElement*> rules = All(f, LEK_RULE);
    ASSERT_EQ(rules.size(), s.codePage == 932 ? 1u : 2u);
    EXPECT_EQ(+rules[0]->height, 5 * r / 100);
    if (rules.size() == 2) {
        EXPECT_EQ(+rules[1]->height, 3 * r / 100);  // the default thickness
    }
    // List markers: the number's text for numbered lists, 30 for bullets.
    int32_t zeros = PrinterText("00", BR_PRINT_STYLE, &th);
    for (LayoutElement* e : All(f, LEK_LIST_ITEM)) {
        ListItemElement* li = (ListItemElement*)e;
        const std::string number = std::to_string(li->number) + ". ";
        const int32_t w = PrinterText(number.c_str(), (uint8_t)li->style, &th);
        SCOPED_TRACE(number);
        EXPECT_EQ(+li->width, li->listType == LIST_NUMBERED ? w : 30);
        EXPECT_EQ(+li->height, th + 3);
        EXPECT_EQ(+li->bulletSize, zeros / 4);
    }
    // Form controls from the printer font's cell.
    for (ControlElement* t : Controls(f, FCT_TEXT)) {
        EXPECT_EQ(+t->width, c * t->columns + 10) << t->name;
        EXPECT_EQ(+t->height, h + 3);
    }
    for (uint8_t type : {FCT_CHECKBOX, FCT_RADIO})
        for (ControlElement* b : Controls(f, type)) {
            EXPECT_EQ(+b->width, h);
            EXPECT_EQ(+b->height, h);
        }
    for (uint8_t type : {FCT_SUBMIT, FCT_RESET})
        for (ControlElement* b : Controls(f, type)) {
            const int32_t w =
                b->value && *b->value ? PrinterText(b->value, BR_PRINT_STYLE, &th) : c * 8;
            EXPECT_EQ(+b->width, w + 10);
            EXPECT_EQ(+b->height, h + 3);
        }
    for (ControlElement* a : Controls(f, FCT_TEXTAREA)) {
        EXPECT_EQ(+a->width, c * a->columns + 10) << a->name;
        EXPECT_EQ(+a->height, h * (a->rows + 1) + 3) << a->name;
    }
    // A select list keeps its screen width, and grows to its widest option's
    // text + 10 where that is wider.
    const std::vector<ControlElement*> selects = Controls(f, FCT_SELECT);
    ASSERT_GE(selects.size(), 1u);
    size_t i = 0;
    for (LayoutElement* e = f->elements; e; e = e->next) {
        if (LeKind(e) != LEK_CONTROL || ((ControlElement*)e)->type != FCT_SELECT) continue;
        ControlElement* sel = (ControlElement*)e;
        ASSERT_LT(i, selectScreen.size());
        int32_t widest = selectScreen[i];
        for (LayoutElement* o = e->next; o && LeKind(o) != LEK_SELECT_END; o = o->next)
            if (LeKind(o) == LEK_OPTION) {
                const char* text = ((ControlElement*)o)->optionText;
                widest = std::max(widest, PrinterText(text, BR_PRINT_STYLE, &th) + 10);
                EXPECT_EQ(+o->width, 0);
                EXPECT_EQ(+o->height, 0);
            }
        EXPECT_EQ(+sel->width, widest) << i;
        EXPECT_EQ(+sel->height, h * (sel->rows > 0 ? sel->rows : 1) + 3) << i;
        i++;
    }
    // The first list's long option is wider on paper than the list on the
    // screen.
    EXPECT_GT(+selects[0]->width, selectScreen[0]);
    EXPECT_EQ(+selects[0]->width,
              PrinterText(s.codePage == 932 ? "\x92\xB7\x82\xA2\x92\xB7\x82\xA2\x8D\x80\x96\xDA"
                                            : "a much longer option",
                          BR_PRINT_STYLE, &th) +
                  10);
    ClosePrinter();

    // The screen sizes back, and the page as it was.
    Restore();
    EXPECT_EQ(g_PageView.printerFonts, 0);
    EXPECT_EQ(g_LayoutPrintScaleNum, 1);
    EXPECT_EQ(g_LayoutPrintScaleDen, 1);
    const std::vector<Sizes> after = AllSizes(f);
    ASSERT_EQ(after.size(), screen.size());
    for (size_t k = 0; k < after.size(); k++)
        EXPECT_TRUE(after[k] == screen[k])
            << "element " << k << " kind " << (int)screen[k].kind << ": " << after[k].width << "x"
            << after[k].height << " for " << screen[k].width << "x" << screen[k].height;
    EXPECT_TRUE(Picture() == before);

    // A second print's layout and restore leave no heap or graphics block
    // (the first settled the fonts' glyph caches).
    const uint32_t blocks = GfxLiveBlocks();
    const size_t heap = PageHeapBytes();
    OpenPrinter();
    BrScaleLayout(ps, f);
    ClosePrinter();
    Restore();
    EXPECT_TRUE(AllSizes(f) == screen);
    EXPECT_TRUE(Picture() == before);
    EXPECT_EQ(GfxLiveBlocks(), blocks);
    EXPECT_EQ(PageHeapBytes(), heap);
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PrintLayoutCase,
    ::testing::Values(PrinterSetup{850, 1, 360, 0}, PrinterSetup{850, 1, 300, 1},
                      PrinterSetup{850, 9, 180, 0}, PrinterSetup{932, 9, 180, 0},
                      PrinterSetup{932, 0, 300, 1}),
    [](const ::testing::TestParamInfo<PrinterSetup>& i) {
        return "cp" + std::to_string(i.param.codePage) + "_type" + std::to_string(i.param.type) +
               "_" + std::to_string(i.param.dpi) + (i.param.outline ? "_outline" : "_bitmap");
    });

// A select list whose options are all narrower on paper than the list is on
// the screen keeps its screen width; one without options keeps it too.
TEST_F(PrintLayout, SelectListNarrowOptionsAndNoneKeepTheScreenWidth) {
    Start({850, 9, 180, 0});
    v.Load(g_TopFrame,
           "<form action=f><select name=s><option>a<option>b</select> "
           "<select name=n></select> <select name=w><option>a much longer option</select>"
           "</form>",
           0);
    const std::vector<ControlElement*> selects = Controls(g_TopFrame, FCT_SELECT);
    ASSERT_EQ(selects.size(), 3u);
    std::vector<int32_t> screen;
    for (ControlElement* sel : selects) {
        ASSERT_GT(+sel->width, 0);
        screen.push_back(sel->width);
    }
    OpenPrinter();
    int32_t th = 0;
    const int32_t a = PrinterText("a", BR_PRINT_STYLE, &th) + 10;
    const int32_t longer = PrinterText("a much longer option", BR_PRINT_STYLE, &th) + 10;
    ASSERT_LT(a, screen[0]);       // the case: options narrower than the list
    ASSERT_GT(longer, screen[2]);  // and one wider on paper
    BrScaleLayout(ps, g_TopFrame);
    EXPECT_EQ(+selects[0]->width, screen[0]);
    EXPECT_EQ(+selects[1]->width, screen[1]);
    EXPECT_EQ(+selects[2]->width, longer);
    for (ControlElement* sel : selects) EXPECT_EQ(+sel->height, g_BrPrint.lineHeight + 3);
    ClosePrinter();
    Restore();
    for (size_t k = 0; k < selects.size(); k++) EXPECT_EQ(+selects[k]->width, screen[k]) << k;
}

// On a 360-dpi printer a 100 x 50 image is 360 x 180 printer pixels, and
// 100 x 50 again on the screen afterwards.
TEST_F(PrintLayout, ImageOnA360DpiPrinterAndBack) {
    Start({850, 1, 360, 0});
    v.Load(g_TopFrame, "<img width=100 height=50><img width=33 height=7>", 0);
    OpenPrinter();
    BrScaleLayout(ps, g_TopFrame);
    const std::vector<LayoutElement*> images = All(g_TopFrame, LEK_IMAGE);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(+images[0]->width, 360);
    EXPECT_EQ(+images[0]->height, 180);
    EXPECT_EQ(+images[1]->width, 118);  // 33 x 3.6, the fraction dropped
    EXPECT_EQ(+images[1]->height, 25);
    ClosePrinter();
    Restore();
    EXPECT_EQ(+images[0]->width, 100);
    EXPECT_EQ(+images[0]->height, 50);
    EXPECT_EQ(+images[1]->width, 33);
    EXPECT_EQ(+images[1]->height, 7);
}

// A text field of size 10 on a printer font whose cell is 12 pixels wide is
// 130 pixels wide on paper; one without a size counts 20 characters.
TEST_F(PrintLayout, TextFieldFromTheCharacterCell) {
    Start({850, 0, 150, 1});  // Times New Roman's "E" at 10 points is 12 dots here
    v.Load(g_TopFrame, "<form action=f><input name=a size=10><input name=b></form>", 0);
    OpenPrinter();
    ASSERT_EQ(g_BrPrint.charWidth, 12);
    BrScaleLayout(ps, g_TopFrame);
    const std::vector<ControlElement*> fields = Controls(g_TopFrame, FCT_TEXT);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(+fields[0]->width, 130);
    EXPECT_EQ(+fields[1]->width, 250);
    EXPECT_EQ(+fields[0]->height, g_BrPrint.lineHeight + 3);
}

// While printing, the values page printing saved before it started are each
// control's restored value.
TEST_F(PrintLayout, SavedValuesBecomeTheControlsRestoredValues) {
    Start({850, 1, 300, 0});
    Frame* f = g_TopFrame;
    v.Load(f,
           "<form action=f><input name=t value=given><input type=checkbox name=c checked>"
           "<input type=checkbox name=d></form>",
           0);
    ControlElement* field = Controls(f, FCT_TEXT)[0];
    const std::vector<ControlElement*> boxes = Controls(f, FCT_CHECKBOX);
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(VuSetWindowText(field->window, "typed"), 1);
    VuSendMessage(boxes[0]->window, VM_BUTTONSETCHECK, 0, 0);
    VuSendMessage(boxes[1]->window, VM_BUTTONSETCHECK, 1, 0);
    v.s.Drain();
    BrKeepFormValues(f);
    ASSERT_NE(+f->savedFormValues[0], nullptr);
    OpenPrinter();
    BrScaleLayout(ps, f);
    ASSERT_TRUE(+field->restoredValue);
    EXPECT_STREQ(field->restoredValue, "typed");
    EXPECT_FALSE(+boxes[0]->restoredValue);  // unchecked by the user
    EXPECT_TRUE(+boxes[1]->restoredValue);
    ClosePrinter();
    Restore();
}

// A click of the PC's mouse in the middle of a control's window.
void Click(PageView& v, VuHandle w) {
    ClickMiddle(v, w);
    v.s.Drain();
}

// Printing leaves the form's defaults alone: boxes the page checked and the
// user changed with the mouse print as the user left them, and the form's
// reset button, pressed after the print, checks them as the page did.
TEST(PrintedFormReset, GivesBackThePageChecksAfterAPrint) {
    PrintView v;
    v.StartPrint(PrintSetup{});
    v.Load(g_TopFrame,
           "<form action=f><input type=checkbox name=c checked> <input type=checkbox name=d> "
           "<input type=radio name=r value=1 checked> <input type=radio name=r value=2> "
           "<input type=reset value=Reset></form>",
           0);
    const std::vector<ControlElement*> c = FormView::Controls();
    ASSERT_EQ(c.size(), 5u);
    ASSERT_EQ(+c[4]->type, FCT_RESET);
    const auto checks = [&] {
        std::vector<uint32_t> out;
        for (int k = 0; k < 4; k++)
            out.push_back(VuSendMessage(c[k]->window, VM_BUTTONQUERYCHECK, 0, 0));
        return out;
    };
    const std::vector<uint32_t> page = {1, 0, 1, 0}, changed = {0, 1, 0, 1};
    ASSERT_EQ(checks(), page);
    Click(v, c[0]->window);
    Click(v, c[1]->window);
    Click(v, c[3]->window);
    ASSERT_EQ(checks(), changed);
    ASSERT_FALSE(v.Print().empty());
    EXPECT_EQ(checks(), changed);  // the print shows and leaves the user's checks
    Click(v, c[4]->window);
    EXPECT_EQ(checks(), page);
}

}  // namespace
