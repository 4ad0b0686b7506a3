// The print-file dialog: the standard save-as dialog over the window that
// was active when the job started, checking each chosen name while it is
// still open.
#include <stdio.h>
#include <string.h>

#include "gfx_print.h"
#include "prn_dialogs.h"
#include "vu_dialog.h"
#include "vu_filedlg.h"

// The print-file dialog's check of a chosen name, while the dialog stays
// open: its boxes belong to the dialog.
int32_t PrnFileDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg != VM_FILEDLGVALIDATE) return VuDefFileDlgProc(dialog, msg, p1, p2);
    const char* name = (const char*)(uintptr_t)p1;
    VuHandle owner = g_prn_job_owner;
    g_prn_job_owner = dialog;
    int accepted = 0;
    if (!PrnPrintFileNameFits(name)) {
        PrnShowText(5702, 0);
    } else {
        // An earlier print to this file that was cut off is put right first,
        // so the replace question sees the file as it stands.
        PrnRecoverPrintFile(name);
        accepted = PrnFileDlgHook(name);
    }
    g_prn_job_owner = owner;
    if (accepted) snprintf(g_prn_dialog_accepted, sizeof g_prn_dialog_accepted, "%s", name);
    return accepted;
}

// The save-as dialog over the window active at job start: 1 with the
// chosen path in buf, 0 when cancelled or when the path does not fit buf.
int PrnFileDialog(const char* initial, const char* title, char* buf, uint32_t size) {
    FileDialogRec rec = {};
    rec.size = sizeof rec;
    rec.flags = VU_FDS_SAVEAS | VU_FDS_CENTER;
    rec.title = title;
    rec.dialogProc = PrnFileDlgProc;
    if (strlen(initial) >= sizeof rec.fullFile) return 0;
    strcpy(rec.fullFile, initial);
    g_prn_dialog_accepted[0] = 0;
    if (!VuFileDialog(VU_HWND_DESKTOP, g_prn_job_owner, &rec) || rec.result != 1) return 0;
    size_t n = strnlen(rec.fullFile, sizeof rec.fullFile);
    if (n >= sizeof rec.fullFile || n >= size) return 0;
    memcpy(buf, rec.fullFile, n + 1);
    return 1;
}
