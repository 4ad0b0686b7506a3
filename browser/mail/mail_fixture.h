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
#include "mail_test_host.h"
#include "br_msg.h"
#include "mail.h"
#include "pc/pctest.h"
#include "vu_keyboard.h"
#include "vu_profile.h"

// The POP3 servers of testdata/pop3_server.py, one per mode (in its order),
// serving the messages of a folder: started on a test's first use, for the
// rest of the program. A test puts its messages with Pop3Put, points the
// pop3server setting at a mode with UsePop3, and reads the command lines a
// mode's server received with Pop3Log.
enum MailPop3Mode {
    POP3_NORMAL,
    POP3_NOTOP,
    POP3_NOUSER,
    POP3_NOPASS,
    POP3_NOSTAT,
    POP3_NOGREET,
    POP3_SLOW,
    POP3_ENDLESS,
    POP3_SILENT,
    POP3_NOEND,
    POP3_DROP,
    POP3_MANY,
    POP3_MODES
};
inline const char* const kMailPop3Modes[POP3_MODES] = {"normal", "notop",   "nouser", "nopass",
                                                       "nostat", "nogreet", "slow",   "endless",
                                                       "silent", "noend",   "drop",   "many"};

struct MailPop3Servers {
    static inline MailPythonServer* server = nullptr;
    static inline std::string root;  // root/box: the messages; root/log: the commands
    // Started when not yet; the box emptied and the logs cleared.
    static bool Start() {
        if (!server) {
            root = PcTestTempDir("brpop3");
            if (root.empty()) return false;
            TestDirsRemovedAtEnd::dirs.push_back(root);
            MailHostMakeDir(root + "/box");
            MailHostMakeDir(root + "/log");
            server = new MailPythonServer("pop3_server.py", {root + "/box", root + "/log"});
        }
        if (server->ports.size() != POP3_MODES) return false;
        MailHostRemoveFiles(root + "/box");
        MailHostRemoveFiles(root + "/log", root + "/many");
        return true;
    }
    static void Stop() {
        delete server;
        server = nullptr;
    }
    // "127.0.0.1:PORT" of a mode.
    static std::string Address(int mode) {
        return "127.0.0.1:" + std::to_string(server ? server->ports[mode] : 0);
    }
    // Message n (from 1) of the box, as the server will send it (before
    // stuffing).
    static void Put(int n, const std::string& text) {
        char name[16];
        snprintf(name, sizeof name, "/box/%05d", n);
        PcTestWriteFile(root + name, text);
    }
    static bool Has(int n) {
        char name[16];
        snprintf(name, sizeof name, "/box/%05d", n);
        return MailHostExists(root + name);
    }
    // The generated messages of the mode "many".
    static void Many(int count, int size) {
        PcTestWriteFile(root + "/many", std::to_string(count) + " " + std::to_string(size));
    }
    // The command lines a mode's server received, as Python's repr, one a line.
    static std::string Log(int mode) {
        return PcTestReadFile(root + "/log/" + kMailPop3Modes[mode] + ".log");
    }
};

// The SMTP servers of testdata/smtp_sink.py, one per mode (in its order),
// recording what they receive in a folder: started on a test's first use,
// for the rest of the program. A test points the smtpserver setting at a
// mode with UseSmtp and reads what the mode's server received with
// SmtpRaw (every byte), SmtpEnvelope and SmtpData (the nth message taken).
enum MailSmtpMode {
    SMTP_ACCEPT,
    SMTP_RCPT,  // 550 to a recipient beginning with "refuse"
    SMTP_FINAL,
    SMTP_DATA,
    SMTP_GREETING,
    SMTP_SLOW,
    SMTP_ENDLESS,
    SMTP_DROP,
    SMTP_MUTE,
    SMTP_STALL,
    SMTP_LINES,  // replies of several lines
    SMTP_MODES
};
inline const char* const kMailSmtpModes[SMTP_MODES] = {"accept",   "rcpt",  "final",   "data",
                                                       "greeting", "slow",  "endless", "drop",
                                                       "mute",     "stall", "lines"};

struct MailSmtpSink {
    static inline MailPythonServer* server = nullptr;
    static inline std::string root;  // what the servers received
    // Started when not yet; what they received before is forgotten.
    static bool Start() {
        if (!server) {
            root = PcTestTempDir("brsmtp");
            if (root.empty()) return false;
            TestDirsRemovedAtEnd::dirs.push_back(root);
            server = new MailPythonServer("smtp_sink.py", {root});
        }
        if (server->ports.size() != SMTP_MODES) return false;
        MailHostRemoveFiles(root);
        return true;
    }
    static void Stop() {
        delete server;
        server = nullptr;
    }
    static std::string Address(int mode) {
        return "127.0.0.1:" + std::to_string(server ? server->ports[mode] : 0);
    }
    // Every byte the mode's server received, connections one after another.
    static std::string Raw(int mode) {
        return PcTestReadFile(root + "/" + kMailSmtpModes[mode] + ".raw");
    }
    // Of the nth message the mode's server took (from 1): "helo NAME\n",
    // "from ADDR\n" and a "rcpt ADDR\n" line each; and its data, the dots
    // of stuffed lines removed, up to the terminating line (the CR LF before
    // it kept). "" for none.
    static std::string Envelope(int mode, int n) { return Taken(mode, n, ".env"); }
    static std::string Data(int mode, int n) { return Taken(mode, n, ".data"); }
    static std::string Taken(int mode, int n, const char* what) {
        return PcTestReadFile(root + "/" + kMailSmtpModes[mode] + "-" + std::to_string(n) + what);
    }
};

