// The frame window (class #1): creation of its frame controls, destruction
// of the windows it owns, system commands, and the procedure that passes
// what it does not handle on to its client.
#include "ctl.h"
#include "ctl_frame.h"

namespace {

// Frame-create flags and the frame-style bits they stand for, in the order
// creation brings them into step (0: the flag only requests something).
struct FlagRow {
    // A style of 0 marks a row that Create's loop skips.
    uint32_t flag, style;
};
// Each style bit appears in one row only. The first row works only from flag to style, since
// Create refuses a window whose style already has 0x1000.
constexpr FlagRow kFlagRows[20] = {
    {0x40000000, 0x1000},
    {0x1, 0},
    {0x2, 0},
    {0x4, 0},
    {0x8, 0x800},
    {0x10, 0},
    {0x20, 0},
    {0x40, 0},
    {0x80, 0},
    {0x100, 0x80},
    {0x200, 0x100},
    {0x400, 0x4},
    {0x800, 0x8},
    {0x1000, 0x10},
    {0x2000, 0x20},
    {0x4000, 0x1},
    {0x8000, 0x2},
    {0x10000, 0x40},
    {0x20000, 0x200},
    {0x40000, 0x400},
};

// Answers with the client's result, or with the default procedure's when the frame has no client.
int32_t ToClient(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* client = CtlFrameChild(w, FID_CLIENT);
    return client ? VuSendToRec(client, msg, p1, p2) : VuDefWindowProc(w->handle, msg, p1, p2);
}

// The control is made as the frame's child and owned by it, at 0,0 and without a size. False means
// that creation failed.
bool MakeControl(WindowRec* w, uint32_t cls, const char* text, uint32_t style, uint32_t id) {
    return VuCreateWindow(w->handle, VuClassId(cls), text, style, 0, 0, 0, 0, w->handle,
                          VU_HWND_BOTTOM, id, nullptr, nullptr) != 0;
}

// Returns 1 on each failure and 0 once the style is settled and the requested controls, menu and
// accelerators exist.
int32_t Create(WindowRec* w, FrameData* fd, uint32_t p1, uint32_t p2) {
    // Without creation data an empty record stands in, so the steps below need no second path and
    // the flags come from the style alone.
    FrameCreateData fallback = {12, 0, nullptr, 0};
    FrameCreateData* cd = p1 ? (FrameCreateData*)(uintptr_t)p1 : &fallback;
    uint32_t style = w->style & ~(VU_STYLE_MINIMIZED | FS_MAXIMIZED);
    if ((style & 0xFFFF) & (0x1000 | 0x4000)) return 1;
    if (cd->length != 12) return 1;
    uint32_t flags = cd->flags;
    // Either side can ask for a feature and the other then follows: flag 0x8 alone adds style
    // 0x800, and style 0x4 alone adds flag 0x400. After the loop the code below need only test
    // flags.
    for (const FlagRow& row : kFlagRows) {
        if (!row.style) continue;
        if (style & row.style)
            flags |= row.flag;
        else if (flags & row.flag)
            style |= row.style;
    }
    // A dialog border wins over a thin one, and both words are cleared so that they stay in step.
    if (style & FS_DIALOGBORDER) {
        style &= ~FS_THINBORDER;
        flags &= ~FRM_THINBORDER;
    }
    w->style = style;
    // When the caller passed a record, the merged flags are written back into it.
    cd->flags = flags;
    if (flags & FRM_DIALOGFRAME) fd->flags |= FRAME_DIALOG;
    fd->frameControlCount = 20;
    fd->result = 1;
    fd->ownerCompareX = -1;
    fd->borderCx = CtlSysValue(4);
    fd->borderCy = CtlSysValue(5);
    const CreateParams* cp = (const CreateParams*)(uintptr_t)p2;
    const char* title = cp ? (const char*)(uintptr_t)cp->text : nullptr;
    if ((flags & FRM_TITLE) && !MakeControl(w, 9, title, 0, FID_TITLEBAR)) return 1;
    if ((flags & FRM_VSCROLL) && !MakeControl(w, 8, nullptr, 1, FID_VERTSCROLL)) return 1;
    if ((flags & FRM_HSCROLL) && !MakeControl(w, 8, nullptr, 0, FID_HORZSCROLL)) return 1;
    if (flags & FRM_MENU) {
        // Menu and accelerator table are loaded from the same module under the same resource id.
        VuHandle menu = VuLoadMenu(w->handle, (ResourceModule*)cd->module, cd->resourceId);
        if (!menu) return 1;
        // The id is what lets CtlFrameChild find the menu later, for system commands and
        // mnemonics.
        VuSetWindowWord16(menu, VU_QWS_ID, FID_MENU);
    }
    if (flags & FRM_ACCELERATORS) {
        void* table = VuLoadAccelTable(g_vu.anchor, cd->module, cd->resourceId);
        if (!table) return 1;
        VuSetAccelTable(g_vu.anchor, table, w->handle);
    }
    return 0;
}

// Destroys the windows owned by the frame among its siblings (frames only
// in the second pass) and the object window's children it owns; every
// destruction may take others with it, so each search starts afresh.
void DestroyOwned(WindowRec* w, bool framesToo) {
    WindowRec* parent = w->parent;
    if (parent) {
        VuHandle prev = 0;
        // The bound on the rounds ends the loop even if an owned window survives its destruction.
        for (int guard = 0; guard < VU_HANDLE_SLOTS; guard++) {
            VuHandle h = VuFindOwnedWindow(prev, w->handle, parent->handle);
            if (!h) break;
            WindowRec* o = VuWindowOf(h);
            // A skipped window becomes the place to search on from, or the search would find it
            // again. After a destruction prev goes back to 0, since the window it named may be
            // gone too.
            if (o == w || (!framesToo && (o->cls->style & VU_CLASS_FRAME))) {
                prev = h;
                continue;
            }
            VuDestroyWindow(h);
            prev = 0;
        }
    }
    // This part ignores framesToo: the first pass already takes the object window's children of
    // either kind, and the second finds only what is left.
    for (int guard = 0; guard < VU_HANDLE_SLOTS; guard++) {
        WindowRec* c = g_vu.objectWindow ? g_vu.objectWindow->topChild : nullptr;
        while (c && c->owner != w) c = c->nextSibling;
        if (!c) break;
        VuDestroyWindow(c->handle);
    }
}

void Destroy(WindowRec* w, FrameData* fd) {
    // The focus leaves the frame's child before windows are destroyed, and only if that child
    // still holds it.
    WindowRec* focus = VuWindowOf(fd->focusChild);
    if (focus && g_vu.focusWindow == focus)
        VuSetFocus(VU_HWND_DESKTOP, w->parent ? w->parent->handle : 0);
    // Owned windows that are not frames go first, then the frames.
    DestroyOwned(w, false);
    DestroyOwned(w, true);
    // The table is destroyed only for a frame with the accelerator style; otherwise the frame just
    // forgets the pointer it was given.
    if (fd->accelTable && (w->style & FS_ACCELERATORS)) VuDestroyAccelTable(fd->accelTable);
    fd->accelTable = nullptr;
}

// The system menu decides whether the command's item is enabled, so a frame without one refuses
// the commands that ask here.
bool CommandAllowed(WindowRec* w, uint32_t cmd) {
    WindowRec* check = CtlFrameChild(w, FID_SYSMENU);
    return check && VuSendToRec(check, FM_ITEMENABLED, cmd | 0x10000, 0) != 0;
}

// Starts from the window's present position, so that only the flags and, if given, the place in
// the order differ from it. A behind of 0 keeps the value just read.
void Reposition(WindowRec* w, uint32_t flags, VuHandle behind) {
    PositionRec r;
    if (!VuQueryWindowPos(w->handle, &r)) return;
    r.flags = flags;
    if (behind) r.insertBehind = behind;
    VuSetMultWindowPos(g_vu.anchor, &r, 1);
}

void SysCommand(WindowRec* w, FrameData* fd, uint32_t cmd) {
    // While a window has the mouse captured, system commands are dropped.
    if (g_vu.captureWindow) return;
    switch (cmd) {
        case 0x8002:
            if (!CommandAllowed(w, cmd)) return;
            Reposition(w, 0x504, VU_HWND_BOTTOM);
            // The data is fetched again because the frame may have lost it during the
            // repositioning.
            if ((fd = CtlFrameDataOf(w)) != nullptr) fd->commandState = 1;
            return;
        case 0x8003:
            if (CommandAllowed(w, cmd)) Reposition(w, 0x800, 0);
            return;
        case 0x8004: {
            fd->commandState = 0;
            WindowRec* client = CtlFrameChild(w, FID_CLIENT);
            // Posted, not sent, so the close is handled after this procedure has returned. The
            // client gets it if there is one, otherwise the frame itself.
            VuPostMessage(client ? client->handle : w->handle, VM_CLOSE, 0, 0);
            return;
        }
        case 0x8005: VuSwitchToNextWindow(w->handle, 0); return;
        case 0x8009: VuSwitchToNextWindow(w->handle, 1); return;
        case 0x8006:
        case 0x8007: {
            WindowRec* menu = CtlFrameChild(w, FID_MENU);
            if (menu && !(menu->style & VU_STYLE_DISABLED))
                VuSendToRec(menu, FM_MENUACTIVATE, 0, 0);
            return;
        }
        case 0x8008:
            if (CommandAllowed(w, cmd)) Reposition(w, 0x1000, 0);
            return;
        case 0x802A:
            if (CommandAllowed(w, cmd)) Reposition(w, 0x114, VU_HWND_BOTTOM);
            return;
    }
}

// A menu notification reaches the client when the menu belongs to this
// frame: some window on its owner chain is owned by the frame.
int32_t MenuNotice(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    // A nonzero high word makes the frame ask the menu about the item in the low word, and sound
    // the alarm if it is not enabled.
    if (msg == FM_MENUCHOSEN && (p1 >> 16)) {
        if (!VuSendMessage(p2, FM_ITEMENABLED, p1 & 0xFFFF, 0x10000))
            VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        // The calls above can run other code, so the frame is looked up again before w is used.
        if (!VuWindowOf(w->handle)) return 1;
    }
    WindowRec* x = VuWindowOf(p2);
    // For a submenu owned by the menu and a menu owned by the frame, the second step finds w. A
    // window that owns itself ends the walk, and the step limit ends it on a longer ring.
    for (int steps = 0; x && steps < VU_HANDLE_SLOTS; steps++) {
        if (x->owner == w) return ToClient(w, msg, p1, p2);
        if (x->owner == x) break;
        x = x->owner;
    }
    return 1;
}

int32_t Activate(WindowRec* w, FrameData* fd, uint32_t p1, uint32_t p2) {
    // The flag changes before the highlight is redrawn, and the client hears of the activation
    // after both.
    if (p1 & 0xFFFF)
        fd->flags |= FRAME_ACTIVE;
    else
        fd->flags &= ~FRAME_ACTIVE;
    CtlFrameRedrawHighlight(w, fd);
    if (WindowRec* client = CtlFrameChild(w, FID_CLIENT)) VuSendToRec(client, VM_ACTIVATE, p1, p2);
    return 0;
}

// These messages are answered 0 before the main switch, so neither the client nor the default
// procedure sees them from here.
bool Swallowed(uint32_t msg) {
    return msg == VM_QUERYCURSORPOINT || msg == 508 || (msg >= 1040 && msg <= 1049) ||
           (msg >= 1056 && msg <= 1059) || msg == 1061 || msg == 1063 || msg == 1064 || msg == 3074;
}

}  // namespace

