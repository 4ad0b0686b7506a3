// The mouse layer's own state: the record shared between the interrupt-time
// event handler and the loop, and the pointer drawing both of them use.
#pragma once
#include <pc/pc.h>

#include "vu_core_internal.h"

struct BitmapRec;

// Event bits the handler accumulates until the loop takes them.
enum : uint16_t {
    VU_MOUSE_MOVED = 0x01,
    VU_MOUSE_B1DOWN = 0x02,
    VU_MOUSE_B1UP = 0x04,
    VU_MOUSE_B2DOWN = 0x08,
    VU_MOUSE_B2UP = 0x10,
    VU_MOUSE_BUTTONBITS = 0x1E,
};

#pragma pack(push, 1)
struct MouseRecord {
    uint16_t events;
    uint16_t x, y;     // screen coordinates, y upward: where the pointer is drawn
    uint16_t buttons;  // 0: no usable mouse
    BitmapRec* pointer;
    uint16_t width, height;
    uint16_t hotspotX, hotspotY;  // from the pointer's lower-left corner
    uint16_t hideCount;           // on the screen only while 0 (system value 44)
    uint16_t screenWidth, screenHeight;
};
#pragma pack(pop)
static_assert(sizeof(MouseRecord) == 22 + sizeof(BitmapRec*), "the mouse record is packed");

struct MouseState {
    MouseRecord rec;
    // The position the driver reported last. It differs from rec.x, rec.y
    // only while the display driver has refused to move the pointer there;
    // the move is made at the next event or mouse poll.
    uint16_t reportedX, reportedY;
    uint8_t drawn;  // the image is on the screen (slot 10 done, slot 11 not yet)
    uint8_t handlerInstalled;
    uint16_t previousMask;  // the handler the mouse driver had before ours
    uint16_t previousEs;
    uint32_t previousEdx;
};

extern MouseState g_mouse;

// The interrupt-time event handler (AX events, CX and DX the position in
// driver units); tests call it directly as the driver would.
void VuMouseEventHandler(PcRegs* r);
// With interrupts off: the pointer follows the reported position and is
// drawn when it is due, as far as the display driver lets it.
void VuPointerSettle(void);
// Hide-count steps: one more hide (the image goes at 1), one less (drawn at 0).
void VuPointerHide(void);
void VuPointerShow(void);
// A pointer from the bytes of a pointer resource (type 1); 0 when the bytes
// are not a whole pointer or memory runs out. Free with VuDestroyPointer.
BitmapRec* VuPointerFromResource(const uint8_t* data, uint32_t size);
// The hit test from w with a point in w's coordinates: the deepest window
// that takes the point (pt then in its coordinates), or 0.
WindowRec* VuHitTest(WindowRec* w, Point* pt);
