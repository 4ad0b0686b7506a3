// The mail codecs against Python's standard library (the table of
// testdata/mime_codec_cases.py) and against glibc's Japanese conversions:
// Base64, quoted-printable bodies read piece by piece, encoded words read
// and written, HTML escaping of Japanese texts, links, the compose form's
// values.
#include <string.h>

#include "br_kanji.h"
#include "mime_test_support.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

struct MimeCodecTest : MailTest {
    // A body as a part of a message file on drive C, decoded the way an
    // attachment is saved: pieces of limit characters and a running offset,
    // until the offset reaches the end or stops.
    static std::string DecodeBody(const std::string& body, uint8_t encoding, int32_t limit) {
        PcTestWriteFile(std::string(PcTestDrivePath(2)) + "/BODY.TXT", "head\r\n\r\n" + body);
        MimePart part = {};
        part.file = dos_fopen("C:\\BODY.TXT", "rb");
        if (!part.file) return "<no file>";
        part.headerStart = 0;
        part.bodyStart = 8;
        part.end = 8 + (int32_t)body.size();
        part.encoding = encoding;
        std::string out;
        std::vector<uint8_t> buf((size_t)limit);
        int32_t offset = 0;
        while (offset < part.end - part.bodyStart) {
            const int32_t before = offset;
            const int32_t n = MimeDecodePart(&part, buf.data(), limit, &offset);
            if (offset == before) break;
            out.append((const char*)buf.data(), (size_t)n);
        }
        dos_fclose(part.file);
        return out;
    }
};

TEST_F(MimeCodecTest, Base64EncodesAsPythonAndItsGroupsDecodeBack) {
    int cases = 0;
    for (const auto& row : MimeTable("mime_codec_table.txt")) {
        if (row[0] != "b64") continue;
        cases++;
        const std::string bytes = MimeFromHex(row[1]), expected = MimeFromHex(row[2]);
        EXPECT_EQ(MimeTaken(MimeBase64Encode(bytes.data(), (int32_t)bytes.size())), expected)
            << row[1];
        std::string back;
        for (size_t i = 0; i + 4 <= expected.size(); i += 4) {
            uint8_t out[3];
            const int32_t n = MimeBase64DecodeGroup(expected.data() + i, out);
            back.append((const char*)out, (size_t)n);
        }
        EXPECT_EQ(back, bytes);
    }
    EXPECT_GT(cases, 20);
    // Groups that are no Base64.
    uint8_t out[3] = {};
    for (const char* bad : {"A===", "====", "AB=C", "A*BC", "AB\r\n"})
        EXPECT_EQ(MimeBase64DecodeGroup(bad, out), 0) << bad;
}

// Every piece size puts groups, "=XX" and soft breaks across piece ends;
// 2048 is the saver's.
TEST_F(MimeCodecTest, BodiesDecodeAsPythonWhateverThePieces) {
    int cases = 0;
    for (const auto& row : MimeTable("mime_codec_table.txt")) {
        const bool b64 = row[0] == "body64";
        if (!b64 && row[0] != "bodyqp") continue;
        cases++;
        const std::string body = MimeFromHex(row[1]), expected = MimeFromHex(row[2]);
        for (int32_t limit : {4, 5, 7, 61, 2048}) {
            EXPECT_EQ(MimeToHex(DecodeBody(body, b64 ? MPE_BASE64 : MPE_QUOTED_PRINTABLE, limit)),
                      row[2])
                << row[0] << " piece " << limit << " body " << body.substr(0, 60);
        }
    }
    EXPECT_GT(cases, 40);
    // Any other encoding is copied as it stands.
    const std::string raw = "=41 \r\nYQ==\r\n";
    for (uint8_t e : {MPE_7BIT, MPE_OTHER}) EXPECT_EQ(DecodeBody(raw, e, 5), raw);
}

TEST_F(MimeCodecTest, EncodedWordsDecodeAsPython) {
    int cases = 0;
    for (const auto& row : MimeTable("mime_codec_table.txt")) {
        if (row[0] != "words") continue;
        cases++;
        std::string text = MimeFromHex(row[1]);
        std::vector<char> buf(text.begin(), text.end());
        buf.push_back(0);
        MimeDecodeWords(buf.data());
        std::string utf8;
        ASSERT_TRUE(MimeIconv("UTF-8", row[3].c_str(), buf.data(), &utf8)) << text;
        EXPECT_EQ(utf8, MimeFromHex(row[2])) << text;
    }
    EXPECT_GT(cases, 20);
    // The charset is not used: ISO-2022-JP stays ISO-2022-JP.
    char subject[] = "=?ISO-2022-JP?B?GyRCRnxLXBsoQg==?=";
    MimeDecodeWords(subject);
    EXPECT_STREQ(subject, "\x1B$BF|K\\\x1B(B");
}

