// The device models inside a PC: pictures drawn through the ports and the
// video window against the independent references, the VESA functions
// through int 10h, the mouse driver's handler and the interrupt flag, the
// BIOS keyboard buffer, and the printer ports.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "../../tests/pc3/dos/pattern.h"
#include "dev_api.h"
#include "pc/pctest.h"
#include "pc/pctest_files.h"

namespace {

std::string DataDir() {
    std::string f = __FILE__;
    return f.substr(0, f.rfind("/pc/")) + "/tests/pc3/data/";
}

// The screen font the build places beside nimbro-pc.
bool LoadTestFont() { return PcFontLoad(nullptr); }

void ExpectFrameMatches(const char* ref_name, int want_w, int want_h) {
    std::unique_ptr<uint32_t[]> rgb(new uint32_t[PC_FRAME_MAX_W * PC_FRAME_MAX_H]);
    int w = 0, h = 0;
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    ASSERT_EQ(w, want_w);
    ASSERT_EQ(h, want_h);
    uint32_t* ref = nullptr;
    int rw = 0, rh = 0;
    ASSERT_TRUE(PcReadPng((DataDir() + ref_name).c_str(), &ref, &rw, &rh));
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    int bad = 0;
    for (int i = 0; i < w * h && bad < 5; i++)
        if (rgb[i] != ref[i]) {
            ADD_FAILURE() << ref_name << " pixel " << i % w << "," << i / w << std::hex << " got "
                          << rgb[i] << " want " << ref[i];
            bad++;
        }
    free(ref);
    // Written out and read back, the file holds the same pixels.
    char png[] = "/tmp/pcshotXXXXXX";
    const int fd = mkstemp(png);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(PcWritePng(png, rgb.get(), w, h));
    ASSERT_TRUE(PcReadPng(png, &ref, &rw, &rh));
    unlink(png);
    EXPECT_EQ(rw, w);
    EXPECT_EQ(memcmp(ref, rgb.get(), (size_t)w * h * 4), 0);
    free(ref);
}

TEST(DevMachine, Mode12PatternThroughThePortsMatchesTheReference) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    pattern::DrawMode12();
    ExpectFrameMatches("mode12_ref.png", 640, 480);
}

// The attribute controller's palette address source bit: while an index is
// written without it (the palette open to the processor) the display is
// blank; the driver's index 20h after loading the palette turns it back on.
TEST(DevMachine, PaletteAddressSourceClearBlanksTheDisplay) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    pattern::DrawMode12();
    std::unique_ptr<uint32_t[]> rgb(new uint32_t[PC_FRAME_MAX_W * PC_FRAME_MAX_H]);
    int w = 0, h = 0;
    (void)PcInPort8(0x3DA);
    PcOutPort8(0x3C0, 0x07);  // index 7, palette address source clear
    PcOutPort8(0x3C0, 0x07);  // the value it had
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    int lit = 0;
    for (int i = 0; i < w * h; i++) lit += rgb[i] != 0;
    EXPECT_EQ(lit, 0);
    PcOutPort8(0x3C0, 0x20);
    ExpectFrameMatches("mode12_ref.png", 640, 480);
    // The same holds in text mode.
    PcRegs r{};
    r.ax = 0x0003;
    PcInt86(0x10, &r);
    PcPoke8(0xB8000, 'X');
    PcPoke8(0xB8001, 0x1F);
    (void)PcInPort8(0x3DA);
    PcOutPort8(0x3C0, 0x01);
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    EXPECT_EQ(rgb[0], 0u);
    PcOutPort8(0x3C0, 0x01);
    PcOutPort8(0x3C0, 0x20);
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    EXPECT_EQ(rgb[0], 0x0000AAu);  // blue background of the cell
}

TEST(DevMachine, TextPageMatchesTheReference) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    ASSERT_TRUE(LoadTestFont()) << "no screen font: PCFONT.BIN not built and pc-mkfont failed";
    pattern::DrawText();
    ExpectFrameMatches("text_ref.png", 640, 400);
}

