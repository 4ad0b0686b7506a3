// The multi-line edit control's lines: the split of the initial text, the
// double-byte rules, lookup, the primitive edits and their 32766-byte cap,
// and random edits checked against a plain model of the lines.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "mle_internal.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

namespace {

// Kept outside the fixture because the window procedure is a plain function and cannot reach a
// test's members. SetUp empties it, and tests that build several texts clear it in between.
std::vector<MleOverflowInfo>& Overflows() {
    static std::vector<MleOverflowInfo> v;
    return v;
}

int32_t OwnerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    // The record is copied, not its address kept: the sender holds it on its own stack.
    if (msg == VM_CONTROLNOTIFY && (p1 >> 16) == MLEN_OVERFLOW)
        Overflows().push_back(*(const MleOverflowInfo*)(uintptr_t)p2);
    return VuDefWindowProc(w, msg, p1, p2);
}

// Gives each test a control window whose owner records overflow notices, and one edit instance at
// a time, rebuilt by Make.
struct Lines : ::testing::Test {
    BareSpine spine;
    VuHandle control = 0;
    MleInstance* inst = nullptr;

    void SetUp() override {
        Overflows().clear();
        // The class has to exist before the owner window is made from it, and the owner before the
        // control that reports to it.
        VuRegisterClass(&spine.anchor, VuClassName("Owner"), OwnerProc, 0, 0);
        VuHandle owner = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Owner"), "", 0, 0, 0, 10, 10,
                                        0, VU_HWND_TOP, 1, 0, 0);
        control = spine.Make(owner, 0, 0, 10, 10, 0, 7, VU_HWND_TOP, owner);
    }
    void TearDown() override { Drop(); }
    void Drop() {
        if (inst) {
            // Destroying the store is the only release done here, so the pointer is cleared right
            // after and a second Drop does nothing.
            EXPECT_EQ(V(CtlMleStoreDestroy(inst->store.segHead, 0)), 1);
        }
        inst = nullptr;
    }
    // A fresh instance over text (code page 932 lead bytes).
    void Make(const std::string& text, int32_t limit = -1) {
        Drop();
        inst = CtlMleCreateInstance(control);
        ASSERT_TRUE(inst);
        // The lead table must be filled before the text is set, because the split consults it.
        // Fixing the page at 932 keeps the results independent of the machine's own code page.
        CtlMleLeadRanges(932, inst->leadTable);
        MleControlData cd = {};
        cd.textLimit = limit;
        CreateParams cp = {};
        // The string need only live through this call, since CtlMleInitText copies it into the
        // store.
        cp.text = (uint32_t)(uintptr_t)text.c_str();
        // A fatal assertion here leaves Make alone and not the calling test, which then goes on
        // with whatever was built.
        ASSERT_EQ(CtlMleInitText(inst, &cd, &cp), 1);
    }
    // Copies by length and not up to a zero, so the closing CR shows in each string. The end test
    // comes before the step because the last line links to itself.
    std::vector<std::string> Dump() {
        std::vector<std::string> v;
        for (MleLine* l = inst->firstLine;; l = l->next) {
            v.push_back(std::string(l->text, (size_t)l->length));
            if (l->next == l) break;
        }
        return v;
    }
    MleLine* Line(int32_t n) { return CtlMleFindLine(inst, n); }
};

