// The size of an image element once its picture's natural size is known.
#pragma once
#include <stdint.h>

#include "doc_element.h"

// Steps from the natural size to the element's: a width or height given by
// the tag replaces the natural one (the element's current one when it is a
// percentage); one given alone scales the other to keep the picture's
// proportions and is written back into the element's attribute; the spaces
// around are added. A picture of natural width or height 0 cannot be
// scaled: the other dimension then keeps the picture's natural size.
void ImgApplyNaturalSize(ImageElement* element, int32_t naturalWidth, int32_t naturalHeight);
