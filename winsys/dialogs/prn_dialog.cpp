// The printing layer's dialogs and texts: the printer set-up dialog, the
// printer-select dialog and the texts of the module "MVQ<code page><country>",
// and the message boxes of the output sink.
#include <stdio.h>
#include <string.h>

#include "ctl.h"
#include "gfx_print.h"
#include "prn_dialogs.h"
#include "vu_core_internal.h"
#include "vu_dialog.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_msgs.h"
#include "vu_pos.h"
#include "vu_profile.h"
#include "vu_resource.h"
#include "vu_window.h"
#include "vu_words.h"
#include "vu_msgbox.h"

namespace {

// Runs the set-up and select dialogs modally and shows the sink's boxes with their titles.
// PrnSetupDialog gives the set-up procedure a working copy through g_setup; initialisation fills
// the controls from it, a change of model adjusts them, and OK reads them back, writes the profile
// and recomputes the printable area. The caller's settings change when the dialog returns 1. The
// select dialog works on the printer table's port text instead, and PrnShowMessageBox blocks the
// progress window around its box.
enum : uint32_t {
    kModels = 142,
    kPaper = 123,
    kPortrait = 132,
    kLandscape = 133,
    kFontsOff = 172,
    kFontsOn = 173,
    kHighRes = 889,
    kToFile = 888,
    kSelectPrinter = 113,
    kTitleText = 5800,
    kSelectTemplate = 1800,
    kSetupTemplate = 100,
};

int32_t CodePage() {
    return VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 850);
}

// A type outside the table, such as -1, uses row 9, so callers can index the result without a
// range check.
const int32_t* Caps(int32_t type) {
    return g_printer_caps[type >= 0 && type < PRN_TYPE_COUNT ? type : 9];
}

// Printer fonts are offered for a model with them, but a single-byte model's
// fonts only outside code page 932.
bool FontsOffered(const int32_t* caps, int32_t cp) {
    return (caps[7] & PCAP_PRINTER_FONTS) && ((caps[7] & PCAP_JAPANESE) || cp != 932);
}

int32_t Send(VuHandle dlg, uint32_t id, uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuSendItemMessage(dlg, id, msg, p1, p2);
}

void Enable(VuHandle dlg, uint32_t id, bool on) { VuEnableWindow(VuWindowFromId(dlg, id), on); }
void Check(VuHandle dlg, uint32_t id, uint32_t state) {
    Send(dlg, id, VM_BUTTONSETCHECK, state, 0);
}
bool Checked(VuHandle dlg, uint32_t id) { return Send(dlg, id, VM_BUTTONQUERYCHECK, 0, 0) != 0; }

// The model row named by the selected text of the model list, or null.
const PrinterModel* SelectedModel(VuHandle dlg) {
    int32_t sel = Send(dlg, kModels, VM_LISTQUERYSELECTION, (uint32_t)-1, 0);
    if (sel < 0) return nullptr;
    char text[64] = "";
    // The low word is the item's index and the high word the buffer size, so a name longer than 63
    // characters would be cut and match no row.
    Send(dlg, kModels, VM_LISTQUERYITEMTEXT, (uint32_t)(sel & 0xFFFF) | (sizeof text << 16),
         (uint32_t)(uintptr_t)text);
    // The list leaves out some models, so its index is not the table's and the row is found by
    // name.
    for (const PrinterModel& m : g_printer_models)
        if (strcmp(m.name, text) == 0) return &m;
    return nullptr;
}

void CentreOnScreen(VuHandle dlg) {
    Rect screen, r;
    if (!VuQueryWindowRect(VU_HWND_DESKTOP, &screen) || !VuQueryWindowRect(dlg, &r)) return;
    // The y axis grows upwards, hence top minus bottom. A 300 x 200 dialog on a 640 x 480 screen
    // goes to (170, 140).
    int32_t cx = r.right - r.left, cy = r.top - r.bottom;
    VuSetWindowPos(dlg, 0, (screen.right - screen.left - cx) / 2,
                   (screen.top - screen.bottom - cy) / 2, 0, 0, VU_POS_MOVE);
}

