// Hit testing and visibility of elements, the keyboard focus of a frame's
// controls.
#include "br_frame.h"
#include "doc_element.h"
#include "doc_page.h"
#include "vu_focus.h"
#include "vu_window.h"

LayoutElement* DocElementAtPoint(int32_t x, int32_t y, Frame* f) {
    if (!f || !BrPointInView(x, y, f)) return nullptr;
    // Starting at the first line that reaches the scroll position spares the walk all elements
    // above the view.
    const LineRecord* line = f->lines;
    while (line && line->y + line->height < f->scrollY) line = line->next;
    if (!line || !line->first) return nullptr;
    const int32_t docX = x - f->marginWidth + f->scrollX, docY = BrWindowToDocY(y, f);
    // The walk is not bounded by the line; it follows the element chain until a hit or its end.
    for (LayoutElement* e = line->first; e; e = e->next) {
        const uint8_t k = LeKind(e);
        // A table or cell never answers the hit itself, so the search goes on to later elements.
        if (k == LEK_TABLE || k == LEK_CELL) continue;
        // Left and bottom edges count, right and top do not: y 100 with height 20 takes docY 101
        // to 120, so stacked elements never share a row.
        if (e->x <= docX && docX < e->x + e->width && e->y < docY && docY <= e->y + e->height)
            return e;
    }
    return nullptr;
}

bool DocElementVisible(const LayoutElement* e, const Frame* f) {
    if (!e || !f) return false;
    // Touching edges do not count: an element at y 80, height 20, is hidden at scrollY 100.
    return e->y + e->height > f->scrollY && e->y < f->scrollY + f->contentHeight &&
           e->x + e->width > f->scrollX && e->x < f->scrollX + f->contentWidth;
}

void DocFocusWindow(Frame* f) {
    if (!f || !f->focusedElement || !f->pageWindow) return;
    if (LeKind(f->focusedElement) == LEK_CONTROL) {
        const ControlElement* c = (const ControlElement*)f->focusedElement;
        // Without a window of that id the focus stays where it was.
        if (VuHandle w = VuWindowFromId(f->pageWindow, (uint32_t)c->windowId))
            VuSetFocus(VU_HWND_DESKTOP, w);
        return;
    }
    VuSetFocus(VU_HWND_DESKTOP, f->pageWindow);
}
