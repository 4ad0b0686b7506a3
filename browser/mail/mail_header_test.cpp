// A stored header parsed into its index record: the date moved into the
// local zone (against Python's reading of the same dates), the flags, the
// subject and correspondent, the Message-ID; and the header-value helpers.
#include <fstream>
#include <sstream>

#include "br_kanji.h"
#include "mail_fixture.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

struct Header : MailTest {
    void SetUp() override {
        MailTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(MailUseBox("mail", true, g_TopFrame));
    }
    // The record at position 0 after parsing text into a fresh one.
    static MailIndexEntry Parse(const std::string& text, bool idOnly = false) {
        memset(&g_MailBox.index[0], 0, sizeof(MailIndexEntry));
        MailParseHeader(0, text.c_str(), idOnly);
        return g_MailBox.index[0];
    }
    static std::string When(const MailIndexEntry& e) {
        char t[40];
        snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d", e.year, e.month, e.day, e.hour, e.minute);
        return t;
    }
    static std::string Dated(const std::string& date) {
        return "X-Nimbro: unread mail\r\nFrom: a@b\r\nDate: " + date + "\r\nSubject: s";
    }
};

// The table Python's email.utils.parsedate_tz and datetime made
// (testdata/make_date_table.py): date, local zone setting, local time.
TEST_F(Header, DatesAreListedInTheLocalZoneAsPythonReadsThem) {
    std::ifstream in(std::string(NIMBRO_MAIL_DATA) + "/date_table.txt");
    ASSERT_TRUE(in);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string date, zone, want;
        ASSERT_TRUE(std::getline(fields, date, '\t') && std::getline(fields, zone, '\t') &&
                    std::getline(fields, want))
            << line;
        Set(g_Settings.timezone, zone.c_str());
        EXPECT_EQ(When(Parse(Dated(date))), want) << date << " shown at " << zone;
        rows++;
    }
    EXPECT_GE(rows, 30);
}

// What Python does not read the way the list does: the zone names of the
// list's own table, a time without seconds, a date cut short.
TEST_F(Header, ZoneNamesShortTimesAndShortDates) {
    struct Case {
        const char* date;
        const char* local;
        const char* want;
    } cases[] = {
        {"Mon, 2 Sep 2024 08:15:00 JST", "+0000", "2024-09-01 23:15"},
        {"Mon, 2 Sep 2024 08:15:00 +0000", "JST", "2024-09-02 17:15"},
        {"Mon, 2 Sep 2024 08:15:00 A", "+0000", "2024-09-02 09:15"},
        {"Mon, 2 Sep 2024 08:15:00 I", "+0000", "2024-09-02 17:15"},
        {"Mon, 2 Sep 2024 08:15:00 K", "+0000", "2024-09-02 18:15"},
        {"Mon, 2 Sep 2024 08:15:00 M", "+0000", "2024-09-02 20:15"},
        {"Mon, 2 Sep 2024 08:15:00 N", "+0000", "2024-09-02 07:15"},
        {"Mon, 2 Sep 2024 08:15:00 Y", "+0000", "2024-09-01 20:15"},
        // J is no zone name: read as a number, 0.
        {"Mon, 2 Sep 2024 08:15:00 J", "+0100", "2024-09-02 09:15"},
        // Names are exact: "gmt" is a number too.
        {"Mon, 2 Sep 2024 08:15:00 gmt", "+0100", "2024-09-02 09:15"},
        // No seconds: the time is kept as it stands.
        {"Tue, 31 Dec 1996 23:30 -0500", "+0900", "1996-12-31 23:30"},
        // No zone: unconverted.
        {"Tue, 31 Dec 1996 23:30:00", "+0900", "1996-12-31 23:30"},
        // Cut short: the fields read so far are set, the rest stay.
        {"Tue, 31 Dec", "+0900", "0000-12-31 00:00"},
        {"Tue, 31", "+0900", "0000-00-31 00:00"},
        {"Tue,", "+0900", "0000-00-00 00:00"},
        // A month name not known reads as January.
        {"Tue, 31 Foo 1996 23:30:00 +0900", "+0900", "1996-01-31 23:30"},
        {"Tue, 31 december 1996 23:30:00 +0900", "+0900", "1996-12-31 23:30"},
        // A date that begins with the day of the month.
        {"7 Jul 2001 07:07:07 +0900", "+0900", "2001-07-07 07:07"},
    };
    for (const Case& c : cases) {
        Set(g_Settings.timezone, c.local);
        EXPECT_EQ(When(Parse(Dated(c.date))), c.want) << c.date << " shown at " << c.local;
    }
    // Without a Date line (or with another spelling) nothing is set.
    EXPECT_EQ(When(Parse("X-Nimbro: unread mail\r\nSubject: s\r\n")), "0000-00-00 00:00");
    EXPECT_EQ(When(Parse("X-Nimbro: unread mail\r\ndate: Tue, 31 Dec 1996 23:30:00 +0900\r\n")),
              "0000-00-00 00:00");
    // Numbers far out of range neither overflow nor loop.
    Set(g_Settings.timezone, "+0900");
    Parse(Dated("Tue, 99999999999 Dec 99999999999 99999999999:99999999999:00 -99999999999"));
}

