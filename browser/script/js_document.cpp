// The Document class: the frame's URL, title, domain, colours and
// modification time, the arrays of its forms, images, links and anchors
// (where the element builder places their objects), and open, write,
// writeln and close. While the frame's page is being parsed written text
// goes straight into the HTML parser at the script's position; afterwards
// it collects in the frame's written-text buffer and becomes a page of its
// own through the "javascript:" scheme, by the queued actions 0x901B and
// 0x901C.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <pc/dosrt.h>

#include "br_file.h"
#include "br_load.h"
#include "br_msg.h"
#include "br_url.h"
#include "doc_element.h"
#include "doc_frame.h"
#include "doc_frameset.h"
#include "doc_hist.h"
#include "doc_html.h"
#include "doc_http.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "js.h"
#include "js_browser.h"
#include "vu_heap.h"
#include "vu_paint.h"

namespace {

enum : uint32_t { kToString = 1001, kClose = 1002, kOpen = 1003, kWrite = 1004, kWriteln = 1005 };

enum : uint8_t {
    KIND_ARRAY,
    KIND_COLOUR,
    KIND_PLAIN,
    KIND_DOMAIN,
    KIND_LAST_MODIFIED,
    KIND_LOCATION,
    KIND_TEXT,
};

// Sources of the text rows.
enum : uint32_t { TEXT_URL = 0, TEXT_TITLE = 1, TEXT_REFERRER = 2 };

struct DocumentRow {
    const char* name;
    uint8_t kind;
    uint32_t source;  // array class, colour field or text source
    uint32_t access;  // JS_ACCESS_* bits of the same-origin check
};

const DocumentRow kRows[] = {
    {"alinkColor", KIND_COLOUR, JS_COLOUR_LINK, JS_ACCESS_WRITE},
    {"anchors", KIND_ARRAY, JST_ANCHOR_ARRAY, 0},
    {"applets", KIND_ARRAY, JST_APPLET_ARRAY, 0},
    {"bgColor", KIND_COLOUR, JS_COLOUR_BACKGROUND, JS_ACCESS_WRITE},
    {"cookie", KIND_PLAIN, 0, JS_ACCESS_BOTH},
    {"domain", KIND_DOMAIN, 0, JS_ACCESS_BOTH},
    {"embeds", KIND_ARRAY, JST_EMBED_ARRAY, 0},
    {"fgColor", KIND_COLOUR, JS_COLOUR_TEXT, JS_ACCESS_WRITE},
    {"forms", KIND_ARRAY, JST_FORM_ARRAY, 0},
    {"images", KIND_ARRAY, JST_IMAGE_ARRAY, 0},
    {"lastModified", KIND_LAST_MODIFIED, 0, JS_ACCESS_BOTH},
    {"linkColor", KIND_COLOUR, JS_COLOUR_LINK, JS_ACCESS_WRITE},
    {"links", KIND_ARRAY, JST_LINK_ARRAY, 0},
    {"location", KIND_LOCATION, 0, JS_ACCESS_BOTH},
    {"plugins", KIND_ARRAY, JST_PLUGIN_ARRAY, 0},
    {"referrer", KIND_TEXT, TEXT_REFERRER, JS_ACCESS_BOTH},
    {"title", KIND_TEXT, TEXT_TITLE, JS_ACCESS_BOTH},
    {"URL", KIND_TEXT, TEXT_URL, JS_ACCESS_BOTH},
    {"vlinkColor", KIND_COLOUR, JS_COLOUR_LINK, JS_ACCESS_WRITE},
};

// The frame whose document is being rewritten by 0x901B or shown by
// 0x901C: its clearing keeps its queued actions and its write sequence.
Frame* s_rewriting;
// The written text the "javascript:" page was made from, held while that
// page loads (a reset of the frame would free it).
char* s_heldText;

// The check guards documents of other frames: a frame's own scripts reach
// its own document whatever its address (a local file's page has no host).
bool sameOrigin(JsContext* c, Frame* frame, uint32_t flags, uint32_t access) {
    if (c && c->frame == frame) return true;
    return JsCheckSameOrigin(c, frame, flags, access);
}

Frame* frameOf(JsObject* document) {
    JsElementData* d = document ? (JsElementData*)document->value.pointer : nullptr;
    return d ? d->frame : nullptr;
}

const DocumentRow* findRow(const char* name) {
    if (!name) return nullptr;
    for (const DocumentRow& row : kRows)
        if (!strcmp(row.name, name)) return &row;
    return nullptr;
}

uint32_t colourOf(const Frame* frame, uint32_t field) {
    switch (field) {
        case JS_COLOUR_TEXT: return frame->textColour;
        case JS_COLOUR_BACKGROUND: return frame->backgroundColour;
        default: return frame->linkColour;
    }
}

void reportReadOnly(const char* name) {
    char text[64];
    snprintf(text, sizeof text, "%s.%s", "Document", name);
    JsReportError(JSE_READ_ONLY, text);
}

// One array of the document, with a pair of its own.
bool defineArray(JsContext* c, JsObject* document, Frame* frame, const DocumentRow& row) {
    JsElementData* data = (JsElementData*)JsAlloc(sizeof(JsElementData));
    if (!data) return false;
    data->frame = frame;
    JsObject* array = JsNewObject(c, nullptr, row.source, (uintptr_t)data, 0, 0);
    if (!array) return false;
    if (!JsDefineProperty(c, document, row.name, array, 0)) return false;
    JsFrameState* s = frame->script;
    switch (row.source) {
        case JST_ANCHOR_ARRAY: s->anchors = array; break;
        case JST_FORM_ARRAY: s->forms = array; break;
        case JST_IMAGE_ARRAY: s->images = array; break;
        case JST_LINK_ARRAY: s->links = array; break;
        default: break;
    }
    return true;
}

bool construct(JsContext* c, JsObject* document) {
    Frame* frame = frameOf(document);
    // The class's prototype has no frame.
    if (!frame) return true;
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return false;
    s->document = document;
    for (const DocumentRow& row : kRows) {
        if (row.kind == KIND_ARRAY) {
            if (!defineArray(c, document, frame, row)) return false;
        } else if (!JsDefineProperty(c, document, row.name, nullptr, 0)) {
            return false;
        }
    }
    // A new document starts without a cookie.
    VuFree(s->cookie);
    s->cookie = nullptr;
    return true;
}

JsObject* textValue(const char* text) { return JsNewString(text ? text : ""); }

uintptr_t getRow(JsContext* c, JsObject* document, Frame* frame, const DocumentRow& row,
                 JsObject** out) {
    *out = nullptr;
    if (!sameOrigin(c, frame, row.access, JS_ACCESS_READ)) return 0;
    switch (row.kind) {
        case KIND_COLOUR: *out = JsNewString(JsColorText(colourOf(frame, row.source))); break;
        case KIND_DOMAIN: *out = textValue(frame->hostName); break;
        case KIND_LAST_MODIFIED: {
            char* text = JsLastModified(frame);
            *out = textValue(text);
            VuFree(text);
            break;
        }
        case KIND_TEXT:
            *out = textValue(row.source == TEXT_URL     ? frame->url
                             : row.source == TEXT_TITLE ? frame->title
                                                        : nullptr);
            break;
        case KIND_LOCATION: {
            JsObject* window = JsWindowOf(frame);
            if (window) JsGetProperty(c, window, "location", out);
            break;
        }
        case KIND_PLAIN: {
            // The text lives in the frame's state, where only this row
            // reaches it.
            JsFrameState* s = frame->script;
            *out = textValue(s ? s->cookie : nullptr);
            break;
        }
        default: return JsObjectHandler(c, document, JSOP_GET_PROPERTY, (void*)row.name, out);
    }
    return *out ? 1 : 0;
}

// A colour store: a number is taken as 0xRRGGBB, anything else as its text.
uintptr_t putColour(JsContext* c, Frame* frame, const DocumentRow& row, JsObject* value) {
    char number[16];
    const char* text = nullptr;
    if (value && JsPrimitiveKind(value) == JSK_NUMBER) {
        double d = 0;
        const uint32_t kind = JsToNumber(c, value, &d);
        if (!kind) return 0;
        // The special numbers truncate as the others: NaN to 0, the
        // infinities to the ends of the range.
        if (kind == JSV_NAN) d = NAN;
        if (kind == JSV_NEG_INFINITY) d = -INFINITY;
        if (kind == JSV_POS_INFINITY) d = INFINITY;
        int32_t n = JsTruncate(d);
        if (n < 0) n = 0;
        snprintf(number, sizeof number, "#%06x", (unsigned)n);
        text = number;
    } else if (JsToString(c, value, &text) != 1 || !text) {
        return 0;
    }
    char* copy = JsStrDup(text);
    if (!copy) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    JsSetColor(frame, row.source, copy);
    VuFree(copy);
    return 1;
}

uintptr_t putRow(JsContext* c, JsObject* document, Frame* frame, const DocumentRow& row,
                 JsObject* value) {
    if (!sameOrigin(c, frame, row.access, JS_ACCESS_WRITE)) return 0;
    switch (row.kind) {
        case KIND_ARRAY:
        case KIND_LAST_MODIFIED:
        case KIND_TEXT: reportReadOnly(row.name); return 0;
        case KIND_COLOUR: return putColour(c, frame, row, value);
        case KIND_PLAIN: {
            // Nothing sends or keeps it: it is only the script's text.
            JsFrameState* s = JsFrameScript(frame);
            const char* text = nullptr;
            if (!s || JsToString(c, value, &text) != 1 || !text) return 0;
            char* copy = JsStrDup(text);
            if (!copy) {
                JsReportError(JSE_NO_MEMORY, nullptr);
                return 0;
            }
            VuFree(s->cookie);
            s->cookie = copy;
            return 1;
        }
        case KIND_DOMAIN: {
            const char* text = nullptr;
            if (JsToString(c, value, &text) != 1 || !text) return 0;
            char* copy = JsStrDup(text);
            if (!copy) {
                JsReportError(JSE_NO_MEMORY, nullptr);
                return 0;
            }
            return JsSetDomain(frame, copy);
        }
        case KIND_LOCATION: {
            const char* text = nullptr;
            if (JsToString(c, value, &text) != 1 || !text) return 0;
            JsObject* window = JsWindowOf(frame);
            JsObject* location = nullptr;
            if (!window || !JsGetProperty(c, window, "location", &location) || !location) return 0;
            JsObject* href = JsNewString(text);
            return href ? JsPutProperty(c, location, "href", href) : 0;
        }
        default: return 0;
    }
}

// 0 Sunday to 6 Saturday, of the Gregorian calendar.
int weekday(int year, int month, int day) {
    static const int kShift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year--;
    return (year + year / 4 - year / 100 + year / 400 + kShift[month - 1] + day) % 7;
}

bool parsing(const Frame* frame) { return frame->parserState != nullptr; }

// The texts of the arguments joined, each converted once (a conversion
// may run script); null when out of memory.
char* joinArguments(JsContext* c, JsObject* arguments, uint32_t count, size_t* length) {
    size_t room = 64, n = 0;
    char* joined = (char*)VuAlloc((uint32_t)room);
    if (!joined) return nullptr;
    for (uint32_t i = 0; i < count; i++) {
        const char* text = nullptr;
        if (JsGetArgString(c, arguments, i, &text) != 1 || !text) continue;
        const size_t k = strlen(text);
        if (n + k + 1 > room) {
            while (n + k + 1 > room) room *= 2;
            char* grown = (char*)VuAlloc((uint32_t)room);
            if (!grown) {
                VuFree(joined);
                return nullptr;
            }
            memcpy(grown, joined, n);
            VuFree(joined);
            joined = grown;
        }
        memcpy(joined + n, text, k);
        n += k;
    }
    joined[n] = 0;
    *length = n;
    return joined;
}

// The parser takes the buffer now; what it leaves (a tag cut short) waits
// as its pending text, in front of the rest of the page.
uint32_t parseWritten(Frame* frame, char* buffer, size_t n) {
    const char* rest = nullptr;
    const int failed = HtmlParse(frame, buffer, (int32_t)n, &rest, 0);
    ParserState* p = frame->parserState;
    if (failed) {
        VuFree(buffer);
        return JSE_NO_MEMORY;
    }
    if (!p || !rest || !*rest) {
        VuFree(buffer);
        return 1;
    }
    // Text a script inside the written text left waiting comes first.
    const size_t a = p->pendingWritten ? strlen(p->pendingWritten) : 0;
    const size_t k = strlen(rest);
    if (!a) {
        memmove(buffer, rest, k + 1);
        p->pendingWritten = buffer;
        return 1;
    }
    char* keep = (char*)VuAlloc((uint32_t)(a + k) + 1);
    if (!keep) {
        VuFree(buffer);
        return JSE_NO_MEMORY;
    }
    memcpy(keep, p->pendingWritten, a);
    memcpy(keep + a, rest, k + 1);
    VuFree(p->pendingWritten);
    p->pendingWritten = keep;
    VuFree(buffer);
    return 1;
}

}  // namespace

