// Connecting a viewer page to the remote host: every way the handshake and
// the login can go, as the host of testdata/ sees them and as the page
// shows them; what the connection takes while it runs and gives back when
// it ends; and the secret, which nothing may keep.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doc_load.h"
#include "gfx_bitmap.h"
#include "rdv_fixture.h"
#include "pc/dosrt.h"
#include "vu_dos.h"
#include "vu_frame.h"
#include "vu_services.h"

const int g_StubDialUp = 0;

namespace {

using ViewerConnect = RdvTest;

// The texts of the page's text runs, joined by blanks.
std::string PageText(Frame* f = g_TopFrame) {
    std::string out;
    for (LayoutElement* e = f ? f->elements : nullptr; e; e = e->next)
        if (LeIsText(e) && ((TextElement*)e)->text) {
            if (!out.empty()) out += " ";
            out += ((TextElement*)e)->text;
        }
    return out;
}

// The page's viewer element, also when the frame has let go of it.
ViewerElement* AnyViewer(Frame* f = g_TopFrame) {
    for (LayoutElement* e = f ? f->elements : nullptr; e; e = e->next)
        if (LeKind(e) == LEK_VIEWER) return (ViewerElement*)e;
    return nullptr;
}

// A wait of the viewer that goes on past 50 polls (five seconds) waits for
// something the host will never send: it is given up, and the test fails.
int g_polls = 0;
bool g_gaveUp = false;
int Patient(int code) {
    g_polls = code == PC_RECEIVING ? g_polls + 1 : 0;
    if (g_polls > 50) {
        g_gaveUp = true;
        return 0;
    }
    return NavRecordProgress(code);
}

struct Answer {
    const char *user, *password;  // null password: Esc
};

enum Outcome { kConnected, kFailed, kRefused };

struct HandshakeCase {
    const char* name;
    bool shortHandshake;
    std::vector<int> version;
    bool login;
    const char* close;
    int partial;
    const char* proof;
    std::vector<int> answers;  // per attempt; empty: the host's own judgement
    std::vector<Answer> logins;
    Outcome outcome;
    std::vector<std::string> events;  // the host's record up to the update request or the close
    int width, height;
};

const char* const kUser = "tanaka";
const char* const kSecret = "kawa-42";

TEST_F(ViewerConnect, EveryWayOfTheHandshakeAndTheLogin) {
    const Answer right = {kUser, kSecret}, wrong = {kUser, "kawa-24"};
    const std::vector<std::string> offered = {"offer 2 80"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> e = offered;
        e.insert(e.end(), more.begin(), more.end());
        return e;
    };
    const std::string ok = std::string("login user=") + kUser + " ok";
    const std::string bad = std::string("login user=") + kUser + " bad";
    std::vector<Answer> tenWrong(10, wrong);
    std::vector<std::string> tenBad = with(std::vector<std::string>(10, bad));
    tenBad.push_back("closed");
    const HandshakeCase cases[] = {
        {"normal",
         false,
         {2, 80},
         false,
         "",
         0,
         "right",
         {},
         {},
         kConnected,
         with({"update"}),
         640,
         480},
        // 0x20, 0x58, 0x32: 2 x 256 + 0x20 wide, 3 x 256 + 0x58 high.
        {"short",
         true,
         {2, 80},
         false,
         "",
         0,
         "right",
         {},
         {},
         kConnected,
         {"offer 0", "update"},
         544,
         856},
        {"version refused",
         false,
         {2, 81},
         false,
         "",
         0,
         "right",
         {},
         {},
         kRefused,
         with({"disconnect", "closed"}),
         0,
         0},
        {"version answer cut",
         false,
         {2, 80},
         false,
         "version",
         1,
         "right",
         {},
         {},
         kRefused,
         with({"closed"}),
         0,
         0},
        {"closed at once",
         false,
         {2, 80},
         false,
         "accept",
         0,
         "right",
         {},
         {},
         kRefused,
         {"closed"},
         0,
         0},
        {"closed in the size",
         false,
         {2, 80},
         false,
         "size",
         3,
         "right",
         {},
         {},
         kFailed,
         with({"closed"}),
         0,
         0},
        {"closed before the flag",
         false,
         {2, 80},
         false,
         "flag",
         0,
         "right",
         {},
         {},
         kFailed,
         with({"closed"}),
         0,
         0},
        {"closed in the short size",
         true,
         {2, 80},
         false,
         "size",
         2,
         "right",
         {},
         {},
         kFailed,
         {"offer 0", "closed"},
         0,
         0},
        {"closed in the challenge",
         false,
         {2, 80},
         true,
         "challenge",
         3,
         "right",
         {},
         {},
         kFailed,
         with({"closed"}),
         0,
         0},
        {"closed before the answer",
         false,
         {2, 80},
         true,
         "answer",
         0,
         "right",
         {},
         {right},
         kFailed,
         with({ok, "closed"}),
         0,
         0},
        {"closed in the proof",
         false,
         {2, 80},
         true,
         "proof",
         15,
         "right",
         {},
         {right},
         kFailed,
         with({ok, "closed"}),
         0,
         0},
        {"login accepted",
         false,
         {2, 80},
         true,
         "",
         0,
         "right",
         {},
         {right},
         kConnected,
         with({ok, "update"}),
         640,
         480},
        {"refused, then accepted",
         false,
         {2, 80},
         true,
         "",
         0,
         "right",
         {},
         {wrong, right},
         kConnected,
         with({bad, ok, "update"}),
         640,
         480},
        {"ten refusals", false, {2, 80}, true, "", 0, "right", {}, tenWrong, kFailed, tenBad, 0, 0},
        {"a failure answer",
         false,
         {2, 80},
         true,
         "",
         0,
         "right",
         {2},
         {right},
         kFailed,
         with({ok, "closed"}),
         0,
         0},
        {"login cancelled",
         false,
         {2, 80},
         true,
         "",
         0,
         "right",
         {},
         {{kUser, nullptr}},
         kFailed,
         with({"closed"}),
         0,
         0},
        {"wrong proof",
         false,
         {2, 80},
         true,
         "",
         0,
         "wrong",
         {},
         {right},
         kFailed,
         with({ok, "closed"}),
         0,
         0},
        {"short proof",
         false,
         {2, 80},
         true,
         "",
         0,
         "short",
         {},
         {right},
         kFailed,
         with({ok, "closed"}),
         0,
         0},
        {"no proof",
         false,
         {2, 80},
         true,
         "",
         0,
         "none",
         {},
         {right},
         kFailed,
         with({ok, "closed"}),
         0,
         0},
    };
    g_ProgressCallback = Patient;
    const int sockets = RdvOpenSockets();
    int n = 0;
    for (const HandshakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_gaveUp = false;
        g_polls = 0;
        g_Settings.qrraversion2 = c.shortHandshake;
        RdvScenario s;
        s.version = c.version;
        if (c.shortHandshake) s.shortBytes = "\x20\x58\x32";
        s.login = c.login;
        s.user = kUser;
        s.secret = kSecret;
        s.close = c.close;
        s.partial = c.partial;
        s.proof = c.proof;
        s.answers = c.answers;
        Scenario(s);
        for (const Answer& l : c.logins)
            l.password ? RdvTest::Login(l.user, l.password) : CancelLogin();
        const int dialogs = loginDialogs;
        Navigate(ViewerPage());
        ++n;
        EXPECT_FALSE(g_gaveUp) << "the viewer waited for what never came";
        EXPECT_EQ(loginDialogs - dialogs, (int)c.logins.size());
        EXPECT_EQ(DocViewerActive(g_TopFrame), c.outcome == kConnected);
        ViewerElement* v = AnyViewer();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ((int)v->width, c.width);  // fields of packed records: copied
        EXPECT_EQ((int)v->height, c.height);
        const std::string text = PageText();
        EXPECT_EQ(text.find(Message(RDV_MSG_FAILED)) != std::string::npos, c.outcome == kFailed)
            << text;
        EXPECT_EQ(text.find(Message(RDV_MSG_VERSION)) != std::string::npos, c.outcome == kRefused)
            << text;
        if (c.outcome == kConnected) {
            EXPECT_EQ((int)v->screenWidth, c.width);
            EXPECT_EQ((int)v->screenHeight, c.height);
            EXPECT_EQ(ViewerTimers(), 2);
            // Timer 700 runs on the PC's real clock: more requests may follow.
            RdvRecord r = WaitEvents(n, (int)c.events.size());
            r.events.resize(std::min(r.events.size(), c.events.size()));
            EXPECT_EQ(r.events, c.events);
            RdvDisconnect(g_TopFrame, 0);
        } else {
            // Nothing of the connection stays.
            EXPECT_EQ((int)v->connection, -1);
            EXPECT_TRUE(v->frameBuffer == nullptr);
            EXPECT_TRUE(v->header == nullptr);
            EXPECT_TRUE(v->bitmap == nullptr);
            EXPECT_EQ(ViewerTimers(), 0);
            const RdvRecord r = WaitClosed(n);
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.events, c.events);
        }
        EXPECT_TRUE(boxes.empty());
        boxes.clear();
        EXPECT_EQ(RdvOpenSockets(), sockets);  // the viewer's closed, whatever the way out
    }
}