TEST_F(Header, FlagsComeFromTheMarkerLine) {
    struct Case {
        const char* marker;
        uint8_t flags;
    } cases[] = {
        {"X-Nimbro: unread mail", MIF_PRESENT | MIF_UNREAD},
        {"Nimbro: unread mail", MIF_PRESENT | MIF_UNREAD},
        {"X-Nimbro: sent mail", MIF_PRESENT | MIF_SENT},
        {"Nimbro: sent mail", MIF_PRESENT | MIF_SENT},
        {"X-Nimbro: waiting mail", MIF_PRESENT},
        {"X-Nimbro:            ", MIF_PRESENT},
        {"Nimbro:            ", MIF_PRESENT},
        {"Received: from x", MIF_PRESENT},
    };
    for (const Case& c : cases) {
        g_MailBox.index[0].flags = 0xFF;
        MailParseHeader(0, (std::string(c.marker) + "\r\nSubject: s").c_str(), false);
        EXPECT_EQ(g_MailBox.index[0].flags, c.flags) << c.marker;
    }
}

TEST_F(Header, SubjectAndCorrespondent) {
    MailIndexEntry e = Parse(
        "X-Nimbro: unread mail\r\nFrom: \"Doe, John\" <j@x.test>\r\n"
        "To: \"Roe\" <r@y.test>\r\nSubject: Hello\r\n there");
    EXPECT_STREQ(e.subject, "Hellothere");
    EXPECT_STREQ(e.correspondent, "Doe, John");
    e = Parse("X-Nimbro: unread mail\r\nFrom: j@x.test (Tom & Jerry)\r\n");
    EXPECT_STREQ(e.subject, "No subject");
    EXPECT_STREQ(e.correspondent, "Tom &amp; Jerry");
    e = Parse("X-Nimbro: unread mail\r\nFrom: \"<script>\" <j@x.test>\r\n");
    EXPECT_STREQ(e.correspondent, "&lt;script&gt;");
    e = Parse("X-Nimbro: unread mail\r\nFrom: j@x.test\r\nSubject: <b>\r\n");
    EXPECT_STREQ(e.correspondent, "j@x.test");
    EXPECT_STREQ(e.subject, "<b>");  // escaped where it is shown
    // An empty subject is a subject.
    EXPECT_STREQ(Parse("X-Nimbro: unread mail\r\nSubject: \r\n").subject, "");
    // No From line: no correspondent, whatever the record held.
    strcpy(g_MailBox.index[0].correspondent, "old");
    MailParseHeader(0, "X-Nimbro: unread mail\r\nTo: r@y.test\r\n", false);
    EXPECT_STREQ(g_MailBox.index[0].correspondent, "");
    // In the outbox the addressee is the correspondent.
    ASSERT_TRUE(MailUseBox("send", false, g_TopFrame));
    e = Parse("X-Nimbro: waiting mail\r\nFrom: me@x.test\r\nTo: Roe <r@y.test>, s@z.test\r\n");
    EXPECT_STREQ(e.correspondent, "Roe");
}

// The escaped name is cut at 50 bytes where no entity is split.
TEST_F(Header, TheCorrespondentIsCutBetweenEntities) {
    for (int n = 0; n < 8; n++) {
        const std::string name = std::string(n, 'a') + std::string(20, '<');
        const MailIndexEntry e = Parse("X-Nimbro: unread mail\r\nFrom: \"" + name + "\" <a@b>\r\n");
        std::string want = std::string(n, 'a');
        while (want.size() + 4 <= 50) want += "&lt;";
        EXPECT_EQ(std::string(e.correspondent), want) << n;
    }
    const MailIndexEntry e =
        Parse("X-Nimbro: unread mail\r\nFrom: " + std::string(60, 'x') + "\r\n");
    EXPECT_EQ(std::string(e.correspondent), std::string(50, 'x'));
    // Bytes that are no JIS characters inside a run stay escaped: shown as
    // Shift-JIS the name holds no markup.
    UseCodePage(932);
    const MailIndexEntry j = Parse(
        "X-Nimbro: unread mail\r\nFrom: \"\x1b$B\xe0\xbe\x1b(Bb\x1b$B\xe0\xc0\x1b(B\" <a@b>\r\n");
    std::string sjis = j.correspondent;
    KanjiJisToSjis(sjis.data());
    EXPECT_EQ(sjis.find_first_of("<>"), std::string::npos) << j.correspondent;
}

