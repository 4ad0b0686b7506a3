// Printer-language drivers: the nine operations of each printer type, and
// the raster bands they send after halftoning.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "gfx_bitmap.h"
#include "gfx_internal.h"
#include "font.h"
#include "gfx_print.h"
#include "vu_profile.h"

namespace {

// A small output buffer for one control sequence.
struct Seq {
    // Bytes that do not fit are dropped without notice, so one sequence has to stay within this
    // size.
    char b[512];
    uint32_t n = 0;
    Seq& s(const char* t) {
        while (*t && n < sizeof b) b[n++] = *t++;
        return *this;
    }
    Seq& c(uint8_t v) {
        if (n < sizeof b) b[n++] = (char)v;
        return *this;
    }
    // Writes a number in a fixed count of digits, or nothing at all if they do not all fit.
    Seq& d(uint32_t v, int digits) {
        if (n + (uint32_t)digits <= sizeof b) {
            PrnFormatDigits(b + n, digits, v);
            n += (uint32_t)digits;
        }
        return *this;
    }
    Seq& be16(uint32_t v) { return c((uint8_t)(v >> 8)).c((uint8_t)v); }
    Seq& le16(uint32_t v) { return c((uint8_t)v).c((uint8_t)(v >> 8)); }
    // Leaves the contents in place, so a second call would send the same bytes again.
    int32_t emit(PrintJob* job) { return PrnSend(job, b, n); }
};

constexpr uint8_t ESC = 0x1B, GS = 0x1D, CAN = 0x18, FF = 0x0C, CR = 0x0D, LF = 0x0A;

int32_t Dpi(const PrintJob* job) { return job->settings.resolution; }
int32_t C5(const PrintJob* job) { return job->settings.caps[5]; }
int32_t C6(const PrintJob* job) { return job->settings.caps[6]; }
// Page position of a point y (counted up from the page bottom).
int32_t Xp(const PrintJob* job, int32_t x) { return x + C5(job); }
// Printers count down from the top while the page counts up from the bottom. With a height of 3000
// and no offset, y = 100 becomes 2900.
int32_t Yp(const PrintJob* job, int32_t y) { return job->page_height + C6(job) - y; }

// The band, halftoned, as raster rows top row first: bytes of 8 pixels from
// the extent's left, leftmost pixel in bit 7, ink set.
struct Raster {
    Rect e;
    int32_t width = 0;  // pixels: e.right - e.left
    int32_t rows = 0;
    uint32_t row_bytes = 0;
    // Null after a successful MakeRaster means the band holds no ink. The destructor frees the
    // buffer, so band functions can return at any point.
    uint8_t* bits = nullptr;  // rows x row_bytes
    ~Raster() { GfxFree(bits); }
};

// Finds the ink, halftones it and packs it to one bit a pixel. Returns false only when memory runs
// out; a blank band returns true without bits.
bool MakeRaster(PrintJob* job, BitmapRec* bm, Raster* r, bool from_zero) {
    PrnFindInkExtent(&r->e, bm);
    PrnHalftoneBand(job, bm, &r->e);
    // Widened after halftoning, so the added columns at the left are not processed. They hold no
    // ink and come out as zero bits.
    if (from_zero) r->e.left = 0;
    r->rows = bm->info.height;
    if (r->e.right <= r->e.left) return true;
    r->width = r->e.right - r->e.left;
    r->row_bytes = (uint32_t)(r->width + 7) / 8;
    r->bits = (uint8_t*)GfxAllocZero((size_t)r->row_bytes * (size_t)r->rows);
    if (!r->bits) return false;
    uint32_t bits = bm->info.bit_count, bpp = bits == 24 ? 3 : 1;
    uint32_t stride = GfxScanSize(bm->info.width, 1, bits);
    for (int32_t t = 0; t < r->rows; t++) {
        // Bitmap rows are stored bottom first and raster rows top first, hence the reversed index.
        const uint8_t* row = bm->bits + (size_t)(r->rows - 1 - t) * stride;
        uint8_t* out = r->bits + (size_t)t * r->row_bytes;
        for (int32_t x = 0; x < r->width; x++) {
            int32_t sx = r->e.left + x;
            // After halftoning a pixel is either 0 or 0xFF, so one byte is enough to tell ink from
            // paper, at 24 bits as well.
            if (sx < bm->info.width && row[(size_t)sx * bpp] != 0xFF)
                out[x / 8] |= (uint8_t)(0x80 >> (x % 8));
        }
    }
    return true;
}

// The band's cursor position: x = extent left, y = band offset + band top.
int32_t BandY(const PrintJob* job, const Raster& r) { return Yp(job, job->band_offset + r.e.top); }

int32_t Open(PrintJob* job) { return PrnOpenOutput(job) != 0 ? -1 : 0; }
int32_t Close(PrintJob* job) {
    PrnCloseOutput(job);
    return 0;
}
int32_t SendFF(PrintJob* job) {
    uint8_t f = FF;
    PrnSend(job, &f, 1);
    return 0;
}
// This and the two stubs after it fill table slots, so callers can call an operation without
// testing for null.
int32_t None(PrintJob*) { return 0; }
int32_t NoFont(PrintJob*, const PrnFont*) { return 0; }
int32_t NoText(PrintJob*, const PrnChar*) { return 0; }
// Without printer fonts the mask is empty, so PrnQueryPrinterFonts reports no faces.
int32_t FontsOn(PrintJob* job, int32_t mask) { return job->settings.printer_fonts ? mask : 0; }

// ---- LIPS IV (type 0)

int32_t LipsBegin(PrintJob* job) {
    // Sending goes through the output, so nothing is built until it has opened.
    if (Open(job)) return -1;
    Seq q;
    q.c(ESC).s("%@").c(ESC).s("P41;600;1J").c(ESC).s("\\").c(ESC).s("[0\"p").c(ESC).s("<");
    q.c(ESC).s("[?7;").d((uint32_t)Dpi(job), 3).s(" I").c(ESC).s("[0$p").c(ESC).s("[?1l");
    q.c(ESC).s("[?2h").c(ESC).s("[11h").c(ESC).s("[?35l").c(ESC).s("%0");
    // Any non-zero direction is sent as 1, which keeps the field to a single valid digit.
    q.c(ESC).s("[").d(job->settings.direction ? 1 : 0, 1).s("p");
    return q.emit(job);
}

// The closing sequence has to go out before the output is closed.
int32_t LipsEnd(PrintJob* job) {
    Seq q;
    q.c(ESC).s("P0J").c(ESC).s("\\").emit(job);
    return Close(job);
}

int32_t LipsCancel(PrintJob* job) {
    Seq q;
    q.c(CAN).c(ESC).s("<").emit(job);
    return 0;
}

// Sends the cursor position, the image header and then the raster in one piece. Returns -1 when
// memory or sending fails, which makes PrnPrintPage stop the page.
int32_t LipsBand(PrintJob* job, BitmapRec* bm) {
    Raster r;
    if (!MakeRaster(job, bm, &r, false)) return -1;
    // A blank band sends nothing. The next band sets its own absolute position, so nothing is
    // lost.
    if (!r.bits) return 0;
    uint32_t w = (uint32_t)r.width;
    Seq q;
    q.c(ESC).s("[").d((uint32_t)BandY(job, r), 5).s(";").d((uint32_t)Xp(job, r.e.left), 5).s("f");
    // Total bytes, then bytes a row: 100 rows of 640 pixels give 8000 and 80.
    q.c(ESC).s("[").d((uint32_t)r.rows * w / 8, 8).s(";").d(w / 8, 8).s(";");
    q.d((uint32_t)Dpi(job), 3).s(";0;").d((uint32_t)r.rows, 4).s(";").d(w, 4);
    q.s(";01;00;0;0.r");
    if (q.emit(job)) return -1;
    return PrnSend(job, r.bits, r.row_bytes * (uint32_t)r.rows);
}

// 127 sets bits 0 to 6, one for each name in g_printer_font_names.
int32_t LipsCaps(PrintJob* job) { return FontsOn(job, 127); }

// ---- PCL5 (types 1, 2, 3)

int32_t PclUnitScale(const PrintJob* job) {
    // PclBegin sets type 1 to 300 units an inch whatever the raster resolution, so dot positions
    // are multiplied up: by 2 at 150, by 1 at 300. The other types use the resolution itself as
    // the unit.
    return job->settings.printer_type == 1 ? 300 / Dpi(job) : 1;
}

int32_t PclBegin(PrintJob* job) {
    if (Open(job)) return -1;
    Seq q;
    int32_t t = job->settings.printer_type;
    // Types 2 and 3 get a job-language preamble that sets the resolution and enters PCL. Type 1
    // starts directly with the reset.
    if (t == 2 || t == 3) {
        q.c(ESC).s("%-12345X@PJL SET PAGEPROTECT=OFF").c(LF);
        q.s("@PJL LPARM:PCL SET SYMSET=ROMAN8").c(LF);
        q.s("@PJL SET RESOLUTION=").d((uint32_t)Dpi(job), 3).c(LF);
        q.s("@PJL ENTER LANGUAGE=PCL").c(LF).c(CR);
    }
    q.c(ESC).s("E").c(ESC).s("&u").d(t == 1 ? 300 : (uint32_t)Dpi(job), 3).s("D");
    q.c(ESC).s("&l1X").c(ESC).s("*r0F");
    q.c(ESC).s("&l").d(job->settings.direction ? 1 : 0, 1).s("O");
    static const char* kPaper[3] = {"&l26A", "&l100A", "&l2A"};
    // The paper setting indexes this table unchecked, so it must be 0, 1 or 2.
    q.c(ESC).s(kPaper[job->settings.paper]);
    q.emit(job);
    return 0;
}

int32_t PclEnd(PrintJob* job) {
    uint8_t z = 0;
    PrnSend(job, &z, 1);
    return Close(job);
}

int32_t PclCancel(PrintJob* job) {
    Seq q;
    q.c(ESC).s("E").emit(job);
    return 0;
}

// Sends the position and resolution, opens raster graphics, transfers the rows one at a time and
// closes raster graphics again.
int32_t PclBand(PrintJob* job, BitmapRec* bm) {
    Raster r;
    if (!MakeRaster(job, bm, &r, false)) return -1;
    if (!r.bits) return 0;
    int32_t k = PclUnitScale(job);
    Seq q;
    q.c(ESC).s("*p").d((uint32_t)(Xp(job, r.e.left) * k), 4).s("x");
    q.d((uint32_t)(BandY(job, r) * k), 4).s("Y");
    q.c(ESC).s("*t").d((uint32_t)Dpi(job), 3).s("R").c(ESC).s("*r1A");
    if (q.emit(job)) return -1;
    for (int32_t t = 0; t < r.rows; t++) {
        Seq h;
        // Each row carries its own byte count, and the row's data must follow at once, as the
        // printer takes that many bytes as pixels.
        h.c(ESC).s("*b").d(r.row_bytes, 4).s("W");
        if (h.emit(job) || PrnSend(job, r.bits + (size_t)t * r.row_bytes, r.row_bytes)) return -1;
    }
    Seq e;
    e.c(ESC).s("*rB");
    return e.emit(job);
}

// All seven faces need both code page 932 and type 3; otherwise only the first three are offered.
// PrnPclSelectFont limits its index by the same condition, so the two must change together.
int32_t PclCaps(PrintJob* job) {
    return FontsOn(job, (g_prn_code_page == 932 && job->settings.printer_type == 3) ? 127 : 7);
}

// ---- The maker's page printers (type 4)

Seq& PageCursor(Seq& q, const PrintJob* job, int32_t x, int32_t y) {
    // Positions go out in 1/1440 inch: at 240 dots an inch a dot is 6 units, so x = 100 becomes
    // 600. The sequence is returned so that calls can be chained.
    int32_t u = 1440 / Dpi(job);
    q.c(ESC).c('~').c(0x1C).c(0).c(3).c(3).be16((uint32_t)(x * u));
    q.c(ESC).c('~').c(0x1D).c(0).c(3).c(3).be16((uint32_t)(y * u));
    return q;
}

int32_t PageBegin(PrintJob* job) {
    if (Open(job)) return -1;
    Seq q;
    q.c(ESC).s("~P").c(0).c(1).c((uint8_t)(job->settings.direction ? 1 : 0));
    q.c(ESC).c('~').c(0x0E).c(0).c(1).c(0x15);
    q.c(ESC).c('~').c(0x11).c(0).c(1).c(0);
    // The first cursor position is the pair of offsets from the printer's capabilities, the same
    // ones that Xp and Yp add.
    PageCursor(q, job, C5(job), C6(job)).emit(job);
    return 0;
}

int32_t PageCancel(PrintJob* job) {
    uint8_t c = CAN;
    PrnSend(job, &c, 1);
    return 0;
}

// Prints the raster enlarged to 240 dots an inch and then sends a vertical move. Unlike the other
// page printers' bands, a blank one still sends that move.
int32_t PageBand(PrintJob* job, BitmapRec* bm) {
    Raster r;
    if (!MakeRaster(job, bm, &r, false)) return -1;
    int32_t d = Dpi(job);
    if (r.bits) {
        // Whole-number enlargement: 120 dots an inch gives 2 and 240 gives 1. Higher resolutions
        // would give 0 and are held at 1.
        int32_t s = 240 / d;
        if (s < 1) s = 1;
        uint32_t w = (uint32_t)(r.width * s), h = (uint32_t)(r.rows * s);
        // The count covers the enlarged rows and the five bytes ahead of them: one zero, two of
        // width and two of height.
        uint32_t n = h * ((w + 7) / 8) + 5;
        Seq q;
        PageCursor(q, job, Xp(job, r.e.left), BandY(job, r) + (d == 240 ? 12 : 0));
        q.c(ESC).c('~').c(0x84).be16(n).c(0).be16(w).be16(h);
        if (q.emit(job)) return -1;
        // Each row s times; each byte of 8 pixels as s bytes (every pixel
        // widened to s bits).
        uint8_t* line = (uint8_t*)GfxAlloc(r.row_bytes * (uint32_t)s);
        if (!line) return -1;
        int32_t rc = 0;
        for (int32_t t = 0; t < r.rows && !rc; t++) {
            const uint8_t* src = r.bits + (size_t)t * r.row_bytes;
            for (uint32_t i = 0; i < r.row_bytes; i++) {
                if (s == 1) {
                    line[i] = src[i];
                    continue;
                }
                uint32_t wide = 0;
                // Each set pixel becomes s neighbouring bits. With s = 2 the byte 0xA0 widens to
                // 0xCC00, which is stored as CC 00, high byte first. Up to s = 4 the result fits
                // in 32 bits.
                for (int b = 0; b < 8; b++)
                    if (src[i] & (0x80 >> b)) wide |= ((1u << s) - 1) << ((7 - b) * s);
                for (int32_t k = 0; k < s; k++)
                    line[i * s + k] = (uint8_t)(wide >> (8 * (s - 1 - k)));
            }
            // Repeating the widened line s times enlarges it downwards by the same factor.
            for (int32_t k = 0; k < s && !rc; k++)
                rc = PrnSend(job, line, r.row_bytes * (uint32_t)s);
        }
        GfxFree(line);
        if (rc) return -1;
    }
    Seq t;
    // The band height in 1/1440 inch: 100 rows at 240 dots an inch give 600.
    t.c(ESC).c('~').c(0x1D).c(0).c(3).c(4).be16((uint32_t)(bm->info.height * 1440 / d));
    return t.emit(job);
}

// 40 is bits 3 and 5, the plain GOTHIC and MINCHO faces. The ESC/Page entries of the table use
// this function too.
int32_t PageCaps(PrintJob* job) { return FontsOn(job, 40); }

// ---- ESC/Page (types 5, 6)

int32_t EscPageFonts(Seq& q) {
    // Seven sets of four commands, each set closed by an mcF command numbered 0 to 6.
    // PrnEscPageText later picks a set by that number, so the order here and the numbers in
    // PrnEscPageSelectFont belong together.
    static const char* kDefs[] = {"0;1ssF",   "0spF",   "2tfF",     "0;0mcF", "0;1ssF", "0spF",
                                  "1tfF",     "0;1mcF", "0;1ssF",   "0spF",   "0tfF",   "0;2mcF",
                                  "1;2ssF",   "0spF",   "10tfF",    "0;3mcF", "1;2ssF", "0spF",
                                  "9tfF",     "0;4mcF", "328;1ssF", "0spF",   "1tfF",   "0;5mcF",
                                  "328;1ssF", "0spF",   "0tfF",     "0;6mcF"};
    for (const char* d : kDefs) q.c(GS).s(d);
    return 0;
}

// Enters the page language through its job-language lines, then sets orientation, units and
// resolution and defines the character sets that the text pass will use.
int32_t EscPageBegin(PrintJob* job) {
    if (Open(job)) return -1;
    Seq q;
    q.c(ESC).c(1).s("@EJL ").c(LF).s("@EJL COMMENT PRN-PAGE").c(LF);
    q.s("@EJL SE LA=ESC/PAGE").c(LF).s("@EJL EN LA=ESC/PAGE").c(LF);
    const char dir = job->settings.direction ? '1' : '0';
    // A one-character string, because the orientation is sent twice, before and after the font
    // definitions.
    char po[2] = {dir, 0};
    q.c(GS).s("rhE").c(GS).s(po).s("poE");
    // Only 300 gets the finer unit and raster setting; any other resolution is treated as 150.
    if (Dpi(job) == 300)
        q.c(GS).s("0;0.24muE");
    else
        q.c(GS).s("0;0.48muE");
    q.c(GS).s("0alfP").c(GS).s("0affP").c(GS).s("0;0;0clfP");
    if (Dpi(job) == 300)
        q.c(GS).s("0;300;300;drE");
    else
        q.c(GS).s("0;150;150;drE");
    q.c(GS).s("8iaF");
    EscPageFonts(q);
    q.c(GS).s(po).s("poE");
    q.emit(job);
    return 0;
}

int32_t EscPageEnd(PrintJob* job) {
    Seq q;
    q.c(GS).s("rhE").emit(job);
    return Close(job);
}

int32_t EscPageCancel(PrintJob* job) {
    Seq q;
    q.c(GS).s("rhE").emit(job);
    return 0;
}

// Like LipsBand, this sends an absolute position, a header with the byte count, width and rows,
// and then the whole raster at once.
int32_t EscPageBand(PrintJob* job, BitmapRec* bm) {
    Raster r;
    if (!MakeRaster(job, bm, &r, false)) return -1;
    if (!r.bits) return 0;
    Seq q;
    q.c(GS).d((uint32_t)Xp(job, r.e.left), 4).s("X").c(GS).d((uint32_t)BandY(job, r), 4).s("Y");
    q.c(GS).d((uint32_t)(r.width * r.rows / 8), 6).s(";").d((uint32_t)r.width, 4).s(";");
    q.d((uint32_t)r.rows, 4).s(";000bi{I");
    if (q.emit(job)) return -1;
    return PrnSend(job, r.bits, r.row_bytes * (uint32_t)r.rows);
}

// ---- 24-pin dot matrix (types 7, 8, 9)

int32_t DotCancel(PrintJob* job) {
    uint8_t b[2] = {CAN, FF};
    PrnSend(job, b, 2);
    return 0;
}

// Turns a band of up to 24 rows into columns of three bytes, one bit for each row. The raster is
// taken from column 0 because no horizontal position is sent.
int32_t DotBand(PrintJob* job, BitmapRec* bm) {
    Raster r;
    if (!MakeRaster(job, bm, &r, true)) return -1;
    int32_t t = job->settings.printer_type;
    if (r.bits) {
        // Counts columns from the left edge to the end of the ink, so blank paper on the right
        // costs no data.
        uint32_t c = (uint32_t)r.e.right;
        Seq q;
        if (t == 7)
            q.c(ESC).s("[g").le16(3 * c + 1).c(0x0B);
        else if (t == 8)
            q.c(ESC).c('~').c(0x0E).c(0).c(1).c(0x15).c(ESC).s("%1").be16(c);
        else
            q.c(ESC).s("*'").le16(c);
        if (q.emit(job)) return -1;
        // Row y of column x goes to byte 3 * x + y / 8, top row in bit 7: column 5, row 10 is bit
        // 0x20 of byte 16. Rows missing from a short last band stay zero.
        uint8_t* cols = (uint8_t*)GfxAllocZero((size_t)c * 3);
        if (!cols) return -1;
        for (uint32_t x = 0; x < c; x++)
            for (int32_t y = 0; y < 24 && y < r.rows; y++)
                if (r.bits[(size_t)y * r.row_bytes + x / 8] & (0x80 >> (x % 8)))
                    cols[3 * x + (uint32_t)y / 8] |= (uint8_t)(0x80 >> (y % 8));
        int32_t rc = PrnSend(job, cols, c * 3);
        GfxFree(cols);
        if (rc) return -1;
    }
    // Return and paper feed go out for blank bands as well. These printers get no vertical
    // position, so a skipped feed would pull everything below upwards.
    Seq f;
    if (t == 7)
        f.c(ESC).s("[\\").c(4).c(0).c(0).c(0).c(0).c(0xB4).c(CR).c(ESC).c('J').c(0x18);
    else if (t == 8)
        f.c(CR).c(ESC).s("%5").c(0).c(0x10);
    else
        f.c(CR).c(ESC).c('J').c(0x18);
    return f.emit(job);
}

// ---- Printer fonts (the text pass)

// Module-wide font state of the drivers.
int32_t g_pcl_height, g_pcl_pitch;
// Character set numbers for single-byte and double-byte text. PrnEscPageSelectFont stores them and
// PrnEscPageText uses them, so a font must be selected before its text.
int32_t g_escpage_sb, g_escpage_db;
int32_t g_page_typeface = 1;

// The divisor of every pitch: an average width below 2 counts as 1.
int32_t Pitch(const PrintJob* job, int32_t avg) { return Dpi(job) * 100 / (avg < 2 ? 1 : avg); }

// Goes by the number of bytes in the character, not by their values.
bool DoubleByte(const PrnChar* c) { return c->count == 2; }

}  // namespace

