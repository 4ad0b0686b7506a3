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

// p2 of MLEN_MARGINCLICK.
struct MleMarginInfo {
    uint16_t margin;  // 1 left, 2 bottom, 3 right, 4 top
    uint16_t message;
    int32_t offset;
};
static_assert(sizeof(MleMarginInfo) == 8, "margin record is 8 bytes");
#pragma pack(pop)

// The control's own messages.
enum : uint32_t {
    VM_MLESETTEXTLIMIT = 0x1B0,
    VM_MLEQUERYTEXTLIMIT = 0x1B1,
    VM_MLESETFORMATSIZE = 0x1B2,
    VM_MLEQUERYFORMATSIZE = 0x1B3,
    VM_MLESETWORDWRAP = 0x1B4,
    VM_MLEQUERYWORDWRAP = 0x1B5,
    VM_MLESETTABWIDTH = 0x1B6,
    VM_MLEQUERYTABWIDTH = 0x1B7,
    VM_MLESETREADONLY = 0x1B8,
    VM_MLEQUERYREADONLY = 0x1B9,
    VM_MLEQUERYMODIFIED = 0x1BA,
    VM_MLESETMODIFIED = 0x1BB,
    VM_MLEQUERYROWCOUNT = 0x1BC,
    VM_MLEROWSTART = 0x1BD,
    VM_MLEROWOFOFFSET = 0x1BE,
    VM_MLEQUERYROWLENGTH = 0x1BF,
    VM_MLEQUERYTEXTLENGTH = 0x1C0,
    VM_MLESETTRANSFERFORMAT = 0x1C1,
    VM_MLESETIMPORTEXPORT = 0x1C2,
    VM_MLEIMPORT = 0x1C3,
    VM_MLEEXPORT = 0x1C4,
    VM_MLEDELETE = 0x1C6,
    VM_MLEQUERYEXPORTROWLENGTH = 0x1C7,
    VM_MLEQUERYLENGTH = 0x1C8,
    VM_MLEINSERT = 0x1C9,
    VM_MLESETSEL = 0x1CA,
    VM_MLEQUERYSEL = 0x1CB,
    VM_MLEQUERYSELTEXT = 0x1CC,  // p2: the buffer's size (0: only the size it takes)
    VM_MLESETFORECOLOR = 0x1D2,
    VM_MLEQUERYFORECOLOR = 0x1D3,
    VM_MLESETBACKCOLOR = 0x1D4,
    VM_MLEQUERYBACKCOLOR = 0x1D5,
    VM_MLEQUERYFIRSTCHAR = 0x1D6,
    VM_MLESETFIRSTCHAR = 0x1D7,
    VM_MLECUT = 0x1D8,
    VM_MLECOPY = 0x1D9,
    VM_MLEPASTE = 0x1DA,
    VM_MLECLEAR = 0x1DB,
    VM_MLEENABLEREFRESH = 0x1DC,
    VM_MLEDISABLEREFRESH = 0x1DD,
    VM_MLEQUERYIMPORTEXPORT = 0x1DF,
};

// Window styles of the class (low byte).
enum : uint32_t {
    MLS_WORDWRAP = 0x01,
    MLS_BORDER = 0x02,
    MLS_VSCROLL = 0x04,
    MLS_HSCROLL = 0x08,
    MLS_READONLY = 0x10,
    MLS_IGNORETAB = 0x20,
};

// The auto-scroll timer of mouse selection.
enum : uint32_t { MLE_AUTOSCROLL_TIMER = 1 };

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
    uint8_t messageDepth;      // window procedure calls in progress
    uint8_t typingHidPointer;  // typing here took the pointer off the screen
    // The first segment's descriptors; its free chunk follows them.
    MleSegmentDesc firstSegment;
    MleChunkDesc firstChunk;
};
static_assert(sizeof(MleInstance) < MLE_INSTANCE_SPAN / 2, "instance fits its block");

// Notifications to the control's owner (nothing when the window has none).
int32_t CtlMleNotify(VuHandle window, uint16_t code, uint32_t p2);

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
// One of the two scanners above: the length of a text's first line.
typedef int32_t (*MleScanProc)(const uint8_t* lead, const char* text, int32_t count);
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
// The mouse pointer lies over the text rectangle.
int CtlMlePointerInText(MleInstance* inst);
// Typing over the text hides the pointer; the hide is undone once, so that
// a pointer others keep hidden stays hidden.
void CtlMleHidePointerOverText(MleInstance* inst);
void CtlMleUnhidePointer(MleInstance* inst);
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
// The margins, corner box and border under the clip already selected.
void CtlMleFillFrame(MleInstance* inst);
void CtlMleFinishPaint(MleInstance* inst, int full);
void CtlMlePaint(MleInstance* inst, const Rect* update, int full);