// The text cursor is where the CRTC's cursor location register puts it,
// relative to the start address: a program may program it through 3D4h
// without the BIOS.
TEST(DevMachine, TextCursorAtTheCrtcCursorLocation) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    PcRegs r{};
    r.ax = 0x0003;
    PcInt86(0x10, &r);
    for (int i = 0; i < 2 * 80 * 25; i++) PcPoke8(0xB8000 + (uint32_t)i * 2 + 1, 0x1E);
    std::unique_ptr<uint32_t[]> rgb(new uint32_t[PC_FRAME_MAX_W * PC_FRAME_MAX_H]);
    int w = 0, h = 0;
    const uint32_t yellow = 0xFFFF55, blue = 0x0000AA;
    auto at = [&](int col, int row, int line) { return rgb[(row * 16 + line) * 640 + col * 8]; };
    const uint16_t pos = 3 * 80 + 5;
    PcOutPort16(0x3D4, (uint16_t)(0x0E | (pos >> 8) << 8));
    PcOutPort16(0x3D4, (uint16_t)(0x0F | (pos & 0xFF) << 8));
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    ASSERT_EQ(h, 400);
    EXPECT_EQ(at(5, 3, 13), yellow);  // mode 3's shape: lines 0Dh-0Eh
    EXPECT_EQ(at(5, 3, 12), blue);
    EXPECT_EQ(at(0, 0, 13), blue);  // not where the BIOS data area has it
    // A start address one row further moves the cursor up with the page.
    PcOutPort16(0x3D4, 0x000C);
    PcOutPort16(0x3D4, (uint16_t)(0x0D | 80 << 8));
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    EXPECT_EQ(at(5, 2, 13), yellow);
    EXPECT_EQ(at(5, 3, 13), blue);
    // Outside the page shown (before its start), no cursor.
    PcOutPort16(0x3D4, 0x010C);
    PcOutPort16(0x3D4, 0x000D);
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    for (int row = 0; row < 25; row++)
        for (int col = 0; col < 80; col++) ASSERT_EQ(at(col, row, 13), blue) << col << "," << row;
    // int 10h 02h moves it on the active page.
    PcOutPort16(0x3D4, 0x000C);
    r = PcRegs{};
    r.ah = 0x02;
    r.dx = 0x0A14;  // row 10, column 20
    PcInt86(0x10, &r);
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    EXPECT_EQ(at(20, 10, 13), yellow);
    EXPECT_EQ(at(5, 3, 13), blue);
}

PcRegs Int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, void* buf = nullptr) {
    PcRegs r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.edi = (uint32_t)(uintptr_t)buf;
    r.eflags = PC_FLAG_IF | PC_FLAG_CF;
    PcInt86(0x10, &r);
    return r;
}

