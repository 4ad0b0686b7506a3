// Select lists and their options from page scripts, on pages served from
// loopback and loaded through the document engine: reading the list and its
// options, adding, removing, replacing and selecting options from scripts
// (the list control's items checked against the option elements after every
// change), choosing with the keyboard and the pointer and reading the choice
// back, a submission of options a script made, and the other origin's lists
// refused.
#include <string.h>

#include <string>
#include <vector>

#include "ctl.h"
#include "doc_element.h"
#include "doc_layout.h"
#include "js_browser.h"
#include "js_served_fixture.h"
#include "stub.h"
#include "test_picture.h"
#include "vu_focus.h"
#include "vu_heap.h"
#include "vu_pos.h"

// The stub's server answers in this process, as a LAN stub.
const int g_StubDialUp = 0;

namespace {

// The list of three used by most tests: the second chosen by the page.
const char kThree[] =
    "<html><body><form name=f action=/sent><select name=s><option value=1>a"
    "<option selected>b<option value=\"\">c</select><input type=submit name=go>"
    "</form></body></html>";

struct SelectPages : JsServed {
    static ControlElement* Select(Frame* f = nullptr, int which = 0) {
        for (LayoutElement* e = (f ? f : g_TopFrame)->elements; e; e = e->next)
            if (LeKind(e) == LEK_CONTROL && ((ControlElement*)e)->type == FCT_SELECT &&
                which-- == 0)
                return (ControlElement*)e;
        return nullptr;
    }
    static VuHandle List(Frame* f = nullptr) {
        ControlElement* s = Select(f);
        return s ? s->window : 0;
    }
    // The list control's items.
    static std::vector<std::string> Items(Frame* f = nullptr) {
        std::vector<std::string> out;
        const VuHandle list = List(f);
        const int32_t n = VuSendMessage(list, VM_LISTQUERYCOUNT, 0, 0);
        for (int32_t i = 0; i < n; i++) {
            char text[256] = "";
            VuSendMessage(list, VM_LISTQUERYITEMTEXT, (256u << 16) | (uint32_t)i,
                          (uint32_t)(uintptr_t)text);
            out.push_back(text);
        }
        return out;
    }
    // The texts of the option elements between the select and its end, and
    // what the elements hold beside: each option's list window is the list's
    // and its script object stands for it, the text elements of the options
    // follow their options (one, empty, comes before the first).
    static std::vector<std::string> OptionTexts(Frame* f = nullptr) {
        std::vector<std::string> out;
        ControlElement* s = Select(f);
        if (!s) return out;
        LayoutElement* x = s->next;
        for (; x && LeKind(x) != LEK_SELECT_END; x = x->next) {
            LayoutElement* const back = x->previous->next;  // packed fields, read as values
            EXPECT_EQ(back, x);
            if (LeKind(x) == LEK_OPTION_TEXT) {
                // The text before the first option, or an option's own.
                EXPECT_TRUE(x->previous == s || LeKind(x->previous) == LEK_OPTION);
                continue;
            }
            EXPECT_EQ(LeKind(x), +LEK_OPTION);
            const ControlElement* o = (const ControlElement*)x;
            const VuHandle own = o->selectWindow, list = s->window;
            EXPECT_EQ(own, list);
            out.push_back(o->optionText ? o->optionText : "#none");
        }
        EXPECT_NE(x, nullptr) << "the list's end is there";
        return out;
    }
    // The list's items are the option elements, one for one, and the
    // selection reads the same from the control and from the script.
    void ExpectInStep(const std::vector<std::string>& expected) {
        EXPECT_EQ(Items(), expected);
        EXPECT_EQ(OptionTexts(), expected);
        EXPECT_EQ(Value("document.f.s.length"), std::to_string(expected.size()));
        std::string texts;
        for (size_t i = 0; i < expected.size(); i++) texts += (i ? "," : "") + expected[i];
        EXPECT_TRUE(
            Run("t = ''; for (i = 0; i < document.f.s.length; i++) "
                "t += (i ? ',' : '') + document.f.s[i].text"));
        EXPECT_EQ(Property("t"), texts);
        const int32_t chosen =
            VuSendMessage(List(), VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0);
        EXPECT_EQ(Value("document.f.s.selectedIndex"), std::to_string(chosen < 0 ? -1 : chosen));
        // The list was hidden from painting only while it changed.
        EXPECT_TRUE(VuIsWindowVisible(List()));
    }
    static std::string ListText() {
        char text[256] = "";
        VuQueryWindowText(List(), sizeof text, text);
        return text;
    }

