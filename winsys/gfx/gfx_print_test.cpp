// Printing: printer settings, the page journal and its images, bands and
// halftoning, and a page replayed band by band against the same page drawn
// directly.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "prn_fixture.h"
#include "test_display.h"
#include "vu_profile.h"

#include <pc/pctest.h>
#include <stdio.h>

namespace {

// Common ground for the tests: an 8-bit display and a profile for printer type 1 at 150 dpi on
// paper 1. Tests that end by comparing GfxLiveBlocks() with live prove that they gave back what
// they allocated.
struct PrintTest : ::testing::Test {
    uint32_t live = 0;
    void SetUp() override {
        TestDisplayInstall(64, 48, 8);
        PrnTestProfile(PrnTestProfileText(1, 150, 1, 0, 64));
        // Taken after the display and the profile are set up, so that blocks held by them do not
        // count as leaks.
        live = GfxLiveBlocks();
    }
    // Runs even when an ASSERT leaves a test half way, so it also clears the band observer, whose
    // target is a local of its test, and switches off a pending allocation failure.
    void TearDown() override {
        g_prn_band_observer = nullptr;
        PrnResetUi();
        PrnFreePrinterTable();
        PrnTestProfileFree();
        GfxResetLinks();
        GfxFailAllocAfter(0);
        TestDisplayRemove();
    }
};

// ---- Settings

TEST_F(PrintTest, PrintableAreaOfPaperResolutionAndDirection) {
    // The sizes are in pixels, and each one expected here is a multiple of 8. The row with
    // direction 1 is the one whose width exceeds its height.
    struct {
        int type, dpi, paper, dir, w, h;
    } cases[] = {
        {9, 180, 0, 0, 1312, 1864},
        {0, 300, 0, 0, 2192, 3112},
        {0, 300, 2, 0, 2264, 2904},
        {4, 240, 1, 1, 2112, 1488},
    };
    for (auto& c : cases) {
        PrinterSettings s = {};
        s.printer_type = c.type;
        s.resolution = c.dpi;
        s.paper = c.paper;
        s.direction = c.dir;
        PrnComputePrintableArea(&s);
        EXPECT_EQ(s.printable_width, c.w) << c.type << " " << c.dpi;
        EXPECT_EQ(s.printable_height, c.h) << c.type << " " << c.dpi;
        EXPECT_EQ(memcmp(s.caps, g_printer_caps[c.type], sizeof s.caps), 0);
    }
}

TEST_F(PrintTest, SettingsFromTheProfileAndTheirDefaults) {
    PrinterSettings s;
    PrnLoadSettings(&s);
    EXPECT_EQ(s.printer_type, 1);
    EXPECT_EQ(s.resolution, 150);
    EXPECT_EQ(s.paper, 1);
    EXPECT_EQ(s.port, 0);
    // This profile has no printer section, so the values below are pure defaults. The port changes
    // too, from the fixture's 0 to 1.
    PrnTestProfile("[VU_ControlPanel]\r\nCodePage=932\r\n");
    PrnLoadSettings(&s);
    EXPECT_EQ(s.printer_type, 9);
    EXPECT_EQ(s.resolution, 180);
    EXPECT_EQ(s.paper, 0);
    EXPECT_EQ(s.port, 1);
    EXPECT_EQ(s.printable_width, 1312);
}

// A type or paper outside the tables is taken as the default, never used as
// an index.
TEST_F(PrintTest, TypeAndPaperOutOfRangeAreNotUsedAsIndexes) {
    // 10 and 3 lie just past the largest type and paper accepted elsewhere in these tests, 9 and
    // 2. The zero DPI must be replaced as well.
    for (const char* v : {"PrinterID=10\r\nPaperID=3", "PrinterID=-1\r\nPaperID=-7",
                          "PrinterID=99999\r\nPaperID=1000000"}) {
        PrnTestProfile(std::string("[PLEX_PRINTER_DRIVER]\r\n") + v + "\r\nDPI=0\r\n");
        PrinterSettings s;
        PrnLoadSettings(&s);
        EXPECT_EQ(s.printer_type, 9) << v;
        EXPECT_EQ(s.paper, 0) << v;
        EXPECT_EQ(s.resolution, 180) << v;  // a divisor of the drivers
        EXPECT_EQ(s.printable_width, 1312) << v;
    }
    // A resolution no printer has would overflow the page's size.
    for (const char* v : {"DPI=1073741823", "DPI=2147483647", "DPI=1201"}) {
        PrnTestProfile(std::string("[PLEX_PRINTER_DRIVER]\r\nPrinterID=0\r\n") + v + "\r\n");
        PrinterSettings s;
        PrnLoadSettings(&s);
        EXPECT_EQ(s.resolution, 300) << v;
        EXPECT_EQ(s.printable_width, 2192) << v;
    }
    // Here the profile has no PaperID at all, so paper 0 comes from the missing key and not from a
    // rejected value.
    for (const char* v : {"PrinterID=10"}) {
        PrnTestProfile(std::string("[PLEX_PRINTER_DRIVER]\r\n") + v + "\r\nDPI=0\r\n");
        PrinterSettings s;
        PrnLoadSettings(&s);
        EXPECT_EQ(s.printer_type, 9) << v;
        EXPECT_EQ(s.paper, 0) << v;
        EXPECT_EQ(s.resolution, 180) << v;  // a divisor of the drivers
        EXPECT_EQ(s.printable_width, 1312) << v;
    }
}

TEST_F(PrintTest, DeviceCapabilities) {
    int32_t v = 0;
    // Indexes 4 and 5 give the printable size of the fixture's page. 8 and 9 give its resolution
    // in pixels per metre, cut to a whole number: 150 / 0.0254 = 5905.5, so 5905. 37 and 38 give
    // the same resolution as dots per inch.
    struct {
        int32_t index, want;
    } cases[] = {{4, 928}, {5, 1320}, {8, 5905}, {9, 5905}, {14, 8},
                 {27, 0},  {35, 20},  {36, 20},  {37, 150}, {38, 150}};
    for (auto& c : cases) {
        ASSERT_EQ(PrnQueryDeviceCaps(nullptr, c.index, 1, &v), 1) << c.index;
        EXPECT_EQ(v, c.want) << c.index;
    }
    EXPECT_EQ(PrnQueryDeviceCaps(nullptr, 4, 2, &v), 0);
    EXPECT_EQ(PrnQueryDeviceCaps(nullptr, 6, 1, &v), 0);
}

TEST_F(PrintTest, PrinterListAndItsEnumeration) {
    ASSERT_EQ(PrnLoadPrinterTable(3), 0);
    ASSERT_EQ(PrnPrinterCount(), 1u);
    SpoolerPrinter* p = PrnFindPrinter("PLEX");
    ASSERT_TRUE(p);
    EXPECT_STREQ(p->driver_device, "MVQPLEX.X");
    ASSERT_TRUE(p->job_properties);
    EXPECT_EQ(p->job_properties->size, 105u);
    EXPECT_EQ(p->job_properties->settings.printer_type, 1);
    EXPECT_FALSE(PrnFindPrinter("OTHER"));

    // The counters start at 9 so that a value left alone can be told from one set to zero. The
    // call with level 2 fails and must leave ret as it was.
    uint32_t ret = 9, total = 9, needed = 9;
    uint8_t buf[100];
    EXPECT_EQ(PrnEnumPrinters(nullptr, 2, buf, sizeof buf, &ret, &total, &needed, nullptr), 1);
    EXPECT_EQ(ret, 9u);
    // One entry takes 44 bytes, so 40 are too few: no entry is returned, but total and needed
    // still tell the caller how large a buffer to bring. Exactly 44 is enough in the next call.
    EXPECT_EQ(PrnEnumPrinters(nullptr, 3, buf, 40, &ret, &total, &needed, nullptr), 234);
    EXPECT_EQ(ret, 0u);
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(needed, 44u);
    EXPECT_EQ(PrnEnumPrinters(nullptr, 3, buf, 44, &ret, &total, &needed, nullptr), 0);
    EXPECT_EQ(ret, 1u);
    SpoolerPrinter copy;
    // Copied out because a byte array need not be aligned for a SpoolerPrinter.
    memcpy(&copy, buf, 44);
    EXPECT_EQ(copy.flags, SPF_DEFAULT);
    EXPECT_EQ(p->flags, 0);  // only the copies carry the default flag
}

TEST_F(PrintTest, LongProfileFieldsAreCutToTheirBuffers) {
    std::string name(100, 'N');
    // Port, driver and name are each given long values. The name is cut to 63 characters and a
    // terminator, and the cut name is the one that PrnFindPrinter knows.
    PrnTestProfile("[VU_SPOOLER_PRINTER]\r\nP=LPT1LPT1LPT1;" + std::string(90, 'D') + ";" + name +
                   "\r\n");
    ASSERT_EQ(PrnLoadPrinterTable(3), 0);
    ASSERT_EQ(PrnPrinterCount(), 1u);
    EXPECT_EQ(strlen(PrnFindPrinter(std::string(63, 'N').c_str())->name), 63u);
}

TEST_F(PrintTest, JobPropertiesAreCopiedNoFurtherThanTheBlockHolds) {
    // Without a block the call returns the size it needs, the same 105 bytes that the printer
    // table gives its job properties.
    EXPECT_EQ(PrnSettingsCall(nullptr, "PLEX", 2), 105);
    // The block announces 64 bytes in its first four, less than the 105 available. The 8 bytes
    // behind it are guards that must keep their 0xAB.
    uint8_t block[64 + 8];
    memset(block, 0xAB, sizeof block);
    uint32_t size = 64;
    memcpy(block, &size, 4);
    EXPECT_EQ(PrnSettingsCall(block, "PLEX", 2), 1);
    for (size_t i = 64; i < sizeof block; i++) EXPECT_EQ(block[i], 0xAB) << i;
}

TEST_F(PrintTest, Helpers) {
    // Rows are padded to whole 4-byte units. For example 5 pixels of 24 bits are 15 bytes and take
    // 16, and 33 pixels of 1 bit are 5 bytes and take 8.
    EXPECT_EQ(PrnRowBytes(1, 1), 4u);
    EXPECT_EQ(PrnRowBytes(33, 1), 8u);
    EXPECT_EQ(PrnRowBytes(9, 4), 8u);
    EXPECT_EQ(PrnRowBytes(5, 24), 16u);
    EXPECT_EQ(PrnRowBytes(5, 8), 8u);
    char d[6] = "xxxxx";
    // Exactly the given number of digits is written and no terminator, which is why the fifth
    // character is still an x. A number too long for its field loses its leading digits: 12345 in
    // three gives 345.
    PrnFormatDigits(d, 4, 42);
    EXPECT_STREQ(d, "0042x");
    PrnFormatDigits(d, 3, 12345);
    EXPECT_EQ(memcmp(d, "345", 3), 0);
    EXPECT_EQ(PrnParseHex("0000001A", 8), 26u);
    EXPECT_EQ(PrnParseHex("ffFF", 4), 0xFFFFu);
}

// ---- Journal

TEST_F(PrintTest, JournalCountsOrdersAndFreesEverything) {
    OrderJournal* j = PrnCreateJournal(928, 1320, 20, 20);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->block->page_width, 928);
    EXPECT_EQ(j->block->cell_height, 20);
    uint8_t data[64] = {};
    // enc is what the order adds to the encoded size and field is the length stored with it. Codes
    // 12, 13 and 56 count as 2 bytes whatever data they bring, 33 and 128 add 2 to their data, the
    // codes above 65000 add 4, and 243 adds 1.
    struct {
        uint32_t code, len, enc, field;
    } cases[] = {{12, 1, 2, 1},     {13, 3, 2, 1},     {56, 1, 2, 1},       {33, 8, 10, 8},
                 {128, 18, 20, 18}, {65237, 6, 10, 6}, {65264, 40, 44, 40}, {243, 20, 21, 0x0504}};
    // For code 243 the length field is made from these two bytes, low byte first: 4 and 5 give
    // 0x0504.
    data[0] = 4;
    data[1] = 5;
    uint32_t enc = 0;
    for (auto& c : cases) {
        ASSERT_EQ(PrnJournalRecord(j, c.code, c.len, data), 1);
        enc += c.enc;
        EXPECT_EQ(j->encoded_size, enc) << c.code;
        EXPECT_EQ(j->tail->length, c.field) << c.code;
        // The data is kept in full even where less is counted: code 13 stores 3 bytes with a
        // length field of 1.
        EXPECT_EQ(memcmp(j->tail->data, data, c.len), 0);
    }
    EXPECT_EQ(j->order_count, 8u);
    // A record that cannot be allocated returns 0 and must not be counted, so the journal stays at
    // eight orders and can still be freed normally.
    GfxFailAllocAfter(1);
    EXPECT_EQ(PrnJournalRecord(j, 33, 8, data), 0);
    GfxFailAllocAfter(0);
    EXPECT_EQ(j->order_count, 8u);
    PrnFreeJournal(j);
    EXPECT_EQ(GfxLiveBlocks(), live);
}

