// The default dialog procedure, and the procedure of dialogs created
// without one, which reposts what a program reading the dialog's queue
// itself wants to see.
#include "vu_core_internal.h"

int32_t VuDefDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(dialog);
    if (!w) return 0;
    if (msg == VM_CLOSE) {
        VuDismissDialog(dialog, 2);
        return 0;
    }
    // The class's own procedure, not the one the dialog was subclassed with.
    return w->cls->proc(dialog, msg, p1, p2);
}

// Messages reposted under their own numbers: size, activate, focus, paint,
// colours, control notifications.
static uint32_t repostedAs(uint32_t msg) {
    switch (msg) {
        case VM_SIZE: return 20;
        case VM_ACTIVATE: return 21;
        case VM_SETFOCUS: return 18;
        case VM_PAINT: return 17;
        case 43: return 19;
        case VM_CONTROLNOTIFY: return 22;
        default: return 0;
    }
}

int32_t VuRepostDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    int32_t answer = VuDefDlgProc(dialog, msg, p1, p2);
    if (msg == 17) {
        if (WindowRec* w = VuWindowOf(dialog)) VuValidateRec(w);
    }
    if (uint32_t as = repostedAs(msg))
        VuPostMessage(dialog, as, p1, msg == VM_CONTROLNOTIFY ? 0 : p2);
    return answer;
}