// Japanese texts (made from UTF-8 with iconv) as the compose form gives
// them: every word at most 75 characters and one whole run, and Python
// reads back the text.
TEST_F(MimeCodecTest, EncodedWordsWrittenAreShortWholeRunsThatPythonReadsBack) {
    const std::vector<std::string> texts = {
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",  // three characters
        "Re: \xE4\xBC\x9A\xE8\xAD\xB0 (2)",
        // Over 18 characters: more than one word.
        std::string("\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A") +
            "\xE3\x81\x8B" +
            "\xE3\x81\x8D\xE3\x81\x8F\xE3\x81\x91\xE3\x81\x93\xE3\x81\x95\xE3\x81\x97" +
            "\xE3\x81\x99\xE3\x81\x9B\xE3\x81\x9D\xE3\x81\x9F\xE3\x81\xA1\xE3\x81\xA4" +
            "\xE3\x81\xA6\xE3\x81\xA8\xE3\x81\xAA\xE3\x81\xAB\xE3\x81\xAC\xE3\x81\xAD" +
            "\xE3\x81\xAE\xE3\x81\xAF\xE3\x81\xB2\xE3\x81\xB5\xE3\x81\xB8\xE3\x81\xBB" +
            "\xE3\x81\xBE\xE3\x81\xBF\xE3\x82\x80\xE3\x82\x81\xE3\x82\x82\xE3\x82\x84" +
            "\xE3\x82\x86\xE3\x82\x88\xE3\x82\x89\xE3\x82\x8A",
        // Blanks between two runs survive the reading.
        "\xE6\x97\xA5 \xE6\x9C\xAC  \xE8\xAA\x9E",
        "plain ascii only",
        "",
    };
    std::string hexes;
    std::vector<std::string> encoded;
    for (const std::string& t : texts) {
        std::string jis;
        ASSERT_TRUE(MimeIconv("ISO-2022-JP", "UTF-8", t, &jis));
        const std::string e = MimeTaken(MimeEncodeWords(jis.c_str()));
        encoded.push_back(e);
        hexes += MimeToHex(e) + "\n";
        if (t == "plain ascii only" || t.empty()) EXPECT_EQ(e, t);
        // Each word: at most 75 characters, a whole run or blanks.
        size_t at = 0;
        while ((at = e.find("=?", at)) != std::string::npos) {
            const size_t end = e.find("?=", at + 16);
            ASSERT_NE(end, std::string::npos) << e;
            EXPECT_LE(end + 2 - at, 75u) << e;
            EXPECT_EQ(e.compare(at, 16, "=?ISO-2022-JP?B?"), 0) << e;
            std::string bytes;
            for (size_t g = at + 16; g + 4 <= end; g += 4) {
                uint8_t out[3];
                bytes.append((const char*)out, (size_t)MimeBase64DecodeGroup(e.data() + g, out));
            }
            const bool blanks = bytes.find_first_not_of(' ') == std::string::npos;
            EXPECT_TRUE(blanks ||
                        (bytes.compare(0, 3, "\x1B$B") == 0 &&
                         bytes.compare(bytes.size() - 3, 3, "\x1B(B") == 0 &&
                         bytes.find('\x1B', 3) == bytes.size() - 3 && bytes.size() % 2 == 0))
                << MimeToHex(bytes);
            at = end + 2;
        }
        // Our own reading gives back the text.
        std::vector<char> buf(e.begin(), e.end());
        buf.push_back(0);
        MimeDecodeWords(buf.data());
        std::string utf8;
        ASSERT_TRUE(MimeIconv("UTF-8", "ISO-2022-JP", buf.data(), &utf8));
        EXPECT_EQ(utf8, t);
    }
    EXPECT_GT(std::count(encoded[2].begin(), encoded[2].end(), '='), 6) << "one word only";
    const std::string file = PcTestTempDir("brmime") + "/subjects";
    TestDirsRemovedAtEnd::dirs.push_back(file.substr(0, file.rfind('/')));
    PcTestWriteFile(file, hexes);
    const std::string read =
        MimeRun("/usr/bin/python3 " NIMBRO_MAIL_DATA "/read_subjects.py < '" + file + "'");
    std::string expected;
    for (const std::string& t : texts) expected += MimeToHex(t) + "\n";
    EXPECT_EQ(read, expected);
}

