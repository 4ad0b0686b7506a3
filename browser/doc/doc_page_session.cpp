// The start and end of the page view: the top frame, the display record,
// the resources of the page window, the caches and arenas, and the time
// zone the run-time clock works in.
#include <pc/dosrt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "br_arena.h"
#include "br_build.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "br_settings_io.h"
#include "doc_cache.h"
#include "doc_frameset.h"
#include "doc_http.h"
#include "doc_mail.h"
#include "doc_page.h"
#include "doc_rdv.h"
#include "doc_script.h"
#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "vu_menu.h"
#include "vu_mouse.h"
#include "vu_msgbox.h"
#include "vu_paint.h"
#include "vu_resource.h"
#include "vu_anchor.h"
#include "vu_window.h"

PageViewRecord g_PageView;
int g_DocPrinting;

void DocLoadResources(void) {
    char path[256];
    ResourceModule* module = nullptr;
    char err[64];
    if (!BrMakeResourcePath("NQRES", path)) return;
    if (VuLoadResourceModule(err, sizeof err, path, &module) || !module) return;
    const uint32_t bitmaps[3] = {105, 106, 107}, pointers[3] = {103, 104, 112};
    for (int i = 0; i < 3; i++) {
        g_PageView.bitmaps[i] = GfxLoadBitmap(nullptr, module, bitmaps[i], 0, 0);
        g_PageView.pointers[i] = VuLoadPointer(VU_HWND_DESKTOP, module, pointers[i]);
    }
    g_PageView.popupMenu = VuLoadMenu(g_PageView.topPageWindow, module, 506);
    VuFreeResourceModule(module);
}

void DocFreeResources(void) {
    // A pointer still showing (a resize pointer after a border drag) cannot
    // be destroyed: the arrow takes its place first.
    const BitmapRec* shown = VuQueryPointer(VU_HWND_DESKTOP);
    for (int i = 0; i < 3; i++)
        if (shown && shown == g_PageView.pointers[i])
            VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, 1, 0));
    for (int i = 0; i < 3; i++) {
        if (g_PageView.bitmaps[i]) GfxDeleteBitmap(g_PageView.bitmaps[i]);
        g_PageView.bitmaps[i] = nullptr;
        if (g_PageView.pointers[i]) VuDestroyPointer(g_PageView.pointers[i]);
        g_PageView.pointers[i] = nullptr;
    }
}

static void showFailure(uint32_t text) {
    VuMessageBox(VU_HWND_DESKTOP, g_PageView.topPageWindow, BrGetMessageText(text),
                 BrGetMessageText(6), 1, 48);
}

bool DocInitDisplay(void) {
    g_PageView.topPageWindow = g_TopFrame->pageWindow;
    DocLoadResources();
    g_PageView.memoryDc = GfxOpenDeviceContext(g_PageView.anchor, 8, 0, 0, nullptr, nullptr);
    if (g_PageView.memoryDc)
        g_PageView.memoryPs = GfxCreatePresSpace(g_PageView.anchor, g_PageView.memoryDc);
    g_PageView.bevelLight = 8;
    g_PageView.bevelDark = -2;
    g_PageView.printerFonts = 0;
    if (PresSpace* ps = VuGetPresSpace(g_TopFrame->pageWindow)) {
        int32_t colours = 0;
        if (GfxQueryDeviceCaps(GfxQueryDeviceContext(ps), 14, 1, &colours))
            g_PageView.colours = colours;
        VuReleasePresSpace(ps);
    }
    CacheOpenIndex();
    if (g_Settings.memorycachesize &&
        !ArenaCreateCache((uint32_t)g_Settings.memorycachesize * 1024))
        showFailure(7);
    if (!ArenaCreateHistory((uint32_t)g_Settings.historysize * 1024)) showFailure(8);
    return true;
}

// The time zone reads as hours x 100 + minutes east of Greenwich; TZ counts
// hours west, so the sign turns. Less than an hour east has no hours to
// carry the sign: it is written as -0.
void DocSetTimeZone(void) {
    const int32_t value = g_Settings.timezone ? atoi(g_Settings.timezone) : 0;
    const int32_t hours = -(value / 100);
    int32_t minutes = (-value) % 100;
    if (minutes < 0) minutes = -minutes;
    char text[32];
    int n = value > 0 && hours == 0 ? snprintf(text, sizeof text, "TZ=NQT-0")
                                    : snprintf(text, sizeof text, "TZ=NQT%d", (int)hours);
    if (minutes) snprintf(text + n, sizeof text - (size_t)n, ":%d", (int)minutes);
    dos_putenv(text);
    dos_tzset();
}

bool DocStartSession(void) {
    g_PageView.mainClient = g_BrMain.client;
    g_PageView.anchor = VuQueryAnchor(g_PageView.mainClient);
    if (!g_PageView.anchor) return false;
    g_DocPrinting = 0;
    g_PageArea = g_BrMain.view;
    Frame* top = FrameCreate(nullptr);
    if (!top) return false;
    g_TopFrame = top;
    g_FocusedFrame = top;
    FrameLayoutWindows(top, 1);
    DocInitDisplay();
    DocSetTimeZone();
    top->timersRunning = 0;
    return true;
}

bool DocEndSession(void) {
    // The page's script objects and names go; a remote-desktop session in
    // the top frame ends (the accelerator tables it holds go with the
    // program, they are not given back), and so does a file transfer it
    // left open.
    if (g_DocScript.freeAtoms) g_DocScript.freeAtoms();
    Frame* top = g_TopFrame;
    if (top && g_DocRdv.endSession &&
        (DocViewerHeld(top) || top->fileTransferOpen || top->fileTransferSocket >= 0))
        g_DocRdv.endSession(top);
    CacheCloseIndex();
    if (g_DocMail.resetIndex) g_DocMail.resetIndex();
    // The pop-up menu goes first: a menu still open repaints the page
    // windows under it as it closes, through the memory presentation space.
    if (g_PageView.popupMenu) VuDestroyWindow(g_PageView.popupMenu);
    g_PageView.popupMenu = 0;
    if (g_PageView.memoryPs) GfxDestroyPresSpace(g_PageView.memoryPs);
    g_PageView.memoryPs = nullptr;
    if (g_PageView.memoryDc) GfxCloseDeviceContext(g_PageView.memoryDc);
    g_PageView.memoryDc = nullptr;
    ArenaDestroyHistory();
    ArenaDestroyCache();
    DocFreeResources();
    top = g_TopFrame;
    g_FocusedFrame = nullptr;
    g_HttpReferringFrame = nullptr;
    FrameDestroyTree(top);
    g_TopFrame = nullptr;
    // The queued navigation URL and the script status texts belong to the
    // navigation entry and the script engine.
    memset(&g_PageView, 0, sizeof g_PageView);
    CfgFreeSettings();
    return true;
}
