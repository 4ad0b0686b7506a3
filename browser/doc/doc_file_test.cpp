// The file commands of the whole browser on a test PC: opening a local
// file, the file dialog's checks, saving a page, an image and a link's
// target byte for byte, select all and copy into the clipboard file and
// paste from it, file: URLs that never reach DOS or are refused to network
// pages, and a save killed at each of its steps.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "br_frame.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_sock.h"
#include "br_stub.h"
#include "ctl.h"
#include "doc_element.h"
#include "doc_file.h"
#include "doc_image.h"
#include "doc_layout.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "pc/pctest_dos.h"
#include "pc/pctest_net.h"
#include "stub.h"
#include "test_files.h"
#include "vu.h"
#include "vu_keyboard.h"
#include "vu_msgbox.h"
#include "vu_window.h"

const int g_StubDialUp = 0;

namespace {

// The web server: files of a folder, /redirect answering with a Location
// that names a local file, and /cut.bin a download cut off.
const char kServer[] =
    "class Handler(QuietHandler):\n"
    "    def do_GET(self):\n"
    "        if self.path == '/redirect':\n"
    "            self.send_response(302)\n"
    "            self.send_header('Location', 'file:///C:/SECRET.TXT')\n"
    "            self.end_headers()\n"
    "            return\n"
    "        if self.path == '/cut.bin':\n"
    "            # Less than the header announces, then the connection ends.\n"
    "            self.send_response(200)\n"
    "            self.send_header('Content-Type', 'application/x-thing')\n"
    "            self.send_header('Content-Length', '100000')\n"
    "            self.end_headers()\n"
    "            self.wfile.write(b'x' * 5000)\n"
    "            return\n"
    "        super().do_GET()\n"
    "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)\n"
    "print(s.server_address[1], flush=True)\n"
    "s.serve_forever()\n";

// Bytes of every value, as a picture or a download holds them.
std::string Binary(size_t n) {
    std::string s(n, 0);
    for (size_t i = 0; i < n; ++i) s[i] = (char)(i * 13 + i / 256);
    return s;
}

// A GIF of 2 by 2 pixels, from the format's description.
std::string SmallGif() {
    const unsigned char g[] = {'G', 'I', 'F', '8', '9', 'a', 2,   0,    2,    0, 0x80, 0,
                               0,   0,   0,   0,   255, 255, 255, ',',  0,    0, 0,    0,
                               2,   0,   2,   0,   0,   2,   2,   0x84, 0x51, 0, ';'};
    return std::string((const char*)g, sizeof g);
}

// Keys typed on the PC's keyboard: they wait in the BIOS buffer until a
// modal loop takes them.
void TypeKeys(const std::string& text) {
    static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    const uint32_t bda = 0x400;
    const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
    uint16_t tail = PcPeek16(bda + 0x1C);
    for (char c : text) {
        uint8_t scan;
        if (c >= '1' && c <= '9')
            scan = (uint8_t)(2 + c - '1');
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            scan = kLetterScan[(c | 0x20) - 'a'];
        else
            switch (c) {
                case '0': scan = 0x0B; break;
                case '\r': scan = 0x1C; break;
                case 27: scan = 0x01; break;
                case '.': scan = 0x34; break;
                case ':': scan = 0x27; break;
                case '\\': scan = 0x2B; break;
                case '+': scan = 0x0D; break;
                case '_': scan = 0x0C; break;
                case '\t': scan = 0x0F; break;
                default: scan = 0x39; break;
            }
        const uint16_t next = (uint16_t)(tail + 2 >= end ? start : tail + 2);
        PcPoke16(bda + tail, (uint16_t)(scan << 8 | (uint8_t)c));
        tail = next;
    }
    PcPoke16(bda + 0x1C, tail);
}

bool KeysTaken() { return PcPeek16(0x41A) == PcPeek16(0x41C); }

// A typist that waits for a window: each step's keys are typed once the
// topmost window is the one the step names (256 the file dialog, 65500 a
// message box, 500 the main window) and every key before was taken. It
// acts from the input hook, which a timer of the main window keeps fed
// while a modal loop waits. The texts of the boxes it saw are kept.
struct Step {
    uint32_t window;
    std::string keys;
    bool again = false;  // the window that took the last step may take this one at once
};
std::vector<Step> g_script;
size_t g_step;
VuHandle g_typedInto;
std::vector<std::string> g_boxes;
enum : uint32_t { kFileDialog = 256, kBox = VU_MSGBOX_DIALOG, kMain = 500, kTypistTimer = 99 };

VuHandle TopShown() {
    for (VuHandle w = VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP); w;
         w = VuQueryWindow(w, VU_QW_NEXT))
        if ((uint32_t)VuQueryWindowWord32(w, -2) & VU_STYLE_VISIBLE) return w;
    return 0;
}

