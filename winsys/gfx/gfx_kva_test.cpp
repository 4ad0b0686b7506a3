// The KVA driver on the PC's adapter: one scene through every entry drawn by
// the drawing engine (later and earlier model), by the processor (engine
// failed, engine that never goes idle) and by the 256-colour driver on the
// VESA adapter gives the same picture, which matches a reference of colour
// indexes kept here; then the mode tables, monitor records, engine words,
// the pointer's save area, palettes, refusals and the close.
#include <gtest/gtest.h>

#include <random>

#include "disp_fixture.h"
#include "gfx_disp.h"
#include "gfx_internal.h"
#include "gfx_kva.h"
#include "kva_fixture.h"

namespace {

constexpr int32_t W = 640, H = 480;

// Opens a driver by the two letters of its id, at 8 bits per pixel. The result is 0 when the mode
// is set and 1 when it is refused; the tests check both.
int Open(int32_t w, int32_t h, char a = 'K', char b = 'V') {
    DisplayConfig cfg = {};
    cfg.driver_id = DispDriverId(a, b);
    cfg.screen_width = w;
    cfg.screen_height = h;
    cfg.bits_per_pixel = 8;
    return DispSelectDriver(&cfg);
}

// The scene: every drawing entry once or more.
void Scene(RefScreen& ref, bool kva) {
    // The fixed seed gives each run the same random bitmaps and pointers, without which the
    // pictures of two paths could not be compared. Drawing more random numbers on one path only
    // would break that.
    std::mt19937 rng(7);
    ref.Reset(W, H);
    DispTestFill(ref, 0, 0, W, H, 20, 2);
    DispTestFill(ref, 5, 7, 100, 50, 160, 2);
    // Mix 4 is exclusive or, and the rectangle lies partly over the one before: there A0h becomes
    // FAh, and over the background 14h becomes 4Eh.
    DispTestFill(ref, 50, 30, 100, 50, 0x5A, 4);
    DispTestFill(ref, 400, 300, 97, 77, 0, 12);
    // Only 10 x 10 of the 30 x 30 pixels lie on the screen. The origin is at the bottom left, so
    // the part cut off is at the right and at the top.
    DispTestFill(ref, 630, 470, 30, 30, 96, 2);  // clipped at the top right
    DriverRequest px = {};
    px.source = DRV_NO_BITMAP;
    px.target_x = 3;
    px.target_y = 3;
    px.fg_colour = 7;
    px.fg_mix = 2;
    ASSERT_EQ(DispSetPixel(&px), 0);
    // Entries called directly, without a DispTest helper, leave the reference alone, so it is
    // brought up to date by hand here and in the steps below.
    ref.At(3, 3) = 7;
    // Two colours, opaque and with the background left alone.
    const int32_t W1 = 45, H1 = 13, s1 = 8;
    TestBm one(W1, H1, 1, s1 * H1);
    for (auto& v : one.bits) v = (uint8_t)rng();
    // The second pass starts at source bit 3, so the data is not aligned to a byte and the width
    // falls to 42; its background mix of 5 leaves the screen as it was where the bitmap has a
    // zero.
    for (int pass = 0; pass < 2; pass++) {
        // Straight after an engine fill under it: the bitmap must wait.
        DispTestFill(ref, pass ? 201 : 99, 199, W1 + 4, H1 + 4, pass ? 162 : 144, 2);
        DriverRequest r = {};
        r.source = one.bm();
        r.source_x = pass ? 3 : 0;
        r.target_x = pass ? 203 : 101;
        r.target_y = 201;
        r.width = W1 - r.source_x;
        r.height = H1;
        r.fg_colour = pass ? 2 : 180;
        r.bg_colour = 96;
        r.bg_mix = pass ? 5 : 2;
        ASSERT_EQ(DispPutBitmap(&r), 0);
        for (int32_t j = 0; j < H1; j++)
            for (int32_t i = 0; i < r.width; i++) {
                const int32_t s = r.source_x + i;
                // The leftmost pixel is the top bit of its byte: s = 11 is byte 1, bit 4. A row of
                // 45 bits needs 6 bytes and is padded to 8, a multiple of four.
                const bool b = one.bits[j * s1 + s / 8] >> (7 - s % 8) & 1;
                if (b) ref.At(r.target_x + i, 201 + j) = (uint8_t)r.fg_colour;
                if (!b && !pass) ref.At(r.target_x + i, 201 + j) = 96;
            }
    }
    // Eight bits through the device form: the palette as the colour table.
    TestBm col(70, 30, 8, 72 * 30);
    // With the device palette as its colour table the bitmap's values are already screen indexes,
    // so the reference can take the pixels as they are. Rows of 70 bytes are padded to 72.
    memcpy(col.table(), DevicePalette, 1024);
    std::vector<uint8_t> pixels(72 * 30);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 70; x++) pixels[y * 72 + x] = (uint8_t)((7 * x + 3 * y) % 256);
    DriverRequest q = {};
    q.source = col.bm();
    q.bits = pixels.data();
    ASSERT_EQ(DispSetBitmapBits(&q), 0);
    q = {};
    q.source = col.bm();
    q.target_x = 300;
    q.target_y = 50;
    q.width = 70;
    q.height = 30;
    ASSERT_EQ(DispPutBitmap(&q), 0);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 70; x++) ref.At(300 + x, 50 + y) = pixels[y * 72 + x];
    // Four bits: entry v is palette colour 16 v + 3.
    TestBm four(13, 9, 4, 2 * GfxScanSize(13, 9, 4));
    // The colours are picked from the palette itself so that the match is exact: value 5 must come
    // out as index 83, and not merely as something close.
    for (int i = 0; i < 16; i++) four.SetColour(i, DevicePalette[16 * i + 3]);
    std::vector<uint8_t> nib(8 * 9);
    for (auto& v : nib) v = (uint8_t)rng();
    q = {};
    q.source = four.bm();
    q.bits = nib.data();
    ASSERT_EQ(DispSetBitmapBits(&q), 0);
    q = {};
    q.source = four.bm();
    q.target_x = 20;
    q.target_y = 300;
    q.width = 13;
    q.height = 9;
    ASSERT_EQ(DispPutBitmap(&q), 0);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 13; x++) {
            // The left pixel of a pair is in the high half of the byte. Thirteen pixels take 7
            // bytes, padded to 8 per row.
            const uint8_t b = nib[y * 8 + x / 2], v = (uint8_t)(x & 1 ? b & 15 : b >> 4);
            ref.At(20 + x, 300 + y) = (uint8_t)(16 * v + 3);
        }
    // Overlapping copies each way, and one across bank boundaries.
    DispTestCopy(ref, 240, 110, 243, 108, 150, 80);
    // Together with the copy before and the two after, this covers the four combinations of left
    // or right with up or down. Each source overlaps its target, so a copy that starts at the
    // wrong corner reads pixels it has already overwritten.
    DispTestCopy(ref, 100, 100, 110, 90, 60, 40);
    DispTestCopy(ref, 100, 300, 90, 310, 60, 40);
    DispTestCopy(ref, 300, 45, 296, 52, 80, 40);
    // Counted from the top the source is rows 98 to 109. With 640 bytes a row, the 64K boundary
    // falls in row 102 at column 256, in the middle of a run. The shift of 7 also pushes the right
    // edge off the screen.
    DispTestCopy(ref, 0, 370, 7, 362, 640, 12);
    // A pointer image as an icon, and the mouse pointer moved once.
    TestPointer icon(32, 32, rng);
    DriverRequest ic = {};
    ic.source = icon.b->bm();
    ic.target_x = 200;
    ic.target_y = 400;
    ic.width = 32;
    ic.height = 32;
    ASSERT_EQ(DispDrawPointerImage(&ic), 0);
    icon.Draw(ref, 0, 0, 200, 400, 32, 32, g_disp_pointer_colours);
    TestPointer ptr(40, 40, rng);
    // The pointer covers the icon just drawn, so the background it has to save is not one plain
    // colour.
    DriverRequest pr = {};
    pr.source = ptr.b->bm();
    pr.target_x = 190;
    pr.target_y = 390;
    pr.width = 40;
    pr.height = 40;
    ASSERT_EQ(DispDrawPointer(&pr), 0);
    if (kva) {
        // The background went to the 40 rows below the screen.
        std::vector<uint8_t> row(40);
        for (int32_t j = 0; j < 40; j++) {
            // The processor reads video memory directly, so the engine must have finished the copy
            // to the save area first.
            DispKvaWaitIdle();
            // Rows are numbered from the top here, and the reference from the bottom: j = 0 is row
            // 519 and j = 39 is row 480, the first one below the screen. The reference still holds
            // the background, because the pointer has not been drawn into it.
            DispKvaReadRun(H + 40 - 1 - j, 0, row.data(), 40);
            for (int32_t i = 0; i < 40; i++)
                ASSERT_EQ(row[i], ref.At(190 + i, 390 + j)) << i << "," << j;
        }
    }
    pr.target_x = 560;
    pr.target_y = 400;
    ASSERT_EQ(DispMovePointer(&pr), 0);
    // Moving must put back the background at the old place, so the reference gets the pointer at
    // the new place only.
    ptr.Draw(ref, 0, 0, 560, 400, 40, 40, g_disp_pointer_colours);
    // Reads: single pixels and a rectangle into a bitmap.
    for (auto [x, y] : {std::pair{3, 3}, {210, 410}, {639, 479}, {0, 0}, {250, 115}}) {
        DriverRequest r = {};
        r.source_x = x;
        r.source_y = y;
        // The point 210,410 was under the pointer before the move and shows whether the icon
        // beneath it came back; 639,479 is the far corner.
        ASSERT_EQ(DispQueryPixel(&r), 0);
        EXPECT_EQ(r.fg_colour, ref.At(x, y)) << x << "," << y;
    }
    TestBm got(50, 20, 8, 52 * 20);
    DriverRequest g = {};
    g.source = got.bm();
    g.source_x = 240;
    g.source_y = 110;
    g.width = 50;
    g.height = 20;
    ASSERT_EQ(DispGetBitmap(&g), 0);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 50; x++) ASSERT_EQ(got.bits[y * 52 + x], ref.At(240 + x, 110 + y));
    // Reading from the screen also fills in the bitmap's colour table, which has to be the current
    // palette for the indexes to mean anything.
    EXPECT_EQ(0, memcmp(got.table(), DevicePalette, 1024));
}

