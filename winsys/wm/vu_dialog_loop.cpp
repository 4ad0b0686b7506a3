// The modal dialog loop, dismissing a dialog, and ending other modes (menus)
// before a loop starts.
#include "vu_core_internal.h"
#include "vu_dos.h"

static FrameData* frameDataOf(WindowRec* w) {
    if (!w || !(w->cls->style & VU_CLASS_FRAME)) return nullptr;
    return (FrameData*)w->data;
}

int VuCancelModes(AnchorBlock*, uint32_t flags) {
    auto real = [](WindowRec* w) { return w && w != g_vu.desktop && w != g_vu.objectWindow; };
    VuHandle activeHandle = VuQueryActiveWindow(VU_HWND_DESKTOP);
    WindowRec* active = activeHandle ? VuWindowOf(activeHandle) : nullptr;
    WindowRec* focus = g_vu.focusWindow;
    uint32_t queue = (uint32_t)(uintptr_t)g_vu.currentQueue;
    int allowed = 1;
    // A nonzero answer is an objection. The focus window is asked even if the active one objected,
    // but not a second time when the two are the same.
    if (real(active) && VuSendToRec(active, 90, flags, queue) != 0) allowed = 0;
    if (real(focus) && focus != active && VuSendToRec(focus, 90, flags, queue) != 0) allowed = 0;
    return allowed;
}

// Answers 0 when the handle is no frame window. The dialog is hidden here and not destroyed; that
// is left to the caller.
int VuDismissDialog(VuHandle dialog, uint32_t result) {
    WindowRec* w = VuWindowOf(dialog);
    FrameData* fd = frameDataOf(w);
    if (!fd) return 0;
    if (g_vu.sysModalWindow == w) g_vu.sysModalWindow = 0;
    WindowRec* owner = w->owner;
    if (fd->flags & FRAME_OWNER_DISABLED) {
        // Cleared first, so that a second dismissal does not enable the owner again.
        fd->flags &= ~FRAME_OWNER_DISABLED;
        if (owner) {
            VuEnableWindow(owner->handle, 1);
            if (VuIsWindowVisible(owner->handle)) VuSetActiveWindow(VU_HWND_DESKTOP, owner->handle);
        }
    }
    VuSetWindowPos(dialog, 0, 0, 0, 0, 0, VU_POS_HIDE | (owner ? 0x100u : 0u));
    // The window may have gone while it was hidden.
    if (!VuWindowOf(dialog)) return 1;
    fd->flags |= FRAME_DISMISSED;
    fd->result = (int32_t)result;
    // Written outside the window as well, so the result outlives a dialog destroyed before
    // VuProcessDialog looks at it.
    if ((fd->flags & FRAME_HAS_RESULT_DEST) && fd->resultDest) *fd->resultDest = (int32_t)result;
    return 1;
}

static void showFirstTime(VuHandle dialog) {
    WindowRec* w = VuWindowOf(dialog);
    VuShowWindow(dialog, 1);
    if (w && (w->style & VU_DLGSTYLE_KEEPSHOWN))
        VuSetWindowPos(dialog, VU_HWND_TOP, 0, 0, 0, 0, VU_POS_ZORDER | VU_POS_ACTIVATE);
}

// Answers the dismissal result, or 0 for a window that is no frame. Until a dismissal, result
// holds the value the frame began with, which is the answer if the dialog is destroyed without
// one.
uint32_t VuProcessDialog(VuHandle dialog) {
    WindowRec* w = VuWindowOf(dialog);
    FrameData* fd = frameDataOf(w);
    if (!fd) return 0;
    int32_t result = fd->result;
    fd->resultDest = &result;
    fd->flags |= FRAME_HAS_RESULT_DEST;
    VuCancelModes(g_vu.anchor, 0x8001);

    // Kept here too, so that an owner disabled for a dialog that is
    // destroyed instead of dismissed is still given back.
    VuHandle disabledOwner = 0;
    // An owner found disabled is left out, so dismissal does not enable it.
    if (w->owner && w->owner != w && VuIsWindowEnabled(w->owner->handle)) {
        disabledOwner = w->owner->handle;
        VuEnableWindow(disabledOwner, 0);
        fd->flags |= FRAME_OWNER_DISABLED;
    }

    int shown = 0;
    for (;;) {
        w = VuWindowOf(dialog);
        // The window is tested before fd is read, as a message may have destroyed it.
        if (!w || (fd->flags & FRAME_DISMISSED)) break;
        MessageRec m;
        if (VuPeekMessage(g_vu.anchor, &m, 0, 0, 0, 1)) {
            if (m.msg == VM_QUIT) {
                VuDismissDialog(dialog, 2);
                // The quit has been taken off the queue, so it is posted again for a loop further
                // out.
                VuPostMessage(m.window, VM_QUIT, m.p1, m.p2);
                break;
            }
            // These two are dispatched to a dialog already shown; other messages may be handled
            // while it is still hidden, until the queue runs empty.
            if (!shown && (m.msg == VM_TIMER || m.msg == VM_SYSCOMMAND)) {
                showFirstTime(dialog);
                shown = 1;
            }
            VuDispatchMessage(g_vu.anchor, &m);
        } else if (!shown) {
            showFirstTime(dialog);
            shown = 1;
        } else {
            VuSleep(10);
        }
    }

    if (VuWindowOf(dialog)) {
        result = fd->result;
        // resultDest points at a local of this call, so a dialog that lives on has to let go of it
        // before the return.
        fd->flags &= ~FRAME_HAS_RESULT_DEST;
        fd->resultDest = nullptr;
    } else if (disabledOwner && VuWindowOf(disabledOwner)) {
        VuEnableWindow(disabledOwner, 1);
    }
    return (uint32_t)result;
}

uint32_t VuDialogBox(VuHandle parent, VuHandle owner, VuWindowProc proc, ResourceModule* module,
                     uint32_t id, void* createParams) {
    VuHandle dlg = VuLoadDialog(parent, owner, proc, module, id, createParams);
    // 0xFFFF marks a dialog that could not be made.
    if (!dlg) return 0xFFFF;
    uint32_t result = VuProcessDialog(dlg);
    VuDestroyWindow(dlg);
    return result;
}
