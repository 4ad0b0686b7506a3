// Printing the focused frame's document on the default printer: the print
// command, the page laid out again for the printer and printed page by page
// with its header and footer, and the screen layout put back.
#include "br_print.h"

#include "br_build.h"
#include "br_print_steps.h"

#if !BR_REDUCED

#include <stdio.h>
#include <string.h>

#include "br_frame.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "doc_element.h"
#include "doc_form.h"
#include "doc_layout.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_paint.h"
#include "doc_rdv.h"
#include "font.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "vu_msgbox.h"
#include "vu_paint.h"
#include "vu_window.h"

BrPrintState g_BrPrint;

namespace {

enum : uint32_t { kTitle = 49, kStyle = 64 };

void Box(VuHandle owner, uint32_t text) {
    VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(text), BrGetMessageText(kTitle), 1,
                 kStyle);
}

// What printing changes of the frame and the painters, kept for the
// screen.
struct ScreenState {
    int32_t viewWidth, viewHeight, contentWidth, contentHeight, viewBottom;
    int32_t scrollX, scrollY;
    int16_t marginHeight;
    uint32_t textColour, linkColour, backgroundColour;
    int32_t charWidth, lineHeight;
    int32_t bevelLight, bevelDark;
    int32_t scaleNum, scaleDen;
};
ScreenState s_screen;

// Page y (upward from the paper's bottom) of a document y on the current
// page.
int32_t PageY(int32_t docY, const Frame* f) {
    return g_BrPrint.pageHeight + g_BrPrint.pageTop - docY - f->marginHeight;
}

// The painters place elements through the frame's view: with the page's top
// as the scroll position and the footer band below the view they place them
// in page coordinates.
void ShowPage(Frame* f) {
    f->scrollY = g_BrPrint.pageTop;
    f->viewBottom = f->marginHeight;
}

Rect PageRect(const LayoutElement* e, const Frame* f) {
    Rect r;
    r.left = e->x + f->marginWidth - f->scrollX;
    r.right = r.left + e->width;
    r.bottom = PageY(e->y + e->height, f);
    r.top = r.bottom + e->height;
    return r;
}

bool IsText(const LayoutElement* e) { return LeKind(e) == LEK_TEXT || LeKind(e) == LEK_LINK_TEXT; }

// A text element across the band's bottom is left for the next page: the
// part of it above the bottom is what the page gives back. A text taller
// than the band fits no page; giving it back would start the next page
// where this one did, for ever: it is not moved.
bool Straddles(const LayoutElement* e, const Frame* f, const Rect& r) {
    if (!IsText(e)) return false;
    const int32_t band = f->marginHeight;
    if (!(r.bottom < band && r.top > band)) return false;
    const int32_t part = r.top - band;
    if (part >= f->viewHeight) return false;
    if (part > g_BrPrint.cut) g_BrPrint.cut = part;
    return true;
}

// Whether the document goes on below document y: a line reaches below it.
bool More(const Frame* f, int32_t y) {
    if (y >= f->documentHeight) return false;
    for (const LineRecord* l = f->lines; l; l = l->next)
        if (l->y + l->height > y) return true;
    return false;
}

// The character width and line height of the printer font of style 64.
void MeasurePrinterFont(PresSpace* ps, Frame* f) {
    LayoutForgetStyle();
    LayoutSelectFont(ps, f, BR_PRINT_STYLE);
    Point p[5] = {};
    if (GfxQueryTextBox(ps, 1, "E", 5, p)) {
        g_BrPrint.charWidth = p[2].x - p[0].x;
        g_BrPrint.lineHeight = p[0].y - p[1].y;
    }
    LayoutForgetStyle();
}

}  // namespace

