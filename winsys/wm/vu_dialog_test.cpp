// The dialog manager: dialogs made from templates built here byte by byte
// (placement, z-order, first focus), damaged templates, navigation tables,
// mnemonics, the default push button, the modal loop (nested, quit, dismiss)
// and the reposting procedure. Stand-in frame, button and static classes
// answer what the dialog manager asks and record what they are sent.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include <pc/pc.h>
#include <pc/pctest.h>
#include <unistd.h>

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

void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

void CountRecords(const TItem& t, std::vector<const TItem*>& out) {
    out.push_back(&t);
    for (auto& k : t.kids) CountRecords(k, out);
}

Bytes Build(const TItem& dlg, uint16_t focusId = 0xFFFF) {
    std::vector<const TItem*> recs;
    CountRecords(dlg, recs);
    Bytes b(14 + 30 * recs.size(), 0);
    Put16(b, 10, focusId);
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
                VuPostMessage(w, MSG_START, 0, 0);
            }
            return TextMessages(w, msg, p1, p2);
        }
        case VM_FRAMERECTCONVERT: {
            Rect* r = (Rect*)(uintptr_t)p1;
            int s = p2 ? -1 : 1;
            r->left -= s * BORDER, r->bottom -= s * BORDER;
            r->right += s * BORDER, r->top += s * (BORDER + TITLE);
            return 1;
        }
        case VM_COMMAND: VuDismissDialog(w, p1 & 0xFFFF); return 0;
        case VM_FOCUSNOTIFY:
            if (FrameFocus())
                return VuFrameFocusChange(w, p1, &fd->focusChild, fd, p2 >> 16, p2 & 0xFFFF);
            return VuDefWindowProc(w, msg, p1, p2);
        case VM_CHAINQUERY:
            if (FrameFocus()) return (int32_t)VuQueryChainWindow(w, p1 & 0xFFFF, p2);
            return VuDefWindowProc(w, msg, p1, p2);
        case MSG_START: {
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
            if ((r->style & 0xF) == 0) VuPostMessage(r->owner->handle, VM_COMMAND, r->id, 1);
            return 0x77;
        case VM_BUTTONSETDEFAULT:
            Sent().push_back({w, msg, p1, p2});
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
        EntryCreated().module = VuQueryDialogModule(((CreateParams*)(uintptr_t)p2)->parent);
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
        VuRegisterClass(&anchor, VuClassId(1), FrameProc, VU_CLASS_FRAME, VU_FRAME_WINDOW_BYTES);
        VuRegisterClass(&anchor, VuClassId(3), ButtonProc, 0, 8);
        VuRegisterClass(&anchor, VuClassId(5), StaticProc, 0, 8);
        VuRegisterClass(&anchor, VuClassId(6), EntryProc, 0, 8);
        Texts().clear();
        Sent().clear();
        OnStart() = nullptr;
        OnFrameMessage() = nullptr;
        Scripts().clear();
        FrameFocus() = false;
    }
    ~DialogSpine() {
        FrameFocus() = false;
        Scripts().clear();
        OnStart() = nullptr;
        OnFrameMessage() = nullptr;
        VuFreeScratchRegions();
    }
    static int Windows() {
        int n = 0;
        for (WindowRec* w = g_vu.firstWindow; w; w = w->nextInList) n++;
        return n;
    }
};

WindowRec* W(VuHandle h) { return VuWindowOf(h); }
FrameData* FD(VuHandle h) { return (FrameData*)W(h)->data; }

std::vector<VuHandle> ChildrenOf(VuHandle h) {
    std::vector<VuHandle> out;
    for (WindowRec* c = W(h)->topChild; c; c = c->nextSibling) out.push_back(V(c->handle));
    return out;
}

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

TEST(Dialog, CreatedHiddenWithItemsPlacedInTemplateOrder) {
    DialogSpine s;
    TItem group;
    group.name = "Rec";
    group.id = 30;
    group.x = 1, group.y = 3, group.cx = 40, group.cy = 30;
    group.kids = {Button(31, "In")};
    group.kids[0].x = 5, group.kids[0].y = 7;
    TItem d = Dialog({Button(10, "~One"), Label(11, "Text"), group});
    d.kids[0].x = 3, d.kids[0].y = 5, d.kids[0].cx = 13, d.kids[0].cy = 11;
    d.ctl = Flags(0x0001 | 0x0004 | 0x20000);
    Bytes t = Build(d);
    int params = 0;
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), &params, nullptr);
    ASSERT_NE(dlg, 0u);
    WindowRec* w = W(dlg);
    EXPECT_FALSE(w->style & VU_STYLE_VISIBLE);
    EXPECT_EQ(V(w->id), 77);
    EXPECT_EQ(Texts()[dlg], "Title");
    // The menu flag is dropped, the dialog frame added, high flags kept.
    EXPECT_EQ(LastFrameFlags(), 0x40020001u);
    EXPECT_TRUE(FD(dlg)->flags & FRAME_DIALOG);
    // Client: (10*8+2)/4 = 20, (20*16+4)/8 = 40, 100 units = 200, 50 = 100
    // pixels; the frame adds its border and title row.
    EXPECT_EQ(V(w->x), 20 - BORDER);
    EXPECT_EQ(V(w->y), 40 - BORDER);
    EXPECT_EQ(V(w->cx), 200 + 2 * BORDER);
    EXPECT_EQ(V(w->cy), 100 + 2 * BORDER + TITLE);
    // Z-order is template order; direct items sit inside the border,
    // truncated from dialog units; nested ones in their parent item.
    std::vector<VuHandle> kids = ChildrenOf(dlg);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(V(W(kids[0])->id), 10);
    EXPECT_EQ(V(W(kids[1])->id), 11);
    EXPECT_EQ(V(W(kids[2])->id), 30);
    EXPECT_EQ(V(W(kids[0])->x), 3 * 8 / 4 + BORDER);
    EXPECT_EQ(V(W(kids[0])->y), 5 * 16 / 8 + BORDER);
    EXPECT_EQ(V(W(kids[0])->cx), 13 * 8 / 4);
    EXPECT_EQ(V(W(kids[0])->cy), 11 * 16 / 8);
    EXPECT_EQ(V(W(kids[0])->owner), w);
    VuHandle in = VuWindowFromId(kids[2], 31);
    ASSERT_NE(in, 0u);
    EXPECT_EQ(V(W(in)->x), 5 * 8 / 4);
    EXPECT_EQ(V(W(in)->y), 7 * 16 / 8);
    EXPECT_EQ(V(W(in)->owner), w);
    EXPECT_EQ(Texts()[in], "In");
    // VM_INITDIALOG: the first tab stop and the create parameters.
    std::vector<Trace> init;
    for (auto& tr : TraceLog())
        if (tr.msg == VM_INITDIALOG) init.push_back(tr);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].p1, kids[0]);
    EXPECT_EQ(init[0].p2, (uint32_t)(uintptr_t)&params);
    EXPECT_EQ(V(FD(dlg)->dialogModule), nullptr);  // kept only while items are made
    VuDestroyWindow(dlg);
}

