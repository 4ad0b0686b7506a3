// The multi-line edit control on the ready drive tree: the input script
// types lines, selects with Shift and the arrows, cuts, pastes through the
// clipboard file and clicks below the text; every change of the text is
// logged as the control exports it, and a final full stop ends the run.
#include <pc/dosrt.h>
#include <pc/pc.h>
#include <string.h>

#include "mle_internal.h"
#include "vu.h"
#include "wstest_loop.h"

namespace {

AnchorBlock* g_anchor;
VuHandle g_mle;

void LogText() {
    static char buf[512];
    VuSendMessage(g_mle, VM_MLESETTRANSFERFORMAT, 1, 0);
    VuSendMessage(g_mle, VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)buf, sizeof buf - 1);
    int32_t off = 0, count = VuSendMessage(g_mle, VM_MLEQUERYTEXTLENGTH, 0, 0);
    const int32_t n =
        VuSendMessage(g_mle, VM_MLEEXPORT, (uint32_t)(uintptr_t)&off, (uint32_t)(uintptr_t)&count);
    buf[n > 0 ? n : 0] = 0;
    dos_printf("text [");
    for (char* p = buf; *p; p++) dos_printf(*p == '\n' ? "|" : "%c", *p);
    dos_printf("] sel %d..%d\n", (int)VuSendMessage(g_mle, VM_MLEQUERYSEL, 1, 0),
               (int)VuSendMessage(g_mle, VM_MLEQUERYSEL, 2, 0));
    if (n > 0 && buf[n - 1] == '.') VuPostMessage(g_mle, VM_QUIT, 0, 0);
}

int32_t HostProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CONTROLNOTIFY && (p1 >> 16) == MLEN_CHANGED) LogText();
    return VuDefWindowProc(w, msg, p1, p2);
}

}  // namespace

int dos_main(int, char**) {
    g_anchor = WsTestStart();
    if (!g_anchor) return 1;
    QueueRec* q = VuCreateQueue(g_anchor, 20);
    VuRegisterClass(g_anchor, VuClassName("Host"), HostProc, 0, 0);
    VuHandle host =
        VuCreateWindow(1, VuClassName("Host"), "", 0, 0, 0, 10, 10, 0, VU_HWND_TOP, 1, 0, 0);
    // Screen 40..440 x 100..130 (y up), a border round it: one row shows,
    // so the control scrolls to keep the cursor in view.
    g_mle = VuCreateWindow(1, VuClassId(10), "", VU_STYLE_VISIBLE | MLS_BORDER, 40, 100, 400, 30,
                           host, VU_HWND_TOP, 7, 0, 0);
    if (!q || !host || !g_mle) {
        dos_printf("FAILED: windows\n");
        return 1;
    }
    // The focus as a frame would hand it to its control.
    VuSetFocus(VU_HWND_DESKTOP, g_mle);
    VuSendMessage(g_mle, VM_SETFOCUS, host, 1);
    dos_printf("ready\n");
    WsTestLoop(g_anchor);
    dos_printf("done\n");
    VuDestroyWindow(g_mle);
    VuDestroyQueue(q);
    VuTerminate(g_anchor);
    return 0;
}
