// The display probe against the PC's KVA adapter: presence by the video
// BIOS or the slot search, the memory figure of 512 KB and 1 MB adapters,
// every register the memory probe touches put back as it was, and the
// set-up file looked for in DPXSPATH and then on the boot drive.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "gfx_kva.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "setup.h"
#include "test_files.h"

namespace {

struct ProbePc {
    std::string dir[2];  // drives C and E
    std::string env;
    std::unique_ptr<PcTestMachine> pc;
    explicit ProbePc(const std::string& profile, const std::string& environment = "") {
        for (auto& d : dir) d = TestMakeDir("setupprobe");
        env = environment + '\0';
        PcTestConfig cfg{};
        cfg.drives[2] = dir[0].c_str();
        cfg.drives[4] = dir[1].c_str();
        cfg.environment = env.data();
        cfg.profile_text = profile.c_str();
        pc = std::make_unique<PcTestMachine>(&cfg);
    }
    ~ProbePc() {
        pc.reset();
        for (auto& d : dir) TestRemoveDir(d);
    }
};

// A file in a folder of a drive, the folder made first.
bool Put(const std::string& drive, const char* folder, const char* name, const std::string& text) {
    const std::string dir = drive + "/" + folder;
    mkdir(dir.c_str(), 0755);
    return TestWriteFile(dir + "/" + name, text);
}

uint8_t Indexed(uint16_t base, uint8_t index) {
    PcOutPort8((uint16_t)(base + 0x0A), index);
    return PcInPort8((uint16_t)(base + 0x0B));
}

TEST(SetupProbe, PresenceAndMemoryFigureByAdapter) {
    struct Case {
        const char* profile;
        uint32_t presence, memory;
    } cases[] = {
        {"", 0, 0},
        {"[KVA]\nPresent=yes\n", 2, 16},
        {"[KVA]\nPresent=yes\nMemory=512\n", 2, 8},
        {"[KVA]\nPresent=yes\nBIOS=no\n", 1, 16},
        {"[KVA]\nPresent=yes\nBIOS=no\nMemory=512\nInstance=3\n", 1, 8},
        {"[KVA]\nPresent=yes\nBIOS=no\nSlot=board\nInstance=5\n", 1, 16},
        // An adapter whose identifier is not one of the KVA family's.
        {"[KVA]\nPresent=yes\nBIOS=no\nId=1234\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        ProbePc pc(c.profile);
        ASSERT_TRUE(pc.pc->ok);
        memset(&g_SetupPaths, 0xAA, sizeof g_SetupPaths);
        memset(&g_SetupState, 0xAA, sizeof g_SetupState);
        memset(&g_SetupValues, 0xAA, sizeof g_SetupValues);
        SetupProbeDisplay(&g_SetupValues, &g_SetupState, &g_SetupPaths);
        EXPECT_EQ(g_SetupKvaPresence, c.presence);
        EXPECT_EQ(g_SetupKvaMemory, c.memory);
        // The three records start cleared whatever they held.
        const uint8_t* bytes[] = {(const uint8_t*)&g_SetupPaths, (const uint8_t*)&g_SetupState,
                                  (const uint8_t*)&g_SetupValues};
        const size_t sizes[] = {sizeof g_SetupPaths, sizeof g_SetupState, sizeof g_SetupValues};
        for (int r = 0; r < 3; r++)
            for (size_t i = 0; i < sizes[r]; i++) ASSERT_EQ(bytes[r][i], 0) << r << " " << i;
        EXPECT_EQ(SetupKvaPresent(), c.presence);
    }
}

TEST(SetupProbe, MemoryProbePutsBackEveryRegisterItTouches) {
    for (const char* memory : {"512", "1024"}) {
        SCOPED_TRACE(memory);
        ProbePc pc(std::string("[KVA]\nPresent=yes\nBIOS=no\nInstance=2\nMemory=") + memory + "\n");
        ASSERT_TRUE(pc.pc->ok);
        SetupProbeDisplay(&g_SetupValues, &g_SetupState, &g_SetupPaths);
        ASSERT_EQ(g_SetupKvaPresence, 1u);
        const uint16_t b = 0x2120;
        // Values of the adapter's own that the probe must not leave changed.
        PcOutPort8(b + 0, 0x02);
        PcOutPort8(b + 1, 0x05);
        PcOutPort8(b + 4, 0x81);
        PcOutPort8(b + 8, 0x03);
        PcOutPort8(b + 0x0C, 0x7E);
        PcOutPort8(b + 0x0A, 0x64);
        PcOutPort8(b + 0x0B, 0x9C);
        PcOutPort8(b + 0x0A, 0x22);
        const uint8_t vga = PcInPort8(0x3C3);
        ASSERT_EQ(vga & 1, 1);
        SetupKvaMemoryProbe();
        EXPECT_EQ(PcInPort8(0x3C3), vga) << "the display is the VGA's again";
        EXPECT_EQ(g_SetupKvaMemory, strcmp(memory, "512") ? 16u : 8u);
        EXPECT_EQ(PcInPort8(b + 0), 0x02);
        EXPECT_EQ(PcInPort8(b + 1), 0x05);
        EXPECT_EQ(PcInPort8(b + 4), 0x81);
        EXPECT_EQ(PcInPort8(b + 8), 0x03);
        EXPECT_EQ(PcInPort8(b + 0x0C), 0x7E);
        EXPECT_EQ(PcInPort8(b + 0x0A), 0x22);
        EXPECT_EQ(Indexed(b, 0x64), 0x9C);
    }
}

TEST(SetupProbe, SetupFileFromDpxsPathThenTheBootDrive) {
    const char* kFile = "<SLOT,NUMBER=0,MONITOR_ID=%s\r\n";
    auto setup = [&](const char* id) {
        char text[64];
        snprintf(text, sizeof text, kFile, id);
        return std::string(text);
    };
    struct Case {
        const char* env;
        const char* monitor;
    } cases[] = {
        // The directory named, with or without its backslash.
        {"DPXSPATH=C:\\MINE", "MON1111.QDB"},
        {"DPXSPATH=C:\\MINE\\", "MON1111.QDB"},
        // A directory without the file: the default path on the boot
        // drive E, not on C.
        {"DPXSPATH=C:\\EMPTY", "MONEEEE.QDB"},
        {"", "MONEEEE.QDB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        ProbePc pc("[KVA]\nPresent=yes\n[dos]\nBootDrive=E\n", c.env);
        ASSERT_TRUE(pc.pc->ok);
        ASSERT_TRUE(Put(pc.dir[0], "MINE", "KVASETUP.PRO", setup("1111")));
        ASSERT_TRUE(Put(pc.dir[0], "EMPTY", "OTHER.PRO", "x"));
        ASSERT_TRUE(Put(pc.dir[0], "KVA$DPXS", "KVASETUP.PRO", setup("CCCC")));
        ASSERT_TRUE(Put(pc.dir[1], "KVA$DPXS", "KVASETUP.PRO", setup("EEEE")));
        SetupProbeDisplay(&g_SetupValues, &g_SetupState, &g_SetupPaths);
        EXPECT_EQ(g_SetupKvaPresence, 2u);
        EXPECT_EQ(g_SetupKvaMemory, 16u);
        EXPECT_STREQ(std::string(g_kva.monitor_name, 11).c_str(), c.monitor);
    }
}

}  // namespace
