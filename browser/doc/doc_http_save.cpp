// Saving a response of a type the browser cannot show: the standard file
// dialog for the target and the file error boxes.
#include <string.h>

#include "br_file.h"
#include "br_main.h"
#include "br_msg.h"
#include "doc_file.h"
#include "doc_http.h"
#include "doc_page.h"
#include "pc/dosrt.h"
#include "vu_filedlg.h"
#include "vu_msgbox.h"

void HttpShowFileError(uint32_t text) {
    // Owned by the main window; a box whose parent is its owner never shows.
    const VuHandle owner = g_BrMain.frame ? g_BrMain.frame : g_PageView.topPageWindow;
    VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(text), BrGetMessageText(47), 1, 64);
}

void BrShowWriteError(void) { HttpShowFileError(48); }
void BrShowOpenError(void) { HttpShowFileError(44); }

namespace {

// Refuses device names and what DOS names cannot hold; asks before an
// existing file is overwritten.
int32_t SaveDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_FILEDLGVALIDATE) return VuDefFileDlgProc(dialog, msg, p1, p2);
    const char* path = (const char*)(uintptr_t)p1;
    if (!path || !BrIsValidFileName(path)) {
        VuMessageBox(VU_HWND_DESKTOP, dialog, BrGetMessageText(45), BrGetMessageText(43), 0, 64);
        return 0;
    }
    DOS_FILE* f = dos_fopen(path, "rb");
    if (!f) return 1;
    dos_fclose(f);
    return VuMessageBox(VU_HWND_DESKTOP, dialog, BrGetMessageText(42), BrGetMessageText(43), 0,
                        273) != VU_MBID_CANCEL;
}

}  // namespace

int HttpAskSaveFile(char* name) {
    FileDialogRec rec;
    memset(&rec, 0, sizeof rec);
    rec.size = sizeof rec;
    rec.flags = 0xA01;
    rec.title = BrGetMessageText(43);
    rec.okText = BrGetMessageText(34);
    rec.dialogProc = SaveDlgProc;
    strncpy(rec.fullFile, name, sizeof rec.fullFile - 1);
    const VuHandle owner = g_PageView.topPageWindow;
    if (!VuFileDialog(VU_HWND_DESKTOP, owner, &rec) || rec.result != 1 || !rec.fullFile[0])
        return 0;
    if (!BrIsValidFileName(rec.fullFile)) return 0;
    // Made and closed at once: the download must be able to write there.
    DOS_FILE* f = dos_fopen(rec.fullFile, "w");
    if (!f || dos_fclose(f) != 0) {
        HttpShowFileError(44);
        return 0;
    }
    const size_t n = strnlen(rec.fullFile, sizeof rec.fullFile);
    if (n >= 256) return 0;
    memcpy(name, rec.fullFile, n);
    name[n] = 0;
    return 1;
}
