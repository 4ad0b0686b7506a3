// The forms on a test PC: the control windows every input type, select and
// text area makes, their places over the elements after layout and after
// scrolling, the URL encoding byte by byte, submission texts, reset, the
// saved values of a page built again, the subclass procedure's keys and
// the drop-down list that opens toward the room, and nothing left behind
// when the document goes.
#include <gtest/gtest.h>

#include "doc_form_fixture.h"
#include "doc_layout.h"
#include "doc_nav.h"
#include "gfx_internal.h"
#include "vu_pos.h"

namespace {

struct Forms : ::testing::Test {
    FormView v;
    Frame* f = nullptr;
    void Page(const std::string& html, int codePage = 850) {
        v.StartOn(codePage);
        f = g_TopFrame;
        ASSERT_NE(f, nullptr);
        v.Load(f, html, 0);
    }
    std::string Submit(ControlElement* button, int form = 0, const char* extra = nullptr) {
        char* url = FormSubmit(f, button, button ? nullptr : FormView::Form(form), extra);
        const std::string out = url ? url : "(null)";
        VuFree(url);
        return out;
    }
    std::string Encode(const char* value, Frame* frame = nullptr) {
        char* t = FormEncodeAppend(nullptr, value, frame);
        const std::string out = t ? t : "(null)";
        VuFree(t);
        return out;
    }
    static Rect WindowRect(VuHandle w) {
        PositionRec p;
        VuQueryWindowPos(w, &p);
        return {p.x, p.y, p.x + p.cx, p.y + p.cy};
    }
    // Where the control's window ends up: 2 pixels inside its element; a
    // drop-down list 1 pixel higher. Text fields and list boxes widen
    // themselves by their margins: the place they are given is smaller.
    Rect Expected(const ControlElement* c) {
        Rect r = LayoutElementRect(c, f);
        if (FormIsComboForTest(c)) r.bottom += 1;
        return {r.left + 2, r.bottom + 2, r.right - 2, r.top - 2};
    }
    static bool FormIsComboForTest(const ControlElement* c) {
        return c->type == FCT_SELECT && !c->multiple && c->rows <= 1;
    }
};

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}

const char kEveryControl[] =
    "<form action=\"/go\">"
    "<input name=t value=\"typed\" maxlength=5>"
    "<input type=password name=p value=secret>"
    "<input type=hidden name=h value=v>"
    "<input type=checkbox name=c checked>"
    "<input type=radio name=r value=1><input type=radio name=r value=2 checked>"
    "<input type=submit value=\"Send it\"><input type=submit>"
    "<input type=reset><input type=button value=\"\"><input type=button>"
    "<textarea name=a rows=3 cols=10>area text</textarea>"
    "<select name=s><option>one<option selected>two</select>"
    "<select name=m multiple><option>x<option>y</select>"
    "<select name=z size=3><option>p<option>q</select>"
    "</form>";

