// The KVA accelerated adapter's display driver: the open with detection, the
// mode set from the monitor data or the built-in tables, the drawing engine
// for fills and screen copies (with the processor standing in when the
// engine fails its self-test or never goes idle), the pointer's save area in
// video memory below the screen, the palettes and the close. Bitmap
// transfers through the aperture are in gfx_kva_xfer.cpp.
#include <string.h>

#include "gfx_disp.h"
#include "gfx_internal.h"
#include "gfx_kva.h"

// Fills a driver table with entries that work on one shared state, g_disp_kva, together with the
// adapter record g_kva that detection fills. DispKvaOpen must come first: it detects the adapter,
// resets the state and sets the mode, and drawing relies on the width, height and bank left there.
// Requests count y from the bottom of the screen while video memory runs from the top row, so the
// drawing routines flip rows on the way down. Drawing tries the engine while engine_used is set
// and otherwise goes to the processor's routines; DispKvaWaitIdle clears that flag for good, until
// the next open, once the engine stays busy too long.
DispKvaState g_disp_kva;

namespace {

DispKvaState& S() { return g_disp_kva; }

// Register list entries: offset in the I/O block, index (0 for a direct
// register), value. Offset 0Ah is the index port.
struct RegEntry {
    uint8_t offset, index, value;
};
constexpr uint8_t kIdx = 0x0A;
const RegEntry kBeforeMode[] = {{4, 0, 0x00}, {5, 0, 0xFF}, {0, 0, 0x04}, {kIdx, 0x64, 0xFF},
                                {1, 0, 0x01}, {8, 0, 0x00}, {6, 0, 0x00}, {9, 0, 0x08}};
const RegEntry kClose[] = {{1, 0, 0x00},       {4, 0, 0x00},       {5, 0, 0xFF},
                           {kIdx, 0x64, 0xFF}, {kIdx, 0x50, 0x15}, {kIdx, 0x50, 0x14},
                           {kIdx, 0x51, 0x00}, {kIdx, 0x54, 0x04}, {kIdx, 0x70, 0x00},
                           {kIdx, 0x2A, 0x20}, {0, 0, 0x01}};

// Built-in mode tables: (index, value) pairs for the index port.
const uint8_t kMode640[] = {
    0x50, 0x01, 0x50, 0x00, 0x10, 0x63, 0x11, 0x00, 0x12, 0x4F, 0x13, 0x00, 0x14, 0x4F, 0x15, 0x00,
    0x16, 0x63, 0x17, 0x00, 0x18, 0x55, 0x19, 0x00, 0x1A, 0x61, 0x1B, 0x00, 0x1C, 0x00, 0x1E, 0x00,
    0x20, 0x0C, 0x21, 0x02, 0x22, 0xDF, 0x23, 0x01, 0x24, 0xDF, 0x25, 0x01, 0x26, 0x0C, 0x27, 0x02,
    0x28, 0xEA, 0x29, 0x01, 0x2A, 0xEC, 0x2C, 0xFF, 0x2D, 0xFF, 0x54, 0x00, 0x70, 0x00, 0x50, 0xC7};
const uint8_t kMode800[] = {0x50, 0x01, 0x50, 0x00, 0x10, 0x83, 0x11, 0x00, 0x12, 0x63, 0x13, 0x00,
                            0x14, 0x63, 0x15, 0x00, 0x16, 0x83, 0x17, 0x00, 0x18, 0x6B, 0x19, 0x00,
                            0x1A, 0x7B, 0x1B, 0x00, 0x1C, 0x20, 0x1E, 0x02, 0x20, 0x73, 0x21, 0x02,
                            0x22, 0x57, 0x23, 0x02, 0x24, 0x57, 0x25, 0x02, 0x26, 0x73, 0x27, 0x02,
                            0x28, 0x58, 0x29, 0x02, 0x2A, 0x5C, 0x2C, 0xFF, 0x2D, 0xFF, 0x54, 0x01,
                            0x70, 0x00, 0x58, 0x4F, 0x54, 0x80, 0x50, 0x07};
const uint8_t kMode1024[] = {
    0x50, 0x01, 0x50, 0x00, 0x10, 0x9D, 0x11, 0x00, 0x12, 0x7F, 0x13, 0x00, 0x14, 0x7F, 0x15, 0x00,
    0x16, 0x9D, 0x17, 0x00, 0x18, 0x86, 0x19, 0x00, 0x1A, 0x9C, 0x1B, 0x00, 0x1C, 0x40, 0x1E, 0x04,
    0x20, 0x30, 0x21, 0x03, 0x22, 0xFF, 0x23, 0x02, 0x24, 0xFF, 0x25, 0x02, 0x26, 0x30, 0x27, 0x03,
    0x28, 0x00, 0x29, 0x03, 0x2A, 0x08, 0x2C, 0xFF, 0x2D, 0xFF, 0x54, 0x0D, 0x70, 0x00, 0x50, 0x0F};
const uint8_t kMode1280[] = {0x50, 0x01, 0x50, 0x00, 0x10, 0xD1, 0x11, 0x00, 0x12, 0x9F, 0x13, 0x00,
                             0x14, 0x9F, 0x15, 0x00, 0x16, 0xD1, 0x17, 0x00, 0x18, 0xA7, 0x19, 0x00,
                             0x1A, 0xCF, 0x1B, 0x00, 0x1C, 0x00, 0x1E, 0x00, 0x20, 0x44, 0x21, 0x04,
                             0x22, 0xFF, 0x23, 0x03, 0x24, 0xFF, 0x25, 0x03, 0x26, 0x44, 0x27, 0x04,
                             0x28, 0x02, 0x29, 0x04, 0x2A, 0x0A, 0x2C, 0xFF, 0x2D, 0xFF, 0x54, 0x01,
                             0x70, 0x00, 0x58, 0x91, 0x54, 0x81, 0x50, 0x4F};

// Engine register offsets.
enum : uint32_t {
    kBusyLate = 0x09,
    kBusyEarly = 0x11,
    kOpWordClear = 0x08018000,
    kOpWordFill = 0x08118000,
    // DispKvaCopy adds 4 and 2 to this word to choose the direction, which works because those
    // bits are clear here.
    kOpWordCopy = 0xA8119000,
};

// Rows of the pointer's save area below the screen.
constexpr int32_t kSaveRows = 40;

void E8(uint32_t off, uint8_t v) { PcPoke8(g_kva.engine + off, v); }
void E16(uint32_t off, uint16_t v) { PcPoke16(g_kva.engine + off, v); }
void E32(uint32_t off, uint32_t v) {
    E16(off, (uint16_t)v);  // low word first: the high word may start the engine
    E16(off + 2, (uint16_t)(v >> 16));
}

void Direct(uint8_t r, uint8_t v) { PcOutPort8((uint16_t)(g_kva.io_base + r), v); }
// One 16-bit write serves two neighbouring ports: the index goes to the index port and the value
// to the port after it. Index 50h with value C7h goes out as C750h.
void Indexed(uint8_t i, uint8_t v) { PcOutPort16(g_kva.index_port, (uint16_t)(i | v << 8)); }

void WriteList(const RegEntry* list, size_t n) {
    for (size_t i = 0; i < n; i++) {
        if (list[i].offset == kIdx)
            Indexed(list[i].index, list[i].value);
        else
            Direct(list[i].offset, list[i].value);
    }
}

uint32_t MemAddress() { return (uint32_t)g_kva.mem_addr[1] << 16 | g_kva.mem_addr[0]; }

// Takes both sizes less one, as the engine registers want them. It does not wait for the engine,
// so a caller must be sure that no operation is still using the old map.
void SetMap(uint16_t width1, uint16_t height1) {
    E8(0x12, 1);
    E32(0x14, MemAddress());
    E16(0x18, width1);
    E16(0x1A, height1);
    E8(0x1C, 3);
}

// Writes the operation's registers and starts it; 0 when the engine would not
// go idle (nothing started).
int StartOperation(uint8_t fg_mix, uint8_t bg_mix, uint32_t fg, uint32_t bg, int32_t w1, int32_t h1,
                   int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint32_t op) {
    // The wait comes before the first register write, so the values of an operation still running
    // are not overwritten.
    if (!DispKvaWaitIdle()) return 0;
    E8(0x48, fg_mix);
    E8(0x49, bg_mix);
    E32(0x58, fg);
    E32(0x5C, bg);
    E16(0x60, (uint16_t)w1);
    E16(0x62, (uint16_t)h1);
    E16(0x70, (uint16_t)sx);
    E16(0x72, (uint16_t)sy);
    E16(0x74, 0);
    E16(0x76, 0);
    E16(0x78, (uint16_t)dx);
    E16(0x7A, (uint16_t)dy);
    // The operation word goes last because writing it starts the engine; everything above must
    // already be in place.
    E32(0x7C, op);
    return 1;
}

// The fill through the engine, clipped to the screen; 0 when the engine
// could not take it.
int EngineFill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, int32_t mix) {
    DispKvaState& s = S();
    uint8_t m = 3;
    if (mix == 4) m = 6;
    if (mix == 12) m = 6, colour = 0xFF;
    return StartOperation(m, m, colour & 0xFF, 0, w - 1, h - 1, 0, 0, x, s.height - y - h,
                          kOpWordFill);
}

