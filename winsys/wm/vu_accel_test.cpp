// Accelerator tables: translation of key messages as a table of cases,
// tables loaded from a module on a test PC and attached to windows and
// queues, and the alarm's beeps as the PC's speaker records them.
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "vu_resource.h"
#include "vu_test_res.h"
#include "vu_test_spine.h"
#include "vu_test_system.h"

namespace {

struct Entry {
    uint16_t flags, key, command;
};

// A table in memory as VuLoadAccelTable makes it: 16 reserved bytes, then
// the resource.
std::vector<uint8_t> Table(const std::vector<Entry>& entries) {
    std::vector<uint8_t> t(16, 0);
    auto put = [&](uint16_t v) {
        t.push_back((uint8_t)v);
        t.push_back((uint8_t)(v >> 8));
    };
    put((uint16_t)entries.size());
    put(850);
    for (const Entry& e : entries) {
        put(e.flags);
        put(e.key);
        put(e.command);
    }
    return t;
}

uint32_t P1(uint32_t flags, uint32_t scan) { return flags | 1u << 16 | scan << 24; }
uint32_t P2(uint32_t vk, uint32_t ch) { return vk << 16 | ch; }

struct Translation {
    const char* name;
    std::vector<Entry> entries;
    uint32_t p1, p2;           // a VM_CHAR
    uint32_t msg, out1, out2;  // what it becomes (0: not translated)
};

TEST(Accelerators, TranslationCases) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 10, 10);
    const uint16_t CHR = VU_AF_CHAR, VK = VU_AF_VIRTUALKEY, SC = VU_AF_SCANCODE;
    const uint16_t SHIFT = VU_AF_SHIFT, CTRL = VU_AF_CTRL, ALT = VU_AF_ALT, LONE = VU_AF_LONEKEY;
    const uint16_t SYS = VU_AF_SYSCOMMAND;
    const std::vector<Translation> cases = {
        {"character", {{CHR, 'a', 100}}, P1(0x05, 0x1E), P2(0, 'a'), VM_COMMAND, 100, 3},
        // Without the Shift bit: neither shift with the key nor 'A'.
        {"shifted a", {{CHR, 'a', 100}}, P1(0x0D, 0x1E), P2(0, 'a'), 0, 0, 0},
        {"upper-case A", {{CHR, 'a', 100}}, P1(0x0D, 0x1E), P2(0, 'A'), 0, 0, 0},
        {"shift A entry",
         {{CHR | SHIFT, 'A', 101}},
         P1(0x0D, 0x1E),
         P2(0, 'A'),
         VM_COMMAND,
         101,
         3},
        // A character in p2 counts without the message's character flag
        // (ctrl+key messages), all 16 bits of it.
        {"ctrl character",
         {{CHR | CTRL, 'a', 102}},
         P1(0x14, 0x1E),
         P2(0, 'a'),
         VM_COMMAND,
         102,
         3},
        {"double-byte", {{CHR, 0xA082, 103}}, P1(0x01, 0), P2(0, 0xA082), VM_COMMAND, 103, 3},
        {"double-byte lead only", {{CHR, 0x0082, 103}}, P1(0x01, 0), P2(0, 0xA082), 0, 0, 0},
        {"alt F4", {{VK | ALT, 35, 0x8004}}, P1(0x26, 0x6B), P2(35, 0), VM_COMMAND, 0x8004, 3},
        // Alt+key does not match Alt+Ctrl+key.
        {"alt ctrl F4", {{VK | ALT, 35, 0x8004}}, P1(0x36, 0x6B), P2(35, 0), 0, 0, 0},
        {"scan code", {{SC | CTRL, 0x1E, 104}}, P1(0x14, 0x1E), P2(0, 'a'), VM_COMMAND, 104, 3},
        // A shared virtual-key kind compares the virtual key, not the
        // character.
        {"virtual key first",
         {{VK | CHR, 'a', 105}, {VK | CHR, 15, 106}},
         P1(0x06, 0x01),
         P2(15, 'a'),
         VM_COMMAND,
         106,
         3},
        // The first entry that matches wins.
        {"first match",
         {{CHR, 'a', 1}, {CHR, 'a', 2}},
         P1(0x05, 0x1E),
         P2(0, 'a'),
         VM_COMMAND,
         1,
         3},
        {"system command",
         {{VK | ALT | SYS, 35, 0x8004}},
         P1(0x26, 0x6B),
         P2(35, 0),
         VM_SYSCOMMAND,
         0x8004,
         3},
        // Commands 8020h-8028h are the menu's own messages 1056 to 1064.
        {"system menu key",
         {{VK | ALT | SYS, 16, 0x8024}},
         P1(0x26, 0x39),
         P2(16, 0),
         1060,
         0,
         0x10000},
        {"menu key 8020h", {{VK | SYS, 41, 0x8020}}, P1(0x06, 0x44), P2(41, 0), 1056, 0, 0x10000},
        {"menu key 8028h", {{VK | SYS, 41, 0x8028}}, P1(0x06, 0x44), P2(41, 0), 1064, 0, 0x10000},
        {"after the menu keys",
         {{VK | SYS, 41, 0x8029}},
         P1(0x06, 0x44),
         P2(41, 0),
         VM_SYSCOMMAND,
         0x8029,
         3},
        // Lone keys: alt released alone matches; alt's press and a release
        // of alt after another key do not; a lone entry never matches a
        // press.
        {"alt alone",
         {{VK | LONE | SYS, 11, 0x8006}},
         P1(0x146, 0x38),
         P2(11, 0),
         VM_SYSCOMMAND,
         0x8006,
         3},
        {"alt press", {{VK | LONE | SYS, 11, 0x8006}}, P1(0x26, 0x38), P2(11, 0), 0, 0, 0},
        {"alt not alone", {{VK | SYS, 11, 0x8006}}, P1(0x46, 0x38), P2(11, 0), 0, 0, 0},
        {"alt not alone lone entry",
         {{VK | LONE | SYS, 11, 0x8006}},
         P1(0x46, 0x38),
         P2(11, 0),
         0,
         0,
         0},
        {"released key plain entry", {{CHR, 0x1E61, 7}}, P1(0x144, 0x1E), P2(0, 0x1E61), 0, 0, 0},
    };
    for (const Translation& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> t = Table(c.entries);
        MessageRec m{};
        m.window = 0x12345;  // whoever it was for: the translating window gets it
        m.msg = VM_CHAR;
        m.p1 = c.p1;
        m.p2 = c.p2;
        MessageRec before = m;
        int done = VuTranslateAccel(&s.anchor, w, t.data(), &m);
        EXPECT_EQ(done, c.msg != 0);
        if (c.msg) {
            EXPECT_EQ((Trace{m.window, m.msg, m.p1, m.p2}), (Trace{w, c.msg, c.out1, c.out2}));
        } else {
            EXPECT_EQ(memcmp(&m, &before, sizeof m), 0);
        }
    }
}

