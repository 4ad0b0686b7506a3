// Colour and mix setters, the logical colour table and colour resolution.
#include "gfx_colour.h"

#include <string.h>

#include "gfx_dc.h"
#include "gfx_driver.h"
#include "gfx_internal.h"

// Keeps the colours and mixes of a presentation space together with its logical colour table, and
// turns colour numbers into values for the device. The setters write one value into all five
// attribute bundles and, on a printer, also record it as an order. GfxInitColourTable installs the
// defaults; GfxCreateColorTable later adds or replaces entries, or switches the space to RGB mode.
// GfxResolveColor and the table queries read what these leave behind. Throughout, top_index is
// colour_count - 1, and a device value of -1 marks an entry nobody has defined.
const DefaultColour g_default_colours[16] = {
    {0xFFFFFF, 15, 255}, {0x0000FF, 12, 160}, {0xFF0000, 9, 2},   {0xFF00FF, 13, 162},
    {0x00FF00, 10, 20},  {0x00FFFF, 14, 180}, {0xFFFF00, 11, 22}, {0x000000, 0, 0},
    {0x808080, 7, 128},  {0x000080, 4, 96},   {0x800000, 1, 3},   {0x800080, 5, 99},
    {0x008000, 2, 16},   {0x008080, 6, 144},  {0x808000, 3, 19},  {0xC0C0C0, 8, 136},
};

namespace {

// Filler for the rgb field of a slot no caller has set; the device value -1 stored beside it is
// what marks the slot as undefined.
constexpr int32_t kUndefinedRgb = -254;
constexpr int32_t kMaxEntries = 256;

// Numbers the five bundles 0 to 4 so that the setters can loop over them. The character bundle is
// cast, so its leading fields must keep the layout of AttrBundle, or the setters would write into
// the wrong fields.
AttrBundle* Bundles(PresSpace* ps, int i) {
    switch (i) {
        case 0: return &ps->line;
        case 1: return (AttrBundle*)&ps->chars;  // same leading fields
        case 2: return &ps->marker;
        case 3: return &ps->area;
        default: return &ps->image;
    }
}

// Null off a printer and also on a printer with no document started; GfxRecordOrder takes null as
// nothing to do and answers 1.
OrderJournal* Journal(PresSpace* ps) { return GfxIsPrinterDc(ps->dc) ? ps->dc->journal : nullptr; }

int RecordColour(PresSpace* ps, uint32_t order, int32_t colour) {
    uint8_t data[4];
    GfxEncodeColour(ps, colour, data);
    return GfxRecordOrder(Journal(ps), order, 4, data);
}

// Uses memcpy because the record's offsets 6, 10 and 14 are not multiples of four.
void Put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// Escape 65237 for a colour-table change.
int RecordTable(PresSpace* ps, uint32_t format, int32_t start, int32_t count, const int32_t* data,
                bool rgb_mode) {
    // The record is an 18-byte header, with format at 6, start at 10 and entry count at 14,
    // followed by the data. Four values in pair format are two entries: rec_count 2, 16 data
    // bytes, length 34.
    uint32_t data_bytes = 0;
    int32_t rec_count = count;
    if (rgb_mode) {
        start = 0;
        rec_count = 0;
    } else if (format == CT_FORMAT_PAIRS) {
        rec_count = count / 2;
        data_bytes = (uint32_t)rec_count * 8;
    } else {
        data_bytes = (uint32_t)count * 4;
    }
    // A reset may come without data; the record is then the header alone.
    if (!data) data_bytes = 0;
    uint32_t len = 18 + data_bytes;
    uint8_t* buf = (uint8_t*)GfxAllocZero(len);
    if (!buf) return 0;
    buf[1] = 1;
    Put32(buf + 6, format);
    Put32(buf + 10, (uint32_t)start);
    Put32(buf + 14, (uint32_t)rec_count);
    if (data_bytes) memcpy(buf + 18, data, data_bytes);
    int rc = GfxRecordOrder(Journal(ps), ORD_ESCAPE, len, buf);
    GfxFree(buf);
    return rc;
}

}  // namespace

