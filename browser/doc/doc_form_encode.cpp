// The form texts' URL encoding and decoding: values of a submission and of
// the saved form values encoded byte by byte (Japanese pages in the
// encoding the page came in, other code pages in ISO 8859-1), and decoded
// again for the history and the mail pages.
#include <string.h>

#include "br_kanji.h"
#include "doc_form.h"
#include "doc_frame.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

// Code page 850 to ISO 8859-1, the reverse of the tokenizer's table; a
// character ISO 8859-1 lacks goes as "?". The lower half is the same in
// both, so that no byte above 127 can come out as a delimiter.
const uint8_t kToLatin1[128] = {
    199, 252, 233, 226, 228, 224, 229, 231, 234, 235, 232, 239, 238, 236, 196, 197, 201, 230, 198,
    244, 246, 242, 251, 249, 255, 214, 220, 63,  163, 216, 215, 131, 225, 237, 243, 250, 241, 209,
    170, 186, 191, 174, 172, 189, 188, 161, 171, 187, 63,  63,  63,  63,  63,  193, 194, 192, 169,
    63,  63,  63,  63,  162, 165, 63,  63,  63,  63,  63,  151, 63,  227, 195, 63,  63,  63,  63,
    63,  63,  63,  63,  240, 208, 202, 203, 200, 164, 205, 206, 207, 63,  63,  63,  63,  166, 204,
    63,  211, 223, 212, 210, 245, 213, 181, 254, 222, 218, 219, 217, 253, 221, 175, 180, 173, 177,
    63,  190, 182, 167, 247, 184, 176, 168, 183, 185, 179, 178, 133, 160,
};

uint8_t toLatin1(uint8_t b) { return b < 128 ? b : kToLatin1[b - 128]; }

bool japanese() { return VuQueryCodePage(g_PageView.anchor) == 932; }

bool encoded(uint8_t b) { return b < '0' || (b >= ':' && b <= '@') || b == '\\' || b > 'z'; }

int hexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "+" a blank, "%" and two hexadecimal digits their byte; a "%" without two
// digits after it is an ordinary byte (the text may end right after it).
// The result is never longer than the text.
void decodeInto(char* out, const char* s, size_t n, bool mapIn) {
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        uint8_t b = (uint8_t)s[i];
        if (b == '+')
            b = ' ';
        else if (b == '%' && i + 2 < n) {
            const int hi = hexDigit((uint8_t)s[i + 1]), lo = hexDigit((uint8_t)s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                b = (uint8_t)(hi * 16 + lo);
                i += 2;
            }
        }
        out[k++] = (char)(mapIn ? HtmlTranslateByte(b) : b);
    }
    out[k] = 0;
}

char* copyOf(const char* s, size_t n) {
    char* c = (char*)VuAlloc((uint32_t)n + 1);
    if (!c) return nullptr;
    memcpy(c, s, n);
    c[n] = 0;
    return c;
}

}  // namespace

char* FormEncodeAppend(char* text, const char* value, Frame* frame) {
    if (!value) value = "";
    const bool dbcs = japanese();
    // A Japanese page that came in EUC-JP or ISO-2022-JP gets its values
    // back in that encoding.
    char* euc = nullptr;
    char* jis = nullptr;
    const char* v = value;
    if (dbcs && frame && frame->documentEncoding == 3) {
        euc = copyOf(value, strlen(value));
        if (!euc) {
            VuFree(text);
            return nullptr;
        }
        KanjiSjisToEuc(euc);
        v = euc;
    } else if (dbcs && frame && frame->documentEncoding == 2) {
        jis = KanjiSjisToJis(value);
        if (!jis) {
            VuFree(text);
            return nullptr;
        }
        v = jis;
    }
    const size_t had = text ? strlen(text) : 0, n = strlen(v);
    char* out = (char*)VuAlloc((uint32_t)(had + 3 * n + 1));
    if (out) {
        if (had) memcpy(out, text, had);
        char* w = out + had;
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t i = 0; i < n; i++) {
            const uint8_t b = (uint8_t)v[i];
            if (b == ' ') {
                *w++ = '+';
            } else if (b == '-' || b == '.' || b == '_') {
                *w++ = (char)b;
            } else {
                const uint8_t m = dbcs ? b : toLatin1(b);
                if (encoded(b)) {
                    *w++ = '%';
                    *w++ = kHex[m >> 4];
                    *w++ = kHex[m & 15];
                } else {
                    *w++ = (char)m;
                }
            }
        }
        *w = 0;
    }
    VuFree(euc);
    delete[] jis;
    VuFree(text);
    return out;
}

char* FormUrlDecode(const char* text) {
    if (!text) text = "";
    const size_t n = strlen(text);
    char* out = (char*)VuAlloc((uint32_t)n + 1);
    if (out) decodeInto(out, text, n, !japanese());
    return out;
}

char* FormGetParam(const char* query, const char* key) {
    if (!query || !key || !*key) return nullptr;
    const char* at = strstr(query, key);
    if (!at) return nullptr;
    const char* v = at + strlen(key);
    const char* end = strchr(v, '&');
    size_t n = end ? (size_t)(end - v) : strlen(v);
    if (end)
        while (n && v[n - 1] == '+') n--;
    char* out = (char*)VuAlloc((uint32_t)n + 1);
    if (out) decodeInto(out, v, n, false);
    return out;
}
