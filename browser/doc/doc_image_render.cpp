// The bitmaps image elements draw: stills scaled to the element, pictures
// composed over the page's background where they are transparent, and
// animations rendered frame by frame with their disposal methods, all in
// the display's palette (or in 24 bits on deeper displays).
#include <string.h>

#include "br_build.h"
#include "br_frame.h"
#include "br_load.h"
#include "doc_image_internal.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "vu_heap.h"
#include "vu_mouse.h"
#include "vu_paint.h"

// Turns the decoded pictures of an image reference into the bitmaps a page element draws.
// ImgPrepareElement chooses the path: a still that needs no background picture is only scaled,
// other pictures are drawn over a canvas already filled with the page's background. While the
// background image is loading such elements are left alone, and ImgRenderPending composes them
// later. Pixels travel as heap-held ImgBits, read back through the one memory presentation space
// in g_PageView. ImgPrepareElement and ImgRenderPending count useCount down as they render; at
// zero the decoded data is released unless scripting is on.
bool ImgDeepDisplay(void) { return g_PageView.colours > 256; }
// A colour count of zero or less is not taken for a 16-colour display, so the ordinary
// presentation space is used then.
bool ImgSixteenColours(void) { return g_PageView.colours > 0 && g_PageView.colours <= 16; }
bool ImgScriptingOn(void) { return HtmlScriptingOn(); }

// Rounds a row up to a multiple of 4 bytes: 5 pixels take 8 bytes in 8 bits, and 15 rounded up to
// 16 in 24 bits.
uint32_t ImgStride(int32_t width, uint32_t bitCount) {
    return bitCount == 24 ? (3u * (uint32_t)width + 3) & ~3u : ((uint32_t)width + 3) & ~3u;
}

// On success the caller owns the bits and must pass them to ImgFreeBits. The record is cleared
// before any check, so after a failure its bits pointer is null.
bool ImgAllocBits(ImgBits* out, int32_t width, int32_t height, uint16_t bitCount) {
    memset(out, 0, sizeof *out);
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
    // Computed in 64 bits because the side limits alone do not bound it: 32767 x 32767 in 24 bits
    // needs 98304 x 32767 bytes, over 3 billion, which the next check rejects.
    const uint64_t size = (uint64_t)ImgStride(width, bitCount) * (uint64_t)height;
    if (size > 0x7FFFFFFF) return false;
    out->bits = (uint8_t*)VuAlloc((uint32_t)size);
    if (!out->bits) return false;
    memset(out->bits, 0, (size_t)size);
    out->width = width;
    out->height = height;
    out->bitCount = bitCount;
    out->stride = ImgStride(width, bitCount);
    out->header.info.length = sizeof(BmpInfoHeader);
    out->header.info.width = width;
    out->header.info.height = height;
    out->header.info.planes = 1;
    out->header.info.bit_count = bitCount;
    return true;
}

void ImgFreeBits(ImgBits* bits) {
    if (!bits) return;
    VuFree(bits->bits);
    bits->bits = nullptr;
}

// On true the caller owns the bits. They keep the bitmap's own size and colour table, not yet
// mapped to the display's palette.
bool ImgReadBitmap(BitmapRec* bitmap, ImgBits* out) {
    memset(out, 0, sizeof *out);
    PresSpace* mem = g_PageView.memoryPs;
    BmpInfoHeader info = {};
    info.length = sizeof info;
    if (!bitmap || !mem || !GfxQueryBitmapInfoHeader(bitmap, &info)) return false;
    // Depths other than 24 are asked for as 8 bits, so the code that follows handles just two
    // pixel layouts.
    const uint16_t bitCount = info.bit_count == 24 ? 24 : 8;
    if (!ImgAllocBits(out, info.width, info.height, bitCount)) return false;
    // The bits are read through a presentation space, so the bitmap is selected into the shared
    // one for the query and the earlier selection put back at once, before the result is checked.
    BitmapRec* previous = GfxSelectBitmap(mem, bitmap);
    const int32_t rows = GfxQueryBitmapBits(mem, 0, info.height, out->bits, &out->header.info);
    GfxSelectBitmap(mem, previous);
    // The same header served as the query's argument; its height is set again so that it matches
    // the allocated rows.
    out->header.info.height = out->height;
    // A partial read counts as a failure, so callers never work on half-filled bits.
    if (rows != info.height) {
        ImgFreeBits(out);
        return false;
    }
    return true;
}

