// Fetching new mail: the POP3 client against the POP3 servers of
// testdata/pop3_server.py on loopback (one per way of answering), what it
// stores checked byte for byte, what it said checked in the server's log.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <thread>

#include "mail_dialog_fixture.h"
#include "mail_fixture.h"
#include "pop3_session.h"
#include "pc/pc.h"
#include "pc/pctest_dos.h"
#include "vu_msgbox.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

const char kMarker[] = "X-Nimbro: unread mail\r\n";

// What the slot's file holds for a message the server sent: the marker
// line, then the message without the line end before the terminating line.
std::string Stored(const std::string& m) {
    const bool crlf = m.size() >= 2 && m.compare(m.size() - 2, 2, "\r\n") == 0;
    return kMarker + (crlf ? m.substr(0, m.size() - 2) : m);
}

// Equal texts, or where they part (long texts are not printed whole).
::testing::AssertionResult Same(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    auto near = [at](const std::string& s) {
        return ::testing::PrintToString(s.substr(at < 20 ? 0 : at - 20, 60));
    };
    return ::testing::AssertionFailure()
           << "sizes " << got.size() << " and " << want.size() << ", first difference at " << at
           << ": got " << near(got) << ", want " << near(want);
}

std::string Msg(int n, const std::string& body = "body\r\n") {
    return "Message-ID: <" + std::to_string(n) + "@pop3.test>\r\nFrom: Sender " +
           std::to_string(n) + " <s" + std::to_string(n) + "@pop3.test>\r\nSubject: message " +
           std::to_string(n) + "\r\n\r\n" + body;
}

// The command lines a mode's server received, without their CR LF.
std::vector<std::string> Commands(int mode) {
    std::vector<std::string> out;
    const std::string log = MailPop3Servers::Log(mode);
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);  // b'...\r\n'
        if (line.size() >= 7) line = line.substr(2, line.size() - 7);
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

std::vector<std::string> Login() { return {"USER user", "PASS secret", "STAT"}; }
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The progress callback of a retrieval: the PC's clock moved on at every
// wait for the server (so a silence outlasts its bound at once), and an
// answer of 0 once a condition holds.
struct Progress {
    int seconds = 0;
    std::function<bool()> cancel;
    int cancels = 0;
};
Progress g_progress;

void MoveClock(int seconds) {
    PcRegs r{};
    r.eax = 0x2C00;
    PcInt86(0x21, &r);
    int s = ((r.ecx >> 8 & 0xFF) * 60 + (r.ecx & 0xFF)) * 60 + (r.edx >> 8 & 0xFF) + seconds;
    s %= 86400;
    PcRegs w{};
    w.eax = 0x2D00;
    w.ecx = (uint32_t)(s / 3600) << 8 | (uint32_t)(s / 60 % 60);
    w.edx = (uint32_t)(s % 60) << 8 | (r.edx & 0xFF);
    PcInt86(0x21, &w);
}

// (The codes are not recorded: a growing record would show on the heap.)
int RecordProgress(int code) {
    if (code == PC_RECEIVING && g_progress.seconds) MoveClock(g_progress.seconds);
    if (code == PC_RECEIVING && g_progress.cancel && g_progress.cancel()) {
        ++g_progress.cancels;
        return 0;
    }
    return 1;
}

struct Pop3 : MailTest {
    void SetUp() override {
        MailTest::SetUp();
        if (HasFatalFailure()) return;
        UsePop3();
        g_progress = Progress{};
        g_ProgressCallback = RecordProgress;
        g_SettingFlags1 &= (uint8_t)~SF1_SERVERDELETE;
    }
    // A retrieval as the mail: dispatcher calls it; whether it gave a page.
    bool Get() {
        ResponseRec* page = Pop3Retrieve(g_TopFrame, "mail://get/mail/", "");
        v.s.Drain();
        if (page) BrFreePageBuffer(page);
        return page != nullptr;
    }
    static void PutAll(const std::vector<std::string>& messages) {
        for (size_t i = 0; i < messages.size(); ++i) MailPop3Servers::Put((int)i + 1, messages[i]);
    }
    static std::string Bookmark() { return ReadDosFile("C:\\MAIL\\nqmail.dat"); }
    static void SetBookmark(const std::string& text) {
        DOS_FILE* f = dos_fopen("C:\\MAIL\\nqmail.dat", "wb");
        ASSERT_TRUE(f);
        dos_fwrite(text.data(), 1, text.size(), f);
        dos_fclose(f);
    }
    static std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (size_t i = 0; i < boxes.size(); ++i) out.push_back(titles[i] + ": " + boxes[i]);
        return out;
    }
    static std::string Box(int text, int title) { return Message(title) + ": " + Message(text); }
};