// A name's position is the font index and also its bit in the caps masks. From index 3 on, the
// drivers treat a font as double-byte, so the order must not change.
const char* const g_printer_font_names[7] = {
    "Courier", "Helvetica",          "Times New Roman", "GOTHIC", "GOTHIC Proportional",
    "MINCHO",  "MINCHO Proportional"};

// Names must match exactly, including case. A null or unknown name gives 0, the first font.
int32_t PrnPrinterFontIndex(const char* face) {
    for (int32_t i = 0; face && i < 7; i++)
        if (strcmp(face, g_printer_font_names[i]) == 0) return i;
    return 0;
}

// On entry count holds the room in out, on return the number written. The result is how many
// matching fonts did not fit: with seven on offer and room for three it is 4. A call with no room
// therefore gives the size needed.
int32_t PrnQueryPrinterFonts(uint32_t flags, const char* face, int32_t* count, FontMetrics* out) {
    int32_t room = count && *count > 0 ? *count : 0;
    if (count) *count = 0;
    if (flags & PQF_NONE) return 0;
    // A temporary job that is never started; the caps operations read nothing from it but the
    // settings.
    PrintJob job{};
    PrnLoadSettings(&job.settings);
    // The fonts depend on the code page, as a job would read it.
    const int32_t saved = g_prn_code_page;
    g_prn_code_page = VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 932);
    int32_t mask = PrnDriver(&job)->caps(&job);
    // Put back at once, so that a query made during a print does not change the running job's code
    // page.
    g_prn_code_page = saved;
    int32_t written = 0, missed = 0;
    for (int32_t i = 0; i < 7; i++) {
        if (!(mask & (1 << i))) continue;
        // A null or empty face name matches every font in the mask.
        if (face && face[0] && strcmp(face, g_printer_font_names[i]) != 0) continue;
        if (written < room && out) {
            FontMetrics& m = out[written++];
            memset(&m, 0, sizeof m);
            snprintf(m.face, sizeof m.face, "%s", g_printer_font_names[i]);
            snprintf(m.family, sizeof m.family, "%s", g_printer_font_names[i]);
            m.def_flags = FONT_DEF_OUTLINE_FACE;
        } else {
            missed++;
        }
    }
    if (count) *count = written;
    return missed;
}

