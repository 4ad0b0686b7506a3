// The setup's wizard pages on a test PC, driven by the PC's keyboard and
// mouse: drive C a fresh folder holding the window system's profile, drive
// D the build's drive tree (modules, fonts, the setup's resource modules).
// The fixture stands where the program's start stands: it starts the window
// system, loads the setup's module of the country, makes a main window that
// notes the pages and the quit the pages post to it, and a help window that
// notes the help requests. A dialog driver acts while a page or a message
// box is up: each step runs once the window it names is the active one,
// fully painted, and the keys typed before have been taken.
#pragma once
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ctl.h"
#include "glyphaid.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "setup.h"
#include "test_files.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_resource.h"

namespace setuptest {

// The id of a message box's window.
constexpr uint32_t kMessageBox = 65500;

// BIOS key words (scan code << 8 | character).
enum : uint16_t {
    KEY_TAB = 0x0F09,
    KEY_BACKTAB = 0x0F00,
    KEY_ENTER = 0x1C0D,
    KEY_ESC = 0x011B,
    KEY_BACKSPACE = 0x0E08,
    KEY_SPACE = 0x3920,
    KEY_UP = 0x4800,
    KEY_DOWN = 0x5000,
    KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00,
    KEY_HOME = 0x4700,
    KEY_END = 0x4F00,
    KEY_F1 = 0x3B00,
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
            case '-': scan = 0x0C; break;
            case '@': scan = 0x03; break;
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

// A page's push button of that id: the pages' lists, texts and choices
// may share an id with a button (they notify, the buttons command).
inline VuHandle Button(VuHandle dialog, uint32_t id) {
    for (VuHandle c = VuQueryWindow(dialog, VU_QW_TOP); c; c = VuQueryWindow(c, VU_QW_NEXT)) {
        char name[8] = "";
        VuQueryClassName(c, sizeof name, name);
        const uint32_t kind = VuQueryWindowWord32(c, VU_QWL_STYLE) & 0xF;
        if (VuQueryWindowWord16(c, VU_QWS_ID) == id && !strcmp(name, "#3") &&
            (kind == 0 || kind == 7))
            return c;
    }
    return 0;
}

inline std::string ItemText(VuHandle dialog, uint32_t id) {
    char text[2048] = "";
    VuQueryDialogItemText(dialog, id, sizeof text, text);
    return text;
}
// A multi-line edit's whole text, through its export (the way a program
// takes it).
inline std::string MleText(VuHandle d, uint32_t id) {
    VuHandle mle = VuWindowFromId(d, id);
    const int32_t length = VuSendMessage(mle, 0x1C8, 0, (uint32_t)-1);
    if (length <= 0) return "";
    std::string text((size_t)length, '\0');
    int32_t at = 0, count = length;
    VuSendMessage(mle, 0x1C2, (uint32_t)(uintptr_t)&text[0], (uint32_t)length);
    const int32_t n =
        VuSendMessage(mle, 0x1C4, (uint32_t)(uintptr_t)&at, (uint32_t)(uintptr_t)&count);
    VuSendMessage(mle, 0x1C2, 0, 0);
    text.resize(n < 0 ? 0 : n > length ? (size_t)length : (size_t)n);
    return text;
}
inline bool Checked(VuHandle d, uint32_t id) {
    return VuSendItemMessage(d, id, VM_BUTTONQUERYCHECK, 0, 0) == 1;
}
inline bool Focused(VuHandle d, uint32_t id) {
    return VuQueryFocus(VU_HWND_DESKTOP) == VuWindowFromId(d, id);
}
// A list box's entries, in order, and the index of its selection (-1 none).
inline std::vector<std::string> ListItems(VuHandle d, uint32_t id) {
    std::vector<std::string> out;
    const int32_t n = VuSendItemMessage(d, id, VM_LISTQUERYCOUNT, 0, 0);
    for (int32_t i = 0; i < n; i++) {
        char text[256] = "";
        VuSendItemMessage(d, id, VM_LISTQUERYITEMTEXT, (uint32_t)(i | sizeof text << 16),
                          (uint32_t)(uintptr_t)text);
        out.push_back(text);
    }
    return out;
}
inline int32_t ListSelection(VuHandle d, uint32_t id) {
    return VuSendItemMessage(d, id, VM_LISTQUERYSELECTION, 0xFFFF, 0);
}

struct DialogStep {
    uint32_t dialog;  // the active window's id (a message box's is kMessageBox)
    std::function<void(VuHandle)> act;
};

// Steps run on the ticker's timer messages: they come when no input waits,
// so that what an earlier step typed or clicked has been handled.
struct DialogDriver {
    std::deque<DialogStep> steps;
    // Acts on a message box no step names (the boxes of work the test does
    // not script one by one).
    std::function<void(VuHandle)> anyBox;
    int ran = 0;
    // Ticks of the ticker (20 ms of the PC's clock) with a window waiting
    // and no step run; past the limit the test fails and the window is
    // dismissed, so that a box nothing answers ends the run.
    int idle = 0;
    static constexpr int kIdleLimit = 3000;
    VuHandle ticker = 0;

