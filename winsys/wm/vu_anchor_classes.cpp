// The system window classes registered at start-up (the control classes
// through their layer, the menu, then the input method's class), the
// control metrics measured after them, and the input method's window.
#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "vu_core_internal.h"

// System bitmaps kept for the controls: 6, 23 and 35 to 48.
static const uint16_t kSystemBitmaps[VU_SYSTEM_BITMAPS] = {6,  23, 35, 36, 37, 38, 39, 40,
                                                           41, 42, 43, 44, 45, 46, 47, 48};

static void bitmapSize(int id, int32_t out[2]) {
    out[0] = out[1] = 0;
    for (int i = 0; i < VU_SYSTEM_BITMAPS; i++)
        if (kSystemBitmaps[i] == id && g_vu.systemBitmaps[i]) {
            BitmapRec* bm = (BitmapRec*)g_vu.systemBitmaps[i];
            out[0] = bm->info.width;
            out[1] = bm->info.height;
        }
}

static void measureControls(void) {
    g_vu.memoryDc = GfxOpenDeviceContext(g_vu.anchor, DC_MEMORY, 0, 0, nullptr, nullptr);
    for (int i = 0; i < VU_SYSTEM_BITMAPS; i++)
        g_vu.systemBitmaps[i] = GfxLoadSystemBitmap(VU_HWND_DESKTOP, kSystemBitmaps[i]);
    ControlMetrics& m = g_vu.metrics;
    // Without the font layer the system font is taken as 8 x 16 dots
    // (the title bar's default height less 6).
    int32_t avg = 8, height = 16, leading = 0;
    if (g_vu.seams.systemFontMetrics) g_vu.seams.systemFontMetrics(&avg, &height, &leading);
    if (avg < height * 9 / 22) avg = (height * 9 + 11) / 22;
    m.charWidth = avg;
    m.lineHeight = height;
    m.externalLeading = leading;
    int32_t sheet[2];
    bitmapSize(48, sheet);
    m.cellCx = sheet[0] / 4;
    m.cellCy = sheet[1] / 3;
    static const int kSized[5] = {36, 37, 47, 6, 23};
    for (int i = 0; i < 5; i++) bitmapSize(kSized[i], m.bitmapSize[i]);
    static const int kCopied[18] = {26, 27, 38, 39, 22, 23, 32, 31, 30,
                                    48, 49, 50, 28, 29, 20, 21, 33, 34};
    for (int i = 0; i < 18; i++) m.sysValues[i] = g_vu.sysValues[kCopied[i]];
    m.thinBorder[0] = g_vu.sysValues[26];
    m.thinBorder[1] = g_vu.sysValues[27];
    m.cellSize[0] = m.cellCx;
    m.cellSize[1] = m.cellCy;
}

int VuRegisterSystemClasses(void) {
    if (g_vu.seams.registerControlClasses && !g_vu.seams.registerControlClasses()) return 0;
    if (!VuRegisterClass(g_vu.anchor, VuClassId(4), VuMenuProc, 0x02000014u, 8)) return 0;
    if (g_vu.seams.imeWindowProc &&
        !VuRegisterClass(g_vu.anchor, VuClassId(80), g_vu.seams.imeWindowProc, 0x2A000014u, 4))
        return 0;
    measureControls();
    return 1;
}

// A child of the object window; when its procedure cannot make its state
// the window is not created and start-up goes on without it.
void VuCreateImeWindow(void) {
    if (!g_vu.seams.imeWindowProc) return;
    VuHandle h =
        VuCreateWindow(VU_HWND_OBJECT, VuClassId(80), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 0, 0, 0);
    g_vu.imeWindow = h ? VuWindowOf(h) : 0;
}

void VuFreeSystemBitmaps(void) {
    for (void*& bm : g_vu.systemBitmaps) {
        if (bm) GfxDeleteBitmap((BitmapRec*)bm);
        bm = 0;
    }
    if (g_vu.memoryDc) GfxCloseDeviceContext((DeviceContext*)g_vu.memoryDc);
    g_vu.memoryDc = 0;
}