TEST_F(Lines, InitialTextSplitsAtEveryKindOfLineEnd) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
        // The text length less the last line's CR, which stands for the closing zero: "abc\r\ndef"
        // is stored as 4 + 4 bytes and gives 7. The LF of a CR LF is not counted.
        int32_t reported;
    } cases[] = {
        {"abc", {"abc\r"}, 3},
        {"", {"\r"}, 0},
        {"abc\r\ndef", {"abc\r", "def\r"}, 7},
        {"abc\r\n", {"abc\r", "\r"}, 4},
        {"ab\n\rcd", {"ab\r", "\r", "cd\r"}, 6},
        {"ab\ncd\ref\x1agh", {"ab\r", "cd\r", "ef\r", "gh\r"}, 11},
        {"ab\x1a\ncd", {"ab\r", "cd\r"}, 5},
        {"\r\n\r\n", {"\r", "\r", "\r"}, 2},
        // A double-byte character whose second byte is a lead value, and
        // one whose second byte is LF's neighbour in value, stay whole.
        {"\x81\x81x\r\n\x88\x9F", {"\x81\x81x\r", "\x88\x9F\r"}, 6},
        // A lead byte right before a line end never swallows it.
        {"a\x81\rb", {"a\x81\r", "b\r"}, 4},
        {"a\x81\nb", {"a\x81\r", "b\r"}, 4},
    };
    for (const auto& c : cases) {
        Make(c.text);
        EXPECT_EQ(Dump(), V(c.lines)) << c.text;
        EXPECT_EQ(V(inst->textLength - 1), V(c.reported)) << c.text;
        EXPECT_EQ(V(inst->lineCount), V((int32_t)c.lines.size()));
        // Ties the three results of the split together: numbers run from 0, so the last one is the
        // count less one.
        EXPECT_EQ(V(inst->lastLine->number), V(inst->lineCount - 1));
        EXPECT_EQ(V(inst->cachedLine), V(inst->firstLine));
    }
    // The LF of a CR LF stays owned by its line.
    Make("abc\r\ndef");
    // Three letters, CR and LF make 5 bytes owned, of which the length takes in 4.
    EXPECT_EQ(V(inst->firstLine->capacity), 5);
    EXPECT_EQ(V(inst->firstLine->length), 4);
}

TEST_F(Lines, InitialTextOverTheLimitStartsEmpty) {
    Make("abcdef", 4);
    EXPECT_EQ(Dump(), std::vector<std::string>{"\r"});
    ASSERT_EQ(V(Overflows().size()), 1u);
    EXPECT_EQ(V(Overflows()[0].errors), 0x20u);
    EXPECT_EQ(V(Overflows()[0].bytes), 7 - 4);  // the terminating zero counted
    EXPECT_EQ(V(inst->textLimit), 4);
    Overflows().clear();
    // Three letters and the zero are exactly 4 bytes: a text equal to the limit is accepted
    // without a notice.
    Make("abc", 4);
    EXPECT_TRUE(Overflows().empty());
    EXPECT_EQ(Dump(), std::vector<std::string>{"abc\r"});
}

TEST_F(Lines, InitialTextTooLongForSixteenBitsIsRefusedWhole) {
    // 70000 bytes would wrap the 16-bit count; a 40000-byte line would not
    // fit a line's signed length.
    Make(std::string(70000, 'a'));
    EXPECT_EQ(Dump(), std::vector<std::string>{"\r"});
    ASSERT_EQ(V(Overflows().size()), 1u);
    EXPECT_EQ(V(Overflows()[0].errors), 0x08u);
    Overflows().clear();
    // The whole text is only 40004 bytes and passes the 16-bit check, so it is the 40001-byte
    // first line that gets it refused.
    Make(std::string(40000, 'a') + "\r\nb");
    EXPECT_EQ(Dump(), std::vector<std::string>{"\r"});
    ASSERT_EQ(V(Overflows().size()), 1u);
    // Lines up to the cap are taken.
    Overflows().clear();
    // 32765 letters and a CR make the longest line allowed. The LF raises only the capacity, to
    // 32767.
    Make(std::string(32765, 'a') + "\r\n" + std::string(20000, 'b'));
    EXPECT_TRUE(Overflows().empty());
    ASSERT_EQ(V(inst->lineCount), 2);
    EXPECT_EQ(V(inst->firstLine->length), 32766);
}

