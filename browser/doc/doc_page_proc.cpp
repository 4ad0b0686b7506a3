// The page window of every frame: painting, its timers, the scroll bars'
// notifications, the pointer as far as the page window routes it, the
// browser's own messages and the pop-up menu.
#include <stdio.h>
#include <string.h>

#include "br_build.h"
#include "br_frame.h"
#include "br_load.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "ctl.h"
#include "doc_form.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_links.h"
#include "doc_image.h"
#include "doc_load.h"
#include "doc_mail.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "vu_focus.h"
#include "vu_heap.h"
#include "vu_menu.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_window.h"

// The queued script actions go out one at a time once no load and no
// script runs (the script engine keeps the queue).
void DocPostQueuedActions(void) {
    if (BR_REDUCED || !g_DocScript.postNextAction) return;
    // A compile's error box may have held the main window's commands.
    if (!g_DocScript.scriptRunning()) BrPostHeldCommands();
    if (g_LoadStatus == LS_LOADING || g_DocScript.scriptRunning()) return;
    if (g_DocScript.actionsQueued()) g_DocScript.postNextAction();
}

static bool isLoading() { return g_LoadStatus == LS_LOADING; }

// A script runs or compiles: a message box of its own may be dispatching
// the page windows' messages, and the page must stay as the run found it.
static bool scriptRunning() { return g_DocScript.scriptRunning && g_DocScript.scriptRunning(); }

// Whether a navigation must wait: a load or a script is under way.
static bool navigationWaits() { return isLoading() || scriptRunning(); }

static int32_t maxScrollX(const Frame* f) {
    const int32_t m = f->documentWidth - f->contentWidth;
    return m < 0 ? 0 : m;
}

static int32_t maxScrollY(const Frame* f) {
    const int32_t m = f->documentHeight - f->contentHeight;
    return m < 0 ? 0 : m;
}

// Moves the view to a scroll position (clamped) and the page with it.
void DocScrollTo(Frame* f, int32_t x, int32_t y) {
    if (x > maxScrollX(f)) x = maxScrollX(f);
    if (y > maxScrollY(f)) y = maxScrollY(f);
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x == f->scrollX && y == f->scrollY) return;
    DocFlushRepaint(f);
    const int32_t dx = f->scrollX - x, dy = y - f->scrollY;
    f->scrollX = x;
    f->scrollY = y;
    VuScrollWindow(f->pageWindow, dx, dy, nullptr, nullptr, nullptr, nullptr, 3);
    const int32_t k = f->documentHeight / 20000 + 1;
    if (f->verticalBarShown)
        VuSendMessage(f->verticalBar, VM_SCROLLSETPOS, (uint32_t)(f->scrollY / k), 0);
    if (f->horizontalBarShown)
        VuSendMessage(f->horizontalBar, VM_SCROLLSETPOS, (uint32_t)f->scrollX, 0);
}

static void paint(VuHandle window, Frame* f) {
    Rect update = {0, 0, 0, 0};
    PresSpace* ps = VuBeginPaint(window, nullptr, &update);
    if (!ps) {
        DocClear(f);
        FormFreeSavedValues(f);
        ps = VuBeginPaint(window, nullptr, &update);
        if (!ps) return;
    }
    if (!BR_REDUCED && g_DocPrinting) {
        int32_t table[20];
        GfxQueryColorTable(ps, 0, 0, 20, table);
        table[18] = (int32_t)f->backgroundColour;
        GfxCreateColorTable(ps, 4, 2, 0, 20, table);
        GfxFillRect(ps, &update, 18);
    } else
        LayoutPaintFrame(ps, f, &update);
    VuEndPaint(ps);
}

static void timer(Frame* f, VuHandle window, uint32_t id, uint32_t p1, uint32_t p2) {
    if (id == DOC_TIMER_ANIMATION) {
        if (f->animations && f->elements && f->timersRunning) DocAnimateFrame(f);
        return;
    }
    if (id == DOC_TIMER_REFRESH) {
        // A delay of n seconds fires on the n-th tick (0 on the first); a
        // tick while a script runs leaves it to a later one.
        if (scriptRunning()) return;
        if (++f->refreshCounter < f->refreshDelay) return;
        f->refreshCounter = 0;
        Frame* target = BrHasText(f->baseTarget) ? DocTargetFrame(f->baseTarget) : nullptr;
        g_DocTargetFrame = target ? target : f;
        g_DocNextFromNetwork = BrIsNetworkUrl(f->url);
        if (f->refreshUrl) {
            g_DocNextPostMarker = 0;
            g_DocNextFromPage = !DocIsMailPage(f->url);
            DocNavigate(f->refreshUrl);
        }
        return;
    }
    if (!BR_REDUCED && id >= 256 && id <= 511) {
        if (HtmlScriptingOn() && g_DocScript.timerExpired)
            g_DocScript.timerExpired(f, id);
        else
            VuStopTimer(g_PageView.anchor, window, id);
        return;
    }
    // Timers 700-702 drive the remote-desktop viewer.
    if (!BR_REDUCED && DocViewerTimer(f, id)) return;
    VuDefWindowProc(window, VM_TIMER, p1, p2);
}

