// The window's modal dialogs: alert and confirm as message boxes, prompt
// as dialog 208 of the browser's dialog module.
#include <string.h>

#include "br_main.h"
#include "br_msg.h"
#include "ctl.h"
#include "js.h"
#include "js_browser.h"
#include "vu.h"
#include "vu_dialog.h"
#include "vu_heap.h"
#include "vu_msgbox.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

// Runs a script's alert, confirm and prompt calls as modal dialogs and turns the user's answer
// into a script value. Alert and confirm share one path that converts the first argument to text,
// shows a message box and maps its answer. Prompt copies both its texts, leaves them in static
// pointers for the dialog procedure, and reads the entry back from a third static once the dialog
// has ended. A status of 1 means success throughout; other values go back to the caller as errors.
enum : uint32_t {
    kPromptDialog = 208,
    kOk = 1,
    kCancel = 2,
    kFirstLine = 3,  // the message's lines: items 3, 4 and 5
    kLines = 3,
    kEntry = 6,
    kEntryLimit = 256,
    kEntryBuffer = 255,  // what the entry's reading takes, its NUL included
    kOkText = 208,
    kCancelText = 209,
};
enum : uint32_t { kAlertStyle = 32, kConfirmStyle = 17, kBoxId = 1 };

// The two texts the prompt dialog works on while it is up; on OK the
// default slot takes a heap copy of the entry.
const char* s_promptMessage;
// Owned here, unlike the message and default pointers, which only borrow copies that JsPrompt
// frees. The dialog procedure fills it on OK and JsPrompt takes it over afterwards.
char* s_promptEntry;
const char* s_promptDefault;

// Argument n as a string, "undefined" when there is none.
uint32_t textArgument(JsContext* context, JsObject* arguments, uint32_t n, const char** out) {
    *out = "undefined";
    // A missing argument succeeds with the preset text, so alert() shows "undefined".
    if (JsArgCount(context, arguments) <= n) return 1;
    uint32_t status = JsGetArgString(context, arguments, n, out);
    // Callers may then duplicate or display the text without a null check.
    if (status == 1 && !*out) *out = "";
    return status;
}

uint32_t messageBox(JsContext* context, JsObject* arguments, const char* title, uint32_t style,
                    uint32_t* answer) {
    const char* text = nullptr;
    uint32_t status = textArgument(context, arguments, 0, &text);
    if (status != 1) return status;
    *answer = VuMessageBox(VU_HWND_DESKTOP, g_BrMain.frame, text, title, kBoxId, style);
    return 1;
}

// The message's first three lines, each into its own static item.
void showMessageLines(VuHandle dialog, const char* message) {
    // The split writes a NUL over each newline, so it needs a copy it may change.
    char* copy = JsStrDup(message ? message : "");
    if (!copy) return;
    char* line = copy;
    // "a\nb\n\nd" puts "a", "b" and an empty line into items 3, 4 and 5 and drops "d". With fewer
    // lines the remaining items are left untouched.
    for (uint32_t i = 0; i < kLines && line; i++) {
        char* end = strchr(line, '\n');
        if (end) *end = 0;
        VuSetDialogItemText(dialog, kFirstLine + i, line);
        line = end ? end + 1 : nullptr;
    }
    VuFree(copy);
}

}  // namespace

uint32_t JsAlert(JsContext* context, JsObject*, JsObject* arguments, JsObject** out) {
    uint32_t answer = 0;
    uint32_t status = messageBox(context, arguments, "JavaScript Alert", kAlertStyle, &answer);
    if (status != 1) return status;
    // A box that could not be shown answers 0 or the window system's error.
    if (!answer || answer == VU_MBID_ERROR) return JSE_NO_MEMORY;
    *out = JsNewUndefined();
    return *out ? 1u : (uint32_t)JSE_NO_MEMORY;
}