bool ClipFill(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    DispKvaState& s = S();
    // The size must shrink before the coordinate is zeroed: x = -5 with w = 20 becomes x = 0 with
    // w = 15.
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    w = GfxMin(w, s.width - x);
    h = GfxMin(h, s.height - y);
    return w > 0 && h > 0;
}

void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, int32_t mix) {
    if (!ClipFill(x, y, w, h)) return;
    if (S().engine_used && EngineFill(x, y, w, h, colour, mix)) return;
    DispKvaCpuFill(x, y, w, h, colour, mix);
}

// Waits first because the aperture read does not, and an engine operation still running could
// change the pixel afterwards.
uint8_t ReadPixel(int32_t x, int32_t y) {
    uint8_t v = 0;
    DispKvaWaitIdle();
    DispKvaReadRun(S().height - 1 - y, x, &v, 1);
    return v;
}

int FillRect(DriverRequest* r) {
    DispEntryGuard g;
    Fill(r->target_x, r->target_y, r->width, r->height, r->fg_colour, r->fg_mix);
    return 0;
}

int SetPixel(DriverRequest* r) {
    DispEntryGuard g;
    Fill(r->target_x, r->target_y, 1, 1, r->fg_colour, r->fg_mix);
    return 0;
}

int QueryPixel(DriverRequest* r) {
    DispCliGuard cli;
    DispKvaState& s = S();
    // A point off the screen still returns 0, and fg_colour keeps whatever the caller had in it.
    if (r->source_x < 0 || r->source_y < 0 || r->source_x >= s.width || r->source_y >= s.height)
        return 0;
    r->fg_colour = ReadPixel(r->source_x, r->source_y);
    return 0;
}