// A message without a Message-ID must not be taken for the one before it.
TEST_F(Header, TheMessageIdIsThatOfTheHeaderParsed) {
    Parse("X-Nimbro: unread mail\r\nMessage-Id: <one@x>\r\n");
    EXPECT_STREQ(g_MailBox.lastMessageId, "<one@x>");
    Parse("X-Nimbro: unread mail\r\nMessage-ID: <two@x\r\n\t.y>\r\nSubject: s\r\n");
    EXPECT_STREQ(g_MailBox.lastMessageId, "<two@x.y>");
    Parse("X-Nimbro: unread mail\r\nSubject: s\r\n");
    EXPECT_STREQ(g_MailBox.lastMessageId, "");
    // The ID-only mode touches nothing else.
    memset(&g_MailBox.index[0], 0, sizeof(MailIndexEntry));
    MailParseHeader(0, "X-Nimbro: unread mail\r\nMessage-Id: <three@x>\r\nSubject: s\r\n", true);
    EXPECT_STREQ(g_MailBox.lastMessageId, "<three@x>");
    EXPECT_EQ(g_MailBox.index[0].flags, 0);
    EXPECT_STREQ(g_MailBox.index[0].subject, "");
    // A long one is held to its buffer.
    Parse("X-Nimbro: unread mail\r\nMessage-Id: <" + std::string(400, 'i') + ">\r\n");
    EXPECT_EQ(strlen(g_MailBox.lastMessageId), 255u);
}

// Given a whole message, only its header is read: a body that quotes a
// header stands for nothing.
TEST_F(Header, OnlyTheHeaderIsRead) {
    Set(g_Settings.timezone, "+0900");
    const MailIndexEntry e = Parse(
        "X-Nimbro: unread mail\r\nFrom: a@x.test\r\n\r\nquoted:\r\nMessage-ID: <b@x>\r\n"
        "Subject: body\r\nDate: Tue, 31 Dec 1996 23:30:00 +0900\r\nFrom: Body <b@x>");
    EXPECT_STREQ(e.subject, "No subject");
    EXPECT_STREQ(e.correspondent, "a@x.test");
    EXPECT_EQ(When(e), "0000-00-00 00:00");
    EXPECT_STREQ(g_MailBox.lastMessageId, "");
    // A header that ends at once.
    EXPECT_STREQ(Parse("X-Nimbro: unread mail\r\n\r\nSubject: body").subject, "No subject");
}

TEST_F(Header, SplittingAnAddress) {
    struct Case {
        const char* text;
        const char* name;
        const char* address;
    } cases[] = {
        {"\"Doe, John\" <j@x.test>", "Doe, John", "j@x.test"},
        {"j@x.test (John Doe)", "John Doe", "j@x.test"},
        {"j@x.test", "", "j@x.test"},
        {"  John   Doe  <j@x.test>  ", "John   Doe", "j@x.test"},
        {"<j@x.test>", "", "j@x.test"},
        {"\"a <b> c\" <j@x.test>", "a <b> c", "j@x.test"},
        {"John <j@x.test", "John", "j@x.test"},
        {"j@x.test (John", "John", "j@x.test"},
        {"John <j@x.test> (work)", "John", "j@x.test"},
        {"", "", ""},
        {"\t j@x.test \t", "", "j@x.test"},
        {"Jo\"h\"n <j@x.test>", "John", "j@x.test"},
        {"\"x\" y (z)", "z", "\"x\" y"},
        {"=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?= <j@x.test>",
         "=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=", "j@x.test"},
    };
    for (const Case& c : cases) {
        std::string name(strlen(c.text) + 1, '?'), address(strlen(c.text) + 1, '?');
        MailSplitAddress(c.text, name.data(), address.data());
        EXPECT_STREQ(name.c_str(), c.name) << c.text;
        EXPECT_STREQ(address.c_str(), c.address) << c.text;
    }
}

TEST_F(Header, CopyingAHeaderValue) {
    struct Case {
        const char* source;
        int32_t limit;
        const char* want;
    } cases[] = {
        {"value\r\nNext: x", 100, "value"},
        {"one\r\n two\r\n\tthree\r\nNext: x", 100, "onetwothree"},
        {"one\r\n  two", 100, "one two"},
        {"abcdef", 3, "abc"},
        {"ab\r\n cdef", 3, "abc"},
        {"", 10, ""},
        {"end\r", 10, "end\r"},
        {"a\nb", 10, "a\nb"},
        {"x\r\n", 10, "x"},
    };
    for (const Case& c : cases) {
        char out[128];
        memset(out, '#', sizeof out);
        MailCopyHeaderValue(out, c.source, c.limit);
        EXPECT_STREQ(out, c.want) << c.source;
    }
}

