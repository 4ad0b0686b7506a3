// The spine on a test PC: start-up from the profile and resource modules, a
// program's queue, windows under the desktop and the object window, a loop
// with posted, sent, semaphore and timer messages, then shut-down.
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <pc/pctest_files.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "vu_types.h"
#include "vu_msgs.h"
#include "vu_rect.h"
#include "vu_anchor.h"
#include "vu_window.h"
#include "vu_queue.h"
#include "vu_focus.h"
#include "vu_mouse.h"
#include "vu_keyboard.h"
#include "vu_words.h"
#include "vu_cursor.h"
#include "vu_services.h"
#include "vu_clipboard.h"
#include "vu_frame.h"
#include "vu_dialog.h"
#include "vu_dos.h"
#include "vu_profile.h"
#include "vu_resource.h"
#include "vu_codepage.h"
#include "vu_menu.h"
#include "vu_core_internal.h"
#include "vu_test_res.h"

namespace {

std::string AccelTable() {
    std::string d;
    VuTestPut16(d, 1);  // one entry
    VuTestPut16(d, 850);
    VuTestPut16(d, 1);  // character
    VuTestPut16(d, 'q');
    VuTestPut16(d, 100);  // command
    return d;
}

// Block 1: strings 0 to 15; string 1 is given, the others empty.
std::string StringBlock(const std::string& text1) {
    std::string d(2, '\0');
    for (int i = 0; i < 16; i++) {
        if (i == 1) {
            d += (char)(text1.size() + 1);
            d += text1;
            d += '\0';
        } else {
            d += '\0';
        }
    }
    return d;
}

struct Step {
    VuHandle window;
    uint32_t msg, p1;
    bool operator==(const Step& o) const {
        return window == o.window && msg == o.msg && p1 == o.p1;
    }
};

std::vector<Step> g_trace;
VuHandle g_main, g_helper;
AnchorBlock* g_anchor;

int32_t SpineProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CREATE || msg == VM_ADJUSTPOSITION || msg == VM_DESTROY)
        return VuDefWindowProc(w, msg, p1, p2);
    g_trace.push_back({w, msg, p1});
    switch (msg) {
        case 0x9001:  // posted: send to the helper, raise a semaphore, start a timer
            VuSendMessage(g_helper, 0x9100, p1 + 1, 0);
            VuPostMessage(w, VM_SEMAPHORE2, 2, 0);
            VuPostMessage(w, VM_SEMAPHORE2, 8, 0);
            VuStartTimer(g_anchor, w, 3, 50);
            return 0;
        case VM_TIMER:
            VuStopTimer(g_anchor, w, p1);
            VuPostMessage(w, VM_CLOSE, 0, 0);
            return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

struct SpinePc : ::testing::Test {
    PcTestMachine pc;
    std::string c;
    void SetUp() override {
        ASSERT_TRUE(pc.ok);
        c = PcTestDrivePath(2);
        std::string mvu =
            VuTestResource(8, 1, AccelTable()) + VuTestResource(5, 1, StringBlock("System"));
        PcTestWriteFile(c + "/MVU.RES", mvu);
        g_vu.seams.buildFontTable = [] { return 1; };  // no font files on this drive
        PcTestWriteFile(c + "/MVU850US.RES", VuTestResource(5, 1, StringBlock("Message")));
        PcTestWriteFile(c + "/MICROVU.INI",
                        "[VU_ControlPanel]\r\ncxScreen=800\r\ncyScreen=600\r\n");
        PcTestWriteFile(c + "/SPINE.INI", "[Spine]\r\nName=Loop test\r\nRounds=3\r\n");
        PcTestWriteFile(c + "/SPINE.RES", VuTestResource(5, 1, StringBlock("Hello, spine")));
    }
};

}  // namespace