TEST(DevMachine, VesaThroughInt10AndTheFlatPanelPorts) {
    PcTestTextFile prof("pcprof", "[Display]\nFlatPanel=yes\nWindowGranularity=4\n");
    PcTestConfig cfg{};
    cfg.profile = prof.path;
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    uint8_t info[256];
    PcRegs r = Int10(0x4F00, 0, 0, 0, info);
    ASSERT_EQ(r.ax, 0x004F);
    const uint32_t oem =
        PcSegOff((uint16_t)(info[8] | info[9] << 8), (uint16_t)(info[6] | info[7] << 8));
    char text[40] = {0};
    for (int i = 0; i < 39; i++) text[i] = (char)PcPeek8(oem + (uint32_t)i);
    EXPECT_STREQ(text, "CHIPS 65535 Flat Panel VGA");
    uint8_t mi[256];
    ASSERT_EQ(Int10(0x4F01, 0, 0x101, 0, mi).ax, 0x004F);
    EXPECT_EQ(mi[4], 4);
    r = Int10(0x4F02, 0x101);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    // DAC entry 7 red; pixel (300, 102) through bank 1 by 4F05h (value 16
    // at 4 KB granularity), pixel (10, 300) through the panel register.
    PcOutPort8(0x3C8, 7);
    PcOutPort8(0x3C9, 0x3F);
    PcOutPort8(0x3C9, 0);
    PcOutPort8(0x3C9, 0);
    uint32_t off = 102 * 640 + 300;
    Int10(0x4F05, 0, 0, (uint16_t)(16 * (off >> 16)));
    PcPoke8(0xA0000 + (off & 0xFFFF), 7);
    off = 300 * 640 + 10;
    PcOutPort16(0x3D6, (uint16_t)(0x10 | (16 * (off >> 16)) << 8));
    PcPoke8(0xA0000 + (off & 0xFFFF), 7);
    EXPECT_EQ(PcPeek8(0xA0000 + (off & 0xFFFF)), 7);
    std::unique_ptr<uint32_t[]> rgb(new uint32_t[PC_FRAME_MAX_W * PC_FRAME_MAX_H]);
    int w, h;
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(rgb[102 * 640 + 300], 0xFF0000u);
    EXPECT_EQ(rgb[300 * 640 + 10], 0xFF0000u);
    EXPECT_EQ(rgb[102 * 640 + 301], rgb[0]);
    // Back to text mode 3.
    Int10(0x0003);
    ASSERT_TRUE(PcRenderFrame(rgb.get(), &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
}

// The 256-colour driver's way of learning the granularity: a block of
// conventional memory from DPMI 0100h, int 10h 4F01h for mode 101h through
// DPMI 0300h with ES:DI = the block, the word at offset 4.
TEST(DevMachine, VesaGranularityThroughDpmiSimulatedInterrupt) {
    for (int gran : {4, 64}) {
        SCOPED_TRACE(gran);
        PcTestTextFile prof("pcprof",
                            "[Display]\nWindowGranularity=" + std::to_string(gran) + "\n");
        PcTestConfig cfg{};
        cfg.profile = prof.path;
        PcTestMachine pc(&cfg);
        ASSERT_TRUE(pc.ok);
        PcRegs r{};
        r.ax = 0x0100;
        r.bx = 16;
        r.eflags = PC_FLAG_IF;
        PcInt86(0x31, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        const uint16_t seg = r.ax, sel = r.dx;
        for (int i = 0; i < 256; i++) PcPoke8(PcSegOff(seg, (uint16_t)i), 0xCC);
        PcRmcs c{};
        c.eax = 0x4F01;
        c.ecx = 0x101;
        c.es = seg;
        c.edi = 0;
        r = PcRegs{};
        r.ax = 0x0300;
        r.bx = 0x10;
        r.edi = (uint32_t)(uintptr_t)&c;
        r.eflags = PC_FLAG_IF;
        PcInt86(0x31, &r);
        ASSERT_FALSE(r.eflags & PC_FLAG_CF);
        EXPECT_EQ(c.eax & 0xFFFF, 0x004Fu);
        EXPECT_FALSE(c.flags & PC_FLAG_CF);
        EXPECT_EQ(PcPeek16(PcSegOff(seg, 4)), gran);
        EXPECT_EQ(PcPeek16(PcSegOff(seg, 8)), 0xA000);
        EXPECT_EQ(PcPeek16(PcSegOff(seg, 16)), 640);
        EXPECT_EQ(PcPeek8(PcSegOff(seg, 25)), 8);
        r = PcRegs{};
        r.ax = 0x0101;
        r.dx = sel;
        r.eflags = PC_FLAG_IF;
        PcInt86(0x31, &r);
        EXPECT_FALSE(r.eflags & PC_FLAG_CF);
    }
}

TEST(DevMachine, VesaPatternThroughBothBankSwitchesMatchesTheReference) {
    for (int flat : {0, 1}) {
        for (int gran : {4, 64}) {
            SCOPED_TRACE(testing::Message() << "flat panel " << flat << " granularity " << gran);
            PcTestTextFile prof("pcprof", std::string("[Display]\nFlatPanel=") +
                                              (flat ? "yes" : "no") +
                                              "\nWindowGranularity=" + std::to_string(gran) + "\n");
            PcTestConfig cfg{};
            cfg.profile = prof.path;
            PcTestMachine pc(&cfg);
            ASSERT_TRUE(pc.ok);
            ASSERT_TRUE(pattern::DrawVesa101(flat));
            ExpectFrameMatches("vesa101_ref.png", 640, 480);
        }
    }
}

TEST(DevMachine, NoFlatPanelWithoutTheProfile) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    uint8_t info[256];
    PcRegs r = Int10(0x4F00, 0, 0, 0, info);
    ASSERT_EQ(r.ax, 0x004F);
    const uint32_t oem =
        PcSegOff((uint16_t)(info[8] | info[9] << 8), (uint16_t)(info[6] | info[7] << 8));
    EXPECT_NE(PcPeek8(oem), 'C');
    EXPECT_EQ(PcInPort8(0x3D7), 0xFF);
}

struct Seen {
    int n;
    PcRegs r[16];
    uint32_t flags[16];
};
Seen g_seen;
void Handler(PcRegs* r) {
    if (g_seen.n < 16) {
        g_seen.flags[g_seen.n] = PcSaveFlags();
        g_seen.r[g_seen.n++] = *r;
    }
}

PcRegs Int33(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0, uint32_t edx = 0) {
    PcRegs r{};
    r.ax = ax;
    r.cx = cx;
    if (edx)
        r.edx = edx;
    else
        r.dx = dx;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x33, &r);
    return r;
}

TEST(DevMachine, MouseHandlerOnlyWhileInterruptsAreEnabled) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    Int10(0x0012);
    PcRegs r = Int33(0x00);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    r = Int33(0x26);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 479);
    g_seen = Seen{};
    r.ax = 0x14;
    r.cx = 0x1F;
    r.es = 0;
    r.edx = (uint32_t)(uintptr_t)Handler;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x33, &r);
    EXPECT_EQ(r.cx, 0);  // no handler before
    // With interrupts disabled the event waits.
    PcCli();
    PcMouseHost(100, 50, 640, 480, 1);
    PcPoll();
    EXPECT_EQ(g_seen.n, 0);
    PcSti();
    PcPoll();
    ASSERT_EQ(g_seen.n, 1);
    EXPECT_EQ(g_seen.r[0].ax, 1 | 2);  // moved, left down
    EXPECT_EQ(g_seen.r[0].bx, 1);
    EXPECT_EQ(g_seen.r[0].cx, 100);
    EXPECT_EQ(g_seen.r[0].dx, 50);
    EXPECT_FALSE(g_seen.flags[0] & PC_FLAG_IF);  // the handler runs with interrupts off
    EXPECT_TRUE(PcSaveFlags() & PC_FLAG_IF);     // and the flag is back afterwards
    r = Int33(0x03);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 50);
    // Ranges scale the host pointer; the handler's mask filters conditions.
    Int33(0x07, 0, 1279);
    Int33(0x08, 0, 959);
    r.ax = 0x14;
    r.cx = 0x04;  // left release only
    r.es = 0;
    r.edx = (uint32_t)(uintptr_t)Handler;
    PcInt86(0x33, &r);
    EXPECT_EQ(r.cx, 0x1F);
    EXPECT_EQ(r.edx, (uint32_t)(uintptr_t)Handler);
    PcMouseHost(320, 240, 640, 480, 1);
    PcMouseHost(320, 240, 640, 480, 0);
    PcPoll();
    ASSERT_EQ(g_seen.n, 2);
    EXPECT_EQ(g_seen.r[1].ax, 4);
    EXPECT_EQ(g_seen.r[1].cx, 640);
    EXPECT_EQ(g_seen.r[1].dx, 480);
    r = Int33(0x04, 2000, 10);  // set position: clipped to the range
    r = Int33(0x03);
    EXPECT_EQ(r.cx, 1279);
    EXPECT_EQ(r.dx, 10);
}