// LIPS: three groups (double-byte, half-width, single-byte graphic sets),
// the single-byte group again with the font's pitch, then size and weight.
int32_t PrnLipsSelectFont(PrintJob* job, const PrnFont* f) {
    // Face numbers for each font: single-byte set, half-width set, double-byte set. The groups are
    // sent in the opposite order, so the columns are used from right to left.
    static const uint8_t kFaces[7][3] = {{3, 81, 3},  {4, 81, 4},   {5, 80, 5}, {81, 81, 81},
                                         {4, 81, 81}, {80, 80, 80}, {5, 80, 80}};
    int32_t i = f->index >= 0 && f->index < 7 ? f->index : 0;
    // PrnLipsText reads these flags for each character, so those of the previous font are cleared
    // first.
    job->flags &= ~(PJF_DBCS_FONT | PJF_NARROW_FONT | PJF_FIXED_PITCH);
    if (i >= 3) job->flags |= PJF_DBCS_FONT;
    if (i == 1 && !f->bold) job->flags |= PJF_NARROW_FONT;
    if (f->fixed) job->flags |= PJF_FIXED_PITCH;
    // Zero stands for proportional spacing. For a fixed font at 300 dots an inch, an average width
    // of 25 gives 30000 / 25 = 1200.
    int32_t pitch = f->fixed ? Pitch(job, f->avg_width) : 0;
    auto end = [&](Seq& q, uint32_t face) {
        q.c(ESC).s("[23m").c(ESC).s("[22m").c(ESC).s("[").d(face, 2).s(";10y");
    };
    auto g1 = [&](Seq& q, int32_t p) {
        q.c(0x0F).c(ESC).s("(J").c(ESC).s("[?").d((uint32_t)p, 4).s(" K");
        q.c(ESC).s("[").d((uint32_t)f->height, 4).s("C");
        end(q, kFaces[i][0]);
    };
    Seq q;
    q.c(ESC).s("n").c(ESC).s("$*@").c(ESC).s("[?1350 K").c(ESC).s("[020 C");
    end(q, kFaces[i][2]);
    q.c(0x0E).c(ESC).s(")I").c(ESC).s("[?1350 K").c(ESC).s("[020 C");
    end(q, kFaces[i][1]);
    g1(q, pitch);
    q.emit(job);
    Seq r;
    g1(r, Pitch(job, f->avg_width));
    // A proportional font has its single-byte group sent once more with pitch 0, so that this is
    // the setting left in force.
    if (!f->fixed) g1(r, 0);
    r.c(0x0F).c(ESC).s("[").d((uint32_t)f->height, 4).s(" C");
    // The weight is given separately for each of the three sets. 0x0F comes last, which leaves the
    // single-byte set active for the text.
    for (uint8_t shift : {(uint8_t)'n', (uint8_t)0x0E, (uint8_t)0x0F}) {
        if (shift == 'n')
            r.c(ESC).c('n');
        else
            r.c(shift);
        if (f->bold)
            r.c(ESC).s("[1;1;1m");
        else
            r.c(ESC).s("[22m");
    }
    r.emit(job);
    return 0;
}

