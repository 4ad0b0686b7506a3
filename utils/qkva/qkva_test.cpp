// The KVA probe on test PCs fitted as their profiles say: where the
// detection finds the adapter's register area, and whether it reports the
// system board, with and without Glyph Aid's adapter-information relay.
#include "qkva.h"

#include <gtest/gtest.h>

#include <string>

#include <pc/pctest.h>
#include <pc/pctest_files.h>

#include "glyphaid.h"

namespace {

struct Case {
    const char* name;
    const char* profile;
    bool glyphaid;     // the relay of interrupt 15h 500Ch resident
    uint16_t segment;  // register area / 16, 0 not found
    uint8_t board;
};

// Engine registers at C0000h + 2000h x ROM + 1C00h + 80h x instance.
const Case kCases[] = {
    {"no adapter", "", false, 0, 1},
    {"no adapter, relay resident", "", true, 0, 1},
    {"slot 1, slot search", "[KVA]\nPresent=yes\n", false, 0xCDC0, 0},
    {"slot 1, adapter BIOS", "[KVA]\nPresent=yes\n", true, 0xCDC0, 0},
    {"slot 8, instance 3", "[KVA]\nPresent=yes\nSlot=8\nInstance=3\nRom=2\n", false, 0xC5D8, 0},
    {"slot 8, instance 3, BIOS", "[KVA]\nPresent=yes\nSlot=8\nInstance=3\nRom=2\n", true, 0xC5D8,
     0},
    {"system board", "[KVA]\nPresent=yes\nSlot=board\nRom=1\n", false, 0xC3C0, 1},
    {"system board, BIOS", "[KVA]\nPresent=yes\nSlot=board\nRom=1\n", true, 0xC3C0, 1},
    {"system board without the BIOS", "[KVA]\nPresent=yes\nSlot=board\nRom=1\nBIOS=no\n", true,
     0xC3C0, 1},
    // An identifier outside the KVA ranges: only the adapter BIOS knows it,
    // through the relay; the failed slot search leaves the flag at 1.
    {"BIOS only", "[KVA]\nPresent=yes\nId=1234\n", true, 0xCDC0, 1},
    {"BIOS only, no relay", "[KVA]\nPresent=yes\nId=1234\n", false, 0, 1},
    {"unknown id, no BIOS", "[KVA]\nPresent=yes\nId=1234\nBIOS=no\n", true, 0, 1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct Detect : ::testing::TestWithParam<Case> {};

TEST_P(Detect, RegisterAreaAndWhereFound) {
    const Case& c = GetParam();
    PcTestConfig cfg{};
    cfg.profile_text = c.profile;
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    if (c.glyphaid) {
        ASSERT_NE(GaSetUp(false), 0);
    }
    QkvaFound f = {0xFFFF, 0xFF};
    QkvaDetectAdapter(nullptr, &f);
    EXPECT_EQ(f.segment, c.segment);
    EXPECT_EQ(f.board, c.board);
}

INSTANTIATE_TEST_SUITE_P(Profiles, Detect, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum((unsigned char)ch)) ch = '_';
                             return n;
                         });

// The slot search alone: the flag follows the last place probed.
TEST(SlotSearch, FlagTellsTheLastPlaceProbed) {
    const struct {
        const char* profile;
        int found;
        uint8_t board;
    } cases[] = {
        {"[KVA]\nPresent=yes\nSlot=3\n", 1, 0},
        {"[KVA]\nPresent=yes\nSlot=board\n", 1, 1},
        {"[KVA]\nPresent=yes\nSlot=3\nId=1234\n", 0, 1},
        {"", 0, 1},
    };
    for (const auto& c : cases) {
        PcTestConfig cfg{};
        cfg.profile_text = c.profile;
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        QkvaFound f = {0, 0xFF};
        uint8_t pos[5] = {};
        EXPECT_EQ(QkvaFindAdapterSlot(&f, pos), c.found) << c.profile;
        EXPECT_EQ(f.board, c.board) << c.profile;
    }
}

// A set-up file whose start-up line names an instance the adapter
// information does not hold leaves the first record in use; a file of
// nothing but noise changes nothing either.
TEST(SetupFile, OnlyAnInstanceOfTheChainIsTaken) {
    for (const std::string& text : {std::string("/* kva */\r\n< STARTUP , NUMBER = 5\r\n"),
                                    std::string("<startup,number=0\n"), std::string(4000, '<')}) {
        PcTestConfig cfg{};
        cfg.profile_text = "[KVA]\nPresent=yes\nInstance=2\n";
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        ASSERT_NE(GaSetUp(false), 0);
        const std::string c = PcTestDrivePath(2);
        PcTestWriteFile(c + "/KVASETUP.PRO", text);
        QkvaFound f = {};
        QkvaDetectAdapter("DPXSPATH=C:\\", &f);
        EXPECT_EQ(f.segment, 0xCDC0 + 0x10);  // instance 2: 80h x 2 further
        EXPECT_EQ(f.board, 0);
    }
}

}  // namespace
