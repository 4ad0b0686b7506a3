// The browser profile as the setup reads and writes it: the keys the wizard
// shows, their defaults, and the values written back after copying. Every
// other line of the file is kept by the profile service.
#include <stdio.h>
#include <string.h>

#include "br_settings_io.h"
#include "pc/dosrt.h"
#include "setup.h"
#include "setup_profile_io.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_profile.h"

namespace {

// ReadAll and WriteAll address the profile through these three section names. A value finds its
// way back on the next run because both sides use the same section and key, so a change to a name
// here leaves the values of existing profiles unread.
const char kNimbro[] = "Nimbro";
const char kModem[] = "Modem";
const char kInstall[] = "Install";
// Sixteen numbers in one string. The setup passes hsize through as text, from Query to Text, and
// does not parse it.
const char kHsize[] = "1,2,2,3,4,5,5,5,6,7,7,8,9,10,10,10";

// Read: an overwrite takes the target's own file; otherwise LW_INI names it.
// Written: a reconfiguration goes back to LW_INI; an installation writes
// the target's file.
int BrowserProfileName(char* out, size_t room, const SetupPaths* p, bool useTarget) {
    // An LW_INI that is set but empty counts as unset, so both cases end at the target's own file.
    const char* env = useTarget ? nullptr : dos_getenv("LW_INI");
    if (env && *env) {
        // A path of 259 characters still fits the callers' 260 bytes. A longer one answers 0 and
        // does not fall back to the target, so the setup does not work on a file other than the
        // one LW_INI names.
        if (strlen(env) >= room) return 0;
        strcpy(out, env);
        return 1;
    }
    return SetupJoinPath(out, room, p->targetDir, "data\\nimbro.ini");
}

// Offset and size let one loop in ReadAll fill members of different lengths.
struct TextKey {
    const char* name;
    size_t offset, size;
};
// The key in the file is the member's own name turned into a string, so renaming a member of
// SetupBrowserValues also renames its key. sizeof must see an array: for a pointer member it would
// give the pointer's size as the room.
#define TEXT(f) \
    { #f, offsetof(SetupBrowserValues, f), sizeof(SetupBrowserValues::f) }
// These keys have an empty default and need no further treatment, so ReadAll takes them in a loop.
// WriteAll does not walk this table; a key added here must be added there too, or it is read and
// not stored.
const TextKey kTexts[] = {
    TEXT(proxyserver), TEXT(smtpserver),  TEXT(mailaddress), TEXT(pop3server),  TEXT(pop3userid),
    TEXT(dialuserid),  TEXT(dialphoneno), TEXT(domainname),  TEXT(dnsaddress1), TEXT(dnsaddress2),
    TEXT(gwaddress1),  TEXT(gwaddress2),  TEXT(ipaddress),   TEXT(subnetmask),
};
#undef TEXT

struct FlagKey {
    const char* name;
    size_t offset;
    const char* def;
};
#define FLAG(f, d) \
    { #f, offsetof(SetupBrowserValues, f), d }
// The defaults are text because a missing key goes through the same "on" test as a stored value.
const FlagKey kFlags[] = {
    FLAG(keyboard, "on"),   FLAG(mono, "off"),         FLAG(serverdelete, "off"),
    FLAG(localsave, "off"), FLAG(imageinhibit, "off"), FLAG(animatedindicator, "on"),
    FLAG(javascript, "on"), FLAG(quorra, "on"),
};
#undef FLAG

// The record is packed: its flags are copied, never referenced in place.
void SetFlag(SetupBrowserValues* v, const FlagKey& k, uint32_t on) {
    // Four bytes are copied whatever the member is, so a member listed in kFlags must be that
    // wide; a narrower one would have its neighbour overwritten.
    memcpy((char*)v + k.offset, &on, sizeof on);
}

void Query(ProfileHandle* h, const char* section, const char* key, const char* def, char* field,
           size_t size) {
    VuQueryProfileString(h, section, key, def, field, (uint32_t)size);
}

// Undoes Writer::Quoted by taking off one outer pair in place: for "AT&F" with its quotes n is 6,
// four characters move down and the zero goes to index 4. A lone quote has n = 1 and stays, since
// it cannot be both ends of a pair.
void Unquote(char* s) {
    size_t n = strlen(s);
    if (n >= 2 && s[0] == '"' && s[n - 1] == '"') {
        memmove(s, s + 1, n - 2);
        s[n - 2] = 0;
    }
}

// Reads bare hexadecimal digits in either case and stops at the first other character: "3f8" gives
// 3, then 63, then 1016, which is 0x3F8. Text without a leading digit gives 0.
uint32_t Hex(const char* s) {
    uint32_t v = 0;
    while (*s == ' ' || *s == '\t') s++;
    for (;; s++) {
        const char c = *s;
        if (c >= '0' && c <= '9')
            v = v * 16 + (uint32_t)(c - '0');
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            v = v * 16 + (uint32_t)((c | 0x20) - 'a' + 10);
        else
            return v;
    }
}

// An empty value gets the installation's own file or folder.
void TargetFileOr(char* field, size_t size, const SetupPaths* p, const char* leaf, bool url) {
    if (field[0]) return;
    char path[260];
    if (!SetupJoinPath(path, sizeof path, p->targetDir, leaf)) return;
    if (url)
        snprintf(field, size, "file:///%s", path);
    else
        SetupCopyText(field, size, path);
    // Lowering comes after the copy so that the target directory, typed in whatever case, is
    // covered along with the leaf.
    SetupLowerText(field);
}

// Each key that is missing takes its default here, so an empty profile is as good an input as a
// full one. p->targetDir must be set before the call, because the file and folder defaults are
// built from it.
void ReadAll(ProfileHandle* h, SetupBrowserValues* v, SetupState* s, SetupPaths* p) {
    for (const TextKey& k : kTexts) Query(h, kNimbro, k.name, "", (char*)v + k.offset, k.size);
    Query(h, kNimbro, "timezone", "+0900", v->timezone, sizeof v->timezone);
    Query(h, kNimbro, "pop3passwd", "", v->pop3passwd, sizeof v->pop3passwd);
    Query(h, kNimbro, "dialpasswd", "", v->dialpasswd, sizeof v->dialpasswd);
    // The profile holds passwords scrambled, and the routine that Writer::Password uses also
    // undoes it. It must run exactly once per read: a second pass would scramble the clear text
    // again.
    CfgScramblePassword(v->pop3passwd);
    CfgScramblePassword(v->dialpasswd);
    Query(h, kNimbro, "homepage", "", v->homepage, sizeof v->homepage);
    // The query's empty default makes a missing key and a key without a value look alike, so both
    // get the installation's help page.
    TargetFileOr(v->homepage, sizeof v->homepage, p, "html\\help.htm", true);
    Query(h, kNimbro, "help", "", v->help, sizeof v->help);
    TargetFileOr(v->help, sizeof v->help, p, "html\\help.htm", true);
    Query(h, kNimbro, "mailfolder", "", v->mailfolder, sizeof v->mailfolder);
    TargetFileOr(v->mailfolder, sizeof v->mailfolder, p, "mailbox", false);
    Query(h, kNimbro, "diskcachefolder", "", v->diskcachefolder, sizeof v->diskcachefolder);
    TargetFileOr(v->diskcachefolder, sizeof v->diskcachefolder, p, "cache", false);
    Query(h, kNimbro, "quicklist", "", v->quicklist, sizeof v->quicklist);
    TargetFileOr(v->quicklist, sizeof v->quicklist, p, "data\\quick.dat", false);
    Query(h, kNimbro, "hsize", kHsize, v->hsize, sizeof v->hsize);
    v->maxmail = (uint32_t)VuQueryProfileInt(h, kNimbro, "maxmail", 100);
    v->javascriptstacksize = (uint32_t)VuQueryProfileInt(h, kNimbro, "javascriptstacksize", 1024);
    for (const FlagKey& k : kFlags) {
        char b[64];
        Query(h, kNimbro, k.name, k.def, b, sizeof b);
        // The text may stand anywhere in the value: "yes on" is on, and so is "none", which
        // contains it.
        SetFlag(v, k, strstr(b, "on") != nullptr);  // as the browser reads it: "ON" is off
    }

    s->port = (uint32_t)VuQueryProfileInt(h, kModem, "CommPort", 1);
    s->rate = (uint32_t)VuQueryProfileInt(h, kModem, "Bps", 38400);
    char b[64];
    // The address is stored as hexadecimal text, so it is queried as a string and parsed by Hex.
    // The defaults 3f8 and IRQ 4 are those of port 1, the default port, as in kPorts.
    Query(h, kModem, "IOAddr", "3f8", b, sizeof b);
    s->ioAddr = Hex(b);
    s->irq = (uint32_t)VuQueryProfileInt(h, kModem, "IRQ", 4);
    s->connectTimeout = (uint32_t)VuQueryProfileInt(h, kModem, "ConnectTimeout", 60);
    s->initTimeout = (uint32_t)VuQueryProfileInt(h, kModem, "InitTimeout", 4);
    s->hangupTimeout = (uint32_t)VuQueryProfileInt(h, kModem, "HangupTimeout", 10);
    Query(h, kModem, "Init", "ATZ", s->init, sizeof s->init);
    // Init and Dial are the two strings that WriteAll puts in quotes. OK, Connect, Escape and
    // Hangup are kept verbatim both ways, with any quotes the file had.
    Unquote(s->init);
    Query(h, kModem, "OK", "OK", s->ok, sizeof s->ok);
    Query(h, kModem, "Dial", "ATDT", s->dial, sizeof s->dial);
    Unquote(s->dial);
    Query(h, kModem, "Connect", "CONNECT", s->connect, sizeof s->connect);
    Query(h, kModem, "Escape", "~+++~", s->escape, sizeof s->escape);
    Query(h, kModem, "Hangup", "~ATH~", s->hangup, sizeof s->hangup);
    s->dcdAlwaysOn = (uint32_t)VuQueryProfileInt(h, kModem, "DCDAlwaysOn", 0);

    Query(h, kInstall, "Connection", "LAN", s->connection, sizeof s->connection);
    p->numDisks = (uint32_t)VuQueryProfileInt(h, kInstall, "NumofDisk", 2);
    char module[64];
    // A missing key counts as Professional, while a key present without a value compares unequal
    // and gives 0. Upper-casing the local copy makes the comparison blind to case.
    Query(h, kInstall, "Module", "Professional", module, sizeof module);
    SetupUpperText(module);
    p->module = strcmp(module, "PROFESSIONAL") == 0 ? 1 : 0;
}

// Writes one key; a refused key makes the whole write fail.
struct Writer {
    ProfileHandle* h;
    // Goes from true to false and not back, so WriteAll can write key after key without checking
    // and the caller looks once at the end.
    bool ok = true;
    void Text(const char* section, const char* key, const char* value) {
        if (!VuWriteProfileString(h, section, key, value)) ok = false;
    }
    void Number(const char* section, const char* key, uint32_t value) {
        // The largest value, 4294967295, takes ten digits and a zero, which fits.
        char b[16];
        snprintf(b, sizeof b, "%u", value);
        Text(section, key, b);
    }
    void OnOff(const char* key, uint32_t on) { Text(kNimbro, key, on ? "on" : "off"); }
    void Quoted(const char* section, const char* key, const char* value) {
        // The two quotes and the zero leave room for 257 characters of value.
        char b[260];
        snprintf(b, sizeof b, "\"%s\"", value);
        Text(section, key, b);
    }
    // Stored scrambled; the clear copy made for it does not stay behind.
    void Password(const char* key, const char* value) {
        // Scrambling works in place, so it is done on a copy and the caller's field stays readable
        // until SetupWriteBrowserProfile wipes it.
        char b[256];
        SetupCopyText(b, sizeof b, value);
        CfgScramblePassword(b);
        Text(kNimbro, key, b);
        SetupWipe(b, sizeof b);
    }
};

// The standard port addresses and interrupts, by port.
struct PortRes {
    // The text goes into the profile and the number into SetupState, so the two must name the same
    // address.
    const char* address;
    uint32_t ioAddr, irq;
};
// Indexed by port number less one. Ports 1 and 3 share interrupt 4, ports 2 and 4 share interrupt
// 3.
const PortRes kPorts[4] = {
    {"3f8", 0x3F8, 4}, {"2f8", 0x2F8, 3}, {"3e8", 0x3E8, 4}, {"2e8", 0x2E8, 3}};

// In a fresh file the keys appear in the order of these calls, which the tests compare byte for
// byte. The state is not constant here because the port's resources are set in it on the way.
void WriteAll(Writer& w, SetupBrowserValues* v, SetupState* s, SetupPaths* p) {
    w.Text(kNimbro, "proxyserver", v->proxyserver);
    w.Text(kNimbro, "homepage", v->homepage);
    w.Text(kNimbro, "smtpserver", v->smtpserver);
    w.Text(kNimbro, "timezone", v->timezone);
    w.Text(kNimbro, "mailaddress", v->mailaddress);
    w.Text(kNimbro, "pop3server", v->pop3server);
    w.Text(kNimbro, "pop3userid", v->pop3userid);
    w.Password("pop3passwd", v->pop3passwd);
    w.Text(kNimbro, "dialuserid", v->dialuserid);
    w.Password("dialpasswd", v->dialpasswd);
    const char* const addresses[][2] = {{"dialphoneno", v->dialphoneno},
                                        {"dnsaddress1", v->dnsaddress1},
                                        {"dnsaddress2", v->dnsaddress2},
                                        {"gwaddress1", v->gwaddress1},
                                        {"gwaddress2", v->gwaddress2},
                                        {"ipaddress", v->ipaddress},
                                        {"subnetmask", v->subnetmask},
                                        {"domainname", v->domainname},
                                        {"help", v->help},
                                        {"mailfolder", v->mailfolder},
                                        {"diskcachefolder", v->diskcachefolder},
                                        {"quicklist", v->quicklist},
                                        {"hsize", v->hsize}};
    for (const auto& kv : addresses) w.Text(kNimbro, kv[0], kv[1]);
    w.Number(kNimbro, "maxmail", v->maxmail);
    w.OnOff("keyboard", v->keyboard);
    w.OnOff("mono", v->mono);
    w.OnOff("serverdelete", v->serverdelete);
    w.OnOff("localsave", v->localsave);
    w.OnOff("imageinhibit", v->imageinhibit);
    // Lowered in a copy, because p->targetDir is written again below in its own case: the file
    // gets nimbrodir=c:\nimbro but TargetDir=C:\NIMBRO.
    char dir[sizeof p->targetDir];
    SetupCopyText(dir, sizeof dir, p->targetDir);
    SetupLowerText(dir);
    w.Text(kNimbro, "nimbrodir", dir);
    w.OnOff("animatedindicator", v->animatedindicator);
    w.OnOff("javascript", v->javascript);
    w.Number(kNimbro, "javascriptstacksize", v->javascriptstacksize);
    w.OnOff("quorra", v->quorra);

    // The port's address and interrupt are the standard ones of the port
    // chosen, whatever the profile held.
    const char* address = nullptr;
    // Port 3 takes entry 2: address 3e8, interrupt 4. For a port outside 1 to 4 the table has no
    // entry, so address stays null and the values in the state are kept.
    if (s->port >= 1 && s->port <= 4) {
        const PortRes& r = kPorts[s->port - 1];
        address = r.address;
        s->ioAddr = r.ioAddr;
        s->irq = r.irq;
    }
    char hex[16];
    if (!address) {
        // Written as Hex reads it, without a prefix: 0x123 becomes 123. The buffer is declared
        // outside the block because address points into it until the key is written.
        snprintf(hex, sizeof hex, "%x", s->ioAddr);
        address = hex;
    }
    w.Number(kModem, "CommPort", s->port);
    w.Number(kModem, "Bps", s->rate);
    w.Text(kModem, "IOAddr", address);
    w.Number(kModem, "IRQ", s->irq);
    w.Number(kModem, "ConnectTimeout", s->connectTimeout);
    w.Number(kModem, "InitTimeout", s->initTimeout);
    w.Number(kModem, "HangupTimeout", s->hangupTimeout);
    w.Quoted(kModem, "Init", s->init);
    w.Text(kModem, "OK", s->ok);
    w.Quoted(kModem, "Dial", s->dial);
    w.Text(kModem, "Connect", s->connect);
    w.Text(kModem, "Escape", s->escape);
    w.Text(kModem, "Hangup", s->hangup);
    w.Number(kModem, "DCDAlwaysOn", s->dcdAlwaysOn);

    w.Text(kInstall, "SourceDir", p->sourceDir);
    w.Text(kInstall, "TargetDir", p->targetDir);
    w.Text(kInstall, "Connection", s->connection);
    w.Number(kInstall, "NumofDisk", p->numDisks);
    w.Text(kInstall, "Module", p->module == 1 ? "Professional" : "Standard");
}

}  // namespace

// C:\NIMBRO with data\nimbro.ini is 9 + 1 + 15 = 25 characters, so room must be at least 26. An
// empty dir adds no backslash and gives the leaf alone.
int SetupJoinPath(char* out, size_t room, const char* dir, const char* leaf) {
    const size_t d = strlen(dir), l = strlen(leaf);
    // A backslash that is the second byte of a double-byte character is no
    // separator.
    const bool sep =
        d && !(dir[d - 1] == '\\' && VuQueryByteKind(dir, (int32_t)d - 1) != VU_BYTE_TRAIL);
    if (d + (sep ? 1 : 0) + l >= room) {
        // On failure the result is an empty string, not a cut path that might name another file.
        if (room) out[0] = 0;
        return 0;
    }
    memcpy(out, dir, d);
    if (sep) out[d] = '\\';
    // One byte more than the leaf's length, to bring its terminating zero along.
    memcpy(out + d + (sep ? 1 : 0), leaf, l + 1);
    return 1;
}

// A second byte may have the value of a capital letter, and changing it would make another
// character, so pairs are stepped over. A lead byte just before the end is not treated as a pair:
// skipping over the zero would run the loop past the string.
void SetupLowerText(char* s) {
    for (; *s; s++) {
        if (VuIsLeadByte((uint8_t)*s) && s[1]) {
            s++;
        } else if (*s >= 'A' && *s <= 'Z') {
            *s = (char)(*s + 32);
        }
    }
}

void SetupUpperText(char* s) {
    for (; *s; s++) {
        if (VuIsLeadByte((uint8_t)*s) && s[1]) {
            s++;
        } else if (*s >= 'a' && *s <= 'z') {
            *s = (char)(*s - 32);
        }
    }
}

void SetupCopyText(char* field, size_t room, const char* text) {
    if (!room) return;
    // A field copied onto itself already holds the result, so the overlapping copy is avoided.
    if (field == text) return;
    VuCopyWholeChars(0, text, -1, field, (int32_t)room);
}

int SetupProfileFileExists(const char* path) {
    uint32_t f = 0, action = 0;
    // The file is really opened for reading, so one that exists but cannot be opened answers 0 as
    // well.
    if (VuOpenFile(path, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return 0;
    VuCloseFile(f);
    return 1;
}

char* SetupLoadFile(const char* path, uint32_t* length) {
    uint32_t f = 0, action = 0, size = 0, got = 0;
    if (VuOpenFile(path, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return nullptr;
    char* text = nullptr;
    // The size is the position after seeking to the end, and the second seek returns to the start
    // for the read. The limit keeps size + 1 from overflowing.
    if (VuSetFilePointer(f, 0, 2, &size) == 0 && VuSetFilePointer(f, 0, 0, nullptr) == 0 &&
        size < 0x7FFFFFFFu) {
        text = (char*)VuAlloc(size + 1);
        // A short read counts as a failure. The buffer is wiped before it is freed even then,
        // since the part that arrived may hold a password.
        if (text && (VuReadFile(f, text, size, &got) || got != size)) {
            SetupFreeFile(text, size);
            text = nullptr;
        }
    }
    VuCloseFile(f);
    if (!text) return nullptr;
    text[size] = 0;
    *length = size;
    return text;
}

// length must be the one SetupLoadFile gave: the wipe covers that many bytes and the closing zero.
void SetupFreeFile(char* text, uint32_t length) {
    if (!text) return;
    SetupWipe(text, length + 1);
    VuFree(text);
}

// Works in place, and end must point at a writable byte: a last line without a line end puts its
// zero there, which is the extra byte SetupLoadFile allocates. For "a\r\nb" the first call gives
// "a", the second "b", the third null.
char* SetupCutLine(char** at, char* end) {
    char* line = *at;
    if (line >= end || *line == 0x1A) return nullptr;
    char* p = line;
    while (p < end && *p != '\n' && *p != 0x1A) p++;
    char* next = p < end && *p == '\n' ? p + 1 : p;
    // A Ctrl-Z ends the text; the line before it still counts.
    if (p < end && *p == 0x1A) next = end;
    *p = 0;
    // Looking back one byte is allowed only when the line is not empty; otherwise p[-1] would
    // belong to the line before.
    if (p > line && p[-1] == '\r') p[-1] = 0;
    *at = next;
    return line;
}

// Answers 1 when the profile came from a file and 0 when the records hold defaults, so 0 does not
// mean that they are unfilled. The answer speaks of the current profile, even when a migration
// then reads the earlier one.
int SetupReadBrowserProfile(SetupBrowserValues* v, SetupState* s, SetupPaths* p, int overwrite) {
    char name[260];
    ProfileHandle* h = nullptr;
    int read = 0;
    if (BrowserProfileName(name, sizeof name, p, overwrite != 0)) {
        h = VuOpenProfile(nullptr, name);
        // A handle alone is not taken as proof of a file: the profile must not be marked unread,
        // and the name must also open.
        read = h && !h->unread && SetupProfileFileExists(name);
    }
    // Nothing readable: every key takes its default from an empty profile
    // (a null handle would name the user profile).
    if (!h) h = VuProfileFromText("", "", 0);
    if (h) {
        ReadAll(h, v, s, p);
        VuCloseProfile(h);
    }
    // Comes last so that the earlier installation's values replace those just read.
    if (s->mode == SETUP_MODE_MIGRATE) SetupReadOldBrowserProfile(v, s, p);
    return read;
}

int SetupWriteBrowserProfile(SetupBrowserValues* v, SetupState* s, SetupPaths* p) {
    char name[260];
    int ok = 0;
    if (BrowserProfileName(name, sizeof name, p, s->mode != SETUP_MODE_RECONFIGURE)) {
        if (ProfileHandle* h = VuOpenProfile(nullptr, name)) {
            Writer w{h};
            WriteAll(w, v, s, p);
            // A key refused halfway leaves the file as it was.
            const bool good = w.ok && !h->unread;
            // Must happen before the close, which would otherwise store the changes made so far.
            if (!good) h->changed = 0;
            // The close stands first in the condition so that the handle is released even when the
            // write has already failed.
            ok = VuCloseProfile(h) && good;
        }
    }
    // Once stored, the passwords are no longer held in clear.
    SetupWipe(v->pop3passwd, sizeof v->pop3passwd);
    // Reached after a failed write too, so a caller that tries again must fill in both passwords
    // anew.
    SetupWipe(v->dialpasswd, sizeof v->dialpasswd);
    return ok;
}