// Lives on PrnSetupDialog's stack; s points at its working copy, not at the caller's settings.
struct SetupState {
    PrinterSettings* s;
    ResourceModule* module;
};
// The running set-up dialog's state (the dialog is modal: one at a time).
SetupState* g_setup;

void InitSetup(VuHandle dlg, SetupState* st) {
    PrinterSettings* s = st->s;
    int32_t cp = CodePage();
    bool selected = false;
    for (const PrinterModel& m : g_printer_models) {
        // Type 6 is not offered on any code page. With settings of that type no row gets selected
        // here, and SetupOk then keeps the type unless the user picks a model.
        if (m.type == 6) continue;
        if (cp != 932 && (Caps(m.type)[7] & PCAP_JAPANESE)) continue;
        int32_t at =
            Send(dlg, kModels, VM_LISTINSERTITEM, (uint32_t)-1, (uint32_t)(uintptr_t)m.name);
        // The first row of the stored type wins when several share it; a negative index means the
        // insertion failed.
        if (!selected && m.type == s->printer_type && at >= 0) {
            Send(dlg, kModels, VM_LISTSELECTITEM, (uint32_t)at, 1);
            selected = true;
        }
    }
    // The list index is the stored paper number, so this order must match it: 1 is B5.
    static const char* const kPaperNames[PRN_PAPER_COUNT] = {"A4", "B5", "Letter"};
    for (const char* p : kPaperNames)
        Send(dlg, kPaper, VM_LISTINSERTITEM, (uint32_t)-1, (uint32_t)(uintptr_t)p);
    if (s->paper >= 0 && s->paper < PRN_PAPER_COUNT)
        Send(dlg, kPaper, VM_LISTSELECTITEM, (uint32_t)s->paper, 1);
    const int32_t* caps = Caps(s->printer_type);
    Check(dlg, s->direction ? kLandscape : kPortrait, 1);
    Check(dlg, s->printer_fonts ? kFontsOn : kFontsOff, 1);
    if (s->resolution == caps[2]) Check(dlg, kHighRes, 1);
    if (s->port == 0) Check(dlg, kToFile, 1);
    // Equal entries mean a single resolution. At 180/180 the comparison above has just checked the
    // box, so it has to be cleared after it.
    if (caps[1] == caps[2]) {
        Check(dlg, kHighRes, 0);
        Enable(dlg, kHighRes, false);
    }
    if (!FontsOffered(caps, cp)) Enable(dlg, kFontsOn, false);
    if (cp != 932) {
        // Entry i takes text 5801 + i: 131 gets 5801, kPortrait 5802 and item 2 gets 5812.
        // Reordering the ids would mix up the captions.
        static const uint32_t kItems[12] = {131,      kPortrait, kLandscape, 141,
                                            171,      kFontsOn,  kFontsOff,  122,
                                            kHighRes, kToFile,   1,          2};
        char text[32];
        PrnLoadMessageText(kTitleText, sizeof text, text);
        VuSetWindowText(dlg, text);
        for (uint32_t i = 0; i < 12; i++) {
            PrnLoadMessageText(kTitleText + 1 + i, sizeof text, text);
            VuSetWindowText(VuWindowFromId(dlg, kItems[i]), text);
        }
    }
    CentreOnScreen(dlg);
}

// Adjusts the controls to the newly selected model. The working copy's printer_type stays as it
// was until SetupOk.
void ModelChanged(VuHandle dlg, SetupState* st) {
    const PrinterModel* m = SelectedModel(dlg);
    if (!m) return;
    const int32_t* caps = Caps(m->type);
    if (caps[1] == caps[2]) {
        Check(dlg, kHighRes, 0);
        Enable(dlg, kHighRes, false);
    } else {
        Enable(dlg, kHighRes, true);
    }
    st->s->caps[1] = caps[1];
    st->s->caps[2] = caps[2];
    if (FontsOffered(caps, CodePage())) {
        Enable(dlg, kFontsOn, true);
        // Each change to a model whose fonts are offered turns them on again, even if the user had
        // switched them off.
        Check(dlg, kFontsOn, 1);
    } else {
        Enable(dlg, kFontsOn, false);
        Check(dlg, kFontsOff, 1);
    }
}