// Clips a screen copy to the screen at both ends.
bool ClipCopy(int32_t& sx, int32_t& sy, int32_t& tx, int32_t& ty, int32_t& w, int32_t& h) {
    DispKvaState& s = S();
    if (w <= 0 || h <= 0) return false;
    // Cutting one end moves the other by the same amount, so the pixels still pair up: sx = -3, tx
    // = 10, w = 20 becomes sx = 0, tx = 13, w = 17. The target cuts below can only raise the
    // source again, so they do not undo these.
    if (sx < 0) tx -= sx, w += sx, sx = 0;
    if (sy < 0) ty -= sy, h += sy, sy = 0;
    if (tx < 0) sx -= tx, w += tx, tx = 0;
    if (ty < 0) sy -= ty, h += ty, ty = 0;
    w = GfxMin(w, GfxMin(s.width - sx, s.width - tx));
    h = GfxMin(h, GfxMin(s.height - sy, s.height - ty));
    return w > 0 && h > 0;
}

int CopyScreenRect(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    int32_t sx = r->source_x, sy = r->source_y, tx = r->target_x, ty = r->target_y;
    int32_t w = r->width, h = r->height;
    if (ClipCopy(sx, sy, tx, ty, w, h)) DispKvaCopy(sx, sy, tx, ty, w, h);
    return 0;
}

