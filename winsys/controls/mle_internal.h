// The multi-line edit control's text engine: its private heap, the line list
// and the rows the lines are wrapped into. Not for programs.
#pragma once
#include <stdint.h>

#include "ctl_internal.h"

struct PresSpace;

#pragma pack(push, 1)
// A free chunk of the store. Descriptors are 14-byte pieces of the heap they
// describe; size 0 and address 0 mark an empty one.
struct MleChunkDesc {
    uint16_t size;
    uint8_t* address;
    MleChunkDesc* next;
    MleChunkDesc* prev;
};
static_assert(sizeof(MleChunkDesc) == 14, "chunk descriptor is 14 bytes");

// A block the store took from the system; base is what is given back.
struct MleSegmentDesc {
    uint8_t* base;
    uint16_t kind;
    MleSegmentDesc* next;
    MleSegmentDesc* prev;
};
static_assert(sizeof(MleSegmentDesc) == 14, "segment descriptor is 14 bytes");

// One logical line; the text ends with one CR.
struct MleLine {
    char* text;
    uint16_t capacity;
    int16_t length;
    int32_t number;
    MleLine* prev;  // the first line points to itself
    MleLine* next;  // the last line points to itself
};
static_assert(sizeof(MleLine) == 20, "line record is 20 bytes");

// One visual row: a slice of a line.
struct MleRow {
    int16_t start;
    int16_t length;
    int16_t state;  // MLE_ROW_ or the bytes by which the row's end moved
    int32_t number;
    int32_t line;
    MleRow* prev;  // the first row points to itself
    MleRow* next;  // the last row points to itself
};
static_assert(sizeof(MleRow) == 22, "row record is 22 bytes");

// A text position: a row and an offset within the row's line.
struct MlePosition {
    MleRow* row;
    int16_t offset;
};
static_assert(sizeof(MlePosition) == 6, "position is 6 bytes");

// The control data of VuCreateWindow (p1 of VM_CREATE).
struct MleControlData {
    uint16_t size;
    uint16_t format;
    int32_t textLimit;
    int32_t cursor;
    int32_t anchor;
    int32_t formatWidth;
    int32_t formatHeight;
    uint32_t formatFlags;
};
static_assert(sizeof(MleControlData) == 28, "control data is 28 bytes");

// p2 of MLEN_OVERFLOW.
struct MleOverflowInfo {
    uint32_t errors;
    int32_t bytes;
    int32_t horizontal;
    int32_t vertical;
};
static_assert(sizeof(MleOverflowInfo) == 16, "overflow record is 16 bytes");
#pragma pack(pop)

// The store: the two list heads, side by side in the instance.
struct MleStore {
    MleChunkDesc* freeHead;
    MleSegmentDesc* segHead;
};

typedef int32_t (*MleWordBreakProc)(uint32_t reserved, const char* text, int32_t length,
                                    int32_t pos, int32_t* start, int32_t* end, int32_t* next);

enum : uint32_t {
    MLE_SEGMENT_SIZE = 65536,
    MLE_INSTANCE_SPAN = 16384,  // the part of the instance block in use
    MLE_SEGMENT_KIND = 0xFFFF,
    MLE_FIRST_SEGMENT_KIND = 0x4000,
    MLE_SELF_CHUNK_OFFSET = 29,
    MLE_SELF_CHUNK_SIZE = 65507,
    MLE_LINE_REC = 20,
    MLE_ROW_REC = 22,
    MLE_DESC = 14,
    MLE_CACHE_LIMIT = 5000,
    MLE_MAX_LINE = 32766,  // bytes of a line, its CR counted
    MLE_MAX_CAPACITY = 32767,
    MLE_LINE_SLACK = 80,
    MLE_MEASURE_PIECE = 512,
    MLE_POS_PIECE = 255,
};

// Row states.
enum : int16_t {
    MLE_ROW_SAME = 0,
    MLE_ROW_NEW = 0x7FFF,
    MLE_ROW_DEAD = (int16_t)0x8000,
};

// Format flags: the three public bits, then the control's own.
enum : uint32_t {
    MLE_FMT_HORZCHECK = 0x01,
    MLE_FMT_VERTCHECK = 0x02,
    MLE_FMT_FOLLOWWINDOW = 0x04,
    MLE_FMT_WORDWRAP = 0x100,
    MLE_FMT_EXPLICITWIDTH = 0x200,
    MLE_FMT_LAYOUTPENDING = 0x400,
};

