// The mail settings dialog (620): the POP3 and SMTP account, the time zone
// offered from a list, and the signature edited in a multi-line edit.
#include <string.h>

#include "br_kanji.h"
#include "br_msg.h"
#include "br_setdlg.h"
#include "br_setdlg_internal.h"
#include "br_settings.h"
#include "br_settings_io.h"
#include "ctl.h"
#include "vu.h"
#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

// Carries the mail settings from g_Settings into the dialog at init and back on OK; Cancel stores
// nothing. Plain text fields run through the table kFields and the shared helpers. The time zone
// goes through a combo box whose entry field may hold a value outside the list. The signature is
// copied to and from the multi-line edit through a transfer buffer and, under code page 932,
// converted between the stored and the shown encoding on the way.
enum : uint32_t {
    kZone = 626,
    kKeepOnServer = 627,
    kSignature = 628,
    kComboEntry = 667,  // the combo box's entry field
    // The multi-line edit's transfer messages.
    kMleSetImportExport = 0x1C2,
    kMleImport = 0x1C3,
    kMleExport = 0x1C4,
    kMleQueryLength = 0x1C8,
};

const char* const kZones[] = {
    "-1200", "-1100", "-1000", "-0900", "-0800", "-0700", "-0600", "-0500", "-0400", "-0330",
    "-0300", "-0200", "-0100", "+0000", "+0100", "+0200", "+0300", "+0330", "+0400", "+0430",
    "+0500", "+0530", "+0600", "+0700", "+0800", "+0900", "+0930", "+1000", "+1100", "+1200",
};

struct Field {
    uint16_t id;
    const char* key;
    char** setting;
};
// Holds the addresses of the setting pointers, not their values, so the table stays right after
// BrSetDlgTakeText frees a text and stores a new one.
const Field kFields[] = {
    {621, "pop3server", &g_Settings.pop3server},   {622, "pop3userid", &g_Settings.pop3userid},
    {623, "pop3passwd", &g_Settings.pop3passwd},   {624, "smtpserver", &g_Settings.smtpserver},
    {625, "mailaddress", &g_Settings.mailaddress},
};

bool DoubleByte() { return VuQueryCodePage(nullptr) == 932; }

void ShowZones(VuHandle dialog) {
    VuHandle combo = VuWindowFromId(dialog, kZone);
    // Each zone is added at the end, so a list index equals its index in kZones; the selection
    // below relies on this. "+0900", for example, is index 25 in both.
    for (const char* z : kZones)
        VuSendMessage(combo, VM_LISTINSERTITEM, (uint32_t)LIST_END, (uint32_t)(uintptr_t)z);
    const uint32_t size = CfgTextSize("timezone");
    VuSendMessage(combo, VM_ENTRYSETTEXTLIMIT, size ? size - 1 : 0, 0);
    const char* zone = g_Settings.timezone ? g_Settings.timezone : "";
    int32_t found = -1;
    for (int32_t i = 0; i < (int32_t)(sizeof kZones / sizeof *kZones); i++)
        if (!strcmp(kZones[i], zone)) found = i;
    if (found >= 0) {
        VuSendMessage(combo, VM_LISTSELECTITEM, (uint32_t)found, 1);
    } else {
        // Not one of the list: nothing is chosen, and the value stays
        // there to keep or to replace.
        VuSetWindowText(VuWindowFromId(combo, kComboEntry), zone);
    }
}

// The signature as the edit shows it: under code page 932 it is held in
// ISO-2022-JP and shown, as it is typed, in Shift-JIS.
void ShowSignature(VuHandle dialog) {
    // A null or empty signature leaves the edit as it was created.
    const char* held = g_Settings.signature;
    if (!held || !*held) return;
    char* text = BrDupText(held);
    if (!text) return;
    // The conversion works in place on the copy, so the setting keeps its stored form. Text
    // without an escape byte has no ISO-2022-JP sequences and is shown as it is.
    if (DoubleByte() && strchr(text, 0x1B)) KanjiJisToSjis(text);
    VuHandle mle = VuWindowFromId(dialog, kSignature);
    // Measured after the conversion, which changes the length: a single kanji between its two
    // escape sequences takes 8 bytes in ISO-2022-JP and 2 in Shift-JIS.
    const uint32_t n = (uint32_t)strlen(text);
    int32_t at = 0;
    VuSendMessage(mle, kMleSetImportExport, (uint32_t)(uintptr_t)text, n + 1);
    VuSendMessage(mle, kMleImport, (uint32_t)(uintptr_t)&at, n);
    // The edit is told to let go of the buffer before it is freed.
    VuSendMessage(mle, kMleSetImportExport, 0, 0);
    VuFree(text);
}