// A string of 300 characters keeps its whole count (16 bits).
TEST_F(PrintTest, StringOrdersCarrySixteenBitCounts) {
    // The order has a 28-byte head: x and y at 0, flags at 8, the clip rectangle at 10, and the
    // count at 26 with its high byte first. 300 is therefore stored as 1 and 44. The characters
    // follow.
    std::vector<uint8_t> d(28 + 300);
    int32_t xy[2] = {12, -34};
    memcpy(d.data(), xy, 8);
    d[8] = 0x80;
    Rect clip = {1, 2, 3, 4};
    memcpy(&d[10], &clip, sizeof clip);
    d[26] = 300 >> 8;
    d[27] = 300 & 0xFF;
    for (int i = 0; i < 300; i++) d[28 + i] = (uint8_t)('A' + i % 26);
    OrderJournal* j = PrnCreateJournal(928, 1320, 20, 20);
    ASSERT_EQ(PrnJournalRecord(j, 65264, (uint32_t)d.size(), d.data()), 1);
    PrnStringOrder s;
    ASSERT_EQ(PrnParseStringOrder(j->tail, &s), 1);
    EXPECT_EQ(s.count, 300u);
    EXPECT_EQ(s.x, 12);
    EXPECT_EQ(s.y, -34);
    EXPECT_EQ(s.flags, 0x80);
    EXPECT_EQ(s.clip.top, 4);
    EXPECT_EQ(s.chars[299], 'A' + 299 % 26);
    // A count beyond the order's data is refused.
    d[26] = 0x02;
    // The count now reads 0x022C, or 556, with 300 characters present. Recording does not check
    // this; PrnParseStringOrder does.
    ASSERT_EQ(PrnJournalRecord(j, 65264, (uint32_t)d.size(), d.data()), 1);
    EXPECT_EQ(PrnParseStringOrder(j->tail, &s), 0);
    // Order 241 has no count of its own. After the 8 bytes of x and y the rest is text, so 11
    // bytes give 3 characters.
    ASSERT_EQ(PrnJournalRecord(j, 241, 8 + 3, "\x0c\0\0\0\x0d\0\0\0abc"), 1);
    ASSERT_EQ(PrnParseStringOrder(j->tail, &s), 1);
    EXPECT_EQ(s.count, 3u);
    EXPECT_EQ(s.y, 13);
    PrnFreeJournal(j);
}

