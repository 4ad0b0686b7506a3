// A message turned into the view page's HTML: text parts inline, embedded
// messages in turn (to a bounded depth), pictures through the in-memory
// image list, other parts as entries whose link saves them.
#include <stdio.h>
#include <string.h>

#include "br_msg.h"
#include "br_settings.h"
#include "mail.h"
#include "mime_walk.h"
#include "vu_heap.h"

namespace {

const char kRule[] = "</pre><HR><pre>";

// The inline-image list of the last message rendered.
struct ImageNode {
    ImageNode* next;
    ResponseRec* response;
};
// Owns its nodes and their records. A record leaves either to the caller of MimeServeImage or
// through MimeFreeImages.
ImageNode* s_images = nullptr;

// A growing page text.
struct Html {
    char* text = nullptr;
    size_t length = 0, capacity = 0;
    bool failed = false;
    void add(const char* s, size_t n) {
        if (failed || !n) return;
        // The extra byte holds the ending null. Ten bytes added to an empty text need 11, so
        // capacity becomes 22; 11 more bytes still fit exactly, while 12 would grow it to 46.
        if (length + n + 1 > capacity) {
            const size_t grown = (length + n + 1) * 2;
            char* t = (char*)VuAlloc((uint32_t)grown);
            if (!t) {
                // Later pieces are dropped too, so the text stays a beginning of the page without
                // a gap in its middle.
                failed = true;
                return;
            }
            if (text) memcpy(t, text, length);
            VuFree(text);
            text = t;
            capacity = grown;
        }
        memcpy(text + length, s, n);
        length += n;
        text[length] = 0;
    }
    void add(const char* s) { add(s, strlen(s)); }
    // A piece made elsewhere, consumed; with the rule after it when it
    // is not empty.
    void piece(char* s, bool rule) {
        // Null is how a part that shows nothing arrives here, such as a PNG picture; it adds no
        // rule either.
        if (!s) return;
        if (*s) {
            add(s);
            if (rule) add(kRule);
        }
        VuFree(s);
    }
};

// A template of the message table filled with printf arguments; a new text.
template <typename... A>
char* format(uint32_t message, A... args) {
    // The template is only known at run time, so the compiler cannot check it: callers must pass
    // arguments of the number, order and types it expects.
    const char* f = BrGetMessageText(message);
    if (!f) return nullptr;
    // This pass only measures; the length returned leaves out the ending null.
    const int n = snprintf(nullptr, 0, f, args...);
    if (n < 0) return nullptr;
    char* out = (char*)VuAlloc((uint32_t)n + 1);
    if (out) snprintf(out, (size_t)n + 1, f, args...);
    return out;
}

// The part's header lines escaped, and a line end after them, for the
// page with the header; an empty text otherwise.
char* partHeader(const MimePart* part, bool header) {
    if (!header || !part->text) return nullptr;
    char* block = MimeHeaderOnly(part->text);
    if (!block) return nullptr;
    char* escaped = MimeEscapeHtml(block);
    VuFree(block);
    if (!escaped) return nullptr;
    const size_t n = strlen(escaped);
    char* out = (char*)VuAlloc((uint32_t)n + 3);
    if (out) {
        memcpy(out, escaped, n);
        // Three bytes: CR, LF and the ending null.
        memcpy(out + n, "\r\n", 3);
    }
    VuFree(escaped);
    return out;
}

// A part without a name gets message 119 when noneText is set, as for attachments, and an empty
// text for pictures.
char* escapedName(const MimePart* part, bool noneText) {
    if (part->name) return MimeEscapeHtml(part->name);
    const char* none = noneText ? BrGetMessageText(119) : "";
    return MimeEscapeHtml(none ? none : "");
}

char* attachmentElement(const MimePart* part, bool header, int32_t slot, int32_t number) {
    char* head = partHeader(part, header);
    char* name = escapedName(part, true);
    char* out = format(207, head ? head : "", name ? name : "", (int)slot, (int)number);
    VuFree(head);
    VuFree(name);
    return out;
}

// Takes over the record, even on failure, when it is freed and its address serves nothing.
void addImage(ResponseRec* r) {
    ImageNode* node = (ImageNode*)VuAlloc(sizeof(ImageNode));
    if (!node) {
        BrFreePageBuffer(r);
        return;
    }
    node->response = r;
    node->next = nullptr;
    ImageNode** tail = &s_images;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
}

char* imageElement(const MimePart* part, bool header, int32_t slot, int32_t number) {
    if (part->subtype != MPS_GIF && part->subtype != MPS_JPEG) return nullptr;
    const char* ext = part->subtype == MPS_GIF ? "gif" : "jpg";
    const bool inhibit = (g_SettingFlags1 & SF1_IMAGEINHIBIT) != 0;
    // With pictures inhibited nothing is decoded or listed, but the element is still made.
    if (!inhibit) {
        if (part->encoding != MPE_BASE64 && part->encoding != MPE_QUOTED_PRINTABLE) return nullptr;
        int32_t size = 0;
        uint8_t* bytes = MimeDecodeWhole((MimePart*)part, &size);
        if (!bytes) return nullptr;
        char url[40];
        snprintf(url, sizeof url, "mail://image/%04d/%04d.%s", (int)slot, (int)number, ext);
        ResponseRec* r = BrNewResponse(url);
        if (!r) {
            VuFree(bytes);
            return nullptr;
        }
        r->size = size;
        // The record now owns the decoded bytes.
        r->data = r->body = (char*)bytes;
        addImage(r);
    }
    char* head = partHeader(part, header);
    char* name = escapedName(part, false);
    char* out = format(206, head ? head : "", name ? name : "", (int)slot, (int)number, ext,
                       (int)slot, (int)number);
    VuFree(head);
    VuFree(name);
    return out;
}

struct Renderer : MimeWalker {
    Html html;
    int32_t slot;
    bool header;

