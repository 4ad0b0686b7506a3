// Japanese pages in EUC-JP or ISO-2022-JP read as Shift-JIS: the page's
// encoding (the setting, or judged on the first piece that shows it), each
// piece converted in its working copy, and a position in the converted copy
// taken back to the caller's data.
#include <string.h>

#include "br_settings.h"
#include "doc_tokenizer_internal.h"
#include "vu_heap.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
// The most a piece is handed back for the judgement.
constexpr int32_t kJudgeBound = 1024;

// The escape sequences that switch ISO-2022-JP's mode, as the converter
// reads them: 2 opens two-byte mode, 1 closes it, 0 none.
int escapeAt(const uint8_t* p) {
    if (p[0] != kEsc) return 0;
    if (p[1] == '$' && (p[2] == '@' || p[2] == 'B')) return 2;
    if (p[1] == '(' && (p[2] == 'H' || p[2] == 'J' || p[2] == 'B')) return 1;
    return 0;
}

// A piece that ends in the first bytes of an escape sequence.
bool endsInEscape(const uint8_t* s, int32_t n) {
    if (n >= 1 && s[n - 1] == kEsc) return true;
    return n >= 2 && s[n - 2] == kEsc && (s[n - 1] == '$' || s[n - 1] == '(');
}

// Whether a piece tells anything about the page's encoding.
bool tellsEncoding(const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (s[i] >= 0x80 || s[i] == kEsc) return true;
    return false;
}

// The part of a piece the encoding can be judged on: without the bytes at
// its end that may be the start of a character or an escape sequence cut
// by the piece's end (its trailing bytes of 80h and up, or ESC, "$", "(").
int32_t judgeableLength(const uint8_t* s, int32_t n) {
    while (n > 0 && s[n - 1] >= 0x80) n--;
    if (endsInEscape(s, n)) n -= s[n - 1] == kEsc ? 1 : 2;
    return n;
}

// The offset in an ISO-2022-JP text whose conversion begins at offset
// converted: escape sequences vanish, everything else keeps its size. A
// position inside a converted pair (a page of broken codes, read out of
// step with its pairs) answers the end of the pair.
int32_t jisOrigin(const uint8_t* s, int32_t converted) {
    bool two = false;
    int32_t r = 0, w = 0;
    while (s[r] && w < converted) {
        if (const int e = escapeAt(s + r)) {
            two = e == 2;
            r += 3;
        } else if (two && s[r + 1] > 0x20) {
            r += 2;
            w += 2;
        } else {
            r++;
            w++;
        }
    }
    return r;
}

// The same for EUC-JP: a half-width katakana pair becomes one byte.
int32_t eucOrigin(const uint8_t* s, int32_t n, int32_t converted) {
    int32_t r = 0, w = 0;
    while (r < n && w < converted) {
        if (KanjiIsClass(s[r], KANJI_EUC_FIRST) && r + 1 < n) {
            w += s[r] == 0x8E ? 1 : 2;
            r += 2;
        } else {
            r++;
            w++;
        }
    }
    return r < n ? r : n;
}

}  // namespace

bool HtmlConvertPiece(TokenizerRun* run, TokenizerConversion* conversion) {
    *conversion = {};
    ParserState* p = run->parser;
    uint8_t* s = (uint8_t*)run->text;
    if (!p->encoding) {
        if (g_Settings.encoding && !run->frame->forceDetection) {
            const int32_t e = g_Settings.encoding;
            p->encoding = (uint8_t)(e == KANJI_JIS || e == KANJI_EUC ? e : KANJI_SJIS);
        } else if (run->last || tellsEncoding(s, run->length)) {
            // 7-bit text reads the same in all three: the first piece that
            // holds anything else decides, once that is more than a
            // character cut by the piece's end. Such a piece is handed back
            // whole and judged again with the data that follows (up to a
            // bound, so that a page of nothing but high bytes moves on).
            const int32_t n = judgeableLength(s, run->length);
            const bool enough = tellsEncoding(s, n);
            if (!run->last && run->length < kJudgeBound && !enough) return false;
            p->encoding = (uint8_t)KanjiDetectEncoding(
                run->text, (size_t)(enough && !run->last ? n : run->length));
        }
        run->frame->documentEncoding = p->encoding;
    }
    if (!p->encoding) return true;
    if (!run->last && endsInEscape(s, run->length)) return false;
    conversion->encoding = p->encoding;
    if (p->encoding == KANJI_EUC && !KanjiEucToSjis(run->text)) {
        if (!run->last) return false;
        // A first byte without its second one ends the page: it goes.
        s[--run->length] = 0;
        conversion->droppedLast = true;
        KanjiEucToSjis(run->text);
    }
    if (!KanjiJisToSjis(run->text)) {
        if (!run->last) return false;
        // The page ends inside a two-byte run: it is closed here, so that
        // its text shows converted. The working copy has room for it.
        memcpy(run->text + strlen(run->text), "\x1B(B", 4);
        KanjiJisToSjis(run->text);
    }
    run->length = (int32_t)strlen(run->text);
    return true;
}

int32_t HtmlUnconvertedOffset(const char* data, int32_t length, const TokenizerConversion* c,
                              int32_t offset) {
    if (!c->encoding) return offset;
    // The text the ISO-2022-JP step read: the piece itself, or what the
    // EUC-JP step made of it (worked out again on a copy).
    const int32_t n = length - (c->droppedLast ? 1 : 0);
    uint8_t* copy = (uint8_t*)VuAlloc((uint32_t)n + 1);
    if (!copy) return -1;
    for (int32_t i = 0; i < n; i++) copy[i] = data[i] ? (uint8_t)data[i] : ' ';
    copy[n] = 0;
    int32_t at;
    if (c->encoding == KANJI_EUC) {
        KanjiEucToSjis((char*)copy);
        at = jisOrigin(copy, offset);
        for (int32_t i = 0; i < n; i++) copy[i] = data[i] ? (uint8_t)data[i] : ' ';
        at = eucOrigin(copy, n, at);
    } else {
        at = jisOrigin(copy, offset);
    }
    VuFree(copy);
    return at;
}