// Waits for the engine before the registers change under it, then sets bit 0 of port 3C3h, keeping
// the other bits, before the BIOS is asked for text mode 3.
int Close(void) {
    DispEntryGuard g(false);
    DispKvaWaitIdle();
    WriteList(kClose, sizeof kClose / sizeof kClose[0]);
    PcOutPort8(0x3C3, (uint8_t)(PcInPort8(0x3C3) | 1));
    PcRegs r = {};
    r.ax = 0x0003;
    PcInt86(0x10, &r);
    return 0;
}

// The pointer's rectangle, clipped to the screen and to the save area.
bool PointerRect(const DriverRequest* r, int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    x = r->target_x;
    y = r->target_y;
    w = GfxMin(r->width, 40);
    h = GfxMin(r->height, kSaveRows);
    // A pointer that starts left of or below the screen is refused, not trimmed; only the far
    // edges are cut, so at x = 1270 on a 1280 screen a width of 40 becomes 10.
    if (x < 0 || y < 0) return false;
    w = GfxMin(w, S().width - x);
    h = GfxMin(h, S().height - y);
    return w > 0 && h > 0;
}

// There is a single save area, so RemovePointer has to run between two draws; a second draw would
// replace the saved background with a new one.
int DrawPointer(DriverRequest* r) {
    if (DispBusy()) return 1;
    DispKvaState& s = S();
    int32_t x, y, w, h;
    if (!PointerRect(r, x, y, w, h)) return 0;
    {
        DispEntryGuard g;
        s.save_x = x;
        s.save_y = y;
        s.save_w = w;
        s.save_h = h;
        s.saved = 1;
        // A y of -40 flips to rows below the screen, inside the map that DispKvaSetMode extends by
        // kSaveRows. A 16-row save on a 480-row screen lands in rows 504 to 519.
        DispKvaCopy(x, y, 0, -kSaveRows, w, h);
    }
    // The image is drawn from a copy of the request carrying the trimmed rectangle, so nothing is
    // drawn beyond what was saved and the caller's request stays unchanged.
    DriverRequest q = *r;
    q.target_x = x;
    q.target_y = y;
    q.width = w;
    q.height = h;
    DispKvaDrawPointerImage(&q);
    return 0;
}

int RemovePointer(DriverRequest*) {
    if (DispBusy()) return 1;
    DispEntryGuard g;
    DispKvaState& s = S();
    if (!s.saved) return 0;
    DispKvaWaitIdle();
    DispKvaCopy(0, -kSaveRows, s.save_x, s.save_y, s.save_w, s.save_h);
    // Clearing the flag makes a second removal do nothing, instead of putting an old background
    // over newer drawing.
    s.saved = 0;
    return 0;
}

// These two do nothing on purpose of the table: requests through their slots leave the colours as
// the last full palette load set them.
void SetPaletteEntry(DriverRequest*) {}
void ResetPalette(void) {}

void LoadColourPalette(void) {
    uint32_t pal[256];
    DispSvgaStartupPalette(pal);
    DispKvaLoadPalette(pal);
}

// Video memory in 64 KB banks, measured through the aperture when detection
// could not learn it: a bank counts when it keeps two written bytes and bank
// 0 does not see them (memory that wraps around).
uint8_t ProbeMemory(void) {
    uint8_t banks = 0;
    for (int32_t b = 0; b < 16; b++) {
        const uint8_t p = (uint8_t)(0xA5 ^ b);
        DispKvaSetBank(b);
        PcPoke8(0xA0000, p);
        // The second byte is the complement of the first, so a bus that merely echoes the last
        // value written cannot pass.
        PcPoke8(0xA0001, (uint8_t)~p);
        if (PcPeek8(0xA0000) != p || PcPeek8(0xA0001) != (uint8_t)~p) break;
        if (b > 0) {
            DispKvaSetBank(0);
            const bool wrapped = PcPeek8(0xA0000) != 0xA5;
            if (wrapped) break;
        }
        banks = (uint8_t)(b + 1);
    }
    DispKvaSetBank(0);
    return banks;
}

}  // namespace

