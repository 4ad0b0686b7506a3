// The clipboard file, byte for byte, on a test PC's drive C; its writer
// stopped at every step of a save.
#include "vu_clipboard.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <malloc.h>
#include <setjmp.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#define VU_TEST_ASAN 1
#endif

#include <set>
#include <string>

#include <pc/pctest.h>

#include "vu_anchor.h"
#include "vu_dos.h"
#include "vu_test_machine.h"

namespace {
// Bytes the heap has handed out and not got back (the sanitizer's heap
// when it replaces the C library's).
size_t HeapInUse() {
#ifdef VU_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}
}  // namespace

namespace {

const std::string kNone = "<none>";

struct Clipboard : ::testing::Test, VuTestMachine {
    AnchorBlock anchor{};
    void SetUp() override { BootMachine(); }
    void TearDown() override {
        VuCloseClipboard(&anchor);
        g_vuClipboardSaveStep = nullptr;
        ShutdownMachine();
    }
    static std::string Get(const std::string& rel) {
        FILE* f = fopen(C(rel).c_str(), "rb");
        if (!f) return kNone;
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        fclose(f);
        return s;
    }
    // The clipboard's files in a directory of drive C.
    static std::set<std::string> Files(const std::string& dir = "") {
        std::set<std::string> names;
        DIR* d = opendir(C(dir).c_str());
        while (struct dirent* e = d ? readdir(d) : nullptr)
            if (strncmp(e->d_name, "MVU.", 4) == 0) names.insert(e->d_name);
        if (d) closedir(d);
        return names;
    }
    // What a paste finds now, and the clipboard closed again.
    std::string Paste() {
        EXPECT_EQ(VuOpenClipboard(&anchor), 1);
        const char* text = VuQueryClipboardData(&anchor, VU_CF_TEXT);
        std::string got = text ? std::string(text) : kNone;
        EXPECT_EQ(VuCloseClipboard(&anchor), 1);
        return got;
    }
    int Copy(const std::string& text) {
        EXPECT_EQ(VuOpenClipboard(&anchor), 1);
        int r = VuSetClipboardData(&anchor, text.c_str(), VU_CF_TEXT, VU_CFI_POINTER);
        VuCloseClipboard(&anchor);
        return r;
    }
};

std::string ShiftJis(const std::string& utf8) {
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    EXPECT_NE(cd, (iconv_t)-1);
    std::string out(utf8.size() * 2 + 8, '\0');
    char* ip = const_cast<char*>(utf8.data());
    size_t il = utf8.size();
    char* op = out.data();
    size_t ol = out.size();
    EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), (size_t)-1);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

}  // namespace

TEST_F(Clipboard, TextAndItsZeroByteInTheFile) {
    EXPECT_EQ(Copy("Hello, world"), 1);
    EXPECT_EQ(Get("MVU.CLP"), std::string("Hello, world\0", 13));
    EXPECT_EQ(Paste(), "Hello, world");
    EXPECT_EQ(Files(), (std::set<std::string>{"MVU.CLP"}));
    // A file made by another program reads as it stands.
    Put("MVU.CLP", std::string("line 1\r\nline 2\0", 15));
    EXPECT_EQ(Paste(), "line 1\r\nline 2");
    Put("MVU.CLP", "no zero at the end");
    EXPECT_EQ(Paste(), "no zero at the end");
}

TEST_F(Clipboard, EmptyClipboardIsOneZeroByte) {
    ASSERT_EQ(Copy("old"), 1);
    EXPECT_EQ(VuEmptyClipboard(&anchor), 1);
    EXPECT_EQ(Get("MVU.CLP"), std::string("\0", 1));
    EXPECT_EQ(Paste(), "");  // an empty text, not none
    Put("MVU.CLP", "");
    EXPECT_EQ(Paste(), "");
}

