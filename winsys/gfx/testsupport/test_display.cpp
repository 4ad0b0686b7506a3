// Test display driver over a memory frame buffer.
#include "test_display.h"

#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_blit.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_internal.h"
#include "gfx_region.h"

// Simulates a display in memory: driver functions paint colour indexes into the frame buffer of
// this one object and log copies of the requests they receive. TestDisplayInstall has to run
// first, since it sizes the buffer, loads the palette and puts the functions into g_driver_table,
// through which the graphics code reaches them. Request coordinates count y up from the bottom,
// while the buffer keeps its top row first; At and Set convert between the two. The functions at
// the end build and free the presentation spaces, bitmaps and print band that tests draw through.
TestDisplay g_test_display;

namespace {

TestDisplay& D() { return g_test_display; }

// VGA-order 16 colours (index -> RGB) for the 16-colour display.
const uint32_t kVga16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                             0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                             0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// The request is copied as it stands at the call, so later changes to its fields do not show in
// the log. Pointers in it are copied as pointers only. A null request leaves the logged one
// zeroed.
void Log(int slot, const DriverRequest* r) {
    TestDisplayCall c{};
    c.slot = slot;
    if (r) c.req = *r;
    D().calls.push_back(c);
}

// Combines a pixel with a colour: 4 is exclusive or, 5 keeps the old pixel, 12 inverts it, and
// other values overpaint. The mask keeps an inverted index within 16 colours: 3 becomes 12, not
// 252.
int Mix(int32_t mix, uint8_t old, uint8_t colour) {
    uint8_t mask = D().bits == 4 ? 0x0F : 0xFF;
    switch (mix) {
        case 4: return old ^ colour;
        case 5: return old;
        case 12: return (~old) & mask;
        default: return colour;
    }
}

// At and Set index the buffer without checks, so callers test the coordinates here first.
bool Inside(int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < D().width && y < D().height; }

// Holds bit 0 of the busy flag while a drawing entry runs, and clears it on early returns too.
// DrawPointer and RemovePointer refuse to work while it is set. Do not nest it: the inner one
// would clear the bit too soon.
struct Busy {
    Busy() { DriverBusyFlag = DriverBusyFlag | 1; }
    ~Busy() { DriverBusyFlag = DriverBusyFlag & (uint8_t)~1; }
};

// Reports the geometry stored in the test display, which must be set before the driver is opened.
int Open(DisplayConfig* cfg) {
    cfg->bits_per_pixel = D().bits;
    cfg->screen_width = D().width;
    cfg->screen_height = D().height;
    return 0;
}

// The right and top edges are exclusive, and a zero or negative size paints nothing. Clipping is
// done pixel by pixel, so the rectangle may hang over the screen.
int FillRect(DriverRequest* r) {
    Busy b;
    Log(1, r);
    for (int32_t y = r->target_y; y < r->target_y + r->height; y++)
        for (int32_t x = r->target_x; x < r->target_x + r->width; x++)
            if (Inside(x, y))
                D().Set(x, y, (uint8_t)Mix(r->fg_mix, D().At(x, y), (uint8_t)r->fg_colour));
    return 0;
}

int SetPixel(DriverRequest* r) {
    Busy b;
    Log(2, r);
    if (Inside(r->target_x, r->target_y))
        D().Set(r->target_x, r->target_y,
                (uint8_t)Mix(r->fg_mix, D().At(r->target_x, r->target_y), (uint8_t)r->fg_colour));
    return 0;
}

int QueryPixel(DriverRequest* r) {
    Log(3, r);
    // The answer replaces fg_colour in the caller's request; the log keeps the value passed in. A
    // point off the screen reads as 0.
    r->fg_colour = Inside(r->source_x, r->source_y) ? D().At(r->source_x, r->source_y) : 0;
    return 0;
}

// Bytes per row in the device form, where 4-bit images take a whole byte per pixel. A width of 37
// gives 8, 40 and 40 bytes for 1, 4 and 8 bits. The answer 0 means there is no device form for
// that depth.
uint32_t DeviceStride(const BitmapRec* bm) {
    uint32_t w = (uint32_t)bm->info.width;
    switch (bm->info.bit_count) {
        case 1: return (w + 31) / 32 * 4;
        case 4: return (w + 7) / 8 * 8;
        case 8: return (w + 3) / 4 * 4;
        default: return 0;
    }
}

// Pixel (x, y) of a device-form bitmap; -1 for 0 bits of 1-bit images.
int DevicePixel(const BitmapRec* bm, int32_t x, int32_t y) {
    const uint8_t* row = bm->bits + (size_t)y * DeviceStride(bm);
    // The leftmost pixel is the top bit: x = 10 is bit 0x20 of byte 1.
    if (bm->info.bit_count == 1) return (row[x / 8] & (0x80 >> (x % 8))) ? 1 : 0;
    return row[x];
}

int PutBitmap(DriverRequest* r) {
    Busy b;
    Log(4, r);
    const BitmapRec* bm = r->source;
    uint32_t bits = bm->info.bit_count;
    // A refused depth has already been logged, so it still counts as a call.
    if (bits != 1 && bits != 4 && bits != 8) return 1;
    for (int32_t j = 0; j < r->height; j++)
        for (int32_t i = 0; i < r->width; i++) {
            int32_t sx = r->source_x + i, sy = r->source_y + j;
            int32_t tx = r->target_x + i, ty = r->target_y + j;
            // Source and target are both checked, so a request may reach past the bitmap as well
            // as past the screen.
            if (!Inside(tx, ty) || sx < 0 || sy < 0 || sx >= bm->info.width ||
                sy >= bm->info.height)
                continue;
            int v = DevicePixel(bm, sx, sy);
            uint8_t colour;
            if (bits == 1) {
                // With background mix 5 the 0 bits are transparent and the screen shows through.
                if (!v && r->bg_mix == 5) continue;
                colour = (uint8_t)(v ? r->fg_colour : r->bg_colour);
            } else {
                colour = (uint8_t)v;
            }
            D().Set(tx, ty, (uint8_t)(r->fg_mix == 4 ? D().At(tx, ty) ^ colour : colour));
        }
    return 0;
}

// Copies screen to bitmap: r->source is the bitmap written to, source_x and source_y are screen
// coordinates, and target_x and target_y lie in the bitmap. Pixels outside either one are left as
// they were.
int GetBitmap(DriverRequest* r) {
    Busy b;
    Log(5, r);
    BitmapRec* bm = r->source;
    if (bm->info.bit_count != 8) return 1;
    uint32_t stride = ((uint32_t)bm->info.width + 3) / 4 * 4;
    for (int32_t j = 0; j < r->height; j++)
        for (int32_t i = 0; i < r->width; i++) {
            int32_t sx = r->source_x + i, sy = r->source_y + j;
            int32_t tx = r->target_x + i, ty = r->target_y + j;
            if (!Inside(sx, sy) || tx < 0 || ty < 0 || tx >= bm->info.width ||
                ty >= bm->info.height)
                continue;
            bm->bits[(size_t)ty * stride + tx] = D().At(sx, sy);
        }
    return 0;
}

// Pointer image: 1-bit header of twice the pointer height (AND half in the
// upper rows), the 4-bit colour image of the pointer's size behind it.
void DrawPointerImage(const DriverRequest* r) {
    const BitmapRec* bm = r->source;
    int32_t w = bm->info.width, h = bm->info.height / 2;
    uint32_t mstride = ((uint32_t)w + 31) / 32 * 4;
    // For a 32 x 32 pointer the header height is 64 and a mask row takes 4 bytes, so the colour
    // image starts at byte 256, with rows of 16 bytes.
    const uint8_t* colour = bm->bits + mstride * (uint32_t)bm->info.height;
    uint32_t cstride = ((uint32_t)w * 4 + 31) / 32 * 4;
    for (int32_t j = 0; j < r->height; j++)
        for (int32_t i = 0; i < r->width; i++) {
            int32_t sx = r->source_x + i, sy = r->source_y + j;
            int32_t tx = r->target_x + i, ty = r->target_y + j;
            if (!Inside(tx, ty) || sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            const uint8_t* and_row = bm->bits + (size_t)(sy + h) * mstride;
            // A set AND bit leaves the screen pixel alone.
            if (and_row[sx / 8] & (0x80 >> (sx % 8))) continue;
            uint8_t byte = colour[(size_t)sy * cstride + sx / 2];
            // Two pixels share a byte, the even one in the high half.
            uint8_t v = (sx % 2) ? (byte & 0x0F) : (byte >> 4);
            D().Set(tx, ty, D().bits == 4 ? v : g_disp_pointer_colours[v]);
        }
}

// Adds the busy mark and the slot 6 entry around the shared painter. DrawPointer calls the painter
// directly, so it appears in the log as slot 10 only.
int PointerImage(DriverRequest* r) {
    Busy b;
    Log(6, r);
    DrawPointerImage(r);
    return 0;
}

int CopyScreen(DriverRequest* r) {
    Busy b;
    Log(7, r);
    // The whole source is read before anything is written, so overlapping areas copy correctly in
    // either direction. Negative sizes count as 0 here, which keeps the allocation from becoming
    // huge.
    std::vector<uint8_t> tmp((size_t)(r->width > 0 ? r->width : 0) *
                             (r->height > 0 ? r->height : 0));
    for (int32_t j = 0; j < r->height; j++)
        for (int32_t i = 0; i < r->width; i++)
            tmp[(size_t)j * r->width + i] = Inside(r->source_x + i, r->source_y + j)
                                                ? D().At(r->source_x + i, r->source_y + j)
                                                : 0;
    for (int32_t j = 0; j < r->height; j++)
        for (int32_t i = 0; i < r->width; i++)
            if (Inside(r->target_x + i, r->target_y + j))
                D().Set(r->target_x + i, r->target_y + j, tmp[(size_t)j * r->width + i]);
    return 0;
}

uint32_t Nearest(uint32_t rgb);

// Bitmap-file rows in r->bits into the device form in the bitmap's bits.
int SetBitmapBits(DriverRequest* r) {
    Busy b;
    Log(8, r);
    BitmapRec* bm = r->source;
    uint32_t bits = bm->info.bit_count;
    int32_t w = bm->info.width, h = bm->info.height;
    uint32_t in_stride = GfxRowBytes(w, bits);
    uint32_t out_stride = DeviceStride(bm);
    if (!out_stride) return 1;
    const uint8_t* table = GfxBitmapColours(bm);
    // Turns a file pixel into a device index through the bitmap's colour table, whose entries are
    // 4 bytes in blue, green, red order. The match is made against the palette of this moment; a
    // later palette change does not alter the stored indexes.
    auto map = [&](uint8_t v) {
        const uint8_t* e = table + 4 * v;
        return (uint8_t)Nearest((uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0]);
    };
    int32_t x0 = r->source_x, y0 = r->source_y;
    // A width or height of 0 stands for the full extent of the bitmap, and the clamps below cut
    // what then reaches beyond it: x0 = 5 with a width of 37 ends at 37, not 42.
    int32_t x1 = x0 + (r->width ? r->width : w), y1 = y0 + (r->height ? r->height : h);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > w) x1 = w;
    if (y1 > h) y1 = h;
    for (int32_t y = y0; y < y1; y++) {
        // r->bits starts at row 0 of the bitmap, not at the first row of the rectangle.
        const uint8_t* in = r->bits + (size_t)y * in_stride;
        uint8_t* out = bm->bits + (size_t)y * out_stride;
        if (bits == 1) {
            // One-bit rows are copied whole, whatever x range was asked for, and keep no colour:
            // PutBitmap supplies foreground and background when it draws them.
            memcpy(out, in, in_stride);
            continue;
        }
        for (int32_t x = x0; x < x1; x++) {
            uint8_t v = bits == 8 ? in[x] : (x % 2 ? in[x / 2] & 0x0F : in[x / 2] >> 4);
            out[x] = map(v);
        }
    }
    return 0;
}

int Close(void) {
    Log(9, nullptr);
    return 0;
}

int DrawPointer(DriverRequest* r) {
    // A busy driver turns the call away with 1 before anything is logged or saved.
    if (DriverBusyFlag & 1) return 1;
    Log(10, r);
    TestDisplay& d = D();
    d.save_x = r->target_x;
    d.save_y = r->target_y;
    d.save_w = r->width > 40 ? 40 : r->width;
    d.save_h = r->height > 40 ? 40 : r->height;
    // The screen is saved before the image is painted, or the pointer itself would be put back
    // later. Rows in the save area are 40 bytes apart, however narrow the pointer is.
    for (int32_t j = 0; j < d.save_h; j++)
        for (int32_t i = 0; i < d.save_w; i++)
            d.save[j * 40 + i] =
                Inside(d.save_x + i, d.save_y + j) ? d.At(d.save_x + i, d.save_y + j) : 0;
    d.saved = true;
    DrawPointerImage(r);
    return 0;
}

int RemovePointer(DriverRequest* r) {
    if (DriverBusyFlag & 1) return 1;
    Log(11, r);
    TestDisplay& d = D();
    // With nothing saved the call is logged and succeeds without drawing, so removing the pointer
    // twice is harmless.
    if (!d.saved) return 0;
    for (int32_t j = 0; j < d.save_h; j++)
        for (int32_t i = 0; i < d.save_w; i++)
            if (Inside(d.save_x + i, d.save_y + j))
                d.Set(d.save_x + i, d.save_y + j, d.save[j * 40 + i]);
    d.saved = false;
    return 0;
}

// The index comes in fg_colour and the new RGB value in bg_colour, with its top byte dropped. The
// frame buffer holds indexes, so no pixel changes.
void SetPaletteEntry(DriverRequest* r) {
    DevicePalette[r->fg_colour & 0xFF] = r->bg_colour & 0xFFFFFF;
}
void ResetPalette(void) {
    for (uint32_t i = 0; i < 256; i++) DevicePalette[i] = TestDisplayPaletteRgb(i);
}
void Nothing(void) {}

uint32_t IndexToRgb(uint32_t index) {
    if (D().bits == 4) return kVga16[index & 15];
    return DevicePalette[index & 0xFF];
}

// Picks the entry with the smallest squared RGB distance. The search runs downwards and replaces
// only on a strictly smaller distance, so the highest index wins a tie: with 16 colours 0x404040
// is equally far from entries 0 to 7 and gives 7. An exact match ends the search.
uint32_t Nearest(uint32_t rgb) {
    int n = D().bits == 4 ? 16 : 256;
    uint32_t best = 0, bestd = 0xFFFFFFFF;
    for (int i = n - 1; i >= 0; i--) {
        uint32_t e = D().bits == 4 ? kVga16[i] : DevicePalette[i];
        int db = (int)(e & 0xFF) - (int)(rgb & 0xFF);
        int dg = (int)((e >> 8) & 0xFF) - (int)((rgb >> 8) & 0xFF);
        int dr = (int)((e >> 16) & 0xFF) - (int)((rgb >> 16) & 0xFF);
        uint32_t dist = (uint32_t)(db * db + dg * dg + dr * dr);
        if (dist < bestd) {
            bestd = dist;
            best = (uint32_t)i;
            if (!dist) break;
        }
    }
    return best;
}

}  // namespace