// Bit 7 of the status register means busy. Giving up is remembered: later calls return 0 at once
// without reading the register, until DispKvaOpen clears engine_stuck.
int DispKvaWaitIdle(void) {
    DispKvaState& s = S();
    if (s.engine_stuck) return 0;
    const bool late = g_kva.flags & KVA_FLAG_LATE;
    const uint32_t reg = g_kva.engine + (late ? kBusyLate : kBusyEarly);
    for (uint32_t n = 0; PcPeek8(reg) & 0x80; n++) {
        // An engine that never finishes is treated as one that failed its
        // self-test: the processor draws from now on.
        if (n >= s.idle_bound) {
            s.engine_stuck = 1;
            s.engine_used = 0;
            return 0;
        }
        if (!late)
            for (uint32_t d = 0; d < s.poll_delay; d++) __asm__ volatile("" ::: "memory");
    }
    // A long delay set for one slow operation lasts only until the first successful wait.
    s.poll_delay = 1;
    return 1;
}

// Skips the port write when the bank is already selected, so code that writes direct register 8 by
// another way must also update s.bank.
void DispKvaSetBank(int32_t bank) {
    DispKvaState& s = S();
    if (bank == s.bank) return;
    s.bank = bank;
    Direct(8, (uint8_t)bank);
}

// Splits the run where it crosses a 64 KB bank. At width 640, row 102 and x = 200 give offset
// 65480, so 100 bytes go out as 56 in bank 0 and 44 at the start of bank 1. It neither clips nor
// waits for the engine; both are up to the caller.
void DispKvaWriteRun(int32_t row, int32_t x, const uint8_t* data, int32_t n) {
    uint32_t off = (uint32_t)row * (uint32_t)S().width + (uint32_t)x;
    while (n > 0) {
        DispKvaSetBank((int32_t)(off >> 16));
        const int32_t piece = GfxMin(n, (int32_t)(0x10000 - (off & 0xFFFF)));
        PcMemWrite(0xA0000 + (off & 0xFFFF), data, (size_t)piece);
        data += piece;
        off += (uint32_t)piece;
        n -= piece;
    }
}

void DispKvaReadRun(int32_t row, int32_t x, uint8_t* data, int32_t n) {
    uint32_t off = (uint32_t)row * (uint32_t)S().width + (uint32_t)x;
    while (n > 0) {
        DispKvaSetBank((int32_t)(off >> 16));
        const int32_t piece = GfxMin(n, (int32_t)(0x10000 - (off & 0xFFFF)));
        PcMemRead(0xA0000 + (off & 0xFFFF), data, (size_t)piece);
        data += piece;
        off += (uint32_t)piece;
        n -= piece;
    }
}

// Does not clip, because the pointer code passes a negative y on purpose to reach its save area;
// ClipCopy does that for outside requests.
void DispKvaCopy(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h) {
    DispKvaState& s = S();
    if (w <= 0 || h <= 0) return;
    if (s.engine_used) {
        int32_t srow = s.height - sy - h, drow = s.height - ty - h;
        uint32_t op = kOpWordCopy;
        // Overlapping areas must be copied from the far end, or source pixels would be overwritten
        // before they are read. Copying 100 pixels from x = 0 to x = 10 therefore starts at 99 and
        // 109. Rows are treated likewise.
        if (sx < tx) sx += w - 1, tx += w - 1, op += 4;
        if (srow < drow) srow += h - 1, drow += h - 1, op += 2;
        if (StartOperation(3, 3, 0, 0, w - 1, h - 1, sx, srow, tx, drow, op)) return;
        // The engine gave up: undo the direction and let the processor copy.
        if (op & 4) sx -= w - 1, tx -= w - 1;
    }
    DispKvaCpuCopy(sx, sy, tx, ty, w, h);
}

void DispKvaLoadPalette(const uint32_t* pal) {
    DispKvaWaitIdle();
    Indexed(0x66, 0);
    Indexed(0x60, 0);
    Indexed(0x61, 0);
    // The position is set to 0 once above; after that, 768 writes to the same register carry red,
    // green and blue of the entries in turn. The DAC gets the top six bits, while DevicePalette
    // keeps all eight.
    for (int i = 0; i < 256; i++) {
        const uint32_t c = pal[i] & 0xFFFFFF;
        Indexed(0x65, (uint8_t)(c >> 16 & 0xFC));
        Indexed(0x65, (uint8_t)(c >> 8 & 0xFC));
        Indexed(0x65, (uint8_t)(c & 0xFC));
        DevicePalette[i] = c;
    }
}