// Whether the element is one of the frame's.
static bool holds(const Frame* f, const LayoutElement* e) {
    for (const LayoutElement* x = f->elements; x && e; x = x->next)
        if (x == e) return true;
    return false;
}

static void scroll(Frame* f, uint32_t msg, uint32_t p2) {
    const VuHandle focus = VuQueryFocus(VU_HWND_DESKTOP);
    if (focus) {
        const VuHandle owner = VuQueryWindow(focus, VU_QW_OWNER);
        char name[8] = {0};
        if (owner && VuQueryClassName(owner, sizeof name, name) && !strcmp(name, "#2"))
            VuSendMessage(owner, 368, 0, 0);
    }
    const bool vertical = msg == VM_VSCROLL;
    const uint32_t command = p2 >> 16;
    switch (command) {
        case 1: vertical ? DocScrollLineUp(f) : DocScrollLineLeft(f); break;
        case 2: vertical ? DocScrollLineDown(f) : DocScrollLineRight(f); break;
        case 3: vertical ? DocScrollPageUp(f) : DocScrollPageLeft(f); break;
        case 4: vertical ? DocScrollPageDown(f) : DocScrollPageRight(f); break;
        case 5:
        case 6: {
            const int32_t pos = (int32_t)(p2 & 0xFFFF);
            if (vertical)
                DocScrollTo(f, f->scrollX, pos * (f->documentHeight / 20000 + 1));
            else
                DocScrollTo(f, pos, f->scrollY);
            break;
        }
        default: break;
    }
}

int32_t DocPageProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    Frame* f = FrameFromPageWindow(window);
    if (!f || f->clearing) return VuDefWindowProc(window, msg, p1, p2);
    switch (msg) {
        case VM_PAINT:
            if (f->firstChild || f->positioning) return VuDefWindowProc(window, msg, p1, p2);
            paint(window, f);
            return 0;
        case VM_TIMER:
            if (!BR_REDUCED && g_DocPrinting) return 0;
            timer(f, window, p1, p1, p2);
            return 0;
        case VM_VSCROLL:
        case VM_HSCROLL: scroll(f, msg, p2); return 0;
        case VM_MOUSE2DOWN:
            if (!BR_REDUCED && DocViewerPointer(f, window, msg, p1)) return 0;
            if (g_LoadStatus == LS_DONE) {
                const Point pt = {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)};
                DocShowPopupMenu(window, pt, f);
            }
            return 0;
        case VM_MOUSEMOVE:
        case VM_MOUSE1DOWN:
        case VM_MOUSE1UP:
            if (!BR_REDUCED && DocViewerPointer(f, window, msg, p1)) return 0;
            return DocPointerMessage(f, window, msg, p1, p2);
        default: break;
    }
    if (BR_REDUCED) return VuDefWindowProc(window, msg, p1, p2);
    switch (msg) {
        case VM_CONTROLNOTIFY: {
            // A selection list's change runs its onchange handler once no
            // script runs.
            if (g_LoadStatus != LS_DONE || (p1 >> 16) != 1 || !HtmlScriptingOn()) return 0;
            ControlElement* c = nullptr;
            FormFindControl(window, (int16_t)(p1 & 0xFFFF), nullptr, &c);
            if (c && c->type == FCT_SELECT && !g_DocScript.scriptRunning())
                VuPostMessage(window, VM_BRONCHANGE, (uint32_t)(uintptr_t)c, 0);
            return 0;
        }
        case VM_MOUSE2UP:
            if (DocViewerPointer(f, window, msg, p1)) return 0;
            return VuDefWindowProc(window, msg, p1, p2);
        case VM_CHAR:
            // Keys go to a remote-desktop viewer running in the frame.
            if (DocViewerKey(f, p1, p2)) return 0;
            return VuDefWindowProc(window, msg, p1, p2);
        case VM_BRDOCOPEN:
        case VM_BRDOCWRITTEN:
        case VM_BRNAVIGATE: {
            char* data = (char*)(uintptr_t)p1;
            // While a load or a script runs the action waits at the end of
            // the queue; the load's end or the run's end posts it again.
            if (navigationWaits()) {
                if (!g_DocScript.requeueAction || !g_DocScript.requeueAction(f, msg, data, p2))
                    VuFree(data);
                return 0;
            }
            if (msg == VM_BRDOCOPEN) {
                VuFree(data);
                if (g_DocScript.openDocument) g_DocScript.openDocument(f);
                DocPostQueuedActions();
            } else if (msg == VM_BRDOCWRITTEN) {
                VuFree(data);
                if (g_DocScript.showWrittenText) g_DocScript.showWrittenText(f);
            } else {
                // No local file opens into a frame that shows a network
                // page, nor for a network page's script (p2) in any frame.
                // A form's submission brings its post marker; every other
                // navigation is a GET, whatever a submission left before.
                g_DocTargetFrame = f;
                g_DocNextFromNetwork = BrIsNetworkUrl(f->url) || (p2 & DOC_ACTION_FROM_NETWORK);
                g_DocNextPostMarker = (int16_t)(uint16_t)(p2 >> DOC_ACTION_MARKER_SHIFT);
                // Scripts run on pages of the web and of local files only.
                if (data) {
                    g_DocNextFromPage = 1;
                    DocNavigate(data);
                }
                VuFree(data);
            }
            return 0;
        }
        case VM_BRONCHANGE:
            // The element may have gone with its page meanwhile.
            if (HtmlScriptingOn() && holds(f, (LayoutElement*)(uintptr_t)p1))
                g_DocScript.fireOnChange(f, (LayoutElement*)(uintptr_t)p1);
            return 0;
        case VM_BRIMAGEEVENT:
            if (HtmlScriptingOn() && p1 && holds(f, (LayoutElement*)(uintptr_t)p1))
                g_DocScript.fireImageLoad(f, (LayoutElement*)(uintptr_t)p1);
            return 0;
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}

