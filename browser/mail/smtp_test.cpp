// Sending mail: the message the SMTP sink on loopback receives and the copy
// in the box "mail", byte for byte; attachments read back by Python's email
// package; forwarding; every refusal and broken server; the outbox run;
// the copy's writer killed at each step; the helpers as tables.
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <regex>

#include "br_load.h"
#include "mail_fixture.h"
#include "pc/pctest_dos.h"
#include "test_files.h"
#include "vu_dos.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

// The same seed gives the same bytes in every run, so a failure can be repeated. Each byte is the
// low part of one draw, which brings in zeros, line ends and values above 7Fh.
std::string Bytes(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s((size_t)n, 0);
    for (char& c : s) c = (char)rng();
    return s;
}

std::string Hex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    // The unsigned type matters: a signed char of 80h or more would give a negative index into
    // digits.
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

// What a shell command writes to its standard output.
std::string CommandOutput(const std::string& command) {
    // A command that cannot be started gives "", and its exit status is not looked at; the
    // caller's comparison with the expected text is what fails then.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
        pclose(p);
    }
    return out;
}

// What Python's email package reads in a message: one line per part, in
// its walk order: the type, the file name ("-" for none), the disposition
// ("-") and the decoded bytes in hex (for a message part: its subject).
std::string PythonParts(const std::string& message) {
    // The file object has to live until the command has run, since the script opens its path as
    // its first argument. The walk goes on into a forwarded message, so the line with its subject
    // is followed by lines for its own parts.
    PcTestTextFile file("smtpmsg", message);
    const std::string command =
        "/usr/bin/python3 -c \"import email,sys\n"
        "m=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
        "for p in m.walk():\n"
        "  t=p.get_content_type()\n"
        "  if t=='message/rfc822': print(t, p.get_payload(0)['Subject']); continue\n"
        "  if p.is_multipart(): print(t); continue\n"
        "  print(t, p.get_filename() or '-', p.get_content_disposition() or '-',"
        " p.get_payload(decode=True).hex())\n\" " +
        std::string(file.path);
    return CommandOutput(command);
}

// Python's Base64 of the bytes, in one line.
std::string PythonBase64(const std::string& bytes) {
    // An encoder independent of the one under test, so that a mistake in MimeBase64Encode cannot
    // cancel itself out.
    PcTestTextFile file("smtpb64", bytes);
    const std::string command =
        "/usr/bin/python3 -c \"import base64,sys;"
        "sys.stdout.write(base64.b64encode(open(sys.argv[1],'rb').read()).decode())\" " +
        std::string(file.path);
    return CommandOutput(command);
}

// Base64 text in lines of 72, each full line ended by CR LF.
std::string Lines72(const std::string& b64) {
    std::string s;
    for (size_t at = 0; at < b64.size(); at += 72) {
        s += b64.substr(at, 72);
        // 144 characters give two lines that both end in CR LF; 80 give one such line and 8
        // characters with no line end after them.
        if (b64.size() - at >= 72) s += "\r\n";
    }
    return s;
}

// The PC's time of day moved on by each wait for a reply, so that a
// server that never answers runs out its time at once.
int MovingClock(int code) {
    // The recorder is still called, so the progress codes are kept as they are without this clock.
    NavRecordProgress(code);
    if (code == PC_RECEIVING) {
        DateTimeRec t{};
        VuGetDateTime(&t);
        int seconds = (t.hours * 60 + t.minutes) * 60 + t.seconds + 10;
        // Past midnight the time wraps and the date stays: 23:59:55 and ten seconds make 86405,
        // which becomes 5, so 00:00:05.
        seconds %= 86400;
        t.hours = (uint8_t)(seconds / 3600);
        t.minutes = (uint8_t)(seconds / 60 % 60);
        t.seconds = (uint8_t)(seconds % 60);
        VuSetDateTime(&t);
    }
    return 1;
}

}  // namespace

using SmtpTables = MailTest;

// Sends through the SMTP sink with a fixed time zone and signature, which the expected texts below
// rely on. The signature holds a bare line feed, so each copy that ends in "-- \r\nsig" also shows
// that line ends were converted.
struct SmtpTest : MailTest {
    void SetUp() override {
        MailTest::SetUp();
        if (HasFatalFailure()) return;
        Set(g_Settings.timezone, "+0900");
        Set(g_Settings.signature, "-- \nsig");
        UseSmtp();
    }
    // The copy of slot n in the box "mail", read through the PC.
    static std::string CopyOf(int n) {
        // A missing copy reads as "", the same as an empty one; SlotExists is what tells the two
        // apart.
        char path[32];
        snprintf(path, sizeof path, "C:\\MAIL\\mail%04d.txt", n);
        std::string s;
        if (DOS_FILE* f = dos_fopen(path, "rb")) {
            char b[4096];
            size_t got;
            while ((got = dos_fread(b, 1, sizeof b, f)) > 0) s.append(b, got);
            dos_fclose(f);
        }
        return s;
    }
    // The heap used, the texts of the boxes answered and the progress codes
    // seen set aside.
    static size_t Heap() {
        // Clearing alone keeps the capacity of the vectors, which would still count as used heap.
        // The call also forgets the boxes seen so far, so a test has to check those before it
        // measures again.
        g_NavProgress.codes.clear();
        g_NavProgress.codes.shrink_to_fit();
        boxes.clear();
        boxes.shrink_to_fit();
        titles.clear();
        titles.shrink_to_fit();
        return PageHeapBytes();
    }
    // The part after the semicolon is taken from message text 112, as the writer of the copy does,
    // so the expected header follows the message table.
    static std::string Plain() { return "Content-Type: text/plain;" + Message(112) + "\r\n"; }
    // The Date line of a copy, which the PC's clock makes.
    static std::string DateLine(const std::string& copy) {
        // The pattern wants a line end in front, so it finds the date only behind the marker line;
        // substr(2) then takes that line end off and leaves the one after the date. A date of
        // another form gives "(no date)", which makes the comparison fail with a readable text.
        std::smatch m;
        static const std::regex date(
            "\r\nDate: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), [ 1-3][0-9] "
            "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9][0-9] "
            "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] \\+0900\r\n");
        if (!std::regex_search(copy, m, date)) return "(no date)";
        return m.str().substr(2);
    }
    static std::string Boundary(const std::string& copy) {
        std::smatch m;
        // Two dashes and 32 digits, 34 characters in all. In a delimiter line two more dashes
        // stand in front of them.
        static const std::regex b("boundary=\"(--[0-9]{32})\"\r\n");
        return std::regex_search(copy, m, b) ? m.str(1) : "(no boundary)";
    }
    // With the default outbox slot of -1 a successful sending deletes nothing from the outbox.
    static bool Send(const char* to, const char* cc, const char* subject, const char* attachment,
                     const char* body, int32_t outbox = -1) {
        return SmtpSendMessage(g_TopFrame, to, cc, subject, attachment, body, outbox);
    }
    // Message text 81 is itself the format, and the server's reply is put into it with its line
    // end kept.
    static std::string Reply81(const std::string& reply) {
        char text[600];
        snprintf(text, sizeof text, Message(81).c_str(), reply.c_str());
        return text;
    }
};