// With memory set, ps is ignored and may be null, as realiseBackground passes it. The bits stay
// the caller's to free.
BitmapRec* ImgMakeBitmap(PresSpace* ps, bool memory, const ImgBits* bits) {
    PresSpace* target = memory ? g_PageView.memoryPs : ps;
    if (!target || !bits || !bits->bits) return nullptr;
    return GfxCreateBitmap(target, &bits->header.info, BM_INIT, bits->bits, &bits->header.info);
}

PresSpace* ImgElementPs(PresSpace* ps, bool* memory) {
    *memory = !BR_REDUCED && ImgSixteenColours();
    return *memory ? g_PageView.memoryPs : ps;
}

void ImgTargetSize(const ImageElement* e, int32_t naturalWidth, int32_t naturalHeight,
                   int32_t* width, int32_t* height) {
    // A percentage size uses the laid-out width less the margin on both sides: width 200 with
    // hspace 10 gives 180. Each axis falls back to the natural size on its own, so a missing
    // height does not follow the scaled width: 180 wide with a natural height of 60 stays 60 high.
    int32_t w = e->widthPercent ? e->width - 2 * e->hspace : e->widthValue;
    int32_t h = e->heightPercent ? e->height - 2 * e->vspace : e->heightValue;
    if (w <= 0) w = naturalWidth;
    if (h <= 0) h = naturalHeight;
    *width = w;
    *height = h;
}

// The display palette as a colour table: 8-bit composed pictures use it.
static void paletteTable(ImgHeader* h) {
    for (int i = 0; i < 256; i++) {
        h->colours[i][0] = g_ImgPalette256[i].blue;
        h->colours[i][1] = g_ImgPalette256[i].green;
        h->colours[i][2] = g_ImgPalette256[i].red;
        h->colours[i][3] = 0;
    }
}

// The colour is 0xRRGGBB; -1 means that the element has no background of its own and the page's
// colour shows.
static uint32_t behindElement(const ImageElement* e, const Frame* f) {
    return e->background != -1 ? (uint32_t)e->background : f->backgroundColour;
}

// ---- Stills ----

void ImgScaleStill(PresSpace* ps, ImageElement* e, Frame* f) {
    // Fits a still by repeating or dropping pixels. Transparency is handled by recolouring, so
    // this serves only where a plain colour lies behind the picture.
    ImageRef* image = e->image;
    ImgBits source;
    if (!ImgReadBitmap(image->firstBitmap, &source)) return;
    // The transparent value is an offset into the 8-bit rows, checked against the bits really read
    // back. With a width of 5 and a stride of 8, offset 18 is row 2, column 2.
    if (image->transparent >= 0 && source.bitCount == 8 &&
        (uint64_t)image->transparent < (uint64_t)source.stride * (uint64_t)source.height) {
        // The pixel at that offset tells which colour index is transparent. Changing that one
        // table entry recolours all its pixels at once; the table's order is blue, green, red, so
        // the low byte of the colour goes first.
        const uint8_t index = source.bits[image->transparent];
        const uint32_t c = behindElement(e, f);
        source.header.colours[index][0] = (uint8_t)c;
        source.header.colours[index][1] = (uint8_t)(c >> 8);
        source.header.colours[index][2] = (uint8_t)(c >> 16);
    }
    int32_t w, h;
    ImgTargetSize(e, source.width, source.height, &w, &h);
    ImgBits target;
    if (!ImgAllocBits(&target, w, h, source.bitCount)) {
        ImgFreeBits(&source);
        return;
    }
    // Pixels are copied as indices, so the target needs the source's table, including the
    // recoloured entry.
    memcpy(target.header.colours, source.header.colours, sizeof target.header.colours);
    const uint32_t pixel = source.bitCount == 24 ? 3 : 1;
    for (int32_t i = 0; i < h; i++) {
        const uint8_t* from =
            source.bits + (size_t)((int64_t)i * source.height / h) * source.stride;
        uint8_t* to = target.bits + (size_t)i * target.stride;
        for (int32_t j = 0; j < w; j++) {
            // Nearest pixel to the left, in 64 bits so the product cannot overflow. Widening 4
            // columns to 8 takes columns 0, 0, 1, 1, 2, 2, 3, 3.
            const int32_t sj = (int32_t)((int64_t)j * source.width / w);
            memcpy(to + (size_t)j * pixel, from + (size_t)sj * pixel, pixel);
        }
    }
    bool memory;
    PresSpace* target_ps = ImgElementPs(ps, &memory);
    if (BitmapRec* bm = ImgMakeBitmap(target_ps, memory, &target)) {
        e->bitmap = bm;
        // Cleared only when the bitmap was made; if that failed, the requested size stays with the
        // element.
        e->widthValue = e->heightValue = 0;
        e->widthPercent = e->heightPercent = 0;
    }
    ImgFreeBits(&target);
    ImgFreeBits(&source);
}

