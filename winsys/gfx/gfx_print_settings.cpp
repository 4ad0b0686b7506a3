// Printers and printer settings: the printer list of the profile, the
// universal driver's settings, the capability query and small helpers of the
// printer-language drivers.
#include <stdio.h>
#include <string.h>

#include "gfx_internal.h"
#include "gfx_print.h"
#include "vu_profile.h"

// Keeps one printer and the driver's settings in memory, both read from the user profile.
// PrnLoadPrinterTable fills the shared g_printer and g_companion, whose strings the find,
// enumerate, name and port calls hand out or copy from, so it has to run before them. Settings are
// held nowhere: PrnLoadSettings reads the six keys afresh on each call and ends in
// PrnComputePrintableArea, which corrects bad values and derives the page size in dots. The
// capability query and the job properties are both built on that path. The row, digit and hex
// helpers at the end stand alone.
const PrinterModel g_printer_models[PRN_MODEL_COUNT] = {
    {"ZEK Dotwriter (D24/D24W/D24S)", 7},
    {"ZEK Kanji Dot (KD1/KD2/KD3)", 8},
    {"ZEK Pagewriter (PW1/PW2)", 4},
    {"Canon LIPS IV (LBP-730/750/2030)", 0},
    {"EPSON ESC/P (VP-550/1500)", 9},
    {"EPSON ESC/Page (LP-1500S/8000SE)", 5},
    {"EPSON ESC/Page (600 DPI)", 6},
    {"HP PCL5 (LaserJet III/IIID)", 1},
    {"HP PCL5 (LaserJet 4P/4L/5L)", 2},
    {"HP PCL5 \x93\xfa\x96\x7b\x8c\xea\x94\xc5 (LaserJet 4PJ/4LJ Pro)", 3},
};

// One row per printer type. Columns 1 and 2 are the low and high resolution that
// PrnComputePrintableArea falls back on; columns 0, 3 and 4 answer capability queries 14, 35 and
// 36. Columns without a value are zero.
const int32_t g_printer_caps[PRN_TYPE_COUNT][16] = {
    {8, 150, 300, 20, 20, 18, 12, 25}, {8, 150, 300, 20, 20, 32, 0, 9},
    {8, 150, 300, 20, 20, 32, 0, 9},   {8, 150, 300, 20, 20, 32, 0, 25},
    {8, 120, 240, 20, 20, 18, 12, 29}, {8, 150, 300, 20, 20, 18, 12, 25},
    {8, 150, 300, 20, 20, 18, 12, 25}, {8, 180, 180, 20, 20, 18, 12, 6},
    {8, 180, 180, 20, 20, 18, 12, 22}, {8, 180, 180, 20, 20, 18, 12, 6},
};

// Width and height in millimetres, upright; index 0 is A4, the fallback for a bad paper number.
const int32_t g_paper_sizes[PRN_PAPER_COUNT][2] = {{210, 297}, {182, 257}, {216, 279}};

namespace {

const char kSection[] = "PLEX_PRINTER_DRIVER";
const char kPrinterSection[] = "VU_SPOOLER_PRINTER";

// Sizes include the ending zero: a name keeps at most 63 bytes, a port text 7.
enum { kNameBytes = 64, kPortBytes = 8, kDriverCopyBytes = 128 };

// The one printer of the table and its companion buffers.
struct Companion {
    char* name;
    char* port;
    char* driver_copy;
};
SpoolerPrinter g_printer;
Companion g_companion;
// Is 0 or 1. The buffers can exist while it is 0, so readers test the count and not the pointers.
uint32_t g_printer_count;

// The row order is a contract: PrnLoadSettings picks rows by number and PrnSaveSettings writes its
// array in the same order. Defaults must be plain digits, since ReadKey knows no sign.
const char* kDefaults[6][2] = {{"PrinterID", "9"}, {"DPI", "180"},       {"PaperID", "0"},
                               {"Direction", "0"}, {"OutlineFont", "0"}, {"Port", "1"}};

int32_t ReadKey(int i) {
    int32_t d = 0;
    for (const char* p = kDefaults[i][1]; *p; p++) d = d * 10 + (*p - '0');
    return VuQueryProfileInt(VU_USER_PROFILE, kSection, kDefaults[i][0], d);
}

// Copies field n (1-based, ";"-separated) of value into dst of size bytes.
void CopyField(const char* value, int n, char* dst, uint32_t size) {
    // Steps over n-1 semicolons. In "LPT1;DRV.DEV;Name;;45;" field 2 gives "DRV.DEV"; a value with
    // too few fields leaves p null and dst becomes an empty string.
    const char* p = value;
    for (int i = 1; i < n && p; i++) {
        p = strchr(p, ';');
        if (p) p++;
    }
    if (!dst || size == 0) return;
    dst[0] = 0;
    if (!p) return;
    const char* e = strchr(p, ';');
    uint32_t len = e ? (uint32_t)(e - p) : (uint32_t)strlen(p);
    // Cuts an overlong field so that the ending zero still fits.
    if (len > size - 1) len = size - 1;
    memcpy(dst, p, len);
    dst[len] = 0;
}

bool AllocBuffers(void) {
    // The name pointer stands for the whole set: a partial allocation is released again below, so
    // either all six buffers exist or none. Reloading reuses them in place.
    if (g_printer.name) return true;
    g_printer.name = (char*)GfxAllocZero(kNameBytes);
    g_printer.second_name = (char*)GfxAllocZero(kNameBytes);
    g_printer.driver_device = (char*)GfxAllocZero(kNameBytes);
    g_companion.name = (char*)GfxAllocZero(kNameBytes);
    g_companion.port = (char*)GfxAllocZero(kPortBytes);
    g_companion.driver_copy = (char*)GfxAllocZero(kDriverCopyBytes);
    if (g_printer.name && g_printer.second_name && g_printer.driver_device && g_companion.name &&
        g_companion.port && g_companion.driver_copy)
        return true;
    PrnFreePrinterTable();
    return false;
}

}  // namespace

