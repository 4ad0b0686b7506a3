// Making and destroying frames with their windows, expanding a frameset
// into child frames, and placing every frame of the tree.
#pragma once
#include <stdint.h>

#include "doc_frame.h"
#include "vu_types.h"

// The rectangle of the main window's client area given to the top frame.
extern Rect g_PageArea;

// Frame-border drag state.
struct FrameDragState {
    int32_t mode;  // 0 none, 1 right edge, 2 left edge, 3 top edge, 4 bottom edge
    int32_t edge;  // position before the drag
    int32_t line;  // current line position
    int32_t segmentLow, segmentHigh, segmentLength;
    Point start;
    int32_t minimum, maximum;
};
extern FrameDragState g_FrameDrag;

Frame* FrameCreate(Frame* parent);
int32_t FrameCountTree(Frame* frame);
Frame* FrameExpandFrameset(Frame* frame, ParserState* parser);
void FrameLayoutWindows(Frame* frame, int recompute);
void FrameLayoutFrameset(Frame* frame, int32_t left, int32_t bottom, int32_t right, int32_t top);
void FrameSetRect(Frame* frame, int32_t left, int32_t bottom, int32_t right, int32_t top);
void FrameRelayoutAll(Frame* frame);
void DocFreeDirtyRects(Frame* frame);
Frame* FrameFromPageWindow(VuHandle window);
Frame* FrameFromBorderWindow(VuHandle window);
void DocClear(Frame* frame);
void DocFreeImages(Frame* frame);
void DocFreeAnimations(Frame* frame);
void FrameDestroyTree(Frame* frame);
int32_t FrameBorderProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t FrameDragProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