TEST_F(SmtpTest, SendsAPlainMessageAsTheCopyHoldsIt) {
    // With "mail" as the box in use, the sending also has to enter the copy into the index, which
    // the last checks of this test look at.
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    ASSERT_TRUE(
        Send("Ann <ann@x.test>", "bob@y.test", "Hello", "", "one\r\n.dot\r\n..two\r\nlast"));
    EXPECT_EQ(g_LoadStatus, LS_DONE);
    EXPECT_TRUE(boxes.empty());
    const std::string copy = CopyOf(0);
    const std::string date = DateLine(copy);
    // The copy holds the message as composed: single dots, no terminator.
    const std::string message = date +
                                "X-Mailer: Nimbro Version 4.00\r\n"
                                "MIME-Version: 1.0\r\n"
                                "From: user@nimbro.test\r\n"
                                "To: Ann <ann@x.test>\r\n"
                                "cc: bob@y.test\r\n"
                                "Subject: Hello\r\n" +
                                Plain() +
                                "Content-Transfer-Encoding: 7bit\r\n"
                                "\r\n"
                                "one\r\n.dot\r\n..two\r\nlast\r\n-- \r\nsig";
    // The marker line stands in the stored copy only; the data compared next begins with the date.
    EXPECT_EQ(copy, "X-Nimbro: sent mail\r\n" + message);
    // The text ends in "sig" without a line end. One has to be sent before the terminating dot so
    // that the dot stands on a line of its own, and the sink counts it as data.
    EXPECT_EQ(MailSmtpSink::Data(SMTP_ACCEPT, 1), message + "\r\n");
    EXPECT_EQ(MailSmtpSink::Envelope(SMTP_ACCEPT, 1),
              "helo nimbro.test\nfrom user@nimbro.test\nrcpt ann@x.test\nrcpt bob@y.test\n");
    const std::string raw = MailSmtpSink::Raw(SMTP_ACCEPT);
    // The 6 is the length of "DATA\r\n", so the comparison covers every command up to and
    // including that one, and shows that a recipient in cc gets its own RCPT.
    EXPECT_EQ(raw.substr(0, raw.find("DATA\r\n") + 6),
              "HELO nimbro.test\r\nMAIL FROM: <user@nimbro.test>\r\nRCPT TO: <ann@x.test>\r\n"
              "RCPT TO: <bob@y.test>\r\nDATA\r\n");
    // On the wire every line that begins with a dot has one more.
    EXPECT_NE(raw.find("\r\none\r\n..dot\r\n...two\r\nlast\r\n-- \r\nsig\r\n.\r\n"),
              std::string::npos);
    // The record of the connection ends with the terminating line.
    EXPECT_EQ(raw.substr(raw.size() - 5), "\r\n.\r\n");
    // The box shown has the copy in its index.
    EXPECT_EQ(g_MailBox.messageCount, 1);
    EXPECT_EQ(g_MailBox.index[0].flags, MIF_PRESENT | MIF_SENT);
    EXPECT_STREQ(g_MailBox.index[0].subject, "Hello");
    EXPECT_EQ(g_SockOpenCount, 0);
}

TEST_F(SmtpTest, NothingOfASendingOutlivesIt) {
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    // The first sending warms the PC up.
    ASSERT_TRUE(Send("Ann <ann@x.test>", "", "Again", "", "x"));
    const size_t heap = Heap();
    // The same arguments as before: what is allocated once and kept falls into the first sending,
    // so a difference now would be a text that this one did not free.
    ASSERT_TRUE(Send("Ann <ann@x.test>", "", "Again", "", "x"));
    EXPECT_EQ(Heap(), heap);
    EXPECT_EQ(g_MailBox.messageCount, 2);
}

