// Bitmap drawing and block transfers between presentation spaces.
#include <stdlib.h>
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_driver.h"
#include "gfx_internal.h"

// Moves bitmap pixels between memory bitmaps, the screen, print bands and a print journal.
// GfxDrawBitmapMix places a bitmap at its own size, while GfxBitBlt orders and clips the corners
// of a transfer, decides whether it stretches, and picks a path by the kinds of the two device
// contexts. Most paths fill a DriverRequest, cut it up by a clip region and pass the pieces to the
// display driver, the memory blitter or the band. Helpers swap a bitmap's bits pointer for a
// converted block during a call, so each successful Begin needs its End before the bitmap is used
// again.
uint32_t g_gfx_image_counter;
// Backs the single row bitmap that GfxRowBitmap lays out: header, colour table, then pixels. There
// is one such buffer, so a new row bitmap overwrites the previous one.
alignas(4) uint8_t g_gfx_strip_storage[GFX_STRIP_STORAGE];

namespace {

// Clips [a0, a1) to [0, limit), moving the paired interval [b0, b1) by as
// much, so that the two stay the same length.
void ClipPaired(int32_t& a0, int32_t& a1, int32_t& b0, int32_t& b1, int32_t limit) {
    // Both intervals lose the same amount at the same end. With a = [-3, 10), b = [5, 18) and
    // limit 8, a becomes [0, 8) and b becomes [8, 16). An interval wholly outside the limit comes
    // out empty or reversed, which the caller has to test for.
    if (a0 < 0) {
        b0 -= a0;
        a0 = 0;
    }
    if (a1 > limit) {
        b1 -= a1 - limit;
        a1 = limit;
    }
}

bool IsScreenDc(const DeviceContext* dc) { return dc && dc->type == DC_SCREEN; }

// A memory-format bitmap drawn on the screen gets device-form bits for the
// length of one call.
struct TempForm {
    // Null means nothing was swapped, and Convert and End then do nothing; callers can run all
    // three steps whatever the bitmap's kind.
    BitmapRec* bm = nullptr;
    // The bitmap's own bits, kept here while its bits pointer refers to block.
    uint8_t* own = nullptr;
    uint8_t* block = nullptr;

    // 0 when the block cannot be allocated (the bitmap is then unchanged).
    int Begin(BitmapRec* b) {
        if (b->kind != BMK_MEMORY) return 1;
        uint32_t n = GfxScanSize(b->info.width, b->info.height, b->info.bit_count);
        // The buffer for a 4-bit bitmap is twice its packed scan size.
        if (b->info.bit_count == 4) n *= 2;
        block = (uint8_t*)GfxAllocZero(n);
        if (!block) return 0;
        bm = b;
        // The palette is saved before Convert runs, because the conversion may rewrite the colour
        // table; End puts it back.
        GfxSavePalette(b);
        own = b->bits;
        b->bits = block;
        return 1;
    }
    void Convert(int32_t x, int32_t y, int32_t w, int32_t h) {
        if (!bm) return;
        DriverRequest q;
        memset(&q, 0, sizeof q);
        // The request names the bitmap, whose bits pointer is already the new block, and passes
        // the original pixels separately in q.bits. Begin must therefore have run first.
        q.source = bm;
        q.source_bits = bm->info.bit_count;
        q.source_x = x;
        q.source_y = y;
        q.width = w;
        q.height = h;
        q.bits = own;
        DispSetBitmapBits(&q);
    }
    void End() {
        if (!bm) return;
        // The original pointer goes back before the block is freed, so the bitmap is not left
        // pointing at released memory.
        bm->bits = own;
        GfxRestorePalette(bm);
        GfxFree(block);
        bm = nullptr;
    }
};

// A 4-bit memory-format bitmap held one byte a pixel for the length of one
// call, the form the row stretcher and the memory blitter read.
struct ByteForm {
    BitmapRec* bm = nullptr;
    uint8_t* own = nullptr;
    uint8_t* block = nullptr;

    // 0 when the block cannot be allocated (the bitmap is then unchanged).
    int Begin(BitmapRec* b) {
        int32_t w = b->info.width, h = b->info.height;
        // Other kinds and depths, and empty bitmaps, count as success with bm left null, so End
        // has nothing to undo.
        if (b->kind != BMK_MEMORY || b->info.bit_count != 4 || w <= 0 || h <= 0) return 1;
        // The two layouts step differently from row to row: the block uses the device stride,
        // which GfxStretchRow also uses to find a row, and the packed source uses its memory scan
        // size.
        uint32_t stride = GfxDeviceStride(w, 4), scan = GfxScanSize(w, 1, 4);
        block = (uint8_t*)GfxAllocZero(stride * (uint32_t)h);
        if (!block) return 0;
        for (int32_t y = 0; y < h; y++)
            GfxExpandNibbles(block + (size_t)y * stride, b->bits + (size_t)y * scan,
                             ((uint32_t)w + 1) / 2);
        bm = b;
        own = b->bits;
        b->bits = block;
        return 1;
    }
    void End() {
        if (!bm) return;
        bm->bits = own;
        GfxFree(block);
        bm = nullptr;
    }
};

// The rows of a stretch from a memory-format bitmap onto the screen: each is
// built in memory format and converted on its own, since the device form
// need not keep a pixel's bits together (the planar display keeps them in
// four planes), so a stretch cannot pick pixels out of it.
struct RowForm {
    uint8_t* block = nullptr;

