// The MIME reader and the view page's HTML: Python's email test messages
// read into the structure Python's email package finds (the table of
// testdata/mime_structure.py), Japanese mail in each encoding, the page
// of a message with text, picture and attachment, pictures served once,
// deep nesting, header spellings, escaping of what a message names.
#include <string.h>

#include <functional>
#include <map>
#include <set>

#include "doc_layout.h"
#include "doc_links.h"
#include "mime_test_support.h"
#include "mime_walk.h"

// The LAN build of the network stub answers the browser.
const int g_StubDialUp = 0;

namespace {

const std::string kRule = "</pre><HR><pre>";

// A 1 x 1 GIF, made by hand from the format's description.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
    "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00"
    "\x02\x02\x44\x01\x00;",
    43);
// The start of a ZIP file's local header, and some bytes of every value.
std::string ZipBytes() {
    std::string z("PK\x03\x04\x14\x00\x00\x00", 8);
    for (int i = 0; i < 600; i++) z += (char)(i * 7);
    return z;
}

// CR LF line ends, as the store keeps every message.
std::string Crlf(const std::string& lf) {
    std::string out;
    for (size_t i = 0; i < lf.size(); i++) {
        if (lf[i] == '\n' && (i == 0 || lf[i - 1] != '\r')) out += '\r';
        out += lf[i];
    }
    return out;
}

// Base64 lines of 76 by coreutils.
std::string Base64Lines(const std::string& bytes) {
    const std::string file = PcTestTempDir("brmime") + "/b64";
    TestDirsRemovedAtEnd::dirs.push_back(file.substr(0, file.rfind('/')));
    PcTestWriteFile(file, bytes);
    return Crlf(MimeRun("base64 -w 76 '" + file + "'"));
}

struct MimeRenderTest : MailTest {
    void TearDown() override {
        MimeFreeImages();
        g_SettingFlags1 &= (uint8_t)~SF1_IMAGEINHIBIT;
        MailTest::TearDown();
    }

    // The page of slot's message of the inbox; "<null>" when none.
    static std::string Render(int slot, bool header) {
        char path[32];
        snprintf(path, sizeof path, "C:\\MAIL\\mail%04d.txt", slot);
        DOS_FILE* f = dos_fopen(path, "rb");
        if (!f) return "<no file>";
        std::string page = MimeTaken(MimeRenderMessage(f, slot, header, 0));
        dos_fclose(f);
        return page;
    }
    // The picture served at url ("<none>" when none).
    static std::string Served(const std::string& url) {
        ResponseRec* r = MimeServeImage(url.c_str());
        if (!r) return "<none>";
        std::string bytes(r->data, (size_t)r->size);
        EXPECT_EQ(std::string(r->url), url);
        // The record is packed: its fields read into locals.
        const char* body = r->body;
        const char* data = r->data;
        EXPECT_EQ(body, data);
        BrFreePageBuffer(r);
        return bytes;
    }
    // The top part of the file at a host path and its parts, as the reader
    // finds them: type, subtype, name, decoded body per row.
    struct Row {
        int type, subtype;
        std::string name, body;
    };
    static std::vector<Row> Structure(int slot) {
        std::vector<Row> rows;
        char path[32];
        snprintf(path, sizeof path, "C:\\MAIL\\mail%04d.txt", slot);
        DOS_FILE* f = dos_fopen(path, "rb");
        if (!f) return rows;
        MimePart* top = (MimePart*)VuAlloc(sizeof(MimePart));
        memset(top, 0, sizeof *top);
        top->file = f;
        if (MimeReadPart(top)) {
            // A multipart's name is its delimiter, no file's name.
            auto row = [](MimePart* p) {
                Row r{p->type, p->subtype, p->name && p->type != MPT_MULTIPART ? p->name : "-",
                      "-"};
                if (p->type != MPT_MESSAGE) {
                    int32_t n = 0;
                    uint8_t* bytes = MimeDecodeWhole(p, &n);
                    r.body = bytes ? std::string((const char*)bytes, (size_t)n) : "<failed>";
                    VuFree(bytes);
                }
                return r;
            };
            if (top->type == MPT_MULTIPART && top->next)
                for (MimePart* p = top->next; p; p = p->next) rows.push_back(row(p));
            else
                rows.push_back(row(top));
        }
        MimeFreeParts(top);
        dos_fclose(f);
        return rows;
    }
};