// Prints one character at an absolute position, setting height and pitch anew each time because
// they come from the character's own box.
int32_t PrnLipsText(PrintJob* job, const PrnChar* c) {
    if (c->count < 1 || c->bytes[0] < 0x20) return 0;
    // Double-byte characters are skipped unless a double-byte font was selected.
    if (DoubleByte(c) && !(job->flags & PJF_DBCS_FONT)) return 0;
    int32_t w = c->width < 1 ? 1 : c->width;
    // The narrow font is made 6 dots smaller and the others 1, with 1 as the least height.
    int32_t h = c->height - ((job->flags & PJF_NARROW_FONT) ? 6 : 1);
    if (h < 1) h = 1;
    Seq q;
    q.c(ESC).s("[").d((uint32_t)Yp(job, c->y), 5).s(";").d((uint32_t)Xp(job, c->x), 5).s("f");
    for (uint8_t shift : {(uint8_t)'n', (uint8_t)0x0E, (uint8_t)0x0F}) {
        if (shift == 'n')
            q.c(ESC).c('n');
        else
            q.c(shift);
        // Nine tenths of the reduced height is sent: a box of 41 gives 40 and then 36.
        q.c(ESC).s("[").d((uint32_t)(h * 9 / 10), 4).s(" C");
        int32_t pitch = (shift == 0x0F && !(job->flags & PJF_FIXED_PITCH)) ? 0 : Dpi(job) * 100 / w;
        q.c(ESC).s("[?").d((uint32_t)pitch, 4).s(" K");
    }
    // These two characters are printed between a pair of size commands. The second one sets
    // 100;100 again, so the text that follows is not affected.
    bool wrap = c->count == 1 && (c->bytes[0] == '-' || c->bytes[0] == '~');
    if (wrap) q.c(ESC).s("[100;50 B");
    for (int32_t k = 0; k < c->count; k++) q.c(c->bytes[k]);
    if (wrap) q.c(ESC).s("[100;100 B");
    q.emit(job);
    return 0;
}

