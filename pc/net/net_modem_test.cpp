// The modem's command parser with inputs a fuzz run found.
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "net_local.h"
#include "pc/pctest.h"

namespace {

struct Modem : ::testing::Test {
    PcTestMachine* pc = nullptr;
    void SetUp() override {
        PcTestConfig c{};
        c.profile_text = "[modem]\nPort=1\n";
        pc = new PcTestMachine(&c);
        ASSERT_TRUE(pc->ok);
        PcOutPort8(0x3FC, 0x03);  // DTR, RTS
    }
    void TearDown() override { delete pc; }
    // Types a command line; the modem's answer.
    std::string Type(const std::string& line) {
        for (char c : line) PcOutPort8(0x3F8, (uint8_t)c);
        std::string got;
        while (PcInPort8(0x3FD) & 1) got.push_back((char)PcInPort8(0x3F8));
        return got;
    }
};

TEST_F(Modem, RegisterNumbersAndValuesTooLongForAWordAreErrors) {
    Type("ATE0\r");
    const PcModemState before = NetDrv()->modem;
    // 4294967296 wrapped round to register 0; 4294967303 to value 7.
    for (const char* cmd : {"ATS4294967296=7\r", "ATS9=4294967303\r", "ATS99999999999=1\r"})
        EXPECT_EQ(Type(cmd), "\r\nERROR\r\n") << cmd;
    EXPECT_EQ(memcmp(NetDrv()->modem.s, before.s, sizeof before.s), 0);
    EXPECT_EQ(Type("ATS9=123S9?\r"), "\r\n123\r\n\r\nOK\r\n");
}

TEST_F(Modem, AnswersKeepANulLineFeedCharacter) {
    Type("ATE0\r");
    // With S4 0 the answers once ended at the first NUL.
    EXPECT_EQ(Type("ATS4=0\r"), std::string("\r\0OK\r\0", 6));
    EXPECT_EQ(Type("ATS9?\r"), std::string("\r\0"
                                           "000\r\0"
                                           "\r\0OK\r\0",
                                           13));
    Type("ATE1\r");
    EXPECT_EQ(Type(std::string(1, '\0')), std::string(1, '\0'));  // echoed
}

}  // namespace
