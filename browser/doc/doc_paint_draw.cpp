// The drawing helpers of painting: the page's colour entries, bevels,
// outlines, inverted frames and bitmaps drawn through the memory
// presentation space.
#include "br_frame.h"
#include "doc_layout.h"
#include "doc_paint.h"
#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_draw.h"

// The colour last loaded into the scratch entry of a paint's presentation
// space. Every space has a table of its own, so the cache holds only from
// the default colours of a paint to its end; outside a paint (the frame
// border) the entry is always loaded.
static PresSpace* s_scratchSpace;
// Means something only while s_scratchLoaded is true.
static int32_t s_scratchRgb;
static bool s_scratchLoaded;

// With no space remembered, LayoutScratchColour loads the entry on every call and caches nothing
// until LayoutSetDefaultColors names a space again.
void LayoutForgetScratchColour(void) {
    s_scratchSpace = nullptr;
    s_scratchLoaded = false;
}

// The entry holds one colour at a time, so a caller must finish drawing with it before asking for
// another. The entry number comes back even if the load failed.
int32_t LayoutScratchColour(PresSpace* ps, int32_t rgb) {
    if (s_scratchLoaded && s_scratchSpace == ps && s_scratchRgb == rgb) return PAINT_SCRATCH_COLOUR;
    const bool loaded =
        GfxCreateColorTable(ps, 4, CT_FORMAT_VALUES, PAINT_SCRATCH_COLOUR, 1, &rgb) != 0;
    // A failed load is not remembered, so the next request tries again. A load into any other
    // space also clears the flag, which makes the paint's own space load once more.
    s_scratchLoaded = loaded && s_scratchSpace == ps;
    s_scratchRgb = rgb;
    return PAINT_SCRATCH_COLOUR;
}

int LayoutSetDefaultColors(PresSpace* ps, Frame* f) {
    LayoutForgetScratchColour();
    if (!ps || !f) return 0;
    // The order must match the consecutive entries from PAINT_TEXT_COLOUR on: text, link,
    // background.
    const int32_t colours[3] = {(int32_t)f->textColour, (int32_t)f->linkColour,
                                (int32_t)f->backgroundColour};
    if (!GfxCreateColorTable(ps, 4, CT_FORMAT_VALUES, PAINT_TEXT_COLOUR, 3, colours)) return 0;
    // Caching starts only after the table is loaded. The loaded flag is still false here, so the
    // first scratch request of a paint always loads.
    s_scratchSpace = ps;
    return 1;
}

void LayoutFill(PresSpace* ps, const Rect* rect, int32_t colour) {
    if (!ps || !rect) return;
    if (!LayoutPrinting()) {
        GfxFillRect(ps, rect, colour);
        return;
    }
    // An empty rectangle must leave before the corner is computed: with left and right both 10,
    // the far corner would be 9 and the box would run backwards instead of vanishing.
    if (rect->right <= rect->left || rect->top <= rect->bottom) return;
    // A box takes both its corners.
    const Point from = {rect->left, rect->bottom}, to = {rect->right - 1, rect->top - 1};
    GfxSetColor(ps, colour);
    GfxMoveTo(ps, &from);
    GfxDrawBox(ps, BOX_FILL, &to, 0, 0);
}

static void fill(PresSpace* ps, int32_t l, int32_t b, int32_t r, int32_t t, int32_t colour) {
    const Rect rc = {l, b, r, t};
    LayoutFill(ps, &rc, colour);
}

// One ring: top and left in one colour, bottom and right in the other.
static void ring(PresSpace* ps, const Rect& r, int32_t topLeft, int32_t bottomRight) {
    // The strips overlap at the corners and the later ones win. The topLeft colour therefore keeps
    // only the top-left corner pixel; the other three corners end in bottomRight.
    fill(ps, r.left, r.top - 1, r.right, r.top, topLeft);
    fill(ps, r.left, r.bottom, r.left + 1, r.top, topLeft);
    fill(ps, r.left, r.bottom, r.right, r.bottom + 1, bottomRight);
    fill(ps, r.right - 1, r.bottom, r.right, r.top, bottomRight);
}

