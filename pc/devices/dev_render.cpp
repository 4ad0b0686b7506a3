// The picture of the current mode for the front ends: text mode at 8 x 16
// cells (640 x 400), mode 12h at 640 x 480, the VESA modes at their size,
// pixels through the palette hardware as the display would show them.
#include "dev_api.h"
#include "internal.h"
#include "kva_api.h"
#include "machine.h"

namespace {

// While the attribute controller's index has the palette address source bit
// (5) clear, the palette is open to the processor and the display shows no
// picture: it stays black until the index is written with that bit set.
int Frame(uint32_t* rgb, int* w, int* h);

}  // namespace

int PcRenderFrame(uint32_t* rgb, int* w, int* h) {
    // The accelerated adapter's own mode, when it has taken the display.
    if (PcM() && KvaRender(&PcM()->dev.kva, rgb, w, h)) return 1;
    if (!Frame(rgb, w, h)) return 0;
    if (!(PcM()->dev.vga.attr_index & 0x20) || KvaVgaOff(&PcM()->dev.kva))
        for (int i = 0; i < *w * *h; i++) rgb[i] = 0;
    return 1;
}

namespace {

int Frame(uint32_t* rgb, int* w, int* h) {
    PcMachine* pm = PcM();
    if (!pm) return 0;
    const PcDevShared* d = &pm->dev;
    const PcVgaState* v = &d->vga;
    if (d->vesa.mode) {
        const int W = d->vesa.width, H = d->vesa.height;
        uint32_t lut[256];
        for (int i = 0; i < 256; i++) lut[i] = VgaDacRgb(v, (uint8_t)(i & v->pel_mask));
        const uint8_t* mem = d->vesa.mem;
        for (int i = 0; i < W * H; i++) rgb[i] = lut[mem[i]];
        *w = W;
        *h = H;
        return 1;
    }
    if (v->gc[6] & 1) {
        VgaRenderPlanar(v, rgb, 640, 480);
        *w = 640;
        *h = 480;
        return 1;
    }
    // Text: the page at the CRTC start address (in character cells), the
    // cursor at the CRTC cursor location (also in cells, counted from the
    // start of the text memory) when it falls inside the page shown.
    const uint32_t first = (uint32_t)v->crtc[0x0C] << 8 | v->crtc[0x0D];
    const uint32_t start = first * 2;
    static uint8_t page[4000];
    for (int i = 0; i < 4000; i++) page[i] = pm->conv[0xB8000 + ((start + i) & 0x7FFF)];
    const uint32_t cursor = ((uint32_t)v->crtc[0x0E] << 8 | v->crtc[0x0F]) - first;
    const bool shown = cursor < 80 * 25;
    TextRender(v, page, rgb, shown ? (int)(cursor % 80) : -1, shown ? (int)(cursor / 80) : -1,
               shown);
    *w = 640;
    *h = 400;
    return 1;
}

}  // namespace