// State bits.
enum : uint32_t {
    MLE_ST_MOUSESEL = 0x0001,
    MLE_ST_CURSORSHOWN = 0x0002,
    MLE_ST_MODIFIED = 0x0004,
    MLE_ST_DRAWINGOFF = 0x0008,
    MLE_ST_OVERTYPE = 0x0010,
    MLE_ST_READONLY = 0x0020,
    MLE_ST_FOCUS = 0x0040,
    MLE_ST_FULLREPAINT = 0x0080,
    MLE_ST_DBCS = 0x0100,
    MLE_ST_BORDER = 0x0200,
    MLE_ST_BELOWLAST = 0x0400,
    MLE_ST_IGNORETAB = 0x0800,
    MLE_ST_HSCROLLNOTIFY = 0x1000,
    MLE_ST_VSCROLLNOTIFY = 0x2000,
    MLE_ST_SELSHOWN = 0x4000,
};

// Notification codes.
enum : uint16_t {
    MLEN_OVERFLOW = 1,
    MLEN_WIDTHEXCESS = 2,
    MLEN_HEIGHTEXCESS = 3,
    MLEN_LIMITEXCESS = 4,
    MLEN_TOPROW = 5,
    MLEN_SHIFT = 6,
    MLEN_CHANGED = 7,
    MLEN_FOCUSIN = 8,
    MLEN_FOCUSOUT = 9,
    MLEN_MARGINCLICK = 10,
    MLEN_NOMEMORY = 12,
    MLEN_CLIPBOARDFAIL = 15,
};

// Overflow error bits.
enum : uint32_t {
    MLE_OVF_RESIZE = 0x01,
    MLE_OVF_TABWIDTH = 0x02,
    MLE_OVF_FONT = 0x04,
    MLE_OVF_TEXT = 0x08,
    MLE_OVF_WORDWRAP = 0x10,
    MLE_OVF_TEXTLIMIT = 0x20,
};

// The control's instance record: the start of its first 16 KB block.
struct MleInstance {
    VuHandle window;
    VuHandle hscrollBar;
    VuHandle vscrollBar;
    PresSpace* ps;
    void* module;
    MleWordBreakProc wordBreak;
    MleStore store;
    char* xferBuffer;
    uint16_t xferFormat;
    uint16_t xferSize;
    MlePosition cursor;
    MlePosition anchor;
    int32_t hscroll;
    int32_t formatWidth;
    int32_t formatHeight;
    uint32_t formatFlags;
    Rect textRect;
    Rect leftMargin, bottomMargin, rightMargin, topMargin, clientRect, cornerBox;
    uint32_t clipRegion;  // region handle of the presentation space
    int16_t idleLineCount;
    int16_t idleRowCount;
    int32_t lineCount;
    int32_t rowCount;
    MleRow* firstRow;
    MleRow* lastRow;
    MleRow* topRow;
    MleRow* bottomRow;
    MleRow* idleRows;
    MleRow* accRow;
    MleLine* firstLine;
    MleLine* cachedLine;
    MleLine* lastLine;
    MleLine* idleLines;
    int32_t textLimit;
    int32_t textLength;
    int32_t lineHeight;
    int32_t descender;
    int32_t externalLeading;
    int32_t widestChar;
    int32_t narrowestChar;
    int32_t vMargin;
    int32_t hMargin;
    int32_t lastWrapWidth;
    int32_t textColour;
    int32_t backColour;
    int32_t borderColour;
    uint16_t tabWidth;
    uint16_t lastCommand;
    int32_t rememberedX;
    uint32_t state;
    uint16_t maxTextBytes;
    int32_t widestRow;
    int32_t widthAcc;
    uint8_t leadTable[256];
    Point charPos[256];
    int32_t mousePresent;
    uint8_t repaintAll;
    uint8_t firstPaintPending;
    uint8_t skipNextPaint;
    uint8_t autoScrollTimer;
    uint8_t inPaint;
    // The first segment's descriptors; its free chunk follows them.
    MleSegmentDesc firstSegment;
    MleChunkDesc firstChunk;
};
static_assert(sizeof(MleInstance) < MLE_INSTANCE_SPAN / 2, "instance fits its block");

// Notifications to the control's owner (nothing when the window has none).
int32_t CtlMleNotify(VuHandle window, uint16_t code, uint32_t p2);
// The warning beep of a refused edit.
void CtlMleAlarm(void);

