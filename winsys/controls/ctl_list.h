// The list box's state and the operations its files share.
#pragma once
#include "ctl.h"
#include "ctl_internal.h"
#include "ctl_items.h"

struct PresSpace;

#pragma pack(push, 1)
struct ListBoxData {
    int32_t itemHeight;  // h
    int32_t descender;   // d, the font's maximum descender
    int32_t count;
    int32_t cursor;   // the cursored item, -1 for none
    int32_t top;      // the item in the first row
    int32_t visible;  // whole rows that fit
    uint32_t state;   // LIST_ST_
    ItemArray* items;
    int32_t extra;  // 1 when a partial row shows below the whole rows
    int32_t textColour, backColour, hiliteTextColour, hiliteBackColour, borderColour;
    int32_t hpos;             // in columns of the average character width
    uint32_t extent;          // pixels: the widest text, or what the owner set
    VuWindowProc scrollProc;  // the scroll bars' own procedure
    int32_t avgWidth;
    int32_t anchor, rangeEnd;  // extended selection
    uint32_t style;            // the window's, copied at every message
};
#pragma pack(pop)
static_assert(sizeof(ListBoxData) == 76 + 2 * sizeof(void*), "ListBoxData field order is fixed");

enum : uint32_t {
    LIST_ST_TRACKING = 0x01,
    LIST_ST_DOUBLECLICK = 0x02,
    LIST_ST_HEIGHTSET = 0x04,  // the owner set the item height
    LIST_ST_ANCHORSELECTED = 0x08,
    LIST_ST_ADDMODE = 0x40,
};

enum : uint32_t {
    LIST_VSCROLL_ID = 0xC001,
    LIST_HSCROLL_ID = 0xC002,
    LIST_TIMER = 0xFFFE,
};
enum : int32_t {
    LIST_MAX_ITEMS = 32767,
    LIST_HEADER = 8,  // flags byte (bit 0 selected), three unused bytes, an unused word
    LIST_DRAW_LIMIT = 512,
};

// Metrics: border width and height, scroll bar width and height.
static inline int32_t ListBcx() { return g_vu.metrics.sysValues[0]; }
static inline int32_t ListBcy() { return g_vu.metrics.sysValues[1]; }
static inline int32_t ListSbw() { return g_vu.metrics.sysValues[4]; }
static inline int32_t ListSbh() { return g_vu.metrics.sysValues[5]; }

static inline ListBoxData* ListDataOf(WindowRec* w) { return (ListBoxData*)w->data; }
static inline bool ListHasHorz(const ListBoxData* d) { return (d->style & LIST_HORZSCROLL) != 0; }
static inline bool ListIsExtended(const ListBoxData* d) {
    return (d->style & LIST_EXTENDEDSEL) != 0;
}
static inline bool ListIsMultiple(const ListBoxData* d) {
    return !ListIsExtended(d) && (d->style & LIST_MULTIPLESEL) != 0;
}
static inline bool ListIsSingle(const ListBoxData* d) {
    return !(d->style & (LIST_MULTIPLESEL | LIST_EXTENDEDSEL));
}
static inline bool ListValid(const ListBoxData* d, int32_t i) { return i >= 0 && i < d->count; }
static inline uint8_t* ListItem(const ListBoxData* d, int32_t i) {
    return (uint8_t*)CtlItemData(d->items, i);
}
static inline const char* ListText(const ListBoxData* d, int32_t i) {
    return (const char*)ListItem(d, i) + LIST_HEADER;
}
static inline bool ListSelected(const ListBoxData* d, int32_t i) {
    return (ListItem(d, i)[0] & 1) != 0;
}
static inline void ListStoreSelected(const ListBoxData* d, int32_t i, bool s) {
    uint8_t* it = ListItem(d, i);
    it[0] = (uint8_t)(s ? it[0] | 1 : it[0] & ~1);
}
// The horizontal scroll range's end: (extent - w) / avgw + 2, w = cx - sbw.
int32_t ListHorzLimit(WindowRec* w, ListBoxData* d);

// Notifies the owner.
void ListNotify(WindowRec* w, uint32_t code);

// Geometry (ctl_list_paint.cpp).
Rect ListRowRect(WindowRec* w, ListBoxData* d, int32_t item);
bool ListRowInView(ListBoxData* d, int32_t item);  // within the vis + extra rows
// The inner area that rows are scrolled and clipped in, and the focus frame's clip.
Rect ListScrollArea(WindowRec* w, ListBoxData* d);
Rect ListFocusClip(WindowRec* w);

// The text cursor around drawing: hides it when this list box owns it, and
// shows it again. A cursor parked (hidden because its row left the view)
// stays hidden until the focus frame finds its row in view again.
int ListHideCursor(WindowRec* w);
void ListRestoreCursor(WindowRec* w, int hidden);
void ListParkCursor(WindowRec* w);

// Painting (ctl_list_paint.cpp).
void ListPaint(WindowRec* w, ListBoxData* d);
// Draws n rows from item first on ps (a presentation space of its own when
// null).
void ListDrawRows(WindowRec* w, ListBoxData* d, PresSpace* ps, int32_t first, int32_t n,
                  bool focusFrame);
void ListDrawRow(WindowRec* w, ListBoxData* d, int32_t item);
void ListFocusFrame(WindowRec* w, ListBoxData* d);

// Scrolling and layout (ctl_list.cpp).
void ListUpdateScrollBars(WindowRec* w, ListBoxData* d, bool thumbs);
void ListSetTop(WindowRec* w, ListBoxData* d, int32_t t, bool updateBars);
void ListSetHpos(WindowRec* w, ListBoxData* d, int32_t x, bool updateBars);
void ListMakeVisible(WindowRec* w, ListBoxData* d, int32_t i);

// Selection (ctl_list_select.cpp).
int32_t ListSelect(WindowRec* w, ListBoxData* d, int32_t i, bool s);
int32_t ListQuerySelection(ListBoxData* d, int32_t j);
void ListSetAnchor(ListBoxData* d, int32_t a);
void ListSetRange(WindowRec* w, ListBoxData* d, int32_t p, int32_t q, bool s);
void ListDeselectAll(WindowRec* w, ListBoxData* d);
void ListDeselectOutside(WindowRec* w, ListBoxData* d, int32_t i);
void ListExtendTo(WindowRec* w, ListBoxData* d, int32_t i);
void ListToggle(WindowRec* w, ListBoxData* d, int32_t i);
void ListSetAddMode(WindowRec* w, ListBoxData* d, bool on);
void ListMoveCursor(WindowRec* w, ListBoxData* d, int32_t i);

// Input (ctl_list_input.cpp).
int32_t ListChar(WindowRec* w, ListBoxData* d, uint32_t p1, uint32_t p2);
void ListMouse(WindowRec* w, ListBoxData* d, uint32_t msg, uint32_t p1);
void ListAutoScroll(WindowRec* w, ListBoxData* d);
void ListEndTracking(WindowRec* w, ListBoxData* d);
int32_t ListScrollBarSubclass(VuHandle bar, uint32_t msg, uint32_t p1, uint32_t p2);
