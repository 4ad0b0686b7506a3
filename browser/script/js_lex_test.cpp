// The lexer: tokens of texts written out as text and id, its messages, the
// ids literals keep, the end tag, comments, line counting and string escapes.
#include <stdlib.h>
#include <string.h>

#include "doc_parser.h"
#include "js_fixture.h"
#include "vu_codepage.h"

namespace {

struct Lexer : JsTest {
    // The message of the n-th box: its text up to the excerpt.
    std::string Message(size_t n = 0) const {
        if (n >= boxes.size()) return "#none";
        const std::string& b = boxes[n];
        const size_t at = b.find(" \n");
        return at == std::string::npos ? b : b.substr(0, at);
    }

    // Every token of the text as "text/id" (names of 810 and up as "/N"),
    // read as a "javascript:" text is read; the state the lexer ended in.
    std::string Tokens(const char* text, uint8_t* state = nullptr) {
        EXPECT_TRUE(
            JsBeginCompile(Top(), nullptr, false, false, JSCM_TEXT, "##text", nullptr, text));
        JsCompiler* c = Top()->script->compiler;
        c->sourceEnd = text + strlen(text);
        std::string out;
        for (int n = 0; n < 100; n++) {
            JsNextToken(c);
            if (g_Js.token == JSTOK_EOF) break;
            if (!out.empty()) out += ' ';
            out += c->atom ? c->atom->text : "#null";
            out += '/';
            out += g_Js.token >= JSTOK_FIRST_NAME ? std::string("N") : std::to_string(g_Js.token);
        }
        if (state) *state = c->state;
        if (c->state != JSCS_ERROR) c->state = JSCS_ERROR;  // nothing of it is kept
        JsEndUnit(Top(), c, false, false);
        return out;
    }
};

TEST_F(Lexer, TokensOfTexts) {
    struct Case {
        const char* source;
        const char* tokens;
    } cases[] = {
        {"a += 1", "a/N +=/608 1/803"},
        {"x>>>=y", "x/N >>>=/629 y/N"},
        {"a>>>b>>c>=d<<=e<=f<<g<h>i", ">>>/618"},  // checked whole below
        {"( ) , : ; ? [ ] { } ~ .",
         "(/640 )/641 ,/646 :/643 ;/644 ?/642 [/647 ]/648 {/649 }/650 ~/613 ./645"},
        {"! != = == % %= * *= ^ ^=",
         "!/611 !=/631 =/619 ==/630 %/607 %=/623 */605 *=/621 ^/615 ^=/625"},
        {"& && &= | || |= + ++ += - -- -=",
         "&/612 &&/609 &=/624 |/614 ||/610 |=/626 +/601 ++/602 +=/608 -/603 --/604 -=/620"},
        {"a /= b / c", "a/N /=/622 b/N //606 c/N"},
        {"1e+5", "1e+5/802"},
        {"2E-3", "2E-3/802"},
        {"1.5", "1.5/801"},
        {".5", ".5/801"},
        {"1.;", "1./801 ;/644"},
        {"08", "08/803"},
        {"0x1F", "0x1F/804"},
        {"017", "017/805"},
        {"0", "0/805"},
        {"\"\\101\"", "A/806"},
        {"\"a\\0b\"", "a/806"},
        {"\"a\\\"b\"", "a\"b/806"},
        {"'a\\'b'", "a'b/806"},
        {"\"\\x41\"", "x41/806"},
        {"\"\\q\\\\\"", "q\\/806"},
        {"\"\\1234\"", "S4/806"},
        {"'x\"y'", "x\"y/806"},
        {"a // all this\n b", "a/N b/N"},
        {"a /* x\n y */ b", "a/N b/N"},
        {"<!-- hidden\nb", "b/N"},
        {"// only a comment", ""},
        {"a\tb", "a/N b/N"},
        {"a\r\nb", "a/N b/N"},
        {"$a\t_b\ta1", "$a/N _b/N a1/N"},
        {"if else while for var with return break continue in new",
         "if/653 else/654 while/652 for/659 var/651 with/655 return/658 break/662 continue/657 "
         "in/660 new/636"},
        {"delete typeof void this function null true false",
         "delete/637 typeof/638 void/639 this/128 function/122 null/678 true/679 false/680"},
        {"window\tcomment\tlength", "window/101 comment/500 length/241"},
        {"a = 1 </SCRIPT>", "a/N =/619 1/803"},
        {"a = 1 </script\nb", "a/N =/619 1/803"},
    };
    for (const Case& k : cases) {
        const std::string got = Tokens(k.source);
        if (strcmp(k.source, "a>>>b>>c>=d<<=e<=f<<g<h>i") == 0)
            EXPECT_EQ(got,
                      "a/N >>>/618 b/N >>/617 c/N >=/633 d/N <<=/627 e/N <=/635 f/N <</616 "
                      "g/N </634 h/N >/632 i/N");
        else
            EXPECT_EQ(got, k.tokens) << k.source;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(Lexer, EndTagEndsTheText) {
    uint8_t state = 0;
    EXPECT_EQ(Tokens("x = 2 </Script> y", &state), "x/N =/619 2/803");
    EXPECT_EQ(state, JSCS_END_TAG);
    EXPECT_EQ(Tokens("x = 2", &state), "x/N =/619 2/803");
    EXPECT_EQ(state, JSCS_NORMAL);
    EXPECT_TRUE(boxes.empty());
}

// A line comment ends at the script element's end tag on the same line:
// the script runs, and the page goes on behind the tag.
TEST_F(Lexer, ALineCommentEndsAtTheScriptsEndTag) {
    struct Case {
        const char* text;
        const char* x;
        int32_t at;  // where the script ends, from the text's start
    };
    const Case cases[] = {
        {"x = 1 // note</script>\n<p>hello</p>\n", "1", 13},
        {"x = 2 <!-- hide</SCRIPT>", "2", 15},
        {"<!--\nx = 3\n//--></SCRIPT>\n", "3", 16},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(Run("x = 0"));
        const char* position = nullptr;
        const bool ran = JsRunScriptBlock(k.text, Top(), &position);
        EXPECT_TRUE(ran) << k.text;
        EXPECT_EQ(Value("x"), k.x) << k.text;
        if (ran) {
            EXPECT_EQ(position - k.text, k.at) << k.text;
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(Lexer, Messages) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"a b", "Missing semicolon"},
        {"1 2", "Missing semicolon"},
        {"a \"s\"", "Missing semicolon"},
        {"this x", "Missing semicolon"},
        {"078", "Invaid octal number"},
        {"\"\\400\"", "Octal escape too large"},
        {"\"\\777\"", "Octal escape too large"},
        {"\"abc", "Missing \"  "},
        {"\"ab\ncd\"", "Missing \"  "},
        {"'ab\rcd'", "Missing \"  "},
        {"class", "Reserved word!"},
        {"x = switch", "Reserved word!"},
        {"try", "Reserved word!"},
        {"a\x80", "invalid character"},
        {"\x81\x40", "invalid character"},
        {"a#b", "invalid character"},
        {"1.2.3", "get token error"},
        {"0x1g", "get token error"},
        {"0x1x", "get token error"},
        {"1.5x", "get token error"},
        {"12x", "get token error"},
        {"1e5e5", "get token error"},
        {"1z", "get token error"},
        {"0X1", "get token error"},
        {"12ab", "Missing semicolon"},
        {"x = 1 </p>", "not an end script tag! "},
    };
    for (const Case& k : cases) {
        boxes.clear();
        uint8_t state = 0;
        Tokens(k.source, &state);
        EXPECT_EQ(Message(), k.message) << k.source;
        EXPECT_EQ(boxes.size(), 1u) << k.source;
        EXPECT_EQ(state, JSCS_ERROR) << k.source;
    }
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles[0], "Nimbro - JavaScript Error");
}

// A text that stops right after "</scr": the check reads no further than
// its terminator, whatever lies behind it.
TEST_F(Lexer, EndTagCheckStopsAtTheTerminator) {
    static const char text[] = "x = 1 </scr\0ipt>";
    uint8_t state = 0;
    EXPECT_EQ(Tokens(text, &state), "x/N =/619 1/803");
    EXPECT_EQ(state, JSCS_ERROR);
    EXPECT_EQ(Message(), "not an end script tag! ");
    // The same at the very end of a heap block of its own size.
    char* exact = (char*)malloc(6);
    memcpy(exact, "</scr", 6);
    boxes.clear();
    Tokens(exact, &state);
    free(exact);
    EXPECT_EQ(Message(), "not an end script tag! ");
}

// Literals are interned with their class as id; names get ids of 810 up.
TEST_F(Lexer, LiteralsKeepTheirClassAsId) {
    Tokens("x = 1.5; y = \"lit\"; z = 0x1F; w = 1e5; v = 12; u = 017");
    JsHashTable* table = JsAtomTable(Top());
    ASSERT_NE(table, nullptr);
    struct Case {
        const char* text;
        uint32_t kind;
        uint16_t id;
    } cases[] = {
        {"1.5", JSA_NUMBER, 801},  {"1e5", JSA_NUMBER, 802}, {"12", JSA_NUMBER, 803},
        {"0x1F", JSA_NUMBER, 804}, {"017", JSA_NUMBER, 805}, {"lit", JSA_STRING, 806},
    };
    for (const Case& k : cases) {
        JsAtom* atom = JsAtomLookup(table, k.text, k.kind);
        ASSERT_NE(atom, nullptr) << k.text;
        EXPECT_EQ(+atom->id, k.id) << k.text;
    }
    JsAtom* name = JsAtomLookup(table, "x", JSA_NAME);
    ASSERT_NE(name, nullptr);
    EXPECT_GE(+name->id, JSTOK_FIRST_NAME);
    // Read again, a literal is the same atom.
    Tokens("q = 1.5");
    EXPECT_EQ(+JsAtomLookup(table, "1.5", JSA_NUMBER)->id, 801);
    EXPECT_EQ(Value("1.5 + 0x1F + 017 + 08"), "55.5");
    EXPECT_EQ(Value("\"lit\" + 1e+2"), "lit100");
}

// Line feeds move the page's line number, inside comments too, and the box
// names the line with the previous and the current line.
TEST_F(Lexer, CountsLinesOfThePage) {
    ASSERT_EQ(HtmlBeginDocument(Top(), 0), 1);
    ParserState* parser = Top()->parserState;
    ASSERT_NE(parser, nullptr);
    const int32_t first = +parser->lineNumber;
    EXPECT_TRUE(RunScript("a = 1\n/* one\ntwo */ b = 2\r\n\r\n"));
    EXPECT_EQ(+parser->lineNumber, first + 5);  // four in the text, one before the end tag
    EXPECT_TRUE(boxes.empty());
    parser->lineNumber = 10;
    EXPECT_TRUE(RunScript("a = 1\nb = 2\nc d\ne = 3"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Missing semicolon \n near line 12 : b = 2\nc d\n");
    // A text of its own (mode 5) shows its start instead.
    boxes.clear();
    EXPECT_FALSE(Run("x = 1; y z"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Missing semicolon \n near :  x = 1; y z\n");
    ASSERT_EQ(HtmlEndDocument(Top(), 0), 1);
}

// Tokens past the 64-byte buffer are built on the heap, whole.
TEST_F(Lexer, LongTokens) {
    for (size_t n : {62u, 63u, 64u, 65u, 300u}) {
        const std::string name(n, 'n');
        const std::string text(n, 't');
        const std::string digits = "1" + std::string(n - 1, '0');
        const std::string source = name + " = \"" + text + "\" + " + digits;
        EXPECT_EQ(Tokens(source.c_str()),
                  name + "/N =/619 " + text + "/806 +/601 " + digits + "/803")
            << n;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Lexer, StringEscapes) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"plain", true, "plain"},
        {"\\\"\\'\\\\", true, "\"'\\"},
        {"\\b\\f\\n\\r\\t", true, "\b\f\n\r\t"},
        {"\\101\\102", true, "AB"},
        {"a\\0b", true, "a"},
        {"a\\00b", true, "a"},
        {"\\1a", true,
         "\x01"
         "a"},
        {"\\18", true,
         "\x01"
         "8"},
        {"\\1\\n", true, "\x01\\n"},  // the three characters after the backslash, as they are
        {"\\377", true, "\xff"},
        {"\\400", false, nullptr},
        {"\\v\\x41\\u", true, "vx41u"},
        {"end\\", true, "end"},
        {"\\7", true, "\x07"},
        {"\\12", true, "\n"},
    };
    for (const Case& k : cases) {
        char buf[64];
        strcpy(buf, k.in);
        EXPECT_EQ(JsUnescape(buf), k.ok) << k.in;
        if (k.ok) {
            EXPECT_STREQ(buf, k.out) << k.in;
        }
    }
}

// Under code page 932 a double-byte character is one unit: its second byte
// may be a backslash or a quote without escaping anything.
TEST_F(Lexer, DoubleByteCharactersStayWhole) {
    uint8_t saved[256];
    memcpy(saved, g_vuLeadByteTable, sizeof saved);
    static const char ranges[] = {'\x81', '\x9f', '\xe0', '\xfc', 0, 0};
    VuSetDbcsTables(ranges, nullptr, nullptr);
    char text[] = "\x95\\\\n";  // a character whose second byte is a backslash, then \n
    EXPECT_TRUE(JsUnescape(text));
    EXPECT_STREQ(text, "\x95\\\n");
    EXPECT_EQ(Tokens("x = \"\x95\\\""), "x/N =/619 \x95\\/806");
    memcpy(g_vuLeadByteTable, saved, sizeof saved);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
