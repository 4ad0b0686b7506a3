// The interim document builder: until the document engine lands, every
// document shows as plain text, one element per text line in the
// fixed-pitch page font (the implicit "pre" path). An HTML document shows
// its source, except that one whose first tag is FRAMESET becomes a
// frameset whose frames' pages the load manager then loads.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "br_frame.h"
#include "br_load.h"
#include "br_main.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_load.h"
#include "doc_page.h"
#include "doc_scheme.h"
#include "font.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_paint.h"

// One line of text of the interim document.
struct LayoutElement {
    LayoutElement* next;
    int32_t x, y, width, height;
    int32_t length;
    char text[1];
};

enum : int32_t {
    PLAIN_LINE_LIMIT = 30000,  // a longer line goes on in the next element
    PLAIN_FONT_ID = 1,
    PLAIN_FIXED_STYLE = 0x80,
};

// Whether an HTML document's first tag has been seen yet.
enum : uint8_t { FIRST_TAG_PENDING = 0, FIRST_TAG_OTHER = 1, FIRST_TAG_FRAMESET = 2 };

struct PlainEngine {
    char line[PLAIN_LINE_LIMIT];
    int32_t length;
    LayoutElement* last;
    int32_t lineHeight;
    uint8_t html;
    uint8_t firstTag;
    uint8_t dbcs;           // code page 932: lead bytes pair with their trail byte
    int32_t framesetDepth;  // open FRAMESET tags; back at 0 the frames are complete
    uint8_t borderFlags[128];
    Frame* nextChild;  // the next frame a FRAME tag fills
    uint8_t queued;    // the frames' loads were queued
    uint8_t finished;  // the outermost frameset ended: later tags are ignored
};

static PlainEngine* engineOf(Frame* f) {
    return f->parserState ? (PlainEngine*)f->parserState->engine : nullptr;
}

static bool isDbcs(Frame* f) { return VuQueryCodePage(VuQueryAnchor(f->pageWindow)) == 932; }