    // Room for the device form of a row of up to w pixels; 0 out of memory.
    int Begin(const BitmapRec* src, int32_t w) {
        // The caller passes the full target width, which no clipping rectangle exceeds, so one
        // block serves all the rows of the stretch.
        uint32_t n = GfxScanSize(w, 1, src->info.bit_count);
        if (src->info.bit_count == 4) n *= 2;
        block = (uint8_t*)GfxAllocZero(n);
        return block != nullptr;
    }
    // Converts the row bitmap's bits and draws the row with request b.
    void Put(BitmapRec* row, const BitmapRec* src, DriverRequest& b) {
        uint32_t bits = row->info.bit_count;
        int32_t w = row->info.width;
        uint8_t* mem = row->bits;
        // Packing in place works because the write index k / 2 never passes the read index k.
        // Bytes 0A 0B 0C become AB C0: an odd last pixel gets a zero low nibble.
        if (bits == 4)  // one byte a pixel back to two pixels a byte, in place
            for (int32_t k = 0; k < w; k += 2)
                mem[k / 2] = (uint8_t)(mem[k] << 4 | (k + 1 < w ? mem[k + 1] & 0x0F : 0));
        // The conversion may rewrite the colour table it reads.
        if (bits <= 8)
            memcpy(GfxBitmapColours(row), GfxBitmapColours(src), GfxColourTableSize(bits));
        DriverRequest q;
        memset(&q, 0, sizeof q);
        q.source = row;
        q.source_bits = bits;
        q.width = w;
        q.height = 1;
        q.bits = mem;
        // The row points at the converted block for both driver calls, since b.source is this same
        // row. Afterwards it gets its memory buffer back, where GfxStretchRow builds the next row.
        row->bits = block;
        DispSetBitmapBits(&q);
        DispTransferBitmap(&b);
        row->bits = mem;
    }
    void End() {
        GfxFree(block);
        block = nullptr;
    }
};

// Fills in what all pieces of a transfer share: source, colours, mixes and rop. Geometry and
// target stay zero for the caller to set.
void BaseRequest(DriverRequest& q, PresSpace* ps, BitmapRec* bm, uint32_t rop) {
    memset(&q, 0, sizeof q);
    q.source = bm;
    q.fg_colour = GfxResolveColor(ps, ps->image.colour, 0);
    q.bg_colour = GfxResolveColor(ps, ps->image.back_colour, 1);
    q.fg_mix = 0;
    q.bg_mix = 0;
    q.source_bits = 8;
    q.rop = rop;
    q.pattern_colour = GfxResolveColor(ps, ps->area.colour, 0);
}

// Rows of a stretching transfer inside one clipping rectangle c (in
// presentation-space coordinates); each row goes to put().
template <class Put>
void StretchRows(const BitmapRec* src, const BlitRect& r, int32_t ty0, int32_t ty1, const Rect& c,
                 DriverRequest& q, Put put) {
    int32_t w = c.right - c.left;
    // The row bitmap is as wide as this clipping rectangle, not the whole target, which is why
    // source_x is 0 below. A null row, when the width does not fit the strip storage, draws
    // nothing.
    BitmapRec* row = GfxRowBitmap(src, w);
    if (!row || ty1 == ty0) return;
    q.source = row;
    q.source_x = 0;
    q.source_y = 0;
    q.width = w;
    q.height = 1;
    q.target_width = w;
    q.target_height = 1;
    for (int32_t j = c.bottom; j < c.top; j++) {
        // Maps target row j to a source row in proportion, with a 64-bit product so that large
        // coordinates do not overflow. With ty 0 to 10 and sy 0 to 5, j = 7 gives row 3. For an
        // upside-down target the caller has already lowered ty0 and ty1 by one. Rows that fall
        // outside the source are skipped and leave the target untouched.
        int32_t u = r.sy0 + (int32_t)(((int64_t)(j - ty0) * (r.sy1 - r.sy0)) / (ty1 - ty0));
        if (u < 0 || u >= src->info.height) continue;
        GfxStretchRow(row, src, &r, &c, u);
        put(j);
    }
}

// An unstretched copy of one clipping rectangle c of the target bounds: the
// source moves with the rectangle, sizes are the rectangle's.
void PlainRect(DriverRequest& b, const Rect& c, const Rect& bounds, const BlitRect& r) {
    // The offset inside the bounds is added to the source origin: with bounds.left 100, c.left 130
    // and sx0 5 the copy starts at source column 35. This holds only if the corner of bounds
    // corresponds to (sx0, sy0).
    b.source_x = c.left - bounds.left + r.sx0;
    b.source_y = c.bottom - bounds.bottom + r.sy0;
    b.width = c.right - c.left;
    b.height = c.top - c.bottom;
    b.target_width = b.width;
    b.target_height = b.height;
    b.target_x = c.left;
    b.target_y = c.bottom;
}

}  // namespace

