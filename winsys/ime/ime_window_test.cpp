// The input-method window on the whole window system of a test PC: keys go
// into the PC's keyboard (BIOS words and shift states), the window system's
// loop takes them, the input hook hands them to the window, and what reaches
// the program's windows is recorded or read back from real entry fields.
#include <gtest/gtest.h>
#include <malloc.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ctl.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "glyphaid.h"
#include "ime.h"
#include "mle_internal.h"
#include "test_picture.h"
#include "test_png.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "ime_test_fixture.h"
#include "vu_test_system.h"

namespace {

struct Key {
    VuHandle window;
    uint32_t p1, p2;
    bool operator==(const Key& o) const { return window == o.window && p1 == o.p1 && p2 == o.p2; }
};
std::ostream& operator<<(std::ostream& os, const Key& k) {
    char s[64];
    snprintf(s, sizeof s, "{%08X p1 %08X p2 %08X}", k.window, k.p1, k.p2);
    return os << s;
}

// What the recording windows were sent.
std::vector<Key> g_keys;
std::vector<uint32_t> g_refuseAsked;
int32_t g_refuse;
uint32_t g_dialogCode;
std::vector<std::pair<uint32_t, uint32_t>> g_sysCommands;
// When set, the first character a recording window takes turns the input
// method off (as a program may).
VuHandle g_deactivateOnChar;

int32_t RecordProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CHAR) {
        // The shift keys' own messages say nothing about the input method.
        // Neither do the keyboard's own releases (the input method's have
        // no scan code).
        const uint32_t vk = p2 >> 16;
        const bool shiftKey = (p1 & VU_KC_VIRTUALKEY) && vk >= VU_VK_SHIFT && vk <= VU_VK_ALT;
        const bool keyboardRelease = (p1 & VU_KC_KEYUP) && (p1 >> 24);
        if (!shiftKey && !keyboardRelease) g_keys.push_back({w, p1, p2});
        if (g_deactivateOnChar && !(p1 & VU_KC_KEYUP)) {
            const VuHandle ime = g_deactivateOnChar;
            g_deactivateOnChar = 0;
            VuSendMessage(ime, VM_IMEACTIVATE, 0, 0);
        }
        return 1;
    }
    if (msg == VM_QUERYDIALOGCODE) return (int32_t)g_dialogCode;
    if (msg == VM_SYSCOMMAND) {
        g_sysCommands.push_back({p1, p2});
        return 0;
    }
    if (msg == VM_IMEQUERYREFUSE) {
        g_refuseAsked.push_back(p1);
        return g_refuse;
    }
    if (msg == VM_PAINT) {
        PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
        Rect r;
        VuQueryWindowRect(w, &r);
        GfxFillRect(ps, &r, CLR_WHITE);
        VuEndPaint(ps);
        return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// A press and its release as the input method types a character.
std::vector<Key> Typed(VuHandle w, uint32_t flags, uint16_t ch) {
    const uint32_t p1 = flags | VU_KC_SCANCODE | 1u << 16;
    return {{w, p1, ch}, {w, p1 | VU_KC_KEYUP, ch}};
}
std::vector<Key> Spaced(VuHandle w, uint16_t ch) {
    const uint32_t p1 = 7 | 1u << 16, p2 = ch | 16u << 16;
    return {{w, p1, p2}, {w, p1 | VU_KC_KEYUP, p2}};
}

enum : uint16_t {
    kEnter = 0x1C0D,
    kBackspace = 0x0E08,
    kEscape = 0x011B,
    kAltGrave = 0x2900,  // with Alt held: activation and deactivation
    kAltF1 = 0x6800,     // the kind key
    kAltF2 = 0x6900,     // romaji on and off
    kAltF3 = 0x6A00,     // width
    kLeft = 0x4BE0,
    kRight = 0x4DE0,
};

std::string Sjis(const char* utf8) {
    std::string out;
    std::string cmd = std::string("printf '%s' '") + utf8 + "' | iconv -f UTF-8 -t SHIFT_JIS";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

// The keys that type a Shift-JIS text, one press and release per character.
std::vector<Key> TypedText(VuHandle w, const std::string& sjis) {
    std::vector<Key> out;
    for (size_t i = 0; i < sjis.size();) {
        const uint8_t b = (uint8_t)sjis[i];
        const bool dbcs = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        uint16_t ch = dbcs ? (uint16_t)(b | (uint8_t)sjis[i + 1] << 8) : b;
        for (const Key& k : Typed(w, VU_KC_CHAR, ch)) out.push_back(k);
        i += dbcs ? 2 : 1;
    }
    return out;
}

struct ImeWindow : ::testing::Test, ImePc {
    VuHandle rec = 0, rec2 = 0;

    void SetUp() override {
        g_keys.clear();
        g_refuseAsked.clear();
        g_refuse = 0;
        g_dialogCode = 0;
        g_sysCommands.clear();
        g_deactivateOnChar = 0;
        s.Start([](std::string& ini) {
            ASSERT_NE(GaSetUp(false), 0);
            // The drive's dictionary profile names drive C: the dictionary
            // itself is a profile of one.
            VuSystemPc::SetKey(ini, "DictionaryProfile", "D:\\NIMBRO\\NIMBRO.DCT");
        });
        ASSERT_NE(s.anchor, nullptr);
        VuShowPointer(VU_HWND_DESKTOP, 0);
        ASSERT_NO_FATAL_FAILURE(FindIme());
        VuRegisterClass(s.anchor, VuClassName("ImeRecord"), RecordProc, 0, 0);
        rec = Make(0, 240, 320, 240);
        rec2 = Make(320, 240, 320, 240);
        ASSERT_EQ(VuSetFocus(VU_HWND_DESKTOP, rec), 1);
        Pump();
        g_keys.clear();
    }
    void TearDown() override {
        Shift(0);
        s.Stop();
    }
    VuHandle Make(int32_t x, int32_t y, int32_t cx, int32_t cy) {
        return VuCreateWindow(VU_HWND_DESKTOP, VuClassName("ImeRecord"), nullptr, VU_STYLE_VISIBLE,
                              x, y, cx, cy, 0, VU_HWND_TOP, 1, nullptr, nullptr);
    }

    void Activate() {
        Press(kAltGrave, 8);
        ASSERT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
        g_keys.clear();
    }
    // A sentence of several clauses converted and the second clause made
    // current; *line what the line field shows.
    void ConvertToTheSecondClause(std::string* line) {
        Type("watashihagakuseidesu");
        Press(ImeKeyWord(' '));
        Press(kRight);
        ASSERT_NE(g_ImeConversion.list, 0u) << "two clauses at least";
        *line = Text(data->lineField);
        ASSERT_FALSE(line->empty());
    }
    // The candidate list's selected item.
    std::string Selected() {
        const VuHandle list = g_ImeConversion.list;
        if (!list) return "(no list)";
        int32_t i = VuSendMessage(list, VM_LISTQUERYSELECTION, (uint32_t)-1, 0);
        char buf[128] = {};
        VuSendMessage(list, VM_LISTQUERYITEMTEXT, (uint32_t)(i & 0xFFFF) | sizeof buf << 16,
                      (uint32_t)(uintptr_t)buf);
        return buf;
    }
    // The pointer pressed and released at a screen point (y upward).
    void Click(int32_t x, int32_t y) {
        static std::vector<uint32_t> rgb(1280 * 1024);
        int w = 0, h = 0;
        ASSERT_TRUE(PcTestScreen(rgb.data(), &w, &h));
        PcTestMouse(x, h - 1 - y, w, h, 1);
        PcPoll();
        Pump();
        PcTestMouse(x, h - 1 - y, w, h, 0);
        PcPoll();
        Pump();
    }
    // Lets the 50 ms timer run once.
    void Tick() {
        PcTestAdvanceClock(60);
        Pump();
    }

    // The bar compared whole with a stored picture (IME_WRITE_PICTURES=dir
    // writes what it shows there instead, to be looked at and stored).
    ::testing::AssertionResult BarMatches(const std::string& name) {
        int w = 0, h = 0;
        std::vector<uint32_t> px = ImeShot(ime, &w, &h);
        if (const char* dir = getenv("IME_WRITE_PICTURES")) {
            TestWritePng(std::string(dir) + "/" + name, px, w, h);
            return ::testing::AssertionSuccess();
        }
        return TestMatchesPicture(px, w, h, std::string(NIMBRO_SOURCE_DIR) + "/winsys/ime/testdata",
                                  name);
    }
    // Painting the bar again leaves no region, presentation space or heap
    // block behind.
    ::testing::AssertionResult RepaintLeavesNothing() {
        VuInvalidateWindow(ime);
        Pump();
        const uint32_t gfx = GfxLiveBlocks();
        const size_t heap = mallinfo2().uordblks;
        VuInvalidateWindow(ime);
        Pump();
        if (GfxLiveBlocks() != gfx || mallinfo2().uordblks != heap)
            return ::testing::AssertionFailure()
                   << "graphics blocks " << gfx << " -> " << GfxLiveBlocks() << ", heap " << heap
                   << " -> " << mallinfo2().uordblks;
        return ::testing::AssertionSuccess();
    }
};

// Inactive, a plain key reaches the program untouched; Alt with the key
// left of 1 (scan code 29h) activates and is not seen; the bar then stands
// on the desktop at the bottom, 160 pixels narrower than the screen.
TEST_F(ImeWindow, ActivationKeyOpensTheBarAndIsSwallowed) {
    Press(ImeKeyWord('a'));
    ASSERT_GE(g_keys.size(), 1u);
    EXPECT_EQ(g_keys[0], (Key{rec, VU_KC_CHAR | VU_KC_SCANCODE | 1u << 16 | 0x1Eu << 24, 'a'}));
    g_keys.clear();
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 0);
    EXPECT_EQ(VuQueryWindow(ime, VU_QW_PARENT), +g_vu.objectWindow->handle);

    Press(kAltGrave, 8);
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
    EXPECT_TRUE(g_keys.empty()) << g_keys[0];
    EXPECT_EQ(g_refuseAsked, std::vector<uint32_t>{1});
    EXPECT_EQ(VuQueryWindow(ime, VU_QW_PARENT), +g_vu.desktop->handle);
    EXPECT_EQ(VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP), ime);
    EXPECT_TRUE(g_vu.imeWindow->state & VU_STATE_SHOWING);
    PositionRec pos{};
    VuQueryWindowPos(ime, &pos);
    EXPECT_EQ(pos.x, 4);
    EXPECT_EQ(pos.y, 5);
    EXPECT_EQ(pos.cx, 640 - 160);
    EXPECT_EQ(pos.cy, 16);
    // The focus stays where it was.
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), rec);
    // The mode can only be set while inactive.
    EXPECT_EQ(VuSendMessage(ime, VM_IMESETMODE, 3, 0), 0);

    // The deactivation key (Alt with the same key) closes the bar again.
    Press(kAltGrave, 8);
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 0);
    EXPECT_EQ(VuQueryWindow(ime, VU_QW_PARENT), +g_vu.objectWindow->handle);
    EXPECT_FALSE(g_vu.imeWindow->state & VU_STATE_SHOWING) << "under the object window: hidden";
    EXPECT_TRUE(g_keys.empty());
    EXPECT_EQ(VuSendMessage(ime, VM_IMESETMODE, 3, 0), 1);
    EXPECT_EQ(VuSendMessage(ime, VM_IMESETMODE, 0, 0), 1);
    // Inactive again, keys pass.
    Press(ImeKeyWord('b'));
    ASSERT_GE(g_keys.size(), 1u);
    EXPECT_EQ(g_keys[0].p2, (uint32_t)'b');
}

