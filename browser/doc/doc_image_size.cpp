// Sizing an image element from its picture: the attributes against the
// natural size, the proportions kept when only one of them is given.
#include "doc_image_size.h"

#include "doc_element_internal.h"
#include "doc_image.h"
#include "gfx_bitmap.h"
#include "doc_layout.h"

void ImgApplyNaturalSize(ImageElement* e, int32_t naturalWidth, int32_t naturalHeight) {
    if (!e) return;
    // The element's size less its spaces, for a percentage layout has set.
    const int32_t currentWidth = e->width - 2 * e->hspace;
    const int32_t currentHeight = e->height - 2 * e->vspace;
    int64_t w = naturalWidth, h = naturalHeight;
    if (e->widthValue) w = e->widthPercent ? currentWidth : e->widthValue;
    if (e->heightValue) h = e->heightPercent ? currentHeight : e->heightValue;
    if (e->heightValue && !e->widthValue) {
        if (naturalHeight > 0) w = (int64_t)naturalWidth * h / naturalHeight;
        e->widthValue = LeClamp16(w);
    } else if (e->widthValue && !e->heightValue) {
        if (naturalWidth > 0) h = (int64_t)naturalHeight * w / naturalWidth;
        e->heightValue = LeClamp16(h);
    }
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    e->width = LeClamp16(w + 2 * (int64_t)e->hspace);
    e->height = LeClamp16(h + 2 * (int64_t)e->vspace);
}

void ImgSizeElement(PresSpace* ps, ImageElement* e, ImageRef* image, Frame* frame) {
    if (!e || !image || !image->firstBitmap) return;
    int32_t naturalWidth = 0, naturalHeight = 0;
    if (image->frames) {
        // An animation's natural size is its logical screen.
        LayoutAddAnimated(e, frame);
        naturalWidth = image->logicalWidth;
        naturalHeight = image->logicalHeight;
    } else {
        BmpInfoHeader info = {};
        info.length = sizeof info;
        if (GfxQueryBitmapInfoHeader(image->firstBitmap, &info)) {
            naturalWidth = info.width;
            naturalHeight = info.height;
        }
    }
    const int16_t width = e->width, height = e->height;
    ImgApplyNaturalSize(e, naturalWidth, naturalHeight);
    // A new size for an element that may have been laid out already.
    if (e->width != width || e->height != height) LayoutForgetResume(frame);
    ImgPrepareElement(ps, e, frame);
}
