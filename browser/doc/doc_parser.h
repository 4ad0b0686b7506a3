// The HTML parser's per-frame state, one parsed tag with its attributes,
// and the tokenizer's and tag handler's calls.
#pragma once
#include <stdint.h>

#include "br_build.h"
#include "doc_element.h"
#include "doc_frame.h"
#include "vu_types.h"

enum : int32_t {
    PARSER_STACK = 128,
    PARSER_TEXT_BUFFER = 30000,
    PARSER_OPTION_BUFFER = 1024,
    PARSER_WORD_LIMIT = 499,  // a text run is cut at this many bytes
    TAG_SLOT = 1024,          // a text slot keeps at most 1023 characters
};

// Tag ids (0: unknown, ignored).
enum : int32_t {
    TAG_UNKNOWN = 0,
    TAG_A = 1,
    TAG_ABBREV,
    TAG_ABSTRACT,
    TAG_ACRONYM,
    TAG_ADDED,
    TAG_ADDRESS,
    TAG_ANIMATE,
    TAG_ARG,
    TAG_B,
    TAG_BASE,
    TAG_BASEFONT,
    TAG_BODY,
    TAG_BOX,
    TAG_BR,
    TAG_BYLINE,
    TAG_CAPTION,
    TAG_CENTER,
    TAG_CHANGED,
    TAG_CITE,
    TAG_CMD,
    TAG_CODE,
    TAG_COMMENT,
    TAG_DD,
    TAG_DFN,
    TAG_DIR,
    TAG_DL,
    TAG_DLC,
    TAG_DT,
    TAG_EN,
    TAG_FIG,
    TAG_FONT,
    TAG_FOOTNOTE,
    TAG_FORM,
    TAG_FRAME,
    TAG_H1,
    TAG_H2,
    TAG_H3,
    TAG_H4,
    TAG_H5,
    TAG_H6,
    TAG_H7,
    TAG_HEAD,
    TAG_HR,
    TAG_HTML,
    TAG_HTMLPLUS,
    TAG_I,
    TAG_IMAGE,
    TAG_IMG,
    TAG_INPUT,
    TAG_ISINDEX,
    TAG_KBD,
    TAG_L,
    TAG_LI,
    TAG_LINK,
    TAG_LISTING,
    TAG_LIT,
    TAG_MARGIN,
    TAG_MATH,
    TAG_MENU,
    TAG_MH,
    TAG_NEXTID,
    TAG_NOTE,
    TAG_OL,
    TAG_OPTION,
    TAG_OVER,
    TAG_P,
    TAG_PERSON,
    TAG_PLAINTEXT,
    TAG_PRE,
    TAG_Q,
    TAG_QUOTE,
    TAG_RENDER,
    TAG_REMOVED,
    TAG_S,
    TAG_SAMP,
    TAG_SELECT,
    TAG_STRONG,
    TAG_SUB,
    TAG_SUP,
    TAG_TAB,
    TAG_TABLE,
    TAG_TD,
    TAG_TEXTAREA,
    TAG_TH,
    TAG_TITLE,
    TAG_TR,
    TAG_TT,
    TAG_U,
    TAG_UL,
    TAG_VAR,
    TAG_XMP,
    TAG_LEFT,
    TAG_RIGHT,
    TAG_BLOCKQUOTE,
    TAG_COMMENT_OPEN,
    TAG_SCRIPT,
    TAG_FRAMESET,
    TAG_NOFRAMES,
    TAG_BLINK,
    TAG_DIV,
    TAG_MAP,
    TAG_AREA,
    TAG_META,
    TAG_STYLE,
    TAG_NOBR,
    TAG_NOSCRIPT,
    TAG_APPLET,
    TAG_PARAM,
};
static_assert(TAG_H1 == 35 && TAG_XMP == 91 && TAG_PARAM == 108, "tag ids");

