// The keyboard poll on a test PC: BIOS key words put into the keyboard
// buffer (int 16h 05h) and shift states into the BIOS data area, the
// character messages the loop then takes for the focus window.
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <stdio.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "vu_codepage.h"
#include "vu_keyboard_cp860_oracle.h"
#include "vu_profile.h"
#include "vu_test_spine.h"

void PrintTo(const Trace& t, std::ostream* os) {
    char s[80];
    snprintf(s, sizeof s, "{%08X msg %u p1 %08X p2 %08X}", t.window, t.msg, t.p1, t.p2);
    *os << s;
}

namespace {

const char kJapaneseLeadBytes[] = "\x81\x9F\xE0\xFC";

// A test PC (its own profile text, or none), the spine on it, a focus
// window of the recording class and the user profile from a text.
struct KeyPc {
    std::unique_ptr<PcTestMachine> pc;
    std::unique_ptr<BareSpine> s;
    std::string pcProfile;
    VuHandle focus = 0;

    explicit KeyPc(const std::string& userProfile =
                       "[VU_ControlPanel]\r\nKeyboardDelay=400\r\nKeyboardRate=30\r\n",
                   const char* pcProfileText = nullptr) {
        PcTestConfig cfg{};
        if (pcProfileText) {
            char name[] = "/tmp/keypcXXXXXX";
            int fd = mkstemp(name);
            if (fd >= 0) {
                ssize_t n = write(fd, pcProfileText, strlen(pcProfileText));
                (void)n;
                close(fd);
                pcProfile = name;
                cfg.profile = pcProfile.c_str();
            }
        }
        pc = std::make_unique<PcTestMachine>(&cfg);
        s = std::make_unique<BareSpine>();
        g_vuUserProfile =
            VuProfileFromText("C:\\MICROVU.INI", userProfile.data(), (uint32_t)userProfile.size());
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        focus = s->Make(1, 0, 0, 100, 100);
        g_vu.focusWindow = VuLookupHandle(focus);
    }
    ~KeyPc() {
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        if (g_vuUserProfile) VuCloseProfile(g_vuUserProfile);
        s.reset();
        pc.reset();
        if (!pcProfile.empty()) unlink(pcProfile.c_str());
    }