// A focus window that answers VM_IMEQUERYREFUSE keeps the input method off,
// and later on.
TEST_F(ImeWindow, TheFocusWindowCanRefuseActivationAndDeactivation) {
    g_refuse = 1;
    Press(kAltGrave, 8);
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 0);
    EXPECT_EQ(g_refuseAsked, std::vector<uint32_t>{1});
    EXPECT_TRUE(g_keys.empty()) << "the activation key is swallowed even when refused";
    EXPECT_EQ(VuQueryWindow(ime, VU_QW_PARENT), +g_vu.objectWindow->handle);

    g_refuse = 0;
    Activate();
    g_refuse = 1;
    g_refuseAsked.clear();
    Press(kAltGrave, 8);
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
    EXPECT_EQ(g_refuseAsked, std::vector<uint32_t>{0});
    EXPECT_TRUE(g_keys.empty());
}

// A focus window whose dialog code has bit 100h is told before the input
// method comes on; the mode set while inactive comes back when it goes off.
TEST_F(ImeWindow, ActivationTellsTheFocusWindowAndKeepsTheMode) {
    g_dialogCode = 0x100;
    EXPECT_EQ(VuSendMessage(ime, VM_IMESETMODE, 5, 0), 1);
    Press(kAltGrave, 8);
    ASSERT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
    EXPECT_EQ(g_sysCommands, (std::vector<std::pair<uint32_t, uint32_t>>{{0x8006, 3}}));
    EXPECT_EQ(+data->mode, IME_MODE_JAPANESE);
    Press(kAltGrave, 8);
    ASSERT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 0);
    EXPECT_EQ(+data->mode, 5);
    EXPECT_EQ(g_sysCommands.size(), 1u);

    // Activated by the program in a mode other than Japanese input, the bar
    // takes every key and does nothing with it.
    VuSendMessage(ime, VM_IMEACTIVATE, 1, 0);
    ASSERT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
    g_keys.clear();
    Type("ka");
    Press(kEnter);
    EXPECT_TRUE(g_keys.empty());
    EXPECT_EQ(Text(data->compositionField), "");
}

