// Archive and export: the files they write byte for byte (the archive
// newest first with its separator lines, the export converted to
// Shift-JIS as nkf and iconv convert it), the file dialog answered by keys,
// writes that fail, and each save killed at every step.
#include <dirent.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "mail_dialog_fixture.h"
#include "pc/pctest_dos.h"
#include "test_files.h"
#include "vu_codepage.h"
#include "vu_filedlg.h"
#include "vu_profile.h"

const int g_StubDialUp = 0;

namespace {

const std::string kStars = std::string(74, '*') + "\r\n";

// A converter's output of text (a shell command reading its standard input).
std::string Convert(const std::string& command, const std::string& text) {
    char in[] = "/tmp/mailconv-XXXXXX";
    const int fd = mkstemp(in);
    if (fd < 0) return "";
    if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) {
        close(fd);
        return "";
    }
    close(fd);
    std::string out;
    FILE* p = popen((command + " < " + in).c_str(), "r");
    if (p) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        if (pclose(p) != 0) out = "(failed)";
    }
    unlink(in);
    return out;
}

// A message as the store keeps it: the marker line, then the header and
// the body.
std::string Stored(const std::string& marker, const std::string& date, const std::string& subject,
                   const std::string& body) {
    return marker + "From: a@a.test\r\nTo: user@nimbro.test\r\nSubject: " + subject +
           "\r\nDate: " + date + "\r\n\r\n" + body;
}

}  // namespace

struct Archive : MailDialogTest {
    static inline std::vector<std::vector<std::string>> lists;
    std::vector<std::string> before;  // drive C's own files

    void SetUp() override {
        MailDialogTest::SetUp();
        lists.clear();
        before = AllRootFiles();
    }
    static std::string Host(const std::string& name) {
        return std::string(PcTestDrivePath(2)) + "/" + name;
    }
    static std::vector<std::string> AllRootFiles() {
        std::vector<std::string> out;
        if (DIR* d = opendir(PcTestDrivePath(2))) {
            while (dirent* e = readdir(d))
                if (e->d_type == DT_REG) out.push_back(e->d_name);
            closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The files on drive C's root that the test made.
    std::vector<std::string> RootFiles() const {
        std::vector<std::string> out;
        for (const std::string& f : AllRootFiles())
            if (std::find(before.begin(), before.end(), f) == before.end()) out.push_back(f);
        return out;
    }
    int Clears() const {
        return (int)std::count(g_NavProgress.codes.begin(), g_NavProgress.codes.end(), PC_CLEAR);
    }
};

// Three messages written in an order other than their dates', one of them
// longer than a block of the copy with its marker line in the first.
struct ArchiveBox : Archive {
    std::string a, b, c;
    void SetUp() override {
        Archive::SetUp();
        if (HasFatalFailure()) return;
        std::string longBody;
        for (int i = 0; i < 200; i++)
            longBody += "line " + std::to_string(i) + " of the long one\r\n";
        a = Stored("X-Nimbro: unread mail\r\n", "Tue, 31 Dec 1996 10:00:00 +0000", "middle",
                   longBody);
        b = Stored("Nimbro: read mail    \r\n", "Wed, 01 Jan 1997 10:00:00 +0000", "newest",
                   "b\r\n");
        c = Stored("", "Mon, 30 Dec 1996 10:00:00 +0000", "oldest", "c\r\n.\r\nend");
        WriteSlot("mail", 0, a);
        WriteSlot("mail", 3, b);
        WriteSlot("mail", 7, c);
    }
    std::string Expected() const {
        const std::string aText = a.substr(a.find("\r\n") + 2);
        const std::string bText = b.substr(b.find("\r\n") + 2);
        return bText + kStars + aText + kStars + c + kStars;
    }
};

TEST_F(ArchiveBox, WritesTheBoxNewestFirstEachMessageFollowedByAsterisks) {
    On(MAIL_DLG_FILE, [](VuHandle) { g_NavProgress.codes.clear(); });
    ChooseFile("C:\\ARCH.TXT");
    EXPECT_EQ(PageOf("mail://archive/mail/"), "");
    EXPECT_TRUE(StepsDone());
    EXPECT_EQ(PcTestReadFile(Host("ARCH.TXT")), Expected());
    // The dialog's title and button are the archive's; the proposed name.
    ASSERT_FALSE(dialogTitles.empty());
    EXPECT_EQ(dialogTitles[0], Message(89));
    // The progress field is cleared before every fifth index position.
    EXPECT_EQ(Clears(), MailIndexSlots() / 5 + 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ArchiveBox, TheFileDialogProposesTheArchiveAndCancelWritesNothing) {
    On(MAIL_DLG_FILE, [](VuHandle d) {
        lists.push_back({brtest::ItemText(d, VU_FDID_NAME), brtest::ItemText(d, VU_FDID_OK)});
    });
    CancelFile();
    EXPECT_EQ(PageOf("mail://archive/mail/"), "");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0][0], "archive.txt");
    EXPECT_EQ(lists[0][1], Message(34));
    EXPECT_EQ(RootFiles(), std::vector<std::string>{});
}

TEST_F(ArchiveBox, AnArchiveReplacesTheOldFileWholeOrNotAtAll) {
    PcTestWriteFile(Host("ARCH.TXT"), "old archive");
    // Replacing asks first.
    ChooseFile("C:\\ARCH.TXT");
    answers = {kTabEnter};
    PageOf("mail://archive/mail/");
    EXPECT_EQ(boxes, std::vector<std::string>{Message(42)});
    EXPECT_EQ(PcTestReadFile(Host("ARCH.TXT")), Expected());
    // A full disk: the box, the old archive kept.
    PcTestWriteFile(Host("ARCH.TXT"), "old archive");
    boxes.clear();
    titles.clear();
    ChooseFile("C:\\ARCH.TXT");
    answers = {kTabEnter};
    {
        MailFullDisk full;
        PageOf("mail://archive/mail/");
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{Message(42), Message(48)}));
    EXPECT_EQ(titles.back(), Message(47));
    EXPECT_EQ(PcTestReadFile(Host("ARCH.TXT")), "old archive");
    EXPECT_EQ(RootFiles(), std::vector<std::string>{"ARCH.TXT"});
}

