// Device contexts, presentation spaces, capabilities, escapes and the
// display-driver table.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "gfx_driver.h"
#include "gfx_internal.h"
#include "gfx_region.h"
#include "test_display.h"

namespace {

// Drives the graphics layer against an in-memory test display and checks return values, object
// fields, pixels and the count of live heap blocks. The fixture installs a 640 by 480 display with
// 8 bits per pixel before each of its tests, then restores the default links and removes the
// display. Tests of printing install small link functions that count calls in globals, so those
// counters are reset before use. The allocation failure countdown is not restored by the fixture:
// a test that sets it has to set it back to 0. The Driver tests at the end use no fixture and
// manage the display themselves.
struct DcTest : ::testing::Test {
    void SetUp() override { TestDisplayInstall(640, 480, 8); }
    void TearDown() override {
        GfxResetLinks();
        TestDisplayRemove();
    }
};

TEST_F(DcTest, MemoryContexts) {
    DeviceContext* printer = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    // Token -1 is what makes the memory context printer-compatible. The next call passes the same
    // printer with token 0, and there the printer is ignored.
    DeviceContext* band = GfxOpenDeviceContext(nullptr, DC_MEMORY, -1, 0, nullptr, printer);
    DeviceContext* plain = GfxOpenDeviceContext(nullptr, DC_MEMORY, 0, 0, nullptr, printer);
    ASSERT_TRUE(band && plain);
    EXPECT_EQ(band->flags & DCF_PRINTER_COMPATIBLE, DCF_PRINTER_COMPATIBLE);
    EXPECT_TRUE(band->compatible == printer);
    EXPECT_EQ(plain->flags, 0);
    EXPECT_TRUE(plain->compatible == nullptr);
    DeviceContext* other = GfxOpenDeviceContext(nullptr, 5, 0, 0, nullptr, nullptr);
    EXPECT_EQ(other->type, 5);
    EXPECT_EQ(GfxCloseDeviceContext(nullptr), 0);
    Rect r = {0, 0, 4, 4};
    plain->region = GfxNewRegion(1, &r, 0);
    EXPECT_EQ(GfxCloseDeviceContext(plain), 1);  // frees its region
    GfxCloseDeviceContext(other);
    GfxCloseDeviceContext(band);
    // Closed last, because band still points to it through its compatible field.
    GfxCloseDeviceContext(printer);
}

// Follows the two-step protocol of the link: a null buffer asks for the size, here 24, and a real
// buffer gets filled. The first four bytes are left alone, since they hold the size word.
int32_t PrinterSettings(uint8_t* buffer, const char*, int32_t) {
    if (!buffer) return 24;
    memset(buffer + 4, 0x5A, 20);  // "saved settings"
    return 0;
}
// Index 4 becomes the right edge of the new context's bounds and index 5 the top edge, which the
// open test checks as 2400 and 3300.
int PrinterCaps(DeviceContext*, int32_t index, int32_t count, int32_t* out) {
    if (count != 1) return 0;
    *out = index == 4 ? 2400 : index == 5 ? 3300 : 16;
    return 1;
}

TEST_F(DcTest, PrinterOpenCopiesItemsAndCutsLongDriverData) {
    GfxLinks l = {};
    l.printer_settings = PrinterSettings;
    l.printer_caps = PrinterCaps;
    GfxSetLinks(&l);
    // Driver data claiming more bytes than the job properties hold.
    alignas(4) uint8_t data[64];
    memset(data, 0x33, sizeof data);
    // The data claims 64 bytes but the job properties hold 24. The open must keep its own size
    // word of 24 and copy just bytes 4 to 23, which is why the checks below look at both ends of
    // that range.
    uint32_t claimed = 64;
    memcpy(data, &claimed, 4);
    const void* items[7] = {"LP1", "DRV", data, nullptr, nullptr, nullptr, "COP=2"};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 7, items, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(std::string(dc->printer_name), "LP1");
    EXPECT_EQ(std::string(dc->driver_name), "DRV");
    EXPECT_EQ(std::string(dc->parameter_string), "COP=2");
    uint32_t size;
    memcpy(&size, dc->job_properties, 4);
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(dc->job_properties[4], 0x33);
    EXPECT_EQ(dc->job_properties[23], 0x33);
    EXPECT_EQ(dc->bounds.right, 2400);
    EXPECT_EQ(dc->bounds.top, 3300);
    EXPECT_EQ(GfxCloseDeviceContext(dc), 1);
    // Six items: no parameter string; no driver data: the saved settings.
    const void* six[6] = {"LP1", "DRV", nullptr, nullptr, nullptr, nullptr};
    dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 6, six, nullptr);
    EXPECT_EQ(dc->parameter_string, nullptr);
    EXPECT_EQ(dc->job_properties[4], 0x5A);
    GfxCloseDeviceContext(dc);
}