// Style 0 puts the light colour at the top and left, 1 swaps the two, 2 draws all sides in the
// text colour and 3 in the given RGB value. The colour argument is ignored for the other styles.
void LayoutDrawBevel(PresSpace* ps, const Rect* rect, int32_t style, Frame* f, int32_t width,
                     int32_t colour) {
    if (!ps || !rect) return;
    int32_t light = g_PageView.bevelLight, dark = g_PageView.bevelDark;
    // On a white page the white edge would vanish: it turns grey.
    if (!LayoutPrinting() && f && (f->backgroundColour & 0xFFFFFF) == 0xFFFFFF) dark = 15;
    int32_t topLeft = light, bottomRight = dark;
    if (style == 1) {
        topLeft = dark;
        bottomRight = light;
    } else if (style == 2) {
        // Without a frame there is no page colour to refer to, so the default foreground is taken.
        topLeft = bottomRight = f ? (int32_t)PAINT_TEXT_COLOUR : (int32_t)CLR_DEFAULT_FG;
    } else if (style == 3) {
        topLeft = bottomRight = LayoutScratchColour(ps, colour);
    }
    if (width < 1) width = 1;
    Rect r = *rect;
    // Rings go inward and stop when no area is left: a 6 by 6 rectangle with width 5 gets three
    // rings, of sizes 6, 4 and 2.
    for (int32_t i = 0; i < width && r.right > r.left && r.top > r.bottom; i++) {
        ring(ps, r, topLeft, bottomRight);
        r.left++;
        r.bottom++;
        r.right--;
        r.top--;
    }
}

// The colour goes to LayoutFill as it is, so it must be a colour-table entry; an RGB value has to
// pass through LayoutScratchColour first.
void LayoutDrawOutline(PresSpace* ps, const Rect* rect, int32_t colour) {
    if (!ps || !rect) return;
    ring(ps, *rect, colour, colour);
}

// The second ring lies one pixel outside the rectangle: edges 10 and 20 also touch pixels out to 9
// and 21, which a repaint has to include.
void LayoutDrawOutline2(PresSpace* ps, const Rect* rect, int32_t colour) {
    if (!rect) return;
    LayoutDrawOutline(ps, rect, colour);
    const Rect wider = {rect->left - 1, rect->bottom - 1, rect->right + 1, rect->top + 1};
    LayoutDrawOutline(ps, &wider, colour);
}

void LayoutInvertFrame(PresSpace* ps, const Rect* r, bool left, bool right) {
    // The sides stand between the top and bottom strips, so that no corner
    // is inverted twice.
    const Rect strips[4] = {
        {r->left, r->top - 2, r->right, r->top},
        {r->left, r->bottom, r->right, r->bottom + 2},
        {r->left, r->bottom + 2, r->left + 2, r->top - 2},
        {r->right - 2, r->bottom + 2, r->right, r->top - 2},
    };
    for (int i = 0; i < 4; i++) {
        if ((i == 2 && !left) || (i == 3 && !right)) continue;
        const Rect& s = strips[i];
        // At a height of four pixels the top and bottom strips meet, so the side strips come out
        // empty and are skipped.
        if (s.right > s.left && s.top > s.bottom) GfxInvertRect(ps, &s);
    }
}

// Copies without scaling, with the lower-left corner of the source part at the given point. A null
// source means the whole bitmap, a null clip no clipping.
void LayoutDrawBitmap(PresSpace* ps, BitmapRec* bitmap, const Rect* source, const Rect* clip,
                      const Point* at) {
    PresSpace* memory = g_PageView.memoryPs;
    if (!ps || !bitmap || !at || !memory) return;
    BmpInfoHeader info = {};
    info.length = sizeof info;
    if (!GfxQueryBitmapInfoHeader(bitmap, &info)) return;
    Rect s = source ? *source : Rect{0, 0, info.width, info.height};
    Rect t = {at->x, at->y, at->x + s.right - s.left, at->y + s.top - s.bottom};
    if (clip) {
        // What is cut from the target's left and bottom is cut from the
        // source's too.
        if (clip->left > t.left) {
            // With the target at 100 and the clip starting at 110, the source starts 10 pixels
            // further in; otherwise the picture would shift instead of being cut.
            s.left += clip->left - t.left;
            t.left = clip->left;
        }
        if (clip->bottom > t.bottom) {
            s.bottom += clip->bottom - t.bottom;
            t.bottom = clip->bottom;
        }
        // Cuts at the right and top leave the source alone, because the transfer gets only the
        // source's lower-left corner and takes the size from the target.
        if (clip->right < t.right) t.right = clip->right;
        if (clip->top < t.top) t.top = clip->top;
    }
    if (t.right <= t.left || t.top <= t.bottom) return;
    BitmapRec* previous = GfxSelectBitmap(memory, bitmap);
    const Point points[3] = {{t.left, t.bottom}, {t.right, t.top}, {s.left, s.bottom}};
    GfxBitBlt(ps, memory, 3, points, 204, 2);
    // The memory space is shared by all bitmap drawing here, so the bitmap selected before is put
    // back after each transfer.
    GfxSelectBitmap(memory, previous);
}

