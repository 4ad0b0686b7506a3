// Files of an earlier version of the suite and the installation file, read
// line by line: the earlier browser profile, its modem file, install.ini.
#include <stdio.h>
#include <string.h>

#include "br_settings_io.h"
#include "setup.h"
#include "setup_profile_io.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_heap.h"

namespace {

// Takes space and tab only. Line ends are left to ValueLength, and "=" is tested apart, because a
// password's text may not be skipped into the way a plain value's separators are.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The key at the start of the line (after blanks) and followed by a blank,
// a tab or "=": answers where its value part starts, or null. A key inside
// another word ("mypop3server" for "pop3server") is no match.
const char* AfterKey(const char* line, const char* key) {
    // An empty key is refused because strncmp over zero characters would match every line.
    if (!line || !key || !*key) return nullptr;
    if (line[0] == '#' || line[0] == ';') return nullptr;
    while (IsBlank(*line)) line++;
    const size_t n = strlen(key);
    if (strncmp(line, key, n) != 0) return nullptr;
    const char c = line[n];
    // The pointer returned stands on the separator, not on the value: FindPassword steps over
    // exactly one "=", SetupFindKey over a whole run of blanks and "=". A key that ends the line
    // without a separator gives null.
    return (IsBlank(c) || c == '=') ? line + n : nullptr;
}

size_t ValueLength(const char* v) {
    size_t n = 0;
    while (v[n] && v[n] != '\r' && v[n] != '\n') n++;
    return n;
}

// The value is not terminated at n, so a terminated copy is made for SetupCopyText. With room 0
// the field is not touched; when memory runs out it becomes empty.
void CopyCut(char* field, size_t room, const char* v, size_t n) {
    if (!room) return;
    char* tmp = (char*)VuAlloc((uint32_t)n + 1);
    if (!tmp) {
        field[0] = 0;
        return;
    }
    memcpy(tmp, v, n);
    tmp[n] = 0;
    SetupCopyText(field, room, tmp);
    // The copy may hold a password, so all n + 1 bytes are cleared before the memory goes back.
    SetupWipe(tmp, n + 1);
    VuFree(tmp);
}

// A password follows its key and "=" directly, blanks included (they may
// be part of the scrambled text, as may "=").
int FindPassword(const char* line, const char* key, char* value, size_t room) {
    const char* p = AfterKey(line, key);
    // A blank before the "=" means no match. From "pop3passwd= a=b" the text taken is " a=b".
    if (!p || *p != '=') return 0;
    p++;
    CopyCut(value, room, p, ValueLength(p));
    CfgScramblePassword(value);
    return 1;
}

// Stops at the first character that is no digit: "57600,n" gives 57600. Text without digits gives
// 0, which looks like a real zero, so callers ask HasDigit first. Beyond 32 bits the value wraps.
uint32_t Number(const char* text) {
    uint32_t v = 0;
    while (IsBlank(*text)) text++;
    while (*text >= '0' && *text <= '9') v = v * 10 + (uint32_t)(*text++ - '0');
    return v;
}
bool HasDigit(const char* text) {
    while (IsBlank(*text)) text++;
    return *text >= '0' && *text <= '9';
}

void Unquote(char* s) {
    size_t n = strlen(s);
    // The length test keeps a lone quote from counting as both ends; a pair with nothing between
    // becomes the empty string.
    if (n >= 2 && s[0] == '"' && s[n - 1] == '"') {
        memmove(s, s + 1, n - 2);
        s[n - 2] = 0;
    }
}

// The earlier profile's keys, tried in this order on each line.
enum OldKind : uint8_t { OLD_TEXT, OLD_PASSWORD, OLD_NUMBER, OLD_ONOFF };
// Offset and size place the field inside SetupBrowserValues, so one loop can fill every kind. For
// numbers and switches TakeOldLine copies four bytes without looking at size.
struct OldKey {
    const char* name;
    uint8_t kind;
    size_t offset, size;
};
#define TEXT_AT(f)  OLD_TEXT, offsetof(SetupBrowserValues, f), sizeof(SetupBrowserValues::f)
#define PASS_AT(f)  OLD_PASSWORD, offsetof(SetupBrowserValues, f), sizeof(SetupBrowserValues::f)
#define ONOFF_AT(f) OLD_ONOFF, offsetof(SetupBrowserValues, f), sizeof(uint32_t)
// AfterKey wants a separator after the key, so "modem" cannot take the line of a longer word that
// begins with it.
const OldKey kOldKeys[] = {
    {"proxyserver", TEXT_AT(proxyserver)},
    {"smtpserver", TEXT_AT(smtpserver)},
    {"timezone", TEXT_AT(timezone)},
    {"mailaddress", TEXT_AT(mailaddress)},
    {"pop3server", TEXT_AT(pop3server)},
    {"pop3userid", TEXT_AT(pop3userid)},
    {"pop3passwd", PASS_AT(pop3passwd)},
    {"dialuserid", TEXT_AT(dialuserid)},
    {"dialpasswd", PASS_AT(dialpasswd)},
    {"dialphoneno", TEXT_AT(dialphoneno)},
    {"dnsaddress1", TEXT_AT(dnsaddress1)},
    {"dnsaddress2", TEXT_AT(dnsaddress2)},
    {"gwaddress1", TEXT_AT(gwaddress1)},
    {"gwaddress2", TEXT_AT(gwaddress2)},
    {"ipaddress", TEXT_AT(ipaddress)},
    {"subnetmask", TEXT_AT(subnetmask)},
    {"domainname", TEXT_AT(domainname)},
    {"modem", TEXT_AT(modemFile)},
    {"maxmail", OLD_NUMBER, offsetof(SetupBrowserValues, maxmail), sizeof(uint32_t)},
    {"keyboard", ONOFF_AT(keyboard)},
    {"mono", ONOFF_AT(mono)},
    {"serverdelete", ONOFF_AT(serverdelete)},
    {"localsave", ONOFF_AT(localsave)},
    {"imageinhibit", ONOFF_AT(imageinhibit)},
};
#undef TEXT_AT
#undef PASS_AT
#undef ONOFF_AT

// One line of the earlier profile: the first key found in it takes its
// value.
void TakeOldLine(SetupBrowserValues* v, const char* line) {
    char* base = (char*)v;
    char value[256];
    for (const OldKey& k : kOldKeys) {
        if (k.kind == OLD_PASSWORD) {
            if (FindPassword(line, k.name, base + k.offset, k.size)) return;
            continue;
        }
        if (!SetupFindKey(line, k.name, value, sizeof value)) continue;
        if (k.kind == OLD_TEXT) {
            SetupCopyText(base + k.offset, k.size, value);
        } else if (k.kind == OLD_NUMBER) {
            // The record is packed: numbers are copied in, never stored in place.
            if (HasDigit(value)) {
                const uint32_t n = Number(value);
                memcpy(base + k.offset, &n, sizeof n);
            }
        } else {
            // A value containing "on" in lower case sets 1; "off", "ON" or an empty value stores
            // 0.
            const uint32_t on = strstr(value, "on") != nullptr;
            memcpy(base + k.offset, &on, sizeof on);
        }
        return;
    }
}

// What a missing earlier profile leaves: the values a fresh installation
// starts from.
void OldDefaults(SetupBrowserValues* v, SetupPaths* p) {
    snprintf(v->homepage, sizeof v->homepage, "file:///%s\\html\\help.htm", p->targetDir);
    SetupLowerText(v->homepage);
    SetupCopyText(v->help, sizeof v->help, v->homepage);
    SetupCopyText(v->timezone, sizeof v->timezone, "+0900");
    v->keyboard = 1;
    v->mono = v->serverdelete = v->localsave = v->imageinhibit = 0;
    v->maxmail = 100;
    const struct {
        char* field;
        size_t size;
        const char* leaf;
        bool lower;
    } places[] = {{v->quicklist, sizeof v->quicklist, "data\\quick.dat", true},
                  {v->mailfolder, sizeof v->mailfolder, "mailbox", true},
                  {v->diskcachefolder, sizeof v->diskcachefolder, "cache", true},
                  {v->modemFile, sizeof v->modemFile, "data\\modem.ini", false}};
    for (const auto& at : places) {
        // A path that cannot be joined leaves its field empty. The modem file alone keeps its
        // case.
        if (!SetupJoinPath(at.field, at.size, p->targetDir, at.leaf)) at.field[0] = 0;
        if (at.lower) SetupLowerText(at.field);
    }
    SetupCopyText(v->hsize, sizeof v->hsize, "1,2,2,3,4,5,5,5,6,7,7,8,9,10,10,10");
}

}  // namespace

