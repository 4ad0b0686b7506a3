// Test support for the dialog manager: dialog templates written plainly
// from their description, and stand-in frame, button, static and entry
// classes that answer what the dialog manager asks and record what they are
// sent, on the window system's spine.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include <pc/pc.h>
#include <pc/pctest.h>

#include "vu_mouse_internal.h"
#include "vu_resource.h"
#include "font.h"
#include "gfx_internal.h"
#include "test_display.h"
#include "vu_profile.h"
#include "vu_test_spine.h"
#include "vu_test_text.h"
#include "vu_test_value.h"

namespace {

// Turns a tree of TItem into template bytes and supplies window classes whose behaviour a test can
// steer and inspect. Button, Label, Entry and Dialog make the tree, and Build flattens it.
// DialogSpine registers the procedures, with buttons, labels and entry fields under the class
// numbers their builders store. The procedures share function-local statics, which the spine's
// constructor resets, so a test installs its OnStart script after making the spine and before
// creating the dialog.
typedef std::vector<uint8_t> Bytes;

// ---- a template, written plainly from its description ----

struct TItem {
    uint32_t cls = 0;  // numeric class, or 0 with name set
    std::string name;
    std::string text;
    uint32_t style = VU_STYLE_VISIBLE;
    int16_t x = 0, y = 0, cx = 10, cy = 10;
    uint16_t id = 0;
    Bytes ctl;
    std::vector<TItem> kids;
    bool titled = true;  // the dialog's own record: a text length
};

// Writes the low byte first and drops everything above 16 bits. It never grows b, so both bytes
// must already exist.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// Collects the records parent first, each child followed by its whole subtree: a dialog with
// children A (holding B) and C gives dialog, A, B, C. The pointers refer into the caller's tree,
// which must outlive them.
void CountRecords(const TItem& t, std::vector<const TItem*>& out) {
    out.push_back(&t);
    for (auto& k : t.kids) CountRecords(k, out);
}

Bytes Build(const TItem& dlg, uint16_t focusId = 0xFFFF) {
    std::vector<const TItem*> recs;
    CountRecords(dlg, recs);
    // Head and records are laid out before any variable data, so record offsets stay fixed. A
    // dialog with two plain children has 3 records, and its first string lands at 14 + 90 = 104.
    Bytes b(14 + 30 * recs.size(), 0);
    Put16(b, 10, focusId);
    // Returns an offset, not a pointer, because each insert may move the buffer.
    auto append = [&](const void* p, size_t n) {
        size_t at = b.size();
        b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n);
        return (uint32_t)at;
    };
    for (size_t i = 0; i < recs.size(); i++) {
        const TItem& t = *recs[i];
        size_t r = 14 + 30 * i;
        Put16(b, r, 30);
        Put16(b, r + 2, (uint32_t)t.kids.size());
        if (!t.name.empty()) {
            Put16(b, r + 4, 1);
            Put16(b, r + 6, append(t.name.c_str(), t.name.size() + 1));
        } else {
            Put16(b, r + 6, t.cls);
        }
        // The length counts the terminating zero, so "Title" gives 6. An untitled dialog gets 0
        // here, though its text is still appended and its offset filled in.
        Put16(b, r + 8, i == 0 && !t.titled ? 0 : (uint32_t)t.text.size() + 1);
        Put16(b, r + 10, append(t.text.c_str(), t.text.size() + 1));
        Put32(b, r + 12, t.style);
        Put16(b, r + 16, (uint16_t)t.x);
        Put16(b, r + 18, (uint16_t)t.y);
        Put16(b, r + 20, (uint16_t)t.cx);
        Put16(b, r + 22, (uint16_t)t.cy);
        Put16(b, r + 24, t.id);
        Put16(b, r + 26, 0xFFFF);
        Put16(b, r + 28, t.ctl.empty() ? 0xFFFF : append(t.ctl.data(), t.ctl.size()));
    }
    // Written last, once everything has been appended. The field has 16 bits, so a template must
    // stay below 64 KB.
    Put16(b, 0, (uint32_t)b.size());
    return b;
}

Bytes Flags(uint32_t f) {
    Bytes b(4);
    Put32(b, 0, f);
    return b;
}

// ---- stand-in classes ----

std::map<VuHandle, std::string>& Texts() {
    static std::map<VuHandle, std::string> t;
    return t;
}
std::vector<Trace>& Sent() {  // what the stand-ins were told to do
    static std::vector<Trace> s;
    return s;
}
uint32_t& LastFrameFlags() {
    static uint32_t f;
    return f;
}
// Run by the stand-in frame on message 0x9100 (posted to itself at its
// creation when set): the test's script inside a modal loop.
std::function<void(VuHandle)>& OnStart() {
    static std::function<void(VuHandle)> f;
    return f;
}

std::map<VuHandle, std::function<void(VuHandle)>>& Scripts() {
    // Keyed by window, so a frame keeps the script that was set when it was created, even if
    // OnStart changes before the script runs.
    static std::map<VuHandle, std::function<void(VuHandle)>> s;
    return s;
}