// Text mode: every position the driver hands out is a whole cell of 8 x 8
// virtual pixels, the centre after a reset and a position set by 04h too.
TEST(DevMachine, MouseTextModePositionsAreWholeCells) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    Int10(0x0003);
    PcRegs r = Int33(0x00);
    EXPECT_EQ(r.ax, 0xFFFF);
    r = Int33(0x03);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 96);
    Int33(0x04, 333, 101);
    r = Int33(0x03);
    EXPECT_EQ(r.cx, 328);
    EXPECT_EQ(r.dx, 96);
    r = Int33(0x26);
    EXPECT_EQ(r.cx, 639);
    EXPECT_EQ(r.dx, 199);
    // Mode 12h keeps single pixels.
    Int10(0x0012);
    Int33(0x00);
    Int33(0x04, 333, 101);
    r = Int33(0x03);
    EXPECT_EQ(r.cx, 333);
    EXPECT_EQ(r.dx, 101);
}

TEST(DevMachine, TitleNamesTheProgramInTheForeground) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    EXPECT_STREQ(PcProgramTitle(), "TEST.EXE");
}

TEST(DevMachine, WaitingMovesMergeButPressesStay) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    Int10(0x0012);
    Int33(0x00);
    g_seen = Seen{};
    PcRegs r{};
    r.ax = 0x14;
    r.cx = 0x1F;
    r.edx = (uint32_t)(uintptr_t)Handler;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x33, &r);
    PcCli();
    PcMouseHost(10, 10, 640, 480, 0);
    PcMouseHost(20, 20, 640, 480, 0);
    PcMouseHost(30, 30, 640, 480, 0);
    PcMouseHost(30, 30, 640, 480, 1);
    PcMouseHost(31, 30, 640, 480, 0);
    PcSti();
    ASSERT_EQ(g_seen.n, 3);
    EXPECT_EQ(g_seen.r[0].ax, 1);
    EXPECT_EQ(g_seen.r[0].cx, 30);
    EXPECT_EQ(g_seen.r[1].ax, 2);
    EXPECT_EQ(g_seen.r[2].ax, 1 | 4);
    EXPECT_EQ(g_seen.r[2].cx, 31);
}

