// The frame window's data as the window manager, the dialog manager and the
// controls share it: FrameData lives in a frame window's data bytes, 4 bytes
// in (window word -8 points at it), and FrameCreateData is the frame's
// control data at creation.
#pragma once
#include <stddef.h>

#include "vu_types.h"

enum : uint16_t {
    FRAME_FLASHING = 0x01,
    FRAME_ACTIVE = 0x02,
    FRAME_FLASH_PHASE = 0x04,
    FRAME_HIDDEN_WITH_OWNER = 0x08,
    FRAME_DISMISSED = 0x10,
    FRAME_OWNER_DISABLED = 0x20,
    FRAME_SELECTED = 0x40,
    FRAME_RESTORE_FOCUS = 0x80,
    FRAME_DIALOG = 0x100,
    FRAME_HAS_RESULT_DEST = 0x4000,
};

// Frame-create flags.
enum : uint32_t {
    FRM_TITLE = 0x1,
    FRM_MENU = 0x4,
    FRM_SIZING = 0x8,
    FRM_VSCROLL = 0x40,
    FRM_HSCROLL = 0x80,
    FRM_DIALOGBORDER = 0x100,
    FRM_THINBORDER = 0x200,
    FRM_FULLSCREENFIRST = 0x400,
    FRM_NOGRID = 0x1000,
    FRM_STAYPUT = 0x2000,
    FRM_ACCELERATORS = 0x8000,
    FRM_KEEPSHOWN = 0x10000,
    FRM_DIALOGFRAME = 0x40000000,
    FRM_STANDARD = 0xCC3F,  // what VuCreateStdWindow uses when given no flags
};

// Frame controls, by window id.
enum : uint16_t {
    FID_OTHERMENU = 0x8002,
    FID_TITLEBAR = 0x8003,
    FID_SYSMENU = 0x8004,
    FID_MENU = 0x8005,
    FID_VERTSCROLL = 0x8006,
    FID_HORZSCROLL = 0x8007,
    FID_CLIENT = 0x8008,
    FID_MINMAX = 0x8009,
};

enum { VU_FRAME_DATA_OFFSET = 4, VU_FRAME_WINDOW_BYTES = 124 };

#pragma pack(push, 1)
struct FrameData {
    uint16_t flags;
    uint16_t pad;
    int32_t result;
    int32_t* resultDest;
    int32_t reserved1[4];  // window words 12, 14, 16, 18
    int32_t ownerCompareX;
    int32_t ownerCompareY;
    VuHandle focusChild;
    void* accelTable;
    int32_t flashCount;
    int32_t borderCx;
    int32_t borderCy;
    uint32_t userValue;
    uint8_t reserved2[20];
    VuHandle defaultButton;
    int32_t frameControlCount;
    void* dialogModule;
    int32_t reserved3[3];  // window words 72, 76, 80
    int32_t commandState;
    uint32_t userValue2;
};

struct FrameCreateData {
    uint16_t length;  // 12
    uint32_t flags;
    void* module;
    uint16_t resourceId;
};
#pragma pack(pop)
// The window-word indexes of a frame land on these fields (index - 4 bytes
// into the window data is where the translation puts them).
static_assert(offsetof(FrameData, flags) + VU_FRAME_DATA_OFFSET == 4, "word 8");
static_assert(offsetof(FrameData, result) + VU_FRAME_DATA_OFFSET == 8, "word 10");
static_assert(offsetof(FrameData, reserved1) + VU_FRAME_DATA_OFFSET == 16, "word 12");
static_assert(offsetof(FrameData, ownerCompareX) + VU_FRAME_DATA_OFFSET == 32, "word 20");
static_assert(offsetof(FrameData, focusChild) + VU_FRAME_DATA_OFFSET == 40, "word 24");
static_assert(offsetof(FrameData, defaultButton) + VU_FRAME_DATA_OFFSET == 84, "word 64");
static_assert(offsetof(FrameData, reserved3) + VU_FRAME_DATA_OFFSET == 96, "word 72");
static_assert(sizeof(FrameData) + VU_FRAME_DATA_OFFSET <= VU_FRAME_WINDOW_BYTES, "fits");
static_assert(sizeof(FrameCreateData) == 12, "frame-create data");

// The frame's focus child, made sure to be a window (the client, else the
// frame itself, when the remembered one has gone). The frame's code.
void CtlFrameFocusChild(VuHandle frame);
// Snaps a rectangle to the alignment grid (system values 49 and 50), unless
// the frame asks for no grid or is minimised. The frame's code.
void CtlFrameAlignRect(VuHandle frame, Rect* rect);
// The dialog manager's default push button after a focus change inside a
// dialog: previous is the previous focus item (or 0), code its dialog code.
void VuUpdateDefaultButton(VuHandle dialog, VuHandle previous, uint32_t code);