TEST_F(SmtpTest, BareLineEndsArriveAsDataNeverAsCommands) {
    // A line end other than CR LF before a dot line must not let the server
    // read the rest as commands of a second message.
    const char* body =
        "a\n.\r\nMAIL FROM: <evil@x.test>\r\nRCPT TO: <victim@y.test>\r\nDATA\r\nforged\r\n"
        "b\r.\r\nc\n";
    ASSERT_TRUE(Send("to@x.test", "", "s", "", body));
    const std::string data = MailSmtpSink::Data(SMTP_ACCEPT, 1);
    // The body's last line feed and the one put before the signature make the empty line after
    // "c". The sink shows the dots single again, since it takes off what was stuffed for the wire.
    EXPECT_NE(data.find("\r\n\r\na\r\n.\r\nMAIL FROM: <evil@x.test>\r\nRCPT TO: "
                        "<victim@y.test>\r\nDATA\r\nforged\r\nb\r\n.\r\nc\r\n\r\n-- \r\nsig\r\n"),
              std::string::npos)
        << data;
    // No second envelope: the lines that look like commands were received as text of the first
    // message.
    EXPECT_EQ(MailSmtpSink::Envelope(SMTP_ACCEPT, 2), "");
    EXPECT_EQ(MailSmtpSink::Envelope(SMTP_ACCEPT, 1),
              "helo nimbro.test\nfrom user@nimbro.test\nrcpt to@x.test\n");
    // The copy holds CR LF line ends only.
    const std::string copy = CopyOf(0);
    // Both directions are checked: an LF needs a CR before it and a CR needs an LF after it, also
    // at the two ends of the text.
    for (size_t i = 0; i < copy.size(); ++i) {
        const bool lf = copy[i] == '\n', cr = copy[i] == '\r';
        ASSERT_TRUE(!lf || (i > 0 && copy[i - 1] == '\r')) << i;
        ASSERT_TRUE(!cr || (i + 1 < copy.size() && copy[i + 1] == '\n')) << i;
    }
}

TEST_F(SmtpTest, AttachmentsGoInBase64LinesThatPythonReadsBack) {
    ASSERT_EQ(dos_mkdir("C:\\ATT"), 0);
    // The host's directory behind drive C, so a file written here is opened by the mail code under
    // C:\ATT.
    const std::string drive = std::string(PcTestDrivePath(2)) + "/ATT/";
    // 108 bytes: two full lines; 60: a full line and one of 8 characters;
    // 2500: more than one block of the reader; 0: no line at all.
    const std::string photo = Bytes(108, 1), data = Bytes(60, 2), big = Bytes(2500, 3);
    PcTestWriteFile(drive + "PHOTO.JPG", photo);
    PcTestWriteFile(drive + "DATA.BIN", data);
    PcTestWriteFile(drive + "BIG.GIF", big);
    PcTestWriteFile(drive + "EMPTY.TXT", "");
    ASSERT_TRUE(Send("to@x.test", "", "Files",
                     "C:\\ATT\\PHOTO.JPG, C:\\ATT\\DATA.BIN, "
                     "C:\\ATT\\BIG.GIF, C:\\ATT\\EMPTY.TXT",
                     "see the files"));
    const std::string copy = CopyOf(0);
    const std::string b = Boundary(copy);
    const std::string photo64 = PythonBase64(photo), data64 = PythonBase64(data);
    // These two lengths are what the cuts at 72 in the expected text rest on.
    ASSERT_EQ(photo64.size(), 144u);
    ASSERT_EQ(data64.size(), 80u);
    // The CR LF in front of a delimiter belongs to the delimiter. PHOTO.JPG ends with a full line
    // and its own CR LF, so an empty line appears there, while the short last line of DATA.BIN is
    // followed by the delimiter at once. An empty cc writes no header line.
    const std::string message =
        DateLine(copy) +
        "X-Mailer: Nimbro Version 4.00\r\nMIME-Version: 1.0\r\nFrom: user@nimbro.test\r\n"
        "To: to@x.test\r\nSubject: Files\r\n"
        "Content-Type: multipart/mixed; boundary=\"" +
        b +
        "\"\r\n\r\n"
        "This is a multi-part message in MIME format.\r\n--" +
        b + "\r\n" + Plain() +
        "Content-Transfer-Encoding: 7bit\r\n"
        "\r\nsee the files\r\n-- \r\nsig"
        "\r\n--" +
        b +
        "\r\nContent-Type: image/jpeg; name=\"PHOTO.JPG\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: inline; filename=\"PHOTO.JPG\"\r\n\r\n" +
        photo64.substr(0, 72) + "\r\n" + photo64.substr(72) + "\r\n" + "\r\n--" + b +
        "\r\nContent-Type: application/octet-stream; name=\"DATA.BIN\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"DATA.BIN\"\r\n\r\n" +
        data64.substr(0, 72) + "\r\n" + data64.substr(72) + "\r\n--" + b +
        "\r\nContent-Type: image/gif; name=\"BIG.GIF\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: inline; filename=\"BIG.GIF\"\r\n\r\n" +
        Lines72(PythonBase64(big)) + "\r\n--" + b +
        "\r\nContent-Type: application/octet-stream; name=\"EMPTY.TXT\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"EMPTY.TXT\"\r\n\r\n"
        "\r\n--" +
        b + "--\r\n";
    EXPECT_EQ(copy, "X-Nimbro: sent mail\r\n" + message);
    const std::string received = MailSmtpSink::Data(SMTP_ACCEPT, 1);
    EXPECT_EQ(received, message + "\r\n");
    // The bytes come back through a parser that shares no code with the writer. The empty file's
    // line ends with a blank, because its hex text is empty.
    EXPECT_EQ(PythonParts(received),
              "multipart/mixed\n"
              "text/plain - - " +
                  Hex("see the files\r\n-- \r\nsig") +
                  "\n"
                  "image/jpeg PHOTO.JPG inline " +
                  Hex(photo) +
                  "\n"
                  "application/octet-stream DATA.BIN attachment " +
                  Hex(data) +
                  "\n"
                  "image/gif BIG.GIF inline " +
                  Hex(big) +
                  "\n"
                  "application/octet-stream EMPTY.TXT attachment \n");
}

