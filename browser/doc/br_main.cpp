// The main window's client procedure: creation and start-up, painting,
// sizing, the private messages, and the typed-URL rule.
#include "br_main.h"

#include <string.h>

#include <initializer_list>

#include "br_build.h"
#include "br_frame.h"
#include "br_main_internal.h"
#include "br_msg.h"
#include "br_quick.h"
#include "br_settings.h"
#include "br_stub.h"
#include "doc_frameset.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_driver.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"

// Handles the main window's messages from creation to destruction. Creation records the window
// handles in g_BrMain and posts VM_BRSTARTUP, so StartUp runs from the message loop once creation
// has returned. StartUp settles the link type, the view and the document session before it opens a
// home page. Sizing recomputes the page area and lays the frames out again, while commands and
// keys go to BrMainCommand and BrMainKey. The home page and posted addresses meet in
// BrOpenTypedUrl, which passes them to DocNavigate.
BrMainState g_BrMain;
const char* g_BrStartUrl;

namespace {

enum : uint32_t { kLanStub = 0xFFFF, kClockMs = 1000, kViewSourceItem = 1064 };

// The main window answers every message 0 while it is locked.
int s_locked;

void StartUp(VuHandle window) {
    VuHandle menu = BrMenuBar();
    if (menu) g_BrMenuProc = VuSubclassWindow(menu, BrMenuSubclassProc);
    // The answer 0xFFFF means there is no line to dial: the items for connecting, disconnecting
    // and dial settings are disabled, and the clock timer starts at once. Otherwise command 1091
    // starts that timer when the link is up.
    if (StubLinkOnline() == kLanStub) {
        g_BrMain.dialup = 0;
        for (uint32_t id : {1091u, 1092u, 1104u}) BrSetItemDisabled(id, 1);
        VuStartTimer(g_BrMain.anchor, window, BR_CLOCK_TIMER, kClockMs);
    } else {
        g_BrMain.dialup = 1;
    }
    BrMeasureStatusFont(window);
    BrRecomputeView(window);
    g_PageView.mainClient = window;
    DocStartSession();
    g_ProgressCallback = BrProgressCallback;
    g_DocLineStepX = 16;
    g_DocLineStepY = 8;
    QuickRebuildMenu();
    BrCreateStatusFields(window);
    if (PresSpace* ps = VuGetPresSpace(window)) {
        BrDrawStatusFrames(window, ps);
        VuReleasePresSpace(ps);
    }
    if (menu) BrSetEncodingChecks(menu);
    VuInvalidateRect(VU_HWND_DESKTOP, nullptr, 1);
    BrResetViewFlags(window);
    const char* home = g_BrStartUrl ? g_BrStartUrl : g_Settings.homepage;
    // With dialup set, a home page that needs the link is not opened here; command 1091 opens it
    // after connecting.
    if (BrHasText(home) && (!g_BrMain.dialup || !BrHomeNeedsLink(home)))
        BrOpenTypedUrl(window, home);
    if (g_BrMain.urlField) VuSetWindowText(g_BrMain.urlField, "");
    BrInvalidateStatusBars(window);
}

void Paint(VuHandle window) {
    Rect update;
    PresSpace* ps = VuBeginPaint(window, nullptr, &update);
    if (!ps) return;
    GfxFillRect(ps, &update, 15);
    if (g_TopFrame) {
        BrDrawStatusFrames(window, ps);
        if (BrHasText(g_TopFrame->title)) BrSetTitleField(window, ps, g_TopFrame->title);
    }
    char url[BR_URL_BUFFER];
    DocGetCurrentUrl(url, sizeof url);
    BrSetUrlFieldIfEmpty(window, ps, url);
    DocGetLinkUrl(url, 0, sizeof url);
    BrShowStatusText(window, ps, url);
    VuEndPaint(ps);
}

void Size(VuHandle window) {
    Rect r;
    VuQueryWindowRect(window, &r);
    // An empty window has nothing to lay out, so the old view is kept.
    if (r.right <= r.left || r.top <= r.bottom) return;
    BrLayoutStatusFields(window);
    BrRecomputeView(window);
    const Rect& v = g_BrMain.view;
    // The view can be empty although the window is not, when the height barely covers the strips
    // that BrComputeViewRect takes off.
    if (g_TopFrame && v.right > v.left && v.top > v.bottom) FrameRelayoutAll(g_TopFrame);
}

}  // namespace

