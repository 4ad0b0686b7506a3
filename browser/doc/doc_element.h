// The layout elements a page is held as: one list per frame in document
// order, every text run, break, image, rule, list marker, form control and
// table boundary one record, built by LayoutAddElement and threaded into the
// frame's link, image and form chains.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "br_build.h"
#include "doc_frame.h"
#include "vu_types.h"

struct JsObject;
struct TagRecord;
struct ParserState;

// Element kinds (bits 0-5 of the kind byte).
enum : uint8_t {
    LEK_NONE = 0,
    LEK_TEXT = 1,
    LEK_LINK_TEXT = 2,
    LEK_BREAK = 3,
    LEK_CLEAR = 4,
    LEK_MAP = 5,
    LEK_AREA = 6,
    LEK_ANCHOR = 7,
    LEK_IMAGE = 8,
    LEK_RULE = 9,
    LEK_LIST_ITEM = 10,
    LEK_LIST_START = 11,
    LEK_LIST_END = 12,
    LEK_QUOTE_START = 13,
    LEK_QUOTE_END = 14,
    LEK_NOBR_START = 15,
    LEK_NOBR_END = 16,
    LEK_FORM_START = 17,
    LEK_FORM_END = 18,
    LEK_CONTROL = 19,
    LEK_SELECT_START = 20,
    LEK_SELECT_END = 21,
    LEK_OPTION = 22,
    LEK_OPTION_TEXT = 23,
    LEK_TEXTAREA_START = 24,
    LEK_TEXTAREA_TEXT = 25,
    LEK_TABLE = 26,
    LEK_TABLE_END = 27,
    LEK_ROW = 28,
    LEK_ROW_END = 29,
    LEK_CELL = 30,
    LEK_CELL_END = 31,
    LEK_VIEWER = 32,
    LEK_KINDS = 33,
};

enum : uint8_t {
    LEK_KIND_MASK = 0x3F,
    LEK_FOCUS_BIT = 0x40,      // every element of the focused link or control
    LEK_HIGHLIGHT_BIT = 0x80,  // the other highlight flag
};

// Form control types.
enum : uint8_t {
    FCT_TEXT = 0,
    FCT_HIDDEN = 1,
    FCT_CHECKBOX = 2,
    FCT_RADIO = 3,
    FCT_SUBMIT = 4,
    FCT_RESET = 5,
    FCT_TEXTAREA = 6,
    FCT_SELECT = 7,
    FCT_OPTION = 8,
    FCT_BUTTON = 9,
};

// List types.
enum : uint8_t { LIST_NONE = 0, LIST_BULLET = 1, LIST_NUMBERED = 2, LIST_DEFINITION = 3 };

// Map-area shapes.
enum : uint8_t { SHAPE_CIRCLE = 1, SHAPE_RECT = 2, SHAPE_POLYGON = 3, SHAPE_DEFAULT = 4 };

// Image draw states (the image decoders set 2 to 4).
enum : uint8_t {
    IMG_DRAW_PLACEHOLDER = 0,
    IMG_DRAW_ARRIVED = 2,
    IMG_DRAW_PLACED = 3,
    IMG_DRAW_PAINTED = 4,
    IMG_DRAW_SIZED = 5,
};

enum : uint8_t {
    ALIGN_EMPTY = 0x22,  // the alignment of an empty alignment stack
};

// The 32-bit word of a text run: selection mark, blink flag and colour.
enum : uint32_t {
    TEXT_SELECTION_MASK = 0x7,
    TEXT_BLINK_SHIFT = 3,
    TEXT_BLINK_MASK = 0xF << 3,
    TEXT_COLOUR_SHIFT = 7,
    TEXT_COLOUR_DEFAULT = 0x1FFFFFF,  // all ones in bits 7-31: the frame's colour
};

#pragma pack(push, 1)

// One hyperlink, shared by every element of its anchor's content; freed
// when the last element that holds it goes.
struct LinkRecord {
    char* href;  // leading blanks removed
    int32_t useCount;
    char* target;
    LayoutElement* previousFocus;
    LayoutElement* nextFocus;
#if !BR_REDUCED
    JsObject* scriptObject;
#endif
};