// Step 5 of a print up to the pages: the frame and the painters set for the
// printer and the document laid out again at the printable width.
void BrBeginPrintLayout(PresSpace* ps, Frame* f) {
    ScreenState& s = s_screen;
    s.viewWidth = f->viewWidth;
    s.viewHeight = f->viewHeight;
    s.contentWidth = f->contentWidth;
    s.contentHeight = f->contentHeight;
    s.viewBottom = f->viewBottom;
    s.scrollX = f->scrollX;
    s.scrollY = f->scrollY;
    s.marginHeight = f->marginHeight;
    s.textColour = f->textColour;
    s.linkColour = f->linkColour;
    s.backgroundColour = f->backgroundColour;
    s.charWidth = g_BrPrint.charWidth;
    s.lineHeight = g_BrPrint.lineHeight;
    s.bevelLight = g_PageView.bevelLight;
    s.bevelDark = g_PageView.bevelDark;
    s.scaleNum = g_LayoutPrintScaleNum;
    s.scaleDen = g_LayoutPrintScaleDen;

    g_DocPrinting = 1;
    // The print-file dialog of the document's start lets the page window
    // paint, which gives the frame's font table the screen fonts again: the
    // printer fonts are made anew for the measuring.
    BrSetupPrinterFonts(ps, f);
    MeasurePrinterFont(ps, f);
    f->marginHeight = (int16_t)g_BrPrint.lineHeight;
    f->viewWidth = g_BrPrint.pageWidth - f->marginWidth;
    f->contentWidth = f->viewWidth - f->marginWidth;
    // One band above the view for the header, one below for the footer.
    f->viewHeight = g_BrPrint.pageHeight - 2 * g_BrPrint.lineHeight;
    f->contentHeight = f->viewHeight;
    // The paper starts at the document's left edge, however the screen was
    // scrolled.
    f->scrollX = 0;
    f->scrollY = 0;
    f->viewBottom = f->marginHeight;
    f->textColour = 0x000000;
    f->linkColour = 0x000000;
    f->backgroundColour = 0xFFFFFF;
    g_PageView.bevelLight = CLR_DEFAULT_FG;
    g_PageView.bevelDark = CLR_DEFAULT_FG;
    g_LayoutPrintScaleNum = g_BrPrint.resolution > 0 ? g_BrPrint.resolution : 100;
    g_LayoutPrintScaleDen = 100;
    LayoutForgetStyle();
    LayoutForgetScratchColour();
    BrScaleLayout(ps, f);
    LayoutFreeLines(f);
    DocLayoutDocument(f);
}

// Step 7: the screen's layout back.
void BrEndPrintLayout(Frame* f) {
    const ScreenState& s = s_screen;
    LayoutFreeLines(f);
    f->viewWidth = s.viewWidth;
    f->viewHeight = s.viewHeight;
    f->contentWidth = s.contentWidth;
    f->contentHeight = s.contentHeight;
    f->viewBottom = s.viewBottom;
    f->scrollX = s.scrollX;
    f->scrollY = s.scrollY;
    f->marginHeight = s.marginHeight;
    f->textColour = s.textColour;
    f->linkColour = s.linkColour;
    f->backgroundColour = s.backgroundColour;
    g_BrPrint.charWidth = s.charWidth;
    g_BrPrint.lineHeight = s.lineHeight;
    g_PageView.bevelLight = s.bevelLight;
    g_PageView.bevelDark = s.bevelDark;
    g_LayoutPrintScaleNum = s.scaleNum;
    g_LayoutPrintScaleDen = s.scaleDen;
    // The screen's fonts are never scalable.
    g_PageView.printerFonts = 0;
    LayoutForgetStyle();
    LayoutForgetScratchColour();
    g_DocPrinting = 0;
    // The screen's sizes are measured on the page window; without its
    // presentation space, on the page view's memory one, which is the
    // screen's kind and measures alike.
    PresSpace* screen = f->pageWindow ? VuGetPresSpace(f->pageWindow) : nullptr;
    BrRestoreLayout(screen ? screen : g_PageView.memoryPs, f);
    if (screen) VuReleasePresSpace(screen);
    LayoutForgetStyle();
    DocLayoutDocument(f);
    VuHandle main = g_BrMain.frame ? g_BrMain.frame : g_BrMain.client;
    if (main) VuInvalidateRect(main, nullptr, 1);
}