// A content type as the reader classes it: type prefix, subtype word.
void Classify(const std::string& type, int* t, int* s) {
    static const char* const types[] = {"text/", "multipart/", "image/", "message/",
                                        "application/"};
    static const char* const subtypes[] = {"mixed", "alternative", "gif",
                                           "jpeg",  "rfc822",      "octet-stream"};
    *t = MPT_TEXT;
    *s = MPS_OTHER;
    for (int i = 0; i < 5; i++)
        if (!type.compare(0, strlen(types[i]), types[i])) {
            *t = i;
            const std::string sub = type.substr(strlen(types[i]));
            for (int k = 0; k < 6; k++)
                if (!sub.compare(0, strlen(subtypes[k]), subtypes[k])) *s = k;
        }
}

// The markup of a rendered page is the renderer's own: every "<" begins
// one of its templates' tags (no double-byte runs in these messages).
void ExpectOnlyOwnMarkup(const std::string& page, const std::string& what) {
    static const char* const kTags[] = {"</pre>",     "<HR>", "<pre>",
                                        "<a href=\"", "</a>", "<b>",
                                        "</b>",       "<br>", "<img src=\"mail://image/"};
    for (size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        bool known = false;
        for (const char* t : kTags) known = known || !page.compare(at, strlen(t), t);
        EXPECT_TRUE(known) << what << ": " << page.substr(at, 40);
    }
}

TEST_F(MimeRenderTest, PythonsTestMessagesHaveTheStructurePythonFinds) {
    std::map<std::string, std::vector<std::vector<std::string>>> expected;
    for (const auto& row : MimeTable("mime_structure_table.txt")) expected[row[0]].push_back(row);
    ASSERT_GT(expected.size(), 40u);
    // Where the two readers part on purpose: a message or part whose first
    // lines are no header fields (Python ends the header at the first line
    // that is no field, the store at the first blank line: 19, 35, 38), a
    // digest's parts without a type (Python takes message/rfc822, the
    // reader text as for any part: 30, 34), and parameters in the form of
    // RFC 2231 (boundary*=), which the reader does not take (33).
    const std::set<std::string> differ = {"msg_19.txt", "msg_30.txt", "msg_33.txt",
                                          "msg_34.txt", "msg_35.txt", "msg_38.txt"};
    for (const auto& [name, rows] : expected) {
        SCOPED_TRACE(name);
        if (differ.count(name)) continue;
        const std::string text = PcTestReadFile(std::string(NIMBRO_MAIL_DATA "/pyemail/") + name);
        ASSERT_FALSE(text.empty());
        WriteSlot("mail", 1, "X-Nimbro: unread mail\r\n" + Crlf(text));
        const std::vector<Row> got = Structure(1);
        ASSERT_EQ(got.size(), rows.size());
        for (size_t i = 0; i < rows.size(); i++) {
            SCOPED_TRACE(rows[i][1] + " " + rows[i][2]);
            int t, s;
            Classify(rows[i][2], &t, &s);
            EXPECT_EQ(got[i].type, t);
            EXPECT_EQ(got[i].subtype, s);
            EXPECT_EQ(got[i].name, rows[i][3]);
            // A multipart part Python could not split keeps, in Python, the
            // line end the delimiter after it owns.
            const bool multipart = !rows[i][2].compare(0, 10, "multipart/") && rows[i][1] != "0";
            if (rows[i][4] != "-" && !multipart) EXPECT_EQ(MimeToHex(got[i].body), rows[i][4]);
        }
        // Both pages render, with no markup but the renderer's, and leave
        // nothing behind once the pictures are freed.
        for (bool header : {false, true}) {
            char* page = nullptr;
            {
                DOS_FILE* f = dos_fopen("C:\\MAIL\\mail0001.txt", "rb");
                ASSERT_NE(f, nullptr);
                page = MimeRenderMessage(f, 1, header, 0);
                dos_fclose(f);
            }
            ASSERT_NE(page, nullptr);
            const std::string html = page;
            VuFree(page);
            MimeFreeImages();
            ExpectOnlyOwnMarkup(html, name);
        }
    }
}

