// Forms and their controls as page scripts see them: pages of our own
// served on loopback and loaded through the document engine, whose form
// and control objects read and change the real control windows; submit,
// reset, click, focus and select; radio groups; forms of another origin.
#include <string.h>

#include <string>
#include <vector>

#include "ctl.h"
#include "doc_element.h"
#include "js_served_fixture.h"
#include "stub.h"
#include "vu_focus.h"
#include "vu_heap.h"

// The stub's server answers in this process, as a LAN stub.
const int g_StubDialUp = 0;

namespace {

// One of each control in a named form, then a form with nothing named.
const char kControls[] = R"(<html><body>
<form name="f" action="go" method="post" target="_self" onreset="log += 'reset '">
<input name="t" value="tv" onclick="log += 'click t '">
<input type="password" name="p" value="pv">
<input type="hidden" name="h" value="hv">
<input type="checkbox" name="c1" value="cv" checked onclick="log += 'click c1 '">
<input type="checkbox" name="c2">
<input type="radio" name="r1" value="rv">
<input type="submit" name="s1">
<input type="submit" name="s2" value="Go">
<input type="reset">
<input type="reset" value="Again">
<textarea name="a">line</textarea>
<input type="button" name="b" value="Press" onclick="log += 'click b '">
</form>
<form><input></form>
<script>log = ""; f = document.f</script>
</body></html>)";

struct FormPages : JsServed {
    static void SetUpTestSuite() {
        JsServed::SetUpTestSuite();
        Page("controls.html", kControls);
    }

    // The control of the top frame's page with the name.
    static ControlElement* Control(const char* name) {
        for (ControlElement* c : Controls())
            if (c->name && !strcmp(c->name, name)) return c;
        return nullptr;
    }
    static std::string Text(VuHandle w) {
        const int32_t n = VuQueryWindowTextLength(w);
        std::string text((size_t)(n > 0 ? n : 0) + 1, '\0');
        VuQueryWindowText(w, (int32_t)text.size(), &text[0]);
        text.resize(strlen(text.c_str()));
        return text;
    }
    static bool Checked(const char* name) {
        ControlElement* c = Control(name);
        return c && c->window && VuSendMessage(c->window, VM_BUTTONQUERYCHECK, 0, 0) == 1;
    }
};

struct Read {
    const char* expression;
    const char* expected;
};

// Every property of the Form table on a form with every attribute and on
// one with none.
TEST_F(FormPages, FormPropertiesReadThePagesForms) {
    ASSERT_EQ(Navigate(Url("controls.html")), 1);
    const Read rows[] = {
        {"f.action", "go"},
        {"f.encoding", " "},
        {"f.method", "post"},
        {"f.name", "f"},
        {"f.target", "_self"},
        {"f.length", "12"},
        {"f.elements == f", "true"},
        {"f.elements[3] == f.c1", "true"},
        {"f[11] == f.b", "true"},
        {"f", "[object Form]"},
        {"document.forms[0] == f", "true"},
        {"document.forms.f == f", "true"},
        {"document.forms.length", "2"},
        {"document.forms[1].action", " "},
        {"document.forms[1].encoding", " "},
        {"document.forms[1].method", "get"},
        {"document.forms[1].name", " "},
        {"document.forms[1].target", " "},
        {"document.forms[1].length", "1"},
        {"typeof f.submit + typeof f.reset", "functionfunction"},
    };
    for (const Read& r : rows) EXPECT_EQ(Value(r.expression), r.expected) << r.expression;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A form is no number and no truth value: both fail with error 18.
TEST_F(FormPages, AFormIsNotANumber) {
    ASSERT_EQ(Navigate(Url("controls.html")), 1);
    EXPECT_FALSE(Run("x = f * 1"));
    EXPECT_FALSE(Run("if (f) x = 1"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"[object Form] is not a number.",
                                               "[object Form] is not a number."}));
}

