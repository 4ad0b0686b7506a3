// The tokenizer's entry points: a frame's document begun (parser state,
// presentation space and page fonts), fed piece by piece as it arrives,
// and ended.
#include <string.h>

#include "br_load.h"
#include "br_main.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_script.h"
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
    // The script objects of the elements forget them first.
    if (f->script && g_DocScript.forgetElements) g_DocScript.forgetElements(f);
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
    if (ParserState* p = f->parserState) {
        VuFree(p->pendingScript);
        VuFree(p->pendingWritten);
    }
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

bool HtmlScriptingOn(void) { return DocScriptingOn(); }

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

namespace {

// One piece as it is: what it leaves goes to *rest.
int parsePiece(Frame* f, const char* data, int32_t length, const char** rest, int last) {
    *rest = nullptr;
    ParserState* p = f->parserState;
    if (!p || !f->tagRecord || !data || length <= 0) return 0;
    // Room behind the piece to close an ISO-2022-JP run the page ends in.
    char* text = (char*)VuAlloc((uint32_t)length + 4);
    if (!text) return outOfMemory();
    // A zero byte reads as a blank wherever it stands, so that the page
    // does not depend on where it was cut (nor end at it).
    for (int32_t i = 0; i < length; i++) text[i] = data[i] ? data[i] : ' ';
    text[length] = 0;
    TokenizerRun run = {f,      p,         f->tagRecord,  f->parserPs, text,
                        length, last != 0, HtmlIsDbcs(f), false};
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
    if (at < length) *rest = data + at;
    return 0;
}

// The text a script left unparsed, then the piece: what is left of the
// written text stays pending, and *rest is where the piece's own rest
// begins.
int parseAfterWritten(Frame* f, const char** data, int32_t* length, const char** rest, int last) {
    ParserState* p = f->parserState;
    char* pending = p->pendingWritten;
    p->pendingWritten = nullptr;
    const int32_t written = (int32_t)strlen(pending);
    const int32_t n = *data && *length > 0 ? *length : 0;
    char* joined = (char*)VuAlloc((uint32_t)(written + n) + 1);
    if (!joined) {
        VuFree(pending);
        return outOfMemory();
    }
    memcpy(joined, pending, (size_t)written);
    if (n) memcpy(joined + written, *data, (size_t)n);
    joined[written + n] = 0;
    VuFree(pending);
    const char* left = nullptr;
    const int failed = parsePiece(f, joined, written + n, &left, last);
    p = f->parserState;
    if (failed || !p) {
        VuFree(joined);
        return failed;
    }
    *rest = nullptr;
    if (!left) {
        *data = nullptr;
        *length = 0;
    } else if (left - joined >= written) {
        *data += left - joined - written;
        *length = n - (int32_t)(left - joined - written);
        *rest = *data;
    } else {
        // Stopped inside the written text: none of the piece was read. What
        // a script wrote meanwhile comes before the written text's rest.
        char* again = p->pendingWritten;
        const int32_t a = again ? (int32_t)strlen(again) : 0;
        const int32_t k = written - (int32_t)(left - joined);
        char* keep = (char*)VuAlloc((uint32_t)(a + k) + 1);
        if (!keep) {
            VuFree(joined);
            return outOfMemory();
        }
        if (a) memcpy(keep, again, (size_t)a);
        memcpy(keep + a, left, (size_t)k);
        keep[a + k] = 0;
        VuFree(again);
        p->pendingWritten = keep;
        *rest = n ? *data : nullptr;
        VuFree(joined);
        return -1;  // nothing more now
    }
    VuFree(joined);
    return 0;
}

}  // namespace

int HtmlParse(Frame* f, const char* data, int32_t length, const char** rest, int last) {
    if (rest) *rest = nullptr;
    if (!f || !f->parserState) return 0;
    for (;;) {
        ParserState* p = f->parserState;
        if (!p) return 0;
        const char* left = nullptr;
        if (p->pendingWritten) {
            const int r = parseAfterWritten(f, &data, &length, &left, last);
            if (r > 0) return r;
            if (r < 0) {
                if (rest) *rest = left;
                return 0;
            }
        } else {
            if (parsePiece(f, data, length, &left, last)) return 1;
        }
        p = f->parserState;
        if (!p || !p->pendingWritten) {
            if (rest) *rest = left;
            return 0;
        }
        // A script left written text: it goes before the piece's rest.
        if (left) {
            length -= (int32_t)(left - data);
            data = left;
        } else {
            data = nullptr;
            length = 0;
            if (!last) return 0;
        }
    }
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
