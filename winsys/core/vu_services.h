// Services for frames, dialogs and controls.
#pragma once
#include "vu_types.h"

// Copies text to dest without its mnemonic markers ("~" or 1Eh before the
// mnemonic character) and escapes (1Fh and one character); length 0 or less
// means zero-terminated. Answers the mnemonic's position in dest (FFFFh for
// none) << 16 | the length written; dest holds at most 126 bytes and a zero.
uint32_t VuStripMnemonic(char* dest, const char* text, int32_t length, uint32_t* escapeInfo);