// Active and idle: space reaches the focus window at once as the full-width
// space, and as the half-width space key in half width; Enter with nothing
// composed is the newline key.
TEST_F(ImeWindow, SpaceAndEnterWithNothingComposed) {
    Activate();
    Press(ImeKeyWord(' '));
    EXPECT_EQ(g_keys, Typed(rec, VU_KC_CHAR, 0x4081));
    g_keys.clear();

    Press(kEnter);
    EXPECT_EQ(g_keys, (std::vector<Key>{{rec, VU_KC_VIRTUALKEY | 1u << 16, 8u << 16 | '\r'},
                                        {rec, 0x42u | 1u << 16, 8u << 16 | '\r'}}));
    g_keys.clear();

    // Alphanumeric (the kind key twice) comes in half width.
    Press(kAltF1, 8);
    Press(kAltF1, 8);
    Press(ImeKeyWord(' '));
    EXPECT_EQ(g_keys, Spaced(rec, 0x20));
}

// "ka" then Enter: one character pair for か, nothing left on the bar.
TEST_F(ImeWindow, TypedKanaGoesToTheFocusWindowOnEnter) {
    Activate();
    Type("ka");
    EXPECT_TRUE(g_keys.empty());
    EXPECT_EQ(Text(data->compositionField), Sjis("か"));
    Press(kEnter);
    EXPECT_EQ(g_keys, TypedText(rec, Sjis("か")));
    EXPECT_EQ(Text(data->compositionField), "");
    EXPECT_EQ(Text(data->lineField), "");

    // Several kana, edited with backspace and the cursor keys in the
    // composition, go as one character pair each.
    g_keys.clear();
    Type("nihongo");
    Press(kBackspace);  // ご
    Press(kLeft);
    Press(kLeft);  // between に and ほ
    Type("wa");
    EXPECT_EQ(Text(data->compositionField), Sjis("にわほん"));
    Press(kEnter);
    EXPECT_EQ(g_keys, TypedText(rec, Sjis("にわほん")));

    // Escape throws the composition away.
    g_keys.clear();
    Type("sushi");
    Press(kEscape);
    EXPECT_EQ(Text(data->compositionField), "");
    EXPECT_TRUE(g_keys.empty());
    Press(kEnter);
    EXPECT_EQ(g_keys.size(), 2u);  // the newline key: nothing was left to send
}

// A full-width symbol (81xxh) other than the space is an ordinary character
// for the program, not the space key.
TEST_F(ImeWindow, FullWidthSymbolsAreCharactersNotSpaces) {
    Activate();
    Type("a,");
    Press(kEnter);
    const std::string want = Sjis("あ，");
    ASSERT_EQ(want.size(), 4u);
    EXPECT_EQ(g_keys, TypedText(rec, want));
    // Ctrl+Shift+space with nothing composed types the full-width space
    // through the line: that one goes as the space key.
    g_keys.clear();
    Press(0x3920, 2 | 4);
    EXPECT_EQ(g_keys, Spaced(rec, 0x4081));
    // In half width (alphanumeric) it is the half-width space, also as the
    // space key.
    Press(kAltF1, 8);
    Press(kAltF1, 8);
    g_keys.clear();
    Press(0x3920, 2 | 4);
    EXPECT_EQ(g_keys, Spaced(rec, 0x20));
}

