// PWDLG: the user name and password dialog on the ready drive tree, from
// the dialog module the build compiled, answered with the input script's
// keys: once with a user name and a password and Enter, once cancelled
// with Esc, and once more without a dialog module.
#include <pc/dosrt.h>

#include "br_msg.h"
#include "vu.h"

namespace {

int Fail(const char* what) {
    dos_printf("FAILED: %s\n", what);
    return 1;
}

void Ask(const char* what) {
    char buffer[256] = "untouched";
    const uint32_t r =
        BrRunDialog(VU_HWND_DESKTOP, VU_HWND_DESKTOP, BrUserPasswordDlgProc, 201, buffer);
    dos_printf("%s: answer %u [%s]\n", what, (unsigned)r, buffer);
}

}  // namespace

int dos_main(int, char**) {
    AnchorBlock* a = VuInitialize(0);
    if (!a) return Fail("VuInitialize");
    QueueRec* q = VuCreateQueue(a, 20);
    if (!q) return Fail("VuCreateQueue");
    if (!BrLoadMessageTable()) return Fail("message table");
    if (!BrLoadDialogModule()) return Fail("dialog module");
    Ask("typed");
    Ask("escaped");
    BrFreeDialogModule();
    Ask("no module");
    BrFreeMessageTable();
    VuDestroyQueue(q);
    VuTerminate(a);
    return 0;
}
