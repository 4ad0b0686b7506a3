// Keyboard translation: what a key press stands for in the current
// character kind, width and input method.
#include "ime.h"
#include "kkc.h"

uint32_t ImeTranslateKey(const ImeKeyInput*, ImeKeyEvent* out) {
    if (out) *out = ImeKeyEvent{};
    return IME_KEY_NONE;
}
