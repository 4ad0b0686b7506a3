// The window-text answers of simple controls (VM_SETPARAMS, VM_QUERYPARAMS)
// and the width of a text.
#include <string.h>

#include "font.h"
#include "vu_codepage.h"
#include "vu_core_internal.h"

// WP_ALL also covers bits 0x04 and 0x20, which have no name here: requests carrying them are
// accepted and those bits have no effect.
enum : uint32_t {
    WP_TEXT = 0x01,
    WP_CTLDATA = 0x02,
    WP_TEXTLENGTH = 0x08,
    WP_CTLDATALENGTH = 0x10,
    WP_ALL = 0x3F,
};

// The window's data must begin with a pointer to its text, null or from VuAlloc, because the old
// one goes to VuFree. A null text leaves the slot null. As the copy is made first, text may be the
// control's own current string.
int VuReplaceControlText(VuHandle window, const char* text) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !w->data) return 0;
    char** slot = (char**)w->data;
    char* copy = 0;
    if (text) {
        size_t n = strlen(text) + 1;
        // The old text stays until the new one has its memory.
        copy = (char*)VuAlloc((uint32_t)n);
        if (!copy) return 0;
        memcpy(copy, text, n);
    }
    VuFree(*slot);
    *slot = copy;
    return 1;
}

// Only the text can be set; other accepted flags answer 1 and change nothing.
int VuSetControlParams(VuHandle window, WindowParams* params) {
    if (!params || params->flags > WP_ALL) return 0;
    if (params->flags & WP_TEXT)
        return VuReplaceControlText(window, (const char*)(uintptr_t)params->text);
    return 1;
}

// The length fields work both ways: room in bytes on entry, bytes copied on return, the text's
// zero not counted.
int VuFillWindowParams(VuHandle, WindowParams* params, const char* text, uint32_t textLength,
                       const void* ctlData, uint32_t ctlDataLength) {
    if (!params || params->flags > WP_ALL) return 0;
    if (params->flags & WP_TEXT) {
        char* buffer = (char*)(uintptr_t)params->text;
        if (!text || !buffer) return 0;
        uint32_t room = params->textLength, n = 0;
        // A buffer of no bytes has no room for even the zero.
        if (room > 0) {
            n = room - 1 < textLength ? room - 1 : textLength;
            // A cut must not split a double-byte character: with room 6 and 10 bytes of text n is
            // 5, and if byte 5 is a trail byte n drops to 4, leaving out its lead byte too.
            if (n < textLength && VuQueryByteKind(text, (int32_t)n) == VU_BYTE_TRAIL) n--;
            memcpy(buffer, text, n);
            buffer[n] = 0;
        }
        params->textLength = n;
    }
    // Must follow the copy, which reads textLength as the room; with both flags set the full
    // length replaces the copied count.
    if (params->flags & WP_TEXTLENGTH) params->textLength = textLength;
    if (params->flags & WP_CTLDATA) {
        if (!ctlData || !params->ctlData) return 0;
        uint32_t n = params->ctlDataLength < ctlDataLength ? params->ctlDataLength : ctlDataLength;
        memcpy((void*)(uintptr_t)params->ctlData, ctlData, n);
        params->ctlDataLength = n;
    }
    if (params->flags & WP_CTLDATALENGTH) params->ctlDataLength = ctlDataLength;
    return 1;
}

int32_t VuQueryTextWidth(PresSpace* ps, const char* text, int32_t length) {
    // Zeroed because the call's result is not checked: if it fills in nothing, the width is 0.
    Point box[5] = {};
    GfxQueryTextBox(ps, length, text, 5, box);
    return box[2].x;
}