void LayoutStretchBitmap(PresSpace* ps, BitmapRec* bitmap, const Rect* target, const Rect* clip) {
    PresSpace* memory = g_PageView.memoryPs;
    if (!ps || !bitmap || !target || !memory) return;
    BmpInfoHeader info = {};
    info.length = sizeof info;
    if (!GfxQueryBitmapInfoHeader(bitmap, &info) || info.width <= 0 || info.height <= 0) return;
    const int32_t tw = target->right - target->left, th = target->top - target->bottom;
    // Both spans are divisors in the proportion below, so they must be positive.
    if (tw <= 0 || th <= 0) return;
    Rect t = *target;
    Rect s = {0, 0, info.width, info.height};
    if (clip) {
        // The source shrinks with the target, in proportion.
        if (clip->left > t.left) t.left = clip->left;
        if (clip->bottom > t.bottom) t.bottom = clip->bottom;
        if (clip->right < t.right) t.right = clip->right;
        if (clip->top < t.top) t.top = clip->top;
        if (t.right <= t.left || t.top <= t.bottom) return;
        const auto at = [](int32_t offset, int32_t size, int32_t span) {
            // The product is formed in 64 bits because offset times size can exceed 32; the
            // quotient rounds down.
            return (int32_t)((int64_t)offset * size / span);
        };
        // Offsets are measured against the unclipped target. For a bitmap 100 wide on a target 300
        // wide, a clip from 150 to 300 takes source columns 50 to 100.
        s.left = at(t.left - target->left, info.width, tw);
        s.right = at(t.right - target->left, info.width, tw);
        s.bottom = at(t.bottom - target->bottom, info.height, th);
        s.top = at(t.top - target->bottom, info.height, th);
        // A narrow clip on an enlarged picture can round to nothing: offsets 30 and 31 of that
        // same target both give column 10, so the source is widened to one column, 10 to 11.
        if (s.right <= s.left) s.right = s.left + 1;
        if (s.top <= s.bottom) s.top = s.bottom + 1;
    }
    BitmapRec* previous = GfxSelectBitmap(memory, bitmap);
    // The fourth point gives the source its own size, which lets the transfer stretch it.
    const Point points[4] = {
        {t.left, t.bottom}, {t.right, t.top}, {s.left, s.bottom}, {s.right, s.top}};
    GfxBitBlt(ps, memory, 4, points, 204, 2);
    GfxSelectBitmap(memory, previous);
}

Rect LayoutBoxRect(const LayoutElement* e, const Frame* f, int32_t width, int32_t height) {
    Rect r;
    // With x 30, a margin of 8 and a scroll position of 20, the left edge is 18.
    r.left = e->x + f->marginWidth - f->scrollX;
    r.right = r.left + width;
    // Document y grows downward, so y + height is the lower edge; the top is then reached by
    // adding the height in window direction.
    r.bottom = BrDocToWindowY(e->y + height, f);
    r.top = r.bottom + height;
    return r;
}

// A missing element or frame gives an all-zero rectangle. The sizes are the element's own fields;
// a caller with other sizes uses LayoutBoxRect, which does no null check.
Rect LayoutElementRect(const LayoutElement* e, const Frame* f) {
    if (!e || !f) return Rect{};
    return LayoutBoxRect(e, f, e->width, e->height);
}
