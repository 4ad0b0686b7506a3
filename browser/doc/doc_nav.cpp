// The navigation entry: which frame a target name means, loading a URL into
// the target frame (queuing a request that arrives during a load), the
// failure boxes, finishing the new page, and the page timers.
#include "doc_nav.h"

#include <string.h>
#include <strings.h>

#include "br_build.h"
#include "br_frame.h"
#include "br_msg.h"
#include "br_url.h"
#include "doc_element.h"
#include "doc_hist_tree.h"
#include "doc_http.h"
#include "doc_links.h"
#include "doc_load.h"
#include "doc_page.h"
#include "doc_rdv.h"
#include "doc_script.h"
#include "vu.h"
#include "vu_paint.h"

Frame* g_DocTargetFrame;
int16_t g_DocNextPostMarker;
int g_DocNextHistoryMode, g_DocHistoryMode;
int g_DocNextFromNetwork, g_DocFromNetwork;
int g_DocNextFromPage, g_DocFromPage;

namespace {

enum : uint32_t {
    kTitleMessage = 121,
    kFailedMessage = 122,
    kMailMessage = 123,
    kMemoryMessage = 5,
    kBoxStyle = 48,
    kRefreshMs = 1000,
    kAnimationMs = 100,
};

// A navigation asked for while a load runs: only the last one is kept.
char* s_queuedUrl;
int s_queuedHistoryMode, s_queuedFromNetwork, s_queuedFromPage;

char* CopyText(const char* text) {
    const size_t n = strlen(text);
    char* p = (char*)VuAlloc((uint32_t)n + 1);
    if (p) memcpy(p, text, n + 1);
    return p;
}

void FailureBox(uint32_t message) {
    VuBeep(880, 50);
    VuMessageBox(VU_HWND_DESKTOP, g_PageView.topPageWindow, BrGetMessageText(message),
                 BrGetMessageText(kTitleMessage), 1, kBoxStyle);
}

// Steps 3 to 7 for one URL; answers the load manager's result.
int LoadOnce(const char* url) {
    Frame* target = g_DocTargetFrame;
    if (g_DocNextHistoryMode == 0) HistSaveState();
    g_DocHistoryMode = g_DocNextHistoryMode;
    g_DocNextHistoryMode = 0;
    target->postMarker = g_DocNextPostMarker;
    BrReportProgress(PC_BUSY_BEGIN);
    // Any page but a viewer command replaces the remote desktop; whether the
    // new page is a viewer page is for its own answer to say.
    if (!BR_REDUCED && strncmp(url, "qrra:", 5)) {
        if (DocViewerActive(target)) g_DocRdv.disconnect(target, 0);
        target->viewerPage = 0;
    }
    const int result = BrLoadUrl(url, target);
    DocStartTimers(target);
    switch (result) {
        case LOAD_DONE:
        case LOAD_CANCELLED:
        case LOAD_QUEUED:
            DocFinishLoad(target);
            // A page of one frame of a frameset is recorded without the top
            // frame's URL, which stays what it was.
            if (!g_DocHistoryMode) HistAdd(g_TopFrame, result != LOAD_DONE || target == g_TopFrame);
            break;
        case LOAD_FAILED: FailureBox(kFailedMessage); break;
        case LOAD_MAIL_ERROR: FailureBox(kMailMessage); break;
        case LOAD_NO_MEMORY:
            FailureBox(kMemoryMessage);
            if (target->pageWindow) VuInvalidateRect(target->pageWindow, nullptr, 1);
            break;
        default: break;
    }
    return result;
}

// Repaints an item's rectangle (nothing when it has none in the view).
void RepaintItem(LayoutElement* e, Frame* f) {
    Rect r;
    if (e && f->pageWindow && !DocFocusRect(e, f, &r)) VuInvalidateRect(f->pageWindow, &r, 1);
}

// Step 2 of finishing a load for a frame that has a snapshot.
void RestoreFromSnapshot(Frame* f, const FrameSnapshot* s) {
    if (s->scrollX || s->scrollY) DocScrollTo(f, s->scrollX, s->scrollY);
    if (!s->focusIndex) return;
    LayoutElement* e = HistFocusItem(f, s->focusIndex);
    if (!e) return;
    // A map image's focus cross starts again at its corner.
    if (e != f->focusedElement) f->focusInnerX = f->focusInnerY = 0;
    f->focusedElement = e;
    if (f != g_FocusedFrame) return;
    DocHighlightLink(e);
    DocFocusVisibleLink(f, 0);
    RepaintItem(f->focusedElement, f);
}

}  // namespace