// Builds a one-row bitmap with the source's depth and colours in the shared strip storage. The
// result is not to be freed and lasts until the next call; null means an empty width or a row too
// large for the storage.
BitmapRec* GfxRowBitmap(const BitmapRec* source, int32_t width) {
    uint32_t bits = source->info.bit_count;
    uint32_t c = bits <= 8 ? GfxColourTableSize(bits) : 0;
    uint32_t row = GfxDeviceStride(width, bits);
    if (width <= 0 || sizeof(BitmapRec) + c + row > GFX_STRIP_STORAGE) return nullptr;
    BitmapRec* bm = (BitmapRec*)g_gfx_strip_storage;
    memset(bm, 0, sizeof(BitmapRec));
    bm->kind = BMK_MEMORY;
    bm->file.magic[0] = 'B';
    bm->file.magic[1] = 'M';
    bm->file.bits_offset = c + 30;
    bm->file.file_size = c + 30 + row;
    bm->info.length = 16;
    bm->info.width = width;
    bm->info.height = 1;
    bm->info.planes = source->info.planes;
    bm->info.bit_count = (uint16_t)bits;
    if (c) memcpy(GfxBitmapColours(bm), GfxBitmapColours(source), c);
    // The pixels start right after the colour table, or right after the header for depths above 8
    // bits, where c is 0.
    bm->bits = GfxBitmapColours(bm) + c;
    return bm;
}

// Fills row with the pixels of source row u that fall in the columns of rect. The rectangle must
// be in the same coordinates as r, and the caller must have checked u against the source height,
// as StretchRows does.
void GfxStretchRow(BitmapRec* row, const BitmapRec* src, const BlitRect* r, const Rect* rect,
                   int32_t u) {
    uint32_t bits = src->info.bit_count;
    int32_t sw = src->info.width;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return;
    uint32_t stride = GfxDeviceStride(sw, bits);
    // A 4-bit source is read here at one byte a pixel, so a memory-format one must be inside
    // ByteForm's Begin and End.
    const uint8_t* line = src->bits + (size_t)u * stride;
    uint8_t* out = row->bits;
    // A mirrored target covers the columns tx1 to tx0 - 1, so counting starts one lower. With tx0
    // 10, tx1 0 and sx 0 to 5, column 9 maps to source 0 and column 0 maps to 4; without the step,
    // column 0 would map to 5, outside the range.
    int32_t x0 = r->tx1 < r->tx0 ? r->tx0 - 1 : r->tx0;
    int32_t den = r->tx1 - r->tx0;
    if (den == 0) return;
    // The loop below only sets bits, so the previous row's bits must be cleared first. The size
    // rounds up: 10 pixels take 2 bytes.
    if (bits == 1) memset(out, 0, ((uint32_t)(rect->right - rect->left) + 7) / 8);
    for (int32_t x = rect->left; x < rect->right; x++) {
        int32_t k = x - rect->left;
        int32_t o = r->sx0 + (int32_t)(((int64_t)(x - x0) * (r->sx1 - r->sx0)) / den);
        // Columns outside the source become 0 rather than being skipped, unlike the rows in
        // StretchRows.
        bool in = o >= 0 && o < sw;
        switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit of its byte, so pixel 10 is mask 0x20 of
                // byte 1.
                if (in && (line[o / 8] & (0x80 >> (o % 8))))
                    out[k / 8] |= (uint8_t)(0x80 >> (k % 8));
                break;
            case 4:
            case 8: out[k] = in ? line[o] : 0; break;
            case 24:
                for (int i = 0; i < 3; i++) out[3 * k + i] = in ? line[3 * o + i] : 0;
                break;
        }
    }
}

// Draws with overpaint for both the foreground and the background mix.
int GfxDrawBitmap(PresSpace* ps, BitmapRec* bm, const Rect* src, const Point* at, int32_t fg,
                  int32_t bg, uint32_t flags) {
    return GfxDrawBitmapMix(ps, bm, src, at, fg, bg, MIX_OVERPAINT, MIX_OVERPAINT, flags);
}

