// Keyboard input, hooks, accelerators and the alarm.
#pragma once
#include "vu_types.h"

// VM_CHAR: p1 = flags | repeat count << 16 | scan code << 24;
// p2 = character | virtual key << 16 (a double-byte character has its lead
// byte in bits 0 to 7 and its second byte in bits 8 to 15).
enum : uint32_t {
    VU_KC_CHAR = 0x01,
    VU_KC_VIRTUALKEY = 0x02,
    VU_KC_SCANCODE = 0x04,
    VU_KC_SHIFT = 0x08,
    VU_KC_CTRL = 0x10,
    VU_KC_ALT = 0x20,
    VU_KC_KEYUP = 0x40,
    VU_KC_PREVDOWN = 0x100,
};

// Virtual keys.
enum : uint32_t {
    VU_VK_BUTTON1 = 1,
    VU_VK_BUTTON2 = 2,
    VU_VK_BREAK = 4,
    VU_VK_BACKSPACE = 5,
    VU_VK_TAB = 6,
    VU_VK_BACKTAB = 7,
    VU_VK_NEWLINE = 8,
    VU_VK_SHIFT = 9,
    VU_VK_CTRL = 10,
    VU_VK_ALT = 11,
    VU_VK_ESC = 15,
    VU_VK_SPACE = 16,
    VU_VK_PAGEUP = 17,
    VU_VK_PAGEDOWN = 18,
    VU_VK_END = 19,
    VU_VK_HOME = 20,
    VU_VK_LEFT = 21,
    VU_VK_UP = 22,
    VU_VK_RIGHT = 23,
    VU_VK_DOWN = 24,
    VU_VK_PRINTSCRN = 25,
    VU_VK_INSERT = 26,
    VU_VK_DELETE = 27,
    VU_VK_ENTER = 30,
    VU_VK_F1 = 32,  // F1 to F10 are 32 to 41
    VU_VK_F11 = 42,
    VU_VK_F12 = 43,
};

// 0xFFFF8000 when the key is down, else 0: mouse buttons 1 and 2, shift, ctrl
// and alt (as the last keyboard poll saw them); every other key answers 0.
uint32_t VuQueryKeyState(AnchorBlock* anchor, uint32_t virtualKey);

// ---- hooks ----
enum : uint32_t { VU_HOOK_TYPES = 25, VU_HOOK_INPUT = 1 };
// The queue argument of the hook calls: 0 all queues, this value the current
// queue, any other value a queue.
#define VU_HOOK_CURRENT_QUEUE ((QueueRec*)1)

// A hook procedure. For the input hook (type 1): (the anchor argument of
// VuPeekMessage, the message, the peek's remove flags) -> 0 lets the message
// through, nonzero swallows it; the procedure may change the record.
typedef int32_t (*VuHookProc)(AnchorBlock* anchor, MessageRec* msg, uint32_t remove);

int VuSetHook(AnchorBlock* anchor, QueueRec* queue, uint32_t type, VuHookProc proc,
              uint32_t module);
int VuReleaseHook(AnchorBlock* anchor, QueueRec* queue, uint32_t type, VuHookProc proc,
                  uint32_t module);

// ---- accelerators ----
// Entry flags.
enum : uint16_t {
    VU_AF_CHAR = 0x01,
    VU_AF_VIRTUALKEY = 0x02,
    VU_AF_SCANCODE = 0x04,
    VU_AF_SHIFT = 0x08,
    VU_AF_CTRL = 0x10,
    VU_AF_ALT = 0x20,
    VU_AF_LONEKEY = 0x40,
    VU_AF_SYSCOMMAND = 0x100,
    VU_AF_HELP = 0x200,
};

#pragma pack(push, 1)
struct AccelEntry {
    uint16_t flags;
    uint16_t key;  // character, virtual key or scan code, as the flags say
    uint16_t command;
};

// The accelerator table resource (type 8), little-endian.
struct AccelResourceData {
    uint16_t count;
    uint16_t codepage;  // not read
    AccelEntry entries[];
};

// An accelerator table in memory: a header, then the copy of the resource.
struct AccelTableBlock {
    uint32_t reserved0, reserved1;
    AccelTableBlock* self;
    uint32_t reserved3;
    AccelResourceData data;
};
#pragma pack(pop)
static_assert(sizeof(AccelEntry) == 6, "accelerator entries are 6 bytes");
static_assert(sizeof(AccelResourceData) == 4, "the resource's count and code page");
static_assert(offsetof(AccelTableBlock, data) == 16, "four reserved words before the resource");

// Tables travel as plain pointers (message parameters, window data).
void* VuLoadAccelTable(AnchorBlock* anchor, void* module, uint32_t id);
int VuDestroyAccelTable(void* table);
int VuSetAccelTable(AnchorBlock* anchor, void* table, VuHandle window);
void* VuQueryAccelTable(AnchorBlock* anchor, VuHandle window);
// Rewrites a key message (VM_CHAR) that matches an entry of the table into a
// command, system command or help message for the window: 1 when translated.
int VuTranslateAccel(AnchorBlock* anchor, VuHandle window, void* table, MessageRec* msg);

// ---- alarm ----
enum : uint32_t { VU_ALARM_WARNING = 0, VU_ALARM_NOTE = 1, VU_ALARM_ERROR = 2 };
// The standard beep of the type (system values 13 to 18), when alarms are on
// (system value 6). Answers 1.
int VuAlarm(VuHandle desktop, uint32_t type);