    void Push(uint16_t word) {
        PcRegs r{};
        r.ah = 0x05;
        r.cx = word;
        PcInt86(0x16, &r);
        EXPECT_EQ(r.al, 0) << "BIOS buffer full";
    }
    void Shift(uint8_t bits) { PcPoke8(0x417, bits); }  // 1, 2 shift, 4 ctrl, 8 alt
    bool BiosHasKey() {
        PcRegs r{};
        r.ah = 0x11;
        r.eflags = PC_FLAG_ZF;
        PcInt86(0x16, &r);
        return !(r.eflags & PC_FLAG_ZF);
    }
    // Every message the loop hands out now.
    std::vector<Trace> Take() {
        std::vector<Trace> got;
        MessageRec m;
        for (int i = 0; i < 100 && VuPeekMessage(&s->anchor, &m, 0, 0, 0, 1); i++)
            got.push_back({m.window, m.msg, m.p1, m.p2});
        return got;
    }
    // A key message for the focus window.
    Trace K(uint32_t flags, uint32_t scan, uint32_t vk, uint32_t ch, uint32_t repeat = 1) const {
        return {focus, VM_CHAR, flags | repeat << 16 | scan << 24, vk << 16 | ch};
    }
};

void Advance(uint32_t ms) { FakeTimeOfDay() += ms; }

// ---- the tables ----

// The virtual-key table as it is documented: rows in order, first match
// wins; FFFFh stands for the keys the BIOS never reports.
uint32_t ModelVirtualKey(uint16_t word) {
    struct Row {
        uint32_t vk;
        uint16_t word;
    };
    static std::vector<Row> rows;
    if (rows.empty()) {
        auto add = [](uint32_t vk, std::initializer_list<uint16_t> words) {
            for (uint16_t w : words) rows.push_back({vk, w});
        };
        add(4, {0x0000});
        add(5, {0x0E08, 0x0E00, 0x0E7F});
        add(6, {0x0F09, 0xA500, 0x9400});
        add(7, {0x0F00});
        add(8, {0x1C0D, 0x1C00, 0x1C0A});
        for (uint32_t vk : {9, 10, 11, 12, 13}) add(vk, {0xFFFF});
        add(14, {0xB300, 0xB500, 0xB400});
        add(15, {0x011B, 0x0100});
        add(16, {0x3920, 0x0020});
        add(17, {0x4900, 0x49E0, 0x9900, 0x84E0});
        add(18, {0x5100, 0x51E0, 0xA100, 0x76E0});
        add(19, {0x4F00, 0x4FE0, 0x9F00, 0x75E0});
        add(20, {0x4700, 0x47E0, 0x9700, 0x77E0});
        add(21, {0x4B00, 0x4BE0, 0x9B00, 0x73E0});
        add(22, {0x4800, 0x48E0, 0x9800, 0x8DE0});
        add(23, {0x4D00, 0x4DE0, 0x9D00, 0x74E0});
        add(24, {0x5000, 0x50E0, 0xA000, 0x91E0});
        add(25, {0x7200});
        add(26, {0x5200, 0x52E0, 0xA200, 0x92E0});
        add(27, {0x5300, 0x53E0, 0xA300, 0x93E0});
        for (uint32_t vk : {28, 29}) add(vk, {0xFFFF});
        add(30, {0xE00D, 0xA600, 0xE00A});
        add(31, {0xFFFF});
        for (uint16_t n = 1; n <= 10; n++)
            add(31 + n, {(uint16_t)((0x3A + n) << 8), (uint16_t)((0x53 + n) << 8),
                         (uint16_t)((0x67 + n) << 8), (uint16_t)((0x5D + n) << 8)});
        add(41, {0xFFFF});
        add(42, {0x8500, 0x8700, 0x8B00, 0x8900});
        add(43, {0x8600, 0x8800, 0x8C00, 0x8A00});
        for (uint32_t vk : {56, 57, 58, 59, 256, 511}) add(vk, {0xFFFF});
    }
    EXPECT_EQ(rows.size(), 125u);
    for (const Row& r : rows)
        if (r.word == word && word != 0xFFFF) return r.vk;
    return 0;
}

TEST(KeyTables, VirtualKeysOfEveryKeyWord) {
    int wrong = 0;
    for (uint32_t w = 0; w <= 0xFFFF; w++) {
        uint32_t want = ModelVirtualKey((uint16_t)w), got = VuVirtualKeyOf((uint16_t)w);
        if (want != got && wrong++ < 10) ADD_FAILURE() << std::hex << w << ": " << got;
    }
    EXPECT_EQ(wrong, 0);
    // Alt with a grey key gives its scan code and character 0: Alt+PgDn is
    // A100h like Alt+PgUp 9900h; A1E0h is no key word.
    EXPECT_EQ(VuVirtualKeyOf(0xA100), (uint32_t)VU_VK_PAGEDOWN);
    EXPECT_EQ(VuVirtualKeyOf(0xA1E0), 0u);
    EXPECT_EQ(VuVirtualKeyOf(0xFFFF), 0u);
}

TEST(KeyTables, UnshiftedCharacters) {
    std::string want(256, '\0');
    auto row = [&](uint8_t first, const char* chars) {
        for (int i = 0; chars[i]; i++) want[first + i] = chars[i];
    };
    row(0x02, "1234567890");
    row(0x0C, "-^");
    row(0x2B, "\\");
    row(0x10, "qwertyuiop");
    row(0x29, "@");
    row(0x1A, "[");
    row(0x1E, "asdfghjkl;:");
    row(0x1B, "]");
    row(0x2C, "zxcvbnm,./");
    want[0x0E] = 0x08;
    want[0x0F] = want[0xA5] = want[0x94] = 0x09;
    want[0x1C] = 0x0D;
    want[0x01] = 0x1B;
    want[0x96] = '*';
    want[0x95] = '/';
    want[0x93] = '.';
    want[0x8E] = '-';
    want[0x90] = '+';
    for (int sc = 0; sc < 256; sc++)
        EXPECT_EQ(VuUnshiftedChar((uint8_t)sc), (uint8_t)want[sc]) << sc;
}

// The oracle comes from the codecs (tools/cp860to850.py): the micro sign E6h
// and the degree sign F8h are themselves, not FFh.
TEST(KeyTables, CodePage860To850AgreesWithTheCodecs) {
    for (int b = 0; b < 256; b++) EXPECT_EQ(VuCp860To850((uint8_t)b), kCp860To850Oracle[b]) << b;
    EXPECT_EQ(VuCp860To850(0xE6), 0xE6);
    EXPECT_EQ(VuCp860To850(0xF8), 0xF8);
}

// ---- the poll ----

struct KeyCase {
    const char* name;
    uint8_t shift;                                    // BIOS shift bits
    std::vector<uint16_t> words;                      // key words in the BIOS buffer
    std::vector<std::pair<uint32_t, uint32_t>> want;  // (p1, p2) of the VM_CHAR messages
};

uint32_t P1(uint32_t flags, uint32_t scan, uint32_t repeat = 1) {
    return flags | repeat << 16 | scan << 24;
}
uint32_t P2(uint32_t vk, uint32_t ch) { return vk << 16 | ch; }

TEST(KeyboardPoll, KeyWordsBecomeCharacterMessages) {
    const std::pair<uint32_t, uint32_t> shiftDown = {P1(0x0E, 0x2A), P2(9, 0)};
    const std::pair<uint32_t, uint32_t> ctrlDown = {P1(0x16, 0x1D), P2(10, 0)};
    const std::pair<uint32_t, uint32_t> altDown = {P1(0x26, 0x38), P2(11, 0)};
    const std::vector<KeyCase> cases = {
        {"letter", 0, {0x1E61}, {{P1(0x05, 0x1E), P2(0, 'a')}}},
        {"shift letter", 2, {0x1E41}, {{P1(0x0D, 0x1E), P2(0, 'A')}, shiftDown}},
        {"right shift letter", 1, {0x1E41}, {{P1(0x0D, 0x1E), P2(0, 'A')}, shiftDown}},
        // Ctrl+A: the unshifted character, no character flag.
        {"ctrl letter", 4, {0x1E01}, {{P1(0x14, 0x1E), P2(0, 'a')}, ctrlDown}},
        {"alt letter", 8, {0x2D00}, {{P1(0x24, 0x2D), P2(0, 'x')}, altDown}},
        // Escape has a character but no character flag.
        {"escape", 0, {0x011B}, {{P1(0x06, 0x01), P2(15, 0x1B)}}},
        {"grey up", 0, {0x48E0}, {{P1(0x06, 0x48), P2(22, 0xE0)}}},
        {"keypad up", 0, {0x4800}, {{P1(0x06, 0x48), P2(22, 0)}}},
        {"alt grey page down", 8, {0xA100}, {{P1(0x26, 0xA1), P2(18, 0)}, altDown}},
        {"enter", 0, {0x1C0D}, {{P1(0x07, 0x1C), P2(8, 0x0D)}}},
        {"keypad enter", 0, {0xE00D}, {{P1(0x07, 0xE0), P2(30, 0x0D)}}},
        {"space", 0, {0x3920}, {{P1(0x07, 0x39), P2(16, ' ')}}},
        {"backspace", 0, {0x0E08}, {{P1(0x07, 0x0E), P2(5, 0x08)}}},
        {"ctrl backspace", 4, {0x0E7F}, {{P1(0x16, 0x0E), P2(5, 0x08)}, ctrlDown}},
        // The tab key always gives character 9, also as back tab.
        {"shift tab", 2, {0x0F00}, {{P1(0x0E, 0x0F), P2(7, 0x09)}, shiftDown}},
        {"F1", 0, {0x3B00}, {{P1(0x06, 0x3B), P2(32, 0)}}},
        {"ctrl F10", 4, {0x6700}, {{P1(0x16, 0x67), P2(41, 0)}, ctrlDown}},
        {"alt F4", 8, {0x6B00}, {{P1(0x26, 0x6B), P2(35, 0)}, altDown}},
        {"F12", 0, {0x8600}, {{P1(0x06, 0x86), P2(43, 0)}}},
        // A character with alt down drops the alt flag; ctrl still gives
        // the unshifted character.
        {"ctrl alt grey delete", 12, {0x93E0}, {{P1(0x16, 0x93), P2(27, '.')}, ctrlDown, altDown}},
        // The same key read again in one poll counts as a repeat; another
        // key releases it first.
        {"repeats in one poll",
         0,
         {0x1E61, 0x1E61, 0x1E61, 0x3062},
         {{P1(0x05, 0x1E, 3), P2(0, 'a')},
          {P1(0x144, 0x1E), P2(0, 0x1E61)},
          {P1(0x05, 0x30), P2(0, 'b')}}},
        // Repeats of keys whose message differs from the BIOS's word: the
        // unshifted character of ctrl and alt, the tab character of back
        // tab, no character for a grey key with ctrl.
        {"ctrl letter repeats", 4, {0x1E01, 0x1E01}, {{P1(0x14, 0x1E, 2), P2(0, 'a')}, ctrlDown}},
        {"alt letter repeats", 8, {0x2D00, 0x2D00}, {{P1(0x24, 0x2D, 2), P2(0, 'x')}, altDown}},
        {"shift tab repeats", 2, {0x0F00, 0x0F00}, {{P1(0x0E, 0x0F, 2), P2(7, 0x09)}, shiftDown}},
        {"ctrl grey right repeats",
         4,
         {0x74E0, 0x74E0, 0x74E0},
         {{P1(0x16, 0x74, 3), P2(23, 0)}, ctrlDown}},
        // Two keys of one double-byte character; E0h without a scan code is
        // a lead byte, with one a grey key.
        {"double-byte", 0, {0x0082, 0x00A0}, {{P1(0x01, 0), P2(0, 0xA082)}}},
        {"double-byte E0h", 0, {0x00E0, 0x0040}, {{P1(0x01, 0), P2(0, 0x40E0)}}},
        {"break", 0, {0x0000}, {{P1(0x02, 0), P2(4, 0)}}},
    };
    KeyPc k;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_vu.keyboard = VuKeyboardState{};
        VuSetDbcsTables(kJapaneseLeadBytes, nullptr, nullptr);
        k.Shift(c.shift);
        for (uint16_t w : c.words) k.Push(w);
        std::vector<Trace> want;
        for (auto& p : c.want) want.push_back({k.focus, VM_CHAR, p.first, p.second});
        EXPECT_EQ(k.Take(), want);
        EXPECT_FALSE(k.BiosHasKey());
        k.Shift(0);
        k.Take();
    }
}

