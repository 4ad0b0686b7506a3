// Window words: fields of the window record at negative indexes, the class's
// window-data bytes at the others.
#include <stddef.h>
#include <string.h>

#include "vu_core_internal.h"

namespace {

// A frame's data starts 4 bytes into its window data; its words keep the
// indexes programs know them by.
struct FrameWord {
    int32_t index, offset;
};
const FrameWord kFrameWords[] = {{8, 4},   {10, 8},   {12, 16}, {14, 20}, {16, 24},
                                 {18, 28}, {20, 32},  {22, 36}, {24, 40}, {64, 84},
                                 {72, 96}, {76, 100}, {80, 104}};

// The byte offset in w's window data of a non-negative index, or -1 when
// the index is refused or the value would not lie wholly inside the data.
int32_t dataOffset(WindowRec* w, int32_t index, uint32_t width) {
    int32_t at = index;
    if ((w->cls->style & VU_CLASS_FRAME) && index >= 4 && index < VU_FRAME_WINDOW_BYTES) {
        at = -1;
        for (const FrameWord& f : kFrameWords)
            if (f.index == index) at = f.offset;
        if (at < 0) return -1;
    }
    if ((uint64_t)(uint32_t)at + width > w->cls->dataBytes) return -1;
    return at;
}

// The 32-bit field of w at a negative index (the record is packed: read
// and written bytewise); null when refused.
uint8_t* recordField(WindowRec* w, int32_t index) {
    static_assert(sizeof(void*) == 4, "window words hold pointers in 32 bits");
    switch (index) {
        case VU_QWP_DATA: return (uint8_t*)w + offsetof(WindowRec, data);
        case VU_QWL_QUEUE: return (uint8_t*)w + offsetof(WindowRec, queue);
        case VU_QWP_PROC: return (uint8_t*)w + offsetof(WindowRec, proc);
        case VU_QWL_STYLE: return (uint8_t*)w + offsetof(WindowRec, style);
        default: return nullptr;
    }
}

int setWord(VuHandle window, int32_t index, uint32_t value, uint32_t width) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (index == VU_QWS_ID) {
        w->id = (uint16_t)value;
        return 1;
    }
    if (index < 0) {
        uint8_t* field = width == 4 ? recordField(w, index) : nullptr;
        if (!field) return 0;
        memcpy(field, &value, 4);
        return 1;
    }
    int32_t at = dataOffset(w, index, width);
    if (at < 0) return 0;
    memcpy(VuWindowData(w) + at, &value, width);  // little-endian: the low bytes
    return 1;
}

uint32_t queryWord(VuHandle window, int32_t index, uint32_t width) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (index == VU_QWS_ID) return w->id;
    if (index < 0) {
        uint8_t* field = width == 4 ? recordField(w, index) : nullptr;
        uint32_t value = 0;
        if (field) memcpy(&value, field, 4);
        return value;
    }
    int32_t at = dataOffset(w, index, width);
    if (at < 0) return 0;
    uint32_t value = 0;
    memcpy(&value, VuWindowData(w) + at, width);
    return value;
}

}  // namespace

int VuSetWindowWord16(VuHandle window, int32_t index, uint32_t value) {
    return setWord(window, index, value & 0xFFFF, 2);
}

int VuSetWindowWord32(VuHandle window, int32_t index, uint32_t value) {
    return setWord(window, index, value, 4);
}

int VuSetWindowPointer(VuHandle window, int32_t index, void* pointer) {
    return setWord(window, index, (uint32_t)(uintptr_t)pointer, 4);
}

uint32_t VuQueryWindowWord16(VuHandle window, int32_t index) { return queryWord(window, index, 2); }

uint32_t VuQueryWindowWord32(VuHandle window, int32_t index) { return queryWord(window, index, 4); }

void* VuQueryWindowPointer(VuHandle window, int32_t index) {
    return (void*)(uintptr_t)queryWord(window, index, 4);
}