    // Submits the form through the script and gives the query the server saw
    // for the list ("s=..." up to the next pair).
    std::string SubmittedList() {
        PcTestWriteFile(dir + "/log", "");
        if (!Run("document.f.submit()")) return "#failed";
        Drain();
        const std::vector<std::string> r = Paths();
        if (r.empty() || r.back().rfind("/sent?", 0) != 0) return "#none";
        const std::string query = r.back().substr(6);
        return query.substr(0, query.find('&'));
    }
    // Clicks item i of the list box with the pointer.
    void ClickItem(int32_t item) {
        const VuHandle list = List();
        Rect r;
        ASSERT_TRUE(VuQueryWindowRect(list, &r));
        int32_t y = -1;
        for (int32_t at = r.top - 2; at > 1 && y < 0; at--)
            if (VuSendMessage(list, VM_LISTITEMFROMY, (uint32_t)at << 16, 0) == item) y = at;
        ASSERT_GE(y, 0) << "item " << item << " is shown";
        Point p = {r.right / 3, y};
        VuMapWindowPoints(list, VU_HWND_DESKTOP, &p, 1);
        v.Mouse(p.x, p.y, 0);
        v.Mouse(p.x, p.y, 1);
        v.Mouse(p.x, p.y, 0);
    }
};

// Every property of the list and of its options as a page's script reads
// them.
TEST_F(SelectPages, TheListAndItsOptionsRead) {
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    struct Case {
        const char* expression;
        const char* value;
    } const cases[] = {
        {"document.f.s.length", "3"},
        {"document.f.s.type", "select-one"},
        {"document.f.s.name", "s"},
        {"document.f.s.selectedIndex", "1"},
        {"document.f.s.options == document.f.s", "true"},
        {"document.f.s.form == document.f", "true"},
        {"document.f.s.value", "undefined"},
        {"document.f.s.defaultValue", "undefined"},
        {"document.f.s.checked", "undefined"},
        {"document.f.s.defaultChecked", "undefined"},
        {"document.f.s", "a b c"},
        {"document.f.s.toString()", "a b c"},
        {"document.f.s.options[2].text", "c"},
        {"document.f.s[0].text", "a"},
        {"document.f.s[0].value", "1"},
        {"document.f.s[1].value", ""},
        {"document.f.s[2].value", ""},
        {"document.f.s[0].selected", "false"},
        {"document.f.s[1].selected", "true"},
        {"document.f.s[0].defaultSelected", "false"},
        {"document.f.s[1].defaultSelected", "true"},
        {"document.f.s[0].index", "0"},
        {"document.f.s[2].index", "2"},
        {"typeof document.f.s[3]", "undefined"},
        {"document.f.s[1]", "[object Option]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.expression), c.value) << c.expression;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A page without a host (a local file's, say) reaches its own lists.
TEST_F(SelectPages, APageWithoutAHostChangesItsOwnList) {
    v.Load(g_TopFrame, kThree, 0);
    EXPECT_EQ(Value("document.f.s.length + document.f.s[1].text"), "3b");
    ASSERT_TRUE(Run("document.f.s[3] = new Option('d'); document.f.s[0].selected = true"));
    ExpectInStep({"a", "b", "c", "d"});
    EXPECT_EQ(Value("document.f.s.selectedIndex"), "0");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A list without options: none to read, three empty ones made.
TEST_F(SelectPages, AnEmptyListGetsOptionsFromItsLength) {
    ASSERT_EQ(Show("empty-list.html",
                   "<html><body><form name=f><select name=s></select></form></body></html>"),
              1);
    ExpectInStep({});
    EXPECT_EQ(Value("document.f.s"), "");
    ASSERT_TRUE(Run("document.f.s.length = 3"));
    ExpectInStep({"", "", ""});
    EXPECT_EQ(Value("document.f.s"), "  ");
    EXPECT_EQ(Value("document.f.s[1].index + document.f.s[2].text"), "1");
    ASSERT_TRUE(Run("document.f.s[0] = new Option('A', 'a', false, true)"));
    ExpectInStep({"A", "", ""});
    EXPECT_EQ(Value("document.f.s.selectedIndex"), "0");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(SelectPages, AListChoosingSeveralAndANamelessListRead) {
    ASSERT_EQ(Show("multi.html",
                   "<html><body><form name=f><select name=s multiple size=3><option>a"
                   "<option selected>b<option selected>c</select>"
                   "<select><option>x</select></form></body></html>"),
              1);
    struct Case {
        const char* expression;
        const char* value;
    } const cases[] = {
        {"document.f.s.type", "select-multiple"},      {"document.f.s.selectedIndex", "1"},
        {"document.f.s[0].selected", "false"},         {"document.f.s[1].selected", "true"},
        {"document.f.s[2].selected", "true"},          {"document.f.elements[1].name", " "},
        {"document.f.elements[1].type", "select-one"}, {"document.f.elements[1].length", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.expression), c.value) << c.expression;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Each store on a fresh list of three (a, b chosen, c): the items after
// it, a value read, and the boxes shown.
TEST_F(SelectPages, StoresChangeTheElementsAndTheListTogether) {
    struct Case {
        const char* script;
        bool ok;
        std::vector<std::string> items;
        const char* expression;
        const char* value;
        std::vector<std::string> boxes;
    } const cases[] = {
        {"s.length = 0", true, {}, "typeof s[0]", "undefined", {}},
        {"s.length = 0; s.length = 3", true, {"", "", ""}, "s[2].text + s[2].index", "2", {}},
        {"s.length = 5", true, {"a", "b", "c", "", ""}, "s[4].index", "4", {}},
        {"s.length = 1.5", true, {"a", "b"}, "typeof s[2]", "undefined", {}},
        {"s.length = 2; s[5] = new Option('B')",
         true,
         {"a", "b", "", "", "", "B"},
         "s[5].text + s[3].index + s.length",
         "B36",
         {}},
        {"s[0] = null", true, {"b", "c"}, "s[0].text + s[1].text + typeof s[2]", "bcundefined", {}},
        {"s[1] = null", true, {"a", "c"}, "s[1].index + s[1].text", "1c", {}},
        {"s[7] = null", true, {"a", "b", "c"}, "s.length", "3", {}},
        {"s[1] = new Option('X', 'vx', false, true)",
         true,
         {"a", "X", "c"},
         "s[1].value + s[1].selected + s.selectedIndex",
         "vxtrue1",
         {}},
        {"o = new Option('N', 'vn'); s[3] = o",
         true,
         {"a", "b", "c", "N"},
         "'' + (s[3] == o) + o.index + o.value",
         "true3vn",
         {}},
        {"s[0] = s[2]", true, {"c", "b", "c"}, "s[0].index", "0", {}},
        {"p = new Object(); p.text = 'P'; s[2] = p",
         true,
         {"a", "b", "P"},
         "s[2]",
         "[object Option]",
         {}},
        {"s[1] = 5", false, {"a", "b", "c"}, "s.length", "3", {"JavaScript error."}},
        {"s[1] = new Object()", false, {"a", "b", "c"}, "s.length", "3", {"JavaScript error."}},
        {"s.selectedIndex = 1.5", true, {"a", "b", "c"}, "s.selectedIndex", "2", {}},
        {"s.selectedIndex = '0'", true, {"a", "b", "c"}, "s[0].selected", "true", {}},
        {"s.selectedIndex = 99", true, {"a", "b", "c"}, "s.selectedIndex", "-1", {}},
        {"s.selectedIndex = -1", true, {"a", "b", "c"}, "s.selectedIndex", "-1", {}},
        {"s[2].selected = true", true, {"a", "b", "c"}, "s.selectedIndex", "2", {}},
        {"s[0].text = 'Z'", true, {"Z", "b", "c"}, "s[0].text", "Z", {}},
        {"s[0].value = 'w'", true, {"a", "b", "c"}, "s[0].value", "w", {}},
        {"s[0].defaultSelected = 1", true, {"a", "b", "c"}, "s[0].defaultSelected", "true", {}},
        {"s.name = 'n'", true, {"a", "b", "c"}, "s.name", "n", {}},
        {"s.value = 'x'; s.checked = true; s.defaultValue = 1; s.defaultChecked = 1",
         true,
         {"a", "b", "c"},
         "typeof s.value",
         "undefined",
         {}},
        {"s.extra = 4", true, {"a", "b", "c"}, "s.extra", "4", {}},
        {"s.inf = 4; s.nan = 5", true, {"a", "b", "c"}, "s.inf + s.nan", "9", {}},
        {"s['0x1'] = 4; s['1e999'] = 5", true, {"a", "b", "c"}, "s['0x1'] + s['1e999']", "9", {}},
        {"s.length = 32768", false, {"a", "b", "c"}, "s.length", "3", {"Out of range"}},
        {"s.length = -1", false, {"a", "b", "c"}, "s.length", "3", {"Out of range"}},
        {"s.length = 'x'",
         false,
         {"a", "b", "c"},
         "s.length",
         "3",
         {"cannot convert x to an integer"}},
        {"s.length = 1/0",
         false,
         {"a", "b", "c"},
         "s.length",
         "3",
         {"cannot convert Infinity to an integer"}},
        {"s.selectedIndex = 0/0",
         false,
         {"a", "b", "c"},
         "s.selectedIndex",
         "1",
         {"cannot convert NaN to an integer"}},
        {"s.selectedIndex = -1/0",
         false,
         {"a", "b", "c"},
         "s.selectedIndex",
         "1",
         {"cannot convert -Infinity to an integer"}},
        {"s.type = 'x'", false, {"a", "b", "c"}, "s.type", "select-one", {"type is read only."}},
        {"s.options = 1",
         false,
         {"a", "b", "c"},
         "s.options == s",
         "true",
         {"options is read only."}},
        {"s.form = 1",
         false,
         {"a", "b", "c"},
         "s.form == document.f",
         "true",
         {"form is read only."}},
        {"s[0].index = 3", false, {"a", "b", "c"}, "s[0].index", "0", {"index is read only."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
        boxes.clear();
        ASSERT_TRUE(Run("s = document.f.s"));
        EXPECT_EQ(Run(c.script), c.ok);
        EXPECT_EQ(boxes, c.boxes);
        boxes.clear();
        ExpectInStep(c.items);
        EXPECT_EQ(Value(c.expression), c.value);
        EXPECT_TRUE(boxes.empty()) << boxes[0];
    }
}

// An index past the chosen item empties the control's shown text.
TEST_F(SelectPages, ChoosingNothingEmptiesTheDropDownsText) {
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    EXPECT_EQ(ListText(), "b");
    ASSERT_TRUE(Run("document.f.s.selectedIndex = 99"));
    EXPECT_EQ(ListText(), "");
    EXPECT_EQ(Value("document.f.s.selectedIndex"), "-1");
    ASSERT_TRUE(Run("document.f.s.selectedIndex = 2"));
    EXPECT_EQ(ListText(), "c");
    // Removing the chosen item empties it too.
    ASSERT_TRUE(Run("document.f.s[2] = null"));
    EXPECT_EQ(ListText(), "");
    ExpectInStep({"a", "b"});
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The joined texts of a list put one blank between every two options, the
// empty ones too, however long the texts.
TEST_F(SelectPages, TheJoinedTextsHaveABlankBetweenEveryTwoOptions) {
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    struct Case {
        const char* script;
        const char* joined;
    } const cases[] = {
        {"s[1].text = ''", "a  c"},
        {"s.length = 5", "a b c  "},
        {"s.length = 0", ""},
        {"s.length = 3; s[0].text = ''; s[2].text = ''", " b "},
        {"s.length = 0; s.length = 2", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
        ASSERT_TRUE(Run("s = document.f.s"));
        ASSERT_TRUE(Run(c.script));
        EXPECT_EQ(Value("s"), c.joined);
        EXPECT_EQ(Value("s.toString()"), c.joined);
    }
    // Long texts, one empty among them.
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    ASSERT_TRUE(
        Run("s = document.f.s; t = 'x'; for (i = 0; i < 12; i++) t += t; "
            "s[0].text = t; s[1].text = ''; s[2].text = t"));
    const std::string t(4096, 'x');
    EXPECT_EQ(Value("s"), t + "  " + t);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script's own options, before they are stored into a list.
TEST_F(SelectPages, AScriptsOptionKeepsWhatItWasMadeWith) {
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    struct Case {
        const char* script;
        const char* expression;
        const char* value;
    } const cases[] = {
        {"o = new Option('t', 'v', true, false)",
         "o.text + o.value + o.defaultSelected + o.selected + (o.index == null)",
         "tvtruefalsetrue"},
        {"o = new Option()", "'[' + o.text + o.value + ']' + o.defaultSelected + o.selected",
         "[]falsefalse"},
        {"o = new Option('t'); o.text = 'u'; o.selected = 1", "o.text + o.selected", "u1"},
        {"o = new Option(5, 6)", "o.text + o.value", "56"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Run(c.script)) << c.script;
        EXPECT_EQ(Value(c.expression), c.value) << c.script;
    }
    EXPECT_FALSE(Run("o = new Option('t'); o.index = 1"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"index is read only."}));
    // The list is as the page made it.
    boxes.clear();
    ExpectInStep({"a", "b", "c"});
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Options made and dropped by scripts leave nothing behind once the page
// goes: every block they took is given back.
TEST_F(SelectPages, OptionsOfScriptsAreFreedWithThePage) {
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    ASSERT_TRUE(Run("s = document.f.s; s.length = 0"));
    ASSERT_EQ(Show("empty.html", "<html><body>x</body></html>"), 1);
    const uint32_t before = LiveObjects();
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
        ASSERT_TRUE(
            Run("s = document.f.s; for (i = 0; i < 20; i++) s[i] = new Option('o' + i);"
                "s[3] = null; s.length = 5; lost = new Option('lost', 'x');"
                "s[1] = new Option('swap'); s.length = 40; s[2] = null"));
        EXPECT_EQ(Value("s.length"), "39");
        ASSERT_EQ(Show("empty.html", "<html><body>x</body></html>"), 1);
        EXPECT_EQ(LiveObjects(), before) << "round " << round;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script's option is submitted with its own value as the page's are.
TEST_F(SelectPages, AScriptsOptionIsSubmittedWithItsValue) {
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    ASSERT_TRUE(Run("document.f.s[4] = new Option('D', 'vd', false, true)"));
    ExpectInStep({"a", "b", "c", "", "D"});
    EXPECT_EQ(Value("document.f.s.selectedIndex"), "4");
    ControlElement* go = nullptr;
    for (LayoutElement* e = g_TopFrame->elements; e; e = e->next)
        if (LeKind(e) == LEK_CONTROL && ((ControlElement*)e)->type == FCT_SUBMIT)
            go = (ControlElement*)e;
    ASSERT_NE(go, nullptr);
    ClickWindow(go->window);
    const std::vector<std::string> r = Paths();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back().substr(0, 14), "/sent?s=vd&go=");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// An Option object whose element a store gave to another object stands for
// no option from then on: its stores touch no element, it reads as an
// object without values, and nothing of it outlives the page.
TEST_F(SelectPages, AnOptionWhoseElementWentToAnotherStandsForNothing) {
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    ASSERT_TRUE(Run("s = document.f.s; old = s[0]; p = new Object(); p.text = 'n'; s[0] = p"));
    ExpectInStep({"n", "b", "c"});
    EXPECT_EQ(Value("(s[0] == old) + s[0].text"), "falsen");
    ASSERT_TRUE(Run("s[0] = null"));
    ExpectInStep({"b", "c"});
    EXPECT_TRUE(Run("old.text = 'x'; old.selected = true; old.value = 'v'"));
    EXPECT_EQ(Value("typeof old.text + ' ' + typeof old.index + ' ' + typeof old.selected"),
              "undefined undefined undefined");
    ExpectInStep({"b", "c"});
    EXPECT_EQ(Value("s.selectedIndex"), "0");
    // One left so while the page goes, and collected after.
    ASSERT_TRUE(Run("old = s[1]; s[1] = p; o = new Option('q'); s[0] = o; s[0] = p"));
    ExpectInStep({"n", "n"});
    ASSERT_EQ(Show("empty.html", "<html><body>x</body></html>"), 1);
    ASSERT_TRUE(Run("old = null; o = null"));
    JsCollect(Context());
    ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
    ExpectInStep({"a", "b", "c"});
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Options without text have empty items: an option's index is its item's,
// whatever the script changes.
TEST_F(SelectPages, OptionsWithoutTextHaveEmptyItems) {
    const char kGaps[] =
        "<html><body><form name=f action=/sent><select name=s><option>a<option>"
        "<option value=vb>b<option></select></form></body></html>";
    struct Case {
        const char* script;
        std::vector<std::string> items;
        const char* expression;
        const char* value;
    } const cases[] = {
        {"", {"a", "", "b", ""}, "s + '|' + s.length + s[1].text + s[2].index", "a  b |42"},
        {"s[1].text = 'x'", {"a", "x", "b", ""}, "s[2].text", "b"},
        {"s[2].selected = true", {"a", "", "b", ""}, "s.selectedIndex", "2"},
        {"s.selectedIndex = 3", {"a", "", "b", ""}, "s[3].selected", "true"},
        {"s[2] = null", {"a", "", ""}, "s[2].index", "2"},
        {"s[1] = null", {"a", "b", ""}, "s[1].value", "vb"},
        {"s[1] = new Option('N')", {"a", "N", "b", ""}, "s[3].index", "3"},
        {"s[5] = new Option('E')", {"a", "", "b", "", "", "E"}, "s[5].index", "5"},
        {"s.length = 2", {"a", ""}, "s.length", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(Show("gaps.html", kGaps), 1);
        ASSERT_TRUE(Run("s = document.f.s"));
        ASSERT_TRUE(Run(c.script));
        ExpectInStep(c.items);
        EXPECT_EQ(Value(c.expression), c.value);
    }
    // The user chooses the empty item; the list submits its empty text.
    ASSERT_EQ(Show("gaps.html", kGaps), 1);
    ASSERT_TRUE(Run("document.f.s.selectedIndex = 1"));
    EXPECT_EQ(SubmittedList(), "s=");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// An option a script gives an empty value submits the empty value; one it
// gives no value submits its text, as a page's option without a value does.
TEST_F(SelectPages, AnEmptyValueIsSubmittedEmpty) {
    struct Case {
        const char* script;
        const char* value;
        const char* submitted;
    } const cases[] = {
        {"s[3] = new Option('D', '', false, true)", "", "s="},
        {"s[3] = new Option('D', 'vd', false, true)", "vd", "s=vd"},
        {"s[3] = new Option('D'); s.selectedIndex = 3", "", "s=D"},
        {"s[0] = new Option('D', ''); s.selectedIndex = 0", "", "s="},
        {"s[0] = new Option('D'); s.selectedIndex = 0", "", "s=D"},
        {"p = new Object(); p.text = 'D'; p.value = ''; p.selected = true; s[3] = p", "", "s="},
        {"p = new Object(); p.text = 'D'; p.selected = true; s[3] = p", "", "s=D"},
        {"s[0] = s[2]; s.selectedIndex = 0", "", "s="},
        {"s[0] = s[1]; s.selectedIndex = 0", "", "s=b"},
        {"s[0].value = ''; s.selectedIndex = 0", "", "s="},
        {"o = new Option('D', ''); o.value = 'w'; s[0] = o; s.selectedIndex = 0", "w", "s=w"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(Show("three.html", std::string(kThree)), 1);
        ASSERT_TRUE(Run("s = document.f.s"));
        ASSERT_TRUE(Run(c.script));
        EXPECT_EQ(Value("s[s.selectedIndex].value"), c.value);
        EXPECT_EQ(SubmittedList(), c.submitted);
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// What the user chooses with the keyboard or the pointer is what the
// script reads.
TEST_F(SelectPages, WhatTheUserChoosesIsWhatTheScriptReads) {
    ASSERT_EQ(Show("box.html",
                   "<html><body><form name=f><select name=s size=4><option>a<option>b"
                   "<option>c<option>d</select></form></body></html>"),
              1);
    EXPECT_EQ(Value("document.f.s.selectedIndex"), "-1");
    ClickItem(2);
    EXPECT_EQ(Value("document.f.s.selectedIndex"), "2");
    EXPECT_EQ(Value("document.f.s[2].selected + ' ' + document.f.s[1].selected"), "true false");
    // The keyboard: the item below.
    ASSERT_TRUE(VuSetFocus(VU_HWND_DESKTOP, List()));
    JsTestTypeKey(0x5000);  // Down
    PcPoll();
    Drain();
    EXPECT_EQ(Value("document.f.s.selectedIndex"), "3");
    EXPECT_EQ(Value("document.f.s[3].selected + ' ' + document.f.s[2].selected"), "true false");
    // A script's new item is chosen by the pointer like the page's.
    ASSERT_TRUE(Run("document.f.s[1] = new Option('B')"));
    ClickItem(1);
    EXPECT_EQ(Value("document.f.s.selectedIndex + document.f.s[1].text"), "1B");
    ExpectInStep({"a", "B", "c", "d"});
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The lists of a page from another origin can be neither read nor changed;
// those of the script's own origin can.
TEST_F(SelectPages, AnotherOriginsListIsRefused) {
    PcTestWriteFile(dir + "/mine.html", kThree);
    PcTestWriteFile(dir + "/theirs.html", kThree);
    const std::string frames = "<html><frameset cols=\"50%,50%\"><frame name=l src=\"" +
                               Url("mine.html") + "\"><frame name=r src=\"" +
                               Url("theirs.html", 2) + "\"></frameset></html>";
    ASSERT_EQ(Show("frames.html", frames), 1);
    Frame* mine = g_TopFrame->firstChild;
    ASSERT_NE(mine, nullptr);
    Frame* theirs = mine->nextSibling;
    ASSERT_NE(theirs, nullptr);
    ASSERT_NE(Select(mine), nullptr);
    ASSERT_NE(Select(theirs), nullptr);
    JsObject* own = Select(mine)->scriptObject;
    JsObject* other = Select(theirs)->scriptObject;
    ASSERT_NE(own, nullptr);
    ASSERT_NE(other, nullptr);
    JsProperty* p = JsFindOwnProperty(other, "0");
    ASSERT_TRUE(p && p->value);
    JsObject* otherOption = p->value;
    boxes.clear();
    // Calls made by a script of the top frame (the first origin).
    const std::string refused =
        "Scripts in " + Url("frames.html") + " not allowed to access documents in other domains.";
    struct Case {
        JsObject* object;
        const char* name;
        bool store;
        bool allowed;
    } const cases[] = {
        {own, "length", false, true},           {own, "selectedIndex", true, true},
        {other, "length", false, false},        {other, "selectedIndex", false, false},
        {other, "type", false, false},          {other, "length", true, false},
        {other, "selectedIndex", true, false},  {other, "0", true, false},
        {otherOption, "text", false, false},    {otherOption, "text", true, false},
        {otherOption, "selected", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        JsObject* out = nullptr;
        bool ok;
        if (c.store)
            ok = JsPutProperty(Context(), c.object, c.name,
                               !strcmp(c.name, "0") ? JsNull() : JsNewNumber(0, 0)) != 0;
        else
            ok = JsGetProperty(Context(), c.object, c.name, &out) && out;
        EXPECT_EQ(ok, c.allowed);
        EXPECT_EQ(boxes,
                  c.allowed ? std::vector<std::string>{} : std::vector<std::string>{refused});
    }
    // The other origin's list is as its page made it.
    EXPECT_EQ(Items(theirs), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(OptionTexts(theirs), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(VuSendMessage(List(theirs), VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0), 1);
    EXPECT_EQ(VuSendMessage(List(mine), VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0), 0);
}

}  // namespace

namespace {

// A list box whose options a script changed looks as the same list built
// by the page: the whole page window, margins and list borders included.
TEST_F(SelectPages, AChangedListLooksAsThePagesOwn) {
    const char kBuilt[] =
        "<html><body><form name=f>Pick <select name=s size=5><option>a<option selected>bb"
        "<option>c<option>d</select> here</form></body></html>";
    ASSERT_EQ(Show("built.html", kBuilt), 1);
    int bw = 0, bh = 0;
    const std::vector<uint32_t> built = v.Shot(g_TopFrame->pageWindow, &bw, &bh);
    ASSERT_EQ(Show("changed.html",
                   "<html><body><form name=f>Pick <select name=s size=5><option>d<option>bb"
                   "<option>x<option>y<option>z</select> here</form></body></html>"),
              1);
    ASSERT_TRUE(
        Run("s = document.f.s; s[0].text = 'a'; s[2] = new Option('c');"
            "s[4] = null; s.length = 3; s[3] = new Option('d'); s.selectedIndex = 1"));
    ExpectInStep({"a", "bb", "c", "d"});
    Drain();
    int w = 0, h = 0;
    const std::vector<uint32_t> changed = v.Shot(g_TopFrame->pageWindow, &w, &h);
    EXPECT_EQ(w, bw);
    EXPECT_EQ(h, bh);
    EXPECT_TRUE(changed == built);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The list's click, focus and blur are those of the form's controls.
TEST_F(SelectPages, FocusGivesTheListTheKeyboard) {
    ASSERT_EQ(Show("focus.html",
                   "<html><body><form name=f><input name=t><select name=s size=3><option>a"
                   "<option>b</select></form></body></html>"),
              1);
    ASSERT_TRUE(Run("document.f.t.focus()"));
    EXPECT_NE(VuQueryFocus(VU_HWND_DESKTOP), List());
    ASSERT_TRUE(Run("document.f.s.focus()"));
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), List());
    LayoutElement* const focused = g_TopFrame->focusedElement;  // a packed field, as a value
    EXPECT_EQ(focused, (LayoutElement*)Select());
    ASSERT_TRUE(Run("document.f.s.blur()"));
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), List());
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
