// The quicklist on a test PC: damaged files read pair by pair and written
// back byte for byte, the URL of a menu item kept inside the URL buffer, a
// save killed at each of its steps; then the whole browser with its menu of
// entries, the dialog driven by the PC's keyboard and mouse inside its modal
// loop (add, open, delete), generated pages that cannot be added, and saving
// failures told in boxes. Pages come from a web server on loopback.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "br_frame.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_program_fixture.h"
#include "br_quick.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_stub.h"
#include "ctl.h"
#include "doc_nav.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "pc/pctest_dos.h"
#include "pc/pctest_net.h"
#include "stub.h"
#include "test_files.h"
#include "vu.h"
#include "vu_heap.h"
#include "vu_pos.h"

const int g_StubDialUp = 0;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Entries(const QuickEntry* list) {
    Pairs out;
    for (const QuickEntry* e = list; e; e = e->next) out.push_back({e->title, e->url});
    return out;
}

std::string Pair(const std::string& title, const std::string& url) {
    return "[title]" + title + "\r\n[url]" + url + "\r\n";
}

char g_quickName[] = "C:\\QUICK.DAT";

// ---- the file, on a PC without the window system ----

struct QuickFile : ::testing::Test {
    std::string dir;
    std::unique_ptr<PcTestMachine> pc;

    void SetUp() override {
        char tmpl[] = "/tmp/brquick-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void Boot() {
        PcTestConfig c{};
        c.drives[2] = dir.c_str();
        pc = std::make_unique<PcTestMachine>(&c);
        ASSERT_TRUE(pc->ok);
        ASSERT_NE(VuAllocTransferBuffer(), 0u);
        memset(&g_Settings, 0, sizeof g_Settings);
        g_Settings.quicklist = g_quickName;
    }
    void Halt() {
        if (!pc) return;
        VuFreeTransferBuffer();
        pc.reset();
    }
    void TearDown() override {
        Halt();
        system(("rm -rf '" + dir + "'").c_str());
    }
    std::string File() { return TestReadFile(dir + "/QUICK.DAT"); }
};

// Each case: the file, the pairs read, the file written back. A stray line
// costs only itself and the half pair it breaks; what follows it is read.
TEST_F(QuickFile, DamagedFilesKeepEveryWholePairAndWriteItBack) {
    const std::string longTitle(3000, 't'), longUrl(2500, 'u');
    const std::string a = "[title]A\r\n[url]http://a/\r\n", b = "[title]B\r\n[url]http://b/\r\n";
    struct Case {
        const char* what;
        std::string file;
        Pairs read;
        std::string written;
    } cases[] = {
        {"whole", a + b, {{"[title]A", "[url]http://a/"}, {"[title]B", "[url]http://b/"}}, a + b},
        {"a stray line between pairs",
         a + "stray\r\n" + b,
         {{"[title]A", "[url]http://a/"}, {"[title]B", "[url]http://b/"}},
         a + b},
        {"a stray line inside a pair",
         "[title]A\r\nstray\r\n[url]http://a/\r\n" + b,
         {{"[title]B", "[url]http://b/"}},
         b},
        {"a title line without its prefix",
         "A\r\n[url]http://a/\r\n" + b,
         {{"[title]B", "[url]http://b/"}},
         b},
        {"two titles in a row", "[title]A\r\n" + b, {{"[title]B", "[url]http://b/"}}, b},
        {"a URL line without its prefix",
         "[title]A\r\nhttp://a/\r\n" + b,
         {{"[title]B", "[url]http://b/"}},
         b},
        {"the last line missing", a + "[title]B\r\n", {{"[title]A", "[url]http://a/"}}, a},
        {"the last line without its end",
         a + "[title]B\r\n[url]http://b/",
         {{"[title]A", "[url]http://a/"}, {"[title]B", "[url]http://b/"}},
         a + b},
        {"line feeds alone, trailing tabs and returns",
         "[title]A\t\r\r\n[url]http://a/\t\n",
         {{"[title]A", "[url]http://a/"}},
         a},
        {"an empty title",
         Pair("", "http://a/"),
         {{"[title]", "[url]http://a/"}},
         Pair("", "http://a/")},
        // 1023 characters are read, the rest of the line passed over; 1021
        // are written.
        {"a very long title",
         "[title]" + longTitle + "\r\n[url]http://a/\r\n" + b,
         {{"[title]" + std::string(1016, 't'), "[url]http://a/"}, {"[title]B", "[url]http://b/"}},
         "[title]" + std::string(1014, 't') + "\r\n[url]http://a/\r\n" + b},
        {"a very long URL at the end, without its end",
         a + "[title]L\r\n[url]" + longUrl,
         {{"[title]A", "[url]http://a/"}, {"[title]L", "[url]" + std::string(1018, 'u')}},
         a + "[title]L\r\n[url]" + std::string(1016, 'u') + "\r\n"},
        {"an empty file", "", {}, ""},
        {"no pair at all", "stray\r\n[url]http://a/\r\n", {}, ""},
    };
    Boot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TestWriteFile(dir + "/QUICK.DAT", c.file));
        QuickEntry* list = QuickLoad();
        EXPECT_EQ(Entries(list), c.read);
        // QuickGet counts the same pairs.
        for (size_t i = 0; i <= c.read.size(); i++) {
            QuickEntry* e = QuickGet((int32_t)i);
            if (i == c.read.size()) {
                EXPECT_EQ(e, nullptr);
            } else {
                ASSERT_NE(e, nullptr) << i;
                EXPECT_EQ(Entries(e), Pairs{c.read[i]}) << i;
            }
            QuickFree(e);
        }
        EXPECT_TRUE(QuickSave(0, list));
        EXPECT_EQ(File(), c.written);
        QuickFree(list);
    }
}