// ---- cutting a subject ----

// A subject as characters: one-byte ones and double-byte ones (given by
// their two JIS bytes), written as ISO-2022-JP or Shift-JIS.
struct Unit {
    bool wide;
    std::string bytes;
};
std::vector<Unit> Units(const std::string& pattern) {
    // 'k' a kanji, anything else itself.
    std::vector<Unit> units;
    int k = 0;
    for (char c : pattern) {
        if (c == 'k') {
            const char jis[3] = {(char)(0x30 + k % 40), (char)(0x21 + k % 90), 0};
            units.push_back({true, jis});
            k++;
        } else {
            units.push_back({false, std::string(1, c)});
        }
    }
    return units;
}
std::string Jis(const std::vector<Unit>& units, size_t count) {
    std::string out;
    bool wide = false;
    for (size_t i = 0; i < count; i++) {
        if (units[i].wide != wide) out += units[i].wide ? "\x1b$B" : "\x1b(B";
        wide = units[i].wide;
        out += units[i].bytes;
    }
    if (wide) out += "\x1b(B";
    return out;
}
std::string Sjis(const std::vector<Unit>& units, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; i++) {
        uint8_t a = (uint8_t)units[i].bytes[0];
        if (!units[i].wide) {
            out += (char)a;
            continue;
        }
        uint8_t b = (uint8_t)units[i].bytes[1];
        KanjiJisPairToSjis(&a, &b);
        out += (char)a;
        out += (char)b;
    }
    return out;
}
// The longest whole start of the subject that fits limit.
template <typename Encode>
std::string Longest(const std::vector<Unit>& units, int32_t limit, Encode encode) {
    std::string best;
    for (size_t k = 0; k <= units.size(); k++) {
        const std::string t = encode(units, k);
        if (t.size() <= (size_t)limit) best = t;
    }
    return best;
}

// At every limit the copy is the longest start of whole characters that
// fits with the sequence that closes its run.
TEST_F(Header, AJapaneseSubjectIsCutBetweenCharactersAtEveryLength) {
    for (int cp : {932, 850}) {
        UseCodePage(cp);
        for (const char* pattern :
             {"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
              "Re: kkkkkkkkkkkkkkkkkkkkkk [list] kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
              "a k b kk c kkk d kkkk e kkkkk f kkkkkk g kkkkkkk h kkkkkkkk i"}) {
            const std::vector<Unit> units = Units(pattern);
            const std::string subject = Jis(units, units.size());
            for (int32_t limit = 1; limit <= (int32_t)subject.size() + 2; limit++) {
                char out[400];
                MailCopySubject(out, subject.c_str(), limit);
                EXPECT_EQ(std::string(out), Longest(units, limit, Jis))
                    << pattern << " at " << limit << " on " << cp;
            }
        }
    }
    // Shift-JIS pairs are whole under code page 932.
    UseCodePage(932);
    const std::vector<Unit> units =
        Units("Re: kkkkkkkk x kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk");
    const std::string subject = Sjis(units, units.size());
    for (int32_t limit = 1; limit <= (int32_t)subject.size() + 1; limit++) {
        char out[400];
        MailCopySubject(out, subject.c_str(), limit);
        EXPECT_EQ(std::string(out), Longest(units, limit, Sjis)) << limit;
    }
}

TEST_F(Header, ASubjectRunLeftOpenIsClosed) {
    UseCodePage(932);
    char out[200];
    // Open to the end: closed in the copy.
    MailCopySubject(out, "ab\x1b$B0!0\"", 100);
    EXPECT_STREQ(out, "ab\x1b$B0!0\"\x1b(B");
    // No room for a character and its close: nothing of the run.
    MailCopySubject(out, "ab\x1b$B0!0\"\x1b(B", 7);
    EXPECT_STREQ(out, "ab");
    // A reply to a long Japanese subject keeps as many whole characters as
    // fit with the close.
    const std::string reply = "Re: \x1b$B" + std::string(120, '0') + "\x1b(B";
    MailCopySubject(out, reply.c_str(), 100);
    EXPECT_EQ(std::string(out), "Re: \x1b$B" + std::string(90, '0') + "\x1b(B");
    // A lone escape byte is a byte.
    MailCopySubject(out, "ab\x1b", 100);
    EXPECT_STREQ(out, "ab\x1b");
    // The index holds a cut subject with its run closed.
    const std::string subject = "\x1b$B" + std::string(120, '0') + "\x1b(B";
    const MailIndexEntry e = Parse("X-Nimbro: unread mail\r\nSubject: " + subject + "\r\n");
    EXPECT_EQ(std::string(e.subject), "\x1b$B" + std::string(94, '0') + "\x1b(B");
}

}  // namespace