// The user name and the secret are sent as their first 16 bytes: the host,
// which cuts its own copies so, accepts the digest.
TEST_F(ViewerConnect, UserAndSecretOfTwentyCharactersAreCutTo16) {
    RdvScenario s;
    s.login = true;
    s.user = "abcdefghijklmnopqrst";
    s.secret = "ABCDEFGHIJKLMNOPQRST";
    Scenario(s);
    RdvTest::Login("abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST");
    Navigate(ViewerPage());
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
    RdvRecord r = WaitEvents(1, 3);
    r.events.resize(3);
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"offer 2 80", "login user=abcdefghijklmnop ok", "update"}));
    EXPECT_EQ(r.raw.substr(2, 16), "abcdefghijklmnop");
}

// qrraforcehost names the host the viewer connects to, whatever host the
// page came from: a page of the test's web server (127.0.0.1, where no
// remote host listens) reaches the remote host only through it.
TEST_F(ViewerConnect, TheForcedHostIsConnectedInsteadOfThePagesHost) {
    Page("keyCoral.html", "<html><body>" + Applet() + "</body></html>");
    Navigate(Url("keyCoral.html"));
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_NE(PageText().find(Message(RDV_MSG_FAILED)), std::string::npos);
    EXPECT_EQ(Record(1).count, 0);

    VuFree(g_Settings.qrraforcehost);
    g_Settings.qrraforcehost = PageHeapText(host.address.c_str());
    Navigate(Url("keyCoral.html"));
    EXPECT_TRUE(DocViewerActive(g_TopFrame));
    ViewerElement* v = Viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->host, "127.0.0.1");
    RdvRecord r = WaitEvents(1, 2);
    r.events.resize(2);
    EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "update"}));
}

