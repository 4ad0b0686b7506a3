// GIF files of any bytes through the GIF decoder into bitmaps, as an image's
// arrival hands them over: the body behind an HTTP header, its end the end
// of the data. Every picture's bitmap has the picture's size, the depth of
// its file (4 or 8 bits) and pixels that fit it, with 64 MB of rows in all;
// the frame list is chained in file order within the logical screen's
// 16-bit coordinates; and once the frames are freed the heap holds what it
// held before. The window system runs on a test PC with the 256-colour
// driver, so that both kinds of bitmap are made; the first input byte sets
// the reference's flags.
#include <pc/pctest.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <string.h>

#include <string>

#include "br_frame.h"
#include "br_load.h"
#include "br_main.h"
#include "br_settings.h"
#include "br_url.h"
#include "doc_image.h"
#include "doc_load.h"
#include "doc_page.h"
#include "fuzz_heap.h"
#include "fuzz_page.h"
#include "fuzz_util.h"
#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "glyphaid.h"
#include "vu_anchor.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_paint.h"
#include "vu_queue.h"
#include "vu_window.h"

namespace {

AnchorBlock* g_anchor;

// The bits of a memory bitmap, as 8-bit rows, all below the depth.
void CheckPixels(BitmapRec* bm) {
    PresSpace* ps = g_PageView.memoryPs;
    BitmapRec* old = GfxSelectBitmap(ps, bm);
    alignas(4) static uint8_t header[64 + 1024];
    BmpInfoHeader* h = (BmpInfoHeader*)header;
    *h = {64, bm->info.width, bm->info.height, 1, 8};
    const uint32_t stride = GfxRowBytes(bm->info.width, 8);
    std::string rows((size_t)stride * bm->info.height, '\0');
    FUZZ_CHECK(GfxQueryBitmapBits(ps, 0, bm->info.height, rows.data(), h) == bm->info.height);
    GfxSelectBitmap(ps, old);
    for (int32_t y = 0; y < bm->info.height; y++)
        for (int32_t x = 0; x < bm->info.width; x++)
            FUZZ_CHECK((uint8_t)rows[(size_t)y * stride + x] < 1u << bm->info.bit_count);
}

void Decode(const uint8_t* data, size_t size) {
    const uint8_t flags = size ? data[0] : 0;
    if (size) data++, size--;
    static const char head[] = "HTTP/1.0 200 OK\r\n\r\n";
    ResponseRec* r = (ResponseRec*)VuAlloc(sizeof(ResponseRec));
    memset(r, 0, sizeof *r);
    r->size = (int32_t)(sizeof head - 1 + size);
    // Exactly the data's bytes: a read past them is the sanitizer's.
    r->data = (char*)VuAlloc((uint32_t)r->size);
    memcpy(r->data, head, sizeof head - 1);
    if (size) memcpy(r->data + sizeof head - 1, data, size);
    r->body = r->data + sizeof head - 1;
    r->kind = 3;
    ImageRef ref = {};
    ref.response = r;
    ref.transparent = -1;
    ref.sizeGiven = flags & 1;
    ref.backgroundPresent = (flags >> 1) & 1;
    const int background = (flags >> 2) & 1;
    Frame* f = g_TopFrame;
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    ImageFrame* first = ImgDecodeGif(ps, &ref, f, background);
    VuReleasePresSpace(ps);
    FUZZ_CHECK(ref.transparent == (first ? first->transparent : -1));
    uint64_t rows = 0;  // the file's pictures keep at most 64 MB of rows
    for (ImageFrame* i = first; i;) {
        BitmapRec* bm = i->bitmap;
        FUZZ_CHECK(bm && bm->info.width == i->width && bm->info.height == i->height);
        FUZZ_CHECK(bm->info.bit_count == 4 || bm->info.bit_count == 8);
        rows += (uint64_t)GfxRowBytes(i->width, bm->info.bit_count) * i->height;
        FUZZ_CHECK(rows <= 64u << 20);
        FUZZ_CHECK(i->left >= 0 && i->left <= 65535 && i->top >= 0 && i->top <= 65535);
        FUZZ_CHECK(i->delay >= 1 && i->disposal >= 0 && i->disposal <= 7);
        FUZZ_CHECK(i->transparent >= -1 &&
                   i->transparent < (int32_t)(GfxRowBytes(i->width, 8) * i->height));
        if (bm->kind == BMK_MEMORY) CheckPixels(bm);
        ImageFrame* next = i->next;
        GfxDeleteBitmap(bm);
        VuFree(i);
        i = next;
    }
    if (f->backgroundBitmap) GfxDeleteBitmap(f->backgroundBitmap);
    f->backgroundBitmap = nullptr;
    f->backgroundColour = 0xC0C0C0;
    VuFree(r->data);
    VuFree(r);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // What the set-up makes lives as long as the program; its records hold
    // their pointers packed, where the leak check does not look for them.
    __lsan_disable();
    // On the 256-colour driver.
    g_anchor = FuzzStartPageView("VESA");
    HeapWatch::Install();
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HeapWatch::Start();
    Decode(data, size);
    const long long net = HeapWatch::Stop();
    FUZZ_CHECK(net == 0);
    return 0;
}
