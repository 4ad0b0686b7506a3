// The tokenizer's entry points: a frame's document begun (parser state,
// presentation space and page fonts), fed piece by piece as it arrives,
// and ended.
#include <string.h>

#include "br_load.h"
#include "br_main.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_tokenizer_internal.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_paint.h"

namespace {

// The earlier document of a frame that is begun again without being
// cleared (a frameset being reloaded): its lines, elements and everything
// that points into them go.
void forgetDocument(Frame* f) {
    if (f->lines) {
        LayoutFreeLineList(f->lines);
        f->lines = nullptr;
    }
    DocFreeDirtyRects(f);
    f->repaintState = FRAME_REPAINT_ALL;
    DocFreeAnimations(f);
    HtmlFreeElements(f);
    f->elements = nullptr;
    f->lastElement = nullptr;
    f->focusChain = nullptr;
    f->focusedElement = nullptr;
    f->focusAnchor = nullptr;
    f->findElement = nullptr;
    f->lastHitElement = nullptr;
    f->hoveredElement = nullptr;
    f->firstLink = nullptr;
    f->firstImage = nullptr;
    f->firstForm = nullptr;
}

// Runs the tag handler on a tag of the parser's own ("pre", "/pre",
// "/form"); 0 ok, 1 out of memory.
int handleOwnTag(Frame* f, const char* text) {
    ParserState* p = f->parserState;
    HtmlParseTag(text, f->tagRecord);
    p->tag = f->tagRecord;
    const int failed = HtmlHandleTag(f->parserPs, f->tagRecord, p, f);
    p->tag = nullptr;
    return failed;
}

void freeParser(Frame* f) {
    if (ParserState* p = f->parserState) VuFree(p->pendingScript);
    VuFree(f->parserState);
    VuFree(f->tagRecord);
    f->parserState = nullptr;
    f->tagRecord = nullptr;
}

int outOfMemory(void) {
    g_LoadStatus = LS_NO_MEMORY;
    return 1;
}

}  // namespace

bool HtmlIsDbcs(const Frame* f) {
    return f && VuQueryCodePage(VuQueryAnchor(f->pageWindow)) == 932;
}

bool HtmlScriptingOn(void) { return false; }

int HtmlBeginDocument(Frame* f, int plainText) {
    if (!f) return 0;
    if (f->parserState || f->parserPs) HtmlEndDocument(f, 1);
    forgetDocument(f);
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    ParserState* p = (ParserState*)VuAlloc(sizeof(ParserState));
    TagRecord* t = (TagRecord*)VuAlloc(sizeof(TagRecord));
    if (!ps || !p || !t) {
        VuFree(p);
        VuFree(t);
        if (ps) VuReleasePresSpace(ps);
        return 0;
    }
    memset(p, 0, sizeof *p);
    memset(t, 0, sizeof *t);
    p->fontStack[0] = 64;
    p->colourStack[0] = -1;
    p->backgroundStack[0] = -1;
    p->framesetResize[0] = 1;
    p->frameborderFlags[0] = 1;
    p->lineNumber = 1;
    f->parserState = p;
    f->tagRecord = t;
    f->parserPs = ps;
    bool ok = true;
    if (plainText || g_BrMain.viewSourceOnce) {
        p->plainText = 1;
        ok = handleOwnTag(f, "pre") == 0;
    }
    if (ok && !LayoutCreateFonts(ps, f)) {
        LayoutDeleteFonts(ps);
        ok = false;
    }
    if (!ok) {
        freeParser(f);
        VuReleasePresSpace(ps);
        f->parserPs = nullptr;
        return 0;
    }
    return 1;
}

int HtmlParse(Frame* f, const char* data, int32_t length, const char** rest, int last) {
    if (rest) *rest = nullptr;
    ParserState* p = f ? f->parserState : nullptr;
    if (!p || !f->tagRecord || !data || length <= 0) return 0;
    // Room behind the piece to close an ISO-2022-JP run the page ends in.
    char* text = (char*)VuAlloc((uint32_t)length + 4);
    if (!text) return outOfMemory();
    // A zero byte reads as a blank wherever it stands, so that the page
    // does not depend on where it was cut (nor end at it).
    for (int32_t i = 0; i < length; i++) text[i] = data[i] ? data[i] : ' ';
    text[length] = 0;
    TokenizerRun run = {f, p, f->tagRecord, f->parserPs, text, length, last != 0, HtmlIsDbcs(f)};
    TokenizerConversion conversion = {};
    int32_t stop = 0;
    const bool whole = !run.japanese || HtmlConvertPiece(&run, &conversion);
    if (whole) stop = p->plainText ? HtmlReadPlainText(&run) : HtmlReadMarkup(&run);
    VuFree(text);
    if (stop < 0) return outOfMemory();
    if (whole && stop >= run.length) return 0;
    const int32_t at = whole ? HtmlUnconvertedOffset(data, length, &conversion, stop) : 0;
    if (at < 0) return outOfMemory();
    // A broken pair at the very end is all the rest there is: it goes.
    if (rest && at < length) *rest = data + at;
    return 0;
}

int HtmlEndDocument(Frame* f, int failed) {
    if (!f) return failed ? 0 : 1;
    ParserState* p = f->parserState;
    PresSpace* ps = f->parserPs;
    if (ps) LayoutDeleteFonts(ps);
    if (p && f->tagRecord && !failed) {
        int bad = 0;
        if (p->plainText) {
            bad = handleOwnTag(f, "/pre");
            p->plainText = 0;
        }
        if (!bad && p->inForm) bad = handleOwnTag(f, "/form");
        if (bad) {
            g_LoadStatus = LS_NO_MEMORY;
            failed = 1;
        }
    }
    freeParser(f);
    if (!failed) HtmlBuildFocusChain(f);
    if (ps) VuReleasePresSpace(ps);
    f->parserPs = nullptr;
    return failed ? 0 : 1;
}
