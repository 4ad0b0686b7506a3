// Bitmap creation, loading, selection and the header and bits queries.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "gfx_internal.h"
#include "test_display.h"

namespace {

// Runs the bitmap functions against a small 8-bit test display and checks the records, pixel bytes
// and return values they produce. The fixture builds a memory context with a space on it and a
// separate screen space, since creation and selection behave differently on the two. Tests build
// their input in Header or BmpImage and reach the resource loader through replaceable links.
// Several compare the live block count before and after a call, which shows that refused or
// temporary work leaves nothing allocated. Teardown runs in dependency order: bitmap deselected,
// space destroyed, context closed, then links and display removed.
struct BitmapTest : ::testing::Test {
    DeviceContext* mdc = nullptr;
    PresSpace* mem = nullptr;
    PresSpace* screen = nullptr;
    void SetUp() override {
        TestDisplayInstall(32, 16, 8);
        mdc = GfxOpenDeviceContext(nullptr, DC_MEMORY, 0, 0, nullptr, nullptr);
        mem = GfxCreatePresSpace(nullptr, mdc);
        screen = TestScreenPs({0, 0, 32, 16}, {{0, 0, 32, 16}});
    }
    void TearDown() override {
        GfxSelectBitmap(mem, nullptr);
        GfxDestroyPresSpace(mem);
        GfxCloseDeviceContext(mdc);
        TestScreenPsFree(screen);
        // The links are global to the process, so FakeResource or IsWindow would otherwise stay
        // installed for the next test.
        GfxResetLinks();
        TestDisplayRemove();
    }
};

// An info header of `length` bytes followed by a colour table.
struct Header {
    // Holds the longest accepted header, 64 bytes, and 256 colours of 4 bytes. It starts zeroed,
    // so a test sets just the colours it cares about.
    alignas(4) uint8_t bytes[64 + 1024] = {};
    BmpInfoHeader* h() { return (BmpInfoHeader*)bytes; }
    Header(uint32_t length, int32_t w, int32_t hgt, uint16_t bits) {
        *h() = {length, w, hgt, 1, bits};
    }
    // The table follows the length the header claims, not the 16 bytes of BmpInfoHeader: a 64-byte
    // header has its first colour at byte 64.
    uint8_t* colours() { return bytes + h()->length; }
};

// Ten pixels at 4 bits are 5 bytes, padded to 8, and three rows give 24. At 16 bits the rule
// counts one byte a pixel, so 3 pixels pad to 4 bytes and two rows give 8. A width of zero gives
// 0.
TEST(ScanSize, RowsPaddedToFourBytes) {
    struct Case {
        int32_t w, h;
        uint32_t bits, want;
    } cases[] = {
        {10, 3, 1, 12}, {10, 3, 4, 24}, {10, 3, 8, 36}, {10, 3, 24, 96},
        {1, 1, 1, 4},   {33, 1, 1, 8},  {3, 2, 16, 8},  {0, 5, 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GfxScanSize(c.w, c.h, c.bits), c.want) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(GfxRowBytes(10, 4), 8u);
    EXPECT_EQ(GfxColourTableSize(8), 1024u);
    EXPECT_EQ(GfxColourTableSize(24), 0u);
}

TEST_F(BitmapTest, CreateInMemoryFormat) {
    Header hd(16, 10, 3, 4);
    BitmapRec* bm = GfxCreateBitmap(mem, hd.h(), 0, nullptr, nullptr);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->kind, BMK_MEMORY);
    EXPECT_EQ(bm->file.magic[0], 'B');
    EXPECT_EQ(bm->file.magic[1], 'M');
    // Sixteen 4-byte colours, the 16-byte info header and the 14-byte file header: the bits would
    // start at 94 in a file. The file size adds three rows of 8 bytes, making 118.
    EXPECT_EQ(bm->file.bits_offset, 64u + 16 + 14);
    EXPECT_EQ(bm->file.file_size, 64u + 16 + 24 + 14);
    EXPECT_EQ(bm->info.width, 10);
    // The colour table is the device palette's first 16 entries.
    EXPECT_EQ(0, memcmp(GfxBitmapColours(bm), DevicePalette, 64));
    // With no initial bits passed, the rows must come out zeroed rather than hold whatever the
    // heap had.
    for (int i = 0; i < 24; i++) EXPECT_EQ(bm->bits[i], 0);
    GfxDeleteBitmap(bm);
    EXPECT_EQ(GfxDeleteBitmap(nullptr), 0);
}

TEST_F(BitmapTest, CreateOnTheScreenConvertsThroughTheDriver) {
    Header hd(16, 4, 2, 8);
    Header init(16, 4, 2, 8);
    // Colour 1 of the image is pure green: the palette's index 20.
    init.colours()[4 * 1 + 1] = 0xFF;
    uint8_t bits[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    BitmapRec* bm = GfxCreateBitmap(screen, hd.h(), BM_INIT, bits, init.h());
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->kind, BMK_DEVICE);
    EXPECT_EQ(g_test_display.Count(8), 1);
    // Image index 1 has become palette index 20, while black stays 0. Byte 5 is the second pixel
    // of the second row, as rows are 4 bytes here.
    EXPECT_EQ(bm->bits[0], 20);
    EXPECT_EQ(bm->bits[1], 0);
    EXPECT_EQ(bm->bits[5], 20);
    GfxDeleteBitmap(bm);
}

TEST_F(BitmapTest, InitialBitsCopiedOrExpanded) {
    Header hd(16, 4, 2, 8);
    Header init4(16, 4, 2, 4);
    // Four pixels at 4 bits fill 2 bytes and the row is padded to 4. The padding must be skipped,
    // or the second target row would start with zeros instead of 1, 2, 3, 4.
    uint8_t bits4[8] = {0xAB, 0xCD, 0, 0, 0x12, 0x34, 0, 0};
    BitmapRec* bm = GfxCreateBitmap(mem, hd.h(), BM_INIT, bits4, init4.h());
    ASSERT_NE(bm, nullptr);
    const uint8_t want[8] = {0x0A, 0x0B, 0x0C, 0x0D, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(0, memcmp(bm->bits, want, 8));
    // The record keeps the bit count it was created with, not that of the initial header.
    EXPECT_EQ(bm->info.bit_count, 8);
    GfxDeleteBitmap(bm);

    Header init8(16, 4, 2, 8);
    uint8_t bits8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bm = GfxCreateBitmap(mem, hd.h(), BM_INIT, bits8, init8.h());
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(0, memcmp(bm->bits, bits8, 8));
    GfxDeleteBitmap(bm);
}

TEST_F(BitmapTest, InitialHeaderLongerThanTheRecordIsCut) {
    // The record is made for a 16-byte header; the initial header claims 64
    // bytes and its colour table follows those 64 bytes.
    Header hd(16, 2, 2, 1);
    Header init(64, 2, 2, 1);
    // Marks the 48 header bytes that the record has no room for. A table wrongly read from byte 16
    // would show 0x77 as its first colour. Bytes 0 and 7 are the two ends of a 1-bit table.
    memset(init.bytes + 16, 0x77, 48);
    init.colours()[0] = 0x11;
    init.colours()[7] = 0x22;
    uint8_t bits[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    BitmapRec* bm = GfxCreateBitmap(mem, hd.h(), BM_INIT, bits, init.h());
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->info.length, 16u);
    const uint8_t* ct = GfxBitmapColours(bm);
    EXPECT_EQ(ct[0], 0x11);
    EXPECT_EQ(ct[7], 0x22);
    EXPECT_EQ(bm->bits[0], 0x80);
    GfxDeleteBitmap(bm);
}

TEST_F(BitmapTest, DisagreeingOrBadHeadersAreRefused) {
    Header hd(16, 4, 4, 8);
    // Rows of 400 bytes would be read from a 16-byte buffer if the two headers were not compared.
    Header wider(16, 400, 4, 8);
    uint8_t bits[16] = {};
    uint32_t before = GfxLiveBlocks();
    EXPECT_EQ(GfxCreateBitmap(mem, hd.h(), BM_INIT, bits, wider.h()), nullptr);
    Header tiny(12, 4, 4, 8);
    EXPECT_EQ(GfxCreateBitmap(mem, tiny.h(), 0, nullptr, nullptr), nullptr);
    Header huge(65, 4, 4, 8);
    EXPECT_EQ(GfxCreateBitmap(mem, huge.h(), 0, nullptr, nullptr), nullptr);
    // The initial header goes through the length limits as well, not just the one describing the
    // new bitmap.
    EXPECT_EQ(GfxCreateBitmap(mem, hd.h(), BM_INIT, bits, tiny.h()), nullptr);
    Header negative(16, -4, 4, 8);
    EXPECT_EQ(GfxCreateBitmap(mem, negative.h(), 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(GfxCreateBitmap(mem, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(GfxLiveBlocks(), before);
}

// The record is allocated before its bits, so a failure on the second block has to release the
// first.
TEST_F(BitmapTest, AllocationFailureFreesEverything) {
    Header hd(16, 4, 4, 8);
    uint32_t before = GfxLiveBlocks();
    GfxFailAllocAfter(2);  // the record succeeds, the bits fail
    EXPECT_EQ(GfxCreateBitmap(mem, hd.h(), 0, nullptr, nullptr), nullptr);
    GfxFailAllocAfter(0);
    EXPECT_EQ(GfxLiveBlocks(), before);
}

TEST_F(BitmapTest, SelectOnlyOnMemoryContexts) {
    BitmapRec* bm = TestBitmap(7, 5, 8);
    EXPECT_EQ(GfxSelectBitmap(screen, bm), nullptr);
    EXPECT_EQ(screen->bitmap, nullptr);
    // The return value is the bitmap selected before, so null here means there was none. The
    // refusal above returns null too, which is why the space's own field is checked each time.
    EXPECT_EQ(GfxSelectBitmap(mem, bm), nullptr);
    EXPECT_EQ(mem->bitmap, bm);
    // The memory context's bounds take the size of the selected bitmap.
    EXPECT_EQ(mdc->bounds.right, 7);
    EXPECT_EQ(mdc->bounds.top, 5);
    // Deselecting hands the bitmap back, still allocated, for the caller to delete.
    EXPECT_EQ(GfxSelectBitmap(mem, nullptr), bm);
    EXPECT_EQ(GfxSelectBitmap(nullptr, bm), nullptr);
    GfxDeleteBitmap(bm);
}

TEST_F(BitmapTest, QueryInfoHeaderAndParameters) {
    BitmapRec* bm = TestBitmap(7, 5, 4);
    // A length of 12 cannot hold the 16 fixed bytes, so the query fails.
    Header out(12, 0, 0, 0);
    EXPECT_EQ(GfxQueryBitmapInfoHeader(bm, out.h()), 0);
    // A caller's header longer than the bitmap's gets zeros beyond it.
    Header big(40, 0, 0, 0);
    memset(big.bytes + 16, 0x55, 24);
    ASSERT_EQ(GfxQueryBitmapInfoHeader(bm, big.h()), 1);
    // The caller's length stays as given; it tells the query how many bytes it may fill.
    EXPECT_EQ(big.h()->length, 40u);
    EXPECT_EQ(big.h()->width, 7);
    EXPECT_EQ(big.h()->height, 5);
    EXPECT_EQ(big.h()->bit_count, 4);
    for (int i = 16; i < 40; i++) EXPECT_EQ(big.bytes[i], 0) << i;
    EXPECT_EQ(GfxQueryBitmapInfoHeader(nullptr, big.h()), 0);
    BitmapParameters p = {12, 0, 0, 0, 0};
    ASSERT_EQ(GfxQueryBitmapParameters(bm, &p), 1);
    EXPECT_EQ(p.length, 12u);
    EXPECT_EQ(p.width, 7);
    EXPECT_EQ(p.height, 5);
    EXPECT_EQ(p.planes, 1);
    EXPECT_EQ(p.bit_count, 4);
    GfxDeleteBitmap(bm);
}

TEST_F(BitmapTest, BitsRoundTripAndExpansion) {
    BitmapRec* bm = TestBitmap(4, 3, 4);
    GfxSelectBitmap(mem, bm);
    Header hd(16, 4, 3, 4);
    uint8_t rows[12] = {0xAB, 0xCD, 0, 0, 0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0};
    hd.colours()[0] = 9;
    // Five rows are asked for from row 0, but the bitmap has three, so the count is clipped and 3
    // is returned.
    EXPECT_EQ(GfxSetBitmapBits(mem, 0, 5, rows, hd.h()), 3);
    EXPECT_EQ(GfxBitmapColours(bm)[0], 9);
    Header q(16, 0, 0, 8);
    q.h()->planes = 1;
    uint8_t out[12] = {};
    // Starts at row 1 and widens each nibble to a byte: 0x12 0x34 becomes 1, 2, 3, 4. The header
    // then reports the height as the 2 rows returned, not the bitmap's 3.
    EXPECT_EQ(GfxQueryBitmapBits(mem, 1, 2, out, q.h()), 2);
    const uint8_t want[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(0, memcmp(out, want, 8));
    EXPECT_EQ(q.h()->width, 4);
    EXPECT_EQ(q.h()->height, 2);
    EXPECT_EQ(q.colours()[0], 9);
    Header q4(16, 0, 0, 4);
    EXPECT_EQ(GfxQueryBitmapBits(mem, 0, 3, out, q4.h()), 3);
    // With equal bit counts the rows come back unchanged, padding included.
    EXPECT_EQ(0, memcmp(out, rows, 12));
    // Mismatched formats.
    Header q1(16, 0, 0, 1);
    EXPECT_EQ(GfxQueryBitmapBits(mem, 0, 1, out, q1.h()), -1);
    Header s8(16, 4, 3, 8);
    // Widening from 4 to 8 bits exists for queries alone; setting needs matching bit counts.
    EXPECT_EQ(GfxSetBitmapBits(mem, 0, 1, rows, s8.h()), -1);
    // A count of zero is an error, not a transfer of 0 rows.
    EXPECT_EQ(GfxSetBitmapBits(mem, 0, 0, rows, hd.h()), -1);
    EXPECT_EQ(GfxQueryBitmapBits(screen, 0, 1, out, q4.h()), -1);
    GfxDeleteBitmap(bm);
}

TEST(Nibbles, HighNibbleFirst) {
    uint8_t src[2] = {0xAB, 0x0F}, dst[4] = {};
    GfxExpandNibbles(dst, src, 2);
    const uint8_t want[4] = {0x0A, 0x0B, 0x00, 0x0F};
    EXPECT_EQ(0, memcmp(dst, want, 4));
}

// A BMP file image: 2 x 2, 8 bits, colour 1 = blue.
std::vector<uint8_t> BmpImage(uint32_t bits_offset_delta = 0) {
    // File header, 40-byte info header, 256 colours and two rows of 2 pixels padded to 4 bytes:
    // 1086 bytes in all.
    std::vector<uint8_t> f(14 + 40 + 1024 + 8, 0);
    // The delta shifts the stated offset while the data stays put. A delta of 8 gives 1086, the
    // very end of the image, leaving no room for bits.
    uint32_t off = 14 + 40 + 1024 + bits_offset_delta;
    f[0] = 'B';
    f[1] = 'M';
    uint32_t size = (uint32_t)f.size();
    // Copied bytewise because fields at offsets 2 and 10 are not aligned for a 32-bit store.
    memcpy(&f[2], &size, 4);
    memcpy(&f[10], &off, 4);
    BmpInfoHeader h = {40, 2, 2, 1, 8};
    memcpy(&f[14], &h, sizeof h);
    f[14 + 40 + 4] = 0xFF;  // entry 1 blue
    f[14 + 40 + 1024 + 0] = 1;
    // Byte 5 is row 1, column 1, after the 4-byte first row.
    f[14 + 40 + 1024 + 5] = 1;
    return f;
}

const uint8_t* FakeResource(ResourceModule*, uint32_t type, uint32_t id, uint32_t* size) {
    // Static, so the pointer handed out stays valid after the call returns.
    static std::vector<uint8_t> img = BmpImage();
    if (type != 2 || id != 7) return nullptr;
    *size = (uint32_t)img.size();
    return img.data();
}

TEST_F(BitmapTest, LoadFromResources) {
    GfxLinks l = {};
    l.load_resource = FakeResource;
    GfxSetLinks(&l);
    BitmapRec* m = GfxLoadBitmap(mem, nullptr, 7, 0, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, BMK_MEMORY);
    EXPECT_EQ(m->info.length, 40u);
    // The table still holds the image's own blue even though the pixel has been translated to a
    // display index.
    EXPECT_EQ(GfxBitmapColours(m)[4], 0xFF);
    // 8-bit display and bitmap: translated through the driver (blue = 160).
    EXPECT_EQ(m->bits[0], 160);
    EXPECT_EQ(m->bits[1], 0);
    // Without a space the result is in device format; with the memory space above it is in memory
    // format.
    BitmapRec* d = GfxLoadBitmap(nullptr, nullptr, 7, 0, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->kind, BMK_DEVICE);
    EXPECT_EQ(d->bits[5], 160);
    EXPECT_EQ(GfxLoadBitmap(mem, nullptr, 8, 0, 0), nullptr);
    EXPECT_EQ(GfxLoadSystemBitmap(0x80000001u, 7), nullptr);  // not a window
    GfxDeleteBitmap(m);
    GfxDeleteBitmap(d);
}

int IsWindow(uint32_t h) { return h == 0x80000005u; }

TEST_F(BitmapTest, SystemBitmapsAreMemoryFormat) {
    GfxLinks l = {};
    l.load_resource = FakeResource;
    l.is_window = IsWindow;
    GfxSetLinks(&l);
    uint32_t before = GfxLiveBlocks();
    BitmapRec* bm = GfxLoadSystemBitmap(0x80000005u, 7);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->kind, BMK_MEMORY);
    EXPECT_EQ(bm->info.width, 2);
    GfxDeleteBitmap(bm);
    EXPECT_EQ(GfxLiveBlocks(), before);  // temporary context and space are gone
    // Resource 7 exists, so this refusal comes from the window handle alone.
    EXPECT_EQ(GfxLoadSystemBitmap(0x80000006u, 7), nullptr);
}

TEST_F(BitmapTest, MalformedFileImagesAreRefused) {
    std::vector<uint8_t> ok = BmpImage();
    // The unaltered image must load first, so that each refusal below is down to its single
    // change.
    BitmapRec* bm = GfxBitmapFromFileImage(ok.data(), (uint32_t)ok.size(), 1);
    ASSERT_NE(bm, nullptr);
    GfxDeleteBitmap(bm);
    // Bits said to start past the end of the image.
    std::vector<uint8_t> past = BmpImage(8);
    EXPECT_EQ(GfxBitmapFromFileImage(past.data(), (uint32_t)past.size(), 1), nullptr);
    // Truncated bits.
    EXPECT_EQ(GfxBitmapFromFileImage(ok.data(), (uint32_t)ok.size() - 1, 1), nullptr);
    // Header length out of range.
    std::vector<uint8_t> bad = BmpImage();
    // Changes the low byte of the header length from 40 to 200, above the limit of 64.
    bad[14] = 200;
    EXPECT_EQ(GfxBitmapFromFileImage(bad.data(), (uint32_t)bad.size(), 1), nullptr);
}

TEST_F(BitmapTest, PaletteSaveAndRestore) {
    BitmapRec* bm = TestBitmap(2, 2, 8);
    uint8_t keep[1024];
    memcpy(keep, GfxBitmapColours(bm), 1024);
    GfxSavePalette(bm);
    // Wipes all 256 entries, so the match below can come only from the save area.
    memset(GfxBitmapColours(bm), 0xEE, 1024);
    GfxRestorePalette(bm);
    EXPECT_EQ(0, memcmp(keep, GfxBitmapColours(bm), 1024));
    GfxDeleteBitmap(bm);
}

}  // namespace

// A 16-bit bitmap's block holds rows of one byte a pixel (the scan-line
// rule), shorter than its rows in file layout: the bits calls must not copy
// file-layout rows into or out of it.
TEST_F(BitmapTest, BitsCallsStayInsideTheBlock) {
    BitmapRec* bm = TestBitmap(10, 2, 16);
    ASSERT_NE(bm, nullptr);
    // Ten pixels take 20 bytes a row in file layout but 12 in the block, so copying two file rows
    // would run 16 bytes past its 24.
    ASSERT_GT(GfxRowBytes(10, 16), GfxScanSize(10, 1, 16));
    GfxSelectBitmap(mem, bm);
    std::vector<uint8_t> before(bm->bits, bm->bits + GfxScanSize(10, 2, 16));
    Header hd(16, 10, 2, 16);
    std::vector<uint8_t> rows(2 * GfxRowBytes(10, 16), 0x5A);
    EXPECT_EQ(GfxSetBitmapBits(mem, 0, 2, rows.data(), hd.h()), -1);
    EXPECT_EQ(0, memcmp(bm->bits, before.data(), before.size()));
    Header q(16, 0, 0, 16);
    std::vector<uint8_t> out(rows.size(), 0);
    EXPECT_EQ(GfxQueryBitmapBits(mem, 0, 2, out.data(), q.h()), -1);
    // Bitmaps whose rows match their block are unaffected, also one pixel
    // wide at 16 bits (4-byte rows either way).
    BitmapRec* narrow = TestBitmap(1, 2, 16);
    GfxSelectBitmap(mem, narrow);
    Header hn(16, 1, 2, 16);
    uint8_t two[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(GfxSetBitmapBits(mem, 0, 2, two, hn.h()), 2);
    EXPECT_EQ(0, memcmp(narrow->bits, two, 8));
    // Deselected before the deletes, so the space is not left pointing at a freed record.
    GfxSelectBitmap(mem, nullptr);
    GfxDeleteBitmap(narrow);
    GfxDeleteBitmap(bm);
}
