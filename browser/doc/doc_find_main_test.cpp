// The find commands of the browser's main window on a test PC: the find
// dialog typed into and confirmed, next and previous from the menu, the
// miss reported in the status line with a beep, clearing, and the dialog
// offering the previous search again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "br_frame.h"
#include "br_main.h"
#include "br_program_fixture.h"
#include "br_sock.h"
#include "br_stub.h"
#include "doc_element.h"
#include "doc_nav.h"
#include "gfx_draw.h"
#include "glyphaid.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "test_files.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"

const int g_StubDialUp = 0;

namespace {

// A test PC with the browser's files: drive C a fresh folder holding the two
// profiles and the pages, drive D the build's drive tree (code page 932).
struct FindPc : ::testing::Test {
    brtest::BrowserPc browser;
    std::string dir;
    bool started = false;

    void Boot() {
        ASSERT_TRUE(browser.Boot("", "", false));
        dir = browser.dir;
        // Glyph Aid resident, as on the ready drive: the Japanese texts of
        // the status line have their glyphs.
        ASSERT_NE(GaSetUp(false), 0);
    }
    void Open(const char* url) {
        ASSERT_TRUE(BrStartProgram(url));
        started = true;
        Drain();
    }
    void TearDown() override {
        if (started) BrEndProgram();
    }
    void Drain() {
        MessageRec m;
        for (int n = 0; n < 2000 && VuPeekMessage(g_BrMain.anchor, &m, 0, 0, 0, 1); n++)
            VuDispatchMessage(g_BrMain.anchor, &m);
    }
    void Command(uint32_t id) {
        VuPostMessage(g_BrMain.client, VM_COMMAND, id, 0);
        Drain();
    }
    size_t Beeps880() {
        PcBeep b[64];
        const size_t n = PcGetBeeps(b, 64);
        size_t k = 0;
        for (size_t i = 0; i < n; i++) k += b[i].frequency == 880;
        return k;
    }
    // The status line whitened, and the black pixels (its text) in it.
    Rect StatusLine() {
        Rect c;
        VuQueryWindowRect(g_BrMain.client, &c);
        return BrComputeFieldPlaces(c.right, c.top).status;
    }
    void WhitenStatusLine() {
        PresSpace* ps = VuGetPresSpace(g_BrMain.client);
        Rect r = StatusLine();
        GfxFillRect(ps, &r, 15);
        VuReleasePresSpace(ps);
    }
    int StatusInk() {
        static std::vector<uint32_t> rgb(1280 * 1024);
        int sw = 0, sh = 0;
        EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
        Point p = {0, 0};
        VuMapWindowPoints(g_BrMain.client, VU_HWND_DESKTOP, &p, 1);
        const Rect r = StatusLine();
        int ink = 0;
        for (int y = r.bottom; y < r.top; y++)
            for (int x = r.left; x < r.right; x++)
                ink += (rgb[(size_t)(sh - 1 - (p.y + y)) * sw + p.x + x] & 0xFFFFFF) == 0;
        return ink;
    }
};

// Keys typed on the PC's keyboard: they wait in the BIOS buffer until the
// dialog's modal loop takes them (letters, the blank and Enter).
void TypeKeys(const std::string& text) {
    static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    const uint32_t bda = 0x400;
    const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
    uint16_t tail = PcPeek16(bda + 0x1C);
    for (char c : text) {
        const uint8_t scan = c == '\r' ? 0x1C : c == ' ' ? 0x39 : kLetterScan[(c | 0x20) - 'a'];
        const uint16_t next = (uint16_t)(tail + 2 >= end ? start : tail + 2);
        PcPoke16(bda + tail, (uint16_t)(scan << 8 | (uint8_t)c));
        tail = next;
    }
    PcPoke16(bda + 0x1C, tail);
}

// The marked parts of the page's runs, in order.
std::string Marked() {
    std::string out;
    for (LayoutElement* e = g_TopFrame->elements; e; e = e->next) {
        if (!LeIsText(e)) continue;
        const TextElement* t = (const TextElement*)e;
        if (t->findLength > 0) {
            if (!out.empty()) out += "|";
            out += std::string(t->text + t->findStart, (size_t)t->findLength);
        }
    }
    return out;
}

// Which run (counted among the text runs from 0) the hit starts in; -1 for
// none.
int HitRun() {
    int n = 0;
    for (LayoutElement* e = g_TopFrame->elements; e; e = e->next) {
        if (!LeIsText(e)) continue;
        if (e == g_TopFrame->findElement) return n;
        n++;
    }
    return -1;
}

TEST_F(FindPc, TheCommandsFindGoOnReportAMissAndClear) {
    Boot();
    TestWriteFile(dir + "/PAGE.HTM", "One two <b>one</b> three <a href=\"x.htm\">one</a> four");
    Open("file:///C:\\PAGE.HTM");
    ASSERT_NE(+g_TopFrame->elements, nullptr);
    // The dialog: the text typed and confirmed; the first hit.
    PcClearBeeps();
    TypeKeys("ONE\r");
    Command(1066);
    EXPECT_STREQ(g_BrMain.findText, "ONE");
    EXPECT_EQ(Marked(), "One");
    const int first = HitRun();
    EXPECT_EQ(first, 0);
    // Next, twice, into the link.
    Command(1067);
    EXPECT_EQ(Marked(), "one");
    const int second = HitRun();
    EXPECT_GT(second, first);
    Command(1067);
    const int third = HitRun();
    EXPECT_GT(third, second);
    EXPECT_EQ(LeKind(g_TopFrame->findElement), LEK_LINK_TEXT);
    EXPECT_EQ(Beeps880(), 0u);
    // Past the last: the text of a miss and a beep; the last hit stays
    // marked.
    WhitenStatusLine();
    ASSERT_EQ(StatusInk(), 0);
    Command(1067);
    EXPECT_GT(StatusInk(), 0) << "the status line says so";
    EXPECT_EQ(Beeps880(), 1u);
    EXPECT_EQ(Marked(), "one");
    EXPECT_NE(+g_TopFrame->lastHitElement, nullptr);
    // Previous goes on from the last hit.
    Command(1068);
    EXPECT_EQ(HitRun(), second);
    EXPECT_EQ(Beeps880(), 1u);
    // Clearing: no marks, nothing to go on from (a miss again), no beep for
    // the clearing itself.
    PcClearBeeps();
    Command(1069);
    EXPECT_EQ(Marked(), "");
    EXPECT_EQ(Beeps880(), 0u);
    Command(1067);
    EXPECT_EQ(Beeps880(), 1u);
    // The dialog offers the previous search: Enter alone finds it anew.
    PcClearBeeps();
    TypeKeys("\r");
    Command(1066);
    EXPECT_STREQ(g_BrMain.findText, "ONE");
    EXPECT_EQ(HitRun(), first);
    EXPECT_EQ(Beeps880(), 0u);
    // A text that is not there: reported.
    TypeKeys("five\r");
    Command(1066);
    EXPECT_EQ(Beeps880(), 1u);
    EXPECT_EQ(Marked(), "") << "a new search clears the old marks first";
}

// While a load runs the find commands do nothing.
TEST_F(FindPc, BusyLeavesTheFindCommandsAlone) {
    Boot();
    TestWriteFile(dir + "/PAGE.HTM", "one two one");
    Open("file:///C:\\PAGE.HTM");
    TypeKeys("one\r");
    Command(1066);
    ASSERT_EQ(Marked(), "one");
    const int first = HitRun();
    g_BrMain.busy = 1;
    PcClearBeeps();
    Command(1067);
    Command(1068);
    EXPECT_EQ(HitRun(), first);
    EXPECT_EQ(Beeps880(), 0u);
    g_BrMain.busy = 0;
    Command(1067);
    EXPECT_GT(HitRun(), first);
}

}  // namespace