// The message of the text, a GIF in Base64 and a ZIP attachment.
std::string MixedMessage() {
    return "X-Nimbro: unread mail\r\n"
           "From: a@b.test\r\nSubject: mixed\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"=_b1\"\r\n\r\n"
           "preamble <here>\r\n"
           "--=_b1\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
           "Hello <world> & see http://a.test/x (there)\r\n"
           "--=_b1\r\nContent-Type: image/gif; name=\"dot.gif\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           Base64Lines(kGif) +
           "--=_b1\r\nContent-Type: application/zip; name=\"x.zip\"\r\n"
           "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment\r\n\r\n" +
           Base64Lines(ZipBytes()) + "--=_b1--\r\nepilogue\r\n";
}

TEST_F(MimeRenderTest, TextPictureAndAttachmentMakeTheirElements) {
    WriteSlot("mail", 3, MixedMessage());
    char image[300], attachment[300];
    snprintf(image, sizeof image, Message(206).c_str(), "", "dot.gif", 3, 2, "gif", 3, 2);
    snprintf(attachment, sizeof attachment, Message(207).c_str(), "", "x.zip", 3, 3);
    const std::string body =
        "Hello &lt;world&gt; &amp; see <a href=\"http://a.test/x\">"
        "http://a.test/x</a> (there)";
    EXPECT_EQ(Render(3, false), body + kRule + image + kRule + attachment + kRule);
    EXPECT_NE(std::string(image).find("mail://image/0003/0002.gif"), std::string::npos);
    // Served once.
    EXPECT_EQ(Served("mail://image/0003/0002.gif"), kGif);
    EXPECT_EQ(Served("mail://image/0003/0002.gif"), "<none>");
    // With the header: the message's header and preamble first, each part's
    // header before its element.
    const std::string page = Render(3, true);
    EXPECT_EQ(page.find("From: a@b.test\r\nSubject: mixed\r\n"), 0u) << page;
    EXPECT_NE(page.find("preamble &lt;here&gt;" + kRule), std::string::npos);
    EXPECT_NE(page.find("Content-Type: image/gif; name=&quot;dot.gif&quot;\r\n"
                        "Content-Transfer-Encoding: base64\r\n<b>dot.gif</b>"),
              std::string::npos);
    EXPECT_EQ(page.find("epilogue"), std::string::npos);
    EXPECT_EQ(Served("mail://image/0003/0002.gif"), kGif);
    // Pictures off: the element stays, its address gives no page.
    g_SettingFlags1 |= SF1_IMAGEINHIBIT;
    EXPECT_EQ(Render(3, false), body + kRule + image + kRule + attachment + kRule);
    EXPECT_EQ(Served("mail://image/0003/0002.gif"), "<none>");
}

TEST_F(MimeRenderTest, TheImageListHoldsOnlyTheLastMessagesPictures) {
    WriteSlot("mail", 3, MixedMessage());
    WriteSlot("mail", 4, MixedMessage());
    Render(3, false);
    Render(4, false);
    EXPECT_EQ(Served("mail://image/0003/0002.gif"), "<none>");
    EXPECT_EQ(Served("mail://image/0004/0002.GIF"), "<none>");  // the address exactly
    EXPECT_EQ(Served("mail://image/0004/0002.gif"), kGif);
    // Freed with the list: nothing of a rendering is left.
    Render(4, false);
    MimeFreeImages();
    const size_t heap = PageHeapBytes();
    Render(4, false);
    MimeFreeImages();
    EXPECT_EQ(PageHeapBytes(), heap);
}

// Parts the page shows as entries rather than text, and pictures it shows
// not at all.
TEST_F(MimeRenderTest, EncodedTextIsAnAttachmentAndOtherPicturesNothing) {
    WriteSlot(
        "mail", 5,
        "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "a=3Db=\r\nc\r\n"
        "--b\r\nContent-Type: text/plain; name=notes.txt\r\nContent-Disposition: attachment\r\n\r\n"
        "notes\r\n"
        "--b\r\nContent-Type: image/png; name=p.png\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "iVBORw0K\r\n"
        "--b\r\nContent-Type: image/gif; name=raw.gif\r\n\r\nGIF89a\r\n"
        "--b\r\nContent-Type: multipart/alternative; "
        "boundary=c\r\n\r\n--c\r\n\r\ninner\r\n--c--\r\n"
        "--b--\r\n");
    char qp[300], notes[300];
    snprintf(qp, sizeof qp, Message(207).c_str(), "", Message(119).c_str(), 5, 1);
    snprintf(notes, sizeof notes, Message(207).c_str(), "", "notes.txt", 5, 2);
    EXPECT_EQ(Render(5, false), std::string(qp) + kRule + notes + kRule);
}