int32_t Typist(AnchorBlock*, MessageRec*, uint32_t) {
    const VuHandle top = TopShown();
    const uint32_t id = top ? (uint16_t)VuQueryWindowWord16(top, -1) : 0;
    if (id == kBox) {
        char text[300] = "";
        VuQueryWindowText(VuWindowFromId(top, 9906), sizeof text, text);
        if (g_boxes.empty() || g_boxes.back() != text) g_boxes.push_back(text);
    }
    // The window that took the last step gets the next one only after
    // another window was on top: the keys it took may still be on their way.
    if (top != g_typedInto) g_typedInto = 0;
    if (g_step < g_script.size() && KeysTaken() && id == g_script[g_step].window &&
        (top != g_typedInto || g_script[g_step].again)) {
        // The BIOS buffer holds 15 keys: longer texts go in pieces.
        std::string& keys = g_script[g_step].keys;
        TypeKeys(keys.substr(0, 15));
        keys.erase(0, 15);
        if (keys.empty()) {
            g_typedInto = top;
            if (++g_step == g_script.size())
                VuStopTimer(g_BrMain.anchor, g_BrMain.client, kTypistTimer);
        }
    }
    return 0;
}

// Keys for the windows to come.
void Script(std::vector<Step> steps) {
    g_script = std::move(steps);
    g_step = 0;
    g_typedInto = 0;
    g_boxes.clear();
    VuStartTimer(g_BrMain.anchor, g_BrMain.client, kTypistTimer, 20);
}
bool ScriptDone() { return g_step == g_script.size() && KeysTaken(); }

std::string Message(uint32_t n) {
    const char* t = BrGetMessageText(n);
    return t ? t : "";
}

struct Files : ::testing::Test {
    std::string dir, web, env, profileText;
    std::unique_ptr<PcTestMachine> pc;
    std::unique_ptr<PcTestPythonServers> server;
    bool hooked = false, started = false;

