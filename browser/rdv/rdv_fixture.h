// Test support for the remote-desktop viewer: the page view of the
// navigation tests (a test PC whose network stub answers in the test
// process, a web server on loopback) with the viewer installed as the
// browser installs it, the message table and the dialogs loaded, and the
// remote host of testdata/rdv_host.py on loopback for the whole program.
//
// The host takes an address of its own, 127.0.0.N, where it listens for
// the viewer at port 25345, for the file transfer at 25346 and serves web
// pages (the viewer pages and the transfer page, written by the tests with
// HostPage). A test gives the host the scenario of its next connections
// (RdvScenario, Scenario), drives the page window's timers (Tick, Show) and
// reads what the host received, one event a line (Record, WaitEvents; the
// event names are those of rdv_host.py). Dialog 201 is answered with the
// user and password queued by Login (typed from the PC's keyboard) or Esc
// (CancelLogin); message boxes are answered with Enter, their texts kept.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "br_msg.h"
#include "doc_nav_fixture.h"
#include "doc_rdv.h"
#include "js_test_box.h"
#include "rdv.h"
#include "rdv_test_host.h"
#include "vu_core_internal.h"
#include "vu_focus.h"
#include "vu_keyboard.h"

struct RdvTest : NavTest {
    static inline RdvHost host;
    // The logins dialog 201 is answered with, in turn: "user\npassword", or
    // "" for Esc; and how many dialogs 201 came.
    static inline std::deque<std::string> logins;
    static inline int loginDialogs = 0;
    // Message boxes: their texts and titles, in turn (each answered Enter).
    static inline std::vector<std::string> boxes, titles;
    static inline VuHandle answeredBox = 0, loginDialog = 0;
    static inline std::vector<uint16_t> typing;  // keys still to type into it
    static inline bool passwordNext = false;     // the rest goes to the password field
    // Names typed into the file dialog when it comes, in turn ("" for Esc).
    static inline std::deque<std::string> fileNames;
    static inline VuHandle fileDialog = 0;
    enum : uint32_t { kHookTimer = 96 };

    static void SetUpTestSuite() {
        NavTest::SetUpTestSuite();
        ASSERT_TRUE(host.Start(NIMBRO_RDV_DATA "/rdv_host.py")) << "the remote host did not start";
    }
    static void TearDownTestSuite() {
        host.Stop();
        NavTest::TearDownTestSuite();
    }

    void SetUp() override {
        NavTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_GE(host.fd, 0) << "the remote host did not start";
        RdvInstall();
        // The receiver reports each piece to the progress callback, whose
        // record grows: room made now, so that a heap weighed around timer
        // ticks does not see the record's growth.
        g_NavProgress.codes.reserve(1 << 16);
        ASSERT_EQ(BrLoadMessageTable(), 1);
        ASSERT_EQ(BrLoadDialogModule(), 1);
        g_Settings.quorra = 1;
        g_Settings.qrraversion2 = 0;
        g_Settings.qrraforcehost = PageHeapText("");
        host.Reset();
        logins.clear();
        loginDialogs = 0;
        boxes.clear();
        titles.clear();
        answeredBox = loginDialog = 0;
        fileNames.clear();
        fileDialog = 0;
        typing.clear();
        passwordNext = false;
        // Dialogs and boxes wait in message loops of their own: the timer
        // keeps the input hook called while they are up.
        VuSetHook(v.s.anchor, nullptr, VU_HOOK_INPUT, AnswerHook, 0);
        VuStartTimer(v.s.anchor, v.client, kHookTimer, 20);
    }
    void TearDown() override {
        // A viewer still connected ends as the page's end would end it.
        if (g_TopFrame && DocViewerActive(g_TopFrame)) RdvDisconnect(g_TopFrame, 0);
        VuStopTimer(v.s.anchor, v.client, kHookTimer);
        VuReleaseHook(v.s.anchor, nullptr, VU_HOOK_INPUT, AnswerHook, 0);
        BrFreeDialogModule();
        BrFreeMessageTable();
        // The fixture's own queues given back whole, so that a heap weighed
        // after the test holds the program's blocks only.
        std::deque<std::string>().swap(logins);
        std::deque<std::string>().swap(fileNames);
        std::vector<std::string>().swap(boxes);
        std::vector<std::string>().swap(titles);
        std::vector<uint16_t>().swap(typing);
        NavTest::TearDown();
    }

