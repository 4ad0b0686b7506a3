// The menu bar as toolbar (hints, greying before a pull-down shows), the
// URL entry field, and the open-URL and find dialogs.
#include <string.h>

#include "br_main.h"
#include "br_main_internal.h"
#include "br_msg.h"
#include "ctl.h"
#include "vu.h"

// Wraps the window procedures of the menu bar and the URL field and runs the open-URL and find
// dialogs. The subclass procedures handle a few messages themselves and pass the rest to the
// procedures saved in these two variables, or to the default one if none is saved. A confirmed
// address travels through g_BrMain.urlText and a posted VM_BROPENURL, while the dialogs write into
// a buffer their caller supplies and answer 1 for OK, 0 for Cancel.
VuWindowProc g_BrMenuProc, g_BrEntryProc;

namespace {

enum : uint32_t {
    kButtonWidth = 54,
    kHintFirst = 177,
    kEsc = 15,
    kEnter = 30,
    kNewline = 8,
    kOk = 1,
    kCancel = 2,
    kLabel = 3,
    kField = 4,
    kClear = 5,
    kUrlLimit = 256,
};

// The button whose hint the status line shows, -1 for none.
int s_hintButton = -1;

// The text last confirmed in the open-URL dialog.
char s_lastUrl[kUrlLimit + 1];

// Bit 0x02 of p1 marks a virtual key, whose code is the upper half of p2: Esc arrives as 15 << 16.
// Messages with bit 0x40 set do not count.
bool KeyPressed(uint32_t p1, uint32_t p2, uint32_t vk) {
    return (p1 & 0x02) && !(p1 & 0x40) && (p2 >> 16) == vk;
}

// Works both ways: on a page that is not generated the item is enabled again.
void GreyForGenerated(uint32_t id) { BrSetItemDisabled(id, BrIsGeneratedPage() ? 1 : 0); }

// The limit goes first so that it already holds when the text arrives. Selecting everything lets
// the first typed character replace the old text.
void InitEntry(VuHandle dialog, uint32_t limit, const char* text) {
    VuSendItemMessage(dialog, kField, VM_ENTRYSETTEXTLIMIT, limit, 0);
    VuSetDialogItemText(dialog, kField, text);
    VuSendItemMessage(dialog, kField, VM_ENTRYSETSEL, BR_ENTRY_SELECT_ALL, 0);
    BrCenterWindow(dialog);
}

}  // namespace

int32_t BrMenuSubclassProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_PAINT:
            // Swallows painting while the toolbar pictures are exchanged; BrReloadToolbarBitmaps
            // invalidates the bar afterwards.
            if (g_BrPictures.replacingToolbar) return 0;
            break;
        case VM_MENUSHOWING:
            // During a load these items are greyed by the busy state. Without this check, opening
            // a pull-down over an ordinary page would enable them again.
            if (g_BrMain.busy) break;
            if (p1 == 1050) GreyForGenerated(1051);
            if (p1 == 1060) {
                GreyForGenerated(1063);
                GreyForGenerated(1064);
            }
            break;
        case VM_MOUSEMOVE: {
            // The cast keeps the sign, so a position left of the bar gives no button instead of a
            // huge one.
            const int32_t x = (int16_t)(p1 & 0xFFFF);
            const int button = x >= 0 ? x / (int32_t)kButtonWidth : -1;
            const int offset = x >= 0 ? x % (int32_t)kButtonWidth : 0;
            // Only the middle of a button, offsets 11 to 43, has a hint. At x = 70 the button is 1
            // and the offset 16, so message 178 shows; at x = 60 the offset is 6 and there is
            // none.
            const int hint =
                button >= 0 && button < (int)BR_TOOLBAR_BUTTONS && offset > 10 && offset < 44
                    ? button
                    : -1;
            // Writes only on a change, so moving within one button does not redraw the status
            // line; leaving it clears the text.
            if (hint != s_hintButton) {
                s_hintButton = hint;
                BrShowStatusTextWnd(g_BrMain.client,
                                    hint >= 0 ? BrGetMessageText(kHintFirst + (uint32_t)hint) : "");
            }
            break;
        }
        case VM_CHAR:
            if (KeyPressed(p1, p2, kEsc)) {
                VuSetFocus(VU_HWND_DESKTOP, g_BrMain.client);
                return 0;
            }
            break;
        default: break;
    }
    return g_BrMenuProc ? g_BrMenuProc(window, msg, p1, p2) : VuDefWindowProc(window, msg, p1, p2);
}