TEST_F(DcTest, PrinterOpenOutOfMemoryFreesEverything) {
    const void* items[2] = {"LP1", "DRV"};
    uint32_t before = GfxLiveBlocks();
    // Each round lets one more allocation through, so the open fails at its first, second, third
    // and fourth allocation in turn. The live count must return to its starting value each time,
    // which proves that the earlier blocks were released.
    for (uint32_t n = 1; n <= 4; n++) {
        GfxFailAllocAfter(n);
        EXPECT_EQ(GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 2, items, nullptr), nullptr) << n;
        EXPECT_EQ(GfxLiveBlocks(), before) << n;
    }
    GfxFailAllocAfter(0);
    // A null buffer asks for the size; the default link is in place here and answers 105.
    EXPECT_EQ(PrnSetupJobProperties(nullptr, nullptr, "DRV", "LP1", "LP1", 2), 105);
}

TEST_F(DcTest, EscapesWithoutADocument) {
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_NEW_PAGE, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr), -1);
    // A code that is not a known escape gets the same -1 as an escape used at the wrong time.
    EXPECT_EQ(GfxDeviceEscape(dc, 1234, 0, nullptr, nullptr, nullptr), -1);
    // No printer list yet: the printer is not found.
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), -1);
    DeviceContext* mem = GfxOpenDeviceContext(nullptr, DC_MEMORY, 0, 0, nullptr, nullptr);
    EXPECT_EQ(GfxDeviceEscape(mem, ESC_START_DOC, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GfxDeviceEscape(nullptr, ESC_START_DOC, 0, nullptr, nullptr, nullptr), -1);
    GfxCloseDeviceContext(mem);
    GfxCloseDeviceContext(dc);
}

// A fake printing chain to follow the escapes.
int g_journals, g_pages, g_ends;
uint32_t g_band;
// Any non-null value counts as "printer found". The pointer is passed along to StartJob, which
// ignores it, so it needs no object behind it.
SpoolerPrinter* FindPrinter(const char*) { return (SpoolerPrinter*)1; }
// Uses malloc directly, so journals neither show up in GfxLiveBlocks nor fail under
// GfxFailAllocAfter. The band size test below depends on the latter.
OrderJournal* JournalCreate(int32_t, int32_t, int32_t, int32_t) {
    g_journals++;
    return (OrderJournal*)malloc(1);
}
void JournalFree(OrderJournal* j) { free(j); }
// Claims that the page has orders, so ending a document prints its last page.
int HasOrders(OrderJournal*) { return 1; }
PrintJob* StartJob(DeviceContext*, uint32_t band, const char*, SpoolerPrinter*) {
    g_band = band;
    return (PrintJob*)2;
}
int32_t PrintPage(PrintJob*, OrderJournal*) {
    g_pages++;
    return 1;
}
// The value 7 is recognisable, so the tests can see that an escape passes on the job's own answer.
int32_t EndJob(PrintJob*) {
    g_ends++;
    return 7;
}

TEST_F(DcTest, DocumentAndPageEscapes) {
    GfxLinks l = {};
    l.find_printer = FindPrinter;
    l.journal_create = JournalCreate;
    l.journal_free = JournalFree;
    l.journal_has_orders = HasOrders;
    l.start_job = StartJob;
    l.print_page = PrintPage;
    l.end_job = EndJob;
    GfxSetLinks(&l);
    g_journals = g_pages = g_ends = 0;
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(g_band, 256u * 1024);  // 512 KB trial allocation succeeds
    // A second start on the same context is refused while a document is open.
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_NEW_PAGE, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(g_pages, 1);
    // One journal was made by the start and a fresh one by the new page, after the first had been
    // printed.
    EXPECT_EQ(g_journals, 2);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 7);
    // Ending the document prints the page still open, hence the second page.
    EXPECT_EQ(g_pages, 2);
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(dc->journal, nullptr);
    // With the band size from the profile and small memory.
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    // No abort_job was installed, so the default forwards to EndJob and its 7 comes back.
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr), 7);
    GfxFailAllocAfter(1);  // both trial blocks fail (the fake journal is not ours)
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    GfxFailAllocAfter(0);
    EXPECT_EQ(g_band, 64u * 1024);
    GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr);
    GfxCloseDeviceContext(dc);
}

