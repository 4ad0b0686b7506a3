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
