// The Document object: its colours as the page's colour attributes read
// them, its read-only rows, the domain it may shorten, its modification
// time from the response header or the file, and document.write: into the
// parser while the page is parsed (cut at every place of the text), and
// afterwards through the queued rewrite and the page of the written text,
// into the frames of a frameset and refused into another origin's frame.
// Pages come from two loopback servers on two addresses (two origins).
#include <string.h>
#include <time.h>
#include <utime.h>

#include <string>
#include <vector>

#include "doc_element.h"
#include "doc_hist.h"
#include "doc_html.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "js_browser.h"
#include "js_served_fixture.h"
#include "stub.h"
#include "vu_heap.h"

// The stub's server answers in this process, as a LAN stub.
const int g_StubDialUp = 0;

namespace {

// ---- the object on a page without a load ----

struct DocumentObject : JsTest {};

// A colour store reads back as #RRGGBB of the frame's field it names: a
// name, a text read as the page's colour attributes read theirs (the last
// six of the leading run of hex digits, "#", blanks, CR and LF, which must
// hold six: a shorter run leaves the colour as it was), or a number.
TEST_F(DocumentObject, ColoursAsThePagesAttributesReadThem) {
    struct Case {
        const char* value;  // a script expression
        const char* read;   // bgColor read back
    };
    const Case cases[] = {
        {"'red'", "#FF0000"},
        {"'#00ff00'", "#00FF00"},
        {"255", "#0000FF"},
        {"'RED'", "#FF0000"},
        {"'LightGoldenRodYellow'", "#FAFAD2"},
        {"'#fff'", "#123456"},  // too short: no colour
        {"'ff'", "#123456"},
        {"''", "#123456"},
        {"'#zz00ff00'", "#123456"},
        {"' 00ff00'", "#00FF00"},
        {"'12345678'", "#345678"},
        {"'a0b0c0x'", "#A0B0C0"},
        {"'# 1 2 3'", "#010203"},  // the run's others count as 0
        {"-5", "#000000"},
        {"0x1234567", "#234567"},
        {"16777215.9", "#FFFFFF"},
        {"'\\r\\n0000ff'", "#0000FF"},
        {"Number.NaN", "#000000"},  // the special numbers truncate as the others
        {"Number.NEGATIVE_INFINITY", "#000000"},
        {"Number.POSITIVE_INFINITY", "#FFFFFF"},
        {"0 / 0", "#000000"},
        {"-1 / 0", "#000000"},
        {"1 / 0", "#FFFFFF"},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(Run("document.bgColor = '#123456'"));
        EXPECT_TRUE(Run(std::string("document.bgColor = ") + k.value)) << k.value;
        EXPECT_EQ(Value("document.bgColor"), k.read) << k.value;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Each colour row names its field of the frame; the three link rows share
// the link colour, and the page window is painted again.
TEST_F(DocumentObject, EachColourRowNamesItsField) {
    ASSERT_TRUE(Run("document.fgColor = 'navy'"));
    EXPECT_EQ((uint32_t)Top()->textColour, 0x000080u);
    ASSERT_TRUE(Run("document.bgColor = 'white'"));
    EXPECT_EQ((uint32_t)Top()->backgroundColour, 0xFFFFFFu);
    const char* const links[] = {"linkColor", "vlinkColor", "alinkColor"};
    const char* const values[] = {"'#010203'", "'green'", "65535"};
    const char* const reads[] = {"#010203", "#008000", "#00FFFF"};
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(Run(std::string("document.") + links[i] + " = " + values[i]));
        for (const char* other : links)
            EXPECT_EQ(Value(std::string("document.") + other), reads[i]);
    }
    EXPECT_EQ((uint32_t)Top()->linkColour, 0x00FFFFu);
    EXPECT_EQ(Value("document.fgColor"), "#000080");
    EXPECT_EQ(Value("document.bgColor"), "#FFFFFF");
    EXPECT_EQ(Value("document.bgColor = 'red'"), "#FF0000");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The arrays, the texts and the modification time are read-only: a store
// tells which and fails, and the row keeps its value.
TEST_F(DocumentObject, ReadOnlyRowsRefuseStores) {
    const char* const rows[] = {"anchors", "applets",      "embeds",   "forms", "images", "links",
                                "plugins", "lastModified", "referrer", "title", "URL"};
    for (const char* row : rows) {
        const std::string name = std::string("document.") + row;
        const std::string before = Value("typeof " + name) + Value(name);
        boxes.clear();
        EXPECT_FALSE(Run(name + " = 'x'")) << row;
        ASSERT_GE(boxes.size(), 1u) << row;
        EXPECT_EQ(boxes[0], std::string("Document.") + row + " is read only.");
        boxes.clear();
        EXPECT_EQ(Value("typeof " + name) + Value(name), before) << row;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The plain rows and the text rows of a page without address or title.
TEST_F(DocumentObject, RowsOfAPageWithoutAddress) {
    struct Case {
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"document.cookie", ""},
        {"document.cookie = 'a=1'", "a=1"},
        {"document.cookie", "a=1"},
        {"document.referrer", ""},
        {"document.title", ""},
        {"document.URL", ""},
        {"document.domain", ""},
        {"document.lastModified", ""},
        {"document.forms.length", "0"},
        {"document.location == location", "true"},
        {"typeof document.write", "function"},
        {"document", ""},
        {"document.toString()", ""},
        {"typeof Document()", "undefined"},
        {"document.write()", "undefined"},
        {"document ? 1 : 2", "1"},
        {"document - 1", "-1"},
    };
    for (const Case& k : cases) EXPECT_EQ(Value(k.expression), k.value) << k.expression;
    // The cookie's slot is none of the document's own names.
    ASSERT_TRUE(Run("names = ''; for (n in document) names += n + ' '"));
    EXPECT_EQ(Value("names.indexOf('#')"), "-1") << Value("names");
    EXPECT_NE(Value("names.indexOf('cookie')"), "-1") << Value("names");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The methods belong to documents: taken onto another object they refuse.
TEST_F(DocumentObject, MethodsOnAnotherObjectAreRefused) {
    const char* const methods[] = {"write", "writeln", "open", "close", "toString"};
    for (const char* m : methods) {
        boxes.clear();
        EXPECT_FALSE(Run(std::string("o = new Object(); o.m = document.") + m + "; o.m('x')")) << m;
        ASSERT_GE(boxes.size(), 1u) << m;
        EXPECT_EQ(boxes[0], std::string("Document.") + m + " is called on incompatible object.");
    }
}

// The domain may become a part of itself that follows one of its dots, or
// stay the whole; a part at its start, one that follows no dot, and an
// empty text are refused (the store fails) and leave it.
TEST_F(DocumentObject, DomainShortensAfterADot) {
    struct Case {
        const char* value;
        bool accepted;
    };
    const Case cases[] = {
        {"example.co.jp", true},
        {"co.jp", true},
        {"jp", true},
        {"www.example.co.jp", true},
        {"www.example", false},
        {"www", false},
        {"w", false},
        {"ample.co.jp", false},
        {"", false},
        {"EXAMPLE.co.jp", false},
        {"example.co.jp.x", false},
        {".co.jp", false},
        {"example", true},  // it follows a dot, as the rule reads
    };
    // The load manager keeps the host of the document address.
    auto address = [this] {
        const char url[] = "http://www.example.co.jp:8080/a/b.html";
        char* copy = (char*)VuAlloc(sizeof url);
        memcpy(copy, url, sizeof url);
        VuFree(Top()->url);
        Top()->url = copy;
        JsKeepHostName(Top());
    };
    for (const Case& k : cases) {
        address();
        ASSERT_EQ(Value("document.domain"), "www.example.co.jp");
        boxes.clear();
        EXPECT_EQ(Run(std::string("document.domain = '") + k.value + "'"), k.accepted) << k.value;
        EXPECT_EQ(Value("document.domain"), k.accepted ? k.value : "www.example.co.jp") << k.value;
    }
    // Step by step to the last label.
    address();
    ASSERT_TRUE(Run("document.domain = 'example.co.jp'"));
    ASSERT_TRUE(Run("document.domain = 'co.jp'"));
    EXPECT_FALSE(Run("document.domain = 'example.co.jp'"));
    EXPECT_EQ(Value("document.domain"), "co.jp");
}

// ---- pages of our own, from two origins ----

// The servers' pages carry their modification time as the handler makes
// it, unless the query says otherwise: ?lm=none sends none; ?lm=Name sends
// a fixed one under that spelling of the header's name.
const char kLastModified[] = R"(
import urllib.parse
class QuietHandler(QuietHandler):
    def send_header(self, keyword, value):
        if keyword == 'Last-Modified':
            q = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
            name = q.get('lm', [None])[0]
            if name == 'none':
                return
            if name:
                keyword, value = name, 'Tue, 15 Nov 1994 12:45:26 GMT'
        super().send_header(keyword, value)
)";

struct DocumentPages : JsServed {
    static void SetUpTestSuite() { StartServers(kLastModified); }
    DocumentPages() { v.s.cfg.drives[4] = dir.c_str(); }  // E: for the file: pages
    void SetUp() override {
        JsServed::SetUp();
        DisplayFontSizes();
    }

    // What the page windows were posted, in order, as the queue delivered
    // it.
    std::vector<std::string> Posted() const {
        std::vector<std::string> out;
        for (const JsTracedAction& a : trace) {
            if (a.message == VM_BRDOCOPEN) out.push_back("open " + a.frame);
            if (a.message == VM_BRDOCWRITTEN) out.push_back("written " + a.frame);
            if (a.message == VM_BRNAVIGATE) out.push_back("navigate " + a.frame + " " + a.data);
        }
        return out;
    }
    static std::string FrameUrl(Frame* f = nullptr) {
        const char* url = (f ? f : g_TopFrame)->url;  // a packed field read as a value
        return url ? url : "#none";
    }
    // Loads a text into the top frame as arriving pieces of a page.
    void Parse(const std::string& text, size_t piece = 0) {
        DocClear(g_TopFrame);
        v.Load(g_TopFrame, text, 0, piece);
    }
};

// A text written by one script in two writes, cut at each place in turn,
// is parsed as the same text standing in the page: a tag, an entity, a
// double-byte character or a script element cut by the writes is finished
// by the second write. The written script runs once.
TEST_F(DocumentPages, WritesCutAnywhereParseAsTheWholeText) {
    const std::string texts[] = {
        "<b>bold</b> &amp; <i>it</i>",
        "x&lt;y&#65;z",
        "\x93\xFA\x96{ <b>\x8C\xEA</b>",
        "<script>n = n + 1</script><b>after</b>",
    };
    for (const std::string& text : texts) {
        Parse("<script>n = 0</script>a " + text + " z");
        const std::string whole = Styled();
        ASSERT_FALSE(whole.empty());
        const std::string once = Value("n");
        // The page's script holds the text escaped: it has no tag of its own.
        std::string escaped;
        for (size_t i = 0; i < text.size(); i++) {
            const unsigned char c = (unsigned char)text[i];
            // A double-byte character stands as it is, its second byte too.
            if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
                escaped += text.substr(i++, 2);
                continue;
            }
            char octal[8];
            snprintf(octal, sizeof octal, "\\%03o", c);
            escaped += octal;
        }
        for (size_t cut = 0; cut <= text.size(); cut++) {
            const std::string k = std::to_string(cut);
            Parse("<script>n = 0; whole = \"" + escaped +
                  "\"</script>a <script>"
                  "document.write(whole.substring(0, " +
                  k +
                  ")); "
                  "document.write(whole.substring(" +
                  k + "))</script> z");
            EXPECT_EQ(Styled(), whole) << text << " cut at " << cut;
            EXPECT_EQ(Value("n"), once) << text << " cut at " << cut;
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The same while the page itself arrives in small pieces, and with writeln.
TEST_F(DocumentPages, WritesWhileThePageArrivesInPieces) {
    const std::string page =
        "one <script>document.write('<b'); document.write('>x</b> &am');"
        "document.writeln('p; t')</script>wo <b>three</b>";
    for (size_t piece : {1, 3, 7, 1000}) {
        Parse(page, piece);
        EXPECT_EQ(Styled(), "one x* & t wo three*") << piece;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// An onclick handler that writes two texts and closes queues one 0x901B
// and one 0x901C; after the script the frame is cleared and shows both
// texts as one page of the "javascript:" scheme. A write after close
// starts a new page without the earlier text; writes without close append.
TEST_F(DocumentPages, WriteAfterTheParseRewritesThePage) {
    Page("click.html",
         "<html><body><a href=\"next.html\" onclick=\"document.write('<b>one</b> ');"
         "document.write('two'); document.close(); return false\">go</a> here</body></html>");
    ASSERT_EQ(Navigate(Url("click.html")), 1);
    LayoutElement* go = Word("go");
    ASSERT_NE(go, nullptr);
    Click(go);
    EXPECT_EQ(Posted(), (std::vector<std::string>{"open top", "written top"}));
    EXPECT_EQ(Styled(), "one* two ");
    // The written page has no address of its own; the frame keeps its
    // document's (and with it its origin).
    ResponseRec* const page = g_TopFrame->response;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::string(page->url), "");
    EXPECT_EQ(std::string(page->data), "<b>one</b> two");
    EXPECT_EQ(FrameUrl(), Url("click.html"));
    EXPECT_EQ(Value("document.domain"), "127.0.0.1");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/click.html"}));
    // A new sequence: the old text goes.
    trace.clear();
    ASSERT_TRUE(Run("document.write('three'); document.close()"));
    Drain();
    EXPECT_EQ(Posted(), (std::vector<std::string>{"open top", "written top"}));
    EXPECT_EQ(Styled(), "three ");
    // Without close each write shows all text of the sequence.
    trace.clear();
    ASSERT_TRUE(Run("document.write('a ')"));
    Drain();
    EXPECT_EQ(Styled(), "a ");
    ASSERT_TRUE(Run("document.writeln('b'); document.write('c')"));
    Drain();
    EXPECT_EQ(Styled(), "a b c ");
    EXPECT_EQ(Posted(), (std::vector<std::string>{"open top", "written top", "written top"}));
    // open alone clears the page and shows nothing.
    trace.clear();
    ASSERT_TRUE(Run("document.close(); document.open()"));
    Drain();
    EXPECT_EQ(Posted(), (std::vector<std::string>{"open top"}));
    EXPECT_EQ(Styled(), "");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/click.html"}));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The written page is no page of the server's: the address typed again
// loads the page itself. The written page stands in the history after the
// page it replaced (once for a write sequence), so that Back shows that
// page again; its place shows the page's address (the text is not kept).
TEST_F(DocumentPages, TheWrittenPageGivesWayToItsAddress) {
    Page("first.html", "<html><body>first</body></html>");
    Page("own.html", "<html><body>own text</body></html>");
    auto entries = [] {
        std::string out;
        const HistoryEntry* e = HistCurrent();
        while (e && e->older) e = e->older;
        for (; e; e = e->newer) {
            std::string u = e->url;
            out += (out.empty() ? "" : " ") + (u.empty() ? "-" : u.substr(u.rfind('/') + 1));
            if (e == HistCurrent()) out += "*";
        }
        return out;
    };
    ASSERT_EQ(Navigate(Url("own.html")), 1);
    ASSERT_TRUE(Run("document.open(); document.write('written'); document.close()"));
    Drain();
    ASSERT_EQ(Styled(), "written ");
    ASSERT_EQ(Navigate(Url("own.html")), 1);
    EXPECT_EQ(Styled(), "own text");
    HistClear();
    ASSERT_EQ(Navigate(Url("first.html")), 1);
    ASSERT_EQ(Navigate(Url("own.html")), 1);
    ASSERT_TRUE(Run("document.write('one ')"));
    Drain();
    ASSERT_TRUE(Run("document.write('two')"));
    Drain();
    ASSERT_EQ(Styled(), "one two ");
    EXPECT_EQ(entries(), "first.html own.html -*");
    EXPECT_EQ(DocKeyCommand(4), 1);
    Drain();
    EXPECT_EQ(Styled(), "own text");
    EXPECT_EQ(entries(), "first.html own.html* -");
    EXPECT_EQ(DocKeyCommand(4), 1);
    Drain();
    EXPECT_EQ(Styled(), "first");
    EXPECT_EQ(DocKeyCommand(5), 1);
    Drain();
    EXPECT_EQ(DocKeyCommand(5), 1);
    Drain();
    EXPECT_EQ(entries(), "first.html own.html -*");
    EXPECT_EQ(FrameUrl(), Url("own.html"));
    EXPECT_EQ(Styled(), "own text");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Actions a script queues after its writes wait through the rewrite and
// the written page's load: the navigation comes last and is loaded.
TEST_F(DocumentPages, ANavigationAfterTheWritesComesLast) {
    Page("then.html", "<html><body>start</body></html>");
    Page("next.html", "<html><body>next page</body></html>");
    for (const char* close : {"", "document.close(); "}) {
        ASSERT_EQ(Navigate(Url("then.html")), 1);
        trace.clear();
        ASSERT_TRUE(
            Run(std::string("document.write('w'); ") + close + "document.location = 'next.html'"));
        Drain();
        EXPECT_EQ(Posted(), (std::vector<std::string>{"open top", "written top",
                                                      "navigate top " + Url("next.html")}))
            << close;
        EXPECT_EQ(Styled(), "next page") << close;
        EXPECT_EQ(FrameUrl(), Url("next.html")) << close;
    }
    // The next page starts closed: a write there opens it again.
    trace.clear();
    ASSERT_TRUE(Run("document.write('again')"));
    Drain();
    EXPECT_EQ(Posted(), (std::vector<std::string>{"open top", "written top"}));
    EXPECT_EQ(Styled(), "again ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A frameset's script writes into a frame of its own origin; the frame of
// another origin is refused, and nothing is queued for it.
TEST_F(DocumentPages, WritesIntoFramesAndNotIntoAnotherOrigins) {
    Page("fs.html",
         "<html><frameset cols=\"50%,50%\"><frame name=\"left\" src=\"plain.html\">"
         "<frame name=\"right\" src=\"" +
             Url("plain.html", 2) + "\"></frameset></html>");
    Page("plain.html", "<html><body>plain</body></html>");
    ASSERT_EQ(Navigate(Url("fs.html")), 1);
    Frame* left = g_TopFrame->firstChild;
    ASSERT_NE(left, nullptr);
    Frame* right = left->nextSibling;
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(FrameUrl(right), Url("plain.html", 2));
    ASSERT_TRUE(Run("frames[0].document.write('<b>w</b>'); frames[0].document.close()"));
    Drain();
    EXPECT_EQ(Posted(), (std::vector<std::string>{"open left", "written left"}));
    EXPECT_EQ(Styled(left), "w*");
    EXPECT_EQ(Styled(right), "plain");
    trace.clear();
    EXPECT_FALSE(Run("frames[1].document.write('x')"));
    const std::string refused =
        "Scripts in " + Url("fs.html") + " not allowed to access documents in other domains.";
    EXPECT_EQ(boxes, (std::vector<std::string>{refused, "JavaScript error."}));
    EXPECT_FALSE(JsActionsQueued());
    Drain();
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Styled(right), "plain");
    boxes.clear();
    for (const char* m : {"writeln('x')", "open()", "close()"}) {
        EXPECT_FALSE(Run(std::string("frames[1].document.") + m)) << m;
        EXPECT_EQ(boxes, (std::vector<std::string>{refused, "JavaScript error."})) << m;
        boxes.clear();
    }
    Drain();
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(Styled(right), "plain");
}

// The same-origin rows: a frame of the same origin is read and written
// freely; another origin's frame gives its colours and arrays to read but
// nothing else, and takes no store.
TEST_F(DocumentPages, TheRowsOfAnotherOriginsDocument) {
    Page("fs2.html",
         "<html><frameset cols=\"50%,50%\"><frame name=\"left\" src=\"t.html\">"
         "<frame name=\"right\" src=\"" +
             Url("t.html", 2) + "\"></frameset></html>");
    Page("t.html", "<html><head><title>tt</title></head><body>t</body></html>");
    ASSERT_EQ(Navigate(Url("fs2.html")), 1);
    struct Case {
        const char* row;
        bool read;   // readable from another origin
        bool write;  // a store is taken from another origin (checked on the same)
        const char* stored;
    };
    const Case cases[] = {
        {"alinkColor", true, false, "'red'"},    {"bgColor", true, false, "'red'"},
        {"fgColor", true, false, "'red'"},       {"linkColor", true, false, "'red'"},
        {"vlinkColor", true, false, "'red'"},    {"cookie", false, false, "'c=1'"},
        {"domain", false, false, "'127.0.0.1'"}, {"lastModified", false, false, nullptr},
        {"location", false, false, nullptr},     {"referrer", false, false, nullptr},
        {"title", false, false, nullptr},        {"URL", false, false, nullptr},
        {"forms", true, false, nullptr},         {"anchors", true, false, nullptr},
        {"links", true, false, nullptr},         {"images", true, false, nullptr},
    };
    const std::string refused =
        "Scripts in " + Url("fs2.html") + " not allowed to access documents in other domains.";
    for (const Case& k : cases) {
        const std::string row = k.row;
        // The same origin: every read passes.
        boxes.clear();
        EXPECT_TRUE(Run("r = frames[0].document." + row)) << row;
        EXPECT_TRUE(boxes.empty()) << row << ": " << boxes[0];
        boxes.clear();
        Run("r = 'none'; r = frames[1].document." + row);
        if (k.read) {
            EXPECT_TRUE(boxes.empty()) << row << ": " << boxes[0];
            EXPECT_NE(Value("typeof r"), "undefined") << row;
        } else {
            ASSERT_GE(boxes.size(), 1u) << row;
            EXPECT_EQ(boxes[0], refused) << row;
        }
        if (!k.stored) continue;
        boxes.clear();
        EXPECT_TRUE(Run("frames[0].document." + row + " = " + k.stored)) << row;
        EXPECT_TRUE(boxes.empty()) << row << ": " << boxes[0];
        boxes.clear();
        EXPECT_FALSE(Run("frames[1].document." + row + " = " + k.stored)) << row;
        ASSERT_GE(boxes.size(), 1u) << row;
        EXPECT_EQ(boxes[0], refused) << row;
    }
    Frame* right = g_TopFrame->firstChild->nextSibling;
    EXPECT_EQ((uint32_t)right->backgroundColour, 0xC0C0C0u);
    EXPECT_EQ(std::string(right->hostName), "127.0.0.2");
    EXPECT_EQ((uint32_t)g_TopFrame->firstChild->backgroundColour, 0xFF0000u);
    EXPECT_EQ(Value("frames[0].document.title"), "tt");
    EXPECT_EQ(Value("frames[0].document.URL"), Url("t.html"));
    // A shorter domain makes the frame another origin to the top's scripts.
    boxes.clear();
    EXPECT_TRUE(Run("frames[0].document.domain = '0.0.1'"));
    EXPECT_FALSE(Run("frames[0].document.title = 'x'"));
    ASSERT_GE(boxes.size(), 1u);
    for (const std::string& box : boxes) EXPECT_EQ(box, refused);
}

// The cookie is reached only through its row: by no other name a script
// of another origin reads or changes it; the own origin's scripts pass.
TEST_F(DocumentPages, TheCookieIsReachedOnlyThroughItsRow) {
    Page("fs3.html",
         "<html><frameset cols=\"50%,50%\"><frame name=\"left\" src=\"t.html\">"
         "<frame name=\"right\" src=\"" +
             Url("ck.html", 2) + "\"></frameset></html>");
    Page("t.html", "<html><body>t</body></html>");
    Page("ck.html", "<html><body><script>document.cookie = 'secret'</script>ck</body></html>");
    ASSERT_EQ(Navigate(Url("fs3.html")), 1);
    Frame* right = g_TopFrame->firstChild->nextSibling;
    ASSERT_NE(right, nullptr);
    // What the right frame's own script reads.
    auto cookieOfRight = [&]() {
        boxes.clear();
        const bool ok = RunOn(right, "alert(document.cookie)");
        return ok && boxes.size() == 1 ? boxes[0] : std::string("#failed");
    };
    ASSERT_EQ(cookieOfRight(), "secret");
    const std::string refused =
        "Scripts in " + Url("fs3.html") + " not allowed to access documents in other domains.";
    struct Case {
        const char* script;
        bool refused;  // error 29's box
    };
    const Case cases[] = {
        {"r = frames[1].document.cookie", true},
        {"frames[1].document.cookie = 'changed'", true},
        {"r = frames[1].document['##cookie']", false},
        {"frames[1].document['##cookie'] = 'changed'", false},
        {"for (n in frames[1].document) r += frames[1].document[n]", false},
    };
    for (const Case& k : cases) {
        boxes.clear();
        ASSERT_TRUE(Run("r = ''"));
        Run(k.script);
        if (k.refused) {
            ASSERT_EQ(boxes.size(), 1u) << k.script;
            EXPECT_EQ(boxes[0], refused) << k.script;
        }
        EXPECT_EQ(Value("('' + r).indexOf('secret')"), "-1") << k.script;
        EXPECT_EQ(cookieOfRight(), "secret") << k.script;
    }
    // The own origin's reads and writes pass, by the row's name only.
    boxes.clear();
    EXPECT_TRUE(Run("frames[0].document.cookie = 'mine'"));
    EXPECT_EQ(Value("frames[0].document.cookie"), "mine");
    EXPECT_EQ(Value("typeof frames[0].document['##cookie']"), "undefined");
    EXPECT_TRUE(Run("frames[0].document['##cookie'] = 'other'"));
    EXPECT_EQ(Value("frames[0].document.cookie"), "mine");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The modification time comes from the response header, in any of three
// spellings of its name, up to the line's end; without one, or with one
// only in the page's text, it is "". A script of the page reads it while
// the page still arrives.
TEST_F(DocumentPages, LastModifiedFromTheHeader) {
    Page("lm.html",
         "<html><body><script>atParse = document.lastModified</script>"
         "Last-Modified: Mon, 01 Jan 2001 00:00:00 GMT\r\n</body></html>");
    struct Case {
        const char* query;
        const char* value;
    };
    const Case cases[] = {
        {"?lm=Last-Modified", "Tue, 15 Nov 1994 12:45:26 GMT"},
        {"?lm=Last-modified", "Tue, 15 Nov 1994 12:45:26 GMT"},
        {"?lm=last-modified", "Tue, 15 Nov 1994 12:45:26 GMT"},
        {"?lm=LAST-MODIFIED", ""},
        {"?lm=none", ""},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(Navigate(Url(std::string("lm.html") + k.query)), 1) << k.query;
        EXPECT_EQ(Value("document.lastModified"), k.value) << k.query;
        EXPECT_EQ(Value("atParse"), k.value) << k.query;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A file page's modification time is the file's, in local time, as the
// classic 24-character text and a line feed; a file that has gone gives "".
TEST_F(DocumentPages, LastModifiedOfAFilePage) {
    Page("PAGE.HTM", "<html><body>on disk</body></html>");
    struct Case {
        int year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {1999, 12, 31, 23, 59, 58}, {2024, 2, 29, 7, 5, 2}, {1980, 1, 1, 0, 0, 0}};
    for (const Case& k : cases) {
        struct tm t = {};
        t.tm_year = k.year - 1900;
        t.tm_mon = k.month - 1;
        t.tm_mday = k.day;
        t.tm_hour = k.hour;
        t.tm_min = k.minute;
        t.tm_sec = k.second;
        t.tm_isdst = -1;
        const time_t when = mktime(&t);
        struct utimbuf times = {when, when};
        ASSERT_EQ(utime((dir + "/PAGE.HTM").c_str(), &times), 0);
        struct tm local;
        ASSERT_NE(localtime_r(&when, &local), nullptr);
        char expected[64];
        strftime(expected, sizeof expected, "%a %b %e %H:%M:%S %Y\n", &local);
        ASSERT_EQ(Navigate("file:///E:/PAGE.HTM"), 1);
        ASSERT_EQ(Styled(), "on disk");
        EXPECT_EQ(Value("document.lastModified"), expected);
    }
    ASSERT_EQ(remove((dir + "/PAGE.HTM").c_str()), 0);
    EXPECT_EQ(Value("document.lastModified"), "");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A loaded page's domain is its address's host; the title and URL rows
// read the page's.
TEST_F(DocumentPages, TheRowsOfALoadedPage) {
    Page("rows.html", "<html><head><title>The title</title></head><body>b</body></html>");
    ASSERT_EQ(Navigate(Url("rows.html")), 1);
    EXPECT_EQ(Value("document.domain"), "127.0.0.1");
    EXPECT_EQ(Value("document.title"), "The title");
    EXPECT_EQ(Value("document.URL"), Url("rows.html"));
    EXPECT_EQ(Value("document.referrer"), "");
    EXPECT_EQ(Value("document.location.href"), Url("rows.html"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A background colour set by a script paints the page as the same page
// with that colour in its body tag.
TEST_F(DocumentPages, ABackgroundSetByAScriptPaintsAsTheBodysOwn) {
    Page("plainbg.html", "<html><body>colour</body></html>");
    Page("redbg.html", "<html><body bgcolor=\"#ff0000\">colour</body></html>");
    ASSERT_EQ(Navigate(Url("redbg.html")), 1);
    int w = 0, h = 0;
    const std::vector<uint32_t> own = v.Shot(g_TopFrame->pageWindow, &w, &h);
    ASSERT_EQ(Navigate(Url("plainbg.html")), 1);
    ASSERT_TRUE(Run("document.bgColor = 'red'"));
    DocFlushRepaint(g_TopFrame);
    Drain();
    int sw = 0, sh = 0;
    const std::vector<uint32_t> scripted = v.Shot(g_TopFrame->pageWindow, &sw, &sh);
    EXPECT_EQ(sw, w);
    EXPECT_EQ(sh, h);
    EXPECT_TRUE(scripted == own);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
