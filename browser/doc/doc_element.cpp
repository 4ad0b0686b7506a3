// The document builder: every text run, break, image, rule, list marker,
// form control and table boundary of a page becomes one element appended to
// its frame's list, with the natural size the builder gives it.
#include "doc_element.h"

#include <string.h>

#include "br_font.h"
#include "doc_element_internal.h"
#include "doc_http.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "vu_heap.h"

namespace {

// The record size of each kind (0: no such kind in this build).
constexpr uint16_t kRecordSize[LEK_KINDS] = {
    sizeof(LayoutElement),     // LEK_NONE
    sizeof(TextElement),       // LEK_TEXT
    sizeof(LinkTextElement),   // LEK_LINK_TEXT
    sizeof(LayoutElement),     // LEK_BREAK
    sizeof(ClearElement),      // LEK_CLEAR
    sizeof(MapElement),        // LEK_MAP
    sizeof(AreaElement),       // LEK_AREA
    sizeof(AnchorElement),     // LEK_ANCHOR
    sizeof(ImageElement),      // LEK_IMAGE
    sizeof(RuleElement),       // LEK_RULE
    sizeof(ListItemElement),   // LEK_LIST_ITEM
    sizeof(ListStartElement),  // LEK_LIST_START
    sizeof(LayoutElement),     // LEK_LIST_END
    sizeof(LayoutElement),     // LEK_QUOTE_START
    sizeof(LayoutElement),     // LEK_QUOTE_END
    sizeof(LayoutElement),     // LEK_NOBR_START
    sizeof(LayoutElement),     // LEK_NOBR_END
    sizeof(FormElement),       // LEK_FORM_START
    sizeof(LayoutElement),     // LEK_FORM_END
    sizeof(ControlElement),    // LEK_CONTROL
    sizeof(ControlElement),    // LEK_SELECT_START
    sizeof(LayoutElement),     // LEK_SELECT_END
    sizeof(ControlElement),    // LEK_OPTION
    sizeof(LayoutElement),     // LEK_OPTION_TEXT
    sizeof(ControlElement),    // LEK_TEXTAREA_START
    sizeof(LayoutElement),     // LEK_TEXTAREA_TEXT
    sizeof(TableElement),      // LEK_TABLE
    sizeof(LayoutElement),     // LEK_TABLE_END
    sizeof(RowElement),        // LEK_ROW
    sizeof(LayoutElement),     // LEK_ROW_END
    sizeof(CellElement),       // LEK_CELL
    sizeof(LayoutElement),     // LEK_CELL_END
#if BR_REDUCED
    0,  // LEK_VIEWER
#else
    sizeof(ViewerElement),  // LEK_VIEWER
#endif
};

// Stands in for a missing tag record: no attributes.
TagRecord s_noTag;

bool isSingleBlank(const char* text) { return text && text[0] == ' ' && text[1] == 0; }

// The element after which the next one is appended.
LayoutElement* tailOf(Frame* f) {
    if (f->lastElement || !f->elements) return f->lastElement;
    // The last-element pointer is cleared after a failed element; the list
    // still ends somewhere.
    LayoutElement* e = f->elements;
    while (e->next) e = e->next;
    return e;
}

#if !BR_REDUCED
// The remote-desktop host's port unless the applet names another.
constexpr int32_t kViewerPort = 25345;

// The viewer connects to the host its page came from; the connection is
// the remote-desktop viewer's.
bool fillViewer(LeBuild& b, ViewerElement* v) {
    const char* url = b.frame->url ? b.frame->url : "";
    const size_t n = strlen(url) + 1;
    char* host = (char*)VuAlloc((uint32_t)n);
    char* path = (char*)VuAlloc((uint32_t)n);
    bool ok = host && path;
    if (ok) {
        uint16_t port = 0;
        HttpSplitUrl(url, host, &port, path, 80);
    }
    VuFree(path);
    if (!ok) {
        VuFree(host);
        return false;
    }
    v->host = host;
    v->port = kViewerPort;
    v->connection = -1;
    v->eventReport = 1;
    v->fileTransfer = 1;
    v->width = v->height = 0;
    return true;
}
#endif

bool fill(LeBuild& b, LayoutElement* e) {
    switch (LeKind(e)) {
        case LEK_TEXT:
        case LEK_LINK_TEXT: return LeFillText(b, (TextElement*)e);
        case LEK_AREA: return LeFillArea(b, (AreaElement*)e);
        case LEK_IMAGE: return LeFillImage(b, (ImageElement*)e);
        case LEK_FORM_START: return LeFillFormStart(b, (FormElement*)e);
        case LEK_FORM_END: return LeFillFormEnd(b, e);
        case LEK_CONTROL:
        case LEK_OPTION: return LeFillControl(b, (ControlElement*)e);
        case LEK_SELECT_END: return LeFillSelectEnd(b, e);
        case LEK_OPTION_TEXT: return LeFillOptionText(b, e);
        case LEK_TEXTAREA_TEXT: return LeFillTextareaText(b, e);
#if !BR_REDUCED
        case LEK_VIEWER: return fillViewer(b, (ViewerElement*)e);
#endif
        default: return LeFillOther(b, e);
    }
}

#if !BR_REDUCED
// With scripting on, the element's script object and its handlers; an image
// also has its load event queued. An element the engine makes no object for
// is shown all the same.
void addScriptObject(Frame* f, LayoutElement* e, TagRecord* tag) {
    uint32_t classCode = 0;
    switch (LeKind(e)) {
        case LEK_LINK_TEXT: {
            // The run made for the "a" tag itself stands for the link.
            const LinkRecord* link = ((LinkTextElement*)e)->link;
            if (tag->id != TAG_A || tag->endTag || !link || link->scriptObject) return;
            classCode = DOC_OBJECT_LINK;
            break;
        }
        case LEK_AREA: classCode = DOC_OBJECT_LINK; break;
        case LEK_ANCHOR: classCode = DOC_OBJECT_ANCHOR; break;
        case LEK_IMAGE: classCode = DOC_OBJECT_IMAGE; break;
        case LEK_FORM_START: classCode = DOC_OBJECT_FORM; break;
        case LEK_CONTROL:
            // A selection list holds its options.
            classCode = ((ControlElement*)e)->type == FCT_SELECT ? DOC_OBJECT_OPTION_ARRAY
                                                                 : DOC_OBJECT_ELEMENT;
            break;
        case LEK_OPTION: classCode = DOC_OBJECT_OPTION; break;
        default: return;
    }
    JsObject* object = g_DocScript.createElementObject(f, classCode, e);
    if (!object) return;
    if (classCode != DOC_OBJECT_ANCHOR && classCode != DOC_OBJECT_OPTION)
        g_DocScript.bindElementHandlers(f, e, tag, object);
    if (classCode == DOC_OBJECT_IMAGE) g_DocScript.queueEvent(DOC_EVENT_IMAGE_LOAD, f, e);
}
#endif

}  // namespace

