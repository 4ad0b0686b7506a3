// Shared records of the window system core. All records are packed and hold
// 32-bit pointers (the whole suite is built for 32-bit protected mode), so
// their layout is the layout other code relies on.
#pragma once
#include <stddef.h>
#include <stdint.h>

typedef uint32_t VuHandle;  // window handle: 0x80000000 | slot, or 1..4

// Insert-behind markers and the two roots.
enum : uint32_t {
    VU_HWND_DESKTOP = 1,
    VU_HWND_OBJECT = 2,
    VU_HWND_TOP = 3,
    VU_HWND_BOTTOM = 4,
};

struct WindowRec;
struct QueueRec;
struct ClassRec;

// A window procedure: (window, message, p1, p2) -> answer.
typedef int32_t (*VuWindowProc)(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

#pragma pack(push, 1)

struct Point {
    int32_t x, y;
};

// y grows upward; right and top are exclusive.
struct Rect {
    int32_t left, bottom, right, top;
};

// The per-program token handed out by VuInitialize. Never read or written.
struct AnchorBlock {
    uint32_t token;
};

// Window style bits; the low 16 bits belong to the class.
enum : uint32_t {
    VU_STYLE_VISIBLE = 0x80000000u,
    VU_STYLE_DISABLED = 0x40000000u,
    VU_STYLE_CLIPCHILDREN = 0x20000000u,
    VU_STYLE_CLIPSIBLINGS = 0x10000000u,
    VU_STYLE_CLASSCARRIED = 0x08000000u,
    VU_STYLE_SYNCPAINT = 0x02000000u,
    VU_STYLE_MINIMIZED = 0x01000000u,
};

// Class style bits (low 16).
enum : uint32_t {
    VU_CLASS_MOVENOTIFY = 0x01,
    VU_CLASS_SIZEREDRAW = 0x04,
    VU_CLASS_HITTEST = 0x08,
    VU_CLASS_SYSTEM = 0x10,
    VU_CLASS_FRAME = 0x20,
};

// WindowRec state bits. Bit 4 is the showing bit; bit 0 marks a window whose
// destruction has begun (so nested destroys of it or its subtree are no-ops).
enum : uint8_t {
    VU_STATE_DESTROYING = 0x01,
    VU_STATE_SHOWING = 0x10,
};

struct WindowRec {
    QueueRec* queue;  // queue current when the window was created
    void* windowDc;   // the window's own DeviceContext
    ClassRec* cls;
    uint32_t style;
    int16_t x, y;  // lower-left corner relative to the parent
    int16_t cx, cy;
    uint16_t id;
    void* data;          // window word -8
    VuWindowProc proc;   // window word -3
    void* updateRegion;  // Region in screen coordinates, 0 when valid
    void* presParams;
    uint8_t state;
    WindowRec* parent;
    WindowRec* owner;
    WindowRec* nextSibling;  // the sibling just below in z-order
    WindowRec* topChild;
    WindowRec* savedFocus;
    uint32_t reserved;
    WindowRec* prevInList;
    WindowRec* nextInList;
    Rect screen;
    VuHandle handle;
    // the class's window-data bytes follow
};

struct ClassRec {
    AnchorBlock* anchor;
    uint32_t style;
    VuWindowProc proc;
    uint16_t dataBytes;
    uint32_t name;  // pointer to a heap copy, or 0xFFFF0000 + n
    ClassRec* prev;
    ClassRec* next;
};

struct ClassInfo {
    uint32_t style;
    VuWindowProc proc;
    uint16_t dataBytes;
};

// The record VM_CREATE carries in p2.
struct CreateParams {
    uint32_t presParams;
    uint32_t ctlData;
    uint32_t id;
    uint32_t insertBehind;
    uint32_t owner;
    int32_t cy, cx, y, x;
    uint32_t style;
    uint32_t text;
    uint32_t cls;
    uint32_t parent;
};

// One window's place in a positioning pass.
struct PositionRec {
    uint32_t flags;
    int32_t cy, cx, y, x;
    uint32_t insertBehind;
    VuHandle window;
    uint32_t reserved[2];
};

// Position flags.
enum : uint32_t {
    VU_POS_SIZE = 0x01,
    VU_POS_MOVE = 0x02,
    VU_POS_ZORDER = 0x04,
    VU_POS_SHOW = 0x08,
    VU_POS_HIDE = 0x10,
    VU_POS_NOREDRAW = 0x20,
    VU_POS_NOADJUST = 0x40,
    VU_POS_ACTIVATE = 0x80,
};

// The record of VM_SETPARAMS and VM_QUERYPARAMS.
struct WindowParams {
    uint32_t flags;
    uint32_t textLength;
    uint32_t text;
    uint32_t presParamLength;
    uint32_t presParams;
    uint32_t ctlDataLength;
    uint32_t ctlData;
};

struct MessageRec {
    VuHandle window;
    uint32_t msg;
    uint32_t p1, p2;
    uint32_t time;  // ms since the library's first clock reading
    uint32_t x, y;  // 16-bit screen position, widened without sign
    uint32_t reserved;
};

struct QueueRec {
    int16_t count;
    int16_t size;
    uint32_t time;
    int32_t x, y;
    uint32_t lastClickTime;
    int32_t lastClickX, lastClickY;
    uint32_t lastButton;
    uint32_t doubleClickSent;
    VuHandle semWindow[4];  // pending VM_SEMAPHORE1..4, 0 when none
    uint32_t semValue[4];
    void* accelTable;
    MessageRec msgs[];  // size entries, oldest first
};

struct TimerRec {
    WindowRec* window;
    uint32_t id;
    uint32_t period;     // ms
    uint32_t remaining;  // ms
};

// The window handle table: a fixed 32 KB block.
struct HandleSlot {
    void* object;
    uint32_t link;  // 0xFFFFFFFF reserved; else the next slot index in a list
};

struct HandleTable {
    uint32_t inUse;       // high-water mark, counting slot 0
    HandleSlot* nextNew;  // next never-used slot
    uint32_t delayedCount;
    uint32_t delayedHead;  // slot index, most recently freed first; 0 = none
    uint32_t reuseCount;
    uint32_t reuseHead;  // slot index, lowest first; 0 = none
    uint32_t unused;
    uint8_t* end;  // end of the block
    HandleSlot slots[];
};

#pragma pack(pop)

static_assert(sizeof(Rect) == 16, "Rect is four 32-bit values");
static_assert(sizeof(MessageRec) == 32, "MessageRec is eight 32-bit fields");
static_assert(sizeof(TimerRec) == 16, "TimerRec is four 32-bit fields");
static_assert(sizeof(PositionRec) == 36, "PositionRec is nine 32-bit fields");
static_assert(sizeof(CreateParams) == 52, "CreateParams is thirteen 32-bit fields");
static_assert(sizeof(HandleTable) == 32, "the handle table header is 32 bytes");
static_assert(sizeof(HandleSlot) == 8, "handle slots are 8 bytes");
