// The remote screen: the fixed palette, the screen bitmap made from the
// frame buffer, and painting it into the page window or a printout.
#include "doc_layout.h"
#include "doc_page.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "rdv.h"
#include "vu_paint.h"

namespace {

// Blue by bits 5-7, green by bits 2-4, red by bits 0-1 of the index.
constexpr uint8_t kBlue[8] = {0, 43, 85, 128, 128, 255, 213, 170};
constexpr uint8_t kGreen[8] = {0, 36, 73, 109, 146, 255, 219, 182};
constexpr uint8_t kRed[4] = {0, 85, 255, 170};
// Entries 112 to 143 are greys of these levels, in this order.
constexpr uint8_t kGreys[32] = {8,   15,  23,  31,  39,  46,  124, 139, 70,  77,  85,
                                93,  100, 108, 116, 155, 131, 62,  147, 54,  162, 170,
                                178, 185, 193, 204, 209, 216, 224, 232, 240, 247};

// Component c (0 blue, 1 green, 2 red, 3 the zero byte) of entry i.
constexpr uint8_t Entry(int i, int c) {
    if (c == 3) return 0;
    if (i >= 112 && i <= 143) return kGreys[i - 112];
    if (i == 182) return c == 1 ? 182 : 170;
    if (i == 255) return 255;
    return c == 0 ? kBlue[i >> 5] : c == 1 ? kGreen[(i >> 2) & 7] : kRed[i & 3];
}

}  // namespace

#define RDV_ENTRY(i)   {Entry(i, 0), Entry(i, 1), Entry(i, 2), Entry(i, 3)},
#define RDV_ENTRY4(i)  RDV_ENTRY(i) RDV_ENTRY(i + 1) RDV_ENTRY(i + 2) RDV_ENTRY(i + 3)
#define RDV_ENTRY16(i) RDV_ENTRY4(i) RDV_ENTRY4(i + 4) RDV_ENTRY4(i + 8) RDV_ENTRY4(i + 12)
#define RDV_ENTRY64(i) RDV_ENTRY16(i) RDV_ENTRY16(i + 16) RDV_ENTRY16(i + 32) RDV_ENTRY16(i + 48)
const uint8_t g_RdvPalette[256][4] = {RDV_ENTRY64(0) RDV_ENTRY64(64) RDV_ENTRY64(128)
                                          RDV_ENTRY64(192)};
#undef RDV_ENTRY64
#undef RDV_ENTRY16
#undef RDV_ENTRY4
#undef RDV_ENTRY

bool RdvMakeScreenBitmap(ViewerElement* viewer) {
    if (!viewer || !viewer->frameBuffer || !viewer->header || !g_PageView.memoryPs) return false;
    const BmpInfoHeader* header = (const BmpInfoHeader*)viewer->header;
    BitmapRec* made =
        GfxCreateBitmap(g_PageView.memoryPs, header, BM_INIT, viewer->frameBuffer, header);
    // Without a new picture the old one stays: the page still shows it.
    if (!made) return false;
    if (viewer->bitmap) GfxDeleteBitmap(viewer->bitmap);
    viewer->bitmap = made;
    return true;
}

void RdvRepaint(Frame* frame, int32_t left, int32_t bottom, int32_t right, int32_t top) {
    ViewerElement* viewer = RdvViewer(frame);
    PresSpace* memory = g_PageView.memoryPs;
    if (!viewer || !viewer->bitmap || !memory || !frame->pageWindow) return;
    const Rect at = LayoutElementRect(viewer, frame);
    PresSpace* ps = VuGetPresSpace(frame->pageWindow);
    if (!ps) return;
    BitmapRec* previous = GfxSelectBitmap(memory, viewer->bitmap);
    // The rectangle names its last column and row: the copy ends behind them.
    const Point points[3] = {{at.left + left, at.bottom + bottom},
                             {at.left + right + 1, at.bottom + top + 1},
                             {left, bottom}};
    GfxBitBlt(ps, memory, 3, points, 204, 2);
    GfxSelectBitmap(memory, previous);
    VuReleasePresSpace(ps);
}

void RdvPaintScreen(PresSpace* ps, ViewerElement* viewer, int32_t left, int32_t bottom,
                    int32_t right, int32_t top, Frame*) {
    PresSpace* memory = g_PageView.memoryPs;
    if (!ps || !viewer || !viewer->bitmap || !memory) return;
    BitmapRec* previous = GfxSelectBitmap(memory, viewer->bitmap);
    const Point points[4] = {
        {left, bottom}, {right, top}, {0, 0}, {viewer->screenWidth, viewer->screenHeight}};
    GfxBitBlt(ps, memory, 4, points, 204, 2);
    GfxSelectBitmap(memory, previous);
}
