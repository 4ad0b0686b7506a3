// The desktop window: its wallpaper (a BMP file named by the profile) tiled
// from the lower-left corner, or a plain fill.
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "vu_core_internal.h"
#include "vu_dos.h"
#include "vu_profile.h"

// The file is outside input: its header, its bits offset and its height are
// checked against its size before a bitmap is made from it.
BitmapRec* VuWallpaperFromImage(PresSpace* ps, const uint8_t* image, uint32_t size) {
    // The size test stands first, so the signature bytes are read only when both headers fit: 14
    // bytes of file header, then the info header.
    if (size < 14 + sizeof(BmpInfoHeader) || image[0] != 'B' || image[1] != 'M') return nullptr;
    BmpInfoHeader h;
    memcpy(&h, image + 14, sizeof h);
    uint32_t offset;
    memcpy(&offset, image + 10, 4);
    // Top-down images, whose height is negative, are refused here too. The limit of 0x7FFF keeps
    // the sizes small enough: 32767 x 32767 dots at 24 bits, with rows padded to 4 bytes, take
    // 98304 * 32767 = 3221127168 bytes, which still fits 32 unsigned bits.
    if (h.length < BM_MIN_HEADER || h.length > BM_MAX_HEADER || h.planes != 1 || h.width <= 0 ||
        h.height <= 0 || h.width > 0x7FFF || h.height > 0x7FFF)
        return nullptr;
    if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 24)
        return nullptr;
    uint32_t table = GfxColourTableSize(h.bit_count);
    if (14 + (uint64_t)h.length + table > size) return nullptr;
    uint64_t bits = (uint64_t)GfxScanSize(h.width, h.height, h.bit_count);
    // offset > size must be tested before the subtraction, which is unsigned: offset 2000 in a
    // file of 1500 bytes would wrap to nearly 4 GB and pass as enough room.
    if (offset < 14 + h.length || offset > size || size - offset < bits) return nullptr;
    const BmpInfoHeader* header = (const BmpInfoHeader*)(image + 14);
    return GfxCreateBitmap(ps, header, BM_INIT, image + offset, header);
}

static void loadWallpaper(PresSpace* ps) {
    char name[260];
    // With an empty default, a missing entry gives no name; the wallpaper then stays unset and the
    // desktop gets the plain fill.
    if (VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "WallPaper", "", name,
                             sizeof name) <= 1 ||
        !name[0])
        return;
    uint32_t f = 0, action = 0, size = 0, pos = 0, got = 0;
    if (VuOpenFile(name, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return;
    uint8_t* block = nullptr;
    // Seeking to the end yields the size, and seeking back lets the read start at byte 0. The
    // chain stops at the first failure, so an empty file, a failed allocation or a short read
    // makes no bitmap.
    if (VuSetFilePointer(f, 0, 2, &size) == 0 && VuSetFilePointer(f, 0, 0, &pos) == 0 && size &&
        (block = (uint8_t*)VuAlloc(size)) && VuReadFile(f, block, size, &got) == 0 && got == size)
        g_vu.wallpaper = VuWallpaperFromImage(ps, block, size);
    VuFree(block);
    VuCloseFile(f);
}

static void paintDesktop(WindowRec* w) {
    PresSpace* ps = VuBeginPaint(w->handle, nullptr, nullptr);
    if (!ps) return;
    BitmapRec* bm = (BitmapRec*)g_vu.wallpaper;
    // Both sizes are loop steps below, and a step of 0 would never end.
    if (bm && bm->info.width > 0 && bm->info.height > 0) {
        // A window 640 wide with a bitmap 256 wide gets columns at 0, 256 and 512, the last
        // running past the right edge.
        for (int32_t x = 0; x < w->cx; x += bm->info.width)
            for (int32_t y = 0; y < w->cy; y += bm->info.height) {
                Point at = {x, y};
                GfxDrawBitmap(ps, bm, nullptr, &at, -2, -1, 0);
            }
    } else {
        Rect all = {0, 0, w->cx, w->cy};
        GfxFillRect(ps, &all, 13);
    }
    VuEndPaint(ps);
}

int32_t VuDesktopProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    switch (msg) {
        // The memory device and presentation space serve only to make the bitmap and are released
        // in reverse order. A wallpaper that fails to load does not stop the creation, whose
        // result comes from the default procedure.
        case VM_CREATE: {
            DeviceContext* dc =
                GfxOpenDeviceContext(g_vu.anchor, DC_MEMORY, 0, 0, nullptr, nullptr);
            PresSpace* ps = dc ? GfxCreatePresSpace(g_vu.anchor, dc) : nullptr;
            if (ps) {
                loadWallpaper(ps);
                GfxDestroyPresSpace(ps);
            }
            if (dc) GfxCloseDeviceContext(dc);
            break;
        }
        case VM_DESTROY:
            if (g_vu.wallpaper) GfxDeleteBitmap((BitmapRec*)g_vu.wallpaper);
            // Cleared so that a later paint takes the plain fill instead of a deleted bitmap.
            g_vu.wallpaper = 0;
            return 0;
        case VM_PAINT:
            if (w) paintDesktop(w);
            return 0;
        case VM_MOUSEMOVE: VuSetSystemPointer(1); return 0;
        case VM_TRANSLATEKEY:
        case VM_POSITIONCHANGED:
        case VM_MOUSE1DOWN:
        case VM_MOUSE2DOWN:
        case VM_MOUSE3DOWN:
        case VM_QUERYCURSORPOINT: return 0;
    }
    return VuDefWindowProc(window, msg, p1, p2);
}
