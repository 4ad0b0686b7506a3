// The output sink: print files (device names, replacing, long names) and the
// printer port through the printer extender's interrupt 15h function 500Bh,
// served here by a test-side handler that behaves as the extender does, over
// a port that fails a given number of times. Also the job's failure paths.
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <stdio.h>
#include <string.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "gfx_colour.h"
#include "gfx_region.h"
#include "prn_fixture.h"
#include "test_display.h"
#include "vu_codepage.h"
#include "vu_dos.h"

namespace {

std::vector<uint8_t> ReadHost(const std::string& path) {
    std::vector<uint8_t> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return v;
    int c;
    while ((c = fgetc(f)) != EOF) v.push_back((uint8_t)c);
    fclose(f);
    return v;
}

bool HostExists(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

void WriteHost(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string ReadHostText(const std::string& path) {
    const std::vector<uint8_t> v = ReadHost(path);
    return std::string(v.begin(), v.end());
}

// The names in a host folder, sorted.
std::vector<std::string> HostList(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// ---- The port and the extender

struct Port {
    int fails = 0;                // byte sends that fail from now on
    std::vector<uint8_t> status;  // status answers to give, then 90h
    std::vector<uint8_t> printed;
    std::vector<uint32_t> calls;  // CX of every 500Bh call
    int wrong_calls = 0;          // 500Bh calls with BX other than 1
} g_port;

void Int17(PcRegs* r, void*) {
    if (r->ah == 0) {
        if (g_port.fails > 0) {
            g_port.fails--;
            r->ah = 0x09;
        } else {
            g_port.printed.push_back(r->al);
            r->ah = 0x90;
        }
    } else if (r->ah == 2) {
        if (!g_port.status.empty()) {
            r->ah = g_port.status.front();
            g_port.status.erase(g_port.status.begin());
        } else {
            r->ah = 0x90;
        }
    }
}

// Waits until the DOS clock's hundredths have changed 181 times.
void WaitTenSeconds(void) {
    PcRegs t = {};
    t.ah = 0x2C;
    PcInt86Real(0x21, &t);
    uint8_t last = t.dl;
    for (int changes = 0; changes < 181;) {
        PcRegs n = {};
        n.ah = 0x2C;
        PcInt86Real(0x21, &n);
        if (n.dl != last) {
            last = n.dl;
            changes++;
        }
    }
}

// Function 500Bh: the bytes one at a time through int 17h; a byte whose
// status shows time-out, I/O error or no paper is sent again after a wait,
// at most three times; then the call stops and says how many are left.
void Int15(PcRegs* r, void*) {
    if (r->ax != 0x500B) return;
    if (r->bx != 1) {
        g_port.wrong_calls++;
        return;
    }
    g_port.calls.push_back(r->cx);
    uint32_t base = PcSegOff(r->di, r->si);
    uint32_t n = r->cx, sent = 0;
    for (; sent < n; sent++) {
        uint8_t b = PcPeek8(base + sent);
        bool ok = false;
        for (int attempt = 0; attempt < 4 && !ok; attempt++) {
            if (attempt) WaitTenSeconds();
            PcRegs p = {};
            p.ah = 0;
            p.al = b;
            p.dx = r->dx;
            PcInt86Real(0x17, &p);
            ok = !(p.ah & 0x29);
        }
        if (!ok) break;
    }
    r->cx = (uint16_t)(n - sent);
    r->ah = 0;
    r->eflags &= ~PC_FLAG_CF;
}

void HookVector(int n, uint32_t linear) {
    PcRegs r = {};
    r.ax = 0x0201;
    r.bl = (uint8_t)n;
    r.cx = (uint16_t)(linear >> 4);
    r.dx = (uint16_t)(linear & 15);
    PcInt86(0x31, &r);
}

// ---- The user

struct User {
    std::vector<std::string> names;  // answers of the file dialog, in turn
    std::vector<int32_t> answers;    // of the message boxes, in turn (then Cancel)
    std::vector<std::string> texts;  // every message shown
    std::vector<uint32_t> ids;
} g_user;

int Dialog(const char*, const char*, char* buf, uint32_t size) {
    if (g_user.names.empty()) return 0;
    snprintf(buf, size, "%s", g_user.names.front().c_str());
    g_user.names.erase(g_user.names.begin());
    return 1;
}

int32_t Box(uint32_t id, const char* text, uint32_t) {
    g_user.ids.push_back(id);
    g_user.texts.push_back(text);
    if (g_user.answers.empty()) return 2;
    int32_t a = g_user.answers.front();
    g_user.answers.erase(g_user.answers.begin());
    return a;
}

struct SinkTest : ::testing::Test {
    PcTestMachine* pc = nullptr;
    void SetUp() override {
        TestDisplayInstall(64, 48, 8);
        pc = new PcTestMachine();
        ASSERT_TRUE(pc->ok);
        PrnTestProfile(PrnTestProfileText(9, 180, 0, 0, 64));
        g_port = Port{};
        g_user = User{};
        g_prn_ui.file_dialog = Dialog;
        g_prn_ui.message_box = Box;
    }
    void TearDown() override {
        PrnFreePortBuffer();
        delete pc;
        PrnResetUi();
        PrnFreePrinterTable();
        PrnTestProfileFree();
        GfxResetLinks();
        TestDisplayRemove();
    }
    std::string Host(const char* name) { return std::string(PcTestDrivePath(2)) + "/" + name; }
    void InstallExtender(void) {
        PcRegs r = {};
        r.ax = 0x0100;
        r.bx = 1;
        PcInt86(0x31, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        uint32_t at = (uint32_t)r.ax * 16;
        PcPoke8(at, 0xCF);
        PcPoke8(at + 4, 0xCF);
        ASSERT_TRUE(PcSetTrap(at, Int15, nullptr));
        ASSERT_TRUE(PcSetTrap(at + 4, Int17, nullptr));
        HookVector(0x15, at);
        HookVector(0x17, at + 4);
    }
};

std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(i * 7 + i / 251);
    return v;
}

TEST_F(SinkTest, DeviceNamesAreRecognisedWithExtensionsAndPaths) {
    for (const char* n :
         {"LPT1", "lpt1", "C:\\DIR\\LPT1.PRN", "con.txt", "PRN", "NUL", "COM4.X", "aux", "LPT3",
          "CLOCK$", "D:LPT2", "COM5", "C:/DIR/LPT1", "LPT1:", "C:\\DIR\\com1:"})
        EXPECT_EQ(PrnIsDeviceName(n), 1) << n;
    for (const char* n : {"PAGE.PRN", "LPT", "LPT1X.PRN", "PRNX", "C:\\LPT1\\PAGE.PRN", "COM10"})
        EXPECT_EQ(PrnIsDeviceName(n), 0) << n;
    // A double-byte character whose second byte is a backslash does not
    // split the name on code page 932.
    PrnTestProfile("[VU_ControlPanel]\r\nCodePage=932\r\n");
    EXPECT_EQ(PrnIsDeviceName("C:\\A\x83\x5cPRN"), 0);
    PrnTestProfile("[VU_ControlPanel]\r\nCodePage=850\r\n");
    EXPECT_EQ(PrnIsDeviceName("C:\\A\x83\x5cPRN"), 1);
}

TEST_F(SinkTest, PrintFileIsWrittenWhole) {
    PrintJob job = {};
    job.settings.port = 0;
    g_user.names = {"C:\\BIG.PRN"};
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    EXPECT_STREQ(job.output_file, "C:\\BIG.PRN");
    std::vector<uint8_t> data = Pattern(70000);
    // In writes of all sizes, crossing the 32 KB blocks.
    size_t at = 0;
    for (size_t step = 1; at < data.size(); step = step * 3 + 1) {
        size_t n = std::min(step, data.size() - at);
        ASSERT_EQ(PrnWriteOutput(&job, data.data() + at, (uint32_t)n), 0);
        at += n;
    }
    PrnCloseOutput(&job);
    EXPECT_EQ(ReadHost(Host("BIG.PRN")), data);
}

int g_kill_at = -1;
void KillAt(int step) {
    if (step == g_kill_at) _exit(0);
}

// A writer killed at every step of writing a print file: afterwards the old
// or the new print file opens (once the next print to it has put right what
// was left), never nothing and never a part.
TEST_F(SinkTest, PrintFileSurvivesAWriterKilledAtEveryStep) {
    const std::vector<uint8_t> old_data(100, 'o'), new_data = Pattern(70000);
    for (bool had_old : {false, true})
        for (int step = 0; step <= 7; step++) {
            SCOPED_TRACE(std::string(had_old ? "old file, " : "no file, ") + "step " +
                         std::to_string(step));
            for (const char* n : {"OUT.PRN", "OUT.$PT", "OUT.$PB", "OUT.$PR"})
                remove(Host(n).c_str());
            if (had_old) {
                FILE* f = fopen(Host("OUT.PRN").c_str(), "wb");
                fwrite(old_data.data(), 1, old_data.size(), f);
                fclose(f);
            }
            fflush(nullptr);
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                g_kill_at = step;
                g_prn_file_save_step = KillAt;
                PrintJob job = {};
                g_user.names = {"C:\\OUT.PRN"};
                g_user.answers = {1};  // replace the old file
                if (PrnOpenOutput(&job)) _exit(2);
                if (PrnWriteOutput(&job, new_data.data(), (uint32_t)new_data.size())) _exit(3);
                PrnCloseOutput(&job);
                _exit(1);  // ran through
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer was not stopped";
            PrnRecoverPrintFile("C:\\OUT.PRN");
            bool is_new = step >= (had_old ? 5 : 6);
            if (is_new)
                EXPECT_EQ(ReadHost(Host("OUT.PRN")), new_data);
            else if (had_old)
                EXPECT_EQ(ReadHost(Host("OUT.PRN")), old_data);
            else
                EXPECT_FALSE(HostExists(Host("OUT.PRN")));
            EXPECT_FALSE(HostExists(Host("OUT.$PT")));
            EXPECT_FALSE(HostExists(Host("OUT.$PB")));
            EXPECT_FALSE(HostExists(Host("OUT.$PR")));
        }
    // Unhindered, the print replaces the old file and leaves nothing beside.
    PrintJob job = {};
    g_user.names = {"C:\\OUT.PRN"};
    g_user.answers = {1};
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    ASSERT_EQ(PrnWriteOutput(&job, new_data.data(), 10), 0);
    PrnCloseOutput(&job);
    EXPECT_EQ(ReadHost(Host("OUT.PRN")),
              std::vector<uint8_t>(new_data.begin(), new_data.begin() + 10));
    EXPECT_FALSE(HostExists(Host("OUT.$PT")));
    EXPECT_FALSE(HostExists(Host("OUT.$PB")));
}

// A cancelled print leaves the old print file of that name as it was.
TEST_F(SinkTest, CancelledPrintKeepsTheOldFile) {
    FILE* f = fopen(Host("KEEP.PRN").c_str(), "wb");
    fputs("old", f);
    fclose(f);
    PrintJob job = {};
    g_user.names = {"C:\\KEEP.PRN"};
    g_user.answers = {1};
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    ASSERT_EQ(PrnWriteOutput(&job, "new", 3), 0);
    job.flags |= PJF_CANCELLED;
    PrnCloseOutput(&job);
    EXPECT_EQ(ReadHost(Host("KEEP.PRN")), std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_FALSE(HostExists(Host("KEEP.$PT")));
}

// The side files of a print are never a file of the user's: not the name
// chosen (one with the sink's own extension), nor files that lie beside it.
// Each is asked about before it is replaced, and kept when the user says no.
TEST_F(SinkTest, PrintFileSideNamesNeverTouchTheUsersFiles) {
    struct File {
        const char* name;
        const char* text;
    };
    struct Case {
        const char* chosen;
        std::vector<File> before;
        int32_t replace;  // the answer to the replace question, 0: not asked
        std::vector<File> after;
    } cases[] = {
        {"C:\\MINE.$PT", {{"MINE.$PT", "mine"}}, 2, {{"MINE.$PT", "mine"}}},
        {"C:\\MINE.$PT", {{"MINE.$PT", "mine"}}, 1, {{"MINE.$PT", "new"}}},
        {"C:\\MINE.$PB", {}, 0, {{"MINE.$PB", "new"}}},
        {"C:\\REPORT.PRN",
         {{"REPORT.$PB", "theirs"}, {"REPORT.$PT", "also"}, {"REPORT.$PR", "note"}},
         0,
         {{"REPORT.PRN", "new"},
          {"REPORT.$PB", "theirs"},
          {"REPORT.$PT", "also"},
          {"REPORT.$PR", "note"}}},
        {"C:\\REPORT.PRN",
         {{"REPORT.PRN", "old"}, {"REPORT.$PB", "theirs"}, {"REPORT.$PT", "also"}},
         1,
         {{"REPORT.PRN", "new"}, {"REPORT.$PB", "theirs"}, {"REPORT.$PT", "also"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen) + " answer " + std::to_string(c.replace));
        // Nothing else in the folder but the case's files.
        for (const char* ext : {"PRN", "$PT", "$PB", "$PR", "$T1", "$B1", "$R1"})
            for (const char* base : {"MINE.", "REPORT."})
                remove(Host((std::string(base) + ext).c_str()).c_str());
        for (const File& f : c.before) {
            FILE* o = fopen(Host(f.name).c_str(), "wb");
            fputs(f.text, o);
            fclose(o);
        }
        g_user = User{};
        g_user.names = {c.chosen};
        if (c.replace) g_user.answers = {c.replace};
        PrintJob job = {};
        const int32_t rc = PrnOpenOutput(&job);
        EXPECT_EQ(g_user.ids, c.replace ? std::vector<uint32_t>{5713u} : std::vector<uint32_t>{});
        if (c.replace == 2) {
            EXPECT_EQ(rc, -1);  // asked again, the dialog cancelled
        } else {
            ASSERT_EQ(rc, 0);
            ASSERT_EQ(PrnWriteOutput(&job, "new", 3), 0);
            PrnCloseOutput(&job);
            EXPECT_EQ(job.flags & PJF_OUTPUT_FAILED, 0u);
        }
        // The folder holds exactly the expected files.
        for (const char* ext : {"PRN", "$PT", "$PB", "$PR", "$T1", "$B1", "$R1"})
            for (const char* base : {"MINE.", "REPORT."}) {
                const std::string n = std::string(base) + ext;
                const char* want = nullptr;
                for (const File& f : c.after)
                    if (n == f.name) want = f.text;
                if (want) {
                    const std::vector<uint8_t> got = ReadHost(Host(n.c_str()));
                    EXPECT_EQ(std::string(got.begin(), got.end()), want) << n;
                } else {
                    EXPECT_FALSE(HostExists(Host(n.c_str()))) << n;
                }
            }
    }
}

// Shift-JIS names: a character whose second byte is 5Ch is no folder
// separator, so the side files of a print lie beside the chosen file and
// carry its base name.
TEST_F(SinkTest, DoubleByteNamesKeepTheirSideFilesBesideThem) {
    struct ShiftJis {
        ShiftJis() { VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr); }
        ~ShiftJis() { VuSetDbcsTables(nullptr, nullptr, nullptr); }
    } sjis;
    struct Case {
        const char* chosen;
        const char* folder;  // host folder of the file
        std::vector<std::string> printing, after;
    } cases[] = {
        // Extension of one double-byte character (95h 5Ch).
        {"C:\\ONE\\A.\x95\x5c", "ONE", {"A.$PR", "A.$PT"}, {"A.\x95\x5c"}},
        // A folder of such a character.
        {"C:\\\x95\x5c\\X.PRN", "\x95\x5c", {"X.$PR", "X.$PT"}, {"X.PRN"}},
        // Both, the character last in the extension (83h 5Ch).
        {"C:\\\x83\x5c\\B.X\x83\x5c", "\x83\x5c", {"B.$PR", "B.$PT"}, {"B.X\x83\x5c"}},
    };
    for (const Case& c : cases) ASSERT_EQ(mkdir(Host(c.folder).c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string dir = Host(c.folder);
        g_user = User{};
        g_user.names = {c.chosen};
        PrintJob job = {};
        ASSERT_EQ(PrnOpenOutput(&job), 0);
        EXPECT_TRUE(g_user.ids.empty());
        EXPECT_EQ(HostList(dir), c.printing);
        ASSERT_EQ(PrnWriteOutput(&job, "new", 3), 0);
        PrnCloseOutput(&job);
        EXPECT_EQ(job.flags & PJF_OUTPUT_FAILED, 0u);
        EXPECT_EQ(HostList(dir), c.after);
        EXPECT_EQ(ReadHostText(dir + "/" + c.after[0]), "new");
        // Nothing was written outside the file's folder.
        EXPECT_EQ(HostList(Host("")), (std::vector<std::string>{"ONE", "\x83\x5c", "\x95\x5c"}));
    }
}

// A print cut off between moving the old file aside and renaming the new
// one leaves its side files and the note naming them. Printing to one of
// those side files afterwards puts that print right first, so the file the
// user prints to never becomes the old print's side file: a later print to
// the old name neither moves nor deletes it.
TEST_F(SinkTest, InterruptedPrintsSideFilesNeverBecomeTheUsersFiles) {
    const std::vector<uint8_t> cut = Pattern(5000);
    for (const char* side : {"REPORT.$PT", "REPORT.$PB", "REPORT.$PR"}) {
        SCOPED_TRACE(side);
        for (const std::string& n : HostList(Host(""))) remove(Host(n.c_str()).c_str());
        WriteHost(Host("REPORT.PRN"), "old");
        fflush(nullptr);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_kill_at = 5;
            g_prn_file_save_step = KillAt;
            PrintJob job = {};
            g_user.names = {"C:\\REPORT.PRN"};
            g_user.answers = {1};
            if (PrnOpenOutput(&job)) _exit(2);
            if (PrnWriteOutput(&job, cut.data(), (uint32_t)cut.size())) _exit(3);
            PrnCloseOutput(&job);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        ASSERT_EQ(HostList(Host("")),
                  (std::vector<std::string>{"REPORT.$PB", "REPORT.$PR", "REPORT.$PT"}));
        ASSERT_EQ(ReadHostText(Host("REPORT.$PB")), "old");
        ASSERT_TRUE(ReadHost(Host("REPORT.$PT")) == cut);

        // The user prints to the side file (and says yes if asked to replace).
        const std::string chosen = std::string("C:\\") + side;
        {
            g_user = User{};
            g_user.names = {chosen};
            g_user.answers = {1};
            PrintJob job = {};
            ASSERT_EQ(PrnOpenOutput(&job), 0);
            ASSERT_EQ(PrnWriteOutput(&job, "mine", 4), 0);
            PrnCloseOutput(&job);
            ASSERT_EQ(job.flags & PJF_OUTPUT_FAILED, 0u);
        }
        // The cut print has settled: its new file under its name.
        EXPECT_EQ(HostList(Host("")), (std::vector<std::string>{side, "REPORT.PRN"}));
        EXPECT_TRUE(ReadHost(Host("REPORT.PRN")) == cut);

        // A print to the old name again: the user's file stays as it is.
        g_user = User{};
        g_user.names = {"C:\\REPORT.PRN"};
        g_user.answers = {1};
        PrintJob job = {};
        ASSERT_EQ(PrnOpenOutput(&job), 0);
        ASSERT_EQ(PrnWriteOutput(&job, "third", 5), 0);
        PrnCloseOutput(&job);
        EXPECT_EQ(job.flags & PJF_OUTPUT_FAILED, 0u);
        EXPECT_EQ(HostList(Host("")), (std::vector<std::string>{side, "REPORT.PRN"}));
        EXPECT_EQ(ReadHostText(Host("REPORT.PRN")), "third");
        EXPECT_EQ(ReadHostText(Host(side)), "mine");
    }
}

TEST_F(SinkTest, DeviceNamesExistingFilesAndLongNamesGoBackToTheDialog) {
    PrintJob job = {};
    uint32_t f, action;
    ASSERT_EQ(VuOpenFile("C:\\OLD.PRN", &f, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE, 0),
              0u);
    VuWriteFile(f, "old", 3, &action);
    VuCloseFile(f);
    std::string longname = "C:\\" + std::string(70, 'D') + "\\" + std::string(8, 'N') + ".PRN";
    g_user.names = {"lpt1", "C:\\OLD.PRN", longname, "C:\\NEW.PRN"};
    g_user.answers = {1, 2, 1};  // device box OK, "replace?" Cancel, long name OK
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    EXPECT_STREQ(job.output_file, "C:\\NEW.PRN");
    ASSERT_EQ(g_user.ids.size(), 3u);
    EXPECT_EQ(g_user.ids[0], 5715u);
    EXPECT_EQ(g_user.ids[1], 5713u);
    EXPECT_EQ(g_user.ids[2], 5702u);
    PrnCloseOutput(&job);
    EXPECT_EQ(ReadHost(Host("OLD.PRN")).size(), 3u);  // not replaced
    // Replacing when the user says so.
    g_user = User{};
    g_user.names = {"C:\\OLD.PRN"};
    g_user.answers = {1};
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    PrnWriteOutput(&job, "new!", 4);
    PrnCloseOutput(&job);
    EXPECT_EQ(ReadHost(Host("OLD.PRN")).size(), 4u);
    // Cancelling the dialog cancels the output.
    g_user = User{};
    EXPECT_EQ(PrnOpenOutput(&job), -1);
}

TEST_F(SinkTest, PortSendsThirtyTwoKilobyteBlocks) {
    InstallExtender();
    ASSERT_EQ(PrnAllocPortBuffer(), 1);
    PrintJob job = {};
    job.settings.port = 1;
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    std::vector<uint8_t> data = Pattern(70000);
    ASSERT_EQ(PrnWriteOutput(&job, data.data(), 30000), 0);
    ASSERT_EQ(PrnWriteOutput(&job, data.data() + 30000, 40000), 0);
    PrnCloseOutput(&job);
    EXPECT_EQ(g_port.calls, (std::vector<uint32_t>{32768, 32768, 4464}));
    EXPECT_EQ(g_port.printed, data);
    EXPECT_TRUE(g_user.ids.empty());
    EXPECT_EQ(g_port.wrong_calls, 0);
}

TEST_F(SinkTest, PortThatFailsIsRetriedAtTheUsersWord) {
    InstallExtender();
    ASSERT_EQ(PrnAllocPortBuffer(), 1);
    std::vector<uint8_t> data = Pattern(1000);
    // Fewer failures than the extender's own retries: nobody is asked.
    PrintJob job = {};
    job.settings.port = 1;
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    g_port.fails = 3;
    PrnWriteOutput(&job, data.data(), 1000);
    PrnCloseOutput(&job);
    EXPECT_EQ(g_port.printed, data);
    EXPECT_TRUE(g_user.ids.empty());
    // Six failures: the extender gives up after four tries of the first
    // byte; the user retries twice (the status poll answers "not ready"
    // once), then everything goes out once.
    g_port = Port{};
    g_port.fails = 6;
    g_port.status = {0x90, 0x18};  // open: ready; the retry's poll: not ready once
    g_user.answers = {4, 4};
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    PrnWriteOutput(&job, data.data(), 1000);
    EXPECT_EQ(PrnCloseOutput(&job), 0);
    EXPECT_EQ(g_port.printed, data);
    EXPECT_EQ(job.flags & PJF_OUTPUT_FAILED, 0u);
    ASSERT_EQ(g_user.texts.size(), 2u);
    EXPECT_EQ(g_user.texts[0], "(01)");
    // Cancel: the output fails and every later write answers -1.
    g_port = Port{};
    g_port.fails = 1000;
    g_user = User{};
    ASSERT_EQ(PrnOpenOutput(&job), 0);
    std::vector<uint8_t> big = Pattern(40000);
    EXPECT_EQ(PrnWriteOutput(&job, big.data(), 40000), -1);
    EXPECT_TRUE(job.flags & PJF_OUTPUT_FAILED);
    EXPECT_EQ(PrnWriteOutput(&job, big.data(), 1), -1);
    size_t calls = g_port.calls.size();
    PrnCloseOutput(&job);
    EXPECT_EQ(g_port.calls.size(), calls);  // nothing more is sent
}

TEST_F(SinkTest, PrinterNotReadyAtOpenShowsItsStatus) {
    InstallExtender();
    ASSERT_EQ(PrnAllocPortBuffer(), 1);
    PrintJob job = {};
    job.settings.port = 1;
    g_port.status = {0x18, 0x88};
    g_user.answers = {4, 2};
    EXPECT_EQ(PrnOpenOutput(&job), -1);
    ASSERT_EQ(g_user.texts.size(), 2u);
    EXPECT_EQ(g_user.texts[0], "(18)");
    EXPECT_EQ(g_user.texts[1], "(88)");
    EXPECT_TRUE(g_port.calls.empty());
}

// Without a transfer buffer nothing is handed to the extender (no buffer
// at segment 0): the output fails at open.
TEST_F(SinkTest, NoTransferBufferFailsTheOutput) {
    InstallExtender();
    PrintJob job = {};
    job.settings.port = 1;
    EXPECT_EQ(PrnOpenOutput(&job), -1);
    EXPECT_EQ(PrnWriteOutput(&job, "x", 1), -1);
    EXPECT_EQ(PrnPortSend(1, 0, 5), 5u);
    EXPECT_TRUE(g_port.calls.empty());
}

// ---- The job's failure paths

TEST_F(SinkTest, FailedStartOfDocumentLeavesNoJournalAndNoJob) {
    PrnLoadPrinterTable(3);
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    uint32_t live = GfxLiveBlocks();
    // The file dialog is cancelled: the driver's begin job fails.
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_FALSE(dc->journal);
    EXPECT_FALSE(dc->print_job);
    EXPECT_EQ(GfxLiveBlocks(), live);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_NEW_PAGE, 0, nullptr, nullptr, nullptr), -1);
    OrderJournal* j = PrnCreateJournal(10, 10, 1, 1);
    EXPECT_EQ(PrnPrintPage(nullptr, j), 0);
    PrnFreeJournal(j);
    GfxCloseDeviceContext(dc);
}

int NoProgressWindow(PrintJob*) { return 0; }

// The output opened, then the progress window could not be made: the start
// fails and leaves no print file, no journal and no job.
TEST_F(SinkTest, StartFailingAfterTheFileOpenedLeavesNoFile) {
    PrnTestProfile(PrnTestProfileText(0, 150, 0, 0, 64));
    PrnLoadPrinterTable(3);
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    uint32_t live = GfxLiveBlocks();
    g_user.names = {"C:\\HALF.PRN"};
    g_prn_ui.open_progress = NoProgressWindow;
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_FALSE(HostExists(Host("HALF.PRN")));
    EXPECT_FALSE(dc->journal);
    EXPECT_FALSE(PrnOutputIsOpen());
    EXPECT_EQ(GfxLiveBlocks(), live);
    GfxCloseDeviceContext(dc);
}

std::vector<std::pair<int32_t, int32_t>> g_progress;
void Progress(PrintJob*, int32_t page, int32_t percent) { g_progress.push_back({page, percent}); }

// Progress: with printer fonts the bands report up to 50 and the text pass
// 50 to 100; without, the bands go up to 100.
TEST_F(SinkTest, ProgressOfBandsAndTextPass) {
    for (int fonts = 0; fonts < 2; fonts++) {
        std::string prof = PrnTestProfileText(1, 150, 1, 0, 256);
        if (fonts) prof.replace(prof.find("OutlineFont=0"), 13, "OutlineFont=1");
        PrnTestProfile(prof);
        PrnLoadPrinterTable(3);
        const void* open[1] = {"PLEX"};
        DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
        PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
        g_user.names = {"C:\\P.PRN"};
        g_user.answers = {1};
        g_progress.clear();
        g_prn_ui.progress = Progress;
        ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
        for (int i = 0; i < 45; i++) {
            Point a = {10 + i, 10}, b = {20 + i, 20};
            GfxMoveTo(ps, &a);
            GfxDrawBox(ps, BOX_FILL, &b, 0, 0);
        }
        ASSERT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 1);
        // 928 x 1320 in bands of 282 rows: 5 bands.
        std::vector<std::pair<int32_t, int32_t>> want;
        int32_t h = fonts ? 2 : 1;
        for (int i = 0; i < 5; i++) want.push_back({i ? -1 : 1, 100 * (i + 1) / 6 / h});
        want.push_back({-1, fonts ? 50 : 100});
        if (fonts) {
            // 90 orders: every 20th from the first.
            for (int i = 0; i < 90; i += 20) want.push_back({-1, 50 + 50 * (i + 1) / 90});
            want.push_back({-1, 100});
        }
        EXPECT_EQ(g_progress, want) << fonts;
        g_prn_ui.progress = nullptr;
        GfxDestroyPresSpace(ps);
        GfxCloseDeviceContext(dc);
    }
}

void CancelNow(PrintJob* job) { job->flags |= PJF_CANCELLED; }

TEST_F(SinkTest, CancelledPageDeletesThePrintFile) {
    PrnLoadPrinterTable(3);
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    g_user.names = {"C:\\GONE.PRN"};
    ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    // Written beside its name until complete.
    EXPECT_TRUE(HostExists(Host("GONE.$PT")));
    EXPECT_FALSE(HostExists(Host("GONE.PRN")));
    Point a = {10, 10}, b = {100, 100};
    GfxMoveTo(ps, &a);
    GfxDrawBox(ps, BOX_FILL, &b, 0, 0);
    g_prn_ui.pump = CancelNow;
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(HostExists(Host("GONE.PRN")));
    EXPECT_FALSE(HostExists(Host("GONE.$PT")));
    std::vector<uint8_t> none;
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
}

// An abandoned document (escape 8153) drops what it wrote: an old print
// file of the name stays as it was, and nothing is left beside it.
TEST_F(SinkTest, AbortedDocumentKeepsTheOldFile) {
    FILE* f = fopen(Host("ABORT.PRN").c_str(), "wb");
    fputs("old", f);
    fclose(f);
    PrnLoadPrinterTable(3);
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    g_user.names = {"C:\\ABORT.PRN"};
    g_user.answers = {1};
    ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(HostExists(Host("ABORT.$PT")));
    Point a = {10, 10}, b = {100, 100};
    GfxMoveTo(ps, &a);
    GfxDrawBox(ps, BOX_FILL, &b, 0, 0);
    GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(ReadHost(Host("ABORT.PRN")), std::vector<uint8_t>({'o', 'l', 'd'}));
    for (const char* n : {"ABORT.$PT", "ABORT.$PB", "ABORT.$PR"})
        EXPECT_FALSE(HostExists(Host(n))) << n;
    EXPECT_EQ(dc->print_job, nullptr);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
}

// A failing order anywhere on the page fails the band, not only the last:
// the page's clip region cannot be made when memory has run out, while the
// colour and mix after it need none.
TEST_F(SinkTest, ReplayReportsAFailureOfAnyOrder) {
    PrnLoadPrinterTable(3);
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    g_user.names = {"C:\\FAIL.PRN"};
    ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    const Rect r = {10, 10, 50, 40};
    const uint32_t region = GfxCreateRegion(ps, 1, &r);
    ASSERT_NE(region, 0u);
    uint32_t previous = 0;
    ASSERT_NE(GfxSetClipRegion(ps, region, &previous), 0u);
    ASSERT_EQ(GfxSetColor(ps, CLR_BLACK), 1);
    ASSERT_EQ(GfxSetMix(ps, MIX_OVERPAINT), 1);
    ASSERT_TRUE(dc->journal && dc->print_job);
    EXPECT_EQ(PrnReplayJournal(dc->print_job, dc->journal), 0);
    GfxFailAllocAfter(1);
    EXPECT_EQ(PrnReplayJournal(dc->print_job, dc->journal), -1);
    GfxFailAllocAfter(0);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr), 1);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
}

}  // namespace
