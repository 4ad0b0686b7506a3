// Keyboard translation: what a key press stands for in the current
// character kind, width and input method. It looks only at the key and the
// status bits, never at window state.
#include <string.h>

#include "ime.h"
#include "kkc.h"
#include "vu_keyboard.h"

namespace {

// Private characters for keys of the JIS keyboard that give none of their own.
enum : uint16_t {
    kCharShift0 = 1,  // Shift and the 0 key
    kCharRo = 2,      // the backslash key beside right Shift
    kCharYen = 3,     // the yen key
};

// The 48 character keys of the JIS keyboard, 13 columns each: 0/1 half-width
// katakana from the kana keys without/with Shift, 2/3 hiragana, 4/5
// full-width alphanumerics (unshifted/shifted character), 6/7 full-width
// katakana, 8/9 half-width katakana with romaji input, 10 the full-width
// kinds with romaji input unshifted, 11 full-width katakana with romaji input
// shifted, 12 hiragana with romaji input shifted. Below 100h one byte, else a
// Shift-JIS pair; 0 gives nothing.
constexpr int kColumns = 13;
constexpr uint16_t kKeyTable[48][kColumns] = {
    // clang-format off
    {0xC8, 0xA4, 0x82CB, 0x8141, 0x8143, 0x8183, 0x836C, 0x8141, 0x2C, 0xA4, 0x8143, 0x8141, 0x8141},  // , <
    {0xCE, 0, 0x82D9, 0x8192, 0x817C, 0x8181, 0x837A, 0x8192, 0x2D, 0, 0x817C, 0x8192, 0x8192},  // - =
    {0xD9, 0xA1, 0x82E9, 0x8142, 0x8144, 0x8184, 0x838B, 0x8142, 0x2E, 0xA1, 0x8144, 0x8142, 0x8142},  // . >
    {0xD2, 0xA5, 0x82DF, 0x8145, 0x815E, 0x8148, 0x8381, 0x8145, 0x2F, 0xA5, 0x815E, 0x8145, 0x8145},  // / ?
    {0xDC, 0xA6, 0x82ED, 0x82F0, 0x824F, 0x8160, 0x838F, 0x8392, 0x30, 0, 0x824F, 0x8160, 0x8160},  // 0, Shift+0
    {0xC7, 0, 0x82CA, 0, 0x8250, 0x8149, 0x836B, 0, 0x31, 0x21, 0x8250, 0x8149, 0x8149},  // ! 1
    {0xCC, 0, 0x82D3, 0, 0x8251, 0x8168, 0x8374, 0, 0x32, 0x22, 0x8251, 0x8168, 0x8168},  // " 2
    {0xB1, 0xA7, 0x82A0, 0x829F, 0x8252, 0x8194, 0x8341, 0x8340, 0x33, 0x23, 0x8252, 0x8194, 0x8194},  // # 3
    {0xB3, 0xA9, 0x82A4, 0x82A3, 0x8253, 0x8190, 0x8345, 0x8344, 0x34, 0x24, 0x8253, 0x8190, 0x8190},  // $ 4
    {0xB4, 0xAA, 0x82A6, 0x82A5, 0x8254, 0x8193, 0x8347, 0x8346, 0x35, 0x25, 0x8254, 0x8193, 0x8193},  // % 5
    {0xB5, 0xAB, 0x82A8, 0x82A7, 0x8255, 0x8195, 0x8349, 0x8348, 0x36, 0x26, 0x8255, 0x8195, 0x8195},  // & 6
    {0xD4, 0xAC, 0x82E2, 0x82E1, 0x8256, 0x8166, 0x8384, 0x8383, 0x37, 0x27, 0x8256, 0x8166, 0x8166},  // ' 7
    {0xD5, 0xAD, 0x82E4, 0x82E3, 0x8257, 0x8169, 0x8386, 0x8385, 0x38, 0x28, 0x8257, 0x8169, 0x8169},  // ( 8
    {0xD6, 0xAE, 0x82E6, 0x82E5, 0x8258, 0x816A, 0x8388, 0x8387, 0x39, 0x29, 0x8258, 0x816A, 0x816A},  // ) 9
    {0xB9, 0, 0x82AF, 0x8396, 0x8146, 0x8196, 0x8350, 0x8396, 0x3A, 0, 0x8146, 0x8396, 0x8396},  // * :
    {0xDA, 0, 0x82EA, 0x8178, 0x8147, 0x817B, 0x838C, 0x8178, 0x3B, 0, 0x8147, 0x8178, 0x8178},  // + ;
    {0xDE, 0, 0x814A, 0x8191, 0x8197, 0x814D, 0x814A, 0x8191, 0x40, 0, 0x8197, 0x8191, 0x8191},  // @ `
    {0xDF, 0xA2, 0x814B, 0x8175, 0x816D, 0x816F, 0x814B, 0x8175, 0x5B, 0x8175, 0x816D, 0x8175, 0x8175},  // [ {
    {0xDB, 0, 0x82EB, 0x8162, 0x815F, 0x8151, 0x838D, 0x8162, 0, 0, 0x815F, 0x8162, 0x8162},  // _, ro key
    {0xB0, 0, 0x815B, 0x81CA, 0x818F, 0x8162, 0x815B, 0x81CA, 0xB0, 0, 0x815B, 0x81CA, 0x81CA},  // |, yen key
    {0xD1, 0xA3, 0x82DE, 0x8176, 0x816E, 0x8170, 0x8380, 0x8176, 0x5D, 0xA3, 0x816E, 0x8176, 0x8176},  // ] }
    {0xCD, 0, 0x82D6, 0x8158, 0x814F, 0x8150, 0x8377, 0x8158, 0x5E, 0, 0x814F, 0x8158, 0x8158},  // ^ ~
    {0xC1, 0, 0x82BF, 0, 0x8281, 0x8260, 0x8360, 0, 0, 0, 0, 0, 0},  // A
    {0xBA, 0, 0x82B1, 0, 0x8282, 0x8261, 0x8352, 0, 0, 0, 0, 0, 0},  // B
    {0xBF, 0, 0x82BB, 0, 0x8283, 0x8262, 0x835C, 0, 0, 0, 0, 0, 0},  // C
    {0xBC, 0, 0x82B5, 0, 0x8284, 0x8263, 0x8356, 0, 0, 0, 0, 0, 0},  // D
    {0xB2, 0xA8, 0x82A2, 0x82A1, 0x8285, 0x8264, 0x8343, 0x8342, 0, 0, 0, 0x8342, 0x82A1},  // E
    {0xCA, 0, 0x82CD, 0, 0x8286, 0x8265, 0x836E, 0, 0, 0, 0, 0, 0},  // F
    {0xB7, 0, 0x82AB, 0, 0x8287, 0x8266, 0x834C, 0, 0, 0, 0, 0, 0},  // G
    {0xB8, 0, 0x82AD, 0, 0x8288, 0x8267, 0x834E, 0, 0, 0, 0, 0, 0},  // H
    {0xC6, 0, 0x82C9, 0, 0x8289, 0x8268, 0x836A, 0, 0, 0, 0, 0, 0},  // I
    {0xCF, 0, 0x82DC, 0, 0x828A, 0x8269, 0x837D, 0, 0, 0, 0, 0, 0},  // J
    {0xC9, 0, 0x82CC, 0, 0x828B, 0x826A, 0x836D, 0, 0, 0, 0, 0, 0},  // K
    {0xD8, 0, 0x82E8, 0, 0x828C, 0x826B, 0x838A, 0, 0, 0, 0, 0, 0},  // L
    {0xD3, 0, 0x82E0, 0, 0x828D, 0x826C, 0x8382, 0, 0, 0, 0, 0, 0},  // M
    {0xD0, 0, 0x82DD, 0, 0x828E, 0x826D, 0x837E, 0, 0, 0, 0, 0, 0},  // N
    {0xD7, 0, 0x82E7, 0, 0x828F, 0x826E, 0x8389, 0, 0, 0, 0, 0, 0},  // O
    {0xBE, 0, 0x82B9, 0x8177, 0x8290, 0x826F, 0x835A, 0x8177, 0, 0, 0, 0x8177, 0x8177},  // P
    {0xC0, 0, 0x82BD, 0, 0x8291, 0x8270, 0x835E, 0, 0, 0, 0, 0, 0},  // Q
    {0xBD, 0, 0x82B7, 0, 0x8292, 0x8271, 0x8358, 0, 0, 0, 0, 0, 0},  // R
    {0xC4, 0, 0x82C6, 0, 0x8293, 0x8272, 0x8367, 0, 0, 0, 0, 0, 0},  // S
    {0xB6, 0, 0x82A9, 0, 0x8294, 0x8273, 0x834A, 0, 0, 0, 0, 0, 0},  // T
    {0xC5, 0, 0x82C8, 0, 0x8295, 0x8274, 0x8369, 0, 0, 0, 0, 0, 0},  // U
    {0xCB, 0, 0x82D0, 0, 0x8296, 0x8275, 0x8371, 0, 0, 0, 0, 0, 0},  // V
    {0xC3, 0, 0x82C4, 0, 0x8297, 0x8276, 0x8365, 0, 0, 0, 0, 0, 0},  // W
    {0xBB, 0, 0x82B3, 0, 0x8298, 0x8277, 0x8354, 0, 0, 0, 0, 0, 0},  // X
    {0xDD, 0, 0x82F1, 0, 0x8299, 0x8278, 0x8393, 0, 0, 0, 0, 0, 0},  // Y
    {0xC2, 0xAF, 0x82C2, 0x82C1, 0x829A, 0x8279, 0x8363, 0x8362, 0, 0, 0, 0x8362, 0x82C1},  // Z
    // clang-format on
};

// Row of each character 0-127 in the key table; 0xFF: no row.
struct RowMap {
    uint8_t row[128];
};
constexpr RowMap MakeRowMap() {
    RowMap m{};
    for (uint8_t& r : m.row) r = 0xFF;
    const char* const pairs[22] = {",<", "-=", ".>", "/?", "0",  "!1", "\"2", "#3",
                                   "$4", "%5", "&6", "'7", "(8", ")9", "*:",  "+;",
                                   "@`", "[{", "_",  "|",  "]}", "^~"};
    for (int i = 0; i < 22; i++)
        for (const char* p = pairs[i]; *p; p++) m.row[(uint8_t)*p] = (uint8_t)i;
    m.row[kCharShift0] = 4;
    m.row[kCharRo] = 18;
    m.row[kCharYen] = 19;
    for (int i = 0; i < 26; i++) {
        m.row['A' + i] = (uint8_t)(22 + i);
        m.row['a' + i] = (uint8_t)(22 + i);
    }
    return m;
}
constexpr RowMap kRowMap = MakeRowMap();

// Commands of the special scan codes A7h-B9h.
constexpr uint16_t kScanCommands[0xB9 - 0xA7 + 1] = {
    // clang-format off
    IME_CMD_SPACE, IME_CMD_NONE_169, 0, IME_CMD_NONE_168,                    // A7h-AAh
    IME_CMD_CTRL_SPACE, IME_CMD_CTRL_SPACE, 0, 0,                            // ABh-AEh
    IME_CMD_WIDTH, IME_CMD_WIDTH, IME_CMD_WIDTH, IME_CMD_DEACTIVATE,         // AFh-B2h
    IME_CMD_ALPHANUMERIC, 0, IME_CMD_NONE_167, IME_CMD_HIRAGANA,             // B3h-B6h
    IME_CMD_KATAKANA, 0, IME_CMD_ROMAJI,                                     // B7h-B9h
    // clang-format on
};
static_assert(kScanCommands[0xAA - 0xA7] == IME_CMD_NONE_168 &&
                  kScanCommands[0xAF - 0xA7] == IME_CMD_WIDTH &&
                  kScanCommands[0xB6 - 0xA7] == IME_CMD_HIRAGANA &&
                  kScanCommands[0xB9 - 0xA7] == IME_CMD_ROMAJI,
              "scan code commands in order");

// The keypad from 47h to 53h: the cursor key without NumLock, the digit
// (or full stop) in full width.
struct KeypadKey {
    uint16_t code, fullWidth;
};
constexpr KeypadKey kKeypad[0x53 - 0x47 + 1] = {
    {VU_VK_HOME, 0x8256},   {VU_VK_UP, 0x8257},   {VU_VK_PAGEUP, 0x8258},   {0, 0x817C},
    {VU_VK_LEFT, 0x8253},   {0, 0x8254},          {VU_VK_RIGHT, 0x8255},    {0, 0x817B},
    {VU_VK_END, 0x8250},    {VU_VK_DOWN, 0x8251}, {VU_VK_PAGEDOWN, 0x8252}, {VU_VK_INSERT, 0x824F},
    {VU_VK_DELETE, 0x8142},
};

constexpr uint16_t kModifiers = VU_KC_SHIFT | VU_KC_CTRL | VU_KC_ALT;

void SetText(ImeKeyEvent* out, uint16_t value) {
    memset(out->text, 0, sizeof out->text);
    if (value >= 0x100) {
        out->text[0] = (char)(value >> 8);
        out->text[1] = (char)value;
        out->scan = 0;
    } else {
        out->text[0] = (char)value;
    }
}

// The key table's value for a character in a column.
uint32_t Lookup(uint16_t ch, int column, ImeKeyEvent* out) {
    if (ch >= 128 || kRowMap.row[ch] == 0xFF) return IME_KEY_NONE;
    SetText(out, kKeyTable[kRowMap.row[ch]][column]);
    return 0;
}

bool IsLetter(uint16_t ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// Characters the JIS keyboard gives only with Shift (for the full-width
// alphanumerics, which follow the character and not the Shift flag).
bool IsShiftedChar(uint16_t ch) {
    return (ch >= 0x21 && ch <= 0x2B) || (ch >= 0x3C && ch <= 0x3F) || (ch >= 'A' && ch <= 'Z') ||
           ch == 0x5F || ch == 0x60 || (ch >= 0x7B && ch <= 0x7E) || ch == kCharShift0;
}

// A letter with romaji input on: the converter's kana, except Shift with P,
// E or Z, which have kana keys of their own (ぃ, っ, 『).
uint32_t RomajiLetter(uint16_t ch, bool shift, uint32_t kind, int shiftColumn, ImeKeyEvent* out) {
    char up = (char)(ch & ~0x20);
    if (shift && (up == 'P' || up == 'E' || up == 'Z')) return Lookup(ch, shiftColumn, out);
    char kana[8] = {};
    uint32_t r = RomajiToKana(ch, kind, kana);
    memcpy(out->text, kana, sizeof out->text);
    out->text[7] = 0;
    if ((uint8_t)kana[0] >= 0x80 && ((uint8_t)kana[0] <= 0x9F || (uint8_t)kana[0] >= 0xE0))
        out->scan = 0;
    return r;
}

uint32_t Keypad(uint16_t ch, bool hasChar, bool full, uint8_t scan, ImeKeyEvent* out) {
    // The keypad comma is a comma in full width too (it is not the asterisk).
    if (hasChar && ch == ',') {
        if (full) SetText(out, 0x8143);
        return 0;
    }
    if (hasChar && ch == '/') {
        if (full) SetText(out, 0x815E);
        return 0;
    }
    if (scan == 0xE0) return IME_KEY_NONE;
    const KeypadKey& k = kKeypad[scan - 0x47];
    bool sign = scan == 0x4A || scan == 0x4E;  // grey minus and plus always type
    if (hasChar || sign) {
        if (full) SetText(out, k.fullWidth);
        return 0;
    }
    out->code = k.code;
    return 0;
}

}  // namespace

uint32_t ImeTranslateKey(const ImeKeyInput* in, ImeKeyEvent* out) {
    *out = ImeKeyEvent{};
    uint16_t flags = in->flags;
    uint16_t ch = in->ch;
    uint8_t scan = in->scan;
    out->code = (flags & VU_KC_VIRTUALKEY) ? in->vk : 0;
    // A double-byte character (its second byte above the first) stays whole.
    out->text[0] = (char)ch;
    out->text[1] = (char)(ch >> 8);
    out->scan = (ch >> 8) ? 0 : scan;

    // Keys without a character of their own on the JIS keyboard.
    uint16_t privateChar = 0;
    if (ch == 0 && scan == 0x0B)
        privateChar = kCharShift0;
    else if (ch == 0x5C && scan == 0x73)
        privateChar = kCharRo;
    else if (ch == 0x5C && scan == 0x7D)
        privateChar = kCharYen;
    if (privateChar) {
        ch = privateChar;
        flags = (uint16_t)((flags | VU_KC_CHAR) & ~VU_KC_VIRTUALKEY);
        out->code = 0;
    }

    uint16_t mods = flags & kModifiers;
    bool shift = flags & VU_KC_SHIFT;
    bool isVk = flags & VU_KC_VIRTUALKEY;
    uint16_t vk = isVk ? in->vk : 0;

    // Special keys: the input method's own commands.
    if (scan >= 0xA7 && scan <= 0xB9) {
        if (scan != 0xAF || mods != VU_KC_SHIFT) out->code = kScanCommands[scan - 0xA7];
        return 0;
    }
    if (scan == 0x29 && !shift) {
        if (mods == VU_KC_ALT) out->code = IME_CMD_DEACTIVATE;
        return 0;
    }
    if (vk == VU_VK_SPACE) {
        bool ctrl = flags & VU_KC_CTRL;
        if (!shift && !ctrl)
            out->code = IME_CMD_SPACE;
        else if (shift && !ctrl)
            out->code = IME_CMD_NONE_169;
        else if (ctrl && !shift)
            out->code = IME_CMD_CTRL_SPACE;
        return 0;
    }
    if ((flags & VU_KC_ALT) && vk >= VU_VK_F1 && vk <= VU_VK_F1 + 2) {
        static const uint16_t kAltF[3] = {IME_CMD_KIND, IME_CMD_ROMAJI, IME_CMD_WIDTH};
        out->code = kAltF[vk - VU_VK_F1];
        return 0;
    }
    if (isVk) return 0;
    if (flags & (VU_KC_ALT | VU_KC_CTRL)) return 0;

    bool hasChar = flags & VU_KC_CHAR;
    bool full = in->status & IME_ST_FULL;
    if ((scan >= 0x47 && scan <= 0x53) || scan == 0xE0) return Keypad(ch, hasChar, full, scan, out);
    if (!hasChar) return 0;

    bool romaji = in->status & IME_ST_ROMAJI;
    switch (in->status & 7) {
        case 0: return 0;
        case 1:
            if (ch == 0x5C) {
                SetText(out, 0x818F);  // ￥
                return 0;
            }
            return Lookup(ch, IsShiftedChar(ch) ? 5 : 4, out);
        case 2:
            if (ch == 0x5C) {
                SetText(out, romaji ? 0x5C : 0x7C);
                return 0;
            }
            if (!romaji) return Lookup(ch, shift ? 1 : 0, out);
            if (IsLetter(ch)) return RomajiLetter(ch, shift, 2, 9, out);
            return Lookup(ch, shift ? 9 : 8, out);
        case 3:
        case 4:
        case 5: {
            bool katakana = (in->status & 7) == 3;
            if (ch == 0x5C) {
                SetText(out, romaji ? 0x815B : 0x81CA);  // ー or ¬
                return 0;
            }
            int shiftColumn = katakana ? 11 : 12;
            if (!romaji) return Lookup(ch, katakana ? (shift ? 7 : 6) : (shift ? 3 : 2), out);
            if (IsLetter(ch)) return RomajiLetter(ch, shift, katakana ? 1 : 0, shiftColumn, out);
            return Lookup(ch, shift ? shiftColumn : 10, out);
        }
        default: return IME_KEY_NONE;
    }
}