TEST_F(Clipboard, DoubleByteTextByteForByte) {
    // 表 has the second byte 5Ch and ソ 7Eh: nothing may read them as
    // separators or markers.
    std::string text = ShiftJis("表示~ソフト abc 漢字");
    ASSERT_NE(text.find('\x5C'), std::string::npos);
    EXPECT_EQ(Copy(text), 1);
    EXPECT_EQ(Get("MVU.CLP"), text + std::string(1, '\0'));
    EXPECT_EQ(Paste(), text);
}

TEST_F(Clipboard, RefusedFormatsAndFlagsLeaveTheFile) {
    ASSERT_EQ(Copy("kept"), 1);
    struct Case {
        uint32_t format, flags;
    };
    for (Case c : {Case{2, 0x400}, Case{0, 0x400}, Case{1, 0}, Case{1, 0x401}, Case{1, 0x100}}) {
        EXPECT_EQ(VuSetClipboardData(&anchor, "new", c.format, c.flags), 0) << c.format;
        EXPECT_EQ(Get("MVU.CLP"), std::string("kept\0", 5));
        EXPECT_EQ(Files(), (std::set<std::string>{"MVU.CLP"}));
    }
    EXPECT_EQ(VuSetClipboardData(&anchor, nullptr, 1, 0x400), 0);
    EXPECT_EQ(Get("MVU.CLP"), std::string("kept\0", 5));
    EXPECT_EQ(VuQueryClipboardData(&anchor, 2), nullptr);
    EXPECT_EQ(VuOpenClipboard(&anchor), 1);  // nothing held after a refused query
    // Refused without a file: none is made.
    unlink(C("MVU.CLP").c_str());
    EXPECT_EQ(VuSetClipboardData(&anchor, "new", 2, 0x400), 0);
    EXPECT_TRUE(Files().empty());
}

TEST_F(Clipboard, NoFileNoText) {
    EXPECT_EQ(Paste(), kNone);
    mkdir(C("MVU.CLP").c_str(), 0755);  // a directory of that name is no clipboard
    EXPECT_EQ(Paste(), kNone);
}

TEST_F(Clipboard, FileOfTheCurrentDirectory) {
    mkdir(C("SUB").c_str(), 0755);
    ASSERT_EQ(Copy("in the root"), 1);
    ASSERT_EQ(VuSetCurrentDir("SUB"), 0u);
    EXPECT_EQ(Paste(), kNone);
    ASSERT_EQ(Copy("in SUB"), 1);
    EXPECT_EQ(Get("SUB/MVU.CLP"), std::string("in SUB\0", 7));
    EXPECT_EQ(Files("SUB"), (std::set<std::string>{"MVU.CLP"}));
    ASSERT_EQ(VuSetCurrentDir("\\"), 0u);
    EXPECT_EQ(Paste(), "in the root");
    EXPECT_EQ(Get("MVU.CLP"), std::string("in the root\0", 12));
}

TEST_F(Clipboard, HeldTextsLiveUntilTheClose) {
    const std::string a(40000, 'a'), b(30000, 'b');
    ASSERT_EQ(Copy(a), 1);
    EXPECT_EQ(VuOpenClipboard(&anchor), 1);
    EXPECT_EQ(VuCloseClipboard(&anchor), 1);  // a close with nothing held
    // Warm up, then count the heap around two queries before one close.
    EXPECT_NE(VuQueryClipboardData(&anchor, VU_CF_TEXT), nullptr);
    VuCloseClipboard(&anchor);
    size_t before = HeapInUse();
    const char* first = VuQueryClipboardData(&anchor, VU_CF_TEXT);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VuOpenClipboard(&anchor), 0);  // a text is held
    ASSERT_EQ(VuSetClipboardData(&anchor, b.c_str(), VU_CF_TEXT, VU_CFI_POINTER), 1);
    const char* second = VuQueryClipboardData(&anchor, VU_CF_TEXT);
    ASSERT_NE(second, nullptr);
    // The first text is still whole for a caller that had it.
    EXPECT_TRUE(a == first);
    EXPECT_TRUE(b == second);
    EXPECT_GE(HeapInUse(), before + a.size() + b.size());
    EXPECT_EQ(VuCloseClipboard(&anchor), 1);
    // Both freed: what is left over is the PC's own bookkeeping of the copy
    // in between, far less than either text.
    EXPECT_LT(HeapInUse(), before + 1024);
    EXPECT_EQ(VuOpenClipboard(&anchor), 1);
}

