// Services for frames, dialogs and controls, and the default procedure's
// answers to the window messages below 256.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "vu_codepage.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

namespace {

// Shift-JIS lead bytes; every test that uses them clears them again.
struct ShiftJis {
    // The tables are global to the process, so the object's scope decides which checks see
    // double-byte characters: calls made before it is declared in a test still read single bytes.
    ShiftJis() { VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr); }
    // Null tables bring back single-byte reading. Without this, a byte such as 83h in a later test
    // would still take the next byte with it.
    ~ShiftJis() { VuSetDbcsTables(nullptr, nullptr, nullptr); }
};

// Filters the trace log by message number and keeps the log's order. The entries are copied, so
// the result outlives a later clear of the log.
std::vector<Trace> Only(uint32_t msg) {
    std::vector<Trace> out;
    for (auto& t : TraceLog())
        if (t.msg == msg) out.push_back(t);
    return out;
}

}  // namespace

TEST(DialogUnits, ThereAndBackTruncateBothWays) {
    BareSpine s;
    // Fixed metrics make the quotients known: an x unit is 7/4 of a pixel and a y unit 15/8.
    g_vu.metrics.charWidth = 7;
    g_vu.metrics.lineHeight = 15;
    struct Case {
        Point units, pixels, back;
    };
    // The negative row tells truncation from rounding down: -3 * 7 / 4 is -5.25 and must give -5,
    // not -6, and -5 * 15 / 8 is -9.375 and must give -9, not -10.
    const Case cases[] = {
        {{4, 8}, {7, 15}, {4, 8}},       // exact
        {{3, 5}, {5, 9}, {2, 4}},        // 21/4, 75/8; then 20/7, 72/15
        {{1, 1}, {1, 1}, {0, 0}},        // a unit is less than a pixel back
        {{-3, -5}, {-5, -9}, {-2, -4}},  // towards zero
        {{0, 0}, {0, 0}, {0, 0}},
    };
    Point pts[5], want[5];
    for (int i = 0; i < 5; i++) pts[i] = cases[i].units;
    // The mapping overwrites pts, so these pixels are also the input of the way back below. That
    // is why 3 units return as 2: the fraction lost here is not recovered.
    EXPECT_EQ(VuMapDialogPoints(&s.anchor, pts, 5, 1), 1);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(pts[i].x, cases[i].pixels.x) << i;
        EXPECT_EQ(pts[i].y, cases[i].pixels.y) << i;
        want[i] = cases[i].back;
    }
    EXPECT_EQ(VuMapDialogPoints(&s.anchor, pts, 5, 0), 1);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(pts[i].x, want[i].x) << i;
        EXPECT_EQ(pts[i].y, want[i].y) << i;
    }
    // Before the system font is measured nothing can be mapped back.
    g_vu.metrics.charWidth = 0;
    Point p = {8, 8};
    // The width would be the divisor for x. The call must still answer 1 and leave the 8 as it
    // was, rather than divide by zero.
    EXPECT_EQ(VuMapDialogPoints(&s.anchor, &p, 1, 0), 1);
    EXPECT_EQ(p.x, 8);
}

namespace {
// The result of one strip call, with the packed return value split into its upper half (position)
// and lower half (length).
struct Strip {
    std::string out;
    uint32_t position, length, escape;
};
// Runs the strip into a buffer filled with Z, so that the text read back ends properly only if the
// function wrote its own zero. The escape value starts as a pattern no case expects, which shows
// that it is written even when the answer is 0.
Strip DoStrip(const std::string& text, int32_t length = 0) {
    char dest[200];
    memset(dest, 'Z', sizeof dest);
    uint32_t escape = 0xDEADBEEF;
    uint32_t r = VuStripMnemonic(dest, text.c_str(), length, &escape);
    return {std::string(dest, strlen(dest)), r >> 16, r & 0xFFFF, escape};
}
}  // namespace

// The position counts bytes of the output, not of the source. In the row with x, Q, R and S, the R
// stands at index 4 of the source but lands at 1, because two marker bytes and the escaped Q
// before it are dropped.
TEST(Mnemonic, StripMarkersAndEscapes) {
    struct Case {
        const char* text;
        const char* out;
        uint32_t position, escape;
    };
    // The escape value needs both a 1Eh marker and a 1Fh escape in these rows: the marked
    // character goes into the low byte and the first escaped one into the next, so A and Z give
    // 5A41h. Literals are split after a hex escape because the compiler would otherwise take
    // following letters such as A or b as further hex digits.
    const Case cases[] = {
        {"~File", "File", 0, 0},
        {"Hello~World", "HelloWorld", 5, 0},
        {"~~x", "~x", 0, 0},  // the first marks the second
        {"a~b~c", "abc", 1, 0},
        {"plain", "plain", 0xFFFF, 0},
        {"ab~", "ab", 0xFFFF, 0},  // a marker with nothing after it
        {"\x1E"
         "Abc\x1FZd",
         "Abcd", 0, 'A' | 'Z' << 8},
        {"x\x1F"
         "Q\x1E"
         "R\x1F"
         "S",
         "xR", 1, 'R' | 'Q' << 8},  // the first of each
        {"\x1E"
         "Abc",
         "Abc", 0, 0},  // both needed
        {"a\x1F"
         "bc",
         "ac", 0xFFFF, 0},
        {"~\x1F"
         "a",
         "\x1F"
         "a",
         0, 0},  // after a marker, copied
    };
    for (const Case& c : cases) {
        Strip r = DoStrip(c.text);
        EXPECT_EQ(r.out, c.out) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
        // The length leaves out the closing zero.
        EXPECT_EQ(r.length, strlen(c.out)) << c.text;
        EXPECT_EQ(r.escape, c.escape) << c.text;
    }
    // The length limits the source, marker included: the four bytes a, b, ~ and c leave three in
    // the output.
    Strip cut = DoStrip("ab~cdef", 4);
    EXPECT_EQ(cut.out, "abc");
    EXPECT_EQ(cut.position, 2u);
    char small[8];
    uint32_t r = VuStripMnemonic(small, "~a", 0, nullptr);  // no escape out
    // Position 0 in the upper half and length 1 in the lower half make the whole value 1.
    EXPECT_EQ(r, 1u);
}

