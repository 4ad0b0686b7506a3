// The text the tokenizer collects: one character at a time into the
// parser's text buffer (or the option text), cut into text runs of one word,
// one double-byte character or one preformatted line of at most 499 bytes.
#include <string.h>

#include "doc_tokenizer_internal.h"

namespace {

// Adds c to a text of length bytes that keeps at most limit; answers the
// new length. A double-byte character goes in whole or not at all.
int32_t appendLimited(ParserState* p, char* text, int32_t length, int32_t limit, uint8_t c) {
    const int32_t room = p->dbcsPosition == 1 ? 2 : 1;
    if (length + room > limit) {
        if (p->dbcsPosition == 1) p->dbcsPosition = 0;  // nor its trail byte
        return length;
    }
    text[length] = (char)c;
    return length + 1;
}

}  // namespace

int HtmlFlushText(Frame* f, PresSpace* ps) {
    ParserState* p = f->parserState;
    if (p->textLength <= 0) return 0;
    p->text[p->textLength] = 0;
    p->textLength = 0;
    return LayoutAddElement(ps, p->text, LEK_TEXT, nullptr, f, p);
}

int HtmlAddLineBreak(Frame* f, PresSpace* ps) {
    ParserState* p = f->parserState;
    p->pendingGap = 0;
    return LayoutAddElement(ps, nullptr, LEK_BREAK, nullptr, f, p);
}

int HtmlEndPreformattedLine(Frame* f, PresSpace* ps) {
    ParserState* p = f->parserState;
    // An empty line between two lines of preformatted text keeps the height
    // of a line: it is a blank run of the current style (a run without text
    // has no height, and the break's gap is 0).
    const LayoutElement* last = f->lastElement;
    if (p->textLength == 0 && last && LeKind(last) == LEK_BREAK && last->height == 0 &&
        last->previous && LeIsText(last->previous)) {
        p->text[0] = ' ';
        p->textLength = 1;
    }
    return HtmlFlushText(f, ps) || HtmlAddLineBreak(f, ps);
}

int HtmlCharToText(Frame* f, PresSpace* ps, uint8_t c) {
    ParserState* p = f->parserState;
    if (!p) return 0;
    if (!p->inTextarea) {
        if (c == '\n') {
            if (p->inSelect || !p->inPreformatted) return 0;
            return HtmlEndPreformattedLine(f, ps);
        }
        if (c == '\r') return 0;
    }
    if (p->inTextarea) {
        p->textLength = appendLimited(p, p->text, p->textLength, TOKENIZER_TEXTAREA_LIMIT, c);
        return 0;
    }
    if (p->inTitle && !p->titleTaken) {
        if (c == ' ' && p->textLength == 0) return 0;
        p->textLength = appendLimited(p, p->text, p->textLength, TOKENIZER_TITLE_LIMIT, c);
        return 0;
    }
    if (p->inSelect) {
        int32_t n = (int32_t)strnlen(p->optionText, PARSER_OPTION_BUFFER - 1);
        n = appendLimited(p, p->optionText, n, TOKENIZER_OPTION_LIMIT, c);
        p->optionText[n] = 0;
        return 0;
    }
    const bool trail = p->dbcsPosition == 2;
    if (p->inPreformatted) {
        if (p->textLength >= PARSER_WORD_LIMIT && !trail)
            if (HtmlFlushText(f, ps) || HtmlAddLineBreak(f, ps)) return 1;
        p->text[p->textLength++] = (char)c;
        return 0;
    }
    if (p->textLength >= PARSER_WORD_LIMIT && !trail && HtmlFlushText(f, ps)) return 1;
    // Every double-byte character is a run of its own, so that a line may
    // break between any two of them.
    if (p->dbcsPosition == 1 && HtmlFlushText(f, ps)) return 1;
    p->text[p->textLength++] = (char)c;
    if ((c == ' ' && !p->dbcsPosition) || trail) return HtmlFlushText(f, ps);
    return 0;
}

int HtmlAddChar(TokenizerRun* run, uint8_t c) {
    run->parser->previous = c;
    return HtmlCharToText(run->frame, run->ps, c);
}

int HtmlAddPair(TokenizerRun* run, uint8_t lead, uint8_t trail) {
    ParserState* p = run->parser;
    p->dbcsPosition = 1;
    int failed = HtmlCharToText(run->frame, run->ps, lead);
    if (!failed && p->dbcsPosition == 1) {
        p->dbcsPosition = 2;
        failed = HtmlCharToText(run->frame, run->ps, trail);
    }
    p->dbcsPosition = 0;
    p->previous = trail;
    return failed;
}