static bool isLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The fixed-pitch page font as local font 1 of a presentation space (under
// code page 932 the fixed-pitch MINCHO face of the fonts installed).
static bool createFont(PresSpace* ps, bool dbcs) {
    FontAttrs a = {};
    a.length = sizeof a;
    if (dbcs) {
        strcpy(a.face, "MINCHO System");
        a.height = 16;
        a.avg_width = 8;
    } else {
        strcpy(a.face, "Courier");
        a.registry = 416;
        a.height = 16;
        a.avg_width = 9;
    }
    a.font_use = 2;
    if (!GfxCreateLogicalFont(ps, nullptr, PLAIN_FONT_ID, &a)) return false;
    GfxSetCharSet(ps, PLAIN_FONT_ID);
    return true;
}

static void deleteFont(PresSpace* ps) {
    GfxSetCharSet(ps, 0);
    GfxDeleteLogicalFont(ps, PLAIN_FONT_ID);
}

static int32_t textWidth(PresSpace* ps, const char* text, int32_t length) {
    if (!ps || length <= 0) return 0;
    Point p[5] = {};
    GfxQueryTextBox(ps, length, text, 5, p);
    return p[4].x - p[0].x > p[2].x - p[0].x ? p[4].x - p[0].x : p[2].x - p[0].x;
}

static void freeElements(Frame* f) {
    for (LayoutElement* e = f->elements; e;) {
        LayoutElement* next = e->next;
        VuFree(e);
        e = next;
    }
    f->elements = nullptr;
}

static void freeParser(Frame* f) {
    if (f->parserPs) {
        deleteFont(f->parserPs);
        VuReleasePresSpace(f->parserPs);
        f->parserPs = nullptr;
    }
    if (ParserState* p = f->parserState) {
        VuFree(p->cols);
        VuFree(p->rows);
        VuFree(p->engine);
        VuFree(p);
        f->parserState = nullptr;
    }
}

int HtmlBeginDocument(Frame* f, int plainText) {
    freeParser(f);
    ParserState* p = (ParserState*)VuAlloc(sizeof(ParserState));
    PlainEngine* e = (PlainEngine*)VuAlloc(sizeof(PlainEngine));
    PresSpace* ps = VuGetPresSpace(f->pageWindow);
    const bool dbcs = isDbcs(f);
    if (ps && !createFont(ps, dbcs)) GfxSetCharSet(ps, 0);  // the default font then
    if (!p || !e || !ps) {
        VuFree(p);
        VuFree(e);
        if (ps) VuReleasePresSpace(ps);
        return 0;
    }
    memset(p, 0, sizeof *p);
    memset(e, 0, sizeof *e);
    p->plainText = plainText || g_BrMain.viewSourceOnce;
    p->border = 1;
    p->engine = e;
    e->html = !p->plainText;
    e->dbcs = dbcs;
    e->borderFlags[0] = 1;
    // A line holds the tallest glyph drawn from its base point (the bottom
    // plus the descender plus 1).
    Point box[5] = {};
    GfxQueryTextBox(ps, 1, "X", 5, box);
    FontMetrics m = {};
    GfxQueryFontMetrics(ps, sizeof m, &m);
    e->lineHeight = box[0].y - box[1].y;
    if (m.max_ascender + m.max_descender + 1 > e->lineHeight)
        e->lineHeight = m.max_ascender + m.max_descender + 1;
    f->parserState = p;
    f->parserPs = ps;
    // Lines of an earlier document must not outlive its elements.
    if (f->lines) {
        LayoutFreeLineList(f->lines);
        f->lines = nullptr;
        DocFreeDirtyRects(f);
        f->repaintState = FRAME_REPAINT_ALL;
    }
    freeElements(f);
    f->fontTable[PLAIN_FIXED_STYLE] = PLAIN_FONT_ID;
    return 1;
}

// Makes the collected text an element of its own.
static bool flushLine(Frame* f, PlainEngine* e) {
    LayoutElement* el = (LayoutElement*)VuAlloc(sizeof(LayoutElement) + (uint32_t)e->length);
    if (!el) return false;
    memset(el, 0, sizeof *el);
    memcpy(el->text, e->line, (size_t)e->length);
    el->text[e->length] = 0;
    el->length = e->length;
    el->width = textWidth(f->parserPs, el->text, el->length);
    el->height = e->lineHeight;
    if (e->last)
        e->last->next = el;
    else
        f->elements = el;
    e->last = el;
    e->length = 0;
    return true;
}

// ---- the FRAMESET document ----

// The value of attribute name in a tag's text (without the "<" and ">"),
// as a heap copy; null when absent.
static char* attribute(const char* tag, int32_t length, const char* name) {
    const char* p = tag;
    const char* end = tag + length;
    while (p < end && !isspace((uint8_t)*p)) p++;  // the tag name
    const size_t n = strlen(name);
    while (p < end) {
        while (p < end && isspace((uint8_t)*p)) p++;
        const char* key = p;
        while (p < end && *p != '=' && !isspace((uint8_t)*p)) p++;
        const size_t keyLength = (size_t)(p - key);
        while (p < end && isspace((uint8_t)*p)) p++;
        const char* value = p;
        size_t valueLength = 0;
        if (p < end && *p == '=') {
            p++;
            while (p < end && isspace((uint8_t)*p)) p++;
            if (p < end && (*p == '"' || *p == '\'')) {
                const char q = *p++;
                value = p;
                while (p < end && *p != q) p++;
                valueLength = (size_t)(p - value);
                if (p < end) p++;
            } else {
                value = p;
                while (p < end && !isspace((uint8_t)*p)) p++;
                valueLength = (size_t)(p - value);
            }
        }
        if (keyLength == 0) {
            if (p < end) p++;
            continue;
        }
        if (keyLength == n && !strncasecmp(key, name, n)) {
            char* copy = (char*)VuAlloc((uint32_t)valueLength + 1);
            if (!copy) return nullptr;
            memcpy(copy, value, valueLength);
            copy[valueLength] = 0;
            return copy;
        }
    }
    return nullptr;
}

static bool tagIs(const char* tag, int32_t length, const char* name) {
    const int32_t n = (int32_t)strlen(name);
    return length >= n && !strncasecmp(tag, name, (size_t)n) &&
           (length == n || isspace((uint8_t)tag[n]) || tag[n] == '/');
}

static int16_t marginOf(const char* tag, int32_t length, const char* name) {
    char* v = attribute(tag, length, name);
    if (!v) return 10;
    const int32_t n = atoi(v);
    VuFree(v);
    return (int16_t)(n < 0 ? 0 : n);
}

// The next frame to fill after child: its next sibling, or the next
// sibling of its nearest ancestor below the frameset that has one.
static Frame* nextToFill(Frame* child, Frame* frameset) {
    for (Frame* c = child; c && c != frameset; c = c->parent)
        if (c->nextSibling) return c->nextSibling;
    return nullptr;
}

static void framesetTag(Frame* f, PlainEngine* e) {
    ParserState* p = f->parserState;
    if (e->framesetDepth >= 127) return;
    e->framesetDepth++;
    const char* tag = e->line;
    const int32_t length = e->length;
    char* border = attribute(tag, length, "frameborder");
    const uint8_t flag =
        border ? (uint8_t)(atoi(border) == 1) : e->borderFlags[e->framesetDepth - 1];
    VuFree(border);
    e->borderFlags[e->framesetDepth] = flag;
    VuFree(p->cols);
    VuFree(p->rows);
    p->cols = attribute(tag, length, "cols");
    p->rows = attribute(tag, length, "rows");
    p->border = flag;
    Frame* target = e->framesetDepth == 1 ? f : e->nextChild;
    if (!target || target->firstChild) return;
    if (target != f) DocClear(target);
    FrameExpandFrameset(target, p);
    e->nextChild = target->firstChild;
    FrameLayoutWindows(g_TopFrame, 1);
}

static void frameTag(Frame* f, PlainEngine* e) {
    Frame* c = e->nextChild;
    if (!c) return;
    const char* tag = e->line;
    const int32_t length = e->length;
    VuFree(c->name);
    c->name = attribute(tag, length, "name");
    c->marginHeight = marginOf(tag, length, "marginheight");
    c->marginWidth = marginOf(tag, length, "marginwidth");
    if (char* s = attribute(tag, length, "scrolling")) {
        c->scrolling = !strcasecmp(s, "yes") ? 1 : !strcasecmp(s, "no") ? 2 : 0;
        VuFree(s);
    }
    if (char* src = attribute(tag, length, "src")) {
        Frame* base = f;
        while (base && !base->url) base = base->parent;
        VuFree(c->url);
        c->url = BrResolveFrameUrl(base ? base : g_TopFrame, src);
        VuFree(src);
    }
    e->nextChild = nextToFill(c, f);
}

// One tag of a frameset document, its text (between "<" and ">") in the
// line buffer.
static void framesetDocumentTag(Frame* f, PlainEngine* e) {
    if (e->finished || (e->framesetDepth == 0 && e->queued)) return;
    const char* tag = e->line;
    if (tagIs(tag, e->length, "frameset"))
        framesetTag(f, e);
    else if (tagIs(tag, e->length, "/frameset")) {
        if (e->framesetDepth > 0 && --e->framesetDepth == 0) e->finished = 1;
    } else if (tagIs(tag, e->length, "frame") && e->framesetDepth > 0)
        frameTag(f, e);
}

// Skips blanks and comments from p; answers where the first tag begins, or
// null when the data at hand ends first (a comment not yet closed, or no
// tag yet). *text becomes true when something else than a tag comes first.
static const char* findFirstTag(const char* p, const char* end, bool* text) {
    *text = false;
    while (p < end) {
        if (isspace((uint8_t)*p)) {
            p++;
            continue;
        }
        if (*p != '<') {
            *text = true;
            return p;
        }
        if (end - p < 4) return nullptr;
        if (!strncmp(p, "<!--", 4)) {
            const char* close = nullptr;
            for (const char* q = p + 4; q + 3 <= end; q++)
                if (!strncmp(q, "-->", 3)) {
                    close = q;
                    break;
                }
            if (!close) return nullptr;
            p = close + 3;
            continue;
        }
        return p;
    }
    return nullptr;
}

// A frameset document: tags are read for FRAMESET and FRAME; the text
// between them is not shown. An unfinished tag is handed back.
static const char* parseFrameset(Frame* f, PlainEngine* e, const char* p, const char* end,
                                 int last) {
    while (p < end) {
        if (*p != '<') {
            p++;
            continue;
        }
        if (end - p >= 4 && !strncmp(p, "<!--", 4)) {
            const char* q = p + 4;
            while (q + 3 <= end && strncmp(q, "-->", 3)) q++;
            if (q + 3 > end) return last ? nullptr : p;
            p = q + 3;
            continue;
        }
        const char* q = p + 1;
        char quote = 0;
        while (q < end && (quote || *q != '>')) {
            if (quote && *q == quote)
                quote = 0;
            else if (!quote && (*q == '"' || *q == '\'') && q[-1] == '=')
                quote = *q;
            q++;
        }
        if (q >= end) return last ? nullptr : p;
        int32_t n = (int32_t)(q - p - 1);
        if (n > PLAIN_LINE_LIMIT) n = PLAIN_LINE_LIMIT;
        memcpy(e->line, p + 1, (size_t)n);
        e->length = n;
        framesetDocumentTag(f, e);
        e->length = 0;
        p = q + 1;
    }
    return nullptr;
}

// ---- plain text ----

// Makes room for n more bytes of the current line: a full line goes on in
// an element of its own, and what was read so far is then consumed.
static bool room(Frame* f, PlainEngine* e, int32_t n, const char* p, const char** lineStart) {
    if (e->length + n <= PLAIN_LINE_LIMIT) return true;
    if (!flushLine(f, e)) return false;
    *lineStart = p;
    return true;
}

static const char* outOfMemory(int* failed) {
    *failed = 1;
    return nullptr;
}

static const char* parseText(Frame* f, PlainEngine* e, const char* p, const char* end, int last,
                             int* failed) {
    const char* lineStart = p;
    while (p < end) {
        const uint8_t c = (uint8_t)*p;
        if (c == '\r' || c == '\n') {
            // A CR at the end of a piece may be the first half of CR LF.
            if (c == '\r' && p + 1 == end && !last) break;
            if (c == '\r' && p[1] == '\n') p++;
            if (!flushLine(f, e)) return outOfMemory(failed);
            lineStart = ++p;
            continue;
        }
        if (c == 26) {
            p++;
            continue;
        }
        if (c == '\t') {
            if (!room(f, e, 8, p, &lineStart)) return outOfMemory(failed);
            do e->line[e->length++] = ' ';
            while (e->length % 8);
            p++;
            continue;
        }
        if (e->dbcs && isLeadByte(c)) {
            if (p + 1 >= end) {
                if (!last) break;
                p++;  // a lead byte without its trail byte is dropped
                continue;
            }
            if (!room(f, e, 2, p, &lineStart)) return outOfMemory(failed);
            e->line[e->length++] = (char)c;
            e->line[e->length++] = p[1];
            p += 2;
            continue;
        }
        if (!room(f, e, 1, p, &lineStart)) return outOfMemory(failed);
        e->line[e->length++] = c ? (char)c : ' ';
        p++;
    }
    if (last && p >= end) {
        if (e->length && !flushLine(f, e)) *failed = 1;
        return nullptr;
    }
    if (lineStart == end) return nullptr;
    // The unfinished last line is handed back and read again with what
    // follows.
    e->length = 0;
    return lineStart;
}

int HtmlParse(Frame* f, const char* data, int32_t length, const char** rest, int last) {
    if (rest) *rest = nullptr;
    PlainEngine* e = engineOf(f);
    // A zero byte reads as a blank wherever it stands, so that the lines do
    // not depend on where the document was cut.
    if (!e || !data || length <= 0) return 0;
    const char* end = data + length;
    const char* p = data;
    if (e->html && e->firstTag == FIRST_TAG_PENDING) {
        bool text = false;
        const char* tag = findFirstTag(p, end, &text);
        if (!tag && !text) {
            if (!last) {
                if (rest) *rest = data;
                return 0;
            }
            e->firstTag = FIRST_TAG_OTHER;
        } else if (text) {
            e->firstTag = FIRST_TAG_OTHER;
        } else {
            const char* name = tag + 1;
            if (end - name < 9 && !last) {
                if (rest) *rest = data;
                return 0;
            }
            e->firstTag = (end - name >= 8 && !strncasecmp(name, "frameset", 8) &&
                           (end - name == 8 || !isalnum((uint8_t)name[8])))
                              ? FIRST_TAG_FRAMESET
                              : FIRST_TAG_OTHER;
        }
    }
    const char* r;
    int failed = 0;
    if (e->firstTag == FIRST_TAG_FRAMESET)
        r = parseFrameset(f, e, p, end, last);
    else
        r = parseText(f, e, p, end, last, &failed);
    if (failed) {
        g_LoadStatus = LS_NO_MEMORY;
        return 1;
    }
    if (rest) *rest = r;
    return 0;
}

static void queueFrames(Frame* f) {
    for (Frame* c = f->firstChild; c; c = BrNextFrame(c)) {
        // BrNextFrame walks on past the frameset's own subtree: stop there.
        Frame* a = c;
        while (a && a != f) a = a->parent;
        if (!a) break;
        if (!c->firstChild && c->url) BrQueueLoad(c, c->url, LRK_PAGE, nullptr);
    }
}

int HtmlEndDocument(Frame* f, int failed) {
    PlainEngine* e = engineOf(f);
    if (e) {
        if (e->length && e->firstTag != FIRST_TAG_FRAMESET) flushLine(f, e);
        e->length = 0;
        if (!failed && e->firstTag == FIRST_TAG_FRAMESET && !e->queued) {
            e->queued = 1;
            queueFrames(f);
        }
    }
    // The parse is over: its state and presentation space go.
    freeParser(f);
    return failed ? 0 : 1;
}

void HtmlResetDocument(Frame* f) {
    freeParser(f);
    LayoutFreeLineList(f->lines);
    f->lines = nullptr;
    freeElements(f);
    VuFree(f->title);
    f->title = nullptr;
    VuFree(f->baseUrl);
    f->baseUrl = nullptr;
    VuFree(f->baseTarget);
    f->baseTarget = nullptr;
    VuFree(f->refreshUrl);
    f->refreshUrl = nullptr;
    f->refreshDelay = 0;
    f->refreshCounter = 0;
    f->textColour = 0x000000;
    f->backgroundColour = 0xC0C0C0;
    f->linkColour = 0x0000FF;
    f->documentWidth = 0;
    f->documentHeight = 0;
    f->scrollX = 0;
    f->scrollY = 0;
}

void FormFreeSavedValues(Frame* f) {
    for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) {
        VuFree(f->savedFormValues[i]);
        f->savedFormValues[i] = nullptr;
    }
}

