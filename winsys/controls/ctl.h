// The standard controls: window procedures of the system classes and the
// messages they answer.
#pragma once
#include "vu_dialog.h"
#include "vu_types.h"

// Static control (class #5).
enum : uint32_t {
    VM_STATICSETHANDLE = 0x100,
    VM_STATICQUERYHANDLE = 0x101,
};
// Kinds: the low four bits of the window style.
enum : uint32_t {
    SS_TEXT = 1,
    SS_GROUPBOX = 2,
    SS_ICON = 3,
    SS_BITMAP = 4,
    SS_FGNDRECT = 5,
    SS_HALFTONERECT = 6,
    SS_BKGNDRECT = 7,
    SS_FGNDFRAME = 8,
    SS_HALFTONEFRAME = 9,
    SS_BKGNDFRAME = 10,
    SS_SYSICON = 11,
};
int32_t CtlStaticProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

// Button control (class #3). VM_BUTTONCLICK (0x120) and VM_BUTTONSETDEFAULT
// (0x126) are the dialog manager's.
enum : uint32_t {
    VM_BUTTONQUERYCHECKINDEX = 0x121,
    VM_BUTTONQUERYHILITE = 0x122,
    VM_BUTTONSETHILITE = 0x123,
    VM_BUTTONQUERYCHECK = 0x124,
    VM_BUTTONSETCHECK = 0x125,
    VM_BUTTONSETTEXTALIGN = 0x127,
};
// Kinds (low four bits of the window style) and style bits.
enum : uint32_t {
    BS_PUSHBUTTON = 0,
    BS_CHECKBOX = 1,
    BS_AUTOCHECKBOX = 2,
    BS_RADIOBUTTON = 3,
    BS_AUTORADIOBUTTON = 4,
    BS_3STATE = 5,
    BS_AUTO3STATE = 6,
    BS_USERBUTTON = 7,
    BS_TEXTBELOW = 0x10,
    BS_MINIICON = 0x20,
    BS_BITMAP = 0x40,
    BS_ICON = 0x80,
    BS_HELP = 0x100,
    BS_SYSCOMMAND = 0x200,
    BS_DEFAULT = 0x400,
    BS_NOPOINTERFOCUS = 0x800,
    BS_NOMOVETEXT = 0x1000,
    BS_NOCURSORSELECT = 0x2000,
};
// Notification codes (high word of VM_CONTROLNOTIFY's p1).
enum : uint32_t {
    BUTTONN_CLICKED = 1,
    BUTTONN_DBLCLICKED = 2,
    BUTTONN_PAINT = 3,
};
// Owner-drawn state bits.
enum : uint32_t {
    BUTTON_DRAW_HILITE = 0x100,
    BUTTON_DRAW_DISABLED = 0x200,
    BUTTON_DRAW_DEFAULT = 0x400,
};
#pragma pack(push, 1)
// Control data of VM_CREATE, VM_SETPARAMS and VM_QUERYPARAMS: length 6 or 10.
struct ButtonCtlData {
    uint16_t length;
    uint16_t check;
    uint16_t hilite;
    uint32_t image;  // length 10 only
};
// p2 of the owner-draw notification.
struct ButtonOwnerDraw {
    VuHandle window;
    uint32_t ps;
    uint32_t state;
    uint32_t previous;
};
#pragma pack(pop)
static_assert(sizeof(ButtonCtlData) == 10, "button control data is 10 bytes");
static_assert(sizeof(ButtonOwnerDraw) == 16, "owner-draw record is four 32-bit fields");
int32_t CtlButtonProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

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

// Scroll bar (class #8).
enum : uint32_t {
    VM_SCROLLSETSCROLLBAR = 0x1A0,
    VM_SCROLLSETPOS = 0x1A1,
    VM_SCROLLQUERYPOS = 0x1A2,
    VM_SCROLLQUERYRANGE = 0x1A3,
    VM_SCROLLSETTHUMBSIZE = 0x1A6,
};
// Scroll-bar window style bits.
enum : uint32_t {
    SCROLL_VERTICAL = 0x0001,
    SCROLL_LIVETHUMB = 0x0004,  // set by the bar on every bar
};
// The codes in the high half of p2 of VM_VSCROLL and VM_HSCROLL.
enum : uint32_t {
    SCROLL_LINEUP = 1,  // also line left
    SCROLL_LINEDOWN = 2,
    SCROLL_PAGEUP = 3,
    SCROLL_PAGEDOWN = 4,
    SCROLL_THUMBMOVING = 5,
    SCROLL_THUMBRELEASED = 6,
    SCROLL_ENDPRESS = 7,
};
#pragma pack(push, 1)
// Control data at creation and of VM_SETPARAMS / VM_QUERYPARAMS.
struct ScrollBarCtlData {
    uint16_t length;  // 14 when visible and total are present
    uint16_t reserved;
    int16_t first, last, position;
    int16_t visible, total;
};
#pragma pack(pop)
static_assert(sizeof(ScrollBarCtlData) == 14, "ScrollBarCtlData is seven 16-bit fields");
int32_t CtlScrollBarProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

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

// Combo box (class #2).
enum : uint32_t {
    VM_COMBOFOCUSENTRY = 0x102,
    VM_COMBOSHOWLIST = 0x170,
    VM_COMBOSETHILITE = 0x171,
    VM_COMBOQUERYLISTSHOWING = 0x172,
    VM_COMBOSETLISTABOVE = 0x17A,
    VM_COMBOQUERYLISTABOVE = 0x17B,
};
// Notification codes (high word of VM_CONTROLNOTIFY's p1).
enum : uint32_t {
    COMBON_EDITCHANGE = 1,
    COMBON_EDITSCROLL = 2,
    COMBON_MEMERROR = 3,
    COMBON_LISTSELECT = 4,
    COMBON_LISTSCROLL = 5,
    COMBON_SHOWLIST = 6,
    COMBON_ENTER = 7,
};
int32_t CtlComboBoxProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
