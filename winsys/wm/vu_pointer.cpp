// Pointer images: reading pointer resources, the system pointers, the
// current pointer, and showing, hiding and excluding it. The image is drawn
// and taken off through driver slots 10 and 11, by the loop here and by the
// mouse event handler at interrupt time, always with interrupts off.
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_driver.h"
#include "gfx_internal.h"
#include "vu_mouse_internal.h"
#include "vu_resource.h"

namespace {

BitmapRec* s_sysPointers[VU_SYSTEM_POINTERS + 1];  // by id 1..39

uint32_t Read16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
uint32_t Read32(const uint8_t* p) { return Read16(p) | Read16(p + 2) << 16; }

// Interrupts off for the life of the object, so that the event handler sees
// the record and the driver's save area either before or after a change.
struct NoInterrupts {
    uint32_t flags;
    NoInterrupts() : flags(PcSaveFlags()) { PcCli(); }
    ~NoInterrupts() { PcRestoreFlags(flags); }
    NoInterrupts(const NoInterrupts&) = delete;
    NoInterrupts& operator=(const NoInterrupts&) = delete;
};

void SetHideCount(uint16_t n) {
    g_mouse.rec.hideCount = n;
    g_vu.sysValues[44] = n;
}

// The pointer at the record's position, cut where it sticks out of the
// screen: 1 when it is on the screen, 0 when the driver refused.
int DrawAtRecord(void) {
    MouseRecord& m = g_mouse.rec;
    if (!m.pointer) return 0;
    int32_t x = m.x, y = m.y, hx = m.hotspotX, hy = m.hotspotY;
    int32_t tx = x - hx, sx = 0, w = m.width;
    if (x < hx) {
        tx = 0;
        sx = hx - x;
        w -= sx;
    }
    if (tx + w > m.screenWidth) w = m.screenWidth - tx;
    int32_t ty = y - hy, sy = 0, h = m.height;
    if (y < hy) {
        ty = 0;
        sy = hy - y;
        h -= sy;
    }
    if (ty + h > m.screenHeight) h = m.screenHeight - ty;
    // Nothing of it on the screen: the driver is not asked, so that its save
    // area keeps the last rectangle it really saved.
    if (w <= 0 || h <= 0) return 0;
    DriverRequest r = {};
    r.source = m.pointer;
    r.source_x = sx;
    r.source_y = sy;
    r.target_x = tx;
    r.target_y = ty;
    r.width = w;
    r.height = h;
    g_mouse.drawn = DispDrawPointer(&r) == 0;
    return g_mouse.drawn;
}

// Takes the image off the screen: 1 when it is off (or was not on).
int RemoveImage(void) {
    if (!g_mouse.drawn) return 1;
    DriverRequest r = {};
    if (DispRemovePointer(&r) != 0) return 0;
    g_mouse.drawn = 0;
    return 1;
}

}  // namespace

void VuPointerSettle(void) {
    MouseRecord& m = g_mouse.rec;
    if (g_mouse.reportedX != m.x || g_mouse.reportedY != m.y) {
        // While the pointer shows, it may move only when its image comes off
        // its old place; a refusal leaves everything for the next try.
        if (m.hideCount == 0 && !RemoveImage()) return;
        m.x = g_mouse.reportedX;
        m.y = g_mouse.reportedY;
        m.events |= VU_MOUSE_MOVED;
    }
    if (m.hideCount == 0 && !g_mouse.drawn) DrawAtRecord();
}

void VuPointerHide(void) {
    NoInterrupts off;
    SetHideCount((uint16_t)(g_mouse.rec.hideCount + 1));
    if (g_mouse.rec.hideCount == 1) RemoveImage();
}

void VuPointerShow(void) {
    NoInterrupts off;
    if (g_mouse.rec.hideCount == 0) return;
    SetHideCount((uint16_t)(g_mouse.rec.hideCount - 1));
    if (g_mouse.rec.hideCount == 0) VuPointerSettle();
}

// ---- pointer resources ----

BitmapRec* VuPointerFromResource(const uint8_t* d, uint32_t size) {
    // Fixed fields up to the mask image's height, then the colour image's
    // size in the second block.
    if (!d || size < 26) return 0;
    uint32_t second = Read32(d + 2), bitsAt = Read32(d + 10);
    if ((uint64_t)second + 34 > size) return 0;
    int64_t mw = (int32_t)Read32(d + 18), mh = (int32_t)Read32(d + 22);
    int64_t cw = (int32_t)Read32(d + second + 26), ch = (int32_t)Read32(d + second + 30);
    if (mw <= 0 || mh <= 0 || cw < 0 || ch < 0) return 0;
    // The header copied into the record must hold its file and info fields.
    if (bitsAt < sizeof(BmpFileHeader) + sizeof(BmpInfoHeader) || bitsAt > size) return 0;
    uint64_t maskBytes = (uint64_t)mh * (((uint64_t)mw + 31) / 32 * 4);
    uint64_t colourBytes = (uint64_t)ch * (((uint64_t)cw + 1) / 2);
    if (maskBytes + colourBytes > size - bitsAt) return 0;
    // The drivers read colour rows of the mask's width padded to 4 bytes,
    // half the mask's height of them: what the resource lacks reads as 0.
    uint64_t driverBytes = maskBytes + (uint64_t)(mh / 2) * (((uint64_t)mw + 7) / 8 * 4);
    uint64_t bitsBytes = maskBytes + colourBytes;
    if (driverBytes > bitsBytes) bitsBytes = driverBytes;
    // The record: kind and bits, then the header bytes, at least as many as
    // the longest information header a bitmap may have.
    uint32_t recordBytes = (uint32_t)offsetof(BitmapRec, file) + bitsAt;
    uint32_t least = (uint32_t)offsetof(BitmapRec, file) + sizeof(BmpFileHeader) + BM_MAX_HEADER;
    if (recordBytes < least) recordBytes = least;
    BitmapRec* p = (BitmapRec*)GfxAllocZero(recordBytes);
    if (!p) return 0;
    p->bits = (uint8_t*)GfxAllocZero((size_t)bitsBytes);
    if (!p->bits) {
        GfxFree(p);
        return 0;
    }
    p->kind = 0;
    memcpy(&p->file, d, bitsAt);
    memcpy(p->bits, d + bitsAt, (size_t)(maskBytes + colourBytes));
    return p;
}

