// The stub's start refusals that need no child: a path that does not fit
// the 256-byte buffer and wrong argument counts end before anything is
// hooked.
#include <gtest/gtest.h>

#include <string>

#include "pc/pc.h"
#include "pc/pctest.h"
#include "stub.h"

const int g_StubDialUp = 1;

namespace {

uint32_t Vector7A() { return (uint32_t)PcPeek16(0x7A * 4 + 2) << 16 | PcPeek16(0x7A * 4); }

TEST(StubMain, RefusesBeforeHooking) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    const uint32_t before = Vector7A();
    std::string dir = "C:\\" + std::string(240, 'D') + "\\LUMSTUB.EXE";
    std::string arg = "NIMBRO.EXE";
    char* tooLong[] = {dir.data(), arg.data(), nullptr};
    EXPECT_EQ(StubMain(2, tooLong), 2);  // 3 + 240 + 1 + 10 + 1 > 256
    char* none[] = {dir.data(), nullptr};
    EXPECT_EQ(StubMain(1, none), 1);
    char* two[] = {dir.data(), arg.data(), arg.data(), nullptr};
    EXPECT_EQ(StubMain(3, two), 1);
    EXPECT_EQ(Vector7A(), before);
    // Exactly 256 bytes with the terminator still fits: the child is
    // looked for (and is missing).
    std::string fits = "C:\\" + std::string(256 - 3 - 1 - 1 - 10, 'E') + "\\X.EXE";
    char* edge[] = {fits.data(), arg.data(), nullptr};
    EXPECT_EQ(StubMain(2, edge), 2);
    EXPECT_EQ(Vector7A(), before);
}

}  // namespace