TEST_F(SpinePc, ProgramRunsItsLoop) {
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    g_anchor = a;
    // The VGA driver shows at most 640 x 480.
    EXPECT_EQ(VuQuerySysValue(a, 20), 640);
    EXPECT_EQ(VuQuerySysValue(a, 21), 480);
    char text[32];
    ASSERT_NE(g_vu.messageModule, nullptr);
    EXPECT_EQ(VuLoadString(a, (ResourceModule*)g_vu.messageModule, 1, sizeof text, text), 7);
    EXPECT_STREQ(text, "Message");

    QueueRec* q = VuCreateQueue(a, 20);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(VuQueryAccelTable(a, 0), nullptr);
    ASSERT_EQ(VuRegisterClass(a, VuClassName("SpineWin"), SpineProc, 0, 4), 1);
    g_main = VuCreateWindow(1, VuClassName("SpineWin"), "", VU_STYLE_VISIBLE, 10, 10, 100, 80, 0,
                            VU_HWND_TOP, 1, 0, 0);
    g_helper =
        VuCreateWindow(2, VuClassName("SpineWin"), "", 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 2, 0, 0);
    ASSERT_NE(g_main, 0u);
    ASSERT_NE(g_helper, 0u);
    EXPECT_EQ(VuQueryWindow(g_main, VU_QW_PARENT), 0x80000001u);
    EXPECT_EQ(VuQueryWindow(g_helper, VU_QW_PARENT), 0x80000002u);

    // The program's own profile and a string of its own resource module.
    ProfileHandle* prof = VuOpenProfile(a, "SPINE.INI");
    ASSERT_NE(prof, nullptr);
    char name[32];
    EXPECT_EQ(VuQueryProfileString(prof, "Spine", "Name", "", name, sizeof name),
              10u);  // with the zero
    EXPECT_STREQ(name, "Loop test");
    EXPECT_EQ(VuQueryProfileInt(prof, "Spine", "Rounds", 0), 3);
    EXPECT_EQ(VuCloseProfile(prof), 1);
    ResourceModule* mod = nullptr;
    char err[16];
    ASSERT_EQ(VuLoadResourceModule(err, sizeof err, "SPINE", &mod), 0u);
    EXPECT_EQ(VuLoadString(a, mod, 1, sizeof text, text), 12);
    EXPECT_STREQ(text, "Hello, spine");
    VuFreeResourceModule(mod);

    g_trace.clear();
    VuPostMessage(g_main, 0x9001, 40, 0);
    MessageRec m;
    int rounds = 0;
    while (VuGetMessage(a, &m, 0, 0, 0) && rounds++ < 10000) VuDispatchMessage(a, &m);
    EXPECT_EQ(m.msg, (uint32_t)VM_QUIT);
    std::vector<Step> want = {
        {g_main, 0x9001, 40},  {g_helper, 0x9100, 41}, {g_main, VM_SEMAPHORE2, 10},
        {g_main, VM_PAINT, 0}, {g_main, VM_TIMER, 3},  {g_main, VM_CLOSE, 0},
    };
    EXPECT_EQ(g_trace, want);

    EXPECT_EQ(VuDestroyQueue(q), 1);
    EXPECT_EQ(VuLookupHandle(g_main), nullptr);
    EXPECT_EQ(VuLookupHandle(g_helper), nullptr);
    EXPECT_NE(VuLookupHandle(1), nullptr);  // the desktop belongs to the system queue
    EXPECT_EQ(VuPeekMessage(a, &m, 0, 0, 0, 1), 0);
    EXPECT_EQ(VuTerminate(a), 1);
    EXPECT_EQ(VuTerminate(a), 0);
}

TEST_F(SpinePc, StartUpCountsAndRefuses) {
    EXPECT_EQ(VuInitialize(1), nullptr);
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(VuInitialize(0), a);
    EXPECT_EQ(VuQuerySysValue(a, 99), 0);
    EXPECT_EQ(VuSetSysValue(a, 99, 5), 0);
    EXPECT_EQ(VuSetSysValue(a, 98, 5), 1);
    EXPECT_EQ(VuQuerySysValue(a, 98), 5);
    EXPECT_EQ(VuQuerySysValue(a, 1), 500);
    EXPECT_EQ(VuQueryAnchor(1), a);
    EXPECT_EQ(VuQueryAnchor(3), nullptr);
    EXPECT_EQ(VuTerminate(a), 1);  // the first leaves everything standing
    EXPECT_NE(VuLookupHandle(1), nullptr);
    EXPECT_EQ(VuTerminate(a), 1);
    EXPECT_EQ(g_vu.desktop, nullptr);
    EXPECT_EQ(VuTerminate(a), 0);
}

TEST_F(SpinePc, NoQueueWithoutAcceleratorTable) {
    PcTestWriteFile(c + "/MVU.RES", VuTestResource(5, 1, StringBlock("System")));
    // The system input queue cannot be made, so start-up fails.
    EXPECT_EQ(VuInitialize(0), nullptr);
    // Leave nothing behind for the next test of this process.
    VuTerminate(nullptr);
}

// An accelerator table is outside input: a count that runs past the
// resource's data, or a resource too short for the count, is refused.
TEST_F(SpinePc, DamagedAcceleratorTablesAreRefused) {
    std::string good = AccelTable();
    std::string tooMany = good;
    tooMany[0] = 2;  // two entries claimed, one present
    PcTestWriteFile(c + "/ACC.RES", VuTestResource(8, 1, good) + VuTestResource(8, 2, tooMany) +
                                        VuTestResource(8, 3, good.substr(0, 3)) +
                                        VuTestResource(8, 4, good + "extra"));
    ResourceModule* mod = nullptr;
    ASSERT_EQ(VuLoadResourceModule(nullptr, 0, "ACC", &mod), 0u);
    uint8_t* t = (uint8_t*)VuLoadAccelTable(nullptr, mod, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string((const char*)t + 16, good.size()), good);
    VuDestroyAccelTable(t);
    EXPECT_EQ(VuLoadAccelTable(nullptr, mod, 2), nullptr);
    EXPECT_EQ(VuLoadAccelTable(nullptr, mod, 3), nullptr);
    EXPECT_EQ(VuLoadAccelTable(nullptr, mod, 5), nullptr);  // not there
    // Bytes after the last entry are not part of the table.
    t = (uint8_t*)VuLoadAccelTable(nullptr, mod, 4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string((const char*)t + 16, good.size()), good);
    VuDestroyAccelTable(t);
    VuFreeResourceModule(mod);
}

