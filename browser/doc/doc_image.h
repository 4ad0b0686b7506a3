// Images of a page: one reference per distinct image URL of a frame, the
// decoded pictures of a GIF or JPEG file, and the bitmaps each image
// element draws (scaled, mapped to the display's palette, composed over
// the background, animations rendered frame by frame).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "doc_element.h"

struct ResponseRec;
struct PresSpace;
struct BitmapRec;
struct BmpInfoHeader;

// States of a reference (the load manager sets them).
enum : uint8_t {
    IMGREF_LOADING = 0,
    IMGREF_ARRIVED = 1,
    // Any other value: the load failed.
    IMGREF_FAILED = 2,
};

enum : int32_t { IMG_LOOP_FOREVER = 65535 };

// Disposal methods of a picture.
enum : int32_t {
    IMG_DISPOSE_NONE = 0,
    IMG_DISPOSE_LEAVE = 1,
    IMG_DISPOSE_BACKGROUND = 2,
    IMG_DISPOSE_PREVIOUS = 3,
};

#pragma pack(push, 1)

// One decoded picture, chained in display order.
struct ImageFrame {
    BitmapRec* bitmap;
    ImageFrame* next;
    int32_t left, top, width, height;  // within the logical screen
    int32_t delay;                     // tenths of a second
    int32_t disposal;                  // IMG_DISPOSE_
    int32_t transparent;  // row x 8-bit row stride + column of the first transparent pixel, -1 none
};

// One per distinct resolved image URL of a frame, in the frame's list.
struct ImageRef {
    ImageRef* previous;
    ImageRef* next;
    char* url;  // resolved, owned
    uint8_t state;
    int32_t useCount;  // elements that still need the data
    uint8_t sizeGiven;
    uint8_t backgroundPresent;
    uint8_t deviceBitmap;  // the first bitmap is the page's, shared by the elements
    BitmapRec* firstBitmap;
    ImageFrame* frames;  // null for a still image
    int32_t loopCount;   // IMG_LOOP_FOREVER: endless
    int32_t totalDelay;  // tenths of a second
    int32_t transparent;
    ResponseRec* response;  // until decoded
    int16_t logicalWidth, logicalHeight;
};

#pragma pack(pop)

static_assert(sizeof(ImageFrame) == 36, "image frame");
static_assert(offsetof(ImageRef, firstBitmap) == 20, "first bitmap after the flags");
static_assert(sizeof(ImageRef) == 48, "image reference");

// The display's palettes, each entry blue, green, red (the order of a
// bitmap's colour table).
struct ImgRgb {
    uint8_t blue, green, red;
};
extern const ImgRgb g_ImgPalette256[256];
extern const ImgRgb g_ImgPalette16[16];

ImageRef* ImgAddReference(const char* url, Frame* frame, int sizeGiven, int backgroundPresent,
                          int load);
// Always releases the reference's fetched response.
ImageFrame* ImgDecode(ImageRef* image, PresSpace* ps, Frame* frame, int background);
ImageFrame* ImgDecodeJpeg(PresSpace* ps, ImageRef* image, Frame* frame, int background);
ImageFrame* ImgDecodeGif(PresSpace* ps, ImageRef* image, Frame* frame, int background);
// The decoded list into the reference: first bitmap, frames, delays,
// logical size and loop count.
void ImgDecodeReference(ImageRef* image, PresSpace* ps, Frame* frame);
void ImgOnDataArrived(Frame* frame, ImageRef* image);
// The load of a reference still loading ended without data.
void ImgLoadFailed(Frame* frame, ImageRef* image);
void ImgPrepareElement(PresSpace* ps, ImageElement* element, Frame* frame);
void ImgRepaintElement(Frame* frame, ImageElement* element);
void ImgRenderPending(Frame* frame);
void ImgReleaseReference(ImageRef* image);
// Frees every reference of the frame (its document is cleared).
void ImgFreeReferences(Frame* frame);
// Frees a list of frames with their bitmaps.
void ImgFreeFrames(ImageFrame* first);
void ImgMapToPalette(BmpInfoHeader* header, uint8_t map[256]);
void ImgRemapPixels(int32_t width, int32_t height, uint8_t* bits, const uint8_t map[256]);
// The image element the last pop-up menu was opened on (its save and view
// commands act on it); valid while its document stays.
extern ImageElement* g_DocPopupImage;
// The nearest entry of the 256-colour palette, through the candidate cube.
uint8_t ImgNearestColour(uint8_t red, uint8_t green, uint8_t blue);
