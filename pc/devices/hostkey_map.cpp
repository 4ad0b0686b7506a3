// Host keys to BIOS key words of the 101-key keyboard: scan code in the high
// byte, character in the low byte (E0h for the grey cursor block keys, 00h for
// Alt combinations and function keys). Japanese text typed on the host
// becomes Shift-JIS key words with scan code 0, a pair for each double-byte
// character.
#include <iconv.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "dev_api.h"

namespace {

// Finds BIOS key words for key names, combinations and typed text. A combination is split into
// modifier bits and a key name; the name is looked up in the table of named keys first, and a
// single character not found there goes to the character rules. Text is decoded one UTF-8 sequence
// at a time: ASCII takes the same character rules, the rest goes through iconv. A word of 0 means
// that no key matches, and callers pass it on or skip it. The tables are constant and no state is
// kept between calls.
struct KeyRow {
    const char* name;
    const char* alias;
    uint16_t normal, shift, ctrl, alt;
};

// Keys other than letters and digits/symbols of the main block.
const KeyRow kKeys[] = {
    {"Esc", "Escape", 0x011B, 0x011B, 0x011B, 0x0100},
    {"Backspace", "BS", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Tab", nullptr, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"Enter", "Return", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"Space", nullptr, 0x3920, 0x3920, 0x3920, 0x3920},
    {"F1", nullptr, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {"F2", nullptr, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3", nullptr, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {"F4", nullptr, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5", nullptr, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {"F6", nullptr, 0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7", nullptr, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {"F8", nullptr, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9", nullptr, 0x4300, 0x5C00, 0x6600, 0x7000},
    {"F10", nullptr, 0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11", nullptr, 0x8500, 0x8700, 0x8900, 0x8B00},
    {"F12", nullptr, 0x8600, 0x8800, 0x8A00, 0x8C00},
    // The grey cursor block.
    {"Up", nullptr, 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {"Down", nullptr, 0x50E0, 0x50E0, 0x91E0, 0xA000},
    {"Left", nullptr, 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {"Right", nullptr, 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    {"Home", nullptr, 0x47E0, 0x47E0, 0x77E0, 0x9700},
    {"End", nullptr, 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {"PgUp", "PageUp", 0x49E0, 0x49E0, 0x84E0, 0x9900},
    {"PgDn", "PageDown", 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {"Ins", "Insert", 0x52E0, 0x52E0, 0x92E0, 0xA200},
    {"Del", "Delete", 0x53E0, 0x53E0, 0x93E0, 0xA300},
    // The numeric keypad with Num Lock on.
    {"KP0", nullptr, 0x5230, 0x5200, 0x9200, 0},
    {"KP1", nullptr, 0x4F31, 0x4F00, 0x7500, 0},
    {"KP2", nullptr, 0x5032, 0x5000, 0x9100, 0},
    {"KP3", nullptr, 0x5133, 0x5100, 0x7600, 0},
    {"KP4", nullptr, 0x4B34, 0x4B00, 0x7300, 0},
    {"KP5", nullptr, 0x4C35, 0x4C00, 0x8F00, 0},
    {"KP6", nullptr, 0x4D36, 0x4D00, 0x7400, 0},
    {"KP7", nullptr, 0x4737, 0x4700, 0x7700, 0},
    {"KP8", nullptr, 0x4838, 0x4800, 0x8D00, 0},
    {"KP9", nullptr, 0x4939, 0x4900, 0x8400, 0},
    {"KP.", "KPPeriod", 0x532E, 0x5300, 0x9300, 0},
    {"KP/", "KPDivide", 0xE02F, 0xE02F, 0x9500, 0xA400},
    {"KP*", "KPMultiply", 0x372A, 0x372A, 0x9600, 0x3700},
    {"KP-", "KPMinus", 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {"KP+", "KPPlus", 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {"KPEnter", nullptr, 0xE00D, 0xE00D, 0xE00A, 0xA600},
    // Only with Ctrl: Ctrl-Break.
    {"Break", "Pause", 0, 0, PC_KEY_BREAK, 0},
};

// Digits and symbols of the main block: character, shifted character, scan
// code, Ctrl word, Alt word.
struct SymRow {
    // Either character selects the row. A 0 in the Ctrl column means that the combination yields
    // no key word, as for Ctrl+1.
    char ch, shifted;
    uint8_t scan;
    uint16_t ctrl, alt;
};
const SymRow kSyms[] = {
    {'1', '!', 0x02, 0, 0x7800},      {'2', '@', 0x03, 0x0300, 0x7900},
    {'3', '#', 0x04, 0, 0x7A00},      {'4', '$', 0x05, 0, 0x7B00},
    {'5', '%', 0x06, 0, 0x7C00},      {'6', '^', 0x07, 0x071E, 0x7D00},
    {'7', '&', 0x08, 0, 0x7E00},      {'8', '*', 0x09, 0, 0x7F00},
    {'9', '(', 0x0A, 0, 0x8000},      {'0', ')', 0x0B, 0, 0x8100},
    {'-', '_', 0x0C, 0x0C1F, 0x8200}, {'=', '+', 0x0D, 0, 0x8300},
    {'[', '{', 0x1A, 0x1A1B, 0x1A00}, {']', '}', 0x1B, 0x1B1D, 0x1B00},
    {';', ':', 0x27, 0, 0x2700},      {'\'', '"', 0x28, 0, 0x2800},
    {'`', '~', 0x29, 0, 0x2900},      {'\\', '|', 0x2B, 0x2B1C, 0x2B00},
    {',', '<', 0x33, 0, 0x3300},      {'.', '>', 0x34, 0, 0x3400},
    {'/', '?', 0x35, 0, 0x3500},
};

// Scan codes of the letters a to z.
const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// One column is chosen even when several modifiers are held: Alt wins over Ctrl, and Ctrl over
// Shift. Ctrl+Shift+F1 thus gives the Ctrl word 5E00h.
uint16_t Pick(const KeyRow& k, uint32_t mods) {
    if (mods & PC_KMOD_ALT) return k.alt;
    if (mods & PC_KMOD_CTRL) return k.ctrl;
    if (mods & PC_KMOD_SHIFT) return k.shift;
    return k.normal;
}

// A capital stands for its letter key with Shift, unless Ctrl or Alt is held: 'A' alone gives
// 1E41h, with Ctrl 1E01h.
uint16_t CharKey(uint8_t ch, uint32_t mods) {
    if (ch >= 'A' && ch <= 'Z') {
        ch = (uint8_t)(ch - 'A' + 'a');
        if (!(mods & (PC_KMOD_CTRL | PC_KMOD_ALT))) mods |= PC_KMOD_SHIFT;
    }
    if (ch >= 'a' && ch <= 'z') {
        const uint16_t scan = (uint16_t)(kLetterScan[ch - 'a'] << 8);
        if (mods & PC_KMOD_ALT) return scan;
        // Ctrl turns a to z into the control codes 1 to 26: Ctrl+C is scan code 2Eh with character
        // 3, so 2E03h.
        if (mods & PC_KMOD_CTRL) return scan | (uint16_t)(ch - 'a' + 1);
        if (mods & PC_KMOD_SHIFT) return scan | (uint16_t)(ch - 'a' + 'A');
        return scan | ch;
    }
    if (ch == ' ') return 0x3920;
    for (const SymRow& s : kSyms) {
        if (ch != (uint8_t)s.ch && ch != (uint8_t)s.shifted) continue;
        // A shifted symbol brings its own Shift, so '!' without modifiers gives 0221h, scan code
        // 02h with character 21h.
        if (ch == (uint8_t)s.shifted) mods |= PC_KMOD_SHIFT;
        if (mods & PC_KMOD_ALT) return s.alt;
        if (mods & PC_KMOD_CTRL) return s.ctrl;
        return (uint16_t)(s.scan << 8 | (uint8_t)((mods & PC_KMOD_SHIFT) ? s.shifted : s.ch));
    }
    return 0;
}

// One UTF-8 sequence; answers its length (0 at the end) and the code point
// (0xFFFD for a malformed sequence).
size_t Utf8Next(const char* s, uint32_t* cp) {
    const uint8_t* p = (const uint8_t*)s;
    if (!p[0]) return 0;
    if (p[0] < 0x80) {
        *cp = p[0];
        return 1;
    }
    // The leading bits of the first byte give the length. A stray continuation byte matches none
    // of the patterns and is consumed alone as malformed.
    int n = (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3 : (p[0] & 0xF8) == 0xF0 ? 4 : 0;
    if (!n) {
        *cp = 0xFFFD;
        return 1;
    }
    // The mask keeps the payload bits of the first byte: 0Fh for three bytes. E6 97 A5 gives 6,
    // then 17h and 25h shifted in by six bits each, which makes 65E5h.
    uint32_t v = p[0] & (0x7F >> n);
    for (int i = 1; i < n; i++) {
        if ((p[i] & 0xC0) != 0x80) {
            *cp = 0xFFFD;
            // Stops before the byte that does not fit, so decoding resumes there. The terminating
            // zero fails the test too, which keeps a cut-off sequence from being read past the end
            // of the string.
            return i;
        }
        v = v << 6 | (p[i] & 0x3F);
    }
    *cp = v;
    return (size_t)n;
}

}  // namespace

// Control characters with a key of their own are answered here, since the character tables hold
// only printable ones. Other control characters, 7Fh and bytes above it give 0.
uint16_t PcKeyWordOfChar(uint8_t ch) {
    switch (ch) {
        case '\r':
        case '\n': return 0x1C0D;
        case '\t': return 0x0F09;
        case '\b': return 0x0E08;
        case 0x1B: return 0x011B;
        default: return (ch >= 0x20 && ch < 0x7F) ? CharKey(ch, 0) : 0;
    }
}

// Names compare without regard to case. The table comes before the single-character rule, and a
// key can be known and still give 0: "Break" has a word only with Ctrl.
uint16_t PcKeyWordByName(const char* name, uint32_t mods) {
    if (!name || !*name) return 0;
    for (const KeyRow& k : kKeys)
        if (strcasecmp(name, k.name) == 0 || (k.alias && strcasecmp(name, k.alias) == 0))
            return Pick(k, mods);
    if (name[1] == 0) {
        uint8_t ch = (uint8_t)name[0];
        // A letter names its key; Shift makes the capital.
        if (ch >= 'A' && ch <= 'Z') ch = (uint8_t)(ch - 'A' + 'a');
        return CharKey(ch, mods);
    }
    return 0;
}

namespace {
// Splits "Ctrl+Shift+X" into its modifiers and the key name; null when a
// modifier is not understood.
const char* SplitCombo(const char* combo, uint32_t* mods) {
    *mods = 0;
    const char* p = combo;
    for (;;) {
        // "Ctrl+KP+" is cut at the first '+', and the rest, "KP+", ends in one and is returned
        // whole as the key name. In "Ctrl++" the rest is "+" itself.
        const char* plus = strchr(p, '+');
        // "Ctrl++" names the plus key; a '+' as the last character is a key.
        if (!plus || plus[1] == 0 || plus == p) return p;
        const size_t n = (size_t)(plus - p);
        if ((n == 4 && strncasecmp(p, "Ctrl", 4) == 0) ||
            (n == 7 && strncasecmp(p, "Control", 7) == 0))
            *mods |= PC_KMOD_CTRL;
        else if (n == 3 && strncasecmp(p, "Alt", 3) == 0)
            *mods |= PC_KMOD_ALT;
        else if (n == 5 && strncasecmp(p, "Shift", 5) == 0)
            *mods |= PC_KMOD_SHIFT;
        else
            return nullptr;
        p = plus + 1;
    }
}
}  // namespace

// The modifiers are set before the name is looked up; an unknown one, as in "Hyper+A", makes the
// whole combination 0.
uint16_t PcKeyWordOfCombo(const char* combo) {
    if (!combo || !*combo) return 0;
    uint32_t mods;
    const char* key = SplitCombo(combo, &mods);
    return key ? PcKeyWordByName(key, mods) : 0;
}

// The key name is not checked, so "Ctrl+NoSuchKey" still answers Ctrl. An unknown modifier gives 0
// even after a known one.
uint32_t PcKeyComboMods(const char* combo) {
    uint32_t mods = 0;
    if (!combo || !SplitCombo(combo, &mods)) return 0;
    return mods;
}

// The bits are those of the left-hand keys in the BIOS flag bytes. Ctrl+Alt gives 0Ch in the first
// byte and 03h in the second.
void PcKeyShiftFlagsOf(uint32_t mods, uint8_t* flags17, uint8_t* flags18) {
    *flags17 = (uint8_t)(((mods & PC_KMOD_SHIFT) ? 0x02 : 0) | ((mods & PC_KMOD_CTRL) ? 0x04 : 0) |
                         ((mods & PC_KMOD_ALT) ? 0x08 : 0));
    *flags18 = (uint8_t)(((mods & PC_KMOD_CTRL) ? 0x01 : 0) | ((mods & PC_KMOD_ALT) ? 0x02 : 0));
}

// Answers the number of words stored, at most max; no terminator is added. Characters without a
// key word are skipped.
size_t PcKeyWordsOfText(const char* utf8, uint16_t* out, size_t max) {
    size_t n = 0;
    iconv_t cd = (iconv_t)-1;
    uint32_t cp;
    for (size_t len; n < max && (len = Utf8Next(utf8, &cp)) != 0; utf8 += len) {
        if (cp < 0x80) {
            const uint16_t w = PcKeyWordOfChar((uint8_t)cp);
            if (w) out[n++] = w;
            continue;
        }
        // The converter is opened at the first character beyond ASCII, so plain text never needs
        // it. If it cannot be opened, the words gathered so far are the result.
        if (cd == (iconv_t)-1) {
            cd = iconv_open("CP932", "UTF-8");
            if (cd == (iconv_t)-1) break;
        }
        char in[4], sj[4];
        // A sequence is at most four bytes long, so it fits the buffer.
        memcpy(in, utf8, len);
        char* ip = in;
        char* op = sj;
        size_t il = len, ol = sizeof sj;
        if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1) {
            // Puts the converter back into its initial state, so that a rejected character does
            // not affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        const size_t got = sizeof sj - ol;
        // Both halves of a pair are stored or neither, since a lone lead byte would swallow the
        // next character. The cast keeps bytes from 80h up from being sign-extended: 93h becomes
        // 0093h, with scan code 0.
        if (got == 1 || (got == 2 && n + 2 <= max))
            for (size_t i = 0; i < got; i++) out[n++] = (uint8_t)sj[i];
    }
    if (cd != (iconv_t)-1) iconv_close(cd);
    return n;
}
