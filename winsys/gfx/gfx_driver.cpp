// The display-driver table, its wrappers and the choice of a driver.
#include "gfx_driver.h"

#include <string.h>

#include "gfx_internal.h"

// Keeps the table of display-driver entries, the state that goes with it and the wrappers that
// forward each call to its slot. Display set-up starts with DispOpenDriver: it publishes the
// monitor-database string, then DispSelectDriver empties the table, has one driver fill it and
// runs the open entry. While a slot is null, a drawing call answers 1, a colour query answers 0
// and a palette load does nothing.
DriverTable g_driver_table;
// Volatile because interrupt-time pointer code tests it while a drawing entry may be running, so
// each test must read memory.
volatile uint8_t DriverBusyFlag;
uint32_t DevicePalette[256];
DisplayConfig g_display_config;
const char* g_disp_dpxspath;
int g_disp_flat_panel;
uint32_t g_disp_video_cache_bytes = 3072u * 1024u;
const uint8_t g_disp_pointer_colours[16] = {0,   3, 16, 19, 96,  99,  144, 128,
                                            136, 2, 20, 22, 160, 162, 180, 255};

// Empty slots (no driver installed) refuse.
int DispFillRect(DriverRequest* r) {
    return g_driver_table.fill_rect ? g_driver_table.fill_rect(r) : 1;
}
int DispSetPixel(DriverRequest* r) {
    return g_driver_table.set_pixel ? g_driver_table.set_pixel(r) : 1;
}
int DispQueryPixel(DriverRequest* r) {
    return g_driver_table.query_pixel ? g_driver_table.query_pixel(r) : 1;
}
int DispPutBitmap(DriverRequest* r) {
    return g_driver_table.put_bitmap ? g_driver_table.put_bitmap(r) : 1;
}
int DispGetBitmap(DriverRequest* r) {
    return g_driver_table.get_bitmap ? g_driver_table.get_bitmap(r) : 1;
}
int DispDrawPointerImage(DriverRequest* r) {
    return g_driver_table.draw_pointer_image ? g_driver_table.draw_pointer_image(r) : 1;
}
int DispCopyScreenRect(DriverRequest* r) {
    return g_driver_table.copy_screen_rect ? g_driver_table.copy_screen_rect(r) : 1;
}
int DispSetBitmapBits(DriverRequest* r) {
    return g_driver_table.set_bitmap_bits ? g_driver_table.set_bitmap_bits(r) : 1;
}
// With no driver there is nothing to close, so an empty slot answers 0 here, not the 1 of the
// drawing wrappers.
int DispCloseDriver(void) { return g_driver_table.close ? g_driver_table.close() : 0; }
int DispDrawPointer(DriverRequest* r) {
    return g_driver_table.draw_pointer ? g_driver_table.draw_pointer(r) : 1;
}
int DispRemovePointer(DriverRequest* r) {
    return g_driver_table.remove_pointer ? g_driver_table.remove_pointer(r) : 1;
}
void DispSetPaletteEntry(DriverRequest* r) {
    if (g_driver_table.set_palette_entry) g_driver_table.set_palette_entry(r);
}
void DispResetPalette(void) {
    if (g_driver_table.reset_palette) g_driver_table.reset_palette();
}
void DispLoadColorPalette(void) {
    if (g_driver_table.load_colour_palette) g_driver_table.load_colour_palette();
}
void DispLoadGrayPalette(void) {
    if (g_driver_table.load_grey_palette) g_driver_table.load_grey_palette();
}
uint32_t DispIndexToRgb(uint32_t index) {
    return g_driver_table.index_to_rgb ? g_driver_table.index_to_rgb(index) : 0;
}
uint32_t DispRgbToIndex(uint32_t rgb) {
    return g_driver_table.rgb_to_index ? g_driver_table.rgb_to_index(rgb) : 0;
}
uint32_t DispNearestColor(uint32_t rgb) {
    return g_driver_table.nearest_colour ? g_driver_table.nearest_colour(rgb) : 0;
}

int DispBuildDpxsPath(char* buf, const char* value) {
    buf[0] = 0;
    if (!value) return 0;
    static const char kPrefix[] = "DPXSPATH=";
    size_t n = sizeof(kPrefix) - 1;
    memcpy(buf, kPrefix, n);
    // The prefix takes 9 of the 128 bytes and the final zero 1, which leaves 118 for the value; a
    // longer value is cut there, not refused.
    size_t room = DISP_DPXSPATH_BUFFER - 1 - n;
    size_t len = strlen(value);
    if (len > room) len = room;
    memcpy(buf + n, value, len);
    buf[n + len] = 0;
    return 1;
}

int DispOpenDriver(DisplayConfig* cfg) {
    char buf[DISP_DPXSPATH_BUFFER];
    const char* value = g_gfx_links.get_env ? g_gfx_links.get_env("DPXSPATH") : nullptr;
    // buf lives on this function's stack, so a driver that needs the string after its open entry
    // has to copy it.
    g_disp_dpxspath = DispBuildDpxsPath(buf, value) ? buf : nullptr;
    int rc = DispSelectDriver(cfg);
    g_disp_dpxspath = nullptr;  // the string lives only while the open runs
    return rc;
}

int DispSelectDriver(DisplayConfig* cfg) {
    // Emptied first so that no entry of an earlier driver stays behind when the new one leaves
    // slots unset.
    memset(&g_driver_table, 0, sizeof g_driver_table);
    int32_t id = cfg->driver_id;
    if (id == DispDriverId('K', 'V')) {
        DispInstallKva();
    } else if (id == DispDriverId('C', 'T')) {
        // Must be set before the install call, which reads it to choose the controller; the CT and
        // VE ids share one driver.
        g_disp_flat_panel = 1;
        DispInstallSvga();
    } else if (id == DispDriverId('V', 'E')) {
        g_disp_flat_panel = 0;
        DispInstallSvga();
    } else {
        // Unknown ids end up here too, so a wrong id is not an error by itself.
        DispInstallVga();
    }
    int rc = g_driver_table.open ? g_driver_table.open(cfg) : 1;
    // Copied after the open entry has run, because that entry corrects cfg. When it fails, the
    // earlier copy stays, though the table keeps the new entries.
    if (rc == 0) g_display_config = *cfg;
    return rc;
}
