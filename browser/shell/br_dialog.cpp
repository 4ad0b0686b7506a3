// The dialog runner over the dialog module, and the user name and password
// dialog that HTTP authentication and the remote-desktop login ask with.
#include <initializer_list>

#include "br_msg.h"
#include "ctl.h"
#include "vu.h"
#include "vu_pos.h"

namespace {

// Runs dialogs from the dialog module and handles the one that asks for a user name and password.
// Its procedure keeps the caller's buffer when the dialog opens, fills it on OK with the two
// entries joined by a colon, and ends with 1 for OK or 0 for Cancel. The buffer must outlive the
// dialog and hold 256 bytes.
enum : uint32_t {
    kOk = 1,
    kCancel = 2,
    kUserField = 6,
    kPasswordField = 7,
    kFieldLimit = 127,
    kScreenWidth = 20,  // system values
    kScreenHeight = 21,
};

// The buffer of the open user name and password dialog (dialogs are modal).
char* s_credentials;

}  // namespace

uint32_t BrRunDialog(VuHandle parent, VuHandle owner, VuWindowProc proc, uint32_t id,
                     void* createData) {
    // 0xFFFF stands apart from the 1 and 0 that the password dialog ends with.
    if (!g_BrDialogModule) return 0xFFFF;
    return VuDialogBox(parent, owner, proc, g_BrDialogModule, id, createData);
}

void BrCenterWindow(VuHandle window) {
    PositionRec pos;
    if (!VuQueryWindowPos(window, &pos)) return;
    AnchorBlock* anchor = VuQueryAnchor(window);
    // Half the spare space goes on each side: a 300-wide window on an 800-wide screen gets x =
    // 250.
    const int32_t x = (VuQuerySysValue(anchor, kScreenWidth) - pos.cx) / 2;
    const int32_t y = (VuQuerySysValue(anchor, kScreenHeight) - pos.cy) / 2;
    VuSetWindowPos(window, 0, x, y, 0, 0, VU_POS_MOVE);
}

int32_t BrUserPasswordDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: {
            VuSetWindowText(dialog, BrGetMessageText(227));
            static const uint32_t kTexts[][2] = {
                {3, 228}, {4, 229}, {5, 230}, {kOk, 208}, {kCancel, 209}};
            for (const auto& t : kTexts) VuSetDialogItemText(dialog, t[0], BrGetMessageText(t[1]));
            // The limit matches the lengths that the OK branch reserves in the buffer.
            for (uint32_t field : {kUserField, kPasswordField})
                VuSendMessage(VuWindowFromId(dialog, field), VM_ENTRYSETTEXTLIMIT, kFieldLimit, 0);
            s_credentials = (char*)(uintptr_t)p2;
            BrCenterWindow(dialog);
            return 0;
        }
        case VM_COMMAND:
            if ((p1 & 0xFFFF) == kOk) {
                // User name, ':' and password: at most 127 + 1 + 127 bytes and the NUL.
                char* out = s_credentials;
                if (out) {
                    // Terminated first, so the buffer holds an empty string should the query write
                    // nothing.
                    out[0] = 0;
                    int32_t n = VuQueryDialogItemText(dialog, kUserField, kFieldLimit + 1, out);
                    // Clamping n to 0..127 keeps the colon and the password inside the buffer:
                    // "ann" gives n = 3, the colon lands at 3 and the password starts at 4.
                    if (n < 0) n = 0;
                    if (n > (int32_t)kFieldLimit) n = kFieldLimit;
                    out[n++] = ':';
                    out[n] = 0;
                    VuQueryDialogItemText(dialog, kPasswordField, kFieldLimit + 1, out + n);
                }
                VuDismissDialog(dialog, 1);
                return 0;
            }
            if ((p1 & 0xFFFF) == kCancel) {
                VuDismissDialog(dialog, 0);
                return 0;
            }
            break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}