TEST_F(QuickFile, NoSettingOrNoFileIsAnEmptyList) {
    Boot();
    EXPECT_EQ(QuickLoad(), nullptr) << "no file";
    g_Settings.quicklist = nullptr;
    EXPECT_EQ(QuickLoad(), nullptr) << "no setting";
    EXPECT_EQ(QuickGet(0), nullptr);
}

// The URL of a menu item goes into the 1024-byte URL buffer and never past
// it; 717 lies past the seventeen items 700 to 716 and names no entry.
TEST_F(QuickFile, MenuItemUrlsStayInsideTheBufferAndOnlySeventeenItemsNameEntries) {
    std::string text = Pair("long", std::string(3000, 'u'));
    for (int i = 1; i < 20; i++)
        text += Pair("P" + std::to_string(i), "http://p/" + std::to_string(i));
    ASSERT_TRUE(TestWriteFile(dir + "/QUICK.DAT", text));
    Boot();
    char buffer[BR_URL_BUFFER + 64];
    struct Case {
        uint32_t id;
        std::string url;
    } cases[] = {
        {700, std::string(1018, 'u')},
        {701, "http://p/1"},
        {716, "http://p/16"},
        {717, ""},
        {699, ""},
        {720, ""},
    };
    for (const Case& c : cases) {
        memset(buffer, 'Z', sizeof buffer);
        QuickUrlForCommand(c.id, buffer);
        EXPECT_EQ(std::string(buffer), c.url) << c.id;
        EXPECT_EQ(std::string(buffer + BR_URL_BUFFER, 64), std::string(64, 'Z')) << c.id;
    }
}

