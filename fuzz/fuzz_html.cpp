// Pages of any bytes in pieces of any sizes, as the load manager hands them
// to the tokenizer: each piece is the unparsed rest of the one before with
// the next bytes appended, and after each one the frame is laid out and
// painted into a memory bitmap. A rest handed back lies inside its piece
// (on the last piece only a skipped element's "<" may stay); the elements,
// their places and the title come out the same however the page was cut;
// once the page is cleared the heap holds what it held before. The window
// system runs on a test PC from the build's drive tree, under code page 932
// or 850 as the input says.
#include <pc/pctest.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "br_frame.h"
#include "br_kanji.h"
#include "br_load.h"
#include "br_main.h"
#include "br_settings.h"
#include "doc_element_dump.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_layout.h"
#include "doc_load.h"
#include "doc_page.h"
#include "fuzz_util.h"
#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "glyphaid.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_paint.h"
#include "vu_profile.h"
#include "vu_queue.h"
#include "vu_window.h"

namespace {

// Blocks made and freed while the heap is compared: the bytes they change
// it by, and, when it does not come back, the sizes of what stayed and of
// the older blocks that went.
struct HeapWatch {
    static constexpr size_t kSlots = 1 << 15;
    static bool on;
    static const volatile void* blocks[kSlots];
    static size_t sizes[kSlots];
    static size_t olderFreed[64];
    static void* olderStacks[64][10];
    static size_t olderDepth[64];
    static size_t olderCount;
    static long long net;  // bytes made less bytes freed while on

