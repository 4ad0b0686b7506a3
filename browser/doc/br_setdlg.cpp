// The general settings dialog (610) with its two cache-size fields, the
// dial-up settings dialog (630), and the helpers the settings dialogs share.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "br_build.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_setdlg.h"
#include "br_setdlg_internal.h"
#include "br_settings.h"
#include "br_settings_io.h"
#include "ctl.h"
#include "vu.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_paint.h"

namespace {

// Moves settings between g_Settings and two dialogs: the init message fills the controls, OK reads
// them back, and Cancel leaves the settings as they were. Texts pass through BrSetDlgShowText and
// BrSetDlgTakeText, which look up the allowed length by the setting's key, while on/off settings
// are check boxes mapped to bytes or flag bits. The general dialog also subclasses its two size
// fields at init, and BrNumericFieldProc hands what it accepts to the procedure saved in
// s_fieldProc. That dialog's OK and Cancel put the saved procedure back before they dismiss it.
enum : uint32_t {
    kProxy = 611,
    kSocks = 612,
    kHome = 613,
    kUnderline = 614,
    kImages = 615,
    kScripts = 616,
    kViewer = 617,
    kMemoryCache = 618,
    kDiskCache = 619,
    kCompatible = 637,
    kAnimation = 638,
    kSizeDigits = 5,
    // Flags of a character message a cache-size field takes as it is:
    // virtual key, Ctrl, Alt, released.
    kNotTyped = 0x72,
};

// The procedure the cache-size fields had before the dialog subclassed them.
VuWindowProc s_fieldProc;

bool DoubleByte() { return VuQueryCodePage(nullptr) == 932; }

// The buffer holds any int32_t: the longest, -2147483648, takes 11 characters and the terminator.
void ShowNumber(VuHandle dialog, uint32_t id, int32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%d", (int)value);
    VuSendItemMessage(dialog, id, VM_ENTRYSETTEXTLIMIT, kSizeDigits, 0);
    VuSetDialogItemText(dialog, id, text);
}

// An empty field gives 0, and reading stops at the first character that cannot belong to the
// number, so "12a" gives 12.
int32_t TakeNumber(VuHandle dialog, uint32_t id) {
    char text[16] = "";
    VuQueryDialogItemText(dialog, id, sizeof text, text);
    return (int32_t)strtol(text, nullptr, 10);
}

// Both entry fields share the one saved procedure. A null answer from the subclass call is not
// stored, so it cannot wipe out a procedure already saved.
void SubclassSizeFields(VuHandle dialog) {
    for (uint32_t id : {kMemoryCache, kDiskCache}) {
        VuWindowProc old = VuSubclassWindow(VuWindowFromId(dialog, id), BrNumericFieldProc);
        if (old) s_fieldProc = old;
    }
}

// With nothing saved there is nothing to put back, and a null procedure is never installed.
void RestoreSizeFields(VuHandle dialog) {
    if (!s_fieldProc) return;
    for (uint32_t id : {kMemoryCache, kDiskCache})
        VuSubclassWindow(VuWindowFromId(dialog, id), s_fieldProc);
}

// Touches the given bit alone, since other settings live in the same byte: flags 0x05 with bit
// 0x04 become 0x01 for off and stay 0x05 for on.
void SetBit(uint8_t* flags, uint8_t bit, bool on) {
    *flags = on ? (uint8_t)(*flags | bit) : (uint8_t)(*flags & ~bit);
}

void InitGeneral(VuHandle dialog) {
    static const BrSetDlgLabel kLabels[] = {
        {600, 256},
        {601, 257},
        {602, 258},
        {603, 263},
        {604, 264},
        {605, 265},
        {606, 264},
        {kUnderline, 259},
        {kImages, 260},
        {kAnimation, 290},
#if !BR_REDUCED
        {kScripts, 261},
        {kCompatible, 289},
        {kViewer, 262},
#endif
    };
    BrSetDlgLabels(dialog, 255, kLabels, (int)(sizeof kLabels / sizeof *kLabels));
    const Settings& s = g_Settings;
    BrSetDlgShowText(dialog, kProxy, "proxyserver", s.proxyserver);
    BrSetDlgShowText(dialog, kSocks, "socksserver", s.socksserver);
    BrSetDlgShowText(dialog, kHome, "homepage", s.homepage);
    BrSetDlgCheck(dialog, kUnderline, s.anchorunderline);
    // The flag means images are held back, the box that they are shown, so the value is inverted
    // here and again in TakeGeneral.
    BrSetDlgCheck(dialog, kImages, !(g_SettingFlags1 & SF1_IMAGEINHIBIT));
    BrSetDlgCheck(dialog, kAnimation, g_SettingFlags1 & SF1_ANIMATEDINDICATOR);
    if (!BR_REDUCED) {
        const bool scripts = g_SettingFlags2 & SF2_JAVASCRIPT;
        BrSetDlgCheck(dialog, kScripts, scripts);
        BrSetDlgCheck(dialog, kCompatible, g_SettingFlags2 & SF2_JS_NS30);
        // This box depends on the scripts box, so it starts out enabled or disabled to match;
        // BrGeneralSettingsDlgProc keeps the two in step afterwards.
        VuEnableWindow(VuWindowFromId(dialog, kCompatible), scripts);
        BrSetDlgCheck(dialog, kViewer, s.quorra);
    }
    ShowNumber(dialog, kMemoryCache, s.memorycachesize);
    ShowNumber(dialog, kDiskCache, s.diskcachesize);
    SubclassSizeFields(dialog);
}

void TakeGeneral(VuHandle dialog) {
    Settings& s = g_Settings;
    BrSetDlgTakeText(dialog, kProxy, "proxyserver", &s.proxyserver);
    BrSetDlgTakeText(dialog, kSocks, "socksserver", &s.socksserver);
    BrSetDlgTakeText(dialog, kHome, "homepage", &s.homepage);
    const uint8_t underline = BrSetDlgChecked(dialog, kUnderline);
    // Compared before the setting is overwritten, and as 0 or 1 on both sides: a stored 2 with the
    // box checked is no change.
    const bool underlineChanged = underline != (s.anchorunderline != 0);
    s.anchorunderline = underline;
    SetBit(&g_SettingFlags1, SF1_IMAGEINHIBIT, !BrSetDlgChecked(dialog, kImages));
    SetBit(&g_SettingFlags1, SF1_ANIMATEDINDICATOR, BrSetDlgChecked(dialog, kAnimation));
    if (!BR_REDUCED) {
        SetBit(&g_SettingFlags2, SF2_JAVASCRIPT, BrSetDlgChecked(dialog, kScripts));
        // Read even while the box is disabled, so turning scripts off does not lose this choice.
        SetBit(&g_SettingFlags2, SF2_JS_NS30, BrSetDlgChecked(dialog, kCompatible));
        s.quorra = BrSetDlgChecked(dialog, kViewer);
    }
    const int32_t memory = TakeNumber(dialog, kMemoryCache);
    const int32_t disk = TakeNumber(dialog, kDiskCache);
    // Has to be worked out before the two assignments below; after them both comparisons would
    // find equal values.
    const bool sizesChanged = memory != s.memorycachesize || disk != s.diskcachesize;
    s.memorycachesize = memory;
    s.diskcachesize = disk;
    // Links are drawn underlined or not: the page paints again.
    if (underlineChanged && g_BrMain.frame) VuInvalidateRect(g_BrMain.frame, nullptr, 1);
    RestoreSizeFields(dialog);
    VuDismissDialog(dialog, 1);
    // The arenas are made at start-up: new sizes wait for the next one.
    if (sizesChanged)
        VuMessageBox(VU_HWND_DESKTOP, g_BrMain.client, BrGetMessageText(125), BrGetMessageText(124),
                     1, 0);
}

}  // namespace