// The update commands reach coordinates of 12 bits: a screen of 4096 pixels
// a side is the largest a host can draw; a larger one is refused at the
// set-up (the host is told so with the disconnect command) and takes no
// memory.
TEST_F(ViewerConnect, AScreenLargerThanTheCommandsReachIsRefused) {
    struct Size {
        int width, height;
        bool connected;
    };
    const Size sizes[] = {{4096, 2, true},  {2, 4096, true},       {4097, 2, false},
                          {2, 4097, false}, {65535, 65535, false}, {0, 480, false},
                          {640, 0, false}};
    int n = 0;
    for (const Size& z : sizes) {
        SCOPED_TRACE(std::to_string(z.width) + " x " + std::to_string(z.height));
        RdvScenario s;
        s.width = z.width;
        s.height = z.height;
        Scenario(s);
        Navigate(ViewerPage());
        ++n;
        EXPECT_EQ(DocViewerActive(g_TopFrame), z.connected);
        ViewerElement* v = AnyViewer();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->frameBuffer != nullptr, z.connected);
        EXPECT_EQ(PageText().find(Message(RDV_MSG_FAILED)) != std::string::npos, !z.connected);
        if (z.connected) {
            RdvDisconnect(g_TopFrame, 0);
        } else {
            const RdvRecord r = WaitClosed(n);
            EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "disconnect", "closed"}));
        }
    }
}

