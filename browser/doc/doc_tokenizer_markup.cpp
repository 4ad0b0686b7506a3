// HTML documents byte by byte: blanks and line ends, character references,
// comments, tags with their quoted values, and what a tag's ">" sets off
// (the title, a textarea's or an option's text, the tag handler, skipped
// content). Whatever may still change with the next piece (a tag, a
// reference, a comment, a double-byte character cut by the end of the
// piece) is left for the next call.
#include <string.h>

#include "br_main.h"
#include "doc_script.h"
#include "doc_tokenizer_internal.h"
#include "vu_heap.h"
#include "vu_queue.h"

namespace {

bool isLetter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
uint8_t lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? (uint8_t)(c | 0x20) : c; }

bool startsWithNoCase(const uint8_t* s, const uint8_t* end, const char* word) {
    for (; *word; s++, word++)
        if (s >= end || lower(*s) != (uint8_t)*word) return false;
    return true;
}

struct Reader {
    TokenizerRun* run;
    ParserState* p;
    uint8_t* s;
    int32_t n;
    int32_t lastDouble, lastSingle;  // the last quote of each kind, -1 none
};

enum : int32_t { NO_END = -1, QUOTE_PENDING = -2, OUT_OF_MEMORY = -1 };

// The ">" that ends a tag whose text starts at start; NO_END when there is
// none in the data at hand, QUOTE_PENDING when a value's opening quote
// waits for its closing quote beyond it (not on the last piece).
int32_t tagEnd(const Reader& r, int32_t start) {
    for (int32_t i = start; i < r.n; i++) {
        const uint8_t c = r.s[i];
        if (c == '>') return i;
        if (c != '"' && c != '\'') continue;
        if (!HtmlQuoteOpensValue((const char*)r.s + start, (const char*)r.s + i)) continue;
        if ((c == '"' ? r.lastDouble : r.lastSingle) > i) {
            i = (int32_t)((const uint8_t*)memchr(r.s + i + 1, c, (size_t)(r.n - i - 1)) - r.s);
            continue;
        }
        if (!r.run->last) return QUOTE_PENDING;
    }
    return NO_END;
}

// Whether more data could still change what the reference after an "&"
// at i means: its name or number runs up to the end of the piece.
bool referenceMayGoOn(const Reader& r, int32_t i) {
    int32_t k = i + 1;
    if (k < r.n && r.s[k] == '#') {
        for (k++; k < r.n && isDigit(r.s[k]); k++) {}
        return k == r.n;
    }
    while (k < r.n && (isLetter(r.s[k]) || isDigit(r.s[k]))) k++;
    return k == r.n;
}

// The tag's name as the tag table reads it: up to a blank, tab, CR or LF.
int32_t nameLength(const uint8_t* name, const uint8_t* end) {
    const uint8_t* p = name;
    while (p < end && !isBlank(*p)) p++;
    return (int32_t)(p - name);
}

bool lastRunIsDoubleByte(const Frame* f) {
    const LayoutElement* e = f->lastElement;
    if (!e || !LeIsText(e)) return false;
    const char* text = ((const TextElement*)e)->text;
    return text && HtmlIsLeadByte((uint8_t)text[0]);
}

int takeTitle(Reader& r) {
    Frame* f = r.run->frame;
    ParserState* p = r.p;
    char* title = (char*)VuAlloc((uint32_t)p->textLength + 1);
    if (!title) return 1;
    memcpy(title, p->text, (size_t)p->textLength);
    title[p->textLength] = 0;
    VuFree(f->title);
    f->title = title;
    p->textLength = 0;
    p->inTitle = 0;
    // The main window shows the top document's title when it repaints.
    if (f == g_TopFrame && g_BrMain.client) VuSendMessage(g_BrMain.client, VM_BRCLEARURL, 0, 0);
    return 0;
}

