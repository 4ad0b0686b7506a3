// The key table: BIOS key words of named keys and combinations, typed
// characters, and Japanese text as Shift-JIS pairs.
#include <gtest/gtest.h>

#include "dev_api.h"

namespace {

TEST(HostKeyMap, NamedKeysAndCombinations) {
    struct Case {
        const char* combo;
        uint16_t word;
    } cases[] = {
        {"Enter", 0x1C0D},        {"Ctrl+Enter", 0x1C0A}, {"Esc", 0x011B},
        {"Tab", 0x0F09},          {"Shift+Tab", 0x0F00},  {"Ctrl+Tab", 0x9400},
        {"Backspace", 0x0E08},    {"F1", 0x3B00},         {"F10", 0x4400},
        {"Shift+F1", 0x5400},     {"Ctrl+F2", 0x5F00},    {"Alt+F4", 0x6B00},
        {"F11", 0x8500},          {"F12", 0x8600},        {"Alt+F12", 0x8C00},
        {"Up", 0x48E0},           {"Down", 0x50E0},       {"Left", 0x4BE0},
        {"Right", 0x4DE0},        {"PgUp", 0x49E0},       {"PgDn", 0x51E0},
        {"Home", 0x47E0},         {"End", 0x4FE0},        {"Ins", 0x52E0},
        {"Del", 0x53E0},          {"Ctrl+Left", 0x73E0},  {"Ctrl+PgUp", 0x84E0},
        {"Alt+Up", 0x9800},       {"Shift+Up", 0x48E0},   {"Ctrl+L", 0x260C},
        {"Ctrl+C", 0x2E03},       {"Alt+X", 0x2D00},      {"Alt+F", 0x2100},
        {"Shift+A", 0x1E41},      {"a", 0x1E61},          {"A", 0x1E61},
        {"Ctrl+Shift+A", 0x1E01}, {"Alt+1", 0x7800},      {"Ctrl+2", 0x0300},
        {"Ctrl+[", 0x1A1B},       {"Space", 0x3920},      {"KPEnter", 0xE00D},
        {"KP/", 0xE02F},          {"Ctrl++", 0},          {"Alt+=", 0x8300},
        {"enter", 0x1C0D},        {"Escape", 0x011B},     {"PageDown", 0x51E0},
        {"Hyper+A", 0},           {"NoSuchKey", 0},       {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PcKeyWordOfCombo(c.combo), c.word) << c.combo;
}

TEST(HostKeyMap, TypedCharacters) {
    struct Case {
        char ch;
        uint16_t word;
    } cases[] = {
        {'a', 0x1E61},  {'Z', 0x2C5A},  {'0', 0x0B30}, {'!', 0x0221}, {'@', 0x0340},  {' ', 0x3920},
        {'-', 0x0C2D},  {'_', 0x0C5F},  {'/', 0x352F}, {'?', 0x353F}, {'\\', 0x2B5C}, {'~', 0x297E},
        {'\n', 0x1C0D}, {'\t', 0x0F09}, {'"', 0x2822}, {'+', 0x0D2B},
    };
    for (const Case& c : cases) EXPECT_EQ(PcKeyWordOfChar((uint8_t)c.ch), c.word) << c.ch;
    EXPECT_EQ(PcKeyWordOfChar(0x01), 0);
}

TEST(HostKeyMap, JapaneseTextBecomesShiftJisPairs) {
    uint16_t w[16];
    // "a日本ｱ" : ASCII by its key, kanji as lead/trail words, half-width kana
    // as one word.
    const size_t n = PcKeyWordsOfText("a\xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1", w, 16);
    ASSERT_EQ(n, 6u);
    EXPECT_EQ(w[0], 0x1E61);
    EXPECT_EQ(w[1], 0x0093);
    EXPECT_EQ(w[2], 0x00FA);
    EXPECT_EQ(w[3], 0x0096);
    EXPECT_EQ(w[4], 0x007B);
    EXPECT_EQ(w[5], 0x00B1);
    // A pair never gets split by the end of the output.
    EXPECT_EQ(PcKeyWordsOfText("\xE6\x97\xA5", w, 1), 0u);
    // Characters without a Shift-JIS code are skipped.
    EXPECT_EQ(PcKeyWordsOfText("\xF0\x9F\x98\x80x", w, 16), 1u);
    EXPECT_EQ(w[0], 0x2D78);
}

TEST(MouseModel, HostPointerScaledOntoTheRange) {
    PcMouseState m{};
    MouseReset(&m, 639, 479);
    PcMouseEvent e{320, 240, 640, 480, 0, {}};
    EXPECT_EQ(MouseApply(&m, &e, 0), 0u);  // already at the centre
    e.x = 100;
    e.y = 50;
    EXPECT_EQ(MouseApply(&m, &e, 0), 1u);
    EXPECT_EQ(m.x, 100);
    EXPECT_EQ(m.y, 50);
    // Mickeys: 8 per 8 pixels across, 16 per 8 pixels down.
    EXPECT_EQ(m.count_x, -220);
    EXPECT_EQ(m.count_y, -380);
    // A range of 0-1279 x 0-959 doubles the coordinates.
    m.maxx = 1279;
    m.maxy = 959;
    e.x = 639;
    e.y = 479;
    MouseApply(&m, &e, 0);
    EXPECT_EQ(m.x, 1278);
    EXPECT_EQ(m.y, 958);
    // Text mode: 640 x 200 virtual coordinates in cells of 8.
    MouseReset(&m, 639, 199);
    PcMouseEvent t{333, 399, 640, 400, 0, {}};
    MouseApply(&m, &t, 1);
    EXPECT_EQ(m.x, 328);
    EXPECT_EQ(m.y, 192);
}

TEST(MouseModel, ButtonConditions) {
    PcMouseState m{};
    MouseReset(&m, 639, 479);
    PcMouseEvent e{320, 240, 640, 480, 1, {}};
    EXPECT_EQ(MouseApply(&m, &e, 0), 2u);
    e.buttons = 3;
    EXPECT_EQ(MouseApply(&m, &e, 0), 8u);
    e.buttons = 0;
    e.x = 10;
    EXPECT_EQ(MouseApply(&m, &e, 0), 1u | 4u | 16u);
    EXPECT_EQ(m.buttons, 0u);
}

}  // namespace