// Draws the part of bm given by srcp, or all of it when srcp is null, with its lower left corner
// at the given point and without scaling. Returns 0 if the target cannot be drawn on or a resource
// runs out; a piece clipped away to nothing is still a success.
int GfxDrawBitmapMix(PresSpace* ps, BitmapRec* bm, const Rect* srcp, const Point* at, int32_t fg,
                     int32_t bg, uint32_t mix, uint32_t bmix, uint32_t flags) {
    if (!ps || !bm || !at || !ps->dc) return 0;
    DeviceContext* dc = ps->dc;
    if (GfxIsPrinterDc(dc)) return 0;  // bitmaps reach printers only by block transfer
    bool memory_path = GfxIsMemoryDc(dc);
    if (!memory_path && !ps->visible) return 0;
    TempForm form;
    // Only the screen needs device-form bits. From here on each way out of the screen path has to
    // call form.End, or the bitmap would keep the temporary block.
    if (!memory_path) {
        if (!form.Begin(bm)) return 0;
        form.Convert(0, 0, bm->info.width, bm->info.height);
    }
    int32_t x = at->x, y = at->y;
    Rect s = {0, 0, bm->info.width, bm->info.height};
    if (srcp) {
        s = *srcp;
        // Cutting off columns left of the bitmap moves the target by as much, so the remaining
        // pixels keep their place: s.left = -4 with x = 10 gives 0 and 14. The right and top edges
        // merely shrink.
        if (s.left < 0) {
            x -= s.left;
            s.left = 0;
        }
        if (s.bottom < 0) {
            y -= s.bottom;
            s.bottom = 0;
        }
        s.right = GfxMin(s.right, bm->info.width);
        s.top = GfxMin(s.top, bm->info.height);
    }
    // The flag overrides the fg and bg arguments with the colours of the image attributes.
    if (flags & DBM_IMAGE_COLOURS) {
        fg = ps->image.colour;
        bg = ps->image.back_colour;
    }
    DriverRequest q;
    memset(&q, 0, sizeof q);
    q.source = bm;
    q.fg_colour = GfxResolveColor(ps, fg, 0);
    q.bg_colour = GfxResolveColor(ps, bg, 1);
    q.pattern_colour = 0;
    q.fg_mix = (int32_t)GfxDefaultMix(ps, mix);
    q.bg_mix = (int32_t)GfxDefaultBackMix(ps, bmix);
    if (memory_path) {
        q.rop = 0xCC;
        q.source_bits = bm->info.bit_count;
    }
    bool xor_mix = q.fg_mix == MIX_XOR;
    int rc = 1;

    if (memory_path) {
        BitmapRec* sel = ps->bitmap;
        if (!sel) return 0;
        bool band = GfxIsBandDc(dc);
        // A band is not measured against its bitmap here; its drawing is limited by the clip
        // region further down.
        if (!band && (x >= sel->info.width || y >= sel->info.height)) return 0;
        // Negative target coordinates move into the source.
        if (x < 0) {
            // With x = -3 and s.left = 2 the copy starts at source column 5 and target column 0.
            // The source may end up empty, which the tests below catch.
            s.left -= x;
            x = 0;
        }
        if (y < 0) {
            s.bottom -= y;
            y = 0;
        }
        if (xor_mix) {
            q.bg_colour = 0xFF000000u;
            q.bg_mix = 0;
            q.rop = 0x66;
        }
        q.target = sel;
        if (!band) {
            if (s.left < s.right && s.bottom < s.top) {
                q.source_x = s.left;
                q.source_y = s.bottom;
                q.target_x = x;
                q.target_y = y;
                q.width = GfxMin(s.right - s.left, sel->info.width - x);
                q.height = GfxMin(s.top - s.bottom, sel->info.height - y);
                DispTransferBitmap(&q);
            }
            return 1;
        }
        Region* made = nullptr;
        // The presentation space's own clip region is borrowed. A region is created from the
        // device bounds only when there is none, and made remembers it so that just that one is
        // freed.
        Region* clip = ps->clip;
        if (!clip) {
            clip = made = GfxNewRegion(1, &dc->bounds, 0);
            if (!clip) return 0;
        }
        Rect t = {x, y, x + (s.right - s.left), y + (s.top - s.bottom)};
        PrintJob* job = GfxBandJob(ps);
        if (t.left < t.right && t.bottom < t.top)
            rc = GfxForEachRect(clip, &t, [&](const Rect& c) {
                // Each rectangle starts from a fresh copy of q, so changes made for one do not
                // carry over to the next.
                DriverRequest b = q;
                b.source_x = c.left - t.left + s.left;
                b.source_y = c.bottom - t.bottom + s.bottom;
                b.width = c.right - c.left;
                b.height = c.top - c.bottom;
                b.target_x = c.left;
                b.target_y = c.bottom;
                GfxBandBlit(job, &b);
            });
        if (made) GfxFreeRegion(&made, 0);
        return rc;
    }

    // The screen.
    Rect t = {x + dc->bounds.left, y + dc->bounds.bottom, 0, 0};
    t.right = t.left + (s.right - s.left);
    t.top = t.bottom + (s.top - s.bottom);
    Region* made;
    // made is read only after a non-null result; if set, it is a region this function must free.
    Region* clip = GfxScreenClip(ps, &made);
    if (!clip) {
        form.End();
        return 0;
    }
    if (t.left < t.right && t.bottom < t.top) {
        int hidden = GfxHidePointer(&t);
        rc = GfxForEachRect(clip, &t, [&](const Rect& c) {
            DriverRequest b = q;
            b.source_x = c.left - t.left + s.left;
            b.source_y = c.bottom - t.bottom + s.bottom;
            b.width = c.right - c.left;
            b.height = c.top - c.bottom;
            b.target_x = c.left;
            b.target_y = c.bottom;
            b.target = nullptr;
            // An xor mix goes through the general transfer with a rop; other mixes go to
            // DispPutBitmap, with the mix values in the request.
            if (xor_mix) {
                b.bg_colour = 0;
                b.bg_mix = 0;
                b.rop = 0x66;
                DispTransferBitmap(&b);
            } else {
                DispPutBitmap(&b);
            }
        });
        GfxShowPointer(hidden);
    }
    if (made) GfxFreeRegion(&made, 0);
    form.End();
    return rc;
}