// A save stopped at each DOS call that changes a file leaves the old list or
// the new one, never less; the next reading puts the file right.
TEST_F(QuickFile, KilledAtEachStepOfASaveLeavesOldOrNew) {
    const std::string old =
        Pair("one", "http://1/") + Pair("two", "http://2/") + Pair("three", "http://3/");
    const std::string now = Pair("two", "http://2/") + Pair("three", "http://3/");
    const Pairs oldPairs = {{"[title]one", "[url]http://1/"},
                            {"[title]two", "[url]http://2/"},
                            {"[title]three", "[url]http://3/"}};
    const Pairs newPairs = {oldPairs[1], oldPairs[2]};
    ASSERT_TRUE(TestWriteFile(dir + "/QUICK.DAT", old));
    int steps = 0;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 50);
        const pid_t child = fork();
        if (child == 0) {
            Boot();
            QuickEntry* list = QuickLoad();
            if (!list) _exit(3);
            QuickEntry* first = list;
            list = list->next;
            first->next = nullptr;
            QuickFree(first);
            PcTestKillAtDosStep(step);
            _exit(QuickSave(0, list) ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        Boot();
        QuickEntry* list = QuickLoad();
        const Pairs got = Entries(list);
        QuickFree(list);
        EXPECT_TRUE(got == oldPairs || got == newPairs) << "step " << step;
        if (rc == 0) {
            EXPECT_EQ(got, newPairs);
        }
        Halt();
        // Reading put things right: the file alone is left.
        EXPECT_EQ(TestFindFiles(dir, {""}), std::vector<std::string>{dir + "/QUICK.DAT"})
            << "step " << step;
        if (rc == 0) {
            EXPECT_EQ(File(), now);
            steps = step;
            break;
        }
        ASSERT_TRUE(TestWriteFile(dir + "/QUICK.DAT", old));
    }
    EXPECT_GE(steps, 5) << "new file made, written, closed, old moved aside, new renamed";
}

// ---- the whole browser ----

// The whole browser on a test PC (country US), on a LAN with the stub's
// server in the test process when asked for.
struct BrowserPc : brtest::BrowserPc {
    bool Boot(const std::string& browser, bool lan) {
        return brtest::BrowserPc::Boot(browser, "US", lan, lan);
    }
};

// The web server on loopback, with a titled page, a second one and a text
// without a title.
struct Web {
    std::string root;
    std::unique_ptr<PcTestPythonServers> server;
    Web() {
        char tmpl[] = "/tmp/brquickweb-XXXXXX";
        root = mkdtemp(tmpl);
        TestWriteFile(root + "/first.html", "<title>First page</title><p>first");
        TestWriteFile(root + "/second.html", "<title>Second page</title><p>second");
        TestWriteFile(root + "/plain.txt", "no title here\n");
        server = std::make_unique<PcTestPythonServers>(
            std::string(PcTestQuietHandlerPython()) +
                "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), QuietHandler)\n"
                "print(s.server_address[1], flush=True)\n"
                "s.serve_forever()\n",
            root);
    }
    ~Web() {
        server.reset();
        system(("rm -rf " + root).c_str());
    }
    std::string Url(const std::string& page) {
        return "http://127.0.0.1:" + std::to_string(server->ports.at(0)) + "/" + page;
    }
};

// ---- a driver that acts inside modal loops, one step per timer tick ----

using Step = std::function<bool()>;  // true when done
std::deque<Step> g_steps;
int g_idle;

bool BiosHasKey() {
    PcRegs r{};
    r.ah = 0x11;
    r.eflags = PC_FLAG_ZF;
    PcInt86(0x16, &r);
    return !(r.eflags & PC_FLAG_ZF);
}

enum : uint16_t {
    KEY_ENTER = 0x1C0D,
    KEY_ESC = 0x011B,
    KEY_DELETE = 0x5300,
};

VuHandle Dialog() {
    VuHandle d = VuWindowFromId(VU_HWND_DESKTOP, QUICK_DIALOG);
    return d && VuIsWindowVisible(d) ? d : 0;
}
VuHandle Box() {
    VuHandle b = VuWindowFromId(VU_HWND_DESKTOP, 65500);
    return b && VuIsWindowVisible(b) ? b : 0;
}
VuHandle Item(uint32_t id) { return VuWindowFromId(Dialog(), id); }
std::string Text(VuHandle w) {
    char b[300] = "";
    VuQueryWindowText(w, sizeof b, b);
    return b;
}
std::vector<std::string> ListItems() {
    std::vector<std::string> out;
    const int32_t n = VuSendMessage(Item(4), VM_LISTQUERYCOUNT, 0, 0);
    for (int32_t i = 0; i < n; i++) {
        char b[1100] = "";
        VuSendMessage(Item(4), VM_LISTQUERYITEMTEXT, (uint32_t)i | (uint32_t)sizeof b << 16,
                      (uint32_t)(uintptr_t)b);
        out.push_back(b);
    }
    return out;
}
int32_t ListSelection() {
    return VuSendMessage(Item(4), VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0);
}

