// Reading one tag's text into the frame's tag record: the tag name, then
// the words of its attributes with their values, each value read by the
// kind its attribute asks for.
#include <ctype.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "br_msg.h"
#include "doc_parser.h"

namespace {

// Turns the text of one tag into a TagRecord. HtmlParseTag resets the record, looks up the tag
// name and cuts the rest into words, which it passes to HtmlSetAttribute in turn. A word is taken
// as a name or a value depending on pendingAttribute in the record: SetName stores the attribute
// that waits for a value, and the next word goes to SetValue, which reads it as that attribute
// asks. For width=50% the word "width" becomes pending and "50%" then fills widthPercent. Names
// and keywords are found through the tables of NameId rows.
struct NameId {
    const char* name;
    int32_t id;
};

// Only the tag's text is lowered when names are compared, so these must be in lower case. The
// whole name has to match, so "b" and "base" may stand in any order.
const NameId kTags[] = {
    {"a", TAG_A},
    {"abbrev", TAG_ABBREV},
    {"abstract", TAG_ABSTRACT},
    {"acronym", TAG_ACRONYM},
    {"added", TAG_ADDED},
    {"address", TAG_ADDRESS},
    {"animate", TAG_ANIMATE},
    {"arg", TAG_ARG},
    {"b", TAG_B},
    {"base", TAG_BASE},
    {"basefont", TAG_BASEFONT},
    {"body", TAG_BODY},
    {"box", TAG_BOX},
    {"br", TAG_BR},
    {"byline", TAG_BYLINE},
    {"caption", TAG_CAPTION},
    {"center", TAG_CENTER},
    {"changed", TAG_CHANGED},
    {"cite", TAG_CITE},
    {"cmd", TAG_CMD},
    {"code", TAG_CODE},
    {"comment", TAG_COMMENT},
    {"dd", TAG_DD},
    {"dfn", TAG_DFN},
    {"dir", TAG_DIR},
    {"dl", TAG_DL},
    {"dlc", TAG_DLC},
    {"dt", TAG_DT},
    {"en", TAG_EN},
    {"fig", TAG_FIG},
    {"font", TAG_FONT},
    {"footnote", TAG_FOOTNOTE},
    {"form", TAG_FORM},
    {"frame", TAG_FRAME},
    {"h1", TAG_H1},
    {"h2", TAG_H2},
    {"h3", TAG_H3},
    {"h4", TAG_H4},
    {"h5", TAG_H5},
    {"h6", TAG_H6},
    {"h7", TAG_H7},
    {"head", TAG_HEAD},
    {"hr", TAG_HR},
    {"html", TAG_HTML},
    {"htmlplus", TAG_HTMLPLUS},
    {"i", TAG_I},
    {"image", TAG_IMAGE},
    {"img", TAG_IMG},
    {"input", TAG_INPUT},
    {"isindex", TAG_ISINDEX},
    {"kbd", TAG_KBD},
    {"l", TAG_L},
    {"li", TAG_LI},
    {"link", TAG_LINK},
    {"listing", TAG_LISTING},
    {"lit", TAG_LIT},
    {"margin", TAG_MARGIN},
    {"math", TAG_MATH},
    {"menu", TAG_MENU},
    {"mh", TAG_MH},
    {"nextid", TAG_NEXTID},
    {"note", TAG_NOTE},
    {"ol", TAG_OL},
    {"option", TAG_OPTION},
    {"over", TAG_OVER},
    {"p", TAG_P},
    {"person", TAG_PERSON},
    {"plaintext", TAG_PLAINTEXT},
    {"pre", TAG_PRE},
    {"q", TAG_Q},
    {"quote", TAG_QUOTE},
    {"render", TAG_RENDER},
    {"removed", TAG_REMOVED},
    {"s", TAG_S},
    {"samp", TAG_SAMP},
    {"select", TAG_SELECT},
    {"strong", TAG_STRONG},
    {"sub", TAG_SUB},
    {"sup", TAG_SUP},
    {"tab", TAG_TAB},
    {"table", TAG_TABLE},
    {"td", TAG_TD},
    {"textarea", TAG_TEXTAREA},
    {"th", TAG_TH},
    {"title", TAG_TITLE},
    {"tr", TAG_TR},
    {"tt", TAG_TT},
    {"u", TAG_U},
    {"ul", TAG_UL},
    {"var", TAG_VAR},
    {"xmp", TAG_XMP},
    {"left", TAG_LEFT},
    {"right", TAG_RIGHT},
    {"blockquote", TAG_BLOCKQUOTE},
    {"!--", TAG_COMMENT_OPEN},
    {"script", TAG_SCRIPT},
    {"frameset", TAG_FRAMESET},
    {"noframe", TAG_NOFRAMES},
    {"noframes", TAG_NOFRAMES},
    {"blink", TAG_BLINK},
    {"div", TAG_DIV},
    {"map", TAG_MAP},
    {"area", TAG_AREA},
    {"meta", TAG_META},
    {"style", TAG_STYLE},
    {"nobr", TAG_NOBR},
    {"noscript", TAG_NOSCRIPT},
    {"applet", TAG_APPLET},
    {"param", TAG_PARAM},
};
// The count is fixed on purpose: adding or removing a row means changing this number too.
static_assert(sizeof kTags / sizeof kTags[0] == 109, "108 tags, noframe twice");

// Names as they may appear in any tag: the lookup doesn't ask which tag it is in, and the handler
// of the tag uses what it needs. The script attributes are known only outside the reduced build.
const NameId kAttributes[] = {
    {"href", ATTR_HREF},
    {"name", ATTR_NAME},
    {"size", ATTR_SIZE},
    {"width", ATTR_WIDTH},
    {"height", ATTR_HEIGHT},
    {"align", ATTR_ALIGN},
    {"valign", ATTR_VALIGN},
    {"border", ATTR_BORDER},
    {"type", ATTR_TYPE},
    {"src", ATTR_SRC},
    {"alt", ATTR_ALT},
    {"action", ATTR_ACTION},
    {"method", ATTR_METHOD},
    {"maxlength", ATTR_MAXLENGTH},
    {"value", ATTR_VALUE},
    {"checked", ATTR_CHECKED},
    {"selected", ATTR_SELECTED},
    {"multiple", ATTR_MULTIPLE},
    {"ismap", ATTR_ISMAP},
    {"password", ATTR_PASSWORD},
    {"background", ATTR_BACKGROUND},
    {"bgcolor", ATTR_BGCOLOR},
    {"text", ATTR_TEXT},
    {"link", ATTR_LINK},
    {"vlink", ATTR_VLINK},
    {"alink", ATTR_ALINK},
    {"rows", ATTR_ROWS},
    {"cols", ATTR_COLS},
    {"wrap", ATTR_WRAP},
    {"clear", ATTR_CLEAR},
    {"colspan", ATTR_COLSPAN},
    {"rowspan", ATTR_ROWSPAN},
    {"cellspacing", ATTR_CELLSPACING},
    {"cellpadding", ATTR_CELLPADDING},
    {"scrolling", ATTR_SCROLLING},
    {"target", ATTR_TARGET},
    {"marginheight", ATTR_MARGINHEIGHT},
    {"marginwidth", ATTR_MARGINWIDTH},
    {"noresize", ATTR_NORESIZE},
    {"resize", ATTR_RESIZE},
    {"color", ATTR_COLOR},
    {"usemap", ATTR_USEMAP},
    {"shape", ATTR_SHAPE},
    {"coords", ATTR_COORDS},
    {"http-equiv", ATTR_HTTP_EQUIV},
    {"content", ATTR_CONTENT},
    {"hspace", ATTR_HSPACE},
    {"vspace", ATTR_VSPACE},
    {"frameborder", ATTR_FRAMEBORDER},
    {"nowrap", ATTR_NOWRAP},
    {"start", ATTR_START},
    {"code", ATTR_CODE},
#ifndef NIMBRO_REDUCED_BUILD
    {"language", ATTR_LANGUAGE},
    {"onabort", ATTR_ONABORT},
    {"onblur", ATTR_ONBLUR},
    {"onchange", ATTR_ONCHANGE},
    {"onclick", ATTR_ONCLICK},
    {"onerror", ATTR_ONERROR},
    {"onfocus", ATTR_ONFOCUS},
    {"onload", ATTR_ONLOAD},
    {"onmouseout", ATTR_ONMOUSEOUT},
    {"onmouseover", ATTR_ONMOUSEOVER},
    {"onreset", ATTR_ONRESET},
    {"onselect", ATTR_ONSELECT},
    {"onsubmit", ATTR_ONSUBMIT},
    {"onunload", ATTR_ONUNLOAD},
#endif
};

// The values 16, 32 and 48 use bits above the low four, and the others, 1 to 6, fit inside them,
// so one of each group can share a byte.
const NameId kAlignValues[] = {
    {"right", 1},   {"left", 2},      {"center", 3},     {"top", 16},     {"bottom", 32},
    {"middle", 48}, {"bleedleft", 4}, {"bleedright", 5}, {"baseline", 6},
};

// Serves both the type and the method attribute, which keep their results in separate fields.
const NameId kTypeValues[] = {
    {"text", INPUT_TEXT},     {"password", INPUT_PASSWORD}, {"checkbox", INPUT_CHECKBOX},
    {"radio", INPUT_RADIO},   {"image", INPUT_IMAGE},       {"hidden", INPUT_HIDDEN},
    {"submit", INPUT_SUBMIT}, {"reset", INPUT_RESET},       {"get", METHOD_GET},
    {"post", METHOD_POST},    {"button", INPUT_BUTTON},
};

const NameId kShapeValues[] = {
    {"default", SHAPE_DEFAULT}, {"circle", SHAPE_CIRCLE},   {"circ", SHAPE_CIRCLE},
    {"rect", SHAPE_RECT},       {"polygon", SHAPE_POLYGON}, {"poly", SHAPE_POLYGON},
};

#ifndef NIMBRO_REDUCED_BUILD
// The whole word must match, so "javascript1.2" isn't ours and becomes SCRIPT_LANGUAGE_OTHER.
const NameId kLanguageValues[] = {
    {"javascript", SCRIPT_LANGUAGE_OURS},
    {"javascript1.1", SCRIPT_LANGUAGE_OURS},
};

// The script-text slot of each event-handler attribute.
int32_t ScriptSlot(int32_t attribute) {
    // SetValue uses the result as an array index without testing for -1, so each attribute that
    // IsEventHandler accepts needs a case here.
    switch (attribute) {
        case ATTR_ONABORT: return TAG_SCRIPT_ONABORT;
        case ATTR_ONBLUR: return TAG_SCRIPT_ONBLUR;
        case ATTR_ONCHANGE: return TAG_SCRIPT_ONCHANGE;
        case ATTR_ONCLICK: return TAG_SCRIPT_ONCLICK;
        case ATTR_ONERROR: return TAG_SCRIPT_ONERROR;
        case ATTR_ONFOCUS: return TAG_SCRIPT_ONFOCUS;
        case ATTR_ONLOAD: return TAG_SCRIPT_ONLOAD;
        case ATTR_ONMOUSEOUT: return TAG_SCRIPT_ONMOUSEOUT;
        case ATTR_ONMOUSEOVER: return TAG_SCRIPT_ONMOUSEOVER;
        case ATTR_ONRESET: return TAG_SCRIPT_ONRESET;
        case ATTR_ONSELECT: return TAG_SCRIPT_ONSELECT;
        case ATTR_ONSUBMIT: return TAG_SCRIPT_ONSUBMIT;
        case ATTR_ONUNLOAD: return TAG_SCRIPT_ONUNLOAD;
        default: return -1;
    }
}
#endif

bool IsEventHandler(int32_t attribute) {
    // A range test: the handler ids must stay one unbroken run from ATTR_ONABORT to ATTR_ONUNLOAD,
    // with nothing else between them.
    return !BR_REDUCED && attribute >= ATTR_ONABORT && attribute <= ATTR_ONUNLOAD;
}

// Compares text in lower case with a table name.
bool SameName(const char* text, const char* name) {
    // A text that ends early stops the loop, as its terminator differs from the name's next
    // character. The cast matters because tolower is undefined for negative char values.
    for (; *name; name++, text++)
        if (tolower((uint8_t)*text) != *name) return false;
    // The text must end where the name does, or "bold" would match "b".
    return *text == 0;
}

// A plain search from the top. absent is what an unknown word gives; passing a field's present
// value makes such a word change nothing.
template <size_t N>
int32_t Find(const NameId (&table)[N], const char* text, int32_t absent) {
    for (const NameId& row : table)
        if (SameName(text, row.name)) return row.id;
    return absent;
}

// The slot must hold TAG_SLOT bytes. Longer text is cut to one less, so the result is always
// terminated.
void Copy(char* slot, const char* text) {
    size_t n = strlen(text);
    if (n > TAG_SLOT - 1) n = TAG_SLOT - 1;
    memcpy(slot, text, n);
    slot[n] = 0;
}

// The leading number of a value, held within 32 bits.
int32_t Number(const char* text) {
    // Reading stops at the first character that is no digit: "12px" gives 12 and "abc" gives 0.
    // The wider type lets an oversized number be clamped instead of wrapping.
    const long long n = strtoll(text, nullptr, 10);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : (int32_t)n;
}

int32_t NotNegative(int32_t n) { return n < 0 ? 0 : n; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A colour by name, else as RRGGBB: the last six characters of the
// leading run of hex digits, "#", blanks, CR and LF, when that run holds at
// least six (a character that is no hex digit counts as 0). A shorter run
// gives no colour.
int32_t Colour(const char* text) {
    // Names are tried first, so a name made up of hex letters isn't misread as digits.
    const int32_t named = HtmlColourByName(text);
    if (named >= 0) return named;
    size_t run = 0;
    while (isxdigit((uint8_t)text[run]) || text[run] == '#' || IsBlank(text[run])) run++;
    if (run < 6) return -1;
    int32_t rgb = 0;
    // For "#FF8000" the run is 7 long, so reading starts at index 1 and gives 0xFF8000. Six digits
    // never exceed 0xFFFFFF, which keeps -1 free to mean no colour.
    for (size_t i = run - 6; i < run; i++) rgb = rgb << 4 | BrHexDigitValue((uint8_t)text[i]);
    return rgb;
}

// width and height: a percentage with a trailing "%" (held to 0-100),
// else pixels (not negative).
bool IsPercent(const char* text) {
    const size_t n = strlen(text);
    // The length test comes first, since an empty value has no last character to look at.
    return n && text[n - 1] == '%';
}

int32_t Percent(const char* text) {
    // Number stops at the "%", so "50%" gives 50, and "150%" is then held to 100.
    const int32_t v = Number(text);
    return v < 0 ? 0 : v > 100 ? 100 : v;
}

// One value for the attribute that announced it.
void SetValue(TagRecord* t, int32_t attribute, const char* v) {
    // Several attributes share a slot, and the last one in a tag wins. This is why TagMeta finds
    // http-equiv in text and content in value.
    switch (attribute) {
        case ATTR_HREF:
            // Set even for an empty value: StartLink goes by this flag, not by the text.
            t->hrefPresent = 1;
            Copy(t->text, v);
            break;
        case ATTR_SRC:
        case ATTR_ACTION:
        case ATTR_BACKGROUND:
        case ATTR_HTTP_EQUIV: Copy(t->text, v); break;
        case ATTR_NAME: Copy(t->name, v); break;
        case ATTR_ALT:
        case ATTR_VALUE:
        case ATTR_CONTENT:
            Copy(t->value, v);
            // Tells an empty value from an absent one, as the text alone can't.
            t->valuePresent = 1;
            break;
        case ATTR_USEMAP:
        case ATTR_COORDS: Copy(t->map, v); break;
        case ATTR_TARGET: Copy(t->target, v); break;
        case ATTR_SIZE: {
            const char* p = v;
            while (IsBlank(*p)) p++;
            // Blanks were skipped so that the sign test below sees the first real character.
            const int32_t n = Number(p);
            // A signed size counts from 4: "+2" gives 6, "-1" gives 3 and "-9" is held at 0, while
            // a plain "3" stays 3. The comparison with INT_MAX - 4 keeps the sum from overflowing.
            if (*p == '+' || *p == '-')
                t->size = n > INT_MAX - 4 ? INT_MAX : NotNegative(4 + n);
            else
                t->size = NotNegative(n);
            break;
        }
        case ATTR_WIDTH:
            if (IsPercent(v))
                t->widthPercent = Percent(v);
            else
                t->width = NotNegative(Number(v));
            break;
        case ATTR_HEIGHT:
            if (IsPercent(v))
                t->heightPercent = Percent(v);
            else
                t->height = NotNegative(Number(v));
            break;
        case ATTR_ALIGN:
            // A repeated align is merged with the one before, while valign below simply replaces
            // it. An unknown word counts as 0.
            t->align = BrMergeStyle(t->align, (uint8_t)Find(kAlignValues, v, 0));
            break;
        case ATTR_VALIGN: t->valign = (uint8_t)Find(kAlignValues, v, 0); break;
        case ATTR_BORDER: t->border = *v ? Number(v) : 1; break;
        case ATTR_MAXLENGTH: t->maxLength = Number(v); break;
        case ATTR_COLSPAN: t->colspan = Number(v); break;
        case ATTR_ROWSPAN: t->rowspan = Number(v); break;
        case ATTR_CELLSPACING: t->cellspacing = NotNegative(Number(v)); break;
        case ATTR_CELLPADDING: t->cellpadding = NotNegative(Number(v)); break;
        case ATTR_HSPACE: t->hspace = NotNegative(Number(v)); break;
        case ATTR_VSPACE: t->vspace = NotNegative(Number(v)); break;
        case ATTR_START: t->start = NotNegative(Number(v)); break;
        case ATTR_TYPE: t->inputType = Find(kTypeValues, v, t->inputType); break;
        case ATTR_METHOD: t->method = Find(kTypeValues, v, t->method); break;
        case ATTR_BGCOLOR: t->bgcolor = Colour(v); break;
        case ATTR_TEXT: t->textColour = Colour(v); break;
        case ATTR_LINK: t->linkColour = Colour(v); break;
        case ATTR_VLINK: t->vlink = Colour(v); break;
        case ATTR_COLOR: t->color = Colour(v); break;
        case ATTR_ROWS:
            // The text is kept beside the number because a frameset gives a list here: "20%,*"
            // would be just 20 as a number.
            Copy(t->rowsText, v);
            t->rows = NotNegative(Number(v));
            break;
        case ATTR_COLS:
            Copy(t->colsText, v);
            t->cols = NotNegative(Number(v));
            break;
        // Any other word, or none, gives 1. The result is never 0, which StartBreak reads as no
        // clear at all.
        case ATTR_CLEAR: t->clear = SameName(v, "right") ? 2 : SameName(v, "left") ? 3 : 1; break;
        case ATTR_SCROLLING:
            if (SameName(v, "yes"))
                t->scrolling = 1;
            else if (SameName(v, "no"))
                t->scrolling = 2;
            break;
        // A margin given alone makes the other one 0.
        case ATTR_MARGINHEIGHT:
            // With marginheight=5 alone the width becomes 0. With neither given both stay -1,
            // which MarginOf turns into 10.
            t->marginHeight = NotNegative(Number(v));
            if (t->marginWidth == -1) t->marginWidth = 0;
            break;
        case ATTR_MARGINWIDTH:
            t->marginWidth = NotNegative(Number(v));
            if (t->marginHeight == -1) t->marginHeight = 0;
            break;
        case ATTR_SHAPE: t->shape = (uint8_t)Find(kShapeValues, v, t->shape); break;
        // An empty value means on. "no" isn't a number and so gives 0, which TagStartFrameset
        // reads as no border.
        case ATTR_FRAMEBORDER: t->frameborder = !*v || SameName(v, "yes") ? 1 : Number(v); break;
#ifndef NIMBRO_REDUCED_BUILD
        case ATTR_LANGUAGE: t->language = Find(kLanguageValues, v, SCRIPT_LANGUAGE_OTHER); break;
        // Unlike the keywords, this comparison is case sensitive.
        case ATTR_CODE: t->viewerCode = !strcmp(v, "jdkcheck.class"); break;
        default:
            // The range test must come first, as it keeps the index from being -1.
            if (IsEventHandler(attribute)) Copy(t->scripts[ScriptSlot(attribute)], v);
            break;
#else
        default: break;
#endif
    }
}

// A name: the attribute it announces, with what the name alone sets.
void SetName(TagRecord* t, const char* word) {
    const int32_t id = Find(kAttributes, word, ATTR_NONE);
    switch (id) {
        case ATTR_CHECKED:
        case ATTR_SELECTED:
        case ATTR_MULTIPLE:
        case ATTR_ISMAP:
        case ATTR_PASSWORD:
        // Returning before pendingAttribute is set makes the next word a name: in "selected
        // value=x", "value" isn't swallowed as the value of selected. All six share one flag.
        case ATTR_NOWRAP: t->flag = 1; return;  // no value follows
        // The name alone already counts, for a tag that ends right after it; a value that follows
        // replaces this, so border=0 ends as 0.
        case ATTR_BORDER: t->border = 1; break;
        case ATTR_CLEAR: t->clear = 1; break;
        case ATTR_NORESIZE: t->resize = 2; break;
        case ATTR_RESIZE: t->resize = 1; break;
        default: break;
    }
    t->pendingAttribute = id;
}

}  // namespace

void HtmlSetAttribute(TagRecord* tag, char* word) {
    // References are decoded in place before the value is cut to its slot, so the limit applies to
    // the decoded text.
    HtmlDecodeAttribute(word);
    if (tag->pendingAttribute) {
        const int32_t attribute = tag->pendingAttribute;
        // Cleared before the value is stored, so the word after this one is read as a name again.
        tag->pendingAttribute = 0;
        SetValue(tag, attribute, word);
    } else {
        SetName(tag, word);
    }
    // The caller's buffer is emptied, so the word is used up by this call.
    word[0] = 0;
}

void HtmlParseTag(const char* text, TagRecord* tag) {
    memset(tag, 0, sizeof *tag);
    // These fields start at -1 because 0 is a real value for them: black, no margin or no border.
    // For the fields left at zero by memset, 0 serves as not given.
    tag->color = tag->textColour = tag->bgcolor = tag->linkColour = -1;
    tag->cellspacing = tag->cellpadding = 2;
    tag->marginHeight = tag->marginWidth = tag->frameborder = -1;
    const char* p = text;
    // The text starts at the tag name or at this slash, without the opening bracket.
    if (*p == '/') {
        tag->endTag = 1;
        p++;
    }
    // The name, at most as long as the longest in the table.
    char name[16];
    size_t n = 0;
    bool tooLong = false;
    for (; *p && !IsBlank(*p); p++) {
        // Characters beyond the buffer are passed over rather than stored, so the attributes still
        // start at the right place.
        if (n < sizeof name - 1)
            name[n++] = (char)tolower((uint8_t)*p);
        else
            tooLong = true;
    }
    name[n] = 0;
    // A cut name isn't looked up, as its beginning alone could match a different tag.
    tag->id = tooLong ? TAG_UNKNOWN : Find(kTags, name, TAG_UNKNOWN);

    // The attribute words. A value longer than a slot is cut when it is
    // kept, so the word may be cut too (with room for its references).
    char word[4 * TAG_SLOT];
    size_t length = 0;
    char quote = 0;       // the quote of a quoted value being read
    char inner = 0;       // the quote opened in the middle of the word
    bool equals = false;  // "=" announced a value for the pending name
    auto add = [&](char c) {
        // Surplus characters are dropped, and the last byte stays free for the terminator that
        // hand writes.
        if (length < sizeof word - 1) word[length++] = c;
    };
    auto hand = [&]() {
        // Ends the word and passes it on, then clears the state for the next. equals is reset too,
        // so a caller that has just seen "=" must set it after this call.
        word[length] = 0;
        HtmlSetAttribute(tag, word);
        length = 0;
        equals = false;
    };
    // A new word while a name waits without "=": the name takes no value.
    auto begin = [&]() {
        // In "border width=5" border is still pending when the "w" arrives. The empty word settles
        // it as 1, and "width" is then read as a name instead of as border's value.
        if (tag->pendingAttribute && !equals) {
            word[0] = 0;
            HtmlSetAttribute(tag, word);
        }
    };
    for (; *p; p++) {
        const char c = *p;
        // Inside quotes, blanks and "=" are ordinary text. Line breaks are dropped except for
        // event handlers, where they can separate statements of a script.
        if (quote || inner) {
            const char q = quote ? quote : inner;
            if (c == q) {
                // A quote around the whole value is left out and ends the word, even an empty one.
                // An inner quote belongs to the value, so it is kept and the word goes on.
                if (quote) {
                    quote = 0;
                    hand();
                } else {
                    inner = 0;
                    add(c);
                }
            } else if ((c == '\r' || c == '\n') && !IsEventHandler(tag->pendingAttribute)) {
                // dropped inside quotes
            } else {
                add(c);
            }
            continue;
        }
        if (IsBlank(c)) {
            // Runs of blanks hand over nothing, which also allows blanks around the "=".
            if (length) hand();
            continue;
        }
        // Once a value is expected, a further "=" is part of it: an unquoted href=a?b=c gives
        // "a?b=c". Otherwise the sign ends the name before it.
        if (c == '=' && !(tag->pendingAttribute && equals)) {
            if (length) hand();
            equals = true;
            continue;
        }
        if (c == '"' || c == '\'') {
            // Only a quote at the start of a word encloses the value. In onclick=go('a b') it
            // comes after "go(", so the quotes and the blank between them all stay in the script.
            if (!length) {
                begin();
                quote = c;
            } else {
                inner = c;
                add(c);
            }
            continue;
        }
        // Must run before the first character is added, since settling a waiting name empties the
        // word buffer.
        if (!length) begin();
        add(c);
    }
    // Hands over a last word with no blank after it, and a quoted value whose closing quote never
    // came, even when empty. A name that ends the tag stays pending with what SetName gave it.
    if (length || quote) hand();
}
