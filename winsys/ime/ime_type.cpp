// Keyboard messages the input method makes: characters typed into its own
// fields and, once finished, into the focus window, exactly as if the user
// had typed them.
#include "ime.h"

#include <string.h>

#include "ctl.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_msgs.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

constexpr uint32_t kOnePress = 1u << 16;  // repeat count 1, scan code 0

// The length of the character at p (1 or 2 bytes) within end.
uint32_t CharLength(const char* p, const char* end) {
    return VuIsLeadByte((uint8_t)p[0]) && p + 1 < end ? 2 : 1;
}

uint16_t CharValue(const char* p, uint32_t n) {
    return (uint16_t)((uint8_t)p[0] | (n == 2 ? (uint8_t)p[1] << 8 : 0));
}

// A window's text in a heap copy (the caller frees it); null when the text
// is empty or no memory is left.
char* TextCopy(VuHandle window, int32_t* length) {
    *length = VuQueryWindowTextLength(window);
    if (*length <= 0) return nullptr;
    char* text = (char*)VuAlloc((uint32_t)*length + 1);
    if (!text) return nullptr;
    *length = VuQueryWindowText(window, *length + 1, text);
    return text;
}

bool KeyDown(uint32_t vk) {
    return (VuQueryKeyState(VuQueryAnchor(VU_HWND_DESKTOP), vk) & 0x8000) != 0;
}

// The window that takes the line: the focus window, but none when the
// focus is on the desktop itself (no program's window to type into).
VuHandle ReceivingWindow() {
    const VuHandle focus = VuQueryFocus(VU_HWND_DESKTOP);
    return focus && VuQueryWindow(focus, VU_QW_PARENT) ? focus : 0;
}

}  // namespace

void ImeTypeChar(VuHandle window, uint16_t ch, uint32_t flags) {
    uint32_t p1 = (flags & ~VU_KC_KEYUP) | VU_KC_SCANCODE | kOnePress;
    VuSendMessage(window, VM_CHAR, p1, ch);
    VuSendMessage(window, VM_CHAR, p1 | VU_KC_KEYUP, ch);
}

void ImeTypeSpaceChar(VuHandle window, uint16_t ch) {
    const uint32_t p2 = ch | (uint32_t)VU_VK_SPACE << 16;
    const uint32_t press = VU_KC_CHAR | VU_KC_VIRTUALKEY | VU_KC_SCANCODE;
    VuSendMessage(window, VM_CHAR, press | kOnePress, p2);
    VuSendMessage(window, VM_CHAR, press | VU_KC_KEYUP | kOnePress, p2);
}

void ImeSendKey(VuHandle window, uint16_t vk, uint16_t ch, uint32_t flags) {
    const uint32_t p2 = ch | (uint32_t)vk << 16;
    const uint32_t queue = VuQueryWindowWord32(window, VU_QWL_QUEUE);
    VuSendMessage(window, VM_CHAR, ((flags & ~VU_KC_KEYUP) | VU_KC_VIRTUALKEY) | kOnePress, p2);
    // The press may have destroyed the window or handed it elsewhere.
    if (VuIsWindow(VuQueryAnchor(VU_HWND_DESKTOP), window) &&
        VuQueryWindowWord32(window, VU_QWL_QUEUE) == queue)
        VuSendMessage(window, VM_CHAR, (flags | VU_KC_KEYUP | VU_KC_VIRTUALKEY) | kOnePress, p2);
}

void ImeTypeText(VuHandle window, const char* text, uint32_t length) {
    const char* end = text + length;
    for (const char* p = text; p < end && *p;) {
        uint32_t n = CharLength(p, end);
        ImeTypeChar(window, CharValue(p, n), VU_KC_CHAR);
        p += n;
    }
}

void ImeSendLine(VuHandle window, ImeWindowData* data) {
    (void)window;
    int32_t length = 0;
    if (VuQueryWindowTextLength(data->lineField) <= 0) {
        ImeSendKey(g_Ime.target, VU_VK_NEWLINE, '\r', 0);
        return;
    }
    // With no window to take it, the line stays on the bar, for a later
    // Enter: clearing it would lose what the user has accepted.
    if (!ReceivingWindow()) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        return;
    }
    char* text = TextCopy(data->lineField, &length);
    if (!text) return;
    // The line is emptied before anything is typed: a window that
    // deactivates the input method while it takes the text must not have
    // the line sent a second time.
    VuSendMessage(data->lineField, VM_ENTRYSETSEL, 0xFFFF0000u, 0);
    VuSendMessage(data->lineField, VM_ENTRYCLEAR, 0, 0);
    uint32_t flags = VU_KC_CHAR;
    if (length == 1) {
        // A lone single-byte character keeps the shift keys held now, so
        // that Alt+letter and Ctrl+letter still reach the program as such.
        if (KeyDown(VU_VK_ALT)) flags |= VU_KC_ALT;
        if (KeyDown(VU_VK_SHIFT)) flags |= VU_KC_SHIFT;
        if (KeyDown(VU_VK_CTRL)) flags |= VU_KC_CTRL;
        if (flags & (VU_KC_ALT | VU_KC_CTRL)) flags &= ~VU_KC_CHAR;
    }
    const char* end = text + length;
    const char* p = text;
    while (p < end && data->active) {
        // A character may move the focus (an auto-tab field that is full):
        // the rest goes where the user's own keys would go.
        const VuHandle focus = ReceivingWindow();
        if (!focus) break;
        uint32_t n = CharLength(p, end);
        uint16_t ch = CharValue(p, n);
        // Only the spaces go as the space key; other full-width symbols are
        // plain characters (a program would take them for spaces).
        if (ch == 0x4081 || ch == 0x20)
            ImeTypeSpaceChar(focus, ch);
        else
            ImeTypeChar(focus, ch, flags);
        p += n;
    }
    // The focus gone midway: what is left waits on the bar. Deactivated
    // midway, the program has said it wants no more.
    if (p < end && data->active) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);
        ImeTypeText(data->lineField, p, (uint32_t)(end - p));
    }
    VuFree(text);
}

void ImeAcceptComposition(ImeWindowData* data) {
    int32_t length = 0;
    char* text = TextCopy(data->compositionField, &length);
    if (!text) return;
    ImeTypeText(data->lineField, text, (uint32_t)length);
    VuFree(text);
}
