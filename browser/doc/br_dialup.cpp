// The dial-up connection dialogs: dialog 203 dials the stub's dialer with
// the settings or hangs the modem up, shows what went wrong, and on success
// shows the rate the modem connected at.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "br_load.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_setdlg.h"
#include "br_setdlg_internal.h"
#include "br_settings.h"
#include "br_stub.h"
#include "doc_frame.h"
#include "doc_rdv.h"
#include "vu.h"
#include "vu_mouse.h"

namespace {

enum : uint32_t {
    kDialDialog = 203,
    kRun = 1,
    kDone = 2,
    kText = 3,
    kRowText = 20,  // bytes of a row's text, the terminator included
    kWaitPointer = 3,
    kArrowPointer = 1,
    kConnectedShown = 3000,  // ms
    kShownTimer = 1,
};

// The dialog manager shows a dialog once its queue holds nothing posted, and
// paints it before any timer comes: the dialog's work starts on a timer, so
// that the dialog stands on the screen, its text drawn, while it runs.
void RunWhenShown(VuHandle dialog) { VuStartTimer(VuQueryAnchor(dialog), dialog, kShownTimer, 1); }
bool Shown(VuHandle dialog, uint32_t msg, uint32_t p1) {
    if (msg != VM_TIMER || p1 != kShownTimer) return false;
    VuStopTimer(VuQueryAnchor(dialog), dialog, kShownTimer);
    VuPostMessage(dialog, VM_COMMAND, kRun, 0);
    return true;
}

uint16_t HangUp() {
    BrHangUpModem();
    return 0;
}

// The two things dialog 203 does, with the text it shows meanwhile.
struct DialRow {
    char text[kRowText];
    uint16_t (*action)(void);
};
DialRow s_rows[2] = {{"", BrDialStub}, {"", HangUp}};
const uint32_t kRowTexts[2] = {21, 22};

// The open dialog's row and what its action answered (dialogs are modal).
uint32_t s_row;
uint16_t s_result;

// What the dialer answered, as the user reads it.
uint32_t FailureText(uint16_t result) {
    switch (result) {
        case 1: return 30;
        case 32: return 24;
        case 34: return 25;
        case 36: return 26;
        case 48: return 27;
        case 58: return 28;
        default: return 29;
    }
}

void SetPointer(uint32_t id) {
    VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, id, 0));
}

// A setting cut to a field of the dial-up block: a whole number of
// characters, the terminator inside the field.
template <size_t N>
const char* Fit(char (&field)[N], const char* value) {
    const char* v = value ? value : "";
    const uint32_t n = BrWholeChars(v, N - 1);
    memcpy(field, v, n);
    field[n] = 0;
    return field;
}

}  // namespace

uint16_t BrDialStub(void) {
    const Settings& s = g_Settings;
    const uint32_t dns1 = StubParseAddress(s.dnsaddress1), dns2 = StubParseAddress(s.dnsaddress2);
    const uint32_t gw1 = StubParseAddress(s.gwaddress1), gw2 = StubParseAddress(s.gwaddress2);
    const uint32_t own = StubParseAddress(s.ipaddress), mask = StubParseAddress(s.subnetmask);
    BrReportProgress(PC_CLEAR);
    // Copies the size of the dialer's fields: a longer setting is cut on a
    // character, never in the middle of one nor past the field.
    DialBlock cut;
    StubDialArgs a = {};
    a.port = (uint16_t)s.CommPort;
    a.lineControl = 0;
    a.bitRate = (uint32_t)s.Bps;
    a.ioBase = (uint16_t)s.IOAddr;
    a.irq = (uint16_t)s.IRQ;
    a.init = Fit(cut.init, s.Init);
    a.initTimeout = (uint16_t)s.InitTimeout;
    a.ok = Fit(cut.ok, s.OK);
    a.dial = Fit(cut.dial, s.Dial);
    a.phone = Fit(cut.phone, s.dialphoneno);
    a.connectTimeout = (uint16_t)s.ConnectTimeout;
    a.connect = Fit(cut.connect, s.Connect);
    a.escape = Fit(cut.escape, s.Escape);
    a.hangup = Fit(cut.hangup, s.Hangup);
    a.hangupTimeout = (uint16_t)s.HangupTimeout;
    a.dcdAlwaysOn = (uint16_t)s.DCDAlwaysOn;
    a.protocol = 0;
    a.options = 0x211;
    a.pppTimeout = 60;
    a.user = Fit(cut.user, s.dialuserid);
    a.password = Fit(cut.password, s.dialpasswd);
    a.accm = 0x000A0000;
    a.callback = a.callbackCommand = a.node = "";
    a.dns1 = dns1;
    a.dns2 = dns2;
    a.gateway1 = gw1;
    a.gateway2 = gw2;
    a.address = own;
    a.mask = mask;
    a.domain = Fit(cut.domain, s.domainname);
    const uint16_t result = StubDial(&a);
    BrForgetText(cut.password, sizeof cut.password);
    return result;
}