// ---- Composing ----

// The background picture in the display's palette, once per frame on
// displays of 256 colours or fewer.
static void realiseBackground(Frame* f) {
    // Deep displays compose in 24 bits and need no mapping. The flag is set before the work, so a
    // failed attempt is not repeated for each element.
    if (f->paletteRealised || !f->backgroundPicture || ImgDeepDisplay()) return;
    f->paletteRealised = 1;
    ImgBits bits;
    if (!ImgReadBitmap(f->backgroundPicture, &bits)) return;
    if (bits.bitCount == 8) {
        uint8_t map[256];
        bits.header.info.length = sizeof(BmpInfoHeader);
        ImgMapToPalette(&bits.header.info, map);
        ImgRemapPixels(bits.width, bits.height, bits.bits, map);
        // The old picture is deleted only once its replacement exists; without memory the frame
        // keeps the unmapped one.
        if (BitmapRec* bm = ImgMakeBitmap(nullptr, true, &bits)) {
            GfxDeleteBitmap(f->backgroundPicture);
            f->backgroundPicture = bm;
        }
    }
    ImgFreeBits(&bits);
}

static void putPixel(ImgBits* t, int32_t x, int32_t row, uint8_t blue, uint8_t green, uint8_t red,
                     int index) {
    uint8_t* p = t->bits + (size_t)row * t->stride;
    if (t->bitCount == 24) {
        p += 3 * (size_t)x;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    } else {
        // An index of 0 or more is written as it is; a negative one costs a search of the whole
        // palette for this pixel. Fills of one colour therefore look the index up beforehand.
        p[x] = (uint8_t)(index >= 0 ? index : ImgNearestColourFull(red, green, blue));
    }
}

void ImgFillBackground(ImgBits* t, const Rect& region, int32_t colour, Frame* f, int32_t x,
                       int32_t y) {
    // The region is half open: right and top lie outside it. It is clipped first because a
    // picture's rectangle may reach beyond the canvas.
    Rect r = region;
    if (r.left < 0) r.left = 0;
    if (r.bottom < 0) r.bottom = 0;
    if (r.right > t->width) r.right = t->width;
    if (r.top > t->height) r.top = t->height;
    if (r.left >= r.right || r.bottom >= r.top) return;
    // An explicit colour hides the background picture; only -1 lets it show through.
    if (colour == -1 && f->backgroundPicture) {
        realiseBackground(f);
        ImgBits bg;
        if (ImgReadBitmap(f->backgroundPicture, &bg)) {
            for (int32_t row = r.bottom; row < r.top; row++) {
                // Rows are bottom-up; the page's rows run downward.
                const int64_t docRow = (int64_t)y + (t->height - 1 - row);
                // Tiles the picture from the document's top-left corner. For y = 6, a canvas 10
                // high and a background 4 high, the top row 9 is document row 6, which is row 2 of
                // the tile from its top and stored row 3 - 2 = 1.
                const int32_t bgRow = bg.height - 1 - (int32_t)(docRow % bg.height);
                const uint8_t* from = bg.bits + (size_t)bgRow * bg.stride;
                for (int32_t col = r.left; col < r.right; col++) {
                    const int32_t bgCol = (int32_t)(((int64_t)x + col) % bg.width);
                    if (bg.bitCount == 24) {
                        const uint8_t* p = from + 3 * (size_t)bgCol;
                        putPixel(t, col, row, p[0], p[1], p[2], -1);
                    } else if (t->bitCount == 8) {
                        // Indices can be copied without a lookup because realiseBackground has put
                        // the picture into the display's palette, the same one the 8-bit canvas
                        // uses.
                        t->bits[(size_t)row * t->stride + col] = from[bgCol];
                    } else {
                        const uint8_t* c = bg.header.colours[from[bgCol]];
                        putPixel(t, col, row, c[0], c[1], c[2], -1);
                    }
                }
            }
            ImgFreeBits(&bg);
            return;
        }
    }
    // Also reached when there is no background picture or it could not be read: the plain page
    // colour stands in.
    const uint32_t c = colour == -1 ? f->backgroundColour : (uint32_t)colour;
    const uint8_t red = (uint8_t)(c >> 16), green = (uint8_t)(c >> 8), blue = (uint8_t)c;
    const int index = t->bitCount == 8 ? ImgNearestColourFull(red, green, blue) : -1;
    for (int32_t row = r.bottom; row < r.top; row++)
        for (int32_t col = r.left; col < r.right; col++)
            putPixel(t, col, row, blue, green, red, index);
}