// Frame-buffer rows are padded to 4 bytes: a column filled at the right
// edge of the screen stands at the right edge of every row of the bitmap.
TEST_F(ViewerConnect, RowsOf800And801PixelsAreStoredAs800And804Bytes) {
    EXPECT_EQ(RdvRowLength(800), 800u);
    EXPECT_EQ(RdvRowLength(801), 804u);
    int n = 0;
    for (int width : {800, 801}) {
        SCOPED_TRACE(width);
        RdvScenario s;
        s.width = width;
        s.height = 12;
        // Command 3: the rectangle (width - 1, 0), 1 x 12 in 4-bit colour 15
        // (palette index 255).
        const std::string fill = {
            (char)0xF3, (char)((width - 1) & 0xFF), 0, (char)((width - 1) >> 8), 1, 12, 0};
        s.updates = {fill};
        Scenario(s);
        Navigate(ViewerPage());
        ++n;
        ViewerElement* v = Viewer();
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        ASSERT_TRUE(Show(1, n));
        ASSERT_TRUE(v->bitmap != nullptr);
        // The bitmap's own rows, read back through the memory presentation space.
        const uint32_t row = (uint32_t)(width + 3) / 4 * 4;
        std::vector<uint8_t> bits(row * 12);
        struct {
            BmpInfoHeader h;
            uint8_t colours[1024];
        } info = {};
        info.h = {16, width, 12, 1, 8};
        BitmapRec* old = GfxSelectBitmap(g_PageView.memoryPs, v->bitmap);
        EXPECT_EQ(GfxQueryBitmapBits(g_PageView.memoryPs, 0, 12, bits.data(), &info.h), 12);
        GfxSelectBitmap(g_PageView.memoryPs, old);
        for (int y = 0; y < 12; ++y) {
            EXPECT_EQ(bits[y * row + width - 1], 255) << "row " << y;
            EXPECT_EQ(bits[y * row + width - 2], 0) << "row " << y;
        }
        RdvDisconnect(g_TopFrame, 0);
    }
}

// The accelerator tables of the message queue and of the main window are
// taken away while the viewer runs, so that every key reaches the remote
// desktop, and are given back, the same tables, when it ends.
TEST_F(ViewerConnect, TheAcceleratorTablesAreGoneWhileConnectedAndBackAfter) {
    AnchorBlock* anchor = g_PageView.anchor;
    // The queue's table: the window system's, loaded with the queue.
    void* queueTable = VuQueryAccelTable(anchor, 0);
    ASSERT_NE(queueTable, nullptr);
    // A main window with a table of its own, as the browser's has.
    const uint32_t flags = FRM_TITLE;
    VuHandle client = 0;
    const VuHandle main =
        VuCreateStdWindow(VU_HWND_DESKTOP, 0, &flags, VuClassName("PageTestClient"), "Main", 0,
                          nullptr, 500, &client);
    ASSERT_NE(main, 0u);
    void* mainTable = VuLoadAccelTable(anchor, g_vu.systemModule, 1);
    ASSERT_NE(mainTable, nullptr);
    ASSERT_EQ(VuSetAccelTable(anchor, mainTable, main), 1);
    ASSERT_EQ(VuQueryAccelTable(anchor, main), mainTable);
    g_BrMain.frame = main;

    Scenario(RdvScenario{});
    Page("plain.html", "<p>plain</p>");
    Page("plain2.html", "<p>plain 2</p>");
    Navigate(ViewerPage());
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(VuQueryAccelTable(anchor, 0), nullptr);
    EXPECT_EQ(VuQueryAccelTable(anchor, main), nullptr);
    // Navigating away ends the connection.
    Navigate(Url("plain.html"));
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(VuQueryAccelTable(anchor, 0), queueTable);
    EXPECT_EQ(VuQueryAccelTable(anchor, main), mainTable);
    // An ended viewer has nothing to give back: a second end leaves the
    // tables where they are.
    Navigate(Url("plain2.html"));
    EXPECT_EQ(VuQueryAccelTable(anchor, 0), queueTable);
    EXPECT_EQ(VuQueryAccelTable(anchor, main), mainTable);

    g_BrMain.frame = 0;
    VuSetAccelTable(anchor, nullptr, main);
    VuDestroyAccelTable(mainTable);
    VuDestroyWindow(main);
}

