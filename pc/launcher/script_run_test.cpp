// The script runner against a PC: a key combination holds its modifiers in
// the shift flags while its key waits, and lets go of them only, the lock
// states a program keeps in the same bytes staying as they were.
#include <gtest/gtest.h>

#include <vector>

#include "dev_api.h"
#include "launcher_test_keys.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "script_impl.h"

namespace {

TEST(ScriptRun, KeyCombinationKeepsTheLockStates) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    PcPoke8(0x417, 0x20 | 0x80);  // Num Lock and insert on
    PcPoke8(0x418, 0x00);
    std::vector<ScriptCmd> cmds(1);
    ASSERT_EQ(ScriptParseLine("key Ctrl+L", 1, &cmds[0]), 1);
    ScriptRunner* run = ScriptStart(cmds, "test");
    // Until the program reads the key, Ctrl is down.
    EXPECT_EQ(ScriptStep(run), ScriptState::Running);
    EXPECT_EQ(PcPeek8(0x417), 0x20 | 0x80 | 0x04);
    EXPECT_EQ(PcPeek8(0x418), 0x01);
    EXPECT_EQ(LauncherTestReadKey(), 0x260C);
    ScriptState st = ScriptState::Running;
    for (int i = 0; i < 100 && st == ScriptState::Running; i++) st = ScriptStep(run);
    EXPECT_EQ(st, ScriptState::Done);
    EXPECT_EQ(PcPeek8(0x417), 0x20 | 0x80);
    EXPECT_EQ(PcPeek8(0x418), 0x00);
    ScriptFree(run);
}

std::vector<uint8_t> g_codes;

// A program's keyboard intercept on int 15h: it sees each scan code.
void Intercept(PcRegs* r, void*) {
    if (r->ah == 0x4F) g_codes.push_back(r->al);
    r->eflags |= PC_FLAG_CF;
}

// Typed keys go through the keyboard controller, int 09h and int 15h 4Fh as
// the keyboard sends them, one at a time: each is done only once the
// program has taken it, and the next is queued only then.
TEST(ScriptRun, TypedKeysPassThroughTheKeyboardIntercept) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    g_codes.clear();
    const uint32_t at = 0x5000;
    PcPoke8(at, 0xCF);
    ASSERT_TRUE(PcSetTrap(at, Intercept, nullptr));
    PcPoke16(0x15 * 4, 0x0000);
    PcPoke16(0x15 * 4 + 2, 0x0500);
    std::vector<ScriptCmd> cmds(1);
    ASSERT_EQ(ScriptParseLine("type ab", 1, &cmds[0]), 1);
    ScriptRunner* run = ScriptStart(cmds, "test");
    EXPECT_EQ(ScriptStep(run), ScriptState::Running);
    EXPECT_EQ(ScriptStep(run), ScriptState::Running);  // not taken yet: a stays queued
    EXPECT_EQ(PcKeyScanPending(), 1);
    EXPECT_EQ(PcKeyPending(), 0);
    EXPECT_TRUE(g_codes.empty());
    std::vector<uint16_t> got;
    ScriptState st = ScriptState::Running;
    for (int i = 0; i < 100 && st == ScriptState::Running; i++) {
        // Paced, an empty poll would wait for the script's next step.
        if (PcKeyScanPending() || PcKeyPending())
            if (const uint16_t k = LauncherTestReadKey()) got.push_back(k);
        st = ScriptStep(run);
    }
    EXPECT_EQ(st, ScriptState::Done);
    EXPECT_EQ(PcKeyScanPending(), 0);
    EXPECT_EQ(got, (std::vector<uint16_t>{0x1E61, 0x3062}));
    EXPECT_EQ(g_codes, (std::vector<uint8_t>{0x1E, 0x9E, 0x30, 0xB0}));
    ScriptFree(run);
}

// The steps of a drag between the largest coordinates a script may give
// stay between its ends (they once overflowed, which the sanitizer build of
// this test shows).
TEST(ScriptRun, DragBetweenTheLargestCoordinates) {
    std::vector<ScriptCmd> cmds(1);
    ASSERT_EQ(ScriptParseLine("drag 0 999999999 999999999 0", 1, &cmds[0]), 1);
    ScriptFree(ScriptStart(cmds, "test"));
}

}  // namespace
