// The message files and the index of a box: paths, the header block, the
// marker lines, loading over a folder with gaps and the maxmail bound,
// marking read, deleting, the outbox file byte for byte and killed at each
// step of its write, the sorts.
#include <dirent.h>
#include <stdio.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctype.h>

#include <algorithm>
#include <set>

#include "mail_fixture.h"
#include "pc/pctest_dos.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

// Helpers over the fixture that read the global index and the folder directly, so that a test can
// compare the two. Those that walk the index need a box loaded by MailUseBox, as MailResetIndex
// leaves the pointer null while the loop would still look at record 0.
struct Store : MailTest {
    // The slots of present records.
    static std::set<int> Present() {
        std::set<int> slots;
        // The bound is inclusive because the index holds one record more than there are slots. A
        // present bit set there by mistake would show up in the set.
        for (int32_t i = 0; i <= MailIndexSlots(); i++)
            if (g_MailBox.index[i].flags & MIF_PRESENT) slots.insert(g_MailBox.index[i].slot);
        return slots;
    }
    // Looks the record up by its slot number, since sorting moves records away from the position
    // equal to their slot. The pointer goes stale once the index is loaded anew or sorted.
    static MailIndexEntry* Record(int slot) {
        for (int32_t i = 0; i <= MailIndexSlots(); i++)
            if (g_MailBox.index[i].slot == slot) return &g_MailBox.index[i];
        return nullptr;
    }
    static std::string Stored(int slot, const std::string& subject) {
        return "X-Nimbro: unread mail\r\nFrom: Sender " + std::to_string(slot) +
               " <s@x.test>\r\nDate: Tue, 31 Dec 1996 23:30:00 +0900\r\nSubject: " + subject +
               "\r\n\r\nbody " + std::to_string(slot);
    }
    // Counts the PC_CLEAR codes gathered so far, so a test empties the list just before the load
    // it wants to measure.
    static int Clears() {
        const std::vector<int>& c = g_NavProgress.codes;
        return (int)std::count(c.begin(), c.end(), (int)PC_CLEAR);
    }
    // Files of the folder that are no slot's (what a save leaves beside).
    static std::vector<std::string> Others() {
        std::vector<std::string> out;
        if (DIR* d = opendir(Folder().c_str())) {
            while (dirent* e = readdir(d)) {
                // DOS makes upper-case host names.
                const std::string f = e->d_name;
                // The lower-case copy serves the comparison alone. The name is returned as the
                // host spells it, because the kill test unlinks files by it.
                std::string lower = f;
                for (char& c : lower) c = (char)tolower((unsigned char)c);
                // A slot's file has 12 characters, four of box name, four digits and ".txt", as in
                // mail0007.txt. A name of another length or extension counts as left over.
                if (f != "." && f != ".." && (lower.size() != 12 || lower.substr(8) != ".txt"))
                    out.push_back(f);
            }
            closedir(d);
        }
        return out;
    }
    // The PC's clock set to a local date and time.
    static void SetClock(int year, int month, int day, int hour, int minute, int second) {
        PcRegs r{};
        // DOS function 2Bh sets the date from CX, DH and DL and answers 0 in AL when it accepts
        // it.
        r.ah = 0x2B;
        r.cx = (uint16_t)year;
        r.dh = (uint8_t)month;
        r.dl = (uint8_t)day;
        PcInt86(0x21, &r);
        ASSERT_EQ(r.al, 0);
        // The registers are cleared between the calls: function 2Dh takes hundredths of a second
        // from DL, where the day of the month still stands.
        r = PcRegs{};
        r.ah = 0x2D;
        r.ch = (uint8_t)hour;
        r.cl = (uint8_t)minute;
        r.dh = (uint8_t)second;
        PcInt86(0x21, &r);
        ASSERT_EQ(r.al, 0);
    }
};

