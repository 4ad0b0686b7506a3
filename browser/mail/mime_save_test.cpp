// Attachments saved through the file dialog: the bytes as Python's email
// package decodes them (the table of testdata/mime_structure.py), the
// name a message proposes kept inside the mail folder, the boxes of a
// failed save, and a save killed at each step.
#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>

#include "mail_dialog_fixture.h"
#include "mime_test_support.h"
#include "pc/pctest_dos.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

std::string Crlf(const std::string& lf) {
    std::string out;
    for (size_t i = 0; i < lf.size(); i++) {
        if (lf[i] == '\n' && (i == 0 || lf[i - 1] != '\r')) out += '\r';
        out += lf[i];
    }
    return out;
}

struct MimeSave : MailDialogTest {
    // The name field the dialog showed first.
    static inline std::vector<std::string> proposed;
    void SetUp() override {
        MailDialogTest::SetUp();
        if (HasFatalFailure()) return;
        proposed.clear();
        ASSERT_TRUE(MailUseBox("mail", true, g_TopFrame));
    }
    void TearDown() override {
        MimeFreeImages();
        MailDialogTest::TearDown();
    }
    // Saves part n of the slot's message through the dialog, answered with
    // the path; the name the dialog proposed is kept.
    static void Save(int slot, int part, const std::string& dosPath) {
        On(MAIL_DLG_FILE,
           [](VuHandle d) { proposed.push_back(brtest::ItemText(d, VU_FDID_NAME)); });
        ChooseFile(dosPath);
        char argument[16];
        snprintf(argument, sizeof argument, "%04d/%04d", slot, part);
        const std::string url = std::string("mail://attachment/mail/") + argument;
        EXPECT_EQ(MimeSaveAttachment(g_TopFrame, url.c_str(), argument), nullptr);
        EXPECT_TRUE(StepsDone());
    }
    static std::string Host(const std::string& name) {
        return std::string(PcTestDrivePath(2)) + "/" + name;
    }
    static std::vector<std::string> MailFiles() {
        std::vector<std::string> out;
        if (DIR* d = opendir(Folder().c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_type == DT_REG) out.push_back(e->d_name);
            closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The messages of Python's test set with pictures and attachments, and a
// quoted-printable part whose soft line breaks join its lines.
TEST_F(MimeSave, AttachmentsAreSavedAsPythonDecodesThem) {
    std::map<std::string, std::string> table;
    for (const auto& row : MimeTable("mime_structure_table.txt"))
        table[row[0] + "/" + row[1]] = row[4];
    struct {
        const char* message;
        int part;
    } cases[] = {{"msg_07.txt", 2}, {"msg_22.txt", 2}, {"msg_22.txt", 3}, {"msg_26.txt", 2},
                 {"msg_45.txt", 2}, {"msg_04.txt", 1}, {"msg_10.txt", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " part " + std::to_string(c.part));
        const std::string text =
            PcTestReadFile(std::string(NIMBRO_MAIL_DATA "/pyemail/") + c.message);
        WriteSlot("mail", 2, "X-Nimbro: unread mail\r\n" + Crlf(text));
        const std::string out = "OUT" + std::to_string(&c - cases) + ".BIN";
        Save(2, c.part, "C:\\" + out);
        const std::string want = table[std::string(c.message) + "/" + std::to_string(c.part)];
        ASSERT_NE(want, "");
        EXPECT_EQ(MimeToHex(PcTestReadFile(Host(out))), want);
    }
    WriteSlot("mail", 3,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\n"
              "Content-Type: text/plain; name=q.txt\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
              "one line=\r\n joined =3D here\r\nnext\r\n--q--\r\n");
    Save(3, 1, "C:\\Q.TXT");
    EXPECT_EQ(PcTestReadFile(Host("Q.TXT")), "one line joined = here\r\nnext");
    EXPECT_EQ(proposed.back(), "q.txt");
    EXPECT_TRUE(boxes.empty());
}

// Whatever the message calls its part, the proposal is a name in the mail
// folder: the last component only, no drive, parent or device-like
// characters; an encoded Japanese name comes in Shift-JIS.
TEST_F(MimeSave, TheProposedNameIsTheLastComponentInsideTheMailFolder) {
    UseCodePage(932);
    struct {
        const char* name;
        const char* proposal;
    } cases[] = {
        {"..\\..\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
        {"C:\\DOS\\COMMAND.COM", "COMMAND.COM"},
        {"/etc/passwd", "passwd"},
        {"D:evil.txt", "evil.txt"},
        {"a/b\\..", "*.*"},
        {"...", "*.*"},
        {"x<y>|z?.txt", "x_y__z_.txt"},
        // Device names are no files.
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com1.gif", "_Com1.gif"},
        {"LPT9", "_LPT9"},
        {"clock$", "_clock$"},
        {"CONFIG.SYS", "CONFIG.SYS"},
        {"COM10", "COM10"},
        // "so" in katakana is 83 5C in Shift-JIS: its second byte is no "\".
        {"=?ISO-2022-JP?B?GyRCJT0bKEI=?=.txt", "\x83\x5C.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSlot("mail", 4,
                  std::string("X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; "
                              "boundary=n\r\n\r\n--n\r\nContent-Type: application/octet-stream; "
                              "name=\"") +
                      c.name + "\"\r\n\r\nbytes\r\n--n--\r\n");
        On(MAIL_DLG_FILE,
           [](VuHandle d) { proposed.push_back(brtest::ItemText(d, VU_FDID_NAME)); });
        CancelFile();
        EXPECT_EQ(MimeSaveAttachment(g_TopFrame, "mail://attachment/mail/0004/0001", "0004/0001"),
                  nullptr);
        EXPECT_TRUE(StepsDone());
        ASSERT_FALSE(proposed.empty());
        EXPECT_EQ(MimeToHex(proposed.back()), MimeToHex(c.proposal));
    }
    // A long Japanese name: whole characters that fit the path.
    std::string utf8, jis, sjis;
    for (int i = 0; i < 150; i++) utf8 += "\xE6\x97\xA5";
    ASSERT_TRUE(MimeIconv("ISO-2022-JP", "UTF-8", utf8, &jis));
    ASSERT_TRUE(MimeIconv("SHIFT_JIS", "UTF-8", utf8, &sjis));
    char* words = MimeBase64Encode(jis.data(), (int32_t)jis.size());
    WriteSlot("mail", 4,
              std::string("X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; "
                          "boundary=n\r\n\r\n--n\r\nContent-Type: application/octet-stream; "
                          "name=\"=?ISO-2022-JP?B?") +
                  words + "?=\"\r\n\r\nbytes\r\n--n--\r\n");
    VuFree(words);
    On(MAIL_DLG_FILE, [](VuHandle d) { proposed.push_back(brtest::ItemText(d, VU_FDID_NAME)); });
    CancelFile();
    MimeSaveAttachment(g_TopFrame, "mail://attachment/mail/0004/0001", "0004/0001");
    EXPECT_TRUE(StepsDone());
    const std::string longName = proposed.back();
    EXPECT_GE(longName.size(), 200u);
    EXPECT_EQ(longName.size() % 2, 0u);
    EXPECT_EQ(sjis.compare(0, longName.size(), longName), 0) << MimeToHex(longName);
    // Nothing was written anywhere.
    EXPECT_EQ(MailFiles(), std::vector<std::string>{"mail0004.txt"});
    // The proposal taken as it stands: the file lands in the mail folder.
    WriteSlot("mail", 4,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=n\r\n\r\n--n\r\n"
              "Content-Type: application/octet-stream; name=\"..\\\\AUTOEXEC.BAT\"\r\n\r\n"
              "bytes\r\n--n--\r\n");
    Press(MAIL_DLG_FILE, {MAIL_KEY_ENTER});
    MimeSaveAttachment(g_TopFrame, "mail://attachment/mail/0004/0001", "0004/0001");
    EXPECT_TRUE(StepsDone());
    EXPECT_EQ(MailFiles(), (std::vector<std::string>{"AUTOEXEC.BAT", "mail0004.txt"}));
    EXPECT_EQ(PcTestReadFile(Folder() + "/AUTOEXEC.BAT"), "bytes");
}

TEST_F(MimeSave, AFailedSaveShowsItsBoxAndKeepsTheOldFile) {
    WriteSlot("mail", 5,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=f\r\n\r\n--f\r\n"
              "Content-Type: application/zip; name=f.zip\r\nContent-Transfer-Encoding: base64\r\n"
              "\r\nUEsDBBQAAAAIAA==\r\n--f--\r\n");
    // A folder that is not there: the file cannot be made.
    Save(5, 1, "C:\\NOWHERE\\F.ZIP");
    EXPECT_EQ(boxes, std::vector<std::string>{Message(44)});
    EXPECT_EQ(titles, std::vector<std::string>{Message(47)});
    // A full disk: the write box, no file left.
    boxes.clear();
    titles.clear();
    {
        MailFullDisk full;
        Save(5, 1, "C:\\F.ZIP");
    }
    EXPECT_EQ(boxes, std::vector<std::string>{Message(48)});
    EXPECT_EQ(titles.back(), Message(47));
    EXPECT_EQ(access(Host("F.ZIP").c_str(), F_OK), -1);
    // Replacing a file asks first; a failed write keeps the old content.
    boxes.clear();
    PcTestWriteFile(Host("G.ZIP"), "old");
    answers = {kTabEnter};
    {
        MailFullDisk full;
        Save(5, 1, "C:\\G.ZIP");
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{Message(42), Message(48)}));
    EXPECT_EQ(PcTestReadFile(Host("G.ZIP")), "old");
    boxes.clear();
    // A part that is not there, or no such slot: no dialog, nothing.
    EXPECT_EQ(MimeSaveAttachment(g_TopFrame, "mail://attachment/mail/0005/0002", "0005/0002"),
              nullptr);
    EXPECT_EQ(MimeSaveAttachment(g_TopFrame, "mail://attachment/mail/0009/0001", "0009/0001"),
              nullptr);
    EXPECT_EQ(MimeSaveAttachment(g_TopFrame, "mail://attachment/mail/0005", "0005"), nullptr);
    EXPECT_TRUE(boxes.empty());
}

// The parts of an embedded message are saved under the numbers its page
// gave them.
TEST_F(MimeSave, AnEmbeddedMessagesPartsAreSavedUnderTheirNumbers) {
    WriteSlot("mail", 6,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=o\r\n\r\n"
              "--o\r\nContent-Type: application/octet-stream; name=one\r\n\r\nfirst\r\n"
              "--o\r\nContent-Type: message/rfc822\r\n\r\n"
              "Subject: inner\r\nContent-Type: multipart/mixed; boundary=i\r\n\r\n"
              "--i\r\nContent-Type: application/octet-stream; name=two\r\n\r\nsecond\r\n"
              "--i--\r\n"
              "--o--\r\n");
    char entry[300];
    snprintf(entry, sizeof entry, Message(207).c_str(), "", "two", 6, 3);
    DOS_FILE* f = dos_fopen("C:\\MAIL\\mail0006.txt", "rb");
    ASSERT_NE(f, nullptr);
    const std::string page = MimeTaken(MimeRenderMessage(f, 6, false, 0));
    dos_fclose(f);
    EXPECT_NE(page.find(entry), std::string::npos) << page;
    Save(6, 3, "C:\\TWO.BIN");
    EXPECT_EQ(PcTestReadFile(Host("TWO.BIN")), "second");
    Save(6, 1, "C:\\ONE.BIN");
    EXPECT_EQ(PcTestReadFile(Host("ONE.BIN")), "first");
}

// Killed at each DOS step of the save, the file is not there or holds the
// whole part.
TEST_F(MimeSave, KilledAtEachStepTheFileIsOldOrNew) {
    std::string big;
    for (int i = 0; i < 5000; i++) big += (char)(i * 13);
    const std::string file = PcTestTempDir("brmime") + "/big";
    TestDirsRemovedAtEnd::dirs.push_back(file.substr(0, file.rfind('/')));
    PcTestWriteFile(file, big);
    const std::string b64 = Crlf(MimeRun("base64 -w 76 '" + file + "'"));
    WriteSlot("mail", 7,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=k\r\n\r\n--k\r\n"
              "Content-Type: application/octet-stream; name=k.bin\r\n"
              "Content-Transfer-Encoding: base64\r\n\r\n" +
                  b64 + "--k--\r\n");
    int steps = 0;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 80);
        unlink(Host("K.BIN").c_str());
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            static int s_step;
            s_step = step;
            On(MAIL_DLG_FILE, [](VuHandle) { PcTestKillAtDosStep(s_step); });
            ChooseFile("C:\\K.BIN");
            MimeSaveAttachment(g_TopFrame, "mail://attachment/mail/0007/0001", "0007/0001");
            _exit(boxes.empty() ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        MailRecoverFile("C:\\K.BIN");
        // No file, or the whole part.
        const bool there = access(Host("K.BIN").c_str(), F_OK) == 0;
        const std::string got = there ? PcTestReadFile(Host("K.BIN")) : "";
        EXPECT_TRUE(!there || got == big) << "step " << step << " " << got.size();
        if (rc == 0) {
            EXPECT_EQ(got, big);
            steps = step;
            break;
        }
    }
    EXPECT_GE(steps, 4);
}

}  // namespace