LineRecord* LayoutDocument(Frame* f) {
    LineRecord* first = nullptr;
    LineRecord** tail = &first;
    int32_t y = f->marginHeight;
    for (LayoutElement* e = f->elements; e; e = e->next) {
        LineRecord* l = (LineRecord*)VuAlloc(sizeof(LineRecord));
        if (!l) {
            g_LoadStatus = LS_NO_MEMORY;
            LayoutFreeLineList(first);
            return nullptr;
        }
        e->x = 0;
        e->y = y;
        l->next = nullptr;
        l->height = e->height;
        l->width = (int16_t)(e->width > 32767 ? 32767 : e->width);
        l->x = 0;
        l->y = y;
        l->first = e;
        l->last = e;
        *tail = l;
        tail = &l->next;
        y += e->height;
    }
    return first;
}

void LayoutFreeLineList(LineRecord* l) {
    while (l) {
        LineRecord* next = l->next;
        VuFree(l);
        l = next;
    }
}

bool DocElementVisible(const LayoutElement* e, const Frame* f) {
    if (!e || !f) return false;
    return e->y + e->height > f->scrollY && e->y < f->scrollY + f->contentHeight &&
           e->x + e->width > f->scrollX && e->x < f->scrollX + f->contentWidth;
}

void PaintDocument(Frame* f, PresSpace* ps, const Rect* update) {
    const int32_t colours[3] = {(int32_t)f->textColour, (int32_t)f->linkColour,
                                (int32_t)f->backgroundColour};
    if (!GfxCreateColorTable(ps, 4, CT_FORMAT_VALUES, 16, 3, colours)) return;
    if (!createFont(ps, isDbcs(f))) GfxSetCharSet(ps, 0);  // the default font then
    GfxFillRect(ps, update, 18);
    FontMetrics m = {};
    GfxQueryFontMetrics(ps, sizeof m, &m);
    GfxSetColor(ps, 16);
    GfxSetBackMix(ps, 0);
    const int32_t updateTopDoc = BrWindowToDocY(update->top, f);
    for (LineRecord* l = BrFindLineAtY(updateTopDoc, f); l; l = l->next) {
        const int32_t top = BrDocToWindowY(l->y, f);
        const int32_t bottom = BrDocToWindowY(l->y + l->height, f);
        if (top < update->bottom) break;
        if (bottom >= update->top) continue;
        const LayoutElement* e = l->first;
        if (!e || !e->length) continue;
        const Point at = {e->x + f->marginWidth - f->scrollX, bottom + m.max_descender + 1};
        GfxDrawCharStringAt(ps, &at, e->length, e->text);
    }
    deleteFont(ps);
}
