// Device contexts: creation, printer escapes, capabilities, order recording.
#include "gfx_dc.h"

#include <string.h>

#include "gfx_driver.h"
#include "gfx_internal.h"

namespace {

// Opens and closes device contexts, runs printer documents through escapes, answers capability
// queries and records drawing orders. For a printer, a non-null journal means a document is open,
// and print_job is the spooler job beside it. Orders go into the journal through GfxRecordOrder; a
// new page or the end of the document hands the journal to the job for printing. The printer and
// spooler work itself is reached through g_gfx_links.
enum { kItemPrinter = 0, kItemDriver = 1, kItemDriverData = 2, kItemParams = 6 };

// Gives null for a missing array or one too short, so callers may pass fewer items than the
// printer type knows.
const void* Item(int32_t count, const void* const* data, int i) {
    return (data && count > i) ? data[i] : nullptr;
}

// Also serves a half-built context: it was allocated zeroed, so parts not yet made are null.
void FreePrinterParts(DeviceContext* dc) {
    GfxFree(dc->printer_name);
    GfxFree(dc->driver_name);
    GfxFree(dc->job_properties);
    GfxFree(dc->parameter_string);
}

// A failed query reads as 0, so callers cannot tell it from a real 0.
int32_t PrinterCap(DeviceContext* dc, int32_t index) {
    int32_t v = 0;
    if (!g_gfx_links.printer_caps(dc, index, 1, &v)) return 0;
    return v;
}

// The threshold itself counts as large: width 1024 gives 120, width 800 gives 96.
int32_t Dpi(int32_t size, int32_t threshold) { return size < threshold ? 96 : 120; }

// Drops only the journal. The job has to be ended or aborted by the caller first, while the
// journal pointer going null is what lets a new document start.
void EndDocument(DeviceContext* dc) {
    g_gfx_links.journal_free(dc->journal);
    dc->journal = nullptr;
}

}  // namespace

DeviceContext* GfxOpenDeviceContext(AnchorBlock*, int32_t type, int32_t token, int32_t count,
                                    const void* const* open_data, DeviceContext* compatible) {
    DeviceContext* dc = (DeviceContext*)GfxAllocZero(sizeof(DeviceContext));
    if (!dc) return nullptr;
    dc->type = type;
    if (type == DC_MEMORY && token == DC_TOKEN_PRINTER_COMPATIBLE) {
        dc->flags |= DCF_PRINTER_COMPATIBLE;
        // Only the pointer is kept; closing this context does not free the other, which must
        // outlive it because GfxQueryDeviceCaps uses it.
        dc->compatible = compatible;
    }
    // Other types need no open data and keep empty bounds.
    if (type != DC_PRINTER) return dc;

    const char* printer = (const char*)Item(count, open_data, kItemPrinter);
    const char* driver = (const char*)Item(count, open_data, kItemDriver);
    const uint8_t* driver_data = (const uint8_t*)Item(count, open_data, kItemDriverData);
    const char* params = count >= 7 ? (const char*)Item(count, open_data, kItemParams) : nullptr;
    bool ok = true;
    // Each step runs only if the ones before succeeded, so all failures meet in the one cleanup
    // below.
    if (printer && !(dc->printer_name = GfxStrDup(printer))) ok = false;
    if (ok && driver && !(dc->driver_name = GfxStrDup(driver))) ok = false;
    if (ok && params && !(dc->parameter_string = GfxStrDup(params))) ok = false;
    // (The device-open step has nothing to prepare.)
    if (ok) {
        // Asked twice: first without a buffer to learn the size, then to fill the block. The size
        // is at least 4 because the block begins with its own length.
        int32_t size = PrnSetupJobProperties(nullptr, nullptr, driver, printer, printer, 2);
        if (size < 4) size = 4;
        dc->job_properties = (uint8_t*)GfxAllocZero((size_t)size);
        if (!dc->job_properties) {
            ok = false;
        } else {
            memcpy(dc->job_properties, &size, 4);
            PrnSetupJobProperties(nullptr, dc->job_properties, driver, printer, printer, 2);
            // Written again because the call may have put its own value there; the length must
            // match what was allocated.
            memcpy(dc->job_properties, &size, 4);
            if (driver_data) {
                uint32_t given;
                // The caller's block also starts with its length, and 0 means it holds nothing. If
                // ours is 100 bytes and 300 are given, 100 are copied; if 40 are given, the other
                // 60 keep the printer's settings.
                memcpy(&given, driver_data, 4);
                // The caller's block is taken only as far as ours reaches.
                if (given != 0)
                    memcpy(dc->job_properties, driver_data,
                           given < (uint32_t)size ? given : (uint32_t)size);
                // The copy has just overwritten the length with the caller's.
                memcpy(dc->job_properties, &size, 4);
            }
        }
    }
    if (!ok) {
        FreePrinterParts(dc);
        GfxFree(dc);
        return nullptr;
    }
    // The bounds are read once here and later give the size of each page's journal.
    dc->bounds = {0, 0, PrinterCap(dc, CAPS_WIDTH), PrinterCap(dc, CAPS_HEIGHT)};
    return dc;
}