    void SetUp() override {
        char tmpl[] = "/tmp/docfile-XXXXXX";
        dir = mkdtemp(tmpl);
        char wtmpl[] = "/tmp/docfile-web-XXXXXX";
        web = mkdtemp(wtmpl);
        mkdir((dir + "/TEMP").c_str(), 0755);
        g_boxes.clear();
        g_script.clear();
    }
    // The browser on a LAN, its pages from the web folder's server.
    void Start(bool withServer = true) {
        if (withServer) {
            server = std::make_unique<PcTestPythonServers>(
                std::string(PcTestQuietHandlerPython()) + kServer, web);
            ASSERT_EQ(server->ports.size(), 1u);
        }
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
        profileText = PcTestNetProfile();
        cfg.profile_text = profileText.c_str();
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        StubResetGate();
        SockResetState();
        PcRegs r{};
        r.ah = 0x48;
        r.bx = (sizeof(StubBuffer) + 15) / 16;
        PcInt86Real(0x21, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        g_StubBufferSeg = r.ax;
        g_StubBuffer = (StubBuffer*)PcConvPtr(PcSegOff(r.ax, 0));
        hooked = StubHookVectors() == 0;
        ASSERT_TRUE(hooked);
        ASSERT_TRUE(BrStartProgram(nullptr));
        started = true;
        Drain();
        VuSetHook(g_BrMain.anchor, nullptr, VU_HOOK_INPUT, Typist, 0);
    }
    void TearDown() override {
        if (started) {
            VuReleaseHook(g_BrMain.anchor, nullptr, VU_HOOK_INPUT, Typist, 0);
            g_script.clear();
            BrEndProgram();
        }
        if (hooked) StubUnhookVectors();
        pc.reset();
        server.reset();
        system(("rm -rf '" + dir + "' '" + web + "'").c_str());
    }
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 2000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(g_BrMain.anchor, &m);
    }
    void Command(uint32_t id) {
        VuPostMessage(g_BrMain.client, VM_COMMAND, id, 0);
        Drain();
    }
    std::string Url(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(server->ports[0]) + path;
    }
    void Open(const std::string& url) {
        BrOpenTypedUrl(g_BrMain.client, url.c_str());
        Drain();
    }
    std::string Read(const std::string& name) { return TestReadFile(dir + "/" + name); }
    // The helper files of saves left in the directory, one a line.
    std::string Helpers() {
        std::string out;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n.size() > 4 && (n.ends_with(".NQT") || n.ends_with(".NQB"))) out += n + "\n";
            }
            closedir(d);
        }
        return out;
    }
    bool Exists(const std::string& name) {
        struct stat st;
        return stat((dir + "/" + name).c_str(), &st) == 0;
    }
    std::string FrameUrl(Frame* f = nullptr) {
        f = f ? f : g_TopFrame;
        return f && f->url ? f->url : "";
    }
    // What the frame's page was made from (its body).
    std::string Shown(Frame* f = nullptr) {
        f = f ? f : g_TopFrame;
        if (!f || !f->response || !f->response->data) return "";
        const ResponseRec* r = f->response;
        const char* body = r->body ? r->body : r->data;
        return std::string(body, (size_t)(r->size - (body - r->data)));
    }
    // The pointer over the first element of a kind, as the page window gets it.
    LayoutElement* Element(uint8_t kind, Frame* f = nullptr) {
        f = f ? f : g_TopFrame;
        for (LayoutElement* e = f->elements; e; e = e->next)
            if (LeKind(e) == kind && e->width > 0) return e;
        return nullptr;
    }
    uint32_t PointOver(LayoutElement* e, Frame* f = nullptr) {
        const Rect r = LayoutElementRect(e, f ? f : g_TopFrame);
        return (uint32_t)(r.left + 2) | (uint32_t)(r.top - 2) << 16;
    }
    void Hover(LayoutElement* e) {
        VuPostMessage(g_TopFrame->pageWindow, VM_MOUSEMOVE, PointOver(e), 0);
        Drain();
    }
    // Button 1 pressed and released over the element: a click.
    void Click(LayoutElement* e) {
        VuPostMessage(g_TopFrame->pageWindow, VM_MOUSEMOVE, PointOver(e), 0);
        VuPostMessage(g_TopFrame->pageWindow, VM_MOUSE1DOWN, PointOver(e), 0);
        VuPostMessage(g_TopFrame->pageWindow, VM_MOUSE1UP, PointOver(e), 0);
        Drain();
    }
    // Button 2 over the element: the pop-up menu, closed again at once
    // (the chosen item reaches the main window as its command).
    void PopUp(LayoutElement* e) {
        VuPostMessage(g_TopFrame->pageWindow, VM_MOUSE2DOWN, PointOver(e), 0);
        Drain();
        VuSendMessage(g_PageView.popupMenu, VM_MENUDISMISS, 0, 0);
        Drain();
    }
    std::string Clipboard() { return Read("MVU.CLP"); }
};

// ---- opening ----

TEST_F(Files, OpenFileAndATypedFileUrlShowTheFile) {
    Start();
    TestWriteFile(dir + "/PAGE.HTM", "<p>a page of the disk\r\n");
    TestWriteFile(dir + "/TEMP/CONSOLE.TXT", "not a device");
    Script({{kFileDialog, "C:\\PAGE.HTM\r"}});
    Command(1062);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(FrameUrl(), "file:///C:\\PAGE.HTM");
    EXPECT_EQ(Shown(), "<p>a page of the disk\r\n");
    Open("file:///C:/TEMP/CONSOLE.TXT");
    EXPECT_EQ(FrameUrl(), "file:///C:/TEMP/CONSOLE.TXT");
    EXPECT_EQ(Shown(), "not a device");
    // A name of no file: box 46, the dialog stays until Esc.
    Script({{kFileDialog, "C:\\NONE.TXT\r"}, {kBox, "\r"}, {kFileDialog, "\x1b"}});
    Command(1062);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(g_boxes, std::vector<std::string>{Message(46)});
    EXPECT_EQ(FrameUrl(), "file:///C:/TEMP/CONSOLE.TXT");
}