Rect ImgDrawFrame(const ImageFrame* picture, ImgBits* t, int32_t logicalWidth,
                  int32_t logicalHeight) {
    Rect drawn = {0, 0, 0, 0};
    if (!picture || logicalWidth <= 0 || logicalHeight <= 0 || picture->width <= 0 ||
        picture->height <= 0)
        return drawn;
    ImgBits source;
    if (!ImgReadBitmap(picture->bitmap, &source)) return drawn;
    uint8_t map[256];
    // Only between two 8-bit pictures can a table of 256 entries replace the colour search for
    // each pixel.
    const bool mapped = t->bitCount == 8 && source.bitCount == 8;
    int transparent = -1;
    // Stays -1 when there is no valid transparent pixel, a value no 8-bit index can equal, so
    // everything is drawn.
    if (source.bitCount == 8 && picture->transparent >= 0 &&
        (uint64_t)picture->transparent < (uint64_t)source.stride * (uint64_t)source.height)
        transparent = source.bits[picture->transparent];
    ImgHeader table = source.header;
    if (mapped) ImgMapToPalette(&source.header.info, map);
    const int64_t W = t->width, H = t->height;
    const int32_t x0 = (int32_t)(picture->left * W / logicalWidth);
    const int32_t w = (int32_t)(picture->width * W / logicalWidth);
    const int32_t h = (int32_t)(picture->height * H / logicalHeight);
    // Turns a distance from the top into a bottom-up row. On a logical screen 100 high drawn 50
    // high, a picture at top 20 and 40 high gives 50 - 60 x 50 / 100 = 20, and its 20 rows fill
    // rows 20 to 39.
    const int32_t bottom =
        (int32_t)(H - ((int64_t)picture->top + picture->height) * H / logicalHeight);
    // The rectangle is returned unclipped; ImgFillBackground clips it when the picture is disposed
    // of. If scaling leaves w or h at 0, the loops below do not run and nothing is divided by it.
    drawn = Rect{x0, bottom, x0 + w, bottom + h};
    // The picture's own size may be smaller than it claims (a short file).
    const int32_t sw = source.width < picture->width ? source.width : picture->width;
    const int32_t sh = source.height < picture->height ? source.height : picture->height;
    for (int32_t i = 0; i < h; i++) {
        const int32_t row = bottom + i;
        if (row < 0 || row >= t->height) continue;
        const int32_t si = (int32_t)((int64_t)i * picture->height / h);
        // Source rows are bottom-up too: its bottom row is the picture's.
        const int32_t sRow = si - (picture->height - sh);
        if (sRow < 0 || sRow >= source.height) continue;
        const uint8_t* from = source.bits + (size_t)sRow * source.stride;
        for (int32_t j = 0; j < w; j++) {
            const int32_t col = x0 + j;
            if (col < 0 || col >= t->width) continue;
            const int32_t sj = (int32_t)((int64_t)j * picture->width / w);
            if (sj >= sw) continue;
            if (source.bitCount == 24) {
                const uint8_t* p = from + 3 * (size_t)sj;
                putPixel(t, col, row, p[0], p[1], p[2], -1);
                continue;
            }
            const uint8_t index = from[sj];
            // A skipped pixel leaves the canvas as it was, which is how the background or an
            // earlier picture shows through.
            if (index == transparent) continue;
            if (mapped) {
                t->bits[(size_t)row * t->stride + col] = map[index];
            } else {
                const uint8_t* c = table.colours[index];
                putPixel(t, col, row, c[0], c[1], c[2], -1);
            }
        }
    }
    ImgFreeBits(&source);
    return drawn;
}