// The common header of every element.
struct LayoutElement {
    uint8_t kind;  // LEK_ kind in bits 0-5, highlight flags in bits 6-7
    LayoutElement* previous;
    LayoutElement* next;
    int16_t x;  // document coordinates, set by layout
    int32_t y;
    int16_t width;  // natural size from the builder, updated by layout
    int16_t height;
    int16_t align;           // alignment byte: the alignment stack's top when made
    LayoutElement* lineEnd;  // inside tables: the last element of this line
#if !BR_REDUCED
    JsObject* scriptObject;
#endif
};

// Kinds 1 and 2.
struct TextElement : LayoutElement {
    char* text;
    int16_t findLength;
    int16_t findStart;
    uint8_t style;
    uint32_t bits;  // TEXT_ selection, blink and colour
};

struct LinkTextElement : TextElement {
    LinkRecord* link;
    LayoutElement* nextLink;  // the script link list
};

struct ClearElement : LayoutElement {
    uint8_t clear;  // 1 both sides, 2 right, 3 left
};

struct AreaElement;

struct MapElement : LayoutElement {
    char* name;
    int16_t maxX, maxY;  // one beyond the farthest coordinate of its areas
    AreaElement* firstArea;
};

struct CoordNode {
    int16_t x, y;
    CoordNode* next;
};

struct AreaElement : LayoutElement {
    char* href;
    char* target;
    uint8_t shape;
    CoordNode* coords;
    MapElement* map;
    AreaElement* nextArea;
    AreaElement* previousArea;
    LayoutElement* nextLink;
};

struct AnchorElement : LayoutElement {
    char* name;
};

struct ImageRef;
struct ImageFrame;

struct ImageElement : LayoutElement {
    uint8_t imageAlign;
    BitmapRec* bitmap;   // being drawn
    ImageFrame* frames;  // drawn frames of an animation
    int32_t currentFrame;
    char* alt;
    int32_t widthPercent;
    int16_t widthValue;
    int32_t heightPercent;
    int16_t heightValue;
    int16_t hspace, vspace;
    int32_t ismap;
    int32_t hasUsemap;
    uint8_t drawState;
    char* name;
    LayoutElement* form;  // an image submit button's form
    MapElement* map;      // cache of the image-map lookup
    char* usemap;
    int32_t background;  // colour behind the image, -1 none
    LayoutElement* previousFocus;
    LayoutElement* nextFocus;
    LinkRecord* link;
    ImageRef* image;
    ImageElement* nextImage;
    int16_t savedWidth;  // the screen size while the page is printed
    int16_t savedHeight;
};

struct RuleElement : LayoutElement {
    uint8_t ruleAlign;
    int16_t widthValue;
    int16_t size;
    int32_t widthPercent;
};

struct ListItemElement : LayoutElement {
    uint8_t listType;
    int32_t depth;
    int32_t number;
    int32_t bulletSize;
    int16_t style;
    int32_t colour;
    int16_t savedWidth;  // the screen values while the page is printed
    int16_t savedHeight;
    int32_t savedBulletSize;
};

struct ListStartElement : LayoutElement {
    uint8_t listType;
    int32_t depth;
};

struct ControlElement;

struct FormElement : LayoutElement {
    char* action;
    int32_t isPost;
    char* target;
    int16_t controlCount;
    char* name;
    ControlElement* firstControl;
    FormElement* nextForm;
};

// Kinds 19, 20, 22 and 24 (select and textarea are stored as kind 19).
struct ControlElement : LayoutElement {
    uint8_t controlAlign;
    FormElement* form;
    uint8_t type;  // FCT_
    char* name;
    int32_t checked;         // for an option: selected by its attribute
    int32_t scriptSelected;  // an option selected by a script
    int32_t password;
    char* restoredValue;
    char* optionText;
    VuHandle selectWindow;  // an option's select
    int32_t maxLength;      // text fields; a select's option count
    int32_t valueGiven;
    char* value;
    int16_t windowId;
    VuHandle window;
    int32_t rows;     // textarea; a select's visible size
    int32_t columns;  // textarea; a text field's size in characters
    int32_t multiple;
    void* savedProc;
    void* savedEntryProc;  // a combo box's entry field
    LayoutElement* previousFocus;
    LayoutElement* nextFocus;
    ControlElement* nextControl;
    int16_t listExtra;   // an open combo list's height: below > 0, above < 0
    int16_t savedWidth;  // the screen size while the page is printed
    int16_t savedHeight;
};

