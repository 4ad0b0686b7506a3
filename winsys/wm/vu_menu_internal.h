// Menu windows' own records and the operations the menu window procedure
// dispatches to: building from templates, the item messages, layout and
// painting.
#pragma once
#include "ctl_items.h"
#include "vu_menu.h"
#include "vu_types.h"

struct PresSpace;
struct BitmapRec;

#pragma pack(push, 1)
// One element of a menu's item array, followed for text items by the
// display text (zero-terminated).
struct MenuItemEntry {
    int16_t leftWidth;  // pull-downs: the width of the first column
    uint16_t style;
    uint16_t attribute;
    uint16_t id;
    VuHandle submenu;
    int16_t x, y, cx, cy;              // inside the menu, y upward
    int16_t mnemonicX, mnemonicWidth;  // -1: not measured
    int16_t textWidth;                 // -1: not measured
    int16_t highlightWidth, rowHeight;
    int16_t mnemonicPos;  // byte offset in the display text, -1 none
    uint8_t escape[2];    // the characters of a 1Eh/1Fh pair, 0 none
    uint8_t flags;        // MIF_
    uint8_t reserved[3];
    BitmapRec* markBitmap;    // 0: the default check mark
    BitmapRec* noMarkBitmap;  // 0: nothing
    uint32_t handle;          // bitmap and owner-drawn items only
};

struct MenuData {
    int32_t count;
    int32_t selected;  // -1 none
    uint32_t state;    // MD_
    ItemArray* items;
    int32_t width, height;  // width -1: layout needed
    VuHandle savedFocus;
    uint32_t tracking;
    int32_t colours[7];  // MC_
    int32_t avgWidth, maxBaselineExt, maxDescender, externalLeading, underscoreSize, underscorePos;
    uint32_t style;          // the window style, refreshed on every message
    ResourceModule* module;  // the module "#" bitmaps come from while building
};
#pragma pack(pop)
enum { MENU_ENTRY_SIZE = 46, MENU_ENTRY_SIZE_HANDLE = 50 };
static_assert(sizeof(MenuItemEntry) == 46 + sizeof(uint32_t) + 2 * (sizeof(void*) - 4),
              "46 bytes, 50 with the item handle");
static_assert(sizeof(void*) != 4 || sizeof(MenuData) == 92, "MenuData is 92 bytes");

enum : uint8_t { MIF_OWNS_BITMAP = 1 };

enum : uint32_t {
    MD_SUBMENU_OPEN = 0x001,
    MD_OPENED_BY_PRESS = 0x002,
    MD_FLIPPED_LEFT = 0x004,
    MD_OPENED_UP = 0x008,
    MD_TRACKING = 0x010,
    MD_TIMER = 0x020,
    MD_BACK_ON_ITEM = 0x040,
    MD_SELECTED_TRACKING = 0x080,
    MD_LAID_OUT_AS_BAR = 0x100,
    MD_SHOWN = 0x200,
    MD_ITEMS_FREED = 0x400,
    MD_METRICS_STALE = 0x800,
};

// Indexes of MenuData::colours.
enum {
    MC_TEXT,
    MC_BACK,
    MC_HILITE_TEXT,
    MC_HILITE_BACK,
    MC_LINES,
    MC_DISABLED_TEXT,
    MC_DISABLED_BACK
};

static inline int VuMenuEntryHasHandle(uint16_t style) {
    return (style & (MIS_BITMAP | MIS_OWNERDRAW)) != 0;
}
static inline uint32_t VuMenuEntrySize(uint16_t style) {
    return VuMenuEntryHasHandle(style) ? MENU_ENTRY_SIZE_HANDLE : MENU_ENTRY_SIZE;
}

// The menu of a window of class #4 (0 for others or before VM_CREATE).
MenuData* VuMenuDataOf(WindowRec* w);
int VuIsMenuWindow(WindowRec* w);
// An item style with its kind made plain: text when it names no kind, no
// text beside a bitmap, separator or owner-drawn item.
uint16_t VuMenuNormaliseStyle(uint16_t style);
// Entry i (0 outside the range) and its display text ("" for non-text items).
MenuItemEntry* VuMenuEntry(MenuData* md, int32_t i);
const char* VuMenuEntryText(MenuData* md, int32_t i);

// The template reader. A template is checked against the bytes it came
// with; nested templates lie inside their parent's.
struct MenuTemplateRef {
    const uint8_t* base;  // the whole resource (presentation parameters count from it)
    uint32_t size;
    uint32_t offset;  // this level's header
};
// Checks a whole template (every level, count, text and offset) without
// building anything; 1 when it may be built.
int VuMenuCheckTemplate(const uint8_t* data, uint32_t size);