std::vector<uint32_t> Picture() {
    // Room for the largest mode the tests set; the vector is then cut to the size reported, so
    // comparing two pictures compares their sizes as well.
    std::vector<uint32_t> rgb(1280 * 1024);
    int w = 0, h = 0;
    EXPECT_TRUE(PcTestScreen(rgb.data(), &w, &h));
    rgb.resize((size_t)w * h);
    return rgb;
}

enum class Path { Engine, EarlyEngine, Processor, StuckEngine, Vesa };
struct PathRun {
    // Level=5 through the extender gives the later model, while BIOS=no leaves the slot search and
    // so the earlier one. The Processor run has a working engine that is switched off after
    // opening, and the StuckEngine run has one that the driver must give up by itself.
    Path path;
    const char* keys;
    bool extender;  // the adapter information comes through the extender
};

TEST(KvaDriver, EveryEntryGivesTheSamePictureOnEveryPath) {
    const PathRun runs[] = {
        {Path::Engine, "Present=yes\nLevel=5\nBusyPolls=3\n", true},
        {Path::EarlyEngine, "Present=yes\nBusyPolls=5\nBIOS=no\n", false},
        {Path::Processor, "Present=yes\nLevel=5\n", true},
        {Path::StuckEngine, "Present=yes\nLevel=5\nBusyPolls=never\n", true},
        {Path::Vesa, "", false},
    };
    std::vector<uint32_t> first;
    for (const PathRun& run : runs) {
        SCOPED_TRACE((int)run.path);
        KvaPc pc(run.keys);
        ASSERT_TRUE(pc.ok());
        if (run.extender) pc.Extender();
        const bool kva = run.path != Path::Vesa;
        // This is a global setting, put back at the end of the run so that other tests meet the
        // usual value.
        g_disp_video_cache_bytes = 0;  // the 256-colour driver without its shadow
        ASSERT_EQ(Open(W, H, kva ? 'K' : 'V', kva ? 'V' : 'E'), 0);
        // This has to come after opening, since the opening is what decides whether the engine is
        // used.
        if (run.path == Path::Processor) g_disp_kva.engine_used = 0;
        if (kva) {
            EXPECT_EQ(g_disp_kva.engine_used != 0,
                      run.path == Path::Engine || run.path == Path::EarlyEngine);
            EXPECT_EQ(g_disp_kva.engine_stuck != 0, run.path == Path::StuckEngine);
        }
        RefScreen ref;
        Scene(ref, kva);
        // The engine may still be at work when the last entry returns, and the picture is taken
        // from video memory.
        if (kva) DispKvaWaitIdle();
        EXPECT_TRUE(DispTestMatches(ref, DevicePalette));
        const std::vector<uint32_t> pic = Picture();
        // The first run supplies the picture for the others. As the reference check has already
        // been made on it, a later difference points to the path being run.
        if (first.empty())
            first = pic;
        else
            EXPECT_TRUE(pic == first);
        DispRemovePointer(nullptr);
        DispTestCloseDriver();
        g_disp_video_cache_bytes = 3072u * 1024u;
    }
}