void SetupOk(VuHandle dlg, SetupState* st) {
    PrinterSettings* s = st->s;
    int32_t paper = Send(dlg, kPaper, VM_LISTQUERYSELECTION, (uint32_t)-1, 0);
    if (paper >= 0 && paper < PRN_PAPER_COUNT) s->paper = paper;
    s->direction = Checked(dlg, kLandscape) ? 1 : 0;
    s->printer_fonts = Checked(dlg, kFontsOn) ? 1 : 0;
    if (const PrinterModel* m = SelectedModel(dlg)) {
        // The type must be set before Caps and the printable area are worked out below.
        s->printer_type = m->type;
        char value[96];
        // The fixed parts take 21 characters and a matched name at most 63, so 84 and the
        // terminator fit in 96.
        snprintf(value, sizeof value, "LPT1;MVQPLEX.%s;PLEX;;;", m->name);
        VuWriteProfileString(VU_USER_PROFILE, "VU_SPOOLER_PRINTER", "PLEX", value);
        // Reloading after the write brings the in-memory table in line with the new entry.
        PrnLoadPrinterTable(0);
    }
    const int32_t* caps = Caps(s->printer_type);
    s->resolution = Checked(dlg, kHighRes) ? caps[2] : caps[1];
    s->port = Checked(dlg, kToFile) ? 0 : 1;
    // Runs after paper, direction and resolution are settled: Letter at 300 dpi in landscape gives
    // 2904 x 2264.
    PrnComputePrintableArea(s);
    VuDismissDialog(dlg, 1);
}

}  // namespace

int32_t PrnSetupDlgProc(VuHandle dlg, uint32_t msg, uint32_t p1, uint32_t p2) {
    SetupState* st = g_setup;
    switch (msg) {
        case VM_INITDIALOG:
            if (!st) return 0;
            InitSetup(dlg, st);
            return 0;
        case VM_CONTROLNOTIFY:
            if ((p1 & 0xFFFF) == kModels && (p1 >> 16) == 1 && st) ModelChanged(dlg, st);
            return 0;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case 1:
                    if (st) SetupOk(dlg, st);
                    return 0;
                case 2: VuDismissDialog(dlg, 2); return 0;
                case kSelectPrinter: PrnSelectPrinterDialog(dlg); return 0;
            }
            return 0;
    }
    return VuDefDlgProc(dlg, msg, p1, p2);
}

int32_t PrnSetupDialog(uint32_t owner, PrinterSettings* s) {
    ResourceModule* mod = PrnLoadModule();
    // 0xFFFF tells the caller that no dialog ran; its settings are untouched.
    if (!mod) return 0xFFFF;
    // The dialog edits a copy: Cancel leaves the caller's settings as they were.
    PrinterSettings work = *s;
    SetupState st = {&work, mod};
    // Saved and put back so that a set-up dialog that is already running gets its own state again.
    SetupState* outer = g_setup;
    g_setup = &st;
    uint32_t r = VuDialogBox(VU_HWND_DESKTOP, owner, PrnSetupDlgProc, mod, kSetupTemplate, &st);
    g_setup = outer;
    VuFreeResourceModule(mod);
    if (r == 1) *s = work;
    return (int32_t)r;
}

// ---- the printer-select dialog ----

