// Test support for the script engine: the page view on a test PC (window
// system, top frame, page window) with the setting javascript on and the
// engine installed as the browser program installs it, a window object on
// the top frame, and the message boxes the engine shows answered with Enter
// and their texts kept in order. Scripts run on the top frame. A test may
// choose the key each box is answered with (answers) and the text typed
// into each prompt dialog (entries); what the prompts showed is kept.
//
//   struct MyTest : JsTest {};            // or a JsPage member of one's own
//   TEST_F(MyTest, Adds) {
//       EXPECT_EQ(Value("1 + 2"), "3");
//       EXPECT_TRUE(Run("var x = 5"));
//       EXPECT_FALSE(Run("y.z = 1"));
//       EXPECT_EQ(boxes, (std::vector<std::string>{"y has no properties."}));
//   }
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "br_msg.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "doc_page_fixture.h"
#include "js.h"
#include "js_test_box.h"
#include "vu_msgbox.h"

struct JsPage {
    PageView v;
    std::vector<std::string> boxes;    // texts of the message boxes shown, in order
    std::vector<std::string> titles;   // their titles
    std::vector<std::string> printed;  // what print(x) was given, once DefinePrint ran
    // The keys the next boxes and prompt dialogs are answered with, in turn
    // (JS_TEST_ENTER or JS_TEST_ESCAPE); Enter once none is left.
    std::deque<uint16_t> answers;
    // The texts put into the next prompt dialogs' entry before their key,
    // in turn; the default stays once none is left.
    std::deque<std::string> entries;
    // What each prompt dialog showed when it came up.
    struct Prompt {
        std::string title;
        std::string lines[3];  // items 3, 4 and 5
        std::string entry;     // the entry's text
        std::string ok, cancel;
    };
    std::vector<Prompt> prompts;
    bool started = false;

    static JsPage*& Current() {
        static JsPage* p;
        return p;
    }