// Every control's window: class, style, window id and text; hidden fields
// have none but count; radio buttons get theirs at the form's end, the
// first of a group with the group style.
TEST_F(Forms, EveryControlMakesItsWindow) {
    Page(kEveryControl);
    const struct {
        uint8_t type;
        uint32_t cls, style;
        int id;
        const char* text;  // null: not compared
    } want[] = {
        {FCT_TEXT, 6, 0x1000000C, 768, "typed"},
        {FCT_TEXT, 6, 0x1000008C, 769, "secret"},
        {FCT_HIDDEN, 0, 0, 770, nullptr},
        {FCT_CHECKBOX, 3, 0x10010002, 771, ""},
        {FCT_RADIO, 3, 0x10010004, 781, ""},
        {FCT_RADIO, 3, 0x10000004, 782, ""},
        {FCT_SUBMIT, 3, 0x10000000, 772, "Send it"},
        {FCT_SUBMIT, 3, 0x10000000, 773, nullptr},
        {FCT_RESET, 3, 0x10000000, 774, nullptr},
        {FCT_BUTTON, 3, 0x10000000, 775, ""},
        {FCT_BUTTON, 3, 0x10000000, 776, nullptr},
        {FCT_TEXTAREA, 10, 0x1000000E, 777, nullptr},
        {FCT_SELECT, 2, 0x10000004, 778, "two"},
        {FCT_SELECT, 7, 0x10000001, 779, nullptr},
        {FCT_SELECT, 7, 0x10000000, 780, nullptr},
    };
    const std::vector<ControlElement*> c = FormView::Controls();
    ASSERT_EQ(c.size(), sizeof want / sizeof want[0]);
    for (size_t i = 0; i < c.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+c[i]->type, +want[i].type);
        if (!want[i].cls) {
            EXPECT_EQ(+c[i]->window, 0u);
            continue;
        }
        ASSERT_NE(+c[i]->window, 0u);
        EXPECT_EQ(+c[i]->windowId, want[i].id);
        WindowRec* w = VuLookupHandle(c[i]->window);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(+w->cls->name, VuClassId(want[i].cls));
        // The class adds bits of its own above the control's.
        EXPECT_EQ(w->style & 0x1001FFFFu, want[i].style);
        EXPECT_EQ(+w->id, want[i].id);
        EXPECT_EQ(+w->parent->handle, +f->pageWindow);
        EXPECT_TRUE(VuIsWindowVisible(c[i]->window));
        if (want[i].text) {
            EXPECT_EQ(FormView::Text(c[i]->window), want[i].text);
        }
    }
    // The count grew once for every control, a window or not.
    EXPECT_EQ(+f->controlCount, 15);
    EXPECT_EQ(VuSendMessage(c[3]->window, VM_BUTTONQUERYCHECK, 0, 0), 1);
    EXPECT_EQ(VuSendMessage(c[4]->window, VM_BUTTONQUERYCHECK, 0, 0), 0);
    EXPECT_EQ(VuSendMessage(c[5]->window, VM_BUTTONQUERYCHECK, 0, 0), 1);
    // The text limit is MAXLENGTH; the lists hold their options.
    v.Type(c[0]->window, "xyz");
    EXPECT_EQ(FormView::Text(c[0]->window).size(), 5u);
    EXPECT_EQ(VuSendMessage(c[12]->window, VM_LISTQUERYCOUNT, 0, 0), 2);
    EXPECT_EQ(VuSendMessage(c[12]->window, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0), 1);
    EXPECT_EQ(VuSendMessage(c[13]->window, VM_LISTQUERYCOUNT, 0, 0), 2);
    // The combo box's entry field is subclassed as well.
    VuHandle entry = VuWindowFromId(c[12]->window, 667);
    ASSERT_NE(entry, 0u);
    EXPECT_EQ((void*)VuLookupHandle(entry)->proc, (void*)FormControlProc);
    EXPECT_EQ((void*)VuLookupHandle(c[0]->window)->proc, (void*)FormControlProc);
}

// The windows stand over their elements after layout, after a scroll and
// after the page is laid out again narrower.
TEST_F(Forms, WindowsStayOverTheirElements) {
    std::string page = "<form action=x>";
    for (int i = 0; i < 30; i++)
        page += "line " + std::to_string(i) +
                " <input name=t><input type=checkbox name=c><select name=s><option>a"
                "<option>b</select><select multiple name=m><option>a<option>b</select>"
                "<textarea name=a></textarea><input type=submit><br>";
    page += "</form>";
    Page(page);
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        int placed = 0;
        for (ControlElement* c : FormView::Controls()) {
            if (!c->window) continue;
            EXPECT_TRUE(SameRect(WindowRect(c->window), Expected(c)))
                << (int)c->type << " " << WindowRect(c->window).left << ","
                << WindowRect(c->window).bottom << "," << WindowRect(c->window).right << ","
                << WindowRect(c->window).top << " " << Expected(c).left << "," << Expected(c).bottom
                << "," << Expected(c).right << "," << Expected(c).top;
            placed++;
        }
        EXPECT_EQ(placed, 30 * 6);
    };
    check("laid out");
    ASSERT_GT(+f->documentHeight, +f->contentHeight);
    VuSendMessage(f->pageWindow, VM_VSCROLL, 0, 4u << 16);  // a page down
    v.s.Drain();
    EXPECT_GT(+f->scrollY, 0);
    check("scrolled");
    g_BrMain.view.right = 400;
    FrameLayoutWindows(g_TopFrame, 1);
    DocReformatFrame(f);
    DocFlushRepaint(f);
    v.s.Drain();
    check("narrower");
}

