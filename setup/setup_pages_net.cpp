// The wizard's network pages: LAN addresses (508), the dial-up account
// (509) with its password confirmation (514), the modem (510), the
// dictionary directory (511), the address check and the dictionary step.
// A page stores what it shows only once every check of its Next has
// passed, so that a refused Next, Back or Cancel leaves the records as
// they were; the dial-up password's copies are cleared as soon as they are
// no longer needed.
#include <stdlib.h>
#include <string.h>

#include "ctl.h"
#include "ctl_spin.h"
#include "setup.h"
#include "vu.h"

namespace {

// "IP アドレスの形式が正しくありません。"
const char kBadAddress[] =
    "IP \x83\x41\x83\x68\x83\x8C\x83\x58\x82\xCC\x8C\x60\x8E\xAE\x82\xAA\x90\xB3\x82\xB5\x82\xAD"
    "\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
// "ユーザーID、パスワード、電話番号、DNSサーバー1をすべて入力してください"
const char kIncomplete[] =
    "\x83\x86\x81\x5B\x83\x55\x81\x5BID\x81\x41\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68\x81\x41"
    "\x93\x64\x98\x62\x94\xD4\x8D\x86\x81\x41"
    "DNS\x83\x54\x81\x5B\x83\x6F\x81\x5B"
    "1\x82\xF0\x82\xB7\x82\xD7\x82\xC4\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3"
    "\x82\xA2";
// "正しいパスワードを入力してください。"
const char kWrongPassword[] =
    "\x90\xB3\x82\xB5\x82\xA2\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68\x82\xF0\x93\xFC\x97\xCD"
    "\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42";
// "辞書ファイルのディレクトリーが指定されていません。よろしいですか?"
const char kNoDictionary[] =
    "\x8E\xAB\x8F\x91\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x66\x83\x42\x83\x8C\x83\x4E"
    "\x83\x67\x83\x8A\x81\x5B\x82\xAA\x8E\x77\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC"
    "\x82\xB9\x82\xF1\x81\x42\x82\xE6\x82\xEB\x82\xB5\x82\xA2\x82\xC5\x82\xB7\x82\xA9?";
// "確認"
const char kConfirmTitle[] = "\x8A\x6D\x94\x46";
// "パルス" and "トーン"; a single-byte code page cannot show them.
const char kPulse[] = "\x83\x70\x83\x8B\x83\x58";
const char kTone[] = "\x83\x67\x81\x5B\x83\x93";
const char kPulseSbcs[] = "Pulse";
const char kToneSbcs[] = "Tone";

// Button items every page shares.
enum : uint32_t { kNext = 1, kCancel = 2 };

enum : uint32_t {
    kAddressLimit = 15,
    kTextLimit = 255,  // the 256-byte fields with their terminating zero
    kInitLimit = 64,
    kDirLimit = 64,
};

// One entry field of a page and the record field it shows.
struct Field {
    uint32_t item;
    char* value;
    // The size is the record's room in bytes including the terminating zero, while the limit below
    // is how many characters the entry field accepts.
    uint32_t size;
    uint32_t limit;
    bool address;
};

// Room for the longest field's text and a character the limit cut.
struct FieldTexts {
    // Nine rows fit the longest table, the one DialFields builds. A longer table needs more rows
    // here, because Read indexes by table position without a bound.
    char text[9][kTextLimit + 2];
};

// The page's title, for the titles of its messages.
struct Title {
    char text[128];
    explicit Title(VuHandle page) {
        // Emptied first, so the title is still a terminated string if the query writes nothing.
        text[0] = 0;
        VuQueryWindowText(page, sizeof text, text);
    }
};

// Sets each limit before the text, so the field already has its full length when the record's text
// arrives.
void Show(VuHandle page, const Field* fields, int count) {
    for (int i = 0; i < count; i++) {
        VuSendItemMessage(page, fields[i].item, VM_ENTRYSETTEXTLIMIT, fields[i].limit, 0);
        VuSetDialogItemText(page, fields[i].item, fields[i].value);
    }
}

// Row i of the result belongs to row i of the table, so the later check and Store must be given
// the same table in the same order.
void Read(VuHandle page, const Field* fields, int count, FieldTexts* t) {
    for (int i = 0; i < count; i++) {
        t->text[i][0] = 0;
        VuQueryDialogItemText(page, fields[i].item, sizeof t->text[i], t->text[i]);
    }
}

void Store(const Field* fields, int count, const FieldTexts* t) {
    for (int i = 0; i < count; i++) {
        if (!fields[i].value) continue;
        // strncpy adds no zero when the text fills the room, hence the explicit one on the next
        // line. For shorter texts it pads with zeros, so nothing of a longer old value, such as a
        // former password, stays behind in the record.
        strncpy(fields[i].value, t->text[i], fields[i].size - 1);
        fields[i].value[fields[i].size - 1] = 0;
    }
}

// Shows the warning under the page's own title and then puts the focus on the field at fault. It
// doesn't end the page, so a caller only has to return to keep it up.
void Refuse(VuHandle page, uint32_t item, const char* text) {
    Title title(page);
    SetupMessage(text, title.text, VU_MB_OK | VU_MB_WARNING);
    VuFocusDialogItem(VuWindowFromId(page, item));
}

// The first field whose address the check refuses, or -1.
int FirstBadAddress(const Field* fields, int count, const FieldTexts* t) {
    // An empty address passes, since SetupCheckAddress accepts it; a page that requires one has to
    // test for that itself, as DialNext does for the first name server.
    for (int i = 0; i < count; i++)
        if (fields[i].address && !SetupCheckAddress(t->text[i])) return i;
    return -1;
}

// Overwrites the whole text an entry field holds before it goes: the field
// frees its buffer as it is, and a password must not outlive the page in
// freed memory.
void ClearField(VuHandle page, uint32_t item) {
    char filler[kTextLimit + 1];
    memset(filler, ' ', kTextLimit);
    filler[kTextLimit] = 0;
    // The blanks must go in before the empty text. There are 255 of them, as many as the password
    // fields' limit allows, so a password of full length is covered.
    VuSetDialogItemText(page, item, filler);
    VuSetDialogItemText(page, item, "");
}

// Ends the page with result 1 and names the page that follows. LanNext and ModemNext dismiss the
// page themselves instead, because SetupDictionaryStep chooses their next page.
void Leave(VuHandle page, uint32_t next) {
    VuDismissDialog(page, 1);
    SetupPostPage(next);
}

// What every page answers the same way: centring, help, cancel.
bool Common(VuHandle page, uint32_t msg, uint32_t p1, uint32_t helpItem, uint32_t helpId) {
    // The low 16 bits of p1 carry the item of a command. True means the message has been answered,
    // and the page procedure returns 0 without looking at it again.
    if (msg == VM_HELP || (msg == VM_COMMAND && (p1 & 0xFFFF) == helpItem)) {
        SetupRequestHelp(helpId);
        return true;
    }
    if (msg == VM_CLOSE || (msg == VM_COMMAND && (p1 & 0xFFFF) == kCancel)) {
        // The answer is dropped because the pages that come through here have nothing to clear.
        // The dial-up page needs it and so handles cancelling itself.
        SetupConfirmCancel(page);
        return true;
    }
    return false;
}

// ---- Page 508: LAN addresses ----

enum : uint32_t { kLanBack = 13, kLanHelp = 14, kLanHelpId = 554 };

// Fills f, which must have room for six entries, and returns their count. The values point
// straight into g_SetupValues, and DialFields points to the same address and domain records, so
// what is stored on one page shows up on the other.
int LanFields(Field* f) {
    SetupBrowserValues& v = g_SetupValues;
    const Field list[] = {
        {1, v.ipaddress, sizeof v.ipaddress, kAddressLimit, true},
        {3, v.dnsaddress1, sizeof v.dnsaddress1, kAddressLimit, true},
        {5, v.dnsaddress2, sizeof v.dnsaddress2, kAddressLimit, true},
        {7, v.gwaddress1, sizeof v.gwaddress1, kAddressLimit, true},
        {11, v.subnetmask, sizeof v.subnetmask, kAddressLimit, true},
        {9, v.domainname, sizeof v.domainname, kTextLimit, false},
    };
    // Copies the whole list without knowing the size of f; a new row means enlarging the arrays in
    // LanNext and SetupLanPageProc too.
    memcpy(f, list, sizeof list);
    return (int)(sizeof list / sizeof *list);
}

void LanNext(VuHandle page) {
    Field f[6];
    const int n = LanFields(f);
    FieldTexts t;
    Read(page, f, n, &t);
    const int bad = FirstBadAddress(f, n, &t);
    if (bad >= 0) {
        Refuse(page, f[bad].item, kBadAddress);
        return;
    }
    Store(f, n, &t);
    // Page 511 reads this to find its way back, so it is set before the dictionary step can bring
    // that page up.
    g_Setup.backFrom511 = SETUP_PAGE_LAN;
    VuDismissDialog(page, 1);
    SetupDictionaryStep();
}

// ---- Page 509: dial-up account and addresses; 514: the password again ----

enum : uint32_t {
    kDialUser = 1,
    kDialPassword = 3,
    kDialPhone = 5,
    kDialDns1 = 7,
    kDialBack = 21,
    kDialHelp = 22,
    kDialHelpId = 555,
    kConfirmField = 2,
    kConfirmBack = 3,
};

// The password typed on page 509 while page 514 asks for it again.
const char* s_typedPassword;

// The order of the rows matters: DialNext takes the first four as the account, and kPasswordAt
// picks the password out of row 1. New rows belong after these. The array passed in must hold nine
// entries.
int DialFields(Field* f) {
    SetupBrowserValues& v = g_SetupValues;
    const Field list[] = {
        {kDialUser, v.dialuserid, sizeof v.dialuserid, kTextLimit, false},
        {kDialPassword, v.dialpasswd, sizeof v.dialpasswd, kTextLimit, false},
        {kDialPhone, v.dialphoneno, sizeof v.dialphoneno, kTextLimit, false},
        {kDialDns1, v.dnsaddress1, sizeof v.dnsaddress1, kAddressLimit, true},
        {9, v.dnsaddress2, sizeof v.dnsaddress2, kAddressLimit, true},
        {11, v.gwaddress1, sizeof v.gwaddress1, kAddressLimit, true},
        {15, v.ipaddress, sizeof v.ipaddress, kAddressLimit, true},
        {17, v.subnetmask, sizeof v.subnetmask, kAddressLimit, true},
        {19, v.domainname, sizeof v.domainname, kTextLimit, false},
    };
    memcpy(f, list, sizeof list);
    return (int)(sizeof list / sizeof *list);
}

// The password's place in DialFields' table.
enum { kPasswordAt = 1 };

// The dial-up password's field and copies are cleared however the page
// ends.
void DialLeave(VuHandle page) { ClearField(page, kDialPassword); }

void DialNext(VuHandle page) {
    Field f[9];
    const int n = DialFields(f);
    FieldTexts t;
    // From here on t holds the typed password on the stack, so each way out of this function wipes
    // it first.
    Read(page, f, n, &t);
    const int bad = FirstBadAddress(f, n, &t);
    if (bad >= 0) {
        SetupWipe(&t, sizeof t);
        Refuse(page, f[bad].item, kBadAddress);
        return;
    }
    // The account (user, password, phone, first name server: the table's
    // first four) is all there or not there at all.
    int filled = 0, empty = -1;
    // With user and phone filled in but password and name server empty, filled is 2 and empty is
    // 1, so the focus goes to the password field. With all four empty the page is accepted, and
    // the empty values are stored.
    for (int i = 0; i < 4; i++) {
        if (t.text[i][0])
            filled++;
        else if (empty < 0)
            empty = i;
    }
    if (filled != 0 && filled != 4) {
        SetupWipe(&t, sizeof t);
        Refuse(page, f[empty].item, kIncomplete);
        return;
    }
    const char* password = t.text[kPasswordAt];
    // Only a password that differs from the stored one is asked for again. An unchanged or empty
    // one goes straight on to Store.
    if (password[0] && strcmp(password, g_SetupValues.dialpasswd) != 0) {
        // Points into t rather than at a copy. That holds because t outlives the dialog call
        // below; the pointer is reset right after it, before t is wiped.
        s_typedPassword = password;
        const uint32_t confirmed = VuDialogBox(VU_HWND_DESKTOP, page, SetupPasswordPageProc,
                                               g_Setup.module, SETUP_PAGE_PASSWORD, nullptr);
        s_typedPassword = nullptr;
        // Page 514 ends with 1 only after a matching entry and with 0 on Back, Cancel or close.
        if (confirmed != 1) {
            // Back on this page with nothing stored.
            SetupWipe(&t, sizeof t);
            VuFocusDialogItem(VuWindowFromId(page, kDialPassword));
            return;
        }
    }
    Store(f, n, &t);
    SetupWipe(&t, sizeof t);
    // The field has to be cleared while the page still exists, so this comes before Leave
    // dismisses it.
    DialLeave(page);
    Leave(page, SETUP_PAGE_MODEM);
}

// ---- Page 510: modem ----

enum : uint32_t {
    kModemPort = 1,
    kModemRate = 3,
    kModemInit = 5,
    kModemDial = 7,
    kModemBack = 9,
    kModemHelp = 10,
    kModemHelpId = 556,
};

// The index is the port number less one: ModemInit subtracts one and ModemNext adds it again.
const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4"};
const char* const kRates[] = {"2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// Pulse is index 0 and tone index 1, here and in the single-byte list; ModemInit and ModemNext
// rely on that order.
const char* const kDialKinds[] = {kPulse, kTone};
const char* const kDialKindsSbcs[] = {kPulseSbcs, kToneSbcs};
const char kPulsePrefix[] = "ATDP", kTonePrefix[] = "ATDT";

template <size_t N>
void SetSpin(VuHandle page, uint32_t item, const char* const (&texts)[N], uint32_t current) {
    VuSendItemMessage(page, item, VM_SPINSETARRAY, (uint32_t)(uintptr_t)texts, N);
    // A value outside the list selects the first entry. A stored port of 0 arrives as 0 - 1, which
    // wraps to 4294967295, and so shows COM1.
    VuSendItemMessage(page, item, VM_SPINSETCURRENTVALUE, current < N ? current : 0, 0);
}

// Gives 0 if the field reports nothing or a negative value. There is no upper bound here, as the
// list's length isn't known; ModemNext checks that for each list.
uint32_t SpinIndex(VuHandle page, uint32_t item) {
    int32_t index = 0;
    VuSendItemMessage(page, item, VM_SPINQUERYVALUE, (uint32_t)(uintptr_t)&index, 0);
    return index < 0 ? 0 : (uint32_t)index;
}

void ModemInit(VuHandle page) {
    const SetupState& s = g_SetupState;
    SetSpin(page, kModemPort, kPorts, s.port - 1);
    // A stored rate that isn't in the list leaves this at 0 and shows 2400; 19200, for example, is
    // found at index 3.
    uint32_t rate = 0;
    for (uint32_t i = 0; i < sizeof kRates / sizeof *kRates; i++)
        if (strtoul(kRates[i], nullptr, 10) == s.rate) rate = i;
    SetSpin(page, kModemRate, kRates, rate);
    // Only the exact pulse prefix selects pulse. Any other text, the empty one included, shows
    // tone.
    const uint32_t pulse = strcmp(s.dial, kPulsePrefix) == 0 ? 0 : 1;
    // Code page 932 is Japanese Shift-JIS, the encoding of the kPulse and kTone bytes.
    if (VuQueryCodePage(g_Setup.anchor) == 932)
        SetSpin(page, kModemDial, kDialKinds, pulse);
    else
        SetSpin(page, kModemDial, kDialKindsSbcs, pulse);
    VuSendItemMessage(page, kModemInit, VM_ENTRYSETTEXTLIMIT, kInitLimit, 0);
    VuSetDialogItemText(page, kModemInit, s.init);
}

void ModemNext(VuHandle page) {
    SetupState& s = g_SetupState;
    char init[kInitLimit + 2] = "";
    VuQueryDialogItemText(page, kModemInit, sizeof init, init);
    const uint32_t port = SpinIndex(page, kModemPort);
    const uint32_t rate = SpinIndex(page, kModemRate);
    const uint32_t dial = SpinIndex(page, kModemDial);
    strncpy(s.init, init, sizeof s.init - 1);
    s.init[sizeof s.init - 1] = 0;
    // Index 2 becomes port 3, COM3; an index beyond the list falls back to port 1, as the rate
    // below falls back to its first entry.
    s.port = (port < 4 ? port : 0) + 1;
    s.rate = (uint32_t)strtoul(kRates[rate < 7 ? rate : 0], nullptr, 10);
    strcpy(s.dial, dial == 0 ? kPulsePrefix : kTonePrefix);
    g_Setup.backFrom511 = SETUP_PAGE_MODEM;
    VuDismissDialog(page, 1);
    SetupDictionaryStep();
}

// ---- Page 511: dictionary directory ----

enum : uint32_t { kDictField = 1, kDictBack = 3, kDictHelp = 4, kDictHelpId = 557 };

void DictionaryNext(VuHandle page) {
    char dir[kDirLimit + 2] = "";
    VuQueryDialogItemText(page, kDictField, sizeof dir, dir);
    // An empty directory is allowed, but only after the user says yes. Any other answer returns to
    // the field with nothing stored.
    if (!dir[0] &&
        SetupMessage(kNoDictionary, kConfirmTitle, VU_MB_YESNO | VU_MB_QUERY) != VU_MBID_YES) {
        VuFocusDialogItem(VuWindowFromId(page, kDictField));
        return;
    }
    strncpy(g_SetupState.dictDir, dir, sizeof g_SetupState.dictDir - 1);
    g_SetupState.dictDir[sizeof g_SetupState.dictDir - 1] = 0;
    Leave(page, SETUP_PAGE_FONTS);
}

}  // namespace

// Returns 1 for an empty or null text as well as for four decimal groups of 0 to 255 parted by
// dots, and 0 for anything else, blanks included.
int SetupCheckAddress(const char* text) {
    if (!text || !text[0]) return 1;
    if (strlen(text) >= 16) return 0;
    const char* p = text;
    for (int group = 0; group < 4; group++) {
        // The first group has no dot before it; for the others p moves past the dot. A text that
        // ends early, such as "10.0", fails on its terminating zero here, before anything behind
        // it is read.
        if (group && *p++ != '.') return 0;
        int digits = 0, value = 0;
        while (*p >= '0' && *p <= '9') {
            // Three digits at most keep value at 999 or below, so it can't overflow. Leading zeros
            // are accepted and read as decimal: "010" is 10.
            if (++digits > 3) return 0;
            value = value * 10 + (*p++ - '0');
        }
        // Refuses a group without digits, as in "1..2.3", and one like 300 that is too large.
        if (!digits || value > 255) return 0;
    }
    // Anything left after the fourth group, such as the last dot of "1.2.3.4.", makes the address
    // invalid.
    return *p == 0;
}

void SetupDictionaryStep(void) {
    char found[5][144];
    // The search runs only when no directory is stored. Just its result counts here: page 511 is
    // asked for when it is zero, and the entries in found are not used.
    const bool ask = !g_SetupState.dictDir[0] && !SetupFindDictionaries(nullptr, found);
    SetupPostPage(ask ? SETUP_PAGE_DICTIONARY : SETUP_PAGE_FONTS);
}

int32_t SetupLanPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (Common(page, msg, p1, kLanHelp, kLanHelpId)) return 0;
    switch (msg) {
        case VM_INITDIALOG: {
            SetupCenterDialog(page);
            Field f[6];
            Show(page, f, LanFields(f));
            return 0;
        }
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kNext: LanNext(page); break;
                // Back reads nothing from the fields, so edits made on the page are dropped.
                case kLanBack: Leave(page, SETUP_PAGE_CONNECTION); break;
            }
            return 0;
    }
    return VuDefDlgProc(page, msg, p1, p2);
}