void BrPrintElement(PresSpace* ps, LayoutElement* e, Frame* f) {
    if (!ps || !e || !f) return;
    const Rect r = PageRect(e, f);
    if (Straddles(e, f, r)) return;
    if (IsText(e) && r.top > f->marginHeight + f->viewHeight) return;
    switch (LeKind(e)) {
        case LEK_TEXT:
        case LEK_LINK_TEXT: LayoutPaintText(ps, e, &r, f); break;
        case LEK_IMAGE: LayoutPaintImage(ps, e, &r, f); break;
        case LEK_RULE: LayoutPaintRule(ps, e, &r, f); break;
        case LEK_LIST_ITEM: LayoutPaintListMarker(ps, e, &r, f); break;
        // An option is drawn by its select list (its own size is 0 on paper).
        case LEK_CONTROL:
            BrPrintControl(ps, (ControlElement*)e, r.left, r.bottom, r.right, r.top, f);
            break;
        case LEK_TABLE: LayoutPaintTable(ps, e, &r, f); break;
        case LEK_CELL: LayoutPaintCell(ps, e, &r, f); break;
        case LEK_VIEWER:
            if (g_DocRdv.paintScreen)
                g_DocRdv.paintScreen(ps, (ViewerElement*)e, r.left, r.bottom, r.right, r.top, f);
            break;
        default: break;
    }
}

void BrPrintLine(PresSpace* ps, LineRecord* line, Frame* f) {
    if (!line || !f) return;
    const bool draw = g_BrPrint.page >= g_BrPrint.firstPage;
    for (LayoutElement* e = line->first; e; e = e->next) {
        if (draw)
            BrPrintElement(ps, e, f);
        else
            Straddles(e, f, PageRect(e, f));
        if (e == line->last) break;
    }
}

void BrPrintHeader(PresSpace* ps, Frame* f) {
    if (!ps || !f) return;
    const Rect band = {0, g_BrPrint.pageHeight - f->marginHeight, f->marginWidth + f->viewWidth,
                       g_BrPrint.pageHeight};
    LayoutFill(ps, &band, CLR_DEFAULT_BG);
    if (!f->url) return;
    LayoutSelectFont(ps, f, BR_PRINT_STYLE);
    GfxSetColor(ps, CLR_DEFAULT_FG);
    const Point at = {0, g_BrPrint.pageHeight - f->marginHeight - 1 + LayoutDescender(ps)};
    GfxDrawCharStringAt(ps, &at, (int32_t)strlen(f->url), f->url);
}

void BrPrintFooter(PresSpace* ps, Frame* f) {
    if (!ps || !f) return;
    const Rect band = {0, 0, f->marginWidth + f->viewWidth, f->marginHeight};
    LayoutFill(ps, &band, CLR_DEFAULT_BG);
    char text[24];
    const int n = snprintf(text, sizeof text, "- %d -", (int)g_BrPrint.page);
    LayoutSelectFont(ps, f, BR_PRINT_STYLE);
    GfxSetColor(ps, CLR_DEFAULT_FG);
    const Point at = {(g_BrPrint.pageWidth - 5 * g_BrPrint.charWidth) / 2, LayoutDescender(ps)};
    GfxDrawCharStringAt(ps, &at, n, text);
}

void BrPrintPages(VuHandle, PresSpace* ps, Frame* f) {
    if (!ps || !f) return;
    LayoutSetDefaultColors(ps, f);
    BrSetupPrinterFonts(ps, f);
    LayoutForgetStyle();
    g_BrPrint.pageTop = 0;
    // A band of no height would never get through the document. The
    // document's height holds its bottom margin: a page whose top lies in
    // that margin would be a blank sheet, so pages go on while a line
    // reaches below the page's top.
    const bool band = f->viewHeight > 0;
    while (band && More(f, g_BrPrint.pageTop) && g_BrPrint.page <= g_BrPrint.lastPage) {
        g_BrPrint.cut = 0;
        ShowPage(f);
        const int32_t low = f->marginHeight, high = f->marginHeight + f->viewHeight;
        for (LineRecord* l = BrFindLineAtY(g_BrPrint.pageTop, f); l; l = l->next) {
            const int32_t top = PageY(l->y, f), bottom = PageY(l->y + l->height, f);
            if (bottom < high && top > low) BrPrintLine(ps, l, f);
        }
        const int32_t next = g_BrPrint.pageTop + f->viewHeight - g_BrPrint.cut;
        if (g_BrPrint.page >= g_BrPrint.firstPage) {
            if (g_SettingFlags1 & SF1_PRINTURL) BrPrintHeader(ps, f);
            if (g_SettingFlags1 & SF1_PRINTPAGE) BrPrintFooter(ps, f);
            // A page that could not be printed (a cancel, a failing
            // output) has ended the job: nothing more can follow it.
            if (More(f, next) && g_BrPrint.page < g_BrPrint.lastPage &&
                GfxDeviceEscape(GfxQueryDeviceContext(ps), ESC_NEW_PAGE, 0, nullptr, nullptr,
                                nullptr) != 1) {
                g_BrPrint.page++;
                break;
            }
        }
        g_BrPrint.page++;
        g_BrPrint.pageTop = next;
    }
    BrDeletePrinterFonts(ps);
    LayoutForgetStyle();
}

