// Page printing: the print dialog and the printer list, printing the focused
// frame's document page by page on the default printer, and the print
// layout (the page's elements measured again for the printer's resolution
// and fonts, form controls drawn on paper). The reduced build has none of
// it.
#pragma once
#include <stdint.h>

#include "doc_frame.h"
#include "vu_types.h"

struct PresSpace;
struct DeviceContext;
struct SpoolerPrinter;
struct LayoutElement;
struct ControlElement;

enum : uint32_t {
    BR_PRINT_DIALOG = 207,
    BR_PRINT_COMMAND = 1118,
    VM_BRPRINTERPLEX = 0x9020,  // posted to the print dialog: the printer cannot be used
};

// Dialog 207's items.
enum : uint32_t {
    BR_PRINT_ITEM_OK = 1,
    BR_PRINT_ITEM_CANCEL = 2,
    BR_PRINT_ITEM_SETUP = 4,
    BR_PRINT_ITEM_URL = 5,
    BR_PRINT_ITEM_PAGES = 6,
    BR_PRINT_ITEM_DEVICE = 8,
    BR_PRINT_ITEM_FIRST = 10,
    BR_PRINT_ITEM_LAST = 12,
};

enum : uint8_t { BR_PRINT_STYLE = 64 };  // headers, footers and control texts

// The one print job's state.
struct BrPrintState {
    uint32_t* printerList;  // the count, then the SpoolerPrinter records
    DeviceContext* dc;
    int32_t pageWidth, pageHeight;  // printer pixels
    int32_t resolution;             // dots per inch
    int32_t page;                   // the page being printed, from 1
    int32_t firstPage, lastPage;    // the range the dialog asked for
    int32_t pageTop;                // document y of the current page's top
    int32_t cut;                    // how much of the page a straddling line takes back
    int32_t charWidth, lineHeight;  // the printer font's "E" in style 64
};
extern BrPrintState g_BrPrint;

// The print command: timers stopped, the dialog, the page printed on OK,
// the printer list freed and the timers started again.
void BrPrintCommand(VuHandle owner);

// The dialog and the printer (br_print_dlg.cpp).
int32_t BrPrintDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t BrPageDigitsProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
void BrListPrinters(VuHandle dialog);
void BrShowPrinterDriver(VuHandle dialog, const char* device);
void BrPrinterSetup(VuHandle dialog);
bool BrSavePrintOptions(void);
// The default printer of the list (the record with the default flag); null
// without a list or a default printer.
SpoolerPrinter* BrDefaultPrinter(void);
DeviceContext* BrOpenPrinter(VuHandle owner);
void BrFreePrinterList(void);

// Printing (br_print.cpp).
void BrPrintPage(VuHandle owner, Frame* frame);
void BrPrintPages(VuHandle owner, PresSpace* ps, Frame* frame);
void BrPrintLine(PresSpace* ps, LineRecord* line, Frame* frame);
void BrPrintElement(PresSpace* ps, LayoutElement* element, Frame* frame);
void BrPrintHeader(PresSpace* ps, Frame* frame);
void BrPrintFooter(PresSpace* ps, Frame* frame);

// The print layout and printer fonts (br_print_layout.cpp).
int BrSetupPrinterFonts(PresSpace* ps, Frame* frame);
int32_t BrRequestFont(PresSpace* ps, int32_t id, const char* face, int32_t height, int32_t width,
                      uint16_t registry, uint16_t typeA, uint16_t typeB);
void BrDeletePrinterFonts(PresSpace* ps);
void BrScaleLayout(PresSpace* ps, Frame* frame);
void BrRestoreLayout(PresSpace* ps, Frame* frame);

// Form controls on paper (br_print_control.cpp); the rectangle in page
// coordinates (y up).
void BrPrintControl(PresSpace* ps, ControlElement* control, int32_t left, int32_t bottom,
                    int32_t right, int32_t top, Frame* frame);
void BrPrintTextLine(PresSpace* ps, Frame* frame, ControlElement* control, const Rect* box,
                     const char* text);
void BrPrintTextArea(PresSpace* ps, Frame* frame, ControlElement* control, const Rect* box,
                     const char* text);
void BrPrintSelect(PresSpace* ps, Frame* frame, ControlElement* control, const Rect* box);