void TrapHandler(PcRegs* r, void* ctx) { Handler(r); }

TEST(DevMachine, RealModeHandlerIsAFarCallToATrap) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    Int10(0x0012);
    const uint32_t at = PcSegOff(0x9000, 0x0010);
    ASSERT_TRUE(PcSetTrap(at, TrapHandler, nullptr));
    PcRegs r{};
    r.ax = 0x00;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x33, &r);
    ASSERT_EQ(r.ax, 0xFFFF);
    g_seen = Seen{};
    r = PcRegs{};
    r.ax = 0x14;
    r.cx = 0x1F;
    r.es = 0x9000;
    r.dx = 0x0010;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x33, &r);
    PcMouseHost(200, 100, 640, 480, 2);
    PcPoll();
    ASSERT_EQ(g_seen.n, 1);
    EXPECT_EQ(g_seen.r[0].ax, 1 | 8);
    EXPECT_EQ(g_seen.r[0].bx, 2);
    EXPECT_EQ(g_seen.r[0].cx, 200);
    EXPECT_EQ(g_seen.r[0].dx, 100);
    // Swapping back hands out the seg:off.
    r = PcRegs{};
    r.ax = 0x14;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x33, &r);
    EXPECT_EQ(r.cx, 0x1F);
    EXPECT_EQ(r.es, 0x9000);
    EXPECT_EQ(r.dx, 0x0010);
    PcClearTrap(at);
}