// Bit 1 of flags drops the old table first, bit 2 also builds the job properties. Returns -1 only
// when the work buffers can't be had; an empty printer section still returns 0, with a count of 0.
int32_t PrnLoadPrinterTable(uint32_t flags) {
    char* keys = (char*)GfxAlloc(258);
    char* value = (char*)GfxAlloc(257);
    if (!keys || !value) {
        GfxFree(keys);
        GfxFree(value);
        return -1;
    }
    if (flags & 1) {
        PrnFreePrinterTable();
    }
    g_printer_count = 0;
    memset(keys, 0, 258);
    // A null key asks for the list of key names, each ended by a zero. Used as a string below,
    // keys is therefore just the first name, and further printers are ignored.
    VuQueryProfileString(VU_USER_PROFILE, kPrinterSection, nullptr, "", keys, 256);
    if (keys[0] && AllocBuffers()) {
        VuQueryProfileString(VU_USER_PROFILE, kPrinterSection, keys, ";;;;", value, 257);
        value[256] = 0;
        CopyField(value, 1, g_companion.port, kPortBytes);
        CopyField(value, 2, g_printer.driver_device, kNameBytes);
        CopyField(value, 2, g_companion.driver_copy, kDriverCopyBytes);
        CopyField(value, 3, g_printer.name, kNameBytes);
        CopyField(value, 3, g_printer.second_name, kNameBytes);
        CopyField(value, 3, g_companion.name, kNameBytes);
        g_printer_count = 1;
        // The second field has the form driver.device, and the part behind the dot is the device
        // name. Without a dot no job properties are made, but the printer still counts.
        const char* dot = strchr(g_printer.driver_device, '.');
        if ((flags & 2) && dot && !g_printer.job_properties) {
            // A null record makes the call return the size to allocate.
            int32_t size = PrnFillJobProperties(nullptr, nullptr, nullptr, nullptr, 2, 0);
            JobProperties* jp = (JobProperties*)GfxAllocZero((size_t)size);
            if (jp) {
                PrnFillJobProperties(jp, g_printer.driver_device, dot + 1, g_companion.port, 2, 0);
                g_printer.job_properties = jp;
            }
        }
    }
    GfxFree(keys);
    GfxFree(value);
    return 0;
}

void PrnWritePrinterTable(void) {
    if (!g_printer_count) return;
    char value[300];
    // Same field order as PrnLoadPrinterTable reads. The longest text is 7 + 63 + 63 bytes plus 7
    // fixed characters, well within the buffer.
    snprintf(value, sizeof value, "%s;%s;%s;;45;", g_companion.port, g_printer.driver_device,
             g_printer.name);
    VuWriteProfileString(VU_USER_PROFILE, kPrinterSection, g_printer.name, value);
}

void PrnFreePrinterTable(void) {
    GfxFree(g_printer.name);
    GfxFree(g_printer.second_name);
    GfxFree(g_printer.driver_device);
    GfxFree(g_printer.job_properties);
    GfxFree(g_companion.name);
    GfxFree(g_companion.port);
    GfxFree(g_companion.driver_copy);
    // Cleared pointers make the next AllocBuffers start afresh and keep a second call from freeing
    // old ones.
    memset(&g_printer, 0, sizeof g_printer);
    memset(&g_companion, 0, sizeof g_companion);
    g_printer_count = 0;
}