TEST(Mnemonic, StripStopsAt126Bytes) {
    Strip r = DoStrip(std::string(200, 'a'));
    EXPECT_EQ(r.length, 126u);
    EXPECT_EQ(r.out, std::string(126, 'a'));
    // A marked character beyond the limit is no mnemonic.
    r = DoStrip(std::string(126, 'a') + "~b");
    // The output is full after 126 letters, before the marker's character can be stored, so the
    // position stays FFFFh instead of pointing past the end.
    EXPECT_EQ(r.length, 126u);
    EXPECT_EQ(r.position, 0xFFFFu);
    // Declared only here so that the two checks above run with single-byte characters.
    ShiftJis sj;
    // 125 + 2 would pass the limit of 126. The copy stops one byte short instead of leaving a lone
    // lead byte at the end.
    r = DoStrip(std::string(125, 'a') + "\x83\x41");  // the character would not fit whole
    EXPECT_EQ(r.length, 125u);
}

TEST(Mnemonic, StripStepsOverDoubleByteCharactersWhole) {
    ShiftJis sj;
    // 0x837E is one character whose second byte is a tilde.
    Strip r = DoStrip("\x83\x7E~A");
    EXPECT_EQ(r.out,
              "\x83\x7E"
              "A");
    // Two, not one: the position counts bytes, and the character before the mnemonic takes two.
    EXPECT_EQ(r.position, 2u);
    r = DoStrip("~\x82\xA0x");
    EXPECT_EQ(r.out, "\x82\xA0x");
    EXPECT_EQ(r.position, 0u);
    // If the escape took one byte only, the second byte 41h would stay behind as a letter A and
    // the output would be aAb.
    r = DoStrip(
        "a\x1F\x83\x41"
        "b");  // the escape takes the whole character
    EXPECT_EQ(r.out, "ab");
}

