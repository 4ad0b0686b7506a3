// The script parser: every command with its arguments, and lines it does not
// understand kept with their line numbers so the runner stops there.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include "script_impl.h"

namespace {

// ScriptParseLine answers 1 for a command, 0 for a line with nothing to run and -1 for one it
// rejects. One record serves all the calls, so a successful parse has to overwrite what the line
// before it left.
TEST(ScriptParse, Commands) {
    ScriptCmd c;
    EXPECT_EQ(ScriptParseLine("wait 500", 1, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::Wait);
    EXPECT_EQ(c.a, 500);
    // Leading blanks and the carriage return of a CR LF line end are not part of the command.
    EXPECT_EQ(ScriptParseLine("  wait-idle 2000\r", 2, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::WaitIdle);
    EXPECT_EQ(c.a, 2000);
    // The text stays UTF-8 here; ScriptStart turns it into key words later.
    EXPECT_EQ(ScriptParseLine("type Hello,  world \xE6\x97\xA5", 3, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::Type);
    EXPECT_EQ(c.text, "Hello,  world \xE6\x97\xA5");  // spaces kept
    EXPECT_EQ(ScriptParseLine("key Ctrl+L", 4, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::Key);
    // BIOS key word: scan code 26h in the high byte, character 0Ch (Ctrl+L) in the low one.
    EXPECT_EQ(c.key, 0x260C);
    EXPECT_EQ(ScriptParseLine("key Shift+Tab", 4, &c), 1);
    EXPECT_EQ(c.key, 0x0F00);
    EXPECT_EQ(ScriptParseLine("mouse 10 20", 5, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::Mouse);
    EXPECT_EQ(c.a, 10);
    EXPECT_EQ(c.b, 20);
    EXPECT_EQ(ScriptParseLine("click 1 2", 6, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::Click);
    // With no button named, a click uses mask 1, the left button.
    EXPECT_EQ(c.button, 1u);
    EXPECT_EQ(ScriptParseLine("click 1 2 right", 6, &c), 1);
    EXPECT_EQ(c.button, 2u);
    EXPECT_EQ(ScriptParseLine("drag 1 2 3 4", 7, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::Drag);
    EXPECT_EQ(c.d, 4);
    EXPECT_EQ(ScriptParseLine("screenshot out/a.png", 8, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::Screenshot);
    EXPECT_EQ(c.text, "out/a.png");
    EXPECT_EQ(ScriptParseLine("quit", 9, &c), 1);
    EXPECT_EQ(c.kind, ScriptKind::Quit);
    EXPECT_EQ(ScriptParseLine("", 10, &c), 0);
    EXPECT_EQ(ScriptParseLine("   # comment", 11, &c), 0);
}

TEST(ScriptParse, LinesNotUnderstood) {
    const char* bad[] = {"jump 3", "wait", "wait -5", "wait 1x", "key", "key Hyper+Q", "mouse 1",
                         "click 1 2 middle", "drag 1 2 3", "screenshot", "quit now", "type",
                         "Wait 5", "mouse a b",
                         // Characters no key gives: a control character, one
                         // the code page lacks, bytes that are not UTF-8.
                         "type a\x01"
                         "b",
                         "type \xF0\x9F\x98\x80", "type \xFF\xFE"};
    for (const char* b : bad) {
        // A fresh record each time, so no result can carry over from the line before.
        ScriptCmd c;
        EXPECT_EQ(ScriptParseLine(b, 42, &c), -1) << b;
        EXPECT_EQ(c.kind, ScriptKind::Bad) << b;
        EXPECT_EQ(c.line, 42) << b;
        // The runner prints this text after the script name and line number when it stops.
        EXPECT_FALSE(c.text.empty()) << b;
    }
}

TEST(ScriptParse, FileKeepsLineNumbersOfBadLines) {
    char path[] = "/tmp/pcscriptXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "# test\nwait 10\n\ntype abc\nfrobnicate\nquit\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), (ssize_t)(sizeof text - 1));
    close(fd);
    std::vector<ScriptCmd> cmds;
    ASSERT_TRUE(ScriptLoad(path, &cmds));
    unlink(path);
    // Six lines less the comment and the blank one; the bad line takes a place and does not make
    // the load fail.
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0].line, 2);
    EXPECT_EQ(cmds[1].line, 4);
    EXPECT_EQ(cmds[2].kind, ScriptKind::Bad);
    EXPECT_EQ(cmds[2].line, 5);
    EXPECT_EQ(cmds[3].kind, ScriptKind::Quit);
    EXPECT_FALSE(ScriptLoad("/nonexistent/script", &cmds));
    // On Linux a directory can be opened for reading and only the read fails, so a successful open
    // is not enough.
    EXPECT_FALSE(ScriptLoad("/tmp", &cmds));  // a directory
}

}  // namespace