uintptr_t JsDocumentHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                            void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return construct(context, object) ? 1 : 0;
        case JSOP_DESTROY: {
            Frame* frame = frameOf(object);
            if (frame && frame->script && frame->script->document == object)
                frame->script->document = nullptr;
            break;
        }
        case JSOP_INIT_PROTOTYPE:
            return JsDefineMethod(context, object, "toString", kToString, JsDocumentMethod) &&
                   JsDefineMethod(context, object, "close", kClose, JsDocumentMethod) &&
                   JsDefineMethod(context, object, "open", kOpen, JsDocumentMethod) &&
                   JsDefineMethod(context, object, "write", kWrite, JsDocumentMethod) &&
                   JsDefineMethod(context, object, "writeln", kWriteln, JsDocumentMethod);
        case JSOP_TO_STRING: return (uintptr_t)JsNewString("");
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        case JSOP_GET_PROPERTY: {
            Frame* frame = frameOf(object);
            const DocumentRow* row = findRow((const char*)argument);
            if (frame && row) return getRow(context, object, frame, *row, (JsObject**)out);
            break;
        }
        case JSOP_PUT_PROPERTY: {
            Frame* frame = frameOf(object);
            const DocumentRow* row = findRow((const char*)argument);
            if (frame && row) return putRow(context, object, frame, *row, (JsObject*)out);
            break;
        }
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}

