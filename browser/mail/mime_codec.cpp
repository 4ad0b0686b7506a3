// The mail client's transfer codecs: Base64, quoted-printable, encoded
// words in headers and the compose form's values.
#include <string.h>

#include "br_kanji.h"
#include "doc_form.h"
#include "mail.h"
#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte as a Base64 character: -1 for "=", -2 for a byte
// outside the alphabet.
struct Base64Table {
    int8_t value[256];
    Base64Table() {
        for (int c = 0; c < 256; c++) value[c] = -2;
        for (int i = 0; i < 64; i++) value[(uint8_t)kAlphabet[i]] = (int8_t)i;
        value['='] = -1;
    }
};
const Base64Table kBase64;

inline int base64Value(uint8_t c) { return kBase64.value[c]; }

int hexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool japanese() { return VuQueryCodePage(nullptr) == 932; }

// Base64 of in[0..n) in place: characters outside the alphabet (line ends
// among them) are skipped. *used receives the input consumed: up to the
// last whole group, unless last is set (the rest of the body), when a
// group cut short counts as filled up. A group with "=" ends the data;
// *ended is then set.
int32_t decodeBase64(uint8_t* buf, int32_t n, bool last, int32_t* used, bool* ended) {
    int32_t out = 0, done = 0;
    char group[4];
    int k = 0;
    *ended = false;
    for (int32_t i = 0; i < n; i++) {
        const int v = base64Value(buf[i]);
        if (v == -2 || (v == -1 && k < 2)) {
            if (k == 0) done = i + 1;
            continue;
        }
        group[k++] = (char)buf[i];
        if (v == -1 && k == 3) group[k++] = '=';
        if (k < 4) continue;
        uint8_t bytes[3];
        const int32_t got = MimeBase64DecodeGroup(group, bytes);
        memcpy(buf + out, bytes, (size_t)got);
        out += got;
        k = 0;
        done = i + 1;
        if (got < 3) {
            *ended = true;
            *used = done;
            return out;
        }
    }
    if (last && k >= 2) {
        while (k < 4) group[k++] = '=';
        uint8_t bytes[3];
        const int32_t got = MimeBase64DecodeGroup(group, bytes);
        memcpy(buf + out, bytes, (size_t)got);
        out += got;
    }
    *used = last ? n : done;
    return out;
}

