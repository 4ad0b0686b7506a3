// Rectangle fills, boxes, borders, pointer images and the small driver
// helpers of the drawing layer.
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_driver.h"
#include "gfx_internal.h"

namespace {

// Draws rectangles, boxes, borders and pointer images by cutting each shape into rectangles and
// sending one DriverRequest for each clipped piece. Apart from the printer's box order, boxes and
// borders are made of GfxFillRectMix calls, which choose between print band, memory bitmap and
// screen. Band pieces go through GfxBandBlit, screen pieces through the driver wrappers with the
// mouse pointer hidden meanwhile. Rectangles have bottom below top and leave out their right and
// top edges, so left 5 with right 5 is empty.
bool Empty(const Rect& r) { return r.left >= r.right || r.bottom >= r.top; }

void ClearRequest(DriverRequest& q) {
    memset(&q, 0, sizeof q);
    // Has to follow the zero fill: a null source and DRV_NO_BITMAP are different values.
    q.source = DRV_NO_BITMAP;
}

}  // namespace

Region* GfxScreenClip(PresSpace* ps, Region** made) {
    *made = nullptr;
    if (!ps->visible) return nullptr;
    // This region belongs to the presentation space, so *made stays null; callers free only what
    // *made holds.
    if (!ps->clip) return ps->visible;
    *made = GfxEffectiveClipRegion(ps);
    return *made;
}

// Resolves the colour once, then takes one of three paths by the kind of device context. A missing
// or empty rectangle answers 0 before the mix is looked at, while MIX_LEAVEALONE on a good one
// answers 1 with nothing drawn. Only the screen path shifts the coordinates by the context's
// bounds.
int GfxFillRectMix(PresSpace* ps, const Rect* rp, int32_t colour, uint32_t mix) {
    if (!ps || !rp || Empty(*rp) || !ps->dc) return 0;
    if (mix == MIX_LEAVEALONE) return 1;
    Rect r = *rp;
    DeviceContext* dc = ps->dc;
    DriverRequest q;
    ClearRequest(q);
    q.fg_colour = GfxResolveColor(ps, colour, 0);
    q.fg_mix = (int32_t)mix;

    if (GfxIsBandDc(dc)) {
        BitmapRec* bm = ps->bitmap;
        if (bm && (r.left >= bm->info.width || r.bottom >= bm->info.height)) return 0;
        if (r.right <= 0 || r.top <= 0) return 0;
        if (r.left < 0) r.left = 0;
        if (r.bottom < 0) r.bottom = 0;
        Region* made = nullptr;
        Region* clip = ps->clip;
        if (!clip) {
            // Without a clip region the whole band serves as one, moved to origin 0, 0 because
            // band rectangles are not shifted. Bounds from 100 to 740 give a width of 640.
            Rect area = {0, 0, dc->bounds.right - dc->bounds.left,
                         dc->bounds.top - dc->bounds.bottom};
            clip = made = GfxNewRegion(1, &area, 0);
            if (!clip) return 0;
        }
        PrintJob* job = GfxBandJob(ps);
        int ok = GfxForEachRect(clip, &r, [&](const Rect& c) {
            DriverRequest b = q;
            b.target_x = c.left;
            b.target_y = c.bottom;
            b.width = c.right - c.left;
            b.height = c.top - c.bottom;
            if (bm) {
                // Only the left and bottom were cut above, so the far ends are trimmed here: a
                // piece from 600 to 700 on a bitmap 640 wide becomes 40 wide.
                b.width = GfxMin(b.width, bm->info.width - c.left);
                b.height = GfxMin(b.height, bm->info.height - c.bottom);
            }
            b.pattern_colour = b.fg_colour;
            b.bg_colour = 0;
            // F0h copies the pattern, which is why the fill colour travels as pattern_colour;
            // GfxBandBlit changes the operation for the xor and invert mixes.
            b.rop = 0xF0;
            b.target = bm;
            GfxBandBlit(job, &b);
        });
        if (made) GfxFreeRegion(&made, 0);
        return ok;
    }

    if (GfxIsMemoryDc(dc)) {
        // Plain memory bitmap: the request is built for the selected bitmap;
        // the bitmap transfer has nothing to move between two bitmaps.
        BitmapRec* bm = ps->bitmap;
        if (!bm || r.left >= bm->info.width || r.bottom >= bm->info.height || r.right <= 0 ||
            r.top <= 0)
            return 0;
        if (r.left < 0) r.left = 0;
        if (r.bottom < 0) r.bottom = 0;
        q.target_x = r.left;
        q.target_y = r.bottom;
        q.width = GfxMin(r.right, bm->info.width) - r.left;
        q.height = GfxMin(r.top, bm->info.height) - r.bottom;
        q.bg_colour = 0;
        q.rop = 0xF0;
        q.target = bm;
        DispTransferBitmap(&q);
        return 1;
    }

    // The screen.
    if (!ps->visible) return 0;
    // The regions and the driver work in screen coordinates: with bounds.left at 100, a left edge
    // of 5 becomes 105.
    r.left += dc->bounds.left;
    r.right += dc->bounds.left;
    r.bottom += dc->bounds.bottom;
    r.top += dc->bounds.bottom;
    Region* made;
    Region* clip = GfxScreenClip(ps, &made);
    if (!clip) return 0;
    // Needs the shifted rectangle. A pointer left on the screen would later put its saved
    // background back over the new fill.
    int hidden = GfxHidePointer(&r);
    int ok = GfxForEachRect(clip, &r, [&](const Rect& c) {
        q.target_x = c.left;
        q.target_y = c.bottom;
        q.width = c.right - c.left;
        q.height = c.top - c.bottom;
        DispFillRect(&q);
    });
    GfxShowPointer(hidden);
    if (made) GfxFreeRegion(&made, 0);
    return ok;
}

