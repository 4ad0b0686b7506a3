// The animation tick of a frame (timer 109, every 100 ms): animated images
// step to the picture their delays give, blinking text is shown and hidden
// by repainting its rectangles.
#include "br_frame.h"
#include "doc_image.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "doc_paint.h"
#include "gfx_region.h"
#include "vu_paint.h"
#include "vu_window.h"

namespace {

constexpr uint32_t kBlinkCycle = 18;
constexpr int kRegionRects = 20;

// The picture an animation shows at tick t: the delays added up in order
// until they pass t modulo the cycle.
int32_t pictureAt(const ImageFrame* frames, uint32_t t, uint32_t cycle) {
    const uint32_t at = t % cycle;
    uint32_t sum = 0;
    int32_t index = 0;
    for (const ImageFrame* p = frames; p; p = p->next, index++) {
        sum += p->delay > 0 ? (uint32_t)p->delay : 0;
        if (sum > at) return index;
    }
    return index - 1;
}

void stepImage(Frame* f, ImageElement* e, PresSpace** ps) {
    ImageRef* image = e->image;
    if (!image || !image->loopCount || !e->frames || !e->frames->next) return;
    const uint32_t cycle = image->totalDelay > 0 ? (uint32_t)image->totalDelay : 0;
    if (!cycle) return;
    const uint32_t t = f->animationTick;
    if (image->loopCount != IMG_LOOP_FOREVER && t / cycle >= (uint32_t)image->loopCount) {
        // Played out: it stays on the picture shown last.
        image->loopCount = 0;
        return;
    }
    const int32_t current = pictureAt(e->frames, t, cycle);
    if (current == e->currentFrame) return;
    e->currentFrame = current;
    if (!DocElementVisible(e, f)) return;
    if (!*ps) {
        *ps = VuGetPresSpace(f->pageWindow);
        if (!*ps || !LayoutSetDefaultColors(*ps, f)) return;
    }
    // The painter draws the focus frame of a focused image too.
    const Rect r = LayoutElementRect(e, f);
    LayoutPaintImage(*ps, e, &r, f);
}

void invalidate(Frame* f, Rect* rects, int* count) {
    if (!*count) return;
    if (Region* r = GfxNewRegion((uint32_t)*count, rects, 0)) {
        VuInvalidateRegion(f->pageWindow, r, 0);
        GfxFreeRegion(&r, 0);
    }
    *count = 0;
}

// Rectangles of the visible blinking runs, side by side on one line joined,
// invalidated twenty at a time.
void blinkText(Frame* f, uint32_t phase) {
    Rect rects[kRegionRects];
    int count = 0;
    for (AnimationNode* n = f->animations; n; n = n->next) {
        LayoutElement* e = n->element;
        if (!e || !LeIsText(e)) continue;
        if (phase != 0 && phase != 10) continue;
        if (!(((TextElement*)e)->bits & TEXT_BLINK_MASK) || !DocElementVisible(e, f)) continue;
        const Rect r = LayoutElementRect(e, f);
        if (count) {
            Rect& last = rects[count - 1];
            if (last.bottom == r.bottom && last.top == r.top &&
                (last.right == r.left || r.right == last.left)) {
                if (r.left < last.left) last.left = r.left;
                if (r.right > last.right) last.right = r.right;
                continue;
            }
        }
        if (count == kRegionRects) invalidate(f, rects, &count);
        rects[count++] = r;
    }
    invalidate(f, rects, &count);
}

}  // namespace

void DocAnimateFrame(Frame* f) {
    if (!f) return;
    f->animationTick++;
    PresSpace* ps = nullptr;
    bool text = false;
    for (AnimationNode* n = f->animations; n; n = n->next)
        if (n->element && LeKind(n->element) == LEK_IMAGE)
            stepImage(f, (ImageElement*)n->element, &ps);
        else
            text = true;
    if (ps) VuReleasePresSpace(ps);
    if (text) blinkText(f, f->animationTick % kBlinkCycle);
}