TEST_F(SmtpTest, ForwardsASentCopyWithItsDotLinesSingle) {
    ASSERT_TRUE(Send("to@x.test", "", "First", "", "a\r\n.\r\nb"));
    const std::string first = CopyOf(0);
    // The first copy holds slot 0, so this one is written to slot 1.
    ASSERT_TRUE(Send("other@x.test", "", "Fwd: First", "forward_mail0000", "below"));
    const std::string copy = CopyOf(1);
    const std::string b = Boundary(copy);
    // The marker line is the box's own and must not travel inside the forwarded message.
    const std::string inner = first.substr(strlen("X-Nimbro: sent mail\r\n"));
    EXPECT_NE(copy.find("\r\nsig\r\n--" + b +
                        "\r\nContent-Type: message/rfc822\r\nContent-Transfer-Encoding: 7bit\r\n"
                        "Content-Disposition: inline\r\n\r\n" +
                        inner + "\r\n--" + b + "--\r\n"),
              std::string::npos)
        << copy;
    const std::string received = MailSmtpSink::Data(SMTP_ACCEPT, 2);
    EXPECT_EQ(received, copy.substr(strlen("X-Nimbro: sent mail\r\n")) + "\r\n");
    const std::string raw = MailSmtpSink::Raw(SMTP_ACCEPT);
    // The copy keeps the lone dot as it is; only the transmission doubles it, in a forwarded text
    // just as in a body.
    EXPECT_NE(raw.find("\r\na\r\n..\r\nb\r\n-- \r\nsig\r\n--" + b), std::string::npos);
    EXPECT_EQ(PythonParts(received), "multipart/mixed\ntext/plain - - " +
                                         Hex("below\r\n-- \r\nsig") +
                                         "\nmessage/rfc822 First\n"
                                         "text/plain - - " +
                                         Hex("a\r\n.\r\nb\r\n-- \r\nsig") + "\n");
}

TEST_F(SmtpTest, ForwardsAnOlderCopyKeptStuffedWithoutItsTerminator) {
    // Copies of older versions hold the data as it was sent: dots stuffed,
    // the terminating line kept.
    WriteSlot("mail", 4, "X-Nimbro: sent mail\r\nSubject: Old\r\n\r\nx\r\n..\r\n...y\r\n.\r\n");
    // The stored header has no plain text type and the text ends with a dot line, and both
    // together mark it as kept in its stuffed form.
    ASSERT_TRUE(Send("to@x.test", "", "Fwd", "forward_mail0004", "b"));
    const std::string copy = CopyOf(0);
    // One dot comes off each stuffed line, so ".." gives "." and "...y" gives "..y". The
    // terminating line is cut with the line end before it, and the delimiter's own CR LF follows
    // "..y" directly.
    EXPECT_NE(copy.find("inline\r\n\r\nSubject: Old\r\n\r\nx\r\n.\r\n..y\r\n--"), std::string::npos)
        << copy;
}

TEST_F(SmtpTest, ForwardsASentCopyWhoseLastLineIsADotAsItIs) {
    // Without a signature the copy's own text ends with a dot line, as an
    // older copy's terminator did: it must still go in whole.
    Set(g_Settings.signature, "");
    // The line feed put before the empty signature ends the dot line, so the stored text closes
    // with CR LF, dot, CR LF.
    ASSERT_TRUE(Send("to@x.test", "", "Dots", "", "x\r\n..y\r\n."));
    const std::string first = CopyOf(0);
    const std::string inner = first.substr(strlen("X-Nimbro: sent mail\r\n"));
    // Makes sure that the copy really ends like a stuffed one; otherwise the check below would
    // prove nothing.
    ASSERT_EQ(inner.substr(inner.size() - 5), "\r\n.\r\n");
    ASSERT_TRUE(Send("other@x.test", "", "Fwd: Dots", "forward_mail0000", "below"));
    const std::string copy = CopyOf(1);
    const std::string b = Boundary(copy);
    // What saves the text is the plain type named in its header. Taken for a stuffed copy, it
    // would lose its last line and one dot of "..y".
    EXPECT_NE(copy.find("Content-Disposition: inline\r\n\r\n" + inner + "\r\n--" + b + "--\r\n"),
              std::string::npos)
        << copy;
    EXPECT_EQ(PythonParts(MailSmtpSink::Data(SMTP_ACCEPT, 2)), "multipart/mixed\ntext/plain - - " +
                                                                   Hex("below\r\n") +
                                                                   "\nmessage/rfc822 Dots\n"
                                                                   "text/plain - - " +
                                                                   Hex("x\r\n..y\r\n.\r\n") + "\n");
}

TEST_F(SmtpTest, TheBoundaryOccursNeitherInTheBodyNorInTheForwardedMessage) {
    // A forwarded message holding a delimiter line of every boundary the
    // clock can seed: whichever the hundredths give is found in it.
    std::string text = "Subject: Many\r\n\r\n";
    for (unsigned s = 0; s < 100; ++s) {
        // The same seeding and the same order of digits as MakeBoundary uses. If either changes
        // there, this loop has to follow, or the texts made here no longer meet the first boundary
        // drawn.
        dos_srand(s * 10u);
        std::string boundary = "--";
        for (int i = 0; i < 32; ++i) boundary += (char)('0' + dos_rand() % 10);
        text += "--" + boundary + "\r\n";
    }
    WriteSlot("mail", 3, text);
    // The hundredths run from 0 to 99, so the first boundary drawn always stands in the forwarded
    // text and at least one more has to be drawn.
    ASSERT_TRUE(Send("to@x.test", "", "Fwd: Many", "forward_mail0003", "b"));
    const std::string copy = CopyOf(0);
    const std::string b = Boundary(copy);
    // Stops the test when no boundary was found, since the text returned in that case is not in
    // the forwarded message either and would pass the next check.
    ASSERT_EQ(b.size(), 34u) << copy;
    EXPECT_EQ(text.find(b), std::string::npos) << b;
    EXPECT_NE(copy.find("inline\r\n\r\n" + text + "\r\n--" + b + "--\r\n"), std::string::npos)
        << copy;
}

