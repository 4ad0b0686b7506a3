// The walk over a message's parts, shared by the rendering and the saving
// of attachments.
#include "mime_walk.h"

#include <string.h>

#include "vu_heap.h"

namespace {

// Asked only for text and message parts inside a multipart: one that is an attachment, or is
// base64 or quoted-printable encoded, is handed to attachment() instead of text().
bool shownAsText(const MimePart* p) {
    return p->disposition != MPD_ATTACHMENT && p->encoding != MPE_BASE64 &&
           p->encoding != MPE_QUOTED_PRINTABLE;
}

// Reads from the file's current position, so a caller must seek first. False means that no memory
// was had or this level's own header could not be read; a nested failure is ignored and the walk
// goes on with the next part.
bool walkAt(MimeWalker* w, DOS_FILE* file, int32_t end, int depth) {
    MimePart* top = (MimePart*)VuAlloc(sizeof(MimePart));
    if (!top) return false;
    memset(top, 0, sizeof *top);
    top->file = file;
    top->end = end;
    if (!MimeReadPart(top)) {
        MimeFreeParts(top);
        return false;
    }
    const bool rfc822 = top->type == MPT_MESSAGE && top->subtype == MPS_RFC822;
    if (top->type == MPT_TEXT || (top->type == MPT_MESSAGE && !rfc822)) {
        w->text(top, true);
    } else if (rfc822) {
        w->outerHeader(top);
        // The outermost message has depth 0, so eight nested levels are walked and a message
        // embedded in the eighth becomes an attachment.
        if (depth >= MIME_MAX_DEPTH) {
            w->numbered(top, w->next);
            w->attachment(top, w->next++, true);
        } else {
            dos_fseek(file, top->bodyStart, 0);
            walkAt(w, file, top->end, depth + 1);
        }
    } else if (top->type == MPT_MULTIPART && top->subtype == MPS_ALTERNATIVE) {
        // Only the first text part is shown, and it takes no number.
        for (MimePart* p = top->next; p; p = p->next) {
            if (p->type != MPT_TEXT) continue;
            w->text(p, true);
            break;
        }
    } else {
        w->multipartHeader(top);
        int32_t count = 0;
        for (MimePart* p = top->next; p; p = p->next) count++;
        // The whole range is reserved before any descent. With next at 1 and three parts, these
        // get 1 to 3 and next becomes 4, so a multipart embedded in part 2 numbers its own from 4.
        const int32_t base = w->next;
        w->next += count;
        int32_t number = base;
        for (MimePart* p = top->next; p && !w->stop; p = p->next, number++) {
            w->numbered(p, number);
            // numbered() may itself set stop, and then the part must not be shown.
            if (w->stop) break;
            if (p->type == MPT_IMAGE) {
                w->image(p, number);
            } else if (p->type == MPT_MESSAGE && p->subtype == MPS_RFC822) {
                if (depth >= MIME_MAX_DEPTH) {
                    w->attachment(p, number, false);
                } else {
                    const int32_t mark = w->beginEmbedded();
                    dos_fseek(file, p->bodyStart, 0);
                    walkAt(w, file, p->end, depth + 1);
                    w->endEmbedded(mark);
                }
            } else if (p->type == MPT_TEXT || p->type == MPT_MESSAGE) {
                if (shownAsText(p))
                    w->text(p, false);
                else
                    w->attachment(p, number, false);
            } else if (p->type == MPT_APPLICATION) {
                w->attachment(p, number, false);
            }
        }
    }
    MimeFreeParts(top);
    return true;
}

}  // namespace

bool MimeWalk(MimeWalker* walker, DOS_FILE* file, int32_t end) {
    if (!walker || !file) return false;
    return walkAt(walker, file, end, 0);
}

char* MimeHeaderOnly(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    const char* crlf = strstr(text, "\r\n\r\n");
    const char* lf = strstr(text, "\n\n");
    // Tested first, since a text that begins with a line break has no header even if a blank line
    // follows later. Without a blank line the whole text is copied.
    if (*text == '\r' || *text == '\n')
        n = 0;  // an empty header
    else if (crlf && (!lf || crlf < lf))
        n = (size_t)(crlf - text);
    else if (lf)
        n = (size_t)(lf - text);
    char* out = (char*)VuAlloc((uint32_t)n + 1);
    if (!out) return nullptr;
    memcpy(out, text, n);
    out[n] = 0;
    return out;
}

uint8_t* MimeDecodeWhole(MimePart* part, int32_t* size) {
    const int32_t length = part->end - part->bodyStart;
    if (length < 0) return nullptr;
    // Nothing decodes to more bytes than it takes.
    uint8_t* out = (uint8_t*)VuAlloc((uint32_t)length + 4);
    if (!out) return nullptr;
    int32_t total = 0, offset = 0;
    while (offset < length) {
        const int32_t before = offset;
        const int32_t n = MimeDecodePart(part, out + total, 32768, &offset);
        // A call that consumes nothing ends the loop, which would otherwise never finish; what was
        // decoded so far is still returned.
        if (offset == before) break;
        total += n;
    }
    out[total] = 0;
    *size = total;
    return out;
}