TEST(DevMachine, KeysReachInt16) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    ASSERT_TRUE(PcKeyPush(0x1E61));
    ASSERT_TRUE(PcKeyPush(0x48E0));
    PcRegs r{};
    r.ah = 0x10;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
    EXPECT_EQ(r.ax, 0x1E61);
    r = PcRegs{};
    r.ah = 0x10;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
    EXPECT_EQ(r.ax, 0x48E0);
    // The buffer holds 15 words.
    int pushed = 0;
    while (pushed < 20 && PcKeyPush(0x3920)) pushed++;
    EXPECT_EQ(pushed, 15);
    PcKeySetShiftFlags(0x06, 0x01);
    EXPECT_EQ(PcPeek8(0x417), 0x06);
    EXPECT_EQ(PcPeek8(0x418), 0x01);
}

TEST(DevMachine, PrinterPortsWriteTheirFileOrRefuse) {
    char out[] = "/tmp/pclptXXXXXX";
    const int fd = mkstemp(out);
    ASSERT_GE(fd, 0);
    close(fd);
    // LPT3 is a named pipe nobody reads: it refuses rather than block.
    std::string fifo = std::string(out) + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PcTestTextFile prof("pcprof", std::string("[Printer]\nLPT1=") + out + "\nLPT3=" + fifo + "\n");
    PcTestConfig cfg{};
    cfg.profile = prof.path;
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    auto call = [](uint8_t ah, uint8_t al, uint16_t port) {
        PcRegs r{};
        r.ah = ah;
        r.al = al;
        r.dx = port;
        r.eflags = PC_FLAG_IF;
        PcInt86(0x17, &r);
        return r.ah;
    };
    EXPECT_EQ(call(0x01, 0, 0), 0x90);
    for (char c : std::string("AB\r\n")) EXPECT_EQ(call(0x00, (uint8_t)c, 0), 0x90);
    EXPECT_EQ(call(0x02, 0, 0), 0x90);
    // LPT2 has no file: time-out and I/O error.
    EXPECT_EQ(call(0x00, 'X', 1), 0x09);
    EXPECT_EQ(call(0x02, 0, 1), 0x09);
    EXPECT_EQ(call(0x00, 'X', 2), 0x09);
    unlink(fifo.c_str());
    FILE* f = fopen(out, "rb");
    ASSERT_TRUE(f);
    char buf[16] = {0};
    const size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    unlink(out);
    EXPECT_EQ(std::string(buf, n), "AB\r\n");
}

// A pipe whose reader goes away: the next byte fails with the error bits
// (the program is not ended by SIGPIPE), and once a reader is back the port
// works again.
TEST(DevMachine, PrinterPipeWithoutReaderAnymoreRefusesAndRecovers) {
    char dir[] = "/tmp/pclpipeXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string fifo = std::string(dir) + "/lpt1";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PcTestTextFile prof("pcprof", "[Printer]\nLPT1=" + fifo + "\n");
    PcTestConfig cfg{};
    cfg.profile = prof.path;
    PcTestMachine pc(&cfg);
    ASSERT_TRUE(pc.ok);
    auto call = [](uint8_t ah, uint8_t al) {
        PcRegs r{};
        r.ah = ah;
        r.al = al;
        r.dx = 0;
        r.eflags = PC_FLAG_IF;
        PcInt86(0x17, &r);
        return r.ah;
    };
    int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    EXPECT_EQ(call(0x00, 'P'), 0x90);
    char c = 0;
    EXPECT_EQ(read(rd, &c, 1), 1);
    EXPECT_EQ(c, 'P');
    close(rd);
    EXPECT_EQ(call(0x00, 'Q'), 0x09);
    EXPECT_EQ(call(0x02, 0), 0x09);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
    rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(rd, 0);
    EXPECT_EQ(call(0x00, 'R'), 0x90);
    EXPECT_EQ(read(rd, &c, 1), 1);
    EXPECT_EQ(c, 'R');
    close(rd);
    unlink(fifo.c_str());
    rmdir(dir);
}

}  // namespace
