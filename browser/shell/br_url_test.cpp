// Links resolved against bases (the relative forms of RFC 1808 where the
// browser's rules agree, its own answers where they do not), normalisation,
// heap-string slots, page buffers and joined chunks.
#include "br_url.h"

#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include <string>

#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_profile.h"

namespace {

std::string Resolve(const char* base, const char* link) {
    char* r = BrResolveUrl(base, link);
    if (!r) return "(null)";
    std::string s = r;
    VuFree(r);
    return s;
}

std::string Normalized(const char* url) {
    std::string s = url;
    BrNormalizeUrl(s.data());
    return s.c_str();
}

struct Case {
    const char* base;
    const char* link;
    const char* want;
};

TEST(BrResolveUrl, Rfc1808NormalExamples) {
    const char* base = "http://a/b/c/d;p?q#f";
    const Case cases[] = {
        {base, "g", "http://a/b/c/g"},
        {base, "./g", "http://a/b/c/g"},
        {base, "g/", "http://a/b/c/g/"},
        {base, "/g", "http://a/g"},
        {base, "//g", "http://g"},
        {base, "g?y", "http://a/b/c/g?y"},
        {base, "g?y/./x", "http://a/b/c/g?y/./x"},  // the query is never touched
        {base, "g#s", "http://a/b/c/g#s"},
        {base, "g?y#s", "http://a/b/c/g?y#s"},
        {base, ";x", "http://a/b/c/;x"},
        {base, "g;x", "http://a/b/c/g;x"},
        {base, "g;x?y#s", "http://a/b/c/g;x?y#s"},
        {base, "./", "http://a/b/c/"},
        {base, "../", "http://a/b/"},
        {base, "../g", "http://a/b/g"},
        {base, "../..", "http://a/"},
        {base, "../../", "http://a/"},
        {base, "../../g", "http://a/g"},
        {base, "g.", "http://a/b/c/g."},
        {base, ".g", "http://a/b/c/.g"},
        {base, "g..", "http://a/b/c/g.."},
        {base, "..g", "http://a/b/c/..g"},
        {base, "./../g", "http://a/b/g"},
        {base, "g/./h", "http://a/b/c/g/h"},
        {base, "g/../h", "http://a/b/c/h"},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.base, c.link), c.want) << c.link;
}

// Where the browser's own rules answer otherwise than RFC 1808.
TEST(BrResolveUrl, BrowserRulesWhereTheyDiffer) {
    const char* base = "http://a/b/c/d;p?q#f";
    const Case cases[] = {
        {base, "g:h", "http://a/b/c/g:h"},  // an unknown scheme is a relative path
        {base, "?y", "http://a/b/c/?y"},    // the base's query and page go
        {base, "#s", "#s"},                 // answered as it is
        {base, "g#s/./x", "http://a/b/c/g#s/x"},
        {base, ".", "http://a/b/c"},
        {base, "..", "http://a/b"},
        {base, "./g/.", "http://a/b/c/g"},
        {base, "../../../g", "http://a/g"},  // ".." at the root goes
        {base, "../../../../g", "http://a/g"},
        {base, "/./g", "http://a/g"},
        {base, "/../g", "http://a/g"},
        {base, "http:g", "http://a/b/c/g"},
        {base, "http:", "http://a/b/c/"},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.base, c.link), c.want) << c.link;
}

