// The whole browser program on a test PC, for tests that drive its modal
// dialogs with the PC's keyboard and mouse: drive C a fresh folder with the
// two profiles, drive D the build's drive tree, the network stub's server
// in the test process when asked for (its build is the test's
// g_StubDialUp). A dialog driver acts while a dialog is up: each step runs
// once the dialog it names is the active window, fully painted, and the
// keys typed before have been taken; a timer of its own keeps messages
// coming, so that it also acts on a dialog that only waits.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "br_main.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_stub.h"
#include "ctl.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "pc/pctest_net.h"
#include "stub.h"
#include "test_files.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace brtest {

struct BrowserPc {
    std::string dir;
    std::unique_ptr<PcTestMachine> pc;
    std::string env;
    bool hooked = false;

    std::string profileText;

    // browser: lines of section [Nimbro] after nimbrodir; country: the
    // window system's country ("" keeps the drive tree's); stub: the stub's
    // server answers interrupt 7Ah; net: the PC's network kit is loaded, so
    // that the LAN stub reaches servers on loopback; withLwIni: LW_INI is
    // set (the program refuses to start without it).
    bool Boot(const std::string& browser, const std::string& country, bool stub, bool net = false,
              bool withLwIni = true) {
        dir = TestMakeDir("brprog");
        if (dir.empty()) return false;
        std::string ini = TestReadFile(std::string(NIMBRO_DRIVE_C) + "/NIMBRO/MICROVU.INI");
        if (ini.empty()) return false;
        for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
        const size_t c = ini.find("Country=");
        if (c == std::string::npos) return false;
        if (!country.empty()) ini.replace(c + 8, ini.find("\r\n", c) - c - 8, country);
        if (country == "US") {
            // Code page 850 and the window system's own default font.
            const size_t p = ini.find("CodePage=");
            if (p != std::string::npos) ini.replace(p + 9, ini.find("\r\n", p) - p - 9, "850");
            for (const char* key : {"DefFontName=", "DefFontSize="}) {
                const size_t k = ini.find(key);
                if (k != std::string::npos) ini.erase(k, ini.find("\r\n", k) + 2 - k);
            }
        }
        TestWriteFile(dir + "/MICROVU.INI", ini);
        TestWriteFile(dir + "/NIMBRO.INI", "[Nimbro]\r\nnimbrodir=D:\\NIMBRO\r\n" + browser);
        env = withLwIni ? std::string("LW_INI=C:\\NIMBRO.INI") + '\0' : std::string();
        env += std::string("MVU_INI=C:\\MICROVU.INI") + '\0' + '\0';
        PcTestConfig cfg{};
        cfg.drives[2] = dir.c_str();
        cfg.drives[3] = NIMBRO_DRIVE_C;
        cfg.environment = env.data();
        if (net) {
            profileText = PcTestNetProfile();
            cfg.profile_text = profileText.c_str();
        }
        pc = std::make_unique<PcTestMachine>(&cfg);
        if (!pc->ok) return false;
        StubResetGate();
        SockResetState();
        if (stub) {
            PcRegs r{};
            r.ah = 0x48;
            r.bx = (sizeof(StubBuffer) + 15) / 16;
            PcInt86Real(0x21, &r);
            if (r.eflags & PC_FLAG_CF) return false;
            g_StubBufferSeg = r.ax;
            g_StubBuffer = (StubBuffer*)PcConvPtr(PcSegOff(r.ax, 0));
            hooked = StubHookVectors() == 0;
            if (!hooked) return false;
        }
        return true;
    }
    std::string Profile() const { return TestReadFile(dir + "/NIMBRO.INI"); }
    ~BrowserPc() {
        if (hooked) StubUnhookVectors();
        pc.reset();
        TestRemoveDir(dir);
    }
};

