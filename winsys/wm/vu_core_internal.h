// State and internal operations shared by the files of the window system
// core. Not for programs.
#pragma once
#include "vu_anchor.h"
#include "vu_msgs.h"
#include "vu_queue.h"
#include "vu_rect.h"
#include "vu_window.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_focus.h"
#include "vu_mouse.h"
#include "vu_keyboard.h"
#include "vu_words.h"
#include "vu_cursor.h"
#include "vu_services.h"
#include "vu_clipboard.h"
#include "vu_frame.h"
#include "vu_menu_internal.h"

enum {
    VU_HANDLE_BLOCK = 32768,
    VU_HANDLE_SLOTS = (VU_HANDLE_BLOCK - 32) / 8,  // 4092
    VU_SCRATCH_BLOCK = 8192,
    VU_ENUM_BLOCK = 276,
    VU_MAX_TIMERS = 40,
    VU_SYSQUEUE_SIZE = 64,
};

// Calls from the core into layers built above it (the control classes, the
// input method, fonts and printers) and the clock. A layer fills in what it
// provides with VuInstallSeams; members left null keep what was there, and a
// null member means "nothing to do".
struct VuCoreSeams {
    // The time of day in ms since midnight (the DOS clock).
    uint32_t (*timeOfDay)(void);
    // What start-up takes from other layers, and gives back at shut-down.
    // The control classes (registered before the input method's).
    int (*registerControlClasses)(void);
    // The input method's window procedure (class #80).
    VuWindowProc imeWindowProc;
    // Font table and glyph cache: build (nonzero on success) and free; the
    // system font's metrics (average width, line height, external leading).
    int (*buildFontTable)(void);
    void (*freeFontTable)(void);
    void (*systemFontMetrics)(int32_t* avgWidth, int32_t* lineHeight, int32_t* leading);
    // Printers: the printer list and the printer port buffer.
    void (*loadPrinters)(uint32_t flags);
    void (*freePrinters)(void);
    int (*allocPortBuffer)(void);
    void (*freePortBuffer)(void);
    void (*afterStartup)(void);
    void (*beforeShutdown)(void);
};
static_assert(sizeof(VuCoreSeams) == 12 * sizeof(void*), "VuInstallSeams takes every member");

// Values the standard controls read, measured once at start-up.
struct ControlMetrics {
    int32_t charWidth, lineHeight, externalLeading;
    int32_t cellCx, cellCy;    // one image of system bitmap 48 (a 4 x 3 sheet)
    int32_t bitmapSize[5][2];  // system bitmaps 36, 37, 47, 6, 23
    int32_t sysValues[18];     // 26 27 38 39 22 23 32 31 30 48 49 50 28 29 20 21 33 34
    int32_t thinBorder[2];     // 26, 27
    int32_t cellSize[2];
};

enum { VU_SYSTEM_COLOURS = 41, VU_SYSTEM_POINTERS = 39, VU_SYSTEM_BITMAPS = 16 };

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

// What the keyboard poll keeps between polls.
struct VuKeyboardState {
    int32_t started;       // the profile's timing has been read
    uint32_t delay, rate;  // typematic delay and rate in ms (the profile's values + 1)
    int32_t mapFrom860;    // keys come in code page 860 for a program on 850
    uint32_t lastFlags;    // the last key
    uint32_t lastChar;
    uint32_t lastScan;
    uint32_t lastVirtualKey;
    uint32_t lastTime;      // message time of the last key
    uint32_t typematic;     // 0 no key held, else ms after which it counts as released
    uint32_t lastShift;     // VU_KC_SHIFT, VU_KC_CTRL, VU_KC_ALT as last seen
    uint32_t lastModifier;  // the virtual key of the modifier pressed last, 0 after a key
};

#pragma pack(push, 1)
struct HookRec {
    VuHookProc proc;
    uint32_t module;   // the caller's identifying value
    QueueRec* queue;   // current when the hook was set
    QueueRec* filter;  // 0: every queue
    HookRec* prev;
    HookRec* next;
};
#pragma pack(pop)
static_assert(sizeof(HookRec) == 24, "HookRec is six 32-bit fields");

struct HookChain {
    HookRec* head;  // set last, called first
    HookRec* tail;
};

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
    WindowRec* captureWindow;
    WindowRec* sysModalWindow;
    int focusChanging;  // a focus change is sending its notifications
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

    // Display and start-up state.
    int displayOpen;  // the driver opened (its result was 0)
    int fontTableBuilt;
    int32_t mouseButtons;
    int32_t colourDepth;
    uint32_t sysColourRgb[VU_SYSTEM_COLOURS];
    uint32_t sysColourIndex[VU_SYSTEM_COLOURS];
    uint16_t pointerResource[VU_SYSTEM_POINTERS + 1];  // by pointer id 1..39
    void* systemBitmaps[VU_SYSTEM_BITMAPS];
    void* memoryDc;
    void* wallpaper;
    ControlMetrics metrics;

    VuCoreSeams seams;

    VuKeyboardState keyboard;
    HookChain hooks[VU_HOOK_TYPES];
};

extern VuCoreState g_vu;

// Seams: fills the members the record provides (null members are left).
void VuInstallSeams(const VuCoreSeams* provided);
// Installs every layer's seams; run once at start-up (a seam already there
// is kept). VuUnwireLayers gives the graphics engine its defaults back.
void VuWireLayers(void);
void VuUnwireLayers(void);

