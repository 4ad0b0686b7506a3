// Finding the KVA adapter on PCs fitted with it in a slot, on the system
// board, or not at all; the adapter information through a stand-in for the
// resident extender's 500Ch; the set-up and monitor files of the database
// written here from their format.
#include <gtest/gtest.h>

#include <string>

#include "gfx_kva.h"
#include "kva_fixture.h"

namespace {

// Eleven is the length of "MON" + four digits + ".QDB", so the copy does not depend on a zero
// after the name.
std::string Name() { return std::string(g_kva.monitor_name, 11); }

// These helpers work on counted text, with an end pointer or a length and not a closing zero. The
// hex buffer here has room for four digits and nothing more, so a terminator written by the
// routine would run past it.
TEST(KvaText, Routines) {
    char hex[4];
    DispKvaWordToHex(0x1A2B, hex);
    EXPECT_EQ(std::string(hex, 4), "1A2B");
    DispKvaWordToHex(0x00F0, hex);
    EXPECT_EQ(std::string(hex, 4), "00F0");
    // "{" is the ASCII character right after "z", and "<" lies below the letters; both must come
    // through unchanged, which pins the limits of the range that is converted.
    char up[] = "abc<Slot>z{";
    DispKvaUpperCase(up, sizeof up - 1);
    EXPECT_STREQ(up, "ABC<SLOT>Z{");
    // A NUL inside the text counts as a blank: two spaces, the NUL and one more space make the
    // four bytes skipped before SLOT. The end is taken from sizeof, because a string length would
    // stop at that NUL.
    const char t[] = "  \0 SLOT,X\r\n\r\nNEXT";
    const char* end = t + sizeof t - 1;
    const char* p = DispKvaSkipBlanks(t, end);
    EXPECT_EQ(p, t + 4);
    EXPECT_EQ(DispKvaMatchKeyword("SLOT", p, end), p + 4);
    EXPECT_EQ(DispKvaMatchKeyword("SLOTS", p, end), nullptr);
    EXPECT_EQ(DispKvaMatchKeyword("SLOT", p, p + 3), nullptr);  // not past the end
    // The CR LF pair after X and the empty line behind it are passed over together, so the next
    // line is the next one with text. At the end of the data the end pointer itself comes back,
    // and a loop over lines can test for that.
    EXPECT_EQ(std::string(DispKvaNextLine(p, end)), "NEXT");
    EXPECT_EQ(DispKvaNextLine(end, end), end);
}

TEST(KvaText, DirectoryFromTheDatabaseString) {
    struct Case {
        const char* value;
        const char* dir;
    } cases[] = {
        {"D:\\DB", "D:\\DB\\"},
        {"D:\\DB\\", "D:\\DB\\"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        char buf[DISP_DPXSPATH_BUFFER];
        const bool set = DispBuildDpxsPath(buf, c.value);
        // A null argument stands for "no database string", as opposed to a buffer whose contents
        // would be searched. Both the empty and the null value must end with an empty directory,
        // even though the previous case left "D:\DB\" in the shared work area.
        DispKvaMonitorDirectory(set ? buf : nullptr);
        EXPECT_STREQ(g_kva_work.dir, c.dir) << (c.value ? c.value : "(none)");
    }
    // 63 bytes with the "\" and the zero fit; one more does not, and the
    // default directory answers instead.
    char buf[DISP_DPXSPATH_BUFFER];
    // 3 + 58 + 1 makes 62 characters, 63 bytes with the zero. The string already ends in "\", so
    // none is added.
    const std::string fits = "C:\\" + std::string(58, 'A') + "\\";
    DispBuildDpxsPath(buf, fits.c_str());
    DispKvaMonitorDirectory(buf);
    EXPECT_EQ(std::string(g_kva_work.dir), fits);
    // 63 characters without a closing "\": that and the zero bring it to 65 bytes. The result must
    // be empty, not a shortened path and not the directory left by the call before.
    const std::string too_long = "C:\\" + std::string(60, 'A');
    DispBuildDpxsPath(buf, too_long.c_str());
    DispKvaMonitorDirectory(buf);
    EXPECT_STREQ(g_kva_work.dir, "");
    // Other entries of a list are passed over; an unended list is not read
    // beyond its buffer.
    char list[DISP_DPXSPATH_BUFFER];
    // Filling with a letter first means the buffer holds no zeros except those copied in next.
    memset(list, 'A', sizeof list);
    // 21 bytes are 6 + 1 for "PATH=X" and its zero, then 13 + 1 for the wanted entry. The extra
    // zero that C adds to the literal is left out, so the list has no double zero to end it and
    // the search has to stop at the match.
    memcpy(list, "PATH=X\0DPXSPATH=E:\\M\0", 21);
    DispKvaMonitorDirectory(list);
    EXPECT_STREQ(g_kva_work.dir, "E:\\M\\");
    memset(list, 'A', sizeof list);
    DispKvaMonitorDirectory(list);
    EXPECT_STREQ(g_kva_work.dir, "");
}

// The cases sit on the edges of the accepted ranges: 0240 to 027F is accepted while 023F and 0280
// are not, and 8FD3 is accepted while 8FD4 is not. A change to a limit by one shows up here.
TEST(KvaText, AdapterIdentifiers) {
    struct Case {
        uint16_t id;
        bool kva;
    } cases[] = {{0x8FD8, true},  {0x8FDB, true},  {0x8FD9, true},  {0x8FD0, true},
                 {0x8FD3, true},  {0x0240, true},  {0x0250, true},  {0x027F, true},
                 {0x0830, true},  {0x0900, true},  {0x0A7F, true},  {0x0A90, true},
                 {0x0BFF, true},  {0x0100, false}, {0x8FD4, false}, {0x8FDC, false},
                 {0x023F, false}, {0x0280, false}, {0x0A80, false}, {0x0C00, false},
                 {0xFFFF, false}};
    for (const Case& c : cases) {
        // The id is held low byte first, as the slot search leaves it: 8FD8 becomes D8 in pos[0]
        // and 8F in pos[1].
        g_kva.pos[0] = (uint8_t)c.id;
        g_kva.pos[1] = (uint8_t)(c.id >> 8);
        EXPECT_EQ(DispKvaMatchAdapterId() != 0, c.kva) << std::hex << c.id;
    }
}

// Slot search: each way the adapter may be fitted, without BIOS support.
TEST(KvaDetect, SlotSearchFindsSlotAndSystemBoardAdaptersOnly) {
    // The expected addresses follow from Instance and Rom. Ports start at 2100h + 10h * instance,
    // so instance 2 gives 2120h. The engine lies at C0000h + 2000h * Rom + 1C00h + 80h * instance:
    // Rom 3 and instance 2 give C6000h + 1C00h + 100h = C7D00h. The upper word of the memory
    // address is C000h + 40h * instance, here C080h.
    struct Case {
        std::string keys;
        bool found;
        uint16_t instance, io;
        uint32_t engine;
        uint16_t mem_high;
    } cases[] = {
        {"Present=yes\nBIOS=no\nSlot=3\nId=8FD9\nInstance=2\nRom=3\nMemoryAt=C1\n", true, 2, 0x2120,
         0xC7D00, 0xC080},
        {"Present=yes\nBIOS=no\nSlot=8\nId=0900\nInstance=0\nRom=0\n", true, 0, 0x2100, 0xC1C00,
         0xC000},
        {"Present=yes\nBIOS=no\nSlot=board\nId=0A90\nInstance=7\nRom=15\n", true, 7, 0x2170,
         0xDE000 + 0x1C00 + 0x380, 0xC1C0},
        {"Present=yes\nBIOS=no\nSlot=2\nId=8FD4\n", false, 0, 0, 0, 0},  // not a KVA id
        {"", false, 0, 0, 0, 0},                                         // nothing fitted
    };
    for (const Case& c : cases) {
        KvaPc pc(c.keys);
        ASSERT_TRUE(pc.ok());
        EXPECT_EQ(DispKvaDetectAdapter() != 0, c.found) << c.keys;
        if (!c.found) continue;
        // The unary plus turns the field into a temporary value, so the macro binds no reference
        // to the member itself. No flag is set because the slot search has no BIOS information and
        // treats the adapter as the earlier model.
        EXPECT_EQ(+g_kva.flags, 0) << c.keys;
        EXPECT_EQ(+g_kva.instance, c.instance) << c.keys;
        EXPECT_EQ(+g_kva.io_base, c.io) << c.keys;
        EXPECT_EQ(+g_kva.index_port, c.io + 0x0A) << c.keys;
        EXPECT_EQ(+g_kva.engine, c.engine) << c.keys;
        EXPECT_EQ(+g_kva.mem_addr[0], 0);
        EXPECT_EQ(+g_kva.mem_addr[1], c.mem_high) << c.keys;
        EXPECT_EQ(+g_kva.mem_size, 0) << "the slot search does not learn the size";
        // The slots and the system board are out of set-up afterwards.
        EXPECT_EQ(PcInPort8(0x100), 0xFF);
    }
}

// Shared by the tests that compare the BIOS path with the slot search. Instance 1 gives ports from
// 2110h whichever way is taken, so the flags and the monitor name tell the two apart.
const char kBiosKeys[] = "Present=yes\nSlot=5\nInstance=1\nRom=6\nMonitor=1A2B\nLevel=5\n";

TEST(KvaDetect, BiosPathThroughTheExtender) {
    KvaPc pc(kBiosKeys);
    ASSERT_TRUE(pc.ok());
    pc.Extender();
    const std::vector<uint8_t> sec = KvaModeSection({{640, 480, {1, 0x7F, 0x5A}}});
    const std::vector<uint8_t> mon = KvaMonitorFile(sec);
    // The file name is built from the monitor id the BIOS reports, 1A2B, and the directory is the
    // default one because no database path is set.
    pc.File("KVA$DPXS", "MON1A2B.QDB", mon.data(), mon.size());
    ASSERT_TRUE(DispKvaDetectAdapter());
    EXPECT_EQ(pc.standins.calls500c, 1);
    EXPECT_EQ(+g_kva.flags, KVA_FLAG_BIOS | KVA_FLAG_LATE);
    EXPECT_EQ(+g_kva.instance, 1);
    EXPECT_EQ(+g_kva.io_base, 0x2110);
    EXPECT_EQ(+g_kva.index_port, 0x211A);
    EXPECT_EQ(+g_kva.engine, 0xC0000u + 0xC000 + 0x1C00 + 0x80);
    EXPECT_EQ(+g_kva.mem_addr[1], 0xC040);
    EXPECT_EQ(+g_kva.mem_size, 16);
    EXPECT_EQ(Name(), "MON1A2B.QDB");
    // The length is that of the mode section alone, without the file's header. It is asserted
    // first because the comparison after it reads that many bytes.
    ASSERT_EQ(+g_kva.monitor_len, sec.size());
    EXPECT_EQ(0, memcmp(g_kva.monitor, sec.data(), sec.size()));
    // A second detection finds the same ports, not doubled ones.
    ASSERT_TRUE(DispKvaDetectAdapter());
    EXPECT_EQ(+g_kva.io_base, 0x2110);
    EXPECT_EQ(+g_kva.index_port, 0x211A);
}

TEST(KvaDetect, WithoutTheExtenderTheSlotSearchDecides) {
    KvaPc pc(kBiosKeys);
    ASSERT_TRUE(pc.ok());
    ASSERT_TRUE(DispKvaDetectAdapter());
    EXPECT_EQ(+g_kva.flags & KVA_FLAG_BIOS, 0);
    EXPECT_EQ(+g_kva.io_base, 0x2110);
    // The id is left in pos by the slot search, low byte first; the keys name none, so this is the
    // fixture's own.
    EXPECT_EQ(+g_kva.pos[0] | g_kva.pos[1] << 8, 0x8FDB);
    // The slot search learns no monitor id, so the four places for its digits stay as "xxxx".
    EXPECT_EQ(Name(), "MONxxxx.QDB");
}

TEST(KvaDetect, NoConventionalMemoryForTheBiosCallFallsBackToTheSlots) {
    KvaPc pc(kBiosKeys);
    ASSERT_TRUE(pc.ok());
    pc.Extender();
    // Take every free paragraph.
    PcRegs r = {};
    r.ax = 0x4800;
    // DOS function 48h cannot grant FFFFh paragraphs. It fails with carry set and returns the
    // largest free block in BX, which the second call then takes exactly.
    r.bx = 0xFFFF;
    PcInt86(0x21, &r);
    ASSERT_TRUE(r.eflags & PC_FLAG_CF);
    const uint16_t largest = r.bx;
    r = {};
    r.ax = 0x4800;
    r.bx = largest;
    PcInt86(0x21, &r);
    ASSERT_FALSE(r.eflags & PC_FLAG_CF);
    ASSERT_TRUE(DispKvaDetectAdapter());
    // The extender is present but is not asked at all: without a buffer in conventional memory the
    // detection gives up this way before the call.
    EXPECT_EQ(pc.standins.calls500c, 0);
    EXPECT_EQ(+g_kva.flags & KVA_FLAG_BIOS, 0);
    EXPECT_EQ(+g_kva.io_base, 0x2110);
}

// Two adapters in the BIOS chain, the model's at instance 2.
std::vector<KvaFakeRecord> TwoAdapters() {
    // Seen through the tests below, the first record is instance 0, the earlier model at 2100h
    // with monitor 1111; the second is instance 2, the later model at 2120h with monitor 2222.
    return {{0, 2, 0x2100, 0xC1C0, 0x0C00, 0x1111, 2}, {2, 5, 0x2120, 0xCDD0, 0x0C08, 0x2222, 4}};
}

TEST(KvaDetect, SetupFileChoosesInstanceAndMonitor) {
    // STARTUP picks the instance, and the SLOT line with the same number may then replace the
    // monitor id the BIOS gave. Case and blanks do not matter and unknown lines are skipped. When
    // STARTUP is missing or names an instance outside the chain, the first record is used, and a
    // SLOT line for another instance has no effect.
    struct Case {
        const char* setup;
        uint16_t instance;
        const char* name;
    } cases[] = {
        {"<startup, number = 2\r\n<slot,number=2, monitor_id=4d21\r\n", 2, "MON4D21.QDB"},
        {" \0<STARTUP,NUMBER=2\n<SLOT,NUMBER=0,MONITOR_ID=AAAA\n<SLOT,NUMBER=2,MONITOR_ID=BBBB\n",
         2, "MONBBBB.QDB"},
        {"<STARTUP,NUMBER=5\n", 0, "MON1111.QDB"},  // not in the chain
        {"/*<STARTUP,NUMBER=2\n<SLOT,NUMBER=2,MONITOR_ID=4D21\n", 0, "MON1111.QDB"},
        {"junk\n<STARTUPX\n<STARTUP,NUMBER=2 and more\n", 2, "MON2222.QDB"},
        // An id that would lead the path elsewhere is not taken.
        {"<STARTUP,NUMBER=2\n<SLOT,NUMBER=2,MONITOR_ID=..\\X\n", 2, "MON2222.QDB"},
        {"", 0, "MON1111.QDB"},
    };
    for (const Case& c : cases) {
        KvaPc pc("Present=yes\nSlot=1\nInstance=2\n");
        ASSERT_TRUE(pc.ok());
        pc.FakeBios(TwoAdapters());
        pc.Extender();
        pc.DpxsPath("C:\\DB");
        // A leading " \0" (blanks may be NUL bytes) is written as such.
        std::string full = c.setup[0] == ' ' ? std::string(" \0", 2) + (c.setup + 2) : c.setup;
        pc.File("DB", "KVASETUP.PRO", full);
        ASSERT_TRUE(DispKvaDetectAdapter()) << c.setup;
        EXPECT_EQ(+g_kva.instance, c.instance) << c.setup;
        EXPECT_EQ(Name(), c.name) << c.setup;
        EXPECT_EQ(+g_kva.io_base, c.instance == 2 ? 0x2120 : 0x2100) << c.setup;
        EXPECT_EQ(+g_kva.flags & KVA_FLAG_LATE, c.instance == 2 ? KVA_FLAG_LATE : 0) << c.setup;
    }
}

TEST(KvaDetect, OnlyTheBytesTheSetupFileGaveAreParsed) {
    KvaPc pc("Present=yes\nSlot=1\nInstance=2\n");
    ASSERT_TRUE(pc.ok());
    pc.FakeBios(TwoAdapters());
    pc.Extender();
    // The line that matters begins at byte 1001, far beyond the 11 bytes of the second file. If
    // the second parse used the buffer and not the count read, it would meet the old line and
    // choose instance 2 again.
    std::string big(1000, ' ');
    big += "\n<STARTUP,NUMBER=2\n";
    pc.File("KVA$DPXS", "KVASETUP.PRO", big);
    ASSERT_TRUE(DispKvaDetectAdapter());
    EXPECT_EQ(+g_kva.instance, 2);
    pc.File("KVA$DPXS", "KVASETUP.PRO", std::string("/* nothing\n"));
    ASSERT_TRUE(DispKvaDetectAdapter());
    EXPECT_EQ(+g_kva.instance, 0) << "the first file's line is gone";
    // The monitor id found the first time is kept.
    EXPECT_EQ(Name(), "MON2222.QDB");
}

TEST(KvaDetect, MonitorFileFailuresClearTheBiosFlag) {
    const std::vector<uint8_t> sec = KvaModeSection({{640, 480, {1, 0x7F, 0x5A}}});
    // In the damaged files the third argument moves the section's end as given in the header: 2100
    // takes it over the limit of 2048 bytes, the negative value puts it before the start, and 100
    // promises more than the file holds. Only the last is accepted, with the length cut to what
    // was read.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool loaded;
        uint32_t len;
    } cases[] = {
        {"good", KvaMonitorFile(sec), true, (uint32_t)sec.size()},
        {"section longer than 2048", KvaMonitorFile(sec, 0x100, 2100), false, 0},
        {"end before start", KvaMonitorFile(sec, 0x100, -(int32_t)sec.size() - 1), false, 0},
        {"shorter than its header", std::vector<uint8_t>(0x40, 0), false, 0},
        // The header promises more than the file holds: only what is there.
        {"short section", KvaMonitorFile(sec, 0x100, 100), true, (uint32_t)sec.size()},
        {"missing", {}, false, 0},
    };
    for (const Case& c : cases) {
        KvaPc pc(kBiosKeys);
        ASSERT_TRUE(pc.ok());
        pc.Extender();
        if (!c.file.empty()) pc.File("KVA$DPXS", "MON1A2B.QDB", c.file.data(), c.file.size());
        // A bad monitor file does not make the detection fail. It clears only the flag, and the
        // length of 0 keeps a half-read section from being used.
        ASSERT_TRUE(DispKvaDetectAdapter()) << c.what;
        EXPECT_EQ((g_kva.flags & KVA_FLAG_BIOS) != 0, c.loaded) << c.what;
        EXPECT_EQ(+g_kva.monitor_len, c.len) << c.what;
        // The adapter information stays in use.
        EXPECT_EQ(+g_kva.io_base, 0x2110) << c.what;
    }
}

TEST(KvaDetect, DatabaseDirectoryThenTheDefault) {
    KvaPc pc(kBiosKeys);
    ASSERT_TRUE(pc.ok());
    pc.Extender();
    const std::vector<uint8_t> a = KvaMonitorFile(KvaModeSection({{640, 480, {1, 0x7F, 1}}}));
    const std::vector<uint8_t> b = KvaMonitorFile(KvaModeSection({{800, 600, {1, 0x7F, 2}}}));
    pc.File("KVA$DPXS", "MON1A2B.QDB", a.data(), a.size());
    pc.DpxsPath("C:\\MINE");
    ASSERT_TRUE(DispKvaDetectAdapter());
    // Byte 2 of the section is the low byte of the first record's width, which tells the two files
    // apart: 640 is 280h, so 80h.
    EXPECT_EQ(+g_kva.monitor[2], 0x80);  // the default directory's file: 640
    pc.File("MINE", "MON1A2B.QDB", b.data(), b.size());
    ASSERT_TRUE(DispKvaDetectAdapter());
    EXPECT_EQ(+g_kva.monitor[2], 0x20);  // 800 = 320h
}

TEST(KvaMonitor, ModeRecordsAreWalkedWithinTheData) {
    const std::vector<uint8_t> sec =
        KvaModeSection({{640, 480, {1, 0x10, 0x63}}, {800, 600, {1, 0x12, 0x63, 2, 0x13, 0x80}}});
    uint32_t first = 0, end = 0;
    ASSERT_TRUE(DispKvaFindMode(sec.data(), (uint32_t)sec.size(), 800, 600, &first, &end));
    // The first record is a header of 10h bytes and one command of 3, so the second starts at 13h.
    // Its commands begin after its own header, at 23h, and run to the end of the section.
    EXPECT_EQ(first, 0x13u + 0x10u);
    EXPECT_EQ(end, (uint32_t)sec.size());
    EXPECT_FALSE(DispKvaFindMode(sec.data(), (uint32_t)sec.size(), 1024, 768, &first, &end));
    // Cut inside the second record: not found, nothing read beyond.
    EXPECT_FALSE(DispKvaFindMode(sec.data(), 0x13 + 4, 800, 600, &first, &end));
    // A zero length ends the walk instead of looping.
    std::vector<uint8_t> zero(64, 0);
    EXPECT_FALSE(DispKvaFindMode(zero.data(), (uint32_t)zero.size(), 1, 1, &first, &end));
}

TEST(KvaMonitor, CommandsReachTheIndexedRegisters) {
    KvaPc pc("Present=yes\nSlot=1\nBIOS=no\n");
    ASSERT_TRUE(pc.ok());
    ASSERT_TRUE(DispKvaDetectAdapter());
    // With no Instance key the adapter is at 2100h, which puts the index port at 210Ah and the
    // data port at 210Bh.
    auto reg = [](uint8_t i) {
        PcOutPort8(0x210A, i);
        return PcInPort8(0x210B);
    };
    // Commands 1, 2 and 4 take a register and a value and set, OR and AND it: 0Fh, then CFh, then
    // C3h in register 30h. Commands 9, 3 and 5 do the same on the port at 2100h: 04h, then 05h,
    // and AND FDh leaves 05h. Commands 3 and 5 carry one operand, so a wrong length for either
    // would misread the rest.
    const uint8_t cmds[] = {1,    0x30, 0x0F, 2,    0x30, 0xC0, 4, 0x30, 0xF3, 1,    0x31,
                            0x77, 9,    0,    0x04, 3,    0x01, 5, 0xFD, 1,    0x32, 0x99};
    DispKvaRunCommands(cmds, 0, sizeof cmds - 1);  // the last command is cut off
    EXPECT_EQ(reg(0x30), (0x0F | 0xC0) & 0xF3);
    EXPECT_EQ(reg(0x31), 0x77);
    // Register 32h keeps its zero: the last command lacks its value byte and must not be carried
    // out in part.
    EXPECT_EQ(reg(0x32), 0x00);
    EXPECT_EQ(PcInPort8(0x2100), (0x04 | 0x01) & 0xFD);
}

}  // namespace