// ---- Images

TEST_F(PrintTest, OneBitImageRecord) {
    OrderJournal* j = PrnCreateJournal(928, 1320, 20, 20);
    BitmapRec* bm = TestBitmap(100, 100, 1);
    for (uint32_t i = 0; i < 1600; i++) bm->bits[i] = (uint8_t)i;
    ASSERT_EQ(GfxRecordImage(j, bm, 26), 1);
    // 1600 bytes of pixels (100 rows of 16), 16 around them in the data block, 17 counted for the
    // palette and 244 for the record: 1877.
    EXPECT_EQ(j->image_bytes, 1877u);
    uint8_t* rec = j->block->image_head;
    // The name is the image number 26 as eight hex digits. Numbers inside the record, such as the
    // height, have their high byte first, while JI_DATA_SIZE is in the machine's own order.
    EXPECT_EQ(memcmp(rec + JI_NAME, "0000001A", 8), 0);
    EXPECT_EQ(rec[JI_HEIGHT], 0);
    EXPECT_EQ(rec[JI_HEIGHT + 1], 100);
    EXPECT_EQ(rec[JI_BIT_COUNT], 1);
    uint32_t size;
    memcpy(&size, rec + JI_DATA_SIZE, 4);
    EXPECT_EQ(size, 1616u);
    uint8_t* pal;
    // The record holds its pointers as four bytes, so this copy relies on 32-bit pointers.
    memcpy(&pal, rec + JI_PALETTE, 4);
    // The length covers an 11-byte start and one 17-byte segment, which is 11 bytes of head and
    // two colours of 3 bytes.
    EXPECT_EQ(pal[0] * 256 + pal[1], 28);
    EXPECT_EQ(pal[11], 17);
    uint8_t* data;
    memcpy(&data, rec + JI_DATA, 4);
    // The data block is a 12-byte head, the pixels and 4 closing bytes: 12 + 1600 + 4 = 1616. The
    // closing bytes therefore start at 1612.
    EXPECT_EQ(data[0] * 256 + data[1], 1616);
    EXPECT_EQ(data[10] * 256 + data[11], 1600);
    EXPECT_EQ(memcmp(data + 12, bm->bits, 1600), 0);
    const uint8_t tail[4] = {0x93, 0x00, 0x71, 0x00};
    EXPECT_EQ(memcmp(data + 1612, tail, 4), 0);
    ASSERT_EQ(GfxRecordImageReference(j, 26), 1);
    EXPECT_EQ(j->ref_list_size, 33u);
    int32_t n;
    memcpy(&n, j->block->ref_head + JIR_NUMBER, 4);
    EXPECT_EQ(n, 26);
    PrnFreeJournal(j);
    GfxDeleteBitmap(bm);
    EXPECT_EQ(GfxLiveBlocks(), live);
}