    static size_t Slot(const volatile void* p) { return ((uintptr_t)p >> 3) % kSlots; }
    // A freed slot holds kGone, so that a search runs on past it.
    static constexpr uintptr_t kGone = 1;
    static void OnMalloc(const volatile void* p, size_t n) {
        if (!on || !p) return;
        net += (long long)n;
        for (size_t i = Slot(p), k = 0; k < kSlots; i = (i + 1) % kSlots, k++)
            if (!blocks[i] || (uintptr_t)blocks[i] == kGone) {
                blocks[i] = p;
                sizes[i] = n;
                return;
            }
    }
    static void OnFree(const volatile void* p) {
        if (!on || !p) return;
        net -= (long long)__sanitizer_get_allocated_size((void*)p);
        for (size_t i = Slot(p), k = 0; k < kSlots && blocks[i]; i = (i + 1) % kSlots, k++)
            if (blocks[i] == p) {
                blocks[i] = (const volatile void*)kGone;
                return;
            }
        if (olderCount < 64) {
            olderFreed[olderCount] = __sanitizer_get_allocated_size((void*)p);
            int thread = 0;
            olderDepth[olderCount] =
                __asan_get_alloc_stack((void*)p, olderStacks[olderCount], 10, &thread);
        }
        olderCount++;
    }
    static void Start() {
        memset((void*)blocks, 0, sizeof blocks);
        olderCount = 0;
        net = 0;
        on = true;
    }
    static void PrintStack(void* const* pcs, size_t n) {
        char line[256];
        for (size_t i = 0; i < n; i++) {
            __sanitizer_symbolize_pc(pcs[i], "%F %L", line, sizeof line);
            fprintf(stderr, "      %s\n", line);
        }
    }
    static void Report() {
        on = false;
        for (size_t i = 0; i < kSlots; i++)
            if (blocks[i] && (uintptr_t)blocks[i] != kGone) {
                fprintf(stderr, "  stayed: %zu bytes, made at\n", sizes[i]);
                void* pcs[10];
                int thread = 0;
                PrintStack(pcs, __asan_get_alloc_stack((void*)blocks[i], pcs, 10, &thread));
            }
        for (size_t i = 0; i < olderCount && i < 64; i++) {
            fprintf(stderr, "  older block freed: %zu bytes, made at\n", olderFreed[i]);
            PrintStack(olderStacks[i], olderDepth[i]);
        }
    }
};
bool HeapWatch::on;
const volatile void* HeapWatch::blocks[HeapWatch::kSlots];
size_t HeapWatch::sizes[HeapWatch::kSlots];
size_t HeapWatch::olderFreed[64];
void* HeapWatch::olderStacks[64][10];
size_t HeapWatch::olderDepth[64];
size_t HeapWatch::olderCount;
long long HeapWatch::net;

AnchorBlock* g_anchor;
PresSpace* g_memoryPs;  // a 640 x 420 bitmap selected into it
int g_codePage = 932;

void Drain() {
    MessageRec m;
    for (int n = 0; n < 1000 && VuPeekMessage(g_anchor, &m, 0, 0, 0, 1); n++)
        VuDispatchMessage(g_anchor, &m);
}

void SetCodePage(int cp) {
    if (cp == g_codePage) return;
    g_codePage = cp;
    VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", cp == 932 ? "932" : "850");
}

// Lays the frame out and paints all of it into the memory bitmap.
void LayOutAndPaint(Frame* f) {
    DocReformatFrame(f);
    Rect all = {0, 0, 640, 420};
    LayoutPaintFrame(g_memoryPs, f, &all);
    DocFlushRepaint(f);
    Drain();
}

struct Result {
    std::string elements;
    std::string title;
    int frames = 0;
    bool ok = true;
};

// Feeds the page in pieces whose sizes come from cuts (an empty list or a
// 0 takes the rest at once).
Result Parse(const std::string& page, const std::string& cuts, int plain) {
    Frame* f = g_TopFrame;
    Result out;
    g_LoadStatus = LS_LOADING;
    FUZZ_CHECK(HtmlBeginDocument(f, plain) == 1);
    std::string pending;
    size_t at = 0, c = 0;
    for (;;) {
        size_t n = c < cuts.size() && (uint8_t)cuts[c] ? (uint8_t)cuts[c] : page.size() - at;
        c++;
        if (n > page.size() - at) n = page.size() - at;
        pending.append(page, at, n);
        at += n;
        const int last = at >= page.size();
        const char* rest = nullptr;
        if (HtmlParse(f, pending.data(), (int32_t)pending.size(), &rest, last)) {
            out.ok = false;
            break;
        }
        FUZZ_CHECK(!rest || (rest >= pending.data() && rest < pending.data() + pending.size()));
        // On the last piece only a skip whose end tag never came stays.
        if (last) FUZZ_CHECK(!rest || *rest == '<');
        LayOutAndPaint(f);
        if (last) break;
        if (rest)
            pending.erase(0, (size_t)(rest - pending.data()));
        else
            pending.clear();
    }
    if (HtmlEndDocument(f, out.ok ? 0 : 1) != 1) out.ok = false;
    FUZZ_CHECK(!f->parserState && !f->tagRecord && !f->parserPs);
    LayOutAndPaint(f);
    // A frame that became a frameset is not laid out again: its elements
    // keep the places of the pieces before.
    out.elements = LeDumpElements(f, !f->firstChild);
    out.title = f->title ? f->title : "";
    out.frames = FrameCountTree(f->firstChild);
    BrFreeAllRequests();  // the frames' pages queued with the load manager
    FrameDestroyTree(f->firstChild);
    f->firstChild = nullptr;
    DocClear(f);
    FUZZ_CHECK(!f->lines && !f->elements && !f->parserState && !f->parserPs);
    Drain();
    return out;
}

bool opensTwoByte(const std::string& s, size_t i) {
    return i + 2 < s.size() && s[i] == 0x1B && s[i + 1] == '$' &&
           (s[i + 2] == '@' || s[i + 2] == 'B');
}

// Whether a page is well-formed in the encoding it is read in (code page
// 932). Then every conversion unit is read whole and a rest never falls
// inside one; a page of broken codes may be read differently in pieces.
bool WellFormed(const std::string& s, int32_t encoding) {
    const auto byte = [&](size_t i) { return i < s.size() ? (uint8_t)s[i] : 0; };
    const auto in = [](uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; };
    bool two = false;
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = byte(i);
        if (b == 0x1B && byte(i + 1) == '(' && strchr("HJB", byte(i + 2)) && byte(i + 2)) {
            two = false;
            i += 3;
        } else if (opensTwoByte(s, i)) {
            if (encoding != KANJI_JIS) return false;
            two = true;
            i += 3;
        } else if (encoding == KANJI_JIS && b >= 0x80) {
            return false;
        } else if (two) {
            if (!in(b, 0x21, 0x7E) || !in(byte(i + 1), 0x21, 0x7E)) return false;
            i += 2;
        } else if (encoding == KANJI_EUC && b >= 0x80) {
            const uint8_t next = byte(i + 1);
            if (!(b == 0x8E ? in(next, 0xA1, 0xDF) : in(b, 0xA1, 0xFE) && in(next, 0xA1, 0xFE)))
                return false;
            i += 2;
        } else {
            i++;
        }
    }
    return true;
}