    // ---- Pages ----
    // A page served by the host (its URL), with header lines when given.
    static std::string HostPage(const std::string& name, const std::string& html,
                                const std::string& headers = "") {
        PcTestWriteFile(host.dir + "/" + name, html);
        if (!headers.empty()) PcTestWriteFile(host.dir + "/" + name + ".head", headers);
        return HostUrl(name);
    }
    static std::string HostUrl(const std::string& name) {
        return "http://" + host.address + ":" + std::to_string(host.webPort) + "/" + name;
    }
    // The viewer's applet with its parameters (name, value pairs).
    static std::string Applet(const std::vector<std::pair<std::string, std::string>>& params = {},
                              const std::string& code = "jdkcheck.class") {
        std::string s = "<applet code=\"" + code + "\" width=640 height=480>";
        for (const auto& p : params)
            s += "<param name=\"" + p.first + "\" value=\"" + p.second + "\">";
        return s + "</applet>";
    }
    // A viewer page on the host (its name names the viewer's code word).
    static std::string ViewerPage(const std::string& body = Applet(),
                                  const std::string& name = "keyCoral.html") {
        return HostPage(name, "<html><body>" + body + "</body></html>");
    }
    // The frame's viewer element, or null.
    static ViewerElement* Viewer(Frame* f = g_TopFrame) { return f ? RdvViewer(f) : nullptr; }

    // ---- The host ----
    static void Scenario(const RdvScenario& s) { host.Scenarios({s}); }
    static void Scenarios(const std::vector<RdvScenario>& list) { host.Scenarios(list); }
    // Connection n's record now; or once it has that many events, or is
    // closed (each wait wakes when it is so, 10 s at most: check ok).
    static RdvRecord Record(int n = 1) { return host.Wait(n, 0, false, 0, "viewer", 0); }
    static RdvRecord WaitEvents(int n, int count) { return host.Wait(n, count); }
    static RdvRecord WaitClosed(int n = 1) { return host.Wait(n, 0, true); }
    static RdvRecord FileRecord(int n = 1) { return host.Wait(n, 0, false, 0, "file", 0); }
    // The events but the update requests and the handshake's.
    static std::vector<std::string> Input(const RdvRecord& r) {
        std::vector<std::string> out;
        for (const std::string& e : r.events)
            if (e != "update" && e.rfind("offer", 0) && e.rfind("login", 0)) out.push_back(e);
        return out;
    }

    // ---- The page window's timers ----
    void Tick(uint32_t id, Frame* f = g_TopFrame) {
        ASSERT_NE(f, nullptr);
        VuSendMessage(f->pageWindow, VM_TIMER, id, 0);
        v.s.Drain();
    }
    // Receives (timer 701) until the host has sent `batches` update batches
    // on connection n and they have all been taken. False when the host did
    // not send them within the time.
    bool Show(int batches, int n = 1, Frame* f = g_TopFrame) {
        for (int round = 0; round < 1000; ++round) {
            Tick(RDV_TIMER_RECEIVE, f);
            const RdvRecord r = host.Wait(n, 0, false, batches, "viewer", 0.02);
            if (r.ok) {
                // Sent on loopback: what the host wrote is here.
                Tick(RDV_TIMER_RECEIVE, f);
                return true;
            }
        }
        return false;
    }
    // Asks for an update (timer 700) and shows the batch it brings: the
    // batches sent then number `batches`.
    bool Update(int batches, int n = 1, Frame* f = g_TopFrame) {
        Tick(RDV_TIMER_REFRESH, f);
        return Show(batches, n, f);
    }
    // How many of the viewer's timers 700-702 run on the frame's page window.
    static int ViewerTimers(Frame* f = g_TopFrame) {
        WindowRec* w = f ? VuWindowOf(f->pageWindow) : nullptr;
        int n = 0;
        for (int i = 0; w && i < g_vu.timerCount; i++)
            if (g_vu.timers[i].window == w && g_vu.timers[i].id >= RDV_TIMER_REFRESH &&
                g_vu.timers[i].id <= RDV_TIMER_FILE)
                ++n;
        return n;
    }

    // ---- Dialog 201 and message boxes ----
    // (The password is kept masked.)
    static void Login(const std::string& user, const char* password) {
        RdvMasked m;
        m = password;
        logins.push_back(user + "\n" + m.masked);
    }
    static void CancelLogin() { logins.push_back(""); }
    // Types the user and the password as Login does, then Esc.
    static void LoginThenCancel(const std::string& user, const char* password) {
        Login(user, password);
        logins.back().insert(0, 1, '\x1b');
    }
    static std::string Message(uint32_t n) {
        const char* t = BrGetMessageText(n);
        return t ? t : "";
    }

