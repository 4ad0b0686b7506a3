// Print jobs: the page cut into bands, the journal replayed into each band,
// error-diffusion halftoning and the hand-over to the printer-language
// driver.
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_driver.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "vu_dos.h"
#include "vu_profile.h"

// Halftoning error carried down the page, one entry for each pixel column. PrnPrintPage allocates
// it zeroed for a page and keeps it from band to band, so the dot pattern runs on across the
// seams. While it is null, PrnHalftoneBand leaves the pixels alone.
int16_t* g_prn_error_row;
// Called after the journal is replayed into a band and before the driver's band operation, so it
// sees the pixels before halftoning.
void (*g_prn_band_observer)(PrintJob* job, BitmapRec* band);

namespace {

// The page-size call sets the size only with its 0x100 option; the band set-up
// asks for that as well as its own 0x208.
constexpr uint32_t kBandPageOptions = 0x208 | 0x100;

// Goes quiet once output has failed, though the job is still being wound up.
void Progress(PrintJob* job, int32_t page, int32_t percent) {
    if (g_prn_ui.progress && !(job->flags & PJF_OUTPUT_FAILED))
        g_prn_ui.progress(job, page, percent);
}

void DropBand(PrintJob* job) {
    if (!job->band_bitmap) return;
    // The bitmap is taken out of the presentation space before it is deleted. Clearing the pointer
    // afterwards lets StopPage and FreeJob both call this.
    GfxSelectBitmap(job->band_ps, nullptr);
    GfxDeleteBitmap(job->band_bitmap);
    job->band_bitmap = nullptr;
}

// Makes the band bitmap of the given height and selects it.
bool MakeBand(PrintJob* job, int32_t rows) {
    // The old band goes first, so two bands are not held in memory at once. If the new one cannot
    // be made, the job has no band bitmap at all.
    DropBand(job);
    uint8_t hd[64] = {};
    BmpInfoHeader* h = (BmpInfoHeader*)hd;
    *h = {64, job->page_width, rows, 1, (uint16_t)job->band_bits};
    BitmapRec* bm = GfxCreateBitmap(job->band_ps, h, 0, nullptr, nullptr);
    if (!bm) return false;
    GfxSelectBitmap(job->band_ps, bm);
    job->band_bitmap = bm;
    job->band_bm_width = job->page_width;
    job->band_bm_height = rows;
    return true;
}

// Derives the band height from the budget at one byte a pixel: 240000 bytes and a width of 2400
// give 100 rows, never more than the page has.
bool SetUpBands(PrintJob* job) {
    job->band_bits = GfxDisplayBits() > 8 ? 24 : 8;
    int32_t rows =
        job->page_width > 0 ? (int32_t)(job->band_budget / (uint32_t)job->page_width) : 0;
    if (rows > job->page_height) rows = job->page_height;
    // At least one row, because PrnBandLayout divides by this number.
    if (rows < 1) rows = 1;
    job->band_height = rows;
    PrnBandLayout(job->page_height, rows, &job->band_count, &job->last_band_height);
    return MakeBand(job, rows);
}

// Copes with a half-built job, since PrnStartJob calls it from its failure paths. The spaces go
// before the device context they were created on.
void FreeJob(PrintJob* job) {
    DropBand(job);
    if (job->saved_ps) GfxDestroyPresSpace(job->saved_ps);
    if (job->band_ps) GfxDestroyPresSpace(job->band_ps);
    if (job->band_dc) GfxCloseDeviceContext(job->band_dc);
    GfxFree(job);
}

// A page stopped early: the band and the error row go.
int32_t StopPage(PrintJob* job) {
    DropBand(job);
    GfxFree(g_prn_error_row);
    g_prn_error_row = nullptr;
    return 0;
}

}  // namespace

// Splits the page height into bands; a last height of 0 means the final band is like the others.
// 1000 in 300s gives 4 bands, the last of 100. A remainder below a tenth joins the band before it:
// 1010 in 200s gives 5 bands, the last of 210.
void PrnBandLayout(int32_t page_height, int32_t rows, int32_t* count, int32_t* last) {
    int32_t n = page_height / rows, rem = page_height % rows;
    if (rem) n++;
    int32_t l = n > 1 ? rem : 0;
    if (rem && rem < rows / 10 && n > 1) {
        n--;
        l = rows + rem;
    }
    *count = n;
    *last = l;
}