// Attribute ids.
enum : int32_t {
    ATTR_NONE = 0,
    ATTR_HREF = 1,
    ATTR_NAME,
    ATTR_SIZE,
    ATTR_WIDTH,
    ATTR_HEIGHT,
    ATTR_ALIGN,
    ATTR_VALIGN,
    ATTR_BORDER,
    ATTR_TYPE,
    ATTR_SRC,
    ATTR_ALT,
    ATTR_ACTION,
    ATTR_METHOD,
    ATTR_MAXLENGTH,
    ATTR_VALUE,
    ATTR_CHECKED,
    ATTR_SELECTED,
    ATTR_MULTIPLE,
    ATTR_ISMAP,
    ATTR_PASSWORD,
    ATTR_BACKGROUND,
    ATTR_BGCOLOR,
    ATTR_TEXT,
    ATTR_LINK,
    ATTR_VLINK,
    ATTR_ALINK,
    ATTR_ROWS,
    ATTR_COLS,
    ATTR_WRAP,
    ATTR_CLEAR,
    ATTR_COLSPAN,
    ATTR_ROWSPAN,
    ATTR_CELLSPACING,
    ATTR_CELLPADDING,
    ATTR_SCROLLING,
    ATTR_TARGET,
    ATTR_MARGINHEIGHT,
    ATTR_MARGINWIDTH,
    ATTR_NORESIZE,
    ATTR_RESIZE,
    ATTR_COLOR,
    ATTR_USEMAP,
    ATTR_SHAPE,
    ATTR_COORDS,
    ATTR_HTTP_EQUIV,
    ATTR_CONTENT,
    ATTR_HSPACE,
    ATTR_VSPACE,
    ATTR_FRAMEBORDER,
    ATTR_NOWRAP,
    ATTR_START,
    ATTR_CODE,
    ATTR_LANGUAGE,
    ATTR_ONABORT,
    ATTR_ONBLUR,
    ATTR_ONCHANGE,
    ATTR_ONCLICK,
    ATTR_ONERROR,
    ATTR_ONFOCUS,
    ATTR_ONLOAD,
    ATTR_ONMOUSEOUT,
    ATTR_ONMOUSEOVER,
    ATTR_ONRESET,
    ATTR_ONSELECT,
    ATTR_ONSUBMIT,
    ATTR_ONUNLOAD,
};
static_assert(ATTR_CODE == 52 && ATTR_ONUNLOAD == 66, "attribute ids");

// Input types and methods (one table), with the handler's own 11 to 13.
enum : int32_t {
    INPUT_TEXT = 1,
    INPUT_PASSWORD,
    INPUT_CHECKBOX,
    INPUT_RADIO,
    INPUT_IMAGE,
    INPUT_HIDDEN,
    INPUT_SUBMIT,
    INPUT_RESET,
    METHOD_GET,
    METHOD_POST,
    INPUT_SELECT,
    INPUT_OPTION,
    INPUT_TEXTAREA,
    INPUT_BUTTON,
};

enum : int32_t { SCRIPT_LANGUAGE_OURS = 100, SCRIPT_LANGUAGE_OTHER = 101 };

// Script-text slots of a tag record, in their order.
enum : int32_t {
    TAG_SCRIPT_ONABORT,
    TAG_SCRIPT_ONBLUR,
    TAG_SCRIPT_ONCHANGE,
    TAG_SCRIPT_ONCLICK,
    TAG_SCRIPT_LINK,
    TAG_SCRIPT_ONERROR,
    TAG_SCRIPT_ONFOCUS,
    TAG_SCRIPT_ONLOAD,
    TAG_SCRIPT_ONMOUSEOVER,
    TAG_SCRIPT_ONMOUSEOUT,
    TAG_SCRIPT_ONRESET,
    TAG_SCRIPT_ONSELECT,
    TAG_SCRIPT_ONSUBMIT,
    TAG_SCRIPT_ONUNLOAD,
    TAG_SCRIPT_SLOTS,
};

#pragma pack(push, 1)

// One table level of the parser.
struct ParserTableLevel {
    int16_t cellAlignDepth;  // 0: no cell open
    int16_t rowAlignDepth;   // 0: no row open
    uint8_t nowrapCell;
};

struct ParserListLevel {
    uint8_t type;
    int32_t number;
};

struct ParserState {
    int32_t inLink;
    int32_t inPreformatted;
    int32_t inForm;
    int32_t alignDepth;
    uint8_t paragraphAlignPushed;
    int32_t headingAlignCount;
    uint8_t alignStack[PARSER_STACK];  // depths 1-127; an empty stack reads ALIGN_EMPTY
    ParserTableLevel tables[PARSER_STACK];
    int16_t tableDepth;
    int16_t fontDepth;
    uint8_t fontStack[PARSER_STACK];    // depth 0 holds 64
    int32_t colourStack[PARSER_STACK];  // depth 0 holds -1
    int16_t backgroundDepth;
    int32_t backgroundStack[PARSER_STACK];  // depth 0 holds -1
    int16_t framesetDepth;
    uint8_t framesetResize[PARSER_STACK];  // depth 0 holds 1
    int16_t frameborderDepth;
    uint8_t frameborderFlags[PARSER_STACK];  // depth 0 holds 1
    uint8_t framesetFinished;
    uint8_t listType;
    int32_t listDepth;
    int32_t itemNumber;
    uint8_t definitionIndentOpen;
    ParserListLevel lists[PARSER_STACK];
    LinkRecord* link;
    FormElement* form;
    MapElement* map;
    uint8_t inSelect;
    uint8_t inTitle;
    uint8_t titleTaken;
    int32_t pendingGap;
    VuHandle selectWindow;
    ControlElement* select;
    ControlElement* option;
    uint8_t inTextarea;
    ControlElement* textarea;
    uint8_t inScript;
    uint8_t skipToEndTag;
    uint8_t blink;
    uint8_t plainText;
    char text[PARSER_TEXT_BUFFER];
    int32_t textLength;
    char optionText[PARSER_OPTION_BUFFER];
    int32_t dbcsPosition;  // 0 single byte, 1 lead byte, 2 trail byte
    uint8_t encoding;      // 0 not known yet, 1 Shift-JIS, 2 ISO-2022-JP, 3 EUC-JP
    char* pendingScript;
    int32_t scriptFrameCounter;
    int32_t lineNumber;
    LayoutElement* lastLink;
    FormElement* lastForm;
    ImageElement* lastImage;
    ControlElement* lastControl;
    // The tokenizer's own: the tag that started a skip (its first five
    // characters after the "/"), the tag record being handled, and the
    // character added last (a blank after a blank is dropped, also when a
    // piece ends between the two).
    char skipTag[8];
    TagRecord* tag;
    uint8_t previous;
    // Text a script wrote into the page that the parser could not take yet
    // (a tag cut short): it is read before the rest of the page.
    char* pendingWritten;
};