    // Before Start: v.s.cfg may be changed (drives, clock); after it the
    // settings (g_Settings) may be changed for a test.
    void Start() {
        Current() = this;
        // PageView::Start's steps, with the setting on and the engine
        // installed before the session starts, as the program does.
        v.s.Start([](std::string&) { ASSERT_TRUE(GaSetUp(false)); });
        ASSERT_NE(v.s.anchor, nullptr);
        v.StartSettings();
        g_Settings.framebordercolor = 0xFF0000;
        g_SettingFlags2 |= SF2_JAVASCRIPT;
        g_Settings.javascriptstacksize = 256;
        g_Settings.javascriptgarbage = 100;
        if (!g_Js.stackSize) g_Js.stackSize = g_Settings.javascriptstacksize;
        if (!g_Js.garbage) g_Js.garbage = g_Settings.javascriptgarbage;
        JsInstall();
        ASSERT_TRUE(v.MakeClient(PageView::ClientProc));
        v.StartSession();
        ASSERT_NE(g_TopFrame, nullptr);
        // Until the document engine makes the top frame's window object at
        // clearing, the fixture makes it.
        if (!JsWindowOf(g_TopFrame)) {
            ASSERT_NE(JsNewWindowObject(g_TopFrame), nullptr);
        }
        // A box waits in its own message loop: the timer keeps the input
        // hook called while it is up.
        VuSetHook(v.s.anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
        VuStartTimer(v.s.anchor, v.client, kTimer, 20);
        started = true;
    }
    // The browser's message table and dialog module (the prompt dialog's
    // home), freed at Stop; false when they cannot be loaded.
    bool LoadDialogs() {
        dialogsLoaded = true;
        return BrLoadMessageTable() == 1 && BrLoadDialogModule() == 1;
    }
    void Stop() {
        if (!started) return;
        started = false;
        if (dialogsLoaded) {
            BrFreeDialogModule();
            BrFreeMessageTable();
            dialogsLoaded = false;
        }
        VuStopTimer(v.s.anchor, v.client, kTimer);
        VuReleaseHook(v.s.anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
        if (g_TopFrame) JsResetFrame(g_TopFrame);
        v.Stop();
        if (Current() == this) Current() = nullptr;
    }
    ~JsPage() { Stop(); }

    Frame* Top() const { return g_TopFrame; }
    JsObject* Window() const { return JsWindowOf(g_TopFrame); }
    // A context for the engine's calls made from outside a run.
    JsContext* Context() {
        ctx = JsContext{};
        ctx.frame = g_TopFrame;
        return &ctx;
    }

    // Compiles and runs a text on the top frame as a "javascript:" URL
    // would; false on a compile error or a failed run (the boxes tell why).
    bool Run(const std::string& source) { return RunOn(g_TopFrame, source); }
    // The same on another frame.
    bool RunOn(Frame* f, const std::string& source) {
        CompileUnit* unit = JsRunText(f, source.c_str());
        if (!unit) return false;
        int32_t result = 0;
        const bool ok = JsRun(f, unit, &result);
        JsFreeCode(f, unit);
        return ok;
    }
    // Runs a text as the page's script element would run it (its var names
    // declared on the window first); false when the script's end tag was not
    // found. What failed inside shows in boxes.
    bool RunScript(const std::string& source) {
        const std::string text = source + "\n</script>";
        const char* position = nullptr;
        return JsRunScriptBlock(text.c_str(), g_TopFrame, &position);
    }
    // The expression's value as a string ("" + (expression)), read from the
    // window's property __value; "#failed" when the run failed.
    std::string Value(const std::string& expression) {
        if (!Run("__value = \"\" + (" + expression + ")")) return "#failed";
        return Property("__value");
    }
    // A window property as a string; "#missing" when it cannot be read.
    std::string Property(const char* name) {
        JsObject* value = nullptr;
        if (!JsGetProperty(Context(), Window(), name, &value) || !value) return "#missing";
        const char* text = nullptr;
        if (!JsToString(Context(), value, &text) || !text) return "#missing";
        return text;
    }

    // Objects on the engine's global object list.
    static uint32_t LiveObjects() {
        uint32_t n = 0;
        for (JsObject* o = g_Js.head; o; o = o->next) n++;
        return n;
    }

    // A native print(x) on the top frame's window: each call appends the
    // argument's string to printed, and hands it to onPrint when one is set.
    std::function<void(const std::string&)> onPrint;
    bool DefinePrint() {
        return JsDefineMethod(Context(), Window(), "print", JSM_OWN, PrintMethod) != nullptr;
    }

    // Dispatches what the page's windows were sent.
    void Drain() { v.s.Drain(); }

  private:
    enum : uint32_t { kTimer = 77 };
    JsContext ctx{};
    VuHandle answered = 0;
    bool dialogsLoaded = false;

    static uint32_t PrintMethod(JsContext* context, JsObject*, uint32_t, JsObject* arguments,
                                JsObject** out) {
        JsObject* arg = nullptr;
        const char* text = nullptr;
        std::string s;
        if (JsGetArg(context, arguments, 0, &arg) && arg && JsToString(context, arg, &text) && text)
            s = text;
        else
            s = "#unprintable";
        if (JsPage* p = Current()) {
            p->printed.push_back(s);
            if (p->onPrint) p->onPrint(s);
        }
        *out = JsNewUndefined();
        return 1;
    }

    static std::string WindowText(VuHandle w) {
        char text[1024] = "";
        VuQueryWindowText(w, sizeof text, text);
        return text;
    }
    // The topmost visible window, when it is a message box not answered yet:
    // its text and title are kept and Enter is typed. An answered box has
    // its title cleared, so that a new box under the same handle is told
    // from it.
    static int32_t BoxHook(AnchorBlock*, MessageRec*, uint32_t) {
        JsPage* p = Current();
        if (!p) return 0;
        if (const VuHandle prompt = JsTestPromptToAnswer(p->answered)) {
            Prompt shown;
            shown.title = WindowText(prompt);
            for (uint32_t i = 0; i < 3; i++)
                shown.lines[i] = WindowText(VuWindowFromId(prompt, 3 + i));
            const VuHandle entry = VuWindowFromId(prompt, 6);
            shown.entry = WindowText(entry);
            shown.ok = WindowText(VuWindowFromId(prompt, 1));
            shown.cancel = WindowText(VuWindowFromId(prompt, 2));
            p->prompts.push_back(shown);
            if (!p->entries.empty()) {
                VuSetWindowText(entry, p->entries.front().c_str());
                p->entries.pop_front();
            }
            p->answered = prompt;
            JsTestAnswerBox(prompt, p->NextAnswer());
            return 0;
        }
        const VuHandle top = JsTestBoxToAnswer(p->answered);
        if (!top) return 0;
        p->boxes.push_back(WindowText(VuWindowFromId(top, 9906)));
        p->titles.push_back(WindowText(top));
        p->answered = top;
        JsTestAnswerBox(top, p->NextAnswer());
        return 0;
    }
    uint16_t NextAnswer() {
        if (answers.empty()) return JS_TEST_ENTER;
        const uint16_t key = answers.front();
        answers.pop_front();
        return key;
    }
};

// A test with the engine started for each test.
struct JsTest : ::testing::Test, JsPage {
    using JsPage::Run;  // not the test's own Run
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }
};