// The cases cover a folder with and without its closing backslash, a drive's root, and slot
// numbers padded to four digits, so that slot 7 becomes 0007.
TEST_F(Store, PathsOfSlotsAndFolderFiles) {
    struct Case {
        const char* folder;
        const char* box;
        int slot;
        const char* want;
    } cases[] = {
        {"C:\\MAIL", "mail", 7, "C:\\MAIL\\mail0007.txt"},
        {"C:\\MAIL\\", "send", 42, "C:\\MAIL\\send0042.txt"},
        {"C:\\", "mail", 9999, "C:\\mail9999.txt"},
        {"C:\\MAIL", "mail", 0, "C:\\MAIL\\mail0000.txt"},
    };
    for (const Case& c : cases) {
        Set(g_Settings.mailfolder, c.folder);
        // MailMessagePath is given only a slot: folder and box name come from the settings and the
        // box in use, so both are set first.
        ASSERT_TRUE(MailUseBox(c.box, false, g_TopFrame));
        char path[MAIL_PATH_SIZE];
        MailMessagePath(path, c.slot);
        EXPECT_STREQ(path, c.want);
    }
    char path[MAIL_PATH_SIZE];
    Set(g_Settings.mailfolder, "C:\\MAIL");
    MailFolderPath(path, sizeof path, "nqmail.dat");
    EXPECT_STREQ(path, "C:\\MAIL\\nqmail.dat");
    // Under code page 932 a trailing 5Ch that ends a double-byte character
    // is no separator.
    UseCodePage(932);
    // The bytes 95h 5Ch are one character here, so the folder has no closing separator and one
    // must still be added.
    Set(g_Settings.mailfolder, "C:\\\x95\x5c");
    MailFolderPath(path, sizeof path, "nqmail.dat");
    EXPECT_STREQ(path, "C:\\\x95\x5c\\nqmail.dat");
    // Now a real backslash follows the double-byte character, and it must not be doubled.
    Set(g_Settings.mailfolder, "C:\\\x95\x5c\\");
    MailFolderPath(path, sizeof path, "nqmail.dat");
    EXPECT_STREQ(path, "C:\\\x95\x5c\\nqmail.dat");
    // A buffer too small is cut, never overrun.
    char small[8];
    memset(small, '#', sizeof small);
    // A size of 6 leaves room for five bytes and the terminating zero: "C:\" and the two bytes of
    // the character. The last byte of the array lies past the size and keeps its mark.
    MailFolderPath(small, 6, "nqmail.dat");
    EXPECT_STREQ(small, "C:\\\x95\x5c");
    EXPECT_EQ(small[7], '#');
}

TEST_F(Store, TheIndexIsLoadedOverAFolderWithGaps) {
    // The set has the first slot, the last one that maxmail 100 allows, and gaps of different
    // lengths between them.
    const std::set<int> slots = {0, 3, 5, 7, 10, 42, 99};
    for (int s : slots) WriteSlot("mail", s, Stored(s, "subject " + std::to_string(s)));
    // Beyond maxmail 100: never read.
    WriteSlot("mail", 100, Stored(100, "too far"));
    WriteSlot("mail", 150, Stored(150, "too far"));
    WriteSlot("send", 1, "X-Nimbro: waiting mail\r\nTo: Roe <r@y.test>\r\nSubject: out\r\n\r\nb");
    // Emptied here so that the count of clears below belongs to this load alone.
    g_NavProgress.codes.clear();
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    EXPECT_STREQ(g_MailBox.boxName, "mail");
    EXPECT_FALSE(g_MailBox.sendBox);
    EXPECT_EQ(MailIndexSlots(), 100);
    EXPECT_EQ(g_MailBox.messageCount, 7);
    EXPECT_EQ(Present(), slots);
    // Straight after loading, position and slot number agree for each record, free ones and the
    // one past the end included.
    for (int32_t i = 0; i <= 100; i++) EXPECT_EQ((int)g_MailBox.index[i].slot, i);
    EXPECT_STREQ(Record(42)->subject, "subject 42");
    EXPECT_STREQ(Record(42)->correspondent, "Sender 42");
    EXPECT_EQ(Record(42)->flags, MIF_PRESENT | MIF_UNREAD);
    // A free slot has a record too, with empty text.
    EXPECT_STREQ(Record(1)->subject, "");
    // The queue kept running before slots 0, 5 and 10, whose files opened.
    EXPECT_EQ(Clears(), 3);

    // The same box again keeps the index; asked to reload, it reads anew.
    const MailIndexEntry* index = g_MailBox.index;
    // The file appears behind the back of the loaded index, so the count stays 7 until a reload is
    // asked for and then becomes 8.
    WriteSlot("mail", 1, Stored(1, "new"));
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    EXPECT_EQ(g_MailBox.index, index);
    EXPECT_EQ(g_MailBox.messageCount, 7);
    ASSERT_TRUE(MailUseBox("mail", true, g_TopFrame));
    EXPECT_EQ(g_MailBox.messageCount, 8);

    // The outbox: its own slots, the addressee as correspondent.
    ASSERT_TRUE(MailUseBox("send", false, g_TopFrame));
    EXPECT_TRUE(g_MailBox.sendBox);
    EXPECT_EQ(g_MailBox.messageCount, 1);
    // The inbox has a file for slot 1 as well by now. The record must come from send0001.txt, as
    // the addressee checked next shows.
    EXPECT_EQ(Present(), std::set<int>{1});
    EXPECT_STREQ(Record(1)->correspondent, "Roe");
    EXPECT_STREQ(Record(1)->subject, "out");
    // A waiting message is present but not unread.
    EXPECT_EQ(Record(1)->flags, MIF_PRESENT);

    // No other box.
    EXPECT_FALSE(MailUseBox("mbox", false, g_TopFrame));
    // A mere beginning of a valid box name is refused as well.
    EXPECT_FALSE(MailUseBox("mai", false, g_TopFrame));
    MailResetIndex();
    EXPECT_EQ(g_MailBox.index, nullptr);
    EXPECT_EQ(MailIndexSlots(), 0);
    // A second reset finds no index and must do no harm.
    MailResetIndex();
}

