// The interim document builder on arbitrary bytes in arbitrary pieces, as
// the load manager hands them over: each piece is the unparsed rest of the
// one before with the next bytes appended. A handed-back rest lies inside
// the piece, the last piece consumes everything, and the lines come out the
// same however the document was cut (the same count, widths and document
// size as when it arrives in one piece). A FRAMESET document makes at most
// 100 columns and rows.
#include <pc/pctest.h>
#include <sanitizer/lsan_interface.h>
#include <string.h>

#include <string>
#include <vector>

#include "br_frame.h"
#include "br_load.h"
#include "ctl_internal.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_load.h"
#include "doc_page.h"
#include "fuzz_spine.h"
#include "fuzz_util.h"
#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

AnchorBlock g_anchor;

struct Result {
    std::vector<int32_t> widths;
    int32_t width = 0, height = 0;
    int32_t frames = 0;
    bool ok = true;
};

// Feeds the document in pieces whose sizes come from cuts (1-based; an
// empty list or a 0 takes the rest at once).
Result Parse(const std::string& doc, const std::string& cuts, int plain) {
    Frame* f = g_TopFrame;
    Result out;
    FUZZ_CHECK(HtmlBeginDocument(f, plain) == 1);
    std::string pending;
    size_t at = 0, c = 0;
    while (at < doc.size() || pending.size()) {
        size_t n = c < cuts.size() && (uint8_t)cuts[c] ? (uint8_t)cuts[c] : doc.size() - at;
        c++;
        if (n > doc.size() - at) n = doc.size() - at;
        pending.append(doc, at, n);
        at += n;
        const int last = at >= doc.size();
        const char* rest = nullptr;
        if (HtmlParse(f, pending.data(), (int32_t)pending.size(), &rest, last)) {
            out.ok = false;
            break;
        }
        if (last) {
            FUZZ_CHECK(!rest);
            break;
        }
        if (rest) {
            FUZZ_CHECK(rest >= pending.data() && rest <= pending.data() + pending.size());
            pending.erase(0, (size_t)(rest - pending.data()));
        } else
            pending.clear();
    }
    FUZZ_CHECK(HtmlEndDocument(f, 0) == 1);
    DocReformatFrame(f);
    for (LineRecord* l = f->lines; l; l = l->next) {
        FUZZ_CHECK(l->first && l->last && l->width >= 0);
        out.widths.push_back(l->width);
    }
    out.width = f->documentWidth;
    out.height = f->documentHeight;
    out.frames = FrameCountTree(f->firstChild);
    for (Frame* c = f->firstChild; c; c = c->nextSibling)
        FUZZ_CHECK(c->columnIndex < 100 && c->rowIndex < 100);
    DocFlushRepaint(f);
    BrFreeAllRequests();  // the frames' pages queued with the load manager
    FrameDestroyTree(f->firstChild);
    DocClear(f);
    FUZZ_CHECK(!f->lines && !f->elements && !f->parserState && !f->parserPs);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg)) abort();
    // What the set-up makes lives as long as the program; its records hold
    // their pointers packed, where the leak check does not look for them.
    __lsan_disable();
    FuzzBareSpine(&g_anchor);
    VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    CtlRegisterClasses();
    VuRegisterClass(&g_anchor, VuClassName("FuzzClient"), VuDefWindowProc, 0, 0);
    g_PageView.anchor = &g_anchor;
    g_PageView.mainClient = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("FuzzClient"), nullptr,
                                           VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0, 640, 440,
                                           0, VU_HWND_TOP, 0x8008, nullptr, nullptr);
    g_PageArea = {0, 0, 640, 420};
    g_TopFrame = FrameCreate(nullptr);
    if (!g_TopFrame) abort();
    g_FocusedFrame = g_TopFrame;
    FrameLayoutWindows(g_TopFrame, 1);
    // A frameset once, so that the border class the first one registers
    // (kept for the program) is not taken for a leak of an input.
    Parse("<frameset cols=*,*><frame></frameset>", std::string(), 0);
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    const std::string mode = in.Next();
    const std::string doc = in.Next();
    const std::string cuts = in.Next();
    const int plain = !mode.empty() && (mode[0] & 1);
    g_LoadStatus = LS_LOADING;
    const Result whole = Parse(doc, std::string(), plain);
    const Result pieces = Parse(doc, cuts, plain);
    if (whole.ok && pieces.ok) {
        FUZZ_CHECK(whole.widths == pieces.widths);
        FUZZ_CHECK(whole.width == pieces.width && whole.height == pieces.height);
        FUZZ_CHECK(whole.frames == pieces.frames);
    }
    return 0;
}