void BrHangUpModem(void) {
    const Settings& s = g_Settings;
    StubHangUp(s.Escape, s.Hangup, s.OK, (uint16_t)s.HangupTimeout, (uint16_t)s.DCDAlwaysOn);
}

int32_t BrDialDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG:
            for (int i = 0; i < 2; i++) Fit(s_rows[i].text, BrGetMessageText(kRowTexts[i]));
            s_row = p2 ? 1 : 0;
            s_result = 0;
            BrCenterWindow(dialog);
            VuSetDialogItemText(dialog, kText, s_rows[s_row].text);
            RunWhenShown(dialog);
            return 0;
        case VM_TIMER:
            if (Shown(dialog, msg, p1)) return 0;
            break;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kRun:
                    SetPointer(kWaitPointer);
                    s_result = s_rows[s_row].action();
                    SetPointer(kArrowPointer);
                    if (s_row == 0 && s_result != BR_DIAL_CONNECTED)
                        VuMessageBox(VU_HWND_DESKTOP, dialog,
                                     BrGetMessageText(FailureText(s_result)), BrGetMessageText(23),
                                     1, 0x40);
                    VuPostMessage(dialog, VM_COMMAND, kDone, 0);
                    return 0;
                case kDone:
                    VuDismissDialog(dialog, s_row == 0 && s_result == BR_DIAL_CONNECTED ? 1 : 0);
                    return 0;
                default: return 0;
            }
        default: break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}

int32_t BrConnectedDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG: {
            const uint32_t rate = StubConnectRate();
            BrCenterWindow(dialog);
            const char* format = BrGetMessageText(31);
            char text[128];
            snprintf(text, sizeof text, format ? format : "", (long)rate);
            VuSetDialogItemText(dialog, kText, text);
            RunWhenShown(dialog);
            return 0;
        }
        case VM_TIMER:
            if (Shown(dialog, msg, p1)) return 0;
            break;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kRun:
                    VuSleep(kConnectedShown);
                    VuDismissDialog(dialog, 1);
                    return 0;
                case kDone: VuDismissDialog(dialog, 0); return 0;
                default: return 0;
            }
        default: break;
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}

uint32_t BrConnectDialup(void) {
    const uint32_t r =
        BrRunDialog(VU_HWND_DESKTOP, g_BrMain.client, BrDialDlgProc, kDialDialog, (void*)0);
    if (r != 0)
        BrRunDialog(VU_HWND_DESKTOP, g_BrMain.client, BrConnectedDlgProc, kDialDialog, nullptr);
    return r;
}

void BrDisconnectDialup(void) {
    // A remote-desktop session in the top frame ends before the line goes,
    // and says so.
    if (DocViewerActive(g_TopFrame)) g_DocRdv.disconnect(g_TopFrame, 1);
    BrRunDialog(VU_HWND_DESKTOP, g_BrMain.client, BrDialDlgProc, kDialDialog, (void*)1);
}
