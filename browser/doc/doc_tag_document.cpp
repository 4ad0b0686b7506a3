// The tags that set the document's own values in its frame: the base URL
// and target, the body's colours, and a meta refresh.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "doc_image.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "doc_tag_internal.h"
#include "vu_heap.h"

namespace {

// A heap copy of the first n characters of text; null when no memory.
char* Copy(const char* text, size_t n) {
    char* copy = (char*)VuAlloc((uint32_t)n + 1);
    if (!copy) return nullptr;
    memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

bool IsRefresh(const char* text) {
    static const char kRefresh[] = "refresh";
    for (size_t i = 0; i < sizeof kRefresh; i++)
        if (tolower((uint8_t)text[i]) != kRefresh[i]) return false;
    return true;
}

}  // namespace

int TagBase(const TagContext& c) {
    const TagRecord* t = c.tag;
    Frame* f = c.frame;
    // The frame's fields are packed: they are replaced, never pointed to.
    if (t->text[0]) {
        char* url = Copy(t->text, strlen(t->text));
        if (!url) return 1;
        VuFree(f->baseUrl);
        f->baseUrl = url;
    }
    if (t->target[0]) {
        char* target = Copy(t->target, strlen(t->target));
        if (!target) return 1;
        VuFree(f->baseTarget);
        f->baseTarget = target;
    }
    return 0;
}

int TagBody(const TagContext& c) {
    const TagRecord* t = c.tag;
    Frame* f = c.frame;
    if (t->textColour != -1) {
        f->textColour = (uint32_t)t->textColour;
        c.parser->colourStack[0] = -1;
    }
    if (t->bgcolor != -1) {
        f->backgroundColour = (uint32_t)t->bgcolor;
        f->backgroundGiven = 1;
        f->repaintState = FRAME_REPAINT_ALL;  // the whole view takes the new colour
    }
    if (t->linkColour != -1) f->linkColour = (uint32_t)t->linkColour;
    if (t->text[0] && !f->backgroundImage)
        f->backgroundImage = ImgAddReference(t->text, f, 0, 0, 1);
    if (HtmlScriptingOn()) {
        g_DocScript.bindWindowHandlers(f, c.tag, TAG_BODY);
        g_DocScript.queueEvent(DOC_EVENT_WINDOW_LOAD, f, nullptr);
    }
    return 0;
}

int TagMeta(const TagContext& c) {
    const TagRecord* t = c.tag;
    Frame* f = c.frame;
    if (!IsRefresh(t->text)) return 0;
    const char* content = t->value;
    const long delay = strtol(content, nullptr, 10);
    f->refreshDelay = delay < 1 ? 1 : (int32_t)delay;
    f->refreshCounter = 0;
    const char* url = strchr(content, '=');
    size_t n = 0;
    if (url) {
        url++;
        if (*url == '"' || *url == '\'') url++;
        n = strlen(url);
        if (n && (url[n - 1] == '"' || url[n - 1] == '\'')) n--;
    } else {
        // The document itself.
        url = f->url;
        if (!url) return 0;
        n = strlen(url);
    }
    char* copy = Copy(url, n);
    if (!copy) return 1;
    VuFree(f->refreshUrl);
    f->refreshUrl = copy;
    return 0;
}