// A single half-width character is delivered with the shift keys held at
// the time; with Alt or Ctrl it is no longer a character.
TEST_F(ImeWindow, SingleCharactersKeepTheShiftKeys) {
    Activate();
    Press(kAltF1, 8);
    Press(kAltF1, 8);  // alphanumeric, half width
    struct Case {
        const char* name;
        uint16_t word;
        uint8_t shift;
        uint32_t flags;
        uint16_t ch;
    } cases[] = {
        {"plain", 0x1E61, 0, VU_KC_CHAR, 'a'},
        {"shift", 0x1E41, 2, VU_KC_CHAR | VU_KC_SHIFT, 'A'},
        {"ctrl", 0x1E01, 4, VU_KC_CTRL, 'a'},
        {"alt", 0x1E00, 8, VU_KC_ALT, 'a'},
        {"ctrl shift", 0x1E01, 6, VU_KC_CTRL | VU_KC_SHIFT, 'a'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_keys.clear();
        Press(c.word, c.shift);
        EXPECT_EQ(g_keys, Typed(rec, c.flags, c.ch));
    }
}

// The voiced marks change the kana before the cursor when it has that
// form; otherwise they are characters of their own.
TEST_F(ImeWindow, VoicedMarks) {
    Activate();
    Press(kAltF2, 8);  // romaji off: the kana keyboard
    struct Case {
        const char* keys;   // kana keys (JIS layout), then the mark keys
        const char* shows;  // the composition afterwards
    };
    // Each case typed and its composition dropped again.
    auto Shows = [&](const auto& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.keys);
            Type(c.keys);
            EXPECT_EQ(Text(data->compositionField), Sjis(c.shows));
            Press(kEscape);
        }
    };
    // Each row of the table: か-ぢ (t か, a ち), つ-ど (z つ, w て), the は
    // rows (f は, v ひ), then forms that take no mark: already voiced,
    // another row, a mark alone, a mark after the first character.
    const Case hiragana[] = {
        {"t@", "が"},    {"a@", "ぢ"},    {"t[", "か゜"}, {"z@", "づ"}, {"w@", "で"},
        {"z[", "つ゜"},  {"f@", "ば"},    {"f[", "ぱ"},   {"v[", "ぴ"}, {"t@@", "が゛"},
        {"f[[", "ぱ゜"}, {"f@[", "ば゜"}, {"3@", "あ゛"}, {"@", "゛"},  {"ff@", "はば"},
    };
    Shows(hiragana);
    // The ends of the ranges and their neighbours outside: と (s) and ほ
    // (-) take the marks; な (u) after ど and ま (j) after ぽ do not, though
    // their codes have the form the range's rule looks at.
    const Case hiraganaEnds[] = {
        {"s@", "ど"}, {"-@", "ぼ"}, {"-[", "ぽ"}, {"u@", "な゛"}, {"j@", "ま゛"}, {"j[", "ま゜"},
    };
    Shows(hiraganaEnds);
    // The small tsu (Shift+z) lies between the two rows' ranges: no mark.
    Press(ImeKeyWord('Z'), 2);
    Type("@");
    EXPECT_EQ(Text(data->compositionField), Sjis("っ゛"));
    Press(kEscape);
    // Katakana: ウ (4) with ゛ is ヴ, the カ (t), ツ (z) and ハ (f) rows.
    Press(kAltF1, 8);
    const Case katakana[] = {
        {"4@", "ヴ"},
        {"4[", "ウ゜"},
        {"t@", "ガ"},
        {"t[", "カ゜"},
        {"z@", "ヅ"},
        {"w@", "デ"},
        {"f[", "パ"},
        {"v@", "ビ"},
        {"f@@", "バ゛"},
        // The ranges' ends (チ a, ト s, ホ -) and the neighbours outside.
        {"a@", "ヂ"},
        {"s@", "ド"},
        {"-@", "ボ"},
        {"-[", "ポ"},
        {"u@", "ナ゛"},
        {"j@", "マ゛"},
    };
    Shows(katakana);
    Press(ImeKeyWord('Z'), 2);
    Type("@");
    EXPECT_EQ(Text(data->compositionField), Sjis("ッ゛"));
    Press(kEscape);
    // The mark goes where the cursor is: after the first of two kana.
    Type("ft");
    Press(kLeft);
    Type("[");
    EXPECT_EQ(Text(data->compositionField), Sjis("パカ"));
}

// The composition holds at most 40 bytes and never half a character.
TEST_F(ImeWindow, TheCompositionNeverSplitsACharacter) {
    Activate();
    for (int i = 0; i < 21; i++) Type("a");
    std::string twenty;
    for (int i = 0; i < 20; i++) twenty += Sjis("あ");
    EXPECT_EQ(Text(data->compositionField), twenty);
    Press(kEscape);

    // 19 kana and a half-width digit leave one byte: the next kana is
    // refused whole.
    for (int i = 0; i < 19; i++) Type("a");
    Press(kAltF1, 8);
    Press(kAltF1, 8);
    Type("1");
    Press(kAltF1, 8);  // back to hiragana
    Type("a");
    const std::string want = twenty.substr(0, 38) + "1";
    EXPECT_EQ(Text(data->compositionField), want);
    Press(kEnter);
    EXPECT_EQ(g_keys, TypedText(rec, want));
}