    void text(MimePart* part, bool top) override {
        html.piece(MimeTextToHtml(part->text, header), !top);
    }
    void outerHeader(MimePart* part) override {
        if (!header) return;
        char* block = MimeHeaderOnly(part->text);
        html.piece(block ? MimeTextToHtml(block, true) : nullptr, false);
        VuFree(block);
        html.add(kRule);
    }
    void multipartHeader(MimePart* top) override {
        if (!header) return;
        // A multipart's text is already just its header and preamble, so it is shown whole; other
        // types need the body cut off.
        char* block = top->type == MPT_MULTIPART ? nullptr : MimeHeaderOnly(top->text);
        html.piece(MimeTextToHtml(block ? block : top->text, true), false);
        VuFree(block);
        html.add(kRule);
    }
    void image(MimePart* part, int32_t number) override {
        html.piece(imageElement(part, header, slot, number), true);
    }
    void attachment(MimePart* part, int32_t number, bool top) override {
        html.piece(attachmentElement(part, header, slot, number), !top);
    }
    // The mark is the page length before the embedded message. If the length is unchanged at the
    // end, nothing was shown and no rule follows.
    int32_t beginEmbedded() override { return (int32_t)html.length; }
    void endEmbedded(int32_t mark) override {
        if (html.length > (size_t)mark) html.add(kRule);
    }
};

}  // namespace

char* MimeRenderMessage(DOS_FILE* file, int32_t slot, bool header, int32_t end) {
    if (!file) return nullptr;
    // Must come before the walk, which fills the list anew.
    MimeFreeImages();
    Renderer r;
    r.slot = slot;
    r.header = header;
    if (!MimeWalk(&r, file, end)) {
        VuFree(r.html.text);
        return nullptr;
    }
    // A message that shows nothing yields an empty text, to tell it from a failed walk.
    if (!r.html.text) {
        r.html.text = (char*)VuAlloc(1);
        if (r.html.text) *r.html.text = 0;
    }
    return r.html.text;
}

// The caller owns the returned record and frees it with BrFreePageBuffer.
ResponseRec* MimeServeImage(const char* url) {
    if (!url) return nullptr;
    // Walking the links rather than the nodes lets the first node be removed like the others.
    for (ImageNode** at = &s_images; *at; at = &(*at)->next) {
        if (strcmp((*at)->response->url, url)) continue;
        ImageNode* node = *at;
        *at = node->next;
        ResponseRec* r = node->response;
        VuFree(node);
        return r;
    }
    return nullptr;
}

void MimeFreeImages(void) {
    while (s_images) {
        ImageNode* next = s_images->next;
        BrFreePageBuffer(s_images->response);
        VuFree(s_images);
        s_images = next;
    }
}