// ---- text store ----
MleInstance* CtlMleCreateInstance(VuHandle window);
void* CtlMleStoreAlloc(uint32_t size, MleStore* store, VuHandle window);
int CtlMleStoreFree(void* p, uint32_t size, MleStore* store, VuHandle window);
void* CtlMleStoreRealloc(void* p, uint32_t oldSize, uint32_t newSize, MleStore* store,
                         VuHandle window);
int CtlMleStoreDestroy(MleSegmentDesc* segments, VuHandle window);
MleLine* CtlMleAllocLineRec(MleInstance* inst);
void CtlMleFreeLineRec(MleInstance* inst, MleLine* line);
MleRow* CtlMleAllocRowRec(MleInstance* inst);
void CtlMleFreeRowRec(MleInstance* inst, MleRow* row);
// Internal steps, named for tests.
MleChunkDesc* CtlMleStoreFindChunk(MleStore* store, uint32_t size, int carve);
int CtlMleStoreMerge(MleStore* store, uint8_t* p, uint32_t n);
void CtlMleStoreReleaseDesc(MleStore* store, MleChunkDesc* d);
MleChunkDesc* CtlMleStoreTakeEmptyDesc(MleStore* store);
void CtlMleStoreInsertDesc(MleStore* store, MleChunkDesc* d);
void CtlMleStorePushSegment(MleStore* store, MleSegmentDesc* s);
uint8_t* CtlMleStoreTrimChunk(MleStore* store, MleChunkDesc* d, uint32_t n);
int CtlMleStoreAddSegment(MleStore* store, VuHandle window);
int CtlMleStoreAddSelfSegment(MleStore* store, VuHandle window);

// ---- line list ----
int CtlMleSetLeadBytes(MleInstance* inst);
void CtlMleLeadRanges(int32_t codePage, uint8_t* table);
int CtlMleInitText(MleInstance* inst, const MleControlData* data, const CreateParams* cp);
int32_t CtlMleScanLine(const uint8_t* lead, const char* text, int32_t count);
int32_t CtlMleScanLineLf(const uint8_t* lead, const char* text, int32_t count);
int CtlMleSplitText(MleInstance* inst, char* text, int32_t count);
MleLine* CtlMleFindLine(MleInstance* inst, int32_t number);
void CtlMleRenumberLines(MleInstance* inst, MleLine* first, int32_t delta);
int CtlMleInsertLine(MleInstance* inst, int32_t after, char* text, int32_t count, int take);
int32_t CtlMleInsertBytes(MleInstance* inst, int32_t line, int32_t offset, const char* bytes,
                          int32_t count);
int32_t CtlMleDeleteRange(MleInstance* inst, int32_t startLine, int32_t startOffset,
                          int32_t endLine, int32_t endOffset);
void CtlMleRemoveEmptiedLines(MleInstance* inst, int32_t first, int32_t last);
void CtlMleRemoveLine(MleInstance* inst, MleLine* line);
int CtlMleCharAt(const uint8_t* lead, const char* text, int32_t pos);
int32_t CtlMleNextChar(const uint8_t* lead, const char* text, int32_t pos);
int32_t CtlMlePrevChar(const uint8_t* lead, const char* text, int32_t pos);
int32_t CtlMleClipToChar(const uint8_t* lead, const char* text, int32_t count, uint32_t flags);

// ---- layout ----
int CtlMleInitRows(MleInstance* inst);
int CtlMleFontMetrics(MleInstance* inst);
int CtlMleLayoutAll(MleInstance* inst);
int CtlMleRewrapLine(MleInstance* inst, MleRow* first, MleLine* line, int32_t delta);
int32_t CtlMleRowWholeLine(MleInstance* inst, MleRow* row, MleLine* line, int16_t state);
MleRow* CtlMleNewRow(MleInstance* inst, int32_t line, MleRow* after, int32_t length);
void CtlMleFixRows(MleInstance* inst, MleRow* row, int32_t lineDelta, int32_t lineNumber);
void CtlMleKillLineRows(MleInstance* inst, int32_t line);
void CtlMleShiftRowLines(MleRow* row, int32_t delta);
int32_t CtlMleRunWidth(MleInstance* inst, const char* text, int32_t count);
int32_t CtlMleTextWidth(MleInstance* inst, const char* text, int32_t count);
int32_t CtlMleRowWidth(MleInstance* inst, MleRow* row);
int32_t CtlMleFitInRow(MleInstance* inst, int32_t x, MleRow* row, int32_t* width, int nearest);
int32_t CtlMleWrapWidth(MleInstance* inst);
int32_t CtlMleFormatWidth(MleInstance* inst);
int32_t CtlMleBreakPos(MleInstance* inst, const char* text, int32_t start, int32_t length,
                       int32_t fit, uint32_t flag);