TEST(Dialog, DialogRoundsToTheNearestPixelItemsTruncateAndVisibleStyleShows) {
    DialogSpine s;
    g_vu.metrics.charWidth = 6;  // a unit is 1.5 pixels both ways
    g_vu.metrics.lineHeight = 12;
    VuHandle parent = s.Make(1, 0, 0, 600, 400);
    TItem kid = Entry(1);
    kid.x = 3, kid.y = 3, kid.cx = 3, kid.cy = 3;
    TItem d = Dialog({kid}, VU_STYLE_VISIBLE | VU_DLGSTYLE_NOOWNERPOS);
    d.x = 15, d.y = 15, d.cx = 21, d.cy = 21;  // 22.5 and 31.5 pixels
    Bytes t = Build(d);
    VuHandle dlg = VuCreateDialogFromTemplate(parent, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_TRUE(W(dlg)->style & VU_STYLE_VISIBLE);
    EXPECT_EQ(V(W(dlg)->parent), W(parent));
    EXPECT_EQ(V(W(dlg)->x), 23 - BORDER);
    EXPECT_EQ(V(W(dlg)->y), 23 - BORDER);
    EXPECT_EQ(V(W(dlg)->cx), 32 + 2 * BORDER);
    EXPECT_EQ(V(W(dlg)->cy), 32 + 2 * BORDER + TITLE);
    WindowRec* k = W(VuWindowFromId(dlg, 1));
    EXPECT_EQ(V(k->x), 4 + BORDER);  // 4.5 truncated
    EXPECT_EQ(V(k->y), 4 + BORDER);
    EXPECT_EQ(V(k->cx), 4);
    VuDestroyWindow(dlg);
}

TEST(Dialog, GridAlignsTheClientRectangle) {
    DialogSpine s;
    g_vu.sysValues[49] = 8;
    TItem d = Dialog({}, VU_DLGSTYLE_NOOWNERPOS);
    d.x = 6, d.y = 20;  // client left 12 moves to 16
    Bytes t = Build(d);
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->x), 16 - BORDER);
    VuDestroyWindow(dlg);
    d.style |= 0x10;  // no grid
    t = Build(d);
    dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    EXPECT_EQ(V(W(dlg)->x), 12 - BORDER);
    VuDestroyWindow(dlg);
}

TEST(Dialog, PlacedFromTheOwnersCornerAndHeldInsideTheScreen) {
    DialogSpine s;
    VuHandle app = s.Make(1, 300, 200, 200, 100);
    VuHandle inner = s.Make(app, 10, 10, 50, 50);
    TItem d = Dialog({});
    d.x = 0, d.y = 0, d.cx = 40, d.cy = 20;  // 80 x 40 client
    Bytes t = Build(d);
    VuHandle dlg = VuCreateDialogFromTemplate(1, inner, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    // The origin is the owner's lower-left corner on the desktop; the owner
    // becomes the owner's ancestor that is a child of the parent.
    EXPECT_EQ(V(W(dlg)->x), 310 - BORDER);
    EXPECT_EQ(V(W(dlg)->y), 210 - BORDER);
    EXPECT_EQ(V(W(dlg)->owner), W(app));
    VuDestroyWindow(dlg);

    // Partly off the right and top edges: moved back inside, keeping one
    // character width (8) and half a character height (8) from them.
    VuHandle far = s.Make(1, 600, 460, 10, 10);
    dlg = VuCreateDialogFromTemplate(1, far, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->x) + V(W(dlg)->cx), 640 - 8);
    EXPECT_EQ(V(W(dlg)->y) + V(W(dlg)->cy), 480 - 8);
    VuDestroyWindow(dlg);

    // Bigger than the screen: the left and top edges win.
    TItem big = Dialog({}, VU_DLGSTYLE_NOOWNERPOS);
    big.x = 0, big.y = 0, big.cx = 400, big.cy = 300;
    Bytes tb = Build(big);
    dlg = VuCreateDialogFromTemplate(1, far, nullptr, tb.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->x), 8);
    EXPECT_EQ(V(W(dlg)->y) + V(W(dlg)->cy), 480 - 8);
    VuDestroyWindow(dlg);
}

TEST(Dialog, PlacedAtThePointerWithStyle400) {
    DialogSpine s;
    g_mouse.rec.x = 100, g_mouse.rec.y = 120;
    TItem d = Dialog({}, VU_DLGSTYLE_ATPOINTER);
    d.x = 0, d.y = 0;
    Bytes t = Build(d);
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->x), 100 - BORDER);
    EXPECT_EQ(V(W(dlg)->y), 120 - BORDER);
    VuDestroyWindow(dlg);
}

TEST(Dialog, InitialFocusRules) {
    struct Case {
        const char* what;
        std::vector<TItem> kids;
        uint16_t focusId;
        uint16_t want;
    };
    TItem disabledTab = Entry(1, VU_STYLE_TABSTOP | VU_STYLE_DISABLED);
    TItem defButton = Button(4, "Def", VU_STYLE_TABSTOP | 0x400);
    TItem disabledDef = Button(5, "Off", VU_STYLE_TABSTOP | 0x400 | VU_STYLE_DISABLED);
    std::vector<Case> cases = {
        {"focus id names a child", {Entry(1), Entry(2), Entry(3)}, 3, 3},
        {"focus id names no child: the first child", {Label(9, "x"), Entry(2)}, 44, 9},
        {"no id: the first enabled tab stop", {Label(9, "x"), disabledTab, Entry(2)}, 0xFFFF, 2},
        {"zero id counts as none", {Entry(7, 0), Entry(2)}, 0, 2},
        {"a push button gives way to the default after it",
         {Button(3, "A"), Entry(2), defButton},
         0xFFFF,
         4},
        {"but not to a disabled one", {Button(3, "A"), disabledDef}, 0xFFFF, 3},
    };
    for (auto& c : cases) {
        DialogSpine s;
        Bytes t = Build(Dialog(c.kids), c.focusId);
        VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
        ASSERT_NE(dlg, 0u) << c.what;
        VuHandle f = VuQueryFocus(1);
        ASSERT_NE(f, 0u) << c.what;
        EXPECT_EQ(V(W(f)->id), c.want) << c.what;
        VuDestroyWindow(dlg);
    }
}

TEST(Dialog, InitDialogAnsweringNonzeroKeepsTheFocusWhereItIs) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1), Entry(2)}));
    VuHandle app = s.Make(1, 0, 0, 10, 10);
    VuSetFocus(1, app);
    VuHandle dlg = VuCreateDialogFromTemplate(
        1, 0,
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            if (m == VM_INITDIALOG) return 1;
            return VuDefDlgProc(w, m, p1, p2);
        },
        t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(VuQueryFocus(1), app);
    VuDestroyWindow(dlg);
}

TEST(Dialog, DefaultButtonRecordedAtCreation) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1), Button(2, "A"), Button(3, "B", VU_STYLE_TABSTOP | 0x400)}));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(FD(dlg)->defaultButton), VuWindowFromId(dlg, 3));
    EXPECT_EQ(VuFindDefaultButton(dlg), VuWindowFromId(dlg, 3));
    VuDestroyWindow(dlg);
}

// ---- damaged templates ----