// Reads an indexed register: the index goes to base + 0Ah and the value comes from base + 0Bh. It
// leaves the index port changed.
uint8_t Reg(uint16_t base, uint8_t i) {
    PcOutPort8((uint16_t)(base + 0x0A), i);
    return PcInPort8((uint16_t)(base + 0x0B));
}

TEST(KvaDriver, BuiltInTablesAndMonitorRecords) {
    struct Case {
        int32_t w, h;
        // Register 12h holds the width in units of 8 pixels, less one: 800 / 8 - 1 = 99 = 63h.
        // Registers 22h and 23h hold the number of lines less one, low byte first: 600 - 1 = 257h
        // gives 57h and 02h. The 400-line mode runs with the timing for 480 lines, hence its 1DFh.
        uint8_t r12, r22, r23;
    } cases[] = {{640, 480, 0x4F, 0xDF, 0x01},
                 {640, 400, 0x4F, 0xDF, 0x01},
                 {800, 600, 0x63, 0x57, 0x02},
                 {1024, 768, 0x7F, 0xFF, 0x02},
                 {1280, 1024, 0x9F, 0xFF, 0x03}};
    for (const Case& c : cases) {
        KvaPc pc("Present=yes\nBIOS=no\n");
        ASSERT_TRUE(pc.ok());
        ASSERT_EQ(Open(c.w, c.h), 0) << c.w;
        EXPECT_EQ(Reg(0x2100, 0x12), c.r12) << c.w;
        EXPECT_EQ(Reg(0x2100, 0x22), c.r22) << c.w;
        EXPECT_EQ(Reg(0x2100, 0x23), c.r23) << c.w;
        // The distance between rows is kept in units of 8 bytes over two registers: 1280 gives
        // 160.
        EXPECT_EQ(Reg(0x2100, 0x43) | Reg(0x2100, 0x44) << 8, c.w / 8) << c.w;
        EXPECT_EQ(Reg(0x2100, 0x64), 0xFF);
        std::vector<uint32_t> pic = Picture();
        EXPECT_EQ(pic.size(), (size_t)c.w * (c.h == 400 ? 480 : c.h)) << c.w;
        DispCloseDriver();
    }
    // A monitor record for the size replaces the table; one for another size
    // does not.
    for (int32_t h : {480, 400}) {
        KvaPc pc("Present=yes\nMonitor=4D21\n");
        ASSERT_TRUE(pc.ok());
        pc.Extender();
        // The 640 x 480 timing with a marker in register 7Fh.
        std::vector<uint8_t> cmds = {1, 0x12, 0x4F, 1, 0x22, 0xDF, 1, 0x23, 0x01, 1, 0x7F, 0x5A};
        const std::vector<uint8_t> f = KvaMonitorFile(KvaModeSection({{640, 480, cmds}}));
        pc.File("KVA$DPXS", "MON4D21.QDB", f.data(), f.size());
        ASSERT_EQ(Open(640, h), 0);
        // The flag stays set for both heights: the file was loaded, and whether it has a record
        // for the size is a separate matter decided when the mode is set.
        EXPECT_EQ(+g_kva.flags & KVA_FLAG_BIOS, KVA_FLAG_BIOS);
        // For 400 lines no record matches and the built-in table is used, so the marker is
        // missing. Register 18h shows the reverse: the table writes 55h there and the record's
        // commands do not touch it.
        EXPECT_EQ(Reg(0x2100, 0x7F), h == 480 ? 0x5A : 0x00) << h;
        EXPECT_EQ(Reg(0x2100, 0x18), h == 480 ? 0x00 : 0x55) << h;  // the table's
        DispCloseDriver();
    }
}