uint32_t LeRecordSize(uint8_t kind) { return kind < LEK_KINDS ? kRecordSize[kind] : 0; }

int LayoutAddElement(PresSpace* ps, char* text, uint8_t kind, TagRecord* tag, Frame* frame,
                     ParserState* parser) {
    // Whatever happens, the caller's text is consumed.
    struct Consume {
        char* text;
        ~Consume() {
            if (text) text[0] = 0;
        }
    } consume{text};
    if (!frame || !parser || !LeRecordSize(kind)) return 0;
#if !BR_REDUCED
    // A page that sets up the remote-desktop viewer shows no text of its own.
    if (kind == LEK_TEXT && frame->viewerPending) return 0;
#endif
    if (!tag) tag = &s_noTag;
    // A blank between two elements that are not text runs (two images, say)
    // would only widen the line.
    if (kind == LEK_TEXT && !parser->inPreformatted && isSingleBlank(text) &&
        !(frame->lastElement && LeIsText(frame->lastElement)))
        return 0;

    uint8_t stored = kind;
    if (kind == LEK_TEXT && parser->inLink) stored = LEK_LINK_TEXT;
    if (kind == LEK_IMAGE && tag != &s_noTag) tag->inputType = 0;
    if (kind == LEK_CONTROL && tag->inputType == INPUT_IMAGE) stored = LEK_IMAGE;
    // Selects and text areas are controls of their own type.
    if (kind == LEK_SELECT_START || kind == LEK_TEXTAREA_START) stored = LEK_CONTROL;

    LayoutElement* e = (LayoutElement*)VuAlloc(LeRecordSize(stored));
    if (!e) {
        frame->lastElement = nullptr;
        return 1;
    }
    memset(e, 0, LeRecordSize(stored));
    e->kind = stored;
    e->align = HtmlTopAlign(parser);

    LeBuild b = {ps, frame, parser, tag, text, kind};
    if (!fill(b, e)) {
        LeFreeElement(frame, e);
        frame->lastElement = nullptr;
        return 1;
    }

    LayoutElement* last = tailOf(frame);
    e->previous = last;
    if (last)
        last->next = e;
    else
        frame->elements = e;
    frame->lastElement = e;
#if !BR_REDUCED
    // The frame runs its viewer through this element.
    if (stored == LEK_VIEWER) frame->viewerElement = e;
    if (tag != &s_noTag && HtmlScriptingOn()) addScriptObject(frame, e, tag);
#endif
    return 0;
}