namespace {

// PCL font selection strings: S(f, t, n) = ESC (f ESC (s t ESC )n ESC )s t.
void PclSelection(Seq& q, const char* f, const char* t, const char* n, const char* t2 = nullptr) {
    // Sets the primary font and then the secondary one. Without t2 both get the same typeface;
    // with it they differ, which the proportional faces use to pair a double-byte font with a
    // Latin one.
    q.c(ESC).s("(").s(f).c(ESC).s("(s").s(t).c(ESC).s(")").s(n).c(ESC).s(")s").s(t2 ? t2 : t);
}

const char kTc[] = "0p5h0s0b4099T", kTh[] = "1p14.25v0s0b4148T", kTr[] = "1p14.25v0s0b4101T",
           kTh3[] = "1p14.25v0s0b16602T", kTr3[] = "1p14.25v0s0b16901T",
           kTg[] = "1p14.25v0s0b28825T", kTm[] = "1p14.25v0s0b28752T";

// Height and pitch are in hundredths and are sent with two decimals, so 1200 becomes 012.00. Both
// go to the primary and the secondary font, so that switching between them keeps the size.
void PclSize(PrintJob* job, int32_t h, int32_t p) {
    Seq q;
    for (const char* side : {"(", ")"})
        q.c(ESC).s(side).s("s").d((uint32_t)(h / 100), 3).s(".").d((uint32_t)(h % 100), 2).s("V");
    for (const char* side : {"(", ")"})
        q.c(ESC).s(side).s("s").d((uint32_t)(p / 100), 3).s(".").d((uint32_t)(p % 100), 2).s("H");
    q.emit(job);
}

}  // namespace