// The texts in UTF-8 with the four characters outside double-byte text;
// three of the Japanese characters chosen hold them inside their
// ISO-2022-JP codes (hiragana "a" is 24 22, the long vowel mark 21 3C,
// the middle dot 21 26).
TEST_F(MimeCodecTest, EscapingLeavesDoubleByteCharactersWholeInEveryEncoding) {
    const std::string utf8 =
        "<b>\xE3\x81\x82\xE3\x83\xBC&\xE3\x83\xBB\"x\" \xEF\xBC\x9E\r\n\xE3\x83\xBC<\r\n";
    std::string escapedUtf8;
    for (char c : utf8) {
        escapedUtf8 += c == '<'   ? "&lt;"
                       : c == '>' ? "&gt;"
                       : c == '&' ? "&amp;"
                       : c == '"' ? "&quot;"
                                  : std::string(1, c);
    }
    UseCodePage(932);
    for (const char* encoding : {"SHIFT_JIS", "EUC-JP", "ISO-2022-JP"}) {
        std::string in, expected;
        ASSERT_TRUE(MimeIconv(encoding, "UTF-8", utf8, &in));
        ASSERT_TRUE(MimeIconv(encoding, "UTF-8", escapedUtf8, &expected));
        EXPECT_EQ(MimeToHex(MimeTaken(MimeEscapeHtml(in.c_str()))), MimeToHex(expected))
            << encoding;
    }
    // Under another code page every byte is a character of its own.
    UseCodePage(850);
    std::string jis;
    ASSERT_TRUE(MimeIconv("ISO-2022-JP", "UTF-8", "\xE3\x81\x82", &jis));
    EXPECT_EQ(MimeTaken(MimeEscapeHtml(jis.c_str())), "\x1B$B$&quot;\x1B(B");
}

