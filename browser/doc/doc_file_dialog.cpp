// Choosing a file name: the standard file dialog under the browser's own
// checks, the same for every open and save of the browser.
#include <string.h>

#include "br_file.h"
#include "br_main.h"
#include "br_msg.h"
#include "doc_file.h"
#include "doc_page.h"
#include "pc/dosrt.h"
#include "vu_msgbox.h"

namespace {

uint32_t s_flags;  // of the request whose dialog runs

bool CanRead(const char* path) {
    DOS_FILE* f = dos_fopen(path, "rb");
    if (!f) return false;
    dos_fclose(f);
    return true;
}

uint32_t Box(VuHandle dialog, uint32_t text, uint32_t title, uint32_t style) {
    return VuMessageBox(VU_HWND_DESKTOP, dialog, BrGetMessageText(text), BrGetMessageText(title), 1,
                        style);
}

}  // namespace

int32_t BrFileDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_FILEDLGVALIDATE) return VuDefFileDlgProc(dialog, msg, p1, p2);
    const char* path = (const char*)(uintptr_t)p1;
    const bool open = s_flags & BR_ASK_EXISTING;
    if (!path || !BrIsValidFileName(path)) {
        Box(dialog, 45, open ? 41 : 43, 64);
        return 0;
    }
    if (s_flags & BR_ASK_REPLACE)
        return !CanRead(path) || Box(dialog, 42, 43, 273) != VU_MBID_CANCEL;
    if (open && !CanRead(path)) {
        Box(dialog, 46, 41, 64);
        return 0;
    }
    return 1;
}

bool BrAskFileName(FileDialogRec* request) {
    request->dialogProc = BrFileDlgProc;
    const uint32_t outer = s_flags;
    s_flags = request->flags;
    // Owned by the main window; a box whose parent is its owner never shows.
    const VuHandle owner = g_BrMain.frame ? g_BrMain.frame : g_PageView.topPageWindow;
    const bool ran = VuFileDialog(VU_HWND_DESKTOP, owner, request) != 0;
    s_flags = outer;
    return ran && request->result == 1 && request->fullFile[0];
}