TEST(KvaDriver, EngineWordsOfFillsAndCopies) {
    KvaPc pc("Present=yes\nBusyPolls=1000\n");
    ASSERT_TRUE(pc.ok());
    ASSERT_EQ(Open(W, H), 0);
    const uint32_t e = g_kva.engine;
    RefScreen ref;
    ref.Reset(W, H);
    // A copy to the right starts at the right edge and adds 4 to the operation word; a copy down
    // the screen starts at the bottom row and adds 2. Down means a negative dy, because y counts
    // upwards in the request.
    struct Case {
        int32_t dx, dy;
        uint32_t op;
        bool right, bottom;
    } cases[] = {{10, -10, 0xA8119006, true, true},
                 {10, 10, 0xA8119004, true, false},
                 {-10, -10, 0xA8119002, false, true},
                 {-10, 10, 0xA8119000, false, false}};
    for (const Case& c : cases) {
        const int32_t sx = 100, sy = 200, w = 50, h = 30;
        DispTestCopy(ref, sx, sy, sx + c.dx, sy + c.dy, w, h);
        EXPECT_EQ(PcPeek32(e + 0x7C), c.op) << c.dx << "," << c.dy;
        // The engine counts rows from the top: 480 - 200 - 30 = 250 for the source, and 260 for
        // the target when dy is -10. Starting at the bottom adds 29, which gives 279 and 289.
        const int32_t top = H - sy - h, dtop = H - (sy + c.dy) - h;
        EXPECT_EQ(PcPeek16(e + 0x70), sx + (c.right ? w - 1 : 0));
        EXPECT_EQ(PcPeek16(e + 0x72), top + (c.bottom ? h - 1 : 0));
        EXPECT_EQ(PcPeek16(e + 0x78), sx + c.dx + (c.right ? w - 1 : 0));
        EXPECT_EQ(PcPeek16(e + 0x7A), dtop + (c.bottom ? h - 1 : 0));
        // Width and height are given to the engine less one, so a size of zero has no valid form
        // and has to be caught earlier.
        EXPECT_EQ(PcPeek16(e + 0x60), w - 1);
        EXPECT_EQ(PcPeek16(e + 0x62), h - 1);
    }
    // Invert: exclusive or with FFh.
    DispTestFill(ref, 10, 20, 30, 40, 0x33, 12);
    EXPECT_EQ(PcPeek32(e + 0x7C), 0x08118000u);
    EXPECT_EQ(PcPeek8(e + 0x48), 6);
    // Inverting ignores the request's colour 33h: the same function as for mix 4 is used, with FFh
    // as the colour.
    EXPECT_EQ(PcPeek32(e + 0x58), 0xFFu);
    EXPECT_EQ(PcPeek16(e + 0x7A), H - 20 - 40);
    DispTestFill(ref, 10, 20, 30, 40, 0x33, 4);
    EXPECT_EQ(PcPeek8(e + 0x48), 6);
    EXPECT_EQ(PcPeek32(e + 0x58), 0x33u);
    DispTestFill(ref, 10, 20, 30, 40, 0x33, 7);
    EXPECT_EQ(PcPeek8(e + 0x48), 3);
    // Nothing for an empty rectangle.
    DispTestFill(ref, 10, 20, 0, 40, 0x44, 2);
    // The colour register still shows 33h and not 44h, so the empty request returned before it
    // wrote to the engine.
    EXPECT_EQ(PcPeek32(e + 0x58), 0x33u);
    DispKvaWaitIdle();
    EXPECT_TRUE(DispTestMatches(ref, DevicePalette));
    DispCloseDriver();
}

