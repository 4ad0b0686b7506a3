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
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "br_msg.h"
#include "doc_nav_fixture.h"
#include "doc_rdv.h"
#include "js_test_box.h"
#include "rdv.h"
#include "vu_core_internal.h"
#include "vu_focus.h"
#include "vu_keyboard.h"

// A secret kept masked, so that the test's own copy is never its text.
struct RdvMasked {
    std::string masked;
    static char Mask(char c) { return (char)(c ^ 0x5A); }
    RdvMasked& operator=(const char* text) {
        masked.clear();
        for (; *text; ++text) masked += Mask(*text);
        return *this;
    }
    RdvMasked& operator=(const std::string& text) { return *this = text.c_str(); }
    size_t size() const { return masked.size(); }
    char at(size_t i) const { return Mask(masked[i]); }
};

// What the host does on a viewer connection; a field left as it is takes
// the host's default. See rdv_host.py for each.
struct RdvScenario {
    std::vector<int> version = {2, 80};
    int width = 640, height = 480;
    std::string shortBytes;  // the short handshake's 3 bytes; empty: from the size
    bool login = false;
    std::string user;
    RdvMasked secret;           // goes to the host as hex
    std::string challenge;      // 4 bytes; empty: the host's own
    std::vector<int> answers;   // per attempt; empty: 0 when right, else 1
    bool answersGiven = false;  // answers used even when empty
    std::string proof = "right";
    std::string close;  // "", "accept", "version", "size", "flag", ...
    int partial = 0;
    std::vector<std::string> updates;  // batches of update commands (bytes)
    std::string mode = "request";      // or "once"
    bool repeat = false, closeAfter = false;
    bool closeOnDisconnect = true;
    std::string fileByte = std::string(1, '\1');
    bool fileRefuse = false;
    int fileClose = -1;  // -1: never

    static std::string Hex(const std::string& b) {
        static const char* d = "0123456789abcdef";
        std::string s;
        for (unsigned char c : b) {
            s += d[c >> 4];
            s += d[c & 15];
        }
        return s;
    }
    static std::string Quote(const std::string& t) {
        std::string s = "\"";
        for (unsigned char c : t) {
            char b[8];
            if (c == '"' || c == '\\' || c < 32 || c > 126) {
                snprintf(b, sizeof b, "\\u%04x", c);
                s += b;
            } else {
                s += (char)c;
            }
        }
        return s + "\"";
    }
    static std::string Ints(const std::vector<int>& v) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
        return s + "]";
    }
    std::string Json() const {
        std::string s = "{\"version\":" + Ints(version) + ",\"width\":" + std::to_string(width) +
                        ",\"height\":" + std::to_string(height);
        if (!shortBytes.empty()) s += ",\"short\":" + Quote(Hex(shortBytes));
        s += std::string(",\"login\":") + (login ? "true" : "false");
        s += ",\"user\":" + Quote(user) + ",\"secretHex\":\"";
        static const char* d = "0123456789abcdef";
        for (size_t i = 0; i < secret.size(); ++i) {
            s += d[(unsigned char)secret.at(i) >> 4];
            s += d[secret.at(i) & 15];
        }
        s += "\"";
        if (!challenge.empty()) s += ",\"challenge\":" + Quote(Hex(challenge));
        if (answersGiven || !answers.empty()) s += ",\"answers\":" + Ints(answers);
        s += ",\"proof\":" + Quote(proof);
        if (!close.empty()) s += ",\"close\":" + Quote(close);
        s += ",\"partial\":" + std::to_string(partial) + ",\"updates\":[";
        for (size_t i = 0; i < updates.size(); ++i) s += (i ? "," : "") + Quote(Hex(updates[i]));
        s += "],\"mode\":" + Quote(mode) + ",\"repeat\":" + (repeat ? "true" : "false") +
             ",\"closeAfter\":" + (closeAfter ? "true" : "false") +
             ",\"closeOnDisconnect\":" + (closeOnDisconnect ? "true" : "false") +
             ",\"fileByte\":" + Quote(Hex(fileByte)) +
             ",\"fileRefuse\":" + (fileRefuse ? "true" : "false");
        if (fileClose >= 0) s += ",\"fileClose\":" + std::to_string(fileClose);
        return s + "}";
    }
};

// What the host received on one connection.
struct RdvRecord {
    bool ok = false;  // the condition waited for was met
    int count = 0;    // connections of the kind so far
    std::vector<std::string> events;
    std::string raw;  // every byte received
    bool closed = false;
    int sent = 0;  // update batches sent
};

// The host process and its control connection.
struct RdvHost {
    pid_t pid = -1;
    std::vector<int> ports;  // N, the web server's port, the control port
    int fd = -1;
    std::string address;  // "127.0.0.N"
    int webPort = 0;
    std::string dir;  // the web server's folder
    std::string in;   // answer bytes read ahead