TEST(Dialog, DamagedTemplatesAreRefusedLeavingNoWindow) {
    DialogSpine s;
    TItem d = Dialog({Button(1, "~One"), Label(2, "Two")});
    d.ctl = Flags(1);
    const Bytes good = Build(d);
    ASSERT_EQ(VuCheckDialogTemplate(good.data(), (uint32_t)good.size()), 3u);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const size_t dlgRec = 14, kid1 = 14 + 30, kid2 = 14 + 60;
    std::vector<Case> cases = {
        {"shorter than a head and a record", [](Bytes& b) { b.resize(40); }},
        {"a child count past the records", [&](Bytes& b) { Put16(b, dlgRec + 2, 3); }},
        {"a grandchild count past the records", [&](Bytes& b) { Put16(b, kid2 + 2, 1); }},
        {"a huge child count", [&](Bytes& b) { Put16(b, kid1 + 2, 0xFFFF); }},
        {"a text past the end", [&](Bytes& b) { Put16(b, kid1 + 10, (uint32_t)b.size()); }},
        {"a text running off the end",
         [&](Bytes& b) {
             Put16(b, kid2 + 10, (uint32_t)b.size() - 1);
             b.back() = 'x';
         }},
        {"a title past the end", [&](Bytes& b) { Put16(b, dlgRec + 10, 0xFFF0); }},
        {"a class name past the end",
         [&](Bytes& b) {
             Put16(b, kid1 + 4, 1);
             Put16(b, kid1 + 6, 0xFFF0);
         }},
        {"frame flags cut short", [&](Bytes& b) { Put16(b, dlgRec + 28, (uint32_t)b.size() - 2); }},
        {"control data past the end", [&](Bytes& b) { Put16(b, kid2 + 28, (uint32_t)b.size()); }},
        {"presentation parameters past the end",
         [&](Bytes& b) { Put16(b, kid1 + 26, (uint32_t)b.size() - 2); }},
        {"presentation parameters overrunning their bytes",
         [&](Bytes& b) {
             Bytes pp(4);
             Put32(pp, 0, 100);  // claims 100 bytes of entries
             Put16(b, kid1 + 26, (uint32_t)b.size());
             b.insert(b.end(), pp.begin(), pp.end());
         }},
        {"the size in the head beyond the bytes given", [&](Bytes& b) { b.resize(b.size() - 3); }},
    };
    int before = DialogSpine::Windows();
    for (auto& c : cases) {
        Bytes b = good;
        c.damage(b);
        uint32_t size = std::min<uint32_t>((uint32_t)b.size(), V(*(uint16_t*)b.data()));
        EXPECT_EQ(VuCheckDialogTemplate(b.data(), size), 0u) << c.what;
        EXPECT_EQ(VuCreateDialogFromBytes(1, 0, nullptr, b.data(), size, nullptr, nullptr), 0u)
            << c.what;
        EXPECT_EQ(DialogSpine::Windows(), before) << c.what;
    }
    EXPECT_TRUE(TraceLog().empty());  // not even the frame was made
}

TEST(Dialog, AChildThatCannotBeMadeDestroysTheDialog) {
    DialogSpine s;
    TItem bad;
    bad.name = "NoSuchClass";
    Bytes t = Build(Dialog({Entry(1), bad, Entry(3)}));
    int before = DialogSpine::Windows();
    EXPECT_EQ(VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr), 0u);
    EXPECT_EQ(DialogSpine::Windows(), before);
}

TEST(Dialog, BadParentOrOwnerAndMissingTemplate) {
    DialogSpine s;
    Bytes t = Build(Dialog({}));
    EXPECT_EQ(VuCreateDialogFromTemplate(0x80000999u, 0, nullptr, t.data(), nullptr, nullptr), 0u);
    EXPECT_EQ(VuCreateDialogFromTemplate(1, 3, nullptr, t.data(), nullptr, nullptr), 0u);
    EXPECT_EQ(VuLoadDialog(0x80000999u, 0, nullptr, nullptr, 1, nullptr), 0u);
    EXPECT_EQ(VuDialogBox(1, 0x80000999u, nullptr, nullptr, 1, nullptr), 0xFFFFu);
    EXPECT_EQ(VuDialogBox(1, 0, nullptr, nullptr, 1, nullptr), 0xFFFFu);  // no template
    EXPECT_EQ(VuProcessDialog(0x80000999u), 0u);
}

// ---- navigation ----

struct Nav {
    DialogSpine s;
    VuHandle dlg = 0;
    std::map<uint16_t, VuHandle> item;
    explicit Nav(std::vector<TItem> kids) {
        Bytes t = Build(Dialog(kids));
        dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
        for (VuHandle h : ChildrenOf(dlg)) item[V(W(h)->id)] = h;
    }
    ~Nav() { VuDestroyWindow(dlg); }
    uint16_t Enum(uint16_t from, uint32_t code) {
        VuHandle h = VuEnumDialogItem(dlg, from ? item[from] : dlg, code);
        return h ? W(h)->id : 0;
    }
};

TEST(Dialog, TabAndGroupNavigationTable) {
    const uint32_t T = VU_STYLE_TABSTOP, G = VU_STYLE_GROUP, D = VU_STYLE_DISABLED;
    TItem hiddenTab = Entry(4, T);
    hiddenTab.style &= ~VU_STYLE_VISIBLE;
    // 1 entry (tab, group) | 2 radio (tab, group) 3 radio (disabled) 4 hidden
    // entry (tab) 5 static 6 radio | 7 push (tab, group) 8 push (tab, disabled)
    Nav n({Entry(1, T | G), Button(2, "r", T | G | 4), Button(3, "r", 4 | D), hiddenTab,
           Label(5, "s"), Button(6, "r", 4), Button(7, "p", T | G), Button(8, "q", T | D)});
    ASSERT_NE(n.dlg, 0u);
    struct Case {
        uint16_t from;
        uint32_t code;
        uint16_t want;
    };
    const std::vector<Case> cases = {
        {0, 0, 1},       // the first child is a tab stop
        {0, 1, 7},       // the last child is disabled: back to the previous tab stop
        {0, 0x8001, 8},  // unless disabled items count
        {1, 2, 2},      {2, 2, 7},      {7, 2, 1},       // tab from the last wraps to the first
        {1, 3, 7},      {2, 3, 1},      {2, 0x8002, 4},  // the hidden tab stop counts with 8000h
        {3, 4, 2},      {6, 4, 2},      {1, 4, 1},      {8, 4, 7}, {2, 5, 6},
        {7, 5, 8},      {1, 5, 1},      {2, 6, 6},       // 3 disabled, 4 hidden, 5 static skipped
        {6, 6, 2},                                       // wraps to the group's first
        {2, 7, 6},      {6, 7, 2},                       // backwards the same
        {2, 0x8006, 3}, {3, 0x8006, 4}, {4, 0x8006, 5},  // all items with 8000h
        {7, 6, 7},                                       // nothing else usable: the item itself
        {1, 6, 1},      {5, 9, 5},                       // a code above 7 answers the item
    };
    for (auto& c : cases)
        EXPECT_EQ(n.Enum(c.from, c.code), c.want) << "from " << c.from << " code " << c.code;
    // An item not in the dialog navigates from the first child.
    EXPECT_EQ(VuEnumDialogItem(n.dlg, 0, 2), n.item[2]);
}

TEST(Dialog, NavigationOfADialogWithoutChildren) {
    DialogSpine s;
    Bytes t = Build(Dialog({}));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    for (uint32_t code = 0; code < 9; code++) EXPECT_EQ(VuEnumDialogItem(dlg, dlg, code), 0u);
    EXPECT_EQ(VuSelectMnemonicItem(dlg, dlg, 'a'), 0u);
    EXPECT_EQ(VuFindDefaultButton(dlg), 0u);
    VuDestroyWindow(dlg);
}