// ---- Rendering an element's pictures ----

static bool composeTarget(ImgBits* target, const ImageElement* e, Frame* f, int32_t naturalWidth,
                          int32_t naturalHeight) {
    int32_t w, h;
    ImgTargetSize(e, naturalWidth, naturalHeight, &w, &h);
    // The canvas depth follows the display, not the picture, so every picture of an animation can
    // be drawn on the same canvas.
    if (!ImgAllocBits(target, w, h, ImgDeepDisplay() ? 24 : 8)) return false;
    if (target->bitCount == 8) paletteTable(&target->header);
    // The canvas starts inside the element's margins, so the tiled background joins up with the
    // page around it.
    ImgFillBackground(target, Rect{0, 0, w, h}, e->background, f, e->x + e->hspace,
                      e->y + e->vspace);
    return true;
}

// One canvas runs through the whole animation, and each picture's bitmap is a full copy of it, so
// drawing a step later needs no composing.
void ImgRenderAnimation(PresSpace* ps, ImageElement* e, Frame* f) {
    ImageRef* image = e->image;
    if (!image || !image->frames) return;
    ImgBits target, saved;
    if (!composeTarget(&target, e, f, image->logicalWidth, image->logicalHeight)) return;
    if (!ImgAllocBits(&saved, target.width, target.height, target.bitCount)) {
        ImgFreeBits(&target);
        return;
    }
    const size_t size = (size_t)target.stride * target.height;
    bool memory;
    PresSpace* bitmapPs = ImgElementPs(ps, &memory);
    ImageFrame* last = nullptr;
    const ImageFrame* previous = nullptr;
    Rect previousRect = {0, 0, 0, 0};
    for (const ImageFrame* p = image->frames; p; p = p->next) {
        // The disposal of a picture takes effect just before the next one is drawn, so its own
        // bitmap still shows it.
        if (previous && previous->disposal == IMG_DISPOSE_BACKGROUND)
            ImgFillBackground(&target, previousRect, e->background, f, e->x + e->hspace,
                              e->y + e->vspace);
        else if (previous && previous->disposal == IMG_DISPOSE_PREVIOUS)
            memcpy(target.bits, saved.bits, size);
        // Taken after the disposal and before drawing, so it holds exactly what
        // IMG_DISPOSE_PREVIOUS must bring back.
        memcpy(saved.bits, target.bits, size);
        previousRect = ImgDrawFrame(p, &target, image->logicalWidth, image->logicalHeight);
        previous = p;
        ImageFrame* copy = (ImageFrame*)VuAlloc(sizeof(ImageFrame));
        // Out of memory ends the list here; the pictures finished so far remain and are shown.
        if (!copy) break;
        *copy = *p;
        // The copy keeps the delay and disposal, but its link and bitmap must be its own: those
        // copied from p belong to the reference, which may be released.
        copy->next = nullptr;
        copy->bitmap = ImgMakeBitmap(bitmapPs, memory, &target);
        if (!copy->bitmap) {
            VuFree(copy);
            break;
        }
        if (last)
            last->next = copy;
        else
            e->frames = copy;
        last = copy;
    }
    ImgFreeBits(&saved);
    ImgFreeBits(&target);
    // The element draws its own pictures; the first stands for them all.
    e->currentFrame = 0;
    // This is the same bitmap as the first picture's, not a second one, so it must be deleted only
    // once.
    e->bitmap = e->frames ? e->frames->bitmap : nullptr;
}

void ImgRenderStill(PresSpace* ps, ImageElement* e, Frame* f) {
    ImageRef* image = e->image;
    BmpInfoHeader info = {};
    info.length = sizeof info;
    if (!image || !image->firstBitmap || !GfxQueryBitmapInfoHeader(image->firstBitmap, &info))
        return;
    // The still is dressed as a one-picture animation at the corner of a screen of its own size,
    // so ImgDrawFrame can serve both. The record only borrows the reference's bitmap.
    ImageFrame still = {image->firstBitmap, nullptr, 0, 0, info.width, info.height, 0, 0,
                        image->transparent};
    ImgBits target;
    if (!composeTarget(&target, e, f, info.width, info.height)) return;
    ImgDrawFrame(&still, &target, info.width, info.height);
    bool memory;
    PresSpace* bitmapPs = ImgElementPs(ps, &memory);
    e->bitmap = ImgMakeBitmap(bitmapPs, memory, &target);
    ImgFreeBits(&target);
}