// Draws on the screen from a bitmap, with r relative to the device context's origin. The stretched
// target may have its corners in either order, so bounds is put in order, while r keeps the
// direction for the row and column mapping.
int GfxBlitToScreen(PresSpace* ps, BitmapRec* bm, BlitRect* r, uint32_t rop, int stretch) {
    if (!ps->visible) return 0;
    DeviceContext* dc = ps->dc;
    Rect bounds = {
        GfxMin(r->tx0, r->tx1) + dc->bounds.left, GfxMin(r->ty0, r->ty1) + dc->bounds.bottom,
        GfxMax(r->tx0, r->tx1) + dc->bounds.left, GfxMax(r->ty0, r->ty1) + dc->bounds.bottom};
    // A stretch from a memory-format bitmap picks its pixels from the
    // bitmap's own bits and converts row by row; everything else converts the
    // whole bitmap once, and every clipping rectangle reads that device form.
    bool row_form = stretch && bm->kind == BMK_MEMORY;
    TempForm form;
    ByteForm bytes;
    RowForm rows;
    if (row_form) {
        if (!bytes.Begin(bm)) return 0;
        if (!rows.Begin(bm, bounds.right - bounds.left)) {
            // The first conversion has already replaced the bitmap's bits and must be undone
            // before leaving.
            bytes.End();
            return 0;
        }
    } else {
        if (!form.Begin(bm)) return 0;
        form.Convert(0, 0, bm->info.width, bm->info.height);
    }
    auto end = [&] {
        rows.End();
        bytes.End();
        form.End();
    };
    DriverRequest q;
    BaseRequest(q, ps, bm, rop);
    Region* made;
    Region* clip = GfxScreenClip(ps, &made);
    if (!clip) {
        end();
        return 0;
    }
    int32_t ty0 = r->ty0, ty1 = r->ty1;
    // An upside-down target covers the rows ty1 to ty0 - 1. Lowering both ends makes its top row
    // map to the first source row and keeps the difference StretchRows divides by: 10 and 0 become
    // 9 and -1.
    if (ty0 > ty1) {
        ty0--;
        ty1--;
    }
    int hidden = GfxHidePointer(&bounds);
    int rc = GfxForEachRect(clip, &bounds, [&](const Rect& c) {
        DriverRequest b = q;
        if (stretch) {
            // The clip rectangle is in screen coordinates but r is not, so the origin is taken off
            // for the mapping and added back to the target position.
            Rect pc = {c.left - dc->bounds.left, c.bottom - dc->bounds.bottom,
                       c.right - dc->bounds.left, c.top - dc->bounds.bottom};
            b.target_x = dc->bounds.left + pc.left;
            // StretchRows and the lambda work on the same b: the one fills in the row bitmap and
            // sizes, the other the target row. Passing a copy would lose those settings.
            StretchRows(bm, *r, ty0, ty1, pc, b, [&](int32_t j) {
                b.target_y = dc->bounds.bottom + j;
                if (row_form)
                    rows.Put(b.source, bm, b);
                else
                    DispTransferBitmap(&b);
            });
            return;
        }
        PlainRect(b, c, bounds, *r);
        DispTransferBitmap(&b);
    });
    GfxShowPointer(hidden);
    if (made) GfxFreeRegion(&made, 0);
    end();
    return rc;
}