// The line holds at most 255 bytes: a composition it cannot take whole is
// refused with the alarm and stays as it was, and goes once it fits. The
// line is filled through conversions whose first clause is accepted (Right)
// and whose rest is put back as readings (Ctrl+space).
TEST_F(ImeWindow, TheLineTakesACompositionWholeOrNotAtAll) {
    Activate();
    Type("watashihagakuseidesu");
    Press(ImeKeyWord(' '));
    Press(kRight);
    for (int i = 0; i < 100 && g_ImeConversion.list; i++) {
        Press(0x3920, 4);  // Ctrl+space: the rest back as readings
        if (VuQueryWindowTextLength(data->lineField) > 230) break;
        Type("watashihagakuseidesu");
        Press(ImeKeyWord(' '));
        Press(kRight);
    }
    ASSERT_EQ(g_Ime.state, IME_COMPOSING);
    const std::string line = Text(data->lineField);
    ASSERT_GT(line.size(), 230u);
    ASSERT_LE(line.size(), 255u);
    EXPECT_TRUE(g_keys.empty());
    // As much more as the composition takes.
    Type("aaaaaaaaaaaaaaaaaaaa");
    const std::string composition = Text(data->compositionField);
    ASSERT_GT(line.size() + composition.size(), 255u);

    PcClearBeeps();
    Press(kEnter);
    PcBeep beeps[4];
    EXPECT_EQ(PcGetBeeps(beeps, 4), 1u);
    EXPECT_EQ(Text(data->lineField), line);
    EXPECT_EQ(Text(data->compositionField), composition);
    EXPECT_TRUE(g_keys.empty());

    // Shortened until it fits, it goes whole, and the line with it.
    while (line.size() + Text(data->compositionField).size() > 255) Press(kBackspace);
    const std::string rest = Text(data->compositionField);
    ASSERT_FALSE(rest.empty());
    // Far wider than the bar: the line is shown from an offset that keeps
    // the composition after it in view.
    EXPECT_TRUE(BarMatches("bar_long_line.png"));
    Press(kEnter);
    EXPECT_EQ(g_keys, TypedText(rec, line + rest));
    EXPECT_EQ(Text(data->lineField), "");
    EXPECT_EQ(Text(data->compositionField), "");
}

// Typed into real controls: an entry field and a multi-line edit get the
// text as if typed.
TEST_F(ImeWindow, TextReachesAnEntryFieldAndAMultiLineEdit) {
    VuHandle entry = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(6), "", VU_STYLE_VISIBLE, 10, 300,
                                    300, 24, 0, VU_HWND_TOP, 10, nullptr, nullptr);
    VuHandle mle = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(10), "", VU_STYLE_VISIBLE, 10, 100,
                                  300, 150, 0, VU_HWND_TOP, 11, nullptr, nullptr);
    ASSERT_NE(entry, 0u);
    ASSERT_NE(mle, 0u);
    VuSetFocus(VU_HWND_DESKTOP, entry);
    Pump();
    Activate();
    Type("tokyo");
    Press(kEnter);
    Press(ImeKeyWord(' '));
    Type("kyoto");
    Press(kEnter);
    EXPECT_EQ(Text(entry), Sjis("ときょ　きょと"));

    VuSetFocus(VU_HWND_DESKTOP, mle);
    Tick();
    Type("yama");
    Press(kEnter);
    Press(kEnter);  // nothing composed: the newline key
    Type("kawa");
    Press(kEnter);
    EXPECT_EQ(ImeMleText(mle), Sjis("やま") + "\n" + Sjis("かわ"));
}

// Keys read in one poll: the same key twice comes as one message with a
// repeat count of 2, and both presses count.
TEST_F(ImeWindow, EveryPressOfARepeatedKeyCounts) {
    Activate();
    for (char c : std::string("kkannnnna")) {
        PcRegs r{};
        r.ah = 0x05;
        r.cx = ImeKeyWord(c);
        PcInt86(0x16, &r);
    }
    Pump();
    EXPECT_EQ(Text(data->compositionField), Sjis("っかんんな"));
}

// A look at the queue without taking the message does not act on the key:
// it is handled once, when the loop takes it.
TEST_F(ImeWindow, ALookAtTheQueueHandlesNothing) {
    Activate();
    PcRegs r{};
    r.ah = 0x05;
    r.cx = ImeKeyWord('a');
    PcInt86(0x16, &r);
    MessageRec m{};
    for (int i = 0; i < 3; i++) EXPECT_EQ(VuPeekMessage(s.anchor, &m, 0, 0, 0, 0), 0);
    EXPECT_EQ(Text(data->compositionField), "");
    Pump();
    EXPECT_EQ(Text(data->compositionField), Sjis("あ"));
}

// The focus moved while composing: the bar stays, and the text goes to the
// window that has the focus when it is sent.
TEST_F(ImeWindow, FocusChangeWhileComposing) {
    Activate();
    Type("ka");
    VuSetFocus(VU_HWND_DESKTOP, rec2);
    Tick();
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
    EXPECT_EQ(Text(data->compositionField), Sjis("か"));
    Press(kEnter);
    EXPECT_EQ(g_keys, TypedText(rec2, Sjis("か")));
}

// A window brought on top of the bar is put under it again within one
// timer period.
TEST_F(ImeWindow, TheBarStaysOnTop) {
    Activate();
    VuHandle w = Make(100, 0, 200, 100);
    EXPECT_EQ(VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP), w);
    Tick();
    EXPECT_EQ(VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP), ime);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), rec);
}

