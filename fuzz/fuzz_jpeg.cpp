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

// Bytes made less bytes freed while an input runs, counted by the
// allocator's hooks: its own count of bytes in use is the difference of two
// running totals of 32 bits, which wrap once 4 GB have been allocated over
// the run (a picture's rows may take megabytes).
bool g_counting;
long long g_net;
void OnMalloc(const volatile void* p, size_t n) {
    if (g_counting && p) g_net += (long long)n;
}
void OnFree(const volatile void* p) {
    if (g_counting && p) g_net -= (long long)__sanitizer_get_allocated_size((void*)p);
}

std::string ReadFile(const char* name) {
    std::string out;
    uint32_t file = 0, action = 0;
    if (VuOpenFile(name, &file, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return out;
    char b[4096];
    uint32_t n = 0;
    while (!VuReadFile(file, b, sizeof b, &n) && n) out.append(b, n);
    VuCloseFile(file);
    return out;
}

void Drain() {
    MessageRec m;
    for (int n = 0; n < 1000 && VuPeekMessage(g_anchor, &m, 0, 0, 0, 1); n++)
        VuDispatchMessage(g_anchor, &m);
}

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
    PcTestConfig cfg{};
    cfg.drives[3] = NIMBRO_DRIVE_C;
    if (!PcTestBoot(&cfg) || !GaSetUp(false)) abort();
    std::string ini = ReadFile("D:\\NIMBRO\\MICROVU.INI");
    if (ini.empty()) abort();
    for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
    uint32_t file = 0, action = 0, written = 0;
    if (VuOpenFile("C:\\MICROVU.INI", &file, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE,
                   0))
        abort();
    VuWriteFile(file, ini.data(), (uint32_t)ini.size(), &written);
    VuCloseFile(file);
    g_anchor = VuInitialize(0);
    if (!g_anchor || !VuCreateQueue(g_anchor, 40)) abort();
    memset(&g_Settings, 0, sizeof g_Settings);
    static char nimbrodir[] = "D:\\NIMBRO", timezone[] = "+0900";
    g_Settings.nimbrodir = nimbrodir;
    g_Settings.timezone = timezone;
    g_Settings.historysize = 16;
    VuRegisterClass(g_anchor, VuClassName("FuzzClient"), VuDefWindowProc, 0, 0);
    g_BrMain.client = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("FuzzClient"), nullptr,
                                     VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0, 640, 440, 0,
                                     VU_HWND_TOP, 0x8008, nullptr, nullptr);
    g_BrMain.view = {0, 0, 640, 420};
    g_LoadStatus = LS_DONE;
    if (!g_BrMain.client || !DocStartSession()) abort();
    Drain();
    // The library's and the presentation space's first use.
    static const uint8_t empty[1] = {0};
    Decode(empty, 0, 0);
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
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
    g_net = 0;
    g_counting = true;
    Decode(data + 1, size - 1, mode);
    g_counting = false;
    g_SettingFlags1 = flags;
    FUZZ_CHECK(g_net == 0);
    return 0;
}