Frame* DocTargetFrame(const char* name) {
    Frame* focused = g_FocusedFrame ? g_FocusedFrame : g_TopFrame;
    if (!name || !*name || !strcasecmp(name, "_self")) return focused;
    if (!g_TopFrame || !g_TopFrame->firstChild || !strcasecmp(name, "_blank") ||
        !strcasecmp(name, "_top"))
        return g_TopFrame;
    if (!strcasecmp(name, "_parent"))
        return focused && focused->parent ? focused->parent : g_TopFrame;
    if (focused && focused->parent)
        for (Frame* f = focused->parent->firstChild; f; f = f->nextSibling)
            if (f->name && !strcmp(f->name, name)) return f;
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        if (f->name && !strcmp(f->name, name)) return f;
    return g_TopFrame;
}

int DocNavigate(const char* url) {
    const int fromNetwork = g_DocNextFromNetwork;
    const int fromPage = g_DocNextFromPage;
    g_DocNextFromNetwork = g_DocNextFromPage = 0;
    if (g_LoadStatus != LS_DONE && g_LoadStatus != LS_IDLE) {
        // The running load stops at its next step and answers 7; the request
        // is loaded after it.
        char* copy = url ? CopyText(url) : nullptr;
        VuFree(s_queuedUrl);
        s_queuedUrl = copy;
        g_LoadStatus = LS_QUEUED;
        s_queuedHistoryMode = g_DocNextHistoryMode;
        s_queuedFromNetwork = fromNetwork;
        s_queuedFromPage = fromPage;
        g_DocNextHistoryMode = 0;
        // What scripts queued belongs to the page being left.
        if (!BR_REDUCED && g_DocScript.dropQueuedActions) g_DocScript.dropQueuedActions(nullptr);
        return 1;
    }
    if (!url || !*url) return 0;
    if (!g_DocTargetFrame) g_DocTargetFrame = g_TopFrame;
    if (!g_DocTargetFrame) return 0;
    // Load the queued URLs one after the other in this same call. The URL is
    // held as a copy: a handler may free the caller's text.
    char* current = CopyText(url);
    if (!current) return LOAD_NO_MEMORY;
    int result;
    g_DocFromNetwork = fromNetwork;
    g_DocFromPage = fromPage;
    for (;;) {
        result = LoadOnce(current);
        VuFree(current);
        current = nullptr;
        if (result != LOAD_QUEUED) break;
        current = s_queuedUrl;
        s_queuedUrl = nullptr;
        g_DocNextHistoryMode = s_queuedHistoryMode;
        g_DocFromNetwork = s_queuedFromNetwork;
        g_DocFromPage = s_queuedFromPage;
        s_queuedHistoryMode = s_queuedFromNetwork = s_queuedFromPage = 0;
        if (!current || !*current) {
            VuFree(current);
            g_DocNextHistoryMode = 0;
            break;
        }
        if (!g_DocTargetFrame) {
            VuFree(current);
            break;
        }
        g_LoadStatus = LS_LOADING;
    }
    // A request queued while a one-fetch call held the load status, or while
    // the load ended another way, is dropped with the load.
    VuFree(s_queuedUrl);
    s_queuedUrl = nullptr;
    s_queuedHistoryMode = s_queuedFromNetwork = s_queuedFromPage = 0;
    g_DocFromNetwork = g_DocFromPage = 0;
    // The page a link was followed from is the Referer of this navigation
    // only (a link answered without HTTP leaves it unused).
    g_HttpReferringFrame = nullptr;
    BrReportProgress(PC_BUSY_END);
    g_LoadStatus = LS_DONE;
    DocPostQueuedActions();
    return result;
}

int DocReload(int historyMode) {
    if (!g_TopFrame || !g_TopFrame->url) return 0;
    char* url = CopyText(g_TopFrame->url);
    if (!url) return LOAD_NO_MEMORY;
    g_DocTargetFrame = g_TopFrame;
    g_DocNextHistoryMode = historyMode;
    const int result = DocNavigate(url);
    VuFree(url);
    g_DocHistoryMode = 0;
    g_LoadReload = 0;
    return result;
}