int32_t DriverProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_TIMER) return VuDefWindowProc(w, msg, p1, p2);
    if (g_steps.empty()) return 0;
    if (!BiosHasKey() && g_steps.front()()) {
        g_idle = 0;
        if (!g_steps.empty()) g_steps.pop_front();
        return 0;
    }
    // A step that never comes true ends the dialogs, so that the test
    // reports instead of hanging.
    if (++g_idle > 400) {
        ADD_FAILURE() << "a step never came true, " << g_steps.size() << " left";
        g_steps.clear();
        for (VuHandle top : {Box(), Dialog()})
            if (top) VuPostMessage(top, VM_COMMAND, 2, 0);
    }
    return 0;
}

void Then(std::function<void()> f) {
    g_steps.push_back([f] {
        f();
        return true;
    });
}
void WaitFor(std::function<bool()> f) { g_steps.push_back(f); }
void Press(uint16_t key) {
    Then([key] {
        PcRegs r{};
        r.ah = 0x05;
        r.cx = key;
        PcInt86(0x16, &r);
    });
}

// The mouse at a point of a window (window coordinates, y upward), with the
// buttons given, as the PC's mouse reports it.
void MouseAt(VuHandle w, Point p, unsigned buttons) {
    static std::vector<uint32_t> rgb(1280 * 1024);
    int sw = 0, sh = 0;
    ASSERT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
    VuMapWindowPoints(w, VU_HWND_DESKTOP, &p, 1);
    PcTestMouse(p.x, sh - 1 - p.y, sw, sh, buttons);
}
Point Centre(VuHandle w) {
    Rect r;
    VuQueryWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
}
// Presses and releases the first button, clicks times times.
void Click(std::function<VuHandle()> window, std::function<Point(VuHandle)> at, int times = 1) {
    for (int i = 0; i < times; i++) {
        Then([=] { MouseAt(window(), at(window()), 1); });
        Then([=] { MouseAt(window(), at(window()), 0); });
    }
}
void ClickButton(uint32_t id, bool inBox = false) {
    Click([=] { return VuWindowFromId(inBox ? Box() : Dialog(), id); }, Centre);
}
// Inside the list's row of item index.
Point RowOf(int32_t index) {
    PositionRec p{};
    VuQueryWindowPos(Item(4), &p);
    for (int32_t y = p.cy - 1; y >= 0; y--)
        if (VuSendMessage(Item(4), VM_LISTITEMFROMY, (uint32_t)y << 16, 0) == index)
            return {20, y - 2};
    ADD_FAILURE() << "no row for item " << index;
    return {0, 0};
}
void ClickRow(int32_t index, int times = 1) {
    Click([] { return Item(4); }, [=](VuHandle) { return RowOf(index); }, times);
}

// What a box showed.
struct BoxSeen {
    std::string text, title;
};
void SeeBox(BoxSeen* seen) {
    WaitFor([] { return Box() != 0; });
    Then([seen] {
        seen->text = Text(VuWindowFromId(Box(), 9906));
        seen->title = Text(Box());
    });
}

struct QuickBrowser : ::testing::Test {
    BrowserPc pc;
    bool started = false;
    VuHandle driver = 0;