// Device names and names DOS cannot hold give no page as file: URLs, and
// neither does an empty file; the page shown stays.
TEST_F(Files, FileUrlsThatNameNoFileDosCanHoldGiveNoPage) {
    Start();
    TestWriteFile(dir + "/PAGE.HTM", "<p>shown");
    TestWriteFile(dir + "/EMPTY.HTM", "");
    TestWriteFile(dir + "/A+B.HTM", "<p>plus");
    Open("file:///C:/PAGE.HTM");
    ASSERT_EQ(Shown(), "<p>shown");
    for (const char* n : {"A;B.HTM", "A[1].HTM", "A|B.HTM", "A\x01B.HTM"})
        TestWriteFile(dir + "/" + n, "<p>odd");
    for (const char* url :
         {"file:///C:/TEMP/CON.TXT", "file:///LPT1", "file:///prn.htm", "file:///C:/A+B.HTM",
          "file:///C:/EMPTY.HTM", "file:///C:/A;B.HTM", "file:///C:/A[1].HTM", "file:///C:/A|B.HTM",
          "file:///C:/A\x01B.HTM", "file:///C:/PAGE.HT?", "file:///C:/PAGE.*"}) {
        Script({{kBox, "\r"}});  // the failed load's box
        Open(url);
        EXPECT_TRUE(ScriptDone()) << url;
        EXPECT_EQ(Shown(), "<p>shown") << url;
        EXPECT_EQ(FrameUrl(), "file:///C:/PAGE.HTM") << url;
    }
}

// Esc while a large file is read: the reading stops at its next block.
TEST_F(Files, EscCancelsTheReadingOfALocalFile) {
    Start();
    TestWriteFile(dir + "/PAGE.HTM", "<p>shown");
    TestWriteFile(dir + "/BIG.TXT", std::string(200000, 'x'));
    Open("file:///C:/PAGE.HTM");
    static int s_reads;
    s_reads = 0;
    g_ProgressCallback = [](int code) {
        if (code == PC_READING_FILE && ++s_reads == 3)
            VuPostMessage(g_BrMain.client, VM_CHAR, 0x02, 15u << 16);
        return BrProgressCallback(code);
    };
    Open("file:///C:/BIG.TXT");
    g_ProgressCallback = BrProgressCallback;
    EXPECT_EQ(s_reads, 3) << "no block was read after the cancel";
    EXPECT_EQ(Shown(), "<p>shown");
}

// ---- the file dialog's checks ----

TEST_F(Files, SaveAsRefusesDeviceNamesAndWhatDosNamesCannotHold) {
    Start();
    TestWriteFile(dir + "/PAGE.HTM", "<p>to save");
    Open("file:///C:/PAGE.HTM");
    for (const char* name : {"C:\\TEMP\\CON.TXT", "LPT1", "prn.htm", "C:\\A+B.HTM"}) {
        g_boxes.clear();
        // The name, the refusal's box closed, then the dialog cancelled.
        // The window system takes a console name for a folder to look
        // into; the others get the refusal's box.
        const bool console = !strcmp(name, "C:\\TEMP\\CON.TXT");
        if (console)
            Script({{kFileDialog, std::string(name) + "\r"}, {kFileDialog, "\x1b", true}});
        else
            Script({{kFileDialog, std::string(name) + "\r"}, {kBox, "\r"}, {kFileDialog, "\x1b"}});
        Command(1063);
        EXPECT_TRUE(ScriptDone()) << name;
        if (!console) {
            EXPECT_EQ(g_boxes, std::vector<std::string>{Message(45)}) << name;
        }
    }
    EXPECT_FALSE(Exists("A+B.HTM"));
    EXPECT_FALSE(Exists("TEMP/CON.TXT"));
    // A name beside a device's: saved.
    Script({{kFileDialog, "C:\\TEMP\\CONSOLE.TXT\r"}});
    Command(1063);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(Read("TEMP/CONSOLE.TXT"), "<p>to save");
}

