// Links of the graphics engine to services outside it, with their defaults,
// and the heap wrappers.
#include <stdlib.h>
#include <string.h>

#include "gfx_blit.h"
#include "gfx_driver.h"
#include "font.h"
#include "gfx_internal.h"

// Keeps one table of function pointers, g_gfx_links, through which the graphics engine reaches the
// window system, fonts, resources, profile and printing chain. The table starts as a copy of
// kDefaults, whose entries mostly give neutral answers, so callers need no check for a missing
// service. GfxSetLinks overlays the entries a caller supplies, and GfxResetLinks puts the defaults
// back. The heap wrappers count live blocks and can be told to start failing; a block from them
// has to go back through GfxFree to keep the count right. The table and both counters are plain
// globals without locking.
const uint32_t g_default_sys_rgb[41] = {
    0x008080, 0x000080, 0xFFFFFF, 0xFFFFE0, 0xC0C0C0, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000,
    0x808080, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x400080, 0xC0C0C0, 0xB0B0B0, 0x000080, 0x000000,
    0xFFFFFF, 0x808080, 0x400080, 0xC0C0C0, 0x808080, 0xFFFFFF, 0xC0C0C0, 0x000000, 0x808080,
    0x808080, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF, 0xC0C0C0, 0x000000,
    0x808080, 0xFFFFCC, 0x808080, 0xFFFFFF, 0x808080,
};

namespace {

int DefExcludePointer(const Rect*) { return 0; }
void DefRestorePointer(void) {}
void DefBeep(uint32_t, uint32_t) {}
void DefSetSysValue(int32_t, int32_t) {}

// Initial values of the system values the drawing layer reads; the screen
// size follows the open display.
int32_t DefSysValue(int32_t index) {
    switch (index) {
        // A width or height of zero in the display configuration falls back to 640 by 480, so
        // callers get a usable size before a display is open.
        case 20: return g_display_config.screen_width ? g_display_config.screen_width : 640;
        case 21: return g_display_config.screen_height ? g_display_config.screen_height : 480;
        case 26:
        case 27: return 1;
        case 28:
        case 29: return 4;
        default: return 0;
    }
}

// Without the window system's converted table, convert the default colour on
// demand.
uint32_t DefSysColour(int32_t k) {
    // The colour table has 41 entries, so 0 to 40 are valid and anything else answers 0.
    // Converting on each call keeps the index in step with the display open at that moment.
    if (k < 0 || k > 40) return 0;
    return DispRgbToIndex(g_default_sys_rgb[k]);
}

// The font table's default font once the table is built.
uint16_t DefFontIndex(void) { return g_font_table ? (uint16_t)g_font_table->default_font : 0; }
const uint8_t* DefLoadResource(ResourceModule*, uint32_t, uint32_t, uint32_t*) { return nullptr; }
void DefReleaseResource(ResourceModule*, const uint8_t*) {}
ResourceModule* DefSystemModule(void) { return nullptr; }
int DefIsWindow(uint32_t) { return 0; }
const char* DefGetEnv(const char*) { return nullptr; }
int32_t DefProfileInt(const char*, int32_t dflt) { return dflt; }
int DefPrinterCaps(DeviceContext*, int32_t, int32_t, int32_t*) { return 0; }
// Size of the job properties; no saved settings to load.
int32_t DefPrinterSettings(uint8_t* buffer, const char*, int32_t) { return buffer ? 0 : 105; }
OrderJournal* DefJournalCreate(int32_t, int32_t, int32_t, int32_t) { return nullptr; }
void DefJournalFree(OrderJournal*) {}
int DefJournalHasPage(OrderJournal*) { return 0; }
int DefJournalHasOrders(OrderJournal*) { return 0; }
// Answers success, unlike the neighbouring defaults, so recording an order does not count as
// failed merely because no printing layer is installed.
int DefJournalRecord(OrderJournal*, uint32_t, uint32_t, const void*) { return 1; }
int DefRecordImage(OrderJournal*, BitmapRec*, uint32_t) { return 0; }
int DefRecordImageReference(OrderJournal*, uint32_t) { return 0; }
SpoolerPrinter* DefFindPrinter(const char*) { return nullptr; }
PrintJob* DefStartJob(DeviceContext*, uint32_t, const char*, SpoolerPrinter*) { return nullptr; }
int32_t DefPrintPage(PrintJob*, OrderJournal*) { return 0; }
int32_t DefEndJob(PrintJob*) { return 0; }
// Without a printing layer of its own, an abandoned job ends as any other.
int32_t DefAbortJob(PrintJob* job);
PresSpace* DefJobPresSpace(PrintJob*) { return nullptr; }
int DefMemBlt(DriverRequest* r) { return GfxMemBlt(r); }
int DefJournalKnowsFont(OrderJournal*, int32_t) { return 1; }

// The initialiser is positional: its order must match the fields of GfxLinks. Two neighbours with
// the same signature could be swapped without a compile error.
const GfxLinks kDefaults = {
    DefExcludePointer,
    DefRestorePointer,
    DefBeep,
    DefSysValue,
    DefSetSysValue,
    DefSysColour,
    DefFontIndex,
    DefLoadResource,
    DefReleaseResource,
    DefSystemModule,
    DefIsWindow,
    DefGetEnv,
    DefProfileInt,
    DefPrinterCaps,
    DefPrinterSettings,
    DefJournalCreate,
    DefJournalFree,
    DefJournalHasPage,
    DefJournalHasOrders,
    DefJournalRecord,
    DefRecordImage,
    DefRecordImageReference,
    DefFindPrinter,
    DefStartJob,
    DefPrintPage,
    DefEndJob,
    DefAbortJob,
    DefJobPresSpace,
    DefMemBlt,
    DefJournalKnowsFont,
};

// 0 means no forced failure; 1 means that allocations fail from now on.
uint32_t g_fail_countdown;
uint32_t g_live_blocks;

}  // namespace

