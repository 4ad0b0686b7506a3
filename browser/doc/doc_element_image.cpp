// The builder's image elements (img, image, input type image): their
// natural size from the attributes, the alt text or the placeholder
// picture, and the image chain.
#include "br_msg.h"
#include "doc_element_internal.h"
#include "doc_image.h"
#include "doc_page.h"
#include "gfx_bitmap.h"

namespace {

// Both results stay 0 when the bitmap slot is empty or the query fails; an image without alt text
// then gets only its given dimension and spacing.
void placeholderSize(int32_t* width, int32_t* height) {
    *width = *height = 0;
    BitmapParameters p = {};
    p.length = sizeof p;
    if (BitmapRec* bm = g_PageView.bitmaps[2]; bm && GfxQueryBitmapParameters(bm, &p)) {
        *width = p.width;
        *height = p.height;
    }
}

void chainImage(LeBuild& b, ImageElement* e) {
    // The parser's remembered tail counts only while the frame has a chain; without one, the
    // element becomes the head.
    ImageElement* last = b.frame->firstImage ? b.parser->lastImage : nullptr;
    if (b.frame->firstImage && !last)
        for (last = b.frame->firstImage; last->nextImage;) last = last->nextImage;
    if (last)
        last->nextImage = e;
    else
        b.frame->firstImage = e;
    b.parser->lastImage = e;
}

}  // namespace

// Everything that can fail comes before the link count and the image chain, so on false the caller
// can free an element that no chain points to.
bool LeFillImage(LeBuild& b, ImageElement* e) {
    const TagRecord* t = b.tag;
    ParserState* p = b.parser;
    const bool sizeGiven = t->width || t->height || t->widthPercent || t->heightPercent;
    const bool backgroundPresent = b.frame->backgroundImage || HtmlTopBackground(p) != -1;
    e->image = ImgAddReference(t->text, b.frame, sizeGiven, backgroundPresent, 1);
    bool ok = true;
    e->alt = LeCopyOptional(t->value, &ok);
    e->widthPercent = t->widthPercent != 0;
    // A percentage wins over a pixel width: width=50% stores 50 with widthPercent set.
    e->widthValue = LeClamp16(t->widthPercent ? t->widthPercent : t->width);
    e->heightPercent = t->heightPercent != 0;
    e->heightValue = LeClamp16(t->heightPercent ? t->heightPercent : t->height);
    e->background = HtmlTopBackground(p);
    e->hspace = LeClamp16(t->hspace);
    e->vspace = LeClamp16(t->vspace);

    int32_t w = 0, h = 0;
    if (e->widthValue && e->heightValue) {
        w = e->widthValue;
        h = e->heightValue;
        e->drawState = IMG_DRAW_SIZED;
    } else {
        // Alt text sets both dimensions, so a lone width=90 does not widen the box here.
        if (e->alt) {
            w = LeMeasureText(b.ps, b.frame, e->alt, 48, &h) + 4;
            h += 4;
        } else {
            placeholderSize(&w, &h);
            if (e->widthValue) w = e->widthValue;
            if (e->heightValue) h = e->heightValue;
        }
        e->drawState = IMG_DRAW_PLACEHOLDER;
    }
    // The sum is made in 64 bits so that it cannot overflow before the clamp; width 30 with hspace
    // 3 gives 36.
    e->width = LeClamp16((int64_t)w + 2 * e->hspace);
    e->height = LeClamp16((int64_t)h + 2 * e->vspace);
    // A picture decoded already (another element showed it) sizes this one.
    if (e->image && e->image->firstBitmap) ImgSizeElement(b.ps, e, e->image, b.frame);

    const uint8_t horizontal = t->align & 0x0F;
    e->imageAlign = BrMergeStyle(horizontal == 1 || horizontal == 2 ? 0x13 : 0x23, t->align);
    e->name = LeCopyOptional(t->name, &ok);
    if (t->map[0]) {
        e->usemap = LeCopyOptional(t->map, &ok);
        e->hasUsemap = 1;
    }
    // One check covers all three text copies.
    if (!ok) return false;

    if (t->inputType == INPUT_IMAGE) {
        e->form = (LayoutElement*)p->form;  // an image submit button
    } else if (p->inLink && p->link) {
        e->link = p->link;
        // This use is the share that LeFreeElement gives back; three text runs and one image in an
        // anchor make 4.
        p->link->useCount++;
        e->ismap = t->flag != 0;
    }
    chainImage(b, e);
    return true;
}