// Lines that begin with dots, a line of two dots, a line that is a lone
// dot on the wire, a last line without CR LF, an empty message: stored
// exactly, the stuffing removed, without the terminating line.
std::vector<std::string> EdgeMessages() {
    std::string dots;
    // Lines of every length from 1 to 90 bytes, each beginning with one or
    // two dots or none, so that line starts and the terminator fall on
    // every offset of the pieces the data comes in.
    for (int i = 0; i < 400; ++i)
        dots += std::string(i % 3, '.') + std::string((size_t)(i * 7 % 90), 'a' + i % 26) + "\r\n";
    return {
        Msg(1, "plain\r\n"),
        Msg(2, ".\r\n..\r\n...\r\n.x\r\n..y\r\nend\r\n"),
        Msg(3, "the last line has no line end"),
        "",
        Msg(5, dots),
        Msg(6, std::string(5000, 'z') + "\r\n.\r\n" + std::string(2046, 'y') + "\r\n..\r\n"),
        Msg(7, "a bare\nline feed and a bare\rcarriage return\r\n.\r"),
    };
}

TEST_F(Pop3, StoresEveryMessageByteForByteAndBookmarksTheLast) {
    const std::vector<std::string> messages = EdgeMessages();
    PutAll(messages);
    EXPECT_TRUE(Get());
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_TRUE(Same(ReadSlot("mail", (int)i), Stored(messages[i]))) << "message " << i + 1;
    EXPECT_FALSE(SlotExists("mail", (int)messages.size()));
    EXPECT_EQ(Bookmark(), "00007:<7@pop3.test>");
    EXPECT_EQ(g_LoadStatus, LS_DONE);
    EXPECT_EQ(Commands(POP3_NORMAL),
              (Login() + std::vector<std::string>{"RETR 1", "RETR 2", "RETR 3", "RETR 4", "RETR 5",
                                                  "RETR 6", "RETR 7", "QUIT"}));
    EXPECT_TRUE(boxes.empty());
    // The index holds them, unread, with their subjects.
    EXPECT_EQ(g_MailBox.messageCount, 7);
    EXPECT_STREQ(g_MailBox.boxName, "mail");
    ASSERT_NE(g_MailBox.index, nullptr);
    MailSortBySlot();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(g_MailBox.index[i].flags, MIF_PRESENT | MIF_UNREAD) << i;
    EXPECT_STREQ(g_MailBox.index[0].subject, "message 1");
    EXPECT_STREQ(g_MailBox.index[3].subject, "No subject");
    // The progress field's counters: all of them fetched.
    EXPECT_EQ(g_LoadTotalBytes, 7);
    EXPECT_EQ(g_LoadCurrentBytes, 7);
    // Nothing is fetched twice: the bookmark's message is still there.
    MailPop3Servers::Put(8, Msg(8));
    EXPECT_TRUE(Get());
    EXPECT_TRUE(Same(ReadSlot("mail", 7), Stored(Msg(8))));
    EXPECT_FALSE(SlotExists("mail", 8));
    EXPECT_EQ(Bookmark(), "00008:<8@pop3.test>");
}