int32_t PrnPclSelectFont(PrintJob* job, const PrnFont* f) {
    job->flags &= ~PJF_FIXED_PITCH;
    if (f->fixed) job->flags |= PJF_FIXED_PITCH;
    bool j3 = g_prn_code_page == 932 && job->settings.printer_type == 3;
    // The limit follows PclCaps: an index that this printer does not offer falls back to font 0.
    int32_t i = f->index >= 0 && f->index < (j3 ? 7 : 3) ? f->index : 0;
    Seq q;
    const char* n = g_prn_code_page == 932 ? "0U" : "12U";
    bool t3 = job->settings.printer_type == 3;
    const char* faces[3] = {kTc, t3 ? kTh3 : kTh, t3 ? kTr3 : kTr};
    if (i < 3)
        PclSelection(q, "0U", faces[i], n);
    else if (i == 3)
        PclSelection(q, "19K", kTg, "19K");
    else if (i == 4)
        PclSelection(q, "19K", kTg, "0U", kTh3);
    else if (i == 5)
        PclSelection(q, "19K", kTm, "19K");
    else
        PclSelection(q, "19K", kTm, "0U", kTr3);
    // Must follow the selection, because the typeface strings contain a weight of their own (0b)
    // that would cancel the bold.
    if (f->bold) q.c(ESC).s("(s3B").c(ESC).s(")s3B");
    q.emit(job);
    // The size comes last for the same reason: the strings of the scalable faces name a fixed
    // height, which is replaced here.
    return PrnPclCharSize(job, f);
}