// Only the first marker counts, and the character is compared whole: a double-byte mnemonic is
// given as lead byte << 8 | second byte, so 82A0h matches where the lead byte 82h alone does not.
TEST(Mnemonic, Match) {
    struct Case {
        const char* text;
        uint32_t ch;
        int dbcs;
        int want;
    };
    // The row with character 0 guards the end of the text: a marker in last place is followed by
    // the closing zero, which must not pass for a mnemonic.
    const Case cases[] = {
        {"~File", 'f', 0, 1},
        {"~File", 'F', 0, 1},
        {"~file", 'F', 0, 1},
        {"  ~Open", 'o', 0, 1},
        {"Save ~As", 'a', 0, 1},
        {"Save ~As", 's', 0, 0},
        {"\x1Eq", 'Q', 0, 1},
        {"no marker", 'n', 0, 0},
        {"end~", 0, 0, 0},
        {"~\xE4", 0xC4, 0, 0},  // only a-z change case
        // The tilde inside 0x837E is no marker under Shift-JIS.
        {"\x83\x7Ex~y", 'x', 0, 1},
        {"\x83\x7Ex~y", 'x', 1, 0},
        {"\x83\x7Ex~y", 'y', 1, 1},
        {"~\x82\xA0", 0x82A0, 1, 1},
        {"~\x82\xA0", 0x82, 1, 0},
    };
    for (const Case& c : cases) {
        // Set for single rows instead of through ShiftJis, because the same text is tried both
        // ways: read as single bytes, its 7Eh is the first marker and x matches; read as double
        // bytes, the marker before y is the first.
        if (c.dbcs) VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
        EXPECT_EQ(VuMatchMnemonic(c.text, c.ch), c.want) << c.text << " " << c.ch;
        VuSetDbcsTables(nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(VuMatchMnemonic(nullptr, 'a'), 0);
}

TEST(DbcsSteps, PreviousNextAndTrailByte) {
    ShiftJis sj;
    // Offsets: 0 is the letter a, 1 and 2 are one double-byte character, 3 is b and 4 the closing
    // zero.
    const char* s =
        "a\x83\x41"
        "b";
    // A plain step back would land on offset 2, in the middle of the character.
    EXPECT_EQ(VuPrevDbcsChar(nullptr, s, s + 3), s + 1);
    EXPECT_EQ(VuPrevDbcsChar(nullptr, s, s + 1), s);
    // The start is a floor, so a loop that steps backwards must test for it: the position stops
    // changing there.
    EXPECT_EQ(VuPrevDbcsChar(nullptr, s, s), s);
    EXPECT_EQ(VuNextDbcsChar(nullptr, s + 1), s + 3);
    // A step forward does not pass the closing zero, which keeps a walk inside the text.
    EXPECT_EQ(VuNextDbcsChar(nullptr, s + 4), s + 4);  // the zero
    EXPECT_EQ(VuIsDbcsTrailByte(nullptr, s, s), 0);
    EXPECT_EQ(VuIsDbcsTrailByte(nullptr, s, s + 1), 0);
    EXPECT_EQ(VuIsDbcsTrailByte(nullptr, s, s + 2), 1);
    EXPECT_EQ(VuIsDbcsTrailByte(nullptr, s, s + 3), 0);
    // Lead-byte values in a row: only the odd ones are second bytes.
    const char* run = "\x83\x83\x83\x41";
    EXPECT_EQ(VuIsDbcsTrailByte(nullptr, run, run + 1), 1);
    EXPECT_EQ(VuIsDbcsTrailByte(nullptr, run, run + 2), 0);
    EXPECT_EQ(VuIsDbcsTrailByte(nullptr, run, run + 3), 1);
}

TEST(ResourceId, Parse) {
    struct Case {
        const char* text;
        int numeric;
        uint32_t want;
    };
    // The value after FFh is stored low byte first, so 34h 12h reads as 1234h, and it counts only
    // with numeric set. Digits after # end at the tab. An id of 0 cannot be told from text that is
    // no id.
    const Case cases[] = {
        {"#12", 0, 12},
        {"12", 0, 0},
        {"#12\tmore", 0, 12},
        {"#", 0, 0},
        {"#0", 1, 0},
        {"#1a", 0, 59},  // not checked: 'a' adds 49
        {"\xFF\x34\x12", 1, 0x1234},
        {"\xFF\x34\x12", 0, 0},
        {"#65535", 1, 65535},
        {"", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VuParseResourceId(c.text, c.numeric), c.want) << c.text << " " << c.numeric;
    EXPECT_EQ(VuParseResourceId(nullptr, 1), 0u);
}

// Copy keeps Ctrl, while paste and cut exchange it for Shift. All three clear the character bit
// 01h and set the virtual-key bit 02h.
TEST(ClipboardKey, CtrlLettersBecomeInsertAndDelete) {
    struct Case {
        uint8_t flags;
        uint16_t ch;
        uint8_t wantFlags;
        uint16_t wantKey;  // 0xBEEF: left alone
    };
    // For paste, 11h loses 10h and 01h and gains 08h and 02h, which gives 0Ah. In the release row
    // 40h passes through: 51h becomes 52h. The rows that must not match differ from a plain Ctrl+C
    // by one bit or by the letter.
    const Case cases[] = {
        {0x11, 'c', 0x12, 26},                                 // Ctrl+Insert
        {0x11, 'C', 0x12, 26},     {0x11, 'v', 0x0A, 26},      // Shift+Insert
        {0x11, 'V', 0x0A, 26},     {0x11, 'x', 0x0A, 27},      // Shift+Delete
        {0x11, 'X', 0x0A, 27},     {0x51, 'c', 0x52, 26},      // a key release keeps its flag
        {0x10, 'v', 0x0A, 26},                                 // no character flag to clear
        {0x11, 'a', 0x11, 0xBEEF}, {0x01, 'c', 0x01, 0xBEEF},  // no Ctrl
        {0x19, 'c', 0x19, 0xBEEF},                             // Shift too
        {0x31, 'c', 0x31, 0xBEEF},                             // Alt too
        {0x13, 'c', 0x13, 0xBEEF},                             // already a virtual key
    };
    for (const Case& c : cases) {
        uint8_t flags = c.flags;
        // A value that no mapping gives, so an untouched key can be told from one that was
        // written.
        uint16_t key = 0xBEEF;
        VuMapClipboardKey(&flags, &c.ch, &key);
        EXPECT_EQ(flags, c.wantFlags) << (int)c.flags << " " << (char)c.ch;
        EXPECT_EQ(key, c.wantKey) << (int)c.flags << " " << (char)c.ch;
    }
}

TEST(ControlColours, AreTheDefaults) {
    // Start values unlike the defaults, so that an output left unwritten would show.
    int32_t fg = 1, bg = 2;
    EXPECT_EQ(VuQueryControlColors(0, nullptr, 7, &fg, &bg, -20, -34, 0), 1);
    EXPECT_EQ(fg, -20);
    EXPECT_EQ(bg, -34);
}

namespace {

// A control whose data starts with its text, as simple controls keep it.
struct ControlRecord {
    // Must stay the first member: the text services take the start of the window's data as a
    // pointer to the text. The string is on the heap and belongs to the control.
    char* text;
    uint32_t other;
};

// One window whose data pointer is set by hand to a record in the fixture, so that the tests can
// watch the text pointer change without a real control class.
struct Controls : ::testing::Test {
    BareSpine s;
    // Zeroed, so the first replacement finds no old text to release.
    ControlRecord record{};
    VuHandle ctl = 0;
    void SetUp() override {
        ctl = s.Make(1, 0, 0, 10, 10);
        VuLookupHandle(ctl)->data = &record;
    }
    // Frees the text the last replacement left, while the spine still stands: the fixture's
    // members are destroyed after this call.
    void TearDown() override { VuFree(record.text); }
};

// Fills a local buffer of Zs and returns it with one byte more than the size claimed, so that a
// write past the end shows. Afterwards the caller may use the lengths in wp but not its text
// address, which points to the buffer that is gone.
std::string Fill(WindowParams* wp, const char* text, uint32_t bufferSize, int* answer) {
    char buf[32];
    memset(buf, 'Z', sizeof buf);
    // Addresses travel in 32-bit fields, so the buffer must lie where 32 bits can reach it.
    wp->text = (uint32_t)(uintptr_t)buf;
    wp->textLength = bufferSize;
    *answer = VuFillWindowParams(0, wp, text, (uint32_t)strlen(text), nullptr, 0);
    return std::string(buf, bufferSize + 1 < sizeof buf ? bufferSize + 1 : sizeof buf);
}

}  // namespace

TEST_F(Controls, FillCutsTextBeforeAHalfCharacter) {
    ShiftJis sj;
    const char* text =
        "ab\x83\x41"
        "cd";  // the third byte starts a character
    struct Case {
        uint32_t size;
        std::string buffer;  // the buffer and the byte after it
        uint32_t length;
    };
    // The size includes the closing zero. Size 4 leaves room for three bytes, the third would be
    // lead byte 83h alone, and so the text is cut to ab with length 2 and the fourth byte stays Z.
    // Size 5 holds the character whole. The strings are built with explicit lengths because they
    // contain zeros.
    const Case cases[] = {
        {4, std::string("ab\0ZZ", 5), 2},
        {5, std::string("ab\x83\x41\0Z", 6), 4},
        {3, std::string("ab\0Z", 4), 2},
        {2, std::string("a\0Z", 3), 1},
        {1, std::string("\0Z", 2), 0},
        // A buffer of no bytes: nothing is written, not even the zero.
        {0, std::string("Z", 1), 0},
        {20,
         std::string("ab\x83\x41"
                     "cd\0",
                     7),
         6},
    };
    for (const Case& c : cases) {
        WindowParams wp = {1, 0, 0, 0, 0, 0, 0};
        int answer = 0;
        std::string got = Fill(&wp, text, c.size, &answer);
        EXPECT_EQ(answer, 1) << c.size;
        // Compares just the bytes listed: with size 20 the rest of the buffer is still Zs.
        EXPECT_EQ(got.substr(0, c.buffer.size()), c.buffer) << c.size;
        EXPECT_EQ(wp.textLength, c.length) << c.size;
    }
}

TEST_F(Controls, FillLengthsAndControlData) {
    uint8_t data[6] = {1, 2, 3, 4, 5, 6}, out[8];
    memset(out, 0xEE, sizeof out);
    // The buffer takes 4 of the 6 bytes. The copy must stop there, yet the length reported is 6,
    // so a caller can see how much room the whole data needs.
    WindowParams wp = {2 | 0x10, 0, 0, 0, 0, 4, (uint32_t)(uintptr_t)out};
    EXPECT_EQ(VuFillWindowParams(0, &wp, "x", 1, data, sizeof data), 1);
    EXPECT_EQ(memcmp(out, data, 4), 0);
    EXPECT_EQ(out[4], 0xEE);
    EXPECT_EQ(wp.ctlDataLength, 6u);  // flag 0x10 gives the whole length
    // Here the buffer claims more than there is: 6 bytes are copied, and the length comes down
    // from 10 to 6 without flag 10h.
    wp = {2, 0, 0, 0, 0, 10, (uint32_t)(uintptr_t)out};
    EXPECT_EQ(VuFillWindowParams(0, &wp, "x", 1, data, sizeof data), 1);
    EXPECT_EQ(wp.ctlDataLength, 6u);
    // With flag 8 alone the incoming 99 is ignored and replaced by the length of the text; no
    // buffer is needed.
    wp = {8, 99, 0, 0, 0, 0, 0};
    EXPECT_EQ(VuFillWindowParams(0, &wp, "hello", 5, nullptr, 0), 1);
    EXPECT_EQ(wp.textLength, 5u);
    char buf[8];
    // The copy alone would report 2. Flag 8 then overwrites that with the full 5, which lets the
    // caller notice that the text was cut.
    wp = {1 | 8, 3, (uint32_t)(uintptr_t)buf, 0, 0, 0, 0};
    EXPECT_EQ(VuFillWindowParams(0, &wp, "hello", 5, nullptr, 0), 1);
    EXPECT_STREQ(buf, "he");
    EXPECT_EQ(wp.textLength, 5u);  // flag 8 comes after the copy
    // Refusals.
    wp = {64, 0, 0, 0, 0, 0, 0};
    // Bit 64 lies outside the six flags the services know, and one unknown bit refuses the
    // request.
    EXPECT_EQ(VuFillWindowParams(0, &wp, "x", 1, nullptr, 0), 0);
    wp = {1, 8, (uint32_t)(uintptr_t)buf, 0, 0, 0, 0};
    EXPECT_EQ(VuFillWindowParams(0, &wp, nullptr, 0, nullptr, 0), 0);
    wp = {2, 0, 0, 0, 0, 4, (uint32_t)(uintptr_t)out};
    EXPECT_EQ(VuFillWindowParams(0, &wp, "x", 1, nullptr, 0), 0);
    // All six known flags together, so it is not the flags that are refused. A size of 0 with a
    // real buffer address is accepted, as the cutting test shows; here the address is 0 as well.
    wp = {63, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(VuFillWindowParams(0, &wp, "", 0, data, 0), 0);  // no buffer for flag 1
}

TEST_F(Controls, SetParamsReplacesTheText) {
    ShiftJis sj;
    // Code that looks for a backslash byte by byte would find one inside the first character.
    const char* text = "\x95\x5C\x8E\xA6~x";  // a second byte 5Ch, kept whole
    WindowParams wp = {1, (uint32_t)strlen(text), (uint32_t)(uintptr_t)text, 0, 0, 0, 0};
    EXPECT_EQ(VuSetControlParams(ctl, &wp), 1);
    ASSERT_NE(record.text, nullptr);
    EXPECT_NE(record.text, text);  // a copy of its own
    EXPECT_STREQ(record.text, text);
    // And read back through the fill, cut before the half character.
    char buf[4];
    // Four bytes hold three and the zero. The third would be lead byte 8Eh, so the text ends after
    // the first character.
    WindowParams q = {1, sizeof buf, (uint32_t)(uintptr_t)buf, 0, 0, 0, 0};
    EXPECT_EQ(VuFillWindowParams(ctl, &q, record.text, (uint32_t)strlen(record.text), 0, 0), 1);
    EXPECT_EQ(std::string(buf), "\x95\x5C");
    EXPECT_EQ(q.textLength, 2u);

    wp = {0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(VuSetControlParams(ctl, &wp), 1);  // nothing asked
    EXPECT_STREQ(record.text, text);
    // The unknown flag must be found before the text is touched: a refused call leaves the old
    // text in place although flag 1 is set too.
    wp = {64 | 1, 0, (uint32_t)(uintptr_t) "no", 0, 0, 0, 0};
    EXPECT_EQ(VuSetControlParams(ctl, &wp), 0);
    EXPECT_STREQ(record.text, text);
    // Flag 1 with address 0 is a valid request that drops the old text, unlike flags 0 above,
    // which leave it alone.
    wp = {1, 0, 0, 0, 0, 0, 0};  // no text
    EXPECT_EQ(VuSetControlParams(ctl, &wp), 1);
    EXPECT_EQ(record.text, nullptr);
    EXPECT_EQ(VuReplaceControlText(ctl, "again"), 1);
    EXPECT_STREQ(record.text, "again");
    VuLookupHandle(ctl)->data = nullptr;  // no control data: nowhere to keep it
    EXPECT_EQ(VuReplaceControlText(ctl, "x"), 0);
    VuLookupHandle(ctl)->data = &record;
    EXPECT_EQ(VuReplaceControlText(0x80000FFFu, "x"), 0);
}

namespace {

// Window procedures get no pointer to the test, so what they see is kept in globals, copied by
// value so that it can be read after the create call has returned.
FrameCreateData g_seenCreate;
CreateParams g_frameParams, g_clientParams;

int32_t TestFrameProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CREATE) {
        // The create data is optional: p1 is 0 when a window is made without it, and then the last
        // copy stays.
        if (p1) g_seenCreate = *(FrameCreateData*)(uintptr_t)p1;
        g_frameParams = *(CreateParams*)(uintptr_t)p2;
    }
    return RecordingProc(w, msg, p1, p2);
}

// Keeps the client's create parameters apart from the frame's, since both windows are made in one
// call.
int32_t TestClientProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CREATE) g_clientParams = *(CreateParams*)(uintptr_t)p2;
    return RecordingProc(w, msg, p1, p2);
}

struct StdWindow : ::testing::Test {
    BareSpine s;
    void SetUp() override {
        // The frame class is the controls' own: a stand-in under its number.
        ASSERT_TRUE(VuRegisterClass(&s.anchor, VuClassId(1), TestFrameProc,
                                    VU_CLASS_FRAME | VU_CLASS_MOVENOTIFY, VU_FRAME_WINDOW_BYTES));
        ASSERT_TRUE(VuRegisterClass(&s.anchor, VuClassName("Client"), TestClientProc, 0, 4));
        // The globals outlast a test, so values from an earlier one could otherwise pass for this
        // one's.
        memset(&g_seenCreate, 0, sizeof g_seenCreate);
        memset(&g_frameParams, 0, sizeof g_frameParams);
        memset(&g_clientParams, 0, sizeof g_clientParams);
    }
    // Counts direct children by walking from the topmost down the sibling chain.
    static int Children(WindowRec* w) {
        int n = 0;
        for (WindowRec* c = w->topChild; c; c = c->nextSibling) n++;
        return n;
    }
};

}  // namespace

TEST_F(StdWindow, FrameAndClient) {
    uint32_t flags = FRM_TITLE | FRM_SIZING;
    VuHandle client = 0;
    // Just the address of this int is compared; nothing is read through it.
    int module = 0;
    VuHandle frame = VuCreateStdWindow(1, VU_STYLE_VISIBLE | 0x10, &flags, VuClassName("Client"),
                                       "Title", 0x1234, (ResourceModule*)&module, 77, &client);
    ASSERT_NE(frame, 0u);
    ASSERT_NE(client, 0u);
    EXPECT_TRUE(VuIsWindowOfClass(frame, 1));
    // The parent was given as the short handle 1 and comes back as the desktop's full handle.
    EXPECT_EQ(VuQueryWindow(frame, VU_QW_PARENT), V(g_vu.desktop->handle));
    EXPECT_EQ(VuQueryWindow(client, VU_QW_PARENT), frame);
    EXPECT_EQ(VuWindowFromId(frame, FID_CLIENT), client);
    // The frame is made hidden, with its create data...
    EXPECT_EQ(V(g_seenCreate.length), 12);
    EXPECT_EQ(V(g_seenCreate.flags), flags);
    EXPECT_EQ(V(g_seenCreate.module), (void*)&module);
    // The one id passed in serves twice: as the resource to load from the module and, below, as
    // the frame's window id.
    EXPECT_EQ(V(g_seenCreate.resourceId), 77);
    // The visible bit is taken out for creation and 10h is left.
    EXPECT_EQ(V(g_frameParams.style), 0x10u);
    EXPECT_STREQ((const char*)(uintptr_t)g_frameParams.text, "Title");
    EXPECT_EQ(V(g_frameParams.id), 77u);
    EXPECT_EQ(V(g_frameParams.insertBehind), VU_HWND_TOP);
    EXPECT_EQ(V(g_frameParams.owner), 0u);
    EXPECT_EQ(V(g_frameParams.cx) | V(g_frameParams.cy) | V(g_frameParams.x), 0);
    // ...the client inside it at the bottom, without text...
    EXPECT_EQ(V(g_clientParams.text), 0u);
    EXPECT_EQ(V(g_clientParams.style), 0x1234u);
    EXPECT_EQ(V(g_clientParams.insertBehind), VU_HWND_BOTTOM);
    EXPECT_EQ(V(g_clientParams.id), (uint32_t)FID_CLIENT);
    // ...and shown once the client is in it.
    EXPECT_TRUE(VuLookupHandle(frame)->style & VU_STYLE_VISIBLE);
    // Places in the log are kept as index + 1, so 0 means that the message was not found.
    size_t clientCreated = 0, frameShown = 0;
    for (size_t i = 0; i < TraceLog().size(); i++) {
        const Trace& t = TraceLog()[i];
        if (t.window == client && t.msg == VM_CREATE) clientCreated = i + 1;
        if (t.window == frame && t.msg == VM_SHOW && t.p1 == 1) frameShown = i + 1;
    }
    EXPECT_NE(clientCreated, 0u);
    // Shown in the other order, the frame would be visible for a moment without its client.
    EXPECT_GT(frameShown, clientCreated);
}

TEST_F(StdWindow, StandardFlagsHiddenFrameNoClient) {
    // A value that would be overwritten by any store, even of 0.
    VuHandle client = 0xABCD;
    VuHandle frame = VuCreateStdWindow(2, 0, nullptr, 0, nullptr, 0, nullptr, 5, &client);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(VuQueryWindow(frame, VU_QW_PARENT), V(g_vu.objectWindow->handle));
    EXPECT_EQ(V(g_seenCreate.flags), (uint32_t)FRM_STANDARD);
    EXPECT_EQ(client, 0xABCDu);  // no client made, none stored
    EXPECT_EQ(V(VuLookupHandle(frame)->topChild), nullptr);
    EXPECT_FALSE(VuLookupHandle(frame)->style & VU_STYLE_VISIBLE);
}

TEST_F(StdWindow, UnregisteredClientLeavesNoFrame) {
    int before = Children(g_vu.desktop);
    VuHandle client = 0xABCD;
    VuHandle frame = VuCreateStdWindow(1, VU_STYLE_VISIBLE, nullptr, VuClassName("Nobody"), "t", 0,
                                       nullptr, 1, &client);
    EXPECT_EQ(frame, 0u);
    EXPECT_EQ(client, 0xABCDu);
    EXPECT_EQ(Children(g_vu.desktop), before);
    // One create message only: the frame's. The client failed before a window procedure was
    // reached.
    ASSERT_EQ(Only(VM_CREATE).size(), 1u);
    // The call answered 0, so the log is the only source of the handle the frame had while it
    // existed.
    VuHandle made = Only(VM_CREATE)[0].window;
    EXPECT_EQ(VuLookupHandle(made), nullptr);
    EXPECT_EQ(Only(VM_DESTROY).size(), 1u);
    // The frame is gone before the step that shows it, so nothing appears on the screen.
    EXPECT_TRUE(Only(VM_SHOW).empty());
    // A bad parent makes nothing.
    TraceLog().clear();
    // With a bad parent the failure comes earlier than above: no frame is made and taken back, and
    // the log stays empty.
    EXPECT_EQ(VuCreateStdWindow(0x80000FFFu, 0, nullptr, 0, "t", 0, nullptr, 1, nullptr), 0u);
    EXPECT_EQ(VuCreateStdWindow(3, 0, nullptr, 0, "t", 0, nullptr, 1, nullptr), 0u);
    EXPECT_TRUE(TraceLog().empty());
}

TEST_F(StdWindow, WindowAndClassQueries) {
    VuHandle client = 0;
    VuHandle frame =
        VuCreateStdWindow(1, 0, nullptr, VuClassName("Client"), "t", 0, nullptr, 1, &client);
    ASSERT_NE(frame, 0u);
    VuHandle plain = s.Make(1, 0, 0, 1, 1);
    EXPECT_EQ(VuIsWindowOfClass(frame, 1), 1);
    EXPECT_EQ(VuIsWindowOfClass(frame, 0x70001), 1);  // the low 16 bits
    EXPECT_EQ(VuIsWindowOfClass(frame, 11), 0);
    EXPECT_EQ(VuIsWindowOfClass(plain, 1), 0);
    EXPECT_EQ(VuIsWindowOfClass(0x80000FFFu, 1), 0);
    EXPECT_EQ(VuQueryWindowClassStyle(frame), (uint32_t)(VU_CLASS_FRAME | VU_CLASS_MOVENOTIFY));
    EXPECT_EQ(VuQueryWindowClassStyle(plain), 0u);
    // An unknown window gives 0, the same as a class without style bits, so 0 does not prove that
    // the window exists.
    EXPECT_EQ(VuQueryWindowClassStyle(0x80000FFFu), 0u);
    // A class name longer than the 16 characters the class test looks at.
    VuRegisterClass(&s.anchor, VuClassName("AVeryLongClassNameIndeed"), RecordingProc, 0x40, 0);
    VuHandle longer = VuCreateWindow(1, VuClassName("AVeryLongClassNameIndeed"), 0, 0, 0, 0, 1, 1,
                                     0, VU_HWND_TOP, 0, 0, 0);
    EXPECT_EQ(VuQueryWindowClassStyle(longer), 0x40u);

    // Dialog frames and their module.
    FrameData* fd = (FrameData*)VuLookupHandle(frame)->data;
    // The frame data lies in the window's own extra bytes, which the class in SetUp reserves. This
    // is asserted because the lines below write through the pointer.
    ASSERT_EQ((uint8_t*)fd, VuWindowData(VuLookupHandle(frame)) + VU_FRAME_DATA_OFFSET);
    EXPECT_EQ(VuIsParentDialog(client), 0);
    // Nothing else changes between the two checks, so the answer hangs on this flag of the parent.
    fd->flags |= FRAME_DIALOG;
    EXPECT_EQ(VuIsParentDialog(client), 1);
    EXPECT_EQ(VuIsParentDialog(frame), 0);  // the desktop is no frame
    EXPECT_EQ(VuIsParentDialog(s.Make(plain, 0, 0, 1, 1)), 0);
    int module = 0;
    fd->dialogModule = &module;
    EXPECT_EQ(VuQueryDialogModule(frame), (ResourceModule*)&module);
    // The client is no frame; its own data must not be taken for frame data, even though its
    // parent is a dialog.
    EXPECT_EQ(VuQueryDialogModule(client), nullptr);
    EXPECT_EQ(VuQueryDialogModule(0x80000FFFu), nullptr);

    // Handles.
    for (VuHandle h : {1u, 2u, frame, client}) EXPECT_EQ(VuCheckWindowHandle(h), 1) << h;
    for (VuHandle h : {0u, 3u, 4u, 0x80000FFFu}) EXPECT_EQ(VuCheckWindowHandle(h), 0) << h;
    // Differs from the strict check in accepting 0, for places where no window is a valid choice.
    EXPECT_EQ(VuCheckWindowHandleOrNull(0), 1);
    EXPECT_EQ(VuCheckWindowHandleOrNull(frame), 1);
    EXPECT_EQ(VuCheckWindowHandleOrNull(4), 0);
    VuDestroyWindow(frame);
    // Children go with their frame, so a client handle kept by the program is dead from here on.
    EXPECT_EQ(VuCheckWindowHandle(client), 0);
}

TEST(ControlPointer, OfferedToTheOwnerElseTheWindow) {
    BareSpine s;
    VuHandle owner = s.Make(1, 0, 0, 10, 10);
    // Owner and id are both needed: the owner gets the message, and the id tells it which control
    // is asking.
    VuHandle ctl = s.Make(1, 0, 0, 10, 10, VU_STYLE_VISIBLE, 42, VU_HWND_TOP, owner);
    VuHandle alone = s.Make(1, 0, 0, 10, 10, VU_STYLE_VISIBLE, 43);
    // Drops the messages of creation, so that the comparison below can cover the whole log.
    TraceLog().clear();
    EXPECT_EQ(VuSetControlPointer(ctl, 2), 1);
    EXPECT_EQ(VuSetControlPointer(alone, 2), 1);
    EXPECT_EQ(VuSetControlPointer(0x80000FFFu, 2), 0);
    uint32_t offered = (uint32_t)(uintptr_t)VuQuerySysPointer(VU_HWND_DESKTOP, 2, 0);
    // The unknown handle adds no entry. The pointer travels in p2, which the default procedure
    // hands back, so an owner without a wish of its own accepts it.
    EXPECT_EQ(TraceLog(), (std::vector<Trace>{{owner, VM_QUERYCONTROLPOINTER, 42, offered},
                                              {alone, VM_QUERYCONTROLPOINTER, 43, offered}}));
}

// Every message of the table that the default procedure answers itself,
// with what it answers and where it passes the message on.
TEST(DefaultProcedure, AnswersOfTheMessageTable) {
    BareSpine s;
    VuHandle owner = s.Make(1, 0, 0, 50, 50);
    VuHandle parent = s.Make(1, 100, 100, 50, 50);
    // Parent and owner are different windows, so the log shows which of them a message was passed
    // to.
    VuHandle w = s.Make(parent, 0, 0, 10, 10, VU_STYLE_VISIBLE, 0, VU_HWND_TOP, owner);
    VuHandle top = s.Make(2, 0, 0, 10, 10);  // a child of the object window, no owner
    enum To { NONE, OWNER, PARENT };
    struct Row {
        uint32_t msg;
        int32_t answer;
        To to;
    };
    // Answers of a window with no handling of its own; the receiver of a
    // passed message answers as the default procedure does.
    const Row rows[] = {
        {VM_CREATE, 0, NONE},
        {VM_DESTROY, 0, NONE},
        {VM_ENABLE, 0, NONE},
        {VM_MOVE, 0, NONE},
        {VM_SHOW, 0, NONE},
        {VM_SIZE, 0, NONE},
        {VM_ADJUSTPOSITION, 0, NONE},
        {VM_VALIDBITS, 9, NONE},
        {VM_SETPARAMS, 0, NONE},
        {VM_HITTEST, 0, NONE},
        {VM_ACTIVATE, 0, NONE},
        {VM_SETFOCUS, 0, NONE},
        {VM_SELECTION, 0, NONE},
        {VM_COMMAND, 0, NONE},
        {VM_SYSCOMMAND, 0, NONE},
        {VM_HELP, 0, PARENT},
        {VM_SEMAPHORE1, 0, NONE},
        {VM_SEMAPHORE4, 0, NONE},
        {VM_QUIT, 0, NONE},
        {43, 0, NONE},
        {VM_SYSVALUECHANGE, 0, NONE},
        {VM_PRESPARAMCHANGED, 0, NONE},
        {VM_CONTROLNOTIFY, 0, NONE},
        {VM_VSCROLL, 0, NONE},
        {VM_HSCROLL, 0, NONE},
        {VM_MENUSHOWING, 0, NONE},
        {52, 1, NONE},
        {53, 0, NONE},
        {54, 0, NONE},
        {55, 0, NONE},
        {VM_QUERYCONTROLPOINTER, 0x77, NONE},
        {VM_QUERYDIALOGCODE, 0, NONE},
        {VM_INITDIALOG, 0, NONE},
        {VM_MNEMONICTEST, 0, NONE},
        {64, 0, NONE},
        {VM_LAYOUTFRAME, 0, NONE},
        {VM_REFORMATFRAME, 0, NONE},
        {VM_FOCUSNOTIFY, 0, OWNER},
        {VM_SETBORDER, 0, NONE},
        {69, 0, NONE},
        {VM_SETACCELERATORS, 0, NONE},
        {VM_QUERYACCELERATORS, 0, NONE},
        {VM_TRANSLATEKEY, 0, PARENT},
        {VM_QUERYBORDER, 0, NONE},
        {VM_OTHERMENU, 0, NONE},
        {79, 0, NONE},
        {80, 0, NONE},
        {82, 0, NONE},
        {VM_FRAMERECTCONVERT, 0, NONE},
        {VM_FRAMEPOSITIONING, 0, NONE},
        {VM_FRAMECONTROLCOUNT, 0, NONE},
        {90, 0, NONE},
        {VM_FRAMEQUERYHELPWINDOW, 0, NONE},
        {VM_FRAMESETHELPWINDOW, 0, NONE},
        {94, 0, NONE},
        {VM_MOUSEMOVE, 0, NONE},
        {VM_MOUSE1UP, 0, OWNER},
        {VM_MOUSE3DOUBLE, 0, OWNER},
        {VM_CHAR, 0, OWNER},
        {1040, 0, OWNER},
        {1056, 0, OWNER},
        {1060, 0, OWNER},
        {1061, 0, NONE},
        {1062, 0, OWNER},
        {1064, 0, OWNER},
        {1065, 0, NONE},
        {3074, 0, OWNER},
        {1043, 0, NONE},
        {1046, 0, NONE},
    };
    for (const Row& r : rows) {
        TraceLog().clear();
        uint32_t p1 = r.msg == VM_CREATE || r.msg == VM_ADJUSTPOSITION ? 0 : 0x00050003;
        // The distinct p2 marks answers that merely hand it back, as for the control pointer.
        EXPECT_EQ(VuDefWindowProc(w, r.msg, p1, 0x77), r.answer) << r.msg;
        std::vector<Trace> want;
        // Mouse points arrive in the owner's coordinates (w lies at 100, 100).
        uint32_t moved = r.msg >= VM_MOUSE1DOWN && r.msg <= VM_MOUSE3DOUBLE ? 0x00640064 : 0;
        if (r.to == OWNER) want = {{owner, r.msg, p1 + moved, 0x77}};
        // One entry is enough: the parent's own parent is the desktop, where the passing on ends.
        if (r.to == PARENT) want = {{parent, r.msg, p1, 0x77}};
        // Comparing the whole log also proves that rows marked NONE send nothing and that a passed
        // message is sent once.
        EXPECT_EQ(TraceLog(), want) << r.msg;
        // From a window with neither owner nor a parent below the roots,
        // nothing is passed on.
        TraceLog().clear();
        // These three answer something other than 0 by themselves, so the check for 0 does not fit
        // them.
        if (r.msg != VM_QUERYCONTROLPOINTER && r.msg != VM_VALIDBITS && r.msg != 52) {
            EXPECT_EQ(VuDefWindowProc(top, r.msg, p1, 0x77), 0) << r.msg;
        }
        EXPECT_TRUE(TraceLog().empty()) << r.msg;
    }
    // Help and key translation stop below the desktop too.
    TraceLog().clear();
    VuDefWindowProc(parent, VM_HELP, 1, 2);
    VuDefWindowProc(parent, VM_TRANSLATEKEY, 1, 2);
    EXPECT_TRUE(TraceLog().empty());
}

TEST(DefaultProcedure, CloseEndsTheLoopAndPaintValidates) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 10, 10);
    EXPECT_EQ(VuDefWindowProc(w, VM_CLOSE, 0, 0), 0);
    MessageRec m{};
    // The default answer to a close does not destroy the window: it posts a quit message, which
    // ends the program's loop when fetched.
    EXPECT_EQ(VuPeekMessage(&s.anchor, &m, 0, 0, 0, 1), 1);
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.msg, VM_QUIT);
    EXPECT_EQ(m.p1 | m.p2, 0u);
    VuInvalidateWindow(w);
    // Makes sure that there is something to validate; otherwise the check after the paint message
    // would pass without proof.
    ASSERT_NE(V(VuLookupHandle(w)->updateRegion), nullptr);
    EXPECT_EQ(VuDefWindowProc(w, VM_PAINT, 0, 0), 0);
    EXPECT_EQ(V(VuLookupHandle(w)->updateRegion), nullptr);
    EXPECT_EQ(VuDefWindowProc(w, VM_TIMER, 0xFFFF, 0), 0);  // owns no cursor
}