TEST_F(Store, MaxmailBoundsTheSlotsRead) {
    // The files lie on both sides of the bounds tried: with maxmail 10, slot 9 is read and slot 10
    // is not, and with 101, slot 100 comes in.
    for (int s : {0, 9, 10, 99, 100}) WriteSlot("mail", s, Stored(s, "s"));
    struct Case {
        int32_t maxmail, slots;
        std::set<int> present;
    } cases[] = {
        {10, 10, {0, 9}},
        {100, 100, {0, 9, 10, 99}},
        {101, 101, {0, 9, 10, 99, 100}},
        {1, 1, {0}},
        {0, 0, {}},
        {-5, 0, {}},
        {100000, 9999, {0, 9, 10, 99, 100}},
    };
    for (const Case& c : cases) {
        g_Settings.maxmail = c.maxmail;
        // A changed maxmail makes a new index even for the same box.
        ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame)) << c.maxmail;
        // Zero and negative values give no slots, and 100000 is held to 9999, which keeps slot
        // numbers within the four digits of the file names.
        EXPECT_EQ(MailIndexSlots(), c.slots) << c.maxmail;
        EXPECT_EQ(Present(), c.present) << c.maxmail;
        EXPECT_EQ(g_MailBox.messageCount, (int32_t)c.present.size());
        // The record past the last slot is never present.
        EXPECT_FALSE(g_MailBox.index[c.slots].flags & MIF_PRESENT);
    }
}