// Start-up steps (vu_anchor_*.cpp).
int VuSetUpDisplay(void);
void VuShutDownDisplay(void);
void VuConvertSystemColours(void);
int VuRegisterSystemClasses(void);  // the control classes, then the metrics
void VuCreateImeWindow(void);
void VuFreeSystemBitmaps(void);
// The wallpaper from a BMP file image (checked against its size); null when
// the image is not one.
struct BitmapRec* VuWallpaperFromImage(struct PresSpace* ps, const uint8_t* image, uint32_t size);
// The default system colours as 00RRGGBBh.
extern const uint32_t kVuDefaultSysColours[VU_SYSTEM_COLOURS];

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
static inline int VuIsFrameRec(WindowRec* w) { return (w->cls->style & VU_CLASS_FRAME) != 0; }
// The FrameData of a frame window; 0 for other windows and a frame past its
// VM_DESTROY.
static inline FrameData* VuFrameDataOf(WindowRec* w) {
    return VuIsFrameRec(w) ? (FrameData*)w->data : 0;
}
// The window at w's own level through which w is owned (0 when none).
WindowRec* VuOwnerSiblingOf(WindowRec* w);
// Activation order among siblings (next, with the stop flag; previous).
WindowRec* VuActivationNext(WindowRec* w, int stop);
WindowRec* VuActivationPrev(WindowRec* w);
// The next activatable frame after x in activation order. The walk ends when
// it comes back to x or to the first window it found: then it answers none,
// or with skipMinimised (which passes over minimised frames) that window.
WindowRec* VuNextActivatable(WindowRec* x, int skipMinimised, int forward, int stop);
// VuQueryWindow codes 6 and 7: from w's top-level ancestor.
WindowRec* VuNextFrame(WindowRec* w, int forward);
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

// Input: the keyboard and mouse polls fill the system input queue; the
// input hooks see every message the loop takes (nonzero swallows it).
void VuKeyboardPoll(QueueRec* sys);
void VuMousePoll(QueueRec* sys);
int VuCallInputHooks(AnchorBlock* anchor, MessageRec* msg, uint32_t remove);
// Frees every hook (shut-down).
void VuFreeAllHooks(void);
// The keyboard's tables: the virtual key of a BIOS key word (0 for none),
// the character of a scan code with shift up (0 for none), and a character
// typed in code page 860 as code page 850 has it (FFh when 850 lacks it).
uint32_t VuVirtualKeyOf(uint16_t keyWord);
uint8_t VuUnshiftedChar(uint8_t scan);
uint8_t VuCp860To850(uint8_t ch);
// The keyboard driver's code page (interrupt 2Fh AD80h), 437 without one.
uint32_t VuKeyboardCodePage(void);
// The mouse with the display: set up for the screen size (answers the
// buttons, 0 for no usable mouse) and shut down.
int32_t VuMouseSetUp(int32_t cx, int32_t cy);
void VuMouseShutDown(void);
// Makes system pointer id (1 the arrow) the current pointer.
void VuSetSystemPointer(uint32_t id);
// Makes the mouse layer report the pointer position again (after the window
// under it may have changed its mind: enabled, disabled, capture released).
void VuMouseRefresh(void);
// The system pointers 1 to 39 from the system module (at display set-up),
// and their deletion after the display has closed.
void VuLoadSystemPointers(void);
void VuFreeSystemPointers(void);

// Focus: the hand-off when the focus window or one of its ancestors w goes
// away; the default chain query of VM_CHAINQUERY.
void VuMoveFocusFrom(WindowRec* w);
uint32_t VuDefChainQuery(VuHandle window, uint32_t code, uint32_t other);
// The focus change (0 = the desktop), answering as VuSetFocusFlags.
int VuChangeFocus(WindowRec* w, uint32_t flags);
// Sends VM_FOCUSNOTIFY on up the chain (to w); an owner ring ends it.
int32_t VuPassFocusNotify(WindowRec* w, uint32_t p1, uint32_t p2);
// Asks w a chain query: the raw answer, or the answer as a window (0 for
// none, the desktop and the object window).
uint32_t VuAskChain(WindowRec* w, uint32_t code, VuHandle other);
WindowRec* VuAskChainWindow(WindowRec* w, uint32_t code, VuHandle other);

// Text cursor: destroyed with its window; one blink step (timer 0xFFFF).
void VuDestroyCursorOf(WindowRec* w);
void VuBlinkCursor(WindowRec* w);
// Moves the cursor's position (and its clip rectangle when withClip) by
// (dx, dy) in its window's coordinates, without drawing.
void VuOffsetCursor(int32_t dx, int32_t dy, int withClip);

// Presentation parameters: a window's own copy of a block at creation, freed
// with the window.
void* VuCopyPresParams(const void* block);
void VuFreePresParams(void* block);
// Blocks from outside: the block's size (its head and entries) when its
// entries fill its byte count exactly within `available` bytes, else 0.
uint32_t VuCheckPresParams(const void* block, uint32_t available);
// Replaces w's block by a copy of block (null removes it) and tells the
// windows concerned with id 0; 0 when the block is refused or memory runs out.
int VuSetPresParamBlock(WindowRec* w, const void* block);

// Timers and the millisecond clock.
void VuClockRead(void);
uint32_t VuMessageTime(void);
void VuStopTimersOf(WindowRec* w);
int VuTimerCheck(MessageRec* out, WindowRec* filter, uint32_t remove);

// Dialog templates (outside input): the number of item records when every
// count, offset and text lies inside size bytes, else 0. Creation from a
// template bounded by size (0 for a damaged one, leaving no window).
#include "vu_dialog.h"
uint32_t VuCheckDialogTemplate(const uint8_t* tmpl, uint32_t size);
VuHandle VuCreateDialogFromBytes(VuHandle parent, VuHandle owner, VuWindowProc proc,
                                 const uint8_t* tmpl, uint32_t size, void* createParams,
                                 ResourceModule* module);
