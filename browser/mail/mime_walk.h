// The walk over a message's parts that the view page's rendering and the
// saving of an attachment share, so that both number the parts alike: the
// parts of the first multipart from 1, those of an embedded message after
// every number its enclosing multipart gave.
#pragma once
#include <stdint.h>

#include "mail.h"

// Embedded messages shown inside one another; a deeper one is an
// attachment.
enum : int { MIME_MAX_DEPTH = 8 };

struct MimeWalker {
    int32_t next = 1;   // the next part number to give
    bool stop = false;  // set by a step to end the walk
    virtual ~MimeWalker() = default;
    // A text message (top) or a text part of a multipart.
    virtual void text(MimePart* part, bool top) {}
    // The header of an embedded message's envelope.
    virtual void outerHeader(MimePart* part) {}
    // The header (and preamble) of a multipart, or of a picture or
    // application message.
    virtual void multipartHeader(MimePart* top) {}
    virtual void image(MimePart* part, int32_t number) {}
    // A part saved rather than shown; top: an embedded message beyond the
    // depth, standing alone.
    virtual void attachment(MimePart* part, int32_t number, bool top) {}
    // Every numbered part, before what it shows.
    virtual void numbered(MimePart* part, int32_t number) {}
    // Around an embedded message inside a multipart.
    virtual int32_t beginEmbedded() { return 0; }
    virtual void endEmbedded(int32_t mark) {}
};

// Walks the message at the file's current position up to end (0: the
// file's end); false when not even its header could be read.
bool MimeWalk(MimeWalker* walker, DOS_FILE* file, int32_t end);
// A text's lines up to its first blank line, a new text (null: memory).
char* MimeHeaderOnly(const char* text);
// The part's body decoded whole: a new block of *size bytes and a NUL, or
// null.
uint8_t* MimeDecodeWhole(MimePart* part, int32_t* size);