// Without an active frame the help message stays with the translating
// window; bad calls answer 0.
TEST(Accelerators, HelpWithoutAnActiveWindowAndBadCallsAnswer0) {
    BareSpine s;
    VuHandle w = s.Make(1, 0, 0, 10, 10);
    std::vector<uint8_t> t = Table({{VU_AF_VIRTUALKEY | VU_AF_HELP, 32, 0}});
    MessageRec m{0, VM_CHAR, P1(0x06, 0x3B), P2(32, 0), 0, 0, 0, 0};
    MessageRec f1 = m;
    ASSERT_EQ(VuTranslateAccel(&s.anchor, w, t.data(), &m), 1);
    EXPECT_EQ((Trace{m.window, m.msg, m.p1, m.p2}), (Trace{w, VM_HELP, 0, 3}));

    m = f1;
    EXPECT_EQ(VuTranslateAccel(&s.anchor, w, nullptr, &m), 0);
    EXPECT_EQ(VuTranslateAccel(&s.anchor, 0x80000FFF, t.data(), &m), 0);
    EXPECT_EQ(VuTranslateAccel(&s.anchor, VU_HWND_TOP, t.data(), &m), 0);
    EXPECT_EQ(VuTranslateAccel(&s.anchor, w, t.data(), nullptr), 0);
    m.msg = VM_MOUSE1DOWN;  // only key messages translate
    EXPECT_EQ(VuTranslateAccel(&s.anchor, w, t.data(), &m), 0);
    EXPECT_EQ(m.msg, (uint32_t)VM_MOUSE1DOWN);
    std::vector<uint8_t> empty = Table({});
    m = f1;
    EXPECT_EQ(VuTranslateAccel(&s.anchor, w, empty.data(), &m), 0);
}

