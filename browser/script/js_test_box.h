// Test support (the unit tests, the fuzz targets and the benchmarks): the
// engine's message boxes answered from an input hook as a user would, with
// Enter typed into the BIOS keyboard buffer once the box is on top.
#pragma once
#include <pc/pc.h>
#include <stdint.h>

#include "vu_msgbox.h"
#include "vu_window.h"
#include "vu_words.h"

// The topmost visible window when it is a message box not answered yet and
// no key waits, else 0. `answered` is the box answered last: an answered
// box has its title cleared, so that a new box under the same handle is
// told from it.
inline VuHandle JsTestBoxToAnswer(VuHandle answered) {
    VuHandle top = 0;
    for (VuHandle w = VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP); w && !top;
         w = VuQueryWindow(w, VU_QW_NEXT))
        if ((uint32_t)VuQueryWindowWord32(w, -2) & VU_STYLE_VISIBLE) top = w;
    if (!top || (uint16_t)VuQueryWindowWord16(top, -1) != VU_MSGBOX_DIALOG) return 0;
    if (PcPeek16(0x41A) != PcPeek16(0x41C)) return 0;  // keys still waiting
    char title[8] = "";
    VuQueryWindowText(top, sizeof title, title);
    if (top == answered && !title[0]) return 0;
    return top;
}

// Keys a box may be answered with (scan code and character).
enum : uint16_t { JS_TEST_ENTER = 0x1C0D, JS_TEST_ESCAPE = 0x011B };

// Types one key into the BIOS keyboard buffer.
inline void JsTestTypeKey(uint16_t key) {
    const uint32_t bda = 0x400;
    const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
    const uint16_t tail = PcPeek16(bda + 0x1C);
    PcPoke16(bda + tail, key);
    PcPoke16(bda + 0x1C, (uint16_t)(tail + 2 >= end ? start : tail + 2));
}

// Marks the box answered (its title cleared) and types the key for it.
inline void JsTestAnswerBox(VuHandle box, uint16_t key = JS_TEST_ENTER) {
    VuSetWindowText(box, "");
    JsTestTypeKey(key);
}

// The topmost visible window when it is the page script's prompt dialog
// (208) not answered yet and no key waits, else 0; told from an answered
// one as a box is.
inline VuHandle JsTestPromptToAnswer(VuHandle answered) {
    VuHandle top = 0;
    for (VuHandle w = VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP); w && !top;
         w = VuQueryWindow(w, VU_QW_NEXT))
        if ((uint32_t)VuQueryWindowWord32(w, -2) & VU_STYLE_VISIBLE) top = w;
    if (!top || (uint16_t)VuQueryWindowWord16(top, -1) != 208) return 0;
    if (PcPeek16(0x41A) != PcPeek16(0x41C)) return 0;
    char title[8] = "";
    VuQueryWindowText(top, sizeof title, title);
    if (top == answered && !title[0]) return 0;
    return top;
}