// A new page whose fresh journal cannot be made ends the job at once and
// answers -1: afterwards no escape could end it.
int g_journal_budget;
OrderJournal* JournalCreateLimited(int32_t w, int32_t h, int32_t cw, int32_t ch) {
    // The test is made before the decrement: with a budget of 1 the first call passes and leaves
    // 0, and the second returns null.
    if (g_journal_budget-- <= 0) return nullptr;
    return JournalCreate(w, h, cw, ch);
}

TEST_F(DcTest, NewPageWithoutAFreshJournalEndsTheJob) {
    GfxLinks l = {};
    l.find_printer = FindPrinter;
    l.journal_create = JournalCreateLimited;
    l.journal_free = JournalFree;
    l.journal_has_orders = HasOrders;
    l.start_job = StartJob;
    l.print_page = PrintPage;
    l.end_job = EndJob;
    GfxSetLinks(&l);
    g_journals = g_pages = g_ends = 0;
    g_journal_budget = 1;
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    // The finished page is still printed before the missing journal is noticed, so one page and
    // one job end are expected along with the -1.
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_NEW_PAGE, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(g_pages, 1);
    EXPECT_EQ(g_ends, 1);
    EXPECT_EQ(dc->journal, nullptr);
    // Both pointers must be null, or the next start would be refused as a document already open.
    EXPECT_EQ(dc->print_job, nullptr);
    // The device context is free for the next document.
    g_journal_budget = 1;
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr), 7);
    EXPECT_EQ(g_ends, 2);
    GfxCloseDeviceContext(dc);
}

// The band size comes from PrintBmpSize in KB; a value that is not a
// positive size falls back to the trial allocations.
int32_t g_print_bmp_size;
int32_t ProfileInt(const char* key, int32_t dflt) {
    // Other keys get the caller's default, so just the band size is affected.
    return strcmp(key, "PrintBmpSize") == 0 ? g_print_bmp_size : dflt;
}

TEST_F(DcTest, BandSizeFromTheProfile) {
    GfxLinks l = {};
    l.find_printer = FindPrinter;
    l.journal_create = JournalCreate;
    l.journal_free = JournalFree;
    l.start_job = StartJob;
    l.end_job = EndJob;
    l.profile_int = ProfileInt;
    GfxSetLinks(&l);
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    struct Case {
        int32_t kb;
        uint32_t want;
    } cases[] = {
        {100, 100u * 1024},       {1, 1024},
        {0, 256u * 1024},         {-1, 256u * 1024},
        {INT32_MIN, 256u * 1024}, {0x7FFFFFFF, 256u * 1024},
    };
    // The last case checks overflow: 0x7FFFFFFF KB times 1024 does not fit in 32 bits, so the size
    // must fall back to 256 KB like zero and the negative values.
    for (const Case& c : cases) {
        g_print_bmp_size = c.kb;
        // Cleared so that a value left from the previous case cannot pass for this one.
        g_band = 0;
        ASSERT_EQ(GfxDeviceEscape(dc, ESC_START_DOC, 0, nullptr, nullptr, nullptr), 1) << c.kb;
        EXPECT_EQ(g_band, c.want) << c.kb;
        // Closes the document, since the next round's start would otherwise answer -1.
        GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr);
    }
    GfxCloseDeviceContext(dc);
}