void SetupWipe(void* data, size_t size) {
    // Through a volatile pointer, so that the clearing is not left out.
    volatile uint8_t* b = (volatile uint8_t*)data;
    while (size--) *b++ = 0;
}

// Blanks and "=" are skipped as one run, so "modem x", "modem=x" and "modem = x" all give "x". An
// empty value still counts as found and answers 1; on 0 the caller's buffer is left as it was.
int SetupFindKey(const char* line, const char* key, char* value, size_t room) {
    const char* p = AfterKey(line, key);
    if (!p) return 0;
    while (IsBlank(*p) || *p == '=') p++;
    const size_t n = ValueLength(p);
    // A value still holding "=" is no value of this key.
    if (memchr(p, '=', n)) return 0;
    CopyCut(value, room, p, n);
    return 1;
}

int SetupReadOldBrowserProfile(SetupBrowserValues* v, SetupState*, SetupPaths* p) {
    char name[260];
    uint32_t length = 0;
    char* text = SetupJoinPath(name, sizeof name, p->oldDir, "data\\nimbro.ini")
                     ? SetupLoadFile(name, &length)
                     : nullptr;
    // A path that cannot be joined is treated like a missing file. When the file loads, no
    // defaults are set: fields whose key is absent keep what the caller put there.
    if (!text) {
        OldDefaults(v, p);
        return 0;
    }
    char* at = text;
    while (char* line = SetupCutLine(&at, text + length)) TakeOldLine(v, line);
    SetupFreeFile(text, length);
    return 1;
}