TEST_F(PrintTest, EightBitImageIsCutIntoChunksOfWholeRows) {
    OrderJournal* j = PrnCreateJournal(928, 1320, 20, 20);
    BitmapRec* bm = TestBitmap(640, 480, 8);
    ASSERT_EQ(GfxRecordImage(j, bm, 1), 1);
    uint8_t* rec = j->block->image_head;
    uint32_t size;
    memcpy(&size, rec + JI_DATA_SIZE, 4);
    EXPECT_EQ(size, 307360u);
    uint8_t* data;
    memcpy(&data, rec + JI_DATA, 4);
    uint32_t off = 0, chunks = 0, last = 0;
    // Walks the chunks by their own lengths, high byte first at offset 0, with the pixel bytes
    // counted at offset 10. A full chunk has 51 rows of 640, or 32640 bytes. Nine of them cover
    // 459 rows, and the last chunk has the remaining 21, or 13440 bytes. Ten chunks with 16 extra
    // bytes each make 307360.
    while (off < size) {
        last = data[off + 10] * 256u + data[off + 11];
        if (off + data[off] * 256u + data[off + 1] < size) EXPECT_EQ(last, 32640u);
        off += data[off] * 256u + data[off + 1];
        chunks++;
    }
    EXPECT_EQ(chunks, 10u);
    EXPECT_EQ(last, 13440u);
    uint8_t* pal;
    memcpy(&pal, rec + JI_PALETTE, 4);
    // The 256 colours are split into segments whose length fits in a byte: three of 254 (11 of
    // head and 81 colours) and one of 50 (11 and 13 colours). With the 11 bytes at the start that
    // is 823. The last segment begins at 11 + 762, and its first colour is entry 243.
    EXPECT_EQ(pal[0] * 256 + pal[1], 823);
    EXPECT_EQ(pal[11], 254);
    EXPECT_EQ(pal[11 + 762], 50);
    // Entry 243 of the palette: the bitmap's (blue, green, red) as RGB.
    const uint8_t* e = GfxBitmapColours(bm) + 4 * 243;
    EXPECT_EQ(pal[11 + 762 + 11], e[2]);
    EXPECT_EQ(pal[11 + 762 + 13], e[0]);
    PrnFreeJournal(j);
    GfxDeleteBitmap(bm);
}

