// The standard controls: window procedures of the system classes and the
// messages they answer.
#pragma once
#include "vu_types.h"

// Title bar (class #9).
enum : uint32_t {
    VM_TITLEBARSETHILITE = 0x1E3,
    VM_TITLEBARQUERYHILITE = 0x1E4,
};
int32_t CtlTitleBarProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

// Frame window (class #1).
int32_t CtlFrameProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

// Entry field (class #6).
enum : uint32_t {
    VM_ENTRYQUERYCHANGED = 0x140,
    VM_ENTRYQUERYSEL = 0x141,
    VM_ENTRYSETSEL = 0x142,
    VM_ENTRYSETTEXTLIMIT = 0x143,
    VM_ENTRYCUT = 0x144,
    VM_ENTRYCOPY = 0x145,
    VM_ENTRYCLEAR = 0x146,
    VM_ENTRYPASTE = 0x147,
    VM_ENTRYQUERYFIRSTCHAR = 0x148,
    VM_ENTRYSETFIRSTCHAR = 0x149,
    VM_ENTRYQUERYREADONLY = 0x14A,
    VM_ENTRYSETREADONLY = 0x14B,
};
// Entry field notification codes (high half of VM_CONTROLNOTIFY's p1).
enum : uint32_t {
    ENTRYN_SETFOCUS = 0x01,
    ENTRYN_KILLFOCUS = 0x02,
    ENTRYN_CHANGE = 0x04,
    ENTRYN_SCROLL = 0x08,
    ENTRYN_MEMERROR = 0x10,
    ENTRYN_OVERFLOW = 0x20,
    ENTRYN_INSERTMODE = 0x40,
};
// Entry field styles (low 16 bits of the window style).
enum : uint32_t {
    ENTRYS_ALIGNMASK = 0x0003,
    ENTRYS_CENTER = 0x0001,
    ENTRYS_RIGHT = 0x0002,
    ENTRYS_AUTOSCROLL = 0x0004,
    ENTRYS_MARGIN = 0x0008,
    ENTRYS_AUTOTAB = 0x0010,
    ENTRYS_READONLY = 0x0020,
    ENTRYS_UNREADABLE = 0x0080,
};
#pragma pack(push, 1)
// The control data an entry field is created with.
struct EntryCtlData {
    uint16_t size;
    uint16_t textLimit;
    uint16_t firstSel;
    uint16_t lastSel;
};
#pragma pack(pop)
static_assert(sizeof(EntryCtlData) == 8, "EntryCtlData is four 16-bit values");
int32_t CtlEntryFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
