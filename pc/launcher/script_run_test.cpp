// The script runner against a PC: a key combination holds its modifiers in
// the shift flags while its key waits, and lets go of them only, the lock
// states a program keeps in the same bytes staying as they were.
#include <gtest/gtest.h>

#include "dev_api.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "script_impl.h"

namespace {

uint16_t ReadKey() {
    PcRegs r{};
    r.ah = 0x11;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
    if (r.eflags & PC_FLAG_ZF) return 0;
    r = PcRegs{};
    r.ah = 0x10;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
    return r.ax;
}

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
    EXPECT_EQ(ReadKey(), 0x260C);
    ScriptState st = ScriptState::Running;
    for (int i = 0; i < 100 && st == ScriptState::Running; i++) st = ScriptStep(run);
    EXPECT_EQ(st, ScriptState::Done);
    EXPECT_EQ(PcPeek8(0x417), 0x20 | 0x80);
    EXPECT_EQ(PcPeek8(0x418), 0x00);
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