TEST_F(Files, SaveAsAsksBeforeReplacingAndNoKeepsTheDialogOpen) {
    Start();
    TestWriteFile(dir + "/PAGE.HTM", "<p>the page");
    TestWriteFile(dir + "/OLD.HTM", "old content");
    Open("file:///C:/PAGE.HTM");
    // Cancel in the question: the dialog stays (Esc ends it); the old file
    // is as it was.
    Script({{kFileDialog, "C:\\OLD.HTM\r"}, {kBox, "\x1b"}, {kFileDialog, "\x1b"}});
    Command(1063);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(g_boxes, std::vector<std::string>{Message(42)});
    EXPECT_EQ(Read("OLD.HTM"), "old content");
    Script({{kFileDialog, "C:\\OLD.HTM\r"}, {kBox, "\t\r"}});  // Tab to OK
    Command(1063);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(g_boxes, std::vector<std::string>{Message(42)});
    EXPECT_EQ(Read("OLD.HTM"), "<p>the page");
    // A new name asks nothing.
    Script({{kFileDialog, "C:\\NEW.HTM\r"}});
    Command(1063);
    EXPECT_TRUE(ScriptDone());
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(Read("NEW.HTM"), "<p>the page");
}

// ---- saving what the server sent ----

TEST_F(Files, APageALinkTargetAndAnImageAreSavedAsTheServerSentThem) {
    const std::string page =
        "<p>bytes\r\n<a href=\"data.bin\">the data</a>\r\n<img src=pic.gif width=20 height=20>\r\n";
    TestWriteFile(web + "/page.html", page);
    TestWriteFile(web + "/data.bin", Binary(20000));
    TestWriteFile(web + "/pic.gif", SmallGif());
    Start();
    Open(Url("/page.html"));
    ASSERT_EQ(Shown(), page);
    Script({{kFileDialog, "C:\\PAGE.HTM\r"}});
    Command(1063);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(Read("PAGE.HTM"), page);
    // The link under the pointer.
    Hover(Element(LEK_LINK_TEXT));
    Script({{kFileDialog, "C:\\DATA.BIN\r"}});
    Command(1112);
    EXPECT_TRUE(ScriptDone());
    EXPECT_TRUE(Read("DATA.BIN") == Binary(20000));
    // The image the pop-up menu was opened on.
    LayoutElement* image = Element(LEK_IMAGE);
    ASSERT_NE(image, nullptr);
    PopUp(image);
    ASSERT_EQ(g_DocPopupImage, (ImageElement*)image);
    Script({{kFileDialog, "C:\\PIC.GIF\r"}});
    Command(1112);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(Read("PIC.GIF"), SmallGif());
    EXPECT_EQ(Helpers(), "");
}

TEST_F(Files, TheBackgroundIsSavedFromThePopUpMenu) {
    TestWriteFile(web + "/page.html", "<body background=tile.gif><p>text");
    TestWriteFile(web + "/tile.gif", SmallGif());
    Start();
    Open(Url("/page.html"));
    PopUp(Element(LEK_TEXT));
    EXPECT_EQ(g_DocPopupImage, nullptr);
    Script({{kFileDialog, "C:\\TILE.GIF\r"}});
    Command(1121);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(Read("TILE.GIF"), SmallGif());
}

// An image save whose load is cancelled leaves the file that was there.
TEST_F(Files, ACancelledTargetLoadLeavesTheOldFile) {
    TestWriteFile(web + "/page.html", "<a href=\"data.bin\">the data</a>");
    TestWriteFile(web + "/data.bin", Binary(300000));
    Start();
    Open(Url("/page.html"));
    TestWriteFile(dir + "/DATA.BIN", "old data");
    Hover(Element(LEK_LINK_TEXT));
    static bool s_cancelled;
    s_cancelled = false;
    g_ProgressCallback = [](int code) {
        if (code == PC_RECEIVING && !s_cancelled) {
            s_cancelled = true;
            VuPostMessage(g_BrMain.client, VM_CHAR, 0x02, 15u << 16);
        }
        return BrProgressCallback(code);
    };
    Script({{kFileDialog, "C:\\DATA.BIN\r"}, {kBox, "\t\r"}});  // OK to the question
    Command(1112);
    EXPECT_TRUE(ScriptDone());
    g_ProgressCallback = BrProgressCallback;
    EXPECT_TRUE(s_cancelled);
    EXPECT_EQ(Read("DATA.BIN"), "old data");
    EXPECT_EQ(Helpers(), "");
    EXPECT_EQ(g_LoadStatus, LS_DONE);
}