// The secret goes into the digests and nowhere else: once a login is over,
// accepted, refused or cancelled, no memory of the program holds it,
// neither the heap (freed blocks too, the dialog's fields among them), the
// PC's memory nor the stack the login ran on. Looked at as soon as the
// connection call returns (through the document engine's table of viewer
// calls, which the tag handler calls), and again after the page is there.
const char kTyped[] = "Tsuki-77&Hoshi-9";
bool HoldsTheTypedSecret() {
    // A freed block's first bytes are the allocator's: every piece of eight
    // is looked for.
    for (size_t at = 0; at + 8 < sizeof kTyped; ++at)
        if (RdvMemoryHolds(kTyped + at, 8, true)) return true;
    return false;
}

// The look has to come as the connection call returns: once the page load
// goes on, its calls take the same stack and blocks again and hide what was
// left there.
int g_heldAfterConnect = 0;
int32_t ConnectAndLook(Frame* frame) {
    const int32_t r = RdvConnect(frame);
    g_heldAfterConnect += HoldsTheTypedSecret();
    return r;
}

TEST_F(ViewerConnect, NoMemoryHoldsTheSecretAfterTheLogin) {
    g_heldAfterConnect = 0;
    g_DocRdv.connect = ConnectAndLook;
    RdvScenario s;
    s.login = true;
    s.user = kUser;
    s.secret = kTyped;
    RdvScenario refusing = s;
    refusing.answers = {1};  // the right secret refused once
    Scenarios({s, refusing, s, s});
    struct Path {
        const char* name;
        void (*answer)(void);
        bool connected;
    };
    const Path paths[] = {
        {"accepted", [] { RdvTest::Login(kUser, kTyped); }, true},
        {"refused, then cancelled",
         [] {
             RdvTest::Login(kUser, kTyped);
             LoginThenCancel(kUser, kTyped);
         },
         false},
        {"cancelled", [] { LoginThenCancel(kUser, kTyped); }, false},
        {"accepted after a cancel", [] { RdvTest::Login(kUser, kTyped); }, true},
    };
    int n = 0;
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        p.answer();
        Navigate(ViewerPage());
        ++n;
        EXPECT_EQ(DocViewerActive(g_TopFrame), p.connected);
        EXPECT_TRUE(logins.empty());  // every answer was typed
        EXPECT_FALSE(HoldsTheTypedSecret());
        RdvDisconnect(g_TopFrame, 0);
        EXPECT_TRUE(WaitClosed(n).ok);
    }
    EXPECT_EQ(loginDialogs, 5);
    EXPECT_EQ(g_heldAfterConnect, 0);
    RdvInstall();
}

