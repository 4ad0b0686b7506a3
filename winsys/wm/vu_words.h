// Window words, window text and presentation parameters.
#pragma once
#include "vu_types.h"

// Window words. Negative indexes reach fields of the window record, the
// others the class's window-data bytes (the value must lie wholly inside
// them). All answer 0 for a bad handle or a refused index.
enum : int32_t {
    VU_QWP_DATA = -8,  // for frame classes: the FrameData
    VU_QWL_QUEUE = -4,
    VU_QWP_PROC = -3,
    VU_QWL_STYLE = -2,
    VU_QWS_ID = -1,
};
int VuSetWindowWord16(VuHandle window, int32_t index, uint32_t value);
int VuSetWindowWord32(VuHandle window, int32_t index, uint32_t value);
int VuSetWindowPointer(VuHandle window, int32_t index, void* pointer);
uint32_t VuQueryWindowWord16(VuHandle window, int32_t index);
uint32_t VuQueryWindowWord32(VuHandle window, int32_t index);
void* VuQueryWindowPointer(VuHandle window, int32_t index);

// The WindowParams flags of VM_SETPARAMS and VM_QUERYPARAMS.
enum : uint32_t {
    VU_WPM_TEXT = 0x01,
    VU_WPM_CTLDATA = 0x02,
    VU_WPM_PRESPARAMS = 0x04,
    VU_WPM_TEXTLENGTH = 0x08,
    VU_WPM_CTLDATALENGTH = 0x10,
    VU_WPM_PRESPARAMSLENGTH = 0x20,
};

// Window text: kept by each class, set and queried through VM_SETPARAMS and
// VM_QUERYPARAMS. A buffer of size 0 (or none) is never written.
int VuSetWindowText(VuHandle window, const char* text);
int32_t VuQueryWindowTextLength(VuHandle window);
int32_t VuQueryWindowText(VuHandle window, int32_t bufferSize, char* buffer);
int VuSetDialogItemText(VuHandle dialog, uint32_t id, const char* text);
int32_t VuQueryDialogItemText(VuHandle dialog, uint32_t id, int32_t bufferSize, char* buffer);

// Presentation parameters: a block {byte count of the entries that follow,
// entries}, each entry {id, length, length bytes of data}, packed.
#pragma pack(push, 1)
struct PresParamEntry {
    uint32_t id;
    uint32_t length;
    // length bytes of data follow
};
struct PresParams {
    uint32_t byteCount;
    // entries follow
};
#pragma pack(pop)
static_assert(sizeof(PresParamEntry) == 8, "an entry's head is id and length");
static_assert(sizeof(PresParams) == 4, "a block's head is its byte count");

enum : uint32_t {
    VU_PP_FONTNAMESIZE = 15,  // "size.face", e.g. "10.Helv"
};
// VuQueryPresParam options.
enum : uint32_t { VU_QPF_NOINHERIT = 1 };

int32_t VuQueryPresParam(VuHandle window, uint32_t id, uint32_t altId, uint32_t* foundId,
                         uint32_t bufferSize, void* buffer, uint32_t options);
int VuSetPresParam(VuHandle window, uint32_t id, uint32_t length, const void* data);
