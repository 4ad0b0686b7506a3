// Line ends and dots of the texts that leave by SMTP, and the addresses the
// commands name.
#include <string.h>

#include "mail.h"
#include "smtp_internal.h"
#include "vu_heap.h"

// Turns a text into CR LF lines one byte at a time. A CR is written at once, and its LF is held
// back in the state until the next byte, so a piece may end between the two. A real LF is then
// dropped as already written: "a\r\n" stays as it is, while "a\r\r" becomes two line ends.
// SmtpEndLines writes the LF still held after the last piece.
int32_t SmtpPutLines(SmtpLineState* state, const char* piece, int32_t n, bool stuff, char* out) {
    int32_t o = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char c = piece[i];
        if (state->afterCr) {
            state->afterCr = false;
            out[o++] = '\n';
            state->lineStart = true;
            if (c == '\n') continue;
        }
        if (c == '\r') {
            out[o++] = '\r';
            state->afterCr = true;
            continue;
        }
        if (c == '\n') {
            // A bare LF: the peer must not read a line end other than ours.
            out[o++] = '\r';
            out[o++] = '\n';
            state->lineStart = true;
            continue;
        }
        if (stuff && state->lineStart && c == '.') out[o++] = '.';
        out[o++] = c;
        state->lineStart = false;
    }
    return o;
}

int32_t SmtpEndLines(SmtpLineState* state, char* out) {
    if (!state->afterCr) return 0;
    state->afterCr = false;
    state->lineStart = true;
    out[0] = '\n';
    return 1;
}

namespace {

char* Lines(const char* text, bool stuff) {
    const int32_t n = text ? (int32_t)strlen(text) : 0;
    // Twice the length is enough: a CR with its held LF, a bare LF and a stuffed dot each make two
    // bytes of one, and the terminator needs one more.
    char* out = (char*)VuAlloc((uint32_t)n * 2 + 2);
    if (!out) return nullptr;
    SmtpLineState state = SmtpLineStart();
    int32_t o = SmtpPutLines(&state, text ? text : "", n, stuff, out);
    o += SmtpEndLines(&state, out + o);
    out[o] = 0;
    return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsControl(char c) { return (unsigned char)c < 0x20 || c == 0x7F; }

}  // namespace

char* SmtpLineText(const char* text) { return Lines(text, false); }

// Mode 1 stuffs the dots and any other mode takes them off. Taking off removes one dot from a line
// that begins with two, so "...y" gives "..y" and a lone "." stays.
char* MailDotStuffing(const char* text, int mode) {
    if (mode == 1) return Lines(text, true);
    const int32_t n = text ? (int32_t)strlen(text) : 0;
    char* out = (char*)VuAlloc((uint32_t)n + 1);
    if (!out) return nullptr;
    int32_t o = 0;
    bool lineStart = true;
    for (int32_t i = 0; i < n; ++i) {
        if (lineStart && text[i] == '.' && text[i + 1] == '.') ++i;
        out[o++] = text[i];
        // Only a full CR LF starts a line here, so "a\n..b" keeps both dots.
        lineStart = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
    }
    out[o] = 0;
    return out;
}

void SmtpExtractAddress(const char* text, char* address, int32_t room) {
    if (room <= 0) return;
    address[0] = 0;
    if (!text) return;
    const char* start = strrchr(text, '<');
    const char* end = nullptr;
    if (start) {
        ++start;
        // Searched from behind the "<", so a ">" earlier in the text does not count; without one
        // the address ends at a blank, a control character or the end.
        end = strrchr(start, '>');
        while (IsBlank(*start)) ++start;
    } else {
        start = text;
        while (IsBlank(*start)) ++start;
    }
    int32_t n = 0;
    for (const char* p = start; *p && p != end && !IsBlank(*p) && !IsControl(*p); ++p) ++n;
    if (n > room - 1) n = room - 1;
    memcpy(address, start, (size_t)n);
    address[n] = 0;
}

bool SmtpEachElement(const char* list, bool (*each)(const char*, int32_t, void*), void* data) {
    if (!list) return true;
    bool quoted = false;
    int depth = 0;
    const char* element = list;
    for (const char* p = list;; ++p) {
        const char c = *p;
        // The end of the list closes the last element too. Empty elements are passed on: "a,,b"
        // makes three calls and "" makes one, with n of 0.
        if (!c || (!quoted && depth == 0 && (c == ',' || c == ';'))) {
            if (!each(element, (int32_t)(p - element), data)) return false;
            if (!c) return true;
            element = p + 1;
        } else if (c == '"' && depth == 0) {
            quoted = !quoted;
        } else if (c == '\\' && quoted && p[1]) {
            ++p;  // a quoted pair: the next character stands for itself
        } else if (!quoted && c == '(') {
            ++depth;
        } else if (!quoted && c == ')' && depth > 0) {
            --depth;
        }
    }
}