BitmapRec* VuLoadPointer(VuHandle, ResourceModule* module, uint32_t id) {
    if (!module) return 0;
    if (module == (ResourceModule*)g_vu.systemModule) {
        for (uint32_t k = 1; k <= 3; k++)
            if (id == k || id == 100 + k) id = g_vu.pointerResource[k];
    }
    uint32_t size = 0;
    void* data = 0;
    if (VuQueryResourceSize(module, VU_RT_POINTER, id, &size) ||
        VuGetResource(module, VU_RT_POINTER, id, &data))
        return 0;
    BitmapRec* p = VuPointerFromResource((const uint8_t*)data, size);
    VuFreeResource(data);
    return p;
}

int VuDestroyPointer(BitmapRec* pointer) {
    if (!pointer || pointer == g_mouse.rec.pointer) return 0;
    for (BitmapRec*& s : s_sysPointers)
        if (s == pointer) s = 0;
    return GfxDeleteBitmap(pointer);
}

// ---- system pointers ----

void VuLoadSystemPointers(void) {
    ResourceModule* module = (ResourceModule*)g_vu.systemModule;
    for (uint32_t id = 1; id <= VU_SYSTEM_POINTERS; id++)
        s_sysPointers[id] = module ? VuLoadPointer(0, module, g_vu.pointerResource[id]) : 0;
}

// At shut-down, after the display has closed: no driver is asked.
void VuFreeSystemPointers(void) {
    g_mouse.rec.pointer = 0;
    g_mouse.drawn = 0;
    for (BitmapRec*& s : s_sysPointers) {
        if (s) GfxDeleteBitmap(s);
        s = 0;
    }
}

BitmapRec* VuQuerySysPointer(VuHandle desktop, uint32_t id, uint32_t copy) {
    if (!desktop) return 0;
    if (copy) return VuLoadPointer(desktop, (ResourceModule*)g_vu.systemModule, id);
    if (id < 1 || id > VU_SYSTEM_POINTERS) return 0;
    return s_sysPointers[id];
}

void VuSetSystemPointer(uint32_t id) {
    if (id >= 1 && id <= VU_SYSTEM_POINTERS) VuSetPointer(VU_HWND_DESKTOP, s_sysPointers[id]);
}

// ---- the current pointer ----

int VuSetPointer(VuHandle, BitmapRec* pointer) {
    if (pointer == g_mouse.rec.pointer) return 1;
    VuPointerHide();
    {
        NoInterrupts off;
        MouseRecord& m = g_mouse.rec;
        m.pointer = pointer;
        DispSetPointerShape(pointer);
        m.width = pointer ? (uint16_t)pointer->info.width : 0;
        m.height = pointer ? (uint16_t)(pointer->info.height / 2) : 0;
        m.hotspotX = pointer ? pointer->file.reserved1 : 0;
        m.hotspotY = pointer ? pointer->file.reserved2 : 0;
    }
    VuPointerShow();
    return 1;
}

BitmapRec* VuQueryPointer(VuHandle) { return g_mouse.rec.pointer; }

int VuQueryPointerPos(VuHandle, Point* out) {
    if (!out) return 0;
    NoInterrupts off;
    out->x = g_mouse.rec.x;
    out->y = g_mouse.rec.y;
    return 1;
}

int VuShowPointer(VuHandle, uint32_t show) {
    if (show)
        VuPointerShow();
    else
        VuPointerHide();
    return 1;
}

int VuExcludePointer(const Rect* r) {
    NoInterrupts off;
    const MouseRecord& m = g_mouse.rec;
    if (m.hideCount != 0) return 0;
    if (r) {
        int32_t px = (int16_t)(m.x - m.hotspotX), py = (int16_t)(m.y - m.hotspotY);
        if (!(px < r->right && px + m.width > r->left && py < r->top && py + m.height > r->bottom))
            return 0;
    }
    VuPointerHide();
    return 1;
}

int VuRestorePointer(void) { return VuShowPointer(VU_HWND_DESKTOP, 1); }