TEST_F(Lines, CharacterRules) {
    uint8_t lead[256];
    CtlMleLeadRanges(932, lead);
    // Positions: a at 0, pairs at 1 and 3, z at 5, a lone lead byte at 6 and CR at 7. The second
    // byte at 2 has a lead value itself, so a look at just one byte before would misjudge position
    // 3.
    const char* t = "a\x81\x81\x82\xA0z\x81\r";
    EXPECT_EQ(CtlMleCharAt(lead, t, 0), 0);
    EXPECT_EQ(CtlMleCharAt(lead, t, 1), 1);
    EXPECT_EQ(CtlMleCharAt(lead, t, 2), -1) << "second byte with a lead value";
    EXPECT_EQ(CtlMleCharAt(lead, t, 3), 1);
    EXPECT_EQ(CtlMleCharAt(lead, t, 4), -1);
    EXPECT_EQ(CtlMleCharAt(lead, t, 6), 1);
    EXPECT_EQ(CtlMleCharAt(lead, t, 7), 0) << "a CR is never a second byte";
    EXPECT_EQ(CtlMleNextChar(lead, t, 1), 3);
    EXPECT_EQ(CtlMleNextChar(lead, t, 6), 7) << "a lead byte before CR is a single byte";
    EXPECT_EQ(CtlMlePrevChar(lead, t, 3), 1);
    EXPECT_EQ(CtlMlePrevChar(lead, t, 5), 3);
    EXPECT_EQ(CtlMlePrevChar(lead, t, 7), 6);
    // Position 2 is the middle of the first pair, so the count drops to 1; position 3 starts a
    // pair and the count stays.
    EXPECT_EQ(CtlMleClipToChar(lead, t, 2, 0), 1);
    EXPECT_EQ(CtlMleClipToChar(lead, t, 3, 0), 3);
    // The code pages' lead ranges.
    const struct {
        int32_t cp;
        uint8_t lo, hi;
    } ranges[] = {{949, 0x8F, 0xFE}, {950, 0x81, 0xFE}, {1381, 0x8C, 0xFE}};
    for (const auto& r : ranges) {
        CtlMleLeadRanges(r.cp, lead);
        for (int b = 0; b < 256; b++)
            EXPECT_EQ(lead[b], V(b >= r.lo && b <= r.hi)) << r.cp << " " << b;
    }
    CtlMleLeadRanges(932, lead);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(lead[b], (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) << b;
    // A page without double-byte characters. The same array held the 932 ranges a moment ago, so
    // this also shows that old entries are cleared.
    CtlMleLeadRanges(850, lead);
    for (int b = 0; b < 256; b++) EXPECT_EQ(lead[b], 0);
}

TEST_F(Lines, ScanLineLfKeepsCrAsText) {
    uint8_t lead[256];
    CtlMleLeadRanges(932, lead);
    // The same bytes under both rules: the first scan stops at the CR, the third byte, while the
    // second passes over it to the LF, the sixth.
    EXPECT_EQ(CtlMleScanLine(lead, "ab\rcd\nx", 7), 3);
    EXPECT_EQ(CtlMleScanLineLf(lead, "ab\rcd\nx", 7), 6);
    EXPECT_EQ(CtlMleScanLineLf(lead, "ab\x1a", 3), 3);
    EXPECT_EQ(CtlMleScanLine(lead, "abc", 3), 3) << "no terminator: the count";
}

TEST_F(Lines, FindingTheFirstLastAndCachedLineNeverWalks) {
    Make("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
    MleLine* l5 = Line(5);
    ASSERT_EQ(V(l5->number), 5);
    EXPECT_EQ(V(inst->cachedLine), l5);
    // Break the links from the two ends: a walk from them would go astray.
    MleLine* first = inst->firstLine;
    MleLine* last = inst->lastLine;
    MleLine* l1 = first->next;
    MleLine* l8 = last->prev;
    // With null links a walk that stepped off either end line would crash instead of quietly
    // finding its way.
    first->next = nullptr;
    last->prev = nullptr;
    EXPECT_EQ(Line(5), l5);
    EXPECT_EQ(Line(0), first);
    EXPECT_EQ(Line(-3), first);
    // The lookups just before moved the cache to the first line, so it is put back in the middle.
    inst->cachedLine = l5;
    EXPECT_EQ(Line(9), last);
    EXPECT_EQ(Line(40), last);
    first->next = l1;
    last->prev = l8;
    // Every number is found, walking from the nearest known line.
    for (int32_t n = 0; n < 10; n++) EXPECT_EQ(V(Line(n)->number), n);
    // Steps of three going down make the lookup walk back over several lines from the cached one,
    // where the loop before asked for neighbours.
    for (int32_t n = 9; n >= 0; n -= 3) EXPECT_EQ(V(Line(n)->number), n);
}

TEST_F(Lines, InsertLineAppendsItsOwnLineEnd) {
    Make("a\nb");
    char t1[] = "xy";
    // The three calls cover text with no line end, with LF and with CR; in each case the stored
    // line ends in a single CR.
    ASSERT_EQ(CtlMleInsertLine(inst, 0, t1, 2, 0), 1);
    char t2[] = "pq\n";
    ASSERT_EQ(CtlMleInsertLine(inst, 2, t2, 3, 0), 1);
    char t3[] = "r\r";
    ASSERT_EQ(CtlMleInsertLine(inst, 0, t3, 2, 0), 1);
    EXPECT_EQ(Dump(), (std::vector<std::string>{"a\r", "r\r", "xy\r", "b\r", "pq\r"}));
    EXPECT_EQ(V(inst->lineCount), 5);
    EXPECT_EQ(V(inst->lastLine->number), 4);
    // Each line's CR is counted: a, r, xy, b and pq come to 12.
    EXPECT_EQ(V(inst->textLength), 2 + 2 + 3 + 2 + 3);
    // Taking the buffer over: the line's text is the caller's block.
    char* own = (char*)CtlMleStoreAlloc(4, &inst->store, 0);
    memcpy(own, "zzz", 3);
    ASSERT_EQ(CtlMleInsertLine(inst, 4, own, 3, 1), 1);
    EXPECT_EQ(V(inst->lastLine->text), own);
    EXPECT_EQ(V(inst->lastLine->length), 4);
    EXPECT_EQ(V(inst->lastLine->capacity), 4);
}

TEST_F(Lines, InsertBytesGrowsWithSlackAndStopsAtTheCap) {
    Make("abc");
    ASSERT_EQ(CtlMleInsertBytes(inst, 0, 1, "XY", 2), 2);
    EXPECT_EQ(Dump(), std::vector<std::string>{"aXYbc\r"});
    // Length 6 after the insert, one spare byte and 80 of slack.
    EXPECT_EQ(V(inst->firstLine->capacity), 6 + 1 + 80);
    EXPECT_EQ(V(inst->textLength), 6);
    EXPECT_EQ(CtlMleInsertBytes(inst, 0, 1, "Z", 0), 0);
    // The text is 6 bytes with its CR at offset 5, so offset 6 would put the byte behind the line
    // end.
    EXPECT_EQ(CtlMleInsertBytes(inst, 0, 6, "Z", 1), 0) << "past the line end";
    // Grow to 32700 bytes: the capacity is exactly the cap, not 32700 + 80.
    std::string big(32700 - 6, 'q');
    ASSERT_EQ(V(CtlMleInsertBytes(inst, 0, 0, big.data(), (int32_t)big.size())),
              V((int32_t)big.size()));
    EXPECT_EQ(V(inst->firstLine->length), 32700);
    EXPECT_EQ(V(inst->firstLine->capacity), 32767);
    // Up to 32766 bytes (its CR counted) a line takes more; beyond, nothing.
    std::string more(66, 'r');
    ASSERT_EQ(V(CtlMleInsertBytes(inst, 0, 0, more.data(), 66)), 66);
    EXPECT_EQ(V(inst->firstLine->length), 32766);
    EXPECT_EQ(CtlMleInsertBytes(inst, 0, 0, "s", 1), 0);
    EXPECT_EQ(V(inst->firstLine->length), 32766);
    EXPECT_EQ(V(inst->textLength), 32766);
}

TEST_F(Lines, LongInsertsAreRefusedBeforeAnyBufferIsSized) {
    Make("abc");
    const std::vector<std::string> before = Dump();
    // 65541 + 4 + 1 is 10 in 16 bits: a 16-bit count would not grow the
    // buffer and would write 64 KB past it.
    for (int32_t n : {65541, 70000, 32763, 1 << 20}) {
        std::string paste((size_t)n, 'p');
        EXPECT_EQ(V(CtlMleInsertBytes(inst, 0, 1, paste.data(), n)), 0) << n;
        EXPECT_EQ(Dump(), before);
        EXPECT_EQ(V(inst->firstLine->capacity), 4);
        EXPECT_EQ(V(inst->textLength), 4);
    }
    // One byte less than the smallest refused length, to show that the limit is exact.
    std::string fits(32762, 'p');
    EXPECT_EQ(V(CtlMleInsertBytes(inst, 0, 1, fits.data(), 32762)), 32762);
    // A new line of more than 32766 bytes is refused too.
    std::string line(40000, 'L');
    EXPECT_EQ(V(CtlMleInsertLine(inst, 0, line.data(), 40000, 0)), 0);
    EXPECT_EQ(V(inst->lineCount), 1);
}

TEST_F(Lines, JoiningTwoLongLinesKeepsTheCap) {
    Make(std::string(20000, 'a') + "\n" + std::string(20000, 'b') + "\nc");
    const std::vector<std::string> before = Dump();
    const int32_t length = inst->textLength;
    // Deleting the line end between them would make a 40001-byte line.
    EXPECT_EQ(CtlMleDeleteRange(inst, 0, 20000, 1, 0), 0);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(V(inst->textLength), length);
    // Nor across a middle line: the middle line is not emptied either.
    Make(std::string(20000, 'a') + "\nm\n" + std::string(20000, 'b'));
    const std::vector<std::string> three = Dump();
    // The middle line would go as a whole, but the joined size is checked before it is touched;
    // the comparison with the earlier dump shows it intact.
    EXPECT_EQ(CtlMleDeleteRange(inst, 0, 20000, 2, 0), 0);
    EXPECT_EQ(Dump(), three);
    EXPECT_EQ(V(inst->textLength), 20001 + 2 + 20001);
    Make(std::string(20000, 'a') + "\n" + std::string(20000, 'b'));
    // Same lines, but with 8000 letters of the first deleted as well the join is 32001 bytes and
    // fits.
    EXPECT_EQ(CtlMleDeleteRange(inst, 0, 12000, 1, 0), 1);
    EXPECT_EQ(V(inst->firstLine->length), 12000 + 20001);
    EXPECT_LE(V(inst->firstLine->capacity), 32767);
}

TEST_F(Lines, DeletingAcrossLinesJoinsAndRenumbers) {
    Make("line0\nline1\nline2\nline3\nline4\nline5\nline6\nline7");
    // From the middle of line 2 to the middle of line 5.
    const int32_t emptied = CtlMleDeleteRange(inst, 2, 3, 5, 2);
    EXPECT_EQ(emptied, 3);
    CtlMleRemoveEmptiedLines(inst, 2, 5);
    EXPECT_EQ(Dump(),
              (std::vector<std::string>{"line0\r", "line1\r", "linne5\r", "line6\r", "line7\r"}));
    EXPECT_EQ(V(inst->lineCount), 5);
    int32_t n = 0, total = 0;
    // Checks the running numbers and the sum of lengths by hand, since a deletion adjusts both
    // separately from the text.
    for (MleLine* l = inst->firstLine;; l = l->next, n++) {
        EXPECT_EQ(V(l->number), n);
        total += l->length;
        if (l->next == l) break;
    }
    EXPECT_EQ(total, V(inst->textLength));
    EXPECT_EQ(V(inst->lastLine->number), 4);
    // To the end of the text: the start line becomes the last.
    ASSERT_EQ(CtlMleDeleteRange(inst, 3, 2, 4, 5), 1);
    CtlMleRemoveEmptiedLines(inst, 3, 4);
    EXPECT_EQ(Dump(), (std::vector<std::string>{"line0\r", "line1\r", "linne5\r", "li\r"}));
    EXPECT_EQ(V(inst->lastLine->number), 3);
    EXPECT_EQ(V(inst->lineCount), 4);
    // Within one line.
    ASSERT_EQ(CtlMleDeleteRange(inst, 0, 1, 0, 3), 0);
    EXPECT_EQ(Dump()[0], "le0\r");
}

// Random edits against a model: a vector of lines of well-formed characters.
struct Model {
    // Lines are kept without their CR, so a length in the control is one more than here. The
    // single empty line matches a control started with "".
    std::vector<std::string> lines{""};
};

std::string RandomRun(std::mt19937& rng, int32_t maxChars) {
    // Whole characters only, so the text stays well formed wherever they are joined. The pairs
    // include second bytes that have a lead value and others in the ASCII range, which are the
    // ones that mislead a byte-wise scan.
    static const char* chars[] = {"a",        "b",        " ",        "\t",       "z",
                                  "\x82\xA0", "\x88\x9F", "\x81\x81", "\x81\x5C", "\xE0\x40"};
    std::string s;
    // Gives 0 to maxChars - 1 characters, so empty runs occur; maxChars must not be 0.
    const int32_t n = (int32_t)(rng() % (uint32_t)maxChars);
    for (int32_t i = 0; i < n; i++) s += chars[rng() % 10];
    return s;
}

// Character boundaries of a well-formed line (its end included).
std::vector<int32_t> Boundaries(const uint8_t* lead, const std::string& s) {
    std::vector<int32_t> b;
    for (size_t i = 0; i <= s.size();) {
        b.push_back((int32_t)i);
        if (i == s.size()) break;
        i += lead[(uint8_t)s[i]] && i + 1 < s.size() ? 2 : 1;
    }
    return b;
}

TEST_F(Lines, RandomEditsMatchAPlainModel) {
    for (uint32_t seed = 1; seed <= 30; seed++) {
        // Fixed seeds make a failure repeatable from the seed and step printed with it.
        std::mt19937 rng(seed);
        Make("");
        Model m;
        for (int step = 0; step < 600; step++) {
            // Of ten values four insert bytes, two insert a line and four delete.
            const uint32_t op = rng() % 10;
            const int32_t a = (int32_t)(rng() % m.lines.size());
            std::vector<int32_t> ba = Boundaries(inst->leadTable, m.lines[(size_t)a]);
            const int32_t o = ba[rng() % ba.size()];
            if (op < 4) {
                // One run in eight may reach 2999 characters, so that lines can grow to the cap
                // and refusals come up.
                std::string run = RandomRun(rng, rng() % 8 == 0 ? 3000 : 20);
                const int32_t len = (int32_t)m.lines[(size_t)a].size() + 1;
                const int32_t got = CtlMleInsertBytes(inst, a, o, run.data(), (int32_t)run.size());
                // The control's own rule: length with CR, new bytes and one spare must stay within
                // 32767. An empty run also returns 0, and in both cases the model is left alone.
                if (run.empty() || len + (int32_t)run.size() + 1 > 32767) {
                    ASSERT_EQ(got, 0) << seed << " " << step;
                } else {
                    ASSERT_EQ(got, V((int32_t)run.size())) << seed << " " << step;
                    m.lines[(size_t)a].insert((size_t)o, run);
                }
            } else if (op < 6) {
                std::string run = RandomRun(rng, 30);
                // A third of the lines end in LF, a third in CR and a third in nothing; all must
                // end up the same.
                std::string withEnd = run + (rng() % 3 == 0 ? "\n" : rng() % 2 ? "\r" : "");
                ASSERT_EQ(V(CtlMleInsertLine(inst, a, withEnd.data(), (int32_t)withEnd.size(), 0)),
                          1);
                m.lines.insert(m.lines.begin() + a + 1, run);
            } else {
                // Spans at most four lines and does not run past the end of the text.
                const int32_t c = a + (int32_t)(rng() % std::min<size_t>(4, m.lines.size() - a));
                std::vector<int32_t> bc = Boundaries(inst->leadTable, m.lines[(size_t)c]);
                int32_t e = bc[rng() % bc.size()];
                int32_t b = o;
                // Within one line the two offsets are drawn independently, while the control
                // refuses an end before the start.
                if (c == a && e < b) std::swap(b, e);
                // The kept head plus the tail with its CR, worked out as the control does it, to
                // know beforehand whether it must refuse.
                const int32_t joined = b + (int32_t)(m.lines[(size_t)c].size() + 1) - e;
                const int32_t got = CtlMleDeleteRange(inst, a, b, c, e);
                if (joined > 32766) {
                    ASSERT_EQ(got, 0);
                } else {
                    ASSERT_EQ(got, c - a) << seed << " " << step;
                    CtlMleRemoveEmptiedLines(inst, a, c);
                    // Taken before line a is rewritten, because c may be the same line.
                    std::string tail = m.lines[(size_t)c].substr((size_t)e);
                    m.lines[(size_t)a] = m.lines[(size_t)a].substr(0, (size_t)b) + tail;
                    m.lines.erase(m.lines.begin() + a + 1, m.lines.begin() + c + 1);
                }
            }
            // The list against the model.
            ASSERT_EQ(V(inst->lineCount), V((int32_t)m.lines.size())) << seed << " " << step;
            int32_t n = 0, total = 0;
            MleLine* prev = inst->firstLine;
            ASSERT_EQ(V(prev->prev), prev);
            for (MleLine* l = inst->firstLine;; l = l->next, n++) {
                ASSERT_EQ(V(l->number), n);
                // The comparison runs after each step, refused ones included, so a refusal that
                // changed anything would show up here.
                ASSERT_EQ(V(std::string(l->text, (size_t)l->length)), V(m.lines[(size_t)n] + "\r"))
                    << seed << " " << step << " line " << n;
                ASSERT_GE(V(l->capacity), V(l->length));
                ASSERT_LE(V(l->length), 32766);
                if (n) {
                    ASSERT_EQ(V(l->prev), prev);
                }
                prev = l;
                total += l->length;
                if (l->next == l) break;
            }
            ASSERT_EQ(V(inst->lastLine), prev);
            ASSERT_EQ(V(inst->textLength), total);
            // The cached line must still be in the list under its number; a cache left on a
            // removed record would fail here.
            ASSERT_EQ(V(CtlMleFindLine(inst, inst->cachedLine->number)), V(inst->cachedLine));
        }
    }
}

}  // namespace
