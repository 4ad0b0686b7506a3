// The keyboard focus: the focus change with its notifications, the
// system-modal restriction, the hand-off when the focus window is destroyed,
// and the frames' default handling of focus changes.
#include <string.h>

#include "vu_core_internal.h"

static VuHandle handleOf(WindowRec* w) { return w ? w->handle : 0; }

int VuChangeFocus(WindowRec* w, uint32_t flags) {
    if (!w) w = g_vu.desktop;
    if (w == g_vu.focusWindow) return 1;
    WindowRec* modal = g_vu.sysModalWindow;
    if (modal && !(w && (VuIsInside(w, modal) || VuIsRelatedWindow(w->handle, modal->handle))))
        return 0;
    // Focus requests from the windows being told are refused.
    if (g_vu.focusChanging) return 0;
    g_vu.focusChanging = 1;
    flags &= 0xFFFF;
    VuHandle h = handleOf(w);
    WindowRec* old = g_vu.focusWindow;
    VuHandle oldHandle = handleOf(old);
    if (old) VuSendToRec(old, VM_FOCUSNOTIFY, h, flags << 16);
    if (w && VuWindowOf(h) != w) {
        g_vu.focusChanging = 0;
        return 0;
    }
    if (old && VuWindowOf(oldHandle) != old) oldHandle = 0;
    g_vu.focusWindow = w;
    if (w) VuSendToRec(w, VM_FOCUSNOTIFY, oldHandle, flags << 16 | 1);
    g_vu.focusChanging = 0;
    return 1;
}

// Owners may form a ring (VuSetOwner does not stop one), and the
// notification climbs through owners: past this depth it stops. Real chains
// are a few windows long.
enum { kMaxNotifyDepth = 1024 };
static int s_notifyDepth;

int32_t VuPassFocusNotify(WindowRec* w, uint32_t p1, uint32_t p2) {
    if (!w || s_notifyDepth >= kMaxNotifyDepth) return 0;
    s_notifyDepth++;
    int32_t r = VuSendToRec(w, VM_FOCUSNOTIFY, p1, p2);
    s_notifyDepth--;
    return r;
}

int VuSetFocusFlags(VuHandle, VuHandle window, uint32_t flags) {
    WindowRec* w = 0;
    if (window) {
        w = VuWindowOf(window);
        if (!w) return 0;
    }
    return VuChangeFocus(w, flags);
}

int VuSetFocus(VuHandle desktop, VuHandle window) { return VuSetFocusFlags(desktop, window, 0); }

VuHandle VuQueryFocus(VuHandle) { return handleOf(g_vu.focusWindow); }

// The focus window, or an ancestor w of it, is about to be destroyed: the
// focus goes to the enclosing frame, else to the frame below w, else to the
// desktop.
void VuMoveFocusFrom(WindowRec* w) {
    // A system-modal window on its way out (already disabled and hidden) no
    // longer keeps the focus from the windows that stay.
    if (g_vu.sysModalWindow && VuIsInside(g_vu.sysModalWindow, w)) g_vu.sysModalWindow = 0;
    VuHandle h = w->handle;
    WindowRec* frame = VuAskChainWindow(w, VU_CHAIN_FRAME, 0);
    if (VuWindowOf(h) != w) return;
    if (!frame) {
        WindowRec* below = w->nextSibling;
        if (!below || !(below->style & VU_STYLE_VISIBLE) || (below->style & VU_STYLE_DISABLED) ||
            !VuIsFrameRec(below)) {
            VuChangeFocus(0, 0);
            return;
        }
        VuHandle bh = below->handle;
        VuSetWindowPos(bh, 0, 0, 0, 0, 0, VU_POS_ACTIVATE);
        frame = VuWindowOf(bh);
        if (!frame || VuWindowOf(h) != w) return;
    }
    VuHandle fh = frame->handle;
    CtlFrameFocusChild(fh);
    if (VuWindowOf(fh) != frame) return;
    FrameData* fd = VuFrameDataOf(frame);
    WindowRec* target = fd ? VuWindowOf(fd->focusChild) : 0;
    // The frame remembers the window that is going away when the focus was
    // inside it: the frame itself takes the focus then, or it would be lost.
    if (!target || VuIsInside(target, w)) target = frame;
    VuChangeFocus(target, 0);
}

// The frame's focus-child field lies unaligned inside the packed FrameData.
static VuHandle loadHandle(const VuHandle* p) {
    VuHandle h;
    memcpy(&h, p, sizeof h);
    return h;
}
static void storeHandle(VuHandle* p, VuHandle h) { memcpy(p, &h, sizeof h); }

static uint16_t frameFlags(WindowRec* w) {
    FrameData* fd = w ? VuFrameDataOf(w) : 0;
    return fd ? fd->flags : 0;
}

