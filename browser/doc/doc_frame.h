// The frame record every page lives in, the laid-out line records a frame
// holds, and the values kept beside the frame tree.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "br_font.h"
#include "vu_types.h"

struct Frame;
struct HistoryEntry;
struct ResponseRec;
struct ImageRef;
struct BitmapRec;
struct LayoutElement;
struct ParserState;
struct TagRecord;
struct PresSpace;

enum : uint32_t {
    FRAME_SAVED_FORMS = 10,
    FRAME_DIRTY_GROWTH = 64,
    FRAME_BAR_SIZE = 14,
};

// Repaint state of a frame.
enum : uint8_t {
    FRAME_REPAINT_NONE = 0,
    FRAME_REPAINT_RECTS = 1,
    FRAME_REPAINT_ALL = 2,
};

enum : int16_t { FRAME_SCROLLING_NO = 2 };

#pragma pack(push, 1)

// One laid-out line; y is the line's top in document coordinates (y grows
// downward).
struct LineRecord {
    LineRecord* next;
    int32_t height;
    int16_t width;
    int32_t x;
    int32_t y;
    LayoutElement* first;
    LayoutElement* last;
};

// A node of the frame's blinking text and animated images.
struct AnimationNode {
    AnimationNode* next;
    LayoutElement* element;
};

// Zero-filled at creation. The script engine's fields follow the record.
struct Frame {
    Frame* nextSibling;
    Frame* parent;
    Frame* firstChild;           // set exactly when the frame holds a frameset
    HistoryEntry* historyEntry;  // top frame only
    int32_t columnSize;          // pixels, or a percentage with columnPercent
    int32_t rowSize;
    int16_t columnWeight;  // share of "*" and "n*" columns, 0 for fixed sizes
    int16_t rowWeight;
    uint8_t columnPercent;
    uint8_t rowPercent;
    uint8_t positioning;  // the page window does not paint while the frame moves it
    int16_t columnIndex;
    int16_t rowIndex;
    char* name;
    int16_t marginHeight;
    int16_t marginWidth;
    int16_t border;     // nonzero: the page window is inset by 2 pixels in its cell
    int16_t scrolling;  // FRAME_SCROLLING_NO: never any scroll bars
    uint8_t repaintState;
    Rect* dirtyRects;  // page-window coordinates
    int32_t dirtyCount;
    int32_t dirtyCapacity;
    VuHandle pageWindow;
    VuHandle borderWindow;  // frames below the top frame only
    VuHandle verticalBar;
    VuHandle horizontalBar;
    int32_t horizontalBarShown;
    int32_t verticalBarShown;
    Rect windowRect;  // in the main window's client area
    Rect cellRect;
    int32_t viewLeft;
    int32_t viewBottom;
    int32_t viewWidth;
    int32_t viewHeight;
    int32_t contentWidth;
    int32_t contentHeight;
    uint16_t fontTable[FRAME_FONT_STYLES];  // logical-font ids by text style
    char* url;
    char* title;
    char* hostName;
    int16_t postMarker;  // the "?" (from 1) after which a POST body begins; 0: GET
    int16_t currentPostMarker;
    ResponseRec* response;
    uint8_t documentEncoding;  // 2 ISO-2022-JP, 3 EUC-JP
    uint32_t textColour;
    uint32_t backgroundColour;
    uint32_t linkColour;
    int32_t documentWidth;
    int32_t documentHeight;
    uint32_t scrolled;
    char* baseUrl;
    char* baseTarget;
    ImageRef* backgroundImage;
    BitmapRec* backgroundBitmap;
    BitmapRec* backgroundPicture;
    int32_t paletteRealised;
    int32_t refreshDelay;
    int32_t refreshCounter;
    char* refreshUrl;
    LayoutElement* elements;
    LayoutElement* focusChain;
    LayoutElement* lastElement;  // the element the parser appended last
    uint16_t controlCount;       // the next control's window id is 768 + this
    uint16_t newRadioGroup;
    VuHandle lastControlWindow;
    LayoutElement* focusedElement;
    LayoutElement* focusAnchor;
    LayoutElement* findElement;
    LayoutElement* lastHitElement;
    LayoutElement* hoveredElement;
    uint8_t viewerActive;
    LayoutElement* viewerElement;
    uint8_t fileTransferOpen;
    int32_t fileTransferSocket;
    uint8_t viewerPending;
    uint8_t viewerPage;
    LineRecord* lines;
    int32_t scrollX;
    int32_t scrollY;  // counted downward from the top of the document
    int32_t clearing;
    int32_t focusInnerX, focusInnerY;
    int32_t pointerOffsetX, pointerOffsetY;
    ImageRef* images;
    AnimationNode* animations;
    uint32_t animationTick;
    uint32_t timersRunning;
    int32_t generatedPage;
    ParserState* parserState;
    TagRecord* tagRecord;
    PresSpace* parserPs;
    char* savedFormValues[FRAME_SAVED_FORMS];
    char* partialData;
    uint32_t reloading;
    // The document's chains (their tails are the parser's) and the
    // parser's frame-filling and colour state.
    LayoutElement* firstLink;
    struct ImageElement* firstImage;
    struct FormElement* firstForm;
    Frame* nextChildToFill;             // the frame the next FRAME tag fills
    uint8_t forceDetection;             // the page's encoding is detected whatever the setting
    uint8_t backgroundGiven;            // BODY gave a background colour
    struct LayoutResume* layoutResume;  // what the next layout may take over
    struct JsFrameState* script;        // the script engine's state of the frame, or null
};

#pragma pack(pop)

static_assert(sizeof(void*) == 4, "the records are laid out for 32-bit pointers");
static_assert(sizeof(LineRecord) == 26, "a line record is 26 bytes");
static_assert(offsetof(Frame, name) == 35, "frame name after the frameset fields");
static_assert(offsetof(Frame, windowRect) == 84, "frame rectangles after the windows");
static_assert(offsetof(Frame, fontTable) == 140, "font table after the view sizes");
static_assert(offsetof(Frame, url) == 426, "URL after the 143-entry font table");
static_assert(offsetof(Frame, lines) == 559, "line list after the viewer fields");
static_assert(offsetof(Frame, firstLink) == 671,
              "the document chains after the frame's own fields");

// One of each per program.
extern Frame* g_TopFrame;
extern Frame* g_FocusedFrame;  // receives the keyboard commands
