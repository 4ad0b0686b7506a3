// The print dialog (207) and the printer: the spooler's printer list kept
// from the dialog to the end of the print command, the default printer's
// setup dialog, the print options saved to the browser profile, and the
// printer device context a print opens.
#include <stdlib.h>
#include <string.h>

#include "br_build.h"
#include "br_print.h"

#if !BR_REDUCED

#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "ctl.h"
#include "gfx_dc.h"
#include "gfx_print.h"
#include "pc/dosrt.h"
#include "vu.h"
#include "vu_heap.h"
#include "vu_msgbox.h"
#include "vu_pos.h"
#include "vu_profile.h"
#include "vu_words.h"

namespace {

enum : uint32_t {
    kUrlBox = BR_PRINT_ITEM_URL,
    kPageBox = BR_PRINT_ITEM_PAGES,
    kFirst = BR_PRINT_ITEM_FIRST,
    kLast = BR_PRINT_ITEM_LAST,
    kPageDigits = 5,
    // Character messages a page field takes as they are: virtual key,
    // shift, Ctrl, Alt, released.
    kNotTyped = 0x72,
    kNameBytes = 128,  // driver and device names, the terminator included
};

// What the page fields' procedures were before the dialog put its own in
// front: [0] the first-page field, [1] the last-page field.
VuWindowProc s_fieldProcs[2];

void Box(VuHandle owner, uint32_t text) {
    VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(text), BrGetMessageText(49), 1,
                 VU_MB_ERROR);
}

uint32_t PrinterCount() { return g_BrPrint.printerList ? g_BrPrint.printerList[0] : 0; }

SpoolerPrinter* Printers() { return (SpoolerPrinter*)(g_BrPrint.printerList + 1); }

// The part of text before its first "." (all of it without one), cut to fit
// out whole.
void DriverName(const char* text, char out[kNameBytes]) {
    const char* dot = text ? strchr(text, '.') : nullptr;
    size_t n = text ? (dot ? (size_t)(dot - text) : strlen(text)) : 0;
    if (n > kNameBytes - 1) n = kNameBytes - 1;
    memcpy(out, text, n);
    out[n] = 0;
}

// The part after the first "." (empty without one).
const char* DeviceText(const char* text) {
    const char* dot = text ? strchr(text, '.') : nullptr;
    return dot ? dot + 1 : "";
}

void SetFlag(uint8_t bit, bool on) {
    g_SettingFlags1 = on ? (uint8_t)(g_SettingFlags1 | bit) : (uint8_t)(g_SettingFlags1 & ~bit);
}

void Check(VuHandle dialog, uint32_t id, bool on) {
    VuSendItemMessage(dialog, id, VM_BUTTONSETCHECK, on ? 1 : 0, 0);
}

int32_t PageNumber(VuHandle dialog, uint32_t id) {
    char text[10] = "";
    VuQueryDialogItemText(dialog, id, sizeof text, text);
    return (int32_t)strtol(text, nullptr, 10);
}

void SubclassPageFields(VuHandle dialog) {
    s_fieldProcs[0] = VuSubclassWindow(VuWindowFromId(dialog, kFirst), BrPageDigitsProc);
    s_fieldProcs[1] = VuSubclassWindow(VuWindowFromId(dialog, kLast), BrPageDigitsProc);
}

void RestorePageFields(VuHandle dialog) {
    if (s_fieldProcs[0]) VuSubclassWindow(VuWindowFromId(dialog, kFirst), s_fieldProcs[0]);
    if (s_fieldProcs[1]) VuSubclassWindow(VuWindowFromId(dialog, kLast), s_fieldProcs[1]);
    s_fieldProcs[0] = s_fieldProcs[1] = nullptr;
}

void EndDialog(VuHandle dialog, uint32_t result) {
    RestorePageFields(dialog);
    VuDismissDialog(dialog, result);
}