TEST_F(Pop3, AServerThatSendsOneByteAtATimeGivesTheSameFiles) {
    const std::vector<std::string> messages = EdgeMessages();
    PutAll(messages);
    Pop3Mode(POP3_SLOW);
    EXPECT_TRUE(Get());
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_TRUE(Same(ReadSlot("mail", (int)i), Stored(messages[i]))) << "message " << i + 1;
    EXPECT_EQ(Bookmark(), "00007:<7@pop3.test>");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Pop3, NewMessagesGoToTheLowestFreeSlots) {
    WriteSlot("mail", 0, Stored(Msg(100)));
    WriteSlot("mail", 2, Stored(Msg(102)));
    PutAll({Msg(1), Msg(2), Msg(3)});
    EXPECT_TRUE(Get());
    EXPECT_TRUE(Same(ReadSlot("mail", 0), Stored(Msg(100))));
    EXPECT_TRUE(Same(ReadSlot("mail", 1), Stored(Msg(1))));
    EXPECT_TRUE(Same(ReadSlot("mail", 2), Stored(Msg(102))));
    EXPECT_TRUE(Same(ReadSlot("mail", 3), Stored(Msg(2))));
    EXPECT_TRUE(Same(ReadSlot("mail", 4), Stored(Msg(3))));
    EXPECT_EQ(g_MailBox.messageCount, 5);
}

// A message without a Message-ID is bookmarked without one, never with the
// one of the message before it (the next run would take it for another
// message and fetch everything again).
TEST_F(Pop3, TheBookmarkOfAMessageWithoutMessageIdNamesNone) {
    PutAll({Msg(1), "Subject: no id\r\n\r\nx\r\n"});
    EXPECT_TRUE(Get());
    EXPECT_EQ(Bookmark(), "00002:");
    EXPECT_EQ(g_MailBox.messageCount, 2);
}