// The encoding of one value byte by byte: what stays, what becomes "+",
// and what becomes "%" and two upper-case digits, in a Western code page
// (bytes above 127 in ISO 8859-1) and in code page 932.
TEST_F(Forms, ValuesEncodeByTheTable) {
    Page("");
    const struct {
        const char* value;
        const char* encoded;
    } cases[] = {
        {"x y", "x+y"},
        {"1&2", "1%262"},
        {"~{[^]`", "%7E%7B[^]`"},
        {"-._", "-._"},
        {"a=b;c?d@e:f", "a%3Db%3Bc%3Fd%40e%3Af"},
        {"100% + more", "100%25+%2B+more"},
        {"line\r\nnext", "line%0D%0Anext"},
        {"back\\slash/\"#", "back%5Cslash%2F%22%23"},
        {"AZaz09", "AZaz09"},
        {"\x82t\xb0", "%E9t%3F"},  // code page 850: e acute; a box character has no Latin-1
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Encode(c.value), c.encoded) << c.value;
    // Appended to a text that is there.
    char* t = (char*)VuAlloc(3);
    strcpy(t, "?a");
    t = FormEncodeAppend(t, "b c", nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "?ab+c");
    VuFree(t);
}

// No byte a user types can come out as a delimiter of the query: every
// byte alone encodes to letters, digits, "-._[]^`", "+" or "%XX", and the
// encoded pair decodes back to what was typed (code page 850 through
// ISO 8859-1, code page 932 unchanged).
TEST(FormEncoding, NoTypedByteBecomesADelimiter) {
    for (int codePage : {850, 932}) {
        SCOPED_TRACE(codePage);
        FormView v;
        v.StartOn(codePage);
        for (int b = 1; b < 256; b++) {
            const char value[2] = {(char)b, 0};
            char* t = FormEncodeAppend(nullptr, value, g_TopFrame);
            ASSERT_NE(t, nullptr);
            const std::string e = t;
            VuFree(t);
            const bool hex = e.size() == 3 && e[0] == '%' && isxdigit((uint8_t)e[1]) &&
                             isxdigit((uint8_t)e[2]) && !islower((uint8_t)e[1]) &&
                             !islower((uint8_t)e[2]);
            const bool plain =
                e.size() == 1 && (isalnum((uint8_t)e[0]) || strchr("-._[]^`+", e[0]) != nullptr);
            EXPECT_TRUE(hex || plain) << b << " gives " << e;
            if (e == "%3F" && codePage == 850 && b != '?') continue;  // no Latin-1 character
            char* d = FormUrlDecode(e.c_str());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ((uint8_t)d[0], b) << e;
            VuFree(d);
        }
    }
}