void InitDialog(VuHandle dialog) {
    VuSetWindowText(dialog, BrGetMessageText(239));
    static const uint16_t kTexts[][2] = {{BR_PRINT_ITEM_OK, 242},
                                         {BR_PRINT_ITEM_CANCEL, 209},
                                         {BR_PRINT_ITEM_SETUP, 243},
                                         {kUrlBox, 240},
                                         {kPageBox, 241},
                                         {7, 246},
                                         {9, 244},
                                         {11, 245}};
    for (const auto& t : kTexts) VuSetDialogItemText(dialog, t[0], BrGetMessageText(t[1]));
    Check(dialog, kUrlBox, g_SettingFlags1 & SF1_PRINTURL);
    Check(dialog, kPageBox, g_SettingFlags1 & SF1_PRINTPAGE);
    VuSetDialogItemText(dialog, kFirst, "1");
    VuSetDialogItemText(dialog, kLast, "9999");
    VuSendItemMessage(dialog, kFirst, VM_ENTRYSETTEXTLIMIT, kPageDigits, 0);
    VuSendItemMessage(dialog, kLast, VM_ENTRYSETTEXTLIMIT, kPageDigits, 0);
    SubclassPageFields(dialog);
    BrCenterWindow(dialog);
    BrListPrinters(dialog);
}

void BoxClicked(VuHandle dialog, uint32_t id) {
    const uint8_t bit = id == kUrlBox ? SF1_PRINTURL : SF1_PRINTPAGE;
    SetFlag(bit, VuSendItemMessage(dialog, id, VM_BUTTONQUERYCHECK, 0, 0) & 1);
    Check(dialog, id, g_SettingFlags1 & bit);
}

void Ok(VuHandle dialog) {
    const int32_t first = PageNumber(dialog, kFirst);
    const int32_t last = PageNumber(dialog, kLast);
    if (last < first) {
        VuBeep(880, 50);
        return;
    }
    g_BrPrint.firstPage = first;
    g_BrPrint.lastPage = last;
    BrSavePrintOptions();
    EndDialog(dialog, 1);
}

}  // namespace

int32_t BrPrintDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: InitDialog(dialog); return 0;
        case VM_CONTROLNOTIFY: {
            // A box clicked again soon after tells of a double click (2): it
            // has changed its state all the same, and the option follows it.
            const uint32_t id = p1 & 0xFFFF, code = p1 >> 16;
            if ((id == kUrlBox || id == kPageBox) && (code == 1 || code == 2))
                BoxClicked(dialog, id);
            return 0;
        }
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case BR_PRINT_ITEM_OK: Ok(dialog); return 0;
                case BR_PRINT_ITEM_CANCEL: EndDialog(dialog, 0); return 0;
                case BR_PRINT_ITEM_SETUP: BrPrinterSetup(dialog); return 0;
                default: return 0;
            }
        case VM_BRPRINTERPLEX:
            // Posted from the dialog's start, this may come before the
            // dialog is first shown: shown first, it is the box's visible
            // owner and active again once the box is closed.
            if (!VuIsWindowVisible(dialog)) VuShowWindow(dialog, 1);
            VuMessageBox(VU_HWND_DESKTOP, dialog, BrGetMessageText(292), BrGetMessageText(291), 1,
                         VU_MB_INFORMATION);
            return 0;
        default: return VuDefDlgProc(dialog, msg, p1, p2);
    }
}

int32_t BrPageDigitsProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    const uint32_t id = VuQueryWindowWord16(window, VU_QWS_ID);
    const int at = id == kFirst ? 0 : id == kLast ? 1 : -1;
    if (at >= 0 && msg == VM_CHAR && !(p1 & kNotTyped)) {
        const char c = (char)(p2 & 0xFF);
        if (c < '0' || c > '9') {
            VuBeep(880, 50);
            return 0;
        }
    }
    VuWindowProc previous = at >= 0 ? s_fieldProcs[at] : nullptr;
    return previous ? previous(window, msg, p1, p2) : VuDefWindowProc(window, msg, p1, p2);
}

