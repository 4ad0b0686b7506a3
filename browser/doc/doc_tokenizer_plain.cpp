// Plain-text documents (and every document in view-source mode): each line
// one text run inside the implicit "pre", tabs to multiples of 8 columns.
#include "doc_tokenizer_internal.h"

int32_t HtmlReadPlainText(TokenizerRun* run) {
    ParserState* p = run->parser;
    const uint8_t* s = (const uint8_t*)run->text;
    const int32_t n = run->length;
    int32_t i = 0;
    while (i < n) {
        const uint8_t c = s[i];
        if (c == '\t') {
            // The text length may stand still (an option's text): never
            // more than one tab's worth.
            int k = 0;
            do {
                if (HtmlAddChar(run, ' ')) return -1;
            } while (p->textLength % TOKENIZER_TAB && ++k < TOKENIZER_TAB);
            i++;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // A CR at the end of a piece may be the first half of CR LF.
            if (c == '\r' && i + 1 == n && !run->last) return i;
            if (c == '\r' && s[i + 1] == '\n') i++;
            i++;
            p->lineNumber++;
            p->previous = '\n';
            if (HtmlEndPreformattedLine(run->frame, run->ps)) return -1;
            continue;
        }
        if (c == 26) {  // the end mark of a DOS text file
            i++;
            continue;
        }
        if (run->japanese && HtmlIsLeadByte(c)) {
            if (i + 1 == n) {
                if (!run->last) return i;
                i++;  // a lead byte with no trail byte is dropped
                continue;
            }
            if (HtmlAddPair(run, c, s[i + 1])) return -1;
            i += 2;
            continue;
        }
        if (HtmlAddChar(run, run->japanese ? c : HtmlTranslateByte(c))) return -1;
        i++;
    }
    if (run->last && HtmlFlushText(run->frame, run->ps)) return -1;
    return n;
}