    // The BIOS key word of a character of a US keyboard.
    static uint16_t KeyOf(char c) {
        struct Row {
            const char *plain, *shifted;
            uint8_t scan;
        };
        static const Row kRows[] = {{"1234567890-=", "!@#$%^&*()_+", 0x02},
                                    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
                                    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
                                    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B}};
        if (c == ' ') return 0x3920;
        for (const Row& r : kRows)
            for (const char* set : {r.plain, r.shifted})
                if (const char* at = c ? strchr(set, c) : nullptr)
                    return (uint16_t)((r.scan + (at - set)) << 8 | (uint8_t)c);
        return (uint8_t)c;
    }
    static VuHandle TopWindow() {
        for (VuHandle w = VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP); w;
             w = VuQueryWindow(w, VU_QW_NEXT))
            if ((uint32_t)VuQueryWindowWord32(w, -2) & VU_STYLE_VISIBLE) return w;
        return 0;
    }
    static int32_t AnswerHook(AnchorBlock*, MessageRec*, uint32_t) {
        if (PcPeek16(0x41A) != PcPeek16(0x41C)) return 0;  // keys still waiting
        if (const VuHandle box = JsTestBoxToAnswer(answeredBox)) {
            char text[600] = "";
            VuQueryWindowText(VuWindowFromId(box, 9906), sizeof text, text);
            boxes.push_back(text);
            VuQueryWindowText(box, sizeof text, text);
            titles.push_back(text);
            answeredBox = box;
            JsTestAnswerBox(box, JS_TEST_ENTER);
            return 0;
        }
        const VuHandle top = TopWindow();
        // The file dialog (window 256): the next name, then Enter.
        if (top && (uint16_t)VuQueryWindowWord16(top, -1) == 256) {
            if (top != fileDialog && !fileNames.empty()) {
                fileDialog = top;
                typing.clear();
                for (char c : fileNames.front()) typing.push_back(KeyOf(c));
                typing.push_back(fileNames.front().empty() ? JS_TEST_ESCAPE : JS_TEST_ENTER);
                fileNames.pop_front();
            }
            for (int n = 0; n < 8 && !typing.empty(); ++n) {
                JsTestTypeKey(typing.front());
                typing.erase(typing.begin());
            }
            return 0;
        }
        if (!top || (uint16_t)VuQueryWindowWord16(top, -1) != 201) return 0;
        char title[8] = "";
        VuQueryWindowText(top, sizeof title, title);
        if (top != loginDialog || title[0]) {
            // A new dialog: its title cleared tells it from the next one.
            VuSetWindowText(top, "");
            loginDialog = top;
            ++loginDialogs;
            typing.clear();
            passwordNext = false;
            std::string answer;
            if (!logins.empty()) {
                answer = logins.front();
                logins.pop_front();
            }
            const bool cancel = !answer.empty() && answer[0] == '\x1b';
            if (cancel) answer.erase(0, 1);
            if (answer.empty()) {
                typing.push_back(JS_TEST_ESCAPE);
            } else {
                const size_t nl = answer.find('\n');
                for (char c : answer.substr(0, nl)) typing.push_back(KeyOf(c));
                typing.push_back(0x0F09);  // Tab: the password field
                typing.push_back(0);       // marks where the password begins
                for (char c : answer.substr(nl + 1)) typing.push_back(KeyOf(RdvMasked::Mask(c)));
                typing.push_back(cancel ? JS_TEST_ESCAPE : JS_TEST_ENTER);
            }
        }
        if (typing.empty()) return 0;
        if (typing.front() == 0) {
            // The password's keys go once the password field has the focus.
            if (VuQueryFocus(VU_HWND_DESKTOP) != VuWindowFromId(top, 7)) return 0;
            typing.erase(typing.begin());
        }
        for (int n = 0; n < 8 && !typing.empty() && typing.front() != 0; ++n) {
            JsTestTypeKey(typing.front());
            typing.erase(typing.begin());
        }
        return 0;
    }
};

// Runs the steps on a page view of their own five times, as NavHeapSettles
// does, with the viewer's fixture or one built on it.
template <class Fixture>
inline bool RdvHeapSettlesOn(void (*steps)(Fixture&)) {
    return NavHeapSettlesOn<Fixture>(steps);
}
// The same with the viewer's fixture itself.
inline bool RdvHeapSettles(void (*steps)(RdvTest&)) { return RdvHeapSettlesOn<RdvTest>(steps); }