TEST_F(DcTest, ScreenCapabilities) {
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_SCREEN, 0, 0, nullptr, nullptr);
    struct Case {
        int32_t index, want;
    } small[] = {
        {4, 640}, {5, 480}, {8, 3779}, {9, 3779}, {14, 256}, {35, 16}, {36, 16}, {37, 96}, {38, 96},
    };
    // The resolutions are pixels per metre, cut to whole numbers: 96 per inch / 0.0254 = 3779.5,
    // giving 3779. Colours are 2 to the power of the bit depth, 256 for 8 bits.
    for (const Case& c : small) {
        int32_t v = -1;
        EXPECT_EQ(GfxQueryDeviceCaps(dc, c.index, 1, &v), 1) << c.index;
        EXPECT_EQ(v, c.want) << c.index;
    }
    int32_t v;
    // A single value per call is supported on the screen; a count of 2, an unknown index and a
    // null context each answer 0.
    EXPECT_EQ(GfxQueryDeviceCaps(dc, 8, 2, &v), 0);
    EXPECT_EQ(GfxQueryDeviceCaps(dc, 6, 1, &v), 0);
    EXPECT_EQ(GfxQueryDeviceCaps(nullptr, 4, 1, &v), 0);
    // The same context is queried after the display changes, so the answers must be worked out at
    // the time of the query. At 1024 by 768 the font resolution is 120, and 120 / 0.0254 gives
    // 4724.
    TestDisplayInstall(1024, 768, 4);
    EXPECT_EQ(GfxQueryDeviceCaps(dc, 8, 1, &v), 1);
    EXPECT_EQ(v, 4724);
    EXPECT_EQ(GfxQueryDeviceCaps(dc, 9, 1, &v), 1);
    EXPECT_EQ(v, 4724);
    EXPECT_EQ(GfxQueryDeviceCaps(dc, 14, 1, &v), 1);
    EXPECT_EQ(v, 16);
    EXPECT_EQ(GfxQueryDeviceCaps(dc, 37, 1, &v), 1);
    EXPECT_EQ(v, 120);
    GfxCloseDeviceContext(dc);
}

TEST_F(DcTest, PresSpaceDefaults) {
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_SCREEN, 0, 0, nullptr, nullptr);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->line.colour, 7);
    EXPECT_EQ(ps->area.back_colour, 0);
    EXPECT_EQ(ps->image.mix, 2);
    EXPECT_EQ(ps->chars.back_mix, 5);
    // Cell sizes are 16.16 fixed point, so this is 16 pixels.
    EXPECT_EQ(ps->chars.cell_width, 16 << 16);
    EXPECT_EQ(ps->colour_count, 16);
    EXPECT_EQ(ps->top_index, 15);
    EXPECT_EQ(ps->max_index, 255);
    EXPECT_EQ(ps->colours[1].device, 160);
    uint16_t count;
    // The font table is a byte array that starts with a 16-bit count; memcpy reads it without
    // relying on alignment.
    memcpy(&count, ps->font_ids, 2);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(GfxQueryDeviceContext(ps), dc);
    EXPECT_EQ(GfxQueryDeviceContext(nullptr), (DeviceContext*)(intptr_t)-1);
    EXPECT_EQ(GfxValidatePresSpace(ps), ps);
    GfxDestroyPresSpace(ps);
    // The space has been destroyed, so validation has to look the pointer up without reading
    // through it.
    EXPECT_EQ(GfxValidatePresSpace(ps), nullptr);
    TestDisplayInstall(640, 480, 4);
    ps = GfxCreatePresSpace(nullptr, dc);
    // The same logical entry maps to 160 at 8 bits and 12 at 4 bits: device indexes are fixed when
    // the space is created.
    EXPECT_EQ(ps->colours[1].device, 12);
    EXPECT_EQ(GfxDestroyPresSpace(ps), 1);
    EXPECT_EQ(GfxDestroyPresSpace(nullptr), 0);
    GfxCloseDeviceContext(dc);
}

TEST_F(DcTest, PresSpaceListAndAllocationFailure) {
    uint32_t before = GfxLiveBlocks();
    PresSpace* head = g_ps_head;
    // Fails the first, second and third allocation in turn. A half-built space must not appear in
    // the global list, so the head stays as it was.
    for (uint32_t n = 1; n <= 3; n++) {
        GfxFailAllocAfter(n);
        EXPECT_EQ(GfxCreatePresSpace(nullptr, nullptr), nullptr) << n;
        EXPECT_EQ(g_ps_head, head);
        EXPECT_EQ(GfxLiveBlocks(), before);
    }
    GfxFailAllocAfter(0);
    PresSpace* a = GfxCreatePresSpace(nullptr, nullptr);
    PresSpace* b = GfxCreatePresSpace(nullptr, nullptr);
    PresSpace* c = GfxCreatePresSpace(nullptr, nullptr);
    EXPECT_EQ(g_ps_tail, c);
    EXPECT_EQ(b->prev, a);
    // Takes out the middle space first, then the tail, to cover both ways of mending the list.
    GfxDestroyPresSpace(b);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    GfxDestroyPresSpace(c);
    EXPECT_EQ(g_ps_tail, a);
    GfxDestroyPresSpace(a);
    EXPECT_EQ(GfxLiveBlocks(), before);
}

