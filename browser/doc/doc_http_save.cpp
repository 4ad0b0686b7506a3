// Saving a response of a type the browser cannot show: the target chosen
// with the file dialog, and the file error boxes.
#include <string.h>

#include "br_file.h"
#include "br_main.h"
#include "br_msg.h"
#include "doc_file.h"
#include "doc_http.h"
#include "doc_page.h"
#include "vu_filedlg.h"
#include "vu_msgbox.h"

void HttpShowFileError(uint32_t text) {
    // Owned by the main window; a box whose parent is its owner never shows.
    const VuHandle owner = g_BrMain.frame ? g_BrMain.frame : g_PageView.topPageWindow;
    VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(text), BrGetMessageText(47), 1, 64);
}

void BrShowWriteError(void) { HttpShowFileError(48); }
void BrShowOpenError(void) { HttpShowFileError(44); }

int HttpAskSaveFile(char* name) {
    FileDialogRec rec;
    memset(&rec, 0, sizeof rec);
    rec.size = sizeof rec;
    rec.flags = VU_FDS_ENABLEFILES | VU_FDS_SAVEAS | VU_FDS_CENTER;
    rec.title = BrGetMessageText(43);
    rec.okText = BrGetMessageText(34);
    strncpy(rec.fullFile, name, sizeof rec.fullFile - 1);
    if (!BrAskFileName(&rec)) return 0;
    const size_t n = strnlen(rec.fullFile, sizeof rec.fullFile);
    if (n >= 256) return 0;
    // Proved writable without touching a file already there: the download
    // takes the name only once it is whole.
    BrSaveFile save;
    if (!BrSaveOpen(&save, rec.fullFile)) {
        BrShowOpenError();
        return 0;
    }
    BrSaveDrop(&save);
    memcpy(name, rec.fullFile, n);
    name[n] = 0;
    return 1;
}
