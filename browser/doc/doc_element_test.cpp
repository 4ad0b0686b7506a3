// The document builder through a page window of the page view on a test
// PC: small pages parsed into their element lists, the natural sizes the
// builder gives, the chains it threads (links, images, forms, controls),
// the focus chain of a finished page, and a document's freeing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_element_dump.h"
#include "doc_image_size.h"
#include "doc_page_fixture.h"
#include "doc_parser.h"
#include "ctl.h"
#include "doc_form_internal.h"
#include "gfx_bitmap.h"
#include "vu_words.h"

#if !defined(__SANITIZE_ADDRESS__)
// One allocation made to fail on demand: the count of allocations before it
// (0: none armed); s_failed tells whether it came.
static int s_failAfter = 0;
static bool s_failed = false;
extern "C" void* __libc_malloc(size_t);
extern "C" void* malloc(size_t n) {
    if (s_failAfter > 0 && --s_failAfter == 0) {
        s_failed = true;
        return nullptr;
    }
    return __libc_malloc(n);
}
#endif

namespace {

struct Builder : ::testing::Test {
    PageView v;
    Frame* f = nullptr;

    void SetUp() override {
        v.Start();
        f = g_TopFrame;
        ASSERT_NE(f, nullptr);
        // The control sizes as the program sets them at start-up.
        g_BrMain.charWidth = 8;
        g_BrMain.charHeight = 18;
    }

    // An HTML page through the tokenizer, whole, and not laid out: the
    // elements keep the sizes the builder gave them.
    void Page(const std::string& html) {
        DocClear(f);
        ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
        const char* rest = nullptr;
        ASSERT_EQ(HtmlParse(f, html.data(), (int32_t)html.size(), &rest, 1), 0);
        ASSERT_EQ(HtmlEndDocument(f, 0), 1);
    }

    std::string Dump() { return LeDumpElements(f, false); }

    std::vector<LayoutElement*> Of(uint8_t kind) {
        std::vector<LayoutElement*> out;
        for (LayoutElement* e = f->elements; e; e = e->next)
            if (LeKind(e) == kind) out.push_back(e);
        return out;
    }
    template <class T>
    T* First(uint8_t kind) {
        std::vector<LayoutElement*> all = Of(kind);
        return all.empty() ? nullptr : (T*)all[0];
    }

