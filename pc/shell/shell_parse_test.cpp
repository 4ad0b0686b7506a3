// The interpreter's line handling: expansion, redirections, command names,
// words, IF and labels.
#include "shell_parse.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Looks names up exactly as given, so the lower-case %path% case passes only if the expander
// upper-cases names first. An unknown name gives null and EMPTY gives "", and both must expand to
// nothing. The map is static so that the returned c_str() pointers stay valid after the call.
const char* Env(const std::string& n) {
    static std::map<std::string, std::string> vars{
        {"PATH", "C:\\DOS;C:\\BIN"}, {"EMPTY", ""}, {"A", "x%y"}};
    auto it = vars.find(n);
    return it == vars.end() ? nullptr : it->second.c_str();
}

// The default list puts the batch file's own name at index 0, so %1 is "one" and %3 is past the
// end.
std::string Expand(const std::string& s,
                   std::vector<std::string> params = {"TEST.BAT", "one", "two"}, int shift = 0) {
    return ShellExpand(s, params, shift, Env);
}

TEST(ShellExpand, ParametersVariablesAndPercents) {
    // A parameter past the end becomes empty text, which leaves the trailing blank in the first
    // case. In "%A%%1" the closing percent of %A% must not pair with the next one as "%%": A gives
    // "x%y", then %1 gives "one".
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"ECHO %1 %2 %3", "ECHO one two "},
        {"ECHO %0", "ECHO TEST.BAT"},
        {"SET PATH=%PATH%;D:\\", "SET PATH=C:\\DOS;C:\\BIN;D:\\"},
        {"ECHO %path%", "ECHO C:\\DOS;C:\\BIN"},  // names are upper-cased
        {"ECHO 100%%", "ECHO 100%"},
        {"ECHO %%PATH%%", "ECHO %PATH%"},
        {"ECHO [%NOSUCH%]", "ECHO []"},
        {"ECHO [%EMPTY%]", "ECHO []"},
        {"ECHO 50% off", "ECHO 50 off"},  // a lone percent sign is dropped
        {"ECHO end%", "ECHO end"},
        {"ECHO %A%%1", "ECHO x%yone"},  // a value is not expanded again
        {"%1%2", "onetwo"},
    };
    for (auto& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;
}

TEST(ShellExpand, ShiftMovesTheParameters) {
    std::vector<std::string> p{"B.BAT", "a", "b", "c"};
    // With shift 1, %0 reads index 1 ("a") and %3 reads index 4, past the four entries, so only
    // the blank before it remains.
    EXPECT_EQ(Expand("%0 %1 %2 %3", p, 1), "a b c ");
    EXPECT_EQ(Expand("%0 %1", p, 5), " ");
}

TEST(ShellRedirs, OutputAppendInputAndErrors) {
    // A file name ends at a blank, and text after it goes back to the command: "PROG >NUL arg"
    // runs "PROG arg".
    struct Case {
        const char* line;
        const char* cmd;
        const char* in;
        const char* out;
        bool append;
    } cases[] = {
        {"ECHO hi > OUT.TXT", "ECHO hi", "", "OUT.TXT", false},
        {"ECHO hi>OUT.TXT", "ECHO hi", "", "OUT.TXT", false},
        {"ECHO hi >> LOG", "ECHO hi", "", "LOG", true},
        {"SORT < IN.TXT > OUT.TXT", "SORT", "IN.TXT", "OUT.TXT", false},
        {"PROG >NUL arg", "PROG arg", "", "NUL", false},
        {"ECHO \"a > b\"", "ECHO \"a > b\"", "", "", false},
        {"ECHO x > A > B", "ECHO x", "", "B", false},  // the last one counts
    };
    for (auto& c : cases) {
        std::string cmd, err;
        // A fresh record for each case keeps append or a file name from leaking out of the case
        // before.
        ShellRedirs r;
        ASSERT_TRUE(ShellSplitRedirs(c.line, &cmd, &r, &err)) << c.line;
        EXPECT_EQ(cmd, c.cmd) << c.line;
        EXPECT_EQ(r.in, c.in) << c.line;
        EXPECT_EQ(r.out, c.out) << c.line;
        EXPECT_EQ(r.append, c.append) << c.line;
    }
    std::string cmd, err;
    ShellRedirs r;
    // Refused lines: no name after the sign, only blanks after it, and a pipe.
    EXPECT_FALSE(ShellSplitRedirs("ECHO hi >", &cmd, &r, &err));
    EXPECT_FALSE(ShellSplitRedirs("TYPE <   ", &cmd, &r, &err));
    EXPECT_FALSE(ShellSplitRedirs("DIR | MORE", &cmd, &r, &err));
}

TEST(ShellSplitCommand, NamesEndWhereDosEndsThem) {
    // A dot, colon or backslash ends only an internal name: "ECHO." splits, while
    // "C:\BIN\PROG.EXE" and "D:" stay whole. Quotes around a program name are dropped.
    struct Case {
        const char* line;
        const char* name;
        const char* rest;
    } cases[] = {
        {"echo hello", "ECHO", " hello"},
        {"ECHO.", "ECHO", "."},
        {"CD..", "CD", ".."},
        {"cd\\dos", "CD", "\\dos"},
        {"  DIR/W", "DIR", "/W"},
        {"C:\\BIN\\PROG.EXE a b", "C:\\BIN\\PROG.EXE", " a b"},
        {"prog,x", "PROG", ",x"},
        {"ECHOX hi", "ECHOX", " hi"},  // not ECHO: letters go on
        {"SET X=1", "SET", " X=1"},
        {"\"PROG\" arg", "PROG", " arg"},
        {"D:", "D:", ""},
    };
    for (auto& c : cases) {
        ShellCommand sc = ShellSplitCommand(c.line);
        EXPECT_EQ(sc.name, c.name) << c.line;
        EXPECT_EQ(sc.rest, c.rest) << c.line;
    }
}