TEST_F(DcTest, PageSizeAndPosition) {
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_SCREEN, 0, 0, nullptr, nullptr);
    // The order is left, bottom, right, top, so the page is 110 - 10 = 100 wide and 70 - 20 = 50
    // high.
    dc->bounds = {10, 20, 110, 70};
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    int32_t size[2];
    EXPECT_EQ(GfxQueryPageSize(ps, size), 8);
    EXPECT_EQ(size[0], 100);
    EXPECT_EQ(size[1], 50);
    int32_t want[2] = {30, 40};
    // Without option 0x100 the call answers 0 and leaves the bounds alone.
    EXPECT_EQ(GfxSetPageSize(ps, want, 0), 0);
    EXPECT_EQ(dc->bounds.right, 110);
    // The origin stays put and the far edges move: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_EQ(GfxSetPageSize(ps, want, 0x100), 1);
    EXPECT_EQ(dc->bounds.right, 40);
    EXPECT_EQ(dc->bounds.top, 60);
    Point p = {3, 4}, q;
    EXPECT_EQ(GfxMoveTo(ps, &p), 1);
    EXPECT_EQ(GfxQueryCurrentPosition(ps, &q), 1);
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.y, 4);
    EXPECT_EQ(GfxMoveTo(nullptr, &p), 0);
    GfxDestroyPresSpace(ps);
    // A printer context records the move (no journal yet) and still moves.
    DeviceContext* pdc = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    PresSpace* pps = GfxCreatePresSpace(nullptr, pdc);
    EXPECT_EQ(GfxMoveTo(pps, &p), 1);
    EXPECT_EQ(pps->position.x, 3);
    // Code 34 is refused by the point recorder even on a printer context, while 0x181 is accepted
    // although no journal exists.
    EXPECT_EQ(GfxRecordPointOrder(pps, 34, &p), 0);
    EXPECT_EQ(GfxRecordPointOrder(pps, 0x181, &p), 1);
    EXPECT_EQ(GfxRecordOrder(nullptr, 33, 0, nullptr), 1);
    GfxDestroyPresSpace(pps);
    GfxCloseDeviceContext(pdc);
    GfxCloseDeviceContext(dc);
}

TEST_F(DcTest, CopyPresSpaceDuplicatesTablesAndClearsTheBand) {
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_SCREEN, 0, 0, nullptr, nullptr);
    dc->bounds = {0, 0, 8, 8};
    PresSpace* src = GfxCreatePresSpace(nullptr, dc);
    int32_t green = 0x00FF00;
    // Writes entry 16, one past the default table of 16, so the source grows to 17 entries. The
    // copy must allocate for the grown size, not the default.
    GfxCreateColorTable(src, 0, CT_FORMAT_VALUES, 16, 1, &green);
    Rect all = {0, 0, 8, 8};
    src->visible = GfxNewRegion(1, &all, 0);
    PresSpace* dst = GfxCreatePresSpace(nullptr, dc);
    dst->visible = GfxNewRegion(1, &all, 0);  // its own, freed by the copy
    EXPECT_EQ(GfxCopyPresSpace(dst, src), 1);
    EXPECT_NE(dst->colours, src->colours);
    EXPECT_EQ(dst->colour_count, 17);
    EXPECT_EQ(dst->colours[16].rgb, 0x00FF00);
    EXPECT_NE(dst->font_ids, src->font_ids);
    // The regions are not carried over: the copy ends with none, whatever source and target had
    // before.
    EXPECT_EQ(dst->visible, nullptr);
    EXPECT_EQ(dst->clip, nullptr);
    // The target keeps its own place in the global list. Taking over the source's prev and next
    // would break it.
    EXPECT_EQ(GfxValidatePresSpace(dst), dst);
    EXPECT_EQ(GfxCopyPresSpace(nullptr, src), 0);
    GfxDestroyPresSpace(dst);
    GfxDestroyPresSpace(src);
    GfxCloseDeviceContext(dc);
}

