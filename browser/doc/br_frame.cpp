// The frame tree in preorder, and the page coordinates of a frame: windows
// have y upward, documents y downward from the top.
#include "br_frame.h"

#include <string.h>

Frame* g_TopFrame;
Frame* g_FocusedFrame;

Frame* BrNextFrame(Frame* f) {
    if (!f) return nullptr;
    if (f->firstChild) return f->firstChild;
    for (; f; f = f->parent)
        if (f->nextSibling) return f->nextSibling;
    return nullptr;
}

Frame* BrFindFrameByName(const char* name) {
    if (!name) return nullptr;
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f))
        if (f->name && f->name[0] && !strcmp(f->name, name)) return f;
    return nullptr;
}

int32_t BrWindowToDocY(int32_t y, const Frame* f) {
    return f->scrollY + f->viewHeight - y - f->viewBottom;
}

int32_t BrDocToWindowY(int32_t docY, const Frame* f) {
    return f->viewHeight + f->scrollY + f->viewBottom - docY;
}

LineRecord* BrFindLineAtY(int32_t docY, const Frame* f) {
    for (LineRecord* l = f->lines; l; l = l->next)
        if (l->y + l->height >= docY) return l;
    return f->lines;
}

bool BrPointInView(int32_t x, int32_t y, const Frame* f) {
    // The view's width and height are its right and top edges.
    return f->viewLeft <= x && x <= f->viewWidth && f->viewBottom <= y && y <= f->viewHeight;
}
