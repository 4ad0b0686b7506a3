// The mouse pointer, mouse input, hit testing and the capture.
#pragma once
#include "vu_types.h"

struct BitmapRec;
struct ResourceModule;

// Button clicks (a press and a release near each other in time and place),
// after the release's message.
enum : uint32_t {
    VM_MOUSE1CLICK = 1043,
    VM_MOUSE2CLICK = 1046,
};

// Pointer images: resource type 1. For the system module ids 1 to 3 and
// 101 to 103 load the resources chosen at start-up for pointers 1 to 3.
BitmapRec* VuLoadPointer(VuHandle desktop, ResourceModule* module, uint32_t id);
// 1 after deleting it; 0 for the current pointer, which is kept.
int VuDestroyPointer(BitmapRec* pointer);
// The shared system pointer id (1 to 39; 1 the arrow), or with copy set a
// newly loaded copy of it. 0 when desktop is 0.
BitmapRec* VuQuerySysPointer(VuHandle desktop, uint32_t id, uint32_t copy);
// Makes pointer the current pointer.
int VuSetPointer(VuHandle desktop, BitmapRec* pointer);
BitmapRec* VuQueryPointer(VuHandle desktop);
// The pointer's screen position.
int VuQueryPointerPos(VuHandle desktop, Point* out);
// Nonzero show undoes one hide; 0 hides once more.
int VuShowPointer(VuHandle desktop, uint32_t show);
// Hides the pointer when it shows and overlaps the screen rectangle (any
// place for 0): 1 when it hid it, to be undone with VuRestorePointer.
int VuExcludePointer(const Rect* screen);
int VuRestorePointer(void);

// The window under a point given in window's coordinates: the deepest one,
// or with descend 0 the child of window on the way to it. 0 for none.
VuHandle VuWindowFromPoint(VuHandle window, const Point* point, uint32_t descend);

// The capture: 0 releases it; a second window is refused while one holds it.
VuHandle VuQueryCapture(VuHandle desktop);
int VuSetCapture(VuHandle desktop, VuHandle window);