// ---- repaint after an edit ----
MleRow* CtlMleShiftRows(MleInstance* inst, MleRow* row, MleLine* line, int32_t dy);
MleRow* CtlMleRedrawDeadTail(MleInstance* inst, MleRow* row);
void CtlMleRedrawDown(MleInstance* inst, MleRow* row);
MleRow* CtlMleRepaintFrom(MleInstance* inst, MleRow* row, MleLine* line, int follow,
                          int32_t offset);
int CtlMleRepaintDeleted(MleInstance* inst);
// The rows from r after an edit at the line offset; follow: past the line.
MleRow* CtlMleRepaintEdit(MleInstance* inst, MleRow* row, MleLine* line, int follow,
                          int32_t offset);
// A full repaint asked for during the edit reaches the window.
void CtlMleFinishEdit(MleInstance* inst);

// ---- editing ----
extern uint32_t g_mleEdits;  // counts the edits that changed the text
int CtlMleLimitsActive(const MleInstance* inst);
void CtlMleShowCursor(MleInstance* inst);
void CtlMleHideCursor(MleInstance* inst);
int CtlMleOvertypeSel(MleInstance* inst);
int CtlMleIsOvertypeSel(MleInstance* inst);
void CtlMleDropOvertypeSel(MleInstance* inst);
// The cursor (and with extend 0 the anchor) to a position, scrolled with mode.
void CtlMleMoveTo(MleInstance* inst, const MlePosition* to, int extend, int mode);
int CtlMleSetSel(MleInstance* inst, int32_t anchor, int32_t cursor, int show);
int CtlMleGrowCheck(MleInstance* inst, int32_t added, int interactive);
int CtlMleOverflowCheck(MleInstance* inst, int kind, int interactive);
int32_t CtlMleInsertRun(MleInstance* inst, const char* bytes, int32_t count);
int32_t CtlMleInsertText(MleInstance* inst, const char* text, int32_t count);
int CtlMleNewLine(MleInstance* inst);
int CtlMleDeleteSelection(MleInstance* inst);
int CtlMleStepChar(MleInstance* inst, MlePosition* pos, int forward);
void CtlMleWordAt(MleInstance* inst, MlePosition* pos, int forward);
int CtlMleTypeChar(MleInstance* inst, uint16_t flags, uint16_t ch, int32_t repeat);
int CtlMleKey(MleInstance* inst, uint16_t flags, int32_t repeat, uint16_t ch, uint16_t vk);
int CtlMleMouse(MleInstance* inst, uint32_t msg, int32_t x, int32_t y);
void CtlMleSysValueChange(MleInstance* inst, int32_t first, int32_t last);

// ---- transfer ----
int32_t CtlMleLineOfOffset(MleInstance* inst, int32_t* offset, MleLine** line);
int32_t CtlMleExport(MleInstance* inst, int32_t* offset, int32_t* count);
int32_t CtlMleImport(MleInstance* inst, int32_t* offset, int32_t count);
// New lines after line number line from count bytes of imported data, each
// piece found with scan; *error becomes 1 when a piece could not be made a
// line. Answers the bytes consumed.
int32_t CtlMleImportLines(MleInstance* inst, const char* data, int32_t count, int32_t line,
                          MleScanProc scan, int32_t* error);
int32_t CtlMleTransferLength(MleInstance* inst, int32_t offset, int32_t count);
int32_t CtlMleTransferRowLength(MleInstance* inst, int32_t offset);
int32_t CtlMleDeleteOffsets(MleInstance* inst, int32_t offset, int32_t count);
// At most size bytes, the zero included; size 0 writes nothing and answers
// the size the text takes.
int32_t CtlMleSelText(MleInstance* inst, char* buffer, int32_t size);
int32_t CtlMleExportTo(MleInstance* inst, char* buffer, int32_t offset, int32_t count,
                       int32_t limit, int whole);
int32_t CtlMleCopy(MleInstance* inst);
int32_t CtlMleClear(MleInstance* inst);
int32_t CtlMlePaste(MleInstance* inst);

// ---- window procedure ----
int32_t CtlMleProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
void CtlMleFocus(MleInstance* inst, int gaining);

// Whether word wrap is on.
static inline int CtlMleWordWrap(const MleInstance* inst) {
    return (inst->formatFlags & MLE_FMT_WORDWRAP) != 0;
}