void BrKeepFormValues(Frame* f) {
    FormFreeSavedValues(f);
    // The frame is packed: its texts go in one by one.
    char* texts[FRAME_SAVED_FORMS];
    FormSaveValues(texts, f);
    for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) f->savedFormValues[i] = texts[i];
}

void BrPrintPage(VuHandle owner, Frame* f) {
    if (!f) return;
    // The printed controls show what the user entered.
    BrKeepFormValues(f);
    DeviceContext* dc = BrOpenPrinter(owner);
    if (!dc) {
        Box(owner, 51);
        BrFreePrinterList();
        return;
    }
    PresSpace* ps = GfxCreatePresSpace(g_PageView.anchor, dc);
    if (!ps) {
        Box(owner, 51);
        BrFreePrinterList();
        GfxCloseDeviceContext(dc);
        return;
    }
    int32_t size[2] = {0, 0};
    GfxQueryPageSize(ps, size);
    g_BrPrint.pageWidth = size[0];
    g_BrPrint.pageHeight = size[1];
    g_BrPrint.resolution = 0;
    GfxQueryDeviceCaps(dc, CAPS_FONT_HRES, 1, &g_BrPrint.resolution);
    // The printer's font ids replace the screen's in the frame's table; a
    // document that does not start gives the screen's back.
    uint16_t screenFonts[FRAME_FONT_STYLES];
    memcpy(screenFonts, f->fontTable, sizeof screenFonts);
    BrSetupPrinterFonts(ps, f);
    g_BrPrint.page = 1;
    if (GfxDeviceEscape(dc, ESC_START_DOC, 8, "Print Test", nullptr, nullptr) == -1) {
        memcpy(f->fontTable, screenFonts, sizeof screenFonts);
        g_PageView.printerFonts = 0;
        Box(owner, 52);
    } else {
        BrBeginPrintLayout(ps, f);
        BrPrintPages(owner, ps, f);
        // Something was printed when the pages reached the first one asked
        // for; a range beyond the document prints nothing and the job goes.
        if (g_BrPrint.page > g_BrPrint.firstPage) {
            if (GfxDeviceEscape(dc, ESC_END_DOC, 0, nullptr, nullptr, nullptr) != 1) Box(owner, 53);
        } else {
            GfxDeviceEscape(dc, ESC_ABORT_DOC, 0, nullptr, nullptr, nullptr);
            Box(owner, 54);
        }
        BrEndPrintLayout(f);
    }
    BrDeletePrinterFonts(ps);
    BrFreePrinterList();
    GfxDestroyPresSpace(ps);
    GfxCloseDeviceContext(dc);
}

void BrPrintCommand(VuHandle owner) {
    DocStopTimers(g_TopFrame);
    Frame* f = g_FocusedFrame ? g_FocusedFrame : g_TopFrame;
    if (BrRunDialog(VU_HWND_DESKTOP, owner, BrPrintDlgProc, BR_PRINT_DIALOG, nullptr) == 1)
        BrPrintPage(owner, f);
    BrFreePrinterList();
    DocStartTimers(g_TopFrame);
}

#endif