void DispKvaLoadGrayPalette(void) {
    uint32_t pal[256];
    DispSvgaGreyPalette(pal);
    DispKvaWaitIdle();
    Indexed(0x66, 0);
    Indexed(0x60, 0);
    Indexed(0x61, 0);
    for (int i = 0; i < 256; i++) {
        // Neighbouring levels that the DAC's six bits would merge get a tint.
        const uint8_t b = (uint8_t)pal[i], v = (uint8_t)(b & 0xFC);
        uint8_t R = v, G = v, B = v;
        // Levels 100 to 103 all cut down to 100 and come out as (100,100,104), (100,100,100),
        // (104,100,104) and (104,100,100). Levels 252 to 255 stay plain, since 252 + 4 would wrap
        // to 0 in a byte.
        if (b <= 251) {
            if (b % 4 == 0) B = (uint8_t)(v + 4);
            if (b % 4 == 2) R = (uint8_t)(v + 4), B = (uint8_t)(v + 4);
            if (b % 4 == 3) R = (uint8_t)(v + 4);
        }
        Indexed(0x65, R);
        Indexed(0x65, G);
        Indexed(0x65, B);
        DevicePalette[i] = pal[i] & 0xFFFFFF;
    }
}

// Fills one pixel with FFh and then 00h and reads each back through the aperture; two opposite
// values are needed because memory might already hold one of them. ReadPixel ignores a failed
// wait, so engine_stuck is looked at again at the end.
int DispKvaSelfTest(void) {
    DispKvaState& s = S();
    s.engine_used = 1;
    bool ok = !s.engine_stuck;
    ok = ok && EngineFill(0, 0, 1, 1, 0xFF, 2) && ReadPixel(0, 0) == 0xFF;
    ok = ok && EngineFill(0, 0, 1, 1, 0x00, 2) && ReadPixel(0, 0) == 0x00;
    if (!ok || s.engine_stuck) s.engine_used = 0;
    return s.engine_used;
}

void DispKvaSetMode(void) {
    DispKvaState& s = S();
    const int32_t W = s.width, H = s.height;
    const uint8_t* table = kMode640;
    size_t table_len = sizeof kMode640;
    // The width alone picks the table, so 640x400 uses the same one as 640x480. Within a table the
    // order counts, since index 50h is written more than once.
    if (W == 1280) table = kMode1280, table_len = sizeof kMode1280;
    if (W == 1024) table = kMode1024, table_len = sizeof kMode1024;
    if (W == 800) table = kMode800, table_len = sizeof kMode800;
    const RegEntry after[] = {{kIdx, 0x36, 0x00},
                              {kIdx, 0x40, 0x00},
                              {kIdx, 0x41, 0x00},
                              {kIdx, 0x42, 0x00},
                              {kIdx, 0x43, (uint8_t)(W / 8)},
                              {kIdx, 0x44, (uint8_t)((W / 8) >> 8)},
                              {kIdx, 0x51, 0x03},
                              {kIdx, 0x55, 0x00}};
    WriteList(kBeforeMode, sizeof kBeforeMode / sizeof kBeforeMode[0]);
    // The list just written selects bank 0 through direct register 8, so the remembered bank must
    // agree before ProbeMemory uses it.
    s.bank = 0;
    if (!g_kva.mem_size) g_kva.mem_size = ProbeMemory();
    uint32_t first, end;
    // Monitor data is used only if it has a record for this exact size; otherwise the built-in
    // table serves, even when the BIOS flag is set.
    if ((g_kva.flags & KVA_FLAG_BIOS) &&
        DispKvaFindMode(g_kva.monitor, g_kva.monitor_len, (uint32_t)W, (uint32_t)H, &first, &end))
        DispKvaRunCommands(g_kva.monitor, first, end);
    else
        for (size_t i = 0; i + 1 < table_len; i += 2) Indexed(table[i], table[i + 1]);
    WriteList(after, sizeof after / sizeof after[0]);
    DispKvaWaitIdle();
    E8(0x48, 0x03);
    E8(0x49, 0x03);
    E8(0x4A, 0x04);
    E8(0x50, 0xFF);
    E8(0x51, 0x00);
    E8(0x54, 0xFF);
    E8(0x55, 0x00);
    // The whole of video memory in rows of the screen's real length.
    int32_t rows = (int32_t)((uint32_t)g_kva.mem_size * 65536u / (uint32_t)W);
    rows = GfxMin(rows, 65536);
    if (rows > 0) {
        SetMap((uint16_t)(W - 1), (uint16_t)(rows - 1));
        StartOperation(3, 3, 0, 0, W - 1, rows - 1, 0, 0, 0, 0, kOpWordClear);
    }
    // The clear started above is still running and covers much memory, so the next wait polls at
    // longer intervals on adapters with the early busy bit.
    s.poll_delay = 0x150;
    LoadColourPalette();
    // This smaller map must follow the palette load, whose wait lets the clear finish under the
    // large map.
    SetMap((uint16_t)(W - 1), (uint16_t)(H + kSaveRows - 1));
    Direct(9, 0x03);
    // With no working engine the clear above cannot be relied on, so the processor blacks the
    // screen.
    if (!DispKvaSelfTest()) DispKvaCpuFill(0, 0, W, H, 0, 2);
    Indexed(0x64, 0xFF);
}