namespace {

// The second read of each opening of a slot's copy fails, as on a bad disk.
PcHandlerFn g_dos;
int g_copyHandle = -1, g_copyReads;
void FailingSecondReadOfTheCopy(PcRegs* r) {
    // Function 3Fh reads from the handle in BX. The failure is reported as DOS does it, with the
    // carry flag set and the error code in AX, and the real handler is not called.
    if (r->ah == 0x3F && r->bx == g_copyHandle && ++g_copyReads == 2) {
        r->ax = 0x1E;  // read fault
        r->eflags |= PC_FLAG_CF;
        return;
    }
    // Worked out before the call, because a successful open returns the handle in AX and so
    // overwrites the function number in AH.
    const bool open = r->ah == 0x3D && strcasestr((const char*)(uintptr_t)r->edx, "mail0000.txt");
    g_dos(r);
    if (open && !(r->eflags & PC_FLAG_CF)) {
        // Kept only after a successful open; the count starts again with each opening, so the
        // first read of the copy still succeeds.
        g_copyHandle = r->ax;
        g_copyReads = 0;
    }
}

}  // namespace

TEST_F(SmtpTest, ACopyThatCannotBeReadWholeIsNotSent) {
    std::string body;
    // More than 20000 bytes, so that one read is not expected to bring the whole copy and the
    // failing second read falls inside the data.
    for (int i = 0; body.size() < 20000; ++i) body += "line " + std::to_string(i) + "\r\n";
    g_copyHandle = -1;
    g_dos = PcTestHookDos(FailingSecondReadOfTheCopy);
    const bool sent = Send("to@x.test", "", "Long", "", body.c_str());
    // The real handler goes back before the first assertion, since one that fails leaves the test
    // at once and would keep the faulty handler in place for the tests after it.
    PcTestHookDos(g_dos);
    // Proves that the failing read was reached; without it a short copy would go through
    // untouched.
    ASSERT_GE(g_copyReads, 2);
    EXPECT_FALSE(sent);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Message(82));
    EXPECT_EQ(titles[0], Message(83));
    // The copy was complete on disk, but it goes again because the message was not sent.
    EXPECT_FALSE(SlotExists("mail", 0));
    EXPECT_EQ(g_SockOpenCount, 0);
    // The server never got the terminating line: no message was taken.
    EXPECT_EQ(MailSmtpSink::Envelope(SMTP_ACCEPT, 1), "");
    const std::string raw = MailSmtpSink::Raw(SMTP_ACCEPT);
    // The fault came after DATA, so part of the text may have been received. Without the
    // terminating line the server has no end of message and takes nothing.
    EXPECT_NE(raw.find("DATA\r\n"), std::string::npos);
    EXPECT_EQ(raw.find("\r\n.\r\n"), std::string::npos);
}

TEST_F(SmtpTest, AMissingForwardedMessageSendsNothing) {
    // Slot 9 is empty, so the copy fails before any file is opened for writing. The connection
    // stands by then, but the transmission is never begun.
    EXPECT_FALSE(Send("to@x.test", "", "Fwd", "forward_mail0009", "b"));
    // At least one box, since SmtpSendMessage goes on to SmtpShowError after the box of the
    // writer; only the first is checked.
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Message(80));
    EXPECT_EQ(titles[0], Message(84));
    EXPECT_FALSE(SlotExists("mail", 0));
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_ACCEPT).find("MAIL FROM"), std::string::npos);
}

TEST_F(SmtpTest, EachRefusalOrBrokenServerLeavesNoCopyAndSaysWhy) {
    // Needed for the servers that never finish a reply: each wait moves the clock on by ten
    // seconds, so the time limit passes without the test waiting for it.
    g_ProgressCallback = MovingClock;
    const struct {
        int mode;
        const char* to;
        std::string box;   // "" for message text 82
        const char* last;  // the last command the server received
    } cases[] = {
        {SMTP_RCPT, "refuse@x.test", "550 no such user here\r\n", "RCPT TO: <refuse@x.test>\r\n"},
        {SMTP_FINAL, "to@x.test", "554 message refused: <policy> & \"rules\"\r\n", "\r\n.\r\n"},
        {SMTP_DATA, "to@x.test", "554 no data for you\r\n", "DATA\r\n"},
        {SMTP_GREETING, "to@x.test", "554 no service for you\r\n", ""},
        {SMTP_DROP, "to@x.test", "", "DATA\r\n"},
        {SMTP_ENDLESS, "to@x.test", "", ""},
        {SMTP_MUTE, "to@x.test", "", ""},
        {SMTP_STALL, "to@x.test", "", "\r\n.\r\n"},
    };
    // The second round finds the PC warmed up: its heap must come back.
    // The setting is rewritten in place: a text freed in the round would
    // blur the heap's figure.
    Set(g_Settings.smtpserver, "127.0.0.1:65535                 ");
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(kMailSmtpModes[c.mode]);
            // Copied into the buffer set above, whose trailing blanks leave room for every address
            // of the sink; a new allocation here would change the figure measured next.
            strcpy(g_Settings.smtpserver, MailSmtpSink::Address(c.mode).c_str());
            // Measuring also empties the list of boxes, so the single box expected below belongs
            // to this case alone.
            const size_t heap = Heap();
            EXPECT_FALSE(Send(c.to, "", "s", "", "body"));
            EXPECT_EQ(g_LoadStatus, LS_DONE);
            EXPECT_FALSE(SlotExists("mail", 0));
            ASSERT_EQ(boxes.size(), 1u);
            // A reply with a refusal is shown in the server's own words through message text 81; a
            // server that gave none leads to message text 82.
            EXPECT_EQ(boxes[0], c.box.empty() ? Message(82) : Reply81(c.box));
            EXPECT_EQ(titles[0], Message(83));
            // The first round may still allocate what is kept for good, so only the second is
            // compared.
            if (round) {
                EXPECT_EQ(Heap(), heap);
            }
            EXPECT_EQ(g_SockOpenCount, 0);
            const std::string raw = MailSmtpSink::Raw(c.mode);
            // Compares the end of the record with the last command expected. The smaller of the
            // two lengths keeps the start from going below zero when less was received, and an
            // empty last compares nothing with nothing.
            EXPECT_EQ(raw.substr(raw.size() - std::min(raw.size(), strlen(c.last))), c.last);
        }
    }
    // A refused DATA gets no data.
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_DATA).find("body"), std::string::npos);
}