struct TableElement : LayoutElement {
    int32_t contentWidth;
    int32_t contentHeight;
    int32_t border;
    int32_t cellspacing;
    int32_t cellpadding;
    uint8_t tableAlign;
    int32_t widthValue;
    uint8_t widthPercent;
    int32_t heightValue;
    uint8_t heightPercent;
    // The layout cache: valid while the header width is not 0.
    int32_t cacheMinWidth;
    LayoutElement* cacheLast;
    int32_t cacheX;
    int32_t cacheY;
    int16_t cachePass;
    int32_t aboveHeight;  // content standing above the first row
    int32_t columnTotal;
    int32_t cacheOffered;  // the width the cached layout was made for
};

struct RowElement : LayoutElement {
    uint8_t valign;
};

struct CellElement : LayoutElement {
    uint8_t valign;
    int32_t rowspan;  // 0 for 1
    int32_t colspan;  // 0 for 1
    int32_t boxHeight;
    int32_t boxWidth;
    int32_t widthValue;
    uint8_t widthPercent;
    int32_t heightValue;
    uint8_t heightPercent;
    uint8_t tableHasBorder;
    int32_t background;  // -1 none
};

#if !BR_REDUCED
struct ViewerElement : LayoutElement {
    char* host;
    int32_t port;
    uint8_t keyboard;
    int32_t connection;  // -1 until connected
    uint8_t eventReport;
    uint8_t fileTransfer;
    BitmapRec* bitmap;  // the remote screen; kept after the connection ends
    char* text;
    // The connection's own state, kept by the remote-desktop viewer.
    uint16_t screenWidth;  // from the handshake
    uint16_t screenHeight;
    int16_t savedWidth;  // the screen size while the page is printed
    int16_t savedHeight;
    uint8_t* frameBuffer;  // one byte a pixel, rows bottom-up, each a multiple of 4
    uint8_t* header;       // 1044 bytes: the bitmap header and its 256 palette entries
    uint8_t* pending;      // bytes received and not yet decoded
    int32_t pendingLength;
    void* queueAccel;  // the accelerator tables taken away while connected
    void* mainAccel;
};
#endif

// A node of a frame's animation list is AnimationNode (doc_frame.h).

#pragma pack(pop)

#if BR_REDUCED
static_assert(sizeof(LayoutElement) == 25, "element header");
#else
static_assert(sizeof(LayoutElement) == 29, "element header with its script object");
static_assert(sizeof(LinkRecord) == 24, "link record");
#endif
static_assert(sizeof(TextElement) == sizeof(LayoutElement) + 13, "text run");
static_assert(sizeof(LinkTextElement) == sizeof(TextElement) + 8, "link text run");
static_assert(sizeof(CoordNode) == 8, "coordinate node");
static_assert(sizeof(CellElement) == sizeof(LayoutElement) + 32, "cell");
static_assert(sizeof(TableElement) == sizeof(LayoutElement) + 61, "table");

inline uint8_t LeKind(const LayoutElement* e) { return e->kind & LEK_KIND_MASK; }
inline bool LeIsText(const LayoutElement* e) {
    return LeKind(e) == LEK_TEXT || LeKind(e) == LEK_LINK_TEXT;
}
// The size of a kind's record (LEK_NONE has no tail of its own).
uint32_t LeRecordSize(uint8_t kind);

// 0 appended or, by the rules, not made; 1 out of memory. text is consumed
// (its first byte set to 0).
int LayoutAddElement(PresSpace* ps, char* text, uint8_t kind, TagRecord* tag, Frame* frame,
                     ParserState* parser);
int LayoutAddAnimated(LayoutElement* element, Frame* frame);
// values ends at a null entry; at most 500 entries are searched.
bool FormMatchSavedValue(const ControlElement* option, char* const* values);
void HtmlBuildFocusChain(Frame* frame);
void HtmlFreeElements(Frame* frame);
void LayoutFreeLines(Frame* frame);
void LayoutFreeLineList(LineRecord* first);
void FormFreeSavedValues(Frame* frame);
void HtmlResetDocument(Frame* frame);
LinkRecord* HtmlNewLinkRecord(const char* href, const char* target);
void ImgSizeElement(PresSpace* ps, ImageElement* element, ImageRef* image, Frame* frame);