TEST_F(MimeCodecTest, EscapingIsNeverSwitchedOffByARunThatDoesNotClose) {
    UseCodePage(932);
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        // Opened and never closed: its whole characters kept, closed after
        // them, the rest escaped.
        {"\x1B$B<script>alert(1)</script>", "\x1B(B\x1B$B<script>alert(1)</script\x1B(B&gt;"},
        {"\x1B$B<b>\r\n<i>\x1B(B", "\x1B(B\x1B$B<b\x1B(B&gt;\r\n&lt;i&gt;\x1B(B"},
        // Closed after whole characters: the bytes are characters.
        {"\x1B$B<b\x1B(B<b>", "\x1B(B\x1B$B<b\x1B(B&lt;b&gt;"},
        {"x\x1B$B<b\x1B(B", "x\x1B$B<b\x1B(B"},
        // The other designations.
        {"\x1B$@!<\x1B(J<\x1B$B!&\x1B(H&", "\x1B(B\x1B$@!<\x1B(J&lt;\x1B$B!&\x1B(H&amp;"},
        // Bytes that are no JIS characters end the run, closed at once.
        {"\x1B$B\xE0\xBE\x1B(Bb", "\x1B(B\x1B$B\x1B(B??\x1B(Bb"},
        {"\x1B$B!! <\x1B(B", "\x1B(B\x1B$B!!\x1B(B &lt;\x1B(B"},
        // Outside ISO-2022-JP text an escape is no designation.
        {"\xDB\x1B$B<>", "\xDB?$B&lt;&gt;"},
        {"\x82\xA0\x1B$B<>", "??\x1B$B<>\x1B(B"},
        // A lead byte without its second byte, and before a "<" (the text
        // reads as EUC-JP, whose stray bytes become "?").
        {"\x82\xA0<\x82", "??&lt;?"},
        {"a\x82<b", "a?&lt;b"},
        // A sent copy's terminator goes.
        {"text\r\n.\r\n", "text\r\n"},
        {".\r\n", ""},
        {"text\r\n..\r\n", "text\r\n..\r\n"},
        {"Regards.\r\n", "Regards.\r\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MimeToHex(MimeTaken(MimeEscapeHtml(c.in))), MimeToHex(c.out)) << c.in;
}

// What the page makes of escaped text: a Japanese page is converted to
// Shift-JIS (every pair of a run arithmetically, EUC-JP pairs likewise)
// before it is read. Whatever bytes the text held, the converted text has
// no markup character but the entities' own "&", and whole characters
// still come out as themselves.
TEST_F(MimeCodecTest, EscapedTextHoldsNoMarkupOnceThePageConvertsIt) {
    UseCodePage(932);
    const char* const texts[] = {
        // Pairs of bytes outside JIS X 0208 that the arithmetic makes " <"
        // and " >", closed and left open.
        "\x1B$B\xE0\xBE\x1B(Ba href=mail://sendall/\x1B$B\xE0\xC0\x1B(Bclick",
        "\x1B$B\xE0\xBEb\xE0\xC0\r\nalert(1)",
        "\x1B$B\xE0\xBEscript\xE0\xC0",
        "\x1B$@\xE0\xBE\x1B(J",
        "\x1B$B<script>\r\n",
        "\xDB\x1B$B<script>\x1B(B",
        "\x82\xA0\x1B$B<script>\x1B(B",
        // EUC-JP first bytes whose pairs the arithmetic turns into markup.
        "\xA4\xA2\x91\x9D\x91\x9F x",
        "\xA4\xA2\x8E\x3C",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(MimeToHex(t));
        // After a byte of the page that the guess could pair with what follows.
        std::string page = "\xE0" + MimeTaken(MimeEscapeHtml(t));
        std::vector<char> converted(page.begin(), page.end());
        converted.push_back(0);
        const int encoding = KanjiDetectEncoding(converted.data(), page.size());
        if (encoding == KANJI_JIS)
            ASSERT_NE(KanjiJisToSjis(converted.data()), nullptr) << "a run left open";
        else if (encoding == KANJI_EUC)
            KanjiEucToSjis(converted.data());
        const std::string read = converted.data();
        for (size_t i = 0; i < read.size(); i++) {
            EXPECT_TRUE(read[i] != '<' && read[i] != '>' && read[i] != '"') << MimeToHex(read);
            if (read[i] == '&')
                EXPECT_TRUE(!read.compare(i, 4, "&lt;") || !read.compare(i, 4, "&gt;") ||
                            !read.compare(i, 5, "&amp;") || !read.compare(i, 6, "&quot;"))
                    << MimeToHex(read);
        }
    }
    // Whole characters pass: iconv's Shift-JIS of the escaped UTF-8.
    for (const char* charset : {"ISO-2022-JP", "EUC-JP"}) {
        std::string in, want;
        ASSERT_TRUE(MimeIconv(charset, "UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC<\xE8\xAA\x9E", &in));
        ASSERT_TRUE(
            MimeIconv("SHIFT_JIS", "UTF-8", "\xE6\x97\xA5\xE6\x9C\xAC&lt;\xE8\xAA\x9E", &want));
        std::string page = MimeTaken(MimeEscapeHtml(in.c_str()));
        std::vector<char> converted(page.begin(), page.end());
        converted.push_back(0);
        if (!strcmp(charset, "EUC-JP"))
            KanjiEucToSjis(converted.data());
        else
            KanjiJisToSjis(converted.data());
        EXPECT_EQ(MimeToHex(converted.data()), MimeToHex(want)) << charset;
    }
}

TEST_F(MimeCodecTest, AddressesBecomeLinksUpToTheirEnd) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"see http://a.test/x (here)",
         "see <a href=\"http://a.test/x\">http://a.test/x</a> (here)"},
        {"http://a.test/?a=1&b=2", "<a href=\"http://a.test/?a=1\">http://a.test/?a=1</a>&amp;b=2"},
        {"<http://a.test/>\r\n", "&lt;<a href=\"http://a.test/\">http://a.test/</a>&gt;\r\n"},
        {"\"http://a.test\"", "&quot;<a href=\"http://a.test\">http://a.test</a>&quot;"},
        {"(http://a.test)http://b.test",
         "(<a href=\"http://a.test\">http://a.test</a>)<a "
         "href=\"http://b.test\">http://b.test</a>"},
        {"https://a.test ftp://b.test", "https://a.test ftp://b.test"},
        {"http://a.test\x1B$B$\"\x1B(B",
         "<a href=\"http://a.test\">http://a.test</a>\x1B$B$\"\x1B(B"},
    };
    UseCodePage(932);
    for (const auto& c : cases) EXPECT_EQ(MimeTaken(MimeLinkUrls(c.in)), c.out) << c.in;
    // Inside a double-byte run the bytes are characters, not an address.
    const std::string run = "x\x1B$Bhttp://abc\x1B(B";
    EXPECT_EQ(MimeTaken(MimeLinkUrls(run.c_str())), run);
}