TEST(Dialog, NestedItemsNavigateFromTheirTopItem) {
    DialogSpine s;
    TItem group;
    group.name = "Rec";
    group.id = 30;
    group.style = VU_STYLE_VISIBLE | VU_STYLE_TABSTOP;
    group.kids = {Entry(31)};
    Bytes t = Build(Dialog({Entry(1), group, Entry(2)}));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    VuHandle in = VuWindowFromId(VuWindowFromId(dlg, 30), 31);
    EXPECT_EQ(VuEnumDialogItem(dlg, in, 2), VuWindowFromId(dlg, 2));
    EXPECT_EQ(VuEnumDialogItem(dlg, in, 3), VuWindowFromId(dlg, 1));
    VuDestroyWindow(dlg);
}

// ---- mnemonics and focusing items ----

std::vector<Trace> SentOf(uint32_t msg) {
    std::vector<Trace> out;
    for (auto& t : Sent())
        if (t.msg == msg) out.push_back(t);
    return out;
}

TEST(Dialog, MnemonicsUniqueClickSharedFocusOnly) {
    Nav n({Entry(1), Button(2, "~Yes"), Button(3, "~No"), Button(4, "~Next"), Label(5, "~Field"),
           Entry(6), Button(7, "~Off", VU_STYLE_TABSTOP | VU_STYLE_DISABLED)});
    ASSERT_NE(n.dlg, 0u);
    Sent().clear();
    // Unique: focused and clicked.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'y'), n.item[2]);
    EXPECT_EQ(VuQueryFocus(1), n.item[2]);
    ASSERT_EQ(SentOf(VM_BUTTONCLICK).size(), 1u);
    EXPECT_EQ(SentOf(VM_BUTTONCLICK)[0], (Trace{n.item[2], VM_BUTTONCLICK, 1, 0}));
    // Shared by 3 and 4: the first after the current item gets the focus,
    // nothing is clicked; from there the next one.
    Sent().clear();
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'N'), n.item[3]);
    EXPECT_EQ(VuQueryFocus(1), n.item[3]);
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[3], 'n'), n.item[4]);
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[4], 'n'), n.item[3]);  // wraps, itself last
    EXPECT_TRUE(SentOf(VM_BUTTONCLICK).empty());
    // A text hands on to the tab stop after it.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'f'), n.item[6]);
    EXPECT_EQ(VuQueryFocus(1), n.item[6]);
    // A disabled item is answered but gets no focus.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'o'), n.item[7]);
    EXPECT_EQ(VuQueryFocus(1), n.item[6]);
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.item[1], 'z'), 0u);
    // From the dialog the search starts at the first child.
    EXPECT_EQ(VuSelectMnemonicItem(n.dlg, n.dlg, 'n'), n.item[3]);
    EXPECT_TRUE(SentOf(VM_BUTTONCLICK).empty());
}

TEST(Dialog, FocusingARadioButtonClicksIt) {
    Nav n({Button(1, "r", VU_STYLE_TABSTOP | 4), Button(2, "r", 4 | 0x2000), Entry(3)});
    Sent().clear();
    EXPECT_EQ(VuFocusDialogItem(n.item[1]), 0x77u);  // the click's answer
    EXPECT_EQ(VuQueryFocus(1), n.item[1]);
    EXPECT_EQ(VuFocusDialogItem(n.item[2]), 0x06u);  // style 2000h: no click
    EXPECT_EQ(VuFocusDialogItem(n.item[3]), 0x01u);
    EXPECT_EQ(VuQueryFocus(1), n.item[3]);
    EXPECT_EQ(SentOf(VM_BUTTONCLICK).size(), 1u);
    EXPECT_EQ(VuFocusDialogItem(0x80000999u), 0u);
}

// ---- the default push button ----

TEST(Dialog, DefaultPushButtonFollowsTheFocus) {
    Nav n({Entry(1), Button(2, "Ok", VU_STYLE_TABSTOP | 0x400), Button(3, "Other"), Entry(4)});
    ASSERT_EQ(V(FD(n.dlg)->defaultButton), n.item[2]);
    auto isDefault = [&](uint16_t id) { return (W(n.item[id])->style & 0x400) != 0; };
    auto focusTo = [&](uint16_t id, uint16_t prev) {
        g_vu.focusWindow = W(n.item[id]);
        VuHandle p = prev ? n.item[prev] : 0;
        uint32_t code = p ? (uint32_t)VuSendMessage(p, VM_QUERYDIALOGCODE, 0, 0) : 0;
        Sent().clear();
        VuUpdateDefaultButton(n.dlg, p, code);
    };
    // Onto another push button: it takes the mark from the dialog's own.
    focusTo(3, 1);
    EXPECT_FALSE(isDefault(2));
    EXPECT_TRUE(isDefault(3));
    EXPECT_EQ(Sent(), (std::vector<Trace>{{n.item[2], VM_BUTTONSETDEFAULT, 0, 0},
                                          {n.item[3], VM_BUTTONSETDEFAULT, 1, 0}}));
    // Onto an entry field: the mark goes back to the dialog's own button.
    focusTo(4, 3);
    EXPECT_TRUE(isDefault(2));
    EXPECT_FALSE(isDefault(3));
    // Onto the entry again from another entry: the own button keeps it.
    focusTo(1, 4);
    EXPECT_TRUE(Sent().empty());
    // Onto the default button itself: nothing.
    focusTo(2, 1);
    EXPECT_TRUE(Sent().empty());
    // The same window as before: nothing.
    focusTo(3, 3);
    EXPECT_TRUE(Sent().empty());
}

// The whole path: the focus layer's frame handling tells the dialog manager.
TEST(Dialog, FocusMovesTakeTheDefaultMarkThroughTheFocusLayer) {
    DialogSpine s;
    FrameFocus() = true;
    Bytes t = Build(
        Dialog({Entry(1), Button(2, "Ok", VU_STYLE_TABSTOP | 0x400), Button(3, "B"), Entry(4)},
               VU_STYLE_VISIBLE));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    auto isDefault = [&](uint16_t id) { return (W(VuWindowFromId(dlg, id))->style & 0x400) != 0; };
    ASSERT_EQ(VuQueryFocus(1), VuWindowFromId(dlg, 1));
    EXPECT_EQ(VuSetFocus(1, VuWindowFromId(dlg, 3)), 1);
    EXPECT_TRUE(isDefault(3));
    EXPECT_FALSE(isDefault(2));
    EXPECT_EQ(VuSetFocus(1, VuWindowFromId(dlg, 4)), 1);
    EXPECT_TRUE(isDefault(2));
    EXPECT_FALSE(isDefault(3));
    VuDestroyWindow(dlg);
}

// ---- dismissing and the modal loop ----

TEST(Dialog, DismissAnswersAndResults) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1)}, VU_STYLE_VISIBLE));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(FD(dlg)->result), 1);
    EXPECT_EQ(VuDismissDialog(dlg, 42), 1);
    EXPECT_TRUE(FD(dlg)->flags & FRAME_DISMISSED);
    EXPECT_EQ(V(FD(dlg)->result), 42);
    EXPECT_FALSE(W(dlg)->style & VU_STYLE_VISIBLE);
    EXPECT_TRUE(VuWindowOf(dlg));  // hidden, not destroyed
    // A loop over a dismissed dialog answers its result at once.
    EXPECT_EQ(VuProcessDialog(dlg), 42u);
    VuHandle plain = s.Make(1, 0, 0, 10, 10);
    EXPECT_EQ(VuDismissDialog(plain, 3), 0);
    EXPECT_EQ(VuDismissDialog(0x80000999u, 3), 0);
    VuDestroyWindow(dlg);
}