int32_t SetupDialUpPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_HELP || (msg == VM_COMMAND && (p1 & 0xFFFF) == kDialHelp)) {
        SetupRequestHelp(kDialHelpId);
        return 0;
    }
    if (msg == VM_CLOSE || (msg == VM_COMMAND && (p1 & 0xFFFF) == kCancel)) {
        // Cleared only once cancelling is confirmed; otherwise the page stays up and must keep
        // what was typed.
        if (SetupConfirmCancel(page)) DialLeave(page);
        return 0;
    }
    switch (msg) {
        case VM_INITDIALOG: {
            SetupCenterDialog(page);
            Field f[9];
            // The password is shown as it is (it is typed where it is seen).
            Show(page, f, DialFields(f));
            return 0;
        }
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kNext: DialNext(page); break;
                case kDialBack:
                    DialLeave(page);
                    Leave(page, SETUP_PAGE_CONNECTION);
                    break;
            }
            return 0;
        case VM_DESTROY:
            // Ended some other way (the program quits while the page is
            // up): the typed password still goes before the field frees it.
            DialLeave(page);
            break;
    }
    return VuDefDlgProc(page, msg, p1, p2);
}

int32_t SetupPasswordPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_INITDIALOG:
            SetupCenterDialog(page);
            VuSendItemMessage(page, kConfirmField, VM_ENTRYSETTEXTLIMIT, kTextLimit, 0);
            return 0;
        // Closing the window counts as Back: p1 is replaced, because for this message it holds no
        // item, and the command case does the rest.
        case VM_CLOSE: p1 = kConfirmBack; [[fallthrough]];
        case VM_COMMAND: {
            const uint32_t item = p1 & 0xFFFF;
            if (item == kNext) {
                char again[kTextLimit + 2] = "";
                VuQueryDialogItemText(page, kConfirmField, sizeof again, again);
                // An empty entry never matches, nor does any entry when no password is waiting in
                // s_typedPassword.
                const bool same =
                    again[0] && s_typedPassword && strcmp(again, s_typedPassword) == 0;
                // Wiped before Refuse, so the copy doesn't stay on the stack while the message
                // waits for an answer.
                SetupWipe(again, sizeof again);
                if (!same) {
                    Refuse(page, kConfirmField, kWrongPassword);
                    return 0;
                }
                ClearField(page, kConfirmField);
                VuDismissDialog(page, 1);
            } else if (item == kConfirmBack || item == kCancel) {
                ClearField(page, kConfirmField);
                VuDismissDialog(page, 0);
            }
            return 0;
        }
        case VM_DESTROY: ClearField(page, kConfirmField); break;
    }
    return VuDefDlgProc(page, msg, p1, p2);
}