int GfxCloseDeviceContext(DeviceContext* dc) {
    if (!dc) return 0;
    if (dc->region) GfxFreeRegion(&dc->region, 0);
    FreePrinterParts(dc);
    GfxFree(dc);
    return 1;
}

int32_t PrnSetupJobProperties(AnchorBlock*, uint8_t* buffer, const char*, const char*,
                              const char* printer_name, int32_t option) {
    return g_gfx_links.printer_settings(buffer, printer_name, option);
}

// Start is accepted only with no document open; end, abort and new page only with one. Anything
// else, including a context that is not a printer, gets -1.
int32_t GfxDeviceEscape(DeviceContext* dc, int32_t code, int32_t, const void*, int32_t*, void*) {
    if (!GfxIsPrinterDc(dc)) return -1;
    switch (code) {
        case ESC_START_DOC: {
            if (dc->journal) return -1;
            SpoolerPrinter* printer = g_gfx_links.find_printer(dc->printer_name);
            if (!printer) return -1;
            dc->journal = g_gfx_links.journal_create(dc->bounds.right, dc->bounds.top,
                                                     PrinterCap(dc, CAPS_CHAR_WIDTH),
                                                     PrinterCap(dc, CAPS_CHAR_HEIGHT));
            if (!dc->journal) return -1;
            // A negative (or absurdly large) profile value counts as not set.
            int32_t kb = g_gfx_links.profile_int("PrintBmpSize", 0);
            // 0x3FFFFF is the largest number of kilobytes whose byte count still fits in 32 bits.
            uint32_t band = (kb > 0 && kb <= 0x3FFFFF) ? (uint32_t)kb * 1024u : 0;
            // With no setting, the size follows from what can be allocated now: if 512 KB succeeds
            // the band is 256 KB, if only 256 KB does it is 128 KB, otherwise 64 KB.
            if (band == 0) {
                static const uint32_t kTrials[2] = {512 * 1024, 256 * 1024};
                band = 64 * 1024;
                for (int i = 0; i < 2; i++) {
                    void* p = GfxAlloc(kTrials[i]);
                    if (p) {
                        GfxFree(p);
                        band = kTrials[i] / 2;
                        break;
                    }
                }
            }
            dc->print_job = g_gfx_links.start_job(dc, band, dc->printer_name, printer);
            if (!dc->print_job) {
                // Removes the journal again, so that a later start is not refused as a second
                // document.
                EndDocument(dc);
                return -1;
            }
            return 1;
        }
        case ESC_END_DOC: {
            if (!dc->journal) return -1;
            int32_t rc = 1;
            // A last page with no orders is not printed, so a new page just before the end adds no
            // blank sheet. The job is ended even if printing fails, and the printing error is then
            // the one returned.
            if (g_gfx_links.journal_has_orders(dc->journal))
                rc = g_gfx_links.print_page(dc->print_job, dc->journal);
            int32_t end = g_gfx_links.end_job(dc->print_job);
            dc->print_job = nullptr;
            EndDocument(dc);
            return rc != 1 ? rc : end;
        }
        case ESC_ABORT_DOC: {
            if (!dc->journal) return -1;
            int32_t end = g_gfx_links.abort_job(dc->print_job);
            dc->print_job = nullptr;
            EndDocument(dc);
            return end;
        }
        case ESC_NEW_PAGE: {
            if (!dc->journal) return -1;
            // Unlike the end of a document, this prints the page even if it has no orders.
            int32_t rc = g_gfx_links.print_page(dc->print_job, dc->journal);
            if (rc != 1) {
                // A page that fails closes the whole document, so a following end escape gets -1.
                g_gfx_links.end_job(dc->print_job);
                dc->print_job = nullptr;
                EndDocument(dc);
                return rc;
            }
            // Each page has its own journal, while the print job carries on across pages.
            EndDocument(dc);
            dc->journal = g_gfx_links.journal_create(dc->bounds.right, dc->bounds.top,
                                                     PrinterCap(dc, CAPS_CHAR_WIDTH),
                                                     PrinterCap(dc, CAPS_CHAR_HEIGHT));
            if (!dc->journal) {
                // Without a journal the document can neither go on nor be ended
                // later: end the job now and say the page break failed.
                g_gfx_links.end_job(dc->print_job);
                dc->print_job = nullptr;
                return -1;
            }
            return 1;
        }
        default: return -1;
    }
}