int GfxFillRect(PresSpace* ps, const Rect* r, int32_t colour) {
    return GfxFillRectMix(ps, r, colour, MIX_OVERPAINT);
}

// In a print band GfxBandBlit sets its own all-ones pattern for this mix, whatever colour is
// passed.
int GfxInvertRect(PresSpace* ps, const Rect* r) {
    return GfxFillRectMix(ps, r, CLR_WHITE, MIX_INVERT);
}

int GfxDrawBox(PresSpace* ps, uint32_t control, const Point* p, int32_t rx, int32_t ry) {
    if (!ps || !p) return 0;
    if (rx != 0 || ry != 0) return 0;
    if (GfxIsPrinterDc(ps->dc)) {
        // A printer gets the box as one order of nine words, 18 bytes, instead of fills. Only the
        // low 16 bits of each coordinate are kept.
        uint16_t d[9] = {0};
        d[0] = control == 3 ? 0x60 : control == 2 ? 0x20 : control == 1 ? 0x40 : 0;
        d[1] = (uint16_t)p->x;
        d[3] = (uint16_t)p->y;
        return GfxRecordOrder(ps->dc->journal, 128, 18, d) ? 1 : 0;
    }
    // The larger coordinate is the sum less the smaller: position 10 and p 4 give x0 = 4 and x1 =
    // 10. Both corners belong to the box, hence the + 1 on its right and top.
    int32_t x0 = GfxMin(ps->position.x, p->x), x1 = ps->position.x + p->x - x0;
    int32_t y0 = GfxMin(ps->position.y, p->y), y1 = ps->position.y + p->y - y0;
    Rect box = {x0, y0, x1 + 1, y1 + 1};
    if (control & BOX_FILL)
        GfxFillRectMix(ps, &box, ps->area.colour, GfxDefaultMix(ps, ps->area.mix));
    if (control & BOX_OUTLINE) {
        int32_t c = ps->line.colour;
        uint32_t mix = GfxDefaultMix(ps, ps->line.mix);
        // The upright edges stop short of the rows the level ones cover, so no pixel is drawn
        // twice, which would cancel out under xor. A box at most 2 pixels wide or high has no
        // interior and is filled whole.
        if (x1 - x0 > 1 && y1 - y0 > 1) {
            Rect e[4] = {{x0, y0, x1 + 1, y0 + 1},
                         {x0, y1, x1 + 1, y1 + 1},
                         {x0, y0 + 1, x0 + 1, y1},
                         {x1, y0 + 1, x1 + 1, y1}};
            for (const Rect& s : e) GfxFillRectMix(ps, &s, c, mix);
        } else {
            GfxFillRectMix(ps, &box, c, mix);
        }
    }
    return 1;
}

