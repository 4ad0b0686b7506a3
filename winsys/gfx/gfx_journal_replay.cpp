// Replay of the page journal into a print band (y moved down by the band's
// offset), and the text pass.
#include <string.h>

#include "gfx_bitmap.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "font.h"
#include "gfx_print.h"

namespace {

// Walks the recorded orders from first to last and turns each into drawing calls on the band's
// presentation space. PrnReplayJournal hands every order to ReplayOrder, which picks a handler by
// code; colours, mixes, fonts and clipping stay set in that space, so later orders depend on
// earlier ones. Outside the text pass, moves, boxes, images and strings are drawn into the band.
// In the text pass those drawing orders are skipped, except that strings in outline fonts go to
// the printer driver in page coordinates.
int32_t Get32(const uint8_t* p) {
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

// The first byte picks the kind: 0x40 a special colour named by the second byte, 0x80 the colour
// -3, and otherwise a 24-bit value stored low byte first, so 00 10 20 30 gives 0x302010.
int32_t DecodeColour(const uint8_t* d) {
    switch (d[0]) {
        case 0x40:
            switch (d[1]) {
                case 1: return -1;
                case 2: return -2;
                case 4: return -4;
                case 5: return -5;
                default: return -1;
            }
        case 0x80: return -3;
        default: return (int32_t)((uint32_t)d[1] | (uint32_t)d[2] << 8 | (uint32_t)d[3] << 16);
    }
}

uint8_t* FindImage(OrderJournal* j, uint32_t number) {
    for (uint8_t* im = j->block->image_head; im;) {
        // The record holds its number as eight hex digits, so it is parsed before comparing.
        if (PrnParseHex((const char*)im + JI_NAME, 8) == number) return im;
        memcpy(&im, im + JI_NEXT, 4);
    }
    return nullptr;
}

int ReplayBlit(PrintJob* job, OrderJournal* j, const JournalOrder* o) {
    // Twelve bytes of parameters and four points of eight bytes make 44.
    if (o->length < 44) return 0;
    const uint8_t* d = o->data;
    uint8_t* im = FindImage(j, (uint32_t)Get32(d + 4));
    if (!im) return 1;  // a missing image draws nothing
    BitmapRec* bm;
    memcpy(&bm, im + JI_DATA, 4);
    // An image that is not converted is skipped without failing the band.
    if (!bm || im[JI_STATE] != JI_CONVERTED) return 1;
    // The raster operation sits in the upper half of its word and the options in the top byte of
    // theirs: 0x00CC0000 gives 0xCC.
    uint32_t rop = (uint32_t)Get32(d) >> 16;
    uint32_t options = (uint32_t)Get32(d + 8) >> 24;
    // Only the first two points lie on the page and move with the band: page y 500 in a band at
    // offset 400 becomes 100. The last two address the image and stay as recorded.
    Point pts[4] = {{Get32(d + 12), Get32(d + 16) - job->band_offset},
                    {Get32(d + 20), Get32(d + 24) - job->band_offset},
                    {Get32(d + 28), Get32(d + 32)},
                    {Get32(d + 36), Get32(d + 40)}};
    DeviceContext* dc = GfxOpenDeviceContext(nullptr, DC_MEMORY, DC_TOKEN_PRINTER_COMPATIBLE, 0,
                                             nullptr, job->band_dc->compatible);
    if (!dc) return 0;
    PresSpace* ps = GfxCreatePresSpace(nullptr, dc);
    if (!ps) {
        GfxCloseDeviceContext(dc);
        return 0;
    }
    GfxSelectBitmap(ps, bm);
    GfxBitBlt(job->band_ps, ps, 4, pts, rop, options);
    // The bitmap belongs to the image record and may be used again, so it is deselected before the
    // temporary space goes.
    GfxSelectBitmap(ps, nullptr);
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
    return 1;
}

int ReplayClip(PrintJob* job, const uint8_t* d, uint32_t len) {
    PresSpace* ps = job->band_ps;
    uint32_t prev = 0;
    // Sub-code 17 removes the clip region; 16 sets one from the list that follows.
    if (d[1] == 17) {
        GfxSetClipRegion(ps, 0, &prev);
        // The replaced region comes back to this code, which must destroy it, or each clip order
        // would leave one behind.
        if (prev) GfxDestroyRegion(ps, prev);
        return 1;
    }
    if (len < 6) return 0;
    uint32_t n = (uint32_t)Get32(d + 2);
    // Dividing the space instead of multiplying n keeps a huge count from overflowing. An order of
    // 38 bytes holds (38 - 6) / 16 = 2 rectangles.
    if (n > (len - 6) / 16) return 0;
    Rect* rects = (Rect*)GfxAlloc(n ? n * sizeof(Rect) : sizeof(Rect));
    if (!rects) return 0;
    if (n) memcpy(rects, d + 6, n * sizeof(Rect));
    uint32_t h = GfxCreateRegion(ps, n, rects);
    GfxFree(rects);
    if (!h) return 0;
    int32_t off[2] = {0, -job->band_offset};
    // The rectangles are in page coordinates, so the region is moved into the band before it
    // becomes the clip.
    GfxOffsetRegionHandle(ps, h, off);
    if (!GfxSetClipRegion(ps, h, &prev)) {
        // The region was not taken as the clip, so it is still this function's to destroy.
        GfxDestroyRegion(ps, h);
        return 0;
    }
    if (prev) GfxDestroyRegion(ps, prev);
    return 1;
}

int ReplayColourTable(PrintJob* job, const uint8_t* d, uint32_t len) {
    if (len < 18) return 0;
    uint32_t format = (uint32_t)Get32(d + 6);
    int32_t start = Get32(d + 10), count = Get32(d + 14);
    uint32_t per = format == CT_FORMAT_PAIRS ? 8 : format == CT_FORMAT_VALUES ? 4 : 0;
    // Checks the count against the bytes after the 18-byte head: 34 bytes hold (34 - 18) / 8 = 2
    // pairs. Formats without table data here have per 0 and skip this.
    if (count < 0 || (per && (uint32_t)count > (len - 18) / per)) return 0;
    // The call counts single values, so 3 pairs are passed as 6.
    int32_t values = format == CT_FORMAT_PAIRS ? count * 2 : count;
    // The table lies unaligned in the order: an aligned copy for the call.
    int32_t* data = nullptr;
    if (per && count) {
        data = (int32_t*)GfxAlloc((size_t)count * per);
        if (!data) return 0;
        memcpy(data, d + 18, (size_t)count * per);
    }
    int rc = GfxCreateColorTable(job->band_ps, 0, format, start, values, data) ? 1 : 0;
    GfxFree(data);
    return rc;
}

// The current font's metrics; false without a font.
bool CurrentMetrics(PresSpace* ps, FontMetrics* m) {
    return GfxQueryFontMetrics(ps, (int32_t)sizeof *m, m) != 0;
}

bool IsDeviceFont(const FontMetrics& m) { return (m.def_flags & PRN_DEF_DEVICE_FONT) != 0; }
bool IsOutline(const FontMetrics& m) { return (m.def_flags & FONT_DEF_OUTLINE) != 0; }
bool IsPrinterFont(const FontMetrics& m) { return IsDeviceFont(m) || IsOutline(m); }

PrnFont PrinterFontOf(const FontMetrics& m) {
    PrnFont f{};
    f.index = PrnPrinterFontIndex(m.face);
    f.height = m.cell_height;
    f.avg_width = m.avg_width;
    f.bold = (m.sel_flags & FONT_SEL_BOLD) != 0;
    f.fixed = (m.type_flags & FONT_TYPE_FIXED) != 0;
    return f;
}

// In the text pass, tells the driver about the printer font now current.
void TellDriverFont(PrintJob* job, bool size_only) {
    FontMetrics m;
    if (!job->text_pass || !CurrentMetrics(job->band_ps, &m) || !IsPrinterFont(m)) return;
    PrnFont f = PrinterFontOf(m);
    const PrinterOps* drv = PrnDriver(job);
    if (size_only)
        drv->char_size(job, &f);
    else
        drv->select_font(job, &f);
}

int ReplayCharBox(PrintJob* job, const JournalOrder* o) {
    if (o->length < 8) return 0;
    const uint8_t* d = o->data;
    // Each size goes into the upper 16 bits; a longer order also supplies the lower 16. Width 12
    // with low half 0x8000 becomes 0x000C8000. Shifting as unsigned keeps negative sizes well
    // defined.
    int32_t box[2] = {(int32_t)((uint32_t)Get32(d) << 16), (int32_t)((uint32_t)Get32(d + 4) << 16)};
    if (o->length >= 12) {
        uint16_t wf, hf;
        memcpy(&wf, d + 8, 2);
        memcpy(&hf, d + 10, 2);
        box[0] |= wf;
        box[1] |= hf;
    }
    if (!GfxSetCharBox(job->band_ps, box)) return 0;
    TellDriverFont(job, true);
    return 1;
}

int ReplayCharSet(PrintJob* job, const JournalOrder* o) {
    if (o->length < 1) return 0;
    if (!GfxSetCharSet(job->band_ps, o->data[0])) return 0;
    TellDriverFont(job, false);
    return 1;
}

int ReplayCreateFont(PrintJob* job, const uint8_t* d, uint32_t len) {
    if (len < 70) return 0;
    FontAttrs a;
    // The attributes start at byte 14, after the local id at byte 10, and are copied out because
    // they may lie unaligned.
    memcpy(&a, d + 14, sizeof a);
    return GfxCreateLogicalFont(job->band_ps, nullptr, Get32(d + 10), &a) ? 1 : 0;
}

int ReplayDeleteFont(PrintJob* job, const uint8_t* d, uint32_t len) {
    if (len < 6) return 0;
    FontMetrics m;
    bool device = CurrentMetrics(job->band_ps, &m) && IsDeviceFont(m);
    // Each pass deletes the fonts it drew with.
    if (device != (job->text_pass != 0)) return 1;
    return GfxDeleteLogicalFont(job->band_ps, Get32(d + 2));
}

// Lead bytes of code page 932. The gap from 0xA0 to 0xDF is left out, as single-byte katakana lie
// there.
bool LeadByte932(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The text pass: every character of a printer-font string that lies on the
// page goes to the driver as text.
int SendPrinterText(PrintJob* job, const PrnStringOrder& s, const Point* pos) {
    PresSpace* ps = job->band_ps;
    const PrinterOps* drv = PrnDriver(job);
    const bool cp932 = g_prn_code_page == 932;
    uint32_t i = 0;
    while (i < s.count) {
        uint8_t b = s.chars[i];
        uint32_t n = 1;
        if (cp932) {
            // A byte that cannot start a character ends the string: what came before it has been
            // sent, the rest is dropped, and the call still succeeds.
            if (b > 0xFC || b == 0x7F || b == 0x80) break;
            if (LeadByte932(b)) n = 2;
        }
        // A lead byte at the very end has no second byte, so it is not sent.
        if (i + n > s.count) break;
        Point box[5];
        if (!GfxQueryTextBox(ps, (int32_t)n, (const char*)s.chars + i, 5, box)) return 0;
        // The box is relative to the character's origin. Taking the smaller or larger of two
        // corners covers a slanted box as well.
        int32_t left = box[0].x < box[1].x ? box[0].x : box[1].x;
        int32_t right = box[2].x > box[3].x ? box[2].x : box[3].x;
        int32_t bottom = box[1].y < box[3].y ? box[1].y : box[3].y;
        int32_t top = box[0].y > box[2].y ? box[0].y : box[2].y;
        int32_t x = pos[i].x, y = pos[i].y;
        // The whole box must fit: on a page 600 wide, a character at x 595 reaching 8 to the right
        // ends at 603 and is skipped, while the loop goes on with the next.
        if (0 <= x + left && x + right <= job->page_width && 0 <= y + bottom &&
            y + top <= job->page_height) {
            PrnChar c{};
            c.x = x + left;
            c.y = y + bottom;
            c.width = right - left;
            c.height = top - bottom;
            // Points into the order's own data, not to a copy.
            c.bytes = s.chars + i;
            c.count = (int32_t)n;
            // The position entry after the character's last byte gives the advance, so a two-byte
            // character looks two entries ahead.
            c.advance = pos[i + n].x - x;
            c.clip = (s.flags & 0x40) != 0;
            drv->text(job, &c);
        }
        i += n;
    }
    return 1;
}

// Options of order 65264 from its flag byte.
uint32_t StringOptions(uint8_t flags) {
    uint32_t o = 0;
    if (flags & 0x80) o |= CHS_OPAQUE;
    if (flags & 0x10) o |= CHS_LEAVEPOS;
    if (flags & 0x40) o |= CHS_CLIP;
    if (flags & 0x08) o |= CHS_UNDERSCORE;
    if (flags & 0x04) o |= CHS_STRIKEOUT;
    return o;
}

int ReplayString(PrintJob* job, const JournalOrder* o) {
    PrnStringOrder s;
    if (!PrnParseStringOrder(o, &s)) return 0;
    PresSpace* ps = job->band_ps;
    FontMetrics m;
    if (!CurrentMetrics(ps, &m)) return 1;  // no font: nothing to draw
    const bool n = !IsDeviceFont(m), p = IsOutline(m);
    const bool fonts_on = job->settings.printer_fonts != 0;
    const char* chars = (const char*)s.chars;
    const bool pos_at = o->code == 65264;
    if (!job->text_pass) {
        // Outline strings are left to the text pass when printer fonts are on, and are drawn into
        // the band when they are off. The test at the text pass below mirrors this, so no string
        // is output by both.
        if (!n || (p && fonts_on)) return 1;
        Point at = {s.x, s.y - job->band_offset};
        if (!pos_at) return GfxDrawCharStringAt(ps, &at, (int32_t)s.count, chars);
        Rect clip = s.clip;
        clip.bottom -= job->band_offset;
        clip.top -= job->band_offset;
        return GfxDrawCharStringPosAt(ps, &at, &clip, StringOptions(s.flags), (int32_t)s.count,
                                      chars, nullptr);
    }
    if (!(n && p && fonts_on)) return 1;
    // One entry more than there are bytes, for the position after the last character.
    Point* pos = (Point*)GfxAlloc(sizeof(Point) * (s.count + 1));
    if (!pos) return 0;
    // The driver gets page coordinates, so no band offset is taken off here.
    Point at = {s.x, s.y};
    int rc = GfxQueryCharStringPosAt(ps, &at, 0, (int32_t)s.count, chars, nullptr, pos)
                 ? SendPrinterText(job, s, pos)
                 : 0;
    GfxFree(pos);
    return rc;
}

// 1 done, 0 the handler failed.
int ReplayOrder(PrintJob* job, OrderJournal* j, const JournalOrder* o, bool* handled) {
    PresSpace* ps = job->band_ps;
    const uint8_t* d = o->data;
    bool text = job->text_pass != 0;
    *handled = true;
    switch (o->code) {
        case 12: return GfxSetMix(ps, d[0]);
        case 13: return GfxSetBackMix(ps, d[0]);
        case 166: return o->length >= 4 ? GfxSetColor(ps, DecodeColour(d)) : 0;
        case 167: return o->length >= 4 ? GfxSetBackColor(ps, DecodeColour(d)) : 0;
        case 33: {
            // Strings carry their own position, so the text pass has no use for the current one.
            if (text) return 1;
            if (o->length < 8) return 0;
            Point p = {Get32(d), Get32(d + 4) - job->band_offset};
            return GfxMoveTo(ps, &p);
        }
        case 128: {
            if (text) return 1;
            if (o->length < 18) return 0;
            uint16_t w[9];
            memcpy(w, d, 18);
            // 0x20 gives 2, 0x40 gives 1 and both together 3; other values give 0.
            uint32_t control = w[0] == 0x60 ? 3 : w[0] == 0x20 ? 2 : w[0] == 0x40 ? 1 : 0;
            // The words are signed: 0xFFF6 is -10.
            Point p = {(int16_t)w[1], (int16_t)w[3] - job->band_offset};
            return GfxDrawBox(ps, control, &p, (int16_t)w[5], (int16_t)w[7]);
        }
        // Character box and set are replayed in both passes, since each needs the current font to
        // sort and measure strings.
        case 51: return ReplayCharBox(job, o);
        case 56: return ReplayCharSet(job, o);
        case 214: return text ? 1 : ReplayBlit(job, j, o);
        case 241:
        case 65264: return ReplayString(job, o);
        case 65237: {
            if (o->length < 2) return 0;
            switch (d[1]) {
                case 1: return ReplayColourTable(job, d, o->length);
                case 2: return ReplayCreateFont(job, d, o->length);
                case 3: return ReplayDeleteFont(job, d, o->length);
                case 16:
                case 17: return ReplayClip(job, d, o->length);
                // An unknown sub-code is passed over as done.
                default: return 1;
            }
        }
        default: *handled = false; return 1;
    }
}

}  // namespace

int PrnParseStringOrder(const JournalOrder* o, PrnStringOrder* out) {
    // Clearing first leaves a string of code 241 with no flags and an empty clip rectangle.
    memset(out, 0, sizeof *out);
    const uint8_t* d = o->data;
    if (o->code == 241) {
        if (o->length < 8) return 0;
        out->x = Get32(d);
        out->y = Get32(d + 4);
        out->count = o->length - 8;
        // The characters are not copied, so the result is usable only while the order exists.
        out->chars = d + 8;
        return 1;
    }
    if (o->code != 65264 || o->length < 28) return 0;
    out->x = Get32(d);
    out->y = Get32(d + 4);
    out->flags = d[8];
    memcpy(&out->clip, d + 10, sizeof(Rect));
    // The count is stored high byte first, unlike the coordinates: 01 02 means 258. It must fit in
    // the bytes after the 28-byte head.
    out->count = (uint32_t)d[26] << 8 | d[27];
    if (out->count > o->length - 28) return 0;
    out->chars = d + 28;
    return 1;
}

int32_t PrnReplayJournal(PrintJob* job, OrderJournal* j) {
    // Without a job or page the answer is -1, the same as for a failed handler.
    if (!job || !j || !j->block) return -1;
    int32_t result = 0;
    uint32_t index = 0;
    bool fonts_pass = job->text_pass && job->settings.printer_fonts;
    for (const JournalOrder* o = j->block->order_head; o; o = o->next, index++) {
        bool handled;
        // Any failing handler fails the band, not only the last one.
        if (!ReplayOrder(job, j, o, &handled) && handled) result = -1;
        // Reports every 20th order within the upper half of the scale: at index 20 of 200 orders,
        // 50 + 50 * 21 / 200 gives 55.
        if (fonts_pass && index % 20 == 0 && g_prn_ui.progress && !(job->flags & PJF_OUTPUT_FAILED))
            g_prn_ui.progress(job, -1, 50 + 50 * (int32_t)(index + 1) / (int32_t)j->order_count);
    }
    // The last order seldom falls on a multiple of 20, so the full 100 is reported separately.
    if (fonts_pass && g_prn_ui.progress && !(job->flags & PJF_OUTPUT_FAILED))
        g_prn_ui.progress(job, -1, 100);
    return result;
}