int32_t VuFrameFocusChange(VuHandle frame, VuHandle other, VuHandle* saved, FrameData* d,
                           uint32_t f, uint32_t gaining) {
    WindowRec* F = VuWindowOf(frame);
    if (!F || !saved || !d) return 0;
    VuHandle fh = F->handle;
    // Every send may destroy the frame, and d and saved lie in its record.
    auto gone = [&] { return VuWindowOf(fh) != F; };
    CtlFrameFocusChild(fh);
    if (gaining) {
        WindowRec* focus = g_vu.focusWindow;
        F->savedFocus = focus;
        VuHandle focusHandle = handleOf(focus);
        WindowRec* x = focus;
        for (int guard = 0; x && guard < VU_HANDLE_SLOTS; guard++) {
            if (x == F) {
                storeHandle(saved, focusHandle);
                break;
            }
            x = VuAskChainWindow(x, VU_CHAIN_FRAME, 0);
            if (gone()) return 0;
        }
        WindowRec* o = VuWindowOf(other);
        if (o && o->parent == F) {
            uint32_t code = (uint32_t)VuSendToRec(o, VM_QUERYDIALOGCODE, 0, 0);
            if (gone()) return 0;
            VuUpdateDefaultButton(fh, other, code);
        } else {
            VuUpdateDefaultButton(fh, 0, 0);
        }
        if (gone()) return 0;
    }

    // K: the frame that holds the window the frame remembers (that window
    // when it is a frame), asked for only when a step needs it.
    VuHandle k = 0;
    bool haveK = false;
    auto frameK = [&]() -> WindowRec* {
        if (!haveK) {
            haveK = true;
            WindowRec* s = VuWindowOf(loadHandle(saved));
            if (s && !VuIsFrameRec(s)) s = VuAskChainWindow(s, VU_CHAIN_FRAME, 0);
            k = handleOf(s);
        }
        return VuWindowOf(k);
    };

    uint32_t b = VU_FOCUS_GAINANNOUNCED | VU_FOCUS_LOSSANNOUNCED;
    const uint32_t kActivation = VU_FOCUS_ACTIVATED | VU_FOCUS_DEACTIVATED;
    const uint32_t kSelection = VU_FOCUS_SELECTED | VU_FOCUS_DESELECTED;
    if (WindowRec* o = VuWindowOf(other)) {
        VuHandle a = 0;  // o's chain at the frame's level
        if ((f & kActivation) != kActivation) {
            WindowRec* at = VuAskChainWindow(o, VU_CHAIN_ATLEVEL, handleOf(F->parent));
            if (gone()) return 0;
            if (at == F) f |= kActivation;  // the change stays inside the frame
            if (at && at->parent == F->parent) b |= kActivation;
            a = handleOf(at);
        }
        if ((f & kSelection) != kSelection) {
            WindowRec* K = frameK();
            if (gone()) return 0;
            VuHandle t = (K == F) ? loadHandle(saved) : fh;
            if ((a && VuSameHandle(a, t)) ||
                (VuWindowOf(other) && VuAskChain(VuWindowOf(other), VU_CHAIN_ISONCHAIN, t)))
                f |= kSelection;
            if (gone()) return 0;
        }
    }

    if (gaining) {
        if (!(f & VU_FOCUS_ACTIVATED)) {
            VuSetWindowPos(fh, 0, 0, 0, 0, 0, VU_POS_FRAMEACTIVE);
            if (gone()) return 0;
            if (!(d->flags & FRAME_ACTIVE)) VuSendToRec(F, VM_ACTIVATE, 1, fh);
            if (gone()) return 0;
        }
        if (!(f & VU_FOCUS_SELECTED) && !(d->flags & FRAME_SELECTED)) {
            d->flags |= FRAME_SELECTED;
            WindowRec* K = frameK();
            if (gone()) return 0;
            if (!(K && K != F && (frameFlags(K) & FRAME_SELECTED)))
                VuSendMessage(loadHandle(saved), VM_SELECTION, 1, 0);
            if (gone()) return 0;
        }
        if (!(f & VU_FOCUS_GAINANNOUNCED) && g_vu.focusWindow)
            VuSendToRec(g_vu.focusWindow, VM_SETFOCUS, other, 1);
    } else {
        if (!(f & VU_FOCUS_DEACTIVATED)) {
            VuSetWindowPos(fh, 0, 0, 0, 0, 0, VU_POS_FRAMEINACTIVE);
            if (gone()) return 0;
        }
        if (!(f & VU_FOCUS_LOSSANNOUNCED) && g_vu.focusWindow)
            VuSendToRec(g_vu.focusWindow, VM_SETFOCUS, other, 0);
        if (gone()) return 0;
        if (!(f & VU_FOCUS_DESELECTED) && (d->flags & FRAME_SELECTED)) {
            d->flags &= (uint16_t)~FRAME_SELECTED;
            WindowRec* K = frameK();
            if (gone()) return 0;
            if (!K || K == F || (frameFlags(K) & FRAME_SELECTED))
                VuSendMessage(loadHandle(saved), VM_SELECTION, 0, 0);
            if (gone()) return 0;
        }
        if (!(f & VU_FOCUS_DEACTIVATED) && (d->flags & FRAME_ACTIVE))
            VuSendToRec(F, VM_ACTIVATE, 0, fh);
    }
    if (gone()) return 0;
    WindowRec* up = VuAskChainWindow(F, VU_CHAIN_NEXTUP, 0);
    if (up) VuPassFocusNotify(up, other, ((b | f) & 0xFFFF) << 16 | (gaining & 0xFFFF));
    return 0;
}
