// The tag handler: what each start and end tag does to the parser's modes
// and stacks, and the elements and gaps it adds. Tags not named here are
// recognised and do nothing.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "doc_element.h"
#include "br_url.h"
#include "doc_load.h"
#include "doc_parser.h"
#include "doc_tag_internal.h"
#include "vu_heap.h"

// Applies one parsed tag to the document being built. HtmlHandleTag bundles its arguments into a
// TagContext and picks StartTag or EndTag by the record's endTag flag; these change the parser's
// flags and stacks and add elements through TagAdd, TagBreak and TagGaps. The order inside a case
// matters, since the builder is given the parser in its current state along with each element. A
// nonzero result means failure, and steps joined with | still run after an earlier one has failed.
// Links, forms and definition indents keep their open state in the parser, so a new start tag can
// close one left open.
int TagAdd(const TagContext& c, uint8_t kind) {
    return LayoutAddElement(c.ps, nullptr, kind, c.tag, c.frame, c.parser) ? 1 : 0;
}

// The gap travels in the parser rather than as an argument, so it must be stored before the
// element is added.
int TagBreak(const TagContext& c, int32_t gap) {
    c.parser->pendingGap = gap;
    return TagAdd(c, LEK_BREAK);
}

// The second break is added even when the first fails; either failure shows in the result.
int TagGaps(const TagContext& c, int32_t first, int32_t second) {
    const int failed = TagBreak(c, first);
    return TagBreak(c, second) | failed;
}

// Lets a start tag undo what an earlier one pushed: op sees endTag as 1 for this call only, and
// the old value is put back because the caller goes on using the record as a start tag.
void TagPop(TagRecord* tag, ParserState* parser, void (*op)(TagRecord*, ParserState*)) {
    const int32_t saved = tag->endTag;
    tag->endTag = 1;
    op(tag, parser);
    tag->endTag = saved;
}