// Told of every message the stand-in frame gets.
std::function<void(VuHandle, uint32_t)>& OnFrameMessage() {
    static std::function<void(VuHandle, uint32_t)> f;
    return f;
}

// The stand-in frame hands focus changes to the focus layer as the frame does.
bool& FrameFocus() {
    static bool on;
    return on;
}

enum : uint32_t { MSG_START = 0x9100 };
enum { BORDER = 4, TITLE = 20 };  // the stand-in frame's border and title row

// Returns -1 for "not handled", upon which the callers go on to VuDefWindowProc. VM_DESTROY drops
// the text but still returns -1, so the default procedure sees it too.
int32_t TextMessages(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CREATE) {
        CreateParams* cp = (CreateParams*)(uintptr_t)p2;
        Texts()[w] = cp->text ? (const char*)(uintptr_t)cp->text : "";
        return 0;
    }
    if (msg == VM_DESTROY) Texts().erase(w);
    if (msg == VM_SETPARAMS || msg == VM_QUERYPARAMS) {
        VuTestTextParams(msg, p1, Texts()[w]);
        return 1;
    }
    if (msg == VM_PAINT) {
        VuValidateRec(VuWindowOf(w));
        return 0;
    }
    if (msg == VM_MNEMONICTEST) {
        // Compares the character after the first tilde without regard to case: "~Help" answers 1
        // to both h and H. A text with no tilde, or with its first tilde at the end, answers 0.
        const std::string& t = Texts()[w];
        size_t at = t.find('~');
        return at != std::string::npos && at + 1 < t.size() &&
               toupper((uint8_t)t[at + 1]) == toupper((int)(p1 & 0xFF));
    }
    return -1;
}

int32_t FrameProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    TraceLog().push_back({w, msg, p1, p2});
    if (OnFrameMessage()) OnFrameMessage()(w, msg);
    // The callback above may destroy the window, so the record is looked up only after it has run.
    if (!VuWindowOf(w)) return 0;
    FrameData* fd = (FrameData*)VuWindowOf(w)->data;
    switch (msg) {
        case VM_CREATE: {
            FrameCreateData* cd = (FrameCreateData*)(uintptr_t)p1;
            LastFrameFlags() = cd ? cd->flags : 0;
            if (cd && (cd->flags & FRM_DIALOGFRAME)) fd->flags |= FRAME_DIALOG;
            fd->result = 1;
            if (OnStart()) {
                Scripts()[w] = OnStart();
                // Posted rather than called, so the script runs when the queue is read and not in
                // the middle of creation.
                VuPostMessage(w, MSG_START, 0, 0);
            }
            return TextMessages(w, msg, p1, p2);
        }
        case VM_FRAMERECTCONVERT: {
            Rect* r = (Rect*)(uintptr_t)p1;
            // With p2 zero a client rectangle grows to its frame: (0, 0, 100, 50) as left, bottom,
            // right, top becomes (-4, -4, 104, 74). With p2 nonzero the same amounts are taken off
            // again.
            int s = p2 ? -1 : 1;
            r->left -= s * BORDER, r->bottom -= s * BORDER;
            r->right += s * BORDER, r->top += s * (BORDER + TITLE);
            return 1;
        }
        // The command's id becomes the dialog's result, so clicking a push button ends the dialog
        // with that button's id.
        case VM_COMMAND: VuDismissDialog(w, p1 & 0xFFFF); return 0;
        case VM_FOCUSNOTIFY:
            // When the switch is off, the message takes the default route to the owner or parent.
            if (FrameFocus())
                return VuFrameFocusChange(w, p1, &fd->focusChild, fd, p2 >> 16, p2 & 0xFFFF);
            return VuDefWindowProc(w, msg, p1, p2);
        case VM_CHAINQUERY:
            if (FrameFocus()) return (int32_t)VuQueryChainWindow(w, p1 & 0xFFFF, p2);
            return VuDefWindowProc(w, msg, p1, p2);
        case MSG_START: {
            // Copied out and erased before the call, so the script runs once and may itself
            // destroy the window or start another dialog without disturbing the map entry in use.
            auto f = Scripts()[w];
            Scripts().erase(w);
            if (f) f(w);
            return 0;
        }
        default: {
            int32_t r = TextMessages(w, msg, p1, p2);
            return r != -1 ? r : VuDefWindowProc(w, msg, p1, p2);
        }
    }
}

// Buttons: kind 0 push (0x22, default 0x12 with style 0x400), 4 radio,
// 2 check box. They record clicks and default marks.
int32_t ButtonProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* r = VuWindowOf(w);
    switch (msg) {
        case VM_QUERYDIALOGCODE: {
            uint32_t kind = r->style & 0xF;
            if (kind == 4) return 0x04 | 0x02;
            if (kind == 2) return 0x40 | 0x02;
            return (r->style & 0x400) ? 0x12 : 0x22;
        }
        case VM_BUTTONCLICK:
            Sent().push_back({w, msg, p1, p2});
            // Only push buttons send a command. It is posted, so the click returns before the
            // frame acts on it.
            if ((r->style & 0xF) == 0) VuPostMessage(r->owner->handle, VM_COMMAND, r->id, 1);
            return 0x77;
        case VM_BUTTONSETDEFAULT:
            Sent().push_back({w, msg, p1, p2});
            // The mark is kept in the style bit that VM_QUERYDIALOGCODE reads, so a marked push
            // button answers 0x12 from then on and an unmarked one 0x22.
            if (p1)
                r->style |= 0x400;
            else
                r->style &= ~0x400u;
            return 1;
        default: {
            int32_t a = TextMessages(w, msg, p1, p2);
            return a != -1 ? a : VuDefWindowProc(w, msg, p1, p2);
        }
    }
}

