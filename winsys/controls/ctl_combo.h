// The combo box's record and the helpers its files share.
#pragma once
#include "ctl_internal.h"

#pragma pack(push, 1)
struct ComboBoxData {
    uint32_t state;
    Rect entryRect, buttonRect, listRect;  // in the combo box's own coordinates
    VuHandle entry, list;
    int32_t kind;
    uint32_t sync;
    int32_t itemCount;  // the list's items as counted through the combo box
    VuWindowProc entryProc, listProc, scrollProc;
    int32_t fh, ext;
    int32_t borderColour, backgroundColour;
};
#pragma pack(pop)
static_assert(sizeof(ComboBoxData) == 100, "ComboBoxData is twenty-five 32-bit fields");

enum : uint32_t {
    CBS_SIMPLE = 1,
    CBS_DROPDOWN = 2,
    CBS_DROPDOWNLIST = 4,
};
enum : uint32_t {
    CB_SHOWN = 0x01,
    CB_TRACKING = 0x04,
    CB_INSIDE = 0x10,
    CB_OPENEDBYPRESS = 0x20,
    CB_PRESSED = 0x40,
    CB_ABOVE = 0x80,
};
enum : uint32_t {
    CB_SYNC_SELECTING = 0x1,  // the list's selection is the combo box's own change
    CB_SYNC_COPYING = 0x2,    // a list text is being copied into the entry field
};
enum : uint32_t { CB_TIMER = 0xFFFE, CB_LIST_ID = 0x29A, CB_ENTRY_ID = 0x29B };

inline ComboBoxData* ComboDataOf(WindowRec* w) { return w ? (ComboBoxData*)w->data : nullptr; }
// The combo box record of a child's owner, or null.
ComboBoxData* ComboOfChild(VuHandle child, WindowRec** combo);
void ComboNotify(WindowRec* w, uint32_t code);
// Lays the three rectangles out again; the entry field is placed when moveEntry.
void ComboRelayout(WindowRec* w, ComboBoxData* d, bool moveEntry);
void ComboShowList(WindowRec* w, ComboBoxData* d, bool show);
void ComboCopySelection(WindowRec* w, ComboBoxData* d);
void ComboSelect(ComboBoxData* d, int32_t index);
void ComboPaint(WindowRec* w, ComboBoxData* d);
int32_t ComboKey(WindowRec* w, ComboBoxData* d, uint32_t p1, uint32_t p2);
int32_t ComboMouseDown(WindowRec* w, ComboBoxData* d, Point pt);
int32_t ComboMouseUp(WindowRec* w, ComboBoxData* d, Point pt);
void ComboTrack(WindowRec* w, ComboBoxData* d, Point pt);
void ComboAutoScroll(WindowRec* w, ComboBoxData* d);