namespace {
jmp_buf g_killed;
int g_killAt = -1;
void KillAt(int step) {
    if (step == g_killAt) longjmp(g_killed, 1);
}
// A copy whose writer is stopped before step; false when it ran through.
bool CopyStoppedAt(int step, const char* text) {
    g_killAt = step;
    g_vuClipboardSaveStep = KillAt;
    bool stopped = setjmp(g_killed) != 0;
    if (!stopped) VuSetClipboardData(nullptr, text, VU_CF_TEXT, VU_CFI_POINTER);
    g_vuClipboardSaveStep = nullptr;
    return stopped;
}
}  // namespace

// The writer is stopped before each step of the save, with and without an
// old clipboard: the next paste finds the old text (or none) until the old
// file has been moved aside, the new text from then on, and nothing is left
// beside the file; a later copy works.
TEST_F(Clipboard, CopyStoppedAtEveryStep) {
    const std::string kOld = "the old text", kNew = ShiftJis("新しいテキスト") + " new";
    for (int hadOld = 0; hadOld < 2; hadOld++)
        for (int step = 0; step <= 6; step++) {
            SCOPED_TRACE(testing::Message() << "old file " << hadOld << ", step " << step);
            for (const char* n : {"MVU.CLP", "MVU.CL$", "MVU.CL~"}) unlink(C(n).c_str());
            if (hadOld) Put("MVU.CLP", kOld + std::string(1, '\0'));
            EXPECT_TRUE(CopyStoppedAt(step, kNew.c_str()));
            std::string before = hadOld ? kOld : kNone;
            EXPECT_EQ(Paste(), step >= (hadOld ? 5 : 6) ? kNew : before);
            std::set<std::string> left = Files();
            left.erase("MVU.CLP");
            EXPECT_TRUE(left.empty());
            ASSERT_EQ(Copy("later"), 1);
            EXPECT_EQ(Get("MVU.CLP"), std::string("later\0", 6));
            EXPECT_EQ(Files(), (std::set<std::string>{"MVU.CLP"}));
        }
}

// A copy stopped after the old file was moved aside, then another copy
// before any paste: the second copy finishes the first before it writes, so
// the text the first one left is never thrown away half done.
TEST_F(Clipboard, CopyAfterAStoppedCopyNeedsNoPasteBetween) {
    for (int step = 3; step <= 6; step++) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        for (const char* n : {"MVU.CLP", "MVU.CL$", "MVU.CL~"}) unlink(C(n).c_str());
        Put("MVU.CLP", std::string("old\0", 4));
        EXPECT_TRUE(CopyStoppedAt(step, "first"));
        EXPECT_TRUE(CopyStoppedAt(2, "second"));  // with its text half out
        EXPECT_EQ(Paste(), step >= 5 ? "first" : "old");
    }
}

TEST_F(Clipboard, FailedCopyKeepsTheOldText) {
    ASSERT_EQ(Copy("precious"), 1);
    // The new text cannot be written: a directory stands where it would go.
    mkdir(C("MVU.CL$").c_str(), 0755);
    EXPECT_EQ(Copy("lost?"), 0);
    EXPECT_EQ(Get("MVU.CLP"), std::string("precious\0", 9));
    rmdir(C("MVU.CL$").c_str());
    EXPECT_EQ(Paste(), "precious");
    // The old file cannot be moved aside: a directory holds the name.
    mkdir(C("MVU.CL~").c_str(), 0755);
    EXPECT_EQ(Copy("lost?"), 0);
    rmdir(C("MVU.CL~").c_str());
    EXPECT_EQ(Paste(), "precious");
    EXPECT_EQ(Files(), (std::set<std::string>{"MVU.CLP"}));
}