// Each case gives the file, the offset reading starts at, the block expected and what must remain
// to be read. Only CR LF CR LF ends a block: with bare line feeds the whole file is taken as
// header.
TEST_F(Store, HeaderBlocks) {
    struct Case {
        std::string file;
        int32_t start;
        std::string header, rest;
    } cases[] = {
        {"H: 1\r\n\r\nbody\r\n\r\nmore", 0, "H: 1", "body\r\n\r\nmore"},
        {"H: 1\r\nH: 2", 0, "H: 1\r\nH: 2", ""},
        {"", 0, "", ""},
        {"\r\n\r\nbody", 0, "", "body"},
        {"skip H: 1\r\n\r\nbody", 5, "H: 1", "body"},
        {"H: 1\n\nbody", 0, "H: 1\n\nbody", ""},
        {"H: 1\r\n\r\n", 0, "H: 1", ""},
        {std::string(5000, 'h') + "\r\n\r\n" + std::string(3000, 'b'), 0, std::string(5000, 'h'),
         std::string(3000, 'b')},
        {std::string(9000, 'h'), 0, std::string(9000, 'h'), ""},
    };
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    // The block and the file position after it are checked together. An ASSERT in here leaves only
    // the lambda, so the other cases still run.
    auto check = [](const Case& c, const std::string& what) {
        WriteSlot("mail", 1, c.file);
        DOS_FILE* f = MailOpenMessage(1, "rb");
        ASSERT_NE(f, nullptr);
        // The block starts at the current file position, not at the start of the file, so "skip "
        // in the fifth case must not appear in it.
        ASSERT_EQ(dos_fseek(f, c.start, SEEK_SET), 0);
        char* header = MailReadHeaderBlock(f);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(std::string(header), c.header) << what;
        // The block is a heap string that belongs to the caller.
        VuFree(header);
        std::string rest;
        char buffer[4096];
        // Reading on from here shows that the position was left just past the blank line, even
        // where the search had read further.
        for (size_t n; (n = dos_fread(buffer, 1, sizeof buffer, f)) > 0;) rest.append(buffer, n);
        EXPECT_EQ(rest, c.rest) << what;
        dos_fclose(f);
    };
    for (const Case& c : cases) check(c, c.file.substr(0, 20));
    // The blank line across the end of each 2048-byte piece.
    for (int32_t at = 2040; at <= 2052; at++) {
        // With 2045 the four bytes of the blank line lie at 2045 to 2048, so the last one falls
        // into the next piece. With 2044 they end exactly at the edge, and with 2048 they begin
        // the next piece.
        const Case c{std::string(at, 'h') + "\r\n\r\nbody", 0, std::string(at, 'h'), "body"};
        check(c, std::to_string(at));
        // Three bytes ahead of the start set the file offset apart from the offset in the block:
        // with 2045 the blank line begins at file offset 2048.
        const Case d{"xyz" + std::string(at, 'h') + "\r\n\r\nbody", 3, std::string(at, 'h'),
                     "body"};
        check(d, "from 3: " + std::to_string(at));
    }
}