// Every row of the Element table on every control type.
TEST_F(FormPages, ElementPropertiesReadTheControls) {
    ASSERT_EQ(Navigate(Url("controls.html")), 1);
    const char* const properties[] = {"checked", "defaultChecked", "defaultValue",
                                      "name",    "type",           "value",
                                      "length",  "options",        "selectedIndex"};
    struct Column {
        const char* control;
        const char* values[9];  // in the order of the properties
    };
    const char* const u = "undefined";
    const Column columns[] = {
        {"f.t", {u, u, "tv", "t", "text", "tv", u, u, u}},
        {"f.p", {u, u, "pv", "p", "password", "pv", u, u, u}},
        {"f.h", {u, u, u, "h", "hidden", "hv", u, u, u}},
        {"f.c1", {"true", "true", u, "c1", "checkbox", "cv", u, u, u}},
        {"f.c2", {"false", "false", u, "c2", "checkbox", "on", u, u, u}},
        {"f.r1", {"false", "false", u, "r1", "radio", "rv", u, u, u}},
        {"f.s1", {u, u, u, "s1", "submit", "Submit Query", u, u, u}},
        {"f.s2", {u, u, u, "s2", "submit", "Go", u, u, u}},
        {"f[8]", {u, u, u, " ", "reset", "Reset", u, u, u}},
        {"f[9]", {u, u, u, " ", "reset", "Again", u, u, u}},
        {"f.a", {u, u, "line", "a", "textarea", "line", u, u, u}},
        {"f.b", {u, u, u, "b", "button", "Press", u, u, u}},
        {"document.forms[1][0]", {u, u, " ", " ", "text", "", u, u, u}},
    };
    for (const Column& c : columns)
        for (size_t i = 0; i < 9; i++) {
            const std::string e = std::string(c.control) + "." + properties[i];
            EXPECT_EQ(Value(e), c.values[i]) << e;
        }
    const Read rows[] = {
        {"f.t.form == f && f.h.form == f && f[8].form == f && f.b.form == f", "true"},
        {"document.forms[1][0].form == document.forms[1]", "true"},
        {"f.t", "[object Element]"},
        {"typeof f.t.click + typeof f.t.focus + typeof f.t.blur + typeof f.t.select",
         "functionfunctionfunctionfunction"},
    };
    for (const Read& r : rows) EXPECT_EQ(Value(r.expression), r.expected) << r.expression;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The value of a text field is what the field shows now.
TEST_F(FormPages, ATextFieldsValueIsItsShownText) {
    ASSERT_EQ(Navigate(Url("controls.html")), 1);
    ControlElement* t = Control("t");
    ASSERT_TRUE(t && t->window);
    VuSetWindowText(t->window, "typed");
    EXPECT_EQ(Value("f.t.value + ' ' + f.t.defaultValue"), "typed tv");
    ControlElement* c2 = Control("c2");
    ASSERT_TRUE(c2 && c2->window);
    VuSendMessage(c2->window, VM_BUTTONSETCHECK, 1, 0);
    EXPECT_EQ(Value("f.c2.checked + ' ' + f.c2.defaultChecked"), "true false");
}

struct Store {
    const char* script;
    bool ok;
    const char* expression;
    const char* expected;
    const char* box;  // or null
};

// Stores into both tables: what they change, what they refuse, and what
// they keep as ordinary properties. Each row on a fresh page.
TEST_F(FormPages, StoresChangeTheFormsAndControls) {
    const Store rows[] = {
        {"f.action = 'there'", true, "f.action", "there", nullptr},
        {"f.name = 'g'", true, "f.name", "g", nullptr},
        {"f.target = 'x'", true, "f.target", "x", nullptr},
        {"f.encoding = 'multipart/form-data'", true, "f.encoding", " ", nullptr},
        {"f.method = 'GET'", true, "f.method", "get", nullptr},
        {"f.method = 'get'; f.method = 'POST'", true, "f.method", "post", nullptr},
        {"f.method = 'put'", false, "f.method", "post", nullptr},
        {"f.method = 'postage'", false, "f.method", "post", nullptr},
        {"f.length = 1", false, "f.length", "12", "length is read only."},
        {"f.elements = 1", false, "f.elements == f", "true", "elements is read only."},
        {"f[20] = 'x'", true, "f.length + f[20]", "21x", nullptr},
        {"f[12] = 'x'", true, "f.length", "13", nullptr},
        {"f[2] = 'x'", true, "f.length + f[2]", "12x", nullptr},
        {"f['7.5e1'] = 1", true, "f.length", "76", nullptr},
        {"f['20x'] = 1", true, "f.length", "12", nullptr},
        // Only decimal numbers are indexes.
        {"f['inf'] = 1", true, "f.length", "12", nullptr},
        {"f['infinity'] = 1", true, "f.length", "12", nullptr},
        {"f['nan'] = 1", true, "f.length", "12", nullptr},
        {"f['0x40'] = 1", true, "f.length + f['0x40']", "13", nullptr},
        {"f['1e999'] = 1", true, "f.length", "12", nullptr},
        {"f.extra = 5", true, "f.extra + ' ' + f.length", "5 12", nullptr},
        {"f.c2.checked = true", true, "f.c2.checked", "true", nullptr},
        {"f.c1.checked = 0", true, "f.c1.checked", "false", nullptr},
        {"f.c1.checked = false; f.c1.checked = 2", true, "f.c1.checked", "true", nullptr},
        {"f.c1.checked = ''", true, "f.c1.checked", "true", nullptr},
        {"f.c1.checked = null", true, "f.c1.checked", "false", nullptr},
        {"f.c2.defaultChecked = 1", true, "f.c2.defaultChecked + ' ' + f.c2.checked", "true false",
         nullptr},
        {"f.t.defaultValue = 'd'", true, "f.t.defaultValue + ' ' + f.t.value", "d tv", nullptr},
        {"f.a.defaultValue = 'd'", true, "f.a.defaultValue + ' ' + f.a.value", "d line", nullptr},
        {"f.h.defaultValue = 'd'", true, "f.h.defaultValue + ' ' + f.h.value", "d hv", nullptr},
        {"f.t.value = 'new'", true, "f.t.value + ' ' + f.t.defaultValue", "new tv", nullptr},
        {"f.h.value = 'h2'", true, "f.h.value", "h2", nullptr},
        {"f.c1.value = 'c'", true, "f.c1.value", "c", nullptr},
        {"f.r1.value = 'r'", true, "f.r1.value", "r", nullptr},
        {"f.a.value = 'area'", true, "f.a.value + ' ' + f.a.defaultValue", "area line", nullptr},
        {"f.a.value = ''", true, "f.a.value", "", nullptr},
        {"f.b.value = 'Push'", true, "f.b.value", "Push", nullptr},
        {"f.s1.value = 'v'", true, "f.s1.value", "v", nullptr},
        {"f.t.name = 'u'", true, "f.t.name", "u", nullptr},
        {"f[8].name = 'n'", true, "f[8].name", "n", nullptr},
        {"f.t.form = 1", false, "f.t.form == f", "true", "form is read only."},
        {"f.t.type = 'x'", false, "f.t.type", "text", "type is read only."},
        {"f.t.options = 1", false, "f.t.options", "undefined", "options is read only."},
        {"f.t.length = 4", true, "f.t.length", "4", nullptr},
        {"f.t.selectedIndex = 3", true, "f.t.selectedIndex", "3", nullptr},
        {"f.t.checked = true", true, "f.t.checked + ' ' + f.t.value", "true tv", nullptr},
        {"f.t.other = 7", true, "f.t.other", "7", nullptr},
    };
    for (const Store& r : rows) {
        ASSERT_EQ(Navigate(Url("controls.html")), 1);
        boxes.clear();
        EXPECT_EQ(Run(r.script), r.ok) << r.script;
        EXPECT_EQ(Value(r.expression), r.expected) << r.script;
        const std::vector<std::string> expected =
            r.box ? std::vector<std::string>{r.box} : std::vector<std::string>{};
        EXPECT_EQ(boxes, expected) << r.script;
    }
}

// The stores that reach a control window change what the page shows; the
// others leave the windows alone.
TEST_F(FormPages, StoresReachTheControlWindows) {
    ASSERT_EQ(Navigate(Url("controls.html")), 1);
    ASSERT_TRUE(
        Run("f.t.value = 'shown'; f.b.value = 'Push'; f.c2.checked = 1;"
            "f.c1.checked = 0; f.t.defaultValue = 'd'; f.a.value = 'area'"));
    EXPECT_EQ(Text(Control("t")->window), "shown");
    EXPECT_EQ(Text(Control("b")->window), "Push");
    EXPECT_TRUE(Checked("c2"));
    EXPECT_FALSE(Checked("c1"));
    ASSERT_TRUE(Run("f.t.checked = true; f.c2.defaultChecked = 0; f.h.value = 'h2'"));
    EXPECT_EQ(Text(Control("t")->window), "shown");
    EXPECT_TRUE(Checked("c2"));
    EXPECT_EQ(std::string(Control("h")->value), "h2");
    // The reset puts back the defaults the scripts gave.
    ASSERT_TRUE(Run("f.reset()"));
    EXPECT_EQ(Text(Control("t")->window), "d");
    EXPECT_FALSE(Checked("c2"));
    EXPECT_TRUE(Checked("c1"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A long text is read whole from a text field and from a text area, and
// a long text stored into a text area is all there.
TEST_F(FormPages, LongTextsAreReadWhole) {
    std::string line, area;
    for (int i = 0; i < 3000; i++) line += (char)('a' + i % 26);
    // 29,999 characters in lines of 99 and their breaks.
    while (area.size() < 29999) {
        area += area.size() % 100 == 99 ? '\n' : (char)('A' + area.size() % 26);
    }
    ASSERT_EQ(Show("long.html",
                   "<html><body><form><input name=t maxlength=4000>"
                   "<textarea name=a>" +
                       area + "</textarea></form></body></html>"),
              1);
    // What the user typed into the field.
    VuSetWindowText(Control("t")->window, line.c_str());
    ASSERT_TRUE(Run("v = document.forms[0].t.value"));
    EXPECT_EQ(Property("v"), line);
    // The area gives its lines out ending in CR LF.
    std::string crlf;
    for (char ch : area) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    ASSERT_TRUE(Run("v = document.forms[0].a.value"));
    EXPECT_EQ(Property("v"), crlf);
    ASSERT_TRUE(Run("document.forms[0].a.value = document.forms[0].t.value + 'end'"));
    EXPECT_EQ(Value("document.forms[0].a.value"), line + "end");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// submit() sends the form as the page would: the navigation waits for the
// run's end, then the server sees the query (or the body of a post).
TEST_F(FormPages, SubmitSendsTheFormAfterTheRun) {
    ASSERT_EQ(Show("get.html",
                   "<html><body><form action=\"sent\" onsubmit=\"log += 'submit '\">"
                   "<input name=q value=1><input type=checkbox name=c checked>"
                   "<input type=submit name=s value=S></form>"
                   "<script>log = ''</script></body></html>"),
              1);
    ASSERT_TRUE(
        Run("document.forms[0].q.value = 'a b'; document.forms[0].submit(); "
            "still = document.forms[0].q.value"));
    EXPECT_EQ(Property("still"), "a b");
    EXPECT_EQ(Property("log"), "submit ");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/get.html"}));
    Drain();
    // Without a button of its own the form sends its first submit button.
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/get.html", "/sent?q=a+b&c=on&s=S"}));
    EXPECT_EQ(std::string(g_TopFrame->url), Url("sent?q=a+b&c=on&s=S"));

    ASSERT_EQ(Show("post.html",
                   "<html><body><form action=\"posted\" method=post>"
                   "<input name=q value=2></form></body></html>"),
              1);
    ASSERT_TRUE(Run("document.forms[0].submit()"));
    Drain();
    const std::vector<std::string> r = Paths();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[3], "/posted q=2");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// An onsubmit that returns false keeps submit() from sending; a store into
// method or action changes what is sent.
TEST_F(FormPages, SubmitFollowsTheFormsHandlerAndStores) {
    ASSERT_EQ(Show("kept.html",
                   "<html><body><form action=\"kept\" onsubmit=\"return ok\">"
                   "<input name=q value=3></form><script>ok = false</script>"
                   "</body></html>"),
              1);
    ASSERT_TRUE(Run("document.forms[0].submit()"));
    Drain();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/kept.html"}));
    EXPECT_EQ(std::string(g_TopFrame->url), Url("kept.html"));
    ASSERT_TRUE(
        Run("ok = true; document.forms[0].action = 'moved'; "
            "document.forms[0].method = 'POST'; document.forms[0].submit()"));
    Drain();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/kept.html", "/moved q=3"}));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A submission's post goes with its own navigation: another navigation
// queued before or after it in the same run is a GET, and one that had to
// wait (a box's loop took it while a script ran) still posts.
TEST_F(FormPages, OnlyTheSubmissionIsPosted) {
    PcTestWriteFile(dir + "/other.html", "<html><body>other</body></html>");
    const std::string form =
        "<html><body><form action=\"posted\" method=post><input name=q value=2>"
        "<input type=submit name=s value=S></form></body></html>";
    struct Row {
        const char* script;
        const char* first;
        const char* second;
    };
    const Row rows[] = {
        {"location.href = 'other.html'; document.forms[0].submit()", "/other.html",
         "/posted q=2&s=S"},
        {"document.forms[0].submit(); location.href = 'other.html'", "/posted q=2&s=S",
         "/other.html"},
        {"location.href = 'other.html'; document.forms[0].s.click()", "/other.html",
         "/posted q=2&s=S"},
        {"document.forms[0].s.click(); location.href = 'other.html'", "/posted q=2&s=S",
         "/other.html"},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(Show("post.html", form), 1);
        PcTestWriteFile(dir + "/log", "");
        ASSERT_TRUE(Run(r.script)) << r.script;
        Drain();
        EXPECT_EQ(Paths(), (std::vector<std::string>{r.first, r.second})) << r.script;
    }
    ASSERT_TRUE(LoadDialogs());
    ASSERT_EQ(Show("post.html", form), 1);
    PcTestWriteFile(dir + "/log", "");
    ASSERT_TRUE(Run("document.forms[0].submit()"));
    ASSERT_TRUE(Run("alert('first')"));
    Drain();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/posted q=2&s=S"}));
    // A later navigation of a script is a GET again.
    ASSERT_TRUE(Run("location.href = 'other.html'"));
    Drain();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/posted q=2&s=S", "/other.html"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"first"}));
}

// reset() puts every control back and runs the form's onreset first.
TEST_F(FormPages, ResetPutsTheControlsBack) {
    ASSERT_EQ(Navigate(Url("controls.html")), 1);
    ASSERT_TRUE(
        Run("f.t.value = 'x'; f.c1.checked = false; f.c2.checked = true; "
            "f.a.value = 'y'"));
    ASSERT_TRUE(Run("r = f.reset()"));
    EXPECT_EQ(Value("typeof r"), "undefined");
    EXPECT_EQ(Value("log"), "reset ");
    EXPECT_EQ(Value("f.t.value + f.c1.checked + f.c2.checked + f.a.value"), "tvtruefalseline");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// click() acts as the keyboard would, without the onclick; the focus
// stays where it was.
TEST_F(FormPages, ClickActsWithoutTheOnclick) {
    ASSERT_EQ(Navigate(Url("controls.html")), 1);
    LayoutElement* focused = g_TopFrame->focusedElement;
    ASSERT_TRUE(
        Run("f.c2.click(); f.c1.click(); f.r1.click(); f.b.click(); f.t.click(); "
            "f.h.click()"));
    EXPECT_TRUE(Checked("c2"));
    EXPECT_FALSE(Checked("c1"));
    EXPECT_TRUE(Checked("r1"));
    EXPECT_EQ(Value("log"), "");
    EXPECT_EQ(+g_TopFrame->focusedElement, focused);
    ASSERT_TRUE(Run("f.t.value = 'x'; f[8].click()"));
    EXPECT_EQ(Value("log + f.t.value + f.c2.checked"), "reset tvfalse");
    Drain();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/controls.html"}));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// click() on a list that selects several items toggles the item under its
// cursor, as the keyboard does; a list of one choice stays.
TEST_F(FormPages, ClickOnAListTogglesItsCursoredItem) {
    ASSERT_EQ(Show("lists.html",
                   "<html><body><form><select multiple size=3 name=m>"
                   "<option>a<option>b<option>c</select><select name=one>"
                   "<option>x<option selected>y</select></form></body></html>"),
              1);
    const VuHandle m = Control("m")->window;
    const VuHandle one = Control("one")->window;
    ASSERT_TRUE(m && one);
    // The user picks b: the cursor stands on it.
    VuSendMessage(m, VM_LISTSELECTITEM, 1, 1);
    Drain();
    ASSERT_EQ(VuSendMessage(m, VM_LISTQUERYSELECTION, (uint32_t)LIST_CURSORED, 0), 1);
    ASSERT_TRUE(Run("document.forms[0].m.click(); document.forms[0].one.click()"));
    EXPECT_LT(VuSendMessage(m, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0), 0);
    EXPECT_EQ(VuSendMessage(one, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0), 1);
    ASSERT_TRUE(Run("document.forms[0].m.click()"));
    EXPECT_EQ(VuSendMessage(m, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0), 1);
    EXPECT_EQ(VuSendMessage(m, VM_LISTQUERYSELECTION, 1, 0), -1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A submit button's click sends its form with the button's own pair.
TEST_F(FormPages, ClickOnASubmitButtonSendsItsPair) {
    ASSERT_EQ(Show("buttons.html",
                   "<html><body><form action=\"sent\">"
                   "<input name=q value=4><input type=submit name=a value=A>"
                   "<input type=submit name=b value=B></form></body></html>"),
              1);
    ASSERT_TRUE(Run("document.forms[0].b.click()"));
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/buttons.html"}));
    Drain();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/buttons.html", "/sent?q=4&b=B"}));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// focus() makes the control the frame's focused item and gives it the
// keyboard; a hidden field takes no focus; blur() does nothing.
TEST_F(FormPages, FocusMovesTheFocusToTheControl) {
    ASSERT_EQ(Show("focus.html",
                   "<html><body><form>"
                   "<input name=a onfocus=\"log += 'focus a '\">"
                   "<input name=b onfocus=\"log += 'focus b '\""
                   " onblur=\"log += 'blur b '\"><input type=hidden name=h>"
                   "</form><script>log = ''</script></body></html>"),
              1);
    ControlElement* a = Control("a");
    ControlElement* b = Control("b");
    ASSERT_TRUE(a && b && a->window && b->window);
    ASSERT_TRUE(Run("document.forms[0].b.focus()"));
    Drain();
    EXPECT_EQ(+g_TopFrame->focusedElement, (LayoutElement*)b);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), +b->window);
    EXPECT_TRUE(b->kind & LEK_FOCUS_BIT);
    ASSERT_TRUE(Run("document.forms[0].b.blur(); document.forms[0].h.focus()"));
    Drain();
    EXPECT_EQ(+g_TopFrame->focusedElement, (LayoutElement*)b);
    ASSERT_TRUE(Run("document.forms[0].a.focus()"));
    Drain();
    EXPECT_EQ(+g_TopFrame->focusedElement, (LayoutElement*)a);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), +a->window);
    EXPECT_TRUE(a->kind & LEK_FOCUS_BIT);
    EXPECT_FALSE(b->kind & LEK_FOCUS_BIT);
    EXPECT_EQ(Value("log"), "focus b blur b focus a ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// select() marks the first 1024 characters of a text field and the whole
// text of a text area.
TEST_F(FormPages, SelectMarksTheText) {
    const std::string line(2000, 'x');
    ASSERT_EQ(Show("select.html",
                   "<html><body><form><input name=t maxlength=3000>"
                   "<input name=s value=short><textarea name=a>one\ntwo"
                   "</textarea></form></body></html>"),
              1);
    VuSetWindowText(Control("t")->window, line.c_str());
    ASSERT_TRUE(
        Run("document.forms[0].t.select(); document.forms[0].s.select(); "
            "document.forms[0].a.select()"));
    EXPECT_EQ((uint32_t)VuSendMessage(Control("t")->window, VM_ENTRYQUERYSEL, 0, 0), 1024u << 16);
    EXPECT_EQ((uint32_t)VuSendMessage(Control("s")->window, VM_ENTRYQUERYSEL, 0, 0), 5u << 16);
    // The area's selection as its end << 16 | start.
    const uint32_t area = (uint32_t)VuSendMessage(Control("a")->window, 0x1CB, 0, 0);
    EXPECT_EQ(area & 0xFFFF, 0u);
    EXPECT_GE(area >> 16, 7u);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Three radio buttons of one name are an InputArray on the form, in page
// order; a single one is the control itself.
TEST_F(FormPages, ARadioGroupIsAnInputArray) {
    ASSERT_EQ(Show("radio.html",
                   "<html><body><form name=f><input type=radio name=r value=1>"
                   "<input type=radio name=r value=2 checked>"
                   "<input type=radio name=one value=x>"
                   "<input type=radio name=r value=3></form>"
                   "<script>f = document.f</script></body></html>"),
              1);
    const Read rows[] = {
        {"f.r", "[object InputArray]"},
        {"f.r.length", "3"},
        {"f.r[0].value + f.r[1].value + f.r[2].value", "123"},
        {"f.r[0] == f[0] && f.r[1] == f[1] && f.r[2] == f[3]", "true"},
        {"f.r[1].checked", "true"},
        {"f.one == f[2]", "true"},
        {"f.length", "4"},
    };
    for (const Read& r : rows) EXPECT_EQ(Value(r.expression), r.expected) << r.expression;
    ASSERT_TRUE(Run("f.r[2].click()"));
    EXPECT_EQ(Value("f.r[0].checked + ' ' + f.r[1].checked + ' ' + f.r[2].checked"),
              "false false true");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// focus() scrolls a control below the view into it, unless the page is
// still being parsed or its frame never scrolls.
TEST_F(FormPages, FocusScrollsTheControlIntoView) {
    std::string lines;
    for (int i = 0; i < 120; i++) lines += "line<br>";
    const std::string page = "<html><body>" + lines + "<form><input name=far></form>";
    PcTestWriteFile(dir + "/far.html", page + "</body></html>");
    PcTestWriteFile(dir + "/far-parsed.html",
                    page +
                        "<script>document.forms[0].far.focus(); during = document.forms[0]"
                        ".far.value</script></body></html>");
    PcTestWriteFile(dir + "/far-frames.html",
                    "<html><frameset rows=\"50%,50%\"><frame src=\"far.html\">"
                    "<frame scrolling=no src=\"far.html\"></frameset></html>");
    ASSERT_EQ(Navigate(Url("far.html")), 1);
    ASSERT_EQ(+g_TopFrame->scrollY, 0);
    ASSERT_TRUE(Run("document.forms[0].far.focus()"));
    Drain();
    EXPECT_GT(+g_TopFrame->scrollY, 0);
    EXPECT_EQ(+g_TopFrame->focusedElement, (LayoutElement*)Control("far"));

    ASSERT_EQ(Navigate(Url("far-parsed.html")), 1);
    EXPECT_EQ(Value("during"), "");
    EXPECT_EQ(+g_TopFrame->scrollY, 0);
    EXPECT_EQ(+g_TopFrame->focusedElement, (LayoutElement*)Control("far"));

    ASSERT_EQ(Navigate(Url("far-frames.html")), 1);
    Frame* scrolls = g_TopFrame->firstChild;
    ASSERT_TRUE(scrolls && scrolls->nextSibling);
    Frame* fixed = scrolls->nextSibling;
    ASSERT_TRUE(RunOn(scrolls, "document.forms[0].far.focus()"));
    ASSERT_TRUE(RunOn(fixed, "document.forms[0].far.focus()"));
    Drain();
    EXPECT_GT(+scrolls->scrollY, 0);
    EXPECT_EQ(+fixed->scrollY, 0);
    EXPECT_EQ(+fixed->focusedElement, (LayoutElement*)Controls(fixed)[0]);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A form sends into the frame its target names; without a target, into
// the frame of the navigation under way (a button's onclick: its own).
TEST_F(FormPages, SubmitLoadsIntoTheFormsTarget) {
    PcTestWriteFile(dir + "/sender.html",
                    "<html><body><form name=to action=\"sent\" target=right><input name=q value=5>"
                    "</form><form name=own action=\"own\"><input name=q value=6>"
                    "<input type=button name=b onclick=\"form.submit()\"></form></body></html>");
    PcTestWriteFile(dir + "/blank.html", "<html><body>blank</body></html>");
    ASSERT_EQ(Show("pair.html",
                   "<html><frameset cols=\"50%,50%\"><frame name=left "
                   "src=\"sender.html\"><frame name=right src=\"blank.html\">"
                   "</frameset></html>"),
              1);
    Frame* left = g_TopFrame->firstChild;
    ASSERT_TRUE(left && left->nextSibling);
    Frame* right = left->nextSibling;
    ASSERT_TRUE(RunOn(left, "document.to.submit()"));
    Drain();
    EXPECT_EQ(std::string(right->url), Url("sent?q=5"));
    EXPECT_EQ(std::string(left->url), Url("sender.html"));
    // The button clicked with the pointer.
    ControlElement* button = Controls(left)[2];
    ASSERT_EQ(+button->type, +FCT_BUTTON);
    const VuHandle window = button->window;  // the record is packed: read by value
    ASSERT_TRUE(window);
    ClickWindow(window);
    EXPECT_EQ(std::string(left->url), Url("own?q=6"));
    EXPECT_EQ(std::string(right->url), Url("sent?q=5"));
    EXPECT_EQ(std::string(g_TopFrame->url), Url("pair.html"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Controls named as the form's length, methods or elements leave them as
// they are and are reached by their indices; other names shadow the form's
// texts. A form named as one of the document's own properties leaves it too.
TEST_F(FormPages, ControlNamesKeepTheFormsLengthAndMethods) {
    ASSERT_EQ(Show("names.html",
                   "<html><body><form name=f action=go>"
                   "<input name=length value=a><input name=submit value=b>"
                   "<input name=action value=c><input name=x value=d>"
                   "<input name=length value=e><input name=elements value=f>"
                   "<input type=submit name=reset value=g></form>"
                   "<form name=forms><input name=write></form>"
                   "<script>f = document.f</script></body></html>"),
              1);
    const Read rows[] = {
        {"f.length", "7"},
        {"f[0].value + f[1].value + f[3].value + f[4].value + f[5].value + f[6].value", "abdefg"},
        {"typeof f.submit + typeof f.reset", "functionfunction"},
        {"f.elements == f", "true"},
        {"f.elements[5].name", "elements"},
        {"f.action.value", "c"},
        {"f.x.value", "d"},
        {"document.forms.length", "2"},
        {"document.forms[1].write.name", "write"},
        {"document.forms.forms == document.forms[1]", "true"},
        {"document.forms == document.forms[1]", "false"},
    };
    for (const Read& r : rows) EXPECT_EQ(Value(r.expression), r.expected) << r.expression;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A form written while the scripts' heap is near its bound: whichever step
// of making the form, its controls and a radio group's array fails, what the
// page keeps is whole (a sanitizer build tells any object reached after it
// was freed). The room left is found by a search over a fill, then every
// amount of room about the form's needs is tried.
TEST_F(FormPages, AFormMadeAtTheHeapsBound) {
    std::string pieces, drop = "p = null; last = null;";
    for (int i = 1; i <= 14; i++) {
        const std::string name = "a" + std::to_string(i);
        pieces += name + " = p.substring(" + std::to_string(i) + ");";
        drop += name + " = null;";
    }
    // The page's text is the same length for every fill; "filled" tells
    // that the fill was made (its store takes no room).
    auto page = [&](int fill) {
        std::string n = std::to_string(fill);
        n.insert(0, 8 - n.size(), ' ');
        return "<html><body><script>filled = false; p = 'x';"
               "while (p.length < 1048576) p += p</script><script>" +
               pieces + "</script><script>last = p.substring(0," + n +
               "); filled = true</script><script>document.write('<form name=x>"
               "<input name=a><input type=radio name=r value=1>"
               "<input type=radio name=r value=2></form>')</script><script>" +
               drop + "</script></body></html>";
    };
    // The objects the page placed (the form, then its three controls), or
    // -1 when the fill could not be made.
    auto placed = [&](int fill) {
        EXPECT_EQ(Show("bound.html", page(fill)), 1);
        if (Value("filled") != "true") return -1;
        return atoi(Value("document.forms.length + "
                          "(document.forms.length ? document.forms[0].length : 0)")
                        .c_str());
    };
    ASSERT_EQ(placed(0), 4);
    int whole = 0, short_ = 1 << 20;
    while (short_ - whole > 1) {
        const int mid = (whole + short_) / 2;
        (placed(mid) == 4 ? whole : short_) = mid;
    }
    // From the whole page down to nothing placed, in steps finer than the
    // room each control's steps take.
    std::vector<int> seen(5, 0);
    for (int fill = whole - 8; seen[0] < 2; fill += 20) {
        const int n = placed(fill);
        ASSERT_GE(n, 0) << fill;
        ASSERT_LE(n, 4);
        seen[n]++;
        // Every name the page kept reaches an object that stands.
        const char* const reads[] = {
            "'' + document.x + document.forms.x + document.forms[0]",
            "document.forms.length ? '' + document.forms[0].a + document.forms[0].r + "
            "document.forms[0].elements + document.forms[0].length : ''",
            "document.forms.length && document.forms[0].r ? document.forms[0].r.length + '' + "
            "document.forms[0].r[0] + document.forms[0].r[1] : ''",
        };
        for (const char* e : reads) EXPECT_NE(Value(e), "#failed") << fill << " " << e;
        boxes.clear();
    }
    // Each step was reached: nothing placed, and each count between.
    for (int n = 0; n <= 4; n++) EXPECT_GT(seen[n], 0) << n;
}

// A page without a host (a local file's) reads and changes its own forms
// after its load as any other page does.
TEST_F(FormPages, APageWithoutAHostReachesItsOwnForms) {
    v.Load(g_TopFrame, kControls, 0);
    ASSERT_EQ(g_LoadStatus, LS_DONE);
    EXPECT_EQ(Value("f.action + f.t.value"), "gotv");
    EXPECT_TRUE(Run("f.t.value = 'x'; f.method = 'get'"));
    EXPECT_EQ(Value("f.t.value + f.method"), "xget");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Another origin's forms and controls can be neither read nor written; the
// same origin's can.
TEST_F(FormPages, AnotherOriginsFormsAreRefused) {
    PcTestWriteFile(dir + "/mine.html",
                    "<html><body><form name=f action=mine><input name=t value=m></form>"
                    "</body></html>");
    PcTestWriteFile(dir + "/theirs.html",
                    "<html><body><form name=f action=theirs><input name=t value=o>"
                    "<input type=radio name=r><input type=radio name=r></form>"
                    "<script>parent.theirForm = document.f; parent.theirField = document.f.t;"
                    "parent.theirGroup = document.f.r</script></body></html>");
    ASSERT_EQ(Show("origins.html",
                   "<html><frameset cols=\"50%,50%\">"
                   "<frame name=mine src=\"mine.html\">"
                   "<frame name=theirs src=\"" +
                       Url("theirs.html", 2) + "\"></frameset></html>"),
              1);
    Frame* mine = g_TopFrame->firstChild;
    ASSERT_TRUE(mine && mine->nextSibling);
    ASSERT_TRUE(boxes.empty()) << boxes[0];
    ASSERT_TRUE(RunOn(mine, "mineForm = document.f"));
    EXPECT_EQ(ValueOn(mine, "parent.theirForm.action"), "undefined");
    EXPECT_EQ(ValueOn(mine, "parent.theirField.value"), "undefined");
    EXPECT_FALSE(RunOn(mine, "parent.theirForm.action = 'x'"));
    EXPECT_FALSE(RunOn(mine, "parent.theirField.value = 'x'"));
    // A radio group's array is checked against its form's frame (what it
    // holds is reached by the engine's own lookup first).
    EXPECT_EQ(ValueOn(mine, "parent.theirGroup[5]"), "undefined");
    const std::string refused =
        "Scripts in " + Url("mine.html") + " not allowed to access documents in other domains.";
    EXPECT_EQ(boxes, (std::vector<std::string>(5, refused)));
    boxes.clear();
    EXPECT_EQ(ValueOn(mine, "document.f.action + document.f.t.value"), "minem");
    EXPECT_TRUE(RunOn(mine, "document.f.t.value = 'n'"));
    EXPECT_EQ(ValueOn(mine, "document.f.t.value"), "n");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    ControlElement* theirs = Controls(mine->nextSibling)[0];
    EXPECT_EQ(Text(theirs->window), "o");
    EXPECT_EQ(std::string(((FormElement*)theirs->form)->action), "theirs");
}

}  // namespace