// BIOS key words (scan code << 8 | character) of the characters a test
// types, and of the keys it presses.
enum : uint16_t {
    KEY_TAB = 0x0F09,
    KEY_ENTER = 0x1C0D,
    KEY_ESC = 0x011B,
    KEY_BACKSPACE = 0x0E08,
    KEY_SPACE = 0x3920,
    KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00,
    KEY_HOME = 0x4700,
    KEY_END = 0x4F00,
};
inline uint16_t KeyWord(char c) {
    static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    uint8_t scan = 0;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        scan = kLetterScan[(c | 0x20) - 'a'];
    else if (c >= '1' && c <= '9')
        scan = (uint8_t)(c - '1' + 2);
    else if (c == '0')
        scan = 0x0B;
    else
        switch (c) {
            case '.': scan = 0x34; break;
            case ':': scan = 0x27; break;
            case '+': scan = 0x0D; break;
            case '-': scan = 0x0C; break;
            case '@': scan = 0x03; break;
            case '/': scan = 0x35; break;
            case ' ': scan = 0x39; break;
            case '\\': scan = 0x2B; break;
            case '_': scan = 0x0C; break;
            default: ADD_FAILURE() << "no key for " << c; break;
        }
    return (uint16_t)(scan << 8 | (uint8_t)c);
}
inline std::vector<uint16_t> Keys(const std::string& text) {
    std::vector<uint16_t> out;
    for (char c : text) out.push_back(KeyWord(c));
    return out;
}

// Into the BIOS keyboard buffer, as the keyboard stores them (15 at most
// wait there at once).
inline bool KeyBufferEmpty() { return PcPeek16(0x41A) == PcPeek16(0x41C); }
inline void Type(const std::vector<uint16_t>& words) {
    const uint32_t bda = 0x400;
    const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
    uint16_t tail = PcPeek16(bda + 0x1C);
    for (uint16_t w : words) {
        const uint16_t next = (uint16_t)(tail + 2 >= end ? start : tail + 2);
        ASSERT_NE(next, PcPeek16(bda + 0x1A)) << "keyboard buffer full";
        PcPoke16(bda + tail, w);
        tail = next;
    }
    PcPoke16(bda + 0x1C, tail);
}

// The screen's pixels of a window, its border included, rows top first.
inline std::vector<uint32_t> Shot(VuHandle w, int* width, int* height) {
    static std::vector<uint32_t> rgb(1280 * 1024);
    int sw = 0, sh = 0;
    EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
    Point p = {0, 0};
    VuMapWindowPoints(w, VU_HWND_DESKTOP, &p, 1);
    Rect r;
    VuQueryWindowRect(w, &r);
    *width = r.right;
    *height = r.top;
    std::vector<uint32_t> out;
    for (int y = r.top - 1; y >= 0; y--)
        for (int x = 0; x < r.right; x++) {
            const int sx = p.x + x, sy = sh - 1 - (p.y + y);
            out.push_back(sx >= 0 && sx < sw && sy >= 0 && sy < sh ? rgb[(size_t)sy * sw + sx] : 0);
        }
    return out;
}

