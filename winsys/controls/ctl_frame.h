// The frame window's files share these: its data, the values it reads once
// at start-up, and the pieces of its procedure that live in separate files.
#pragma once
#include "ctl_internal.h"

// Frame-style bits (the low bits of a frame's window style).
constexpr uint32_t FS_ACCELERATORS = 0x2;
constexpr uint32_t FS_FULLSCREENFIRST = 0x4;
constexpr uint32_t FS_NOGRID = 0x10;
constexpr uint32_t FS_STAYPUT = 0x20;
constexpr uint32_t FS_KEEPSHOWN = 0x40;
constexpr uint32_t FS_DIALOGBORDER = 0x80;
constexpr uint32_t FS_THINBORDER = 0x100;
constexpr uint32_t FS_SIZING = 0x800;
constexpr uint32_t FS_MAXIMIZED = 0x800000;

// Messages the frame sends or answers that the window system's table leaves
// unnamed, and those of the menu and the button it uses.
enum : uint32_t {
    FM_COLOURSCHANGED = 43,
    FM_MENUINIT = 51,
    FM_MENUCHOSEN = 52,
    FM_MENUCLOSED = 53,
    FM_FLASH = 64,
    FM_ERASEBACKGROUND = 79,
    FM_FRAMEINFO = 80,
    FM_OWNERPOSITION = 82,
    FM_QUERYUSERVALUE = 91,
    FM_SETUSERVALUE = 92,
    FM_MENUACTIVATE = 389,
    FM_ITEMENABLED = 403,  // the menu's and the 0x8004 control's consent
    FM_MENUMNEMONIC = 405,
    FM_HELPREQUEST = 1080,
    FM_SETUSERVALUE2 = 1086,
    FM_QUERYUSERVALUE2 = 1087,
    FM_BUTTONCLICK = 0x120,
};

enum : uint32_t { FRAME_FLASH_TIMER = 0xFFFD };

// The start-up copies of the system values the frame reads (ControlMetrics).
struct FrameValues {
    int32_t thinX, thinY, dialogX, dialogY, titleHeight, vscrollWidth, hscrollHeight;
    int32_t gridX, gridY, avgWidth;
};
FrameValues CtlFrameValues(void);

static inline FrameData* CtlFrameDataOf(WindowRec* w) {
    return (w && (w->cls->style & VU_CLASS_FRAME)) ? (FrameData*)w->data : nullptr;
}
static inline WindowRec* CtlFrameChild(WindowRec* frame, uint32_t id) {
    return VuWindowOf(VuWindowFromId(frame->handle, id));
}

// Keys (ctl_frame_keys.cpp).
int32_t CtlFrameTranslateKey(WindowRec* w, FrameData* fd, MessageRec* rec);
int32_t CtlFrameChar(WindowRec* w, uint32_t p1, uint32_t p2);

// Geometry (ctl_frame_layout.cpp).
int32_t CtlFrameQueryBorder(WindowRec* w, Point* out);
int32_t CtlFrameLayout(WindowRec* w, PositionRec* recs, Rect* client);
// Where the layout puts frame control id (frame coordinates).
Rect CtlFrameControlRect(WindowRec* w, uint32_t id);
int32_t CtlFrameRectConvert(WindowRec* w, Rect* r, int toClient, int align);
int32_t CtlFrameReformat(WindowRec* w, uint32_t flags, int reformat);

// Positioning (ctl_frame_pos.cpp).
int32_t CtlFrameAdjustPosition(WindowRec* w, FrameData* fd, PositionRec* rec);
int32_t CtlFrameValidBits(WindowRec* w, Rect* two);
int32_t CtlFramePositionChanged(WindowRec* w, FrameData* fd, PositionRec* two, uint32_t bits);
int32_t CtlFrameOwnerMoved(WindowRec* w, FrameData* fd, PositionRec* mine, PositionRec* owner);
int32_t CtlFramePositioning(WindowRec* w, FrameData* fd, PositionRec* rec);
int32_t CtlFrameSetBorder(WindowRec* w, FrameData* fd, int32_t cx, int32_t cy);
void CtlFrameRestoreFocus(WindowRec* w, FrameData* fd);

// Painting and the mouse (ctl_frame_paint.cpp).
int32_t CtlFramePaint(WindowRec* w, FrameData* fd);
void CtlFrameRedrawHighlight(WindowRec* w, FrameData* fd);
int32_t CtlFrameFlash(WindowRec* w, FrameData* fd, uint32_t on);
void CtlFrameFlashStep(WindowRec* w, FrameData* fd);
int32_t CtlFrameMouse(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2);
