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

// List box (class #7).
enum : uint32_t {
    VM_LISTQUERYCOUNT = 0x160,
    VM_LISTINSERTITEM = 0x161,
    VM_LISTSETTOPINDEX = 0x162,
    VM_LISTDELETEITEM = 0x163,
    VM_LISTSELECTITEM = 0x164,
    VM_LISTQUERYSELECTION = 0x165,
    VM_LISTSETITEMTEXT = 0x166,
    VM_LISTQUERYITEMTEXTLENGTH = 0x167,
    VM_LISTQUERYITEMTEXT = 0x168,
    VM_LISTSEARCHSTRING = 0x16B,
    VM_LISTSETITEMHEIGHT = 0x16C,
    VM_LISTQUERYTOPINDEX = 0x16D,
    VM_LISTDELETEALL = 0x16E,
    VM_LISTINSERTMULTIPLE = 0x16F,
    VM_LISTSETHORZEXTENT = 0x660,
    VM_LISTITEMFROMY = 0x7777,
};
// List box window style bits.
enum : uint32_t {
    LIST_MULTIPLESEL = 0x0001,
    LIST_NOADJUSTPOS = 0x0004,
    LIST_HORZSCROLL = 0x0008,
    LIST_EXTENDEDSEL = 0x0010,
};
// Insertion indexes of VM_LISTINSERTITEM and VM_LISTINSERTMULTIPLE.
enum : int32_t {
    LIST_END = -1,
    LIST_SORTASCENDING = -2,
    LIST_SORTDESCENDING = -3,
};
// Answers of the insertions.
enum : int32_t { LIST_ERROR = -3, LIST_MEMERROR = -2 };
// VM_LISTQUERYSELECTION: from the start, or the cursored item.
enum : int32_t { LIST_FIRST = -1, LIST_CURSORED = -4 };
// VM_LISTSEARCHSTRING options (low 16 bits of p1).
enum : uint32_t {
    LIST_SEARCH_STARTLAST = 0x1000,  // the start item is examined last
    LIST_SEARCH_BEFORE = 0x2000,     // the first text that sorts before the one given
    LIST_SEARCH_AFTER = 0x4000,      // the first text that sorts after it
};
// Notification codes (high half of VM_CONTROLNOTIFY's p1).
enum : uint32_t {
    LISTN_SELECT = 1,
    LISTN_SETFOCUS = 2,
    LISTN_KILLFOCUS = 3,
    LISTN_SCROLL = 4,
    LISTN_ENTER = 5,
};
#pragma pack(push, 1)
// The record p1 of VM_LISTINSERTMULTIPLE points at.
struct ListInsertMultiple {
    int32_t index;
    int32_t count;
};
#pragma pack(pop)
static_assert(sizeof(ListInsertMultiple) == 8, "index and count");
int32_t CtlListBoxProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