// The copy clears the target's band: on a printer-compatible memory context
// the whole band bitmap takes the default background, as a fill of it would.
PresSpace* g_band_ps;
PresSpace* BandPs(PrintJob*) { return g_band_ps; }

TEST_F(DcTest, CopyPresSpaceClearsABand) {
    GfxLinks l = {};
    l.job_pres_space = BandPs;
    GfxSetLinks(&l);
    ASSERT_EQ(GfxMemBltAllocBuffers(), 1);
    DeviceContext* printer = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    int job_token;
    // The address of a local serves as a non-null job. BandPs ignores it, so its contents do not
    // matter.
    printer->print_job = (PrintJob*)&job_token;
    BitmapRec* band = TestBitmap(12, 6, 8);
    BitmapRec* ref = TestBitmap(12, 6, 8);
    // Fills the band with 7 so that clearing it leaves a visible change.
    memset(band->bits, 7, 12 * 6);
    PresSpace* src = TestMemoryPs(band, printer);
    PresSpace* dst = TestMemoryPs(ref, printer);
    PresSpace* fill = TestMemoryPs(ref, printer);
    g_band_ps = src;
    Rect all = {0, 0, 12, 6};
    g_band_ps = fill;
    // Produces the expected pixel by an ordinary fill on a second bitmap, so the test does not
    // hard-code the background index.
    ASSERT_EQ(GfxFillRect(fill, &all, CLR_DEFAULT_BG), 1);
    uint8_t want = ref->bits[0];
    // If the background were 7 as well, the loop below would pass without any clearing.
    ASSERT_NE(want, 7);
    g_band_ps = src;
    // Kept from before the copy, so that the context made for dst can be closed at the end
    // whatever the copy leaves in dst->dc.
    DeviceContext* dst_dc = dst->dc;
    ASSERT_EQ(GfxCopyPresSpace(dst, src), 1);
    // Checks 72 bytes, one per pixel at 8 bits, because the whole band must be cleared and not
    // just part of it.
    for (int i = 0; i < 12 * 6; i++) ASSERT_EQ(band->bits[i], want) << i;
    TestMemoryPsFree(fill);
    GfxDestroyPresSpace(dst);
    GfxCloseDeviceContext(dst_dc);
    TestMemoryPsFree(src);
    GfxDeleteBitmap(band);
    GfxDeleteBitmap(ref);
    // Removes the pointer to the local before the context is closed, so that closing finds no job.
    printer->print_job = nullptr;
    GfxCloseDeviceContext(printer);
    GfxMemBltFreeBuffers();
}

// Links are installed by two parties (the window system and the printing
// layer); the second must not undo the first.
int OneExclude(const Rect*) { return 1; }
PresSpace* NoJobPs(PrintJob*) { return nullptr; }

TEST_F(DcTest, EachInstallerSetsOnlyItsOwnLinks) {
    GfxLinks a = {};
    // The other fields are null from the initialiser, which GfxSetLinks reads as "leave alone".
    a.exclude_pointer = OneExclude;
    GfxSetLinks(&a);
    GfxLinks b = {};
    b.job_pres_space = NoJobPs;
    GfxSetLinks(&b);
    EXPECT_EQ(g_gfx_links.exclude_pointer, OneExclude);
    EXPECT_EQ(g_gfx_links.job_pres_space, NoJobPs);
    EXPECT_NE(g_gfx_links.sys_value, nullptr);  // untouched defaults stay
    GfxResetLinks();
    EXPECT_NE(g_gfx_links.exclude_pointer, OneExclude);
}

TEST_F(DcTest, WindowRegionsFollowTheirWindow) {
    // Serves purely as an identity to compare with the owner field; there is no window behind it.
    WindowRec* win = (WindowRec*)0x1234;
    Rect r = {0, 0, 10, 10};
    PresSpace* a = GfxCreatePresSpace(nullptr, nullptr);
    PresSpace* b = GfxCreatePresSpace(nullptr, nullptr);
    a->owner = win;
    a->visible = GfxNewRegion(1, &r, 0);
    b->visible = GfxNewRegion(1, &r, 0);
    Rect n = {5, 5, 20, 20};
    Region* nr = GfxNewRegion(1, &n, 0);
    // Replaces the region of spaces owned by win. Space b has no owner and must keep its box
    // starting at 0.
    GfxSetWindowVisibleRegion(win, nr);
    Rect box;
    GfxQueryRegionBox(a->visible, &box);
    EXPECT_EQ(box.left, 5);
    GfxQueryRegionBox(b->visible, &box);
    EXPECT_EQ(box.left, 0);
    int32_t off[2] = {3, -2};
    GfxOffsetWindowRegions(win, off);
    // The box moves from (5, 5) by (3, -2), so left is 8 and bottom is 3.
    GfxQueryRegionBox(a->visible, &box);
    EXPECT_EQ(box.left, 8);
    EXPECT_EQ(box.bottom, 3);
    // The caller still owns nr after handing it over; the space holds a separate region that goes
    // when it is destroyed.
    GfxFreeRegion(&nr, 0);
    GfxDestroyPresSpace(a);
    GfxDestroyPresSpace(b);
}

