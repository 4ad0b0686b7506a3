// Test support for mail calls that run modal dialogs: the file dialog, the
// address book (205) and its entry dialog (206). A test queues steps; each
// runs once the dialog it names is the topmost window, fully painted, and
// the keys typed before have been taken. Steps run on the mail fixture's
// box timer, whose messages come when no input waits, so a step sees what
// the keys before it did. Message boxes stay with the mail fixture: their
// answers are queued in `answers`, their texts land in `boxes`.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "br_program_fixture.h"
#include "mail_fixture.h"
#include "pc/pctest_dos.h"
#include "vu_filedlg.h"
#include "vu_focus.h"
#include "ctl.h"

enum : uint32_t {
    MAIL_DLG_FILE = VU_FILEDLG_DIALOG,
    MAIL_DLG_BOOK = 205,
    MAIL_DLG_ENTRY = 206,
};

// Keys beside the characters of brtest::KeyWord.
enum : uint16_t {
    MAIL_KEY_TAB = brtest::KEY_TAB,
    MAIL_KEY_BACKTAB = 0x0F00,  // Shift+Tab
    MAIL_KEY_ENTER = brtest::KEY_ENTER,
    MAIL_KEY_ESC = brtest::KEY_ESC,
    MAIL_KEY_SPACE = brtest::KEY_SPACE,
    MAIL_KEY_UP = 0x4800,
    MAIL_KEY_DOWN = 0x5000,
    MAIL_KEY_DELETE = 0x5300,
    MAIL_KEY_HOME = brtest::KEY_HOME,
    MAIL_KEY_END = brtest::KEY_END,
};

// While it lives, every write of a file through DOS answers that nothing
// was written, as on a full disk (the console's handles keep writing).
struct MailFullDisk {
    static inline PcHandlerFn previous;
    static void Dos(PcRegs* r) {
        if (r->ah == 0x40 && r->cx > 0 && r->bx > 4) {
            r->ax = 0;
            r->eflags &= ~PC_FLAG_CF;
            return;
        }
        previous(r);
    }
    MailFullDisk() { previous = PcTestHookDos(Dos); }
    ~MailFullDisk() { PcTestHookDos(previous); }
};

struct MailDialogTest : MailTest {
    struct Step {
        uint32_t dialog;
        std::function<void(VuHandle)> act;
    };
    static inline std::deque<Step> steps;
    static inline int ran = 0;
    // The title of each dialog a step ran on, in turn.
    static inline std::vector<std::string> dialogTitles;
    static inline VuHandle timerWindow = 0;
    static inline int idleTicks = 0;
    enum : int { kIdleTicks = 500 };  // box timer ticks of 20 ms

    void SetUp() override {
        MailTest::SetUp();
        if (HasFatalFailure()) return;
        steps.clear();
        dialogTitles.clear();
        ran = 0;
        idleTicks = 0;
        timerWindow = v.client;
        VuSetHook(v.s.anchor, nullptr, VU_HOOK_INPUT, DriverHook, 0);
    }
    void TearDown() override {
        EXPECT_TRUE(steps.empty()) << steps.size() << " dialog steps never ran, the first for "
                                   << (steps.empty() ? 0 : steps.front().dialog);
        steps.clear();
        VuReleaseHook(v.s.anchor, nullptr, VU_HOOK_INPUT, DriverHook, 0);
        MailTest::TearDown();
    }

