// Message text made into page HTML: escaping that leaves Japanese
// double-byte characters whole, and "http://" addresses made into links.
#include <string.h>

#include "br_kanji.h"
#include "mail.h"
#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

const char kEsc = 0x1B;

bool runOpens(const char* s) { return s[0] == kEsc && s[1] == '$' && (s[2] == 'B' || s[2] == '@'); }
bool runCloses(const char* s) {
    return s[0] == kEsc && s[1] == '(' && (s[2] == 'B' || s[2] == 'J' || s[2] == 'H');
}

// The text's encoding under code page 932, 0 under any other.
int textEncoding(const char* text) {
    if (VuQueryCodePage(nullptr) != 932) return 0;
    return KanjiDetectEncoding(text, strlen(text));
}

// A byte of a JIS X 0208 character inside a two-byte run.
bool jisByte(uint8_t c) { return c >= 0x21 && c <= 0x7E; }

// The run opening at s: its designation and the whole characters after
// it, and its close when that follows them (*closed set). Anything else
// ends the run's treatment: the page turns every pair of a run into a
// character arithmetically, so a pair of other bytes could come out as
// markup.
size_t runLength(const char* s, bool* closed) {
    const char* p = s + 3;
    while (jisByte((uint8_t)p[0]) && jisByte((uint8_t)p[1])) p += 2;
    *closed = runCloses(p);
    return (size_t)(p - s) + (*closed ? 3 : 0);
}

bool eucByte(uint8_t c) { return c >= 0xA1 && c <= 0xFE; }

// Bytes at s that go through unchanged as one double-byte character of
// the encoding (0: none).
size_t pairAt(const uint8_t* s, int encoding) {
    if (encoding == KANJI_SJIS && KanjiIsClass(s[0], KANJI_SJIS_FIRST) &&
        KanjiIsClass(s[1], KANJI_SJIS_SECOND))
        return 2;
    if (encoding == KANJI_EUC &&
        ((eucByte(s[0]) && eucByte(s[1])) || (s[0] == 0x8E && s[1] >= 0xA1 && s[1] <= 0xDF)))
        return 2;
    return 0;
}

}  // namespace

char* MimeEscapeHtml(const char* text) {
    if (!text) return nullptr;
    const size_t n = strlen(text);
    const int encoding = textEncoding(text);
    // "&quot;" is the longest replacement; a run cut short gets a close
    // of three bytes after its opening three, the first run one before.
    char* out = (char*)VuAlloc((uint32_t)(n * 6 + 4));
    if (!out) return nullptr;
    char* o = out;
    for (const char* p = text; *p;) {
        if (encoding == KANJI_JIS && runOpens(p)) {
            // The page is taken for ISO-2022-JP when its guess sees a
            // designation: none of ours may follow a byte that the guess
            // could pair with it.
            if (o == out) {
                memcpy(o, "\x1B(B", 3);
                o += 3;
            }
            bool closed;
            const size_t run = runLength(p, &closed);
            memcpy(o, p, run);
            o += run;
            p += run;
            // What follows a run cut short is one-byte text, escaped.
            if (!closed) {
                memcpy(o, "\x1B(B", 3);
                o += 3;
            }
            continue;
        }
        const size_t pair = encoding ? pairAt((const uint8_t*)p, encoding) : 0;
        if (pair) {
            memcpy(o, p, pair);
            o += pair;
            p += pair;
            continue;
        }
        const char* entity = *p == '<'   ? "&lt;"
                             : *p == '>' ? "&gt;"
                             : *p == '&' ? "&amp;"
                             : *p == '"' ? "&quot;"
                                         : nullptr;
        if (entity) {
            const size_t k = strlen(entity);
            memcpy(o, entity, k);
            o += k;
        } else if ((encoding == KANJI_EUC || encoding == KANJI_JIS) && ((uint8_t)*p & 0x80)) {
            // A byte the page would pair with the next one into anything
            // (ISO-2022-JP has none of 80h and up).
            *o++ = '?';
        } else if (encoding && encoding != KANJI_JIS && *p == kEsc) {
            // Outside ISO-2022-JP text an escape could only start a run
            // the page would convert.
            *o++ = '?';
        } else {
            *o++ = *p;
        }
        p++;
    }
    *o = 0;
    // A sent copy's DATA terminator is not part of the message: a line of
    // one dot at the end (a last line that merely ends with a dot stays).
    const size_t k = (size_t)(o - out);
    if ((k == 3 || (k > 3 && o[-4] == '\n')) && !strcmp(o - 3, ".\r\n")) o[-3] = 0;
    return out;
}

namespace {

bool linkStops(char c) {
    return (uint8_t)c <= ' ' || c == '"' || c == '(' || c == ')' || c == '<' || c == '>' ||
           c == '&' || c == kEsc;
}

// Walks an escaped text and writes it with its links into out, or only
// counts while out is null. Addresses inside double-byte characters are
// not addresses.
size_t linkInto(const char* text, int encoding, char* out) {
    size_t k = 0;
    auto put = [&](const char* s, size_t n) {
        if (out) memcpy(out + k, s, n);
        k += n;
    };
    bool inRun = false;
    for (const char* p = text; *p;) {
        if (*p == kEsc && (runOpens(p) || runCloses(p))) {
            inRun = runOpens(p);
            put(p, 3);
            p += 3;
            continue;
        }
        if (inRun) {
            put(p++, 1);
            continue;
        }
        const size_t pair = encoding ? pairAt((const uint8_t*)p, encoding) : 0;
        if (pair) {
            put(p, pair);
            p += pair;
            continue;
        }
        if (*p != 'h' || strncmp(p, "http://", 7)) {
            put(p++, 1);
            continue;
        }
        size_t n = 7;
        while (!linkStops(p[n])) n++;
        put("<a href=\"", 9);
        put(p, n);
        put("\">", 2);
        put(p, n);
        put("</a>", 4);
        p += n;
    }
    return k;
}

}  // namespace

char* MimeLinkUrls(const char* text) {
    char* escaped = MimeEscapeHtml(text);
    if (!escaped) return nullptr;
    const int encoding = textEncoding(escaped);
    const size_t n = linkInto(escaped, encoding, nullptr);
    char* out = (char*)VuAlloc((uint32_t)n + 1);
    if (out) {
        linkInto(escaped, encoding, out);
        out[n] = 0;
    }
    VuFree(escaped);
    return out;
}

char* MimeTextToHtml(const char* text, bool header) {
    if (!text) return nullptr;
    const char* from;
    if (header) {
        from = MailSkipMarker(text);
    } else {
        // A part whose header is empty begins with its blank line.
        const char* crlf = strstr(text, "\r\n\r\n");
        const char* lf = strstr(text, "\n\n");
        if (!strncmp(text, "\r\n", 2))
            from = text + 2;
        else if (*text == '\n')
            from = text + 1;
        else if (crlf && (!lf || crlf < lf))
            from = crlf + 4;
        else if (lf)
            from = lf + 2;
        else
            from = text + strlen(text);
    }
    return MimeLinkUrls(from ? from : text);
}
