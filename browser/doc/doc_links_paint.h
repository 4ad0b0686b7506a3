// What painting asks the links module: whether an image shows the focus
// cross instead of the focus frame, and drawing it.
#pragma once
#include "doc_element.h"

struct PresSpace;

// The focused element of the focused frame, when it is an image map or an
// image button.
bool DocDrawsCross(const LayoutElement* element, const Frame* frame);
// rect: the element's rectangle in the page window.
void DocDrawFocusCross(PresSpace* ps, const LayoutElement* element, const Rect* rect,
                       const Frame* frame);