// Decoding: "+" a blank, "%XX" its byte; a "%" without two hexadecimal
// digits after it stays as it is, also at the very end of the text.
TEST_F(Forms, DecodingTakesOnlyWholeEscapes) {
    Page("");
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"a+b%26c", "a b&c"}, {"%7e%7E", "~~"}, {"100%", "100%"}, {"1%2", "1%2"},
        {"%zz%4", "%zz%4"},   {"%", "%"},       {"%%41", "%A"},   {"", ""},
    };
    for (const auto& c : cases) {
        char* d = FormUrlDecode(c.text);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d, c.decoded) << c.text;
        VuFree(d);
    }
    const struct {
        const char* query;
        const char* key;
        const char* value;  // null: none
    } params[] = {
        {"?to=a%40b&subject=hi+there++&body=x", "subject=", "hi there"},
        {"?to=a%40b&subject=hi", "to=", "a@b"},
        {"?to=a", "cc=", nullptr},
        {"?body=50%", "body=", "50%"},
        {"?body=%4", "body=", "%4"},
        {"?body=", "body=", ""},
    };
    for (const auto& p : params) {
        char* got = FormGetParam(p.query, p.key);
        if (!p.value)
            EXPECT_EQ(got, nullptr) << p.query;
        else
            EXPECT_STREQ(got, p.value) << p.query;
        VuFree(got);
    }
}

// The Part's submissions: the pairs in document order after the resolved
// ACTION; checked boxes only; three selected items three pairs; the first
// named submit button only, or the one pressed; an extra pair unencoded;
// the post marker of a POST form.
TEST_F(Forms, SubmissionsOfTheEdgeCases) {
    Page(
        "<base href=\"http://h.test/dir/page.htm\">"
        "<form action=\"go.cgi\"><input name=a value=\"x y\"><input name=b value=\"1&2\">"
        "</form>"
        "<form action=\"/post?x=1\" method=post><input name=q value=v>"
        "<input type=checkbox name=off value=1><input type=checkbox name=on1 checked>"
        "<input type=checkbox name=empty value=\"\" checked>"
        "<input type=hidden name=hid value=\"\"><input type=hidden value=nameless>"
        "<select name=m multiple size=4><option selected>one<option value=2 selected>two"
        "<option>three<option value=\"\" selected>four</select>"
        "<input type=submit value=first><input type=submit name=s1 value=named1>"
        "<input type=submit name=s2 value=named2><input type=reset name=r>"
        "<input type=button name=bt value=b></form>");
    g_DocNextPostMarker = -1;
    EXPECT_EQ(Submit(nullptr, 0), "http://h.test/dir/go.cgi?a=x+y&b=1%262");
    EXPECT_EQ(g_DocNextPostMarker, 0);
    const std::string common = "http://h.test/post?x=1?q=v&on1=on&empty=&hid=&m=one&m=2&m=";
    EXPECT_EQ(Submit(nullptr, 1), common + "&s1=named1");
    EXPECT_EQ(g_DocNextPostMarker, 2);
    const std::vector<ControlElement*> c = FormView::Controls();
    ControlElement* named2 = nullptr;
    for (ControlElement* x : c)
        if (x->name && !strcmp(x->name, "s2")) named2 = x;
    ASSERT_NE(named2, nullptr);
    EXPECT_EQ(Submit(named2), common + "&s2=named2");
    EXPECT_EQ(Submit(nullptr, 1, "img.x=3&img.y=4"), common + "&img.x=3&img.y=4");
}

// Reset puts back what the page gave: typed text, a changed check, a text
// area, a list's selection.
TEST_F(Forms, ResetGivesBackThePageValues) {
    Page(
        "<form action=x><input name=t value=start><input type=checkbox name=c checked>"
        "<textarea name=a>page text</textarea>"
        "<select name=s><option>a<option selected>b<option selected>c</select>"
        "<select name=m multiple><option selected>a<option>b</select></form>");
    std::vector<ControlElement*> c = FormView::Controls();
    ASSERT_EQ(c.size(), 5u);
    v.Type(c[0]->window, " more");
    v.Click(c[1]->window, 3, 3);
    EXPECT_EQ(VuSendMessage(c[1]->window, VM_BUTTONQUERYCHECK, 0, 0), 0);
    v.Type(c[2]->window, "typed ");
    FormListSelect(c[3]->window, 0);
    FormListSelect(c[4]->window, 1);
    EXPECT_EQ(Submit(nullptr), "x?t=start+more&a=typed+page+text&s=a&m=a&m=b");
    EXPECT_EQ(FormReset(f, FormView::Form()), 1);
    v.s.Drain();
    EXPECT_EQ(FormView::Text(c[0]->window), "start");
    EXPECT_EQ(VuSendMessage(c[1]->window, VM_BUTTONQUERYCHECK, 0, 0), 1);
    // A single-selection list keeps only its first selected option.
    EXPECT_EQ(Submit(nullptr), "x?t=start&c=on&a=page+text&s=b&m=a");
}