// The text, the option and the title before a tag at i + 1 .. end (the
// ">") is handed to the tag handler; steps (a) to (d).
int beforeTag(Reader& r, int32_t i, int32_t end) {
    ParserState* p = r.p;
    Frame* f = r.run->frame;
    PresSpace* ps = r.run->ps;
    if (p->inTitle && !p->titleTaken && takeTitle(r)) return 1;
    if (p->inTextarea) {
        p->text[p->textLength] = 0;
        p->textLength = 0;
        if (LayoutAddElement(ps, p->text, LEK_TEXTAREA_TEXT, nullptr, f, p)) return 1;
        p->inTextarea = 0;
    }
    const uint8_t* tag = r.s + i + 1;
    const uint8_t* stop = r.s + end;
    if (p->inSelect &&
        (startsWithNoCase(tag, stop, "optio") || startsWithNoCase(tag, stop, "/option") ||
         startsWithNoCase(tag, stop, "/select")))
        if (LayoutAddElement(ps, p->optionText, LEK_OPTION_TEXT, nullptr, f, p)) return 1;
    return HtmlFlushText(f, ps);
}

// Where the content skipped after a tag ends: after the ">" of the first
// "/" followed by the skipping tag's first five characters; -1 when that
// is not in the data at hand.
int32_t skipEnd(const Reader& r, int32_t from) {
    const char* name = r.p->skipTag;
    for (int32_t i = from; i < r.n; i++) {
        if (r.s[i] != '/' || !startsWithNoCase(r.s + i + 1, r.s + r.n, name)) continue;
        const void* gt = memchr(r.s + i + 1, '>', (size_t)(r.n - i - 1));
        return gt ? (int32_t)((const uint8_t*)gt - r.s) + 1 : -1;
    }
    return -1;
}

void rememberSkipTag(ParserState* p, const uint8_t* tag, const uint8_t* end) {
    if (tag < end && *tag == '/') tag++;
    int32_t n = nameLength(tag, end);
    if (n > 5) n = 5;
    for (int32_t k = 0; k < n; k++) p->skipTag[k] = (char)lower(tag[k]);
    p->skipTag[n] = 0;
}

#ifndef NIMBRO_REDUCED_BUILD
enum : int32_t { NO_SCRIPT = -3 };

// A script element whose tag ends at end: its text (the external text of a
// src first) runs now, and reading goes on after its end tag. Answers that
// position, i to wait for the end tag in a later piece, OUT_OF_MEMORY, or
// NO_SCRIPT when the script does not run here (another language, scripting
// off): it is then skipped to its end tag.
int32_t runScript(Reader& r, int32_t i, int32_t end) {
    ParserState* p = r.p;
    TokenizerRun* run = r.run;
    char* external = p->pendingScript;
    p->pendingScript = nullptr;
    if (run->tag->language != SCRIPT_LANGUAGE_OURS || !HtmlScriptingOn()) {
        VuFree(external);
        p->skipToEndTag = 1;
        p->inScript = 0;
        run->tag->language = 0;
        return NO_SCRIPT;
    }
    p->inScript = 0;
    const int32_t start = end + 1;
    const char* text = (const char*)r.s + start;
    char* joined = nullptr;
    int32_t externalLength = 0;
    if (external) {
        // The external text, then the element's own text and the rest of
        // the piece: one script.
        externalLength = (int32_t)strlen(external);
        joined = (char*)VuAlloc((uint32_t)(externalLength + r.n - start) + 1);
        if (!joined) {
            VuFree(external);
            return OUT_OF_MEMORY;
        }
        memcpy(joined, external, (size_t)externalLength);
        memcpy(joined + externalLength, text, (size_t)(r.n - start) + 1);
        VuFree(external);
        text = joined;
    }
    const char* position = nullptr;
    const bool ran = g_DocScript.runScriptBlock(text, run->frame, &position);
    int32_t at = start;
    if (ran && position) {
        // An end tag inside the external text ends the script there; the
        // element's own text is then not read as the page's.
        const int32_t offset = (int32_t)(position - text) - externalLength;
        if (offset > 0) at = start + (offset < r.n - start ? offset : r.n - start);
    }
    VuFree(joined);
    // Without its end tag in the data at hand the script waits, tag and
    // all (a src is fetched again then).
    if (!ran) return i;
    const void* gt = memchr(r.s + at, '>', (size_t)(r.n - at));
    const int32_t next = gt ? (int32_t)((const uint8_t*)gt - r.s) + 1 : r.n;
    // Text the script wrote that the parser could not take yet goes before
    // the rest of the page: the piece stops here and goes on behind it.
    if (p->pendingWritten) run->stopped = true;
    return next;
}
#endif

