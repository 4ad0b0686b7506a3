// VuFileDialog: checks the record and runs dialog 256 of the system module,
// modally or not.
#include "vu_core_internal.h"
#include "vu_filedlg.h"
#include "vu_pos.h"

// Result and error are cleared before the checks, so a caller reusing a record never reads an
// earlier run's outcome.
uint32_t VuFileDialog(VuHandle parent, VuHandle owner, FileDialogRec* rec) {
    if (!rec) return 0;
    rec->result = 0;
    rec->error = VU_FDERR_NONE;
    // Exactly one kind must be set: both give 0x300 and neither gives 0, and each fails the test
    // below.
    uint32_t kind = rec->flags & (VU_FDS_OPEN | VU_FDS_SAVEAS);
    if (kind != VU_FDS_OPEN && kind != VU_FDS_SAVEAS) {
        rec->error = VU_FDERR_BADFLAGS;
        return 0;
    }
    VuWindowProc proc = rec->dialogProc ? rec->dialogProc : VuDefFileDlgProc;
    ResourceModule* module = (ResourceModule*)g_vu.systemModule;
    if (rec->flags & VU_FDS_MODELESS) {
        VuHandle dialog = VuLoadDialog(parent, owner, proc, module, VU_FILEDLG_DIALOG, rec);
        if (!dialog) return 0;
        // The caller gets 0 and no handle here, so the window has to be destroyed before
        // returning.
        if (rec->error) {  // ended while it was set up
            VuDestroyWindow(dialog);
            return 0;
        }
        VuSetWindowPos(dialog, VU_HWND_TOP, 0, 0, 0, 0,
                       VU_POS_SHOW | VU_POS_ZORDER | VU_POS_ACTIVATE);
        return dialog;
    }
    uint32_t result = VuDialogBox(parent, owner, proc, module, VU_FILEDLG_DIALOG, rec);
    // On 0xFFFF the record's result stays 0; Cancel still returns 1, with 2 in the record.
    if (result == 0xFFFF) return 0;
    rec->result = result;
    return 1;
}
