// Test support for the file dialog: the whole window system started on a
// test PC from the build's modules (drive D) with fixture directories on
// drives A and C, and a driver that acts inside the dialog's modal loop:
// each step runs on a timer tick once the keys typed before have been read.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pc/pc.h>
#include <pc/pctest.h>

#include "ctl.h"
#include "vu_types.h"
#include "vu_msgs.h"
#include "vu_rect.h"
#include "vu_anchor.h"
#include "vu_window.h"
#include "vu_queue.h"
#include "vu_focus.h"
#include "vu_mouse.h"
#include "vu_keyboard.h"
#include "vu_words.h"
#include "vu_cursor.h"
#include "vu_services.h"
#include "vu_clipboard.h"
#include "vu_frame.h"
#include "vu_dialog.h"
#include "vu_filedlg.h"
#include "vu_msgbox.h"
#include "vu_dos.h"
#include "vu_profile.h"
#include "vu_resource.h"
#include "vu_codepage.h"
#include "vu_menu.h"
#include "vu_core_internal.h"

namespace fdtest {

// Files and directories of the fixture, made through DOS.
inline void WriteDos(const std::string& path, const std::string& bytes) {
    uint32_t f = 0, action = 0, written = 0;
    ASSERT_EQ(VuOpenFile(path.c_str(), &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0),
              0u)
        << path;
    VuWriteFile(f, bytes.data(), (uint32_t)bytes.size(), &written);
    VuCloseFile(f);
}
inline std::string ReadDos(const std::string& path) {
    uint32_t f = 0, action = 0, got = 0;
    if (VuOpenFile(path.c_str(), &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return "";
    char buf[512];
    VuReadFile(f, buf, sizeof buf, &got);
    VuCloseFile(f);
    return std::string(buf, got);
}
inline void MkDirDos(const std::string& path) {
    PcRegs r{};
    r.ah = 0x39;
    r.edx = (uint32_t)(uintptr_t)path.c_str();
    PcInt86(0x21, &r);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF) << path;
}
// The names a DOS search of the pattern finds.
inline std::vector<std::string> DosNames(const std::string& pattern) {
    std::vector<std::string> out;
    union {
        FindRec rec;
        uint8_t room[VU_FINDREC_MIN_SIZE];
    } found;
    uint32_t search = 0, count = 1;
    uint32_t err = VuFindFirst(pattern.c_str(), &search, 0x37, &found.rec, sizeof found, &count, 1);
    while (!err) {
        out.push_back(found.rec.name);
        count = 1;
        err = VuFindNext(search, &found.rec, sizeof found, &count);
    }
    if (search) VuFindClose(search);
    return out;
}

// One step: true when done, false to be run again at a later tick. A wait
// only looks; the others act.
using Step = std::function<bool()>;
struct StepRec {
    Step run;
    bool wait;
};

struct Driver {
    std::deque<StepRec> steps;
    int idle = 0;
    VuHandle window = 0;
};
inline Driver& Drv() {
    static Driver d;
    return d;
}

inline bool BiosHasKey() {
    PcRegs r{};
    r.ah = 0x11;
    r.eflags = PC_FLAG_ZF;
    PcInt86(0x16, &r);
    return !(r.eflags & PC_FLAG_ZF);
}

inline void PushKey(uint16_t word) {
    PcRegs r{};
    r.ah = 0x05;
    r.cx = word;
    PcInt86(0x16, &r);
    EXPECT_EQ(r.al, 0) << "BIOS buffer full";
}

// BIOS key words of a US keyboard.
enum : uint16_t {
    KEY_ENTER = 0x1C0D,
    KEY_TAB = 0x0F09,
    KEY_ESC = 0x011B,
    KEY_DOWN = 0x5000,
    KEY_UP = 0x4800,
    KEY_HOME = 0x4700,
    KEY_BACKSPACE = 0x0E08,
};

inline uint16_t KeyOf(char c) {
    static const char* rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const uint8_t firstScan[] = {0x02, 0x10, 0x1E, 0x2C};
    char lower = (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
    for (int r = 0; r < 4; r++)
        if (const char* at = strchr(rows[r], lower))
            if (lower) return (uint16_t)((firstScan[r] + (at - rows[r])) << 8 | (uint8_t)c);
    switch (c) {
        case '.': return 0x342E;
        case '\\': return 0x2B5C;
        case ':': return 0x273A;
        case '*': return 0x092A;
        case '?': return 0x353F;
        case '$': return 0x0524;
        case ' ': return 0x3920;
    }
    ADD_FAILURE() << "no key for " << c;
    return 0;
}

// Typing: at most 15 keys wait in the BIOS buffer, so longer texts are
// split over several steps.
inline void Type(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += 12) {
        std::string part = text.substr(at, 12);
        Drv().steps.push_back({[part] {
                                   for (char c : part) PushKey(KeyOf(c));
                                   return true;
                               },
                               false});
    }
}
inline void Press(uint16_t key) {
    Drv().steps.push_back({[key] {
                               PushKey(key);
                               return true;
                           },
                           false});
}
inline void Then(std::function<void()> f) {
    Drv().steps.push_back({[f] {
                               f();
                               return true;
                           },
                           false});
}
inline void WaitFor(std::function<bool()> f) { Drv().steps.push_back({f, true}); }

// The visible top-level window with that id (the file dialog 256, a
// message box 65500).
inline VuHandle TopWindow(uint32_t id) {
    for (VuHandle w = VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP); w;
         w = VuQueryWindow(w, VU_QW_NEXT))
        if (VuWindowOf(w) && VuWindowOf(w)->id == id && (VuWindowOf(w)->style & VU_STYLE_VISIBLE))
            return w;
    return 0;
}
inline VuHandle Dialog() { return TopWindow(VU_FILEDLG_DIALOG); }
inline VuHandle Item(uint32_t id) { return VuWindowFromId(Dialog(), id); }

inline std::string Text(VuHandle w) {
    char buf[300] = "";
    VuQueryWindowText(w, sizeof buf, buf);
    return buf;
}
inline std::vector<std::string> ListItems(uint32_t id) {
    std::vector<std::string> out;
    VuHandle l = Item(id);
    int32_t n = VuSendMessage(l, VM_LISTQUERYCOUNT, 0, 0);
    for (int32_t i = 0; i < n; i++) {
        char buf[300] = "";
        VuSendMessage(l, VM_LISTQUERYITEMTEXT, (uint32_t)i | (uint32_t)sizeof buf << 16,
                      (uint32_t)(uintptr_t)buf);
        out.push_back(buf);
    }
    return out;
}
inline int32_t ListIndex(uint32_t id, const std::string& text) {
    std::vector<std::string> items = ListItems(id);
    for (size_t i = 0; i < items.size(); i++)
        if (items[i] == text) return (int32_t)i;
    return -1;
}
// Gives a list the focus and selects one of its items.
inline void SelectInList(uint32_t id, const std::string& text) {
    VuHandle l = Item(id);
    VuSetFocus(VU_HWND_DESKTOP, l);
    int32_t i = ListIndex(id, text);
    EXPECT_GE(i, 0) << text;
    VuSendMessage(l, VM_LISTSELECTITEM, (uint32_t)i, 1);
}
// A double click with the first button on a list's item.
inline void DoubleClick(uint32_t id, const std::string& text) {
    VuHandle l = Item(id);
    int32_t want = ListIndex(id, text);
    ASSERT_GE(want, 0) << text;
    PositionRec p{};
    VuQueryWindowPos(l, &p);
    for (int32_t y = p.cy - 1; y >= 0; y--) {
        if (VuSendMessage(l, VM_LISTITEMFROMY, (uint32_t)y << 16, 0) != want) continue;
        uint32_t at = (uint32_t)(y - 2) << 16 | 10;  // inside the row, not on its edge
        VuSendMessage(l, VM_MOUSE1DOWN, at, 0);
        VuSendMessage(l, VM_MOUSE1UP, at, 0);
        VuSendMessage(l, VM_MOUSE1DOUBLE, at, 0);
        VuSendMessage(l, VM_MOUSE1UP, at, 0);
        return;
    }
    ADD_FAILURE() << "no row for " << text;
}

// What a message box shows, and Enter pressed in it.
struct BoxSeen {
    std::string text, title;
    bool icon = false;
    bool dialogDisabled = false;  // the file dialog takes no input meanwhile
    int shown = 0;
};
inline void AnswerBox(BoxSeen* seen, uint16_t key = KEY_ENTER) {
    WaitFor([seen] {
        VuHandle box = TopWindow(VU_MSGBOX_DIALOG);
        if (!box) return false;
        seen->shown++;
        seen->text = Text(VuWindowFromId(box, 9906));
        seen->title = Text(box);
        seen->dialogDisabled = Dialog() && !VuIsWindowEnabled(Dialog());
        for (VuHandle c = VuQueryWindow(box, VU_QW_TOP); c; c = VuQueryWindow(c, VU_QW_NEXT))
            if ((VuWindowOf(c)->style & 0xF) == SS_SYSICON) seen->icon = true;
        return true;
    });
    Press(key);
    WaitFor([] { return TopWindow(VU_MSGBOX_DIALOG) == 0; });
}

inline int32_t DriverProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_TIMER) return VuDefWindowProc(w, msg, p1, p2);
    Driver& d = Drv();
    if (d.steps.empty()) {
        // Every step is done and the dialog is still up: it missed one.
        if (++d.idle > 400) {
            ADD_FAILURE() << "the dialog did not end after the last step";
            d.idle = 0;
            for (uint32_t id : {(uint32_t)VU_MSGBOX_DIALOG, (uint32_t)VU_FILEDLG_DIALOG})
                if (VuHandle top = TopWindow(id)) VuPostMessage(top, VM_COMMAND, 2, 0);
        }
        return 0;
    }
    Step s = d.steps.front().run;
    if (!BiosHasKey() && s()) {
        d.idle = 0;
        if (!d.steps.empty()) d.steps.pop_front();
        return 0;
    }
    // A step that never comes true ends the dialogs, so that the test
    // reports instead of hanging.
    if (++d.idle > 400) {
        ADD_FAILURE() << "a step never came true";
        d.steps.clear();
        for (uint32_t id : {(uint32_t)VU_MSGBOX_DIALOG, (uint32_t)VU_FILEDLG_DIALOG})
            if (VuHandle top = TopWindow(id)) VuPostMessage(top, VM_COMMAND, 2, 0);
    }
    return 0;
}