TEST_F(PrintTest, TwentyFourBitPixelsAreStoredRedFirstWithoutPalette) {
    OrderJournal* j = PrnCreateJournal(928, 1320, 20, 20);
    BitmapRec* bm = TestBitmap(3, 2, 24);
    bm->bits[0] = 0x10;
    bm->bits[1] = 0x20;
    bm->bits[2] = 0x30;
    ASSERT_EQ(GfxRecordImage(j, bm, 1), 1);
    uint8_t* rec = j->block->image_head;
    uint8_t *pal, *data;
    memcpy(&pal, rec + JI_PALETTE, 4);
    memcpy(&data, rec + JI_DATA, 4);
    EXPECT_FALSE(pal);
    EXPECT_EQ(data[12], 0x30);
    EXPECT_EQ(data[13], 0x20);
    EXPECT_EQ(data[14], 0x10);
    // No palette bytes are counted. The 24 are two rows of 9 bytes padded to 12.
    EXPECT_EQ(j->image_bytes, 0u + 24 + 16 + 244);
    PrnFreeJournal(j);
    GfxDeleteBitmap(bm);
}

// On an 8-bit display a device-form 4-bit image (one index a byte, rows
// padded to 8 pixels) is stored as 16 greys read from its own row layout;
// the grey copy is freed.
TEST_F(PrintTest, GreyCopyOfAFourBitDeviceImage) {
    BitmapRec* bm = TestBitmap(3, 2, 4);
    // TestBitmap gives packed 4-bit rows, so the pixels are replaced by the device layout: two
    // rows of 8 bytes, one byte a pixel. The second row of the picture thus starts at rows[8].
    GfxFree(bm->bits);
    bm->bits = (uint8_t*)GfxAllocZero(16);
    bm->kind = BMK_DEVICE;
    uint8_t white = (uint8_t)DispRgbToIndex(0xFFFFFF);
    uint8_t black = (uint8_t)DispRgbToIndex(0);
    uint8_t rows[16] = {white, black, white, 0, 0, 0, 0, 0, black, black, white};
    memcpy(bm->bits, rows, 16);
    BitmapRec* g = GfxGreyImageCopy(bm);
    ASSERT_TRUE(g);
    uint32_t stride = GfxScanSize(3, 1, 4);
    // White becomes grey 15 and black grey 0, with the left pixel in the high half of the byte.
    // White and black give 0xF0; the third pixel, white, stands alone in the next byte.
    EXPECT_EQ(g->bits[0], 0xF0);
    EXPECT_EQ(g->bits[1], 0xF0);
    EXPECT_EQ(g->bits[stride], 0x00);
    EXPECT_EQ(g->bits[stride + 1], 0xF0);
    EXPECT_EQ(GfxBitmapColours(g)[4 * 15], 0xFF);
    GfxDeleteBitmap(g);

    uint32_t before = GfxLiveBlocks();
    OrderJournal* j = PrnCreateJournal(928, 1320, 20, 20);
    ASSERT_EQ(GfxRecordImage(j, bm, 7), 1);
    uint8_t* data;
    memcpy(&data, j->block->image_head + JI_DATA, 4);
    EXPECT_EQ(data[12], 0xF0);
    PrnFreeJournal(j);
    EXPECT_EQ(GfxLiveBlocks(), before);  // nothing of the grey copy is left
    GfxDeleteBitmap(bm);
}