// After the disconnect command the viewer waits for the host to close, and
// no longer: a host that closes at once ends the wait at once (on the PC's
// clock, far below the two seconds the viewer allows), and a host that
// never closes is left after those two seconds, its connection closed.
TEST_F(ViewerConnect, TheEndWaitsForTheHostToCloseAndNoLonger) {
    RdvScenario closing, lingering;
    lingering.closeOnDisconnect = false;
    Scenarios({closing, lingering});
    int n = 0;
    for (const RdvScenario* s : {&closing, &lingering}) {
        SCOPED_TRACE(s == &closing ? "closing" : "lingering");
        Navigate(ViewerPage());
        ++n;
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        const uint32_t start = BrLoadClock();
        EXPECT_EQ(RdvDisconnect(g_TopFrame, 0), 1);
        const uint32_t hundredths = BrLoadClock() - start;
        if (s == &closing) {
            EXPECT_LT(hundredths, 100u);
        } else {
            // The two seconds, and not much more.
            EXPECT_GE(hundredths, 190u);
            EXPECT_LE(hundredths, 400u);
        }
        const RdvRecord r = WaitClosed(n);
        EXPECT_TRUE(r.ok);
        ASSERT_GE(r.events.size(), 3u);
        EXPECT_EQ(r.events[0], "offer 2 80");
        EXPECT_EQ(r.events[r.events.size() - 2], "disconnect");
        EXPECT_EQ(r.events.back(), "closed");
        EXPECT_EQ((int)Viewer()->connection, -1);
        EXPECT_EQ(ViewerTimers(), 0);
    }
}

// A connection with a login leaves nothing behind, accepted or refused:
// the heap gives back every byte once the page is left, and no timer of the
// viewer runs.
TEST(ViewerConnectHeap, ALoginAcceptedOrRefusedGivesBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettles([](RdvTest& t) {
        RdvScenario s;
        s.login = true;
        s.user = kUser;
        s.secret = kSecret;
        s.width = 64;
        s.height = 48;
        s.updates = {std::string("\x53\x00\x00\x00\x40\x30\x00", 7)};  // the screen filled
        RdvScenario wrongProof = s;
        wrongProof.proof = "wrong";
        t.Scenarios({s, wrongProof});
        t.Page("away.html", "<p>away</p>");
        RdvTest::Login(kUser, kSecret);
        ASSERT_EQ(t.Navigate(t.ViewerPage()), LOAD_DONE);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        ASSERT_TRUE(t.Show(1));
        ASSERT_EQ(t.Navigate(t.Url("away.html")), LOAD_DONE);
        EXPECT_TRUE(t.WaitClosed(1).ok);
        RdvTest::Login(kUser, kSecret);
        ASSERT_EQ(t.Navigate(t.ViewerPage()), LOAD_DONE);
        EXPECT_FALSE(DocViewerActive(g_TopFrame));
        EXPECT_TRUE(t.WaitClosed(2).ok);
        EXPECT_EQ(t.ViewerTimers(), 0);
    }));
}

// A host that falls silent holds the viewer only as long as the user lets
// it: the wait asks the progress callback, and when it says stop the
// connection fails (text 148) with nothing left open.
int g_silentPolls = 0;
int GiveUpSoon(int code) {
    if (code == PC_RECEIVING && ++g_silentPolls > 5) return 0;
    return NavRecordProgress(code);
}

TEST_F(ViewerConnect, AHostThatFallsSilentIsGivenUpWhenTheUserStops) {
    const int sockets = RdvOpenSockets();
    RdvScenario s;
    s.version = {2};  // one byte of the answer, then nothing
    s.closeOnDisconnect = false;
    Scenario(s);
    g_silentPolls = 0;
    g_ProgressCallback = GiveUpSoon;
    Navigate(ViewerPage());
    g_ProgressCallback = NavRecordProgress;
    EXPECT_GT(g_silentPolls, 5);
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    EXPECT_NE(PageText().find(Message(RDV_MSG_FAILED)), std::string::npos);
    const RdvRecord r = WaitClosed(1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "closed"}));
    EXPECT_EQ(RdvOpenSockets(), sockets);
    EXPECT_EQ(ViewerTimers(), 0);
}

