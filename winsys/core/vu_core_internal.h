// State and internal operations shared by the files of the window system
// core. Not for programs.
#pragma once
#include "vu_anchor.h"
#include "vu_msgs.h"
#include "vu_queue.h"
#include "vu_rect.h"
#include "vu_window.h"

enum {
    VU_HANDLE_BLOCK = 32768,
    VU_HANDLE_SLOTS = (VU_HANDLE_BLOCK - 32) / 8,  // 4092
    VU_SCRATCH_BLOCK = 8192,
    VU_ENUM_BLOCK = 276,
    VU_MAX_TIMERS = 40,
    VU_SYSQUEUE_SIZE = 64,
};

// Hooks into the layers built on top of the spine: positioning, painting,
// device contexts, focus, the text cursor, pointer and input, presentation
// parameters. Each starts as a small default (vu_anchor_seams.cpp) and is
// replaced by the layer that owns the behaviour.
struct VuCoreSeams {
    // The time of day in ms since midnight (the DOS clock).
    uint32_t (*timeOfDay)(void);
    // Positioning engine: apply count records of one parent; answer of the pass.
    int (*applyPositions)(PositionRec* recs, int count);
    // Devices contexts and presentation spaces of a window.
    void* (*createWindowDc)(WindowRec* w);
    void (*closeDc)(void* dc);
    void (*destroyPresSpaces)(WindowRec* w);
    // Regions.
    void (*freeRegion)(void* region);
    // Validate a window without drawing (VuBeginPaint + VuEndPaint).
    void (*validate)(WindowRec* w);
    // Presentation parameters: copy at creation, free at destruction.
    void* (*copyPresParams)(const void* src);
    void (*freePresParams)(void* block);
    // Text cursor.
    void (*destroyCursorOf)(WindowRec* w);
    void (*blinkCursorOf)(WindowRec* w);
    // Focus and activation.
    void (*moveFocusFrom)(WindowRec* w);
    int (*setActiveWindow)(VuHandle desktop, VuHandle window);
    uint32_t (*chainQuery)(VuHandle window, uint32_t code, uint32_t other);
    // Pointer and input.
    void (*setSystemPointer)(uint32_t id);
    void (*pollInput)(void);
    // Input hooks: nonzero swallows the message.
    int (*inputHooks)(AnchorBlock* anchor, MessageRec* msg, uint32_t remove);
    // Start-up pieces of other layers: display, control classes, the input
    // method window, colours, printers; and their shut-down.
    int (*setUpDisplay)(void);
    void (*shutDownDisplay)(void);
    int (*registerControlClasses)(void);
    void (*createImeWindow)(void);
    void (*afterStartup)(void);
    void (*beforeShutdown)(void);
};

// The snapshot list of windows (see vu_window_list.cpp).
#pragma pack(push, 1)
struct WindowList {
    WindowList* next;    // next live list
    uint32_t signature;  // 0x4C53
    WindowRec** buildPos;
    uint8_t* end;
    uint32_t reserved;
    // window record pointers, ended by the value 1
};
#pragma pack(pop)

struct VuCoreState {
    int32_t initCount;
    AnchorBlock* anchor;
    HandleTable* handles;
    uint8_t* scratch;
    uint8_t* enumBlock;
    int enumBlockInUse;
    WindowList* liveLists;

    WindowRec* firstWindow;  // the window list, creation order
    WindowRec* lastWindow;
    ClassRec* firstClass;
    ClassRec* lastClass;

    WindowRec* desktop;
    WindowRec* objectWindow;
    WindowRec* imeWindow;
    QueueRec* currentQueue;
    QueueRec* sysQueue;

    WindowRec* focusWindow;
    WindowRec* activeWindow;
    WindowRec* captureWindow;
    WindowRec* sysModalWindow;
    WindowRec* cursorOwner;
    int32_t pointerX, pointerY;  // current screen position of the pointer

    TimerRec timers[VU_MAX_TIMERS];
    uint16_t timerCount;
    int clockStarted;
    uint32_t clockPrevious;  // time of day last read, ms since midnight
    uint32_t clockCounter;
    uint32_t clockBase;
    uint32_t clockLastCheck;

    int32_t sysValues[VU_SYSVALUE_COUNT];

    void* systemModule;  // the resource module "MVU"
    void* messageModule;
    int profileOpen;
    int displayUp;
    uint16_t transferSegment;
    uint16_t transferSelector;

    VuCoreSeams seams;
};

extern VuCoreState g_vu;

// Seams: the defaults, and putting them back.
void VuCoreDefaultSeams(VuCoreSeams* seams);

// Handles.
void VuHandleTableInit(HandleTable* table);
VuHandle VuHandleAlloc(void* object);
void VuHandleRelease(VuHandle handle);
static inline int VuSameHandle(VuHandle a, VuHandle b) {
    return (a & 0x7FFFFFFFu) == (b & 0x7FFFFFFFu);
}
// The window record of a handle; 0 for bad handles and the markers 3 and 4.
WindowRec* VuWindowOf(VuHandle handle);

// Classes.
ClassRec* VuFindClass(uint32_t cls);
uint32_t VuClassFromText(uint32_t cls);  // "#n" -> 0xFFFF0000 + n
void VuFreeAllClasses(void);
static inline int VuIsNumericClass(uint32_t cls) { return (cls & 0xFFFF0000u) == 0xFFFF0000u; }

// Windows.
int32_t VuSendToRec(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2);
int VuIsInside(WindowRec* w, WindowRec* ancestor);  // w is ancestor or below it
void VuLinkChild(WindowRec* parent, WindowRec* w, VuHandle insertBehind);
void VuUnlinkChild(WindowRec* w);
void VuUpdateShowing(WindowRec* w);  // recompute the showing bit of a subtree
void VuRecomputeScreenRects(WindowRec* w);
int VuDestroyRec(WindowRec* w);
// Activation order among siblings (next, with the stop flag; previous).
WindowRec* VuActivationNext(WindowRec* w, int stop);
WindowRec* VuActivationPrev(WindowRec* w);
int VuMinimalPositions(PositionRec* recs, int count);
int VuShowRec(WindowRec* w, int show);
int VuSetWindowPosInternal(VuHandle window, VuHandle insertBehind, int32_t x, int32_t y, int32_t cx,
                           int32_t cy, uint32_t flags);
static inline uint8_t* VuWindowData(WindowRec* w) { return (uint8_t*)(w + 1); }

// Snapshot lists: flags 1 descendants, 2 next siblings, 4 frames only, 8 one level.
// The items end with the value 1; a window destroyed while a list is live
// leaves a 0 in its place.
WindowList* VuBeginWindowList(WindowRec* start, uint32_t flags);
void VuEndWindowList(WindowList* list);
void VuForgetListedWindow(WindowRec* w);
static inline WindowRec** VuWindowListItems(WindowList* list) { return (WindowRec**)(list + 1); }

// Queues.
int VuQueuePut(QueueRec* q, VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int VuQueueSearch(QueueRec* q, MessageRec* out, WindowRec* filter, uint32_t first, uint32_t last,
                  uint32_t remove);
void VuQueueRemoveWindow(QueueRec* q, WindowRec* w);
int VuRangeMatches(uint32_t m, uint32_t first, uint32_t last);
int VuFilterMatches(VuHandle window, WindowRec* filter);

// Timers and the millisecond clock.
void VuClockRead(void);
uint32_t VuMessageTime(void);
void VuStopTimersOf(WindowRec* w);
int VuTimerCheck(MessageRec* out, WindowRec* filter, uint32_t remove);