int TestDisplay::Count(int slot) const {
    int n = 0;
    for (const auto& c : calls) n += c.slot == slot;
    return n;
}

uint32_t TestDisplayPaletteRgb(uint32_t index) {
    for (const DefaultColour& c : g_default_colours)
        if (c.index256 == index) return c.rgb;
    // Near-greys, each entry distinct and none equal to a default colour.
    uint32_t g = index & 0xFF;
    // Flipping bits in blue keeps it different from green, so no result is a true grey: 0x20 gives
    // 0x202075.
    return (g << 16) | (g << 8) | (g ^ 0x55);
}

void TestDisplayInstall(int32_t width, int32_t height, int32_t bits) {
    TestDisplay& d = D();
    d.width = width;
    d.height = height;
    d.bits = bits;
    // Clear sizes the buffer from width and height, so they are set first.
    d.Clear(0);
    d.calls.clear();
    d.saved = false;
    DriverBusyFlag = 0;
    ResetPalette();
    // The position in this list is the slot number that Log records, from Open at 0 onwards.
    // Entries must keep their order.
    DriverTable t = {Open,        FillRect,      SetPixel,        QueryPixel,    PutBitmap,
                     GetBitmap,   PointerImage,  CopyScreen,      SetBitmapBits, Close,
                     DrawPointer, RemovePointer, SetPaletteEntry, ResetPalette,  Nothing,
                     Nothing,     IndexToRgb,    Nearest,         Nearest};
    g_driver_table = t;
    DisplayConfig cfg = {};
    cfg.driver_id = DispDriverId('T', 'S');
    cfg.planes = 1;
    cfg.bits_per_pixel = bits;
    cfg.screen_width = width;
    cfg.screen_height = height;
    g_driver_table.open(&cfg);
    g_display_config = cfg;
}

