// GIF pictures into image frames: each picture of the file decoded into
// padded bottom-up rows and made into a bitmap with its colour table, the
// transparent colour replaced by the frame's background; animations keep
// every picture with its delay and disposal.
#include <string.h>

#include "br_build.h"
#include "br_settings.h"
#include "br_url.h"
#include "doc_gif_internal.h"
#include "doc_image.h"
#include "doc_page.h"
#include "gfx_bitmap.h"
#include "vu_heap.h"

namespace {

// Bitmaps hold at most this many pixels a side; the rows of one picture at
// most this many bytes.
constexpr int32_t kMaxSide = 32767;
constexpr uint64_t kMaxPictureBytes = 16u << 20;

struct Header {
    alignas(4) uint8_t bytes[64 + 1024];
    BmpInfoHeader* info() { return (BmpInfoHeader*)bytes; }
    uint8_t* colours() { return bytes + 64; }
};

// The block reader's answer after the loop-count blocks it passes.
int32_t readBlocks(GifDecoder* d, ImageRef* image) {
    for (;;) {
        const int32_t rc = GifReadBlocks(d);
        if (rc != GIF_LOOP_BLOCK) return rc;
        image->loopCount = d->loopCount;
        d->animated = 1;
    }
}

void buildHeader(GifDecoder* d, Header* h, uint32_t bitCount) {
    memset(h->bytes, 0, sizeof h->bytes);
    BmpInfoHeader* info = h->info();
    info->length = 64;
    info->width = d->width;
    info->height = d->height;
    info->planes = 1;
    info->bit_count = (uint16_t)bitCount;
    uint8_t* out = h->colours();
    const uint32_t entries = 1u << d->colourBits;
    if (d->localFlag || d->globalBits) {
        const uint8_t* table = d->localFlag ? d->localTable : d->globalTable;
        for (uint32_t i = 0; i < entries; i++) {
            out[4 * i] = table[3 * i + 2];
            out[4 * i + 1] = table[3 * i + 1];
            out[4 * i + 2] = table[3 * i];
        }
    } else {
        // A file without colour tables: index 0 black, every other white,
        // so that its shapes show.
        for (uint32_t i = 1; i < entries; i++) memset(out + 4 * i, 0xFF, 3);
    }
}

int32_t pixelAt(const uint8_t* row, int32_t x, uint32_t bitCount) {
    return bitCount == 4 ? (x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4) : row[x];
}

// The first pixel of the index in the stored rows, as row x the 8-bit
// stride + column; -1 when none has it.
int32_t findTransparent(const GifDecoder* d, const uint8_t* rows, uint32_t stride,
                        uint32_t bitCount, int32_t index) {
    const uint32_t stride8 = GfxRowBytes(d->width, 8);
    for (int32_t y = 0; y < d->height; y++)
        for (int32_t x = 0; x < d->width; x++)
            if (pixelAt(rows + (size_t)y * stride, x, bitCount) == index)
                return (int32_t)(y * stride8 + x);
    return -1;
}

bool scriptingOn() { return (g_SettingFlags2 & SF2_JAVASCRIPT) != 0; }

// One decoded picture into a frame record with its bitmap; null when the
// bitmap or the record cannot be made.
ImageFrame* makeFrame(GifDecoder* d, const uint8_t* rows, uint32_t stride, uint32_t bitCount,
                      PresSpace* ps, ImageRef* image, Frame* frame, int background, bool first) {
    static Header h;
    buildHeader(d, &h, bitCount);
    int32_t position = -1;
    if (d->transparent >= 0 && d->transparent < 1 << bitCount) {
        const uint32_t rgb = frame ? frame->backgroundColour : 0;
        uint8_t* entry = h.colours() + 4 * d->transparent;
        entry[0] = (uint8_t)rgb;
        entry[1] = (uint8_t)(rgb >> 8);
        entry[2] = (uint8_t)(rgb >> 16);
        position = findTransparent(d, rows, stride, bitCount, d->transparent);
    }
    const bool memory = (!BR_REDUCED && g_PageView.colours <= 16) || background || scriptingOn() ||
                        d->animated || image->sizeGiven ||
                        (position >= 0 && image->backgroundPresent);
    BitmapRec* bm =
        GfxCreateBitmap(memory ? g_PageView.memoryPs : ps, h.info(), BM_INIT, rows, h.info());
    if (!bm) return nullptr;
    if (!memory) image->deviceBitmap = 1;
    if (background && first && frame) {
        if (d->width == 1 && d->height == 1) {
            const uint8_t* c = h.colours() + 4 * pixelAt(rows, 0, bitCount);
            frame->backgroundColour = (uint32_t)c[2] << 16 | (uint32_t)c[1] << 8 | c[0];
        } else if (!frame->backgroundBitmap) {
            frame->backgroundBitmap = GfxCreateBitmap(ps, h.info(), BM_INIT, rows, h.info());
        }
    }
    ImageFrame* f = (ImageFrame*)VuAlloc(sizeof(ImageFrame));
    if (!f) {
        GfxDeleteBitmap(bm);
        return nullptr;
    }
    f->bitmap = bm;
    f->next = nullptr;
    f->left = d->left;
    f->top = d->top;
    f->width = d->width;
    f->height = d->height;
    f->delay = d->delay > 9 ? d->delay / 10 : 1;
    f->disposal = d->disposal;
    f->transparent = position;
    return f;
}

}  // namespace

ImageFrame* ImgDecodeGif(PresSpace* ps, ImageRef* image, Frame* frame, int background) {
    const ResponseRec* r = image ? image->response : nullptr;
    if (!r || !r->data || r->size <= 0) return nullptr;
    const uint8_t* data = (const uint8_t*)r->data;
    const uint8_t* body = r->body ? (const uint8_t*)r->body : data;
    if (body < data || body > data + r->size) return nullptr;
    GifDecoder* d = (GifDecoder*)VuAlloc(sizeof(GifDecoder));
    if (!d) return nullptr;
    memset(d, 0, sizeof *d);
    d->at = body;
    d->end = data + r->size;
    d->transparent = -1;

    ImageFrame *first = nullptr, *last = nullptr;
    int32_t rc = GifReadHeader(d);
    if (rc == GIF_OK) rc = readBlocks(d, image);
    while (rc == GIF_OK) {
        const uint32_t bitCount = d->outBits == 4 ? 4 : 8;
        const uint64_t stride = ((uint64_t)d->width * bitCount + 31) / 32 * 4;
        const uint64_t bytes = stride * d->height;
        if (!d->width || !d->height || d->width > kMaxSide || d->height > kMaxSide ||
            bytes > kMaxPictureBytes)
            break;
        uint8_t* rows = (uint8_t*)VuAlloc((uint32_t)bytes);
        if (!rows) break;
        memset(rows, 0, (size_t)bytes);
        rc = GifDecodeImage(d, rows, (uint32_t)stride);
        if (rc != GIF_OK && rc != GIF_DATA_ENDED) {
            VuFree(rows);
            break;
        }
        const int32_t more = GifMorePictures(d);
        if (!d->animated && more == GIF_OK) {
            d->animated = 1;
            image->loopCount = 1;
        }
        ImageFrame* f = makeFrame(d, rows, (uint32_t)stride, bitCount, ps, image, frame, background,
                                  first == nullptr);
        VuFree(rows);
        if (!f) break;
        if (last)
            last->next = f;
        else
            first = f;
        last = f;
        if (!d->animated || more != GIF_OK) break;
        d->transparent = -1;
        rc = readBlocks(d, image);
    }
    image->transparent = first ? first->transparent : -1;
    VuFree(d);
    return first;
}