// The mouse at the middle of a window with the buttons (bit 0 the left).
inline void MouseAt(VuHandle w, unsigned buttons) {
    Rect r;
    VuQueryWindowRect(w, &r);
    Point p = {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
    VuMapWindowPoints(w, VU_HWND_DESKTOP, &p, 1);
    static std::vector<uint32_t> rgb(1280 * 1024);
    int sw = 0, sh = 0;
    EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
    PcTestMouse(p.x, sh - 1 - p.y, sw, sh, buttons);
}

// The pointer to the screen's lower right corner, away from what a test
// looks at.
inline void MouseAway() {
    static std::vector<uint32_t> rgb(1280 * 1024);
    int sw = 0, sh = 0;
    EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
    PcTestMouse(sw - 1, sh - 1, sw, sh, 0);
    PcPoll();
}

inline bool Painted(VuHandle w) {
    Rect r = {};
    VuQueryUpdateRect(w, &r);
    if (r.left != r.right && r.bottom != r.top) return false;
    for (VuHandle c = VuQueryWindow(w, VU_QW_TOP); c; c = VuQueryWindow(c, VU_QW_NEXT))
        if (!Painted(c)) return false;
    return true;
}

// A dialog's item as the mouse and keys reach it: a combo box's entry field.
inline VuHandle ItemWindow(VuHandle dialog, uint32_t item) {
    VuHandle w = VuWindowFromId(dialog, item);
    char name[8] = "";
    VuQueryClassName(w, sizeof name, name);
    return strcmp(name, "#2") ? w : VuWindowFromId(w, 667);
}

struct DialogStep {
    uint32_t dialog;  // the active window's id (a message box's is 65500)
    std::function<void(VuHandle)> act;
};

struct DialogDriver {
    std::deque<DialogStep> steps;
    int ran = 0;
    VuHandle ticker = 0;

    static DialogDriver*& Current() {
        static DialogDriver* d;
        return d;
    }
    static int32_t TickerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
        if (msg == VM_TIMER) return 0;
        return VuDefWindowProc(w, msg, p1, p2);
    }
    // Steps run on the ticker's timer messages: they come when no input
    // waits, so that what an earlier step typed or clicked has been handled.
    static int32_t Hook(AnchorBlock*, MessageRec* m, uint32_t remove) {
        DialogDriver* d = Current();
        if (!d || !remove || !m || m->window != d->ticker || m->msg != VM_TIMER) return 0;
        if (d->steps.empty() || !KeyBufferEmpty()) return 0;
        VuHandle active = VuQueryActiveWindow(VU_HWND_DESKTOP);
        if (!active || VuQueryWindowWord16(active, VU_QWS_ID) != d->steps.front().dialog ||
            !VuIsWindowVisible(active) || !Painted(active))
            return 0;
        DialogStep s = d->steps.front();
        d->steps.pop_front();
        d->ran++;
        s.act(active);
        return 0;
    }
    void Start() {
        if (ticker) return;
        Current() = this;
        VuRegisterClass(g_BrMain.anchor, VuClassName("DlgTicker"), TickerProc, 0, 0);
        ticker = VuCreateWindow(VU_HWND_OBJECT, VuClassName("DlgTicker"), "", 0, 0, 0, 0, 0, 0,
                                VU_HWND_TOP, 0, nullptr, nullptr);
        VuStartTimer(g_BrMain.anchor, ticker, 1, 20);
        VuSetHook(g_BrMain.anchor, 0, VU_HOOK_INPUT, Hook, 0);
    }
    // The hook and the ticker go (before the program ends).
    void Stop() {
        if (Current() != this) return;
        VuReleaseHook(g_BrMain.anchor, 0, VU_HOOK_INPUT, Hook, 0);
        if (ticker) {
            VuStopTimer(g_BrMain.anchor, ticker, 1);
            VuDestroyWindow(ticker);
        }
        ticker = 0;
        Current() = nullptr;
    }
    ~DialogDriver() { Stop(); }
    void On(uint32_t dialog, std::function<void(VuHandle)> act) {
        steps.push_back({dialog, std::move(act)});
    }
    void Keys(uint32_t dialog, std::vector<uint16_t> words) {
        EXPECT_LE(words.size(), 15u) << "more than the keyboard buffer holds";
        On(dialog, [words](VuHandle) { Type(words); });
    }
    // A click on an item of the dialog: press, then release.
    void Click(uint32_t dialog, uint32_t item) {
        On(dialog, [item](VuHandle d) { MouseAt(ItemWindow(d, item), 1); });
        On(dialog, [item](VuHandle d) { MouseAt(ItemWindow(d, item), 0); });
    }
};

// The whole program started on a BrowserPc.
struct Program : ::testing::Test {
    BrowserPc pc;
    bool started = false;

    void Start(const std::string& browser = "", const char* country = "US", bool stub = false) {
        ASSERT_TRUE(pc.Boot(browser, country, stub));
        ASSERT_TRUE(BrStartProgram(nullptr));
        started = true;
        Drain();
    }
    void TearDown() override {
        if (started) BrEndProgram();
    }
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 2000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(g_BrMain.anchor, &m);
    }
    VuHandle Menu() { return VuWindowFromId(g_BrMain.frame, 0x8005); }
    uint32_t Attr(uint32_t id) {
        return (uint32_t)VuSendMessage(Menu(), VM_MENUQUERYITEMATTR, id | 0x10000, 0xFFFF);
    }
    void Command(uint32_t id) {
        VuPostMessage(g_BrMain.client, VM_COMMAND, id, 0);
        Drain();
    }
    // The PC's beeps at 880 Hz (the refusal beep) since they were last read.
    static size_t Beeps880() {
        PcBeep b[64];
        const size_t n = PcGetBeeps(b, 64);
        size_t k = 0;
        for (size_t i = 0; i < n; i++) k += b[i].frequency == 880;
        return k;
    }
    static bool Enabled(VuHandle d, uint32_t id) {
        return VuIsWindowEnabled(VuWindowFromId(d, id)) != 0;
    }
    static bool Checked(VuHandle d, uint32_t id) {
        return VuSendItemMessage(d, id, VM_BUTTONQUERYCHECK, 0, 0) == 1;
    }
};

inline std::string ItemText(VuHandle dialog, uint32_t id) {
    char text[512] = "";
    VuQueryDialogItemText(dialog, id, sizeof text, text);
    return text;
}
inline std::string WindowText(VuHandle w) {
    char text[512] = "";
    VuQueryWindowText(w, sizeof text, text);
    return text;
}

}  // namespace brtest