    // files: what the test puts on drive C before the program starts.
    void Start(const std::string& browser, bool lan = false, const char* url = nullptr,
               std::function<void(const std::string&)> files = nullptr) {
        ASSERT_TRUE(pc.Boot(browser, lan));
        if (files) files(pc.dir);
        ASSERT_TRUE(BrStartProgram(url));
        started = true;
        Drain();
        g_steps.clear();
        g_idle = 0;
        VuRegisterClass(g_BrMain.anchor, VuClassName("QuickDriver"), DriverProc, 0, 0);
        driver = VuCreateWindow(VU_HWND_OBJECT, VuClassName("QuickDriver"), "", 0, 0, 0, 0, 0, 0,
                                VU_HWND_TOP, 0, nullptr, nullptr);
        ASSERT_NE(driver, 0u);
    }
    void TearDown() override {
        g_steps.clear();
        if (started) BrEndProgram();
    }
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 2000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(g_BrMain.anchor, &m);
    }
    void Open(const std::string& url) {
        BrOpenTypedUrl(g_BrMain.client, url.c_str());
        Drain();
    }
    // A command whose modal loops the steps queued before act in.
    void Modal(uint32_t id) {
        VuStartTimer(g_BrMain.anchor, driver, 1, 20);
        VuPostMessage(g_BrMain.client, VM_COMMAND, id, 0);
        Drain();
        VuStopTimer(g_BrMain.anchor, driver, 1);
        EXPECT_TRUE(g_steps.empty()) << g_steps.size() << " steps left";
        EXPECT_EQ(Dialog(), 0u) << "the dialog is gone";
        g_steps.clear();
        Drain();
    }
    void Command(uint32_t id) {
        VuPostMessage(g_BrMain.client, VM_COMMAND, id, 0);
        Drain();
    }
    std::string Url() {
        const char* u = g_TopFrame ? (const char*)g_TopFrame->url : nullptr;
        return u ? u : "";
    }
    std::string File() { return TestReadFile(pc.dir + "/QUICK.DAT"); }
    VuHandle PullDown() {
        MenuItem item{};
        VuSendMessage(VuWindowFromId(g_BrMain.frame, FID_MENU), VM_MENUQUERYITEM,
                      QUICK_PULLDOWN | 0x10000, (uint32_t)(uintptr_t)&item);
        return item.submenu;
    }
    // The texts of the pull-down's items from 700 on, "<no 717>" style
    // marks for what is missing.
    bool HasItem(uint32_t id) {
        MenuItem item{};
        return VuSendMessage(PullDown(), VM_MENUQUERYITEM, id, (uint32_t)(uintptr_t)&item) != 0;
    }
    std::string ItemText(uint32_t id) {
        char b[1100] = "";
        VuSendMessage(PullDown(), VM_MENUQUERYITEMTEXT, id | (uint32_t)sizeof b << 16,
                      (uint32_t)(uintptr_t)b);
        return b;
    }
    std::vector<std::string> MenuEntries() {
        std::vector<std::string> out;
        for (uint32_t id = QUICK_FIRST_ITEM; id <= QUICK_MORE_ITEM; id++)
            if (HasItem(id)) out.push_back(std::to_string(id) + " " + ItemText(id));
        return out;
    }
};

// Twenty valid pairs and a damaged one: items 700 to 716 and the "more"
// item, the ids following the valid pairs; choosing 705 opens the sixth
// valid pair, 717 nothing.
TEST_F(QuickBrowser, TheMenuShowsSeventeenEntriesAndMore) {
    std::string text;
    for (int i = 1; i <= 20; i++) {
        text += Pair("Page " + std::to_string(i), "file:///C:\\P" + std::to_string(i) + ".TXT");
        if (i == 2) text += "Lost\r\n[url]file:///C:\\LOST.TXT\r\n";
    }
    Start("quicklist=C:\\QUICK.DAT\r\n", false, nullptr, [&](const std::string& dir) {
        TestWriteFile(dir + "/QUICK.DAT", text);
        for (int i = 1; i <= 20; i++)
            TestWriteFile(dir + "/P" + std::to_string(i) + ".TXT", "page " + std::to_string(i));
    });
    std::vector<std::string> want;
    for (int i = 0; i < 17; i++)
        want.push_back(std::to_string(700 + i) + " Page " + std::to_string(i + 1));
    want.push_back("720  .  .  .");
    EXPECT_EQ(MenuEntries(), want);
    Command(705);
    EXPECT_EQ(Url(), "file:///C:\\P6.TXT");
    Command(717);
    EXPECT_EQ(Url(), "file:///C:\\P6.TXT") << "717 names no entry";
    Command(716);
    EXPECT_EQ(Url(), "file:///C:\\P17.TXT");
}