TEST(BrResolveUrl, SchemesBasesAndBlanks) {
    const Case cases[] = {
        // A bare host gets its slash.
        {"http://host", "a.html", "http://host/a.html"},
        {"HTTP://Host", "a.html", "HTTP://Host/a.html"},
        {"http://host/dir/page.html?x=1#top", "../b.html", "http://host/b.html"},
        {"http://host/dir/", "//other/p", "http://other/p"},
        {"file:///C:/DIR/A.HTM", "//other/p", "http://other/p"},
        {"http://host/dir/page.html", "http:c.html", "http://host/dir/c.html"},
        {"http://host/dir/page.html", "HTTP:c.html", "http://host/dir/c.html"},
        {"http://host/dir/page.html", "http://x/y", "http://x/y"},
        {"http://host/dir/page.html", "file:///C:/X.HTM", "file:///C:/X.HTM"},
        {"file:///C:/DIR/A.HTM", "file:B.HTM", "file:///C:/DIR/B.HTM"},
        {"file:///C:/DIR/A.HTM", "..\\UP\\B.HTM", "file:///C:/UP/B.HTM"},
        {"file:///C:\\DIR\\A.HTM", "/ROOT.HTM", "file:///ROOT.HTM"},
        {"http://h/d/p", "mailto:me@x", "mailto:me@x"},
        {"http://h/d/p", "MailTo:me@x", "MailTo:me@x"},
        {"http://h/d/p", "about:", "about:"},
        {"http://h/d/p", "ftp://f/x", "ftp://f/x"},
        {"http://h/d/p", "news:comp", "news:comp"},
        {"http://h/d/p", "#frag", "#frag"},
        {"http://h/d/p", "  x.html \t", "http://h/d/x.html"},
        {"http://h/d/p", "x y.html", "http://h/d/x y.html"},
        // No base: the link as it is.
        {"", "x.html", "x.html"},
        {nullptr, "../x", "../x"},
        {"", "  x ", "x"},
        // An absolute path needs a host in the base.
        {"about:", "/x", "(null)"},
        {"C:/DIR", "/x", "(null)"},
        {"about:", "x", "about:x"},
        {"page.htm", "x.htm", "x.htm"},
        // The path after the host starts at its first '/', or at an earlier '\'.
        {"http://h\\d\\p/q", "/x", "http://h/d/x"},
        {"http://h\\d", "/x", "http://h/x"},
        {"http://h", "/x", "http://h/x"},
        {"http://h/", "", "(null)"},
        {"http://h/", nullptr, "(null)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.base, c.link), c.want)
            << (c.base ? c.base : "(null)") << " + " << (c.link ? c.link : "(null)");
}

TEST(BrNormalizeUrl, Paths) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/a/./b//c/../d/", "http://h/a/b/d/"},
        {"a/..", "a/.."},  // one real segment, not absolute
        {"a/b/..", "a"},
        {"/a/..", "/"},
        {"./../a/..", ""},  // a ".." after a "." makes the path absolute
        {"../x", "x"},      // leading dots are dropped
        {"file:///C:\\TEMP\\A.HTM", "file:///C:/TEMP/A.HTM"},
        {"file:///C:/TEMP/../A.HTM", "file:///C:/A.HTM"},
        {"FILE:/C:/X/./Y", "FILE:/C:/X/Y"},
        {"http://h", "http://h"},
        {"http://h/", "http://h/"},
        {"http://h//x/../y", "http://h//y"},
        {"http://h/a/../b?q=/../#x", "http://h/b?q=/../#x"},
        {"http://h/a/b/?x", "http://h/a/b/?x"},
        {"ftp://h/a/../b", "ftp://h/b"},
        {"ftp://h/../b", "ftp://b"},  // only http keeps its host out of the path
        {"", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(Normalized(in), want) << in;
    BrNormalizeUrl(nullptr);
}

// Code page 932 with its lead bytes, for as long as it lives.
struct JapaneseCodePage {
    ProfileHandle* saved = g_vuUserProfile;
    JapaneseCodePage() {
        static const char panel[] = "[VU_ControlPanel]\r\nCodePage=932\r\n";
        g_vuUserProfile = VuProfileFromText("MVU.INI", panel, sizeof panel - 1);
        VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
    }
    ~JapaneseCodePage() {
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        if (g_vuUserProfile) {
            g_vuUserProfile->changed = 0;
            VuCloseProfile(g_vuUserProfile);
        }
        g_vuUserProfile = saved;
    }
};

// Under code page 932 the second byte of a double-byte character is no
// backslash.
TEST(BrNormalizeUrl, DoubleByteSecondBytesStay) {
    {
        JapaneseCodePage cp;
        ASSERT_NE(g_vuUserProfile, nullptr);
        EXPECT_EQ(Normalized("file:///C:\\\x95\\\\A.HTM"), "file:///C:/\x95\\/A.HTM");
    }
    EXPECT_EQ(Normalized("file:///C:\\\x95\\\\A.HTM"), "file:///C:/\x95/A.HTM");
}

// Nor is it a separator where a relative link is put into the base: a page
// whose name ends in such a character (0x95 0x5C) is replaced whole.
TEST(BrResolveUrl, DoubleByteSecondBytesAreNoSeparators) {
    const Case cases[] = {
        {"file:///C:/DIR/\x95\\.HTM", "B.HTM", "file:///C:/DIR/B.HTM"},
        {"file:///C:/\x83\\DIR/\x95\\A.HTM", "B.HTM", "file:///C:/\x83\\DIR/B.HTM"},
        {"http://h\\d\\p/\x95\\x", "/y", "http://h/d/y"},
    };
    JapaneseCodePage cp;
    ASSERT_NE(g_vuUserProfile, nullptr);
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.base, c.link), c.want) << c.base;
}