GfxLinks g_gfx_links = kDefaults;

namespace {
// Defined down here because it needs g_gfx_links. It looks up end_job when called, so an end_job
// installed later also receives aborted jobs.
int32_t DefAbortJob(PrintJob* job) { return g_gfx_links.end_job(job); }
}  // namespace

void GfxResetLinks(void) { g_gfx_links = kDefaults; }

// A null entry means "keep what is there", so this call cannot take a link away; going back to a
// default takes GfxResetLinks.
void GfxSetLinks(const GfxLinks* links) {
    if (!links) return;
        // Only the links the caller names: the window system and the printing
        // layer each install their own, in either order.
#define GFX_TAKE(m) \
    if (links->m) g_gfx_links.m = links->m
    GFX_TAKE(exclude_pointer);
    GFX_TAKE(restore_pointer);
    GFX_TAKE(beep);
    GFX_TAKE(sys_value);
    GFX_TAKE(set_sys_value);
    GFX_TAKE(sys_colour);
    GFX_TAKE(default_font_index);
    GFX_TAKE(load_resource);
    GFX_TAKE(release_resource);
    GFX_TAKE(system_module);
    GFX_TAKE(is_window);
    GFX_TAKE(get_env);
    GFX_TAKE(profile_int);
    GFX_TAKE(printer_caps);
    GFX_TAKE(printer_settings);
    GFX_TAKE(journal_create);
    GFX_TAKE(journal_free);
    GFX_TAKE(journal_has_page);
    GFX_TAKE(journal_has_orders);
    GFX_TAKE(journal_record);
    GFX_TAKE(record_image);
    GFX_TAKE(record_image_reference);
    GFX_TAKE(find_printer);
    GFX_TAKE(start_job);
    GFX_TAKE(print_page);
    GFX_TAKE(end_job);
    GFX_TAKE(abort_job);
    GFX_TAKE(job_pres_space);
    GFX_TAKE(mem_blt);
    GFX_TAKE(journal_knows_font);
#undef GFX_TAKE
    // Adding a link to the struct stops the build here until the count is raised; add its GFX_TAKE
    // line and its default at the same time.
    static_assert(sizeof(GfxLinks) == 30 * sizeof(void (*)(void)), "every link is taken above");
}

// The countdown stops at 1 and stays there. With 3, two calls succeed (3 to 2, 2 to 1) and the
// third and later ones return null.
void* GfxAlloc(size_t n) {
    if (g_fail_countdown) {
        if (g_fail_countdown == 1) return nullptr;  // this and every later one
        g_fail_countdown--;
    }
    // A request for zero bytes still gets a block of its own, so null from here means failure.
    void* p = malloc(n ? n : 1);
    if (p) g_live_blocks++;
    return p;
}

void* GfxAllocZero(size_t n) {
    void* p = GfxAlloc(n);
    if (p) memset(p, 0, n);
    return p;
}

void GfxFree(void* p) {
    if (!p) return;
    g_live_blocks--;
    free(p);
}

uint32_t GfxLiveBlocks(void) { return g_live_blocks; }

void GfxFailAllocAfter(uint32_t n) { g_fail_countdown = n; }

int32_t GfxScreenWidth(void) { return g_gfx_links.sys_value(20); }
int32_t GfxScreenHeight(void) { return g_gfx_links.sys_value(21); }
// Reads the configuration directly, not through a link as the screen size does, and assumes 8 bits
// when none is set.
int32_t GfxDisplayBits(void) {
    return g_display_config.bits_per_pixel ? g_display_config.bits_per_pixel : 8;
}

// The copy belongs to the caller and is released with GfxFree. Null comes back both for a null
// string and for a failed allocation.
char* GfxStrDup(const char* s) {
    if (!s) return nullptr;
    size_t n = strlen(s) + 1;
    char* d = (char*)GfxAlloc(n);
    if (d) memcpy(d, s, n);
    return d;
}