// How many more files the PC's DOS would open now.
inline int MailFreeHandles() {
    std::vector<DOS_FILE*> open;
    while (open.size() < 200) {
        DOS_FILE* f = dos_fopen("C:\\MAIL\\HANDLES.TMP", "wb");
        if (!f) break;
        open.push_back(f);
    }
    for (DOS_FILE* f : open) dos_fclose(f);
    dos_remove("C:\\MAIL\\HANDLES.TMP");
    return (int)open.size();
}

struct MailTest : NavTest {
    // The keys the next message boxes are answered with, in turn (Enter
    // when none is queued), and the texts of the boxes answered.
    static inline std::deque<uint16_t> answers;
    static inline std::vector<std::string> boxes, titles;
    static inline VuHandle answered = 0;
    enum : uint32_t { kBoxTimer = 97 };
    // An answer of two keys, Tab then Enter: OK of a box whose default
    // is Cancel (the replace question of the file dialog).
    enum : uint16_t { kTabEnter = 0xFFFF };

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
        if (savedProfile) {
            g_vuUserProfile->changed = 0;
            VuCloseProfile(g_vuUserProfile);
            g_vuUserProfile = savedProfile;
            savedProfile = nullptr;
        }
        VuStopTimer(v.s.anchor, v.client, kBoxTimer);
        VuReleaseHook(v.s.anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
        MailResetIndex();
        BrFreeDialogModule();
        BrFreeMessageTable();
        NavTest::TearDown();
    }
    // The code page the client sees (VuQueryCodePage) for the rest of the
    // test: 850 or 932. The page view keeps the fonts it started with.
    ProfileHandle* savedProfile = nullptr;
    void UseCodePage(int cp) {
        const std::string panel = "[VU_ControlPanel]\r\nCodePage=" + std::to_string(cp) + "\r\n";
        ProfileHandle* p = VuProfileFromText("MVU.INI", panel.data(), (uint32_t)panel.size());
        ASSERT_NE(p, nullptr);
        if (savedProfile) {
            g_vuUserProfile->changed = 0;
            VuCloseProfile(g_vuUserProfile);
        } else {
            savedProfile = g_vuUserProfile;
        }
        g_vuUserProfile = p;
    }
    static void TearDownTestSuite() {
        MailPop3Servers::Stop();
        MailSmtpSink::Stop();
        NavTest::TearDownTestSuite();
    }
    // The POP3 servers started (their box empty), the pop3server setting
    // naming a mode's.
    static void UsePop3(int mode = POP3_NORMAL) {
        ASSERT_TRUE(MailPop3Servers::Start()) << "the POP3 servers did not start";
        Set(g_Settings.pop3server, MailPop3Servers::Address(mode).c_str());
    }
    // The pop3server setting pointed at another mode, the box kept.
    static void Pop3Mode(int mode) {
        Set(g_Settings.pop3server, MailPop3Servers::Address(mode).c_str());
    }

    // The SMTP sink started (nothing received yet), the smtpserver setting
    // naming a mode's.
    static void UseSmtp(int mode = SMTP_ACCEPT) {
        ASSERT_TRUE(MailSmtpSink::Start()) << "the SMTP sink did not start";
        Set(g_Settings.smtpserver, MailSmtpSink::Address(mode).c_str());
    }
    // The smtpserver setting pointed at another mode, what was received kept.
    static void SmtpMode(int mode) {
        Set(g_Settings.smtpserver, MailSmtpSink::Address(mode).c_str());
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
    // Read through the PC: the files DOS makes have upper-case host names.
    static std::string ReadSlot(const std::string& box, int slot) {
        char path[32];
        snprintf(path, sizeof path, "C:\\MAIL\\%s%04d.txt", box.c_str(), slot);
        return ReadDosFile(path);
    }
    // A file's bytes read through the PC; "" when it cannot be opened.
    static std::string ReadDosFile(const char* path) {
        std::string s;
        if (DOS_FILE* f = dos_fopen(path, "rb")) {
            char b[4096];
            size_t n;
            while ((n = dos_fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
            dos_fclose(f);
        }
        return s;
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
        if (key == kTabEnter) {
            JsTestAnswerBox(top, 0x0F09);
            JsTestTypeKey(JS_TEST_ENTER);
        } else {
            JsTestAnswerBox(top, key);
        }
        return 0;
    }
};