uint32_t JsConfirm(JsContext* context, JsObject*, JsObject* arguments, JsObject** out) {
    uint32_t answer = 0;
    uint32_t status = messageBox(context, arguments, "JavaScript Confirm", kConfirmStyle, &answer);
    if (status != 1) return status;
    // 1 is OK and 2 is Cancel; any other answer means the box failed, which must not pass for a
    // false.
    if (answer != 1 && answer != 2) return JSE_NO_MEMORY;
    *out = JsBoolean(answer == 1);
    return 1;
}

int32_t JsPromptDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: {
            VuSetDialogItemText(dialog, kOk, BrGetMessageText(kOkText));
            VuSetDialogItemText(dialog, kCancel, BrGetMessageText(kCancelText));
            VuSetWindowText(dialog, "JavaScript Prompt");
            showMessageLines(dialog, s_promptMessage);
            const VuHandle entry = VuWindowFromId(dialog, kEntry);
            VuSendMessage(entry, VM_ENTRYSETTEXTLIMIT, kEntryLimit, 0);
            VuSetWindowText(entry, s_promptDefault ? s_promptDefault : "");
            VuSendMessage(entry, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
            BrCenterWindow(dialog);
            return 0;
        }
        case VM_COMMAND:
            // The low 16 bits of p1 carry the id of the item that sent the command.
            if ((p1 & 0xFFFF) == kOk) {
                char text[kEntryBuffer + 1] = "";
                int32_t n = VuQueryDialogItemText(dialog, kEntry, kEntryBuffer, text);
                if (n < 0) n = 0;
                // Keeps n within 0 to 254, so the terminator lands inside the array: a returned
                // 255 becomes 254.
                if (n >= (int32_t)kEntryBuffer) n = kEntryBuffer - 1;
                text[n] = 0;
                VuFree(s_promptEntry);
                s_promptEntry = JsStrDup(text);
                // The value given here is what JsPrompt tests as its result, so the entry has to
                // be stored first.
                VuDismissDialog(dialog, 1);
                return 0;
            }
            if ((p1 & 0xFFFF) == kCancel) {
                VuDismissDialog(dialog, 0);
                return 0;
            }
            break;
        default: break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}

uint32_t JsPrompt(JsContext* context, JsObject*, JsObject* arguments, JsObject** out) {
    const char* message = nullptr;
    const char* given = nullptr;
    uint32_t status = textArgument(context, arguments, 0, &message);
    if (status != 1) return status;
    // The message's text may go with the next conversion.
    char* messageCopy = JsStrDup(message);
    if (!messageCopy) return JSE_NO_MEMORY;
    status = textArgument(context, arguments, 1, &given);
    // With no second argument this copies "undefined", which the entry then shows as its default.
    char* defaultCopy = status == 1 ? JsStrDup(given) : nullptr;
    if (status != 1 || !defaultCopy) {
        VuFree(messageCopy);
        return status != 1 ? status : (uint32_t)JSE_NO_MEMORY;
    }
    s_promptMessage = messageCopy;
    s_promptDefault = defaultCopy;
    // Clears any earlier entry, so that only an OK in this dialog can leave one.
    VuFree(s_promptEntry);
    s_promptEntry = nullptr;
    const uint32_t result =
        BrRunDialog(VU_HWND_DESKTOP, g_BrMain.frame, JsPromptDlgProc, kPromptDialog, nullptr);
    s_promptMessage = s_promptDefault = nullptr;
    VuFree(messageCopy);
    VuFree(defaultCopy);
    char* entry = s_promptEntry;
    s_promptEntry = nullptr;
    // An empty entry still yields an empty string, distinct from the null of Cancel; a null
    // pointer here means the copy made on OK failed.
    if (result == 1) {
        *out = entry ? JsNewString(entry) : nullptr;
        VuFree(entry);
        return *out ? 1u : (uint32_t)JSE_NO_MEMORY;
    }
    VuFree(entry);
    if (result == 0) {
        *out = JsNull();
        return 1;
    }
    // Neither button's value came back, so the dialog did not run to an answer.
    return JSE_NO_MEMORY;
}