// Through the dialog, by the PC's mouse and keys: the current page added,
// an entry deleted (Enter in the question is its default, Cancel; OK
// deletes), another opened by a double click. The file is compared byte for
// byte after each change, and the menu follows when the dialog closes.
TEST_F(QuickBrowser, TheDialogAddsDeletesAndOpensEntries) {
    Web web;
    ASSERT_EQ(web.server->ports.size(), 1u);
    const std::string second = Pair("Second page", web.Url("second.html"));
    const std::string plain = Pair("", web.Url("plain.txt"));
    const std::string first = Pair("First page", web.Url("first.html"));
    Start("quicklist=C:\\QUICK.DAT\r\n", true, nullptr,
          [&](const std::string& dir) { TestWriteFile(dir + "/QUICK.DAT", second + plain); });
    Open(web.Url("first.html"));
    ASSERT_EQ(Url(), web.Url("first.html"));
    std::vector<std::string> items0, items1, items2;
    bool addOn = false, openOn = false;
    int32_t sel0 = -1, sel1 = -1, sel2 = -1, sel3 = -1;
    std::string title, afterAdd, afterCancel, afterDelete;
    BoxSeen asked, askedAgain;
    WaitFor([] { return Dialog() != 0; });
    Then([&] {
        items0 = ListItems();
        sel0 = ListSelection();
        title = Text(Dialog());
        addOn = VuIsWindowEnabled(Item(5));
        openOn = VuIsWindowEnabled(Item(1));
    });
    ClickButton(5);
    WaitFor([] { return ListItems().size() == 3; });
    Then([&] {
        items1 = ListItems();
        sel1 = ListSelection();
        afterAdd = File();
    });
    ClickRow(0);
    WaitFor([] { return ListSelection() == 0; });
    Press(KEY_DELETE);
    SeeBox(&asked);
    Press(KEY_ENTER);
    WaitFor([] { return Box() == 0; });
    Then([&] { afterCancel = File(); });
    Press(KEY_DELETE);
    SeeBox(&askedAgain);
    ClickButton(9901, true);
    WaitFor([] { return Box() == 0 && ListItems().size() == 2; });
    Then([&] {
        items2 = ListItems();
        sel2 = ListSelection();
        afterDelete = File();
    });
    ClickRow(1);
    WaitFor([&] { return ListSelection() == 1 && (sel3 = 1); });
    ClickRow(0, 2);
    Modal(1052);
    EXPECT_EQ(title, "Quicklist");
    EXPECT_EQ(items0, (std::vector<std::string>{"Second page", web.Url("plain.txt")}));
    EXPECT_EQ(sel0, 0);
    EXPECT_TRUE(addOn);
    EXPECT_TRUE(openOn);
    EXPECT_EQ(items1,
              (std::vector<std::string>{"Second page", web.Url("plain.txt"), "First page"}));
    EXPECT_EQ(sel1, 2) << "the new entry is selected";
    EXPECT_EQ(afterAdd, second + plain + first);
    EXPECT_EQ(asked.text, "Delete this entry from the quicklist?");
    EXPECT_EQ(asked.title, "Delete entry");
    EXPECT_EQ(askedAgain.text, asked.text);
    EXPECT_EQ(afterCancel, second + plain + first) << "Cancel deletes nothing";
    EXPECT_EQ(items2, (std::vector<std::string>{web.Url("plain.txt"), "First page"}));
    EXPECT_EQ(sel2, 0) << "the item at the same place";
    EXPECT_EQ(afterDelete, plain + first);
    EXPECT_EQ(sel3, 1);
    // The double click opened the entry; the menu shows the list.
    EXPECT_EQ(Url(), web.Url("plain.txt"));
    EXPECT_EQ(MenuEntries(),
              (std::vector<std::string>{"700 " + web.Url("plain.txt"), "701 First page"}));
}

