// Links, focus and image maps of a page: the focus chain walked by Tab,
// Shift-Tab and the arrow keys (also across frames), the highlight, the
// pointer's hover, selection and click, activating a link, an image map or
// a form control, and turning a point of an image map into a URL.
#pragma once
#include <stdint.h>

#include "doc_element.h"

// A new absolute URL, or null.
char* DocBuildLinkUrl(LayoutElement* element, Frame* frame, int hovered);
int DocFollowLink(const char* url);
// Sets the target frame when the area has a target.
AreaElement* DocHitImageMap(Frame* frame, ImageElement* image, int32_t x, int32_t y);
LayoutElement* DocFocusableOf(LayoutElement* element, Frame* frame);
LayoutElement* DocNextFocusable(LayoutElement* item, Frame* frame);
LayoutElement* DocPrevFocusable(LayoutElement* item, Frame* frame);
LayoutElement* DocFirstVisibleFrom(LayoutElement* item, Frame* frame);
void DocHighlightLink(LayoutElement* element);
void DocUnhighlightLink(LayoutElement* element);
// 0 when there is something to repaint.
int DocFocusRect(LayoutElement* element, Frame* frame, Rect* rect);
void DocScrollToElement(LayoutElement* element, LayoutElement* previous, Frame* frame, int find);
void DocInvalidateFocus(Frame* frame);
void DocActivateFrame(Frame* frame);
int DocScrollToY(Frame* frame, int32_t y, int focus);
int DocScrollToX(Frame* frame, int32_t x, int focus);
int DocScrollPageLeft(Frame* frame);
int DocScrollPageRight(Frame* frame);
// The page window's pointer messages (move, button 1 down and up); the
// answer is the window procedure's.
int32_t DocPointerMessage(Frame* frame, VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