TEST_F(MimeRenderTest, AlternativeShowsItsFirstTextPartOnly) {
    WriteSlot("mail", 6,
              "X-Nimbro: unread mail\r\nSubject: alt\r\n"
              "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
              "--alt\r\nContent-Type: image/gif\r\n\r\nxx\r\n"
              "--alt\r\nContent-Type: text/plain\r\n\r\nplain <one>\r\n"
              "--alt\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--alt--\r\n");
    EXPECT_EQ(Render(6, false), "plain &lt;one&gt;");
    EXPECT_EQ(Render(6, true), "Content-Type: text/plain\r\n\r\nplain &lt;one&gt;");
}

// Header names, type words and parameters in any case; boundaries quoted
// or bare, with other parameters after them.
TEST_F(MimeRenderTest, HeaderSpellingsAreAllOne) {
    const char* const headers[] = {
        "Content-Type: multipart/mixed; boundary=\"xyz\"",
        "content-type: multipart/mixed; boundary=\"xyz\"",
        "CONTENT-TYPE: MULTIPART/MIXED; BOUNDARY=\"xyz\"",
        "Content-type: Multipart/Mixed;\r\n\tBoundary=xyz",
        "Content-Type: multipart/mixed; boundary=xyz; charset=us-ascii",
        "Content-Type: multipart/mixed;boundary=xyz",
        "Content-Type: multipart/mixed; foo=\"a;boundary=no\"; boundary = \"xyz\"",
    };
    for (const char* h : headers) {
        SCOPED_TRACE(h);
        WriteSlot("mail", 7,
                  std::string("X-Nimbro: unread mail\r\n") + h +
                      "\r\n\r\n--xyz\r\nCONTENT-TYPE: TEXT/PLAIN\r\n\r\none\r\n"
                      "--xyz\r\ncontent-type: image/GIF; NAME=\"dot.gif\"\r\n"
                      "content-transfer-encoding: BASE64\r\n\r\n" +
                      Base64Lines(kGif) +
                      "--xyz\r\nContent-type: application/octet-stream\r\n"
                      "Content-disposition: ATTACHMENT; FileName=b.bin\r\n\r\nbin\r\n--xyz--\r\n");
        const std::vector<Row> rows = Structure(7);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].type, MPT_TEXT);
        EXPECT_EQ(rows[0].body, "one");
        EXPECT_EQ(rows[1].type, MPT_IMAGE);
        EXPECT_EQ(rows[1].subtype, MPS_GIF);
        EXPECT_EQ(rows[1].name, "dot.gif");
        EXPECT_EQ(rows[1].body, kGif);
        EXPECT_EQ(rows[2].type, MPT_APPLICATION);
        EXPECT_EQ(rows[2].subtype, MPS_OCTET_STREAM);
        EXPECT_EQ(rows[2].name, "b.bin");
        EXPECT_EQ(rows[2].body, "bin");
    }
}

// A delimiter is a whole line: a longer boundary that begins with it, or
// the delimiter inside a line, is body text.
TEST_F(MimeRenderTest, DelimitersAreWholeLines) {
    WriteSlot("mail", 8,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=\"ab\"\r\n\r\n"
              "--ab  \r\nContent-Type: text/plain\r\n\r\nx --ab y\r\n--abc\r\nstill one\r\n"
              "--ab\r\n\r\nno header\r\n--ab--");
    const std::vector<Row> rows = Structure(8);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].body, "x --ab y\r\n--abc\r\nstill one");
    EXPECT_EQ(rows[1].type, MPT_TEXT);
    EXPECT_EQ(rows[1].body, "no header");
    // A part without a blank line ends at the next delimiter: the part
    // after it is whole.
    WriteSlot("mail", 8,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=ab\r\n\r\n"
              "--ab\r\nhello\r\n--ab\r\nContent-Type: application/zip; name=z.zip\r\n\r\nPK\r\n"
              "--ab--\r\n");
    const std::vector<Row> cut = Structure(8);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].type, MPT_APPLICATION);
    EXPECT_EQ(cut[1].name, "z.zip");
    EXPECT_EQ(cut[1].body, "PK");
    char entry[300];
    snprintf(entry, sizeof entry, Message(207).c_str(), "", "z.zip", 8, 2);
    EXPECT_NE(Render(8, false).find(entry), std::string::npos);
    // No closing delimiter: the parts run to the end of the file.
    WriteSlot("mail", 8,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=ab\r\n\r\n"
              "--ab\r\n\r\none\r\n--ab\r\n\r\ntwo\r\n");
    const std::vector<Row> open = Structure(8);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[1].body, "two\r\n");
    EXPECT_EQ(Render(8, false), "one" + kRule + "two\r\n" + kRule);
}