namespace {

// Relies on the ids from TAG_H1 to TAG_H7 being consecutive.
bool IsHeading(int32_t id) { return id >= TAG_H1 && id <= TAG_H7; }
bool IsPreformatted(int32_t id) { return id == TAG_LISTING || id == TAG_PRE || id == TAG_XMP; }
bool IsList(int32_t id) {
    return id == TAG_DL || id == TAG_DIR || id == TAG_MENU || id == TAG_OL || id == TAG_UL;
}

// A pending definition indent ends its list level.
int CloseDefinition(const TagContext& c) {
    // Only DD raises this flag, together with a LEK_LIST_START. Clearing it here keeps a second
    // call from ending a level twice.
    if (!c.parser->definitionIndentOpen) return 0;
    c.parser->definitionIndentOpen = 0;
    return TagAdd(c, LEK_LIST_END);
}

// The content up to the matching end tag is skipped (the tokenizer
// remembers the tag that started the skip).
void SkipToEndTag(ParserState* p) { p->skipToEndTag = 1; }

// A "javascript:" link keeps its code in the link-script slot.
void TakeLinkScript(TagRecord* t) {
#ifndef NIMBRO_REDUCED_BUILD
    static const char kPrefix[] = "javascript:";
    // The prefix matches in any case, and sizeof less 1 leaves out its terminator:
    // "JavaScript:go()" puts "go()" in the slot. t->text keeps the whole link.
    if (!strncasecmp(t->text, kPrefix, sizeof kPrefix - 1))
        strcpy(t->scripts[TAG_SCRIPT_LINK], t->text + sizeof kPrefix - 1);
#else
    (void)t;
#endif
}

#ifndef NIMBRO_REDUCED_BUILD
// An HTTP answer whose status is not a success: its page is the server's
// error page, not what was asked for.
bool FailedAnswer(const ResponseRec* r) {
    const char* d = r->data;
    // Without a status line in front of a separate body there is nothing to judge, so the answer
    // counts as good.
    if (!d || !r->body || r->body == d || strncmp(d, "HTTP/", 5) != 0) return false;
    const char* code = strchr(d, ' ');
    // Only the first digit after the first space counts: "HTTP/1.0 204" passes, "HTTP/1.0 404"
    // fails, and so does a line without a space.
    return !code || code[1] != '2';
}

// The text of a script element's src; a fetch that fails leaves none (the
// element's own text still runs).
void FetchExternalScript(Frame* f, ParserState* p, const char* src) {
    // The previous text goes first, so a failed fetch can't leave an earlier script pending.
    VuFree(p->pendingScript);
    p->pendingScript = nullptr;
    ResponseRec* r = BrFetchSync(src, f);
    if (!r) return;
    const char* body = r->body ? r->body : r->data;
    if (body && !FailedAnswer(r)) {
        const size_t n = strlen(body);
        if ((p->pendingScript = (char*)VuAlloc((uint32_t)n + 1)) != nullptr)
            memcpy(p->pendingScript, body, n + 1);
    }
    // The script text was copied out above, so the answer is released whether or not it was used.
    BrFreePageBuffer(r);
}
#endif

// The record owns both strings, so they go before it. Call this only while no element uses the
// link.
void FreeLink(LinkRecord* link) {
    VuFree(link->href);
    VuFree(link->target);
    VuFree(link);
}

// One A tag can be an anchor, a link or both: a name adds the anchor element, and only a tag with
// an href goes on to open a link.
int StartLink(const TagContext& c) {
    ParserState* p = c.parser;
    TagRecord* t = c.tag;
    int failed = 0;
    if (t->name[0]) {
        failed |= TagAdd(c, LEK_ANCHOR);
        p->inLink = 0;
    }
    if (!t->hrefPresent) return failed;
    // Links don't nest. A link still open is ended here and its font popped before the new one
    // pushes its own.
    if (p->inLink) {
        p->inLink = 0;
        TagPop(t, p, HtmlPushFont);
    }
    TakeLinkScript(t);
    LinkRecord* link = HtmlNewLinkRecord(t->text, t->target);
    if (!link) return 1;
    p->link = link;
    p->inLink = 1;
    HtmlPushFont(t, p);
    // An empty run for the tag itself: it heads the link in the script
    // link list.
    char empty[1] = {0};
    if (LayoutAddElement(c.ps, empty, LEK_LINK_TEXT, t, c.frame, p)) {
        // A use count of 0 means no element took the record, so it is still ours to free, and the
        // parser must drop its pointer. With any other count the record stays.
        if (!link->useCount) {
            FreeLink(link);
            p->link = nullptr;
            p->inLink = 0;
        }
        return 1;
    }
    return failed;
}

int StartBreak(const TagContext& c) {
    if (c.tag->clear) {
        const int failed = TagAdd(c, LEK_CLEAR);
        return TagBreak(c, 0) | failed;
    }
    // Read before the new break is added, since that would become the last element. After text,
    // two BR tags in a row give gaps of 0 and then 10; an empty frame has no last element and
    // gives 0.
    const LayoutElement* last = c.frame->lastElement;
    // A break right after a break is an empty line.
    return TagBreak(c, last && LeKind(last) == LEK_BREAK ? 10 : 0);
}

// A definition indent left open is closed before the new list starts, so that the list levels stay
// paired.
int StartList(const TagContext& c) {
    ParserState* p = c.parser;
    int failed = CloseDefinition(c);
    failed |= TagBreak(c, 0);
    HtmlPushList(c.tag, p);
    // StartItem adds 1 before it makes an item, so start=5 is kept as 4 and the first item is 5. A
    // start of 0 reads the same as none.
    if (c.tag->id == TAG_OL && c.tag->start && p->listDepth < PARSER_STACK)
        p->itemNumber = c.tag->start - 1;
    failed |= TagAdd(c, LEK_LIST_START);
    failed |= TagBreak(c, 0);
    return failed;
}

int EndList(const TagContext& c) {
    int failed = TagBreak(c, 0);
    // The indent opened by a DD lies inside this list, so its level must end before the list's
    // own.
    failed |= CloseDefinition(c);
    HtmlPushList(c.tag, c.parser);
    failed |= TagAdd(c, LEK_LIST_END);
    failed |= TagBreak(c, 0);
    return failed;
}

int StartHeading(const TagContext& c) {
    ParserState* p = c.parser;
    TagRecord* t = c.tag;
    int failed = 0;
    if (IsPreformatted(t->id)) {
        failed |= TagAdd(c, LEK_NOBR_START);
        p->inPreformatted = 1;
    }
    // Inside a list the gap above is left out; EndHeading adds its gaps in either case.
    if (p->listDepth == 0) failed |= TagGaps(c, 0, 4);
    HtmlPushFont(t, p);
    if (p->headingAlignCount > 0) p->headingAlignCount--;
    if (t->align) {
        p->headingAlignCount++;
        HtmlPushAlign(t, p);
    }
    return failed;
}

int EndHeading(const TagContext& c) {
    ParserState* p = c.parser;
    int failed = 0;
    if (IsPreformatted(c.tag->id)) {
        p->inPreformatted = 0;
        failed |= TagAdd(c, LEK_NOBR_END);
    }
    p->inLink = 0;
    // Pops only while an alignment is counted, so the end of a heading without align leaves that
    // of an enclosing DIV in place.
    if (p->headingAlignCount > 0) {
        p->headingAlignCount--;
        HtmlPushAlign(c.tag, p);
    }
    HtmlPushFont(c.tag, p);
    failed |= TagGaps(c, 0, 4);
    return failed;
}

int StartForm(const TagContext& c) {
    ParserState* p = c.parser;
    int failed = 0;
    // Forms don't nest: a form still open gets its end element before the new one starts.
    if (p->inForm) {
        p->inForm = 0;
        c.frame->newRadioGroup = 1;
        failed |= TagAdd(c, LEK_FORM_END);
    }
    p->inForm = 1;
    c.frame->newRadioGroup = 1;
    failed |= TagBreak(c, 0);
    failed |= TagAdd(c, LEK_FORM_START);
    return failed;
}

int StartItem(const TagContext& c) {
    ParserState* p = c.parser;
    int failed = CloseDefinition(c);
    failed |= TagBreak(c, 0);
    // The limit keeps a long list from overflowing the signed counter.
    if (p->itemNumber < INT_MAX) p->itemNumber++;
    // An explicit value replaces the count before the item is made: value=7 numbers this item 7
    // and the next one 8, while a negative value gives 0.
    if (c.tag->valuePresent) {
        const long n = strtol(c.tag->value, nullptr, 10);
        p->itemNumber = n < 0 ? 0 : (int32_t)n;
    }
    failed |= TagAdd(c, LEK_LIST_ITEM);
    return failed;
}

// Whether the element just asked for was made as a control.
bool Made(const TagContext& c) {
    // TagAdd also returns 0 when the builder's rules made nothing, so success alone doesn't prove
    // that a control exists.
    const LayoutElement* last = c.frame->lastElement;
    return last && LeKind(last) != LEK_NONE;
}

int StartTag(const TagContext& c) {
    ParserState* p = c.parser;
    TagRecord* t = c.tag;
    const int32_t id = t->id;
    if (IsHeading(id) || IsPreformatted(id)) return StartHeading(c);
    if (IsList(id)) return StartList(c);
    switch (id) {
        case TAG_A: return StartLink(c);
        case TAG_BASE: return TagBase(c);
        case TAG_BODY: return TagBody(c);
        case TAG_BR: return StartBreak(c);
        case TAG_CENTER:
        case TAG_DIV: {
            // The break comes before the push, so the line above ends while the old alignment is
            // still on top.
            const int failed = TagBreak(c, 0);
            HtmlPushAlign(t, p);
            return failed;
        }
        case TAG_DD: {
            int failed = 0;
            // A second DD without a DT between them ends the level of the first before it opens
            // its own.
            if (p->definitionIndentOpen) failed |= TagAdd(c, LEK_LIST_END);
            failed |= TagAdd(c, LEK_LIST_START);
            failed |= TagBreak(c, 0);
            p->definitionIndentOpen = 1;
            return failed;
        }
        case TAG_DT: {
            const int failed = CloseDefinition(c);
            return TagBreak(c, 0) | failed;
        }
        case TAG_FONT:
        case TAG_B:
        case TAG_STRONG:
        case TAG_CODE:
        case TAG_KBD:
        case TAG_SAMP:
        case TAG_TT:
        case TAG_VAR: HtmlPushFont(t, p); return 0;
        case TAG_FORM: return StartForm(c);
        case TAG_FRAME: return TagFrame(c);
        case TAG_HR: {
            int failed = TagGaps(c, 0, 4);
            failed |= TagAdd(c, LEK_RULE);
            return TagGaps(c, 0, 4) | failed;
        }
        case TAG_IMG:
        case TAG_IMAGE: return TagAdd(c, LEK_IMAGE);
        case TAG_INPUT: return TagAdd(c, LEK_CONTROL);
        case TAG_LI: return StartItem(c);
        case TAG_OPTION: return TagAdd(c, LEK_OPTION);
        case TAG_P: {
            const int failed = TagGaps(c, 0, 8);
            HtmlPushAlign(t, p);
            // Remembered so that the end tag takes off one alignment at most; a stray end tag then
            // leaves an enclosing one alone.
            p->paragraphAlignPushed = 1;
            return failed;
        }
        case TAG_SELECT: {
            const int failed = TagAdd(c, LEK_SELECT_START);
            // The mode is entered only when the control was made; otherwise the parser would take
            // options for a control that isn't there.
            if (!failed && Made(c)) p->inSelect = 1;
            return failed;
        }
        case TAG_TABLE: return TagStartTable(c);
        case TAG_TD:
        case TAG_TH: return TagStartCell(c);
        case TAG_TEXTAREA: {
            const int failed = TagAdd(c, LEK_TEXTAREA_START);
            if (!failed && Made(c)) p->inTextarea = 1;
            return failed;
        }
        case TAG_TITLE: p->inTitle = 1; return 0;
        case TAG_TR: return TagStartRow(c);
        case TAG_BLOCKQUOTE: {
            const int failed = TagAdd(c, LEK_QUOTE_START);
            return TagGaps(c, 0, 8) | failed;
        }
        case TAG_SCRIPT:
            if (BR_REDUCED) {
                SkipToEndTag(p);
                return 0;
            }
            p->inScript = 1;
#ifndef NIMBRO_REDUCED_BUILD
            // A script without a language attribute still has the 0 set by HtmlParseTag and counts
            // as ours.
            if (!t->language) t->language = SCRIPT_LANGUAGE_OURS;
            // With scripting on, an external script of our language is
            // fetched here and becomes the pending script text.
            if (t->language == SCRIPT_LANGUAGE_OURS && t->text[0] && HtmlScriptingOn())
                FetchExternalScript(c.frame, p, t->text);
#endif
            return 0;
        case TAG_FRAMESET: return TagStartFrameset(c);
        case TAG_NOFRAMES:
        case TAG_STYLE:
        case TAG_ANIMATE: SkipToEndTag(p); return 0;
        case TAG_NOSCRIPT:
            // The content is an alternative for when scripts don't run, so it is skipped only with
            // scripting on.
            if (!BR_REDUCED && HtmlScriptingOn()) SkipToEndTag(p);
            return 0;
        case TAG_BLINK: p->blink = 1; return 0;
        case TAG_MAP: return TagAdd(c, LEK_MAP);
        case TAG_AREA:
            // An area needs an open map; the end tag of the map sets this pointer back to null.
            if (!p->map) return 0;
            TakeLinkScript(t);
            return TagAdd(c, LEK_AREA);
        case TAG_META: return TagMeta(c);
        case TAG_NOBR: return TagAdd(c, LEK_NOBR_START);
        case TAG_APPLET: return BR_REDUCED ? 0 : TagApplet(c);
        case TAG_PARAM: return BR_REDUCED ? 0 : TagParam(c);
        default: return 0;
    }
}

int EndTag(const TagContext& c) {
    ParserState* p = c.parser;
    TagRecord* t = c.tag;
    const int32_t id = t->id;
    if (IsHeading(id) || IsPreformatted(id)) return EndHeading(c);
    if (IsList(id)) return EndList(c);
    switch (id) {
        case TAG_A:
            p->inLink = 0;
            HtmlPushFont(t, p);
            return 0;
        case TAG_B:
        case TAG_CODE:
        case TAG_FONT:
        case TAG_KBD:
        case TAG_SAMP:
        case TAG_STRONG:
        case TAG_TT:
        case TAG_VAR: HtmlPushFont(t, p); return 0;
        case TAG_CENTER:
        case TAG_DIV: {
            const int failed = TagBreak(c, 0);
            HtmlPushAlign(t, p);
            return failed;
        }
        case TAG_FORM: {
            p->inForm = 0;
            c.frame->newRadioGroup = 1;
            const int failed = TagAdd(c, LEK_FORM_END);
            return TagBreak(c, 0) | failed;
        }
        case TAG_P: {
            const int failed = TagBreak(c, 0);
            if (p->paragraphAlignPushed) {
                p->paragraphAlignPushed = 0;
                // Lowers the depth directly instead of calling HtmlPushAlign, and never below 0.
                if (p->alignDepth > 0) p->alignDepth--;
            }
            return failed;
        }
        case TAG_SELECT: p->inSelect = 0; return TagAdd(c, LEK_SELECT_END);
        case TAG_TABLE: return TagEndTable(c);
        case TAG_TD:
        case TAG_TH: return TagEndCell(c);
        case TAG_TITLE:
            p->inTitle = 0;
            p->titleTaken = 1;
            return 0;
        case TAG_TR: return TagEndRow(c);
        case TAG_BLOCKQUOTE: {
            const int failed = TagAdd(c, LEK_QUOTE_END);
            return TagGaps(c, 0, 4) | failed;
        }
        case TAG_SCRIPT:
            if (BR_REDUCED) return 0;
            p->inScript = 0;
#ifndef NIMBRO_REDUCED_BUILD
            t->language = 0;
#endif
            return 0;
        case TAG_FRAMESET: TagEndFrameset(c); return 0;
        case TAG_BLINK: p->blink = 0; return 0;
        case TAG_MAP:
            // The areas must be chained while the parser still holds the map.
            HtmlChainMapAreas(p->map, c.frame);
            p->map = nullptr;
            return 0;
        case TAG_NOBR: return TagAdd(c, LEK_NOBR_END);
        case TAG_APPLET: return BR_REDUCED ? 0 : TagEndApplet(c);
        default: return 0;
    }
}

}  // namespace

int HtmlHandleTag(PresSpace* ps, TagRecord* tag, ParserState* parser, Frame* frame) {
    // An unknown tag or a missing argument changes nothing and counts as success. ps isn't checked
    // here.
    if (!tag || !parser || !frame || tag->id == TAG_UNKNOWN) return 0;
    const TagContext c = {ps, tag, parser, frame};
    return tag->endTag ? EndTag(c) : StartTag(c);
}