int32_t PrnSelectPrinterDlgProc(VuHandle dlg, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: {
            CentreOnScreen(dlg);
            const char* name = PrnPrinterName();
            const char* port = PrnPrinterPortText();
            if (!name) return 0;
            // The digit after "LPT" names the port; an empty port text is none.
            int32_t digit = -1;
            // "LPT1" gives 1; the length test guards the read of the fourth character.
            if (port && port[0] && strlen(port) > 3) digit = port[3] - '0';
            // List 1800 stands for port 0 and 1801 for port 1, so "LPT2" lists the printer in both
            // but selects it in neither.
            for (uint32_t k = 0; k < 2; k++) {
                int32_t at = Send(dlg, kSelectTemplate + k, VM_LISTINSERTITEM, (uint32_t)-1,
                                  (uint32_t)(uintptr_t)name);
                if (at >= 0 && digit == (int32_t)k)
                    Send(dlg, kSelectTemplate + k, VM_LISTSELECTITEM, (uint32_t)at, 1);
            }
            return 0;
        }
        case VM_COMMAND:
            if ((p1 & 0xFFFF) == 1) {
                // A list box keeps no window text: list 1801's text is that of
                // its chosen item, none when nothing is chosen.
                char text[80] = "";
                int32_t sel =
                    Send(dlg, kSelectTemplate + 1, VM_LISTQUERYSELECTION, (uint32_t)-1, 0);
                if (sel >= 0)
                    Send(dlg, kSelectTemplate + 1, VM_LISTQUERYITEMTEXT,
                         (uint32_t)(sel & 0xFFFF) | (uint32_t)sizeof text << 16,
                         (uint32_t)(uintptr_t)text);
                const char* name = PrnPrinterName();
                // Choosing nothing leaves text empty, so the port text is cleared; the table is
                // written after this to store it.
                PrnSetPrinterPortText(name && strcmp(text, name) == 0 ? "LPT1" : "");
                PrnWritePrinterTable();
                VuDismissDialog(dlg, 1);
                return 0;
            }
            break;
        case VM_CHAR:
            // Only the press of Escape counts, not its release. The port text and the table stay
            // unchanged.
            if ((p1 & VU_KC_VIRTUALKEY) && !(p1 & VU_KC_KEYUP) && (p2 >> 16) == VU_VK_ESC) {
                VuDismissDialog(dlg, (uint32_t)-1);
                return 1;
            }
            break;
    }
    return VuDefDlgProc(dlg, msg, p1, p2);
}

int32_t PrnSelectPrinterDialog(uint32_t owner) {
    return (int32_t)VuDialogBox(VU_HWND_DESKTOP, owner, PrnSelectPrinterDlgProc,
                                (ResourceModule*)g_vu.systemModule, kSelectTemplate, nullptr);
}

// ---- the sink's message boxes ----

int32_t PrnShowMessageBox(uint32_t text_id, const char* text, uint32_t style) {
    // The title is the text's companion: the printer error's is 5701, the
    // others follow their text.
    uint32_t title_id = text_id == 5702 ? 0 : text_id + 1;
    char title[80] = "";
    // Text 5704, for example, is titled by 5705; 5702 takes the file dialog's title instead.
    if (title_id) PrnLoadMessageText(title_id, sizeof title, title);
    if (text_id == 5702) snprintf(title, sizeof title, "%s", PrnFileDialogTitle());
    // The progress window takes no input while the printer error is asked.
    VuHandle client = text_id == 5700 ? g_prn_progress_client : 0;
    VuHandle frame = client ? VuQueryWindow(client, VU_QW_PARENT) : 0;
    if (client) {
        VuEnableWindow(frame, 0);
        VuEnableWindow(client, 0);
    }
    uint32_t r = VuMessageBox(VU_HWND_DESKTOP, g_prn_job_owner, text, title, 0, style);
    if (client) {
        VuEnableWindow(frame, 1);
        VuEnableWindow(client, 1);
        VuSetFocus(VU_HWND_DESKTOP, client);
    }
    // A box that fails is answered as 2, the same as Cancel.
    return r == VU_MBID_ERROR ? 2 : (int32_t)r;
}
