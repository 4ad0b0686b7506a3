// The focus cross: a focused image map or image button shows, instead of
// the focus frame, a cross at the point the arrow keys move inside it.
#include "doc_links_internal.h"
#include "doc_links_paint.h"
#include "gfx_colour.h"
#include "gfx_draw.h"

namespace {

enum : int32_t { kHalf = 10, kBarHalf = 2, kCoreHalf = 1 };

void Fill(PresSpace* ps, int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t colour) {
    const Rect r = {left, bottom, right, top};
    GfxFillRect(ps, &r, colour);
}

}  // namespace

bool DocDrawsCross(const LayoutElement* element, const Frame* frame) {
    return element && frame && frame == g_FocusedFrame &&
           element == DocItemLead(frame->focusedElement) && DocShowsCross(element);
}

void DocDrawFocusCross(PresSpace* ps, const LayoutElement* element, const Rect* rect,
                       const Frame* frame) {
    if (!ps || !rect || !DocDrawsCross(element, frame)) return;
    const int32_t x = rect->left + frame->focusInnerX, y = rect->top - frame->focusInnerY;
    // Black bars 4 pixels thick, white 2 pixels down their middle.
    Fill(ps, x - kBarHalf, y - kHalf, x + kBarHalf, y + kHalf, CLR_DEFAULT_FG);
    Fill(ps, x - kHalf, y - kBarHalf, x + kHalf, y + kBarHalf, CLR_DEFAULT_FG);
    Fill(ps, x - kCoreHalf, y - kHalf, x + kCoreHalf, y + kHalf, CLR_DEFAULT_BG);
    Fill(ps, x - kHalf, y - kCoreHalf, x + kHalf, y + kCoreHalf, CLR_DEFAULT_BG);
}