// The bookmark of an earlier run against what the server has now (nine
// messages; message 7 with the Message-ID given).
TEST_F(Pop3, TheBookmarkSkipsWhatWasFetchedWhileTheServerStillHasIt) {
    struct Case {
        const char* what;
        int mode;
        std::string bookmark, id7;
        std::vector<std::string> asked;  // after the login
        int first;                       // the first message fetched
    };
    const std::vector<Case> cases = {
        {"same message 7",
         POP3_NORMAL,
         "00007:<7@pop3.test>",
         "<7@pop3.test>",
         {"TOP 7 0", "RETR 8", "RETR 9", "QUIT"},
         8},
        {"message 7 is another now",
         POP3_NORMAL,
         "00007:<7@pop3.test>",
         "<other@pop3.test>",
         {"TOP 7 0", "RETR 1", "RETR 2", "RETR 3", "RETR 4", "RETR 5", "RETR 6", "RETR 7", "RETR 8",
          "RETR 9", "QUIT"},
         1},
        {"TOP refused: RETR instead",
         POP3_NOTOP,
         "00007:<7@pop3.test>",
         "<7@pop3.test>",
         {"TOP 7 0", "RETR 7", "RETR 8", "RETR 9", "QUIT"},
         8},
        {"no such message any more",
         POP3_NORMAL,
         "00012:<12@pop3.test>",
         "<7@pop3.test>",
         {"TOP 12 0", "RETR 12", "RETR 1", "RETR 2", "RETR 3", "RETR 4", "RETR 5", "RETR 6",
          "RETR 7", "RETR 8", "RETR 9", "QUIT"},
         1},
        // A message without an identifier was bookmarked with none: the
        // server's message of that number without one is taken for it, so
        // that a visit does not fetch the whole box again.
        {"no Message-ID", POP3_NORMAL, "00007:", "", {"TOP 7 0", "RETR 8", "RETR 9", "QUIT"}, 8},
        {"no Message-ID now, one in the bookmark",
         POP3_NORMAL,
         "00007:<7@pop3.test>",
         "",
         {"TOP 7 0", "RETR 1", "RETR 2", "RETR 3", "RETR 4", "RETR 5", "RETR 6", "RETR 7", "RETR 8",
          "RETR 9", "QUIT"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsePop3(c.mode);
        for (int n = 1; n <= 9; ++n)
            MailPop3Servers::Put(n, n != 7          ? Msg(n)
                                    : c.id7.empty() ? "Subject: no id\r\n\r\nseven\r\n"
                                                    : "Message-ID: " + c.id7 + "\r\n\r\nseven\r\n");
        system(("rm -f '" + Folder() + "'/*").c_str());
        SetBookmark(c.bookmark);
        EXPECT_TRUE(Get());
        EXPECT_EQ(Commands(c.mode), Login() + c.asked);
        EXPECT_EQ(g_MailBox.messageCount, 10 - c.first);
        EXPECT_TRUE(Same(ReadSlot("mail", 0), Stored(Msg(c.first))));
        EXPECT_EQ(Bookmark(), "00009:<9@pop3.test>");
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(Pop3, WithServerDeleteTheBookmarkIsLeftAloneAndEveryMessageDeleted) {
    PutAll({Msg(1), Msg(2), Msg(3)});
    SetBookmark("00002:<2@pop3.test>");
    g_SettingFlags1 |= SF1_SERVERDELETE;
    EXPECT_TRUE(Get());
    EXPECT_EQ(Commands(POP3_NORMAL),
              (Login() + std::vector<std::string>{"RETR 1", "DELE 1", "RETR 2", "DELE 2", "RETR 3",
                                                  "DELE 3", "QUIT"}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Same(ReadSlot("mail", i), Stored(Msg(i + 1))));
    EXPECT_EQ(Bookmark(), "00002:<2@pop3.test>");
    for (int n = 1; n <= 3; ++n) EXPECT_FALSE(MailPop3Servers::Has(n));
}

TEST_F(Pop3, AFullBoxStopsTheFetchingWithItsBox) {
    for (int i = 0; i < 99; ++i) WriteSlot("mail", i, Stored(Msg(1000 + i)));
    PutAll({Msg(1), Msg(2), Msg(3)});
    EXPECT_TRUE(Get());
    EXPECT_TRUE(Same(ReadSlot("mail", 99), Stored(Msg(1))));
    EXPECT_FALSE(SlotExists("mail", 100));
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(65, 47)});
    EXPECT_EQ(Commands(POP3_NORMAL), (Login() + std::vector<std::string>{"RETR 1", "QUIT"}));
    EXPECT_EQ(Bookmark(), "00001:<1@pop3.test>");
    EXPECT_EQ(g_MailBox.messageCount, 100);
    EXPECT_EQ(g_LoadStatus, LS_DONE);
}

TEST_F(Pop3, ACancelStopsAfterTheMessageStoredAndKeepsItsBookmark) {
    PutAll({Msg(1), Msg(2), Msg(3)});
    const std::string first = Folder() + "/MAIL0000.TXT";  // as DOS names it
    // The user cancels once, as soon as the first message is in.
    g_progress.cancel = [first] {
        return g_progress.cancels == 0 && access(first.c_str(), F_OK) == 0;
    };
    EXPECT_TRUE(Get());
    EXPECT_EQ(g_progress.cancels, 1);
    EXPECT_TRUE(Same(ReadSlot("mail", 0), Stored(Msg(1))));
    EXPECT_FALSE(SlotExists("mail", 1));
    EXPECT_EQ(Bookmark(), "00001:<1@pop3.test>");
    EXPECT_EQ(Commands(POP3_NORMAL), (Login() + std::vector<std::string>{"RETR 1", "QUIT"}));
    EXPECT_EQ(g_LoadStatus, LS_DONE);
    EXPECT_TRUE(boxes.empty());
}

// Every way a server can fail the client: the box shown, whether a list
// page came, the load status, what the server was asked, what is stored.
TEST_F(Pop3, EveryFailureIsReportedAndKeepsWhatWasWhole) {
    struct Case {
        int mode;              // -1: a port nobody listens on
        std::vector<int> box;  // text under title 59, or none
        bool page;
        uint8_t status;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {-1, {60}, false, LS_MAIL_ERROR, {}},
        {POP3_NOGREET, {61}, false, LS_MAIL_ERROR, {}},
        {POP3_NOUSER, {62}, true, LS_DONE, {"USER user", "QUIT"}},
        {POP3_NOPASS, {63}, true, LS_DONE, {"USER user", "PASS secret", "QUIT"}},
        {POP3_NOSTAT, {64}, true, LS_DONE, Login() + std::vector<std::string>{"QUIT"}},
        // A greeting longer than the reply buffer is no reply.
        {POP3_ENDLESS, {64}, false, LS_MAIL_ERROR, {}},
        // A server that falls silent is given up after a bounded wait.
        {POP3_SILENT, {64}, false, LS_MAIL_ERROR, Login()},
        // A message whose end never comes, or that is cut off, is not kept.
        {POP3_NOEND,
         {64},
         true,
         LS_DONE,
         Login() + std::vector<std::string>{"TOP 9 0", "RETR 9", "RETR 1"}},
        {POP3_DROP,
         {64},
         true,
         LS_DONE,
         Login() + std::vector<std::string>{"TOP 9 0", "RETR 9", "RETR 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode < 0 ? "nobody listening" : kMailPop3Modes[c.mode]);
        UsePop3();
        PutAll({Msg(1, std::string(9000, 'x') + "\r\n"), Msg(2)});
        system(("rm -f '" + Folder() + "'/*").c_str());
        SetBookmark("00009:<old@pop3.test>");
        if (c.mode < 0) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t n = sizeof a;
            bind(s, (sockaddr*)&a, sizeof a);
            getsockname(s, (sockaddr*)&a, &n);
            close(s);  // the port is free now, and refuses
            Set(g_Settings.pop3server, ("127.0.0.1:" + std::to_string(ntohs(a.sin_port))).c_str());
        } else {
            Pop3Mode(c.mode);
        }
        boxes.clear();
        titles.clear();
        g_progress.seconds = 20;
        EXPECT_EQ(Get(), c.page);
        g_progress.seconds = 0;
        std::vector<std::string> expected;
        for (int t : c.box) expected.push_back(Box(t, 59));
        EXPECT_EQ(Boxes(), expected);
        EXPECT_EQ(g_LoadStatus, c.status);
        if (c.mode >= 0) EXPECT_EQ(Commands(c.mode), c.asked);
        EXPECT_FALSE(SlotExists("mail", 0));
        EXPECT_EQ(Bookmark(), "00009:<old@pop3.test>");
        EXPECT_EQ(g_MailBox.messageCount, 0);
    }
}

// A disk that takes no more: the message is not kept, its box is shown and
// the fetching stops.
TEST_F(Pop3, AFullDiskKeepsNothingAndStops) {
    PutAll({Msg(1), Msg(2)});
    SetBookmark("00009:<old@pop3.test>");
    {
        MailFullDisk full;
        EXPECT_TRUE(Get());
    }
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(48, 47)});
    EXPECT_FALSE(SlotExists("mail", 0));
    EXPECT_EQ(Bookmark(), "00009:<old@pop3.test>");
    EXPECT_EQ(Commands(POP3_NORMAL),
              (Login() + std::vector<std::string>{"TOP 9 0", "RETR 9", "RETR 1"}));
    EXPECT_EQ(g_MailBox.messageCount, 0);
    EXPECT_EQ(g_LoadStatus, LS_DONE);
}

TEST_F(Pop3, APortlessServerSettingConnectsToPort110) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(110);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, (sockaddr*)&a, sizeof a) != 0 || listen(s, 1) != 0) {
        close(s);
        GTEST_SKIP() << "port 110 cannot be had here";
    }
    // A server that greets with a refusal: the client came, and said no
    // more.
    std::thread server([s] {
        const int c = accept(s, nullptr, nullptr);
        if (c >= 0) {
            send(c, "-ERR go away\r\n", 14, 0);
            char b[64];
            while (recv(c, b, sizeof b, 0) > 0) {}
            close(c);
        }
    });
    Set(g_Settings.pop3server, "127.0.0.1");
    EXPECT_FALSE(Get());
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(61, 59)});
    server.join();
    close(s);
}