// 1000 messages inside one another, as a chain and inside multiparts:
// the page shows eight levels and then an entry that saves the rest.
TEST_F(MimeRenderTest, NestingIsShownToADepthOfEight) {
    std::string chain = "Subject: level 1000\r\n\r\ninnermost\r\n";
    for (int level = 999; level >= 1; level--)
        chain = "Subject: level " + std::to_string(level) +
                "\r\nContent-Type: message/rfc822\r\n\r\n" + chain;
    WriteSlot("mail", 9, "X-Nimbro: unread mail\r\n" + chain);
    const std::string page = Render(9, true);
    for (int level = 1; level <= 9; level++)
        EXPECT_NE(page.find("Subject: level " + std::to_string(level) + "\r\n"), std::string::npos)
            << level;
    EXPECT_EQ(page.find("Subject: level 10\r\n"), std::string::npos);
    char entry[300];
    snprintf(entry, sizeof entry, Message(207).c_str(), "", Message(119).c_str(), 9, 1);
    EXPECT_NE(page.find(entry), std::string::npos) << page.substr(0, 2000);

    std::string mixed = "Content-Type: text/plain\r\n\r\ninnermost\r\n";
    for (int level = 1000; level >= 1; level--) {
        const std::string b = "b" + std::to_string(level);
        mixed = "Content-Type: multipart/mixed; boundary=" + b + "\r\n\r\n--" + b +
                "\r\nContent-Type: text/plain\r\n\r\ntext " + std::to_string(level) + "\r\n--" + b +
                "\r\nContent-Type: message/rfc822\r\n\r\n" + mixed + "\r\n--" + b + "--\r\n";
    }
    WriteSlot("mail", 10, "X-Nimbro: unread mail\r\n" + mixed);
    const std::string deep = Render(10, false);
    for (int level = 1; level <= 9; level++)
        EXPECT_NE(deep.find("text " + std::to_string(level) + kRule), std::string::npos) << level;
    EXPECT_EQ(deep.find("text 10" + kRule), std::string::npos);
    // The parts are numbered one level after another: 2 at each of the
    // nine levels shown, the entry is the last level's second part.
    snprintf(entry, sizeof entry, Message(207).c_str(), "", Message(119).c_str(), 10, 18);
    EXPECT_NE(deep.find(entry), std::string::npos) << deep;
}

// What a message names enters the page only as text.
TEST_F(MimeRenderTest, NamesAndPartHeadersAreEscaped) {
    WriteSlot("mail", 11,
              "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
              "--b\r\nContent-Type: image/gif; name=\"<img src=x onerror=alert(1)>.gif\"\r\n"
              "Content-Transfer-Encoding: base64\r\nX-Note: <script>\r\n\r\n" +
                  Base64Lines(kGif) +
                  "--b\r\nContent-Type: application/zip; "
                  "name=\"=?iso-8859-1?q?=3Cb=3E&=22?=\"\r\n\r\nPK\r\n--b--\r\n");
    for (bool header : {false, true}) {
        const std::string page = Render(11, header);
        ExpectOnlyOwnMarkup(page, "escaped");
        EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;.gif"), std::string::npos);
        char entry[300];
        snprintf(entry, sizeof entry, Message(207).c_str(), "", "&lt;b&gt;&amp;&quot;", 11, 2);
        EXPECT_NE(page.find(entry), std::string::npos) << page;
        if (header) EXPECT_NE(page.find("X-Note: &lt;script&gt;"), std::string::npos);
    }
}