TEST(KeyboardPoll, NoFocusWindowNoKeysTaken) {
    KeyPc k;
    g_vu.focusWindow = nullptr;
    k.Push(0x1E61);
    EXPECT_EQ(k.Take(), std::vector<Trace>{});
    EXPECT_TRUE(k.BiosHasKey());
    g_vu.focusWindow = VuLookupHandle(k.focus);
    EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x05, 0x1E, 0, 'a')});
}

// Delay 400 and rate 30 from the profile: 401 and 31 ms.
TEST(KeyboardPoll, HeldKeyReleasedAfterTheTypematicTime) {
    KeyPc k;
    const Trace press = k.K(0x05, 0x1E, 0, 'a');
    const Trace release = k.K(0x144, 0x1E, 0, 0x1E61);
    k.Push(0x1E61);
    EXPECT_EQ(k.Take(), std::vector<Trace>{press});
    Advance(401);
    EXPECT_EQ(k.Take(), std::vector<Trace>{});
    Advance(1);
    EXPECT_EQ(k.Take(), std::vector<Trace>{release});

    // Held: the BIOS repeats within the delay, then at the rate.
    k.Push(0x1E61);
    EXPECT_EQ(k.Take(), std::vector<Trace>{press});
    Advance(300);
    k.Push(0x1E61);
    EXPECT_EQ(k.Take(), std::vector<Trace>{press});
    Advance(31);
    k.Push(0x1E61);
    EXPECT_EQ(k.Take(), std::vector<Trace>{press});
    Advance(31);
    EXPECT_EQ(k.Take(), std::vector<Trace>{});
    Advance(1);  // KeyboardRate + 2 ms after the last repeat: more than 31
    EXPECT_EQ(k.Take(), std::vector<Trace>{release});
    Advance(1000);
    EXPECT_EQ(k.Take(), std::vector<Trace>{});
}