int LayoutAddAnimated(LayoutElement* element, Frame* frame) {
    if (!element || !frame) return 0;
    // A text run is added once, when it is made; an image may be sized again
    // as more of its data arrives.
    if (!LeIsText(element))
        for (AnimationNode* n = frame->animations; n; n = n->next)
            if (n->element == element) return 1;
    AnimationNode* n = (AnimationNode*)VuAlloc(sizeof(AnimationNode));
    if (!n) return 0;
    n->element = element;
    n->next = frame->animations;
    frame->animations = n;
    return 1;
}

LinkRecord* HtmlNewLinkRecord(const char* href, const char* target) {
    LinkRecord* l = (LinkRecord*)VuAlloc(sizeof(LinkRecord));
    if (!l) return nullptr;
    memset(l, 0, sizeof *l);
    if (href)
        while (*href == ' ' || *href == '\t' || *href == '\r' || *href == '\n') href++;
    bool ok = true;
    l->href = LeCopyText(href);
    l->target = LeCopyOptional(target, &ok);
    if (!l->href || !ok) {
        VuFree(l->href);
        VuFree(l->target);
        VuFree(l);
        return nullptr;
    }
    return l;
}

// ---- helpers of the fillers ----

char* LeCopyText(const char* text) {
    if (!text) text = "";
    const size_t n = strlen(text);
    char* copy = (char*)VuAlloc((uint32_t)n + 1);
    if (copy) memcpy(copy, text, n + 1);
    return copy;
}

char* LeCopyOptional(const char* text, bool* ok) {
    if (!text || !*text) return nullptr;
    char* copy = LeCopyText(text);
    if (!copy) *ok = false;
    return copy;
}

int32_t LeMeasureText(PresSpace* ps, const Frame* frame, const char* text, uint8_t style,
                      int32_t* height) {
    *height = 0;
    if (!ps || !text || !*text) return 0;
    const BrFontSet fonts = {frame->fontTable, 0};
    Rect box = {};
    const int32_t width = BrMeasureText(&fonts, ps, text, style, &box);
    *height = box.top - box.bottom;
    return width;
}

int16_t LeClamp16(int64_t value) {
    return (int16_t)(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

void LeChainLink(LeBuild& b, LayoutElement* e) {
    LayoutElement* last = b.frame->firstLink ? b.parser->lastLink : nullptr;
    if (b.frame->firstLink && !last) {
        // A parse that did not start the chain: its end is found.
        last = b.frame->firstLink;
        for (;;) {
            LayoutElement* next = LeKind(last) == LEK_AREA ? ((AreaElement*)last)->nextLink
                                                           : ((LinkTextElement*)last)->nextLink;
            if (!next) break;
            last = next;
        }
    }
    if (!last)
        b.frame->firstLink = e;
    else if (LeKind(last) == LEK_AREA)
        ((AreaElement*)last)->nextLink = e;
    else
        ((LinkTextElement*)last)->nextLink = e;
    b.parser->lastLink = e;
}