// Builds the job step by step and undoes everything made so far when a step fails, returning null.
// The job is released through PrnEndJob or PrnAbortJob.
PrintJob* PrnStartJob(DeviceContext* dc, uint32_t budget, const char*, SpoolerPrinter*) {
    if (!dc) return nullptr;
    PrintJob* job = (PrintJob*)GfxAllocZero(sizeof(PrintJob));
    if (!job) return nullptr;
    job->size = sizeof(PrintJob);
    // The job's message boxes belong to the window that was active when it
    // started.
    g_prn_job_owner = g_prn_ui.owner_window();
    job->band_dc =
        GfxOpenDeviceContext(nullptr, DC_MEMORY, DC_TOKEN_PRINTER_COMPATIBLE, 0, nullptr, dc);
    if (job->band_dc) job->band_ps = GfxCreatePresSpace(nullptr, job->band_dc);
    if (job->band_ps) job->saved_ps = GfxCreatePresSpace(nullptr, job->band_dc);
    // Each object is created only if the one before it exists, so this one test covers all three.
    if (!job->saved_ps) {
        FreeJob(job);
        return nullptr;
    }
    if (!GfxMemBltAllocBuffers()) {
        FreeJob(job);
        return nullptr;
    }
    // Read before the driver starts, as the PCL font choice depends on it.
    g_prn_code_page = VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 932);
    PrnLoadSettings(&job->settings);
    job->page_width = job->settings.printable_width;
    job->page_height = job->settings.printable_height;
    // Printers with this capability get a budget of exactly 24 rows. At 1000 bytes a row that is
    // 24000, which SetUpBands divides back to 24.
    job->band_budget =
        (job->settings.caps[7] & PCAP_24_ROW_BANDS) ? 24 * PrnRowBytes(job->page_width, 8) : budget;
    if (PrnDriver(job)->begin_job(job) != 0) {
        // A begin that failed after the output opened leaves neither the
        // output nor an empty print file behind.
        job->flags |= PJF_OUTPUT_FAILED;
        if (PrnOutputIsOpen()) PrnCloseOutput(job);
        GfxMemBltFreeBuffers();
        FreeJob(job);
        return nullptr;
    }
    return job;
}

// Returns 1 for a printed page and 0 for one that was stopped. The job stays alive in both cases
// and must still be ended.
int32_t PrnPrintPage(PrintJob* job, OrderJournal* j) {
    // A page is only ever run inside a job, on a journal.
    if (!job || !j || !j->block) return 0;
    job->text_pass = 0;
    int32_t size[2] = {job->page_width, job->page_height};
    if (!GfxSetPageSize(job->band_ps, size, kBandPageOptions)) return 0;
    if (!SetUpBands(job)) return StopPage(job);
    PrnConvertJournalImages(job, j);
    g_prn_error_row = (int16_t*)GfxAllocZero(((size_t)job->page_width + 1) * sizeof(int16_t));
    if (!g_prn_error_row) return StopPage(job);
    const PrinterOps* ops = PrnDriver(job);
    // With printer fonts the bands make up the first half of the progress. Four bands report 20,
    // 40, 60 and 80 percent without them, and 10, 20, 30 and 40 with them.
    int32_t halve = job->settings.printer_fonts ? 2 : 1;
    int32_t v = 100;
    for (int32_t i = 0; i < job->band_count; i++, v += 100) {
        job->current_band = i;
        Progress(job, i == 0 ? job->pages_printed + 1 : -1, v / (job->band_count + 1) / halve);
        // Pumping comes before the test, so a cancel that arrives in it takes effect before this
        // band is drawn.
        if (g_prn_ui.pump) g_prn_ui.pump(job);
        if (job->flags & PJF_CANCELLED) {
            ops->cancel(job);
            return StopPage(job);
        }
        bool last = i == job->band_count - 1;
        if (last && job->band_count > 1 && job->last_band_height &&
            job->last_band_height != job->band_bm_height) {
            // This replaces the band bitmap, so the pointer to it is fetched afterwards.
            if (!MakeBand(job, job->last_band_height)) return StopPage(job);
        }
        // Replay can change the space's state. It is saved here and restored after the band, even
        // a failed one, so each band starts from the same attributes.
        GfxCopyPresSpace(job->saved_ps, job->band_ps);
        // Offsets count up from the page bottom while bands run from the top down. A page of 1000
        // rows in bands of 300 gives 700, 400, 100 and then 0.
        job->band_offset = last ? 0 : job->page_height - (i + 1) * job->band_height;
        // Every band starts as blank paper.
        BitmapRec* bm = job->band_bitmap;
        memset(bm->bits, 0xFF, GfxScanSize(bm->info.width, bm->info.height, bm->info.bit_count));
        int32_t rc = PrnReplayJournal(job, j);
        if (rc == 0 && g_prn_band_observer) g_prn_band_observer(job, bm);
        if (rc == 0) rc = ops->band(job, bm);
        GfxCopyPresSpace(job->band_ps, job->saved_ps);
        if (rc != 0) return StopPage(job);
    }
    // The second replay is the text pass, which goes to the printer as characters and needs no
    // band bitmap.
    DropBand(job);
    Progress(job, -1, job->settings.printer_fonts ? 50 : 100);
    job->text_pass = 1;
    int32_t rc = PrnReplayJournal(job, j);
    job->text_pass = 0;
    if (rc == -1) return StopPage(job);
    ops->end_page(job);
    job->pages_printed++;
    GfxFree(g_prn_error_row);
    g_prn_error_row = nullptr;
    return 1;
}

