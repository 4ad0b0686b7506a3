// Pages of any bytes with script elements, in pieces of any sizes, through
// the tokenizer with page scripts on: each byte 01h of the page and the byte
// after it become one script element of a table (writes of whole and of cut
// tags, entities and comments, a script written by a script, handlers and
// images written, a loop); the page's own "script" tags are renamed, so
// that only the table's code runs and every script ends. Its handler
// attributes are compiled (a compile error's box is answered). A rest
// handed back lies inside its piece; the elements, their places and the
// title come out the same however the page was cut (each script runs once,
// when its end tag has come, and writes at its place); once the page is
// cleared the heap holds what it held before.
#include <pc/pctest.h>
#include <sanitizer/lsan_interface.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "br_frame.h"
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
#include "js.h"
#include "js_test_box.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_keyboard.h"
#include "vu_msgbox.h"
#include "vu_paint.h"
#include "vu_profile.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

AnchorBlock* g_anchor;
PresSpace* g_memoryPs;
int g_codePage = 932;

const char* const kScripts[] = {
    "document.write(\"<b>x</b>\")",
    "document.write(\"<b\")",
    "document.write(\">y</b> \")",
    "document.writeln(\"<p>line\", 1, true)",
    "document.write(\"<scr\" + \"ipt>document.write(\\\"in\\\")</scr\" + \"ipt>\")",
    "n = 0; while (n < 20) { document.write(n + \" \"); n = n + 1 }",
    ("document.write(\"<a href=x onclick='c=1' onmouseover='m=1'>l</a><img src=none.gif "
     "onload='q=1' onerror='e=1'><form onsubmit='return false'><input onfocus='f=1'>\")"),
    "document.write(\"<\")",
    "document.write(\"&am\")",
    "document.write(\"<!--\")",
    "document.write(\"-->\", \"</form>\")",
    "document.write(\"<title>t\")",
    "function w(s) { document.write(s) } w(\"<i>\"); w(\"</i>\")",
    "document.write(\"<scr\" + \"ipt>document.write(\\\"<b\\\")</scr\" + \"ipt>\")",
    "document.write()",
    "x = 1",
};
constexpr int kScriptCount = sizeof kScripts / sizeof kScripts[0];

void Drain() { FuzzDrain(g_anchor); }

void SetCodePage(int cp) {
    if (cp == g_codePage) return;
    g_codePage = cp;
    VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", cp == 932 ? "932" : "850");
}

// The page as it is parsed: the input's own script tags renamed, each 01h
// and the byte after it one script element of the table.
std::string MakePage(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] == 1) {
            const uint8_t n = i + 1 < in.size() ? (uint8_t)in[++i] : 0;
            out += "<script>";
            out += kScripts[n % kScriptCount];
            out += "</script>";
            continue;
        }
        out += in[i];
        if (out.size() >= 6 && !strncasecmp(out.c_str() + out.size() - 6, "script", 6))
            out[out.size() - 3] = 'x';
    }
    return out;
}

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
    bool ok = true;
};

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
    out.elements = LeDumpElements(f, !f->firstChild);
    out.title = f->title ? f->title : "";
    BrFreeAllRequests();
    FrameDestroyTree(f->firstChild);
    f->firstChild = nullptr;
    // The page's script state goes with it; the next page has a new window.
    DocClear(f);
    FUZZ_CHECK(!f->lines && !f->elements && !f->parserState && !f->parserPs);
    FUZZ_CHECK(g_Js.pending == nullptr);
    FUZZ_CHECK(JsWindowOf(f) != nullptr);
    Drain();
    return out;
}

// A box the engine shows (a handler that does not compile) is answered
// with Enter once it is on top; the timer keeps the hook called.
VuHandle g_answered;
int32_t BoxHook(AnchorBlock*, MessageRec*, uint32_t) {
    const VuHandle top = JsTestBoxToAnswer(g_answered);
    if (!top) return 0;
    g_answered = top;
    JsTestAnswerBox(top);
    return 0;
}

void WarmUp() {
    std::string page = "<title>t</title><b>b</b><i>i</i><form><input></form><img alt=i><p>";
    for (int i = 0; i < kScriptCount; i++) page += "\x01" + std::string(1, (char)i);
    page += "<a href=x onclick='(>bad</a>";
    for (const int cp : {932, 850}) {
        SetCodePage(cp);
        Parse(MakePage(page), std::string(), 0);
        Parse(MakePage(page), std::string(), 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    HeapWatch::Install();
    g_anchor = FuzzStartPageView();
    g_codePage = VuQueryCodePage(g_anchor);
    g_SettingFlags2 |= SF2_JAVASCRIPT;
    g_Settings.javascriptstacksize = 256;
    g_Settings.javascriptgarbage = 100;
    JsInstall();
    VuSetHook(g_anchor, nullptr, VU_HOOK_INPUT, BoxHook, 0);
    VuStartTimer(g_anchor, g_BrMain.client, 77, 20);
    if (!JsNewWindowObject(g_TopFrame)) abort();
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
    const std::string page = MakePage(in.Next());
    const std::string cuts = in.Next();
    const uint8_t m = mode.empty() ? 0 : (uint8_t)mode[0];
    const int plain = m & 1;
    // Code page 932 pages judge their encoding on the pieces at hand: only
    // code page 850 pages are held to reading the same in pieces.
    const int cp = m & 2 ? 850 : 932;
    SetCodePage(cp);
    g_Settings.encoding = 0;
    Parse(page, std::string(), plain);
    const Result whole = Parse(page, std::string(), plain);
    {
        const Result pieces = Parse(page, cuts, plain);
        if (whole.ok && pieces.ok && cp == 850) {
            FUZZ_CHECK(whole.elements == pieces.elements);
            FUZZ_CHECK(whole.title == pieces.title);
        }
    }
    Parse(page, std::string(), plain);
    HeapWatch::Start();
    Parse(page, cuts, plain);
    Parse(page, std::string(), plain);
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    return 0;
}
