// File-name checks, and local files read from the PC's drive as responses:
// whole, empty, device names, and a read stopped through the progress
// callback.
#include "br_file.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_test_machine.h"

namespace {

// Extensions and middle components count as names too, as in "A.PRN" and "aux.a.b", while COM5 and
// LPT4 are not in the list.
TEST(BrIsDeviceName, AnyComponentInAnyCase) {
    for (const char* p : {"C:\\TEMP\\CON.TXT", "LPT1", "prn.htm", "con", "C:/x/nul", "aux.a.b",
                          "clock$", "COM4.TXT", "C:\\LPT3\\A.HTM", "A.PRN"})
        EXPECT_TRUE(BrIsDeviceName(p)) << p;
    for (const char* p :
         {"C:\\TEMP\\CONSOLE.TXT", "COM5", "LPT4", "LPT", "CONX", "C:\\A.HTM", "", "PRN1"})
        EXPECT_FALSE(BrIsDeviceName(p)) << p;
}

// DOS takes a device name behind a drive ("C:CON") or before a colon
// ("CON:") for the device too.
TEST(BrIsDeviceName, BesideAColon) {
    for (const char* p : {"C:CON", "c:prn.htm", "CON:", "C:\\TEMP\\AUX:"})
        EXPECT_TRUE(BrIsDeviceName(p)) << p;
    for (const char* p : {"C:", "C:CONSOLE", "CONX:", "C:\\NULL\\A.HTM"})
        EXPECT_FALSE(BrIsDeviceName(p)) << p;
    // Neither name has a backslash, so the character check would let the colon pass; the device
    // check alone refuses them.
    EXPECT_FALSE(BrIsValidFileName("C:CON"));
    EXPECT_FALSE(BrIsValidFileName("PRN:"));
}

TEST(BrIsValidFileName, DevicesAndRefusedCharacters) {
    for (const char* p : {"C:\\A+B.HTM", "C:\\TEMP\\CON.TXT", "LPT1", "prn.htm", "C:\\A\\B?.HTM",
                          "C:\\X:Y", "C:\\A[1].HTM", "C:\\A;B", "C:\\A,B", "C:\\A|B", "C:\\A*"})
        EXPECT_FALSE(BrIsValidFileName(p)) << p;
    // "A+B.HTM" is accepted here because no backslash precedes the plus, unlike "C:\A+B.HTM"
    // above.
    for (const char* p : {"C:\\TEMP\\CONSOLE.TXT", "A+B.HTM", "C:\\PAGE.HTM", "C:\\DIR\\A-B_C.HTM"})
        EXPECT_TRUE(BrIsValidFileName(p)) << p;
}

struct LocalFile : ::testing::Test, VuTestMachine {
    void SetUp() override {
        BootMachine();
        // A known starting value, so that the tests can tell whether the reader changed it.
        g_LoadStatus = LS_LOADING;
    }
    void TearDown() override {
        // The callback is global and would otherwise be called in the next test as well.
        g_ProgressCallback = nullptr;
        ShutdownMachine();
    }
};

std::string Bytes(size_t n) {
    std::string s(n, 0);
    // The i / 251 term breaks the 256-byte period of i * 7, so blocks that are swapped or repeated
    // show up: the first block begins with 0, the second with 1. The zero bytes prove that lengths
    // are not taken from terminators.
    for (size_t i = 0; i < n; ++i) s[i] = (char)(i * 7 + i / 251);
    return s;
}

int g_asked;
int CountAndGoOn(int code) {
    if (code == PC_READING_FILE) ++g_asked;
    return 1;
}
// Other codes are neither counted nor refused, because the && stops before the increment. The
// first question about the file gets 1, the second 0.
int StopAtSecond(int code) { return code == PC_READING_FILE && ++g_asked >= 2 ? 0 : 1; }

TEST_F(LocalFile, ReadsTheWholeFileInBlocks) {
    // Sizes around the block of 2047 bytes.
    for (size_t n : {1u, 2046u, 2047u, 2048u, 3 * 2047u + 5}) {
        const std::string bytes = Bytes(n);
        Put("PAGE.HTM", bytes);
        g_asked = 0;
        g_ProgressCallback = CountAndGoOn;
        ResponseRec* r = BrReadLocalFile("C:\\PAGE.HTM", "file:///C:/PAGE.HTM");
        ASSERT_NE(r, nullptr) << n;
        EXPECT_EQ(r->size, (int32_t)n);
        // One byte more than the file is compared, to cover the terminating zero.
        EXPECT_EQ(std::string(r->data, n + 1), bytes + '\0');
        EXPECT_EQ((char*)r->body, (char*)r->data);
        EXPECT_STREQ(r->url, "file:///C:/PAGE.HTM");
        // 2046 bytes give no question, 2047 and 2048 give one, and 6146 give three. The full block
        // of 2047 still asks before the read that finds the end.
        EXPECT_EQ(g_asked, (int)(n / 2047)) << n;  // before each further block
        BrFreePageBuffer(r);
    }
    EXPECT_EQ(g_LoadStatus, LS_LOADING);
}

TEST_F(LocalFile, EmptyMissingAndDevicesGiveNoPage) {
    Put("EMPTY.HTM", "");
    EXPECT_EQ(BrReadLocalFile("C:\\EMPTY.HTM", "file:///C:/EMPTY.HTM"), nullptr);
    EXPECT_EQ(BrReadLocalFile("C:\\NONE.HTM", "file:///C:/NONE.HTM"), nullptr);
    // Begins with a device name but is an ordinary file, so it must be read.
    Put("CONSOLE.TXT", "text");
    for (const char* p : {"C:\\TEMP\\CON.TXT", "LPT1", "prn.htm", "CON", "C:CON", "CON:"})
        EXPECT_EQ(BrReadLocalFile(p, "file:///x"), nullptr) << p;
    ResponseRec* r = BrReadLocalFile("C:\\CONSOLE.TXT", "file:///C:/CONSOLE.TXT");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->data, "text");
    BrFreePageBuffer(r);
    EXPECT_EQ(g_LoadStatus, LS_LOADING);
}

TEST_F(LocalFile, AnsweringNoStopsTheRead) {
    // Five full blocks, so the refusal comes after two of them are read, with chunks to free and
    // the file still open.
    Put("BIG.HTM", Bytes(5 * 2047));
    g_asked = 0;
    g_ProgressCallback = StopAtSecond;
    EXPECT_EQ(BrReadLocalFile("C:\\BIG.HTM", "file:///C:/BIG.HTM"), nullptr);
    EXPECT_EQ(g_asked, 2);
    EXPECT_EQ(g_LoadStatus, LS_CANCELLED);
    // The file was closed: it can be removed and made anew.
    EXPECT_EQ(VuDeleteFile("C:\\BIG.HTM"), 0u);
}

}  // namespace