int32_t SetupModemPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (Common(page, msg, p1, kModemHelp, kModemHelpId)) return 0;
    switch (msg) {
        case VM_INITDIALOG:
            SetupCenterDialog(page);
            ModemInit(page);
            return 0;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kNext: ModemNext(page); break;
                // The stored password is shown again on the dial-up page, so Next there doesn't
                // ask for confirmation unless it is changed.
                case kModemBack: Leave(page, SETUP_PAGE_DIALUP); break;
            }
            return 0;
    }
    return VuDefDlgProc(page, msg, p1, p2);
}

int32_t SetupDictionaryPageProc(VuHandle page, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (Common(page, msg, p1, kDictHelp, kDictHelpId)) return 0;
    switch (msg) {
        case VM_INITDIALOG:
            SetupCenterDialog(page);
            VuSendItemMessage(page, kDictField, VM_ENTRYSETTEXTLIMIT, kDirLimit, 0);
            VuSetDialogItemText(page, kDictField, g_SetupState.dictDir);
            return 0;
        case VM_COMMAND:
            switch (p1 & 0xFFFF) {
                case kNext: DictionaryNext(page); break;
                case kDictBack:
                    // Any value other than the modem page leads back to the LAN page.
                    Leave(page, g_Setup.backFrom511 == SETUP_PAGE_MODEM ? SETUP_PAGE_MODEM
                                                                        : SETUP_PAGE_LAN);
                    break;
            }
            return 0;
    }
    return VuDefDlgProc(page, msg, p1, p2);
}