uint32_t PrnPrinterCount(void) { return g_printer_count; }

// The match is exact, case included. The result points into the table itself and its strings end
// with PrnFreePrinterTable.
SpoolerPrinter* PrnFindPrinter(const char* name) {
    if (!g_printer_count || !name || strcmp(name, g_printer.name) != 0) return nullptr;
    return &g_printer;
}

// With one printer, a null buffer or a size of 43 returns 234 with needed set to 44; a size of 44
// returns 0 and one record. A level other than 3 returns before any output is written.
int32_t PrnEnumPrinters(AnchorBlock*, uint32_t level, void* buffer, uint32_t size,
                        uint32_t* returned, uint32_t* total, uint32_t* needed, void*) {
    if (level != 3) return 1;
    uint32_t n = g_printer_count;
    if (total) *total = n;
    if (needed) *needed = 44 * n;
    char dflt[kNameBytes];
    VuQueryProfileString(VU_USER_PROFILE, "VU_SPOOLER", "PRINTER", "none", dflt, sizeof dflt);
    uint32_t fit = 0;
    if (buffer) {
        for (uint32_t i = 0; i < n && (i + 1) * 44 <= size; i++) {
            // The default mark goes into a copy, leaving the table unchanged. The copied record
            // still points to the table's strings.
            SpoolerPrinter copy = g_printer;
            copy.flags = strcmp(copy.name, dflt) == 0 ? SPF_DEFAULT : 0;
            memcpy((uint8_t*)buffer + 44 * i, &copy, 44);
            fit++;
        }
    }
    if (returned) *returned = fit;
    return (buffer && fit < n) || (!buffer && n) ? 234 : 0;
}

int32_t PrnFillJobProperties(JobProperties* rec, const char*, const char*, const char*,
                             int32_t option, uint32_t owner) {
    if (!rec) return (int32_t)sizeof(JobProperties);
    rec->size = sizeof(JobProperties);
    memset((uint8_t*)rec + 4, 0, 36);
    if (option == 0) {
        // The dialog edits a copy, so any answer but 1 leaves the record and the profile as they
        // were; the call returns 1 either way.
        PrinterSettings s = rec->settings;
        if (g_prn_ui.setup_dialog(owner, &s) == 1) {
            rec->settings = s;
            PrnSaveSettings(&s);
        }
    } else if (option == 2) {
        PrnLoadSettings(&rec->settings);
    }
    return 1;
}

int32_t PrnSettingsCall(uint8_t* buffer, const char* printer_name, int32_t option) {
    if (!buffer) return PrnFillJobProperties(nullptr, nullptr, nullptr, nullptr, option, 0);
    // The device context's block is sized by the first call; fill a full
    // record and copy no further than the caller's block holds.
    uint32_t size;
    // The block's first four bytes state its size, so it must hold at least those.
    memcpy(&size, buffer, 4);
    JobProperties jp;
    memset(&jp, 0, sizeof jp);
    uint32_t have = size < sizeof jp ? size : (uint32_t)sizeof jp;
    memcpy(&jp, buffer, have);
    int32_t rc = PrnFillJobProperties(&jp, nullptr, nullptr, printer_name, option, 0);
    memcpy(buffer, &jp, have);
    return rc;
}

void PrnLoadSettings(PrinterSettings* s) {
    memset(s, 0, sizeof *s);
    s->printer_type = ReadKey(0);
    s->resolution = ReadKey(1);
    s->paper = ReadKey(2);
    s->direction = ReadKey(3);
    s->printer_fonts = ReadKey(4);
    s->port = ReadKey(5);
    // Comes last because it needs the type, paper, resolution and direction already read, and
    // corrects them.
    PrnComputePrintableArea(s);
}

void PrnSaveSettings(const PrinterSettings* s) {
    const int32_t v[6] = {s->printer_type, s->resolution,    s->paper,
                          s->direction,    s->printer_fonts, s->port};
    for (int i = 0; i < 6; i++) {
        char text[16];
        snprintf(text, sizeof text, "%d", (int)v[i]);
        VuWriteProfileString(VU_USER_PROFILE, kSection, kDefaults[i][0], text);
    }
    ProfileNames names;
    if (VuQueryProfileNames(nullptr, &names)) VuResetProfile(nullptr, &names);
}