// Marker lines are skipped only at the start of the text, several in a row if need be. The name
// must match in case and be followed by a blank, and a marker without a line end leaves an empty
// string.
TEST_F(Store, SkippingMarkerLines) {
    struct Case {
        const char* text;
        const char* rest;
    } cases[] = {
        {"X-Nimbro: unread mail\r\nFrom: a", "From: a"},
        {"Nimbro: sent mail\r\nX-Nimbro: x\r\nFrom: a", "From: a"},
        {"From: a\r\nX-Nimbro: x", "From: a\r\nX-Nimbro: x"},
        {"X-Nimbro: unread mail", ""},
        {"x-nimbro: a\r\nB", "x-nimbro: a\r\nB"},
        {"X-Nimbro:a\r\nB", "X-Nimbro:a\r\nB"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(MailSkipMarker(c.text), c.rest) << c.text;
}

TEST_F(Store, MarkingReadOverwritesTheMarkerInPlace) {
    // "unread mail" has 11 characters. As many blanks replace it, so the file keeps its length and
    // nothing behind the marker moves.
    const std::string blanks(11, ' ');
    struct Case {
        std::string before, after;
    } cases[] = {
        {"X-Nimbro: unread mail\r\n\r\nbody", "X-Nimbro: " + blanks + "\r\n\r\nbody"},
        {"Nimbro: unread mail\r\nSubject: s\r\n\r\nbody",
         "Nimbro: " + blanks + "\r\nSubject: s\r\n\r\nbody"},
        {"Nimbro: unread mail", "Nimbro: " + blanks},
        {"X-Nimbro: " + blanks + "\r\n\r\nbody", "X-Nimbro: " + blanks + "\r\n\r\nbody"},
        {"X-Nimbro: sent mail\r\n\r\nbody", "X-Nimbro: sent mail\r\n\r\nbody"},
        {"X-Nimbro: unread", "X-Nimbro: unread"},
        {"From: unread mail\r\n", "From: unread mail\r\n"},
        {"", ""},
    };
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    for (const Case& c : cases) {
        WriteSlot("mail", 4, c.before);
        DOS_FILE* f = MailOpenMarkRead(4, "rb");
        ASSERT_NE(f, nullptr) << c.before;
        std::string got;
        char buffer[256];
        for (size_t n; (n = dos_fread(buffer, 1, sizeof buffer, f)) > 0;) got.append(buffer, n);
        dos_fclose(f);
        // The handle must deliver the file from its first byte with the marker already blanked.
        // The next check looks for the same bytes on disk after closing.
        EXPECT_EQ(got, c.after);
        EXPECT_EQ(ReadSlot("mail", 4), c.after);
    }
    // Read, the index sees it so.
    WriteSlot("mail", 4, "Nimbro: unread mail\r\nSubject: s\r\n\r\nbody");
    // The reload is forced, since the box is already in use and its index would otherwise be kept.
    ASSERT_TRUE(MailUseBox("mail", true, g_TopFrame));
    EXPECT_EQ(Record(4)->flags, MIF_PRESENT | MIF_UNREAD);
    // Opening alone does the marking, so the handle is closed unread.
    dos_fclose(MailOpenMarkRead(4, "rb"));
    ASSERT_TRUE(MailUseBox("mail", true, g_TopFrame));
    EXPECT_EQ(Record(4)->flags, MIF_PRESENT);
    EXPECT_EQ(MailOpenMarkRead(5, "rb"), nullptr);
    // Trying to mark a missing message must not create its file.
    EXPECT_FALSE(SlotExists("mail", 5));
}

TEST_F(Store, ReadingAndDeletingMessages) {
    // More than 6000 bytes, to show that a long message comes back whole and with its terminating
    // zero.
    const std::string text = Stored(2, "s") + std::string(6000, 'x') + "\r\nend";
    WriteSlot("mail", 2, text);
    WriteSlot("mail", 3, Stored(3, "t"));
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    char* got = MailReadMessage(2);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), text);
    VuFree(got);
    EXPECT_EQ(MailReadMessage(9), nullptr);

    // Deleting a slot removes the file, clears the present bit and lowers the count, and the next
    // checks take these in turn.
    EXPECT_TRUE(MailDeleteSlot(2));
    EXPECT_FALSE(SlotExists("mail", 2));
    EXPECT_EQ(Present(), std::set<int>{3});
    EXPECT_EQ(g_MailBox.messageCount, 1);
    // A free slot: nothing to lower.
    EXPECT_TRUE(MailDeleteSlot(2));
    EXPECT_TRUE(MailDeleteSlot(50));
    EXPECT_EQ(g_MailBox.messageCount, 1);
    // The record is found by its slot, wherever sorting put it.
    MailSortByDate();
    // Slot 3 now stands at position 0, so a deletion that took the slot for a position would miss
    // its record.
    EXPECT_EQ((int)g_MailBox.index[0].slot, 3);
    EXPECT_TRUE(MailDeleteSlot(3));
    EXPECT_EQ(g_MailBox.messageCount, 0);
    EXPECT_TRUE(Present().empty());
}

// The pictures a shown message keeps for the page go when the mail pages
// are left.
TEST_F(Store, ResettingTheIndexFreesThePicturesOfTheLastMessage) {
    WriteSlot("mail", 3,
              "X-Nimbro: unread mail\r\nFrom: a@x.test\r\nSubject: picture\r\n"
              "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
              "--B\r\nContent-Type: text/plain\r\n\r\nsee\r\n"
              "--B\r\nContent-Type: image/gif\r\nContent-Transfer-Encoding: base64\r\n\r\n"
              "R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==\r\n--B--\r\n");
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    DOS_FILE* f = MailOpenMessage(3, "rb");
    ASSERT_NE(f, nullptr);
    // Rendering puts the address of the picture into the page and keeps the picture itself for a
    // later request.
    char* page = MimeRenderMessage(f, 3, true, 0);
    dos_fclose(f);
    ASSERT_NE(page, nullptr);
    const std::string text = page;
    VuFree(page);
    const size_t at = text.find("mail://image/0003/");
    ASSERT_NE(at, std::string::npos) << text;
    // The address runs up to the quotation mark that closes the attribute.
    const std::string url = text.substr(at, text.find('"', at) - at);
    MailResetIndex();
    // The same address that the page named must find nothing after the reset.
    ResponseRec* image = MimeServeImage(url.c_str());
    EXPECT_EQ(image, nullptr) << url;
    // Reached only when the check above has failed, so that the page buffer does not leak.
    if (image) BrFreePageBuffer(image);
}

