// Small services every page uses: message boxes over the main window, the
// centring of a page, help requests, the cancel question, the page chain,
// and the loading of the setup's own resource module.
#include <string.h>

#include "setup.h"
#include "vu.h"
#include "vu_pos.h"

namespace {

enum : uint32_t { kArrowPointer = 1, kWaitPointer = 3 };

// "インストール／構成を終了します。よろしいですか?"
const char kCancelText[] =
    "\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5B\x83\x8B\x81\x5E\x8D\x5C\x90\xAC\x82\xF0"
    "\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81\x42\x82\xE6\x82\xEB\x82\xB5\x82\xA2"
    "\x82\xC5\x82\xB7\x82\xA9?";
// "終了"
const char kCancelTitle[] = "\x8F\x49\x97\xB9";

void ShowPointer(uint32_t id) {
    VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, id, 0));
}

}  // namespace

uint32_t SetupMessage(const char* text, const char* title, uint32_t style) {
    ShowPointer(kArrowPointer);
    const uint32_t answer = VuMessageBox(VU_HWND_DESKTOP, g_Setup.main, text, title, 0, style);
    // The boxes come up between steps of work that shows the wait pointer.
    ShowPointer(kWaitPointer);
    return answer;
}

void SetupCenterDialog(VuHandle dialog) {
    Rect desk, r;
    if (!VuQueryWindowRect(VU_HWND_DESKTOP, &desk) || !VuQueryWindowRect(dialog, &r)) return;
    const int32_t cx = r.right - r.left, cy = r.top - r.bottom;
    VuSetWindowPos(dialog, 0, (desk.right - desk.left - cx) / 2, (desk.top - desk.bottom - cy) / 2,
                   0, 0, VU_POS_MOVE);
}

void SetupRequestHelp(uint32_t helpId) {
    if (g_Setup.help) VuSendMessage(g_Setup.help, SETUP_WM_HELP, helpId, 0);
}

int SetupConfirmCancel(VuHandle page) {
    if (SetupMessage(kCancelText, kCancelTitle, VU_MB_YESNO | VU_MB_QUERY) != VU_MBID_YES) return 0;
    VuDismissDialog(page, 0);
    g_Setup.exitCode = 1;
    VuPostMessage(g_Setup.main, VM_QUIT, 0, 0);
    return 1;
}

void SetupPostPage(uint32_t page) { VuPostMessage(g_Setup.main, SETUP_WM_RUN_PAGE, page, 0); }

ResourceModule* SetupLoadModule(const char* programPath) {
    char path[260];
    size_t n = 0;
    if (programPath) {
        const char* slash = strrchr(programPath, '\\');
        if (slash) n = (size_t)(slash + 1 - programPath);
        // Room for the module's own name.
        if (n > sizeof path - 16) n = 0;
        memcpy(path, programPath, n);
    }
    const int32_t cp = g_Setup.anchor ? VuQueryCodePage(g_Setup.anchor) : 0;
    strcpy(path + n, cp == 932 ? "NQCFGJP" : "NQCFGUS");
    ResourceModule* module = nullptr;
    if (VuLoadResourceModule(nullptr, 0, path, &module)) return nullptr;
    return module;
}
