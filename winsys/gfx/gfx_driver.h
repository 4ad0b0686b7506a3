// Display-driver interface: the table of 19 entry points that every display
// driver fills in, the request record of the drawing entries, the
// configuration record of the open entry, and the wrappers through which the
// rest of the system reaches the table.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct BitmapRec;

#pragma pack(push, 1)
// Parameter block of slots 1 to 8 and 10 to 12, and of the memory blitter.
struct DriverRequest {
    BitmapRec* source;  // bitmap drawn (4, 6) or written (5, 8); DRV_NO_BITMAP for none
    uint32_t reserved;
    int32_t source_bits;  // bits per pixel of the source as the drawing layer sees it
    int32_t source_x;
    int32_t source_y;
    int32_t target_x;
    int32_t target_y;
    int32_t width;
    int32_t height;
    int32_t target_width;  // stretching transfers of the memory blitter only
    int32_t target_height;
    uint32_t fg_colour;       // device colour; slot 12: palette index; slot 3 writes here
    uint32_t bg_colour;       // 0 bits of a 1-bit source; slot 12: RGB value
    int32_t fg_mix;           // 2 overpaint, 4 xor, 5 leave alone, 12 invert
    int32_t bg_mix;           // 1-bit sources: 5 transparent, else overpaint
    uint8_t* bits;            // slot 8: the bits to convert
    uint32_t rop;             // raster operation (memory blitter)
    uint32_t pattern_colour;  // memory blitter
    BitmapRec* target;        // memory blitter; screen or memory path choice
};
static_assert(sizeof(DriverRequest) == 19 * 4, "driver request is 19 words");

// Configuration that display set-up fills in and the open entry corrects.
struct DisplayConfig {
    int32_t driver_id;  // (first character << 8) + second character
    int32_t planes;
    int32_t bits_per_pixel;
    int32_t reserved1[4];
    int32_t screen_width;
    int32_t screen_height;
    int32_t reserved2[2];
    int32_t scan_offset_24;  // scan offset for 24-bit 640 x 480 modes
};
static_assert(sizeof(DisplayConfig) == 12 * 4, "display configuration is 12 words");
#pragma pack(pop)

// "No bitmap" in the source field of a request.
#define DRV_NO_BITMAP ((BitmapRec*)(intptr_t)-1)

// The 19 entry points of the installed driver. Empty until a driver is
// installed; the wrappers answer "refused" (1) for an empty slot.
struct DriverTable {
    int (*open)(DisplayConfig* cfg);              // 0
    int (*fill_rect)(DriverRequest* r);           // 1
    int (*set_pixel)(DriverRequest* r);           // 2
    int (*query_pixel)(DriverRequest* r);         // 3
    int (*put_bitmap)(DriverRequest* r);          // 4
    int (*get_bitmap)(DriverRequest* r);          // 5
    int (*draw_pointer_image)(DriverRequest* r);  // 6
    int (*copy_screen_rect)(DriverRequest* r);    // 7
    int (*set_bitmap_bits)(DriverRequest* r);     // 8
    int (*close)(void);                           // 9
    int (*draw_pointer)(DriverRequest* r);        // 10
    int (*remove_pointer)(DriverRequest* r);      // 11
    void (*set_palette_entry)(DriverRequest* r);  // 12
    void (*reset_palette)(void);                  // 13
    void (*load_colour_palette)(void);            // 14
    void (*load_grey_palette)(void);              // 15
    uint32_t (*index_to_rgb)(uint32_t index);     // 16
    uint32_t (*rgb_to_index)(uint32_t rgb);       // 17
    uint32_t (*nearest_colour)(uint32_t rgb);     // 18
};

// The table itself. Reached only through the wrappers below (and by the
// drivers' install functions).
extern DriverTable g_driver_table;

// Bit 0: a driver entry is running; the pointer entries refuse while set.
extern volatile uint8_t DriverBusyFlag;

// The current 256-entry palette, 4 bytes an entry (blue, green, red, 0); read
// as a 32-bit value an entry is 00RRGGBBh.
extern uint32_t DevicePalette[256];

// The configuration of the open display (a copy of what the open entry left),
// valid after a successful DispOpenDriver.
extern DisplayConfig g_display_config;

// Size of the buffer holding the monitor-database string.
enum { DISP_DPXSPATH_BUFFER = 128 };
// The "DPXSPATH=..." string handed to the KVA driver's open; valid while the
// open runs, null otherwise.
extern const char* g_disp_dpxspath;

// Wrappers. Each passes its argument to its slot and returns the result.
int DispFillRect(DriverRequest* r);
int DispSetPixel(DriverRequest* r);
int DispQueryPixel(DriverRequest* r);
int DispPutBitmap(DriverRequest* r);
int DispGetBitmap(DriverRequest* r);
int DispDrawPointerImage(DriverRequest* r);
int DispCopyScreenRect(DriverRequest* r);
int DispSetBitmapBits(DriverRequest* r);
int DispCloseDriver(void);
int DispDrawPointer(DriverRequest* r);
int DispRemovePointer(DriverRequest* r);
void DispSetPaletteEntry(DriverRequest* r);
void DispResetPalette(void);
void DispLoadColorPalette(void);
void DispLoadGrayPalette(void);
uint32_t DispIndexToRgb(uint32_t index);
uint32_t DispRgbToIndex(uint32_t rgb);
uint32_t DispNearestColor(uint32_t rgb);

// Bitmap <-> screen through the driver: a request with a source bitmap is
// drawn (slot 4), one with a target bitmap is read from the screen (slot 5).
int DispTransferBitmap(DriverRequest* r);
// The pointer shape the pointer code loaded (nothing for the drivers to keep).
int DispSetPointerShape(BitmapRec* pointer);
// Moves the mouse pointer: slot 11, then slot 10 at the request's place.
int DispMovePointer(DriverRequest* r);

// Palette indexes of the 16 pointer colours on the 256-colour displays: the
// entries of the start-up palette that hold the VGA driver's 16 colours.
extern const uint8_t g_disp_pointer_colours[16];

// Bytes of main memory display set-up allows the 256-colour driver for its
// copy of the screen (VideoCacheEnableMemorySize, in bytes; default 3 MB).
extern uint32_t g_disp_video_cache_bytes;

// Builds the monitor-database string ("DPXSPATH=" + value, cut to fit with
// its terminating zero) into buf of DISP_DPXSPATH_BUFFER bytes; value may be
// null (variable not set), which leaves buf empty and answers 0. Answers 1
// when a string was built.
int DispBuildDpxsPath(char* buf, const char* value);

// Display set-up's one call: builds the monitor-database string, then
// DispSelectDriver. Answers slot 0's result.
int DispOpenDriver(DisplayConfig* cfg);
// Installs the driver named by cfg->driver_id and calls its open entry.
int DispSelectDriver(DisplayConfig* cfg);
// Driver ids by their two characters.
inline constexpr int32_t DispDriverId(char a, char b) {
    return ((int32_t)(uint8_t)a << 8) + (uint8_t)b;
}

// Install the 19 entry points of one driver into the table. The 256-colour
// driver reads g_disp_flat_panel (set by DispSelectDriver before it installs)
// to choose the flat-panel controller instead of the VESA BIOS.
void DispInstallVga(void);
void DispInstallSvga(void);
void DispInstallKva(void);
extern int g_disp_flat_panel;