// Timers and message times run on the DOS clock of the PC.
TEST_F(SpinePc, TimersFollowTheDosClock) {
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    QueueRec* q = VuCreateQueue(a, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->size, 10);
    ASSERT_EQ(VuRegisterClass(a, VuClassName("T"), VuDefWindowProc, 0, 0), 1);
    VuHandle w = VuCreateWindow(1, VuClassName("T"), "", 0, 0, 0, 5, 5, 0, VU_HWND_TOP, 0, 0, 0);
    ASSERT_NE(w, 0u);
    MessageRec m;
    while (VuPeekMessage(a, &m, 0, VM_PAINT, VM_PAINT, 1)) VuDispatchMessage(a, &m);  // the desktop
    EXPECT_EQ(VuPeekMessage(a, &m, 0, 0, 0, 1), 0);  // first clock reading
    ASSERT_EQ(VuStartTimer(a, w, 9, 100), 9u);
    PcTestAdvanceClock(350);
    ASSERT_EQ(VuPeekMessage(a, &m, 0, 0, 0, 1), 1);
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.msg, (uint32_t)VM_TIMER);
    EXPECT_EQ(m.p1, 9u);
    EXPECT_GE(m.time, 350u - 55u);                   // the DOS clock moves in timer ticks
    EXPECT_EQ(VuPeekMessage(a, &m, 0, 0, 0, 1), 0);  // one message for the whole gap
    VuStopTimer(a, w, 9);

    // Across two midnights the message time keeps growing.
    DateTimeRec dt = {};
    VuGetDateTime(&dt);
    dt.hours = 23;
    dt.minutes = 59;
    dt.seconds = 59;
    dt.hundredths = 90;
    VuSetDateTime(&dt);
    VuPeekMessage(a, &m, 0, VM_TIMER, VM_TIMER, 1);  // reads the clock
    ASSERT_EQ(VuPostMessage(w, 0x9001, 0, 0), 1);    // stamped with that reading
    ASSERT_EQ(VuPeekMessage(a, &m, 0, 0x9001, 0x9001, 1), 1);
    const uint32_t base = m.time;
    uint32_t last = base;
    uint32_t advanced = 0;
    for (uint32_t step : {50u, 50u, 50u, 86399800u, 50u, 50u, 50u}) {
        PcTestAdvanceClock(step);
        advanced += step;
        VuPeekMessage(a, &m, 0, VM_TIMER, VM_TIMER, 1);  // reads the clock
        ASSERT_EQ(VuPostMessage(w, 0x9001, 0, 0), 1);
        ASSERT_EQ(VuPeekMessage(a, &m, 0, 0x9001, 0x9001, 1), 1);
        EXPECT_GE(m.time, last);
        last = m.time;
    }
    VuGetDateTime(&dt);
    EXPECT_EQ(dt.hours, 0);  // the clock really went round
    // Every step counted once (the PC's own clock reads add a little).
    EXPECT_GE(last - base, advanced);
    EXPECT_LT(last - base, advanced + 1000u);
    VuDestroyQueue(q);
    VuTerminate(a);
}

static uint32_t PmVector(uint8_t intno) {
    PcRegs r = {};
    r.eax = 0x0204;
    r.ebx = intno;
    PcInt86(0x31, &r);
    return r.edx;
}

// Ctrl-Break, Ctrl-C and critical errors are caught while the window system
// runs, and the vectors are given back at the end; the DOS transfer buffer
// lives as long.
TEST_F(SpinePc, VectorsAndTransferBuffer) {
    uint32_t before[3] = {PmVector(0x1B), PmVector(0x23), PmVector(0x24)};
    AnchorBlock* a = VuInitialize(0);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(PmVector(0x1B), before[0]);
    EXPECT_NE(PmVector(0x23), before[1]);
    EXPECT_NE(PmVector(0x24), before[2]);
    EXPECT_NE(VuTransferBufferSegment(), 0);
    PcRegs r = {};
    r.eax = 0x0C00;  // nothing may happen when Ctrl-Break's handler runs
    PcInt86(0x1B, &r);
    EXPECT_EQ(VuTerminate(a), 1);
    EXPECT_EQ(PmVector(0x1B), before[0]);
    EXPECT_EQ(PmVector(0x23), before[1]);
    EXPECT_EQ(PmVector(0x24), before[2]);
    EXPECT_EQ(VuTransferBufferSegment(), 0);
}
