// The page keys through the browser's main window on a test PC: Tab and
// Shift-Tab along links and form controls (the keyboard focus following
// into a control's window), the refusal at the last item, Enter clicking a
// check box and following a link to a page of the disk, and the keys typed
// after a form's button took the page away.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "br_frame.h"
#include "br_program_fixture.h"
#include "br_main.h"
#include "br_sock.h"
#include "br_stub.h"
#include "ctl.h"
#include "doc_element.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "test_files.h"
#include "vu.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_queue.h"

const int g_StubDialUp = 0;

namespace {

// A test PC with the browser's files: drive C a fresh folder holding the two
// profiles and the pages, drive D the build's drive tree.
struct KeysPc : ::testing::Test {
    std::string dir;
    std::string env;
    std::unique_ptr<PcTestMachine> pc;
    bool started = false;

    void Boot() {
        char tmpl[] = "/tmp/brlinks-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string ini = TestReadFile(std::string(NIMBRO_DRIVE_C) + "/NIMBRO/MICROVU.INI");
        ASSERT_FALSE(ini.empty());
        for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
        TestWriteFile(dir + "/MICROVU.INI", ini);
        TestWriteFile(dir + "/NIMBRO.INI", "[Nimbro]\r\nnimbrodir=D:\\NIMBRO\r\n");
        env = std::string("LW_INI=C:\\NIMBRO.INI") + '\0' + "MVU_INI=C:\\MICROVU.INI" + '\0' + '\0';
        PcTestConfig cfg{};
        cfg.drives[2] = dir.c_str();
        cfg.drives[3] = NIMBRO_DRIVE_C;
        cfg.environment = env.data();
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        StubResetGate();
        SockResetState();
    }
    void Open(const char* url) {
        ASSERT_TRUE(BrStartProgram(url));
        started = true;
        Drain();
    }
    void TearDown() override {
        if (started) BrEndProgram();
        pc.reset();
        if (!dir.empty()) system(("rm -rf " + dir).c_str());
    }
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 2000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(g_BrMain.anchor, &m);
    }
    // A virtual key as the keyboard layer posts it to the main window.
    void Key(uint32_t vk) {
        VuPostMessage(g_BrMain.client, VM_CHAR, VU_KC_VIRTUALKEY, vk << 16);
        Drain();
    }
    size_t Beeps880() {
        PcBeep b[64];
        const size_t n = PcGetBeeps(b, 64);
        size_t k = 0;
        for (size_t i = 0; i < n; i++) k += b[i].frequency == 880;
        return k;
    }
};

// What the focused item is: a link's URL, a control's name.
std::string Focused() {
    const Frame* f = g_FocusedFrame;
    const LayoutElement* e = f ? f->focusedElement : nullptr;
    if (!e) return "(none)";
    if (LeKind(e) == LEK_LINK_TEXT) return ((const LinkTextElement*)e)->link->href;
    if (LeKind(e) == LEK_CONTROL) {
        const ControlElement* c = (const ControlElement*)e;
        return std::string("control ") + (c->name ? c->name : "");
    }
    return "(other)";
}

VuHandle ControlWindow() {
    const LayoutElement* e = g_FocusedFrame->focusedElement;
    return LeKind(e) == LEK_CONTROL ? ((const ControlElement*)e)->window : 0;
}