bool BrHomeNeedsLink(const char* home) {
    const char* colon = strchr(home, ':');
    if (colon) return !strncasecmp(home, "http:", 5);
    return home[0] != '#';
}

VuHandle BrMenuBar(void) { return g_BrMain.frame ? VuWindowFromId(g_BrMain.frame, FID_MENU) : 0; }

void BrSetItemDisabled(uint32_t id, int disabled) {
    VuHandle menu = BrMenuBar();
    if (!menu) return;
    // The low half of the last argument selects the attribute and the high half gives its new
    // value, so a zero high half enables the item.
    VuSendMessage(menu, VM_MENUSETITEMATTR, id | 0x10000,
                  MIA_DISABLED | (disabled ? (uint32_t)MIA_DISABLED << 16 : 0));
}

void BrRecomputeView(VuHandle window) {
    Rect r;
    VuQueryWindowRect(window, &r);
    g_BrMain.view = BrComputeViewRect(r.right - r.left, r.top - r.bottom);
    g_PageArea = g_BrMain.view;
}

// The view loses a text line plus 8 at the bottom and, unless the menu is disabled, the picture
// height plus 8 at the top. With charHeight 16 and frameHeight 32, a 640 by 480 client gives left
// 0, bottom 24, right 640, top 440.
Rect BrComputeViewRect(int32_t width, int32_t height) {
    Rect v = {0, g_BrMain.charHeight + 8, width, height};
    if (!g_Settings.disablemenu) v.top -= g_BrPictures.frameHeight + 8;
    return v;
}

void BrOpenTypedUrl(VuHandle window, const char* text) {
    if (!text || !*text) return;
    g_DocTargetFrame = g_TopFrame;
    // A typed address is fetched plainly, whatever form was sent last.
    g_DocNextPostMarker = 0;
    BrResetViewFlags(window);
    char* made = nullptr;
    if (!strstr(text, "://") && text[0] != '#' && !BrIsGeneratedUrl(text)) {
        const size_t n = strlen(text);
        // The prefix takes 7 bytes and the text n + 1 with its terminator, so n + 11 is enough.
        // Only this copy is freed below; the caller's text stays the caller's.
        made = (char*)VuAlloc((uint32_t)n + 11);
        if (!made) return;
        memcpy(made, "http://", 7);
        memcpy(made + 7, text, n + 1);
        text = made;
    }
    DocNavigate(text);
    VuFree(made);
}

bool BrIsGeneratedPage(void) {
    char url[8];
    DocGetCurrentUrl(url, sizeof url);
    return BrIsGeneratedUrl(url);
}

// Both flags and the menu's check mark are cleared together, so the menu agrees with the next page
// shown.
void BrResetViewFlags(VuHandle) {
    g_BrMain.viewSource = g_BrMain.viewSourceOnce = 0;
    if (VuHandle menu = BrMenuBar())
        VuSendMessage(menu, VM_MENUSETITEMATTR, kViewSourceItem | 0x10000, MIA_CHECKED);
}