TEST_F(DcTest, NoOpEntries) {
    EXPECT_EQ(GfxOrder129NoOp(nullptr, 0, nullptr), 0);
    EXPECT_EQ(GfxOrder243NoOp(nullptr, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(GfxOrder34NoOp(nullptr, 1, 2, 3, 4), 0);
    EXPECT_EQ(GfxOrder163NoOp(nullptr, nullptr, 1, 2, 3), 0);
    EXPECT_EQ(GfxOrder135NoOp(), 0);
    EXPECT_EQ(GfxOrder20NoOp(nullptr, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(GfxOrder96NoOp(nullptr), 0);
    EXPECT_EQ(GfxOrder104NoOp(), 0);
    EXPECT_EQ(GfxBitmapReleaseNoOp(nullptr, 0), 0);
}

// The driver table and its wrappers.
TEST(Driver, EmptyTableRefuses) {
    TestDisplayRemove();
    DriverRequest r = {};
    // The driver calls use 0 for success and 1 for failure, the reverse of the Gfx functions
    // above.
    EXPECT_EQ(DispFillRect(&r), 1);
    EXPECT_EQ(DispPutBitmap(&r), 1);
    EXPECT_EQ(DispDrawPointer(&r), 1);
    EXPECT_EQ(DispRgbToIndex(0xFFFFFF), 0u);
    DisplayConfig cfg = {};
    cfg.driver_id = DispDriverId('K', 'V');
    EXPECT_EQ(DispSelectDriver(&cfg), 1);  // no KVA driver in this build: display unavailable
}

TEST(Driver, DpxsPathIsCutToTheBuffer) {
    // The 16 spare bytes are there to catch a write past the limit.
    char buf[DISP_DPXSPATH_BUFFER + 16];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(DispBuildDpxsPath(buf, nullptr), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(DispBuildDpxsPath(buf, "C:\\KVA"), 1);
    EXPECT_EQ(std::string(buf), "DPXSPATH=C:\\KVA");
    std::string longv(300, 'a');
    memset(buf, 'x', sizeof buf);
    // A value that is too long is cut, not refused: the answer is still 1, and the text fills the
    // buffer up to its terminating zero.
    EXPECT_EQ(DispBuildDpxsPath(buf, longv.c_str()), 1);
    EXPECT_EQ(strlen(buf), (size_t)DISP_DPXSPATH_BUFFER - 1);
    EXPECT_EQ(buf[DISP_DPXSPATH_BUFFER], 'x');  // nothing written beyond
}

TEST(Driver, TestDisplayFillAndZeroSizedRequests) {
    TestDisplayInstall(8, 8, 8);
    DriverRequest r = {};
    r.target_x = 1;
    r.target_y = 1;
    r.width = 0;
    r.height = 5;
    r.fg_colour = 9;
    r.fg_mix = 2;
    // A zero width is a success that draws nothing, not an error.
    EXPECT_EQ(DispFillRect(&r), 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(g_test_display.At(x, y), 0);
    r.width = 2;
    r.height = 1;
    DispFillRect(&r);
    // The fill starts at x = 1 and is 2 wide, so x = 2 is its last column.
    EXPECT_EQ(g_test_display.At(2, 1), 9);
    // Row 1 counted from the bottom is memory row 8 - 1 - 1 = 6.
    EXPECT_EQ(g_test_display.fb[6 * 8 + 2], 9);  // memory row = height - 1 - y
    // The flag must be back at 0 once the driver calls have returned.
    EXPECT_EQ(DriverBusyFlag, 0);
    TestDisplayRemove();
}

}  // namespace