// Steps one character at a time and stops before the one that would pass max. With a one-byte
// letter, then a double-byte character, and max 2, the second step would reach 3, so the result is
// 1.
uint32_t BrWholeChars(const char* text, uint32_t max) {
    const bool dbcs = DoubleByte();
    uint32_t at = 0;
    while (at < max && text[at]) {
        // A lead byte directly before the terminator counts as one byte, so the loop never steps
        // over the end of the text.
        const uint32_t n = dbcs && VuIsLeadByte((uint8_t)text[at]) && text[at + 1] ? 2 : 1;
        if (at + n > max) break;
        at += n;
    }
    return at;
}

// A null text is left alone. The terminator lands at or before the old one, so nothing is written
// past the text even when max is larger.
void BrCutText(char* text, uint32_t max) {
    if (text) text[BrWholeChars(text, max)] = 0;
}

void BrForgetText(char* text, uint32_t size) {
    volatile char* v = text;
    while (size--) *v++ = 0;
}

// The text must not be null. The terminator is copied too, and the caller owns the result and
// releases it with VuFree.
char* BrDupText(const char* text) {
    const size_t n = strlen(text);
    char* p = (char*)VuAlloc((uint32_t)n + 1);
    if (p) memcpy(p, text, n + 1);
    return p;
}

void BrSetDlgLabels(VuHandle dialog, uint32_t title, const BrSetDlgLabel* labels, int count) {
    VuSetWindowText(dialog, BrGetMessageText(title));
    for (int i = 0; i < count; i++)
        VuSetDialogItemText(dialog, labels[i].item, BrGetMessageText(labels[i].text));
    VuSetDialogItemText(dialog, BR_SETDLG_OK, BrGetMessageText(266));
    VuSetDialogItemText(dialog, BR_SETDLG_CANCEL, BrGetMessageText(267));
    BrCenterWindow(dialog);
}