// The password is said in the PASS command and nowhere else: not in a box,
// a file, the status line, nor left in the PC's memory.
TEST_F(Pop3, ThePasswordGoesIntoThePassCommandOnly) {
    const std::string password = "pw-Kx93-long-enough-to-be-seen";
    Set(g_Settings.pop3passwd, password.c_str());
    PutAll({Msg(1)});
    for (int mode : {POP3_NORMAL, POP3_NOPASS, POP3_NOSTAT}) {
        SCOPED_TRACE(kMailPop3Modes[mode]);
        Pop3Mode(mode);
        Get();
    }
    for (int mode : {POP3_NORMAL, POP3_NOPASS, POP3_NOSTAT}) {
        int said = 0;
        for (const std::string& line : Commands(mode)) {
            if (line.find(password) == std::string::npos) continue;
            EXPECT_EQ(line, "PASS " + password);
            ++said;
        }
        EXPECT_EQ(said, 1) << kMailPop3Modes[mode];
    }
    for (const std::string& b : Boxes()) EXPECT_EQ(b.find(password), std::string::npos) << b;
    EXPECT_EQ(ReadSlot("mail", 0).find(password), std::string::npos);
    EXPECT_EQ(Bookmark().find(password), std::string::npos);
    // Conventional memory (the stub's transfer area among it) holds no
    // piece of the command.
    std::string memory(0xA0000, 0);
    PcMemRead(0, memory.data(), memory.size());
    EXPECT_EQ(memory.find("PASS " + password.substr(0, 4)), std::string::npos);
    EXPECT_EQ(memory.find(password.substr(6)), std::string::npos);
}