// The dates make each field decide once: slot 1 wins by its year although its month, day and hour
// are the smallest, and slot 5 loses by its year although its month and day are the largest.
TEST_F(Store, SortingByDateAndBySlot) {
    struct Dated {
        int slot;
        const char* date;
    } files[] = {
        {0, "Tue, 31 Dec 1996 23:30:00 +0900"}, {1, "Wed, 1 Jan 1997 00:00:00 +0900"},
        {2, "Tue, 31 Dec 1996 23:31:00 +0900"}, {3, "Tue, 31 Dec 1996 22:59:00 +0900"},
        {4, "Sat, 30 Nov 1996 23:59:00 +0900"}, {5, "Tue, 31 Dec 1995 23:59:00 +0900"},
        {7, "Fri, 1 Jan 2100 00:00:00 +0900"},
    };
    for (const Dated& d : files)
        WriteSlot("mail", d.slot,
                  std::string("X-Nimbro: unread mail\r\nDate: ") + d.date + "\r\n\r\nb");
    ASSERT_TRUE(MailUseBox("mail", false, g_TopFrame));
    // A deleted record sorts last, whatever date it kept.
    MailDeleteSlot(7);
    MailSortByDate();
    const int newestFirst[] = {1, 2, 0, 3, 4, 5};
    for (int i = 0; i < 6; i++) EXPECT_EQ((int)g_MailBox.index[i].slot, newestFirst[i]) << i;
    for (int32_t i = 6; i <= MailIndexSlots(); i++)
        EXPECT_FALSE(g_MailBox.index[i].flags & MIF_PRESENT) << i;
    // Sorting by slot makes position and slot number agree again, free records included.
    MailSortBySlot();
    for (int32_t i = 0; i <= MailIndexSlots(); i++) EXPECT_EQ((int)g_MailBox.index[i].slot, i);
    // The first record without the present bit is the lowest free slot.
    int32_t free = 0;
    while (g_MailBox.index[free].flags & MIF_PRESENT) free++;
    // Slots 0 to 5 are present, 6 was never written and 7 was deleted, so the search stops at 6.
    EXPECT_EQ(free, 6);
}

// ---- the outbox file ----

struct Outbox : Store {
    // Builds the whole file in the order the writer must keep. The cc and attachment lines are
    // there even when their values are empty.
    static std::string Expected(const std::string& date, const std::string& to,
                                const std::string& cc, const std::string& attachment,
                                const std::string& subject, const std::string& body) {
        return "X-Nimbro: waiting mail\r\nDate: " + date +
               " +0900\r\nFrom: user@nimbro.test\r\nTo: " + to + "\r\ncc: " + cc +
               "\r\nX-Nimbro-Attachment: " + attachment + "\r\nSubject: " + subject + "\r\n\r\n" +
               body;
    }
    // The file as expected, the clock having moved on at most a second from
    // 09:08:07 on Tuesday 5 January 2027.
    static bool Matches(const std::string& file, const std::string& to, const std::string& cc,
                        const std::string& attachment, const std::string& subject,
                        const std::string& body) {
        // The day is padded with a blank to two places, hence the two spaces before the 5.
        return file == Expected("Tue,  5 Jan 2027 09:08:07", to, cc, attachment, subject, body) ||
               file == Expected("Tue,  5 Jan 2027 09:08:08", to, cc, attachment, subject, body);
    }
};

