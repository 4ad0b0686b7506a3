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