TEST_F(ArchiveBox, KilledAtEachStepTheArchiveIsOldOrNew) {
    int steps = 0;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 80);
        PcTestWriteFile(Host("ARCH.TXT"), "old archive");
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            // The kill armed while the dialog is up, before any write.
            static int s_step;
            s_step = step;
            On(MAIL_DLG_FILE, [](VuHandle) { PcTestKillAtDosStep(s_step); });
            ChooseFile("C:\\ARCH.TXT");
            answers = {kTabEnter};
            PageOf("mail://archive/mail/");
            _exit(boxes.size() == 1 ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        MailRecoverFile("C:\\ARCH.TXT");
        const std::string got = PcTestReadFile(Host("ARCH.TXT"));
        EXPECT_TRUE(got == "old archive" || got == Expected()) << "step " << step;
        EXPECT_EQ(RootFiles(), std::vector<std::string>{"ARCH.TXT"}) << "step " << step;
        if (rc == 0) {
            EXPECT_EQ(got, Expected());
            steps = step;
            break;
        }
    }
    EXPECT_GE(steps, 6);
}

// ---- export ----

struct Export : Archive {
    // A Japanese message in ISO-2022-JP as nkf makes it, and its stored file.
    std::string japanese, stored;
    void SetUp() override {
        Archive::SetUp();
        if (HasFatalFailure()) return;
        const std::string utf8 =
            "From: a@a.test\r\nSubject: test\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n"
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x9C\xAC\xE6\x96\x87\r\n"  // 日本語の本文
            "ASCII line\r\n"
            "\xEF\xBD\xB1\xE3\x82\xA2\xE2\x80\x95\r\n";  // ｱア―
        japanese = Convert("nkf -j -Lw", utf8);
        ASSERT_NE(japanese.find("\x1B$B"), std::string::npos);
        stored = "X-Nimbro: unread mail\r\n" + japanese;
        WriteSlot("mail", 5, stored);
    }
};

TEST_F(Export, AJapaneseMessageIsWrittenInShiftJisWithoutItsMarker) {
    UseCodePage(932);
    static std::string button;
    On(MAIL_DLG_FILE, [](VuHandle d) { button = brtest::ItemText(d, VU_FDID_OK); });
    ChooseFile("C:\\OUT.TXT");
    EXPECT_EQ(PageOf("mail://export/mail/0005"), "");
    EXPECT_TRUE(StepsDone());
    const std::string got = PcTestReadFile(Host("OUT.TXT"));
    // Two converters of their own agree with it.
    EXPECT_EQ(got, Convert("nkf -J -s -Lw", japanese));
    EXPECT_EQ(got, Convert("iconv -f ISO-2022-JP -t SHIFT_JIS", japanese));
    EXPECT_EQ(got.find("X-Nimbro"), std::string::npos);
    EXPECT_EQ(got.find('\x1B'), std::string::npos);
    ASSERT_FALSE(dialogTitles.empty());
    EXPECT_EQ(dialogTitles[0], Message(39));
    EXPECT_EQ(button, Message(38));
    const auto& codes = g_NavProgress.codes;
    EXPECT_NE(std::find(codes.begin(), codes.end(), PC_CLEAR), codes.end());
    EXPECT_EQ(codes.back(), PC_FILE_SAVED);
}