void BrListPrinters(VuHandle dialog) {
    // A list left by an earlier dialog is not kept twice.
    BrFreePrinterList();
    uint32_t returned = 0, total = 0, needed = 0;
    PrnEnumPrinters(VuQueryAnchor(dialog), 3, nullptr, 0, &returned, &total, &needed, nullptr);
    uint32_t* list = (uint32_t*)VuAlloc(needed + 4);
    if (!list) {
        Box(dialog, 5);
        EndDialog(dialog, 0);
        return;
    }
    returned = 0;
    PrnEnumPrinters(VuQueryAnchor(dialog), 3, list + 1, needed, &returned, &total, &needed,
                    nullptr);
    list[0] = returned;
    g_BrPrint.printerList = list;
    if (!returned) {
        Box(dialog, 50);
        return;
    }
    if (SpoolerPrinter* p = BrDefaultPrinter())
        BrShowPrinterDriver(dialog, DeviceText(p->driver_device));
}

void BrShowPrinterDriver(VuHandle dialog, const char* device) {
    // The list may be made without a dialog (printing with the last
    // options): then there is nothing to show.
    if (!dialog) return;
    const bool plex = device && strcmp(device, "PLEX") == 0;
    VuEnableWindow(VuWindowFromId(dialog, BR_PRINT_ITEM_OK), !plex);
    if (plex) {
        VuPostMessage(dialog, VM_BRPRINTERPLEX, 0, 0);
        VuSetDialogItemText(dialog, BR_PRINT_ITEM_DEVICE, BrGetMessageText(293));
    } else {
        VuSetDialogItemText(dialog, BR_PRINT_ITEM_DEVICE, device ? device : "");
    }
}

void BrPrinterSetup(VuHandle dialog) {
    SpoolerPrinter* p = BrDefaultPrinter();
    if (!p) {
        Box(dialog, 50);
        return;
    }
    char driver[kNameBytes], device[kNameBytes], printer[kNameBytes];
    DriverName(p->driver_device, driver);
    const char* d = DeviceText(p->driver_device);
    const size_t dn = strnlen(d, kNameBytes - 1);
    memcpy(device, d, dn);
    device[dn] = 0;
    const char* name = p->second_name ? p->second_name : "";
    const char* comma = strchr(name, ',');
    size_t nn = comma ? (size_t)(comma - name) : strlen(name);
    if (nn > kNameBytes - 1) nn = kNameBytes - 1;
    memcpy(printer, name, nn);
    printer[nn] = 0;
    PrnSetupJobProperties(VuQueryAnchor(dialog), (uint8_t*)p->job_properties, driver, device,
                          printer, 0);
    // The setup may choose another model: the record's driver text is the
    // printer's own and now names it.
    BrShowPrinterDriver(dialog, DeviceText(p->driver_device));
}

bool BrSavePrintOptions(void) {
    const char* lw = dos_getenv("LW_INI");
    if (!lw || !*lw) return false;
    ProfileHandle* h = VuOpenProfile(nullptr, lw);
    if (!h) return false;
    bool ok = VuWriteProfileString(h, "Print", "PrintURL",
                                   g_SettingFlags1 & SF1_PRINTURL ? "on" : "off") != 0;
    ok &= VuWriteProfileString(h, "Print", "PrintPage",
                               g_SettingFlags1 & SF1_PRINTPAGE ? "on" : "off") != 0;
    ok &= VuCloseProfile(h) != 0;
    return ok;
}

SpoolerPrinter* BrDefaultPrinter(void) {
    const uint32_t n = PrinterCount();
    for (uint32_t i = 0; i < n; i++)
        if (Printers()[i].flags & SPF_DEFAULT) return &Printers()[i];
    return nullptr;
}

DeviceContext* BrOpenPrinter(VuHandle owner) {
    SpoolerPrinter* p = BrDefaultPrinter();
    if (!p) {
        Box(owner, 50);
        return nullptr;
    }
    char driver[kNameBytes];
    DriverName(p->driver_device, driver);
    const void* open[7] = {p->name, driver, p->job_properties, "VU_Q_STD", p->comment,
                           nullptr, "COP=1"};
    return GfxOpenDeviceContext(VuQueryAnchor(owner), DC_PRINTER, 0, 7, open, nullptr);
}

void BrFreePrinterList(void) {
    VuFree(g_BrPrint.printerList);
    g_BrPrint.printerList = nullptr;
}

#endif