void BrSetEncodingChecks(VuHandle menu) {
    // All three marks are cleared first, so exactly one is set afterwards. A setting other than 1
    // or 3 is written back as 0: a stored 7 becomes 0 and checks item 1109.
    for (uint32_t id : {1109u, 1107u, 1108u})
        VuSendMessage(menu, VM_MENUSETITEMATTR, id | 0x10000, MIA_CHECKED);
    uint32_t id;
    switch (g_Settings.encoding) {
        case 1: id = 1108; break;
        case 3: id = 1107; break;
        default:
            g_Settings.encoding = 0;
            id = 1109;
            break;
    }
    VuSendMessage(menu, VM_MENUSETITEMATTR, id | 0x10000,
                  MIA_CHECKED | (uint32_t)MIA_CHECKED << 16);
}

int32_t BrMainWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    // Locks do not nest: one VM_BRUNLOCK ends any number of VM_BRLOCKs. Other messages that arrive
    // meanwhile are dropped, not kept for later.
    if (s_locked) {
        if (msg == VM_BRUNLOCK) {
            s_locked = 0;
            return 0;
        }
        // The update region must not stay invalid, or painting never ends.
        if (msg == VM_PAINT)
            if (PresSpace* ps = VuBeginPaint(window, nullptr, nullptr)) VuEndPaint(ps);
        return 0;
    }
    switch (msg) {
        case VM_CREATE:
            if (g_BrMain.insideCallback) return 0;
            g_BrMain.client = window;
            g_BrMain.frame = VuQueryWindow(window, VU_QW_PARENT);
            if (g_SettingFlags1 & SF1_MONO) DispLoadGrayPalette();
            BrLoadToolbarBitmaps(window);
            VuPostMessage(window, VM_BRSTARTUP, 0, 0);
            return 0;
        case VM_BRSTARTUP: StartUp(window); return 0;
        case VM_DESTROY:
            if (!g_BrMain.dialup) VuStopTimer(g_BrMain.anchor, window, BR_CLOCK_TIMER);
            DocEndSession();
            for (BitmapRec*& b : g_BrPictures.toolbar) {
                if (b) GfxDeleteBitmap(b);
                b = nullptr;
            }
            if (g_BrMain.urlField) VuDestroyWindow(g_BrMain.urlField);
            // The other fields go with the client.
            g_BrMain.urlField = g_BrMain.titleField = g_BrMain.timeField = 0;
            g_BrMain.progField = g_BrMain.animeField = 0;
            return 0;
        case VM_SIZE: Size(window); return 0;
        case VM_HELP:
            // 0x103E8 is item 1000 plus 0x10000, the form OpenPullDown also builds.
            if (VuHandle menu = BrMenuBar()) VuSendMessage(menu, VM_MENUSELECTITEM, 0x103E8, 0);
            return 0;
        case VM_PAINT: Paint(window); return 0;
        case VM_TIMER: BrClockTick(window); return 0;
        case VM_COMMAND: return BrMainCommand(window, msg, p1, p2);
        case VM_CHAR: return BrMainKey(window, msg, p1, p2);
        case VM_BRACTIVATEFOCUS:
            if (BrHoldWhileScriptRuns(msg, p1, p2)) return 0;
            DocActivateFocus(g_FocusedFrame ? g_FocusedFrame : g_TopFrame, 0, 1, 1);
            return 0;
        case VM_BROPENURL:
            if (BrHoldWhileScriptRuns(msg, p1, p2)) return 0;
            // p1 is a pointer that is not freed here, so its text must stay valid until this
            // message is handled.
            BrOpenTypedUrl(window, (const char*)(uintptr_t)p1);
            return 0;
        case VM_BRSTATUSTEXT: {
            // The message owns its text: the sender passes a VuAlloc block and must not touch it
            // after posting.
            char* text = (char*)(uintptr_t)p1;
            BrShowStatusTextWnd(window, text);
            VuFree(text);
            return 0;
        }
        case VM_BRCLEARURL:
            if (g_BrMain.urlField) VuSetWindowText(g_BrMain.urlField, "");
            BrInvalidateStatusBars(window);
            return 0;
        case VM_BRLOCK: s_locked = 1; return 0;
        case VM_BRUNLOCK: return 0;
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}
