// JPEG bodies of any bytes through ImgDecode (content kind 4, the JPEG
// decoder first, then the GIF decoder) into bitmaps, as an element with or
// without a size, or as the page's background, in colour or with the mono
// setting: every picture made has a size a bitmap can hold and bits of that
// size, and once the frame's document is cleared the heap holds what it held
// before (after a first decode of the same body). The window system runs
// on a test PC from the build's drive tree.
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
#include "doc_frameset.h"
#include "doc_image.h"
#include "doc_page.h"
#include "fuzz_heap.h"
#include "fuzz_page.h"
#include "fuzz_util.h"
#include "gfx_bitmap.h"
#include "glyphaid.h"
#include "vu_anchor.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_paint.h"
#include "vu_queue.h"
#include "vu_window.h"

namespace {

AnchorBlock* g_anchor;

void Drain() { FuzzDrain(g_anchor); }

// One body decoded; the pictures checked and freed with the document.
void Decode(const uint8_t* data, size_t size, uint8_t mode) {
    Frame* f = g_TopFrame;
    const bool background = mode & 2;
    ImageRef* r = ImgAddReference("fuzz.jpg", f, mode & 1, 0, 0);
    FUZZ_CHECK(r != nullptr);
    r->response = BrNewResponse("fuzz.jpg");
    FUZZ_CHECK(r->response != nullptr);
    r->response->data = (char*)VuAlloc((uint32_t)size + 1);
    FUZZ_CHECK(r->response->data != nullptr);
    memcpy(r->response->data, data, size);
    r->response->data[size] = 0;
    r->response->size = (int32_t)size;
    r->response->body = r->response->data;
    r->response->kind = 4;
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    ImageFrame* first = ImgDecode(r, ps, f, background);
    VuReleasePresSpace(ps);
    FUZZ_CHECK(r->response == nullptr);
    for (ImageFrame* p = first; p; p = p->next) {
        FUZZ_CHECK(p->bitmap != nullptr);
        const BmpInfoHeader& h = p->bitmap->info;
        FUZZ_CHECK(h.width > 0 && h.width <= 32767 && h.height > 0 && h.height <= 32767);
        FUZZ_CHECK(h.bit_count == 8 || h.bit_count == 24 || h.bit_count == 4);
        FUZZ_CHECK(p->bitmap->bits != nullptr);
        // The last row is there to read.
        volatile uint8_t last = p->bitmap->bits[GfxScanSize(h.width, h.height, h.bit_count) - 1];
        (void)last;
    }
    ImgFreeFrames(first);
    DocClear(f);
    Drain();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // What the set-up makes lives as long as the program; its records hold
    // their pointers packed, where the leak check does not look for them.
    __lsan_disable();
    g_anchor = FuzzStartPageView();
    Drain();
    // The library's and the presentation space's first use.
    static const uint8_t empty[1] = {0};
    Decode(empty, 0, 0);
    HeapWatch::Install();
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    const uint8_t mode = data[0];
    const uint8_t flags = g_SettingFlags1;
    if (mode & 4) g_SettingFlags1 |= SF1_MONO;
    // What the body's first decode leaves for good (the display driver's
    // and the window system's caches of first use) is not counted against
    // it.
    Decode(data + 1, size - 1, mode);
    HeapWatch::Start();
    Decode(data + 1, size - 1, mode);
    const long long net = HeapWatch::Stop();
    g_SettingFlags1 = flags;
    FUZZ_CHECK(net == 0);
    return 0;
}