TEST(KeyboardPoll, AnotherKeyReleasesTheFirst) {
    KeyPc k;
    k.Push(0x1E61);
    EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x05, 0x1E, 0, 'a')});
    Advance(20);
    k.Push(0x3062);
    std::vector<Trace> want = {k.K(0x144, 0x1E, 0, 0x1E61), k.K(0x05, 0x30, 0, 'b')};
    EXPECT_EQ(k.Take(), want);
    // The same character with shift is another key too.
    k.Shift(2);
    k.Push(0x3042);
    want = {k.K(0x144, 0x30, 0, 0x3062), k.K(0x0D, 0x30, 0, 'B'), k.K(0x0E, 0x2A, 9, 0)};
    EXPECT_EQ(k.Take(), want);
}

TEST(KeyboardPoll, ModifiersPressAndRelease) {
    KeyPc k;
    const Trace shiftDown = k.K(0x0E, 0x2A, 9, 0);
    // Alone: the release says the key was pressed alone.
    k.Shift(2);
    EXPECT_EQ(k.Take(), std::vector<Trace>{shiftDown});
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_SHIFT), 0xFFFF8000u);
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_CTRL), 0u);
    k.Shift(0);
    EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x146, 0x2A, 9, 0)});
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_SHIFT), 0u);

    // Shift, then A, then the release: A clears it.
    k.Shift(2);
    EXPECT_EQ(k.Take(), std::vector<Trace>{shiftDown});
    k.Push(0x1E41);
    EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x0D, 0x1E, 0, 'A')});
    k.Shift(0);
    EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x46, 0x2A, 9, 0)});
    Advance(500);
    k.Take();

    // Shift and A seen by one poll: A was typed with shift down, so shift
    // was not pressed alone either.
    k.Shift(2);
    k.Push(0x1E41);
    std::vector<Trace> want = {k.K(0x0D, 0x1E, 0, 'A'), shiftDown};
    EXPECT_EQ(k.Take(), want);
    k.Shift(0);
    EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x46, 0x2A, 9, 0)});
    Advance(500);
    k.Take();

    // Ctrl and alt at once: shift, ctrl, alt order; alt was pressed last.
    k.Shift(0x0C);
    want = {k.K(0x16, 0x1D, 10, 0), k.K(0x26, 0x38, 11, 0)};
    EXPECT_EQ(k.Take(), want);
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_CTRL), 0xFFFF8000u);
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_ALT), 0xFFFF8000u);
    k.Shift(0);
    want = {k.K(0x46, 0x1D, 10, 0), k.K(0x146, 0x38, 11, 0)};
    EXPECT_EQ(k.Take(), want);
    EXPECT_EQ(VuQueryKeyState(nullptr, 12), 0u);
}