// Sets the cancelled flag before the normal ending, so that the closing steps can see it.
int32_t PrnAbortJob(PrintJob* job) {
    if (job) job->flags |= PJF_CANCELLED;
    return PrnEndJob(job);
}

// Frees the job, so the pointer is dead afterwards. The driver's ending runs first because it may
// still send bytes, and the output is closed here only if that left it open.
int32_t PrnEndJob(PrintJob* job) {
    if (!job) return 1;
    PrnDriver(job)->end_job(job);
    // A cancelled or failed print's file is dropped as the output closes,
    // leaving an old print file of that name as it was.
    if (PrnOutputIsOpen()) PrnCloseOutput(job);
    GfxMemBltFreeBuffers();
    FreeJob(job);
    return 1;
}

// Maps s, the sum of three colour channels (0..765), to a brightness of 0..255, lighter at higher
// resolutions. For s = 192 the result is 152 above 300, 112 from 180 to 300, and 64 below. White
// reaches 255 in each case, and sums up to 12 stay nearly black.
int32_t PrnHalftoneLevel(int32_t s, int32_t d) {
    int32_t level;
    if (d > 300 && s > 12)
        level = s <= 192 ? s * 3 / 24 + 128 : s * 13 / 72 + 117;
    else if (d >= 180 && s > 12)
        level = s / 4 + 64;
    else
        level = s / 3;
    return level > 255 ? 255 : level;
}

// Measures ink sideways only; top and bottom always span the whole band. A band without ink gets
// left = right = 0, which the callers take as nothing to print.
void PrnFindInkExtent(Rect* e, const BitmapRec* bm) {
    int32_t w = bm->info.width, h = bm->info.height;
    uint32_t bits = bm->info.bit_count;
    uint32_t stride = GfxScanSize(w, 1, bits);
    uint32_t bpp = bits == 24 ? 3 : 1;
    int32_t left = w, right = -1;
    for (int32_t y = 0; y < h; y++) {
        const uint8_t* row = bm->bits + (size_t)y * stride;
        auto ink = [&](int32_t x) {
            const uint8_t* p = row + (size_t)x * bpp;
            return bpp == 3 ? !(p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF) : p[0] != 0xFF;
        };
        // Searches only as far as the best edge found so far, so later rows can move the extent
        // outwards but not inwards.
        for (int32_t x = 0; x < left; x++)
            if (ink(x)) {
                left = x;
                break;
            }
        for (int32_t x = w - 1; x > right; x--)
            if (ink(x)) {
                right = x;
                break;
            }
    }
    e->bottom = 0;
    e->top = h;
    if (right < 0) {
        e->left = e->right = 0;
        return;
    }
    // Edges move out to multiples of 8 for byte-wide raster data: ink from 13 to 20 gives 8 to 24.
    // The right edge is held to the bitmap's width.
    e->left = left & ~7;
    int32_t r = (right + 1 + 7) & ~7;
    e->right = r > w ? w : r;
}

// Turns the pixels inside the extent into pure 0 or 255, in place, passing each pixel's error to
// the right and down.
void PrnHalftoneBand(PrintJob* job, BitmapRec* bm, Rect* e) {
    if (!g_prn_error_row || e->right <= e->left) return;
    int32_t w = bm->info.width, h = bm->info.height;
    uint32_t bits = bm->info.bit_count;
    uint32_t stride = GfxScanSize(w, 1, bits);
    int32_t d = job->settings.resolution;
    int16_t* err = g_prn_error_row;
    // Row 0 is the bottom one, so counting down runs from the top of the paper, in step with the
    // order of the bands.
    for (int32_t y = h - 1; y >= 0; y--) {
        uint8_t* row = bm->bits + (size_t)y * stride;
        int32_t carry = 0, prev = 0;
        for (int32_t x = e->left; x < e->right && x < w; x++) {
            int32_t s;
            uint8_t* p = bits == 24 ? row + 3 * x : row + x;
            if (bits == 24) {
                s = p[0] + p[1] + p[2];
            } else {
                uint32_t rgb = DevicePalette[p[0]];
                s = (int32_t)((rgb & 0xFF) + ((rgb >> 8) & 0xFF) + ((rgb >> 16) & 0xFF));
            }
            // err[x] still holds what the row above left here. It is overwritten below with this
            // row's share for the next.
            int32_t v = PrnHalftoneLevel(s, d) + carry + err[x];
            int32_t out = v >= 128 ? 255 : 0;
            memset(p, out, bits == 24 ? 3 : 1);
            int32_t diff = v - out;
            // The same 22/64 goes to the next pixel and to the one beneath, and 14/64 goes down
            // and to the right. With v = 100 the output is 0 and the error 100, so the neighbour
            // gets 34.
            carry = diff * 22 / 64;
            err[x] = (int16_t)(prev * 14 / 64 + carry);
            prev = diff;
        }
    }
}
