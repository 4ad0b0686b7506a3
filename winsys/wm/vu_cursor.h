// The text cursor: one for the whole program, an exclusive-or rectangle in
// the window that owns it, blinking through that window's timer 0xFFFF.
#pragma once
#include "vu_types.h"

// Cursor flags.
enum : uint32_t {
    VU_CURSOR_FRAME = 0x0002,  // only an outline, system values 26 and 27 thick
    VU_CURSOR_BLINK = 0x0004,
    VU_CURSOR_MOVE = 0x8000,  // VuCreateCursor: move the owner's cursor
};

enum : uint32_t { VU_CURSOR_TIMER = 0xFFFF };

#pragma pack(push, 1)
struct CursorInfo {
    VuHandle window;
    int32_t x, y, cx, cy;  // in the window's coordinates
    uint32_t flags;
    Rect clip;  // empty: the whole window
};
#pragma pack(pop)
static_assert(sizeof(CursorInfo) == 40, "CursorInfo is six 32-bit fields and a Rect");

int VuCreateCursor(VuHandle window, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags,
                   const Rect* clip);
int VuShowCursor(VuHandle window, int show);
int VuDestroyCursor(VuHandle window);
int VuQueryCursorInfo(AnchorBlock* anchor, CursorInfo* out);
