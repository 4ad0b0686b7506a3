// Test support: a stand-in window's text as the parameter messages set and
// query it (flag 1 the text, flag 8 its length; a query copies at most the
// buffer's length less one and ends the copy with a zero).
#pragma once
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "vu_msgs.h"
#include "vu_types.h"

// Answers VM_SETPARAMS and VM_QUERYPARAMS (p1: the WindowParams) on text;
// false for any other message.
inline bool VuTestTextParams(uint32_t msg, uint32_t p1, std::string& text) {
    WindowParams* wp = (WindowParams*)(uintptr_t)p1;
    if (msg == VM_SETPARAMS) {
        if (wp->flags & 1) text = std::string((const char*)(uintptr_t)wp->text, wp->textLength);
        return true;
    }
    if (msg != VM_QUERYPARAMS) return false;
    if (wp->flags & 8) wp->textLength = (uint32_t)text.size();
    if ((wp->flags & 1) && wp->textLength) {
        uint32_t n = std::min<uint32_t>(wp->textLength - 1, (uint32_t)text.size());
        memcpy((char*)(uintptr_t)wp->text, text.data(), n);
        ((char*)(uintptr_t)wp->text)[n] = 0;
        wp->textLength = n;
    }
    return true;
}