// An empty list: Open, Delete and the list are off and the focus is on Add;
// the first entry added turns them on. Enter in the list opens its entry.
TEST_F(QuickBrowser, AnEmptyListOffersOnlyAddAndClose) {
    Web web;
    ASSERT_EQ(web.server->ports.size(), 1u);
    Start("quicklist=C:\\QUICK.DAT\r\n", true);
    Open(web.Url("second.html"));
    bool before[4] = {}, after[3] = {};
    bool focusOnAdd = false;
    WaitFor([] { return Dialog() != 0; });
    Then([&] {
        before[0] = VuIsWindowEnabled(Item(1));
        before[1] = VuIsWindowEnabled(Item(6));
        before[2] = VuIsWindowEnabled(Item(4));
        before[3] = VuIsWindowEnabled(Item(5));
        focusOnAdd = VuQueryFocus(VU_HWND_DESKTOP) == Item(5);
    });
    Press(KEY_ENTER);  // on Add, which has the focus
    WaitFor([] { return ListItems().size() == 1; });
    Then([&] {
        after[0] = VuIsWindowEnabled(Item(1));
        after[1] = VuIsWindowEnabled(Item(6));
        after[2] = VuIsWindowEnabled(Item(4));
        VuSetFocus(VU_HWND_DESKTOP, Item(4));
    });
    Press(KEY_ENTER);
    Modal(1052);
    EXPECT_FALSE(before[0]);
    EXPECT_FALSE(before[1]);
    EXPECT_FALSE(before[2]);
    EXPECT_TRUE(before[3]);
    EXPECT_TRUE(focusOnAdd);
    EXPECT_TRUE(after[0] && after[1] && after[2]);
    EXPECT_EQ(File(), Pair("Second page", web.Url("second.html")));
    EXPECT_STREQ(g_BrMain.urlText, web.Url("second.html").c_str()) << "Enter opened it";
}

// A page without a title is added from the main window with its URL, which
// the menu and the dialog's list then show.
TEST_F(QuickBrowser, APageWithoutATitleShowsItsUrl) {
    Web web;
    ASSERT_EQ(web.server->ports.size(), 1u);
    Start("quicklist=C:\\QUICK.DAT\r\n", true);
    Open(web.Url("plain.txt"));
    Command(1051);
    EXPECT_EQ(File(), Pair("", web.Url("plain.txt")));
    EXPECT_EQ(MenuEntries(), std::vector<std::string>{"700 " + web.Url("plain.txt")});
    std::vector<std::string> items;
    WaitFor([] { return Dialog() != 0; });
    Then([&] { items = ListItems(); });
    Press(KEY_ESC);
    Modal(720);
    EXPECT_EQ(items, std::vector<std::string>{web.Url("plain.txt")});
}

// Generated pages are not added: the dialog's Add is off (and with an empty
// list the focus goes to Close), and the main window's command does
// nothing.
TEST_F(QuickBrowser, GeneratedPagesCannotBeAdded) {
    Web web;
    ASSERT_EQ(web.server->ports.size(), 1u);
    const std::string kept = Pair("Kept", "file:///C:\\KEPT.TXT");
    // The shell sees a mail page as "mail:" (DocGetCurrentUrl hides the rest
    // of any URL holding it), the same as this page of the server.
    for (const std::string& page : {std::string("about:"), web.Url("plain.txt?to=mail:x")}) {
        for (bool empty : {false, true}) {
            SCOPED_TRACE(page + (empty ? ", empty list" : ""));
            BrowserPc one;
            ASSERT_TRUE(one.Boot("quicklist=C:\\QUICK.DAT\r\n", page != "about:"));
            if (!empty) TestWriteFile(one.dir + "/QUICK.DAT", kept);
            ASSERT_TRUE(BrStartProgram(page.c_str()));
            Drain();
            VuRegisterClass(g_BrMain.anchor, VuClassName("QuickDriver"), DriverProc, 0, 0);
            driver = VuCreateWindow(VU_HWND_OBJECT, VuClassName("QuickDriver"), "", 0, 0, 0, 0, 0,
                                    0, VU_HWND_TOP, 0, nullptr, nullptr);
            char current[8];
            DocGetCurrentUrl(current, sizeof current);
            EXPECT_TRUE(BrIsGeneratedUrl(current)) << current;
            Command(1051);
            EXPECT_EQ(TestReadFile(one.dir + "/QUICK.DAT"), empty ? "" : kept);
            bool addOn = true, focusOnClose = false;
            WaitFor([] { return Dialog() != 0; });
            Then([&] {
                addOn = VuIsWindowEnabled(Item(5));
                focusOnClose = VuQueryFocus(VU_HWND_DESKTOP) == Item(2);
            });
            Press(KEY_ESC);
            Modal(1052);
            EXPECT_FALSE(addOn);
            if (empty) {
                EXPECT_TRUE(focusOnClose);
            }
            BrEndProgram();
        }
    }
}

