// Walking the frame tree and converting between a frame's window and
// document coordinates.
#pragma once
#include <stdint.h>

#include "doc_frame.h"

Frame* BrFindFrameByName(const char* name);
Frame* BrNextFrame(Frame* frame);
int32_t BrWindowToDocY(int32_t y, const Frame* frame);
int32_t BrDocToWindowY(int32_t docY, const Frame* frame);
LineRecord* BrFindLineAtY(int32_t docY, const Frame* frame);
bool BrPointInView(int32_t x, int32_t y, const Frame* frame);