namespace {

// Draws the frame as four strips that do not overlap, so xor and invert touch each pixel once.
// When the strips would leave no interior, the whole rectangle is filled with c: a width of 10
// with wx 3 leaves 4, with wx 5 nothing. The interior is overpainted whatever mix the frame has.
void PlainBorder(PresSpace* ps, const Rect& r, int32_t wx, int32_t wy, int32_t c, int32_t d,
                 bool fill, uint32_t mix) {
    if (r.left + wx < r.right - wx && r.bottom + wy < r.top - wy) {
        Rect s[4] = {{r.left, r.bottom, r.right, r.bottom + wy},
                     {r.left, r.bottom + wy, r.left + wx, r.top - wy},
                     {r.right - wx, r.bottom + wy, r.right, r.top - wy},
                     {r.left, r.top - wy, r.right, r.top}};
        for (const Rect& x : s) GfxFillRectMix(ps, &x, c, mix);
        if (fill) {
            Rect in = {r.left + wx, r.bottom + wy, r.right - wx, r.top - wy};
            GfxFillRectMix(ps, &in, d, MIX_OVERPAINT);
        }
    } else {
        GfxFillRectMix(ps, &r, c, mix);
    }
}

void Fill(PresSpace* ps, int32_t l, int32_t b, int32_t r, int32_t t, int32_t c) {
    Rect x = {l, b, r, t};
    GfxFillRectMix(ps, &x, c, MIX_OVERPAINT);
}

}  // namespace

// The styles are tested in order and the first match returns: dialog, bevel, outline, then the
// plain frame. BDR_CHAR_COLOURS replaces c and d before that, and BDR_UNITS scales the widths for
// the styles after dialog.
int GfxDrawBorder(PresSpace* ps, const Rect* rp, int32_t wx, int32_t wy, int32_t c, int32_t d,
                  uint32_t flags) {
    if (!ps || !rp) return 1;
    const Rect r = *rp;
    if (flags & BDR_CHAR_COLOURS) {
        c = ps->chars.colour;
        d = ps->chars.back_colour;
    }
    bool fill = (flags & BDR_FILL) != 0;
    auto sv = g_gfx_links.sys_value;
    if (flags & BDR_DIALOG) {
        int32_t tx = sv(26), ty = sv(27);
        PlainBorder(ps, r, tx, ty, -19, d, false, MIX_OVERPAINT);
        Rect in = {r.left + tx, r.bottom + ty, r.right - tx, r.top - ty};
        // The inner band is only what system values 28 and 29 leave once the outer frame has taken
        // its share.
        PlainBorder(ps, in, sv(28) - tx, sv(29) - ty, (flags & BDR_XOR) ? -22 : -23, d, fill,
                    MIX_OVERPAINT);
        return 1;
    }
    if (flags & BDR_UNITS) {
        wx *= sv(26);
        wy *= sv(27);
    }
    if (flags & (BDR_BEVEL_RAISED | BDR_BEVEL_SUNKEN)) {
        int32_t light = -41, dark = -39;
        // With both bevel bits set, raised wins.
        if (!(flags & BDR_BEVEL_RAISED)) {
            light = -39;
            dark = -41;
        }
        Fill(ps, r.left, r.bottom, r.left + wx, r.top - wy, light);
        Fill(ps, r.right - wx, r.bottom + wy, r.right, r.top, dark);
        for (int32_t i = 0; i < wy; i++) {
            // Cuts the corners on a slant, m being i * wx / wy rounded. With wx and wy 2, the
            // bottom row starts at the left edge and the next one pixel further in, leaving that
            // pixel of the light strip visible. The strips must therefore be drawn first. A wy of
            // 0 skips the loop and its division.
            int32_t m = (i * wx + wy / 2) / wy;
            Fill(ps, r.left + m, r.bottom + i, r.right, r.bottom + i + 1, dark);
            Fill(ps, r.left, r.top - i - 1, r.right - m, r.top - i, light);
        }
        if (fill) Fill(ps, r.left + wx, r.bottom + wy, r.right - wx, r.top - wy, d);
        return 1;
    }
    if (flags & (BDR_OUTLINE_RAISED | BDR_OUTLINE_SUNKEN)) {
        int32_t a = -39, b = -41;
        if (!(flags & BDR_OUTLINE_RAISED)) {
            a = -41;
            b = -39;
        }
        if (!(flags & BDR_CHAR_COLOURS)) a = c;
        if (fill) GfxFillRectMix(ps, &r, d, MIX_OVERPAINT);
        // Two frames, each smaller than r by wx and wy, are set off diagonally. In a 20 x 20
        // square with widths of 1, the first spans (1, 0) to (20, 19) and the second (0, 1) to
        // (19, 20). The second is drawn later and so covers the crossings.
        Rect inner = {r.left + wx, r.bottom, r.right, r.top - wy};
        PlainBorder(ps, inner, wx, wy, b, d, false, MIX_OVERPAINT);
        Rect moved = {inner.left - wx, inner.bottom + wy, inner.right - wx, inner.top + wy};
        PlainBorder(ps, moved, wx, wy, a, d, false, MIX_OVERPAINT);
        return 1;
    }
    uint32_t mix = (flags & BDR_XOR) ? MIX_XOR : (flags & BDR_INVERT) ? MIX_INVERT : MIX_OVERPAINT;
    PlainBorder(ps, r, wx, wy, c, d, fill, mix);
    return 1;
}