namespace {

// The clipped rectangles of a transfer into a memory bitmap, each (or each
// stretched row of it) handed to put() as a request.
template <class Put>
int MemoryRects(PresSpace* ps, BitmapRec* target, BitmapRec* source, BlitRect* r, uint32_t rop,
                int stretch, Put put) {
    DeviceContext* dc = ps->dc;
    DriverRequest q;
    BaseRequest(q, ps, source, rop);
    q.target = target;
    // The target is limited to the bitmap. Stretched rows still map through the full r, so this
    // does not shift them. An unstretched copy pairs the corner of bounds with (sx0, sy0), so r
    // must already be clipped at zero, as GfxBitBlt does.
    Rect bounds = {GfxMax(GfxMin(r->tx0, r->tx1), 0), GfxMax(GfxMin(r->ty0, r->ty1), 0),
                   GfxMin(GfxMax(r->tx0, r->tx1), target->info.width),
                   GfxMin(GfxMax(r->ty0, r->ty1), target->info.height)};
    Region* made = nullptr;
    Region* clip = ps->clip;
    if (!clip) {
        clip = made = GfxNewRegion(1, &dc->bounds, 0);
        if (!clip) return 0;
    }
    int32_t ty0 = r->ty0, ty1 = r->ty1;
    if (ty0 > ty1) {
        ty0--;
        ty1--;
    }
    int rc = 1;
    if (bounds.left < bounds.right && bounds.bottom < bounds.top)
        rc = GfxForEachRect(clip, &bounds, [&](const Rect& c) {
            DriverRequest b = q;
            if (stretch) {
                b.target_x = c.left;
                StretchRows(source, *r, ty0, ty1, c, b, [&](int32_t j) {
                    b.target_y = j;
                    put(b);
                });
                return;
            }
            PlainRect(b, c, bounds, *r);
            put(b);
        });
    if (made) GfxFreeRegion(&made, 0);
    return rc;
}

}  // namespace

// Runs the same rectangles as a memory transfer, but sends each request to the print job's band.
int GfxBlitToBand(PresSpace* ps, BitmapRec* target, BitmapRec* source, BlitRect* r, uint32_t rop,
                  int stretch) {
    PrintJob* job = GfxBandJob(ps);
    return MemoryRects(ps, target, source, r, rop, stretch,
                       [&](DriverRequest& b) { GfxBandBlit(job, &b); });
}

int GfxBlitToMemory(PresSpace* ps, BitmapRec* target, BitmapRec* source, BlitRect* r, uint32_t rop,
                    uint32_t, int stretch) {
    if (GfxIsBandDc(ps->dc)) return GfxBlitToBand(ps, target, source, r, rop, stretch);
    uint32_t tb = target->info.bit_count;
    int rc = (tb == 8 || tb == 24 || tb == source->info.bit_count) ? 1 : 0;
    // The memory blitter writes 8- and 24-bit targets; it needs its work
    // buffers, held here for the call when no print job holds them.
    if (tb != 8 && tb != 24) return rc;
    // Remembers whether this call allocated the buffers, so that those belonging to a print job
    // are left alone at the end.
    bool own_buffers = !GfxMemBltHasBuffers();
    if (own_buffers && !GfxMemBltAllocBuffers()) return 0;
    ByteForm bytes;
    if (bytes.Begin(source)) {
        rc = MemoryRects(ps, target, source, r, rop, stretch, [](DriverRequest& b) {
            // The blitter clips the request it gets; the next row reuses b.
            DriverRequest one = b;
            g_gfx_links.mem_blt(&one);
        });
        bytes.End();
    } else {
        rc = 0;
    }
    // Reached also when the source could not be expanded, so the buffers do not leak on that
    // failure.
    if (own_buffers) GfxMemBltFreeBuffers();
    return rc;
}