struct TagRecord {
    int32_t pendingAttribute;  // 0: a name comes next
    int32_t id;
    int32_t endTag;
    int32_t size;
    int32_t width;
    int32_t widthPercent;
    int32_t height;
    int32_t heightPercent;
    uint8_t align;
    uint8_t valign;
    int32_t inputType;
    int32_t method;
    int32_t maxLength;
    int32_t border;
    char text[TAG_SLOT];   // href, src, action, background or http-equiv
    char value[TAG_SLOT];  // alt, value or content
    char map[TAG_SLOT];    // usemap or coords
    char name[TAG_SLOT];
    int32_t color;  // -1 when absent
    int32_t textColour;
    int32_t bgcolor;
    int32_t linkColour;
    int32_t vlink;  // 0 when absent
    int32_t flag;   // checked, selected, multiple, ismap, password or nowrap
    int32_t cols;
    int32_t rows;
    int32_t colspan;
    int32_t rowspan;
    int32_t cellspacing;  // 2 when absent
    int32_t cellpadding;  // 2 when absent
    int32_t hrefPresent;
    char colsText[TAG_SLOT];
    char rowsText[TAG_SLOT];
    char target[TAG_SLOT];
    int32_t scrolling;
    int32_t resize;        // 2 noresize, 1 resize, 0 absent
    int32_t marginHeight;  // -1 when absent
    int32_t marginWidth;   // -1 when absent
    uint8_t shape;
    int32_t vspace;
    int32_t hspace;
    int32_t valuePresent;
    int32_t frameborder;  // -1 when absent
    int32_t start;
    uint8_t clear;
#if !BR_REDUCED
    uint8_t viewerCode;
    int32_t language;
    char scripts[TAG_SCRIPT_SLOTS][TAG_SLOT];
#endif
};

#pragma pack(pop)

// The tokenizer (HtmlBeginDocument, HtmlParse, HtmlEndDocument) is declared
// in doc_html.h for the load manager.
int HtmlCharToText(Frame* frame, PresSpace* ps, uint8_t byte);
// Advances *cursor past a recognised reference; leaves it after the "&"
// otherwise.
int HtmlDecodeEntity(const char** cursor);
void HtmlDecodeAttribute(char* text);
// quote points at a quote character inside a tag that starts at tagStart.
bool HtmlQuoteOpensValue(const char* tagStart, const char* quote);
// Code page 1252 / ISO 8859-1 bytes to code page 850.
uint8_t HtmlTranslateByte(uint8_t byte);
// Whether the page is read as code page 932 (the anchor's code page).
bool HtmlIsDbcs(const Frame* frame);
// Whether page scripts run: the setting is on and an engine is installed.
bool HtmlScriptingOn(void);

// Tag handling.
void HtmlParseTag(const char* text, TagRecord* tag);
void HtmlSetAttribute(TagRecord* tag, char* word);
int HtmlHandleTag(PresSpace* ps, TagRecord* tag, ParserState* parser, Frame* frame);
void HtmlPushAlign(TagRecord* tag, ParserState* parser);
void HtmlPushFont(TagRecord* tag, ParserState* parser);
void HtmlPushBackground(TagRecord* tag, ParserState* parser);
void HtmlPushList(TagRecord* tag, ParserState* parser);
int HtmlOpenRow(PresSpace* ps, TagRecord* tag, ParserState* parser, Frame* frame);
int HtmlCloseRow(PresSpace* ps, TagRecord* tag, ParserState* parser, Frame* frame);
int HtmlCloseCell(PresSpace* ps, TagRecord* tag, ParserState* parser, Frame* frame);
void HtmlChainMapAreas(MapElement* map, Frame* frame);
// A colour name of the X11 set, or -1.
int32_t HtmlColourByName(const char* name);
// The parser's current alignment, style, colour and background (the tops of
// its stacks, depths clamped to 127).
uint8_t HtmlTopAlign(const ParserState* parser);
uint8_t HtmlTopStyle(const ParserState* parser);
int32_t HtmlTopColour(const ParserState* parser);
int32_t HtmlTopBackground(const ParserState* parser);