TEST(KvaDriver, ModeSetClearsAllVideoMemoryInRowsOfTheScreen) {
    for (int32_t w : {640, 800, 1024}) {
        KvaPc pc("Present=yes\n");
        ASSERT_TRUE(pc.ok());
        ASSERT_EQ(Open(w, w == 640 ? 480 : w * 3 / 4), 0);
        // Sixteen banks of 64K make 1 MB. They are filled with 5Ah, the part below the visible
        // screen included, so that bytes the next mode set misses can be seen. The same PC is used
        // for both openings, which keeps its memory.
        std::vector<uint8_t> bank(65536, 0x5A);
        for (int b = 0; b < 16; b++) {
            DispKvaSetBank(b);
            PcMemWrite(0xA0000, bank.data(), bank.size());
        }
        DispCloseDriver();
        ASSERT_EQ(Open(w, w == 640 ? 480 : w * 3 / 4), 0);
        DispKvaWaitIdle();
        for (int b = 0; b < 16; b++) {
            DispKvaSetBank(b);
            PcMemRead(0xA0000, bank.data(), bank.size());
            // The clearing is checked in whole rows only. For width 640, 1 MB leaves 256 bytes
            // over, so 65280 bytes of the last bank are compared; for 800 there are 576 left over;
            // 1024 divides evenly and the full bank counts.
            const uint32_t tail =
                b == 15 ? (uint32_t)(65536 - (16u * 65536u) % (uint32_t)w) : 65536;
            for (uint32_t i = 0; i < tail; i++)
                ASSERT_EQ(bank[i], 0) << "width " << w << " bank " << b << " byte " << i;
        }
        DispCloseDriver();
    }
}