// The values of a page's forms saved as text and the page built again:
// typed text, checks, radio buttons, text areas and selections come back;
// a form without saved text keeps the page's values.
TEST_F(Forms, SavedValuesComeBackWhenThePageIsBuiltAgain) {
    const std::string page =
        "<form action=one><input type=hidden name=h value=hid>"
        "<input name=t value=page><input type=checkbox name=c>"
        "<input type=radio name=r value=1 checked><input type=radio name=r value=2>"
        "<textarea name=a>page area</textarea>"
        "<select name=m multiple><option>a<option value=bee>b<option>c</select></form>"
        "<form action=two><input name=u value=kept></form>";
    Page(page);
    std::vector<ControlElement*> c = FormView::Controls();
    ASSERT_EQ(c.size(), 8u);
    v.Type(c[1]->window, " & typed=1%");
    v.Click(c[2]->window, 3, 3);
    v.Click(c[4]->window, 3, 3);
    v.Type(c[5]->window, "new ");
    FormListSelect(c[6]->window, 1);
    FormListSelect(c[6]->window, 2);
    const std::string before = Submit(nullptr, 0);
    EXPECT_EQ(before, "one?h=hid&t=page+%26+typed%3D1%25&c=on&r=2&a=new+page+area&m=bee&m=c");
    char* saved[FRAME_SAVED_FORMS];
    ASSERT_EQ(FormSaveValues(saved, f), 1);
    ASSERT_NE(saved[0], nullptr);
    ASSERT_NE(saved[1], nullptr);
    EXPECT_EQ(saved[2], nullptr);
    EXPECT_STREQ(saved[0],
                 "?&769=page+%26+typed%3D1%25&770=on&774=2&771=new+page+area"
                 "&772=bee&772=c");
    // The second form's text is left out: its field keeps the page's value.
    VuFree(saved[1]);
    saved[1] = nullptr;
    // Built again twice: the ids are the same each time.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        DocClear(f);
        v.s.Drain();
        // The values the frame was given for the build before are its own.
        FormFreeSavedValues(f);
        for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) {
            f->savedFormValues[i] = saved[i];
            if (saved[i]) saved[i] = PageHeapText(saved[i]);
        }
        v.Load(f, page, 0);
        EXPECT_EQ(Submit(nullptr, 0), before);
        c = FormView::Controls();
        ASSERT_EQ(c.size(), 8u);
        EXPECT_EQ(FormView::Text(c[7]->window), "kept");
    }
    for (char* t : saved) VuFree(t);
}

// Only the first ten forms keep saved values: the eleventh shows the
// page's value again when the page is built again.
TEST_F(Forms, TheEleventhFormKeepsNoSavedValues) {
    std::string page;
    for (int i = 0; i < 11; i++)
        page += "<form action=f" + std::to_string(i) + "><input name=t value=page></form>";
    Page(page);
    std::vector<ControlElement*> c = FormView::Controls();
    ASSERT_EQ(c.size(), 11u);
    for (ControlElement* x : c) v.Type(x->window, "+");
    char* saved[FRAME_SAVED_FORMS];
    ASSERT_EQ(FormSaveValues(saved, f), 1);
    DocClear(f);
    v.s.Drain();
    for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) {
        ASSERT_NE(saved[i], nullptr) << i;
        f->savedFormValues[i] = saved[i];
    }
    v.Load(f, page, 0);
    c = FormView::Controls();
    ASSERT_EQ(c.size(), 11u);
    for (int i = 0; i < 10; i++) EXPECT_EQ(FormView::Text(c[i]->window), "page+") << i;
    EXPECT_EQ(FormView::Text(c[10]->window), "page");
}

