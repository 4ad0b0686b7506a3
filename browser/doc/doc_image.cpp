// Image references: one per distinct image URL of a frame, shared by the
// elements that show it; their loads, the decoding of arrived data and the
// release of decoded data once every element has its own bitmap.
#include <string.h>

#include "br_frame.h"
#include "br_load.h"
#include "br_settings.h"
#include "br_url.h"
#include "doc_image_internal.h"
#include "doc_image_size.h"
#include "doc_load.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_scheme.h"
#include "gfx_bitmap.h"
#include "vu_heap.h"
#include "vu_mouse.h"
#include "vu_paint.h"

ImageRef* ImgAddReference(const char* url, Frame* frame, int sizeGiven, int backgroundPresent,
                          int load) {
    if (!url || !url[0] || !frame) return nullptr;
    char* resolved = BrResolveFrameUrl(frame, url);
    if (!resolved) return nullptr;
    ImageRef* last = nullptr;
    for (ImageRef* r = frame->images; r; r = r->next) {
        last = r;
        if (strcmp(r->url, resolved)) continue;
        VuFree(resolved);
        // Released once every element before had its bitmap: a late
        // element needs the data again.
        const bool released =
            r->useCount <= 0 && r->state == IMGREF_ARRIVED && !r->firstBitmap && !r->response;
        r->useCount = released ? 1 : r->useCount + 1;
        r->sizeGiven |= sizeGiven != 0;
        r->backgroundPresent |= backgroundPresent != 0;
        if (released && load) {
            LoadRequest* q = BrQueueLoad(frame, r->url, LRK_INLINE, nullptr);
            r->state = q ? IMGREF_LOADING : IMGREF_FAILED;
            if (q) q->image = r;
        }
        return r;
    }
    ImageRef* r = (ImageRef*)VuAlloc(sizeof(ImageRef));
    if (!r) {
        VuFree(resolved);
        return nullptr;
    }
    memset(r, 0, sizeof *r);
    r->url = resolved;
    r->useCount = 1;
    r->transparent = -1;
    r->state = IMGREF_LOADING;
    r->sizeGiven = sizeGiven != 0;
    r->backgroundPresent = backgroundPresent != 0;
    r->previous = last;
    if (last)
        last->next = r;
    else
        frame->images = r;
    if (load) {
        // A load that cannot be queued (a link within the page, no memory)
        // has failed: nothing waits for it.
        if (LoadRequest* q = BrQueueLoad(frame, url, LRK_INLINE, nullptr))
            q->image = r;
        else
            r->state = IMGREF_FAILED;
    }
    return r;
}

void ImgFreeFrames(ImageFrame* first) {
    while (first) {
        ImageFrame* next = first->next;
        GfxDeleteBitmap(first->bitmap);
        VuFree(first);
        first = next;
    }
}

void ImgReleaseReference(ImageRef* image) {
    if (!image) return;
    BrFreePageBuffer(image->response);
    image->response = nullptr;
    // The first bitmap is the first frame's when there is a frame list.
    if (image->frames)
        ImgFreeFrames(image->frames);
    else
        GfxDeleteBitmap(image->firstBitmap);
    image->frames = nullptr;
    image->firstBitmap = nullptr;
    image->deviceBitmap = 0;
}

void ImgFreeReferences(Frame* frame) {
    if (!frame) return;
    for (ImageRef* r = frame->images; r;) {
        ImageRef* next = r->next;
        // A load still queued for the reference goes with it: nothing would
        // take its data.
        for (LoadRequest* q = g_LoadHead; q;) {
            LoadRequest* following = q->next;
            if (q->image == r) {
                q->image = nullptr;
                BrFreeRequest(q);
            }
            q = following;
        }
        ImgReleaseReference(r);
        VuFree(r->url);
        VuFree(r);
        r = next;
    }
    frame->images = nullptr;
    frame->backgroundImage = nullptr;
}