// Each line goes to the first key that matches. Port and rate change only when a digit is present,
// Init and Dial lose one pair of outer quotes, and without a file the state stays untouched and
// the answer is 0.
int SetupReadOldModemFile(SetupState* s, SetupPaths* p) {
    char name[260];
    uint32_t length = 0;
    char* text = SetupJoinPath(name, sizeof name, p->oldDir, "data\\modem.ini")
                     ? SetupLoadFile(name, &length)
                     : nullptr;
    if (!text) return 0;
    char value[256];
    char* at = text;
    while (char* line = SetupCutLine(&at, text + length)) {
        if (SetupFindKey(line, "CommPort", value, sizeof value)) {
            if (HasDigit(value)) s->port = Number(value);
        } else if (SetupFindKey(line, "Bps", value, sizeof value)) {
            if (HasDigit(value)) s->rate = Number(value);
        } else if (SetupFindKey(line, "Init", value, sizeof value)) {
            Unquote(value);
            SetupCopyText(s->init, sizeof s->init, value);
        } else if (SetupFindKey(line, "Dial", value, sizeof value)) {
            Unquote(value);
            SetupCopyText(s->dial, sizeof s->dial, value);
        }
    }
    SetupFreeFile(text, length);
    return 1;
}

int SetupReadInstallFile(const char* path, SetupPaths* p) {
    uint32_t length = 0;
    // A null path counts as a missing file: the answer is 0 and p is unchanged.
    char* text = path ? SetupLoadFile(path, &length) : nullptr;
    if (!text) return 0;
    char value[256];
    char* at = text;
    while (char* line = SetupCutLine(&at, text + length)) {
        if (SetupFindKey(line, "Video", value, sizeof value))
            SetupCopyText(p->video, sizeof p->video, value);
        else if (SetupFindKey(line, "Connection", value, sizeof value))
            SetupCopyText(p->connection, sizeof p->connection, value);
    }
    SetupFreeFile(text, length);
    return 1;
}
