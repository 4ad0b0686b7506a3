// Window positioning: size, position, z-order and visibility, in one pass
// over records for windows of one parent.
#pragma once
#include "vu_types.h"

// Position flags beyond those of vu_types.h.
enum : uint32_t {
    VU_POS_SIZELIKE = 0x200,  // asks which pixels stay valid, as a size change does
    VU_POS_MINIMIZE = 0x400,
    VU_POS_MAXIMIZE = 0x800,
    VU_POS_RESTORE = 0x1000,
    VU_POS_FRAMEACTIVE = 0x2000,
    VU_POS_FRAMEINACTIVE = 0x4000,
};

int VuSetWindowPos(VuHandle window, VuHandle insertBehind, int32_t x, int32_t y, int32_t cx,
                   int32_t cy, uint32_t flags);
int VuSetMultWindowPos(AnchorBlock* anchor, PositionRec* recs, uint32_t count);
int VuShowWindow(VuHandle window, int show);
int VuSetVisibleFlag(VuHandle window, int flag);
int VuIsWindowVisible(VuHandle window);
int VuQueryWindowPos(VuHandle window, PositionRec* out);
int VuQueryWindowRect(VuHandle window, Rect* out);
int VuMapWindowPoints(VuHandle from, VuHandle to, Point* points, int32_t count);

// The pass itself (records of one parent); 1, or 0 when it cannot run.
int VuApplyPositions(PositionRec* recs, int count);
