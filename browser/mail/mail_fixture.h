// Test support for the mail client: the page view of the navigation tests
// (a test PC whose network stub answers in the test process, a web server
// on loopback) with the mail client installed as the browser installs it,
// a mail folder C:\MAIL on the PC's drive C, the mail settings, and the
// message boxes answered from an input hook with the keys a test queues.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "doc_mail.h"
#include "doc_nav_fixture.h"
#include "js_test_box.h"
#include "br_msg.h"
#include "mail.h"
#include "pc/pctest.h"
#include "vu_keyboard.h"

struct MailTest : NavTest {
    // The keys the next message boxes are answered with, in turn (Enter
    // when none is queued), and the texts of the boxes answered.
    static inline std::deque<uint16_t> answers;
    static inline std::vector<std::string> boxes, titles;
    static inline VuHandle answered = 0;
    enum : uint32_t { kBoxTimer = 97 };

    void SetUp() override {
        NavTest::SetUp();
        if (HasFatalFailure()) return;
        MailInstall();
        g_Settings.mailfolder = PageHeapText("C:\\MAIL");
        g_Settings.maxmail = 100;
        g_Settings.mailaddress = PageHeapText("user@nimbro.test");
        g_Settings.smtpserver = PageHeapText("");
        g_Settings.pop3server = PageHeapText("");
        g_Settings.pop3userid = PageHeapText("user");
        g_Settings.pop3passwd = PageHeapText("secret");
        g_Settings.domainname = PageHeapText("nimbro.test");
        g_Settings.appName = PageHeapText("Nimbro");
        g_Settings.appVersion = PageHeapText("4.00");
        ASSERT_EQ(dos_mkdir("C:\\MAIL"), 0);
        // The pages' templates and texts, and the dialogs.
        ASSERT_EQ(BrLoadMessageTable(), 1);
        ASSERT_EQ(BrLoadDialogModule(), 1);
        answers.clear();
        boxes.clear();
        titles.clear();
        answered = 0;
        // A box waits in its own message loop: the timer keeps the input
        // hook called while it is up.
        VuSetHook(v.s.anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
        VuStartTimer(v.s.anchor, v.client, kBoxTimer, 20);
    }
    void TearDown() override {
        VuStopTimer(v.s.anchor, v.client, kBoxTimer);
        VuReleaseHook(v.s.anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
        MailResetIndex();
        BrFreeDialogModule();
        BrFreeMessageTable();
        NavTest::TearDown();
    }
    // Text n of the message table.
    static std::string Message(uint32_t n) {
        const char* t = BrGetMessageText(n);
        return t ? t : "";
    }

    // A setting's text replaced (the page view frees the settings' texts).
    static void Set(char*& setting, const char* text) {
        VuFree(setting);
        setting = PageHeapText(text);
    }
    // The host folder of C:\MAIL.
    static std::string Folder() { return std::string(PcTestDrivePath(2)) + "/MAIL"; }
    // The host path of a slot's file of a box ("mail" or "send").
    static std::string SlotFile(const std::string& box, int slot) {
        char name[16];
        snprintf(name, sizeof name, "%s%04d.txt", box.c_str(), slot);
        return Folder() + "/" + name;
    }
    static void WriteSlot(const std::string& box, int slot, const std::string& text) {
        PcTestWriteFile(SlotFile(box, slot), text);
    }
    static std::string ReadSlot(const std::string& box, int slot) {
        return PcTestReadFile(SlotFile(box, slot));
    }
    static bool SlotExists(const std::string& box, int slot) {
        char path[32];
        snprintf(path, sizeof path, "C:\\MAIL\\%s%04d.txt", box.c_str(), slot);
        DOS_FILE* f = dos_fopen(path, "rb");
        if (f) dos_fclose(f);
        return f != nullptr;
    }
    // The page a mail: or mailto: URL gives, as its handler answers it (the
    // scheme table's row, as the load manager calls it); "" for none. The
    // load status is left as the handler set it.
    static std::string PageOf(const std::string& url, Frame* frame = nullptr) {
        const UrlSchemeRow* row = BrFindScheme(url.c_str());
        if (!row || !row->handler) return "";
        g_LoadStatus = LS_LOADING;
        ResponseRec* r = row->handler(frame ? frame : g_TopFrame, url.c_str());
        if (!r) return "";
        std::string text = r->body ? r->body : r->data ? r->data : "";
        BrFreePageBuffer(r);
        return text;
    }

    static int32_t BoxHook(AnchorBlock*, MessageRec*, uint32_t) {
        const VuHandle top = JsTestBoxToAnswer(answered);
        if (!top) return 0;
        char text[600] = "";
        VuQueryWindowText(VuWindowFromId(top, 9906), sizeof text, text);
        boxes.push_back(text);
        VuQueryWindowText(top, sizeof text, text);
        titles.push_back(text);
        answered = top;
        uint16_t key = JS_TEST_ENTER;
        if (!answers.empty()) {
            key = answers.front();
            answers.pop_front();
        }
        JsTestAnswerBox(top, key);
        return 0;
    }
};