TEST_F(Export, WithoutCodePage932TheMessageIsWrittenAsStored) {
    UseCodePage(850);
    ChooseFile("C:\\OUT.TXT");
    PageOf("mail://export/mail/0005");
    EXPECT_EQ(PcTestReadFile(Host("OUT.TXT")), japanese);
    // "Nimbro: " is a marker too; a first line that is none stays.
    WriteSlot("mail", 6, "Nimbro: read mail\r\nSubject: x\r\n\r\nbody");
    ChooseFile("C:\\OUT2.TXT");
    PageOf("mail://export/mail/0006");
    EXPECT_EQ(PcTestReadFile(Host("OUT2.TXT")), "Subject: x\r\n\r\nbody");
    WriteSlot("mail", 6, "Subject: x\r\n\r\nbody");
    ChooseFile("C:\\OUT3.TXT");
    PageOf("mail://export/mail/0006");
    EXPECT_EQ(PcTestReadFile(Host("OUT3.TXT")), "Subject: x\r\n\r\nbody");
}

TEST_F(Export, AMissingMessageOrACancelledDialogWritesNothingAndAFullDiskKeepsTheOldFile) {
    CancelFile();
    PageOf("mail://export/mail/0005");
    ChooseFile("C:\\OUT.TXT");
    PageOf("mail://export/mail/0042");
    EXPECT_EQ(RootFiles(), std::vector<std::string>{});
    EXPECT_TRUE(boxes.empty());
    PcTestWriteFile(Host("OUT.TXT"), "old export");
    ChooseFile("C:\\OUT.TXT");
    answers = {kTabEnter};  // replace it
    {
        MailFullDisk full;
        PageOf("mail://export/mail/0005");
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{Message(42), Message(48)}));
    EXPECT_EQ(titles.back(), Message(47));
    EXPECT_EQ(PcTestReadFile(Host("OUT.TXT")), "old export");
    EXPECT_EQ(RootFiles(), std::vector<std::string>{"OUT.TXT"});
    EXPECT_NE(g_NavProgress.codes.back(), PC_FILE_SAVED);
}

TEST_F(Export, KilledAtEachStepTheExportIsOldOrNew) {
    UseCodePage(850);  // the new content is the message as stored
    int steps = 0;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 60);
        PcTestWriteFile(Host("OUT.TXT"), "old export");
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            static int s_step;
            s_step = step;
            On(MAIL_DLG_FILE, [](VuHandle) { PcTestKillAtDosStep(s_step); });
            ChooseFile("C:\\OUT.TXT");
            answers = {kTabEnter};
            PageOf("mail://export/mail/0005");
            _exit(g_NavProgress.codes.back() == PC_FILE_SAVED ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        MailRecoverFile("C:\\OUT.TXT");
        const std::string got = PcTestReadFile(Host("OUT.TXT"));
        EXPECT_TRUE(got == "old export" || got == japanese) << "step " << step;
        EXPECT_EQ(RootFiles(), std::vector<std::string>{"OUT.TXT"}) << "step " << step;
        if (rc == 0) {
            EXPECT_EQ(got, japanese);
            steps = step;
            break;
        }
    }
    EXPECT_GE(steps, 5);
}

// ---- what stays behind ----

namespace {}  // namespace

// Archive, export and the book's reads and writes give their heap back and
// leave no file open. The machine may keep what it keeps for good at any
// time; a leak takes bytes on every round.
TEST_F(ArchiveBox, SavesLeaveNoHeapAndNoOpenFileBehind) {
    PcTestWriteFile(Folder() + "/ADDRESS.DAT", "[name]Ann\r\n[addr]a@a.test\r\n");
    auto round = [this] {
        // The test's own records kept at the size they have.
        boxes.clear();
        titles.clear();
        dialogTitles.clear();
        g_NavProgress.codes.clear();
        ChooseFile("C:\\ARCH.TXT");
        answers = {kTabEnter};
        PageOf("mail://archive/mail/");
        ChooseFile("C:\\OUT.TXT");
        answers.push_back(kTabEnter);
        PageOf("mail://export/mail/0003");
        MailAddressEntry* book = MailReadAddressBook("C:\\MAIL\\address.dat");
        MailWriteAddressBook(g_PageView.topPageWindow, "C:\\MAIL\\address.dat", book);
        MailFreeAddressBook(book);
    };
    round();
    const int handles = MailFreeHandles();
    EXPECT_GT(handles, 0);
    std::string growth;
    bool settled = false;
    for (int i = 0; i < 5 && !settled; i++) {
        const size_t before = PageHeapBytes();
        round();
        settled = PageHeapBytes() == before;
        growth += " " + std::to_string((long)(PageHeapBytes() - before));
    }
    EXPECT_TRUE(settled) << "every round kept bytes:" << growth;
    EXPECT_EQ(MailFreeHandles(), handles);
    EXPECT_TRUE(StepsDone());
    EXPECT_EQ(PcTestReadFile(Host("ARCH.TXT")), Expected());
}