    // The topmost visible window, or 0.
    static VuHandle TopWindow() {
        for (VuHandle w = VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP); w;
             w = VuQueryWindow(w, VU_QW_NEXT))
            if ((uint32_t)VuQueryWindowWord32(w, -2) & VU_STYLE_VISIBLE) return w;
        return 0;
    }
    // Whether the focus is in the window: a box on its way up takes the
    // focus before it shows.
    static bool HasFocus(VuHandle w) {
        for (VuHandle f = VuQueryFocus(VU_HWND_DESKTOP); f && f != VU_HWND_DESKTOP;
             f = VuQueryWindow(f, VU_QW_PARENT))
            if (f == w) return true;
        return false;
    }
    static uint32_t WindowId(VuHandle w) { return w ? (uint16_t)VuQueryWindowWord16(w, -1) : 0; }

    static int32_t DriverHook(AnchorBlock*, MessageRec* m, uint32_t remove) {
        if (!remove || !m || m->msg != VM_TIMER || m->window != timerWindow) return 0;
        if (!brtest::KeyBufferEmpty()) return 0;
        const VuHandle top = TopWindow();
        if (steps.empty() || WindowId(top) != steps.front().dialog) {
            // A dialog of ours left up with no step for it: closed with Esc
            // after a while, so that a fault fails the test and does not hang it.
            const uint32_t id = WindowId(top);
            if (id != MAIL_DLG_FILE && id != MAIL_DLG_BOOK && id != MAIL_DLG_ENTRY) {
                idleTicks = 0;
            } else if (++idleTicks > kIdleTicks) {
                ADD_FAILURE() << "dialog " << id << " \"" << brtest::WindowText(top)
                              << "\" left up with no step for it";
                idleTicks = 0;
                brtest::Type({MAIL_KEY_ESC});
            }
            return 0;
        }
        idleTicks = 0;
        if (!top || WindowId(top) != steps.front().dialog || !brtest::Painted(top) ||
            !HasFocus(top))
            return 0;
        Step s = std::move(steps.front());
        steps.pop_front();
        ran++;
        dialogTitles.push_back(brtest::WindowText(top));
        s.act(top);
        return 0;
    }

    // Acts on the dialog once it is up.
    static void On(uint32_t dialog, std::function<void(VuHandle)> act) {
        steps.push_back({dialog, std::move(act)});
    }
    // Key words typed into the dialog, one a step: a key typed while the
    // one before it still waits in the window system may be taken for the
    // key held down.
    static void Press(uint32_t dialog, const std::vector<uint16_t>& words) {
        for (uint16_t w : words) On(dialog, [w](VuHandle) { brtest::Type({w}); });
    }
    static void Type(uint32_t dialog, const std::string& text) {
        Press(dialog, brtest::Keys(text));
    }
    // A click on an item with the PC's mouse: press, then release.
    static void Click(uint32_t dialog, uint32_t item) {
        On(dialog, [item](VuHandle d) { brtest::MouseAt(brtest::ItemWindow(d, item), 1); });
        On(dialog, [item](VuHandle d) { brtest::MouseAt(brtest::ItemWindow(d, item), 0); });
    }
    // The file dialog answered with a DOS path typed into its emptied name
    // field (which has the focus), then Enter; respectively closed with Esc.
    static void ChooseFile(const std::string& dosPath) {
        ClearField(MAIL_DLG_FILE, VU_FDID_NAME);
        std::vector<uint16_t> words = brtest::Keys(dosPath);
        words.push_back(MAIL_KEY_ENTER);
        Press(MAIL_DLG_FILE, words);
    }
    static void CancelFile() { Press(MAIL_DLG_FILE, {MAIL_KEY_ESC}); }
    // The entry field that has the focus emptied with End, then Backspace
    // as long as it holds text (item: the field, to read what is left).
    static void ClearField(uint32_t dialog, uint32_t item) {
        Press(dialog, {MAIL_KEY_END});
        steps.push_back(Backspaces(dialog, item));
    }
    // The entry dialog (206) filled by keys: the name field (focused when
    // the dialog opens) emptied and typed, Tab, the same for the address,
    // then Enter (OK) or Esc (Cancel).
    static void FillEntry(const std::string& name, const std::string& address, bool ok = true) {
        ClearField(MAIL_DLG_ENTRY, 5);
        Type(MAIL_DLG_ENTRY, name);
        Press(MAIL_DLG_ENTRY, {MAIL_KEY_TAB});
        ClearField(MAIL_DLG_ENTRY, 6);
        Type(MAIL_DLG_ENTRY, address);
        Press(MAIL_DLG_ENTRY, {ok ? MAIL_KEY_ENTER : MAIL_KEY_ESC});
    }
    // Every step taken (and no key left waiting).
    static bool StepsDone() { return steps.empty() && brtest::KeyBufferEmpty(); }

    // The texts of a dialog's list box, in order.
    static std::vector<std::string> ListItems(VuHandle dialog, uint32_t item) {
        std::vector<std::string> out;
        const VuHandle list = VuWindowFromId(dialog, item);
        const int32_t n = (int32_t)VuSendMessage(list, VM_LISTQUERYCOUNT, 0, 0);
        for (int32_t i = 0; i < n; i++) {
            char text[300] = "";
            VuSendMessage(list, VM_LISTQUERYITEMTEXT, (uint32_t)i | (sizeof text << 16),
                          (uint32_t)(uintptr_t)text);
            out.push_back(text);
        }
        return out;
    }

  private:
    // A step that deletes one character and comes again before every other
    // step while the field holds text.
    // A field that does not get shorter (the focus elsewhere) fails the
    // test instead of taking Backspace for ever.
    static Step Backspaces(uint32_t dialog, uint32_t item, int left = 600) {
        return {dialog, [dialog, item, left](VuHandle d) {
                    if (brtest::ItemText(d, item).empty()) return;
                    if (!left) {
                        ADD_FAILURE() << "item " << item << " of dialog " << dialog
                                      << " keeps its text: the focus is not on it";
                        return;
                    }
                    brtest::Type({brtest::KEY_BACKSPACE});
                    steps.push_front(Backspaces(dialog, item, left - 1));
                }};
    }
};