    static DialogDriver*& Current() {
        static DialogDriver* d;
        return d;
    }
    static int32_t TickerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
        if (msg == VM_TIMER) return 0;
        return VuDefWindowProc(w, msg, p1, p2);
    }
    static int32_t Hook(AnchorBlock*, MessageRec* m, uint32_t remove) {
        DialogDriver* d = Current();
        if (!d || !remove || !m || m->window != d->ticker || m->msg != VM_TIMER) return 0;
        if (!KeyBufferEmpty()) return 0;
        VuHandle active = VuQueryActiveWindow(VU_HWND_DESKTOP);
        if (active && active != g_Setup.main && ++d->idle > kIdleLimit) {
            ADD_FAILURE() << "no step for 60 s of the PC's clock: window "
                          << VuQueryWindowWord16(active, VU_QWS_ID) << " is up, "
                          << (d->steps.empty() ? std::string("no step waits")
                                               : "the next step waits for " +
                                                     std::to_string(d->steps.front().dialog));
            d->idle = 0;
            d->steps.clear();
            VuDismissDialog(active, 0);
            return 0;
        }
        if (d->anyBox && active && VuQueryWindowWord16(active, VU_QWS_ID) == kMessageBox &&
            (d->steps.empty() || d->steps.front().dialog != kMessageBox) &&
            VuIsWindowVisible(active) && Painted(active)) {
            d->idle = 0;
            d->anyBox(active);
            return 0;
        }
        if (d->steps.empty()) return 0;
        if (!active || VuQueryWindowWord16(active, VU_QWS_ID) != d->steps.front().dialog ||
            !VuIsWindowVisible(active) || !Painted(active))
            return 0;
        DialogStep s = d->steps.front();
        d->steps.pop_front();
        d->ran++;
        d->idle = 0;
        s.act(active);
        return 0;
    }
    void Start(AnchorBlock* anchor) {
        if (ticker) return;
        Current() = this;
        VuRegisterClass(anchor, VuClassName("SetupTicker"), TickerProc, 0, 0);
        ticker = VuCreateWindow(VU_HWND_OBJECT, VuClassName("SetupTicker"), "", 0, 0, 0, 0, 0, 0,
                                VU_HWND_TOP, 0, nullptr, nullptr);
        VuStartTimer(anchor, ticker, 1, 20);
        VuSetHook(anchor, 0, VU_HOOK_INPUT, Hook, 0);
    }
    void Stop(AnchorBlock* anchor) {
        if (Current() != this) return;
        VuReleaseHook(anchor, 0, VU_HOOK_INPUT, Hook, 0);
        if (ticker) {
            VuStopTimer(anchor, ticker, 1);
            VuDestroyWindow(ticker);
        }
        ticker = 0;
        Current() = nullptr;
    }
    void On(uint32_t dialog, std::function<void(VuHandle)> act) {
        steps.push_back({dialog, std::move(act)});
    }
    void Keys(uint32_t dialog, std::vector<uint16_t> words) {
        EXPECT_LE(words.size(), 15u) << "more than the keyboard buffer holds";
        On(dialog, [words](VuHandle) { Type(words); });
    }
    // A click on an item of the dialog: press, then release.
    void Click(uint32_t dialog, uint32_t item) {
        On(dialog, [item](VuHandle d) { MouseAt(VuWindowFromId(d, item), 1); });
        On(dialog, [item](VuHandle d) { MouseAt(VuWindowFromId(d, item), 0); });
    }
    // A click on the push button of that id.
    void Press(uint32_t dialog, uint32_t id) {
        On(dialog, [id](VuHandle d) {
            ASSERT_NE(Button(d, id), 0u) << "no button " << id;
            MouseAt(Button(d, id), 1);
        });
        On(dialog, [id](VuHandle d) { MouseAt(Button(d, id), 0); });
    }
    // The message box's text and title are noted, then it is answered: a
    // key word (uint16_t: the KEY_ names, KeyWord) is typed, as the box
    // takes it; an int is the index of the button clicked with the mouse
    // (0 the first from the left, 1 the second). Two overloads so that
    // every call means what its writer meant.
    void Answer(std::string* text, std::string* title, uint16_t key) {
        Note(text, title);
        On(kMessageBox, [key](VuHandle) { Type({key}); });
    }
    void Answer(std::string* text, std::string* title, int button = 0) {
        Note(text, title);
        Press(kMessageBox, 9901 + (uint32_t)button);
    }
    void Note(std::string* text, std::string* title) {
        On(kMessageBox, [text, title](VuHandle box) {
            if (text) *text = ItemText(box, 9906);
            if (title) {
                char t[256] = "";
                VuQueryWindowText(box, sizeof t, t);
                *title = t;
            }
        });
    }
};

// What the pages sent to the main window and the help window.
struct Sink {
    std::vector<uint32_t> pages;  // 1003h, p1 in order
    std::vector<uint32_t> helps;  // 546, p1 in order
    int openingOver = 0;          // 1002h
    int quits = 0;
    std::vector<int> mainShown;  // the main window's visibility at each page posted
};
inline Sink& TheSink() {
    static Sink s;
    return s;
}
inline int32_t SinkMainProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == SETUP_WM_RUN_PAGE) {
        TheSink().pages.push_back(p1);
        TheSink().mainShown.push_back(VuIsWindowVisible(w) ? 1 : 0);
        return 0;
    }
    if (msg == SETUP_WM_OPENING_OVER) {
        TheSink().openingOver++;
        return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}