int GfxInitColourTable(PresSpace* ps) {
    ColourEntry* t = (ColourEntry*)GfxAlloc(16 * sizeof(ColourEntry));
    if (!t) return 0;
    // The palette is recognised by where white lands: an index below 16, such as 15, selects the
    // 16-colour column.
    bool sixteen = DispRgbToIndex(0xFFFFFF) < 16;
    for (int i = 0; i < 16; i++) {
        t[i].rgb = (int32_t)g_default_colours[i].rgb;
        t[i].device = sixteen ? g_default_colours[i].index16 : g_default_colours[i].index256;
    }
    // The old pointer is overwritten and not freed, so this is only for a space that has no table
    // yet.
    ps->colours = t;
    ps->colour_mode = CT_MODE_LOGICAL;
    ps->colour_count = 16;
    ps->top_index = 15;
    ps->max_index = 255;
    return 1;
}

// Byte 0 tells the kind: 0x40 for a special colour numbered in byte 1, 0x80 for CLR_DEFAULT, 0 for
// a plain value stored low byte first. 0x0A0B0C becomes 00 0C 0B 0A.
void GfxEncodeColour(const PresSpace* ps, int32_t c, uint8_t out[4]) {
    memset(out, 0, 4);
    if (ps->colour_mode == CT_MODE_RGB && c >= 0) {
        out[1] = (uint8_t)c;          // blue
        out[2] = (uint8_t)(c >> 8);   // green
        out[3] = (uint8_t)(c >> 16);  // red
        return;
    }
    switch (c) {
        case -1:
            out[0] = 0x40;
            out[1] = 1;
            return;
        case -2:
            out[0] = 0x40;
            out[1] = 2;
            return;
        case -4:
        // CLR_NONE is recorded as white, in line with GfxResolveColor.
        case -255:
            out[0] = 0x40;
            out[1] = 4;
            return;
        case -5:
            out[0] = 0x40;
            out[1] = 5;
            return;
        case -3: out[0] = 0x80; return;
        default:
            out[1] = (uint8_t)c;
            out[2] = (uint8_t)(c >> 8);
            out[3] = (uint8_t)(c >> 16);
            return;
    }
}

int GfxSetColor(PresSpace* ps, int32_t colour) {
    if (!ps || colour == CLR_NONE) return 0;
    // The beep is only a warning: with a top index of 15, colour 20 is still stored below.
    // Negative special colours lie under the top index and stay silent.
    if (ps->colour_mode != CT_MODE_RGB && colour > ps->top_index) g_gfx_links.beep(800, 100);
    for (int i = 0; i < 5; i++) Bundles(ps, i)->colour = colour;
    if (GfxIsPrinterDc(ps->dc)) return RecordColour(ps, ORD_SET_COLOUR, colour);
    return 1;
}

int GfxSetBackColor(PresSpace* ps, int32_t colour) {
    if (!ps || colour == CLR_NONE) return 0;
    for (int i = 0; i < 5; i++) Bundles(ps, i)->back_colour = colour;
    if (GfxIsPrinterDc(ps->dc)) return RecordColour(ps, ORD_SET_BACK_COLOUR, colour);
    return 1;
}

int GfxSetMix(PresSpace* ps, uint32_t mix) {
    if (!ps) return 0;
    for (int i = 0; i < 5; i++) Bundles(ps, i)->mix = (uint16_t)mix;
    if (GfxIsPrinterDc(ps->dc)) {
        // The order carries the mix in a single byte, while the bundles keep 16 bits.
        uint8_t b = (uint8_t)mix;
        return GfxRecordOrder(Journal(ps), ORD_SET_MIX, 1, &b);
    }
    return 1;
}