// The machine, its drives and the started window system. Drive A is a
// host directory the test gives (an empty one of its own), drive D the
// build's modules and fonts (NIMBRO_MODULE_DIR).
struct FileDlgPc : ::testing::Test {
    PcTestConfig cfg{};
    std::unique_ptr<PcTestMachine> pc;
    std::string modules = NIMBRO_MODULE_DIR;
    std::string a;
    AnchorBlock* anchor = nullptr;
    QueueRec* queue = nullptr;

    virtual std::string Panel() { return "CodePage=850\r\nCountry=US\r\n"; }
    // A fresh empty host directory for drive A, and its removal.
    virtual std::string NewHostDir() = 0;
    virtual void RemoveHostDir(const std::string& dir) = 0;

    void SetUp() override {
        a = NewHostDir();
        ASSERT_FALSE(a.empty());
        cfg.drives[0] = a.c_str();
        cfg.drives[3] = modules.c_str();
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        WriteDos("C:\\MICROVU.INI",
                 "[VU_ControlPanel]\r\ncxScreen=640\r\ncyScreen=480\r\nVideoDriver=VGA\r\n"
                 "ResourcePath=D:\\\r\nFontPath=D:\\\r\n" +
                     Panel());
        anchor = VuInitialize(0);
        ASSERT_NE(anchor, nullptr);
        queue = VuCreateQueue(anchor, 60);
        ASSERT_NE(queue, nullptr);
        VuRegisterClass(anchor, VuClassName("FdDriver"), DriverProc, 0, 0);
        Drv() = Driver{};
        Drv().window = VuCreateWindow(VU_HWND_OBJECT, VuClassName("FdDriver"), "", 0, 0, 0, 0, 0, 0,
                                      VU_HWND_TOP, 0, nullptr, nullptr);
        VuStartTimer(anchor, Drv().window, 1, 20);
    }
    void TearDown() override {
        Drv() = Driver{};
        if (queue) VuDestroyQueue(queue);
        if (anchor) VuTerminate(anchor);
        pc.reset();
        if (!a.empty()) RemoveHostDir(a);
    }
    // Steps left when the dialog ended: none may be, but for waits that
    // are already true (a box seen closing as the dialog ends).
    void ExpectAllStepsRun() {
        std::deque<StepRec>& steps = Drv().steps;
        while (!steps.empty() && steps.front().wait && steps.front().run()) steps.pop_front();
        EXPECT_TRUE(steps.empty()) << steps.size() << " left";
        steps.clear();
    }
};

}  // namespace fdtest