// Saved texts are looked up by "&id=": the occurrence asked for, a value
// cut at the next "&" and decoded; nothing after a match at the end.
TEST_F(Forms, FindSavedValue) {
    Page("");
    const char* saved = "?&768=a+b&7680=no&768=%26x&769=&770=";
    const struct {
        const char* id;
        int occurrence;
        const char* value;
    } cases[] = {
        {"768", 0, "a b"}, {"768", 1, "&x"},    {"768", 2, nullptr},
        {"769", 0, ""},    {"770", 0, nullptr}, {"76", 0, nullptr},
    };
    for (const auto& k : cases) {
        char* got = FormFindSavedValue(k.id, saved, k.occurrence, f);
        if (!k.value)
            EXPECT_EQ(got, nullptr) << k.id << " " << k.occurrence;
        else
            EXPECT_STREQ(got, k.value) << k.id << " " << k.occurrence;
        VuFree(got);
    }
}

std::vector<uint32_t> s_clientKeys;
VuWindowProc s_clientProc;
int32_t RecordingClient(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CHAR) s_clientKeys.push_back(p2 >> 16);
    return s_clientProc(w, msg, p1, p2);
}

// Tab and Backtab in a text area or a list go to the main window's client
// instead of the control. Left and Right close an open drop-down list.
TEST_F(Forms, TabLeavesTextAreasAndArrowsCloseAnOpenList) {
    Page(
        "<form action=x><input name=t><textarea name=a></textarea>"
        "<select name=m multiple><option>a</select>"
        "<select name=s><option>a<option>b<option>c</select></form>");
    s_clientKeys.clear();
    s_clientProc = VuSubclassWindow(v.client, RecordingClient);
    std::vector<ControlElement*> c = FormView::Controls();
    ASSERT_EQ(c.size(), 4u);
    v.Type(c[1]->window, "x");
    v.Key(c[1]->window, VU_VK_TAB);
    v.Key(c[1]->window, VU_VK_BACKTAB, VU_KC_SHIFT);
    v.Key(c[2]->window, VU_VK_TAB);
    EXPECT_EQ(s_clientKeys, (std::vector<uint32_t>{VU_VK_TAB, VU_VK_BACKTAB, VU_VK_TAB}));
    // The Tab did not go into the text area's text.
    char* text = FormSubmit(f, nullptr, FormView::Form(), nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "x?t=&a=x&s=a");
    VuFree(text);
    VuSubclassWindow(v.client, s_clientProc);

    VuHandle combo = c[3]->window;
    for (uint32_t vk : {VU_VK_LEFT, VU_VK_RIGHT}) {
        VuSendMessage(combo, VM_COMBOSHOWLIST, 1, 0);
        v.s.Drain();
        ASSERT_EQ(VuSendMessage(combo, VM_COMBOQUERYLISTSHOWING, 0, 0), 1);
        VuHandle entry = VuWindowFromId(combo, 667);
        VuSetFocus(VU_HWND_DESKTOP, entry);
        v.Key(entry, vk);
        EXPECT_EQ(VuSendMessage(combo, VM_COMBOQUERYLISTSHOWING, 0, 0), 0) << vk;
    }
}