TEST(Dialog, DefDlgProcClosesWithTwoAndPassesTheRestToTheClass) {
    DialogSpine s;
    Bytes t = Build(Dialog({}));
    static int subclassSaw;
    subclassSaw = 0;
    VuHandle dlg = VuCreateDialogFromTemplate(
        1, 0,
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            if (m == 0x9200) subclassSaw++;
            return VuDefDlgProc(w, m, p1, p2);
        },
        t.data(), nullptr, nullptr);
    TraceLog().clear();
    VuDefDlgProc(dlg, 0x9200, 5, 6);
    EXPECT_EQ(subclassSaw, 0);
    ASSERT_FALSE(TraceLog().empty());
    EXPECT_EQ(TraceLog()[0], (Trace{dlg, 0x9200, 5, 6}));  // the frame class's procedure
    VuSendMessage(dlg, VM_CLOSE, 0, 0);
    EXPECT_TRUE(FD(dlg)->flags & FRAME_DISMISSED);
    EXPECT_EQ(V(FD(dlg)->result), 2);
    VuDestroyWindow(dlg);
}

TEST(Dialog, RepostProcPostsItsCopies) {
    DialogSpine s;
    Bytes t = Build(Dialog({}));
    VuHandle dlg = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(V(W(dlg)->proc), VuRepostDlgProc);
    MessageRec m;
    for (int i = 0; i < 20 && VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1); i++)
        VuDispatchMessage(&s.anchor, &m);
    struct Case {
        uint32_t msg, as;
    };
    const Case cases[] = {{7, 20}, {13, 21}, {15, 18}, {35, 17}, {43, 19}, {48, 22}};
    for (auto c : cases) {
        VuSendMessage(dlg, c.msg, 0x1234, 0x5678);
        ASSERT_TRUE(VuPeekMessage(&s.anchor, &m, 0, 16, 23, 1)) << c.msg;
        EXPECT_EQ(m.window, dlg);
        EXPECT_EQ(m.msg, c.as);
        EXPECT_EQ(m.p1, 0x1234u);
        EXPECT_EQ(m.p2, c.msg == 48 ? 0u : 0x5678u);
    }
    VuSendMessage(dlg, 0x9200, 0, 0);  // others are not reposted
    EXPECT_FALSE(VuPeekMessage(&s.anchor, &m, 0, 16, 23, 1));
    // Receiving 17 validates the dialog.
    VuShowWindow(dlg, 1);
    Rect r;
    EXPECT_TRUE(VuQueryUpdateRect(dlg, &r));
    VuSendMessage(dlg, 17, 0, 0);
    EXPECT_FALSE(VuQueryUpdateRect(dlg, &r));
    VuDestroyWindow(dlg);
}

// A dialog run in a modal loop with a script started from inside it.
uint32_t RunModal(VuHandle parent, VuHandle owner, const Bytes& t, std::function<void(VuHandle)> f,
                  VuHandle* made = nullptr) {
    OnStart() = std::move(f);
    VuHandle dlg = VuCreateDialogFromTemplate(parent, owner, nullptr, t.data(), nullptr, nullptr);
    OnStart() = nullptr;
    if (made) *made = dlg;
    if (!dlg) return 0xFFFF;
    uint32_t r = VuProcessDialog(dlg);
    VuDestroyWindow(dlg);
    return r;
}

TEST(Dialog, HiddenTemplateShownWhenTheLoopFirstFindsTheQueueEmpty) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1)}));
    static std::vector<std::pair<uint32_t, int>> seen;  // message, visible
    seen.clear();
    OnFrameMessage() = [](VuHandle dlg, uint32_t msg) {
        if (msg != VM_PAINT && msg != 0x9101) return;
        seen.push_back({msg, VuIsWindowVisible(dlg)});
        if (msg == VM_PAINT) VuDismissDialog(dlg, 3);
    };
    uint32_t r = RunModal(1, 0, t, [](VuHandle dlg) {
        seen.push_back({MSG_START, VuIsWindowVisible(dlg)});
        VuPostMessage(dlg, 0x9101, 0, 0);
    });
    OnFrameMessage() = nullptr;
    EXPECT_EQ(r, 3u);
    // Hidden while messages wait; shown (and painted) once none does.
    std::vector<std::pair<uint32_t, int>> want = {{MSG_START, 0}, {0x9101, 0}, {VM_PAINT, 1}};
    EXPECT_EQ(seen, want);
}

TEST(Dialog, ASystemCommandShowsTheDialogBeforeItIsDispatched) {
    DialogSpine s;
    Bytes t = Build(Dialog({Entry(1)}));
    static int visible;
    visible = -1;
    OnFrameMessage() = [](VuHandle dlg, uint32_t msg) {
        if (msg != VM_SYSCOMMAND) return;
        visible = VuIsWindowVisible(dlg);
        VuDismissDialog(dlg, 4);
    };
    uint32_t r =
        RunModal(1, 0, t, [](VuHandle dlg) { VuPostMessage(dlg, VM_SYSCOMMAND, 0x8011, 0); });
    OnFrameMessage() = nullptr;
    EXPECT_EQ(r, 4u);
    EXPECT_EQ(visible, 1);
}

TEST(Dialog, ModalLoopsNestTwoDeepDisablingTheirOwners) {
    DialogSpine s;
    VuHandle app = s.Make(1, 0, 0, 300, 300);
    Bytes t = Build(Dialog({Entry(1)}, VU_DLGSTYLE_NOOWNERPOS));
    static VuHandle appH, outer;
    static int appEnabledInOuter, appEnabledInInner, outerEnabledInInner, outerEnabledAfter;
    static uint32_t innerResult;
    appH = app;
    uint32_t r = RunModal(1, app, t, [](VuHandle dlg) {
        outer = dlg;
        appEnabledInOuter = VuIsWindowEnabled(appH);
        Bytes inner = Build(Dialog({Entry(1)}, VU_DLGSTYLE_NOOWNERPOS));
        innerResult = RunModal(1, dlg, inner, [](VuHandle in) {
            appEnabledInInner = VuIsWindowEnabled(appH);
            outerEnabledInInner = VuIsWindowEnabled(outer);
            VuPostMessage(in, VM_COMMAND, 7, 0);
        });
        outerEnabledAfter = VuIsWindowEnabled(dlg);
        VuPostMessage(dlg, VM_COMMAND, 5, 0);
    });
    EXPECT_EQ(r, 5u);
    EXPECT_EQ(innerResult, 7u);
    EXPECT_EQ(appEnabledInOuter, 0);
    EXPECT_EQ(appEnabledInInner, 0);
    EXPECT_EQ(outerEnabledInInner, 0);
    EXPECT_EQ(outerEnabledAfter, 1);
    EXPECT_EQ(VuIsWindowEnabled(app), 1);
}

TEST(Dialog, AnOwnerDisabledBeforeTheLoopStaysDisabled) {
    DialogSpine s;
    VuHandle app = s.Make(1, 0, 0, 300, 300, VU_STYLE_VISIBLE | VU_STYLE_DISABLED);
    Bytes t = Build(Dialog({}, VU_DLGSTYLE_NOOWNERPOS));
    uint32_t r = RunModal(1, app, t, [](VuHandle dlg) { VuPostMessage(dlg, VM_COMMAND, 9, 0); });
    EXPECT_EQ(r, 9u);
    EXPECT_EQ(VuIsWindowEnabled(app), 0);
}