std::string ReadFile(const char* name) {
    std::string text;
    uint32_t file = 0, action = 0, got = 0;
    if (VuOpenFile(name, &file, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return text;
    char buf[512];
    while (VuReadFile(file, buf, sizeof buf, &got) == 0 && got) text.append(buf, got);
    VuCloseFile(file);
    return text;
}

// Every text style, list, table, form control and frame of a page once,
// in both code pages, so that what their first use makes for good (fonts
// and glyphs loaded, classes registered) is not taken for the heap of an
// input.
void WarmUp() {
    std::string page =
        "<title>t</title><ul><li>a</ul><ol><li>b</ol><hr><table border=1><tr>"
        "<th>h<td>d</table><form><input><input type=checkbox><input type=radio>"
        "<input type=submit><input type=reset><input type=button value=b>"
        "<select><option>o</select><textarea>t</textarea></form><img alt=i><img>"
        "<pre>p</pre><tt>t</tt>\x82\xA0\xB1";
    for (int level = 1; level <= 7; level++) {
        const std::string n = std::to_string(level);
        page += "<font size=" + n + ">f<b>b</b></font><h" + n + ">h<b>b</b></h" + n + ">";
    }
    for (const int cp : {932, 850}) {
        SetCodePage(cp);
        Parse(page, std::string(), 0);
        Parse(page, std::string(), 1);
        Parse("<frameset cols=*,*><frame><frame></frameset>", std::string(), 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // What the set-up makes lives as long as the program; its records hold
    // their pointers packed, where the leak check does not look for them.
    __lsan_disable();
    __sanitizer_install_malloc_and_free_hooks(HeapWatch::OnMalloc, HeapWatch::OnFree);
    PcTestConfig cfg{};
    cfg.drives[3] = NIMBRO_DRIVE_C;
    if (!PcTestBoot(&cfg) || !GaSetUp(false)) abort();
    // The ready drive's window-system profile, its programs' folder seen
    // as drive D:.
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
    g_codePage = VuQueryCodePage(g_anchor);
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
    DeviceContext* dc = GfxOpenDeviceContext(g_anchor, DC_MEMORY, 0, 0, nullptr, nullptr);
    g_memoryPs = dc ? GfxCreatePresSpace(g_anchor, dc) : nullptr;
    const BmpInfoHeader header = {16, 640, 420, 1, 8};
    BitmapRec* bitmap =
        g_memoryPs ? GfxCreateBitmap(g_memoryPs, &header, 0, nullptr, nullptr) : nullptr;
    if (!bitmap) abort();
    GfxSelectBitmap(g_memoryPs, bitmap);
    Drain();
    WarmUp();
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    const std::string mode = in.Next();
    const std::string page = in.Next();
    const std::string cuts = in.Next();
    const uint8_t m = mode.empty() ? 0 : (uint8_t)mode[0];
    const int plain = m & 1;
    const int cp = m & 2 ? 850 : 932;
    // 0 lets each page judge its encoding (then only on the pieces at hand,
    // which may differ from the whole page's). A page of broken Japanese
    // codes is not expected to read the same in pieces.
    const int32_t encoding = (m >> 2) & 3;
    SetCodePage(cp);
    g_Settings.encoding = encoding;
    // What the page's first parse leaves for good (caches of the code page
    // and fonts it uses) is not counted against it; nor is what the window
    // system keeps between showings (the windows' regions, the scroll bars'
    // places), which depends on what was shown before: the heap is taken
    // after the page was shown whole once more, and compared after it was
    // shown in pieces and whole again.
    Parse(page, std::string(), plain);
    const Result whole = Parse(page, std::string(), plain);
    HeapWatch::Start();
    {
        const Result pieces = Parse(page, cuts, plain);
        if (whole.ok && pieces.ok && (cp != 932 || (encoding && WellFormed(page, encoding)))) {
            FUZZ_CHECK(whole.elements == pieces.elements);
            FUZZ_CHECK(whole.title == pieces.title);
            FUZZ_CHECK(whole.frames == pieces.frames);
        }
        Parse(page, std::string(), plain);
    }
    // Counted by the hooks: the allocator's own count of bytes in use is the
    // difference of two running totals of 32 bits, which wrap once 4 GB have
    // been allocated over the run.
    // The window system's own records (the windows' update and visible
    // regions, a presentation space's font table) may come out smaller
    // than they went in, by what the input before left; the page's blocks
    // all come back, so the heap never grows.
    HeapWatch::on = false;
    if (HeapWatch::net > 0) {
        fprintf(stderr, "  heap changed by %lld bytes\n", HeapWatch::net);
        HeapWatch::Report();
    }
    FUZZ_CHECK(HeapWatch::net <= 0);
    return 0;
}
