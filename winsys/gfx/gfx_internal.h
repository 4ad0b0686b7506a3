// Internals shared by the drawing files of the graphics engine: the heap
// wrappers and the links to services that live outside these files (the
// window system's pointer, speaker, system values and colours, resources, and
// the printing chain). Each link has a default that behaves as if the service
// had nothing to offer; the window system and the printing layer install the
// real ones at start-up with GfxSetLinks.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gfx_dc.h"

struct DriverRequest;
struct BitmapRec;
struct ResourceModule;

struct GfxLinks {
    // Mouse pointer (VuExcludePointer / VuRestorePointer): hide the pointer
    // when it overlaps the screen rectangle (null: anywhere); 1 when hidden.
    int (*exclude_pointer)(const Rect* screen_rect);
    void (*restore_pointer)(void);
    // Speaker (VuBeep).
    void (*beep)(uint32_t hz, uint32_t ms);
    // Public system values 0 to 98 (VuQuerySysValue).
    int32_t (*sys_value)(int32_t index);
    // Sets one of them (VuSetSysValue): the font table's character metrics.
    void (*set_sys_value)(int32_t index, int32_t value);
    // System colour k (0 to 40) as stored: the device value drawing uses.
    uint32_t (*sys_colour)(int32_t k);
    // Index in the font table of the font an all-zero request selects.
    uint16_t (*default_font_index)(void);
    // Resources: type 2 bitmaps (a BMP file image). null when absent.
    const uint8_t* (*load_resource)(ResourceModule* module, uint32_t type, uint32_t id,
                                    uint32_t* size);
    void (*release_resource)(ResourceModule* module, const uint8_t* data);
    // The window system's own resource module, and the window-handle test.
    ResourceModule* (*system_module)(void);
    int (*is_window)(uint32_t handle);
    // The program's environment (null when the variable is not set).
    const char* (*get_env)(const char* name);
    // Profile, section "VU_ControlPanel".
    int32_t (*profile_int)(const char* key, int32_t dflt);
    // Printing chain: the printer capability query; the printer settings
    // call; the page journal; the print job.
    int (*printer_caps)(DeviceContext* printer, int32_t index, int32_t count, int32_t* out);
    int32_t (*printer_settings)(uint8_t* buffer, const char* printer_name, int32_t option);
    OrderJournal* (*journal_create)(int32_t width, int32_t height, int32_t cell_w, int32_t cell_h);
    void (*journal_free)(OrderJournal* journal);
    int (*journal_has_page)(OrderJournal* journal);
    int (*journal_has_orders)(OrderJournal* journal);
    int (*journal_record)(OrderJournal* journal, uint32_t code, uint32_t length, const void* data);
    int (*record_image)(OrderJournal* journal, BitmapRec* bm, uint32_t number);
    int (*record_image_reference)(OrderJournal* journal, uint32_t number);
    // Finds the printer by name (null when absent), starts a job, prints the
    // journal's page, ends the job.
    SpoolerPrinter* (*find_printer)(const char* name);
    PrintJob* (*start_job)(DeviceContext* dc, uint32_t band_bytes, const char* name,
                           SpoolerPrinter* printer);
    int32_t (*print_page)(PrintJob* job, OrderJournal* journal);
    int32_t (*end_job)(PrintJob* job);
    // Ends a job that is abandoned: nothing of it replaces an old print file.
    int32_t (*abort_job)(PrintJob* job);
    // The presentation space of a print job's band bitmap.
    PresSpace* (*job_pres_space)(PrintJob* job);
    // The memory blitter for band bitmaps.
    int (*mem_blt)(DriverRequest* r);
    // What the journal's page knows of a local font id (PrnJournalKnowsFont).
    int (*journal_knows_font)(OrderJournal* journal, int32_t id);
};

extern GfxLinks g_gfx_links;
// Installs the links the record names; null members leave the current ones.
void GfxSetLinks(const GfxLinks* links);
// The defaults (as after start-up with nothing installed).
void GfxResetLinks(void);

// Heap. GfxAlloc answers null when memory runs out.
void* GfxAlloc(size_t n);
void* GfxAllocZero(size_t n);
void GfxFree(void* p);
// Tests: make the n-th following allocation (1 = the next) and all after it
// fail, until called again with 0.
void GfxFailAllocAfter(uint32_t n);
// Blocks from GfxAlloc not yet freed.
uint32_t GfxLiveBlocks(void);

// Screen size as the drawing layer sees it (system values 20 and 21).
int32_t GfxScreenWidth(void);
int32_t GfxScreenHeight(void);
// Bits per pixel of the open display.
int32_t GfxDisplayBits(void);

// The default system colour RGB values (entry k is colour -(10 + k)).
extern const uint32_t g_default_sys_rgb[41];

// Allocate a copy of a zero-terminated string (null for null or no memory).
char* GfxStrDup(const char* s);

// Calls fn(rect) for every rectangle of rgn that meets bound (clipped to it;
// null: all of rgn), enumerating in batches of 8 in the given order (1 to 4,
// see GfxEnumRegionRects). Answers 0 when an enumeration fails.
template <class Fn>
int GfxForEachRect(const Region* rgn, const Rect* bound, Fn fn, uint32_t order = 1) {
    RegionEnumControl ctl = {1, 8, 0, order};
    Rect rects[8];
    for (;;) {
        ctl.returned = 0;
        if (!GfxEnumRegionRects(rgn, bound, &ctl, rects)) return 0;
        for (uint32_t i = 0; i < ctl.returned; i++) fn(rects[i]);
        if (ctl.returned != 8) return 1;
        ctl.first += 8;
    }
}

inline int32_t GfxMin(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t GfxMax(int32_t a, int32_t b) { return a > b ? a : b; }

// The print job behind a printer-compatible memory presentation space (its
// band bitmap's job), or null.
inline PrintJob* GfxBandJob(PresSpace* ps) {
    DeviceContext* printer = ps->dc->compatible;
    return printer ? printer->print_job : nullptr;
}

// Hides the pointer over a screen rectangle; undo with GfxShowPointer(hidden).
inline int GfxHidePointer(const Rect* r) { return g_gfx_links.exclude_pointer(r); }
inline void GfxShowPointer(int hidden) {
    if (hidden) g_gfx_links.restore_pointer();
}
