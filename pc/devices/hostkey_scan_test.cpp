// Keys through the keyboard controller: the scan codes a key word's key
// sends, their way through int 09h and int 15h AH = 4Fh, and the word the
// BIOS stores for the make code.
#include <gtest/gtest.h>

#include <vector>

#include <pc/pctest.h>

#include "dev_api.h"
#include "internal.h"

namespace {

std::vector<uint8_t> g_seen;
bool g_drop_make;

// An earlier program's keyboard intercept on int 15h.
void Intercept(PcRegs* r, void*) {
    if (r->ah != 0x4F) return;
    g_seen.push_back(r->al);
    if (g_drop_make && !(r->al & 0x80) && r->al != 0xE0)
        r->eflags &= ~PC_FLAG_CF;
    else
        r->eflags |= PC_FLAG_CF;
}

int NextKey() {
    PcRegs r{};
    r.ah = 0x11;
    PcInt86Real(0x16, &r);
    if (r.eflags & PC_FLAG_ZF) return -1;
    r = {};
    r.ah = 0x10;
    PcInt86Real(0x16, &r);
    return r.ax;
}

struct ScanPath : ::testing::Test {
    PcTestMachine pc;
    void SetUp() override {
        ASSERT_TRUE(pc.ok);
        g_seen.clear();
        g_drop_make = false;
        const uint32_t at = 0x5000;
        PcPoke8(at, 0xCF);
        ASSERT_TRUE(PcSetTrap(at, Intercept, nullptr));
        PcPoke16(0x15 * 4, 0x0000);
        PcPoke16(0x15 * 4 + 2, 0x0500);
    }
};

TEST_F(ScanPath, KeysPassThroughTheInterceptAsTheKeyboardSendsThem) {
    const struct {
        uint16_t word;
        std::vector<uint8_t> codes;
    } cases[] = {
        {0x1E61, {0x1E, 0x9E}},              // a
        {0x4DE0, {0xE0, 0x4D, 0xE0, 0xCD}},  // grey Right
        {0x4D00, {0x4D, 0xCD}},              // keypad Right
        {0xE00D, {0xE0, 0x1C, 0xE0, 0x9C}},  // keypad Enter
        {0xE02F, {0xE0, 0x35, 0xE0, 0xB5}},  // keypad /
        {0x5E00, {0x3B, 0xBB}},              // Ctrl+F1
        {0x8600, {0x58, 0xD8}},              // F12
        {0x7400, {0x4D, 0xCD}},              // Ctrl+Right on the keypad
    };
    for (const auto& c : cases) {
        g_seen.clear();
        ASSERT_EQ(PcKeyPushScan(c.word), 1);
        EXPECT_EQ(PcKeyScanPending(), 1);
        PcPoll();
        EXPECT_EQ(PcKeyScanPending(), 0);
        EXPECT_EQ(g_seen, c.codes) << std::hex << c.word;
        EXPECT_EQ(NextKey(), c.word) << std::hex << c.word;
        EXPECT_EQ(NextKey(), -1);
    }
}

TEST_F(ScanPath, AnInterceptThatDropsTheMakeCodeDropsTheKey) {
    g_drop_make = true;
    PcKeyPushScan(0x1E61);
    PcPoll();
    EXPECT_EQ(NextKey(), -1);
    EXPECT_EQ((std::vector<uint8_t>{0x1E, 0x9E}), g_seen);
}

TEST_F(ScanPath, CodesWithoutAWordAndWordsWithoutCodes) {
    const uint8_t win[4] = {0xE0, 0x5B, 0xE0, 0xDB};
    ASSERT_EQ(PcKeyPushCodes(win, 4), 1);
    ASSERT_EQ(PcKeyPushScan(0x0082), 1);  // a character of Japanese text
    PcPoll();
    EXPECT_EQ((std::vector<uint8_t>{0xE0, 0x5B, 0xE0, 0xDB}), g_seen);
    EXPECT_EQ(NextKey(), 0x0082);
    EXPECT_EQ(NextKey(), -1);
}

TEST_F(ScanPath, TheBiosInterceptKeepsEveryCode) {
    PcPoke16(0x15 * 4, (uint16_t)(0x1000 + 4 * 0x15));
    PcPoke16(0x15 * 4 + 2, 0xF000);
    PcRegs r{};
    r.ah = 0x4F;
    r.al = 0x1E;
    PcInt86Real(0x15, &r);
    EXPECT_TRUE(r.eflags & PC_FLAG_CF);
    EXPECT_EQ(r.ax, 0x4F1E);
    PcKeyPushScan(0x1C0D);
    PcPoll();
    EXPECT_EQ(NextKey(), 0x1C0D);
}

}  // namespace
