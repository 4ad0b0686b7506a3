// Framesets in the parser: a FRAMESET tag divides the frame being filled
// into child frames, each FRAME tag fills the next child and queues its
// page. A frame reloaded from the history keeps its children (its
// framesets are disabled), and once the outermost frameset of a document
// has ended, later frameset and frame tags are ignored.
#include <string.h>

#include "br_load.h"
#include "doc_frameset.h"
#include "doc_load.h"
#include "doc_parser.h"
#include "doc_scheme.h"
#include "doc_script.h"
#include "doc_tag_internal.h"
#include "vu_heap.h"

namespace {

bool FramesetsOpen(const TagContext& c) {
    return !c.parser->framesetFinished && !c.frame->reloading;
}

int32_t Kept(int32_t depth) { return depth < PARSER_STACK - 1 ? depth : PARSER_STACK - 1; }

int16_t MarginOf(int32_t value) {
    if (value == -1) return 10;
    return (int16_t)(value > 32767 ? 32767 : value);
}

// The frame after child that the next FRAME tag fills: its next sibling,
// or the next sibling of its nearest ancestor below the parsing frame.
Frame* NextToFill(Frame* child, Frame* parsing) {
    for (Frame* f = child; f && f != parsing; f = f->parent)
        if (f->nextSibling) return f->nextSibling;
    return nullptr;
}

bool HasUrl(const Frame* f) { return f->url && *f->url; }

// Two URLs of one page: resolving writes a DOS path's backslashes as
// slashes.
bool SamePage(const char* a, const char* b) {
    for (;; a++, b++) {
        const char x = *a == '\\' ? '/' : *a;
        const char y = *b == '\\' ? '/' : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}

// A page that names itself (or a frameset around it) as a frame's page
// would divide frames without end: such a frame stays empty.
bool ShownAround(const Frame* child, const char* url) {
    for (const Frame* f = child->parent; f; f = f->parent)
        if (HasUrl(f) && SamePage(f->url, url)) return true;
    return false;
}

}  // namespace

int TagStartFrameset(const TagContext& c) {
    ParserState* p = c.parser;
    TagRecord* t = c.tag;
    Frame* frame = c.frame;
    if (p->framesetDepth < TAG_DEPTH_LIMIT) p->framesetDepth++;
    if (!FramesetsOpen(c)) return 0;
    const int32_t d = p->framesetDepth;
    const uint8_t resize = t->resize == 1 ? 1 : t->resize == 2 ? 0 : p->framesetResize[Kept(d - 1)];
    if (d < PARSER_STACK) p->framesetResize[d] = resize;
    if (p->frameborderDepth < TAG_DEPTH_LIMIT) p->frameborderDepth++;
    const int32_t b = p->frameborderDepth;
    const uint8_t border =
        t->frameborder != -1 ? (uint8_t)(t->frameborder == 1) : p->frameborderFlags[Kept(b - 1)];
    // The count is never lowered: beyond the kept flags the last one
    // stands for the frameset before.
    p->frameborderFlags[Kept(b)] = border;
    t->frameborder = border;
    if (d == 1) frame->nextChildToFill = nullptr;
    Frame* target = d == 1 ? frame : frame->nextChildToFill;
    if (!target || target->firstChild) return 0;
    if (target != frame) DocClear(target);
    TagRecord* const held = p->tag;
    p->tag = t;  // the lists and the border of this tag
    FrameExpandFrameset(target, p);
    p->tag = held;
    frame->nextChildToFill = target->firstChild;
    FrameLayoutWindows(g_TopFrame, 1);
    if (HtmlScriptingOn()) {
        g_DocScript.bindWindowHandlers(frame, t, TAG_FRAMESET);
        g_DocScript.queueEvent(DOC_EVENT_WINDOW_LOAD, frame, nullptr);
    }
    return 0;
}

void TagEndFrameset(const TagContext& c) {
    ParserState* p = c.parser;
    if (!FramesetsOpen(c) || p->framesetDepth <= 0) return;
    if (--p->framesetDepth == 0) p->framesetFinished = 1;
}

int TagFrame(const TagContext& c) {
    ParserState* p = c.parser;
    const TagRecord* t = c.tag;
    Frame* frame = c.frame;
    if (p->framesetDepth <= 0 || !FramesetsOpen(c)) return 0;
    Frame* child = frame->nextChildToFill;
    if (!child) return 0;
    frame->nextChildToFill = NextToFill(child, frame);
    int failed = 0;
    char* name = nullptr;
    if (t->name[0]) {
        const size_t n = strlen(t->name);
        name = (char*)VuAlloc((uint32_t)n + 1);
        if (name)
            memcpy(name, t->name, n + 1);
        else
            failed = 1;
    }
    VuFree(child->name);
    child->name = name;
    child->marginHeight = MarginOf(t->marginHeight);
    child->marginWidth = MarginOf(t->marginWidth);
    child->scrolling = (int16_t)t->scrolling;
    if (!t->text[0]) return failed;
    Frame* base = child->parent;
    while (base && !HasUrl(base)) base = base->parent;
    char* url = BrResolveFrameUrl(base ? base : g_TopFrame, t->text);
    if (!url) return failed;
    VuFree(child->url);
    child->url = url;
    // With scripting on, the child takes the next script frame number: its
    // place among all the frames of this document.
    if (HtmlScriptingOn() && g_DocScript.numberFrame)
        g_DocScript.numberFrame(child, ++p->scriptFrameCounter);
    if (!ShownAround(child, url)) BrQueueLoad(child, url, LRK_PAGE, frame);
    return failed;
}