// The tag from the "<" at i to its ">" at end. Answers where reading goes
// on, the "<" itself to stop there, or OUT_OF_MEMORY.
int32_t readTag(Reader& r, int32_t i, int32_t end) {
    ParserState* p = r.p;
    TokenizerRun* run = r.run;
    uint8_t* tag = r.s + i + 1;
    // A textarea drops a CR or CR LF right after its tag: when the piece
    // ends before that is known, the tag waits for the next piece.
    if (!run->last && nameLength(tag, r.s + end) == 8 &&
        startsWithNoCase(tag, r.s + end, "textarea") &&
        (end + 1 == r.n || (end + 2 == r.n && r.s[end + 1] == '\r')))
        return i;
    if (beforeTag(r, i, end)) return OUT_OF_MEMORY;
    r.s[end] = 0;
    const bool wasSkipping = p->skipToEndTag;
    HtmlParseTag((const char*)tag, run->tag);
    p->tag = run->tag;
    const int failed = HtmlHandleTag(run->ps, run->tag, p, run->frame);
    p->tag = nullptr;
    r.s[end] = '>';
    if (failed) return OUT_OF_MEMORY;
    int32_t next = end + 1;
#ifndef NIMBRO_REDUCED_BUILD
    if (p->inScript) {
        const int32_t after = runScript(r, i, end);
        if (after != NO_SCRIPT) return after;
    }
#endif
    if (p->skipToEndTag) {
        if (!wasSkipping) rememberSkipTag(p, tag, r.s + end);
        // The skipping tag is read again with the next piece until its
        // end tag is there (the last piece, too, ends here then).
        const int32_t after = skipEnd(r, next);
        if (after < 0) return i;
        p->skipToEndTag = 0;
        next = after;
    }
    if (p->inTextarea && next < r.n && r.s[next] == '\r') {
        next++;
        if (next < r.n && r.s[next] == '\n') next++;
    }
    return next;
}

// "<" at i: a tag, a comment or a text "<".
int32_t readAngle(Reader& r, int32_t i) {
    TokenizerRun* run = r.run;
    if (i + 1 == r.n) {
        if (!run->last) return i;
        return HtmlAddChar(run, '<') ? OUT_OF_MEMORY : i + 1;
    }
    const uint8_t next = r.s[i + 1];
    if (!isLetter(next) && next != '/' && next != '!')
        return HtmlAddChar(run, '<') ? OUT_OF_MEMORY : i + 1;
    if (next == '!') {
        // "<!", "<!-" at the end of the piece may yet open a comment.
        if (!run->last && (i + 2 == r.n || (i + 3 == r.n && r.s[i + 2] == '-'))) return i;
        if (i + 3 < r.n && r.s[i + 2] == '-' && r.s[i + 3] == '-') {
            for (int32_t k = i + 4; k + 2 < r.n; k++)
                if (r.s[k] == '-' && r.s[k + 1] == '-' && r.s[k + 2] == '>') return k + 3;
            if (!run->last) return i;
            // On the last piece an unclosed comment is read like a tag.
        }
    }
    const int32_t end = tagEnd(r, i + 1);
    if (end == QUOTE_PENDING) return i;
    if (end == NO_END) {
        if (!run->last) return i;
        return HtmlAddChar(run, '<') ? OUT_OF_MEMORY : i + 1;
    }
    return readTag(r, i, end);
}

// A blank (or what reads as one) at i.
int32_t readBlank(Reader& r, int32_t i) {
    ParserState* p = r.p;
    TokenizerRun* run = r.run;
    const bool free = !p->inPreformatted && !p->inTextarea;
    if (free && p->previous == ' ') return i + 1;
    // No blank stands between two Japanese characters.
    if (free && run->japanese && p->textLength == 0 && lastRunIsDoubleByte(run->frame)) {
        if (i + 1 == r.n) {
            if (!run->last) return i;
        } else if (HtmlIsLeadByte(r.s[i + 1])) {
            return i + 1;
        }
    }
    return HtmlAddChar(run, ' ') ? OUT_OF_MEMORY : i + 1;
}