    // The width and height a text run of a style gets, made by the builder
    // itself on a page of its own.
    void RunSize(const std::string& html, int32_t* width, int32_t* height) {
        Page(html);
        TextElement* t = First<TextElement>(LEK_TEXT);
        ASSERT_NE(t, nullptr);
        *width = t->width;
        *height = t->height;
    }
};

// ---- the builder called as the tokenizer calls it ----

TEST_F(Builder, TextIsConsumedAndABlankAloneMakesNothingAfterAnotherKind) {
    ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
    PresSpace* ps = f->parserPs;
    ParserState* p = f->parserState;
    ASSERT_NE(p, nullptr);
    struct Step {
        const char* text;
        uint8_t kind;
        const char* after;  // the list after the step
    } steps[] = {
        // At the start of the document there is no text run to follow.
        {" ", LEK_TEXT, ""},
        {"word ", LEK_TEXT, "TEXT \"word \"\n"},
        // After a text run a blank alone stays.
        {" ", LEK_TEXT, "TEXT \"word \"\nTEXT \" \"\n"},
        {nullptr, LEK_BREAK, "TEXT \"word \"\nTEXT \" \"\nBREAK\n"},
        {" ", LEK_TEXT, "TEXT \"word \"\nTEXT \" \"\nBREAK\n"},
        {"  ", LEK_TEXT, "TEXT \"word \"\nTEXT \" \"\nBREAK\nTEXT \"  \"\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text ? s.text : "(none)");
        char buffer[16] = {};
        if (s.text) strcpy(buffer, s.text);
        EXPECT_EQ(LayoutAddElement(ps, s.text ? buffer : nullptr, s.kind, nullptr, f, p), 0);
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(Dump(), s.after);
    }
    // The list is linked both ways and its last element is the frame's.
    LayoutElement* last = nullptr;
    for (LayoutElement* e = f->elements; e; e = e->next) {
        EXPECT_EQ(+e->previous, last);
        last = e;
    }
    EXPECT_EQ(+f->lastElement, last);
    ASSERT_EQ(HtmlEndDocument(f, 0), 1);
}

// ---- pages ----

TEST_F(Builder, SingleBlankBetweenImagesMakesNoElement) {
    struct Case {
        const char* page;
        const char* elements;
    } cases[] = {
        {"<img alt=a> <img alt=b>", "IMAGE alt=\"a\"\nIMAGE alt=\"b\"\n"},
        {"<img alt=a> word", "IMAGE alt=\"a\"\nTEXT \"word \"\n"},
        // Between two words the blank ends the first word's run.
        {"one two", "TEXT \"one \"\nTEXT \"two \"\n"},
        // Preformatted text keeps every blank.
        {"<pre><img alt=a> <img alt=b></pre>",
         "NOBR_START\nBREAK\nBREAK\nIMAGE alt=\"a\"\nTEXT \" \"\nIMAGE alt=\"b\"\nNOBR_END\nBREAK\n"
         "BREAK\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Page(c.page);
        EXPECT_EQ(Dump(), c.elements);
    }
}

TEST_F(Builder, InputBeforeAnyFormIsNoElementOfItsOwn) {
    struct Case {
        const char* page;
        const char* elements;
    } cases[] = {
        {"<input name=early><form action=/go><input name=late><option></form>",
         "NONE\nBREAK\nFORM_START action=\"/go\"\nCONTROL text name=\"late\"\nNONE\nFORM_END\n"
         "BREAK\n"},
        {"<select name=s><option></select><textarea></textarea>", "NONE\nNONE\nSELECT_END\nNONE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Page(c.page);
        EXPECT_EQ(Dump(), c.elements);
    }
    Page(cases[0].page);
    FormElement* form = f->firstForm;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(+form->controlCount, 1);
    ASSERT_NE(+form->firstControl, nullptr);
    EXPECT_STREQ(form->firstControl->name, "late");
    EXPECT_EQ(+form->firstControl->nextControl, nullptr);
    EXPECT_EQ(+form->nextForm, nullptr);
}

TEST_F(Builder, TextRunsTakeStyleColourAndBlinkFromTheStacks) {
    Page("plain <b>bold</b> <font color=#102030 size=6>big</font> <blink>on</blink><br>");
    std::vector<LayoutElement*> runs = Of(LEK_TEXT);
    ASSERT_EQ(runs.size(), 6u) << Dump();
    struct Want {
        const char* text;
        uint8_t style;
        uint32_t colour;
        uint32_t blink;
    } want[] = {
        {"plain ", 0x40, TEXT_COLOUR_DEFAULT, 0}, {"bold", 0x41, TEXT_COLOUR_DEFAULT, 0},
        {" ", 0x40, TEXT_COLOUR_DEFAULT, 0},      {"big", 0x60, 0x102030, 0},
        {" ", 0x40, TEXT_COLOUR_DEFAULT, 0},      {"on", 0x40, TEXT_COLOUR_DEFAULT, 1},
    };
    for (size_t i = 0; i < runs.size(); i++) {
        SCOPED_TRACE(want[i].text);
        TextElement* t = (TextElement*)runs[i];
        EXPECT_STREQ(t->text, want[i].text);
        EXPECT_EQ(+t->style, want[i].style);
        EXPECT_EQ(+t->bits >> TEXT_COLOUR_SHIFT, want[i].colour);
        EXPECT_EQ(+(t->bits & TEXT_BLINK_MASK) >> TEXT_BLINK_SHIFT, want[i].blink);
        EXPECT_EQ(+t->bits & TEXT_SELECTION_MASK, 0u);
        EXPECT_GT(+t->width, 0);
        EXPECT_GT(+t->height, 2);
    }
    // Only the blinking run is animated.
    ASSERT_NE(+f->animations, nullptr);
    EXPECT_EQ(+f->animations->element, runs[5]);
    EXPECT_EQ(+f->animations->next, nullptr);
}

TEST_F(Builder, LinkRecordIsSharedByTheAnchorsContent) {
    Page("<a href=\"  page.html\" target=side>one two<img alt=pic></a> after");
    EXPECT_EQ(Dump(),
              "LINK_TEXT \"\" href=\"page.html\" target=\"side\"\n"
              "LINK_TEXT \"one \" href=\"page.html\" target=\"side\"\n"
              "LINK_TEXT \"two\" href=\"page.html\" target=\"side\"\n"
              "IMAGE alt=\"pic\" href=\"page.html\"\n"
              "TEXT \"after \"\n");
    ASSERT_EQ(Of(LEK_LINK_TEXT).size(), 3u);
    LinkRecord* link = First<LinkTextElement>(LEK_LINK_TEXT)->link;
    ASSERT_NE(link, nullptr);
    ASSERT_NE(First<ImageElement>(LEK_IMAGE), nullptr);
    EXPECT_EQ(+link->useCount, 4);
    for (LayoutElement* e : Of(LEK_LINK_TEXT)) EXPECT_EQ(+((LinkTextElement*)e)->link, link);
    EXPECT_EQ(+First<ImageElement>(LEK_IMAGE)->link, link);
    // Only the run made for the tag is in the script link list.
    EXPECT_EQ(+f->firstLink, Of(LEK_LINK_TEXT)[0]);
    EXPECT_EQ(+((LinkTextElement*)f->firstLink)->nextLink, nullptr);
}

TEST_F(Builder, ChainsRunInDocumentOrder) {
    Page(
        "<a href=1>a</a><map name=m><area href=2 coords=0,0,4,4></map>"
        "<img alt=i1><a href=3>b<img alt=i2></a>"
        "<form name=f1><input name=t1><input type=radio name=r><select name=s>"
        "<option>o</select><textarea name=ta></textarea></form>"
        "<form name=f2><input type=image alt=i3><input type=checkbox name=c></form>");
    // Links: the first run of each link and the areas.
    std::vector<std::string> links;
    for (LayoutElement* e = f->firstLink; e;
         e = LeKind(e) == LEK_AREA ? ((AreaElement*)e)->nextLink : ((LinkTextElement*)e)->nextLink)
        links.push_back(LeKind(e) == LEK_AREA ? ((AreaElement*)e)->href
                                              : ((LinkTextElement*)e)->link->href);
    EXPECT_EQ(links, (std::vector<std::string>{"1", "2", "3"}));
    std::vector<std::string> images;
    for (ImageElement* i = f->firstImage; i; i = i->nextImage) images.push_back(+i->alt);
    EXPECT_EQ(images, (std::vector<std::string>{"i1", "i2", "i3"}));
    std::vector<std::string> forms, controls;
    for (FormElement* form = f->firstForm; form; form = form->nextForm) {
        forms.push_back(+form->name);
        int n = 0;
        for (ControlElement* c = form->firstControl; c; c = c->nextControl, n++)
            controls.push_back(std::string(form->name) + ":" + c->name);
        EXPECT_EQ(+form->controlCount, n);
    }
    EXPECT_EQ(forms, (std::vector<std::string>{"f1", "f2"}));
    // Options are not controls of the form; an image button is an image.
    EXPECT_EQ(controls, (std::vector<std::string>{"f1:t1", "f1:r", "f1:s", "f1:ta", "f2:c"}));
    ASSERT_EQ(Of(LEK_IMAGE).size(), 3u);
    ASSERT_NE(+f->firstForm, nullptr);
    ImageElement* button = (ImageElement*)Of(LEK_IMAGE)[2];
    EXPECT_EQ(+button->form, +(LayoutElement*)f->firstForm->nextForm);
}

TEST_F(Builder, ImageNaturalSizes) {
    BitmapParameters placeholder = {};
    placeholder.length = sizeof placeholder;
    ASSERT_NE(g_PageView.bitmaps[2], nullptr);
    ASSERT_TRUE(GfxQueryBitmapParameters(g_PageView.bitmaps[2], &placeholder));
    int32_t textWidth = 0, textHeight = 0;
    RunSize("<font size=3>Hi<img alt=x></font>", &textWidth, &textHeight);
    const int32_t pw = placeholder.width, ph = placeholder.height;
    struct Case {
        const char* page;
        int32_t width, height;
        uint8_t drawState;
    } cases[] = {
        {"<img width=30 height=20>", 30, 20, IMG_DRAW_SIZED},
        {"<img width=30 height=20 hspace=3 vspace=2>", 36, 24, IMG_DRAW_SIZED},
        // The alt text's box in style 48 with 2 pixels on each side (a text
        // run of that style is 2 pixels taller than its box).
        {"<img alt=Hi>", textWidth + 4, textHeight + 2, IMG_DRAW_PLACEHOLDER},
        {"<img alt=Hi width=90>", textWidth + 4, textHeight + 2, IMG_DRAW_PLACEHOLDER},
        {"<img>", pw, ph, IMG_DRAW_PLACEHOLDER},
        {"<img width=40>", 40, ph, IMG_DRAW_PLACEHOLDER},
        {"<img height=40 hspace=5>", pw + 10, 40, IMG_DRAW_PLACEHOLDER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Page(c.page);
        ImageElement* i = First<ImageElement>(LEK_IMAGE);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(+i->width, c.width);
        EXPECT_EQ(+i->height, c.height);
        EXPECT_EQ(+i->drawState, c.drawState);
        EXPECT_EQ(+i->image, nullptr);
    }
}

// An image of given attributes sized from a picture's natural size.
TEST_F(Builder, ImageSizedFromItsPicture) {
    struct Case {
        const char* page;
        int32_t naturalWidth, naturalHeight;
        int32_t width, height;            // the element's
        int32_t widthValue, heightValue;  // the attributes afterwards
    } cases[] = {
        // Width alone: the height keeps the proportions and is written back.
        {"<img width=100>", 50, 25, 100, 50, 100, 50},
        {"<img width=100 hspace=3>", 50, 25, 106, 50, 100, 50},
        {"<img height=10 vspace=1>", 50, 25, 20, 12, 20, 10},
        {"<img>", 50, 25, 50, 25, 0, 0},
        {"<img width=7 height=9>", 50, 25, 7, 9, 7, 9},
        // A picture without width or height cannot be scaled: the other
        // dimension keeps the picture's own.
        {"<img width=100>", 0, 25, 100, 25, 100, 25},
        {"<img height=40>", 50, 0, 50, 40, 50, 40},
        {"<img height=40>", 0, 0, 0, 40, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " " + std::to_string(c.naturalWidth) + "x" +
                     std::to_string(c.naturalHeight));
        Page(c.page);
        ImageElement* i = First<ImageElement>(LEK_IMAGE);
        ASSERT_NE(i, nullptr);
        ImgApplyNaturalSize(i, c.naturalWidth, c.naturalHeight);
        EXPECT_EQ(+i->width, c.width);
        EXPECT_EQ(+i->height, c.height);
        EXPECT_EQ(+i->widthValue, c.widthValue);
        EXPECT_EQ(+i->heightValue, c.heightValue);
    }
}

TEST_F(Builder, RuleDefaultsAndAttributes) {
    struct Case {
        const char* page;
        int16_t widthValue;
        int32_t percent;
        int16_t size;
        uint8_t align;
    } cases[] = {
        {"<hr>", 100, 1, 3, 0x33},
        {"<hr size=0 width=50%>", 50, 1, 3, 0x33},
        {"<hr width=200 size=5 align=left>", 200, 0, 5, 0x32},
        {"<hr align=right>", 100, 1, 3, 0x31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Page(c.page);
        RuleElement* r = First<RuleElement>(LEK_RULE);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(+r->widthValue, c.widthValue);
        EXPECT_EQ(+r->widthPercent, c.percent);
        EXPECT_EQ(+r->size, c.size);
        EXPECT_EQ(+r->height, c.size);
        EXPECT_EQ(+r->ruleAlign, c.align);
        EXPECT_EQ(+r->align, c.align);
        EXPECT_EQ(+r->width, +f->viewWidth);
    }
}

TEST_F(Builder, TablesRowsAndCells) {
    Page(
        "<table border cellpadding=4 cellspacing=0 width=50% align=right>"
        "<tr valign=top><td colspan=1 rowspan=2 width=30 bgcolor=#0000ff>a"
        "<td colspan=3 height=20%>b</table>"
        "<table><tr><td>c</table><table align=center><tr><td>d</table>");
    std::vector<LayoutElement*> tables = Of(LEK_TABLE);
    ASSERT_EQ(tables.size(), 3u) << Dump();
    TableElement* t = (TableElement*)tables[0];
    EXPECT_EQ(+t->border, 1);
    EXPECT_EQ(+t->cellpadding, 5);  // one more with a border
    EXPECT_EQ(+t->cellspacing, 0);
    EXPECT_EQ(+t->widthValue, 50);
    EXPECT_EQ(+t->widthPercent, 1);
    EXPECT_EQ(+t->tableAlign, 0x11);
    EXPECT_EQ(+t->width, 0);
    EXPECT_EQ(+t->height, 0);
    TableElement* plain = (TableElement*)tables[1];
    EXPECT_EQ(+plain->border, 0);
    EXPECT_EQ(+plain->cellpadding, 2);
    EXPECT_EQ(+plain->cellspacing, 2);
    EXPECT_EQ(+plain->tableAlign, 0x23);
    EXPECT_EQ(+((TableElement*)tables[2])->tableAlign, 0x23);
    EXPECT_EQ(+First<RowElement>(LEK_ROW)->valign, 16);
    std::vector<LayoutElement*> cells = Of(LEK_CELL);
    ASSERT_EQ(cells.size(), 4u);
    CellElement* a = (CellElement*)cells[0];
    CellElement* b = (CellElement*)cells[1];
    // A span of one is stored as no span.
    EXPECT_EQ(+a->colspan, 0);
    EXPECT_EQ(+a->rowspan, 2);
    EXPECT_EQ(+a->widthValue, 30);
    EXPECT_EQ(+a->widthPercent, 0);
    EXPECT_EQ(+a->background, 0x0000FF);
    EXPECT_EQ(+b->colspan, 3);
    EXPECT_EQ(+b->rowspan, 0);
    EXPECT_EQ(+b->heightValue, 20);
    EXPECT_EQ(+b->heightPercent, 1);
    EXPECT_EQ(+b->background, -1);
}

TEST_F(Builder, ListItemsNumberedAndBulleted) {
    int32_t w1 = 0, h1 = 0;
    RunSize("1. x", &w1, &h1);  // "1. " as a text run of the normal style
    Page("<ol><li>a<li>b</ol><ul><li>c</ul>");
    std::vector<LayoutElement*> items = Of(LEK_LIST_ITEM);
    ASSERT_EQ(items.size(), 3u) << Dump();
    ListItemElement* one = (ListItemElement*)items[0];
    ListItemElement* two = (ListItemElement*)items[1];
    ListItemElement* bullet = (ListItemElement*)items[2];
    EXPECT_EQ(+one->listType, LIST_NUMBERED);
    EXPECT_EQ(+one->number, 1);
    EXPECT_EQ(+two->number, 2);
    EXPECT_EQ(+one->width, w1);
    EXPECT_EQ(+one->height, h1);
    EXPECT_EQ(+bullet->listType, LIST_BULLET);
    EXPECT_EQ(+bullet->width, 10);
    EXPECT_EQ(+bullet->height, h1);
    EXPECT_EQ(+bullet->bulletSize, (h1 - 2) / 4);
    EXPECT_EQ(+one->style, 0x40);
    EXPECT_EQ(+one->colour, -1);
}

TEST_F(Builder, MapAreasGrowTheirMap) {
    Page(
        "<map name=nav><area shape=circle coords=\"10,20,5\" href=c target=t>"
        "<area coords=\"1 2, 30 40, 7\" href=r><area shape=poly coords=\"3,4,5\" href=p>"
        "</map>");
    MapElement* map = First<MapElement>(LEK_MAP);
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->name, "nav");
    // Circle: centre plus radius plus 1; other shapes: each point plus 1.
    EXPECT_EQ(+map->maxX, 31);
    EXPECT_EQ(+map->maxY, 41);
    std::vector<LayoutElement*> areas = Of(LEK_AREA);
    ASSERT_EQ(areas.size(), 3u);
    struct Want {
        uint8_t shape;
        std::vector<std::pair<int, int>> coords;
    } want[] = {
        {SHAPE_CIRCLE, {{10, 20}, {5, 0}}},
        {SHAPE_RECT, {{1, 2}, {30, 40}, {7, 0}}},
        {SHAPE_POLYGON, {{3, 4}, {5, 0}}},
    };
    for (size_t i = 0; i < areas.size(); i++) {
        SCOPED_TRACE(i);
        AreaElement* a = (AreaElement*)areas[i];
        EXPECT_EQ(+a->shape, want[i].shape);
        EXPECT_EQ(+a->map, map);
        std::vector<std::pair<int, int>> got;
        for (CoordNode* n = a->coords; n; n = n->next) got.push_back({n->x, n->y});
        EXPECT_EQ(got, want[i].coords);
    }
    EXPECT_STREQ(((AreaElement*)areas[0])->target, "t");
    EXPECT_EQ(+((AreaElement*)areas[1])->target, nullptr);
}

TEST_F(Builder, ControlSizes) {
    const int32_t cw = g_BrMain.charWidth, ch = g_BrMain.charHeight;
    int32_t valueWidth = 0, h = 0;
    RunSize("<font size=4>Send</font>", &valueWidth, &h);
    struct Case {
        const char* control;
        uint8_t type;
        int32_t width, height;
    } cases[] = {
        {"<input name=a>", FCT_TEXT, 20 * cw + 18, ch + 11},
        {"<input type=password size=5>", FCT_TEXT, 5 * cw + 18, ch + 11},
        {"<input type=checkbox>", FCT_CHECKBOX, 24, 24},
        {"<input type=radio>", FCT_RADIO, 24, 24},
        {"<input type=hidden value=x>", FCT_HIDDEN, 0, 0},
        {"<input type=submit>", FCT_SUBMIT, 8 * cw + 20, ch + 14},
        {"<input type=reset value=Send>", FCT_RESET, valueWidth + 20, ch + 14},
        {"<input type=button value=Send>", FCT_BUTTON, valueWidth + 20, ch + 14},
        {"<textarea></textarea>", FCT_TEXTAREA, 64 * cw + 27, 2 * ch + 27},
        {"<textarea rows=3 cols=20></textarea>", FCT_TEXTAREA, 20 * cw + 27, 3 * ch + 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        Page(std::string("<form>") + c.control + "</form>");
        ControlElement* e = First<ControlElement>(LEK_CONTROL);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(+e->type, c.type);
        EXPECT_EQ(+e->width, c.width);
        EXPECT_EQ(+e->height, c.height);
        EXPECT_EQ(+e->controlAlign, 0x23);
    }
    Page("<form><input maxlength=9><input type=password><input type=checkbox checked></form>");
    std::vector<LayoutElement*> controls = Of(LEK_CONTROL);
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(+((ControlElement*)controls[0])->maxLength, 9);
    EXPECT_EQ(+((ControlElement*)controls[1])->maxLength, 64);
    EXPECT_EQ(+((ControlElement*)controls[1])->password, 1);
    EXPECT_EQ(+((ControlElement*)controls[2])->checked, 1);
}

TEST_F(Builder, SelectListsGatherTheirOptions) {
    const int32_t ch = g_BrMain.charHeight;
    // Option texts are measured in the default font (style 0).
    int32_t wide = 0;
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    ASSERT_NE(ps, nullptr);
    const BrFontSet fonts = {f->fontTable, 0};
    for (const char* t : {"One", "Two", "Three"}) {
        Rect box = {};
        const int32_t w = BrMeasureText(&fonts, ps, t, 0, &box);
        if (w > wide) wide = w;
    }
    VuReleasePresSpace(ps);
    struct Case {
        const char* page;
        int32_t rows, height, options;
        const char* selected;  // the options left selected, by text
    } cases[] = {
        // Of two selected options of a single list the first stays.
        {"<select><option>One<option selected>Two<option selected>Three</select>", 1, ch + 11, 3,
         "Two"},
        {"<select multiple><option selected>One<option>Two<option selected>Three</select>", 3,
         3 * ch + 8, 3, "One Three"},
        {"<select size=4><option>One<option>Two<option>Three</select>", 4, 4 * ch + 8, 3, ""},
        {"<select multiple size=2><option>One<option>Two<option>Three</select>", 2, 2 * ch + 8, 3,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Page(std::string("<form>") + c.page + "</form>");
        ControlElement* s = First<ControlElement>(LEK_CONTROL);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(+s->type, FCT_SELECT);
        EXPECT_EQ(+s->rows, c.rows);
        EXPECT_EQ(+s->height, c.height);
        EXPECT_EQ(+s->maxLength, c.options);
        // The widest option text in the normal style and 25 pixels.
        EXPECT_EQ(+s->width, wide + 25);
        std::string selected;
        for (LayoutElement* e : Of(LEK_OPTION)) {
            ControlElement* o = (ControlElement*)e;
            EXPECT_EQ(+o->type, FCT_OPTION);
            EXPECT_EQ(+o->form, +f->firstForm);
            if (o->checked) selected += (selected.empty() ? "" : " ") + std::string(o->optionText);
        }
        EXPECT_EQ(selected, c.selected);
    }
    // Without options a list is 50 pixels wide.
    Page("<form><select></select></form>");
    ControlElement* empty = First<ControlElement>(LEK_CONTROL);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(+empty->width, 50);
    EXPECT_EQ(+empty->maxLength, 0);
}

TEST_F(Builder, OptionAndTextAreaTexts) {
    Page(
        "<form><select><option value=v1>  One  <option>Two</select>"
        "<textarea name=t>Line one\nline two</textarea></form>");
    std::vector<LayoutElement*> options = Of(LEK_OPTION);
    ASSERT_EQ(options.size(), 2u) << Dump();
    EXPECT_STREQ(((ControlElement*)options[0])->optionText, "One");
    EXPECT_STREQ(((ControlElement*)options[0])->value, "v1");
    EXPECT_EQ(+((ControlElement*)options[0])->valueGiven, 1);
    EXPECT_STREQ(((ControlElement*)options[1])->optionText, "Two");
    EXPECT_EQ(+((ControlElement*)options[1])->valueGiven, 0);
    ControlElement* area = nullptr;
    for (LayoutElement* e : Of(LEK_CONTROL))
        if (((ControlElement*)e)->type == FCT_TEXTAREA) area = (ControlElement*)e;
    ASSERT_NE(area, nullptr);
    EXPECT_STREQ(area->value, "Line one\nline two");
    EXPECT_EQ(+f->firstForm->controlCount, 2);
}

TEST_F(Builder, SavedValueMatchesAnOptionsValueOrElseItsText) {
    Page("<form><select><option value=v1>One<option>Two</select></form>");
    std::vector<LayoutElement*> options = Of(LEK_OPTION);
    ASSERT_EQ(options.size(), 2u);
    const ControlElement* withValue = (ControlElement*)options[0];
    const ControlElement* withText = (ControlElement*)options[1];
    char v1[] = "v1", one[] = "One", two[] = "Two", other[] = "x";
    char* const byValue[] = {other, v1, nullptr};
    char* const byText[] = {one, nullptr};
    char* const second[] = {two, nullptr};
    char* const none[] = {nullptr};
    EXPECT_TRUE(FormMatchSavedValue(withValue, byValue));
    EXPECT_FALSE(FormMatchSavedValue(withValue, byText));  // a value hides the text
    EXPECT_TRUE(FormMatchSavedValue(withText, second));
    EXPECT_FALSE(FormMatchSavedValue(withText, none));
    // At most 500 entries are looked at.
    std::vector<char*> many(501, other);
    many.push_back(two);
    many.push_back(nullptr);
    EXPECT_FALSE(FormMatchSavedValue(withText, many.data()));
    many[499] = two;
    EXPECT_TRUE(FormMatchSavedValue(withText, many.data()));
}

// The chain of a finished page: each link once, where its first run that
// is not a lone blank stands, image maps and image buttons themselves, an
// image inside a link through the link, a form control with its window.
TEST_F(Builder, FocusChainOfLinksAndImages) {
    Page(
        "<a href=1>a b</a> <img usemap=#m alt=map> <a href=2><img alt=x></a>"
        "<a href=3><img alt=y>text</a> <img alt=plain>"
        "<form><input type=image alt=go><input name=field></form>");
    // The items, in order, as the elements they were entered at.
    std::vector<std::string> items;
    std::vector<LayoutElement*> order;
    auto next = [](LayoutElement* e) -> LayoutElement* {
        if (LeKind(e) == LEK_LINK_TEXT) return ((LinkTextElement*)e)->link->nextFocus;
        if (LeKind(e) == LEK_IMAGE) {
            ImageElement* i = (ImageElement*)e;
            return i->hasUsemap || i->form ? i->nextFocus : i->link->nextFocus;
        }
        return ((ControlElement*)e)->nextFocus;
    };
    auto previous = [](LayoutElement* e) -> LayoutElement* {
        if (LeKind(e) == LEK_LINK_TEXT) return ((LinkTextElement*)e)->link->previousFocus;
        if (LeKind(e) == LEK_IMAGE) {
            ImageElement* i = (ImageElement*)e;
            return i->hasUsemap || i->form ? i->previousFocus : i->link->previousFocus;
        }
        return ((ControlElement*)e)->previousFocus;
    };
    for (LayoutElement* e = f->focusChain; e && items.size() < 20; e = next(e)) {
        items.push_back(LeDumpElement(e, false));
        order.push_back(e);
    }
    EXPECT_EQ(items, (std::vector<std::string>{
                         "LINK_TEXT \"\" href=\"1\"",
                         "IMAGE alt=\"map\" usemap=\"#m\"",
                         "LINK_TEXT \"\" href=\"2\"",
                         "LINK_TEXT \"\" href=\"3\"",
                         "IMAGE alt=\"go\" submit",
                         "CONTROL text name=\"field\"",
                     }));
    for (size_t i = 0; i < order.size(); i++)
        EXPECT_EQ(previous(order[i]), i ? order[i - 1] : nullptr) << i;
}

TEST_F(Builder, FreeingADocumentGivesBackEveryBlock) {
    const std::string page =
        "<title>T</title><base href=http://h/ target=t><meta http-equiv=refresh content=5>"
        "<body text=#102030 bgcolor=#ffffff link=#00ff00>"
        "<a name=top>x</a><a href=1>link <img alt=i></a><blink>b</blink>"
        "<map name=m><area coords=1,2,3 href=a></map><hr><ol><li>i</ol><blockquote>q</blockquote>"
        "<table border><tr><td colspan=2>c</table><br clear=all><nobr>n</nobr>"
        "<form action=/x method=post><input name=a value=b><input type=radio name=r>"
        "<input type=radio name=r><input type=image src=i><select><option>o</select>"
        "<textarea>t</textarea></form><pre>p</pre>";
    // Once first, for what the fonts and windows keep after their first use.
    v.Load(f, page, 0);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        DocClear(f);
        v.s.Drain();
        const size_t heap = PageHeapBytes();
        v.Load(f, page, 0);
        EXPECT_NE(+f->elements, nullptr);
        DocClear(f);
        v.s.Drain();
        EXPECT_EQ(PageHeapBytes(), heap);
        EXPECT_EQ(+f->elements, nullptr);
        EXPECT_EQ(+f->lastElement, nullptr);
        EXPECT_EQ(+f->firstLink, nullptr);
        EXPECT_EQ(+f->firstImage, nullptr);
        EXPECT_EQ(+f->firstForm, nullptr);
        EXPECT_EQ(+f->animations, nullptr);
        EXPECT_EQ(+f->lines, nullptr);
        EXPECT_EQ(+f->title, nullptr);
        EXPECT_EQ(+f->baseUrl, nullptr);
        EXPECT_EQ(+f->baseTarget, nullptr);
        EXPECT_EQ(+f->refreshUrl, nullptr);
        EXPECT_EQ(+f->refreshDelay, 0);
        EXPECT_EQ(+f->textColour, 0x000000u);
        EXPECT_EQ(+f->backgroundColour, 0xC0C0C0u);
        EXPECT_EQ(+f->linkColour, 0x0000FFu);
        EXPECT_EQ(+f->documentWidth, 0);
        EXPECT_EQ(+f->documentHeight, 0);
    }
}

// A document cleared while it is still being parsed ends its parse: the
// parser's records and presentation space go with it.
#if !defined(__SANITIZE_ADDRESS__)
// Each allocation of a page's parse failing in turn: the parse stops with
// out of memory, the elements made before (and those the same tag still
// adds) stay a well-linked part of the whole page's list, and clearing the
// document gives every block back.
TEST_F(Builder, OutOfMemoryFailsOnlyTheElementBeingMade) {
    const std::string page =
        "<a href=x>one two<img alt=i></a><hr><map name=m><area coords=1,2,3 href=a></map>"
        "<ol><li>item</ol><form action=/f><input name=a value=b><input type=radio name=r>"
        "<select><option>o</select><textarea>t</textarea></form>"
        "<table><tr><td colspan=2>c</table><blink>b</blink> end";
    Page(page);
    std::vector<std::string> whole;
    for (LayoutElement* e = f->elements; e; e = e->next) whole.push_back(LeDumpElement(e, false));
    DocClear(f);
    v.s.Drain();
    for (int n = 1;; n++) {
        SCOPED_TRACE(n);
        const size_t heap = PageHeapBytes();
        ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
        const char* rest = nullptr;
        g_LoadStatus = LS_LOADING;
        s_failed = false;
        s_failAfter = n;
        const int r = HtmlParse(f, page.data(), (int32_t)page.size(), &rest, 1);
        s_failAfter = 0;
        const bool failed = s_failed;
        {
            std::vector<std::string> got;
            LayoutElement* last = nullptr;
            for (LayoutElement* e = f->elements; e; e = e->next) {
                EXPECT_EQ(+e->previous, last);
                last = e;
                got.push_back(LeDumpElement(e, false));
            }
            // The window system gets by without some of its blocks (a
            // window's device context, a control's drawing surface): a
            // failure it absorbed leaves the whole page.
            if (!failed || r == 0) {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(got, whole);
            } else {
                EXPECT_EQ(r, 1);
                EXPECT_EQ(g_LoadStatus, LS_NO_MEMORY);
            }
            // What was made is the whole page's list less some elements (an
            // option may lack the text that came later, a list its sizes).
            size_t k = 0;
            for (const std::string& line : got) {
                const std::string kind = line.substr(0, line.find(' '));
                while (k < whole.size() && whole[k].substr(0, whole[k].find(' ')) != kind) k++;
                EXPECT_LT(k, whole.size()) << line;
                k++;
            }
        }
        if (!failed) {
            HtmlEndDocument(f, 0);
            DocClear(f);
            break;
        }
        HtmlEndDocument(f, 1);
        DocClear(f);
        v.s.Drain();
        EXPECT_EQ(PageHeapBytes(), heap);
        ASSERT_LT(n, 2000);
    }
    g_LoadStatus = LS_DONE;
}

// Each allocation of a form's parse failing in turn: a control whose window
// could not be made, or not be filled (text limit, text, list items, text
// area text), fails the parse with out of memory; a parse that goes through
// has every control with its window, filled.
TEST_F(Builder, AControlWithoutItsWindowFailsTheParse) {
    const std::string page =
        "<form action=/f><input name=a value=b><input type=hidden name=h value=v>"
        "<input type=checkbox name=c><input type=radio name=r><input type=submit>"
        "<select><option>o<option>p</select><select multiple size=2><option>q</select>"
        "<textarea>t</textarea></form> end";
    Page(page);
    DocClear(f);
    v.s.Drain();
    for (int n = 1;; n++) {
        SCOPED_TRACE(n);
        const size_t heap = PageHeapBytes();
        ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
        const char* rest = nullptr;
        g_LoadStatus = LS_LOADING;
        s_failed = false;
        s_failAfter = n;
        const int r = HtmlParse(f, page.data(), (int32_t)page.size(), &rest, 1);
        s_failAfter = 0;
        if (r) {
            EXPECT_TRUE(s_failed);
            EXPECT_EQ(g_LoadStatus, LS_NO_MEMORY);
        } else {
            for (LayoutElement* e : Of(LEK_CONTROL)) {
                const ControlElement* c = (const ControlElement*)e;
                if (c->type == FCT_HIDDEN) continue;
                EXPECT_NE(c->window, 0u) << LeDumpElement(e, false);
                if (!c->window) continue;
                if (c->type == FCT_TEXT) {
                    char text[8] = {};
                    VuQueryWindowText(c->window, sizeof text, text);
                    EXPECT_STREQ(text, "b");
                } else if (c->type == FCT_SELECT) {
                    EXPECT_EQ(VuSendMessage(c->window, VM_LISTQUERYCOUNT, 0, 0),
                              c->multiple ? 1 : 2);
                } else if (c->type == FCT_TEXTAREA) {
                    EXPECT_EQ(VuSendMessage(c->window, MLE_QUERY_LENGTH, 0, (uint32_t)-1), 1);
                }
            }
        }
        const bool failed = s_failed;
        HtmlEndDocument(f, r);
        DocClear(f);
        v.s.Drain();
        EXPECT_EQ(PageHeapBytes(), heap);
        if (!failed) break;
        ASSERT_LT(n, 2000);
    }
    g_LoadStatus = LS_DONE;
}
#endif

TEST_F(Builder, ResetInTheMiddleOfAParse) {
    const char page[] = "<a href=x>one <img alt=i></a><form><input name=a><input name=b>";
    // The same steps once before, so that the heap's caches of freed blocks
    // are the same when it is measured.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        DocClear(f);
        v.s.Drain();
        const size_t heap = PageHeapBytes();
        const uint32_t gfx = GfxLiveBlocks();
        ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
        const char* rest = nullptr;
        ASSERT_EQ(HtmlParse(f, page, (int32_t)strlen(page), &rest, 0), 0);
        EXPECT_NE(+f->parserState, nullptr);
        EXPECT_NE(+f->elements, nullptr);
        HtmlResetDocument(f);
        EXPECT_EQ(+f->parserState, nullptr);
        EXPECT_EQ(+f->tagRecord, nullptr);
        EXPECT_EQ(+f->parserPs, nullptr);
        EXPECT_EQ(+f->elements, nullptr);
        EXPECT_EQ(GfxLiveBlocks(), gfx);
        if (round) {
            EXPECT_EQ(PageHeapBytes(), heap);
        }
    }
}

}  // namespace