uint32_t JsDocumentMethod(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                          JsObject** out) {
    if (method == JSM_CALLED) return JsMade(JsNewUndefined(), out);
    if (method < JSM_OWN) return JsGenericMethods(context, self, method, arguments, out);
    if (!JsIsExactType(self, JST_DOCUMENT)) {
        static const char* const kNames[] = {"toString", "close", "open", "write", "writeln"};
        const char* name = method <= kWriteln ? kNames[method - kToString] : "";
        char text[40];
        snprintf(text, sizeof text, "%s.%s", "Document", name);
        JsReportError(JSE_INCOMPATIBLE, text);
        return JSE_GENERIC;
    }
    Frame* frame = frameOf(self);
    if (!frame) return JsMade(JsNewUndefined(), out);
    // Changing another origin's document is refused as storing into it is.
    if (method != kToString && !sameOrigin(context, frame, JS_ACCESS_WRITE, JS_ACCESS_WRITE))
        return JSE_GENERIC;
    uint32_t status = 1;
    switch (method) {
        case kToString: return JsMade(JsNewString(""), out);
        case kClose: JsDocumentClose(frame); break;
        case kOpen: JsQueueDocumentOpen(frame); break;
        case kWrite:
        case kWriteln:
            status = JsDocumentWrite(context, frame, arguments, method == kWriteln);
            break;
        default: break;
    }
    if (status != 1) return status;
    return JsMade(JsNewUndefined(), out);
}