// VM_CREATE (p1 a template or 0) and VM_DESTROY; the create answer is 0 when
// the menu may be made, 1 to refuse it.
int32_t VuMenuCreate(WindowRec* w, const uint8_t* tmpl);
void VuMenuDestroy(WindowRec* w);
// The item messages (384-388, 392, 395-402, 404, 497-506, 508, 528) and
// system value 66 (45); 0 when msg is none of them.
int VuMenuIsItemMessage(uint32_t msg);
int32_t VuMenuItemMessage(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2);
void VuMenuSysValueChanged(WindowRec* w, uint32_t first, uint32_t last);
// Dispatches the messages of this layer (create, destroy, item messages,
// size adjustment, paint, system values); 1 with *answer set when msg was
// one of them.
int VuMenuDispatch(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2, int32_t* answer);

// Layout.
void VuMenuRefreshMetrics(WindowRec* w, MenuData* md);
// Lays the items out for the proposed size (VM_ADJUSTPOSITION with the size
// flag) and replaces it with the computed size.
void VuMenuLayout(WindowRec* w, MenuData* md, int32_t* cx, int32_t* cy);
// After a change of items: layout marked invalid and the menu resized.
void VuMenuRelayout(WindowRec* w);
// Index of the item at a point of the menu: -1 when the menu is not
// visible, -2 when no item is there.
int32_t VuMenuItemAt(WindowRec* w, int32_t x, int32_t y);
// An item's highlight area in menu coordinates.
Rect VuMenuHighlightRect(MenuData* md, int32_t i);

// Painting: the whole menu (VM_PAINT) and one item on its own.
void VuMenuPaint(WindowRec* w);
void VuMenuDrawItem(WindowRec* w, PresSpace* ps, int32_t i, int fullRepaint);
void VuMenuRedrawItem(WindowRec* w, int32_t i);

// ---- the menu procedure: selection, menu mode, tracking and keys ----

// State bits beyond those above: the delay timer is the close timer (not
// the open timer).
enum : uint32_t { MD_CLOSE_TIMER = 0x1000 };

// The tracking word's parts (MenuData::tracking).
enum : uint32_t {
    MT_HIGHLIGHT = 0x0003,
    MT_KEYBOARD = 0x0100,
    MT_BUTTON3 = 0x0200,
    MT_BUTTON2 = 0x0400,
    MT_BUTTON1 = 0x0800,
    MT_INPUT = 0x0F00,
    MT_TRACKED = 0x3000,  // the button being tracked, 1 to 3, << 12
    MT_KEEPVERTICAL = 0x4000,
    MT_KEEPHORIZONTAL = 0x8000,
};

// Flags of the select step (also the high word of VM_MENUSELECTINDEX).
enum : uint32_t {
    MSF_HIGHLIGHT = 0x01,
    MSF_FIRSTINSUB = 0x04,
    MSF_PASS = 0x08,
    MSF_OPEN = 0x10,
    MSF_CLOSEFIRST = 0x20,
    MSF_SELECT = MSF_HIGHLIGHT,                                       // 1
    MSF_SELECTOPEN = MSF_OPEN | MSF_HIGHLIGHT,                        // 17
    MSF_SELECTOPENFIRST = MSF_OPEN | MSF_FIRSTINSUB | MSF_HIGHLIGHT,  // 21
    MSF_SELECTCLOSE = MSF_CLOSEFIRST | MSF_HIGHLIGHT,                 // 33
};

// Sources of the posted commands (the high word of their p2).
enum : uint32_t { MENU_SOURCE_KEYBOARD = 0, MENU_SOURCE_MOUSE = 1 };

// The delay timer's id on a menu window (id 0 cannot be started).
enum : uint32_t { MENU_DELAY_TIMER = 0xFFFC };

// The frame's system-menu button id.
enum : uint16_t { MENU_SYSMENU_ID = 0x8002 };

static inline bool VuMenuIsBar(const MenuData* md) { return (md->style & MS_ACTIONBAR) != 0; }
static inline bool VuMenuIsRoot(const MenuData* md) { return (md->style & MS_ROOT) != 0; }
// A frame's menu bar (root, not a pop-up) and a pop-up root.
static inline bool VuMenuIsFrameMenu(const MenuData* md) {
    return (md->style & (MS_ROOT | MS_POPUP)) == MS_ROOT;
}
static inline bool VuMenuIsPopupRoot(const MenuData* md) {
    return (md->style & (MS_ROOT | MS_POPUP)) == (MS_ROOT | MS_POPUP);
}
// Separators and static items are never selected.
static inline bool VuMenuSelectable(const MenuItemEntry* e) {
    return e && !(e->style & (MIS_SEPARATOR | MIS_STATIC));
}

