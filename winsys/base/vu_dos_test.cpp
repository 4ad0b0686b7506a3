// System services on DOS, on a test PC: files, searches, directories,
// drives, the clock, sleep and the speaker.
#include "vu_dos.h"

#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <pc/pctest_files.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "vu_heap.h"
#include "vu_test_machine.h"

namespace {

// A file that cannot be opened gives "<missing>", so a check for "" passes only when the file
// exists and is empty.
std::string HostRead(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "<missing>";
    int c;
    while ((c = fgetc(f)) != EOF) s += (char)c;
    fclose(f);
    return s;
}

// Milliseconds since midnight in steps of 10. The count falls back to 0 at midnight, so
// differences are taken modulo 86400000.
uint32_t NowMs() {
    DateTimeRec t{};
    VuGetDateTime(&t);
    return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 1000u + t.hundredths * 10u;
}

// Each test boots its own machine and shuts it down, so files, the current directory and open
// handles do not carry over to the next.
struct DosServices : ::testing::Test, VuTestMachine {
    void SetUp() override { BootMachine(); }
    void TearDown() override { ShutdownMachine(); }
};

// Follows one file through both ways of create-or-truncate: read-write goes straight to the
// extended open, write-only first passes through function 3Ch.
TEST_F(DosServices, ReadWriteSeekClose) {
    uint32_t f = 0, action = 0;
    ASSERT_EQ(
        VuOpenFile("C:\\T.DAT", &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_READWRITE, 0),
        0u);
    EXPECT_EQ(action, VU_ACTION_CREATED);
    uint32_t n = 0, pos = 0;
    EXPECT_EQ(VuWriteFile(f, "hello world", 11, &n), 0u);
    EXPECT_EQ(n, 11u);
    // Method 2 counts from the end: 11 bytes less 5 gives position 6, the "w" of "world".
    EXPECT_EQ(VuSetFilePointer(f, -5, 2, &pos), 0u);
    EXPECT_EQ(pos, 6u);
    char buf[16] = {};
    // Asks for 16 bytes with 5 left, so the short count is checked together with success. The
    // zeroed buffer ends the string.
    EXPECT_EQ(VuReadFile(f, buf, sizeof buf, &n), 0u);
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(VuCloseFile(f), 0u);
    EXPECT_EQ(HostRead(C("T.DAT")), "hello world");
    // Write-only create-or-truncate empties an existing file.
    ASSERT_EQ(VuOpenFile("C:\\T.DAT", &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0),
              0u);
    EXPECT_EQ(action, VU_ACTION_TRUNCATED);
    VuCloseFile(f);
    EXPECT_EQ(HostRead(C("T.DAT")), "");
    // The handle was closed above, so DOS answers 6, invalid handle.
    EXPECT_EQ(VuCloseFile(f), 6u);
}

TEST_F(DosServices, CreateNewRefusesAnExistingFile) {
    PcTestWriteFile(C("KEEP.TXT"), "keep");
    uint32_t f = 0, action = 0;
    // The error comes from the trial creation with 5Bh, before the extended open runs; the next
    // line proves that the content survived.
    EXPECT_EQ(VuOpenFile("C:\\KEEP.TXT", &f, &action, 0, 0, VU_CREATE_NEW, VU_MODE_WRITE, 0), 80u);
    EXPECT_EQ(HostRead(C("KEEP.TXT")), "keep");
    // Succeeds only if the trial file was removed again, since VU_CREATE_NEW refuses a name that
    // exists.
    ASSERT_EQ(VuOpenFile("C:\\NEW.TXT", &f, &action, 0, 0, VU_CREATE_NEW, VU_MODE_WRITE, 0), 0u);
    EXPECT_EQ(action, VU_ACTION_CREATED);
    VuCloseFile(f);
    EXPECT_EQ(VuOpenFile("C:\\NONE.TXT", &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0), 2u);
    // A name longer than the transfer block cannot be opened.
    std::string longName = "C:\\" + std::string(80, 'A');
    // The name has 83 characters and the limit is 79, so it is refused before DOS is called.
    EXPECT_NE(VuOpenFile(longName.c_str(), &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0),
              0u);
}

TEST_F(DosServices, DeleteAndMove) {
    PcTestWriteFile(C("A.TXT"), "a");
    EXPECT_EQ(VuMoveFile("C:\\A.TXT", "C:\\B.TXT"), 0u);
    EXPECT_EQ(HostRead(C("B.TXT")), "a");
    EXPECT_EQ(VuDeleteFile("C:\\B.TXT"), 0u);
    // The second deletion finds nothing, which shows that the first one worked.
    EXPECT_EQ(VuDeleteFile("C:\\B.TXT"), 2u);
}

TEST_F(DosServices, SearchesByAttributeMask) {
    mkdir(C("SUB").c_str(), 0755);
    mkdir(C("SUB2").c_str(), 0755);
    PcTestWriteFile(C("ONE.TXT"), "1");
    PcTestWriteFile(C("TWO.TXT"), "22");
    // Collects the names of a complete search into a set, so the order in which DOS lists them
    // does not matter.
    auto list = [](const char* pattern, uint32_t mask) {
        std::set<std::string> names;
        FindRec rec[8];  // 286 bytes and more
        // The odd start value shows later whether a search was opened: VuFindFirst stores a handle
        // only on success, and only then is there one to close.
        uint32_t h = 0xDEAD, count = 1;
        uint32_t err = VuFindFirst(pattern, &h, mask, rec, sizeof rec, &count, 1);
        while (err == 0) {
            EXPECT_EQ(rec[0].nameLength, strlen(rec[0].name));
            names.insert(rec[0].name);
            err = VuFindNext(h, rec, sizeof rec, &count);
        }
        // A complete listing must end with 18, no more files; any other error would mean that it
        // broke off early.
        EXPECT_EQ(err, 18u);
        if (h != 0xDEAD) {
            EXPECT_EQ(VuFindClose(h), 0u);
        }
        return names;
    };
    // The high byte 0x10 requires the directory attribute, so the two text files that DOS also
    // lists are skipped.
    EXPECT_EQ(list("C:\\*.*", 0x1010), (std::set<std::string>{"SUB", "SUB2"}));
    // Without 0x10 in the low byte DOS leaves directories out by itself, and the empty high byte
    // requires nothing.
    EXPECT_EQ(list("C:\\*.*", 0x25), (std::set<std::string>{"ONE.TXT", "TWO.TXT"}));
    FindRec rec[8];
    uint32_t h = 0, count = 1;
    ASSERT_EQ(VuFindFirst("C:\\TWO.TXT", &h, 0x25, rec, sizeof rec, &count, 1), 0u);
    EXPECT_EQ(rec[0].size, 2u);
    EXPECT_EQ(rec[0].attributes & 0x10, 0u);
    EXPECT_EQ(count, 1u);
    VuFindClose(h);
    // Argument checks answer 87 before DOS is asked.
    EXPECT_EQ(VuFindFirst("C:\\*.*", &h, 0x25, rec, 285, &count, 1), 87u);
    // Each check below spoils a single argument, and count is put back to 1 before the next, so
    // that 87 can be traced to that argument.
    count = 2;
    EXPECT_EQ(VuFindFirst("C:\\*.*", &h, 0x25, rec, sizeof rec, &count, 1), 87u);
    count = 1;
    EXPECT_EQ(VuFindFirst("C:\\*.*", &h, 0x25, rec, sizeof rec, &count, 2), 87u);
    EXPECT_EQ(VuFindFirst("C:\\*.*", &h, 0x25, nullptr, sizeof rec, &count, 1), 87u);
    EXPECT_EQ(VuFindFirst("C:\\NOTHING.*", &h, 0x25, rec, sizeof rec, &count, 1), 18u);
    // Closing 1 or 0 is accepted without freeing anything, whereas 0xFFFFFFFF is refused as a
    // handle.
    EXPECT_EQ(VuFindClose(1), 0u);
    EXPECT_EQ(VuFindClose(0xFFFFFFFFu), 6u);
}

TEST_F(DosServices, CurrentDirectoryAndFullPaths) {
    char buf[80];
    // One byte short of the 64 required: the call fails and writes the needed size back.
    uint32_t len = 63;
    EXPECT_EQ(VuQueryCurrentDir(0, buf, &len), 111u);
    EXPECT_EQ(len, 64u);
    mkdir(C("SUB").c_str(), 0755);
    EXPECT_EQ(VuSetCurrentDir("\\SUB"), 0u);
    len = sizeof buf;
    EXPECT_EQ(VuQueryCurrentDir(0, buf, &len), 0u);
    EXPECT_STREQ(buf, "SUB");
    // On success the length is left as the caller's buffer size; it is not set to the length of
    // the text.
    EXPECT_EQ(len, (uint32_t)sizeof buf);
    char full[260];
    EXPECT_EQ(VuMakeFullPath("X.INI", full, sizeof full), 0u);
    EXPECT_STREQ(full, "C:\\SUB\\X.INI");
    EXPECT_EQ(VuMakeFullPath("..\\Y.INI", full, sizeof full), 0u);
    EXPECT_STREQ(full, "C:\\Y.INI");
    // The drive letter is raised to upper case, "." adds nothing, and ".." removes the B just
    // added, leaving A and C.
    EXPECT_EQ(VuMakeFullPath("c:\\A\\.\\B\\..\\C", full, sizeof full), 0u);
    EXPECT_STREQ(full, "C:\\A\\C");
    // Going up from the root stays at the root, which keeps its backslash.
    EXPECT_EQ(VuMakeFullPath("C:\\..\\..", full, sizeof full), 0u);
    EXPECT_STREQ(full, "C:\\");
    // The full name "C:\\SUB\\X.INI" needs 13 bytes with its zero, so 8 are too few.
    EXPECT_EQ(VuMakeFullPath("X.INI", full, 8), 111u);
    EXPECT_EQ(VuSetCurrentDir("\\NOPE"), 3u);
}

// Long absolute names (an MVU_INI value can be that long) at the limit of the
// 520-byte work area: the full name is made while it fits with its zero, and
// refused beyond, with nothing written past the result.
TEST_F(DosServices, FullPathOfLongNamesAtTheLimit) {
    for (size_t k = 510; k <= 519; k++) {
        SCOPED_TRACE(k);
        std::string name = "\\" + std::string(k, 'A');
        std::vector<char> out(600, '#');
        uint32_t err = VuMakeFullPath(name.c_str(), out.data(), (uint32_t)out.size());
        // "C:", the backslash, k letters and the zero take k + 4 bytes, so 516 is the last k that
        // fits. 517 and 518 fail when the component is added, 519 already when the name is copied
        // to the work area.
        if (k + 3 < 520) {
            ASSERT_EQ(err, 0u);
            EXPECT_EQ(std::string(out.data()), "C:" + name);
        } else {
            EXPECT_EQ(err, 111u);
        }
        EXPECT_EQ(out[599], '#');
    }
}

TEST_F(DosServices, Drives) {
    EXPECT_EQ(VuSetDefaultDisk(27), 15u);
    EXPECT_EQ(VuSetDefaultDisk(0), 15u);
    // Drives count from 1 here, so 3 is C:. VuQueryDriveKind below counts from 0, where C: is 2
    // and T: is 19.
    EXPECT_EQ(VuSetDefaultDisk(3), 0u);
    uint32_t drive = 0, map = 7;
    EXPECT_EQ(VuQueryCurrentDisk(&drive, &map), 0u);
    EXPECT_EQ(drive, 3u);
    EXPECT_EQ(map, 0u);
    EXPECT_EQ(VuSetDefaultDisk(20), 15u);  // T: does not exist
    // The refused change must leave C: as the current drive.
    EXPECT_EQ(VuQueryCurrentDisk(&drive, &map), 0u);
    EXPECT_EQ(drive, 3u);
    EXPECT_EQ(VuQueryDriveKind(2), VU_DRIVE_FIXED);
    EXPECT_EQ(VuQueryDriveKind(19), VU_DRIVE_ABSENT);
}

TEST(DosDrives, OneDisketteDriveHasNoB) {
    char dir[] = "/tmp/vu_dos_a_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    PcTestConfig cfg{};
    cfg.drives[0] = dir;
    {
        // The inner block ends the machine before its directory is removed.
        PcTestMachine m(&cfg);
        ASSERT_TRUE(m.ok);
        // With one diskette drive the equipment word rules B: out, while A: is still found and
        // reported as removable.
        EXPECT_EQ(VuQueryDriveKind(1), VU_DRIVE_ABSENT);
        EXPECT_EQ(VuQueryDriveKind(0), VU_DRIVE_REMOVABLE);
    }
    rmdir(dir);
}

// The PC starts at a known moment (its profile's [dos] Start) on the virtual
// clock, so the date and time read back exactly; a date set is read back.
TEST(DosClock, DateAndTimeOfAKnownMoment) {
    PcTestConfig cfg{};
    cfg.profile_text = "[dos]\nStart=2026-03-14 09:26:53\n";
    {
        PcTestMachine m(&cfg);
        ASSERT_TRUE(m.ok);
        DateTimeRec t{};
        EXPECT_EQ(VuGetDateTime(&t), 0u);
        EXPECT_EQ(t.year, 2026);
        EXPECT_EQ(t.month, 3);
        EXPECT_EQ(t.day, 14);
        EXPECT_EQ(t.weekday, 6);  // a Saturday
        EXPECT_EQ(t.hours, 9);
        EXPECT_EQ(t.minutes, 26);
        EXPECT_EQ(t.seconds, 53);  // the virtual clock has moved by milliseconds

        DateTimeRec set{};
        set.year = 1999;
        set.month = 12;
        set.day = 31;
        set.hours = 23;
        set.minutes = 59;
        set.seconds = 30;
        // set.weekday stays 0, yet 5 is read back: DOS works out the weekday from the date.
        EXPECT_EQ(VuSetDateTime(&set), 0u);
        EXPECT_EQ(VuGetDateTime(&t), 0u);
        EXPECT_EQ(t.year, 1999);
        EXPECT_EQ(t.month, 12);
        EXPECT_EQ(t.day, 31);
        EXPECT_EQ(t.weekday, 5);  // a Friday
        EXPECT_EQ(t.hours, 23);
        EXPECT_EQ(t.minutes, 59);
        EXPECT_EQ(t.seconds, 30);
    }
}

// 3000 ms is 300 hundredths, three full turns of the counter. Comparing only the first and last
// readings could show no time at all, so the steps must be added up.
TEST_F(DosServices, SleepLastsThroughManyWraps) {
    uint32_t t0 = NowMs();
    EXPECT_EQ(VuSleep(3000), 0u);
    uint32_t t1 = NowMs();
    // Adding a day before the modulo keeps the difference right if midnight falls within the
    // sleep.
    uint32_t elapsed = (t1 + 86400000u - t0) % 86400000u;
    EXPECT_GE(elapsed, 3000u);
    t0 = NowMs();
    EXPECT_EQ(VuSleep(0), 0u);
}

TEST_F(DosServices, SpeakerAndBeep) {
    PcClearBeeps();
    // Out-of-range frequencies leave the speaker as it was: silent ...
    VuSpeakerTone(36);
    // Bits 0 and 1 of port 61h are both set while the speaker sounds and both clear when it is
    // silent.
    EXPECT_EQ(PcInPort8(0x61) & 3, 0);
    VuSpeakerTone(32768);
    EXPECT_EQ(PcInPort8(0x61) & 3, 0);
    EXPECT_EQ(PcGetBeeps(nullptr, 0), 0u);
    // ... or sounding at its frequency.
    VuSpeakerTone(440);
    EXPECT_EQ(PcInPort8(0x61) & 3, 3);
    VuSpeakerTone(36);
    // The refused 36 must not stop the 440 Hz tone; only frequency 0 does.
    EXPECT_EQ(PcInPort8(0x61) & 3, 3);
    VuSpeakerTone(0);
    EXPECT_EQ(PcInPort8(0x61) & 3, 0);
    {
        PcBeep b[2];
        ASSERT_EQ(PcGetBeeps(b, 2), 1u);
        // The whole-number divisor shifts the pitch slightly: 1193180 / 2711 is about 440.13 Hz,
        // hence the tolerance.
        EXPECT_NEAR((double)b[0].frequency, 440.0, 1.0);
    }
    PcClearBeeps();
    // A beep with such a frequency still waits its duration and silences.
    uint32_t t0 = NowMs();
    EXPECT_EQ(VuBeep(36, 100), 0u);
    EXPECT_GE((NowMs() + 86400000u - t0) % 86400000u, 100u);
    EXPECT_EQ(PcInPort8(0x61) & 3, 0);
    // The 100 ms passed without a tone, so no beep may have been recorded.
    EXPECT_EQ(PcGetBeeps(nullptr, 0), 0u);

    EXPECT_EQ(VuBeep(880, 50), 0u);
    PcBeep beeps[4];
    ASSERT_EQ(PcGetBeeps(beeps, 4), 1u);
    EXPECT_NEAR((double)beeps[0].frequency, 880.0, 1.0);
    EXPECT_GE(beeps[0].duration_ms, 50u);
    EXPECT_EQ(PcInPort8(0x61) & 3, 0);
    // A duration of 0 returns at once without a tone.
    EXPECT_EQ(VuBeep(440, 0), 0u);
    // The count is still 1, from the 880 Hz beep before it.
    EXPECT_EQ(PcGetBeeps(beeps, 4), 1u);
}

}  // namespace