// Only the driver table and configuration are zeroed; the frame buffer and the log remain for a
// test to read.
void TestDisplayRemove(void) {
    memset(&g_driver_table, 0, sizeof g_driver_table);
    memset(&g_display_config, 0, sizeof g_display_config);
}

#include "gfx_dc.h"
#include "gfx_region.h"

// The rectangles become the visible region directly, with no window behind the space.
PresSpace* TestScreenPs(const Rect& bounds, std::vector<Rect> visible) {
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_SCREEN, 0, 0, nullptr, nullptr);
    dc->bounds = bounds;
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    ps->visible = GfxNewRegion((uint32_t)visible.size(), visible.data(), 0);
    return ps;
}

void TestScreenPsFree(PresSpace* ps) {
    // The context is fetched while the space still exists, because it is closed only after the
    // space is destroyed.
    DeviceContext* dc = ps->dc;
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
}

// A printer changes the third argument from 0 to -1 and is passed on as the context to be
// compatible with. A null bitmap leaves nothing selected.
PresSpace* TestMemoryPs(BitmapRec* bm, DeviceContext* printer) {
    DeviceContext* dc =
        GfxOpenDeviceContext(nullptr, DC_MEMORY, printer ? -1 : 0, 0, nullptr, printer);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    if (bm) GfxSelectBitmap(ps, bm);
    return ps;
}