TEST(KeyboardPoll, InsertTogglesInsertMode) {
    KeyPc k;
    g_vu.sysValues[59] = 1;
    k.Push(0x5200);
    k.Take();
    EXPECT_EQ(g_vu.sysValues[59], 0);
    k.Push(0x52E0);  // the grey key, read as another key
    k.Take();
    EXPECT_EQ(g_vu.sysValues[59], 1);
    k.Shift(2);  // shift+insert is not the insert key alone
    k.Push(0x5200);
    k.Take();
    EXPECT_EQ(g_vu.sysValues[59], 1);
}

TEST(KeyboardPoll, EnableTildeTurnsKeyWord0B00IntoATilde) {
    {
        KeyPc k("[VU_ControlPanel]\r\nEnableTilde=On\r\n");
        k.Push(0x0B00);
        EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x01, 0, 0, '~')});
    }
    KeyPc k("[VU_ControlPanel]\r\nEnableTilde=Off\r\n");
    k.Push(0x0B00);
    EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x04, 0x0B, 0, 0)});
}

TEST(KeyboardPoll, FullInputQueue) {
    KeyPc k;
    QueueRec* sys = g_vu.sysQueue;
    // Room for fewer than two messages: the keys wait in the BIOS.
    while (sys->count < sys->size - 1) VuQueuePut(sys, k.focus, 0x9000, 0, 0);
    k.Push(0x1E61);
    VuKeyboardPoll(sys);
    EXPECT_EQ(sys->count, sys->size - 1);
    EXPECT_TRUE(k.BiosHasKey());
    // Room for two, three keys: once reading started every key is read, and
    // what does not fit is lost.
    sys->count = (int16_t)(sys->size - 2);
    k.Push(0x3062);
    k.Push(0x2E63);
    VuKeyboardPoll(sys);
    EXPECT_FALSE(k.BiosHasKey());
    ASSERT_EQ(sys->count, sys->size);
    const MessageRec& a = sys->msgs[sys->size - 2];
    const MessageRec& r = sys->msgs[sys->size - 1];
    EXPECT_EQ((Trace{a.window, a.msg, a.p1, a.p2}), k.K(0x05, 0x1E, 0, 'a'));
    EXPECT_EQ((Trace{r.window, r.msg, r.p1, r.p2}), k.K(0x144, 0x1E, 0, 0x1E61));
}

