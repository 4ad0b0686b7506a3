// The page view as a whole and the page window every frame shows its
// document in.
#pragma once
#include <stdint.h>

#include "doc_frame.h"
#include "vu_types.h"

struct DeviceContext;
struct AnchorBlock;

enum : uint32_t {
    VM_BRDOCOPEN = 0x901B,
    VM_BRDOCWRITTEN = 0x901C,
    VM_BRNAVIGATE = 0x901D,
    VM_BRONCHANGE = 0x901E,
    VM_BRIMAGEEVENT = 0x901F,    // p1: the image element whose load handlers run
    VM_BRCONTROLFOCUS = 0x9021,  // to a form control: its focus handlers run
};

// Timers of a page window.
enum : uint32_t {
    DOC_TIMER_ANIMATION = 109,
    DOC_TIMER_REFRESH = 111,
};

struct PageViewRecord {
    AnchorBlock* anchor;
    VuHandle topPageWindow;  // parent and owner of the browser's message boxes
    VuHandle mainClient;     // parent of every page window, border window and bar
    VuHandle popupMenu;      // menu 506
    int32_t colours;         // device capability 14
    BitmapRec* bitmaps[3];   // 105, 106, 107
    BitmapRec* pointers[3];  // 103 (upper or lower edge), 104 (left or right), 112 (link)
    DeviceContext* memoryDc;
    PresSpace* memoryPs;
    int32_t bevelLight, bevelDark;  // -2 and 8 at start
    uint8_t printerFonts;
};

extern PageViewRecord g_PageView;
extern int g_DocPrinting;  // set by page printing while a job runs

bool DocStartSession(void);
bool DocEndSession(void);
int32_t DocPageProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
void DocReformatFrame(Frame* frame);
void DocLayoutDocument(Frame* frame);
void DocAddDirtyRect(Frame* frame, int32_t x, int32_t y, int32_t height, int32_t width);
void DocFlushRepaint(Frame* frame);
void DocDiffLines(Frame* frame, LineRecord* oldLines, LineRecord* newLines);
void DocShowVertBar(Frame* frame);
void DocHideVertBar(Frame* frame);
void DocShowHorzBar(Frame* frame);
void DocHideHorzBar(Frame* frame);
LayoutElement* DocElementAtPoint(int32_t x, int32_t y, Frame* frame);
bool DocElementVisible(const LayoutElement* element, const Frame* frame);
void DocFocusWindow(Frame* frame);
void DocShowPopupMenu(VuHandle pageWindow, Point point, Frame* frame);
void DocAnimateFrame(Frame* frame);
void DocLoadResources(void);
void DocFreeResources(void);
bool DocInitDisplay(void);
void DocSetTimeZone(void);
// Moves the view to a scroll position (clamped to the document) and scrolls
// the page window and the bars with it.
void DocScrollTo(Frame* frame, int32_t x, int32_t y);
// Posts the first queued script action when no load and no script runs
// (the end of a navigation, after a document's rewrite).
void DocPostQueuedActions(void);

// A remote-desktop viewer running in the frame (doc_page_viewer.cpp): its
// timers 700-702; pointer messages over it, or while a button pressed over
// it is down; the keys. Each answers true when the viewer took the message.
bool DocViewerTimer(Frame* frame, uint32_t id);
// Whether the frame's viewer element still holds anything of a connection
// (also one a failed send left for the next timer to end).
bool DocViewerHeld(const Frame* frame);
bool DocViewerPointer(Frame* frame, VuHandle window, uint32_t msg, uint32_t p1);
bool DocViewerKey(Frame* frame, uint32_t p1, uint32_t p2);