// The bar's picture: the status indicator (kind, romaji, width) and the
// composition with its cursor cell, on the VGA screen.
TEST_F(ImeWindow, TheBarsPicture) {
    Activate();
    Pump();
    EXPECT_TRUE(BarMatches("bar_idle.png"));
    Type("nihongo");
    Press(kLeft);
    EXPECT_TRUE(BarMatches("bar_composing.png"));
    EXPECT_TRUE(RepaintLeavesNothing());
    Press(kAltF1, 8);  // katakana
    Press(kAltF2, 8);  // romaji off
    Press(kAltF3, 8);  // half width
    EXPECT_TRUE(BarMatches("bar_katakana_half.png"));
}

// The width key in hiragana beeps 880 Hz for 80 ms and changes nothing.
TEST_F(ImeWindow, WidthKeyInHiraganaBeeps) {
    Activate();
    PcClearBeeps();
    Press(kAltF3, 8);
    PcBeep beeps[4];
    ASSERT_EQ(PcGetBeeps(beeps, 4), 1u);
    EXPECT_EQ(beeps[0].frequency, 880u);
    EXPECT_GE(beeps[0].duration_ms, 80u);
    EXPECT_LT(beeps[0].duration_ms, 80u + 60);
    Press(ImeKeyWord(' '));
    EXPECT_EQ(g_keys, Typed(rec, VU_KC_CHAR, 0x4081)) << "still full width";
}

// Space while composing opens the candidate list; Enter sends the chosen
// text to the focus window at once and leaves nothing on the bar.
TEST_F(ImeWindow, ConversionThroughTheBar) {
    Activate();
    Type("nihongo");
    Press(ImeKeyWord(' '));
    ASSERT_NE(g_ImeConversion.list, 0u);
    EXPECT_EQ(g_Ime.state, IME_CONVERTING);
    const std::string first = Selected();
    EXPECT_EQ(Text(data->compositionField), first);
    EXPECT_TRUE(g_keys.empty());
    Press(kEnter);
    EXPECT_EQ(g_ImeConversion.list, 0u);
    EXPECT_EQ(g_keys, TypedText(rec, first));
    EXPECT_EQ(Text(data->compositionField), "");
    EXPECT_EQ(Text(data->lineField), "");

    // A character while converting accepts the conversion into the line
    // and starts a new composition after it; the line waits for it, and
    // goes once the composition is empty again (here by escape).
    g_keys.clear();
    Type("nihongo");
    Press(ImeKeyWord(' '));
    Type("ka");
    EXPECT_EQ(g_ImeConversion.list, 0u);
    EXPECT_EQ(Text(data->lineField), first);
    EXPECT_EQ(Text(data->compositionField), Sjis("か"));
    EXPECT_TRUE(g_keys.empty());
    Press(kEscape);
    EXPECT_EQ(g_keys, TypedText(rec, first));
    EXPECT_EQ(Text(data->lineField), "");

    // F3 while converting accepts and sends.
    g_keys.clear();
    Type("nihongo");
    Press(ImeKeyWord(' '));
    Press(0x3D00);  // F3
    EXPECT_EQ(g_ImeConversion.list, 0u);
    EXPECT_EQ(g_keys, TypedText(rec, first));
}

// While the list is open, mouse presses and the deactivation key sound the
// alarm and do nothing else.
TEST_F(ImeWindow, TheListRefusesTheMouseAndDeactivation) {
    Activate();
    Type("nihongo");
    Press(ImeKeyWord(' '));
    ASSERT_NE(g_ImeConversion.list, 0u);
    PcClearBeeps();
    Click(400, 300);  // over rec2
    PcBeep beeps[4];
    EXPECT_EQ(PcGetBeeps(beeps, 4), 1u);
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), rec);
    EXPECT_NE(g_ImeConversion.list, 0u);

    PcClearBeeps();
    Press(kAltGrave, 8);
    EXPECT_EQ(PcGetBeeps(beeps, 4), 1u);
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
    EXPECT_NE(g_ImeConversion.list, 0u);

    // Closed from outside (the program deactivates it): the list goes as by
    // escape.
    VuSendMessage(ime, VM_IMEACTIVATE, 0, 0);
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 0);
    EXPECT_EQ(g_ImeConversion.list, 0u);
    EXPECT_EQ(Text(data->compositionField), "");
    EXPECT_TRUE(g_keys.empty());
}

// The focus moved away while converting: within one timer period the
// conversion is cancelled, the readings back in the composition.
TEST_F(ImeWindow, FocusChangeWhileConvertingCancels) {
    Activate();
    Type("nihongo");
    Press(ImeKeyWord(' '));
    ASSERT_NE(g_ImeConversion.list, 0u);
    VuSetFocus(VU_HWND_DESKTOP, rec2);
    Tick();
    EXPECT_EQ(g_ImeConversion.list, 0u);
    EXPECT_EQ(g_Ime.state, IME_COMPOSING);
    EXPECT_EQ(Text(data->compositionField), Sjis("にほんご"));
    Press(kEnter);
    EXPECT_EQ(g_keys, TypedText(rec2, Sjis("にほんご")));
}