void TakeSignature(VuHandle dialog) {
    VuHandle mle = VuWindowFromId(dialog, kSignature);
    int32_t length = VuSendMessage(mle, kMleQueryLength, 0, (uint32_t)-1);
    if (length < 0) length = 0;
    char* text = (char*)VuAlloc((uint32_t)length + 1);
    // Without memory the old signature stays, as it is freed only at the end.
    if (!text) return;
    int32_t at = 0, count = length;
    int32_t n = 0;
    // An empty edit skips the export and is stored as an empty string.
    if (length) {
        VuSendMessage(mle, kMleSetImportExport, (uint32_t)(uintptr_t)text, (uint32_t)length);
        n = VuSendMessage(mle, kMleExport, (uint32_t)(uintptr_t)&at, (uint32_t)(uintptr_t)&count);
        VuSendMessage(mle, kMleSetImportExport, 0, 0);
    }
    if (n < 0) n = 0;
    // Keeps n between 0 and length, so the terminator stays inside the buffer of length + 1 bytes:
    // a length of 10 and an answer of 12 give n = 10.
    if (n > length) n = length;
    text[n] = 0;
    char* held = text;
    if (DoubleByte()) {
        if (char* jis = KanjiSjisToJis(text)) {
            // The converter's result is released with delete[], but the setting with VuFree, so
            // the text is copied to the other heap. If that copy fails, the Shift-JIS text is
            // kept; it has no escape byte, so ShowSignature shows it unconverted.
            if ((held = BrDupText(jis)) != nullptr)
                VuFree(text);
            else
                held = text;
            delete[] jis;
        }
    }
    VuFree(g_Settings.signature);
    g_Settings.signature = held;
}

void TakeMail(VuHandle dialog) {
    for (const Field& f : kFields) BrSetDlgTakeText(dialog, f.id, f.key, f.setting);
    // The entry field is read, not the list's selection, so a zone that is not in the list is kept
    // too.
    char zone[64] = "";
    VuQueryWindowText(VuWindowFromId(VuWindowFromId(dialog, kZone), kComboEntry), sizeof zone,
                      zone);
    const uint32_t size = CfgTextSize("timezone");
    BrCutText(zone, size ? size - 1 : 0);
    VuFree(g_Settings.timezone);
    g_Settings.timezone = BrDupText(zone);
    // The box says keep and the flag says delete, so a checked box clears the bit; the init
    // message inverts it the same way.
    if (BrSetDlgChecked(dialog, kKeepOnServer))
        g_SettingFlags1 &= (uint8_t)~SF1_SERVERDELETE;
    else
        g_SettingFlags1 |= SF1_SERVERDELETE;
    TakeSignature(dialog);
}

}  // namespace

int32_t BrMailSettingsDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: {
            static const BrSetDlgLabel kLabels[] = {{600, 280}, {601, 281}, {602, 282},
                                                    {603, 283}, {604, 284}, {605, 285},
                                                    {606, 286}, {607, 288}, {kKeepOnServer, 287}};
            BrSetDlgLabels(dialog, 279, kLabels, (int)(sizeof kLabels / sizeof *kLabels));
            for (const Field& f : kFields) BrSetDlgShowText(dialog, f.id, f.key, *f.setting);
            ShowZones(dialog);
            BrSetDlgCheck(dialog, kKeepOnServer, !(g_SettingFlags1 & SF1_SERVERDELETE));
            ShowSignature(dialog);
            return 0;
        }
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case BR_SETDLG_OK:
                    // The controls are read into the settings before the dialog is dismissed.
                    TakeMail(dialog);
                    VuDismissDialog(dialog, 1);
                    return 0;
                case BR_SETDLG_CANCEL: VuDismissDialog(dialog, 0); return 0;
                default: return 0;
            }
        default: return VuDefDlgProc(dialog, msg, p1, p2);
    }
}