TEST_F(Outbox, TheOutboxFileByteForByte) {
    struct Case {
        const char *to, *cc, *attachment, *subject, *body;
    } cases[] = {
        {"a@x.test", "c@y.test", "", "Hi", "body\r\nline"},
        {"Roe <r@y.test>, s@z.test", "", "C:\\DOC\\A.TXT, C:\\B.GIF", "Files", "see\r\n.\r\nfiles"},
        {"a@x.test", "", "forward_mail0003", "Fwd: x", ""},
        {"a@x.test", "", "", "quoting", "x\r\nMessage-ID: <b@x>\r\nSubject: body\r\n"},
        {"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?= <t@x.test>", "", "", "\x1b$B%F%9%H\x1b(B",
         "\x1b$B%F%9%H\x1b(B\r\n"},
    };
    ASSERT_TRUE(MailUseBox("send", false, g_TopFrame));
    int slot = 0;
    for (const Case& c : cases) {
        // Set anew for each case, because Matches allows only one second to pass.
        SetClock(2027, 1, 5, 9, 8, 7);
        // The subject comes before the attachment here, while Matches and Expected take the
        // attachment first.
        ASSERT_TRUE(MailSaveWaiting(g_TopFrame, slot, c.to, c.cc, c.subject, c.attachment, c.body));
        EXPECT_TRUE(Matches(ReadSlot("send", slot), c.to, c.cc, c.attachment, c.subject, c.body))
            << ReadSlot("send", slot);
        const MailIndexEntry* e = Record(slot);
        EXPECT_EQ(e->flags, MIF_PRESENT);
        EXPECT_EQ((int)e->year, 2027);
        EXPECT_EQ(e->month, 1);
        EXPECT_EQ(e->day, 5);
        EXPECT_EQ(e->hour, 9);
        EXPECT_EQ(e->minute, 8);
        // The cases fill the slots from 0 upwards, so each save adds one message.
        EXPECT_EQ(g_MailBox.messageCount, slot + 1);
        // Only the header is parsed: the body names no Message-ID.
        EXPECT_STREQ(g_MailBox.lastMessageId, "");
        // The subject stays as it was given, with the escape sequences of the Japanese case.
        EXPECT_STREQ(e->subject, c.subject);
        slot++;
    }
    EXPECT_STREQ(Record(1)->correspondent, "Roe");
    EXPECT_STREQ(Record(1)->subject, "Files");
    // Written again (an edit): the count stays.
    SetClock(2027, 1, 5, 9, 8, 7);
    ASSERT_TRUE(MailSaveWaiting(g_TopFrame, 1, "b@x.test", "", "Edited", "", "new"));
    EXPECT_TRUE(Matches(ReadSlot("send", 1), "b@x.test", "", "", "Edited", "new"));
    EXPECT_EQ(g_MailBox.messageCount, 5);
    EXPECT_STREQ(Record(1)->subject, "Edited");
    // The file read back is what the index reads.
    ASSERT_TRUE(MailUseBox("send", true, g_TopFrame));
    EXPECT_EQ(g_MailBox.messageCount, 5);
    EXPECT_STREQ(Record(1)->subject, "Edited");
    EXPECT_EQ(Others(), std::vector<std::string>{});
    // No message box may have appeared during the saves that succeeded.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Outbox, AFileThatCannotBeMadeOrWrittenIsReported) {
    ASSERT_TRUE(MailUseBox("send", false, g_TopFrame));
    // No folder: the file cannot be made.
    Set(g_Settings.mailfolder, "C:\\NOFOLDER");
    EXPECT_FALSE(MailSaveWaiting(g_TopFrame, 0, "a@x.test", "", "s", "", "b"));
    ASSERT_EQ(boxes.size(), 1u);
    // Text 75 reports a file that cannot be made and text 74 one that cannot be written. Both come
    // under title 47.
    EXPECT_EQ(boxes[0], Message(75));
    EXPECT_EQ(titles[0], Message(47));
    EXPECT_EQ(g_MailBox.messageCount, 0);
    Set(g_Settings.mailfolder, "C:\\MAIL");

    // A full drive: every write comes back short. The old text stays.
    WriteSlot("send", 2, "X-Nimbro: waiting mail\r\nSubject: old\r\n\r\nold");
    ASSERT_TRUE(MailUseBox("send", true, g_TopFrame));
    static PcHandlerFn previous;
    // The hook is a plain function pointer, so the lambda cannot capture anything and reaches the
    // earlier handler through a static variable.
    previous = PcTestHookDos([](PcRegs* r) {
        // Function 40h writes CX bytes. A count of zero sets the file's length instead and is let
        // through.
        if (r->ah == 0x40 && r->cx > 0) {
            r->ax = 0;
            // DOS reports a full drive with the carry flag clear and a short count in AX, so the
            // writer has to compare the count.
            r->eflags &= ~PC_FLAG_CF;
            return;
        }
        previous(r);
    });
    const bool saved = MailSaveWaiting(g_TopFrame, 2, "a@x.test", "", "new", "", "b");
    // The hook is taken out before the result is checked, as a failing ASSERT would return with
    // the drive still full.
    PcTestHookDos(previous);
    EXPECT_FALSE(saved);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], Message(74));
    EXPECT_EQ(titles[1], Message(47));
    EXPECT_EQ(ReadSlot("send", 2), "X-Nimbro: waiting mail\r\nSubject: old\r\n\r\nold");
    // The record in memory must keep the old subject too, not only the file.
    EXPECT_STREQ(Record(2)->subject, "old");
    EXPECT_EQ(g_MailBox.messageCount, 1);
    EXPECT_TRUE(Others().empty());
}