enum : uint16_t {
    POPUP_IMAGE_SEPARATOR = 1111,
    POPUP_IMAGE_SAVE = 1112,
    POPUP_IMAGE_OPEN = 1113,
    POPUP_BACKGROUND = 1121,
    POPUP_PRINT_SEPARATOR = 1122,
    POPUP_PRINT = 1118,
};

static void insertItem(VuHandle menu, uint16_t id, uint16_t style, const char* text) {
    MenuItem item = {};
    item.position = -1;
    item.style = style;
    item.id = id;
    VuSendMessage(menu, VM_MENUINSERTITEM, (uint32_t)(uintptr_t)&item, (uint32_t)(uintptr_t)text);
}

ImageElement* g_DocPopupImage;

void DocShowPopupMenu(VuHandle pageWindow, Point point, Frame* f) {
    const VuHandle menu = g_PageView.popupMenu;
    if (!menu) return;
    static const uint16_t kItems[6] = {POPUP_IMAGE_SEPARATOR, POPUP_IMAGE_SAVE,
                                       POPUP_IMAGE_OPEN,      POPUP_BACKGROUND,
                                       POPUP_PRINT_SEPARATOR, POPUP_PRINT};
    for (uint16_t id : kItems) {
        MenuItem item = {};
        if (VuSendMessage(menu, VM_MENUQUERYITEM, id, (uint32_t)(uintptr_t)&item))
            VuSendMessage(menu, VM_MENUDELETEITEM, id, 0);
    }
    LayoutElement* hit = DocElementAtPoint(point.x, point.y, f);
    ImageElement* image = hit && LeKind(hit) == LEK_IMAGE ? (ImageElement*)hit : nullptr;
    if (image && !image->image) image = nullptr;
    g_DocPopupImage = nullptr;
    if (image && strncmp(image->image->url, "mail:", 5)) {
        g_DocPopupImage = image;
        char name[256], text[512];
        BrImageFileName(image->image->url, name);
        BrShortenText(name);
        // Message 199 names the file where it says %s.
        const char* format = BrGetMessageText(199);
        if (!format) format = "";
        const char* at = strstr(format, "%s");
        const size_t before = at ? (size_t)(at - format) : strlen(format);
        snprintf(text, sizeof text, "%.*s%s%s", (int)(before < 255 ? before : 255), format,
                 at ? name : "", at ? at + 2 : "");
        insertItem(menu, POPUP_IMAGE_SEPARATOR, MIS_SEPARATOR, nullptr);
        insertItem(menu, POPUP_IMAGE_SAVE, MIS_TEXT, BrGetMessageText(198));
        insertItem(menu, POPUP_IMAGE_OPEN, MIS_TEXT, text);
    } else if (!image && f->backgroundImage) {
        insertItem(menu, POPUP_IMAGE_SEPARATOR, MIS_SEPARATOR, nullptr);
        insertItem(menu, POPUP_BACKGROUND, MIS_TEXT, BrGetMessageText(200));
    }
    if (!BR_REDUCED) {
        insertItem(menu, POPUP_PRINT_SEPARATOR, MIS_SEPARATOR, nullptr);
        insertItem(menu, POPUP_PRINT, MIS_TEXT, BrGetMessageText(55));
    }
    Point at = point;
    VuMapWindowPoints(pageWindow, VU_HWND_DESKTOP, &at, 1);
    VuPopupMenu(VU_HWND_DESKTOP, g_PageView.mainClient, menu, at.x, at.y, 0, 0x2C6);
}