static void renderOver(PresSpace* ps, ImageElement* e, Frame* f) {
    if (e->image->frames)
        ImgRenderAnimation(ps, e, f);
    else
        ImgRenderStill(ps, e, f);
}

// The background image is still on its way: composing waits for it.
static bool backgroundPending(const Frame* f) {
    // A failed load is not pending, so the pictures are then composed over the background colour.
    return f->backgroundImage && f->backgroundImage->state == IMGREF_LOADING;
}

void ImgPrepareElement(PresSpace* ps, ImageElement* e, Frame* f) {
    if (!e || !f) return;
    ImageRef* image = e->image;
    // An element that already has its bitmap is not rendered or counted twice.
    if (!image || !image->firstBitmap || e->bitmap || e->frames) return;
    // The shared bitmap is used as it is: no copy is made and useCount stays unchanged.
    if (image->deviceBitmap) {
        e->bitmap = image->firstBitmap;
        return;
    }
    // An opaque still hides whatever is behind it, so it need not wait for the background image.
    if (!image->frames && image->transparent < 0) {
        ImgScaleStill(ps, e, f);
        image->useCount--;
    } else if (!f->backgroundImage) {
        if (image->frames)
            ImgRenderAnimation(ps, e, f);
        else
            ImgScaleStill(ps, e, f);
        image->useCount--;
    } else if (!backgroundPending(f)) {
        // The background came first (or never will): composed over it now
        // rather than by ImgRenderPending.
        renderOver(ps, e, f);
        image->useCount--;
    }
    // With three elements on one image, the third rendering brings useCount to 0 and frees the
    // decoded data. The reference itself stays in the frame's list, where ImgAddReference
    // recognises the emptied state and loads it again for a late element. With scripting on the
    // data is kept.
    if (image->useCount <= 0 && !ImgScriptingOn()) ImgReleaseReference(image);
}

static void queueElement(Frame* f, const ImageElement* e) {
    if (f->repaintState == FRAME_REPAINT_ALL) return;
    // A focused or highlighted element is repainted with 10 more on each side: x 100 and width 50
    // become 90 and 70. DocAddDirtyRect takes the height before the width.
    const int32_t grow = (e->kind & (LEK_FOCUS_BIT | LEK_HIGHLIGHT_BIT)) ? 10 : 0;
    DocAddDirtyRect(f, e->x - grow, e->y - grow, e->height + 2 * grow, e->width + 2 * grow);
}

// Called once the background has been decoded or its load has failed. Without a page window it
// returns before the pointer and progress are changed, so nothing has to be put back.
void ImgRenderPending(Frame* f) {
    if (!f) return;
    PresSpace* ps = f->pageWindow ? VuGetPresSpace(f->pageWindow) : nullptr;
    if (!ps) return;
    VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, 3, 0));
    BrReportProgress(116);
    for (ImageElement* e = f->firstImage; e; e = e->nextImage) {
        ImageRef* image = e->image;
        // Elements whose own image has not arrived are passed over; ImgOnDataArrived deals with
        // them when it does.
        if (e->bitmap || e->frames || !image || !image->firstBitmap) continue;
        renderOver(ps, e, f);
        image->useCount--;
        queueElement(f, e);
        // Checked after each element, because elements sharing the image still need its data until
        // the last of them is rendered.
        if (image->useCount <= 0 && !ImgScriptingOn()) ImgReleaseReference(image);
    }
    VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, 1, 0));
    BrReportProgress(100);
    VuReleasePresSpace(ps);
}

#if !BR_REDUCED
// Renders a single element at once, without asking whether the background is pending; if no
// background picture is there yet, the plain colour is used behind it.
void ImgRepaintElement(Frame* f, ImageElement* e) {
    if (!f || !e || e->bitmap || e->frames || !e->image || !e->image->firstBitmap) return;
    PresSpace* ps = f->pageWindow ? VuGetPresSpace(f->pageWindow) : nullptr;
    if (!ps) return;
    if (e->image->frames) LayoutAddAnimated(e, f);
    renderOver(ps, e, f);
    queueElement(f, e);
    VuReleasePresSpace(ps);
}
#endif
