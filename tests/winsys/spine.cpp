// The window system's spine as a program of the ready drive tree: start-up
// from C:\NIMBRO\MICROVU.INI and the built resource modules, a queue, windows
// under the desktop and the object window, a loop with posted, sent,
// semaphore and timer messages, the profile and a string of a module.
#include <pc/dosrt.h>
#include <string.h>

#include "vu.h"

namespace {

// Walks the window system from start-up to shutdown and logs each step. dos_main reads the profile
// and a module's strings, creates two windows of one class and posts a single message to g_main.
// SpineProc carries the run on from there: that message sends to g_helper, posts two semaphore
// messages and starts a timer, whose tick posts the close that leads out of the loop.
AnchorBlock* g_anchor;
VuHandle g_main, g_helper;

// A window that gets messages before its handle is stored, as during its own creation, shows as
// "?".
const char* Name(VuHandle w) { return w == g_main ? "main" : w == g_helper ? "helper" : "?"; }

int32_t SpineProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case 0x9001:  // posted: send to the helper, raise a semaphore twice, start a timer
            dos_printf("%s: posted 9001h p1=%u\n", Name(w), (unsigned)p1);
            // p1 of 40 reaches the helper as 41. The send runs the helper's case at once, so its
            // line is logged before "send answered 7".
            dos_printf("send answered %d\n", (int)VuSendMessage(g_helper, 0x9100, p1 + 1, 0));
            // The bits 2 and 8 do not overlap, so the log tells two separate messages from a
            // merged one, which would show 10.
            VuPostMessage(w, VM_SEMAPHORE2, 2, 0);
            VuPostMessage(w, VM_SEMAPHORE2, 8, 0);
            dos_printf("timer started: %u\n", (unsigned)VuStartTimer(g_anchor, w, 3, 50));
            return 0;
        case 0x9100: dos_printf("%s: sent 9100h p1=%u\n", Name(w), (unsigned)p1); return 7;
        case VM_SEMAPHORE2:
            dos_printf("%s: semaphore 2 bits=%u\n", Name(w), (unsigned)p1);
            return 0;
        case VM_TIMER:
            dos_printf("%s: timer %u\n", Name(w), (unsigned)p1);
            // Stopped at the first tick, so that only one close is posted.
            VuStopTimer(g_anchor, w, p1);
            VuPostMessage(w, VM_CLOSE, 0, 0);
            return 0;
        // Breaks out to the default procedure on purpose: nothing here posts VM_QUIT, so the
        // loop's normal end rests on the default handling of the close.
        case VM_CLOSE: dos_printf("%s: close\n", Name(w)); break;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

int Fail(const char* what) {
    dos_printf("FAILED: %s\n", what);
    return 1;
}

}  // namespace

int dos_main(int, char**) {
    g_anchor = VuInitialize(0);
    if (!g_anchor) return Fail("VuInitialize");
    dos_printf("screen %dx%d\n", (int)VuQuerySysValue(g_anchor, 20),
               (int)VuQuerySysValue(g_anchor, 21));

    char text[64];
    VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "VideoDriver", "", text, sizeof text);
    dos_printf("VideoDriver=%s\n", text);
    VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "Country", "", text, sizeof text);
    dos_printf("Country=%s\n", text);

    ResourceModule* mod = nullptr;
    char err[16];
    if (VuLoadResourceModule(err, sizeof err, "MVU932JP", &mod)) return Fail("MVU932JP");
    static const uint32_t kIds[] = {1, 2, 300};
    for (uint32_t id : kIds) {
        int n = VuLoadString(g_anchor, mod, id, sizeof text, text);
        dos_printf("string %u (%d): %s\n", (unsigned)id, n, text);
    }
    VuFreeResourceModule(mod);

    QueueRec* q = VuCreateQueue(g_anchor, 20);
    if (!q) return Fail("VuCreateQueue");
    if (!VuRegisterClass(g_anchor, VuClassName("SpineWin"), SpineProc, 0, 4)) return Fail("class");
    g_main = VuCreateWindow(1, VuClassName("SpineWin"), "", VU_STYLE_VISIBLE, 10, 10, 100, 80, 0,
                            VU_HWND_TOP, 1, 0, 0);
    g_helper =
        VuCreateWindow(2, VuClassName("SpineWin"), "", 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 2, 0, 0);
    if (!g_main || !g_helper) return Fail("windows");
    // The parents passed as 1 and 2 at creation are expected back as the full handles 0x80000001
    // and 0x80000002.
    dos_printf("main under the desktop: %d\n", VuQueryWindow(g_main, VU_QW_PARENT) == 0x80000001u);
    dos_printf("helper under the object window: %d\n",
               VuQueryWindow(g_helper, VU_QW_PARENT) == 0x80000002u);

    VuPostMessage(g_main, 0x9001, 40, 0);
    MessageRec m;
    int rounds = 0;
    // The cap keeps a lost quit message from looping forever while others still arrive. After
    // 100000 dispatches the next message is fetched but not dispatched, and m.msg then shows that
    // the loop did not end by quitting.
    while (VuGetMessage(g_anchor, &m, 0, 0, 0) && rounds++ < 100000)
        VuDispatchMessage(g_anchor, &m);
    dos_printf("loop ended with %s\n", m.msg == VM_QUIT ? "the quit message" : "something else");

    // The windows are not destroyed one by one: the next line logs 1 only if both handles are gone
    // along with the queue.
    if (!VuDestroyQueue(q)) return Fail("VuDestroyQueue");
    dos_printf("windows gone: %d\n", !VuLookupHandle(g_main) && !VuLookupHandle(g_helper));
    if (!VuTerminate(g_anchor)) return Fail("VuTerminate");
    dos_printf("done\n");
    return 0;
}