// A download of a type the browser cannot show goes to the chosen file only
// whole: one cut off or cancelled leaves the file that was there.
TEST_F(Files, ADownloadReplacesTheOldFileOnlyWhenWhole) {
    TestWriteFile(web + "/thing.bin", Binary(30000));
    Start();
    TestWriteFile(dir + "/THING.BIN", "old thing");
    // The name, OK to the question (Tab to OK), the failed load's box.
    Script({{kFileDialog, "C:\\THING.BIN\r"}, {kBox, "\t\r"}, {kBox, "\r"}});
    Open(Url("/cut.bin"));
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(Read("THING.BIN"), "old thing");
    EXPECT_EQ(Helpers(), "");
    // Esc once the file was chosen and a piece of the body written.
    static int s_received;
    s_received = 0;
    g_ProgressCallback = [](int code) {
        if (code == PC_RECEIVING && ++s_received == 3)
            VuPostMessage(g_BrMain.client, VM_CHAR, 0x02, 15u << 16);
        return BrProgressCallback(code);
    };
    Script({{kFileDialog, "C:\\THING.BIN\r"}, {kBox, "\t\r"}});
    Open(Url("/thing.bin"));
    g_ProgressCallback = BrProgressCallback;
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(s_received, 3);
    EXPECT_EQ(Read("THING.BIN"), "old thing");
    EXPECT_EQ(Helpers(), "");
    // Whole: the file is the server's.
    Script({{kFileDialog, "C:\\THING.BIN\r"}, {kBox, "\t\r"}});
    Open(Url("/thing.bin"));
    EXPECT_TRUE(ScriptDone());
    EXPECT_TRUE(Read("THING.BIN") == Binary(30000));
    EXPECT_EQ(Helpers(), "");
}

// ---- select all, copy, paste ----

TEST_F(Files, SelectAllAndCopyPasteTheFirstLineIntoTheUrlFieldAndAllIntoAnMle) {
    TestWriteFile(dir + "/PAGE.HTM",
                  "<p>first line<br>second line<form><textarea name=t rows=4 cols=30>"
                  "</textarea></form>");
    Start();
    Open("file:///C:/PAGE.HTM");
    VuSetFocus(VU_HWND_DESKTOP, g_BrMain.client);
    // Nothing selected: an empty text.
    Command(1115);
    EXPECT_EQ(Clipboard(), std::string(1, '\0'));
    Command(1117);
    Command(1115);
    const std::string copied = Clipboard();
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(copied.substr(0, copied.size() - 1).find("first"), 0u) << copied;
    EXPECT_NE(copied.find("line\r\nsecond"), std::string::npos) << copied;
    // Pasted into the URL field: the first line alone.
    VuSetWindowText(g_BrMain.urlField, "");
    VuSetFocus(VU_HWND_DESKTOP, g_BrMain.urlField);
    Command(1116);
    char text[300] = "";
    VuQueryWindowText(g_BrMain.urlField, sizeof text, text);
    EXPECT_EQ(std::string(text), copied.substr(0, copied.find("\r\n"))) << copied;
    // Into the text area: two lines.
    VuHandle mle = 0;
    for (LayoutElement* e = g_TopFrame->elements; e; e = e->next)
        if (LeKind(e) == LEK_CONTROL && ((ControlElement*)e)->type == FCT_TEXTAREA)
            mle = ((ControlElement*)e)->window;
    ASSERT_NE(mle, 0u);
    VuSetFocus(VU_HWND_DESKTOP, mle);
    Command(1116);
    // Its whole text, selected and read (the multi-line edit's selection
    // messages).
    char lines[300] = "";
    VuSendMessage(mle, 0x1CA, 0, 0x7FFFFFFF);
    VuSendMessage(mle, 0x1CC, (uint32_t)(uintptr_t)lines, sizeof lines);
    EXPECT_EQ(std::string(lines), copied.substr(0, copied.size() - 1));
    // Ctrl+C with the page's focus copies the page too.
    VuSetFocus(VU_HWND_DESKTOP, g_BrMain.client);
    TestWriteFile(dir + "/MVU.CLP", std::string(1, '\0'));
    VuPostMessage(g_BrMain.client, VM_CHAR, 0x10, 'c');
    Drain();
    EXPECT_EQ(Clipboard(), copied);
}

// ---- file: and network pages ----