int GfxQueryDeviceCaps(DeviceContext* dc, int32_t index, int32_t count, int32_t* out) {
    if (!dc || !out) return 0;
    if (GfxIsPrinterDc(dc)) return g_gfx_links.printer_caps(dc, index, count, out);
    // A band context answers with the capabilities of the printer it was made for.
    if (GfxIsBandDc(dc)) return g_gfx_links.printer_caps(dc->compatible, index, count, out);
    // Screen values are given one at a time; asking for several fails.
    if (count != 1) return 0;
    int32_t w = GfxScreenWidth(), h = GfxScreenHeight();
    switch (index) {
        case CAPS_WIDTH: *out = w; return 1;
        case CAPS_HEIGHT: *out = h; return 1;
        // Dots per metre, with 0.0254 metres to the inch: 96 dpi gives 3779 and 120 dpi gives
        // 4724, fractions dropped.
        case CAPS_HORZ_RES: *out = (int32_t)(Dpi(w, 1024) / 0.0254); return 1;
        case CAPS_VERT_RES: *out = (int32_t)(Dpi(h, 768) / 0.0254); return 1;
        // 8 bits per pixel give 256 colours.
        case CAPS_COLOURS: *out = (int32_t)(1u << (GfxDisplayBits() & 31)); return 1;
        case CAPS_CHAR_WIDTH:
        case CAPS_CHAR_HEIGHT: *out = 16; return 1;
        case CAPS_FONT_HRES: *out = Dpi(w, 1024); return 1;
        case CAPS_FONT_VRES: *out = Dpi(h, 768); return 1;
        default: return 0;
    }
}

// Having nowhere to record, with no journal or no page in it, counts as success; 0 means a real
// failure to record. The setters pass this result on.
int GfxRecordOrder(OrderJournal* journal, uint32_t code, uint32_t length, const void* data) {
    if (!journal || !g_gfx_links.journal_has_page(journal)) return 1;
    return g_gfx_links.journal_record(journal, code, length, data) ? 1 : 0;
}

OrderJournal* GfxPsJournal(PresSpace* ps) {
    return (ps && GfxIsPrinterDc(ps->dc)) ? ps->dc->journal : nullptr;
}

int GfxRecordPointOrder(PresSpace* ps, uint32_t code, const Point* p) {
    uint32_t low = code & 0xFF;
    // Only the low byte is tested, so higher bits may be set, and the full code is recorded. 0x121
    // passes because its low byte is 33.
    if (!ps || !p || (low != 33 && low != 129)) return 0;
    int32_t data[2] = {p->x, p->y};
    return GfxRecordOrder(GfxPsJournal(ps), code, 8, data);
}