TEST_F(SmtpTest, NoServerListeningShowsTheFailure) {
    // Nothing is expected to listen on port 1, so the connection itself fails and there is no
    // reply to show.
    Set(g_Settings.smtpserver, "127.0.0.1:1");
    EXPECT_FALSE(Send("to@x.test", "", "s", "", "body"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Message(82));
    EXPECT_FALSE(SlotExists("mail", 0));
}

TEST_F(SmtpTest, ASlowServerStillTakesTheMessage) {
    SmtpMode(SMTP_SLOW);
    ASSERT_TRUE(Send("to@x.test", "", "Slow", "", "x"));
    // The 21 characters cut off are the marker line "X-Nimbro: sent mail" with its CR LF.
    EXPECT_EQ(MailSmtpSink::Data(SMTP_SLOW, 1), CopyOf(0).substr(21) + "\r\n");
}

TEST_F(SmtpTest, RepliesOfSeveralLinesAreReadWhole) {
    // The greeting's lines come apart: the reply to HELO must not be taken
    // for the greeting's rest.
    SmtpMode(SMTP_LINES);
    // A reply counted one line too early would shift every later answer by one command, and the
    // sending would fail or show a box.
    ASSERT_TRUE(Send("to@x.test", "", "Lines", "", "x"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(MailSmtpSink::Data(SMTP_LINES, 1), CopyOf(0).substr(21) + "\r\n");
}

TEST_F(SmtpTest, RecipientsAreSplitOutsideQuotedNamesAndComments) {
    // The comma in the quoted name and the semicolon in the comment do not split. The element
    // between ",  ;" holds only blanks and must lead to no RCPT command.
    ASSERT_TRUE(Send("\"Doe, John\" <john@x.test>, a@x.test;b@x.test ,  ; c@x.test (Cee; C)",
                     "\"Roe; R\" <r@y.test>", "s", "", "x"));
    // The recipients come in the order of the list, first those of To and then those of cc.
    EXPECT_EQ(MailSmtpSink::Envelope(SMTP_ACCEPT, 1),
              "helo nimbro.test\nfrom user@nimbro.test\nrcpt john@x.test\nrcpt a@x.test\n"
              "rcpt b@x.test\nrcpt c@x.test\nrcpt r@y.test\n");
}

TEST_F(SmtpTest, HeloNamesADomainWhateverTheSettingsGive) {
    // The rows step down the choices: the domain name set, else the domain of the mail address,
    // else the IP address in brackets, else "localhost". A text that is no IP address is passed
    // over.
    const struct {
        const char* domainname;
        const char* mailaddress;
        const char* ipaddress;
        const char* helo;
    } cases[] = {
        {"nimbro.test", "user@nimbro.test", "", "nimbro.test"},
        {"", "\"Taro\" <taro@example.jp>", "", "example.jp"},
        {"", "nobody", "192.168.1.5", "[192.168.1.5]"},
        {"", "nobody", "not an address", "localhost"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mailaddress);
        Set(g_Settings.domainname, c.domainname);
        Set(g_Settings.mailaddress, c.mailaddress);
        Set(g_Settings.ipaddress, c.ipaddress);
        ASSERT_TRUE(Send("to@x.test", "", "s", "", "x"));
        // The sink numbers the messages over all connections, so each sending is looked up under
        // the next number.
        const std::string env = MailSmtpSink::Envelope(SMTP_ACCEPT, ++n);
        // Only the first line is compared, since the sender in the second changes with the mail
        // address of the row.
        EXPECT_EQ(env.substr(0, env.find('\n')), std::string("helo ") + c.helo);
    }
}

TEST_F(SmtpTest, SendAllStopsAtTheFirstFailingMessage) {
    SmtpMode(SMTP_RCPT);
    // Builds a message as the outbox stores it: the attachment stands in a header line of its own,
    // and the recipient is repeated in the subject so that each message can be told from the
    // others.
    auto waiting = [](const char* to, const char* attachment, const char* body) {
        return std::string(
                   "X-Nimbro: waiting mail\r\nDate: Tue, 31 Dec 1996 23:30:00 +0900\r\n"
                   "From: user@nimbro.test\r\nTo: ") +
               to + "\r\ncc: \r\nX-Nimbro-Attachment: " + attachment + "\r\nSubject: S " + to +
               "\r\n\r\n" + body;
    };
    // A marker line of blanks is still a marker, and it has to be gone from the forwarded text
    // checked below.
    WriteSlot("mail", 7, "X-Nimbro:            \r\nSubject: Kept\r\n\r\nkept");
    WriteSlot("send", 0, waiting("one@x.test", "forward_mail0007", "first"));
    WriteSlot("send", 1, waiting("two@x.test", "C:\\NONE.BIN", "second"));
    WriteSlot("send", 2, waiting("refuse@x.test", "", "third"));
    WriteSlot("send", 3, waiting("four@x.test", "", "fourth"));
    // The result is false because of the third message; the skipped second one does not stop the
    // run.
    EXPECT_FALSE(SmtpSendAll(g_TopFrame));
    // The first (forwarding a stored message) went and left the outbox; the
    // second was skipped; the third
    // was refused and stays; the fourth was never tried.
    EXPECT_NE(MailSmtpSink::Data(SMTP_RCPT, 1).find("Subject: S one@x.test\r\n"),
              std::string::npos);
    EXPECT_NE(MailSmtpSink::Data(SMTP_RCPT, 1).find("\r\n\r\nfirst\r\n-- \r\nsig"),
              std::string::npos);
    // The forwarded text is the message of slot 7 without its marker, followed directly by the
    // closing delimiter.
    EXPECT_NE(MailSmtpSink::Data(SMTP_RCPT, 1)
                  .find("message/rfc822\r\nContent-Transfer-Encoding: 7bit\r\nContent-Disposition: "
                        "inline\r\n\r\nSubject: Kept\r\n\r\nkept\r\n--"),
              std::string::npos);
    EXPECT_EQ(MailSmtpSink::Envelope(SMTP_RCPT, 2), "");
    EXPECT_FALSE(SlotExists("send", 0));
    EXPECT_TRUE(SlotExists("send", 1));
    EXPECT_TRUE(SlotExists("send", 2));
    EXPECT_TRUE(SlotExists("send", 3));
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_RCPT).find("four@x.test"), std::string::npos);
    // The unreadable attachment is found before the connection is opened, so the server never
    // hears of this recipient.
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_RCPT).find("two@x.test"), std::string::npos);
    // One box for the skipped message and one for the refusal, in the order of the run.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], Message(80));
    EXPECT_EQ(titles[0], Message(84));
    EXPECT_EQ(boxes[1], Reply81("550 no such user here\r\n"));
    // Slot 0 holds the copy of the first message. The refused message had a copy in slot 1, which
    // was removed again.
    EXPECT_TRUE(SlotExists("mail", 0));
    EXPECT_FALSE(SlotExists("mail", 1));
    EXPECT_EQ(g_LoadTotalBytes, 4);
    // Three of four: the sent, the skipped and the refused message were each counted as begun, the
    // last one was not.
    EXPECT_EQ(g_LoadCurrentBytes, 3);
    // The outbox is still the box in use, and its count fell from four to three with the message
    // that left.
    EXPECT_EQ(g_MailBox.messageCount, 3);
}