TEST_F(Files, ANetworkPageNeverOpensALocalFile) {
    TestWriteFile(dir + "/SECRET.TXT", "the secret");
    TestWriteFile(dir + "/SECRET.GIF", SmallGif());
    const std::string links =
        "<p><a href=\"file:///C:/SECRET.TXT\">secret</a><img src=\"file:///C:/SECRET.GIF\" "
        "width=20 height=20>";
    TestWriteFile(web + "/links.html", links);
    TestWriteFile(web + "/frames.html",
                  "<frameset cols=\"50%,50%\"><frame src=\"links.html\">"
                  "<frame src=\"file:///C:/SECRET.TXT\"></frameset>");
    TestWriteFile(dir + "/LOCAL.HTM", links);
    Start();
    // The link of a network page: the load fails (its box), the page stays.
    Open(Url("/links.html"));
    ASSERT_EQ(Shown(), links);
    ImageElement* image = (ImageElement*)Element(LEK_IMAGE);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image->state, IMGREF_FAILED) << "the local picture was not read";
    Script({{kBox, "\r"}});
    Click(Element(LEK_LINK_TEXT));
    EXPECT_TRUE(ScriptDone()) << "the failed load's box";
    EXPECT_EQ(FrameUrl(), Url("/links.html"));
    EXPECT_EQ(Shown(), links);
    // A redirection to a local file.
    Script({{kBox, "\r"}});
    Open(Url("/redirect"));
    EXPECT_TRUE(ScriptDone());
    EXPECT_NE(Shown(), "the secret");
    // A frame of a network frameset.
    Open(Url("/frames.html"));
    ASSERT_NE(g_TopFrame->firstChild, nullptr);
    ASSERT_NE(g_TopFrame->firstChild->nextSibling, nullptr);
    EXPECT_NE(Shown(g_TopFrame->firstChild->nextSibling), "the secret");
    // A local page's link and image still open local files.
    Open("file:///C:/LOCAL.HTM");
    image = (ImageElement*)Element(LEK_IMAGE);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image->state, IMGREF_ARRIVED);
    Click(Element(LEK_LINK_TEXT));
    EXPECT_EQ(Shown(), "the secret");
    // A network page opened from a local one is a network page already.
    Open("file:///C:/LOCAL.HTM");
    Open(Url("/frames.html"));
    ASSERT_NE(g_TopFrame->firstChild, nullptr);
    ASSERT_NE(g_TopFrame->firstChild->nextSibling, nullptr);
    EXPECT_NE(Shown(g_TopFrame->firstChild->nextSibling), "the secret");
    Open("file:///C:/LOCAL.HTM");
    Open(Url("/links.html"));
    ASSERT_EQ(Shown(), links);
    image = (ImageElement*)Element(LEK_IMAGE);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image->state, IMGREF_FAILED);
}

// ---- a save killed at each step ----

TEST_F(Files, ASavedPageKilledAtEachStepLeavesTheOldOrTheNewFile) {
    const std::string oldText = "old page", newText = "<p>" + std::string(3000, 'n');
    TestWriteFile(dir + "/PAGE.HTM", newText);
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 50);
        TestWriteFile(dir + "/SAVED.HTM", oldText);
        const pid_t child = fork();
        if (child == 0) {
            Start(false);
            Open("file:///C:/PAGE.HTM");
            Script({{kFileDialog, "C:\\SAVED.HTM\r"}, {kBox, "\t\r"}});
            PcTestKillAtDosStep(step);
            _exit(DocSavePage(g_TopFrame) == 1 ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        if (Exists("SAVED.HTM")) {
            const std::string now = Read("SAVED.HTM");
            EXPECT_TRUE(now == oldText || now == newText) << "step " << step;
        } else {
            // Only in the moment of the swap: the old content waits beside.
            const std::string aside = Helpers();
            const size_t at = aside.find(".NQB\n");
            ASSERT_NE(at, std::string::npos) << "step " << step;
            EXPECT_EQ(Read(aside.substr(at - 8, 12)), oldText) << "step " << step;
        }
        if (rc == 0) {
            EXPECT_EQ(Read("SAVED.HTM"), newText);
            EXPECT_EQ(Helpers(), "");
            EXPECT_GT(step, 3);
            break;
        }
        // What the killed save left beside goes before the next try.
        for (std::string n = Helpers(); !n.empty(); n = n.substr(n.find('\n') + 1))
            unlink((dir + "/" + n.substr(0, n.find('\n'))).c_str());
    }
}

}  // namespace