int32_t CtlMleWidestExcess(MleInstance* inst);
int32_t CtlMleHeightExcess(MleInstance* inst);
MleRow* CtlMleRowAtY(MleInstance* inst, int32_t y);
int32_t CtlMleRowY(MleInstance* inst, const MlePosition* pos, int skipDead);
int32_t CtlMlePositionX(MleInstance* inst, const MlePosition* pos);
void CtlMlePositionPoint(MleInstance* inst, const MlePosition* pos, Point* out);
void CtlMlePointToPosition(MleInstance* inst, int32_t x, int32_t y, MlePosition* out);
int32_t CtlMleOffsetOfPosition(MleInstance* inst, MleRow* row, int32_t offset);
MleRow* CtlMlePositionOfOffset(MleInstance* inst, int32_t offset, int16_t* lineOffset);
void CtlMleSaveOffsets(MleInstance* inst, int32_t* cursor, int32_t* anchor, int32_t* top);
void CtlMleRestoreOffsets(MleInstance* inst, int32_t cursor, int32_t anchor, int32_t top);
int CtlMleComparePos(const MlePosition* a, const MlePosition* b);
int CtlMleSamePos(const MlePosition* a, const MlePosition* b);
void CtlMleSwapPos(MlePosition* a, MlePosition* b);
void CtlMleOrderPos(MlePosition* a, MlePosition* b);
MleRow* CtlMleLineFirstRow(MleInstance* inst, int32_t line);
MleRow* CtlMleRowOfLineOffset(MleInstance* inst, int32_t line, int32_t offset);
MleRow* CtlMleRowByNumber(MleInstance* inst, int32_t number);
MleRow* CtlMleNextLineRow(MleRow* row);
MleRow* CtlMleLastRowOfLine(MleRow* row);
MleRow* CtlMleBottomRow(MleInstance* inst);
void CtlMleCollapseAt(MleInstance* inst, int32_t delta, int walk);

// ---- view: scrolling, scroll bars, hit tests ----
void CtlMleSetRect(Rect* r, int32_t left, int32_t bottom, int32_t top, int32_t right);
int CtlMlePtInRect(const Rect* r, int32_t x, int32_t y);
int CtlMleMarginAt(MleInstance* inst, int32_t x, int32_t y);
void CtlMleUpdateHScrollBar(MleInstance* inst);
void CtlMleUpdateVScrollBar(MleInstance* inst);
int CtlMleVScroll(MleInstance* inst, int32_t pos, uint16_t command);
int CtlMleHScroll(MleInstance* inst, int32_t pos, uint16_t command);
int32_t CtlMleFirstChar(MleInstance* inst);
int CtlMleSetFirstChar(MleInstance* inst, int32_t offset);
// Scrolls a position into view: mode 0 by steps, 1 exactly, 2 centred.
int CtlMleScrollTo(MleInstance* inst, const MlePosition* pos, int mode);

// ---- painting ----
void CtlMleSetClip(MleInstance* inst, const Rect* rect);
const char* CtlMleSkipHidden(MleInstance* inst, const char* text, int32_t* count, int32_t* x);
void CtlMleDrawRun(MleInstance* inst, Point* pt, int32_t count, const char* text);
void CtlMleDrawRow(MleInstance* inst, const Point* at, MleRow* row, const char* text);
int CtlMleDrawFrom(MleInstance* inst, MleRow* row, const char* text, int32_t offset);
void CtlMleInvertRange(MleInstance* inst, const MlePosition* a, const MlePosition* b);
void CtlMleShowSel(MleInstance* inst);
void CtlMleHideSel(MleInstance* inst);
void CtlMleDrawBorder(MleInstance* inst);
void CtlMleDrawFrame(MleInstance* inst);
void CtlMleFinishPaint(MleInstance* inst, int full);
void CtlMlePaint(MleInstance* inst, const Rect* update, int full);

// Whether word wrap is on.
static inline int CtlMleWordWrap(const MleInstance* inst) {
    return (inst->formatFlags & MLE_FMT_WORDWRAP) != 0;
}
