// The frame's keys: accelerator translation and keyboard navigation among
// the items of a dialog.
#include "ctl_frame.h"

namespace {

// Key flag 0x80 also keeps Escape from meaning "cancel".
constexpr uint32_t KC_NOCANCEL = 0x80;

// A translated key is kept when its target may take the command: a disabled
// target only help, an enabled one what its menu allows.
bool TargetTakes(const MessageRec* rec) {
    WindowRec* target = VuWindowOf(rec->window);
    if (!target) return true;
    if (target->style & VU_STYLE_DISABLED) return rec->msg == VM_HELP;
    WindowRec* menu = CtlFrameChild(target, FID_MENU);
    return !menu || VuSendToRec(menu, FM_ITEMENABLED, (rec->p1 & 0xFFFF) | 0x10000, 1) != 0;
}

// A key whose command its target refuses stays the key it was.
bool Translate(WindowRec* w, void* table, MessageRec* rec) {
    if (!table) return false;
    const MessageRec key = *rec;
    if (!VuTranslateAccel(g_vu.anchor, w->handle, table, rec)) return false;
    if (TargetTakes(rec)) return true;
    *rec = key;
    return false;
}

void FocusItem(VuHandle item) {
    if (item) VuFocusDialogItem(item);
}

}  // namespace

int32_t CtlFrameTranslateKey(WindowRec* w, FrameData* fd, MessageRec* rec) {
    if (!rec) return 0;
    if (Translate(w, fd->accelTable, rec)) return 1;
    VuHandle h = w->handle;
    if (VuSendMessage(h, FM_MENUMNEMONIC, (uint32_t)(uintptr_t)rec, 0)) return 1;
    if (!VuWindowOf(h)) return 0;
    return Translate(w, VuQueryAccelTable(g_vu.anchor, 0), rec) ? 1 : 0;
}

int32_t CtlFrameChar(WindowRec* w, uint32_t p1, uint32_t p2) {
    WindowRec* focus = g_vu.focusWindow;
    if (!focus || !VuIsInside(focus, w)) return 0;
    const uint32_t flags = p1 & 0xFFFF;
    const uint32_t ch = p2 & 0xFFFF, vk = p2 >> 16;
    const VuHandle frame = w->handle, item = focus->handle;
    if (!(flags & VU_KC_KEYUP) && w->topChild) {
        if ((flags & (VU_KC_CHAR | VU_KC_CTRL | VU_KC_ALT)) && ch &&
            VuSelectMnemonicItem(frame, item, ch))
            return 1;
        if (flags & VU_KC_VIRTUALKEY) {
            switch (vk) {
                case VU_VK_ESC:
                    if (!(flags & (VU_KC_ALT | KC_NOCANCEL))) {
                        VuPostMessage(frame, VM_COMMAND, 2, 1);
                        return 1;
                    }
                    break;
                case VU_VK_TAB:
                case VU_VK_BACKTAB:
                    FocusItem(VuEnumDialogItem(frame, item, vk == VU_VK_TAB ? 2 : 3));
                    return 1;
                case VU_VK_NEWLINE:
                case VU_VK_ENTER:
                    VuSendMessage(VuFindDefaultButton(frame), FM_BUTTONCLICK, 0, 0);
                    return 1;
                case VU_VK_LEFT:
                case VU_VK_UP:
                    if (flags & VU_KC_CHAR) break;
                    FocusItem(VuEnumDialogItem(frame, item, 7));
                    return 1;
                case VU_VK_RIGHT:
                case VU_VK_DOWN:
                    if (flags & VU_KC_CHAR) break;
                    FocusItem(VuEnumDialogItem(frame, item, 6));
                    return 1;
            }
        }
    }
    if (w->owner && w->owner != w) return VuSendToRec(w->owner, VM_CHAR, p1, p2);
    return 0;
}
