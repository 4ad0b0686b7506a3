// The page commands the main window hands to the focused frame: reload and
// scrolling by lines and pages. Pages have no links, focus chain, history
// or find yet, so those commands answer 0 (the main window beeps).
#include <stdint.h>

#include "doc_frame.h"
#include "doc_links.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "vu.h"
#include "vu_paint.h"

int32_t g_DocLineStepX = 16, g_DocLineStepY = 8;

namespace {

enum : uint32_t { kSetThumb = 0x1A1 };  // the scroll bar's set-position message
enum : int32_t { kLineStep = 16, kThumbUnit = 20000 };

void UpdateThumbs(Frame* f) {
    if (f->verticalBar)
        VuSendMessage(f->verticalBar, kSetThumb,
                      (uint32_t)(f->scrollY / (f->documentHeight / kThumbUnit + 1)), 0);
    if (f->horizontalBar) VuSendMessage(f->horizontalBar, kSetThumb, (uint32_t)f->scrollX, 0);
}

int ScrollToY(Frame* f, int32_t y) {
    if (!f || f->documentHeight <= f->contentHeight) return 0;
    if (y > f->documentHeight - f->contentHeight) y = f->documentHeight - f->contentHeight;
    if (y < 0) y = 0;
    if (y == f->scrollY) return 0;
    DocFlushRepaint(f);
    const int32_t dy = y - f->scrollY;
    f->scrollY = y;
    // Window y grows upward: a larger scroll position moves the page up.
    if (f->pageWindow) VuScrollWindow(f->pageWindow, 0, dy, nullptr, nullptr, nullptr, nullptr, 2);
    UpdateThumbs(f);
    DocFocusVisibleLink(f, 1);
    return 1;
}

int ScrollToX(Frame* f, int32_t x) {
    if (!f || f->documentWidth <= f->contentWidth) return 0;
    if (x > f->documentWidth - f->contentWidth) x = f->documentWidth - f->contentWidth;
    if (x < 0) x = 0;
    if (x == f->scrollX) return 0;
    DocFlushRepaint(f);
    const int32_t dx = f->scrollX - x;
    f->scrollX = x;
    if (f->pageWindow) VuScrollWindow(f->pageWindow, dx, 0, nullptr, nullptr, nullptr, nullptr, 2);
    UpdateThumbs(f);
    DocFocusVisibleLink(f, 1);
    return 1;
}

}  // namespace

int DocKeyCommand(int command) {
    // 4 and 5 need the history; 12, 13 and 15-18 the focus chain.
    if (command == 6) return DocReload(0) ? 1 : 0;
    return 0;
}

int DocActivateFocus(Frame*, int, int, int) { return 0; }
int DocFocusNextFrame(void) { return 0; }
int DocFocusPrevFrame(void) { return 0; }
void DocFocusVisibleLink(Frame*, int) {}
void DocHighlightLink(LayoutElement*) {}
void DocUnhighlightLink(LayoutElement*) {}
int DocFocusRect(LayoutElement*, Frame*, Rect*) { return 1; }
int DocFind(int, const char*) { return 0; }

int DocGetLinkUrl(char* buffer, int, int32_t size) {
    // Pages have no links yet.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}

int DocScrollLineUp(Frame* f) { return f ? ScrollToY(f, f->scrollY - kLineStep) : 0; }
int DocScrollLineDown(Frame* f) { return f ? ScrollToY(f, f->scrollY + kLineStep) : 0; }
int DocScrollLineLeft(Frame* f) { return f ? ScrollToX(f, f->scrollX - g_DocLineStepX) : 0; }
int DocScrollLineRight(Frame* f) { return f ? ScrollToX(f, f->scrollX + g_DocLineStepX) : 0; }
int DocScrollPageUp(Frame* f) { return f ? ScrollToY(f, f->scrollY - f->contentHeight) : 0; }
int DocScrollPageDown(Frame* f) { return f ? ScrollToY(f, f->scrollY + f->contentHeight) : 0; }
int DocScrollToTop(Frame* f) { return f ? ScrollToY(f, 0) : 0; }
int DocScrollToEnd(Frame* f) { return f ? ScrollToY(f, f->documentHeight - f->contentHeight) : 0; }