// Messages pass through in a fixed order: no frame data answers 0, then the swallowed ones, then
// the mouse range, then the cases, and what is left goes to the client. The data must be attached
// before VM_CREATE arrives, or creation does nothing here.
int32_t CtlFrameProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    FrameData* fd = CtlFrameDataOf(w);
    if (!fd) return 0;
    if (Swallowed(msg)) return 0;
    if (msg >= VM_MOUSEMOVE && msg <= VM_MOUSE3DOUBLE) return CtlFrameMouse(w, msg, p1, p2);
    switch (msg) {
        case VM_CREATE: return Create(w, fd, p1, p2);
        case VM_DESTROY:
            Destroy(w, fd);
            // The record is touched only if the handle still leads to it after the owned windows
            // are gone.
            if (VuWindowOf(window) == w) w->data = nullptr;
            return 0;
        case VM_ENABLE:
        case VM_SHOW: return VuDefWindowProc(window, msg, p1, p2);
        case VM_MOVE: return 1;
        case VM_ADJUSTPOSITION: return CtlFrameAdjustPosition(w, fd, (PositionRec*)(uintptr_t)p1);
        case VM_VALIDBITS: return CtlFrameValidBits(w, (Rect*)(uintptr_t)p1);
        case VM_SETPARAMS:
        case VM_QUERYPARAMS:
            // The title bar answers for the frame's text. Without one, setting answers 0 and a
            // query is filled in with no text.
            if (WindowRec* title = CtlFrameChild(w, FID_TITLEBAR))
                return VuSendToRec(title, msg, p1, p2);
            if (msg == VM_SETPARAMS) return 0;
            return VuFillWindowParams(window, (WindowParams*)(uintptr_t)p1, nullptr, 0, nullptr, 0);
        case VM_HITTEST: return CtlFrameMouse(w, msg, p1, p2);
        case VM_ACTIVATE: return Activate(w, fd, p1, p2);
        case VM_COMMAND:
            // A frame without a client acts as a dialog: the low word of p1 becomes the result it
            // is dismissed with.
            if (WindowRec* client = CtlFrameChild(w, FID_CLIENT))
                return VuSendToRec(client, msg, p1, p2);
            VuDismissDialog(window, (int32_t)(p1 & 0xFFFF));
            return 0;
        case VM_SYSCOMMAND: SysCommand(w, fd, p1 & 0xFFFF); return 0;
        case VM_HELP:
            VuSendMessage(VuQueryActiveWindow(VU_HWND_DESKTOP), FM_HELPREQUEST, 0, 0);
            return 1;
        case VM_PAINT: return CtlFramePaint(w, fd);
        case VM_TIMER:
            if ((p1 & 0xFFFF) != FRAME_FLASH_TIMER) return VuDefWindowProc(window, msg, p1, p2);
            CtlFrameFlashStep(w, fd);
            return 0;
        case FM_COLOURSCHANGED: VuInvalidateRect(window, nullptr, 1); return 0;
        case VM_SYSVALUECHANGE:
            // True when the changed range p1..p2 touches value 4 or 5, the border sizes: 0..3 does
            // not, 5..9 does. The client is told in either case.
            if ((p1 & 0xFFFF) <= 5 && (p2 & 0xFFFF) >= 4)
                VuSendMessage(window, VM_SETBORDER, (uint32_t)CtlSysValue(4),
                              (uint32_t)CtlSysValue(5));
            if (WindowRec* client = CtlFrameChild(w, FID_CLIENT)) VuSendToRec(client, msg, p1, p2);
            return 0;
        case FM_MENUINIT:
        case FM_MENUCHOSEN:
        case FM_MENUCLOSED: return MenuNotice(w, msg, p1, p2);
        case 54:
        case 55:
        case 94: return VuSendItemMessage(window, FID_CLIENT, msg, p1, p2);
        case FM_FLASH: return CtlFrameFlash(w, fd, p1 & 0xFFFF);
        case VM_LAYOUTFRAME: {
            // The client may do the layout itself; a nonzero answer from it replaces the frame's
            // own.
            if (WindowRec* client = CtlFrameChild(w, FID_CLIENT))
                if (int32_t n = VuSendToRec(client, msg, p1, p2)) return n;
            return CtlFrameLayout(w, (PositionRec*)(uintptr_t)p1, (Rect*)(uintptr_t)p2);
        }
        case VM_REFORMATFRAME: {
            if (WindowRec* client = CtlFrameChild(w, FID_CLIENT))
                if (VuSendToRec(client, msg, p1, p2)) return 1;
            return CtlFrameReformat(w, p1, 1);
        }
        case VM_FOCUSNOTIFY:
            // focusChild is passed by address, so the call can update the child that Destroy later
            // checks for the focus.
            return VuFrameFocusChange(window, p1, &fd->focusChild, fd, p2 >> 16, p2 & 0xFFFF);
        case VM_SETBORDER: return CtlFrameSetBorder(w, fd, (int16_t)p1, (int16_t)p2);
        case VM_SETACCELERATORS: fd->accelTable = (void*)(uintptr_t)p1; return 0;
        case VM_QUERYACCELERATORS: return (int32_t)(uintptr_t)fd->accelTable;
        case VM_TRANSLATEKEY:
            if (CtlFrameTranslateKey(w, fd, (MessageRec*)(uintptr_t)p1)) return 1;
            return VuDefWindowProc(window, msg, p1, p2);
        case VM_QUERYBORDER: return CtlFrameQueryBorder(w, (Point*)(uintptr_t)p1);
        case VM_OTHERMENU: {
            WindowRec* menu = VuWindowOf(p1);
            if (!menu || (menu->id != FID_OTHERMENU && menu->id != FID_MENU)) return 0;
            // Subtracting from 0x10007 turns one of the two menu ids into the other, which holds
            // only while the two constants add up to that number.
            return (int32_t)VuWindowFromId(window, 0x10007u - menu->id);
        }
        case FM_ERASEBACKGROUND: return 1;
        case FM_FRAMEINFO:
            // An enabled frame whose owner is enabled answers 3 + 4 = 7; a disabled one with a
            // disabled owner answers 3 + 8 = 11.
            return 3 | ((w->style & VU_STYLE_DISABLED) ? 0 : 4) |
                   ((fd->flags & FRAME_OWNER_DISABLED) ? 8 : 0);
        case VM_CHAINQUERY: return (int32_t)VuQueryChainWindow(window, p1 & 0xFFFF, p2);
        case FM_OWNERPOSITION:
            return CtlFrameOwnerMoved(w, fd, (PositionRec*)(uintptr_t)p1,
                                      (PositionRec*)(uintptr_t)p2);
        case VM_FRAMERECTCONVERT: return CtlFrameRectConvert(w, (Rect*)(uintptr_t)p1, p2 != 0, 1);
        case VM_POSITIONCHANGED:
            return CtlFramePositionChanged(w, fd, (PositionRec*)(uintptr_t)p1, p2);
        case VM_FRAMEPOSITIONING: return CtlFramePositioning(w, fd, (PositionRec*)(uintptr_t)p1);
        case VM_FRAMECONTROLCOUNT: return 8;
        case FM_QUERYUSERVALUE: return (int32_t)fd->userValue;
        case FM_SETUSERVALUE: fd->userValue = p1; return 1;
        case VM_CHAR: return CtlFrameChar(w, p1, p2);
        case FM_MENUMNEMONIC:
            if (WindowRec* menu = CtlFrameChild(w, FID_MENU)) return VuSendToRec(menu, msg, p1, p2);
            return 0;
        case FM_SETUSERVALUE2: fd->userValue2 = p1; return 1;
        case FM_QUERYUSERVALUE2: return (int32_t)fd->userValue2;
    }
    return ToClient(w, msg, p1, p2);
}

// Returns a copy taken at the time of the call, so a caller that keeps it does not see later
// changes to g_vu.metrics.
FrameValues CtlFrameValues(void) {
    const ControlMetrics& m = g_vu.metrics;
    FrameValues v;
    v.thinX = m.sysValues[0];
    v.thinY = m.sysValues[1];
    v.vscrollWidth = m.sysValues[4];
    v.hscrollHeight = m.sysValues[5];
    v.titleHeight = m.sysValues[8];
    v.gridX = m.sysValues[10];
    v.gridY = m.sysValues[11];
    v.dialogX = m.sysValues[12];
    v.dialogY = m.sysValues[13];
    v.avgWidth = m.charWidth;
    return v;
}
