// What the SMTP dialogue and the composition of a message share: the line
// ends every text is given on its way out, and addresses as the commands
// name them.
#pragma once
#include <stdint.h>

// A text on its way out: every bare CR or LF becomes CR LF and, when the
// dots are stuffed, a line that begins with "." gets another in front. The
// state carries a line start and a CR across pieces.
struct SmtpLineState {
    bool lineStart;  // the next byte begins a line
    bool afterCr;    // the last byte was a CR whose LF has not come yet
};
static inline SmtpLineState SmtpLineStart() { return SmtpLineState{true, false}; }
// Writes the piece's n bytes to out (room for 2 * n bytes); answers the
// bytes written.
int32_t SmtpPutLines(SmtpLineState* state, const char* piece, int32_t n, bool stuff, char* out);
// Ends a CR left open (room for 1 byte); answers the bytes written.
int32_t SmtpEndLines(SmtpLineState* state, char* out);
// A new heap text (VuAlloc) of text with CR LF line ends, dots not
// stuffed; null when memory ran out.
char* SmtpLineText(const char* text);

// The address of a From, To or cc element: between the last "<" and the
// last ">" when it holds "<", else from its first non-blank character to
// the next blank; a control character ends it too, so that no address
// carries a line end into a command. Cut to room - 1 bytes.
void SmtpExtractAddress(const char* text, char* address, int32_t room);
// Calls each for every element of a To or cc list split at "," and ";"
// outside a quoted name and outside a comment in parentheses; false as
// soon as each answers false.
bool SmtpEachElement(const char* list, bool (*each)(const char* element, int32_t n, void* data),
                     void* data);

// A message box of the mail client: message text under title, OK only.
void SmtpBox(uint32_t text, uint32_t title);
