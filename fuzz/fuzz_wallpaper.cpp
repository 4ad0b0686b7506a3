// The desktop's wallpaper: a hostile BMP file image made into a bitmap.
// Odd first bytes give the input as the file; even ones build a file whose
// header fields (size, offset, dimensions, bit count) come from the input,
// so that the checks against the file's size are reached often.
#include <string.h>

#include <string>

#include "fuzz_util.h"
#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "vu_core_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string image;
    if (data[0] & 1) {
        image.assign((const char*)data + 1, size - 1);
    } else {
        const uint8_t* p = data + 1;
        const uint8_t* end = data + size;
        uint32_t fileSize = FuzzTake(p, end, 2), offsetDelta = FuzzTake(p, end, 1);
        uint32_t length = 16 + FuzzTake(p, end, 1) % 56;
        int32_t w = (int32_t)(FuzzTake(p, end, 1) % 40), h = (int32_t)(FuzzTake(p, end, 1) % 40);
        static const uint16_t kBits[] = {1, 4, 8, 24, 0, 2, 16, 32};
        uint16_t bits = kBits[FuzzTake(p, end, 1) % 8];
        image = "BM";
        FuzzPut(image, fileSize, 4);
        FuzzPut(image, 0, 4);
        FuzzPut(image, 14 + length + offsetDelta, 4);
        FuzzPut(image, length, 4);
        FuzzPut(image, (uint32_t)w, 4);
        FuzzPut(image, (uint32_t)h, 4);
        FuzzPut(image, 1, 2);
        FuzzPut(image, bits, 2);
        image.append((const char*)p, (size_t)(end - p));
    }
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_MEMORY, 0, 0, nullptr, nullptr);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    BitmapRec* bm = VuWallpaperFromImage(ps, (const uint8_t*)image.data(), (uint32_t)image.size());
    if (bm) {
        FUZZ_CHECK(bm->info.width > 0 && bm->info.height > 0);
        // Every row of the bits is there to read.
        uint32_t rows = GfxScanSize(bm->info.width, bm->info.height, bm->info.bit_count);
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < rows; i++) sum = (uint8_t)(sum + bm->bits[i]);
        GfxDeleteBitmap(bm);
    }
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    return 0;
}