TEST(KvaDriver, SlotSearchMeasuresVideoMemory) {
    for (int kb : {512, 1024}) {
        KvaPc pc("Present=yes\nBIOS=no\nMemory=" + std::to_string(kb) + "\n");
        ASSERT_TRUE(pc.ok());
        ASSERT_EQ(Open(W, H), 0);
        // The size is in units of 64K: 512K gives 8 and 1024K gives 16. Detection by slot leaves
        // it at 0, so it is found in the course of opening.
        EXPECT_EQ(+g_kva.mem_size, kb / 64);
        DispCloseDriver();
    }
}

TEST(KvaDriver, EngineThatNeverFinishesIsGivenUpWithinItsBound) {
    KvaPc pc("Present=yes\nBusyPolls=never\n");
    ASSERT_TRUE(pc.ok());
    // Opening still succeeds with an engine that stays busy; the driver falls back to drawing with
    // the processor.
    ASSERT_EQ(Open(W, H), 0);
    EXPECT_EQ(+g_kva.flags & KVA_FLAG_LATE, 0);  // the slot search: the earlier model
    EXPECT_FALSE(g_disp_kva.engine_used);
    EXPECT_TRUE(g_disp_kva.engine_stuck);
    // Once the engine is marked stuck the wait returns without polling. Otherwise each drawing
    // call would go through the full bound again.
    EXPECT_EQ(DispKvaWaitIdle(), 0);  // at once from now on
    RefScreen ref;
    ref.Reset(W, H);
    DispTestFill(ref, 1, 2, 30, 40, 99, 2);
    DispTestCopy(ref, 0, 0, 5, 5, 40, 40);
    EXPECT_TRUE(DispTestMatches(ref, DevicePalette));
    DispCloseDriver();
}

