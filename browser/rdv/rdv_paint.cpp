// The remote screen: the fixed palette, the screen bitmap made from the
// frame buffer, and painting it into the page window or a printout.
#include "doc_image.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "rdv.h"
#include "vu_paint.h"

// The viewer's palette is the display's own 256 colours, the one the
// page's pictures are mapped onto.
void RdvFillPalette(uint8_t entries[256][4]) {
    for (int i = 0; i < 256; ++i) {
        entries[i][0] = g_ImgPalette256[i].blue;
        entries[i][1] = g_ImgPalette256[i].green;
        entries[i][2] = g_ImgPalette256[i].red;
        entries[i][3] = 0;
    }
}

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
