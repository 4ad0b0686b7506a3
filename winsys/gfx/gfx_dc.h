// Device contexts (drawing targets: the screen, memory bitmaps, printers) and
// presentation spaces (the drawing state used with one device context).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "gfx_region.h"  // Rect (the core's, or its stand-in until that lands)

#if !__has_include("vu_types.h")
#ifndef GFX_LOCAL_POINT
#define GFX_LOCAL_POINT
struct Point {
    int32_t x;
    int32_t y;
};
#endif
#endif

struct BitmapRec;
struct WindowRec;
struct AnchorBlock;

// Device-context types.
enum : int32_t {
    DC_SCREEN = 0,
    DC_PRINTER = 2,
    DC_MEMORY = 8,
};

// DeviceContext flag bit 0: a memory device context compatible with a printer.
enum : uint8_t { DCF_PRINTER_COMPATIBLE = 0x01 };

// Token of GfxOpenDeviceContext that makes a printer-compatible memory DC.
enum : int32_t { DC_TOKEN_PRINTER_COMPATIBLE = -1 };

// The printing chain's records, defined by the printing layer.
struct OrderJournal;
struct PrintJob;
struct SpoolerPrinter;

#pragma pack(push, 1)
struct DeviceContext {
    int32_t type;
    Rect bounds;          // device area; left/bottom are the origin
    Region* region;       // the window manager's visible region while painting
    PrintJob* print_job;  // started by escape 8150
    char* printer_name;
    char* driver_name;
    uint8_t* job_properties;    // first 32-bit word: its size in bytes
    char* parameter_string;     // open data's seventh item
    OrderJournal* journal;      // the page journal while a document is open
    uint8_t flags;              // DCF_
    DeviceContext* compatible;  // printer DC of a printer-compatible memory DC
};

struct AttrBundle {
    int32_t colour;
    int32_t back_colour;
    uint16_t mix;
    uint16_t back_mix;
};

struct CharBundle {
    int32_t colour;
    int32_t back_colour;
    uint16_t mix;
    uint16_t back_mix;
    int32_t cell_width;   // 16.16
    int32_t cell_height;  // 16.16
};

struct ColourEntry {
    int32_t rgb;
    int32_t device;  // -1: undefined entry
};

struct PresSpace {
    DeviceContext* dc;
    BitmapRec* bitmap;  // selected into a memory DC
    AttrBundle line;
    CharBundle chars;
    AttrBundle marker;
    AttrBundle area;
    AttrBundle image;
    Point position;
    int32_t char_set;   // local id of the selected logical font
    uint8_t* font_ids;  // 16-bit count, then {local id, flags, font index} x 16-bit
    WindowRec* owner;
    int32_t colour_mode;  // CT_MODE_
    int32_t colour_count;
    int32_t top_index;
    ColourEntry* colours;
    int32_t max_index;
    Region* visible;  // device coordinates
    Region* clip;     // device coordinates
    PresSpace* prev;
    PresSpace* next;
};
#pragma pack(pop)

// Colour-table modes.
enum : int32_t {
    CT_MODE_LOGICAL = 1,
    CT_MODE_RGB = 3,
};

// Global list of presentation spaces (new ones at the tail).
extern PresSpace* g_ps_head;
extern PresSpace* g_ps_tail;

// Device contexts.
DeviceContext* GfxOpenDeviceContext(AnchorBlock* anchor, int32_t type, int32_t token, int32_t count,
                                    const void* const* open_data, DeviceContext* compatible);
int GfxCloseDeviceContext(DeviceContext* dc);
int32_t GfxDeviceEscape(DeviceContext* dc, int32_t code, int32_t in_count, const void* in_data,
                        int32_t* out_count, void* out_data);
int GfxQueryDeviceCaps(DeviceContext* dc, int32_t index, int32_t count, int32_t* out);
int32_t PrnSetupJobProperties(AnchorBlock* anchor, uint8_t* buffer, const char* driver_name,
                              const char* device_name, const char* printer_name, int32_t option);

// Escape codes.
enum : int32_t {
    ESC_START_DOC = 8150,
    ESC_END_DOC = 8151,
    ESC_ABORT_DOC = 8153,
    ESC_NEW_PAGE = 16300,
};

// Device capability indexes answered on the screen.
enum : int32_t {
    CAPS_WIDTH = 4,
    CAPS_HEIGHT = 5,
    CAPS_HORZ_RES = 8,
    CAPS_VERT_RES = 9,
    CAPS_COLOURS = 14,
    CAPS_CHAR_WIDTH = 35,
    CAPS_CHAR_HEIGHT = 36,
    CAPS_FONT_HRES = 37,
    CAPS_FONT_VRES = 38,
};

// Presentation spaces.
PresSpace* GfxCreatePresSpace(AnchorBlock* anchor, DeviceContext* dc);
int GfxDestroyPresSpace(PresSpace* ps);
int GfxFreePresSpace(PresSpace* ps);
int GfxCopyPresSpace(PresSpace* dst, const PresSpace* src);
DeviceContext* GfxQueryDeviceContext(PresSpace* ps);  // (DeviceContext*)-1 for null
int GfxQueryPageSize(PresSpace* ps, int32_t* size_out);
int GfxSetPageSize(PresSpace* ps, const int32_t* size, uint32_t options);
PresSpace* GfxValidatePresSpace(PresSpace* ps);
void GfxSetWindowVisibleRegion(WindowRec* window, Region* region);
void GfxOffsetWindowRegions(WindowRec* window, const int32_t* offset);

// Current position.
int GfxQueryCurrentPosition(PresSpace* ps, Point* out);
int GfxMoveTo(PresSpace* ps, const Point* p);
int GfxSetCurrentPosition(PresSpace* ps, const Point* p);

// Order recording on printer device contexts.
int GfxRecordOrder(OrderJournal* journal, uint32_t code, uint32_t length, const void* data);
int GfxRecordPointOrder(PresSpace* ps, uint32_t code, const Point* p);
// The page journal of a presentation space's printer device context, or null.
OrderJournal* GfxPsJournal(PresSpace* ps);

// Entries that draw nothing (answer 0).
int GfxOrder129NoOp(PresSpace* ps, int32_t count, const Point* points);
int GfxOrder243NoOp(PresSpace* ps, int32_t count, const void* polygons, uint32_t options,
                    uint32_t fill_mode);
int GfxOrder34NoOp(PresSpace* ps, int32_t a, int32_t b, int32_t c, int32_t d);
int GfxOrder163NoOp(PresSpace* ps, const Point* p, int32_t a, int32_t b, int32_t c);
int GfxOrder135NoOp(void);
int GfxOrder20NoOp(PresSpace* ps, uint32_t selector, uint32_t mask, int32_t zero,
                   const void* attrs);
int GfxOrder96NoOp(PresSpace* ps);
int GfxOrder104NoOp(void);
int GfxDefaultParamsNoOp(PresSpace* ps, const int32_t* values);
int GfxBitmapReleaseNoOp(PresSpace* ps, int32_t zero);

// Helpers of the drawing layer.
inline bool GfxIsPrinterDc(const DeviceContext* dc) { return dc && dc->type == DC_PRINTER; }
inline bool GfxIsMemoryDc(const DeviceContext* dc) { return dc && dc->type == DC_MEMORY; }
inline bool GfxIsBandDc(const DeviceContext* dc) {
    return dc && dc->type == DC_MEMORY && (dc->flags & DCF_PRINTER_COMPATIBLE);
}