// Heights are in hundredths of a point, 7200 to the inch: 50 dots at 300 an inch give 1200, or 12
// points. The values are kept so that PrnPclText can restore them.
int32_t PrnPclCharSize(PrintJob* job, const PrnFont* f) {
    g_pcl_height = f->height * 7200 / Dpi(job);
    g_pcl_pitch = Pitch(job, f->avg_width);
    PclSize(job, g_pcl_height, g_pcl_pitch);
    return 0;
}

int32_t PrnPclText(PrintJob* job, const PrnChar* c) {
    if (c->y < 0 || c->count < 1) return 0;
    Seq q;
    uint8_t b0 = c->bytes[0];
    // In code page 932, double-byte characters and single bytes from 0xA0 to 0xDF come from the
    // secondary font (0x0E), the rest from the primary (0x0F).
    if (g_prn_code_page == 932) q.c((DoubleByte(c) || (b0 >= 0xA0 && b0 <= 0xDF)) ? 0x0E : 0x0F);
    int32_t k = PclUnitScale(job);
    q.c(ESC).s("*p").d((uint32_t)(Xp(job, c->x) * k), 4).s("x");
    q.d((uint32_t)(Yp(job, c->y) * k), 4).s("Y");
    q.emit(job);
    // These signs are printed at two thirds of the height in proportional fonts: 1200 becomes 800.
    // The test on b0 is needed because strchr also finds the string's closing zero.
    bool small = !(job->flags & PJF_FIXED_PITCH) && c->count == 1 && strchr("=<*>+", b0) && b0;
    if (small) PclSize(job, g_pcl_height * 2 / 3, g_pcl_pitch);
    Seq t;
    // Announces one byte of transparent data, so that the printer prints a code below 0x20 and
    // does not act on it.
    if (c->count == 1 && b0 < 0x20) t.c(ESC).s("&p1X");
    for (int32_t n = 0; n < c->count; n++) t.c(c->bytes[n]);
    t.emit(job);
    // Restores the full size, as the next character relies on it.
    if (small) PclSize(job, g_pcl_height, g_pcl_pitch);
    return 0;
}

int32_t PrnPageSelectFont(PrintJob* job, const PrnFont* f) {
    job->flags &= ~PJF_DBCS_FONT;
    if (f->index >= 3) job->flags |= PJF_DBCS_FONT;
    // Typeface 0 serves Times New Roman and both MINCHO fonts, 1 the others.
    g_page_typeface = (f->index == 2 || f->index == 5 || f->index == 6) ? 0 : 1;
    Seq q;
    q.c(ESC).s("~s").c(0).c(3).c(0x12).c(0).c((uint8_t)g_page_typeface).emit(job);
    return 0;
}

int32_t PrnPageText(PrintJob* job, const PrnChar* c) {
    if (c->count < 1) return 0;
    if (DoubleByte(c) && !(job->flags & PJF_DBCS_FONT)) return 0;
    int32_t d = Dpi(job);
    int32_t back = DoubleByte(c) ? (d == 240 ? 17 : 10) : 4;
    Seq q;
    // Places the character from the middle of its box, then moves back by a fixed amount that is
    // larger for double-byte characters.
    PageCursor(q, job, c->x + C5(job) + c->width / 2 - back, Yp(job, c->y) - c->height / 2 - 8);
    // Single-byte widths are doubled by the factor 3 - count. A width of 10 at 240 dots an inch is
    // 60 units, sent as 120 for one byte and as 60 for two.
    int32_t e = c->height * 1440 / d, w = c->width * 1440 / d * (3 - c->count);
    q.c(ESC).s("~t").c(0).c(5).c(1).be16((uint32_t)w).be16((uint32_t)e);
    if (c->count == 1 && c->bytes[0] < 0x20) q.c(ESC).c('~').c(8).c(0).c(1);
    for (int32_t n = 0; n < c->count; n++) q.c(c->bytes[n]);
    q.emit(job);
    return 0;
}