// The whole window system: F1 typed in a frame that lies inside the active
// frame is translated by the inner frame through the queue's table, and the
// help message goes to the active frame.
TEST(AcceleratorsWithModules, HelpGoesToTheActiveWindow) {
    VuSystemPc s;
    s.Start();
    ASSERT_NE(s.anchor, nullptr);
    VuRegisterClass(s.anchor, VuClassName("Client"), VuDefWindowProc, 0, 0);
    const uint32_t flags = FRM_TITLE | FRM_SIZING;  // no menu: no resources of its own
    VuHandle outerClient = 0, innerClient = 0;
    VuHandle outer = VuCreateStdWindow(VU_HWND_DESKTOP, VU_STYLE_VISIBLE, &flags,
                                       VuClassName("Client"), "Outer", 0, nullptr, 1, &outerClient);
    ASSERT_NE(outer, 0u);
    VuSetWindowPos(outer, 0, 20, 20, 400, 300, VU_POS_MOVE | VU_POS_SIZE);
    VuHandle inner = VuCreateStdWindow(outerClient, VU_STYLE_VISIBLE, &flags, VuClassName("Client"),
                                       "Inner", 0, nullptr, 2, &innerClient);
    ASSERT_NE(inner, 0u);
    VuSetWindowPos(inner, 0, 10, 10, 200, 150, VU_POS_MOVE | VU_POS_SIZE);
    ASSERT_EQ(VuSetFocus(VU_HWND_DESKTOP, innerClient), 1);
    s.Drain();
    ASSERT_EQ(VuQueryActiveWindow(VU_HWND_DESKTOP), outer);

    PcRegs r{};
    r.ah = 0x05;
    r.cx = 0x3B00;  // F1
    PcInt86(0x16, &r);
    MessageRec m{};
    ASSERT_EQ(VuPeekMessage(s.anchor, &m, 0, VM_HELP, VM_HELP, 1), 1);
    EXPECT_EQ((Trace{m.window, m.msg, m.p1, m.p2}), (Trace{outer, VM_HELP, 0, 3}));
}

// ---- on a test PC ----

int32_t g_setTo;
int32_t TableProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_SETACCELERATORS) g_setTo = (int32_t)p1;
    if (msg == VM_QUERYACCELERATORS) return g_setTo;
    return VuDefWindowProc(w, msg, p1, p2);
}