uint32_t JsDocumentWrite(JsContext* context, Frame* frame, JsObject* arguments, bool newline) {
    const uint32_t count = JsArgCount(context, arguments);
    if (!count || !frame) return 1;
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return JSE_NO_MEMORY;
    if (!parsing(frame) && !s->documentOpened) JsQueueDocumentOpen(frame);
    size_t n = 0;
    char* joined = joinArguments(context, arguments, count, &n);
    if (!joined) return JSE_NO_MEMORY;
    // A conversion may have run a script that ended the parse or the frame.
    if (!JsFrameAlive(frame) || !(s = frame->script)) {
        VuFree(joined);
        return 1;
    }
    const bool whileParsing = parsing(frame);
    char** waiting = whileParsing ? &frame->parserState->pendingWritten : &s->writtenText;
    const size_t before = *waiting ? strlen(*waiting) : 0;
    const size_t total = before + n + (newline ? 1 : 0);
    char* buffer = (char*)VuAlloc((uint32_t)total + 1);
    if (!buffer) {
        // The waiting text is lost with the write.
        VuFree(*waiting);
        *waiting = nullptr;
        VuFree(joined);
        return JSE_NO_MEMORY;
    }
    if (before) memcpy(buffer, *waiting, before);
    VuFree(*waiting);
    *waiting = nullptr;
    memcpy(buffer + before, joined, n);
    VuFree(joined);
    if (newline) buffer[before + n] = '\n';
    buffer[total] = 0;
    if (whileParsing) return parseWritten(frame, buffer, total);
    s->writtenText = buffer;
    if (!s->showQueued && JsQueueAction(frame, VM_BRDOCWRITTEN, nullptr)) s->showQueued = 1;
    return 1;
}

void JsQueueDocumentOpen(Frame* frame) {
    if (!frame || parsing(frame)) return;
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return;
    JsQueueAction(frame, VM_BRDOCOPEN, nullptr);
    s->documentOpened = 1;
    s->showQueued = 0;
    VuFree(s->writtenText);
    s->writtenText = nullptr;
}