TEST(KvaDriver, RefusalsWhileBusyAndBadSizes) {
    KvaPc pc("Present=yes\n");
    ASSERT_TRUE(pc.ok());
    // There is no mode of 350 lines. The refusal must leave things so that the valid size can be
    // opened straight after.
    EXPECT_EQ(Open(640, 350), 1);
    ASSERT_EQ(Open(W, H), 0);
    DriverRequest r = {};
    r.source = DRV_NO_BITMAP;
    r.width = r.height = 4;
    // With the flag set the entries return 1 before they look at the request. It is a global, so
    // the test has to clear it before going on.
    DriverBusyFlag = 1;
    EXPECT_EQ(DispCopyScreenRect(&r), 1);
    EXPECT_EQ(DispDrawPointer(&r), 1);
    EXPECT_EQ(DispRemovePointer(&r), 1);
    DriverBusyFlag = 0;
    // A bitmap of 24 bits per pixel is refused by the three entries that take a bitmap, since this
    // driver draws with 256 colours.
    TestBm rgb(4, 4, 24, 64);
    r.source = rgb.bm();
    EXPECT_EQ(DispPutBitmap(&r), 1);
    EXPECT_EQ(DispGetBitmap(&r), 1);
    EXPECT_EQ(DispSetBitmapBits(&r), 1);
    DispCloseDriver();
    KvaPc none("");
    ASSERT_TRUE(none.ok());
    // Without an adapter in the PC, even a size that is otherwise good is refused.
    EXPECT_EQ(Open(W, H), 1);
}

TEST(KvaDriver, PalettesAndTheClose) {
    KvaPc pc("Present=yes\n");
    ASSERT_TRUE(pc.ok());
    ASSERT_EQ(Open(W, H), 0);
    uint32_t startup[256], grey[256];
    DispSvgaStartupPalette(startup);
    DispSvgaGreyPalette(grey);
    EXPECT_EQ(0, memcmp(DevicePalette, startup, sizeof startup));
    // One word written to the index port sets index and data together: for entry 22 it is 1660h,
    // register 60h with the value 16h. Three reads of register 65h then give red, green and blue
    // in turn, so their order and number matter.
    auto dac = [](uint8_t i, uint8_t out[3]) {
        PcOutPort16(0x210A, (uint16_t)(0x60 | i << 8));
        for (int k = 0; k < 3; k++) out[k] = Reg(0x2100, 0x65);
    };
    uint8_t c[3];
    dac(22, c);
    // The adapter keeps six bits of each colour in the upper part of the byte, so the two lowest
    // bits are lost.
    EXPECT_EQ(c[0], startup[22] >> 16 & 0xFC);
    EXPECT_EQ(c[1], startup[22] >> 8 & 0xFC);
    EXPECT_EQ(c[2], startup[22] & 0xFC);
    DispLoadGrayPalette();
    EXPECT_EQ(0, memcmp(DevicePalette, grey, sizeof grey));
    for (int i = 0; i < 256; i++) {
        // Six bits would make four neighbouring greys the same. The two lost bits therefore choose
        // which parts go up by one step of 4: 82h has v = 80h and remainder 2, which gives 84h,
        // 80h, 84h. Above 251 v is FCh and adding 4 would wrap to 0, so the plain value is used.
        const uint8_t b = (uint8_t)grey[i], v = b & 0xFC;
        dac((uint8_t)i, c);
        const uint8_t want[4][3] = {{v, v, (uint8_t)(v + 4)},
                                    {v, v, v},
                                    {(uint8_t)(v + 4), v, (uint8_t)(v + 4)},
                                    {(uint8_t)(v + 4), v, v}};
        const uint8_t* w = b > 251 ? want[1] : want[b % 4];
        ASSERT_EQ(c[0], w[0]) << i;
        ASSERT_EQ(c[1], w[1]) << i;
        ASSERT_EQ(c[2], w[2]) << i;
    }
    for (uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x808080u, 0xFF0000u})
        EXPECT_EQ(DispRgbToIndex(rgb), DispSvgaNearestIndex(rgb));
    DispLoadColorPalette();
    // The round trip must restore the startup palette exactly, which shows that loading the greys
    // did not alter the table it came from.
    EXPECT_EQ(0, memcmp(DevicePalette, startup, sizeof startup));
    ASSERT_EQ(DispCloseDriver(), 0);
    // Bit 0 of port 3C3h enables the VGA; it has to be on again after the close, or the text
    // screen could not be seen.
    EXPECT_EQ(PcInPort8(0x3C3) & 1, 1);
    std::vector<uint32_t> pic = Picture();
    EXPECT_EQ(pic.size(), (size_t)640 * 400);  // text mode shows again
}

}  // namespace