TEST(ShellWords, DelimitersQuotesAndSwitches) {
    using V = std::vector<std::string>;
    // The parentheses around V{...} keep the macro from splitting its arguments at the commas in
    // the braces.
    EXPECT_EQ(ShellWords("a b,c;d=e\tf"), (V{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(ShellWords("  \"two words\" x"), (V{"\"two words\"", "x"}));
    EXPECT_EQ(ShellWords("A.TXT/B B.TXT /Y"), (V{"A.TXT", "/B", "B.TXT", "/Y"}));
    EXPECT_EQ(ShellWords(""), V{});
}

TEST(ShellParseIf, Forms) {
    ShellIf c;
    ASSERT_TRUE(ShellParseIf("ERRORLEVEL 3 GOTO bad", &c));
    EXPECT_EQ(c.kind, ShellIf::ERRORLEVEL);
    EXPECT_FALSE(c.negate);
    EXPECT_EQ(c.level, 3);
    EXPECT_EQ(c.command, "GOTO bad");

    // Keywords match in any case, but the file name and the command keep theirs.
    ASSERT_TRUE(ShellParseIf("not exist C:\\X.TXT echo no x", &c));
    EXPECT_EQ(c.kind, ShellIf::EXIST);
    EXPECT_TRUE(c.negate);
    EXPECT_EQ(c.a, "C:\\X.TXT");
    EXPECT_EQ(c.command, "echo no x");

    // The parser does no expansion, so %1 stays literal, and the quotes remain part of both
    // operands.
    ASSERT_TRUE(ShellParseIf("\"%1\"==\"\" GOTO usage", &c));
    EXPECT_EQ(c.kind, ShellIf::EQUAL);
    EXPECT_EQ(c.a, "\"%1\"");
    EXPECT_EQ(c.b, "\"\"");
    EXPECT_EQ(c.command, "GOTO usage");

    ASSERT_TRUE(ShellParseIf("a == b ECHO same", &c));
    EXPECT_EQ(c.a, "a");
    EXPECT_EQ(c.b, "b");
    EXPECT_EQ(c.command, "ECHO same");

    ASSERT_TRUE(ShellParseIf("NOT x==y ECHO differ", &c));
    EXPECT_TRUE(c.negate);
    EXPECT_EQ(c.a, "x");

    // Refused forms: a level that is not a number, a missing command, a missing file, and a single
    // equal sign.
    EXPECT_FALSE(ShellParseIf("ERRORLEVEL x ECHO", &c));
    EXPECT_FALSE(ShellParseIf("ERRORLEVEL 1", &c));  // no command
    EXPECT_FALSE(ShellParseIf("EXIST", &c));
    EXPECT_FALSE(ShellParseIf("a=b ECHO", &c));
}

TEST(ShellFindLabel, CaseInsensitiveFirstMatch) {
    // Index 2 is found despite its indent and trailing words, and wins over the duplicate at index
    // 4; the GOTO line is no label.
    std::vector<std::string> lines{"@ECHO OFF", ":start", "  :Loop extra words", "GOTO loop",
                                   ":loop"};
    EXPECT_EQ(ShellFindLabel(lines, "START"), 1);
    EXPECT_EQ(ShellFindLabel(lines, "loop"), 2);
    EXPECT_EQ(ShellFindLabel(lines, ":LOOP"), 2);
    EXPECT_EQ(ShellFindLabel(lines, "nowhere"), -1);
    EXPECT_EQ(ShellFindLabel(lines, ""), -1);
}

TEST(ShellApplyWildcard, TargetNames) {
    EXPECT_EQ(ShellApplyWildcard("*.*", "FILE.TXT"), "FILE.TXT");
    EXPECT_EQ(ShellApplyWildcard("*.BAK", "FILE.TXT"), "FILE.BAK");
    // A star copies the source from its own position on: NEW covers "FIL", so only "E" is left.
    EXPECT_EQ(ShellApplyWildcard("NEW*.*", "FILE.TXT"), "NEWE.TXT");
    // Each question mark takes the source character at its place: A, X, then C from the star; T,
    // O, T in the extension.
    EXPECT_EQ(ShellApplyWildcard("?X*.T?T", "ABC.DOC"), "AXC.TOT");
    EXPECT_EQ(ShellApplyWildcard("*", "README"), "README");
    EXPECT_EQ(ShellApplyWildcard("*.", "FILE.TXT"), "FILE");
}

}  // namespace

namespace {

TEST(ShellShiftJis, SecondBytesAreNotSeparators) {
    // 0x95 0x5C and 0x83 0x7C: the second bytes look like '\' and '|'.
    const std::string hyo = "\x95\x5C", pipe = "\x83\x7C";
    // The trail byte 5Ch sits at index 4, so a plain byte search would answer 4 instead of 2.
    EXPECT_EQ(ShellLastSep("C:\\" + hyo), 2u);
    EXPECT_EQ(ShellLastSep(hyo + "X"), std::string::npos);
    // The "a" after 83h is a trail byte and must stay lower case. The literal is split because
    // "\x83a" would read as one longer hex escape.
    EXPECT_EQ(ShellUpper("a\x83"
                         "a"
                         "b"),
              "A\x83"
              "aB");
    std::string cmd, err;
    ShellRedirs r;
    // Taking the trail byte 7Ch for a pipe would make this call fail.
    ASSERT_TRUE(ShellSplitRedirs("ECHO " + pipe + " > F", &cmd, &r, &err));
    EXPECT_EQ(cmd, "ECHO " + pipe);
    EXPECT_EQ(r.out, "F");
}

}  // namespace