void BrSetDlgShowText(VuHandle dialog, uint32_t id, const char* key, const char* value) {
    // The size counts the terminator: 64 would let 63 bytes be typed. A size of 0 gives limit 0,
    // because 0 - 1 would wrap to the largest uint32_t.
    const uint32_t size = CfgTextSize(key);
    VuSendItemMessage(dialog, id, VM_ENTRYSETTEXTLIMIT, size ? size - 1 : 0, 0);
    VuSetDialogItemText(dialog, id, value ? value : "");
}

void BrSetDlgTakeText(VuHandle dialog, uint32_t id, const char* key, char** setting) {
    // Room for more than any key keeps: what the field holds is cut here,
    // never by the buffer in the middle of a character.
    char text[512] = "";
    VuQueryDialogItemText(dialog, id, sizeof text, text);
    const uint32_t size = CfgTextSize(key);
    BrCutText(text, size ? size - 1 : 0);
    // The old value goes first, so when the copy fails the setting is null, which BrSetDlgShowText
    // shows as an empty field.
    VuFree(*setting);
    *setting = BrDupText(text);
    // It may have been a password.
    BrForgetText(text, sizeof text);
}

void BrSetDlgCheck(VuHandle dialog, uint32_t id, bool on) {
    VuSendItemMessage(dialog, id, VM_BUTTONSETCHECK, on ? 1 : 0, 0);
}

// Only the answer 1 counts as checked; any other answer reads as off.
bool BrSetDlgChecked(VuHandle dialog, uint32_t id) {
    return VuSendItemMessage(dialog, id, VM_BUTTONQUERYCHECK, 0, 0) == 1;
}

// Filters characters only; other messages go straight on to the saved procedure, or to the default
// one while none is saved.
int32_t BrNumericFieldProc(VuHandle field, uint32_t msg, uint32_t p1, uint32_t p2) {
    // An "A" with none of the mask's flags beeps and is dropped, while a "7" passes. A key with
    // any of those flags passes whatever its low byte is, which keeps cursor and editing keys
    // working.
    if (msg == VM_CHAR && !(p1 & kNotTyped)) {
        const char c = (char)(p2 & 0xFF);
        if (c < '0' || c > '9') {
            VuBeep(880, 50);
            return 0;
        }
    }
    return s_fieldProc ? s_fieldProc(field, msg, p1, p2) : VuDefWindowProc(field, msg, p1, p2);
}

int32_t BrGeneralSettingsDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: InitGeneral(dialog); return 0;
        case VM_CONTROLNOTIFY: {
            // The low half of p1 is the control and the high half the code: 0x00010268 is code 1
            // from control 616, the scripts box.
            const uint32_t code = p1 >> 16;
            if (!BR_REDUCED && (p1 & 0xFFFF) == kScripts && (code == 1 || code == 2))
                VuEnableWindow(VuWindowFromId(dialog, kCompatible),
                               BrSetDlgChecked(dialog, kScripts));
            return 0;
        }
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case BR_SETDLG_OK: TakeGeneral(dialog); return 0;
                case BR_SETDLG_CANCEL:
                    RestoreSizeFields(dialog);
                    VuDismissDialog(dialog, 0);
                    return 0;
                // Other commands are answered here and do not reach VuDefDlgProc, so they leave
                // the dialog open.
                default: return 0;
            }
        default: return VuDefDlgProc(dialog, msg, p1, p2);
    }
}

int32_t BrDialSettingsDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    struct Field {
        uint16_t id;
        const char* key;
        char** setting;
    };
    Settings& s = g_Settings;
    // Init and OK walk the same table, so a field is filled from and stored to the same setting
    // under the same key. It holds the addresses of the setting pointers, because BrSetDlgTakeText
    // replaces the pointers themselves.
    const Field fields[] = {
        {631, "dialuserid", &s.dialuserid},   {632, "dialpasswd", &s.dialpasswd},
        {633, "dialphoneno", &s.dialphoneno}, {634, "dnsaddress1", &s.dnsaddress1},
        {635, "dnsaddress2", &s.dnsaddress2}, {636, "domainname", &s.domainname},
    };
    switch (msg) {
        case VM_INITDIALOG: {
            static const BrSetDlgLabel kLabels[] = {{600, 269}, {601, 270}, {602, 271},
                                                    {603, 273}, {604, 274}, {605, 275}};
            BrSetDlgLabels(dialog, 268, kLabels, (int)(sizeof kLabels / sizeof *kLabels));
            for (const Field& f : fields) BrSetDlgShowText(dialog, f.id, f.key, *f.setting);
            return 0;
        }
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case BR_SETDLG_OK:
                    for (const Field& f : fields) BrSetDlgTakeText(dialog, f.id, f.key, f.setting);
                    VuDismissDialog(dialog, 1);
                    return 0;
                case BR_SETDLG_CANCEL: VuDismissDialog(dialog, 0); return 0;
                default: return 0;
            }
        default: return VuDefDlgProc(dialog, msg, p1, p2);
    }
}