ImageFrame* ImgDecode(ImageRef* image, PresSpace* ps, Frame* frame, int background) {
    if (!image) return nullptr;
    ImageFrame* first = nullptr;
    image->transparent = -1;
    if (image->response && image->response->data) {
        switch (image->response->kind) {
            case 3:
                first = ImgDecodeGif(ps, image, frame, background);
                if (!first) first = ImgDecodeJpeg(ps, image, frame, background);
                break;
            case 4:
                first = ImgDecodeJpeg(ps, image, frame, background);
                if (!first) first = ImgDecodeGif(ps, image, frame, background);
                break;
            default: break;
        }
    }
    BrFreePageBuffer(image->response);
    image->response = nullptr;
    return first;
}

void ImgDecodeReference(ImageRef* image, PresSpace* ps, Frame* frame) {
    if (!image) return;
    ImageFrame* first = ImgDecode(image, ps, frame, 0);
    if (!first) return;
    image->firstBitmap = first->bitmap;
    int64_t delay = 0, width = 0, height = 0;
    for (ImageFrame* f = first; f; f = f->next) {
        delay += f->delay;
        if ((int64_t)f->left + f->width > width) width = (int64_t)f->left + f->width;
        if ((int64_t)f->top + f->height > height) height = (int64_t)f->top + f->height;
    }
    image->totalDelay = delay > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)delay;
    image->logicalWidth = (int16_t)(width > 32767 ? 32767 : width);
    image->logicalHeight = (int16_t)(height > 32767 ? 32767 : height);
    if (!image->loopCount) image->loopCount = IMG_LOOP_FOREVER;
    if (first->next) {
        image->frames = first;
    } else {
        image->frames = nullptr;
        VuFree(first);
    }
}

// The background picture: its bitmap for painting was set by the decoder;
// the first picture stays as the background's memory form for composing.
static void decodeBackground(Frame* frame, ImageRef* image, PresSpace* ps) {
    ImageFrame* first = ImgDecode(image, ps, frame, 1);
    frame->repaintState = FRAME_REPAINT_ALL;
    if (first) {
        if (frame->backgroundPicture && frame->backgroundPicture != first->bitmap)
            GfxDeleteBitmap(frame->backgroundPicture);
        frame->backgroundPicture = first->bitmap;
        first->bitmap = nullptr;
        ImgFreeFrames(first);
    }
    ImgRenderPending(frame);
}

void ImgOnDataArrived(Frame* frame, ImageRef* image) {
    if (!frame || !image) return;
    PresSpace* ps = frame->pageWindow ? VuGetPresSpace(frame->pageWindow) : nullptr;
    if (!ps) {
        BrFreePageBuffer(image->response);
        image->response = nullptr;
        return;
    }
    VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, 3, 0));
    BrReportProgress(116);
    if (image == frame->backgroundImage) {
        if (!frame->backgroundBitmap && !frame->backgroundPicture)
            decodeBackground(frame, image, ps);
        else {
            BrFreePageBuffer(image->response);
            image->response = nullptr;
        }
    } else {
        ImgDecodeReference(image, ps, frame);
        bool placeholder = false;
        for (ImageElement* e = frame->firstImage; e; e = e->nextImage) {
            if (e->image != image || e->bitmap || e->frames) continue;
            if (e->drawState == IMG_DRAW_PLACEHOLDER) placeholder = true;
            ImgSizeElement(ps, e, image, frame);
            e->drawState = placeholder ? IMG_DRAW_ARRIVED : IMG_DRAW_PLACED;
        }
    }
    VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, 1, 0));
    BrReportProgress(100);
    VuReleasePresSpace(ps);
}

void ImgLoadFailed(Frame* frame, ImageRef* image) {
    if (!frame || !image || image->state != IMGREF_LOADING) return;
    image->state = IMGREF_FAILED;
    if (image == frame->backgroundImage) {
        // The pictures that waited for the background are composed over the
        // background colour instead.
        ImgRenderPending(frame);
        return;
    }
    // Their placeholders change to the failed one.
    for (ImageElement* e = frame->firstImage; e; e = e->nextImage)
        if (e->image == image && !e->bitmap) e->drawState = IMG_DRAW_PLACED;
}