// Quoted-printable of in[0..n) in place. An "=" whose two following bytes
// are not yet read, or blanks not yet followed by what decides them, stay
// for the next piece unless last is set.
int32_t decodeQuotedPrintable(uint8_t* buf, int32_t n, bool last, int32_t* used) {
    int32_t out = 0, i = 0;
    while (i < n) {
        const uint8_t c = buf[i];
        if (c == '=') {
            if (i + 2 >= n && !last) break;
            const int hi = i + 1 < n ? hexValue(buf[i + 1]) : -1;
            const int lo = i + 2 < n ? hexValue(buf[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                buf[out++] = (uint8_t)(hi * 16 + lo);
                i += 3;
            } else if (i + 1 < n && buf[i + 1] == '\n') {
                i += 2;  // a soft line break
            } else if (i + 2 < n && buf[i + 1] == '\r' && buf[i + 2] == '\n') {
                i += 3;
            } else if (i + 1 == n) {
                i++;  // "=" ends the body: a soft break before nothing
            } else {
                buf[out++] = c;
                i++;
            }
        } else if (c == ' ' || c == '\t') {
            int32_t j = i;
            while (j < n && (buf[j] == ' ' || buf[j] == '\t')) j++;
            if (j == n && !last) break;
            if (j == n || buf[j] == '\r' || buf[j] == '\n') {
                i = j;  // blanks before a line end are padding
            } else {
                while (i < j) buf[out++] = buf[i++];
            }
        } else {
            buf[out++] = c;
            i++;
        }
    }
    *used = i;
    return out;
}

// Decodes one encoded word's text (n bytes at s) into out; false when
// the word is malformed.
int32_t decodeWordText(const char* s, int32_t n, char letter, char* out) {
    int32_t k = 0;
    if (letter == 'B' || letter == 'b') {
        char group[4];
        int g = 0;
        for (int32_t i = 0; i < n; i++) {
            const int v = base64Value((uint8_t)s[i]);
            if (v == -2 || (v == -1 && g < 2)) continue;
            group[g++] = s[i];
            if (g < 4 && !(v == -1 && g == 3)) continue;
            while (g < 4) group[g++] = '=';
            k += MimeBase64DecodeGroup(group, (uint8_t*)out + k);
            g = 0;
            if (v == -1) return k;
        }
        if (g >= 2) {
            while (g < 4) group[g++] = '=';
            k += MimeBase64DecodeGroup(group, (uint8_t*)out + k);
        }
        return k;
    }
    for (int32_t i = 0; i < n; i++) {
        const char c = s[i];
        if (c == '_') {
            out[k++] = ' ';
        } else if (c == '=') {
            const int hi = i + 1 < n ? hexValue((uint8_t)s[i + 1]) : -1;
            const int lo = i + 2 < n ? hexValue((uint8_t)s[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                out[k++] = (char)(hi * 16 + lo);
                i += 2;
            } else {
                out[k++] = c;
            }
        } else {
            out[k++] = c;
        }
    }
    return k;
}

// One encoded word at s ("=?" already seen): its length up to and
// including "?=", with the encoding letter and the span of its encoded
// text; 0 when it is malformed. A word never spans a line end.
int32_t scanWord(const char* s, char* letter, const char** encoded, int32_t* length) {
    const char* p = s + 2;
    while (*p && *p != '?' && *p != '\r' && *p != '\n') p++;
    if (*p != '?') return 0;
    p++;
    if (!strchr("BbQq", *p) || !*p || p[1] != '?') return 0;
    *letter = *p;
    p += 2;
    const char* start = p;
    while (*p && *p != '\r' && *p != '\n' && *p != '?') p++;
    if (p[0] != '?' || p[1] != '=') return 0;
    *encoded = start;
    *length = (int32_t)(p - start);
    return (int32_t)(p + 2 - s);
}

// "=?ISO-2022-JP?B?" and "?=" leave 57 characters of a 75-character word
// for Base64: 14 groups, 42 bytes.
const char kWordStart[] = "=?ISO-2022-JP?B?";
const int32_t kWordBytes = 42;

// The encoder's output, or only its length while out is null.
struct WordWriter {
    char* out;
    size_t length;
    void put(const char* s, size_t n) {
        if (out) memcpy(out + length, s, n);
        length += n;
    }
    void word(const uint8_t* bytes, int32_t n) {
        put(kWordStart, sizeof kWordStart - 1);
        for (int32_t i = 0; i < n; i += 3) {
            const uint32_t b0 = bytes[i], b1 = i + 1 < n ? bytes[i + 1] : 0,
                           b2 = i + 2 < n ? bytes[i + 2] : 0;
            const uint32_t v = b0 << 16 | b1 << 8 | b2;
            const char g[4] = {kAlphabet[v >> 18 & 63], kAlphabet[v >> 12 & 63],
                               i + 1 < n ? kAlphabet[v >> 6 & 63] : '=',
                               i + 2 < n ? kAlphabet[v & 63] : '='};
            put(g, 4);
        }
        put("?=", 2);
    }
};

bool isRunStart(const char* s) { return s[0] == 0x1B && s[1] == '$' && s[2] == 'B'; }
bool isRunEnd(const char* s) { return s[0] == 0x1B && s[1] == '(' && s[2] == 'B'; }

}  // namespace

char* MimeBase64Encode(const void* bytes, int32_t n) {
    if (n < 0 || (!bytes && n)) return nullptr;
    const uint8_t* in = (const uint8_t*)bytes;
    char* out = (char*)VuAlloc((uint32_t)((n + 2) / 3 * 4 + 1));
    if (!out) return nullptr;
    char* o = out;
    for (int32_t i = 0; i < n; i += 3) {
        const uint32_t b0 = in[i], b1 = i + 1 < n ? in[i + 1] : 0, b2 = i + 2 < n ? in[i + 2] : 0;
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        *o++ = kAlphabet[v >> 18 & 63];
        *o++ = kAlphabet[v >> 12 & 63];
        *o++ = i + 1 < n ? kAlphabet[v >> 6 & 63] : '=';
        *o++ = i + 2 < n ? kAlphabet[v & 63] : '=';
    }
    *o = 0;
    return out;
}

int32_t MimeBase64DecodeGroup(const char* four, uint8_t* out) {
    int v[4];
    for (int i = 0; i < 4; i++) v[i] = base64Value((uint8_t)four[i]);
    if (v[0] < 0 || v[1] < 0 || v[2] == -2 || v[3] == -2 || (v[2] == -1 && v[3] != -1)) return 0;
    const uint32_t bits = (uint32_t)v[0] << 18 | (uint32_t)v[1] << 12 |
                          (uint32_t)(v[2] < 0 ? 0 : v[2]) << 6 | (uint32_t)(v[3] < 0 ? 0 : v[3]);
    out[0] = (uint8_t)(bits >> 16);
    if (v[2] < 0) return 1;
    out[1] = (uint8_t)(bits >> 8);
    if (v[3] < 0) return 2;
    out[2] = (uint8_t)bits;
    return 3;
}

int32_t MimeDecodePart(MimePart* part, uint8_t* out, int32_t inputLimit, int32_t* offset) {
    // Below four bytes a Base64 group would not fit.
    if (!part || !part->file || !out || inputLimit < 4 || !offset) return 0;
    const int32_t length = part->end - part->bodyStart;
    const int32_t avail = length - *offset;
    if (avail <= 0) return 0;
    const int32_t n = avail < inputLimit ? avail : inputLimit;
    if (dos_fseek(part->file, part->bodyStart + *offset, 0) != 0) return 0;
    const int32_t got = (int32_t)dos_fread(out, 1, (size_t)n, part->file);
    if (got <= 0) return 0;
    const bool last = got == avail;
    int32_t used = got, count;
    if (part->encoding == MPE_BASE64) {
        bool ended;
        count = decodeBase64(out, got, last, &used, &ended);
        if (ended) {
            used = avail;
        } else if (used == 0) {
            // Not one whole group in the piece: the group is completed
            // from the bytes after it.
            char group[4];
            int k = 0;
            int32_t at = 0;
            for (; at < got && k < 4; at++) {
                const int v = base64Value(out[at]);
                if (v >= 0 || (v == -1 && k >= 2)) group[k++] = (char)out[at];
            }
            while (k < 4 && at < avail) {
                const int c = dos_fgetc(part->file);
                if (c < 0) break;
                at++;
                const int v = base64Value((uint8_t)c);
                if (v >= 0 || (v == -1 && k >= 2)) group[k++] = (char)c;
            }
            const bool padded = k >= 3 && group[k - 1] == '=';
            if (k >= 2 && (k == 4 || at >= avail || padded)) {
                while (k < 4) group[k++] = '=';
                count = MimeBase64DecodeGroup(group, out);
            }
            used = padded || count < 3 ? avail : at;
        }
    } else if (part->encoding == MPE_QUOTED_PRINTABLE) {
        count = decodeQuotedPrintable(out, got, last, &used);
        if (used == 0) {
            // A piece that is one undecided run: taken as it stands, so
            // that the next piece moves on.
            count = decodeQuotedPrintable(out, got, true, &used);
        }
    } else {
        count = got;
    }
    if (used == 0) used = got;
    *offset += used;
    return count;
}

void MimeDecodeWords(char* text) {
    if (!text) return;
    char* w = text;
    const char* r = text;
    char* afterWord = nullptr;  // where the last decoded word ended in the output
    while (*r) {
        char letter;
        const char* encoded;
        int32_t length;
        const int32_t word =
            r[0] == '=' && r[1] == '?' ? scanWord(r, &letter, &encoded, &length) : 0;
        if (!word) {
            *w++ = *r++;
            continue;
        }
        // Blanks between two encoded words are not part of the text.
        if (afterWord) {
            const char* p = afterWord;
            while (p < w && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) p++;
            if (p == w) w = afterWord;
        }
        // The decoded bytes are never more than the encoded ones, so they
        // are written behind the reading position.
        char* decoded = (char*)VuAlloc((uint32_t)length + 1);
        if (!decoded) {
            memmove(w, r, (size_t)word);
            w += word;
            r += word;
            afterWord = nullptr;
            continue;
        }
        const int32_t k = decodeWordText(encoded, length, letter, decoded);
        memcpy(w, decoded, (size_t)k);
        VuFree(decoded);
        w += k;
        r += word;
        afterWord = w;
    }
    *w = 0;
}

namespace {

// Every run ESC $ B ... ESC ( B becomes words of at most 42 bytes, each a
// whole run; the rest is copied. Blanks between two runs would be lost
// when the words are read (the blanks between adjacent words are not
// text): they become a word of their own.
void encodeWords(const char* p, WordWriter* w) {
    bool wordBefore = false;  // the output ends with a word and blanks at most
    size_t blanks = 0;        // where those blanks begin in the output
    bool inBlanks = false;
    while (*p) {
        if (!isRunStart(p)) {
            if (*p == ' ' || *p == '\t') {
                if (!inBlanks) blanks = w->length;
                inBlanks = true;
            } else {
                wordBefore = inBlanks = false;
            }
            w->put(p++, 1);
            continue;
        }
        const char* body = p + 3;
        const char* end = body;
        while (*end && !isRunEnd(end)) end++;
        const char* next = *end ? end + 3 : end;
        if (wordBefore) {
            if (inBlanks) {
                // The blanks already written are taken back and sent as
                // words.
                const int32_t gap = (int32_t)(w->length - blanks);
                uint8_t gapBytes[kWordBytes];
                const char* source = w->out ? w->out + blanks : nullptr;
                char copy[256];
                // Long runs of blanks are rare; those beyond 256 are kept
                // as separators.
                const int32_t kept = gap < (int32_t)sizeof copy ? gap : (int32_t)sizeof copy;
                if (source) memcpy(copy, source, (size_t)kept);
                w->length = blanks + (size_t)(gap - kept);
                for (int32_t i = 0; i < kept; i += kWordBytes) {
                    const int32_t take = kept - i < kWordBytes ? kept - i : kWordBytes;
                    memcpy(gapBytes, copy + i, (size_t)take);
                    w->put(" ", 1);
                    w->word(gapBytes, take);
                }
            }
            w->put(" ", 1);
        }
        const int32_t perWord = (kWordBytes - 6) / 2 * 2;
        int32_t remaining = (int32_t)(end - body);
        const char* q = body;
        bool first = true;
        do {
            const int32_t take = remaining < perWord ? remaining : perWord;
            uint8_t bytes[kWordBytes];
            memcpy(bytes, "\x1B$B", 3);
            memcpy(bytes + 3, q, (size_t)take);
            memcpy(bytes + 3 + take, "\x1B(B", 3);
            if (!first) w->put(" ", 1);
            w->word(bytes, take + 6);
            q += take;
            remaining -= take;
            first = false;
        } while (remaining > 0);
        p = next;
        wordBefore = true;
        inBlanks = false;
    }
}

}  // namespace

char* MimeEncodeWords(const char* text) {
    if (!text) return nullptr;
    WordWriter count = {nullptr, 0};
    encodeWords(text, &count);
    char* out = (char*)VuAlloc((uint32_t)count.length + 1);
    if (!out) return nullptr;
    WordWriter w = {out, 0};
    encodeWords(text, &w);
    out[w.length] = 0;
    return out;
}

char* MailFormText(const char* query, const char* name) {
    char* value = FormGetParam(query, name);
    if (!value || !japanese()) return value;
    char* jis = KanjiSjisToJis(value);
    VuFree(value);
    if (!jis) return nullptr;
    const size_t n = strlen(jis);
    char* out = (char*)VuAlloc((uint32_t)n + 1);
    if (out) memcpy(out, jis, n + 1);
    delete[] jis;
    return out;
}

char* MailFormHeaderText(const char* query, const char* name) {
    char* value = MailFormText(query, name);
    if (!value) return nullptr;
    // A header value is one line: a line end in it would start a header
    // line of its own in the outbox file and the message.
    for (char* p = value; *p; p++)
        if (*p == '\r' || *p == '\n') *p = ' ';
    if (!japanese()) return value;
    char* words = MimeEncodeWords(value);
    VuFree(value);
    return words;
}