    // Started with the scenarios file when given (for the runs of the
    // whole program and the benchmark); false when it did not start.
    bool Start(const std::string& scenarios = "") {
        if (pid > 0) return fd >= 0;
        dir = PcTestTempDir("brrdv");
        if (dir.empty()) return false;
        TestDirsRemovedAtEnd::dirs.push_back(dir);
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            const char* script = NIMBRO_RDV_DATA "/rdv_host.py";
            execl("/usr/bin/python3", "python3", script, dir.c_str(),
                  scenarios.empty() ? (char*)nullptr : scenarios.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        FILE* f = fdopen(fds[0], "r");
        int n = 0, web = 0, control = 0;
        const bool read = f && fscanf(f, "%d %d %d", &n, &web, &control) == 3;
        if (f) fclose(f);
        if (!read) return false;
        ports = {n, web, control};
        address = "127.0.0." + std::to_string(n);
        webPort = web;
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)control);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, (sockaddr*)&a, sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
        return fd >= 0;
    }
    void Stop() {
        if (fd >= 0) close(fd);
        fd = -1;
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    // One request, its answer line.
    std::string Ask(const std::string& json) {
        const std::string line = json + "\n";
        if (fd < 0 || write(fd, line.data(), line.size()) != (ssize_t)line.size()) return "";
        for (;;) {
            const size_t nl = in.find('\n');
            if (nl != std::string::npos) {
                std::string out = in.substr(0, nl);
                in.erase(0, nl + 1);
                return out;
            }
            char b[65536];
            const ssize_t n = read(fd, b, sizeof b);
            if (n <= 0) return "";
            in.append(b, (size_t)n);
        }
    }
    void Reset() { Ask("{\"op\":\"reset\"}"); }
    void Scenarios(const std::vector<RdvScenario>& list) {
        std::string s = "{\"op\":\"scenario\",\"list\":[";
        for (size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + list[i].Json();
        Ask(s + "]}");
    }
    // Waits (at most the timeout) until connection n of the kind ("viewer"
    // or "file") has the events, is closed when asked, has sent the
    // batches; its record either way.
    RdvRecord Wait(int n, int events = 0, bool closed = false, int sent = 0,
                   const char* kind = "viewer", double timeout = 10) {
        char req[200];
        snprintf(req, sizeof req,
                 "{\"op\":\"wait\",\"kind\":\"%s\",\"conn\":%d,\"events\":%d,\"closed\":%s,"
                 "\"sent\":%d,\"timeout\":%g}",
                 kind, n, events, closed ? "true" : "false", sent, timeout);
        return Parse(Ask(req));
    }
    // The host sends the bytes on viewer connection n after what it queued.
    void Send(int n, const std::string& bytes) {
        Ask("{\"op\":\"send\",\"conn\":" + std::to_string(n) + ",\"hex\":\"" +
            RdvScenario::Hex(bytes) + "\"}");
    }
    // The host ends connection n.
    void Close(int n, const char* kind = "viewer") {
        Ask(std::string("{\"op\":\"close\",\"kind\":\"") + kind +
            "\",\"conn\":" + std::to_string(n) + "}");
    }

    // The answer of a wait, as rdv_host.py writes it (json.dumps).
    static RdvRecord Parse(const std::string& s) {
        RdvRecord r;
        auto value = [&](const char* key) -> size_t {
            const size_t at = s.find(std::string("\"") + key + "\": ");
            return at == std::string::npos ? at : at + strlen(key) + 4;
        };
        size_t at;
        if ((at = value("ok")) != std::string::npos) r.ok = s.compare(at, 4, "true") == 0;
        if ((at = value("closed")) != std::string::npos) r.closed = s.compare(at, 4, "true") == 0;
        if ((at = value("count")) != std::string::npos) r.count = atoi(s.c_str() + at);
        if ((at = value("sent")) != std::string::npos) r.sent = atoi(s.c_str() + at);
        if ((at = value("raw")) != std::string::npos)
            for (size_t i = at + 1; i + 1 < s.size() && s[i] != '"'; i += 2)
                r.raw += (char)strtol(s.substr(i, 2).c_str(), nullptr, 16);
        if ((at = value("events")) != std::string::npos) {
            size_t i = at + 1;  // past '['
            while (i < s.size() && s[i] != ']') {
                if (s[i] != '"') {
                    ++i;
                    continue;
                }
                std::string e;
                for (++i; i < s.size() && s[i] != '"'; ++i) {
                    if (s[i] == '\\' && s[i + 1] == 'u') {
                        e += (char)strtol(s.substr(i + 2, 4).c_str(), nullptr, 16);
                        i += 5;
                    } else if (s[i] == '\\') {
                        e += s[++i];
                    } else {
                        e += s[i];
                    }
                }
                r.events.push_back(e);
                ++i;
            }
        }
        return r;
    }
};

// Whether an anonymous writable mapping of the process (the heap, the PC's
// memory) holds the bytes anywhere, freed blocks included. Give the bytes
// from a literal: a copy on the heap would be found.
inline bool RdvMemoryHolds(const char* bytes, size_t length) {
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) return false;
    bool found = false;
    char line[512];
    while (!found && fgets(line, sizeof line, maps)) {
        unsigned long from, to;
        char perms[8] = "", path[256] = "";
        if (sscanf(line, "%lx-%lx %7s %*s %*s %*s %255s", &from, &to, perms, path) < 3) continue;
        if (perms[0] != 'r' || perms[1] != 'w') continue;
        if (path[0] && strcmp(path, "[heap]") != 0) continue;
        found = memmem((const void*)from, to - from, bytes, length) != nullptr;
    }
    fclose(maps);
    return found;
}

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
    enum : uint32_t { kHookTimer = 96 };

    static void SetUpTestSuite() {
        NavTest::SetUpTestSuite();
        ASSERT_TRUE(host.Start()) << "the remote host did not start";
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
    // Connection n's record now, or once it has the events.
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
    // Whether the viewer's timers 700-702 run on the frame's page window.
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
