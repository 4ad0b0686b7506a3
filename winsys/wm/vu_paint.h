// Painting: update regions, visible regions, invalidation, the synchronous
// paint pass, presentation spaces of windows and scrolling. The internal
// operations are shared with positioning and start-up.
#pragma once
#include "gfx_region.h"
#include "vu_types.h"

struct PresSpace;
struct DeviceContext;

// Programs' calls.
int VuInvalidateRect(VuHandle window, const Rect* rect, int includeChildren);
int VuInvalidateRegion(VuHandle window, Region* region, int includeChildren);
int VuInvalidateWindow(VuHandle window);
int VuQueryUpdateRect(VuHandle window, Rect* out);
PresSpace* VuBeginPaint(VuHandle window, PresSpace* ps, Rect* out);
int VuEndPaint(PresSpace* ps);
PresSpace* VuGetPresSpace(VuHandle window);
int VuReleasePresSpace(PresSpace* ps);
DeviceContext* VuQueryWindowDC(VuHandle window);
int32_t VuScrollWindow(VuHandle window, int32_t dx, int32_t dy, const Rect* scroll,
                       const Rect* clip, Region* update, Rect* updateRect, uint32_t flags);

// Internal operations.
enum { VU_INVALID_SYNCPAINT = 0x100 };
// The window's rectangle clipped by its ancestors, in screen coordinates;
// 0 (and the update region dropped) when it cannot be seen.
int VuClippedRect(WindowRec* w, Rect* out);
// Visible region into out; 0 when empty.
int VuVisibleRegion(WindowRec* w, Region* out, int excludeChildren, int excludeSiblings);
int VuStdVisibleRegion(WindowRec* w, Region* out);
Region* VuScreenRectRegion(WindowRec* w);
// Invalidates r (screen coordinates) in w, into its children when descend;
// r shrinks on the way. Answers VU_INVALID_SYNCPAINT when a synchronous-
// paint window became invalid.
uint32_t VuInvalidateIn(WindowRec* w, Region* r, int descend);
void VuSyncPaintPass(WindowRec* w);
// Recomputes the clip of every presentation space of w's subtree.
void VuRefreshPresSpaces(WindowRec* w, int skipSelf);
// Copies the pixels of m (destination, screen coordinates) from (x-dx, y-dy).
void VuMovePixels(Region* m, int32_t dx, int32_t dy);
// Moves a subtree's screen rectangles, update regions, DC bounds and
// presentation-space regions by (dx, dy).
void VuOffsetSubtree(WindowRec* w, int32_t dx, int32_t dy, int includeSelf);
void VuUpdateDcBounds(WindowRec* w);  // w and its subtree

// Window records' painting state.
void* VuCreateWindowDc(WindowRec* w);
void VuCloseWindowDc(void* dc);
void VuDestroyPresSpacesOf(WindowRec* w);
void VuFreeUpdateRegion(WindowRec* w);
void VuValidateRec(WindowRec* w);  // VuBeginPaint + VuEndPaint

// The five scratch regions of painting and positioning.
enum { VU_SCRATCH_REGIONS = 5 };
int VuCreateScratchRegions(void);
void VuFreeScratchRegions(void);
Region* VuScratchRegion(int i);