int GfxSetBackMix(PresSpace* ps, uint32_t mix) {
    if (!ps) return 0;
    for (int i = 0; i < 5; i++) Bundles(ps, i)->back_mix = (uint16_t)mix;
    if (GfxIsPrinterDc(ps->dc)) {
        uint8_t b = (uint8_t)mix;
        return GfxRecordOrder(Journal(ps), ORD_SET_BACK_MIX, 1, &b);
    }
    return 1;
}

// One bundle can answer for the rest because the setters give all five the same value.
int32_t GfxQueryColor(PresSpace* ps) { return ps ? ps->chars.colour : CLR_NONE; }
int32_t GfxQueryBackColor(PresSpace* ps) { return ps ? ps->chars.back_colour : CLR_NONE; }

// Mix 0 means "not chosen" and is replaced here, at the time of use; the setters store the 0 as it
// is.
uint32_t GfxDefaultMix(PresSpace*, uint32_t mix) { return mix ? mix : MIX_OVERPAINT; }
uint32_t GfxDefaultBackMix(PresSpace*, uint32_t mix) { return mix ? mix : MIX_LEAVEALONE; }

uint32_t GfxResolveColor(PresSpace* ps, int32_t c, int background) {
    // RGB values carry a marking top byte. The negative special and system
    // colours are not RGB values and resolve as in index mode.
    if (ps && ps->colour_mode == CT_MODE_RGB && c >= 0) return (uint32_t)c | 0xFF000000u;
    // Maps -10 to system colour 0, -19 to 9 and -50 to 40.
    if (c >= CLR_SYS_FIRST && c <= CLR_SYS_LAST) return g_gfx_links.sys_colour(-(c + 10));
    // Done before the white and black tests so that they settle CLR_DEFAULT too.
    if (c == CLR_DEFAULT) c = background ? CLR_DEFAULT_BG : CLR_DEFAULT_FG;
    bool band = ps && GfxIsBandDc(ps->dc);
    if (c == CLR_NONE || c == CLR_WHITE || c == CLR_DEFAULT_BG) return band ? 0 : 0xFF;
    if (c == CLR_BLACK || c == CLR_DEFAULT_FG) return band ? 7 : 0;
    // A band context skips the table, so its indexes pass through unchanged, as do numbers above
    // the top index.
    if (ps && !band && c >= 0 && c <= ps->top_index && ps->colours) {
        const ColourEntry& e = ps->colours[c];
        // Default entry 1 gives 0xFF0000FF on a display deeper than 8 bits and its palette index,
        // 160, on a 256-colour one.
        if (GfxDisplayBits() > 8) return (uint32_t)e.rgb | 0xFF000000u;
        return (uint32_t)e.device;
    }
    return (uint32_t)c;
}