int DispKvaOpen(DisplayConfig* cfg) {
    DispEntryGuard g(false);
    DispKvaState& s = S();
    const int32_t W = cfg->screen_width, H = cfg->screen_height;
    // Only width 640 has its height checked; an unsupported size returns 1 before the video mode
    // is touched.
    const bool ok = W == 1280 || W == 1024 || W == 800 || (W == 640 && (H == 480 || H == 400));
    if (!ok) return 1;
    PcRegs r = {};
    r.ax = 0x0012;
    PcInt86(0x10, &r);
    PcOutPort16(0x3CE, 0x0205);  // write mode 2
    PcOutPort16(0x3CE, 0xFF08);  // bit mask
    PcOutPort16(0x3CE, 0x0003);  // replace
    static const uint8_t kZero[1024] = {};
    // 38400 bytes are 640 x 480 pixels at eight to a byte; the last of the 1024-byte pieces is
    // only 512 long.
    for (uint32_t off = 0; off < 38400; off += sizeof kZero)
        PcMemWrite(0xA0000 + off, kZero, GfxMin((int32_t)sizeof kZero, (int32_t)(38400 - off)));
    if (!DispKvaDetectAdapter()) return 1;
    s.width = W;
    s.height = H;
    s.engine_used = 0;
    s.engine_stuck = 0;
    s.bank = -1;
    s.poll_delay = 1;
    // A bound set before the open is kept; 200000 is only the default.
    if (!s.idle_bound) s.idle_bound = 200000;
    s.saved = 0;
    DispKvaSetMode();
    return 0;
}

void DispInstallKva(void) {
    // Slots 16 to 18 stay the 256-colour driver's, on the same palette.
    DispInstallSvga();
    // These entries must be set after DispInstallSvga, which would otherwise replace them with its
    // own.
    DriverTable& t = g_driver_table;
    t.open = DispKvaOpen;
    t.fill_rect = FillRect;
    t.set_pixel = SetPixel;
    t.query_pixel = QueryPixel;
    t.put_bitmap = DispKvaPutBitmap;
    t.get_bitmap = DispKvaGetBitmap;
    t.draw_pointer_image = DispKvaDrawPointerImage;
    t.copy_screen_rect = CopyScreenRect;
    t.set_bitmap_bits = DispKvaSetBitmapBits;
    t.close = Close;
    t.draw_pointer = DrawPointer;
    t.remove_pointer = RemovePointer;
    t.set_palette_entry = SetPaletteEntry;
    t.reset_palette = ResetPalette;
    t.load_colour_palette = LoadColourPalette;
    t.load_grey_palette = DispKvaLoadGrayPalette;
}