int32_t StaticProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_QUERYDIALOGCODE) return 0x208;
    int32_t a = TextMessages(w, msg, p1, p2);
    return a != -1 ? a : VuDefWindowProc(w, msg, p1, p2);
}

// What the last entry field saw at its creation.
struct EntrySeen {
    void* module;
    uint16_t ctlLength;
};
EntrySeen& EntryCreated() {
    static EntrySeen e;
    return e;
}

int32_t EntryProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_QUERYDIALOGCODE) return 0x01;
    if (msg == VM_CREATE) {
        // Asks the parent named in the creation data, which shows whether the dialog already knows
        // its module while its items are being created.
        EntryCreated().module = VuQueryDialogModule(((CreateParams*)(uintptr_t)p2)->parent);
        // Copies the first two bytes of the control data. Without control data, the length seen by
        // an earlier entry field stays.
        if (p1) memcpy(&EntryCreated().ctlLength, (const void*)(uintptr_t)p1, 2);
    }
    int32_t a = TextMessages(w, msg, p1, p2);
    return a != -1 ? a : VuDefWindowProc(w, msg, p1, p2);
}

struct DialogSpine : BareSpine {
    PcTestMachine pc;  // the modal loop sleeps on the DOS clock
    DialogSpine() {
        g_vu.metrics.charWidth = 8;
        g_vu.metrics.lineHeight = 16;
        VuCreateScratchRegions();
        // FrameProc treats the window's extra bytes as FrameData, so this class needs the full
        // frame size.
        VuRegisterClass(&anchor, VuClassId(1), FrameProc, VU_CLASS_FRAME, VU_FRAME_WINDOW_BYTES);
        VuRegisterClass(&anchor, VuClassId(3), ButtonProc, 0, 8);
        VuRegisterClass(&anchor, VuClassId(5), StaticProc, 0, 8);
        VuRegisterClass(&anchor, VuClassId(6), EntryProc, 0, 8);
        // The statics outlive a spine; without these resets a script or text from one test would
        // show up in the next.
        Texts().clear();
        Sent().clear();
        OnStart() = nullptr;
        OnFrameMessage() = nullptr;
        Scripts().clear();
        FrameFocus() = false;
    }
    ~DialogSpine() {
        // This body runs before the base destructor, so callbacks that captured a test's locals
        // are gone before the base is torn down.
        FrameFocus() = false;
        Scripts().clear();
        OnStart() = nullptr;
        OnFrameMessage() = nullptr;
        VuFreeScratchRegions();
    }
    // Counts the records on the global window list; comparing it before and after a dialog shows
    // whether a window was left behind.
    static int Windows() {
        int n = 0;
        for (WindowRec* w = g_vu.firstWindow; w; w = w->nextInList) n++;
        return n;
    }
};

WindowRec* W(VuHandle h) { return VuWindowOf(h); }
// The handle must be live, for a null record is not checked.
FrameData* FD(VuHandle h) { return (FrameData*)W(h)->data; }

// Lists direct children only, starting with the topmost.
std::vector<VuHandle> ChildrenOf(VuHandle h) {
    std::vector<VuHandle> out;
    for (WindowRec* c = W(h)->topChild; c; c = c->nextSibling) out.push_back(V(c->handle));
    return out;
}

// The style argument replaces the tab stop default, while visibility is added in any case. Its low
// four bits choose the kind: 0 makes a push button, 4 a radio button.
TItem Button(uint16_t id, const char* text, uint32_t style = VU_STYLE_TABSTOP) {
    TItem t;
    t.cls = 3;
    t.id = id;
    t.text = text;
    t.style = VU_STYLE_VISIBLE | style;
    return t;
}
TItem Label(uint16_t id, const char* text) {
    TItem t;
    t.cls = 5;
    t.id = id;
    t.text = text;
    return t;
}
TItem Entry(uint16_t id, uint32_t style = VU_STYLE_TABSTOP) {
    TItem t;
    t.cls = 6;
    t.id = id;
    t.style = VU_STYLE_VISIBLE | style;
    return t;
}
// The style replaces TItem's visible default, so the dialog's record is marked visible only if the
// caller passes VU_STYLE_VISIBLE.
TItem Dialog(std::vector<TItem> kids, uint32_t style = 0) {
    TItem d;
    d.text = "Title";
    d.style = style;
    d.x = 10, d.y = 20, d.cx = 100, d.cy = 50;
    d.id = 77;
    d.kids = std::move(kids);
    return d;
}

// ---- creation ----

}  // namespace
