// The input-assist switches on test PCs: the command tail, the driver's
// account of each switch (its trace line), the switches without the driver
// and against a plain file of the device's name.
#include "oxm.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include <pc/pctest.h>
#include <pc/pctest_files.h>

namespace {

TEST(OxmTail, HexPairsOrTheDefaults) {
    const struct {
        const char* tail;  // as DOS leaves it: the blank after the name first
        uint8_t nls;
        uint16_t info;
    } cases[] = {
        {" /1A 07", 0x1A, 0x0007}, {" /1a 07", 0x1A, 0x0007},    {" /FF 0f", 0xFF, 0x000F},
        {" /00-ff", 0x00, 0x00FF}, {" /1A 07 more", 0x1A, 0x07}, {" /1G 07", 0x00, 0x0013},
        {" /1A 0G", 0x00, 0x0013}, {" 1A 07 ", 0x00, 0x0013},    {" /1A", 0x00, 0x0013},
        {" /1A 0", 0x00, 0x0013},  {"", 0x00, 0x0013},
    };
    for (const auto& c : cases) {
        const std::string t = c.tail;
        const OxmValues v = OxmParseTail(t.c_str(), (uint8_t)t.size());
        EXPECT_EQ(v.nls, c.nls) << '"' << c.tail << '"';
        EXPECT_EQ(v.info, c.info) << '"' << c.tail << '"';
    }
}

// A test PC whose trace shows what the driver was switched to.
struct Switches : ::testing::Test {
    void SetUp() override { setenv("NIMBRO_PC_TRACE", "1", 1); }
    void TearDown() override { unsetenv("NIMBRO_PC_TRACE"); }
    // The driver's lines among the trace of fn's run, and what it printed.
    template <class Fn>
    std::string Run(Fn fn, std::string* printed = nullptr) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        fn();
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (printed) *printed = out;
        std::string lines;
        for (size_t at = 0; (at = err.find("input-assist: ", at)) != std::string::npos;) {
            const size_t end = err.find('\n', at);
            lines += err.substr(at, end - at + 1);
            at = end;
        }
        return lines;
    }
};

TEST_F(Switches, OnAndOffReachTheDriver) {
    PcTestConfig cfg{};
    cfg.profile_text = "[drivers]\nLoad=$ZEKOXMS.SYS\n";
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    int rc = -1;
    std::string printed;
    EXPECT_EQ(Run([&] { rc = OxmOnRun(" /1A 07", 7); }, &printed),
              "input-assist: on, NLS 1Ah, flags 0007h\n");
    EXPECT_EQ(rc, OXM_OK);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Run([&] { rc = OxmOffRun(); }, &printed),
              "input-assist: off, NLS 00h, flags 0000h\n");
    EXPECT_EQ(rc, OXM_OK);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(Run([&] { rc = OxmOnRun(" /1G 07", 7); }),
              "input-assist: on, NLS 00h, flags 0013h\n");
    EXPECT_EQ(rc, OXM_OK);
}

TEST_F(Switches, WithoutTheDriverNothingHappens) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    int on = -1, off = -1;
    std::string printed;
    EXPECT_EQ(Run(
                  [&] {
                      on = OxmOnRun(" /1A 07", 7);
                      off = OxmOffRun();
                  },
                  &printed),
              "");
    EXPECT_EQ(on, OXM_OK);
    EXPECT_EQ(off, OXM_OK);
    EXPECT_EQ(printed, "");
}

// A plain file of the device's name opens but has no control channel: both
// programs say so and fail, and the file is left as it was.
TEST_F(Switches, APlainFileOfTheNameIsRefused) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    const std::string file = std::string(PcTestDrivePath(2)) + "/$ZEKOXMS";
    PcTestWriteFile(file, "not a driver");
    int on = -1, off = -1;
    std::string said_on, said_off;
    EXPECT_EQ(Run([&] { on = OxmOnRun(" /1A 07", 7); }, &said_on), "");
    EXPECT_EQ(Run([&] { off = OxmOffRun(); }, &said_off), "");
    EXPECT_EQ(on, OXM_NOT_DEVICE);
    EXPECT_EQ(off, OXM_NOT_DEVICE);
    EXPECT_EQ(said_on, "$ZEKOXMS is not the input-assist driver.\n");  // the console drops CR
    EXPECT_EQ(said_off, said_on);
    EXPECT_EQ(PcTestReadFile(file), "not a driver");
}

}  // namespace