TEST_F(Pop3, WaitingMailIsSentFirstWhenTheUserSaysYes) {
    PutAll({Msg(1)});
    WriteSlot("send", 0,
              "X-Nimbro: waiting mail\r\nDate: Mon, 28 Dec 2026 10:00:00 +0900\r\n"
              "From: user@nimbro.test\r\nTo: friend@nimbro.test\r\ncc: \r\n"
              "X-Nimbro-Attachment: \r\nSubject: waiting\r\n\r\nhello\r\n");
    // No: nothing is sent, the mail is fetched.
    answers = {0x316E};  // "n", the No button's letter
    EXPECT_TRUE(Get());
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(56, 57)});
    EXPECT_TRUE(SlotExists("send", 0));
    EXPECT_TRUE(Same(ReadSlot("mail", 0), Stored(Msg(1))));
    // Yes with no SMTP server to be had: the sending fails, nothing is
    // fetched.
    dos_remove("C:\\MAIL\\mail0000.txt");
    dos_remove("C:\\MAIL\\nqmail.dat");
    MailPop3Servers::Start();
    PutAll({Msg(1)});
    boxes.clear();
    titles.clear();
    answers = {JS_TEST_ENTER};
    Set(g_Settings.smtpserver, "127.0.0.1:1");
    Get();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(Boxes()[0], Box(56, 57));
    EXPECT_TRUE(Commands(POP3_NORMAL).empty());
    EXPECT_FALSE(SlotExists("mail", 0));
    EXPECT_EQ(g_LoadStatus, LS_DONE);
    // Yes with the server there: the waiting mail goes out, then the new
    // mail comes in.
    boxes.clear();
    titles.clear();
    answers = {JS_TEST_ENTER};
    UseSmtp(SMTP_ACCEPT);
    EXPECT_TRUE(Get());
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(56, 57)});
    EXPECT_NE(MailSmtpSink::Data(SMTP_ACCEPT, 1).find("hello"), std::string::npos);
    EXPECT_FALSE(SlotExists("send", 0));
    EXPECT_EQ(Commands(POP3_NORMAL), (Login() + std::vector<std::string>{"RETR 1", "QUIT"}));
    // The sent copy took the inbox's first slot; the new mail the next.
    EXPECT_TRUE(Same(ReadSlot("mail", 1), Stored(Msg(1))));
}

// A retrieval leaves nothing behind on the heap but the inbox's index it
// made (a second run with the index already there leaves the heap as it
// found it).
TEST_F(Pop3, NothingOutlivesARetrieval) {
    // Two runs first, the second past a bookmark: what the layers make
    // once for good is made.
    PutAll({Msg(1)});
    EXPECT_TRUE(Get());
    MailPop3Servers::Put(2, Msg(2));
    EXPECT_TRUE(Get());
    MailPop3Servers::Put(3, Msg(3, std::string(7000, 'r') + "\r\n"));
    MailPop3Servers::Put(4, Msg(4));
    const size_t before = PageHeapBytes();
    EXPECT_TRUE(Get());
    EXPECT_EQ(g_MailBox.messageCount, 4);
    EXPECT_EQ(PageHeapBytes(), before);
    EXPECT_EQ(g_Pop3Socket, -1);
}