int32_t PrnEscPageSelectFont(PrintJob* job, const PrnFont* f) {
    // The single-byte and double-byte set numbers for each font, as defined in EscPageFonts. The
    // proportional faces share the numbers of their fixed versions.
    static const int32_t kNumbers[7][2] = {{0, 0}, {1, 1}, {2, 2}, {5, 4}, {5, 4}, {6, 3}, {6, 3}};
    int32_t i = f->index >= 0 && f->index < 7 ? f->index : 0;
    job->flags &= ~PJF_DBCS_FONT;
    if (i >= 3) job->flags |= PJF_DBCS_FONT;
    g_escpage_sb = kNumbers[i][0];
    g_escpage_db = kNumbers[i][1];
    Seq q;
    q.c(GS).s(f->bold ? "9weF" : "0weF");
    EscPageFonts(q);
    q.emit(job);
    return 0;
}

int32_t PrnEscPageText(PrintJob* job, const PrnChar* c) {
    if (c->count < 1 || c->bytes[0] < 0x20) return 0;
    if (DoubleByte(c) && !(job->flags & PJF_DBCS_FONT)) return 0;
    Seq q;
    char num[12];
    snprintf(num, sizeof num, "%d", (int)(DoubleByte(c) ? g_escpage_db : g_escpage_sb));
    q.c(GS).s("1;").s(num).s("mcF");
    q.c(GS).d((uint32_t)Xp(job, c->x), 4).s("X");
    // Double-byte characters sit 3 dots lower than single-byte ones.
    q.c(GS).d((uint32_t)(Yp(job, c->y) + 3 * (c->count - 1)), 4).s("Y");
    // Width and height are both held to at least 4 dots.
    q.c(GS).d((uint32_t)(c->width > 4 ? c->width : 4), 3).s("wmF");
    q.c(GS).d((uint32_t)(c->height > 4 ? c->height : 4), 3).s("hmF");
    if (DoubleByte(c)) {
        // Shift-JIS to the JIS code's two bytes.
        uint32_t s1 = c->bytes[0], s2 = c->bytes[1];
        // Lead bytes skip from 0x9F to 0xE0. Taking off 0x40 closes that gap, so the row sum below
        // covers both ranges.
        if (s1 >= 0xE0) s1 -= 0x40;
        uint32_t j1 = (s1 - 0x81) * 2 + 0x21, j2;
        // One lead byte spans two JIS rows, and a second byte from 0x9F up belongs to the later
        // one. So 88 9F becomes 30 21, while 83 41 stays in the first row and becomes 25 22.
        if (s2 >= 0x9F) {
            j1++;
            j2 = s2 - 0x7E;
        } else {
            // Shift-JIS leaves out 0x7F as a second byte, so values above it are shifted by one
            // more.
            j2 = s2 - (s2 >= 0x80 ? 0x20 : 0x1F);
        }
        q.c((uint8_t)j1).c((uint8_t)j2);
    } else {
        q.c(c->bytes[0]);
    }
    q.emit(job);
    return 0;
}

namespace {}  // namespace

// The value until a job starts; PrnStartJob replaces it with the user's setting.
int32_t g_prn_code_page = 932;

// Indexed by printer type, with the operations in the field order of PrinterOps. Types 1 to 3
// share one set of functions and differ by tests on the type inside them, as do the dot-matrix
// types 7 to 9, which offer no fonts and ignore text.
const PrinterOps g_printer_table[PRN_TYPE_COUNT] = {
    {LipsBegin, LipsEnd, SendFF, LipsBand, PrnLipsSelectFont, NoFont, PrnLipsText, LipsCaps,
     LipsCancel},
    {PclBegin, PclEnd, SendFF, PclBand, PrnPclSelectFont, PrnPclCharSize, PrnPclText, PclCaps,
     PclCancel},
    {PclBegin, PclEnd, SendFF, PclBand, PrnPclSelectFont, PrnPclCharSize, PrnPclText, PclCaps,
     PclCancel},
    {PclBegin, PclEnd, SendFF, PclBand, PrnPclSelectFont, PrnPclCharSize, PrnPclText, PclCaps,
     PclCancel},
    {PageBegin, Close, SendFF, PageBand, PrnPageSelectFont, NoFont, PrnPageText, PageCaps,
     PageCancel},
    {EscPageBegin, EscPageEnd, SendFF, EscPageBand, PrnEscPageSelectFont, NoFont, PrnEscPageText,
     PageCaps, EscPageCancel},
    {EscPageBegin, EscPageEnd, SendFF, EscPageBand, PrnEscPageSelectFont, NoFont, PrnEscPageText,
     PageCaps, EscPageCancel},
    {Open, Close, SendFF, DotBand, NoFont, NoFont, NoText, None, DotCancel},
    {Open, Close, SendFF, DotBand, NoFont, NoFont, NoText, None, DotCancel},
    {Open, Close, SendFF, DotBand, NoFont, NoFont, NoText, None, DotCancel},
};

const PrinterOps* PrnDriver(const PrintJob* job) {
    int32_t t = job->settings.printer_type;
    // An unknown type falls back to the last dot-matrix entry, so callers get a usable table in
    // any case.
    return &g_printer_table[(t >= 0 && t < PRN_TYPE_COUNT) ? t : 9];
}

// Once the job is marked as failed nothing more is written. Any error comes back as -1, which is
// what the band functions pass up to stop the page.
int32_t PrnSend(PrintJob* job, const void* bytes, uint32_t count) {
    if (job->flags & PJF_OUTPUT_FAILED) return -1;
    return PrnWriteOutput(job, bytes, count) != 0 ? -1 : 0;
}