TEST(BrIsBareHostUrl, CountsSlashes) {
    EXPECT_TRUE(BrIsBareHostUrl("http://host"));
    EXPECT_FALSE(BrIsBareHostUrl("http://host/"));
    EXPECT_FALSE(BrIsBareHostUrl("http:host"));
    EXPECT_TRUE(BrIsBareHostUrl("a/b/c"));
}

TEST(BrFindSchemePrefix, FirstRowInAnyCase) {
    EXPECT_STREQ(g_UrlSchemePrefixes[BrFindSchemePrefix("HTTP://x")], "http:");
    EXPECT_STREQ(g_UrlSchemePrefixes[BrFindSchemePrefix("Mail:x")], "mail:");
    EXPECT_STREQ(g_UrlSchemePrefixes[BrFindSchemePrefix("mailto:x")], "mailto:");
    EXPECT_EQ(BrFindSchemePrefix("https://x"), -1);
    EXPECT_EQ(BrFindSchemePrefix("htt"), -1);
    EXPECT_EQ(BrFindSchemePrefix(""), -1);
}

TEST(BrReplaceString, Slots) {
    char* slot = nullptr;
    EXPECT_STREQ(BrReplaceString(&slot, "one"), "one");
    char* first = slot;
    EXPECT_EQ(BrReplaceString(&slot, slot), first);        // the same pointer: unchanged
    EXPECT_STREQ(BrReplaceString(&slot, slot + 1), "ne");  // a text inside the old one
    EXPECT_EQ(BrReplaceString(&slot, nullptr), nullptr);
    EXPECT_EQ(slot, nullptr);
}

TEST(BrMakePageBuffer, TakesTheText) {
    char* text = (char*)VuAlloc(6);
    strcpy(text, "hello");
    ResponseRec* r = BrMakePageBuffer(text, "about:");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, 5);
    EXPECT_EQ((char*)r->data, text);
    EXPECT_EQ((char*)r->body, text);
    EXPECT_EQ(r->kind, CK_UNKNOWN);
    EXPECT_EQ((int32_t)r->noCache, 0);
    EXPECT_STREQ(r->url, "about:");
    BrFreePageBuffer(r);
    BrFreePageBuffer(nullptr);
}

ReceiveChunk* Chunk(const std::string& bytes, uint8_t kind = 0) {
    ReceiveChunk* c = (ReceiveChunk*)VuAlloc(sizeof(ReceiveChunk));
    memset(c, 0, sizeof *c);
    memcpy(c->data, bytes.data(), bytes.size());
    c->used = (int32_t)bytes.size();
    c->kind = kind;
    return c;
}

TEST(BrJoinChunks, JoinsInOrderWithTheFirstKind) {
    ReceiveChunk* a = Chunk(std::string(RECEIVE_CHUNK_DATA, 'a'), CK_GIF);
    a->next = Chunk(std::string("bc\0d", 4), CK_HTML);
    ResponseRec* r = BrJoinChunks(RECEIVE_CHUNK_DATA + 4, a, "http://h/x");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, RECEIVE_CHUNK_DATA + 4);
    EXPECT_EQ(r->kind, CK_GIF);
    EXPECT_EQ((char*)r->body, (char*)r->data);
    EXPECT_EQ(std::string(r->data + RECEIVE_CHUNK_DATA - 1, 6), std::string("abc\0d\0", 6));
    EXPECT_STREQ(r->url, "http://h/x");
    BrFreePageBuffer(r);
}

// A total beyond what the chunks hold never reads past them.
TEST(BrJoinChunks, NeverMoreThanTheChunksHold) {
    ResponseRec* r = BrJoinChunks(100, Chunk("abc"), "u");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, 3);
    EXPECT_STREQ(r->data, "abc");
    BrFreePageBuffer(r);
    r = BrJoinChunks(2, Chunk("abc"), "u");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->data, "ab");
    BrFreePageBuffer(r);
    EXPECT_EQ(BrJoinChunks(-1, Chunk("abc"), "u"), nullptr);
}

}  // namespace
