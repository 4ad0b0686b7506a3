// Hit testing and visibility of elements, the keyboard focus of a frame's
// controls, and the animation tick.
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

void DocAnimateFrame(Frame* f) {
    // Animated images and blinking text come with the document engine.
    if (f) f->animationTick++;
}