TEST_F(PrintTest, FailedImageAllocationsLeakNothingAndChangeNothing) {
    BitmapRec* bm = TestBitmap(20, 10, 8);
    BitmapRec* b4 = TestBitmap(5, 4, 4);
    // The second bitmap takes the path through the grey copy, which makes further allocations that
    // can fail. Its 5 pixels a row are padded to 8 bytes.
    b4->kind = BMK_DEVICE;
    GfxFree(b4->bits);
    b4->bits = (uint8_t*)GfxAllocZero(8 * 4);
    for (BitmapRec* b : {bm, b4}) {
        // n moves the failure through the allocations of one recording. Once n exceeds their
        // number the recording succeeds and the checks below are skipped.
        for (uint32_t n = 1; n < 8; n++) {
            OrderJournal* j = PrnCreateJournal(928, 1320, 20, 20);
            // Counted after the journal is made, so that a failed recording is compared with an
            // empty journal and not with the start of the test.
            uint32_t before = GfxLiveBlocks();
            GfxFailAllocAfter(n);
            int rc = GfxRecordImage(j, b, 1);
            GfxFailAllocAfter(0);
            if (!rc) {
                EXPECT_EQ(GfxLiveBlocks(), before) << n;
                EXPECT_FALSE(j->block->image_head);
                EXPECT_EQ(j->image_bytes, 0u);
            }
            PrnFreeJournal(j);
        }
    }
    GfxDeleteBitmap(bm);
    GfxDeleteBitmap(b4);
    EXPECT_EQ(GfxLiveBlocks(), live);
}

// ---- Bands and halftoning

TEST_F(PrintTest, BandLayout) {
    // A short rest joins the band before it: 1810 rows in bands of 200 leave 10, so there are 9
    // bands and the last has 210. A rest of 64 stays a band of its own. The last height is 0 when
    // there is no odd band, as with 400 in 200 or a page smaller than one band.
    struct {
        int32_t h, rows, count, last;
    } cases[] = {{1864, 100, 19, 64},
                 {1864, 200, 10, 64},
                 {1810, 200, 9, 210},
                 {100, 200, 1, 0},
                 {400, 200, 2, 0}};
    for (auto& c : cases) {
        int32_t n, l;
        PrnBandLayout(c.h, c.rows, &n, &l);
        EXPECT_EQ(n, c.count) << c.h << "/" << c.rows;
        EXPECT_EQ(l, c.last) << c.h << "/" << c.rows;
    }
}

// The rule written out once more, plainly, as the reference.
int RefLevel(int s, int d) {
    int v;
    // s is the sum of red, green and blue, from 0 to 765. Sums up to 12 skip the lightening at any
    // resolution, so near-black stays dark. For s = 384 the three rules give 69 + 117 = 186 above
    // 300 dpi, 96 + 64 = 160 from 180 up, and 128 below.
    if (d > 300 && s > 12)
        v = s <= 192 ? (s * 3) / 24 + 128 : (s * 13) / 72 + 117;
    else if (d >= 180 && s > 12)
        v = s / 4 + 64;
    else
        v = s / 3;
    return v < 255 ? v : 255;
}