namespace {

// Screen to screen: clipped to the target's visible region (and clip region)
// like every other drawing on the screen.
int ScreenCopy(PresSpace* T, PresSpace* S, const BlitRect& r) {
    DeviceContext* td = T->dc;
    DeviceContext* sd = S->dc;
    int32_t sx = sd->bounds.left + r.sx0, sy = sd->bounds.bottom + r.sy0;
    int32_t tx = td->bounds.left + r.tx0, ty = td->bounds.bottom + GfxMin(r.ty0, r.ty1);
    int32_t w = r.tx1 - r.tx0, h = abs(r.ty1 - r.ty0);
    // The copy is trimmed to the target's right and top bounds before the rectangle is built; the
    // clip region handles the rest.
    w = GfxMin(w, td->bounds.right - tx);
    h = GfxMin(h, td->bounds.top - ty);
    if (w <= 0 || h <= 0 || sx < 0 || sx > sd->bounds.right || sy < 0 || sy > sd->bounds.top ||
        tx > sd->bounds.right || ty > sd->bounds.top)
        return 0;
    if (!T->visible) return 0;
    Region* made;
    Region* clip = GfxScreenClip(T, &made);
    if (!clip) return 0;
    Rect target = {tx, ty, tx + w, ty + h};
    int32_t dx = tx - sx, dy = ty - sy;
    // Walk the rectangles against the direction of the move so that no part
    // is overwritten before it has been copied.
    uint32_t order = dy > 0 ? (dx > 0 ? 2 : 1) : (dx > 0 ? 4 : 3);
    Rect sbounds = sd->bounds;
    int hidden = GfxHidePointer(&sbounds);
    // The pointer is hidden over the source first, and over the target only if that hid nothing,
    // so there is a single result to hand to GfxShowPointer.
    if (!hidden) hidden = GfxHidePointer(&td->bounds);
    int rc = GfxForEachRect(
        clip, &target,
        [&](const Rect& c) {
            DriverRequest q;
            memset(&q, 0, sizeof q);
            q.source = DRV_NO_BITMAP;
            // Rectangles are in target coordinates; subtracting the distance of the move finds the
            // matching source pixels.
            q.source_x = c.left - dx;
            q.source_y = c.bottom - dy;
            q.target_x = c.left;
            q.target_y = c.bottom;
            q.width = c.right - c.left;
            q.height = c.top - c.bottom;
            DispCopyScreenRect(&q);
        },
        order);
    GfxShowPointer(hidden);
    if (made) GfxFreeRegion(&made, 0);
    return rc;
}

// Reads screen pixels into the target's bitmap in one request, for 8- and 24-bit bitmaps only.
// Source coordinates get the screen origin, target ones stay relative to the bitmap.
int ScreenToBitmap(PresSpace* T, PresSpace* S, const BlitRect& r, uint32_t rop) {
    BitmapRec* bm = T->bitmap;
    uint32_t bits = bm->info.bit_count;
    if (bits != 8 && bits != 24) return 0;
    DriverRequest q;
    memset(&q, 0, sizeof q);
    q.source = nullptr;
    q.target = bm;
    q.source_x = S->dc->bounds.left + r.sx0;
    q.source_y = S->dc->bounds.bottom + r.sy0;
    q.target_x = r.tx0;
    q.target_y = GfxMin(r.ty0, r.ty1);
    q.width = r.tx1 - r.tx0;
    q.height = abs(r.ty1 - r.ty0);
    q.target_width = q.width;
    q.target_height = q.height;
    q.fg_colour = GfxResolveColor(T, T->image.colour, 0);
    q.bg_colour = GfxResolveColor(T, T->image.back_colour, 1);
    // Bit 0x100 marks an upside-down copy, as in GfxBitBlt. When GfxBitBlt has set it, it has also
    // swapped ty0 and ty1, so this test covers the flips it left as stretches.
    q.rop = rop | (r.ty0 > r.ty1 ? 0x100u : 0u);
    q.pattern_colour = GfxResolveColor(T, T->area.colour, 0);
    Rect sb = S->dc->bounds;
    int hidden = GfxHidePointer(&sb);
    if (!hidden) hidden = GfxHidePointer(&T->dc->bounds);
    DispTransferBitmap(&q);
    GfxShowPointer(hidden);
    return 1;
}

// Stores a transfer to a printer in the journal instead of drawing it: the image, a reference to
// it, then an order with the same number and the coordinates. Returns 0 when the device context
// has no journal.
int RecordBlit(PresSpace* T, PresSpace* S, int32_t n, const BlitRect& r, uint32_t rop,
               uint32_t options) {
    OrderJournal* journal = T->dc->journal;
    if (!journal) return 0;
    // The counter goes up before use, so each recorded image takes a new number, shared by the
    // image, the reference and the order.
    uint32_t number = ++g_gfx_image_counter;
    g_gfx_links.record_image(journal, S->bitmap, number);
    g_gfx_links.record_image_reference(journal, number);
    int32_t w[11];
    // The low 16 bits of rop go in the upper half of the word, which keeps the 0x100 mirror bit
    // that GfxBitBlt may have added.
    w[0] = (int32_t)((rop & 0xFFFF) << 16);
    w[1] = (int32_t)number;
    w[2] = (int32_t)((options & 0xFF) << 24);
    if (n == 3) {
        int32_t l = GfxMin(r.tx0, r.tx1), b = GfxMin(r.ty0, r.ty1);
        int32_t rt = GfxMax(r.tx0, r.tx1), t = GfxMax(r.ty0, r.ty1);
        // Without a fourth point the source's far corner comes from the target size: target 10 to
        // 30 with sx0 5 records 5 to 25.
        int32_t v[8] = {l, b, rt, t, r.sx0, r.sy0, r.sx0 + rt - l, r.sy0 + t - b};
        memcpy(w + 3, v, sizeof v);
    } else {
        int32_t v[8] = {r.tx0, r.ty0, r.tx1, r.ty1, r.sx0, r.sy0, r.sx1, r.sy1};
        memcpy(w + 3, v, sizeof v);
    }
    // The order is the 11 words of w, which make 44 bytes.
    return GfxRecordOrder(journal, 214, 44, w);
}

}  // namespace