void TestMemoryPsFree(PresSpace* ps) {
    DeviceContext* dc = ps->dc;
    // The bitmap is deselected first because it belongs to the caller, who deletes it separately.
    GfxSelectBitmap(ps, nullptr);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
}

// The context and space serve only the creation call and go again at once. The caller owns the
// bitmap and releases it with GfxDeleteBitmap.
BitmapRec* TestBitmap(int32_t w, int32_t h, uint16_t bits) {
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_MEMORY, 0, 0, nullptr, nullptr);
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    BmpInfoHeader hd = {16, w, h, 1, bits};
    BitmapRec* bm = GfxCreateBitmap(ps, &hd, 0, nullptr, nullptr);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    return bm;
}

namespace {
// The link function ignores which job it is asked about and answers with this one space, so only
// one TestBand may exist at a time.
PresSpace* g_test_band_ps;
PresSpace* TestBandJobPs(PrintJob*) { return g_test_band_ps; }
}  // namespace

TestBand::TestBand(int32_t w, int32_t h, const std::vector<Rect>& clip) {
    GfxLinks l = {};
    l.job_pres_space = TestBandJobPs;
    GfxSetLinks(&l);
    printer = GfxOpenDeviceContext(nullptr, DC_PRINTER, 0, 0, nullptr, nullptr);
    // Only the address of the token matters, as a job pointer that is not null. There is no
    // PrintJob behind it, so nothing may read through it.
    printer->print_job = (PrintJob*)&job_token_;
    bm = TestBitmap(w, h, 8);
    ps = TestMemoryPs(bm, printer);
    g_test_band_ps = ps;
    // Without the buffers the clip region is not set either, and the destructor knows from ok not
    // to free them.
    ok = GfxMemBltAllocBuffers() == 1;
    if (ok) ps->clip = GfxNewRegion((uint32_t)clip.size(), clip.data(), 0);
}

// Undoes the constructor from the inside out: the space before the bitmap selected in it, and both
// before the printer context they were made for. The job token is detached before that context
// closes. The link stays installed and answers null from here on.
TestBand::~TestBand() {
    if (ok) GfxMemBltFreeBuffers();
    TestMemoryPsFree(ps);
    GfxDeleteBitmap(bm);
    printer->print_job = nullptr;
    GfxCloseDeviceContext(printer);
    g_test_band_ps = nullptr;
}