// A drop-down list opens downward when there is room below the combo box
// on the screen, else upward when there is more room above; while it is
// open the combo box's window takes the list's room, and gives it back.
TEST_F(Forms, DropDownListOpensTowardTheRoom) {
    std::string page = "<form action=x><select name=top>";
    for (int i = 0; i < 8; i++) page += "<option>item " + std::to_string(i);
    page += "</select>";
    for (int i = 0; i < 22; i++) page += "<br>line";
    page += "<select name=low>";
    for (int i = 0; i < 8; i++) page += "<option>item " + std::to_string(i);
    page += "</select></form>";
    Page(page);
    std::vector<ControlElement*> c = FormView::Controls();
    ASSERT_EQ(c.size(), 2u);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        VuHandle combo = c[i]->window;
        const Rect closed = WindowRect(combo);
        Point low = {0, 0};
        VuMapWindowPoints(combo, VU_HWND_DESKTOP, &low, 1);
        const int32_t itemHeight = closed.top - closed.bottom - 7;  // cell + 11, less 4
        ASSERT_GT(itemHeight, 0);
        VuSendMessage(combo, VM_COMBOSHOWLIST, 1, 0);
        v.s.Drain();
        ASSERT_EQ(VuSendMessage(combo, VM_COMBOQUERYLISTSHOWING, 0, 0), 1);
        const bool above = VuSendMessage(combo, VM_COMBOQUERYLISTABOVE, 0, 0) != 0;
        const Rect open = WindowRect(combo);
        EXPECT_EQ(above, i == 1) << "the lower list has no room below";
        EXPECT_EQ(open.left, closed.left);
        EXPECT_EQ(open.right, closed.right);
        if (above) {
            EXPECT_EQ(open.bottom, closed.bottom);
            EXPECT_GT(open.top, closed.top);
            EXPECT_EQ(+c[i]->listExtra, -(open.top - closed.top));
        } else {
            EXPECT_EQ(open.top, closed.top);
            EXPECT_LT(open.bottom, closed.bottom);
            EXPECT_EQ(+c[i]->listExtra, closed.bottom - open.bottom);
            EXPECT_LE(closed.bottom - open.bottom, low.y);
        }
        // A repaint meanwhile keeps the open list's room.
        f->repaintState = FRAME_REPAINT_ALL;
        DocFlushRepaint(f);
        EXPECT_TRUE(SameRect(WindowRect(combo), open));
        VuSendMessage(combo, VM_COMBOSHOWLIST, 0, 0);
        v.s.Drain();
        EXPECT_TRUE(SameRect(WindowRect(combo), closed));
        EXPECT_EQ(+c[i]->listExtra, 0);
    }
}

// A drop-down list opened and closed by clicks on its arrow, on a page
// with a text area right below it: the open list shows whole over the text
// area, and once closed the page, the text area and the combo box show
// again where the list was, with nothing of the list left over.
TEST(FormPictures, ADropDownListOverTheControlBelow) {
    for (const char* display : {"vga", "256"}) {
        SCOPED_TRACE(display);
        FormView v;
        v.StartOn(850, display[0] == 'v' ? "VGA" : "VESA");
        Frame* f = g_TopFrame;
        v.Load(f,
               "<body bgcolor=#ffffff><form action=x>"
               "<p>Colour <select name=colour><option>red<option>green<option>blue</select>"
               "<p><textarea name=note rows=3 cols=30></textarea>"
               "<p><input type=submit value=\"Send it\"></form>",
               0);
        std::vector<ControlElement*> c = FormView::Controls();
        ASSERT_EQ(c.size(), 3u);
        VuHandle combo = c[0]->window;
        // Button 1 on the arrow, pressed and released: the release comes
        // where the arrow is then, as the pointer's would, the combo box
        // having grown by its list meanwhile.
        auto clickArrow = [&] {
            PositionRec pos;
            ASSERT_TRUE(VuQueryWindowPos(combo, &pos));
            const int32_t x = pos.cx - 8, fromTop = 9;
            VuPostMessage(combo, VM_MOUSE1DOWN, ((uint32_t)(pos.cy - fromTop) << 16) | x, 0);
            v.s.Drain();
            ASSERT_TRUE(VuQueryWindowPos(combo, &pos));
            VuPostMessage(combo, VM_MOUSE1UP, ((uint32_t)(pos.cy - fromTop) << 16) | x, 0);
            v.s.Drain();
        };
        clickArrow();
        ASSERT_EQ(VuSendMessage(combo, VM_COMBOQUERYLISTSHOWING, 0, 0), 1);
        EXPECT_TRUE(MatchesPicture(v, std::string("form-list-open-") + display + ".png"));
        clickArrow();
        ASSERT_EQ(VuSendMessage(combo, VM_COMBOQUERYLISTSHOWING, 0, 0), 0);
        EXPECT_TRUE(MatchesPicture(v, std::string("form-list-closed-") + display + ".png"));
        const uint32_t gfx = GfxLiveBlocks();
        const size_t heap = PageHeapBytes();
        clickArrow();
        clickArrow();
        EXPECT_EQ(GfxLiveBlocks(), gfx);
        EXPECT_EQ(PageHeapBytes(), heap);
    }
}