void DocFinishLoad(Frame* frame) {
    // A page from the history gets back its scroll position and focus: the
    // frames and the current entry's snapshots are walked in step, as far
    // as their shapes agree.
    const HistoryEntry* entry = HistCurrent();
    const FrameSnapshot* s = nullptr;
    if ((g_DocHistoryMode == HIST_FRAMESET || g_DocHistoryMode == HIST_PAGE) && entry && frame)
        s = frame == g_TopFrame ? entry->snapshot : HistFindSnapshot(frame);
    for (Frame* f = frame; f;) {
        // The images whose decoding finished get their display bitmaps from
        // the image module as the repaints are flushed.
        if (f->pageWindow) DocFlushRepaint(f);
        if (s)
            RestoreFromSnapshot(f, s);
        else if (f->url && strchr(f->url, '#'))
            DocGoToAnchor(f);
        if (f->focusAnchor && f->focusAnchor != f->focusedElement) {
            DocUnhighlightLink(f->focusAnchor);
            RepaintItem(f->focusAnchor, f);
        }
        f->focusAnchor = f->focusedElement;
        DocFocusWindow(f);
        if (s) {
            Frame* nf = f;
            FrameSnapshot* ns = (FrameSnapshot*)s;
            if (HistStepTogether(&nf, &ns)) {
                f = nf;
                s = ns;
                continue;
            }
            s = nullptr;
        }
        f = BrNextFrame(f);
    }
}

void DocGoToAnchor(Frame* frame) {
    if (!frame) return;
    if (frame->url) BrNormalizeUrl(frame->url);
    const char* hash = frame->url ? strchr(frame->url, '#') : nullptr;
    int32_t y = 0;
    if (hash) {
        const LayoutElement* anchor = frame->elements;
        for (; anchor; anchor = anchor->next)
            if (LeKind(anchor) == LEK_ANCHOR && ((const AnchorElement*)anchor)->name &&
                !strcmp(((const AnchorElement*)anchor)->name, hash + 1))
                break;
        if (anchor) {
            DocFlushRepaint(frame);
            const LayoutElement* before = anchor->previous;
            while (before && before->y == anchor->y) before = before->previous;
            if (before) {
                y = before->y;
                if (y + frame->contentHeight > frame->documentHeight)
                    y = frame->documentHeight - frame->contentHeight;
            }
        }
    }
    if (y < 0) y = 0;
    if (frame->pageWindow) DocScrollTo(frame, frame->scrollX, y);
    DocFocusVisibleLink(frame, 1);
}

void DocStartTimers(Frame* frame) {
    for (Frame* f = frame; f; f = BrNextFrame(f)) {
        if (!f->pageWindow) continue;
        if (f->refreshUrl)
            VuStartTimer(g_PageView.anchor, f->pageWindow, DOC_TIMER_REFRESH, kRefreshMs);
        if (f->animations) {
            VuStartTimer(g_PageView.anchor, f->pageWindow, DOC_TIMER_ANIMATION, kAnimationMs);
            f->timersRunning = 1;
        }
        if (!BR_REDUCED && g_DocScript.restartFrameTimers) g_DocScript.restartFrameTimers(f);
    }
}

void DocStopTimers(Frame* frame) {
    for (Frame* f = frame; f; f = BrNextFrame(f)) {
        if (f->pageWindow) {
            VuStopTimer(g_PageView.anchor, f->pageWindow, DOC_TIMER_REFRESH);
            VuStopTimer(g_PageView.anchor, f->pageWindow, DOC_TIMER_ANIMATION);
        }
        if (!BR_REDUCED && g_DocScript.stopFrameTimers) g_DocScript.stopFrameTimers(f);
        f->timersRunning = 0;
    }
}

int DocGetCurrentUrl(char* buffer, int32_t size) {
    if (!buffer || size < 2) return 0;
    buffer[0] = 0;
    if (!g_TopFrame || !g_TopFrame->url) return 1;
    const char* url = g_TopFrame->url;
    // Mail pages never show their internal URLs.
    if (strstr(url, "mail:"))
        url = "mail:";
    else if (strstr(url, "mailto:"))
        url = "mailto:";
    strncpy(buffer, url, (size_t)size);
    buffer[size - 1] = 0;
    return 1;
}