// The client's random part: the low bytes of four outputs of the generator
// (state x 1103515245 + 12345, bits 16 to 30) seeded with the PC's time in
// seconds when the user answered.
TEST_F(ViewerConnect, TheRandomPartComesFromTheGeneratorSeededWithTheTime) {
    RdvScenario s;
    s.login = true;
    s.user = kUser;
    s.secret = kSecret;
    Scenario(s);
    RdvTest::Login(kUser, kSecret);
    const uint32_t before = (uint32_t)dos_time(nullptr);
    Navigate(ViewerPage());
    const uint32_t after = (uint32_t)dos_time(nullptr);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    const RdvRecord r = WaitEvents(1, 2);
    // The offer (2 bytes), then user (16), digest (16), random (4).
    ASSERT_GE(r.raw.size(), 38u);
    const std::string random = r.raw.substr(34, 4);
    bool seen = false;
    for (uint32_t t = before; t <= after && !seen; ++t) {
        uint32_t state = t;
        std::string made;
        for (int i = 0; i < 4; ++i) {
            state = state * 1103515245u + 12345u;
            made += (char)((state >> 16) & 0x7FFF);
        }
        seen = made == random;
    }
    EXPECT_TRUE(seen) << RdvScenario::Hex(random) << " from no second of " << before << " to "
                      << after;
}

// The session's end takes the tables the viewer holds with it: they are
// destroyed, not given back to windows that are going, and their blocks
// come back (run after run the heap gives back every byte).
TEST(ViewerConnectHeap, TheSessionsEndDestroysTheTablesTheViewerHolds) {
    EXPECT_TRUE(RdvHeapSettles([](RdvTest& t) {
        AnchorBlock* anchor = g_PageView.anchor;
        ASSERT_NE(VuQueryAccelTable(anchor, 0), nullptr);
        const uint32_t flags = FRM_TITLE;
        VuHandle client = 0;
        const VuHandle main =
            VuCreateStdWindow(VU_HWND_DESKTOP, 0, &flags, VuClassName("PageTestClient"), "Main", 0,
                              nullptr, 500, &client);
        ASSERT_NE(main, 0u);
        ASSERT_EQ(VuSetAccelTable(anchor, VuLoadAccelTable(anchor, g_vu.systemModule, 1), main), 1);
        g_BrMain.frame = main;
        t.Scenario(RdvScenario{});
        ASSERT_EQ(t.Navigate(t.ViewerPage()), LOAD_DONE);
        ASSERT_TRUE(DocViewerActive(g_TopFrame));
        ViewerElement* viewer = t.Viewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->queueAccel != nullptr && viewer->mainAccel != nullptr);
        DocEndSession();
        EXPECT_EQ(VuQueryAccelTable(anchor, 0), nullptr);
        EXPECT_EQ(VuQueryAccelTable(anchor, main), nullptr);
        const RdvRecord r = t.WaitClosed(1);
        EXPECT_TRUE(r.ok);
        ASSERT_GE(r.events.size(), 2u);
        EXPECT_EQ(r.events[r.events.size() - 2], "disconnect");
        g_BrMain.frame = 0;
        VuDestroyWindow(main);
    }));
}

// Connections that fail, in each way, leave nothing behind either.
TEST(ViewerConnectHeap, FailedConnectionsGiveBackEveryBlock) {
    EXPECT_TRUE(RdvHeapSettles([](RdvTest& t) {
        RdvScenario refused, login, large;
        refused.version = {2, 81};
        login.login = true;
        login.user = kUser;
        login.secret = kSecret;
        large.width = 4097;
        t.Scenarios({refused, login, login, login, large});
        ASSERT_EQ(t.Navigate(t.ViewerPage()), LOAD_DONE);  // refused
        RdvTest::LoginThenCancel(kUser, kSecret);
        ASSERT_EQ(t.Navigate(t.ViewerPage()), LOAD_DONE);  // cancelled
        for (int i = 0; i < 10; ++i) RdvTest::Login(kUser, "kawa-24");
        ASSERT_EQ(t.Navigate(t.ViewerPage()), LOAD_DONE);  // ten refusals
        ASSERT_EQ(t.Navigate(t.ViewerPage()), LOAD_DONE);  // no answer typed: Esc
        ASSERT_EQ(t.Navigate(t.ViewerPage()), LOAD_DONE);  // too large a screen
        EXPECT_FALSE(DocViewerActive(g_TopFrame));
        for (int n = 1; n <= 5; ++n) EXPECT_TRUE(t.WaitClosed(n).ok);
        EXPECT_EQ(t.ViewerTimers(), 0);
    }));
}

}  // namespace