inline int32_t SinkHelpProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == SETUP_WM_HELP) {
        TheSink().helps.push_back(p1);
        return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// The setup's run on a test PC with its window system started.
struct SetupPages : ::testing::Test {
    std::unique_ptr<PcTestMachine> pc;
    std::string env;
    QueueRec* queue = nullptr;
    DialogDriver driver;
    bool started = false;

    // country "US" (code page 850, module NQCFGUS.RES) or "JP" (932,
    // NQCFGJP.RES, Glyph Aid resident); glyphAid makes it resident for US
    // as well; pcProfile the PC's own profile (its display and adapters);
    // driveA a host folder for drive A (the diskettes). The command
    // interpreter is the drive tree's. The records are cleared, as the
    // start clears them.
    void Start(const char* country = "US", bool glyphAid = true, const char* pcProfile = nullptr,
               const char* driveA = nullptr) {
        ASSERT_FALSE(started);
        const bool jp = !strcmp(country, "JP");
        std::string ini = TestReadFile(NIMBRO_DRIVE_C "/NIMBRO/MICROVU.INI");
        ASSERT_FALSE(ini.empty());
        for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
        if (!jp) {
            const size_t c = ini.find("Country=");
            if (c != std::string::npos) ini.replace(c + 8, ini.find("\r\n", c) - c - 8, "US");
            const size_t p = ini.find("CodePage=");
            if (p != std::string::npos) ini.replace(p + 9, ini.find("\r\n", p) - p - 9, "850");
            for (const char* key : {"DefFontName=", "DefFontSize="}) {
                const size_t k = ini.find(key);
                if (k != std::string::npos) ini.erase(k, ini.find("\r\n", k) + 2 - k);
            }
        }
        env =
            std::string("MVU_INI=C:\\MICROVU.INI") + '\0' + "COMSPEC=D:\\COMMAND.COM" + '\0' + '\0';
        PcTestConfig cfg{};
        cfg.drives[0] = driveA;
        cfg.drives[3] = NIMBRO_DRIVE_C;
        cfg.environment = env.data();
        cfg.profile_text = pcProfile;
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        ASSERT_TRUE(TestWriteFile(std::string(PcTestDrivePath(2)) + "/MICROVU.INI", ini));
        if (jp || glyphAid) {
            ASSERT_NE(GaSetUp(false), 0);
        }
        memset(&g_SetupPaths, 0, sizeof g_SetupPaths);
        memset(&g_SetupState, 0, sizeof g_SetupState);
        memset(&g_SetupValues, 0, sizeof g_SetupValues);
        g_Setup = SetupRun{};
        TheSink() = Sink{};
        AnchorBlock* anchor = VuInitialize(0);
        ASSERT_NE(anchor, nullptr);
        g_Setup.anchor = anchor;
        started = true;
        queue = VuCreateQueue(anchor, 20);
        ASSERT_NE(queue, nullptr);
        const std::string module = std::string("D:\\NIMBRO\\NQCFG") + (jp ? "JP" : "US") + ".RES";
        ASSERT_EQ(VuLoadResourceModule(nullptr, 0, module.c_str(), &g_Setup.module), 0u);
        ASSERT_NE(+g_Setup.module, nullptr);
        ASSERT_TRUE(VuRegisterClass(anchor, VuClassName("SetupSinkMain"), SinkMainProc, 4, 0));
        ASSERT_TRUE(VuRegisterClass(anchor, VuClassName("SetupSinkHelp"), SinkHelpProc, 0, 0));
        g_Setup.main = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("SetupSinkMain"), "", 0x80000000,
                                      0, 0, 640, 480, 0, VU_HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(g_Setup.main, 0u);
        g_Setup.help = VuCreateWindow(VU_HWND_OBJECT, VuClassName("SetupSinkHelp"), "", 0, 0, 0, 0,
                                      0, 0, VU_HWND_TOP, 2, nullptr, nullptr);
        driver.Start(anchor);
        Drain();
        MouseAway();
    }
    void TearDown() override {
        if (!started) return;
        driver.Stop(g_Setup.anchor);
        if (g_Setup.help) VuDestroyWindow(g_Setup.help);
        if (g_Setup.main) VuDestroyWindow(g_Setup.main);
        if (g_Setup.module) VuFreeResourceModule(g_Setup.module);
        if (queue) VuDestroyQueue(queue);
        VuTerminate(g_Setup.anchor);
        g_Setup = SetupRun{};
        started = false;
        pc.reset();
    }
    // Dispatches what waits; a quit message is counted, not dispatched.
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 2000 && VuPeekMessage(g_Setup.anchor, &m, 0, 0, 0, 1); n++) {
            if (m.msg == VM_QUIT) {
                TheSink().quits++;
                continue;
            }
            VuDispatchMessage(g_Setup.anchor, &m);
        }
    }
    // Runs one page as the main window runs it, then takes what it posted:
    // the next page's id, 0 when it posted none. Every step queued for the
    // page must have run.
    uint32_t Run(uint32_t page) {
        const size_t before = TheSink().pages.size();
        driver.idle = 0;
        SetupRunPage(page);
        Drain();
        EXPECT_TRUE(driver.steps.empty())
            << driver.steps.size() << " steps left, the first on "
            << (driver.steps.empty() ? 0 : driver.steps.front().dialog);
        driver.steps.clear();
        driver.anyBox = nullptr;
        const Sink& s = TheSink();
        return s.pages.size() > before ? s.pages.back() : 0;
    }
    static const Sink& Posted() { return TheSink(); }
    // Every file of drive C with its bytes, so that a test sees that a page
    // wrote nothing.
    static std::string DriveListing() {
        const std::string root = PcTestDrivePath(2);
        std::string out;
        for (const std::string& f : TestFindFiles(root, {""}))
            out += f.substr(root.size()) + "\n" + TestReadFile(f) + "\n";
        return out;
    }
};

// A Shift-JIS text from its UTF-8 form, converted by the host's iconv (an
// oracle independent of the window system's code-page tables).
inline std::string Sjis(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == (iconv_t)-1) {
        ADD_FAILURE() << "no CP932 converter";
        return "";
    }
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* to = &out[0];
    if (iconv(cd, &in, &inLeft, &to, &outLeft) == (size_t)-1)
        ADD_FAILURE() << "not CP932: " << utf8;
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace setuptest
