// Hit testing and visibility of elements, the keyboard focus of a frame's
// controls.
#include "doc_element.h"
#include "br_frame.h"
#include "doc_page.h"
#include "vu_focus.h"

LayoutElement* DocElementAtPoint(int32_t, int32_t, Frame*) {
    // The interim document has no elements a pointer can hit.
    return nullptr;
}

void DocFocusWindow(Frame* f) {
    // A focused form control would get the focus in its own window.
    if (f && f->focusedElement) VuSetFocus(VU_HWND_DESKTOP, f->pageWindow);
}

bool DocElementVisible(const LayoutElement* e, const Frame* f) {
    if (!e || !f) return false;
    // Document y runs downward from the top; the view starts at the scroll
    // position.
    const int64_t top = e->y, bottom = (int64_t)e->y + e->height;
    const int64_t left = e->x, right = (int64_t)e->x + e->width;
    return bottom >= f->scrollY && top <= (int64_t)f->scrollY + f->contentHeight &&
           right >= f->scrollX && left <= (int64_t)f->scrollX + f->contentWidth;
}