TEST(AcceleratorsPc, LoadedAttachedTranslatedAndDestroyed) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    BareSpine s;
    ASSERT_NE(VuAllocTransferBuffer(), 0u);
    std::string data;
    VuTestPut16(data, 2);
    VuTestPut16(data, 850);
    for (uint16_t v : {(uint16_t)VU_AF_CHAR, (uint16_t)'q', (uint16_t)100}) VuTestPut16(data, v);
    for (uint16_t v : {(uint16_t)(VU_AF_VIRTUALKEY | VU_AF_ALT | VU_AF_SYSCOMMAND), (uint16_t)35,
                       (uint16_t)0x8004})
        VuTestPut16(data, v);
    FILE* f = fopen((std::string(PcTestDrivePath(2)) + "/KEYS.RES").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string file = VuTestResource(8, 5, data);
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    ResourceModule* mod = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "KEYS", &mod), 0u);
    void* table = VuLoadAccelTable(&s.anchor, mod, 5);
    ASSERT_NE(table, nullptr);
    const AccelTableBlock* block = (const AccelTableBlock*)table;
    EXPECT_EQ(block->self, block);
    EXPECT_EQ(block->data.count, 2);
    EXPECT_EQ(VuLoadAccelTable(&s.anchor, mod, 6), nullptr);

    // On the current queue, and on a window through its messages.
    EXPECT_EQ(VuSetAccelTable(&s.anchor, table, 0), 1);
    EXPECT_EQ(VuQueryAccelTable(&s.anchor, 0), table);
    VuRegisterClass(&s.anchor, VuClassName("Tab"), TableProc, 0, 0);
    VuHandle w = VuCreateWindow(1, VuClassName("Tab"), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, 0, 0);
    EXPECT_EQ(VuSetAccelTable(&s.anchor, table, w), 1);
    EXPECT_EQ(g_setTo, (int32_t)(uintptr_t)table);
    EXPECT_EQ(VuQueryAccelTable(&s.anchor, w), table);
    EXPECT_EQ(VuSetAccelTable(&s.anchor, table, 0x80000FFF), 0);
    EXPECT_EQ(VuQueryAccelTable(&s.anchor, 0x80000FFF), nullptr);

    MessageRec m{0, VM_CHAR, P1(0x26, 0x6B), P2(35, 0), 0, 0, 0, 0};
    ASSERT_EQ(VuTranslateAccel(&s.anchor, w, VuQueryAccelTable(&s.anchor, 0), &m), 1);
    EXPECT_EQ((Trace{m.window, m.msg, m.p1, m.p2}), (Trace{w, VM_SYSCOMMAND, 0x8004, 3}));

    // Destroying the queue's table leaves the queue without one.
    EXPECT_EQ(VuDestroyAccelTable(table), 1);
    EXPECT_EQ(VuQueryAccelTable(&s.anchor, 0), nullptr);
    EXPECT_EQ(VuDestroyAccelTable(nullptr), 0);
    VuFreeResourceModule(mod);
    VuFreeTransferBuffer();
}

TEST(AcceleratorsPc, AlarmSoundsTheTypesTone) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    BareSpine s;
    const int32_t defaults[][2] = {{13, 880}, {14, 1760}, {15, 440},
                                   {16, 55},  {17, 110},  {18, 110}};
    for (auto& d : defaults) g_vu.sysValues[d[0]] = d[1];
    g_vu.sysValues[6] = 1;
    for (uint32_t type = 0; type < 3; type++) {
        SCOPED_TRACE(type);
        PcClearBeeps();
        EXPECT_EQ(VuAlarm(VU_HWND_DESKTOP, type), 1);
        PcBeep b[2];
        ASSERT_EQ(PcGetBeeps(b, 2), 1u);
        EXPECT_NEAR((double)b[0].frequency, (double)defaults[type][1], 2.0);
        // The tone lasts its duration, to the DOS clock's tick.
        uint32_t ms = (uint32_t)defaults[3 + type][1];
        EXPECT_GE(b[0].duration_ms, ms);
        EXPECT_LT(b[0].duration_ms, ms + 60);
    }
    // Other tones through the system values.
    g_vu.sysValues[14] = 1000;
    PcClearBeeps();
    VuAlarm(VU_HWND_DESKTOP, VU_ALARM_NOTE);
    PcBeep b[2];
    ASSERT_EQ(PcGetBeeps(b, 2), 1u);
    EXPECT_NEAR((double)b[0].frequency, 1000.0, 2.0);
    // Type 3 and alarms off are silent.
    PcClearBeeps();
    EXPECT_EQ(VuAlarm(VU_HWND_DESKTOP, 3), 1);
    g_vu.sysValues[6] = 0;
    EXPECT_EQ(VuAlarm(VU_HWND_DESKTOP, VU_ALARM_ERROR), 1);
    EXPECT_EQ(PcGetBeeps(nullptr, 0), 0u);
}

}  // namespace