// Points 0 and 1 are the target corners, point 2 the source origin and point 3, used only when n
// is 4, the source's far corner. Returns 1 when there is nothing left to copy, and 0 for bad
// arguments or a pair of device contexts that has no path.
int GfxBitBlt(PresSpace* T, PresSpace* S, int32_t n, const Point* pts, uint32_t rop,
              uint32_t options) {
    // Every request names at least the target corners and the source origin.
    if (!T || !S || !pts || n < 3 || !T->dc || !S->dc) return 0;
    // The paths below read these bitmaps without testing them again.
    if ((GfxIsMemoryDc(T->dc) && !T->bitmap) || (GfxIsMemoryDc(S->dc) && !S->bitmap)) return 0;
    int32_t tw = T->dc->bounds.right - T->dc->bounds.left;
    int32_t th = T->dc->bounds.top - T->dc->bounds.bottom;
    int32_t sw = S->dc->bounds.right - S->dc->bounds.left;
    int32_t sh = S->dc->bounds.top - S->dc->bounds.bottom;
    BlitRect r = {pts[0].x, pts[0].y, pts[1].x, pts[1].y, pts[2].x, pts[2].y, 0, 0};
    bool stretch = false;
    if (n == 4) {
        r.sx1 = pts[3].x;
        r.sy1 = pts[3].y;
        // The source corners are put in order, so only the order of the target corners can ask for
        // a mirrored copy.
        if (r.sx0 > r.sx1) {
            int32_t t = r.sx0;
            r.sx0 = r.sx1;
            r.sx1 = t;
        }
        if (r.sy0 > r.sy1) {
            int32_t t = r.sy0;
            r.sy0 = r.sy1;
            r.sy1 = t;
        }
        if (!IsScreenDc(T->dc) && r.tx0 < r.tx1 && r.ty0 > r.ty1 &&
            r.tx1 - r.tx0 == r.sx1 - r.sx0 && r.ty0 - r.ty1 == r.sy1 - r.sy0) {
            // Upside down at the same size: a mirrored copy for the memory
            // blitter, which reads the rows backwards. The screen driver
            // knows no mirror; there the row-by-row path turns it over.
            int32_t a = sh - r.sy1, b = sh - r.sy0;
            r.sy0 = a;
            r.sy1 = b;
            rop |= 0x100;
            int32_t t = r.ty0;
            r.ty0 = r.ty1;
            r.ty1 = t;
        } else if (r.tx0 > r.tx1 || r.ty0 > r.ty1 || r.tx1 - r.tx0 != r.sx1 - r.sx0 ||
                   r.ty1 - r.ty0 != r.sy1 - r.sy0) {
            stretch = true;
        }
    } else {
        if (r.tx0 > r.tx1) {
            int32_t t = r.tx0;
            r.tx0 = r.tx1;
            r.tx1 = t;
        }
        if (r.ty0 > r.ty1) {
            int32_t t = r.ty0;
            r.ty0 = r.ty1;
            r.ty1 = t;
        }
        // Without a fourth point the source takes the target's size, so this form never stretches.
        r.sx1 = r.sx0 + r.tx1 - r.tx0;
        r.sy1 = r.sy0 + r.ty1 - r.ty0;
    }
    if (!stretch) {
        // Each call trims one interval and its partner together, first to the source's size and
        // then to the target's. With sw = 50, source 40 to 60 and target 0 to 20 become 40 to 50
        // and 0 to 10.
        ClipPaired(r.sx0, r.sx1, r.tx0, r.tx1, sw);
        ClipPaired(r.sy0, r.sy1, r.ty0, r.ty1, sh);
        ClipPaired(r.tx0, r.tx1, r.sx0, r.sx1, tw);
        ClipPaired(r.ty0, r.ty1, r.sy0, r.sy1, th);
        if (r.sx0 >= r.sx1 || r.sy0 >= r.sy1 || r.tx0 >= r.tx1 || r.ty0 >= r.ty1) return 1;
    } else if (r.tx0 == r.tx1 || r.ty0 == r.ty1) {
        return 1;
    }
    DeviceContext* td = T->dc;
    DeviceContext* sd = S->dc;
    // Print bands also take this path; GfxBlitToMemory tells them apart.
    if (GfxIsMemoryDc(td) && GfxIsMemoryDc(sd))
        return GfxBlitToMemory(T, T->bitmap, S->bitmap, &r, rop, options, stretch);
    if (GfxIsMemoryDc(td) && IsScreenDc(sd)) return ScreenToBitmap(T, S, r, rop);
    if (GfxIsPrinterDc(td) && GfxIsMemoryDc(sd)) return RecordBlit(T, S, n, r, rop, options);
    if (IsScreenDc(td) && GfxIsMemoryDc(sd)) return GfxBlitToScreen(T, S->bitmap, &r, rop, stretch);
    if (IsScreenDc(td) && IsScreenDc(sd)) return ScreenCopy(T, S, r);
    return 0;
}
