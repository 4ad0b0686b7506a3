// Mnemonics: "~" (or 1Eh) marks the character after it; 1Fh and one
// character are an escape that never shows.
#include <string.h>

#include "vu_codepage.h"
#include "vu_core_internal.h"

// Strips mnemonic marks from a text for display and tests whether a character is a text's
// mnemonic. Both functions step over double-byte characters whole, so a trail byte is not taken
// for a mark. The limit is in bytes without the final zero, so dest needs room for 127.
enum { VU_MNEMONIC_MAX_TEXT = 126 };

// Returns the mnemonic's byte offset in the high half (0xFFFF for none) and the stripped length in
// the low half: "Save ~As" gives 0x00050007.
uint32_t VuStripMnemonic(char* dest, const char* text, int32_t length, uint32_t* escapeInfo) {
    const uint8_t* in = (const uint8_t*)text;
    int32_t end = length > 0 ? length : (text ? (int32_t)strlen(text) : 0);
    int32_t out = 0;
    uint32_t mnemonic = 0xFFFF;
    int escape0 = -1, escape1 = -1;
    int marked = 0;  // the next character is the mnemonic
    int32_t i = 0;
    while (i < end && in[i]) {
        uint8_t b = in[i];
        int32_t size = (VuIsLeadByte(b) && i + 1 < end && in[i + 1]) ? 2 : 1;
        // A second "~" right after a mark is copied as the marked character itself.
        if (!marked && (b == '~' || b == 0x1E)) {
            if (b == 0x1E && escape0 < 0 && i + 1 < end && in[i + 1]) escape0 = in[i + 1];
            marked = 1;
            i++;
            continue;
        }
        if (!marked && b == 0x1F) {
            i++;
            if (i < end && in[i]) {
                if (escape1 < 0) escape1 = in[i];
                i += (VuIsLeadByte(in[i]) && i + 1 < end && in[i + 1]) ? 2 : 1;
            }
            continue;
        }
        // Stops before a double-byte character that would only half fit.
        if (out + size > VU_MNEMONIC_MAX_TEXT) break;
        if (marked && mnemonic == 0xFFFF) mnemonic = (uint32_t)out;
        marked = 0;
        for (int32_t k = 0; k < size; k++) dest[out++] = (char)in[i + k];
        i += size;
    }
    dest[out] = 0;
    if (escapeInfo)
        *escapeInfo =
            (escape0 >= 0 && escape1 >= 0) ? (uint32_t)escape0 | (uint32_t)escape1 << 8 : 0;
    return mnemonic << 16 | (uint32_t)out;
}

int VuMatchMnemonic(const char* text, uint32_t ch) {
    if (!text) return 0;
    const uint8_t* p = (const uint8_t*)text;
    while (*p == ' ') p++;
    while (*p && *p != '~' && *p != 0x1E) p += (VuIsLeadByte(*p) && p[1]) ? 2 : 1;
    // A mark at the very end matches nothing.
    if (!*p || !p[1]) return 0;
    p++;
    uint32_t marked = (VuIsLeadByte(p[0]) && p[1]) ? (uint32_t)p[0] << 8 | p[1] : p[0];
    return VuUpperChar(0, 0, 0, marked) == VuUpperChar(0, 0, 0, ch);
}