// Works on the columns from x0 up to x1 and leaves the others white. err is changed in place, so a
// caller that passes it again continues the page where the last band stopped.
std::vector<uint8_t> RefHalftone(const std::vector<int>& sums, int w, int h, int x0, int x1, int d,
                                 std::vector<int>& err) {
    std::vector<uint8_t> out(sums.size(), 1);
    for (int y = h - 1; y >= 0; y--) {  // top row first
        int carry = 0, prev = 0;
        for (int x = x0; x < x1; x++) {
            // err[x] still holds the error from the row above here; it is overwritten further down
            // for the row below.
            int v = RefLevel(sums[y * w + x], d) + carry + err[x];
            int n = v >= 128 ? 255 : 0;
            out[y * w + x] = n == 255;
            int diff = v - n;
            // With level 160 and no earlier error, the first pixel turns white and diff is -95, so
            // the carry is -32. The next pixel gets 128, just enough for white again, with diff
            // -127 and carry -43.
            carry = diff * 22 / 64;
            // The row below receives this pixel's carry and a share of its left neighbour's error.
            // In the same example the second column stores -20 - 43 = -63.
            err[x] = prev * 14 / 64 + carry;
            prev = diff;
        }
    }
    return out;
}

TEST_F(PrintTest, HalftoningAgainstAReference) {
    EXPECT_EQ(PrnHalftoneLevel(384, 180), 160);
    EXPECT_EQ(PrnHalftoneLevel(384, 360), 186);
    EXPECT_EQ(PrnHalftoneLevel(384, 150), 128);
    for (int s = 0; s <= 765; s++)
        for (int d : {120, 150, 180, 240, 300, 360, 600})
            ASSERT_EQ(PrnHalftoneLevel(s, d), RefLevel(s, d));
    const int w = 40, h = 6;
    for (int d : {150, 180, 360}) {
        PrintJob job = {};
        job.settings.resolution = d;
        // PrnHalftoneBand keeps its errors in this global row, so the test must provide it zeroed,
        // and release it before the next resolution starts afresh.
        g_prn_error_row = (int16_t*)GfxAllocZero((w + 1) * 2);
        std::vector<int> err(w + 1, 0);
        uint32_t seed = 12345;
        // Two bands in a row: the error row carries from one to the next.
        for (int band = 0; band < 2; band++) {
            BitmapRec* bm = TestBitmap(w, h, 8);
            std::vector<int> sums(w * h);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) {
                    seed = seed * 1103515245 + 12345;
                    uint8_t idx = (uint8_t)(seed >> 16);
                    // Three white columns are fewer than the extent's step of 8, so the left edge
                    // must still come out as 0.
                    if (x < 3) idx = 255;  // white margin
                    bm->bits[y * GfxRowBytes(w, 8) + x] = idx;
                    uint32_t rgb = DevicePalette[idx];
                    // The sums are taken before halftoning, which overwrites the indexes in the
                    // bitmap with 0 or 255.
                    sums[y * w + x] = (rgb & 255) + ((rgb >> 8) & 255) + (rgb >> 16);
                }
            Rect e;
            PrnFindInkExtent(&e, bm);
            ASSERT_EQ(e.left, 0);
            ASSERT_EQ(e.right, 40);
            PrnHalftoneBand(&job, bm, &e);
            std::vector<uint8_t> want = RefHalftone(sums, w, h, e.left, e.right, d, err);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    ASSERT_EQ(bm->bits[y * GfxRowBytes(w, 8) + x], want[y * w + x] ? 255 : 0)
                        << d << " " << x << "," << y << " band " << band;
            GfxDeleteBitmap(bm);
        }
        GfxFree(g_prn_error_row);
        g_prn_error_row = nullptr;
    }
}

TEST_F(PrintTest, InkExtent) {
    BitmapRec* bm = TestBitmap(64, 3, 8);
    memset(bm->bits, 0xFF, 64 * 3);
    Rect e;
    PrnFindInkExtent(&e, bm);
    // A blank band is reported as an empty range of columns, right not beyond left.
    EXPECT_LE(e.right, e.left);
    bm->bits[64 + 13] = 0;
    bm->bits[2 * 64 + 17] = 3;
    PrnFindInkExtent(&e, bm);
    // Columns are widened to multiples of 8: ink at 13 and 17 gives 8 to 24. The rows are not
    // narrowed, so bottom stays 0 although row 0 is blank.
    EXPECT_EQ(e.left, 8);
    EXPECT_EQ(e.right, 24);
    EXPECT_EQ(e.bottom, 0);
    EXPECT_EQ(e.top, 3);
    bm->bits[63] = 0;
    PrnFindInkExtent(&e, bm);
    EXPECT_EQ(e.right, 64);
    GfxDeleteBitmap(bm);
    BitmapRec* b24 = TestBitmap(20, 1, 24);
    memset(b24->bits, 0xFF, 60);
    // One component one step below white is already ink. Pixel 9 lies in the columns 8 to 16.
    b24->bits[3 * 9 + 1] = 0xFE;
    PrnFindInkExtent(&e, b24);
    EXPECT_EQ(e.left, 8);
    EXPECT_EQ(e.right, 16);
    GfxDeleteBitmap(b24);
}

