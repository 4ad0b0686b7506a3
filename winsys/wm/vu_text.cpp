// Window text and dialog item text: the window system keeps no text of its
// own, it asks the window's class.
#include <string.h>

#include "vu_core_internal.h"

int VuSetWindowText(VuHandle window, const char* text) {
    WindowParams wp = {};
    wp.flags = VU_WPM_TEXT;
    wp.textLength = text ? (uint32_t)strlen(text) : 0;
    wp.text = (uint32_t)(uintptr_t)text;
    return VuSendMessage(window, VM_SETPARAMS, (uint32_t)(uintptr_t)&wp, 0) ? 1 : 0;
}

int32_t VuQueryWindowTextLength(VuHandle window) {
    WindowParams wp = {};
    wp.flags = VU_WPM_TEXTLENGTH;
    if (!VuSendMessage(window, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&wp, 0)) return 0;
    return (int32_t)wp.textLength;
}

int32_t VuQueryWindowText(VuHandle window, int32_t bufferSize, char* buffer) {
    // No room means not even the terminating zero: a class asked with size 0
    // would be asked to cut the text at -1, so it is not asked at all.
    if (bufferSize <= 0 || !buffer) return 0;
    buffer[0] = 0;
    WindowParams wp = {};
    wp.flags = VU_WPM_TEXT;
    wp.textLength = (uint32_t)bufferSize;
    wp.text = (uint32_t)(uintptr_t)buffer;
    if (!VuSendMessage(window, VM_QUERYPARAMS, (uint32_t)(uintptr_t)&wp, 0)) return 0;
    return (int32_t)wp.textLength;
}

int VuSetDialogItemText(VuHandle dialog, uint32_t id, const char* text) {
    return VuSetWindowText(VuWindowFromId(dialog, id), text);
}

int32_t VuQueryDialogItemText(VuHandle dialog, uint32_t id, int32_t bufferSize, char* buffer) {
    return VuQueryWindowText(VuWindowFromId(dialog, id), bufferSize, buffer);
}