TEST_F(KeysPc, TabWalksLinksAndControlsAndEnterActsOnTheFocus) {
    Boot();
    TestWriteFile(dir + "/PAGE.HTM",
                  "<a href=\"FIRST.TXT\">first</a> <form action=\"go\">"
                  "<input type=checkbox name=box> <input name=field> "
                  "<input type=hidden name=h value=v></form> <a href=\"NEXT.TXT\">next</a>");
    TestWriteFile(dir + "/NEXT.TXT", "the next page\r\n");
    Open("file:///C:\\PAGE.HTM");
    ASSERT_NE(g_FocusedFrame, nullptr);
    const char* url = g_TopFrame->url;
    ASSERT_STREQ(url, "file:///C:\\PAGE.HTM");
    Key(VU_VK_TAB);
    EXPECT_EQ(Focused(), "FIRST.TXT");
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), +g_TopFrame->pageWindow);
    Key(VU_VK_TAB);
    ASSERT_EQ(Focused(), "control box");
    ASSERT_NE(ControlWindow(), 0u);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), ControlWindow()) << "the control takes the keys";
    // Enter through the main window clicks the check box.
    const VuHandle box = ControlWindow();
    EXPECT_EQ(VuSendMessage(box, VM_BUTTONQUERYCHECK, 0, 0), 0);
    Key(VU_VK_ENTER);
    EXPECT_EQ(VuSendMessage(box, VM_BUTTONQUERYCHECK, 0, 0), 1);
    Key(VU_VK_TAB);
    EXPECT_EQ(Focused(), "control field");
    Key(VU_VK_TAB);
    EXPECT_EQ(Focused(), "NEXT.TXT") << "the hidden field is passed over";
    // The last item of the only frame: refused with a beep, the focus stays.
    PcClearBeeps();
    Key(VU_VK_TAB);
    EXPECT_EQ(Beeps880(), 1u);
    EXPECT_EQ(Focused(), "NEXT.TXT");
    Key(VU_VK_BACKTAB);
    EXPECT_EQ(Focused(), "control field");
    Key(VU_VK_BACKTAB);
    Key(VU_VK_BACKTAB);
    EXPECT_EQ(Focused(), "FIRST.TXT");
    PcClearBeeps();
    Key(VU_VK_BACKTAB);
    EXPECT_EQ(Beeps880(), 1u) << "nothing before the first item";
    // Enter on a link follows it.
    Key(VU_VK_BACKTAB);
    for (int i = 0; i < 3; i++) Key(VU_VK_TAB);
    ASSERT_EQ(Focused(), "NEXT.TXT");
    Key(VU_VK_ENTER);
    url = g_TopFrame->url;
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "file:///C:/NEXT.TXT") << "resolved against the page";
    const LayoutElement* e = g_TopFrame->elements;
    while (e && !(LeIsText(e) && strstr(((const TextElement*)e)->text, "the next page")))
        e = e->next;
    EXPECT_NE(e, nullptr) << "the page arrived";
}

// A "javascript:" link waits for the script engine: Enter on it runs
// nothing and the page stays.
TEST_F(KeysPc, AJavascriptLinkIsNotFollowed) {
    Boot();
    TestWriteFile(dir + "/PAGE.HTM", "<a href=\"javascript:go()\">run</a>");
    Open("file:///C:\\PAGE.HTM");
    Key(VU_VK_TAB);
    ASSERT_NE(+g_FocusedFrame->focusedElement, nullptr);
    Key(VU_VK_ENTER);
    const char* url = g_TopFrame->url;
    EXPECT_STREQ(url, "file:///C:\\PAGE.HTM");
}

// A form button whose page goes, clicked with the mouse or pressed with
// Enter: its window goes with the page, and the keys typed next still reach
// the main window ("h" opens the URL field with "http://").
struct FormButtonKeys : KeysPc, ::testing::WithParamInterface<bool> {};

TEST_P(FormButtonKeys, KeysReachTheMainWindowAfterTheButtonTookThePageAway) {
    const bool mouse = GetParam();
    Boot();
    TestWriteFile(dir + "/PAGE.HTM",
                  "<form action=\"NEXT.TXT\"><input type=submit value=Go></form>");
    TestWriteFile(dir + "/NEXT.TXT", "the next page\r\n");
    Open("file:///C:\\PAGE.HTM");
    ASSERT_NE(g_FocusedFrame, nullptr);
    if (mouse) {
        const ControlElement* button = nullptr;
        for (const LayoutElement* e = g_TopFrame->elements; e; e = e->next)
            if (LeKind(e) == LEK_CONTROL) button = (const ControlElement*)e;
        ASSERT_NE(button, nullptr);
        const VuHandle w = button->window;
        ASSERT_NE(w, 0u);
        for (unsigned buttons : {1u, 0u}) {
            brtest::MouseAt(w, buttons);
            PcPoll();
            Drain();
        }
    } else {
        Key(VU_VK_TAB);
        ASSERT_EQ(Focused(), "control ");
        ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), ControlWindow());
        brtest::Type({brtest::KEY_ENTER});
        PcPoll();
        Drain();
    }
    const char* url = g_TopFrame->url;
    ASSERT_NE(url, nullptr);
    ASSERT_STREQ(url, "file:///C:/NEXT.TXT") << "the form's page came";
    brtest::MouseAway();
    brtest::Type({brtest::KeyWord('h')});
    PcPoll();
    Drain();
    EXPECT_TRUE(brtest::KeyBufferEmpty());
    EXPECT_EQ(brtest::WindowText(g_BrMain.urlField), "http://");
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), g_BrMain.urlField);
}

INSTANTIATE_TEST_SUITE_P(ClickedOrEnter, FormButtonKeys, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "Clicked" : "Enter");
                         });

}  // namespace