TEST_F(SmtpTest, AFullBoxKeepsNoCopyAndSendsNothing) {
    // Two slots, both taken below, so the search for a free one runs to its end and no file is
    // written.
    g_Settings.maxmail = 2;
    WriteSlot("mail", 0, "X-Nimbro: unread mail\r\n\r\na");
    WriteSlot("mail", 1, "X-Nimbro: unread mail\r\n\r\nb");
    EXPECT_FALSE(Send("to@x.test", "", "s", "", "x"));
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Message(72));
    EXPECT_EQ(titles[0], Message(47));
    // The connection was made before the box proved full, but no message was begun on it.
    EXPECT_EQ(MailSmtpSink::Raw(SMTP_ACCEPT).find("MAIL FROM"), std::string::npos);
}

TEST_F(SmtpTest, TheCopyKilledAtEachStepIsWholeOrAbsent) {
    int steps = 0;
    std::string whole;
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 60);
        // Each step has its own process, so the kill ends only the child, and what it left on the
        // disk is there for the parent to look at.
        const pid_t child = fork();
        if (child == 0) {
            char path[MAIL_PATH_SIZE];
            PcTestKillAtDosStep(step);
            // _exit leaves without running the exit handlers or flushing the buffers that the
            // child inherited from the test program. Any result other than slot 0 becomes 4, which
            // the parent does not accept.
            _exit(SmtpWriteCopy("user@nimbro.test", "to@x.test", "", "Kill", "", "body", path) == 0
                      ? 0
                      : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        // 0 means that the writer ran to its end, 9 that it was stopped at the chosen step.
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        if (SlotExists("mail", 0)) {
            const std::string copy = CopyOf(0);
            // Header end and body are 4 and 4 characters, so these 8 show that the copy is
            // complete. There is no signature, because SmtpWriteCopy is called directly and
            // SmtpSendMessage is what adds it.
            EXPECT_EQ(copy.substr(copy.size() - 8), "\r\n\r\nbody") << "step " << step;
            if (rc == 0) {
                whole = copy;
                steps = step;
                break;
            }
            // Reached when a stopped writer had already given the copy its name; the loop ends
            // here, since the next child would find slot 0 taken.
            ADD_FAILURE() << "a copy under its name before the writer ended, step " << step;
            break;
        }
        // Without a copy in the slot the writer must have been stopped; an end reported as good
        // with nothing written is a failure.
        EXPECT_NE(rc, 0) << "step " << step;
    }
    // Shows that some children really were stopped on the way; a writer that finished at once
    // would leave the loop untested.
    EXPECT_GT(steps, 2);
    // The writer that ran to its end put right what the killed ones left.
    EXPECT_EQ(TestFindFiles(Folder(), {""}), std::vector<std::string>{Folder() + "/MAIL0000.TXT"});
}

