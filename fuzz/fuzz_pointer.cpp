// Pointer resources: hostile bytes made into a pointer. Odd first bytes give
// the input as the resource; even ones build a resource whose offsets and
// sizes (second block, bits, mask and colour image) come from the input, so
// that the checks against the resource's size are reached often. A pointer
// that is made must hold every byte the display drivers read of it.
#include <string>

#include "fuzz_util.h"
#include "gfx_bitmap.h"
#include "vu_mouse_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string res;
    if (data[0] & 1) {
        res.assign((const char*)data + 1, size - 1);
    } else {
        const uint8_t* p = data + 1;
        const uint8_t* end = data + size;
        uint32_t second = 26 + FuzzTake(p, end, 1), bits = FuzzTake(p, end, 1);
        int32_t mw = (int32_t)(FuzzTake(p, end, 1) % 48) - 2,
                mh = (int32_t)(FuzzTake(p, end, 1) % 96) - 2;
        int32_t cw = (int32_t)(FuzzTake(p, end, 1) % 48) - 2,
                ch = (int32_t)(FuzzTake(p, end, 1) % 48) - 2;
        res = "CP";
        FuzzPut(res, second, 4);
        FuzzPut(res, FuzzTake(p, end, 2), 2);
        FuzzPut(res, FuzzTake(p, end, 2), 2);
        FuzzPut(res, bits, 4);
        FuzzPut(res, 40, 4);
        FuzzPut(res, (uint32_t)mw, 4);
        FuzzPut(res, (uint32_t)mh, 4);
        res.resize(second + 26, '\0');
        FuzzPut(res, (uint32_t)cw, 4);
        FuzzPut(res, (uint32_t)ch, 4);
        res.append((const char*)p, (size_t)(end - p));
    }
    BitmapRec* ptr = VuPointerFromResource((const uint8_t*)res.data(), (uint32_t)res.size());
    if (ptr) {
        const int32_t w = ptr->info.width, h = ptr->info.height;
        FUZZ_CHECK(w > 0 && h > 0);
        // The masks and, behind them, the colour rows as the drivers address
        // them; the header fields the record holds.
        uint32_t rb = ((uint32_t)w + 31) / 32 * 4;
        uint32_t n = rb * (uint32_t)h + (uint32_t)(h / 2) * (((uint32_t)w + 7) / 8 * 4);
        volatile uint8_t sum = 0;
        for (uint32_t i = 0; i < n; i++) sum = (uint8_t)(sum + ptr->bits[i]);
        FUZZ_CHECK(ptr->file.reserved1 == (uint16_t)(res[6] & 0xFF | (res[7] & 0xFF) << 8));
        FUZZ_CHECK(VuDestroyPointer(ptr) == 1);
    }
    return 0;
}