// Killed at any step of the writing, the folder holds whole messages only
// and the bookmark names one of them (or is the old one): a later run
// fetches again what the bookmark does not name, and loses nothing.
TEST_F(Pop3, KilledAtEachStepOfARetrievalLeavesWholeFilesAndAGoodBookmark) {
    const std::vector<std::string> messages = {Msg(1, std::string(3000, 'a') + "\r\n"), Msg(2)};
    PutAll(messages);
    const std::string old = "00009:<old@pop3.test>";
    int killed = 0;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 100);
        system(("rm -f '" + Folder() + "'/*").c_str());
        SetBookmark(old);
        const pid_t child = fork();
        if (child == 0) {
            PcTestKillAtDosStep(step);
            Pop3Retrieve(g_TopFrame, "mail://get/mail/", "");
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        // As the next run reads it.
        MailRecoverFile("C:\\MAIL\\nqmail.dat");
        const std::string mark = Bookmark();
        int named = 0;
        if (mark == "00001:<1@pop3.test>")
            named = 1;
        else if (mark == "00002:<2@pop3.test>")
            named = 2;
        else
            EXPECT_EQ(mark, old) << "step " << step;
        for (int i = 0; i < 2; ++i) {
            if (i < named) EXPECT_TRUE(SlotExists("mail", i)) << "step " << step;
            if (SlotExists("mail", i))
                EXPECT_TRUE(Same(ReadSlot("mail", i), Stored(messages[(size_t)i])))
                    << "step " << step;
        }
        if (rc == 0) {
            EXPECT_EQ(named, 2);
            break;
        }
        ++killed;
    }
    EXPECT_GT(killed, 4);
}

// The user asks for new mail from the URL field: the document engine shows
// the inbox's list with what came.
TEST_F(Pop3, GettingMailFromTheUrlFieldShowsTheInbox) {
    PutAll({Msg(1), Msg(2)});
    Navigate("mail://get/mail/");
    // The records are packed: their fields are read by value.
    const char* url = g_TopFrame->url;
    ResponseRec* response = g_TopFrame->response;
    ASSERT_NE(url, nullptr);
    EXPECT_STREQ(url, "mail://list/mail/");
    ASSERT_NE(response, nullptr);
    const char* body = response->body;
    const std::string page = body ? body : "";
    EXPECT_NE(page.find("mail://view/mail/0000"), std::string::npos);
    EXPECT_NE(page.find("mail://view/mail/0001"), std::string::npos);
    EXPECT_TRUE(Same(ReadSlot("mail", 1), Stored(Msg(2))));
    EXPECT_EQ(Commands(POP3_NORMAL),
              (Login() + std::vector<std::string>{"RETR 1", "RETR 2", "QUIT"}));
}