// Japanese mail made with iconv from UTF-8 in each encoding: the body's
// characters pass unchanged, what is markup is escaped, the attachment's
// encoded name is read to its ISO-2022-JP bytes.
TEST_F(MimeRenderTest, JapaneseMailInEachEncoding) {
    UseCodePage(932);
    const std::string utf8 =
        "\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE<\xE4\xBA\x88\xE5\xAE\x9A> "
        "\xE3\x81\x82\xE3\x83\xBC & http://a.test/\r\n";
    for (const char* charset : {"ISO-2022-JP", "EUC-JP", "SHIFT_JIS"}) {
        SCOPED_TRACE(charset);
        std::string body, escaped;
        ASSERT_TRUE(MimeIconv(charset, "UTF-8", utf8, &body));
        std::string want =
            "\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE&lt;\xE4\xBA\x88\xE5\xAE\x9A&gt; "
            "\xE3\x81\x82\xE3\x83\xBC &amp; ";
        ASSERT_TRUE(MimeIconv(charset, "UTF-8", want, &escaped));
        escaped += "<a href=\"http://a.test/\">http://a.test/</a>";
        WriteSlot("mail", 12,
                  "X-Nimbro: unread mail\r\nContent-Type: multipart/mixed; boundary=j\r\n\r\n"
                  "--j\r\nContent-Type: text/plain; charset=" +
                      std::string(charset) + "\r\n\r\n" + body +
                      "--j\r\nContent-Type: application/octet-stream;\r\n"
                      " name=\"=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=.txt\"\r\n\r\nx\r\n--j--\r\n");
        char entry[300];
        // A text that begins with a run gets a designation of ASCII first.
        snprintf(entry, sizeof entry, Message(207).c_str(), "", "\x1B(B\x1B$BF|K\\8l\x1B(B.txt", 12,
                 2);
        if (!strcmp(charset, "ISO-2022-JP")) escaped = "\x1B(B" + escaped;
        EXPECT_EQ(MimeToHex(Render(12, false)), MimeToHex(escaped + kRule + entry + kRule));
    }
}

}  // namespace

namespace {

// The view page through the document engine: the picture's address is
// asked for once by the page and served from the list, which then no
// longer holds it.
TEST_F(MimeRenderTest, TheViewPagesPictureIsServedOnceToThePage) {
    WriteSlot("mail", 3, MixedMessage());
    Navigate("mail://view/mail/0003");
    // The records are packed: their fields read into locals.
    ImageElement* image = g_TopFrame->firstImage;
    ASSERT_NE(image, nullptr);
    BitmapRec* bitmap = image->bitmap;
    ImageElement* next = image->nextImage;
    EXPECT_NE(bitmap, nullptr);
    EXPECT_EQ(next, nullptr);
    EXPECT_EQ(Served("mail://image/0003/0002.gif"), "<none>");
    // Another message shown: its list holds nothing of the first, whose
    // address now gives the page no picture.
    WriteSlot("mail", 4, "X-Nimbro: unread mail\r\nSubject: none\r\n\r\n<img src=\"x\">\r\n");
    MailUseBox("mail", true, g_TopFrame);
    Navigate("mail://view/mail/0004");
    image = g_TopFrame->firstImage;
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(MimeServeImage("mail://image/0003/0002.gif"), nullptr);
}

}  // namespace

namespace {

// Bytes of a message that the page's conversion of a Japanese page would
// turn into markup make no link of the message's own.
TEST_F(MimeRenderTest, HostileJapaneseBytesMakeNoLinkOnTheViewPage) {
    UseCodePage(932);
    WriteSlot("mail", 0,
              "X-Nimbro: unread mail\r\nSubject: x\r\n\r\n"
              "\x1B$B\xE0\xBE\x1B(Ba href=mail://sendall/\x1B$B\xE0\xC0\x1B(Bclick\r\n"
              "\x1B$B\xE0\xBE\x61 href=mail://sendall/\xE0\xC0\x1B(Bmore\r\n");
    ASSERT_TRUE(MailUseBox("mail", true, g_TopFrame));
    Navigate("mail://view/mail/0000");
    std::vector<std::string> links;
    for (LayoutElement* e = g_TopFrame->elements; e; e = e->next) {
        if (LeKind(e) != LEK_LINK_TEXT) continue;
        const LinkRecord* link = ((LinkTextElement*)e)->link;
        if (link && link->href) links.push_back(link->href);
    }
    EXPECT_FALSE(links.empty()) << "the view page was not shown";
    for (const std::string& l : links) EXPECT_NE(l, "mail://sendall/");
}

}  // namespace