TEST_F(MimeCodecTest, TextToHtmlStartsAfterTheMarkersOrTheHeader) {
    const char* message =
        "X-Nimbro: unread mail\r\nNimbro: sent mail\r\nFrom: <a@b>\r\n\r\nhttp://x.test <ok>\r\n";
    EXPECT_EQ(
        MimeTaken(MimeTextToHtml(message, true)),
        "From: &lt;a@b&gt;\r\n\r\n<a href=\"http://x.test\">http://x.test</a> &lt;ok&gt;\r\n");
    EXPECT_EQ(MimeTaken(MimeTextToHtml(message, false)),
              "<a href=\"http://x.test\">http://x.test</a> &lt;ok&gt;\r\n");
    EXPECT_EQ(MimeTaken(MimeTextToHtml("Subject: no body\r\n", false)), "");
    EXPECT_EQ(MimeTaken(MimeTextToHtml("Subject: lf\n\nbody<", false)), "body&lt;");
}

// The compose form's values: URL-decoded, then under code page 932 from
// Shift-JIS to ISO-2022-JP, and for the header fields into words.
TEST_F(MimeCodecTest, FormValuesAreConvertedForStoringAndSending) {
    // "a" in hiragana is 82 A0 in Shift-JIS, 24 22 in JIS.
    const char* query = "to=x%40y&subject=Re%3A+%82%A0&body=%82%A0+%3C%3E";
    UseCodePage(850);
    EXPECT_EQ(MimeTaken(MailFormText(query, "body=")), "\x82\xA0 <>");
    EXPECT_EQ(MimeTaken(MailFormHeaderText(query, "subject=")), "Re: \x82\xA0");
    EXPECT_EQ(MimeTaken(MailFormText(query, "none=")), "<null>");
    // A header value stays one line; the body keeps its line ends.
    const char* lines = "to=a%40x%0D%0AX-Nimbro-Attachment%3A+C%3A%5CA&body=a%0D%0Ab";
    EXPECT_EQ(MimeTaken(MailFormHeaderText(lines, "to=")), "a@x  X-Nimbro-Attachment: C:\\A");
    EXPECT_EQ(MimeTaken(MailFormText(lines, "body=")), "a\r\nb");
    UseCodePage(932);
    EXPECT_EQ(MimeTaken(MailFormText(query, "body=")), "\x1B$B$\"\x1B(B <>");
    EXPECT_EQ(MimeTaken(MailFormHeaderText(query, "subject=")),
              "Re: =?ISO-2022-JP?B?GyRCJCIbKEI=?=");
    EXPECT_EQ(MimeTaken(MailFormHeaderText(query, "to=")), "x@y");
}

}  // namespace

namespace {

// The heap after a call whose text is freed is the heap before it.
template <typename F>
size_t HeapGrowth(F call) {
    call();  // once first, for what the system keeps after a first use
    const size_t before = PageHeapBytes();
    call();
    return PageHeapBytes() - before;
}

TEST_F(MimeCodecTest, CodecsLeaveNothingOnTheHeap) {
    UseCodePage(932);
    static char words[64];
    const char* jis = "\x1B$B$\"\x1B(B <b> \x1B$B<a \x1B(B http://x.test/ \x1B$B";
    EXPECT_EQ(HeapGrowth([] { VuFree(MimeBase64Encode("abcd", 4)); }), 0u);
    EXPECT_EQ(HeapGrowth([&] { VuFree(MimeEscapeHtml(jis)); }), 0u);
    EXPECT_EQ(HeapGrowth([&] { VuFree(MimeLinkUrls(jis)); }), 0u);
    EXPECT_EQ(HeapGrowth([&] { VuFree(MimeTextToHtml(jis, false)); }), 0u);
    EXPECT_EQ(HeapGrowth([&] { VuFree(MimeEncodeWords(jis)); }), 0u);
    EXPECT_EQ(HeapGrowth([] {
                  strcpy(words, "=?iso-8859-1?q?a?= =?x?b?YQ==?= =?bad");
                  MimeDecodeWords(words);
              }),
              0u);
    EXPECT_EQ(HeapGrowth([] { VuFree(MailFormHeaderText("s=%82%A0", "s=")); }), 0u);
}

}  // namespace