// A POP3 server that is not ours: Debian's dovecot on a free loopback port,
// serving a maildir of a temporary folder to a user of a password file.
// Its login process must run as a user of its own, so it can be started
// only by root here (the mail itself belongs to "nobody").
struct Dovecot {
    std::string dir;
    pid_t pid = -1;
    int port = 0;
    bool Start() {
        if (geteuid() != 0 || access("/usr/sbin/dovecot", X_OK) != 0) return false;
        dir = PcTestTempDir("brdovecot");
        if (dir.empty()) return false;
        chmod(dir.c_str(), 0755);
        for (const char* d :
             {"/run", "/state", "/Maildir", "/Maildir/cur", "/Maildir/new", "/Maildir/tmp"})
            mkdir((dir + d).c_str(), 0755);
        PcTestWriteFile(dir + "/passwd", "user:{PLAIN}secret::::::\n");
        port = FreePort();
        PcTestWriteFile(
            dir + "/dovecot.conf",
            "protocols = pop3\nlisten = 127.0.0.1\nbase_dir = " + dir + "/run\nstate_dir = " + dir +
                "/state\nlog_path = " + dir +
                "/dovecot.log\nssl = no\ndisable_plaintext_auth = no\n"
                "default_internal_user = dovecot\ndefault_internal_group = dovecot\n"
                "default_login_user = dovenull\nfirst_valid_uid = 100\n"
                "mail_location = maildir:" +
                dir + "/Maildir\npassdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + dir +
                "/passwd\n}\nuserdb {\n  driver = static\n"
                "  args = uid=65534 gid=65534 home=" +
                dir +
                "\n}\nservice pop3-login {\n  inet_listener pop3 {\n"
                "    address = 127.0.0.1\n    port = " +
                std::to_string(port) + "\n  }\n}\n");
        return true;
    }
    void Put(const std::string& name, const std::string& text) {
        PcTestWriteFile(dir + "/Maildir/new/" + name, text);
    }
    // Running, its listener ready (it is tried until it answers, for at
    // most ten seconds).
    bool Run() {
        if (chown((dir + "/Maildir").c_str(), 65534, 65534) != 0) return false;
        system(("chown -R 65534:65534 '" + dir + "/Maildir'").c_str());
        pid = fork();
        if (pid == 0) {
            execl("/usr/sbin/dovecot", "dovecot", "-F", "-c", (dir + "/dovecot.conf").c_str(),
                  (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons((uint16_t)port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(s, (sockaddr*)&a, sizeof a) == 0;
            char greeting[64] = "";
            const bool greeted = up && recv(s, greeting, sizeof greeting - 1, 0) > 0;
            close(s);
            if (greeted) return strncmp(greeting, "+OK", 3) == 0;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            usleep(20000);
        }
        return false;
    }
    // The messages left in the maildir.
    int Left() {
        system(("find '" + dir + "/Maildir/new' '" + dir + "/Maildir/cur' -type f | wc -l > '" +
                dir + "/count'")
                   .c_str());
        return atoi(PcTestReadFile(dir + "/count").c_str());
    }
    static int FreePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(s, (sockaddr*)&a, sizeof a);
        getsockname(s, (sockaddr*)&a, &n);
        close(s);
        return ntohs(a.sin_port);
    }
    ~Dovecot() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) system(("rm -rf '" + dir + "'").c_str());
    }
};

TEST_F(Pop3, DovecotsMessagesAreFetchedAndDeletedOnIt) {
    Dovecot dovecot;
    if (!dovecot.Start()) GTEST_SKIP() << "dovecot can be run only by root here";
    const std::vector<std::string> messages = {Msg(1, "..a dot line\r\nend\r\n"),
                                               Msg(2, std::string(6000, 'q') + "\r\n")};
    dovecot.Put("1.host:2,", messages[0]);
    dovecot.Put("2.host:2,", messages[1]);
    ASSERT_TRUE(dovecot.Run()) << PcTestReadFile(dovecot.dir + "/dovecot.log");
    Set(g_Settings.pop3server, ("127.0.0.1:" + std::to_string(dovecot.port)).c_str());
    g_SettingFlags1 |= SF1_SERVERDELETE;
    EXPECT_TRUE(Get());
    EXPECT_TRUE(boxes.empty()) << Boxes()[0];
    // The server's order is its own: each slot holds one of the two.
    const std::string a = ReadSlot("mail", 0), b = ReadSlot("mail", 1);
    EXPECT_TRUE((Same(a, Stored(messages[0])) && Same(b, Stored(messages[1]))) ||
                (Same(a, Stored(messages[1])) && Same(b, Stored(messages[0]))))
        << a.substr(0, 80) << "\n"
        << b.substr(0, 80);
    EXPECT_FALSE(SlotExists("mail", 2));
    EXPECT_EQ(g_MailBox.messageCount, 2);
    EXPECT_EQ(dovecot.Left(), 0) << PcTestReadFile(dovecot.dir + "/dovecot.log");
    EXPECT_EQ(Bookmark(), "");
}

}  // namespace