// ---- Journal replay against direct drawing

struct Stitch {
    std::vector<uint8_t> page;  // rows bottom first, one byte a pixel
    int32_t w = 0, h = 0;
    int bands = 0;
    std::vector<int32_t> heights;
};
// The observer is a plain function with no argument for its own data, so it finds its target here.
// It must be set before the observer is installed.
Stitch* g_stitch;

// band_offset is the page row of the band's lowest row. Each row is copied without its padding, so
// the page is packed at s.w bytes a row.
void ObserveBand(PrintJob* job, BitmapRec* band) {
    Stitch& s = *g_stitch;
    uint32_t stride = GfxRowBytes(band->info.width, 8);
    for (int32_t y = 0; y < band->info.height; y++)
        memcpy(&s.page[(size_t)(job->band_offset + y) * s.w], band->bits + y * stride, s.w);
    s.bands++;
    s.heights.push_back(band->info.height);
}

// Answers the file dialog in place of a user, so that the job can run unattended.
int SaveToOutPrn(const char*, const char*, char* buf, uint32_t size) {
    snprintf(buf, size, "C:\\OUT.PRN");
    return 1;
}

TEST_F(PrintTest, ReplayedBandsEqualTheSamePageDrawnDirectly) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    g_prn_ui.file_dialog = SaveToOutPrn;
    PrnLoadPrinterTable(3);
    PrnTestImages im;
    im.Make();
    PrnDirectPage direct;
    direct.Make(928, 1320);
    // The buffers are needed for drawing directly and are released before the print job begins.
    ASSERT_EQ(GfxMemBltAllocBuffers(), 1);
    EXPECT_EQ(PrnTestDrawPage(direct.ps, im, false), 1);
    GfxMemBltFreeBuffers();

    // The name must match a printer in the table loaded above.
    const void* open[1] = {"PLEX"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 1, open, nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->bounds.right, 928);
    EXPECT_EQ(dc->bounds.top, 1320);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    // Starting the document creates the journal, so it has to come before the drawing that is to
    // be recorded.
    ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(dc->journal);
    // The band set-up's options alone (0x208) would not set the page size:
    // the job adds the bit the call tests, so the page below prints.
    int32_t size[2] = {928, 1320};
    EXPECT_EQ(GfxSetPageSize(dc->print_job->band_ps, size, 0x208), 0);
    EXPECT_EQ(PrnTestDrawPage(ps, im, false), 1);
    Stitch s;
    s.w = 928;
    s.h = 1320;
    // Filled with a value that is neither black nor white, so that rows no band delivers show up
    // in the comparison.
    s.page.assign((size_t)s.w * s.h, 0x11);
    g_stitch = &s;
    // Must be in place before the document ends, because that is when the journal is replayed in
    // bands.
    g_prn_band_observer = ObserveBand;
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(dc->journal);
    EXPECT_FALSE(dc->print_job);
    // 64 KB bands of 70 rows: 18 of them and a last one of 60.
    ASSERT_EQ(s.bands, 19);
    EXPECT_EQ(s.heights.back(), 60);
    int bad = 0;
    // Mismatches are all counted, but only the first ten are reported, so that a shifted page does
    // not flood the log.
    for (int32_t y = 0; y < s.h; y++)
        for (int32_t x = 0; x < s.w; x++)
            if (s.page[(size_t)y * s.w + x] != direct.At(x, y) && bad++ < 10)
                ADD_FAILURE() << x << "," << y << ": " << (int)s.page[(size_t)y * s.w + x]
                              << " != " << (int)direct.At(x, y);
    EXPECT_EQ(bad, 0);
    // The page holds what was drawn: black boxes, the images' colours.
    std::vector<int> kinds(256, 0);
    // Two blank pages would also be equal. Counting the values proves that the page has black, a
    // mostly white ground and more than ten different colours.
    for (uint8_t v : s.page) kinds[v]++;
    int distinct = 0;
    for (int k : kinds) distinct += k > 0;
    EXPECT_GT(kinds[0], 20000);
    EXPECT_GT(kinds[255], 900000);
    EXPECT_GT(distinct, 10);
    EXPECT_EQ(direct.At(20, 20), 0);
    EXPECT_EQ(direct.At(20, 1315), 0);
    EXPECT_EQ(direct.At(100, 900), 0);    // inside the clip
    EXPECT_EQ(direct.At(170, 900), 255);  // outside it
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    direct.Free();
    im.Free();
}

}  // namespace