int32_t BrUrlFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CHAR && (KeyPressed(p1, p2, kEnter) || KeyPressed(p1, p2, kNewline))) {
        // Emptied first, so that a query that stores nothing is treated as an empty field. In that
        // case the key is still consumed but focus stays here.
        g_BrMain.urlText[0] = 0;
        VuQueryWindowText(window, BR_URL_BUFFER, g_BrMain.urlText);
        if (g_BrMain.urlText[0]) {
            VuSetFocus(VU_HWND_DESKTOP, g_BrMain.client);
            // Only the address of the text is posted, so it must lie in storage that outlives this
            // call; a local buffer would be gone when the message is handled.
            VuPostMessage(g_BrMain.client, VM_BROPENURL, (uint32_t)(uintptr_t)g_BrMain.urlText, 0);
        }
        return 0;
    }
    return g_BrEntryProc ? g_BrEntryProc(window, msg, p1, p2)
                         : VuDefWindowProc(window, msg, p1, p2);
}

int32_t BrOpenUrlDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    // Kept between messages because only VM_INITDIALOG carries the caller's buffer. Being static,
    // it serves one open dialog at a time.
    static char* s_buffer;
    switch (msg) {
        case VM_INITDIALOG:
            s_buffer = (char*)(uintptr_t)p2;
            VuSetWindowText(dialog, BrGetMessageText(236));
            VuSetDialogItemText(dialog, kLabel, BrGetMessageText(237));
            VuSetDialogItemText(dialog, kOk, BrGetMessageText(238));
            VuSetDialogItemText(dialog, kCancel, BrGetMessageText(209));
            InitEntry(dialog, kUrlLimit, s_lastUrl);
            return 0;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kOk:
                    s_lastUrl[0] = 0;
                    VuQueryDialogItemText(dialog, kField, sizeof s_lastUrl, s_lastUrl);
                    // Copies without a length, so the caller's buffer must have room for kUrlLimit
                    // + 1 = 257 bytes. Cancel changes neither this buffer nor s_lastUrl.
                    if (s_buffer) strcpy(s_buffer, s_lastUrl);
                    VuDismissDialog(dialog, 1);
                    return 0;
                case kCancel: VuDismissDialog(dialog, 0); return 0;
                // Leaves the dialog open and puts the focus back in the emptied field.
                case kClear:
                    VuSetDialogItemText(dialog, kField, "");
                    VuSetFocus(VU_HWND_DESKTOP, VuWindowFromId(dialog, kField));
                    return 0;
                default: return 0;
            }
        default: return VuDefDlgProc(dialog, msg, p1, p2);
    }
}

int32_t BrFindDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    static char* s_buffer;
    switch (msg) {
        case VM_INITDIALOG:
            s_buffer = (char*)(uintptr_t)p2;
            VuSetWindowText(dialog, BrGetMessageText(210));
            VuSetDialogItemText(dialog, kLabel, BrGetMessageText(211));
            VuSetDialogItemText(dialog, kOk, BrGetMessageText(212));
            VuSetDialogItemText(dialog, kCancel, BrGetMessageText(209));
            // The caller's buffer is both the initial text and the result, so it must hold a
            // terminated string on entry. A null buffer starts the field empty, and OK then still
            // answers 1.
            InitEntry(dialog, BR_FIND_BUFFER, s_buffer ? s_buffer : "");
            return 0;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kOk:
                    if (s_buffer) {
                        s_buffer[0] = 0;
                        VuQueryDialogItemText(dialog, kField, BR_FIND_BUFFER, s_buffer);
                    }
                    VuDismissDialog(dialog, 1);
                    return 0;
                case kCancel: VuDismissDialog(dialog, 0); return 0;
                default: return 0;
            }
        default: return VuDefDlgProc(dialog, msg, p1, p2);
    }
}