// The chain: its root, whether other is a menu of w's chain, whether the
// focus is on one.
WindowRec* VuMenuRootOf(WindowRec* w);
bool VuMenuInChain(WindowRec* w, WindowRec* other);
bool VuMenuChainHasFocus(WindowRec* w);
// The frame's system-menu button (title-button style, id 8002h), and that
// button inside a frame.
bool VuMenuIsSysMenuButton(WindowRec* w);
bool VuMenuIsFrameSysMenuButton(WindowRec* w);
// The input the menu accepts (MT_KEYBOARD, MT_BUTTONn): a frame's menu
// takes the keyboard and every button.
uint32_t VuMenuAcceptedInput(WindowRec* w, MenuData* md);
// The submenu of the selected item when it is open, else 0.
WindowRec* VuMenuOpenSubmenu(MenuData* md);
// The index of the item holding submenu sub, -1 when none.
int32_t VuMenuIndexOfSubmenu(MenuData* md, WindowRec* sub);
// The first owner up from w that is not a menu (0 when none).
WindowRec* VuMenuAppWindowOf(WindowRec* w);

// Menu mode: the focus on w (the old focus saved at the root and the input
// hook set when it came from outside the chain); the frame activated.
void VuMenuTakeFocus(WindowRec* w);
void VuMenuActivateFrame(WindowRec* w);
// Whether the menu may end: nothing selected, or neither the selected item
// nor its parent's selected item keeps the menu open.
bool VuMenuMayEnd(WindowRec* w);

// The select step (index -1 for none) and choosing an item; both answer
// 1/0.
int VuMenuSelect(WindowRec* w, int32_t i, uint32_t flags);
int VuMenuChoose(WindowRec* w, int32_t i, uint32_t source, int end);
// VM_MENUSELECTINDEX's index: -3 last selectable, -2 first selectable.
int32_t VuMenuResolveIndex(MenuData* md, int32_t i);
// The next selectable item (keyboard stepping skips style 200h items too)
// from index from in direction dir (1 or -1); wrap as told. -1 when none.
int32_t VuMenuStepIndex(MenuData* md, int32_t from, int dir, bool wrap);
// VM_MENUSELECTITEM (393) and VM_MENUSELECTSUBMENUITEM (409).
int32_t VuMenuSelectItem(WindowRec* w, uint32_t p1, uint32_t p2);
int32_t VuMenuSelectSubmenuItem(WindowRec* w, WindowRec* sub);

// Showing (VM_MENUPOPUPAT), hiding (VM_MENUDISMISS) and ending menu mode
// (VM_MENUEND).
int32_t VuMenuShow(WindowRec* w, uint32_t p1, uint32_t p2);
void VuMenuDismiss(WindowRec* w);
int32_t VuMenuEnd(WindowRec* w, VuHandle gaining);
// The root's saved focus window (passed up from submenus); clear takes it
// away.
VuHandle VuMenuSavedFocus(WindowRec* w, bool clear);
// Focus loss (VM_FOCUSNOTIFY losing).
int32_t VuMenuFocusLost(WindowRec* w, uint32_t p1, uint32_t p2);

// Mouse: buttons (113-121), moves while tracking, VM_MENUTRACK, the delay
// timer.
int32_t VuMenuButton(WindowRec* w, uint32_t msg, uint32_t p1);
int32_t VuMenuMouseMove(WindowRec* w, uint32_t p1);
int32_t VuMenuTrack(WindowRec* w, uint32_t p1, uint32_t p2);
void VuMenuDelayTimer(WindowRec* w);
void VuMenuStopTimer(WindowRec* w, MenuData* md);

// Keyboard: VM_CHAR and VM_MENUKEY, the mnemonic search, the frame's Alt
// mnemonics, accelerator translation and keyboard activation.
int32_t VuMenuKey(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t VuMenuFindMnemonic(WindowRec* w, uint32_t p1, VuHandle* holder);
int32_t VuMenuTranslateMnemonic(WindowRec* w, MessageRec* rec);
int32_t VuMenuTranslateKey(WindowRec* w, MessageRec* rec);
int32_t VuMenuActivate(WindowRec* w, uint32_t p1);
