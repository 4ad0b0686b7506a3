// The parts of a URL as location and links show them, read and replaced
// as tables; the location of a served page read by parts, stores into its
// parts loading the changed address; links whose stores change what a
// click loads; and both refused for a frame of another host.
#include <stdio.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "doc_links.h"
#include "js_served_fixture.h"

// The stub's server answers in this process, as a LAN stub.
const int g_StubDialUp = 0;

namespace {

const char* const kPartNames[] = {"hash",     "host", "hostname", "href",
                                  "pathname", "port", "protocol", "search"};

std::string Part(const char* url, uint32_t part) {
    uint32_t n = 0xFFFF;
    const char* at = JsGetUrlPart(url, part, &n);
    if (!at) return "#none";
    // The part lies inside the text.
    EXPECT_TRUE(at >= url && at + n <= url + strlen(url)) << url << " part " << part;
    return std::string(at, n);
}

// Each part of each URL, in the order hash, host, hostname, href,
// pathname, port, protocol, search.
TEST(UrlParts, EachPartOfTheText) {
    struct Row {
        const char* url;
        const char* parts[8];
    };
    const Row rows[] = {
        // The fragment before the query, then the query before the fragment.
        {"http://h:8080/a/b.html#x?y=1",
         {"#x", "h:8080", "h", "http://h:8080/a/b.html#x?y=1", "/a/b.html", "8080",
          "http:", "?y=1"}},
        {"http://h:8080/a/b.html?y=1#x",
         {"", "h:8080", "h", "http://h:8080/a/b.html?y=1#x", "/a/b.html", "8080",
          "http:", "?y=1#x"}},
        // A host without path or port.
        {"http://h", {"", "h", "h", "http://h", "", "", "http:", ""}},
        {"http://h:/x", {"", "h:", "h", "http://h:/x", "/x", "", "http:", ""}},
        // Leading blanks are skipped but for href.
        {" \tftp://files.example/dir/",
         {"", "files.example", "files.example", " \tftp://files.example/dir/", "/dir/", "",
          "ftp:", ""}},
        // Without "://" the host starts at the text.
        {"a/b.html?q", {"", "a", "a", "a/b.html?q", "/b.html", "", "", "?q"}},
        {"mailto:someone@h",
         {"", "mailto:someone@h", "mailto", "mailto:someone@h", "", "someone@h", "", ""}},
        // A "/" of the fragment and a "://" of the query belong to them.
        {"http://h#a/b?c", {"#a/b", "h", "h", "http://h#a/b?c", "", "", "http:", "?c"}},
        {"q?x://h/p", {"", "q", "q", "q?x://h/p", "", "", "", "?x://h/p"}},
        {"", {"", "", "", "", "", "", "", ""}},
    };
    for (const Row& row : rows)
        for (uint32_t part = 1; part <= 8; part++)
            EXPECT_EQ(Part(row.url, part), row.parts[part - 1])
                << row.url << " " << kPartNames[part - 1];
    EXPECT_EQ(Part("http://h/x", 0), "#none");
    EXPECT_EQ(Part("http://h/x", 9), "#none");
}

// Replacing one part keeps the rest; a part that needs its mark gets it.
TEST(UrlParts, ReplacingAPartKeepsTheRest) {
    struct Row {
        const char* url;  // null: an empty slot
        uint32_t part;
        const char* text;
        const char* changed;  // null: refused, the slot as it was
    };
    const Row rows[] = {
        {"http://h/x", 6, "81", "http://h:81/x"},
        {"http://h:80/x", 6, "81", "http://h:81/x"},
        {"http://h/x", 8, "q=1", "http://h/x?q=1"},
        {"http://h/x?a", 8, "?q=1", "http://h/x?q=1"},
        {"http://h/x?y", 1, "z", "http://h/x#z?y"},
        {"http://h/x#old", 1, "#new", "http://h/x#new"},
        {"http://h/x", 5, "a/b", "http://h/a/b"},
        {"http://h", 5, "/p", "http://h/p"},
        {"http://h:81/x", 3, "k", "http://k:81/x"},
        {"http://h:81/x", 2, "k", "http://k/x"},
        {"http://h/x", 7, "ftp:", "ftp://h/x"},
        {"http://h/x", 4, "other.html", "other.html"},
        {nullptr, 8, "q", "?q"},
        {"http://h/x", 9, "q", nullptr},
        {"http://h/x", 0, "q", nullptr},
    };
    for (const Row& row : rows) {
        char* slot = row.url ? JsStrDup(row.url) : nullptr;
        const uint32_t ok = JsSetUrlPart(nullptr, &slot, row.part, row.text);
        EXPECT_EQ(ok, row.changed ? 1u : 0u) << row.url << " " << row.part;
        const char* expected = row.changed ? row.changed : row.url;
        EXPECT_STREQ(slot, expected) << (row.url ? row.url : "(none)") << " " << row.part;
        VuFree(slot);
    }
}

struct Locations : JsServed {
    void SetUp() override {
        JsServed::SetUp();
        Page("dir/page.html", "<title>p</title>page p");
        Page("dir/other.html", "<title>o</title>page o");
        Page("other.html", "<title>o</title>top other");
    }
};

// The location of a served page, part by part, and as a string.
TEST_F(Locations, TheLocationOfAServedPageByParts) {
    ASSERT_EQ(Navigate(Url("dir/page.html?y=1")), 1);
    const std::string port = std::to_string(ports[0]);
    struct Row {
        const char* expression;
        std::string value;
    };
    const Row rows[] = {
        {"location.protocol", "http:"},
        {"location.host", "127.0.0.1:" + port},
        {"location.hostname", "127.0.0.1"},
        {"location.port", port},
        {"location.pathname", "/dir/page.html"},
        {"location.search", "?y=1"},
        {"location.hash", ""},
        {"location.href", Url("dir/page.html?y=1")},
        {"location", Url("dir/page.html?y=1")},
        {"location.toString()", Url("dir/page.html?y=1")},
        {"window.location.hostname", "127.0.0.1"},
        {"typeof Location()", "undefined"},
        {"!location", "false"},
    };
    for (const Row& row : rows) EXPECT_EQ(Value(row.expression), row.value) << row.expression;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_TRUE(trace.empty()) << trace[0];
}

// A store into the location or one of its parts loads the changed address
// (relative ones against the running script's page).
TEST_F(Locations, AStoreIntoAPartLoadsTheChangedAddress) {
    struct Row {
        const char* script;
        std::string posted;
        std::string request;
    };
    const Row rows[] = {
        {"location.search = 'q=1'", Url("dir/page.html?q=1"), "1 /dir/page.html?q=1"},
        {"location.pathname = 'other.html'", Url("other.html?y=1"), "1 /other.html?y=1"},
        {"location.href = 'other.html'", Url("dir/other.html"), "1 /dir/other.html"},
        {"location = 'other.html'", Url("dir/other.html"), "1 /dir/other.html"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(Navigate(Url("dir/page.html?y=1")), 1);
        trace.clear();
        PcTestWriteFile(dir + "/log", "");
        EXPECT_TRUE(Run(row.script)) << row.script;
        Drain();
        ASSERT_FALSE(trace.empty()) << row.script;
        EXPECT_EQ(trace[0], (JsTracedAction{"top", VM_BRNAVIGATE, row.posted, false}))
            << row.script;
        const std::vector<std::string> requests = Requests();
        ASSERT_FALSE(requests.empty()) << row.script;
        EXPECT_EQ(requests[0], row.request) << row.script;
    }
    // The value of a store is the text stored, not the address still shown.
    ASSERT_EQ(Navigate(Url("dir/page.html")), 1);
    EXPECT_TRUE(Run("x = (location.search = 'q=2')"));
    EXPECT_EQ(Property("x"), "q=2");
    Drain();
    EXPECT_EQ(Words(g_TopFrame), "page p");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A frame without a document address: its location reads as empty, a
// store into it fails and nothing is queued, reload does nothing.
TEST_F(Locations, AFrameWithoutAnAddress) {
    EXPECT_EQ(Value("location.href"), "");
    EXPECT_EQ(Value("location"), "");
    EXPECT_FALSE(Run("location.href = 'x.html'"));
    EXPECT_FALSE(Run("location.search = 'q'"));
    EXPECT_TRUE(Run("location.reload()"));
    EXPECT_FALSE(JsActionsQueued());
    Drain();
    EXPECT_TRUE(trace.empty()) << trace[0];
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Location's and History's methods on another object are refused with
// the class's and the method's name.
TEST_F(Locations, MethodsOnAnotherObjectAreRefused) {
    ASSERT_EQ(Navigate(Url("dir/page.html")), 1);
    struct Row {
        const char* script;
        const char* box;
    };
    const Row rows[] = {
        {"o = new Object(); o.f = location.reload; o.f()", "Location.reload"},
        {"o = new Object(); o.f = location.replace; o.f('x')", "Location.replace"},
        {"history.f = location.toString; history.f()", "Location.toString"},
        {"location.f = history.back; location.f()", "History.back"},
        {"location.f = history.go; location.f(1)", "History.go"},
    };
    for (const Row& row : rows) {
        boxes.clear();
        EXPECT_FALSE(Run(row.script)) << row.script;
        ASSERT_FALSE(boxes.empty()) << row.script;
        EXPECT_EQ(boxes[0], std::string(row.box) + " is called on incompatible object.");
    }
    Drain();
    EXPECT_TRUE(trace.empty()) << trace[0];
    EXPECT_TRUE(commands.empty());
}

// The History object: its length is the history's, its other properties
// read as empty and refuse stores with its name.
TEST_F(Locations, HistoryReadsTheHistoryAndRefusesStores) {
    ASSERT_EQ(Navigate(Url("dir/page.html")), 1);
    ASSERT_EQ(Navigate(Url("dir/other.html")), 1);
    struct Row {
        const char* expression;
        const char* value;
    };
    const Row rows[] = {
        {"history.length", "2"},
        {"history.current", ""},
        {"history.next", ""},
        {"history.previous", ""},
        {"history[0]", ""},
        {"history['12']", ""},
        {"history", "[object History]"},
        {"history.toString()", "[object History]"},
        {"history + 1", "1"},
        {"history - 1", "-1"},
        {"typeof history.other", "undefined"},
    };
    for (const Row& row : rows) EXPECT_EQ(Value(row.expression), row.value) << row.expression;
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    for (const char* name : {"length", "current", "next", "previous", "0", "99"}) {
        boxes.clear();
        EXPECT_FALSE(Run(std::string("history['") + name + "'] = 3")) << name;
        EXPECT_EQ(boxes,
                  std::vector<std::string>{std::string("History.") + name + " is read only."});
    }
    // Other names are stored as on any object.
    boxes.clear();
    EXPECT_TRUE(Run("history.mine = 4"));
    EXPECT_EQ(Value("history.mine"), "4");
    EXPECT_EQ(Value("history.length"), "2");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A page's links read by parts; a store into a part or the target changes
// what a later click loads, and queues nothing.
TEST_F(Locations, LinksReadByPartsAndChangedForTheNextClick) {
    Page("dir/links.html",
         "<a href='http://h:8080/a/b.html#x?y=1'>one</a> "
         "<a href='target.html?old' target=side>two</a> "
         "<map name=m><area shape=rect coords=0,0,9,9 href='http://k/area#f' target=t></map>"
         "<img usemap=#m src=../red.gif> <a name=plain>three</a>");
    Page("dir/target.html", "page target");
    Page("red.gif", PcTestReadFile(std::string(NIMBRO_SCRIPT_DATA) + "/red.gif"));
    ASSERT_EQ(Navigate(Url("dir/links.html")), 1);
    struct Row {
        const char* expression;
        std::string value;
    };
    const Row rows[] = {
        {"document.links.length", "3"},
        {"document.links[0].protocol", "http:"},
        {"document.links[0].host", "h:8080"},
        {"document.links[0].hostname", "h"},
        {"document.links[0].port", "8080"},
        {"document.links[0].pathname", "/a/b.html"},
        {"document.links[0].hash", "#x"},
        {"document.links[0].search", "?y=1"},
        {"document.links[0].target", ""},
        {"document.links[1].href", Url("dir/target.html?old")},
        {"document.links[1].pathname", "/dir/target.html"},
        {"document.links[1].target", "side"},
        {"document.links[2].href", "http://k/area#f"},
        {"document.links[2].hash", "#f"},
        {"document.links[2].target", "t"},
        {"document.links[0] ? 1 : 2", "1"},
        {"document.links[0] - 0", "0"},
    };
    for (const Row& row : rows) EXPECT_EQ(Value(row.expression), row.value) << row.expression;
    EXPECT_TRUE(Run("document.links[1].search = 'new=1'; document.links[1].target = ''"));
    EXPECT_TRUE(Run("document.links[2].target = 'elsewhere'; document.links[2].port = '81'"));
    EXPECT_EQ(Value("document.links[1].href"), Url("dir/target.html?new=1"));
    EXPECT_EQ(Value("document.links[1].target"), "");
    EXPECT_EQ(Value("document.links[2].href"), "http://k:81/area#f");
    EXPECT_EQ(Value("document.links[2].target"), "elsewhere");
    EXPECT_FALSE(JsActionsQueued());
    Drain();
    EXPECT_TRUE(trace.empty()) << trace[0];
    // The click on the second link loads what the script made of it.
    PcTestWriteFile(dir + "/log", "");
    LayoutElement* two = nullptr;
    for (LayoutElement* e = g_TopFrame->elements; e && !two; e = e->next)
        if (LeKind(e) == LEK_LINK_TEXT && ((TextElement*)e)->text &&
            !strncmp(((TextElement*)e)->text, "two", 3))
            two = e;
    ASSERT_NE(two, nullptr);
    g_TopFrame->hoveredElement = two;
    DocActivateFocus(g_TopFrame, 1, 0, 1);
    Drain();
    EXPECT_EQ(Requests(), std::vector<std::string>{"1 /dir/target.html?new=1"});
    EXPECT_EQ(Words(g_TopFrame), "page target");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A frameset of host 1 with a frame of host 1 and one of host 2: the top
// page's script reads and changes the location and links of the frame of
// its own host, and is refused both for the other host's frame.
TEST_F(Locations, AnotherHostsFrameIsRefused) {
    Page("set.html", "<frameset cols=*,*><frame name=mine src='" + Url("mine.html") +
                         "'><frame name=theirs src='" + Url("theirs.html", 2) + "'></frameset>");
    Page("mine.html", "<a href=one.html>mine</a>");
    // The other host's page hands its link to the top page while it loads.
    Page("theirs.html",
         "<a href=two.html>theirs</a><script>parent.kept = document.links[0]"
         "</script>");
    Page("one.html", "page one");
    ASSERT_EQ(Navigate(Url("set.html")), 1);
    ASSERT_NE(Named("theirs"), nullptr);
    ASSERT_EQ(Words(Named("theirs")), "theirs");
    const std::string refused =
        "Scripts in " + Url("set.html") + " not allowed to access documents in other domains.";
    // The own host's frame.
    EXPECT_EQ(Value("mine.location.href"), Url("mine.html"));
    EXPECT_EQ(Value("mine.document.links[0].pathname"), "/one.html");
    EXPECT_TRUE(Run("mine.document.links[0].search = 'q'"));
    EXPECT_EQ(Value("mine.document.links[0].href"), Url("one.html?q"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    // The other's: every part, for reading and for writing.
    for (const char* part : kPartNames) {
        boxes.clear();
        Value(std::string("theirs.location.") + part);
        EXPECT_EQ(boxes, std::vector<std::string>{refused}) << part;
        boxes.clear();
        Value(std::string("kept.") + part);
        EXPECT_EQ(boxes, std::vector<std::string>{refused}) << part;
        boxes.clear();
        EXPECT_FALSE(Run(std::string("theirs.location.") + part + " = 'x'")) << part;
        EXPECT_EQ(boxes.size(), 1u) << part;
        if (!boxes.empty()) EXPECT_EQ(boxes[0], refused) << part;
        boxes.clear();
        EXPECT_FALSE(Run(std::string("kept.") + part + " = 'x'")) << part;
        EXPECT_EQ(boxes.size(), 1u) << part;
        if (!boxes.empty()) EXPECT_EQ(boxes[0], refused) << part;
    }
    boxes.clear();
    EXPECT_FALSE(Run("kept.target = 'x'"));
    EXPECT_EQ(boxes, std::vector<std::string>{refused});
    boxes.clear();
    EXPECT_FALSE(Run("theirs.location.reload()"));
    EXPECT_FALSE(Run("theirs.location.replace('x')"));
    EXPECT_EQ(boxes.size() >= 2u ? boxes[0] : "", refused);
    EXPECT_FALSE(JsActionsQueued());
    Drain();
    EXPECT_TRUE(trace.empty()) << trace[0];
    // The own host's frame is sent elsewhere.
    boxes.clear();
    PcTestWriteFile(dir + "/log", "");
    EXPECT_TRUE(Run("mine.location.href = 'one.html'"));
    Drain();
    EXPECT_EQ(trace,
              (std::vector<JsTracedAction>{{"mine", VM_BRNAVIGATE, Url("one.html"), false}}));
    EXPECT_EQ(Words(Named("mine")), "page one");
    EXPECT_EQ(Words(Named("theirs")), "theirs");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A link kept by a script after its frame's page has gone stands for no
// element: its parts read as empty, and a store changes no page.
TEST_F(Locations, AKeptLinkOfAPageThatWentReadsEmpty) {
    Page("set.html", "<frameset cols=*,*><frame name=mine src='" + Url("mine.html") +
                         "'><frame name=other src='" + Url("mine.html") + "'></frameset>");
    Page("mine.html", "<a href=one.html target=t>mine</a>");
    Page("one.html", "page one");
    ASSERT_EQ(Navigate(Url("set.html")), 1);
    ASSERT_TRUE(Run("kept = mine.document.links[0]"));
    EXPECT_EQ(Value("kept.pathname"), "/one.html");
    EXPECT_TRUE(Run("mine.location.href = 'one.html'"));
    Drain();
    ASSERT_EQ(Words(Named("mine")), "page one");
    for (const char* part : kPartNames) EXPECT_EQ(Value(std::string("kept.") + part), "") << part;
    EXPECT_EQ(Value("kept.target"), "");
    EXPECT_TRUE(Run("kept.href = 'two.html'"));
    EXPECT_EQ(Words(Named("other")), "mine");
    EXPECT_EQ(Value("other.document.links[0].href"), Url("one.html"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A part that cannot be made for want of memory tells so (error 24's box)
// instead of failing quietly, for a location and for a link. The
// process's address space is bounded for the read, so that the host's heap
// refuses the part's large copies while the small blocks of the box still
// come from what it holds.
TEST_F(Locations, APartWithoutMemoryIsTold) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves the whole address space";
#else
    const std::string query(1 << 20, 'q');
    Page("long.html", "<html><body><a href=\"one.html\">x</a></body></html>");
    ASSERT_EQ(Navigate(Url("long.html#" + query)), 1);
    ASSERT_TRUE(Run("q = 'q'; while (q.length < 1048576) q += q; document.links[0].search = q"));
    ASSERT_EQ(Value("document.links[0].search.length"), std::to_string(query.size() + 1));
    ASSERT_EQ(Value("location.hash.length"), std::to_string(query.size() + 1));
    for (const char* read : {"r = document.links[0].search", "r = location.hash"}) {
        boxes.clear();
        ASSERT_TRUE(Run("r = 0"));
        // Room for small blocks only: the address space in use and a
        // little more.
        long pages = 0;
        FILE* statm = fopen("/proc/self/statm", "r");
        ASSERT_NE(statm, nullptr);
        ASSERT_EQ(fscanf(statm, "%ld", &pages), 1);
        fclose(statm);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
        rlimit bounded = old;
        bounded.rlim_cur = (rlim_t)pages * 4096 + (256u << 10);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &bounded), 0);
        Run(read);
        setrlimit(RLIMIT_AS, &old);
        EXPECT_EQ(boxes, std::vector<std::string>{"Out of Memory."}) << read;
        EXPECT_NE(Value("typeof r"), "string") << read;
    }
#endif
}

}  // namespace
