// Small helpers: generated-page URLs, styles, colours, short texts and file
// names made from URLs.
#include <string.h>

#include <initializer_list>

#include "br_msg.h"
#include "vu_codepage.h"

bool BrIsGeneratedUrl(const char* t) {
    for (const char* p : {"setup:", "mail:", "mailto:", "about:"})
        if (!strncmp(t, p, strlen(p))) return true;
    return false;
}

// The low and the high four bits are separate fields, and a zero field in change keeps the old
// one: 0x23 with 0x40 gives 0x43, with 0x05 it gives 0x25.
uint8_t BrMergeStyle(uint8_t style, uint8_t change) {
    if (change & 0x0F) style = (uint8_t)((style & 0xF0) | (change & 0x0F));
    if (change >= 16) style = (uint8_t)((style & 0x0F) | (change & 0xF0));
    return style;
}

// A character that is no hex digit gives 0 just like '0', so Decode checks with IsHex first.
int BrHexDigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

uint32_t BrMakeRgb(uint32_t r, uint32_t g, uint32_t b) {
    return (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

void BrShortenText(char* t) {
    const size_t n = strlen(t);
    if (n < 20) return;
    memmove(t + 8, "...", 3);
    // The result is the first 8 bytes, three dots and the last 8, 19 in all. With 20 bytes the
    // tail moves from 12 to 11 and overlaps itself, hence memmove.
    memmove(t + 11, t + n - 8, 8);
    t[19] = 0;
}

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "+" is a blank, %XX the byte XX; at most room - 1 bytes.
void Decode(const char* s, char* out, size_t room) {
    size_t n = 0;
    for (; *s && n + 1 < room; ++s) {
        if (*s == '+') {
            out[n++] = ' ';
        } else if (*s == '%' && IsHex(s[1]) && IsHex(s[2])) {
            out[n++] = (char)(BrHexDigitValue(s[1]) << 4 | BrHexDigitValue(s[2]));
            s += 2;
        } else {
            out[n++] = *s;
        }
    }
    out[n] = 0;
}

void Upper(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 32);
}

// Every '.' but the last becomes '_'; the extension is replaced by ext.
void KeepOneDot(char* s, char* last, const char* ext) {
    for (char* p = s; p < last; ++p)
        if (*p == '.') *p = '_';
    // The new extension is never longer than the one it replaces: "PIC.V2.JPEG" becomes
    // "PIC_V2.JPG".
    strcpy(last + 1, ext);
}

}  // namespace

void BrUrlToFileName(const char* url, char* buffer) {
    char d[1024];
    // Decoding comes before the search for the last slash, so an encoded slash separates too:
    // "a%2Fb" gives "b".
    Decode(url, d, sizeof d);
    char* last = strrchr(d, '/');
    const char* part = last ? last + 1 : d;
    if (last && !*part) {
        *last = 0;
        char* prev = strrchr(d, '/');
        part = prev ? prev + 1 : d;
    }
    const size_t n = strcspn(part, "/:*<>+;,?");
    // The buffer must hold 256 bytes: up to 255 of the name and the terminator.
    const size_t k = n > 255 ? 255 : n;
    memmove(buffer, part, k);
    buffer[k] = 0;
}

void BrImageFileName(const char* url, char* buffer) {
    BrUrlToFileName(url, buffer);
    Upper(buffer);
    char* dot = strrchr(buffer, '.');
    if (!dot) return;
    if (!strcmp(dot, ".JPG") || !strcmp(dot, ".JPEG"))
        KeepOneDot(buffer, dot, "JPG");
    else if (!strcmp(dot, ".GIF"))
        KeepOneDot(buffer, dot, "GIF");
}

void BrPageFileName(const char* url, char* buffer) {
    BrUrlToFileName(url, buffer);
    Upper(buffer);
    char* dot = strrchr(buffer, '.');
    if (dot && (!strcmp(dot, ".HTM") || !strcmp(dot, ".HTML"))) {
        KeepOneDot(buffer, dot, "HTM");
        return;
    }
    for (char* p = buffer; *p; ++p)
        if (*p == '.') *p = '_';
    // 251 characters, the 4 added here and the terminator fill the 256 bytes; a longer name goes
    // without the extension.
    if (strlen(buffer) <= 251) strcat(buffer, ".HTM");
}

bool BrEndsWithBackslash(const char* text) {
    const bool dbcs = VuQueryCodePage(nullptr) == 932;
    bool last = false;
    for (const char* p = text; *p; ++p) {
        last = *p == '\\';
        // The second byte of a double-byte character is stepped over, so one that equals a
        // backslash does not count.
        if (dbcs && VuIsLeadByte((uint8_t)*p) && p[1]) ++p;
    }
    return last;
}