// Killed at each DOS step of the write, the slot holds the old text or the
// new one (or, in the moment of the swap, the old waits beside it).
TEST_F(Outbox, KilledAtEachStepTheOutboxFileIsOldOrNew) {
    const std::string old = "X-Nimbro: waiting mail\r\nTo: a@x.test\r\nSubject: old\r\n\r\nold";
    const std::string body = std::string(5000, 'n') + "\r\nend";
    ASSERT_TRUE(MailUseBox("send", false, g_TopFrame));
    // Each pass lets the save get one DOS step further, until a child finishes without being
    // killed. The bound of 50 stops a save that never finishes.
    for (int step = 1;; ++step) {
        ASSERT_LT(step, 50);
        // The old text is written again because the child before may already have replaced it.
        WriteSlot("send", 3, old);
        SetClock(2027, 1, 5, 9, 8, 7);
        // The save runs in a child process, so its death leaves the test alive. The parent sees
        // only what reached the folder, and its own index does not change.
        const pid_t child = fork();
        if (child == 0) {
            PcTestKillAtDosStep(step);
            // _exit skips the cleanup inherited from the parent. A save that reports failure exits
            // with 4, which the check below rejects, while 9 is accepted as the code of a killed
            // child.
            _exit(MailSaveWaiting(g_TopFrame, 3, "b@x.test", "", "new", "", body.c_str()) ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        const int rc = WEXITSTATUS(status);
        ASSERT_TRUE(rc == 0 || rc == 9) << "step " << step << " rc " << rc;
        const std::vector<std::string> others = Others();
        if (SlotExists("send", 3)) {
            const std::string now = ReadSlot("send", 3);
            EXPECT_TRUE(now == old || Matches(now, "b@x.test", "", "", "new", body))
                << "step " << step;
        } else {
            // Only in the moment of the swap: the old text waits beside.
            bool aside = false;
            // It is enough that one of the files left beside holds the complete old text.
            for (const std::string& f : others)
                aside = aside || PcTestReadFile(Folder() + "/" + f) == old;
            EXPECT_TRUE(aside) << "step " << step;
        }
        // One file for the slot, whatever the case of its host name.
        int named = 0;
        // The directory itself is counted, since a host that tells case apart could hold the name
        // in two spellings.
        if (DIR* d = opendir(Folder().c_str())) {
            while (dirent* e = readdir(d)) named += strcasecmp(e->d_name, "send0003.txt") == 0;
            closedir(d);
        }
        EXPECT_LE(named, 1) << "step " << step;
        if (rc == 0) {
            EXPECT_TRUE(Matches(ReadSlot("send", 3), "b@x.test", "", "", "new", body));
            EXPECT_TRUE(others.empty());
            // A save finished after so few steps would mean that the kill hardly tested anything.
            EXPECT_GT(step, 3);
            break;
        }
        // Leftovers are removed so that the next pass judges only what its own child left.
        for (const std::string& f : others) unlink((Folder() + "/" + f).c_str());
    }
}

}  // namespace
