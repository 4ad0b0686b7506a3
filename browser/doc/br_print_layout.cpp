// The print layout: the page's elements measured again for the printer, and
// the printer fonts.
#include "br_print.h"

#include "br_build.h"

#if !BR_REDUCED

#include <stdio.h>
#include <string.h>

#include "br_font.h"
#include "doc_element.h"
#include "doc_form.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "doc_paint.h"
#include "doc_parser.h"
#include "font.h"
#include "gfx_dc.h"

namespace {

// Ids run from 1 to 7: 1 is the fixed-pitch face, 2 to 7 the text face, with 2 the largest in the
// bitmap tables.
enum : int32_t { kPrinterFonts = 7 };

// Font-request words: the word after the face name, the type and the font
// use (an outline face, or a bitmap font of the printer's own sizes).
enum : uint16_t {
    kOutlineRegistry = 0,
    kOutlineUse = 12,
    kBitmapRegistry = 2308,
    kBitmapUse = 2,
};

// Height comes first, so {36, 16} is a cell 36 high and 16 wide; the tables below rely on that
// order.
struct Size {
    int16_t height, width;
};

// Bitmap fonts 1 to 7 of code page 932, by resolution: above 180, above 150,
// up to 150 dpi.
const Size kJapaneseSizes[3][kPrinterFonts] = {
    {{36, 16}, {56, 26}, {48, 22}, {40, 18}, {36, 16}, {32, 14}, {28, 13}},
    {{24, 11}, {36, 16}, {32, 14}, {28, 13}, {24, 11}, {20, 9}, {18, 8}},
    {{24, 11}, {32, 14}, {28, 13}, {24, 11}, {20, 9}, {18, 8}, {16, 7}},
};
// Fonts 2 to 7 of the other code pages: above 180 dpi, and up to it.
const Size kWesternSizes[2][kPrinterFonts - 1] = {
    {{70, 26}, {54, 20}, {42, 14}, {42, 14}, {38, 12}, {38, 12}},
    {{42, 14}, {38, 12}, {32, 10}, {27, 10}, {21, 7}, {19, 6}},
};

// The device's own answer comes first, then the resolution kept in g_BrPrint, then 100, so the
// result is positive. At 100, Scale leaves sizes unchanged.
int32_t Resolution(PresSpace* ps) {
    int32_t r = 0;
    if (!GfxQueryDeviceCaps(GfxQueryDeviceContext(ps), CAPS_FONT_HRES, 1, &r) || r <= 0)
        r = g_BrPrint.resolution;
    return r > 0 ? r : 100;
}

// Element sizes are stored in 16 bits. A width of 40000 becomes 32767 here, where a plain cast
// would wrap it to a negative number.
int16_t Clamp16(int64_t v) { return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// Screen pixels count as 100 to the inch. The product is taken in 64 bits and the fraction
// dropped: 33 at 360 dpi is 11880 / 100, so 118.
int16_t Scale(int32_t size, int32_t r) { return Clamp16((int64_t)size * r / 100); }

// Height and width stay 0 because an outline face gets its size later, per style, through
// BrSetFontSize. Callers take a result of 2 as the face having been found.
int32_t OutlineFont(PresSpace* ps, int32_t id, const char* face) {
    return BrRequestFont(ps, id, face, 0, 0, kOutlineRegistry, 0, kOutlineUse);
}

int32_t BitmapFont(PresSpace* ps, int32_t id, const char* face, Size s) {
    return BrRequestFont(ps, id, face, s.height, s.width, kBitmapRegistry, 0, kBitmapUse);
}

// The text box of a text in a style on the printer; the style's font is
// selected (and sized, with scalable fonts) only when it is not the one
// selected last.
struct Measurer {
    PresSpace* ps;
    Frame* frame;
    // No uint8_t style equals -1, so the first non-empty text selects its font. The cache holds as
    // long as nothing else changes the font of `ps` during the pass.
    int32_t selected = -1;

    // Returns the width and puts the height in *height; both are 0 for a null or empty text, which
    // leaves the selected font alone.
    int32_t Text(const char* text, uint8_t style, int32_t* height) {
        *height = 0;
        if (!text || !*text) return 0;
        if (style != selected) {
            selected = style;
            // A style beyond the table falls back to character set 0 instead of reading past its
            // end.
            GfxSetCharSet(ps, style < FRAME_FONT_STYLES ? frame->fontTable[style] : 0);
            if (LayoutScalableFonts()) {
                const BrFontSet fonts = {frame->fontTable, 1};
                BrSetFontSize(ps, &fonts, style);
            }
        }
        Point p[5] = {};
        // Corners 0 and 1 differ by the height, 0 and 2 by the width. The y axis points up, so the
        // top minus the bottom is positive.
        GfxQueryTextBox(ps, (int32_t)strlen(text), text, 5, p);
        *height = p[0].y - p[1].y;
        return p[2].x - p[0].x;
    }
};

// The screen size is saved before anything changes, for BrRestoreLayout to copy back. Types
// without a case keep their screen size. A select list is handed back through `select`, so that
// the options after it can widen it.
void ScaleControl(Measurer& m, ControlElement* c, Frame* frame, ControlElement** select) {
    c->savedWidth = c->width;
    c->savedHeight = c->height;
    // The printer reads a box's state from its window; `checked` stays the
    // page's default, which the form's Reset gives back after the print.
    const int32_t checked = c->checked;
    FormRestoreValue(c, frame, 0);
    c->checked = checked;
    // Held in 64 bits so that a large column or row count multiplies without overflow before
    // Clamp16 cuts the result.
    const int64_t cw = g_BrPrint.charWidth, lh = g_BrPrint.lineHeight;
    int32_t th = 0;
    switch (c->type) {
        case FCT_TEXT:
            // With a 12-pixel cell, 10 columns give 12 * 10 + 10 = 130; a field without a size
            // counts as 20 columns and gives 250.
            c->width = Clamp16(cw * (c->columns > 0 ? c->columns : 20) + 10);
            c->height = Clamp16(lh + 3);
            break;
        case FCT_CHECKBOX:
        case FCT_RADIO: c->width = c->height = Clamp16(lh); break;
        case FCT_SUBMIT:
        case FCT_RESET:
            // A button without a caption gets room for eight characters.
            c->width = Clamp16(c->value && *c->value ? m.Text(c->value, BR_PRINT_STYLE, &th) + 10
                                                     : cw * 8 + 10);
            c->height = Clamp16(lh + 3);
            break;
        case FCT_TEXTAREA:
            c->width = Clamp16(cw * (c->columns > 0 ? c->columns : 20) + 10);
            // One line more than the rows asked for: 3 rows at a line height of 20 give 20 * 4 + 3
            // = 83.
            c->height = Clamp16(lh * (c->rows + 1) + 3);
            break;
        case FCT_SELECT:
            // Its screen width until its options (which follow) are seen;
            // an option wider on paper widens it.
            c->height = Clamp16(lh * (c->rows > 0 ? c->rows : 1) + 3);
            *select = c;
            break;
        default: break;
    }
}

// An option takes no room of its own on paper, so its size becomes 0 x 0 once its text has had its
// say in the list's width. Outside a list nothing is measured.
void ScaleOption(Measurer& m, ControlElement* o, ControlElement* select) {
    if (select) {
        int32_t th = 0;
        const int32_t w = m.Text(o->optionText, BR_PRINT_STYLE, &th) + 10;
        // The list's savedWidth was stored before this point, so widening it here does not reach
        // the screen size.
        if (w > select->width) select->width = Clamp16(w);
    }
    o->savedWidth = o->width;
    o->savedHeight = o->height;
    o->width = o->height = 0;
}

void ScaleListMarker(Measurer& m, ListItemElement* li) {
    li->savedWidth = li->width;
    li->savedHeight = li->height;
    li->savedBulletSize = li->bulletSize;
    int32_t h = 0;
    // A quarter of the width of two zeros, so the bullet grows with the printer font.
    li->bulletSize = m.Text("00", BR_PRINT_STYLE, &h) / 4;
    char number[16];
    snprintf(number, sizeof number, "%d. ", (int)li->number);
    // This second measurement overwrites `h`, so the height below comes from the item's own style,
    // for bulleted items too.
    const int32_t w = m.Text(number, (uint8_t)li->style, &h);
    li->width = Clamp16(li->listType == LIST_NUMBERED ? w : 30);
    li->height = Clamp16((int64_t)h + 3);
}

}  // namespace

int32_t BrRequestFont(PresSpace* ps, int32_t id, const char* face, int32_t height, int32_t width,
                      uint16_t registry, uint16_t typeA, uint16_t typeB) {
    FontAttrs a = {};
    a.length = sizeof a;
    // The block starts zeroed, so a null face leaves the name empty.
    if (face) strncpy(a.face, face, sizeof a.face);
    a.registry = registry;
    a.height = height;
    a.avg_width = width;
    a.type = typeA;
    a.font_use = typeB;
    return GfxCreateLogicalFont(ps, nullptr, id, &a);
}

// The request for font 1 as an outline face decides for the whole set: if it is not found, all
// seven ids become bitmap fonts. Missing arguments also return 1, with nothing changed.
int BrSetupPrinterFonts(PresSpace* ps, Frame* frame) {
    if (!ps || !frame) return 1;
    LayoutForgetStyle();
    const int32_t r = Resolution(ps);
    // Stands for outline fonts; the bitmap branches below put it back to 0.
    g_PageView.printerFonts = 1;
    if (HtmlIsDbcs(frame)) {
        if (OutlineFont(ps, 1, "GOTHIC") != 2) {
            // The limits are exclusive: 360 dpi takes the first row, 180 the second and 150 the
            // third.
            const Size* s = kJapaneseSizes[r > 180 ? 0 : r > 150 ? 1 : 2];
            BitmapFont(ps, 1, "GOTHIC System", s[0]);
            for (int32_t id = 2; id <= kPrinterFonts; id++)
                BitmapFont(ps, id, "MINCHO System", s[id - 1]);
            g_PageView.printerFonts = 0;
        } else {
            // Id 2 serves as the probe for the proportional face; the loop then requests it again
            // with whichever face was chosen.
            const char* face =
                OutlineFont(ps, 2, "MINCHO Proportional") == 2 ? "MINCHO Proportional" : "MINCHO";
            for (int32_t id = 2; id <= kPrinterFonts; id++) OutlineFont(ps, id, face);
        }
    } else if (OutlineFont(ps, 1, "Courier") != 2) {
        const Size* s = kWesternSizes[r > 180 ? 0 : 1];
        // The western table has no entry for font 1, hence the index id - 2; font 1 gets its size
        // on its own below.
        for (int32_t id = 2; id <= kPrinterFonts; id++) BitmapFont(ps, id, "Tms Rmn", s[id - 2]);
        BitmapFont(ps, 1, "Courier", r > 180 ? Size{32, 18} : Size{16, 9});
        g_PageView.printerFonts = 0;
    } else {
        // Six ids share one face here, since the size is set per style when a text is measured.
        for (int32_t id = 2; id <= kPrinterFonts; id++) OutlineFont(ps, id, "Times New Roman");
    }
    // Styles by size code (high nibble; 8 is fixed pitch), plain and bold
    // alike: 8 -> 1, 7 -> 2, ... 3 -> 6, 2 and 1 -> 7.
    memset(frame->fontTable, 0, sizeof frame->fontTable);
    for (int32_t size = 1; size <= 8; size++) {
        const uint16_t id = (uint16_t)(size == 8 ? 1 : size <= 2 ? 7 : 9 - size);
        // Style 64 is 0x40, size code 4, and so gets font 5, as does its bold partner 0x41.
        // Entries not set here stay 0, the default character set.
        frame->fontTable[size << 4] = id;
        frame->fontTable[(size << 4) | 1] = id;
    }
    return 1;
}

void BrDeletePrinterFonts(PresSpace* ps) {
    LayoutForgetStyle();
    // The screen's fonts are never scalable.
    g_PageView.printerFonts = 0;
    if (!ps) return;
    GfxSetCharSet(ps, 0);  // the font in use cannot be deleted
    for (int32_t id = 1; id <= kPrinterFonts; id++) GfxDeleteLogicalFont(ps, id);
}

// Needs the printer fonts selected by BrSetupPrinterFonts and the cell size in g_BrPrint. Call
// BrRestoreLayout before scaling again: a second pass would save printer sizes over the screen
// sizes.
void BrScaleLayout(PresSpace* ps, Frame* frame) {
    if (!ps || !frame) return;
    const int32_t r = Resolution(ps);
    // Pixel sizes from the page (rule and table widths) are screen pixels.
    g_LayoutPrintScaleNum = r;
    g_LayoutPrintScaleDen = 100;
    LayoutForgetStyle();
    Measurer m{ps, frame};
    // The select list now open. Options follow their list in the element chain, so one pass in
    // order is enough.
    ControlElement* select = nullptr;
    for (LayoutElement* e = frame->elements; e; e = e->next) {
        int32_t h = 0;
        switch (LeKind(e)) {
            case LEK_TEXT:
            case LEK_LINK_TEXT: {
                TextElement* t = (TextElement*)e;
                t->width = Clamp16(m.Text(t->text, t->style, &h));
                // An empty text keeps no height, so the 3 extra pixels do not give it a line of
                // its own.
                t->height = t->text && t->text[0] ? Clamp16((int64_t)h + 3) : 0;
                break;
            }
            case LEK_IMAGE: {
                ImageElement* im = (ImageElement*)e;
                im->savedWidth = im->width;
                im->savedHeight = im->height;
                im->width = Scale(im->width, r);
                im->height = Scale(im->height, r);
                break;
            }
            case LEK_VIEWER: {
                ViewerElement* v = (ViewerElement*)e;
                v->savedWidth = v->width;
                v->savedHeight = v->height;
                v->width = Scale(v->width, r);
                v->height = Scale(v->height, r);
                break;
            }
            // The rule's `size` is left untouched, so the screen height can be taken from it again
            // without a saved copy.
            case LEK_RULE: e->height = Scale(((RuleElement*)e)->size, r); break;
            case LEK_LIST_ITEM: ScaleListMarker(m, (ListItemElement*)e); break;
            case LEK_CONTROL: ScaleControl(m, (ControlElement*)e, frame, &select); break;
            // Closes the list, so that a later option cannot widen it.
            case LEK_SELECT_END: select = nullptr; break;
            case LEK_OPTION: ScaleOption(m, (ControlElement*)e, select); break;
            default: break;
        }
    }
    // The Measurer selected fonts on `ps` directly, so a style remembered from before may no
    // longer match the font in use.
    LayoutForgetStyle();
    // The layout's resume state was measured with the screen's sizes.
    LayoutForgetResume(frame);
}

// `ps` is a space for the screen here, not the printer's. Text is measured afresh with the screen
// fonts, rules are taken from their size, and the other scaled kinds get their saved sizes back.
// The scale and font flag are reset even when an argument is null.
void BrRestoreLayout(PresSpace* ps, Frame* frame) {
    g_LayoutPrintScaleNum = g_LayoutPrintScaleDen = 1;
    g_PageView.printerFonts = 0;
    if (!ps || !frame) return;
    // Has to precede the measuring, because BrSetupPrinterFonts filled the frame's font table with
    // printer ids.
    LayoutCreateFonts(ps, frame);
    const BrFontSet fonts = {frame->fontTable, 0};
    for (LayoutElement* e = frame->elements; e; e = e->next) {
        switch (LeKind(e)) {
            case LEK_TEXT:
            case LEK_LINK_TEXT: {
                TextElement* t = (TextElement*)e;
                if (!t->text || !t->text[0]) {
                    t->width = t->height = 0;
                    break;
                }
                Rect box = {};
                t->width = Clamp16(BrMeasureText(&fonts, ps, t->text, t->style, &box));
                // The screen adds 2 pixels where the printer adds 3: a box from 12 down to -3
                // gives 15 + 2 = 17.
                t->height = Clamp16((int64_t)box.top - box.bottom + 2);
                break;
            }
            case LEK_IMAGE: {
                ImageElement* im = (ImageElement*)e;
                im->width = im->savedWidth;
                im->height = im->savedHeight;
                break;
            }
            case LEK_VIEWER: {
                ViewerElement* v = (ViewerElement*)e;
                v->width = v->savedWidth;
                v->height = v->savedHeight;
                break;
            }
            case LEK_RULE: e->height = ((RuleElement*)e)->size; break;
            case LEK_LIST_ITEM: {
                ListItemElement* li = (ListItemElement*)e;
                li->width = li->savedWidth;
                li->height = li->savedHeight;
                li->bulletSize = li->savedBulletSize;
                break;
            }
            // Options are ControlElements too; this gives back the size that ScaleOption set to 0
            // and undoes a list's widening.
            case LEK_CONTROL:
            case LEK_OPTION: {
                ControlElement* c = (ControlElement*)e;
                c->width = c->savedWidth;
                c->height = c->savedHeight;
                break;
            }
            default: break;
        }
    }
    // The screen fonts were created above for measuring and are released on the same space.
    LayoutDeleteFonts(ps);
    LayoutForgetResume(frame);
}

#endif