// Everything a form page makes goes with its document: the windows, their
// presentation spaces and every heap block.
TEST_F(Forms, NothingOutlivesTheDocument) {
    Page("");
    const int windows = PageCountWindows(f->pageWindow);
    size_t heap = 0;
    uint32_t gfx = 0;
    // The first round also makes what the window system keeps for good
    // (the controls' classes' first use, the cursor): the later rounds are
    // compared with it.
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        v.Load(f, kEveryControl, 0);
        ASSERT_GT(PageCountWindows(f->pageWindow), windows + 10);
        v.Type(FormView::Controls()[0]->window, "ab");
        VuFree(FormSubmit(f, nullptr, FormView::Form(), nullptr));
        char* saved[FRAME_SAVED_FORMS];
        FormSaveValues(saved, f);
        for (char* s : saved) VuFree(s);
        DocClear(f);
        v.s.Drain();
        EXPECT_EQ(PageCountWindows(f->pageWindow), windows);
        EXPECT_EQ(+f->controlCount, 0);
        if (round == 0) {
            heap = PageHeapBytes();
            gfx = GfxLiveBlocks();
            continue;
        }
        EXPECT_EQ(GfxLiveBlocks(), gfx);
        EXPECT_EQ(PageHeapBytes(), heap);
    }
}

// A form page on both displays, whole: the controls as their own windows,
// a clicked check box framed as the focused item, the page around them
// painted by the page; painting again leaves nothing behind.
TEST(FormPictures, AFormPageWithAFocusedControl) {
    for (const char* display : {"vga", "256"}) {
        SCOPED_TRACE(display);
        FormView v;
        v.StartOn(850, display[0] == 'v' ? "VGA" : "VESA");
        Frame* f = g_TopFrame;
        v.Load(f,
               "<body bgcolor=#ffffff><h3>Order</h3><form action=x>"
               "Name <input name=n value=\"Ann Smith\" size=16> "
               "Secret <input type=password name=p value=abc size=6><p>"
               "<input type=checkbox name=c checked> gift "
               "<input type=radio name=r value=1 checked> fast "
               "<input type=radio name=r value=2> slow<p>"
               "<select name=s><option>red<option selected>green</select> "
               "<select name=m multiple size=3><option>one<option selected>two"
               "<option>three</select> "
               "<textarea name=a rows=3 cols=16>A note\nover two lines</textarea><p>"
               "<input type=submit value=\"Send\"> <input type=reset value=Clear></form>",
               0);
        std::vector<ControlElement*> c = FormView::Controls();
        ASSERT_EQ(c.size(), 10u);
        v.Click(c[2]->window, 3, 3);  // the check box: unchecked, and focused
        ASSERT_EQ(+f->focusedElement, (LayoutElement*)c[2]);
        v.RepaintAll();
        EXPECT_TRUE(MatchesPicture(v, std::string("form-page-") + display + ".png"));
        const uint32_t gfx = GfxLiveBlocks();
        const size_t heap = PageHeapBytes();
        v.RepaintAll();
        EXPECT_EQ(GfxLiveBlocks(), gfx);
        EXPECT_EQ(PageHeapBytes(), heap);
    }
}

}  // namespace
