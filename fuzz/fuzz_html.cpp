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
#include "fuzz_heap.h"
#include "fuzz_page.h"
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

AnchorBlock* g_anchor;
PresSpace* g_memoryPs;  // a 640 x 420 bitmap selected into it
int g_codePage = 932;

void Drain() { FuzzDrain(g_anchor); }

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
    HeapWatch::Install();
    g_anchor = FuzzStartPageView();
    g_codePage = VuQueryCodePage(g_anchor);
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
    // system keeps between showings (the windows' update and visible
    // regions, the controls' places, a presentation space's font table),
    // which follows what was shown before. So the page is shown whole, in
    // pieces and whole again before the heap is taken, and the same steps
    // then leave the heap as they found it.
    Parse(page, std::string(), plain);
    const Result whole = Parse(page, std::string(), plain);
    {
        const Result pieces = Parse(page, cuts, plain);
        if (whole.ok && pieces.ok && (cp != 932 || (encoding && WellFormed(page, encoding)))) {
            FUZZ_CHECK(whole.elements == pieces.elements);
            FUZZ_CHECK(whole.title == pieces.title);
            FUZZ_CHECK(whole.frames == pieces.frames);
        }
    }
    Parse(page, std::string(), plain);
    HeapWatch::Start();
    Parse(page, cuts, plain);
    Parse(page, std::string(), plain);
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    return 0;
}