// A hidden-text entry field: the bar shows every byte of the line as "*"
// (the first clause accepted into the line, the second still converting).
TEST_F(ImeWindow, APasswordFieldShowsStars) {
    VuHandle entry = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(6), "",
                                    VU_STYLE_VISIBLE | (uint32_t)ENTRYS_UNREADABLE, 10, 300, 300,
                                    24, 0, VU_HWND_TOP, 10, nullptr, nullptr);
    ASSERT_NE(entry, 0u);
    VuSetFocus(VU_HWND_DESKTOP, entry);
    Pump();
    Activate();
    std::string line;
    ASSERT_NO_FATAL_FAILURE(ConvertToTheSecondClause(&line));
    EXPECT_TRUE(BarMatches("bar_password.png"));
    EXPECT_TRUE(RepaintLeavesNothing());
    Press(kEnter);
    EXPECT_EQ(Text(data->lineField), "");
    EXPECT_EQ(Text(entry).substr(0, line.size()), line);
}

// The bar while converting: the current clause inverted.
TEST_F(ImeWindow, TheBarWhileConverting) {
    Activate();
    Type("watashihagakuseidesu");
    Press(ImeKeyWord(' '));
    ASSERT_NE(g_ImeConversion.list, 0u);
    EXPECT_TRUE(BarMatches("bar_converting.png"));
    Press(kRight);
    EXPECT_TRUE(BarMatches("bar_second_clause.png"));
    EXPECT_TRUE(RepaintLeavesNothing());
}

// Each character of the line goes to the window that has the focus when it
// is typed: a full auto-tab field hands the focus on, and the rest of the
// line goes to the next field, as the user's own keys would.
TEST_F(ImeWindow, TheLineFollowsTheFocusCharacterByCharacter) {
    const uint32_t style = (uint32_t)VU_STYLE_VISIBLE | VU_STYLE_TABSTOP;
    VuHandle first = VuCreateWindow(rec, VuClassId(6), "", style | (uint32_t)ENTRYS_AUTOTAB, 10,
                                    150, 200, 24, 0, VU_HWND_TOP, 10, nullptr, nullptr);
    VuHandle second = VuCreateWindow(rec, VuClassId(6), "", style, 10, 100, 200, 24, 0, VU_HWND_TOP,
                                     11, nullptr, nullptr);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    VuSendMessage(first, VM_ENTRYSETTEXTLIMIT, 4, 0);
    VuSetFocus(VU_HWND_DESKTOP, first);
    Pump();
    Activate();
    Type("nihongo");
    Press(kEnter);
    EXPECT_EQ(Text(first), Sjis("にほ"));
    EXPECT_EQ(Text(second), Sjis("んご"));
    EXPECT_EQ(VuQueryFocus(VU_HWND_DESKTOP), second);
    EXPECT_EQ(Text(data->lineField), "");
}

// With no window to take it (the focus on the desktop itself), accepted
// text stays on the bar with the alarm, and goes by Enter once a window has
// the focus.
TEST_F(ImeWindow, NoFocusWindowKeepsTheLine) {
    Activate();
    Type("ka");
    VuSetFocus(VU_HWND_DESKTOP, 0);
    Pump();
    ASSERT_EQ(VuQueryFocus(VU_HWND_DESKTOP), +g_vu.desktop->handle);
    PcClearBeeps();
    Press(kEnter);
    PcBeep beeps[4];
    EXPECT_GE(PcGetBeeps(beeps, 4), 1u);
    EXPECT_EQ(Text(data->lineField), Sjis("か"));
    EXPECT_TRUE(g_keys.empty());

    VuSetFocus(VU_HWND_DESKTOP, rec2);
    Tick();
    Press(kEnter);
    EXPECT_EQ(g_keys, TypedText(rec2, Sjis("か")));
    EXPECT_EQ(Text(data->lineField), "");
}

// A program that turns the input method off while it takes the line gets
// no more of it: the character that did it, and nothing after.
TEST_F(ImeWindow, SendingStopsWhenDeactivatedMidLine) {
    Activate();
    Type("nihongo");
    g_deactivateOnChar = ime;
    Press(kEnter);
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 0);
    EXPECT_EQ(g_keys, TypedText(rec, Sjis("に")));
    EXPECT_EQ(Text(data->lineField), "");
    EXPECT_EQ(Text(data->compositionField), "");
}

// Deactivated by the program while converting, with a clause already
// accepted: the list closes as by escape, and the accepted text goes to the
// focus window then, not at some later activation.
TEST_F(ImeWindow, DeactivationSendsTheAcceptedClauses) {
    Activate();
    std::string line;
    ASSERT_NO_FATAL_FAILURE(ConvertToTheSecondClause(&line));
    EXPECT_TRUE(g_keys.empty());
    VuSendMessage(ime, VM_IMEACTIVATE, 0, 0);
    EXPECT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 0);
    EXPECT_EQ(g_ImeConversion.list, 0u);
    EXPECT_EQ(g_keys, TypedText(rec, line));
    EXPECT_EQ(Text(data->lineField), "");
    EXPECT_EQ(Text(data->compositionField), "");
}