void PrnComputePrintableArea(PrinterSettings* s) {
    // Values from the profile index tables: out of range counts as the
    // default (type 9, A4), never as a wild index. The resolution divides
    // and multiplies positions: 0 or less counts as the model's low one,
    // one beyond any printer's (above 1200) as its high one.
    if (s->printer_type < 0 || s->printer_type >= PRN_TYPE_COUNT) s->printer_type = 9;
    if (s->paper < 0 || s->paper >= PRN_PAPER_COUNT) s->paper = 0;
    if (s->resolution <= 0) s->resolution = g_printer_caps[s->printer_type][1];
    if (s->resolution > 1200) s->resolution = g_printer_caps[s->printer_type][2];
    memcpy(s->caps, g_printer_caps[s->printer_type], sizeof s->caps);
    int32_t d = s->resolution;
    // Takes 24 mm off the width and 33 mm off the height, converts to dots and rounds down to a
    // multiple of 8. A4 at 180 dpi: 186 * 1800 / 254 = 1318, giving 1312; the height gives 1870,
    // then 1864.
    int32_t w = (g_paper_sizes[s->paper][0] - 24) * d * 10 / 254 / 8 * 8;
    int32_t h = (g_paper_sizes[s->paper][1] - 33) * d * 10 / 254 / 8 * 8;
    // Any nonzero direction turns the page by swapping the finished sizes, so the margins turn
    // with it.
    if (s->direction) {
        int32_t t = w;
        w = h;
        h = t;
    }
    s->printable_width = w;
    s->printable_height = h;
}

// Answers one capability per call, returning 1, or 0 with out untouched for an unknown index or a
// count other than 1. Reading the profile each time lets saved settings take effect at once.
int PrnQueryDeviceCaps(DeviceContext*, int32_t index, int32_t count, int32_t* out) {
    if (count != 1 || !out) return 0;
    PrinterSettings s;
    PrnLoadSettings(&s);
    switch (index) {
        case 4: *out = s.printable_width; return 1;
        case 5: *out = s.printable_height; return 1;
        case 8:
        // Dots per metre, fraction dropped: 180 dpi gives 7086.
        case 9: *out = (int32_t)(s.resolution / 0.0254); return 1;
        case 14: *out = s.caps[0]; return 1;
        case 27: *out = s.printer_fonts ? 7 : 0; return 1;
        case 35: *out = s.caps[3]; return 1;
        case 36: *out = s.caps[4]; return 1;
        case 37:
        case 38: *out = s.resolution; return 1;
        default: return 0;
    }
}

// Bytes of one bitmap row, padded to a multiple of 4: 10 pixels at 24 bits take 30 bytes and give
// 32. Depths not listed count as one byte per pixel.
uint32_t PrnRowBytes(int32_t width, uint32_t bit_count) {
    uint32_t w = (uint32_t)width, n;
    switch (bit_count) {
        case 1: n = (w + 7) / 8; break;
        case 4: n = (w + 1) / 2; break;
        case 24: n = 3 * w; break;
        default: n = w; break;
    }
    return (n + 3) & ~3u;
}

// Writes exactly digits characters with leading zeros and no ending zero. With 3 digits, 42 gives
// "042" and 1234 loses its top digit to give "234".
void PrnFormatDigits(char* dst, int digits, uint32_t value) {
    for (int i = digits - 1; i >= 0; i--) {
        dst[i] = (char)('0' + value % 10);
        value /= 10;
    }
}

// Reads exactly length characters without stopping at a zero byte. A character that is no hex
// digit counts as 0, so "1G" gives 16; beyond eight digits only the last eight remain.
uint32_t PrnParseHex(const char* text, int length) {
    uint32_t v = 0;
    for (int i = 0; i < length; i++) {
        char c = text[i];
        uint32_t d = (c >= '0' && c <= '9')   ? (uint32_t)(c - '0')
                     : (c >= 'A' && c <= 'F') ? (uint32_t)(c - 'A' + 10)
                     : (c >= 'a' && c <= 'f') ? (uint32_t)(c - 'a' + 10)
                                              : 0;
        v = v * 16 + d;
    }
    return v;
}

const char* PrnPrinterName(void) { return g_printer_count ? g_companion.name : nullptr; }
const char* PrnPrinterPortText(void) { return g_printer_count ? g_companion.port : nullptr; }
// Changes the port in memory only, cut to 7 bytes; PrnWritePrinterTable carries it to the profile.
void PrnSetPrinterPortText(const char* port) {
    if (!g_printer_count || !g_companion.port) return;
    snprintf(g_companion.port, kPortBytes, "%s", port);
}