TEST_F(SmtpTables, AttachmentTypesByTheNamesExtension) {
    // The extension runs from the first dot of the name, so "data.tar.gz" has "tar.gz" and
    // "c.jpg.txt" has "jpg.txt", and neither is a picture. A dot in a directory name does not
    // count, and letter case does not matter.
    const struct {
        const char *path, *type, *name, *disposition;
    } cases[] = {
        {"C:\\PICS\\photo.JPG", "image/jpeg", "photo.JPG", "inline"},
        {"a.gif", "image/gif", "a.gif", "inline"},
        {"C:\\x.Gif", "image/gif", "x.Gif", "inline"},
        {"C:\\data.tar.gz", "application/octet-stream", "data.tar.gz", "attachment"},
        {"C:\\x.jpeg", "application/octet-stream", "x.jpeg", "attachment"},
        {"C:\\DIR.JPG\\readme", "application/octet-stream", "readme", "attachment"},
        {"C:\\A.B\\c.jpg.txt", "application/octet-stream", "c.jpg.txt", "attachment"},
        {"noname.", "application/octet-stream", "noname.", "attachment"},
    };
    for (const auto& c : cases) {
        char type[MAIL_TYPE_SIZE] = "", name[MAIL_NAME_SIZE] = "", disp[MAIL_DISPOSITION_SIZE] = "";
        MailAttachmentType(c.path, type, name, disp);
        EXPECT_STREQ(type, c.type) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(disp, c.disposition) << c.path;
    }
}

TEST_F(SmtpTables, DotStuffingBothWays) {
    // Mode 1 also repairs line ends, so "a\r.\rb" gets its dot stuffed behind a bare CR. Mode 0
    // changes no line end and takes a dot only at the start of the text or after CR LF.
    const struct {
        int mode;
        const char *in, *out;
    } cases[] = {
        {1, "", ""},
        {1, ".", ".."},
        {1, ".a\r\nb\r\n.c\r\n", "..a\r\nb\r\n..c\r\n"},
        {1, "a.b\r\n x.\r\n", "a.b\r\n x.\r\n"},
        {1, "a\n.\r\nMAIL", "a\r\n..\r\nMAIL"},
        {1, "a\r.\rb", "a\r\n..\r\nb"},
        {1, "a\r", "a\r\n"},
        {1, "\n\n.", "\r\n\r\n.."},
        {0, "..a\r\n...b\r\n.c\r\n..", ".a\r\n..b\r\n.c\r\n."},
        {0, "a..\r\n x", "a..\r\n x"},
        {0, "a\n..b", "a\n..b"},
        {0, "", ""},
    };
    for (const auto& c : cases) {
        char* out = MailDotStuffing(c.in, c.mode);
        ASSERT_NE(out, nullptr);
        // The input is shown in hex on a failure, since its line ends could not be read otherwise.
        EXPECT_EQ(std::string(out), c.out) << c.mode << " " << Hex(c.in);
        VuFree(out);
    }
}

TEST_F(SmtpTables, ServerSettingsGiveHostAndPort) {
    const struct {
        const char* server;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"mail.x.test", "mail.x.test", 0},
        {"mail.x.test:2525", "mail.x.test", 2525},
        {"smtp://mail.x.test:26/", "mail.x.test", 26},
        {"mail.x.test/ignored:9", "mail.x.test", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        char host[MAIL_HOST_SIZE];
        // Set to a value that no row expects, so a port of 0 shows that the call really wrote it.
        uint16_t port = 77;
        MailParseServer(c.server, host, &port);
        EXPECT_STREQ(host, c.host) << c.server;
        EXPECT_EQ(port, c.port) << c.server;
    }
}

TEST_F(SmtpTest, UnderCodePage932TheSenderAndFileNamesGoInIso2022Jp) {
    UseCodePage(932);
    // The name is Shift-JIS 93 FA 96 7B; iconv -f SHIFT_JIS -t ISO-2022-JP
    // | base64 gives the word's text.
    Set(g_Settings.mailaddress, "\x93\xfa\x96\x7b <taro@x.test>");
    ASSERT_TRUE(Send("to@x.test", "", "s", "", "x"));
    const std::string data = MailSmtpSink::Data(SMTP_ACCEPT, 1);
    // Only the double-byte name becomes an encoded word. The address in angle brackets stays
    // plain, so the envelope below can still take it from the same text.
    EXPECT_NE(data.find("\r\nFrom: =?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= <taro@x.test>\r\n"),
              std::string::npos)
        << data;
    EXPECT_EQ(MailSmtpSink::Envelope(SMTP_ACCEPT, 1),
              "helo nimbro.test\nfrom taro@x.test\nrcpt to@x.test\n");
    // 95 5C (ISO-2022-JP: I=) ends in a byte that is a backslash elsewhere.
    char type[MAIL_TYPE_SIZE], name[MAIL_NAME_SIZE], disposition[MAIL_DISPOSITION_SIZE];
    // The 5Ch here is the second byte of a character, so the name begins before it and not after
    // it.
    MailAttachmentType("C:\\DIR\\\x95\x5c.GIF", type, name, disposition);
    EXPECT_STREQ(name, "\x1b$BI=\x1b(B.GIF");
    EXPECT_STREQ(type, "image/gif");
    // The same character now ends a directory name. Its second byte is passed over, and the
    // backslash behind it is the one that separates.
    MailAttachmentType("C:\\\x95\x5c\\A.JPG", type, name, disposition);
    EXPECT_STREQ(name, "A.JPG");
    EXPECT_STREQ(type, "image/jpeg");
}