// Keys other than characters with nothing on the bar reach the program as
// the keyboard gave them (a press and a release of the virtual key); while
// composing, tab, insert and the function keys are dropped and page up and
// down do nothing.
TEST_F(ImeWindow, KeysPassWhenIdleAndAreDroppedWhileComposing) {
    struct Case {
        const char* name;
        uint16_t word;
        uint8_t shift;
        uint16_t vk;
        bool droppedWhileComposing;
    } cases[] = {
        {"backspace", kBackspace, 0, VU_VK_BACKSPACE, false},
        {"escape", kEscape, 0, VU_VK_ESC, false},
        {"tab", 0x0F09, 0, VU_VK_TAB, true},
        {"back-tab", 0x0F00, 2, VU_VK_BACKTAB, true},
        {"insert", 0x52E0, 0, VU_VK_INSERT, true},
        {"F1", 0x3B00, 0, VU_VK_F1, true},
        {"F2", 0x3C00, 0, VU_VK_F1 + 1, true},
        {"F4", 0x3E00, 0, VU_VK_F1 + 3, true},
        {"F5", 0x3F00, 0, VU_VK_F1 + 4, true},
        {"F6", 0x4000, 0, VU_VK_F1 + 5, true},
        {"F7", 0x4100, 0, VU_VK_F1 + 6, true},
        {"F8", 0x4200, 0, VU_VK_F1 + 7, true},
        {"F9", 0x4300, 0, VU_VK_F1 + 8, true},
        {"F10", 0x4400, 0, VU_VK_F1 + 9, true},
        {"F11", 0x8500, 0, VU_VK_F11, true},
        {"F12", 0x8600, 0, VU_VK_F12, true},
        {"page up", 0x49E0, 0, VU_VK_PAGEUP, true},
        {"page down", 0x51E0, 0, VU_VK_PAGEDOWN, true},
        {"up", 0x48E0, 0, VU_VK_UP, false},
        {"down", 0x50E0, 0, VU_VK_DOWN, false},
        {"home", 0x47E0, 0, VU_VK_HOME, false},
        {"end", 0x4FE0, 0, VU_VK_END, false},
        {"delete", 0x53E0, 0, VU_VK_DELETE, false},
        {"left", kLeft, 0, VU_VK_LEFT, false},
        {"right", kRight, 0, VU_VK_RIGHT, false},
    };
    Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_keys.clear();
        Press(c.word, c.shift);
        ASSERT_EQ(g_keys.size(), 2u);
        EXPECT_EQ(g_keys[0].window, rec);
        EXPECT_EQ(g_keys[0].p2 >> 16, c.vk);
        EXPECT_EQ(g_keys[0].p1 & ((uint32_t)VU_KC_VIRTUALKEY | VU_KC_KEYUP),
                  (uint32_t)VU_KC_VIRTUALKEY);
        EXPECT_EQ(g_keys[1].p2, g_keys[0].p2);
        EXPECT_TRUE(g_keys[1].p1 & VU_KC_KEYUP);
    }
    for (const Case& c : cases) {
        if (!c.droppedWhileComposing) continue;
        SCOPED_TRACE(c.name);
        Type("kana");
        g_keys.clear();
        Press(c.word, c.shift);
        EXPECT_TRUE(g_keys.empty()) << g_keys[0];
        EXPECT_EQ(Text(data->compositionField), Sjis("かな"));
        Press(kEscape);
    }
}

// Backspace right after a letter the romaji converter holds ("k") only
// ends that letter; the next backspace reaches the program.
TEST_F(ImeWindow, BackspaceAfterAHeldRomajiLetter) {
    Activate();
    Type("k");
    EXPECT_EQ(Text(data->compositionField), "");
    Press(kBackspace);
    EXPECT_TRUE(g_keys.empty()) << g_keys[0];
    EXPECT_EQ(Text(data->compositionField), "");
    Type("a");
    EXPECT_EQ(Text(data->compositionField), Sjis("あ")) << "the k is gone";
    Press(kEscape);
    g_keys.clear();
    Press(kBackspace);
    ASSERT_EQ(g_keys.size(), 2u);
    EXPECT_EQ(g_keys[0].p2 >> 16, (uint32_t)VU_VK_BACKSPACE);
}

// Ctrl+space does nothing when idle and sends the readings unconverted
// while composing; F3 sends the newline key when idle and the composition
// while composing.
TEST_F(ImeWindow, CtrlSpaceAndF3) {
    Activate();
    Press(0x3920, 4);
    EXPECT_TRUE(g_keys.empty()) << g_keys[0];
    Type("nihongo");
    Press(0x3920, 4);
    EXPECT_EQ(g_keys, TypedText(rec, Sjis("にほんご")));
    EXPECT_EQ(Text(data->compositionField), "");
    EXPECT_EQ(g_ImeConversion.list, 0u);

    g_keys.clear();
    Press(0x3D00);  // F3, nothing on the bar
    EXPECT_EQ(g_keys, (std::vector<Key>{{rec, VU_KC_VIRTUALKEY | 1u << 16, 8u << 16 | '\r'},
                                        {rec, 0x42u | 1u << 16, 8u << 16 | '\r'}}));
    g_keys.clear();
    Type("ka");
    Press(0x3D00);
    EXPECT_EQ(g_keys, TypedText(rec, Sjis("か")));
    EXPECT_EQ(Text(data->compositionField), "");
    EXPECT_EQ(Text(data->lineField), "");
}

// The kind key cycles hiragana, katakana, alphanumeric; katakana and
// alphanumeric each come back in the width last chosen for them, hiragana
// always in full width. The space typed with nothing composed shows it.
TEST_F(ImeWindow, TheKindCycleRemembersEachWidth) {
    Activate();
    const std::vector<Key> full = Typed(rec, VU_KC_CHAR, 0x4081), half = Spaced(rec, 0x20);
    struct Step {
        const char* name;
        uint16_t word;  // with Alt
        const std::vector<Key>* space;
    } steps[] = {
        {"katakana", kAltF1, &full},           {"katakana half", kAltF3, &half},
        {"alphanumeric", kAltF1, &half},       {"alphanumeric full", kAltF3, &full},
        {"hiragana", kAltF1, &full},           {"katakana again", kAltF1, &half},
        {"alphanumeric again", kAltF1, &full}, {"hiragana again", kAltF1, &full},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Press(step.word, 8);
        g_keys.clear();
        Press(ImeKeyWord(' '));
        EXPECT_EQ(g_keys, *step.space);
    }
}

}  // namespace