TEST(Dialog, QuitDuringTheLoopEndsWithTwoAndIsPostedAgain) {
    DialogSpine s;
    VuHandle app = s.Make(1, 0, 0, 300, 300);
    Bytes t = Build(Dialog({}, VU_DLGSTYLE_NOOWNERPOS));
    uint32_t r = RunModal(1, app, t, [](VuHandle) { VuPostMessage(0, VM_QUIT, 11, 12); });
    EXPECT_EQ(r, 2u);
    EXPECT_EQ(VuIsWindowEnabled(app), 1);
    MessageRec m;
    ASSERT_TRUE(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1));
    EXPECT_EQ(m.msg, VM_QUIT);
    EXPECT_EQ(m.p1, 11u);
    EXPECT_EQ(m.p2, 12u);
}

TEST(Dialog, ADialogDestroyedInItsLoopEndsItAndFreesTheOwner) {
    DialogSpine s;
    VuHandle app = s.Make(1, 0, 0, 300, 300);
    Bytes t = Build(Dialog({}, VU_DLGSTYLE_NOOWNERPOS));
    OnStart() = [](VuHandle dlg) {
        OnStart() = nullptr;
        VuDestroyWindow(dlg);
    };
    VuHandle dlg = VuCreateDialogFromTemplate(1, app, nullptr, t.data(), nullptr, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(VuProcessDialog(dlg), 1u);  // the result it had
    EXPECT_FALSE(VuWindowOf(dlg));
    EXPECT_EQ(VuIsWindowEnabled(app), 1);
}

TEST(Dialog, CancelModesAsksTheActiveAndTheFocusWindowOnce) {
    DialogSpine s;
    static uint32_t answer, seenFlags, seenQueue;
    static std::vector<VuHandle> asked;
    asked.clear();
    VuRegisterClass(
        &s.anchor, VuClassName("Mode"),
        [](VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) -> int32_t {
            if (m == 90) {
                asked.push_back(w);
                seenFlags = p1;
                seenQueue = p2;
                return (int32_t)answer;
            }
            return VuDefWindowProc(w, m, p1, p2);
        },
        0, 0);
    VuHandle menu = VuCreateWindow(1, VuClassName("Mode"), "", VU_STYLE_VISIBLE, 0, 0, 5, 5, 0,
                                   VU_HWND_TOP, 0, 0, 0);
    OnFrameMessage() = [](VuHandle w, uint32_t m) {
        if (m == 90) asked.push_back(w);
    };
    Bytes t = Build(Dialog({}, VU_STYLE_VISIBLE));
    VuHandle frame = VuCreateDialogFromTemplate(1, 0, nullptr, t.data(), nullptr, nullptr);
    FD(frame)->flags |= FRAME_ACTIVE;
    ASSERT_EQ(VuQueryActiveWindow(1), frame);
    // Active and focus the same: asked once.
    g_vu.focusWindow = W(frame);
    asked.clear();
    EXPECT_EQ(VuCancelModes(&s.anchor, 0x8001), 1);
    EXPECT_EQ(asked, (std::vector<VuHandle>{frame}));
    // Different: both, the active window first; either one objecting refuses.
    g_vu.focusWindow = W(menu);
    asked.clear();
    answer = 0;
    EXPECT_EQ(VuCancelModes(&s.anchor, 0x8001), 1);
    EXPECT_EQ(asked, (std::vector<VuHandle>{frame, menu}));
    EXPECT_EQ(seenFlags, 0x8001u);
    EXPECT_EQ(seenQueue, (uint32_t)(uintptr_t)g_vu.currentQueue);
    answer = 1;
    asked.clear();
    EXPECT_EQ(VuCancelModes(&s.anchor, 0x8001), 0);
    OnFrameMessage() = nullptr;
    VuDestroyWindow(frame);
}

TEST(Dialog, QueryWindowClassInfo) {
    DialogSpine s;
    VuHandle h = s.Make(1, 0, 0, 5, 5);
    ClassInfo ci{};
    EXPECT_EQ(VuQueryWindowClassInfo(h, &ci), 0u);
    EXPECT_EQ(ci.proc, RecordingProc);
    EXPECT_EQ(V(ci.dataBytes), 8);
    EXPECT_EQ(VuQueryWindowClassInfo(0x80000999u, &ci), 4097u);
}

// ---- the message box ----

std::string BuildDir() {
    char exe[4096] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string p(exe, n > 0 ? (size_t)n : 0);
    return p.substr(0, p.rfind('/')) + "/../../";
}

void CopyToDrive(const std::string& from, const char* to) {
    FILE* in = fopen(from.c_str(), "rb");
    ASSERT_TRUE(in) << from;
    FILE* out = fopen((std::string(PcTestDrivePath(2)) + "/" + to).c_str(), "wb");
    ASSERT_TRUE(out);
    int c;
    while ((c = fgetc(in)) != EOF) fputc(c, out);
    fclose(in);
    fclose(out);
}

// The system module and the message module of the ready drive tree.
struct BoxSpine : DialogSpine {
    ResourceModule* system = nullptr;
    ResourceModule* messages = nullptr;
    BoxSpine() {
        VuAllocTransferBuffer();
        CopyToDrive(BuildDir() + "pc/C/NIMBRO/MVU.RES", "MVU.RES");
        CopyToDrive(BuildDir() + "pc/C/NIMBRO/MVU850US.RES", "MVU850US.RES");
        EXPECT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\MVU.RES", &system), 0u);
        EXPECT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\MVU850US.RES", &messages), 0u);
        g_vu.systemModule = system;
        g_vu.messageModule = messages;
        g_vu.scratch = (uint8_t*)VuAlloc(VU_SCRATCH_BLOCK);
        g_vu.sysValues[6] = 1;  // the alarm on, at its default tones
        g_vu.sysValues[13] = 1760, g_vu.sysValues[14] = 880, g_vu.sysValues[15] = 440;
        g_vu.sysValues[16] = 40, g_vu.sysValues[17] = 40, g_vu.sysValues[18] = 110;
    }
    ~BoxSpine() {
        VuFree(g_vu.scratch);
        g_vu.scratch = nullptr;
        if (system) VuFreeResourceModule(system);
        if (messages) VuFreeResourceModule(messages);
        VuFreeTransferBuffer();
    }
};

// What a running box shows, seen from inside its loop.
struct BoxView {
    std::vector<std::string> labels;  // buttons 9901.. that exist
    uint16_t focus = 0;
    std::string title, text;
    std::string icon;
    int scratchFreed = -1;
};

uint32_t RunBox(uint32_t style, std::function<void(VuHandle)> act, BoxView* view = nullptr,
                VuHandle owner = 0) {
    static BoxView* seen;
    seen = view;
    OnStart() = [act](VuHandle dlg) {
        if (seen) {
            BoxView& v = *seen;
            for (uint32_t id = 9901; id <= 9904; id++)
                if (VuHandle b = VuWindowFromId(dlg, id)) v.labels.push_back(Texts()[b]);
            VuHandle f = VuQueryFocus(1);
            v.focus = f ? W(f)->id : 0;
            v.title = Texts()[dlg];
            v.text = Texts()[VuWindowFromId(dlg, 9906)];
            if (VuHandle i = VuWindowFromId(dlg, 0)) v.icon = Texts()[i];
            v.scratchFreed = g_vu.scratch == nullptr;
        }
        act(dlg);
    };
    uint32_t r = VuMessageBox(1, owner, "Some text", "A title", 5, style);
    OnStart() = nullptr;
    return r;
}

std::function<void(VuHandle)> Press(uint32_t index) {
    return [index](VuHandle dlg) { VuPostMessage(dlg, VM_COMMAND, 9901 + index, 1); };
}
std::function<void(VuHandle)> EscapeThenPress(uint32_t index) {
    return [index](VuHandle dlg) {
        VuPostMessage(dlg, VM_CHAR, 0x02 | 0x40, 15u << 16);  // a release does nothing
        VuPostMessage(dlg, VM_CHAR, 0x02, 15u << 16);
        VuPostMessage(dlg, VM_COMMAND, 9901 + index, 1);
    };
}

TEST(MessageBox, EachButtonSetItsLabelsAnswersAndEscape) {
    struct Case {
        uint32_t style;
        std::vector<std::string> labels;
        std::vector<uint32_t> answers;
        uint32_t escape;  // what Escape answers, 0 for nothing
    };
    const std::vector<Case> cases = {
        {0, {"Ok"}, {1}, 0},
        {1, {"Ok", "Cancel"}, {1, 2}, 2},
        {2, {"~Retry", "Cancel"}, {4, 2}, 2},
        {3, {"~Abort", "~Retry", "~Ignore"}, {3, 4, 5}, 0},
        {4, {"~Yes", "~No"}, {6, 7}, 0},
        {5, {"~Yes", "~No", "Cancel"}, {6, 7, 2}, 2},
        {6, {"Cancel"}, {2}, 2},
        {7, {"Enter"}, {9}, 0},
        {8, {"Enter", "Cancel"}, {9, 2}, 2},
        {0x2001, {"Ok", "Cancel", "~Help"}, {1, 2, 8}, 2},
        {0x2003, {"~Abort", "~Retry", "~Ignore", "~Help"}, {3, 4, 5, 8}, 0},
        {0x0F, {"Ok"}, {1}, 0},  // the sets past 8 are not defined: the Ok box
    };
    for (auto& c : cases) {
        BoxSpine s;
        for (uint32_t i = 0; i < c.answers.size(); i++) {
            BoxView v;
            EXPECT_EQ(RunBox(c.style, Press(i), &v), c.answers[i]) << c.style << " button " << i;
            EXPECT_EQ(v.labels, c.labels) << c.style;
        }
        uint32_t afterEscape = c.escape ? c.escape : c.answers[0];
        EXPECT_EQ(RunBox(c.style, EscapeThenPress(0)), afterEscape) << c.style;
        // Commands from elsewhere are not buttons of the set.
        EXPECT_EQ(RunBox(c.style,
                         [](VuHandle dlg) {
                             VuPostMessage(dlg, VM_COMMAND, 2, 1);
                             VuPostMessage(dlg, VM_COMMAND, 9904 + 1, 1);
                             VuPostMessage(dlg, VM_COMMAND, 9901, 1);
                         }),
                  c.answers[0])
            << c.style;
    }
}

TEST(MessageBox, FocusFollowsTheDefaultButtonBits) {
    BoxSpine s;
    struct Case {
        uint32_t style;
        uint16_t focus;
    };
    for (Case c : {Case{0x000, 9901}, Case{0x004, 9901}, Case{0x104, 9902}, Case{0x105, 9902},
                   Case{0x205, 9903}, Case{0x2101, 9902}, Case{0x2201, 9903}, Case{0x200, 9901},
                   Case{0x301, 9901}}) {  // past the last button: the first
        BoxView v;
        RunBox(c.style, Press(0), &v);
        EXPECT_EQ(v.focus, c.focus) << std::hex << c.style;
    }
}

TEST(MessageBox, TitleTextScratchAndCentring) {
    BoxSpine s;
    BoxView v;
    static Rect placed;
    RunBox(
        0,
        [](VuHandle dlg) {
            WindowRec* w = W(dlg);
            placed = {w->x, w->y, w->x + w->cx, w->y + w->cy};
            VuPostMessage(dlg, VM_COMMAND, 9901, 1);
        },
        &v);
    EXPECT_EQ(v.title, "A title");
    EXPECT_EQ(v.text, "Some text");
    EXPECT_EQ(v.scratchFreed, 1);
    EXPECT_NE(g_vu.scratch, nullptr);  // taken again afterwards
    int32_t cx = placed.right - placed.left, cy = placed.top - placed.bottom;
    EXPECT_EQ(placed.left, (640 - cx) / 2);
    EXPECT_EQ(placed.bottom, (480 - cy) / 2);
}

TEST(MessageBox, LabelsFallBackWithoutTheMessageModule) {
    BoxSpine s;
    g_vu.messageModule = nullptr;
    BoxView v;
    EXPECT_EQ(RunBox(5, Press(2), &v), 2u);
    EXPECT_EQ(v.labels, (std::vector<std::string>{"~Yes", "~No", "Cancel"}));
}

TEST(MessageBox, IconsAreShownBesideTheText) {
    struct Case {
        uint32_t style;
        const char* icon;
    };
    for (Case c : {Case{0x10, "#12"}, Case{0x20, "#14"}, Case{0x30, "#11"}, Case{0x40, "#13"},
                   Case{0x00, ""}}) {
        BoxSpine s;
        BoxView v;
        static int textRight, textLeft, iconRight;
        textRight = textLeft = iconRight = -1;
        RunBox(
            c.style,
            [](VuHandle dlg) {
                WindowRec* t = W(VuWindowFromId(dlg, 9906));
                textLeft = t->x;
                textRight = t->x + t->cx;
                if (VuHandle i = VuWindowFromId(dlg, 0)) iconRight = W(i)->x + W(i)->cx;
                VuPostMessage(dlg, VM_COMMAND, 9901, 1);
            },
            &v);
        EXPECT_EQ(v.icon, c.icon) << c.style;
        if (*c.icon) EXPECT_EQ(textLeft, iconRight + 8) << c.style;
    }
}

// The alarm of an icon reaches the speaker (the PC records its tones).
TEST(MessageBox, ErrorIconSoundsTheErrorAlarm) {
    BoxSpine s;
    PcClearBeeps();
    RunBox(0x40, Press(0));
    PcBeep beeps[4];
    ASSERT_EQ(PcGetBeeps(beeps, 4), 1u);
    EXPECT_EQ(beeps[0].frequency, 440u);
    // The alarm sleeps on the DOS clock, which moves in timer ticks.
    EXPECT_GE(beeps[0].duration_ms, 110u);
    EXPECT_LT(beeps[0].duration_ms, 110u + 60u);
}

TEST(MessageBox, ASecondBoxOpenedWhileTheFirstRunsKeepsTheirButtonsApart) {
    BoxSpine s;
    static uint32_t inner;
    inner = 0;
    uint32_t outer = RunBox(VU_MB_YESNO, [](VuHandle dlg) {
        inner = RunBox(VU_MB_ABORTRETRYIGNORE, Press(2));
        VuPostMessage(dlg, VM_COMMAND, 9902, 1);
        VuPostMessage(dlg, VM_CHAR, 0x02, 15u << 16);  // still a set without Escape
    });
    EXPECT_EQ(inner, (uint32_t)VU_MBID_IGNORE);
    EXPECT_EQ(outer, (uint32_t)VU_MBID_NO);
}

TEST(MessageBox, ParentEqualToOwnerShowsNothing) {
    BoxSpine s;
    VuHandle app = s.Make(1, 0, 0, 100, 100);
    int before = DialogSpine::Windows();
    TraceLog().clear();
    EXPECT_EQ(VuMessageBox(app, app, "t", "t", 0, 0), 0xFFFFu);
    EXPECT_EQ(DialogSpine::Windows(), before);
    EXPECT_TRUE(TraceLog().empty());
}

TEST(MessageBox, OwnedBoxDisablesItsOwnerWhileItRuns) {
    BoxSpine s;
    VuHandle app = s.Make(1, 0, 0, 100, 100);
    static int enabledInBox;
    static VuHandle appH;
    appH = app;
    EXPECT_EQ(RunBox(
                  1,
                  [](VuHandle dlg) {
                      enabledInBox = VuIsWindowEnabled(appH);
                      VuPostMessage(dlg, VM_COMMAND, 9902, 1);
                  },
                  nullptr, app),
              2u);
    EXPECT_EQ(enabledInBox, 0);
    EXPECT_EQ(VuIsWindowEnabled(app), 1);
}

TEST(MessageBox, WithoutItsDialogTheBoxAnswersFFFF) {
    BoxSpine s;
    g_vu.systemModule = nullptr;
    EXPECT_EQ(VuMessageBox(1, 0, "t", "t", 0, 0), 0xFFFFu);
    EXPECT_NE(g_vu.scratch, nullptr);
}

// With the font of the ready drive tree: a text longer than the text item
// grows the item and the box by the missing lines, and the box stays centred.
struct FontBoxSpine : BoxSpine {
    bool ok = false;
    FontBoxSpine() {
        // The fonts come from the build's drive tree, read as drive D.
        static std::string fonts = BuildDir() + "pc/C/NIMBRO";
        std::string ini = std::string(PcTestDrivePath(2)) + "/MICROVU.INI";
        FILE* f = fopen(ini.c_str(), "wb");
        fprintf(f, "[VU_ControlPanel]\r\nFontPath=C:\\\r\nCodePage=850\r\n");
        fclose(f);
        for (const char* font : {"HELV.FON", "COURIER.FON"}) CopyToDrive(fonts + "/" + font, font);
        if (VuOpenUserProfile() != 1) return;
        TestDisplayInstall(640, 480, 8);
        if (FontInitFontTable() != 1) return;
        FontInitGlyphCache();
        ok = true;
    }
    ~FontBoxSpine() {
        FontTermGlyphCache();
        FontFreeFontTable();
        GfxResetLinks();
        TestDisplayRemove();
        VuCloseUserProfile();
    }
};

TEST(MessageBox, ALongTextGrowsTheBoxByItsExtraLinesAndKeepsItCentred) {
    FontBoxSpine s;
    ASSERT_TRUE(s.ok);
    struct Seen {
        int32_t lineHeight = 0, wordWidth = 0, itemCx = 0, itemCy = 0, boxCx = 0, boxCy = 0;
        int32_t textTop = 0, boxX = 0, boxY = 0;
    };
    static Seen plain, grown;
    static std::string text;
    // Words that fit one to a line: wider than half the text item.
    auto measure = [](VuHandle dlg, Seen& v) {
        VuHandle item = VuWindowFromId(dlg, 9906);
        WindowRec* t = W(item);
        WindowRec* d = W(dlg);
        PresSpace* ps = VuGetPresSpace(item);
        FontMetrics fm;
        GfxQueryFontMetrics(ps, sizeof fm, &fm);
        v.lineHeight = fm.max_ascender + fm.max_descender;
        v.wordWidth = FontTextWidth(ps, 1, "W");
        VuReleasePresSpace(ps);
        v.itemCx = t->cx, v.itemCy = t->cy, v.textTop = t->y + t->cy;
        v.boxCx = d->cx, v.boxCy = d->cy, v.boxX = d->x, v.boxY = d->y;
        VuPostMessage(dlg, VM_COMMAND, 9901, 1);
    };
    OnStart() = [&](VuHandle dlg) { measure(dlg, plain); };
    VuMessageBox(1, 0, "Short", "T", 0, 0);
    ASSERT_GT(plain.lineHeight, 0);
    ASSERT_GT(plain.wordWidth, 0);
    int32_t letters = plain.itemCx / 2 / plain.wordWidth + 1;  // more than half a line
    ASSERT_LT(letters * plain.wordWidth, plain.itemCx);
    std::string word(letters, 'W');
    const int lines = (int)(plain.itemCy / plain.lineHeight) + 3;
    text.clear();
    for (int i = 0; i < lines; i++) text += (i ? " " : "") + word;
    OnStart() = [&](VuHandle dlg) { measure(dlg, grown); };
    VuMessageBox(1, 0, text.c_str(), "T", 0, 0);
    OnStart() = nullptr;
    int32_t extra = lines * plain.lineHeight - plain.itemCy;
    EXPECT_EQ(grown.itemCy, plain.itemCy + extra);
    EXPECT_EQ(grown.boxCy, plain.boxCy + extra);
    EXPECT_EQ(grown.textTop, plain.textTop + extra);  // grown upward
    EXPECT_EQ(grown.boxX, (640 - grown.boxCx) / 2);
    EXPECT_EQ(grown.boxY, (480 - grown.boxCy) / 2);
    // A short text keeps the item as the template made it.
    EXPECT_EQ(plain.itemCy, 30 * 16 / 8);
}

// A template the resource compiler made (an independent writer of the
// layout), loaded from its module.
TEST(MessageBox, DialogFromACompiledModule) {
    BoxSpine s;
    CopyToDrive(BuildDir() + "data/test/rctest.RES", "RCTEST.RES");
    ResourceModule* m = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "C:\\RCTEST.RES", &m), 0u);
    VuRegisterClass(&s.anchor, VuClassName("MyClass"), EntryProc, 0, 8);
    EntryCreated() = {};
    VuHandle dlg = VuLoadDialog(1, 0, nullptr, m, 40, nullptr);
    ASSERT_NE(dlg, 0u);
    EXPECT_EQ(EntryCreated().module, m);     // items are made while the module is known
    EXPECT_EQ(EntryCreated().ctlLength, 8);  // the entry's control data
    EXPECT_EQ(V(FD(dlg)->dialogModule), nullptr);
    EXPECT_EQ(Texts()[dlg], "Title");
    EXPECT_EQ(LastFrameFlags(), 0x40000101u);
    std::vector<uint16_t> ids;
    for (VuHandle h : ChildrenOf(dlg)) ids.push_back(V(W(h)->id));
    EXPECT_EQ(ids, (std::vector<uint16_t>{11, 12, 13, 15}));
    VuHandle in = VuWindowFromId(VuWindowFromId(dlg, 13), 14);
    ASSERT_NE(in, 0u);
    EXPECT_EQ(Texts()[in], "In");
    WindowRec* last = W(VuWindowFromId(dlg, 15));
    EXPECT_EQ(V(last->x), -5 * 8 / 4 + BORDER);  // negative units truncate toward zero
    EXPECT_EQ(V(last->y), -6 * 16 / 8 + BORDER);
    EXPECT_EQ(VuQueryFocus(1), VuWindowFromId(dlg, 12));
    VuDestroyWindow(dlg);
    EXPECT_EQ(VuLoadDialog(1, 0, nullptr, m, 41, nullptr), 0u);  // no such dialog
    VuFreeResourceModule(m);
}

}  // namespace