int GfxDrawPointer(PresSpace* ps, int32_t x, int32_t y, BitmapRec* bm, uint32_t) {
    if (!ps || !bm || !ps->dc || !ps->visible) return 0;
    DeviceContext* dc = ps->dc;
    Rect t = {x + dc->bounds.left, y + dc->bounds.bottom, 0, 0};
    t.right = t.left + bm->info.width;
    // Only half the bitmap's height counts on the screen: a 32 x 64 bitmap covers 32 x 32 pixels.
    t.top = t.bottom + bm->info.height / 2;
    DriverRequest q;
    ClearRequest(q);
    q.source = bm;
    q.fg_colour = GfxResolveColor(ps, ps->image.colour, 0);
    q.bg_colour = GfxResolveColor(ps, ps->image.back_colour, 1);
    q.fg_mix = (int32_t)GfxDefaultMix(ps, ps->image.mix);
    q.bg_mix = (int32_t)GfxDefaultBackMix(ps, ps->image.back_mix);
    Region* made;
    Region* clip = GfxScreenClip(ps, &made);
    if (!clip) return 0;
    int hidden = GfxHidePointer(&t);
    int ok = GfxForEachRect(clip, &t, [&](const Rect& c) {
        // The source start follows the clipping: an image placed at 100 whose piece begins at 108
        // is read from column 8.
        q.source_x = c.left - t.left;
        q.source_y = c.bottom - t.bottom;
        q.target_x = c.left;
        q.target_y = c.bottom;
        q.width = c.right - c.left;
        q.height = c.top - c.bottom;
        DispDrawPointerImage(&q);
    });
    GfxShowPointer(hidden);
    if (made) GfxFreeRegion(&made, 0);
    return ok;
}

int GfxBandBlit(PrintJob* job, DriverRequest* r) {
    PresSpace* jps = g_gfx_links.job_pres_space(job);
    uint32_t fg = r->fg_colour, bg = r->bg_colour, pat = r->pattern_colour, rop = r->rop;
    auto rgb = [&](uint32_t v) {
        // A value with a nonzero top byte passes unchanged. Others are looked up and get FFh on
        // top, so even black is marked as converted.
        if (v >> 24) return v;
        return (uint32_t)GfxQueryRGBColor(jps, 0, (int32_t)v) | 0xFF000000u;
    };
    r->fg_colour = rgb(fg);
    r->bg_colour = rgb(bg);
    r->pattern_colour = rgb(pat);
    // The mixes become raster operation 5Ah, target xor pattern. Inverting uses an all-ones
    // pattern, since xor with ones flips each bit.
    if ((r->rop & 0xFF) == 0xF0 && r->fg_mix == MIX_XOR) {
        r->rop = (r->rop & ~0xFFu) | 0x5A;
        r->pattern_colour = r->fg_colour;
    } else if ((r->rop & 0xFF) == 0xF0 && r->fg_mix == MIX_INVERT) {
        r->rop = (r->rop & ~0xFFu) | 0x5A;
        r->pattern_colour = 0xFFFFFFFFu;
    }
    g_gfx_links.mem_blt(r);
    // The caller gets its request back with the colours and operation it passed in.
    r->fg_colour = fg;
    r->bg_colour = bg;
    r->pattern_colour = pat;
    r->rop = rop;
    return 1;
}

int DispTransferBitmap(DriverRequest* r) {
    // "No bitmap" (-1) as the source with no target names nothing to draw;
    // it is never handed to the driver as a bitmap.
    if (r->source == DRV_NO_BITMAP && !r->target) return 1;
    bool has_source = r->source != nullptr;
    bool has_target = r->target != nullptr;
    // Exactly one of the two bitmaps may be set; both or neither answers 1 without calling the
    // driver.
    if (has_source == has_target) return 1;
    if (has_source) return DispPutBitmap(r);
    BitmapRec* saved = r->source;
    // The read entry takes the bitmap it writes from the source field, so the target stands in
    // there for the call.
    r->source = r->target;
    int rc = DispGetBitmap(r);
    r->source = saved;
    return rc;
}

int DispSetPointerShape(BitmapRec*) { return 0; }

// The old image has to go first, so that its saved background is put back before the new place is
// saved. The answer is 0 even if the driver refuses either step.
int DispMovePointer(DriverRequest* r) {
    DispRemovePointer(r);
    DispDrawPointer(r);
    return 0;
}