int32_t readEntity(Reader& r, int32_t i) {
    TokenizerRun* run = r.run;
    if (!run->last && referenceMayGoOn(r, i)) return i;
    const char* cursor = (const char*)r.s + i + 1;
    const int c = HtmlDecodeEntityIn(&cursor, run->japanese);
    const int32_t next = (int32_t)((const uint8_t*)cursor - r.s);
    // A reference with no character here (value 0) adds nothing.
    if (c && HtmlAddChar(run, (uint8_t)c)) return OUT_OF_MEMORY;
    return next;
}

int32_t readByte(Reader& r, int32_t i) {
    ParserState* p = r.p;
    TokenizerRun* run = r.run;
    const uint8_t c = r.s[i];
    switch (c) {
        case '\t':
            if (!p->inPreformatted) return readBlank(r, i);
            {
                int k = 0;
                do {
                    if (HtmlAddChar(run, ' ')) return OUT_OF_MEMORY;
                } while (p->textLength % TOKENIZER_TAB && ++k < TOKENIZER_TAB);
            }
            return i + 1;
        case '\r':
            if (i + 1 == r.n && !run->last) return i;
            if (r.s[i + 1] == '\n') {
                if (p->inTextarea && HtmlAddChar(run, '\r')) return OUT_OF_MEMORY;
                return i + 1;
            }
            [[fallthrough]];
        case '\n': {
            int32_t next;
            if (p->inTextarea || p->inPreformatted)
                next = HtmlAddChar(run, '\n') ? OUT_OF_MEMORY : i + 1;
            else
                next = readBlank(r, i);
            // A line end the parse stops at is read again with the next
            // piece: it is counted then.
            if (next > i) p->lineNumber++;
            return next;
        }
        case ' ': return readBlank(r, i);
        case 26: return i + 1;
        case '&': return readEntity(r, i);
        case '<': return readAngle(r, i);
        default: break;
    }
    if (run->japanese && HtmlIsLeadByte(c)) {
        if (i + 1 == r.n) return run->last ? i + 1 : i;  // a last lone lead byte is dropped
        uint8_t lead = c, trail = r.s[i + 1];
        KanjiRemapRow13(&lead, &trail);
        return HtmlAddPair(run, lead, trail) ? OUT_OF_MEMORY : i + 2;
    }
    return HtmlAddChar(run, run->japanese ? c : HtmlTranslateByte(c)) ? OUT_OF_MEMORY : i + 1;
}

}  // namespace

bool HtmlQuoteOpensValue(const char* tagStart, const char* quote) {
    const char* p = quote - 1;
    while (p >= tagStart && isBlank((uint8_t)*p)) p--;
    return p >= tagStart && *p == '=';
}

int32_t HtmlReadMarkup(TokenizerRun* run) {
    Reader r{run, run->parser, (uint8_t*)run->text, run->length, -1, -1};
    for (int32_t k = r.n - 1; k >= 0 && (r.lastDouble < 0 || r.lastSingle < 0); k--) {
        if (r.s[k] == '"' && r.lastDouble < 0) r.lastDouble = k;
        if (r.s[k] == '\'' && r.lastSingle < 0) r.lastSingle = k;
    }
    int32_t i = 0;
    while (i < r.n) {
        const int32_t next = readByte(r, i);
        if (next < 0) return -1;
        if (next == i) break;  // the rest waits for the next piece
        i = next;
        if (run->stopped) return i;
    }
    ParserState* p = run->parser;
    if (run->last && p->textLength > 0 && !p->inTextarea && !p->inSelect &&
        !(p->inTitle && !p->titleTaken)) {
        // The last word goes out as a word does, with its blank.
        if (!p->inPreformatted && HtmlAddChar(run, ' ')) return -1;
        if (HtmlFlushText(run->frame, run->ps)) return -1;
    }
    return i;
}