void JsDocumentClose(Frame* frame) {
    if (!frame || parsing(frame) || !frame->script) return;
    frame->script->documentOpened = 0;
    frame->script->showQueued = 0;
}

void JsOpenDocument(Frame* frame) {
    if (!frame || !JsFrameAlive(frame)) return;
    JsFrameState* s = JsFrameScript(frame);
    if (!s) return;
    char* text = s->writtenText;
    s->writtenText = nullptr;
    char* url = frame->url;
    frame->url = nullptr;
    const uint8_t opened = s->documentOpened;
    s->documentOpened = 1;
    Frame* const outer = s_rewriting;
    s_rewriting = frame;
    DocClear(frame);
    FormFreeSavedValues(frame);
    s_rewriting = outer;
    VuFree(frame->url);
    frame->url = url;
    s = JsFrameScript(frame);
    if (!s) {
        VuFree(text);
        return;
    }
    s->documentOpened = opened;
    VuFree(s->writtenText);
    s->writtenText = text;
}

void JsShowWrittenText(Frame* frame) {
    if (!frame || !JsFrameAlive(frame)) return;
    Frame* const outer = s_rewriting;
    char* const outerHeld = s_heldText;
    s_rewriting = frame;
    s_heldText = nullptr;
    // The written page stands in the history after the page it replaced
    // (its address is the frame's own, which alone would add nothing), so
    // that Back shows that page again: an entry without address, one for a
    // write sequence; a later show of the sequence takes that entry's place.
    const HistoryEntry* current = HistCurrent();
    const bool top = frame == g_TopFrame;
    const bool again = top && current && !current->url[0];
    if (again) g_DocNextHistoryMode = HIST_PAGE;
    g_DocTargetFrame = frame;
    g_DocNextPostMarker = 0;
    DocNavigate("javascript:");
    s_rewriting = outer;
    char* held = s_heldText;
    s_heldText = outerHeld;
    current = HistCurrent();
    if (held && top && !again && JsFrameAlive(frame) && current && current->url[0])
        HistAdd(g_TopFrame, 0);
    // Later writes of the sequence append to all text written so far.
    JsFrameState* s = JsFrameAlive(frame) ? frame->script : nullptr;
    if (!s) {
        VuFree(held);
        return;
    }
    s->showQueued = 0;
    if (held) {
        VuFree(s->writtenText);
        s->writtenText = held;
    }
}

ResponseRec* JsSchemeHandler(Frame* frame, const char* url) {
    JsFrameState* s = frame ? frame->script : nullptr;
    if (!s || !s->writtenText) {
        g_LoadStatus = LS_SAVED;
        return nullptr;
    }
    char* copy = JsStrDup(s->writtenText);
    // The page has no address of its own: the request's text is emptied
    // (it lives in the request record).
    if (url) *(char*)url = 0;
    ResponseRec* page = copy ? BrMakePageBuffer(copy, "") : nullptr;
    if (!page) {
        g_LoadStatus = LS_NO_MEMORY;
        return nullptr;
    }
    page->kind = CK_HTML;
    // The written text is held while the page loads (the frame's reset would
    // free it) and given back by the 0x901C that asked for the page.
    if (frame == s_rewriting && !s_heldText) {
        s_heldText = s->writtenText;
        s->writtenText = nullptr;
    }
    return page;
}