// The focus window sees every key first and may rewrite it.
std::vector<uint8_t> g_table;
int32_t TranslatingProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_TRANSLATEKEY)
        return VuTranslateAccel(nullptr, w, g_table.data(), (MessageRec*)(uintptr_t)p1);
    return VuDefWindowProc(w, msg, p1, p2);
}

void AddEntry(std::vector<uint8_t>& t, uint16_t flags, uint16_t key, uint16_t cmd) {
    for (uint16_t v : {flags, key, cmd}) {
        t.push_back((uint8_t)v);
        t.push_back((uint8_t)(v >> 8));
    }
    t[16]++;  // count
}

TEST(KeyboardPoll, FocusWindowTranslatesKeys) {
    KeyPc k;
    g_table.assign(20, 0);
    AddEntry(g_table, VU_AF_VIRTUALKEY | VU_AF_ALT | VU_AF_SYSCOMMAND, 35, 0x8004);
    AddEntry(g_table, VU_AF_VIRTUALKEY | VU_AF_LONEKEY | VU_AF_SYSCOMMAND, 11, 0x8006);
    AddEntry(g_table, VU_AF_CHAR, 'q', 100);
    VuRegisterClass(&k.s->anchor, VuClassName("Tr"), TranslatingProc, 0, 0);
    VuHandle w = VuCreateWindow(1, VuClassName("Tr"), "", VU_STYLE_VISIBLE, 0, 0, 10, 10, 0,
                                VU_HWND_TOP, 0, 0, 0);
    BareSpine::Validate(g_vu.desktop);
    g_vu.focusWindow = VuLookupHandle(w);
    auto key = [&](uint32_t flags, uint32_t scan, uint32_t vk, uint32_t ch) {
        return Trace{w, VM_CHAR, P1(flags, scan), P2(vk, ch)};
    };

    std::vector<Trace> want;
    k.Push(0x1071);
    EXPECT_EQ(k.Take(), std::vector<Trace>{(Trace{w, VM_COMMAND, 100, 3})});
    Advance(402);  // its release is no lone key and stays a key message
    EXPECT_EQ(k.Take(), std::vector<Trace>{key(0x144, 0x10, 0, 0x1071)});

    // Read twice in one poll: the first became a command, which has no
    // repeat count, so the second is translated again into one more.
    k.Push(0x1071);
    k.Push(0x1071);
    want = {{w, VM_COMMAND, 100, 3}, {w, VM_COMMAND, 100, 3}};
    EXPECT_EQ(k.Take(), want);
    Advance(402);
    EXPECT_EQ(k.Take(), std::vector<Trace>{key(0x144, 0x10, 0, 0x1071)});

    // Alt+F4 read with alt: a system command; alt was not pressed alone.
    k.Shift(8);
    k.Push(0x6B00);
    want = {{w, VM_SYSCOMMAND, 0x8004, 3}, key(0x26, 0x38, 11, 0)};
    EXPECT_EQ(k.Take(), want);
    k.Shift(0);
    Advance(402);
    want = {key(0x166, 0x6B, 35, 0x6B00), key(0x46, 0x38, 11, 0)};
    EXPECT_EQ(k.Take(), want);

    // Alt pressed and released alone: the menu's system command.
    k.Shift(8);
    EXPECT_EQ(k.Take(), std::vector<Trace>{key(0x26, 0x38, 11, 0)});
    k.Shift(0);
    EXPECT_EQ(k.Take(), std::vector<Trace>{(Trace{w, VM_SYSCOMMAND, 0x8006, 3})});
}