// Saving that fails is told under title 189: 191 when the file cannot be
// made (no setting, no such directory), 190 when it cannot be written or
// replaced (the name is a directory); on a drive that is not there the
// file cannot be made either. In the dialog the entry added is taken back.
TEST_F(QuickBrowser, SavingFailuresAreTold) {
    struct Case {
        const char* setting;
        uint32_t text;
    } cases[] = {
        {"", 191},
        {"quicklist=C:\\NODIR\\QUICK.DAT\r\n", 191},
        {"quicklist=Q:\\QUICK.DAT\r\n", 191},
        {"quicklist=C:\\SUB\r\n", 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        BrowserPc one;
        ASSERT_TRUE(one.Boot(c.setting, false));
        mkdir((one.dir + "/SUB").c_str(), 0755);
        TestWriteFile(one.dir + "/SUB/INSIDE.TXT", "stays");
        TestWriteFile(one.dir + "/PAGE.TXT", "a page");
        ASSERT_TRUE(BrStartProgram("file:///C:\\PAGE.TXT"));
        Drain();
        VuRegisterClass(g_BrMain.anchor, VuClassName("QuickDriver"), DriverProc, 0, 0);
        driver = VuCreateWindow(VU_HWND_OBJECT, VuClassName("QuickDriver"), "", 0, 0, 0, 0, 0, 0,
                                VU_HWND_TOP, 0, nullptr, nullptr);
        BoxSeen fromMenu, fromDialog;
        SeeBox(&fromMenu);
        Press(KEY_ENTER);
        Modal(1051);
        std::vector<std::string> items;
        WaitFor([] { return Dialog() != 0; });
        ClickButton(5);
        SeeBox(&fromDialog);
        Press(KEY_ENTER);
        WaitFor([] { return Box() == 0; });
        Then([&] { items = ListItems(); });
        Press(KEY_ESC);
        Modal(1052);
        const std::string text = BrGetMessageText(c.text);
        EXPECT_EQ(fromMenu.text, text);
        EXPECT_EQ(fromMenu.title, BrGetMessageText(189));
        EXPECT_EQ(fromDialog.text, text);
        EXPECT_TRUE(items.empty()) << "the entry is taken back";
        EXPECT_TRUE(MenuEntries().empty());
        EXPECT_EQ(TestReadFile(one.dir + "/SUB/INSIDE.TXT"), "stays");
        BrEndProgram();
    }
}

// A deletion that cannot be saved (a directory stands where the new file
// would be made) is taken back: the dialog and the file keep the entry.
TEST_F(QuickBrowser, ADeletionThatCannotBeSavedKeepsTheEntry) {
    const std::string kept =
        Pair("One", "file:///C:\\ONE.TXT") + Pair("Two", "file:///C:\\TWO.TXT");
    Start("quicklist=C:\\QUICK.DAT\r\n", false, nullptr,
          [&](const std::string& dir) { TestWriteFile(dir + "/QUICK.DAT", kept); });
    std::vector<std::string> items;
    int32_t selected = -1;
    BoxSeen asked, told;
    WaitFor([] { return Dialog() != 0; });
    Then([&] {
        mkdir((pc.dir + "/QUICK.QL$").c_str(), 0755);
        TestWriteFile(pc.dir + "/QUICK.QL$/IN.TXT", "");
    });
    ClickButton(6);
    SeeBox(&asked);
    ClickButton(9901, true);
    // The question goes, the failure's box follows at once.
    WaitFor([] { return Box() && Text(VuWindowFromId(Box(), 9906)) == BrGetMessageText(191); });
    SeeBox(&told);
    Press(KEY_ENTER);
    WaitFor([] { return Box() == 0; });
    Then([&] {
        items = ListItems();
        selected = ListSelection();
    });
    Press(KEY_ESC);
    Modal(1052);
    EXPECT_EQ(told.text, BrGetMessageText(191));
    EXPECT_EQ(told.title, BrGetMessageText(189));
    EXPECT_EQ(items, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(File(), kept);
    EXPECT_EQ(MenuEntries(), (std::vector<std::string>{"700 One", "701 Two"}));
}

}  // namespace