char* JsLastModified(Frame* frame) {
    if (!frame) return nullptr;
    const char* url = frame->url ? frame->url : "";
    if (const char* at = strstr(url, "file:///")) {
        char path[260];
        if (!BrLocalFilePath(at + 8, path, sizeof path)) return nullptr;
        const int fd = dos_open(path, DOS_O_RDONLY);
        if (fd < 0) return nullptr;
        uint16_t date = 0, time = 0;
        const int got = dos_getftime(fd, &date, &time);
        dos_close(fd);
        if (got != 0) return nullptr;
        // The file's time is local time already; the weekday is counted here
        // (the calendar's conversion would shift a time in a zone's gap).
        struct dos_tm tm = {};
        tm.tm_year = (date >> 9) + 80;
        tm.tm_mon = ((date >> 5) & 15) - 1;
        tm.tm_mday = date & 31;
        tm.tm_hour = time >> 11;
        tm.tm_min = (time >> 5) & 63;
        tm.tm_sec = (time & 31) * 2;
        if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1) return nullptr;
        tm.tm_wday = weekday(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        return JsStrDup(dos_asctime(&tm));
    }
    // The header of the frame's current load, else the one kept with its page.
    const char* header = nullptr;
    const char* end = nullptr;
    for (LoadRequest* q = g_LoadHead; q && !header; q = q->next) {
        if (q->frame != frame || q->kind != LRK_PAGE) continue;
        if (q->result && q->result->data) {
            header = q->result->data;
            end = q->result->body ? q->result->body : header;
        } else if (q->chunks) {
            header = q->chunks->data;
            end = HttpHeaderEnd(header, q->chunks->used);
        }
    }
    if (!header && frame->response && frame->response->data) {
        header = frame->response->data;
        end = frame->response->body ? frame->response->body : header;
    }
    if (!header || !end || end <= header) return nullptr;
    static const char* const kNames[] = {"Last-Modified: ", "Last-modified: ", "last-modified: "};
    for (const char* name : kNames) {
        const char* at = strstr(header, name);
        if (!at || at >= end) continue;
        const char* value = at + 15;
        const char* cr = strchr(value, '\r');
        const char* lf = strchr(value, '\n');
        const char* stop = !cr ? lf : !lf ? cr : cr < lf ? cr : lf;
        if (!stop) return nullptr;
        const size_t n = (size_t)(stop - value);
        char* text = (char*)VuAlloc((uint32_t)n + 1);
        if (!text) return nullptr;
        memcpy(text, value, n);
        text[n] = 0;
        return text;
    }
    return nullptr;
}

uint32_t JsSetDomain(Frame* frame, char* text) {
    const char* domain = frame ? frame->hostName : nullptr;
    bool accepted = false;
    if (domain && text && *text) {
        // The whole domain stands; a part must follow one of its dots.
        accepted = !strcmp(domain, text);
        for (const char* at = strstr(domain, text); at && !accepted; at = strstr(at + 1, text))
            accepted = at > domain && at[-1] == '.';
    }
    if (!accepted) {
        VuFree(text);
        return 0;
    }
    VuFree(frame->hostName);
    frame->hostName = text;
    return 1;
}

uint32_t JsSetColor(Frame* frame, uint32_t field, char* text) {
    if (!frame || !text) return 1;
    for (char* p = text; *p; p++)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p + 32);
    int32_t rgb = HtmlColourByName(text);
    if (rgb < 0) {
        // As the page's colour attributes read: the last six of the leading
        // run, which must hold six; a shorter run gives no colour.
        size_t run = strspn(text, "0123456789ABCDEFabcdef# \r\n");
        if (run < 6) return 1;
        rgb = 0;
        for (size_t i = run - 6; i < run; i++) rgb = rgb << 4 | BrHexDigitValue((uint8_t)text[i]);
    }
    switch (field) {
        case JS_COLOUR_TEXT: frame->textColour = (uint32_t)rgb; break;
        case JS_COLOUR_BACKGROUND: frame->backgroundColour = (uint32_t)rgb; break;
        default: frame->linkColour = (uint32_t)rgb; break;
    }
    if (frame->pageWindow) VuInvalidateRect(frame->pageWindow, nullptr, 1);
    return 1;
}

const char* JsColorText(uint32_t colour) {
    static char text[8];
    snprintf(text, sizeof text, "#%02X%02X%02X", (unsigned)(colour >> 16 & 0xFF),
             (unsigned)(colour >> 8 & 0xFF), (unsigned)(colour & 0xFF));
    return text;
}

void JsKeepHostName(Frame* frame) {
    if (!frame) return;
    VuFree(frame->hostName);
    frame->hostName = nullptr;
    uint32_t n = 0;
    const char* host = frame->url ? JsGetUrlPart(frame->url, 3, &n) : nullptr;
    if (!host || !n) return;
    char* copy = (char*)VuAlloc(n + 1);
    if (!copy) return;
    memcpy(copy, host, n);
    copy[n] = 0;
    frame->hostName = copy;
}

void JsFrameCleared(Frame* frame) {
    // The rewrite of document.open and the page of the written text keep the
    // frame's actions and its write sequence.
    if (frame && frame == s_rewriting) return;
    // Its navigations stay: a load of the first of two does not drop the
    // second.
    JsDropDocumentActions(frame);
    // A new document starts closed.
    if (JsFrameState* s = frame ? frame->script : nullptr) {
        s->documentOpened = 0;
        s->showQueued = 0;
        VuFree(s->writtenText);
        s->writtenText = nullptr;
    }
}