TEST(KeyboardPoll, MouseButtonsThroughTheMouseDriver) {
    KeyPc k;
    PcRegs r{};
    r.eax = 0;  // reset the driver
    PcInt86(0x33, &r);
    ASSERT_EQ(r.ax, 0xFFFF);
    PcTestMouse(10, 10, 640, 480, 2);
    PcPoll();
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_BUTTON1), 0u);
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_BUTTON2), 0xFFFF8000u);
    PcTestMouse(10, 10, 640, 480, 1);
    PcPoll();
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_BUTTON1), 0xFFFF8000u);
    EXPECT_EQ(VuQueryKeyState(nullptr, VU_VK_BUTTON2), 0u);
}

// A keyboard driver on code page 860 for a program on code page 850.
TEST(KeyboardPoll, CodePage860KeysForAProgramOn850) {
    const char* pc860 = "[dos]\nCodePage=860\n";
    {
        KeyPc k("[VU_ControlPanel]\r\nCodePage=850\r\nKeyboardDelay=400\r\n", pc860);
        EXPECT_EQ(VuKeyboardCodePage(), 860u);
        k.Push(0x2884);  // a with tilde
        k.Push(0x00E6);  // micro sign, the same code in 850
        k.Push(0x009E);  // peseta sign, not in 850
        // E0h with a scan code is the grey-key marker, not the character
        // alpha of 860 (which 850 lacks): the key stays a grey key.
        k.Push(0x48E0);
        std::vector<Trace> want = {
            k.K(0x05, 0x28, 0, 0xC6),  k.K(0x144, 0x28, 0, 0x28C6), k.K(0x01, 0, 0, 0xE6),
            k.K(0x140, 0, 0, 0xE6),    k.K(0x01, 0, 0, 0xFF),       k.K(0x140, 0, 0, 0xFF),
            k.K(0x06, 0x48, 22, 0xE0),
        };
        EXPECT_EQ(k.Take(), want);
    }
    {
        // A program on 437 gets the keys as they come.
        KeyPc k("[VU_ControlPanel]\r\nCodePage=437\r\n", pc860);
        k.Push(0x2884);
        EXPECT_EQ(k.Take(), std::vector<Trace>{k.K(0x05, 0x28, 0, 0x84)});
    }
    {
        // The PC's own driver answers 932; without a driver 437.
        KeyPc k;
        EXPECT_EQ(VuKeyboardCodePage(), 932u);
    }
    KeyPc k("", "[dos]\nCodePage=none\n");
    EXPECT_EQ(VuKeyboardCodePage(), 437u);
}

}  // namespace