// All checks and the allocation come before the first change to the space, so a refused call or a
// lack of memory leaves the old table in use. Recording comes last.
int GfxCreateColorTable(PresSpace* ps, uint32_t options, uint32_t format, int32_t start,
                        int32_t count, const int32_t* data) {
    if (!ps) return 0;
    bool printer = GfxIsPrinterDc(ps->dc);
    if (options & CT_OPTION_RESET) {
        int32_t defaults[16];
        for (int i = 0; i < 16; i++) defaults[i] = (int32_t)g_default_colours[i].rgb;
        // The nested call has options 0, so it goes no deeper. It rewrites entries 0 to 15; a
        // table that has grown keeps its length and its higher entries.
        if (!GfxCreateColorTable(ps, 0, CT_FORMAT_VALUES, 0, 16, defaults)) return 0;
        // The reset is the whole change, on the printer (where the call's own
        // escape is recorded too) and elsewhere alike.
        if (printer) return RecordTable(ps, format, start, count, data, false);
        return 1;
    }
    if (format != CT_FORMAT_PAIRS && format != CT_FORMAT_VALUES) {
        // The table stays allocated in RGB mode, so a later call with entries can build on it.
        ps->colour_mode = CT_MODE_RGB;
        if (printer) return RecordTable(ps, format, 0, 0, nullptr, true);
        return 1;
    }
    if (count < 0 || (count > 0 && !data)) return 0;
    int32_t n = ps->colour_count;
    if (format == CT_FORMAT_VALUES) {
        // The sum is taken in 64 bits so that a huge count cannot wrap past the check. With
        // max_index 255, 246 + 10 fits and 250 + 10 does not.
        if (start < 0 || start > ps->max_index || (int64_t)start + count > ps->max_index + 1)
            return 0;
        if (start + count > n) n = start + count;
    } else {
        if (count % 2) return 0;
        // Checks every index before anything is written and finds the size needed: indexes 20 and
        // 18 give high 20, so at least 21 entries.
        int32_t high = -1;
        for (int32_t i = 0; i < count; i += 2) {
            if (data[i] < 0 || data[i] > ps->max_index) return 0;
            if (data[i] > high) high = data[i];
        }
        if (high + 1 > n) n = high + 1;
    }
    if (n > kMaxEntries) return 0;
    // n never falls below the present count, so a table only grows; at equal size the entries are
    // changed in place.
    if (n != ps->colour_count || !ps->colours) {
        ColourEntry* t = (ColourEntry*)GfxAlloc((size_t)n * sizeof(ColourEntry));
        if (!t) return 0;
        for (int32_t i = 0; i < n; i++) t[i] = {kUndefinedRgb, -1};
        int32_t keep = ps->colours ? (ps->colour_count < n ? ps->colour_count : n) : 0;
        for (int32_t i = 0; i < keep; i++) {
            t[i].rgb = ps->colours[i].rgb;
            // 0 means "defined, index still to be found"; the loop after the new entries are
            // stored fills it in. Undefined entries keep -1.
            t[i].device = ps->colours[i].device == -1 ? -1 : 0;
        }
        // The table being replaced is freed whatever mode it was in.
        GfxFree(ps->colours);
        ps->colours = t;
    }
    ps->colour_mode = CT_MODE_LOGICAL;
    ps->top_index = n - 1;
    if (format == CT_FORMAT_VALUES) {
        for (int32_t i = 0; i < count; i++) ps->colours[start + i] = {data[i], 0};
    } else {
        // If an index appears twice, the later pair wins.
        for (int32_t i = 0; i < count; i += 2) ps->colours[data[i]] = {data[i + 1], 0};
    }
    ps->colour_count = n;
    // Runs over the whole table, so defined entries this call did not touch are matched to the
    // display again too.
    for (int32_t i = 0; i <= ps->top_index; i++)
        if (ps->colours[i].device != -1)
            ps->colours[i].device = (int32_t)DispRgbToIndex((uint32_t)ps->colours[i].rgb);
    if (printer) return RecordTable(ps, format, start, count, data, false);
    return 1;
}

int32_t GfxQueryColorTable(PresSpace* ps, uint32_t options, int32_t start, int32_t count,
                           int32_t* out) {
    if (!ps || count > 0xFFFF || (options != 0 && options != 2) || start > ps->top_index) return -1;
    if (start < 0 || count < 0 || !out || !ps->colours) return -1;
    // Rounds down so that a pair is never cut in half: room for 7 values yields at most 6.
    if (options == 2) count &= ~1;
    int32_t written = 0;
    for (int32_t i = start; i <= ps->top_index && written < count; i++) {
        const ColourEntry& e = ps->colours[i];
        if (e.device != -1) {
            if (options == 2) out[written++] = i;
            out[written++] = e.rgb;
        } else if (options == 0) {
            // A plain list must hold the place of an undefined entry, since position gives the
            // index. In pair form the index is written out, so such entries are skipped.
            out[written++] = -1;
        }
    }
    return written;
}

int32_t GfxQueryRGBColor(PresSpace* ps, uint32_t options, int32_t index) {
    if (!ps || options != 0) return -1;
    // In RGB mode the number is itself the colour, so it is returned without a range check.
    if (ps->colour_mode == CT_MODE_RGB) return index;
    if (index < 0 || index > ps->top_index || !ps->colours) return -1;
    return ps->colours[index].rgb;
}
