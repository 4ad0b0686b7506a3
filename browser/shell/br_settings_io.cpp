// The browser profile named by LW_INI: read once at start-up, written back
// by the Save-settings command. Only the keys the browser writes are
// rewritten; the profile service keeps every other byte of the file.
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "br_kanji.h"
#include "br_settings_io.h"
#include "pc/dosrt.h"
#include "vu_anchor.h"
#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_profile.h"

namespace {

const char kNimbro[] = "Nimbro";
const char kPrint[] = "Print";
const char kModem[] = "Modem";
constexpr unsigned kScrambleSeed = 0x4E51;

// What the signature file held when it was read, and the text derived from
// it, so that an unchanged signature is written back byte for byte.
char* g_signatureRaw;
uint32_t g_signatureRawLength;
char* g_signatureRead;

char* Dup(const char* s, size_t n) {
    char* p = (char*)VuAlloc((uint32_t)n + 1);
    if (p) {
        memcpy(p, s, n);
        p[n] = 0;
    }
    return p;
}
char* Dup(const char* s) { return Dup(s, strlen(s)); }

bool IsCodePage932() { return VuQueryCodePage(nullptr) == 932; }

void SignatureName(char* out, size_t size) {
    const char* folder = g_Settings.mailfolder ? g_Settings.mailfolder : "";
    const size_t n = strlen(folder);
    snprintf(out, size, "%s%ssign.txt", folder, (n && folder[n - 1] == '\\') ? "" : "\\");
}

// How a key is stored in the profile and held in memory.
enum KeyKind : uint8_t {
    KIND_TEXT,       // a string, held as a heap copy
    KIND_PASSWORD,   // a string stored scrambled, held plain
    KIND_QUOTED,     // a string stored within double quotes
    KIND_AGENT,      // a string whose default is appName "/" appVersion
    KIND_NUMBER,     // a decimal number
    KIND_HEX,        // a number stored as hexadecimal text
    KIND_ONOFF,      // on/off held in a byte of its own
    KIND_FLAG1,      // on/off held in a bit of g_SettingFlags1
    KIND_FLAG2,      // on/off held in a bit of g_SettingFlags2
    KIND_HSIZE,      // the heading sizes: a list of numbers
    KIND_SIGNATURE,  // no key: where the signature file comes in the order
    KIND_COUNT
};
enum : uint8_t { KEPT = 0, WRITTEN = 1 };

struct SettingKey {
    const char* section;
    const char* name;
    uint8_t kind;
    uint8_t written;   // WRITTEN: written back by CfgWriteSettings
    uint16_t size;     // texts: the buffer read into, the terminator included
    uint32_t place;    // offset of the field in Settings; flag kinds: the bit
    const char* text;  // default of texts
    int32_t number;    // default of numbers, and of on/off values (1 on)
};
#define AT(field) offsetof(Settings, field)

// Every key in the order it is read and written. The profile file is only
// rewritten when it is closed, so the signature file's place among the
// keys matters for reading alone.
const SettingKey kKeys[] = {
    {kNimbro, "proxyserver", KIND_TEXT, WRITTEN, 255, AT(proxyserver), "", 0},
    {kNimbro, "socksserver", KIND_TEXT, WRITTEN, 255, AT(socksserver), "", 0},
    {kNimbro, "homepage", KIND_TEXT, WRITTEN, 255, AT(homepage), "", 0},
    {kNimbro, "smtpserver", KIND_TEXT, WRITTEN, 255, AT(smtpserver), "", 0},
    {kNimbro, "timezone", KIND_TEXT, WRITTEN, 10, AT(timezone), "", 0},
    {kNimbro, "mailaddress", KIND_TEXT, WRITTEN, 255, AT(mailaddress), "", 0},
    {kNimbro, "serverdelete", KIND_FLAG1, WRITTEN, 0, SF1_SERVERDELETE, nullptr, 0},
    {kNimbro, "localsave", KIND_FLAG1, WRITTEN, 0, SF1_LOCALSAVE, nullptr, 0},
    {kNimbro, "mailfolder", KIND_TEXT, WRITTEN, 255, AT(mailfolder), "", 0},
    {kNimbro, "maxmail", KIND_NUMBER, WRITTEN, 0, AT(maxmail), nullptr, 100},
    {kNimbro, "pop3server", KIND_TEXT, WRITTEN, 255, AT(pop3server), "", 0},
    {kNimbro, "pop3userid", KIND_TEXT, WRITTEN, 255, AT(pop3userid), "", 0},
    {kNimbro, "pop3passwd", KIND_PASSWORD, WRITTEN, 255, AT(pop3passwd), "", 0},
    {kNimbro, "dialuserid", KIND_TEXT, WRITTEN, 255, AT(dialuserid), "", 0},
    {kNimbro, "dialpasswd", KIND_PASSWORD, WRITTEN, 255, AT(dialpasswd), "", 0},
    {kNimbro, "dialphoneno", KIND_TEXT, WRITTEN, 255, AT(dialphoneno), "", 0},
    {kNimbro, "dnsaddress1", KIND_TEXT, WRITTEN, 32, AT(dnsaddress1), "", 0},
    {kNimbro, "dnsaddress2", KIND_TEXT, WRITTEN, 32, AT(dnsaddress2), "", 0},
    {kNimbro, "gwaddress1", KIND_TEXT, WRITTEN, 32, AT(gwaddress1), "", 0},
    {kNimbro, "gwaddress2", KIND_TEXT, WRITTEN, 32, AT(gwaddress2), "", 0},
    {kNimbro, "ipaddress", KIND_TEXT, WRITTEN, 32, AT(ipaddress), "", 0},
    {kNimbro, "subnetmask", KIND_TEXT, WRITTEN, 32, AT(subnetmask), "", 0},
    {kNimbro, "domainname", KIND_TEXT, WRITTEN, 255, AT(domainname), "", 0},
    {kNimbro, "nimbrodir", KIND_TEXT, WRITTEN, 255, AT(nimbrodir), "", 0},
    {kNimbro, "keyboard", KIND_FLAG1, WRITTEN, 0, SF1_KEYBOARD, nullptr, 1},
    {kNimbro, "imageinhibit", KIND_FLAG1, WRITTEN, 0, SF1_IMAGEINHIBIT, nullptr, 0},
// The reduced build has no script engine and no viewer: their keys are
// neither read nor written.
#ifndef NIMBRO_REDUCED_BUILD
    {kNimbro, "javascript", KIND_FLAG2, WRITTEN, 0, SF2_JAVASCRIPT, nullptr, 0},
    {kNimbro, "js_ns30", KIND_FLAG2, WRITTEN, 0, SF2_JS_NS30, nullptr, 0},
    {kNimbro, "javascriptstacksize", KIND_NUMBER, KEPT, 0, AT(javascriptstacksize), nullptr, 256},
    {kNimbro, "javascriptgarbage", KIND_NUMBER, KEPT, 0, AT(javascriptgarbage), nullptr, 100},
#endif
    {kNimbro, "hsize", KIND_HSIZE, WRITTEN, 54, AT(hsize), "4,3,6,5,7,7,7", 0},
    {kNimbro, "help", KIND_TEXT, WRITTEN, 255, AT(help), "", 0},
    {kNimbro, "quicklist", KIND_TEXT, WRITTEN, 255, AT(quicklist), "", 0},
    {kNimbro, "mono", KIND_FLAG1, WRITTEN, 0, SF1_MONO, nullptr, 0},
    {kNimbro, "animatedindicator", KIND_FLAG1, WRITTEN, 0, SF1_ANIMATEDINDICATOR, nullptr, 1},
    {kNimbro, "maxconnection", KIND_NUMBER, WRITTEN, 0, AT(maxconnection), nullptr, 4},
    {kNimbro, "encoding", KIND_NUMBER, WRITTEN, 0, AT(encoding), nullptr, 0},
    {kNimbro, "drawinterval", KIND_NUMBER, WRITTEN, 0, AT(drawinterval), nullptr, 2},
    {kNimbro, "historysize", KIND_NUMBER, WRITTEN, 0, AT(historysize), nullptr, 50},
    {kNimbro, "memorycachesize", KIND_NUMBER, WRITTEN, 0, AT(memorycachesize), nullptr, 300},
    {kNimbro, "diskcachesize", KIND_NUMBER, WRITTEN, 0, AT(diskcachesize), nullptr, 0},
    {kNimbro, "diskcachefolder", KIND_TEXT, KEPT, 255, AT(diskcachefolder), "", 0},
    {kNimbro, "disablediskcachewrite", KIND_ONOFF, KEPT, 0, AT(disablediskcachewrite), nullptr, 0},
    {kNimbro, "diskcachecheck", KIND_ONOFF, KEPT, 0, AT(diskcachecheck), nullptr, 1},
    {kNimbro, "framebordercolor", KIND_NUMBER, KEPT, 0, AT(framebordercolor), nullptr, 0},
    {kNimbro, "disablemenu", KIND_ONOFF, KEPT, 0, AT(disablemenu), nullptr, 0},
    {kNimbro, "bitmapcache", KIND_ONOFF, KEPT, 0, AT(bitmapcache), nullptr, 0},
    {kNimbro, "anchorunderline", KIND_ONOFF, WRITTEN, 0, AT(anchorunderline), nullptr, 0},
#ifndef NIMBRO_REDUCED_BUILD
    {kNimbro, "quorra", KIND_ONOFF, WRITTEN, 0, AT(quorra), nullptr, 1},
    {kNimbro, "qrraversion2", KIND_ONOFF, KEPT, 0, AT(qrraversion2), nullptr, 0},
    {kNimbro, "qrraforcehost", KIND_TEXT, KEPT, 255, AT(qrraforcehost), "", 0},
#endif
    {kNimbro, "appCodeName", KIND_TEXT, KEPT, 255, AT(appCodeName), "VADEVA", 0},
    {kNimbro, "appName", KIND_TEXT, KEPT, 255, AT(appName), "Nimbro", 0},
    {kNimbro, "appVersion", KIND_TEXT, KEPT, 255, AT(appVersion), "4.00 (DOS; I)", 0},
    // After appName and appVersion: its default is made of their values.
    {kNimbro, "userAgent", KIND_AGENT, KEPT, 255, AT(userAgent), nullptr, 0},
    {kNimbro, "initialhotspot", KIND_FLAG2, KEPT, 0, SF2_INITIALHOTSPOT, nullptr, 0},
    // A mail address by custom, so not scrambled.
    {kNimbro, "ftppassword", KIND_TEXT, KEPT, 255, AT(ftppassword), BR_FTP_PASSWORD_DEFAULT, 0},
    {kPrint, "PrintURL", KIND_FLAG1, WRITTEN, 0, SF1_PRINTURL, nullptr, 1},
    {kPrint, "PrintPage", KIND_FLAG1, WRITTEN, 0, SF1_PRINTPAGE, nullptr, 1},
    {nullptr, nullptr, KIND_SIGNATURE, WRITTEN, 0, AT(signature), nullptr, 0},
    {kModem, "CommPort", KIND_NUMBER, WRITTEN, 0, AT(CommPort), nullptr, 1},
    {kModem, "Bps", KIND_NUMBER, WRITTEN, 0, AT(Bps), nullptr, 38400},
    {kModem, "IOAddr", KIND_HEX, WRITTEN, 32, AT(IOAddr), "3f8", 0},
    {kModem, "IRQ", KIND_NUMBER, WRITTEN, 0, AT(IRQ), nullptr, 4},
    {kModem, "ConnectTimeout", KIND_NUMBER, WRITTEN, 0, AT(ConnectTimeout), nullptr, 60},
    {kModem, "InitTimeout", KIND_NUMBER, WRITTEN, 0, AT(InitTimeout), nullptr, 4},
    {kModem, "HangupTimeout", KIND_NUMBER, WRITTEN, 0, AT(HangupTimeout), nullptr, 10},
    {kModem, "Init", KIND_QUOTED, WRITTEN, 255, AT(Init), "ATZ", 0},
    {kModem, "OK", KIND_QUOTED, WRITTEN, 255, AT(OK), "OK", 0},
    {kModem, "Dial", KIND_QUOTED, WRITTEN, 255, AT(Dial), "ATDT", 0},
    {kModem, "Connect", KIND_QUOTED, WRITTEN, 255, AT(Connect), "CONNECT", 0},
    {kModem, "Escape", KIND_QUOTED, WRITTEN, 255, AT(Escape), "~+++~", 0},
    {kModem, "Hangup", KIND_QUOTED, WRITTEN, 255, AT(Hangup), "~ATH~", 0},
    {kModem, "DCDAlwaysOn", KIND_NUMBER, WRITTEN, 0, AT(DCDAlwaysOn), nullptr, 0},
};
#undef AT

template <typename T>
T& Field(const SettingKey& k) {
    return *(T*)((char*)&g_Settings + k.place);
}

// The text of a key, cut to the key's buffer and to the one given.
void Query(ProfileHandle* h, const SettingKey& k, const char* def, char* buf, uint32_t size) {
    VuQueryProfileString(h, k.section, k.name, def, buf, size < k.size ? size : k.size);
}

void ReadTextOr(ProfileHandle* h, const SettingKey& k, const char* def) {
    char buf[256];
    Query(h, k, def, buf, sizeof buf);
    Field<char*>(k) = Dup(buf);
}
void ReadText(ProfileHandle* h, const SettingKey& k) { ReadTextOr(h, k, k.text); }
void ReadPassword(ProfileHandle* h, const SettingKey& k) {
    ReadText(h, k);
    if (Field<char*>(k)) CfgScramblePassword(Field<char*>(k));
}
// Enclosing double quotes are not part of the value.
void ReadQuoted(ProfileHandle* h, const SettingKey& k) {
    char buf[256];
    Query(h, k, k.text, buf, sizeof buf);
    size_t n = strlen(buf);
    const char* s = buf;
    if (n >= 2 && buf[0] == '"' && buf[n - 1] == '"') {
        s = buf + 1;
        n -= 2;
    }
    Field<char*>(k) = Dup(s, n);
}
void ReadAgent(ProfileHandle* h, const SettingKey& k) {
    const Settings& s = g_Settings;
    char agent[512];
    snprintf(agent, sizeof agent, "%s/%s", s.appName ? s.appName : "",
             s.appVersion ? s.appVersion : "");
    agent[254] = 0;
    ReadTextOr(h, k, agent);
}
void ReadNumber(ProfileHandle* h, const SettingKey& k) {
    Field<int32_t>(k) = VuQueryProfileInt(h, k.section, k.name, k.number);
}
void ReadHex(ProfileHandle* h, const SettingKey& k) {
    char buf[32];
    Query(h, k, k.text, buf, sizeof buf);
    Field<int32_t>(k) = (int32_t)strtoul(buf, nullptr, 16);
}
void ReadHsize(ProfileHandle* h, const SettingKey& k) {
    char buf[54];
    Query(h, k, k.text, buf, sizeof buf);
    CfgParseHsize(buf, &Field<uint8_t>(k));
}

// On/off values: a byte of their own, or a bit of one of the flag bytes.
uint8_t* FlagByte(const SettingKey& k) {
    return k.kind == KIND_FLAG1 ? &g_SettingFlags1 : &g_SettingFlags2;
}
void ReadOnOff(ProfileHandle* h, const SettingKey& k) {
    char buf[256];
    VuQueryProfileString(h, k.section, k.name, k.number ? "on" : "off", buf, sizeof buf);
    const bool on = CfgIsOn(buf);
    if (k.kind == KIND_ONOFF) {
        Field<uint8_t>(k) = on;
    } else {
        uint8_t* flags = FlagByte(k);
        *flags = on ? (uint8_t)(*flags | k.place) : (uint8_t)(*flags & ~k.place);
    }
}
void ReadSignature(ProfileHandle*, const SettingKey& k) { Field<char*>(k) = CfgReadSignature(); }

bool WriteValue(ProfileHandle* h, const SettingKey& k, const char* v) {
    return VuWriteProfileString(h, k.section, k.name, v ? v : "") != 0;
}
const char* TextOf(const SettingKey& k) { return Field<char*>(k) ? Field<char*>(k) : ""; }
bool WriteText(ProfileHandle* h, const SettingKey& k) { return WriteValue(h, k, TextOf(k)); }
// A scrambled copy is written; the value in memory stays plain.
bool WritePassword(ProfileHandle* h, const SettingKey& k) {
    char b[256];
    snprintf(b, sizeof b, "%s", TextOf(k));
    CfgScramblePassword(b);
    return WriteValue(h, k, b);
}
bool WriteQuoted(ProfileHandle* h, const SettingKey& k) {
    char b[260];
    snprintf(b, sizeof b, "\"%s\"", TextOf(k));
    return WriteValue(h, k, b);
}
bool WriteNumber(ProfileHandle* h, const SettingKey& k) {
    char b[16];
    snprintf(b, sizeof b, "%d", (int)Field<int32_t>(k));
    return WriteValue(h, k, b);
}
bool WriteHex(ProfileHandle* h, const SettingKey& k) {
    char b[16];
    snprintf(b, sizeof b, "%x", (unsigned)Field<int32_t>(k));
    return WriteValue(h, k, b);
}
// All 16 sizes, joined by commas.
bool WriteHsize(ProfileHandle* h, const SettingKey& k) {
    const uint8_t* sizes = &Field<uint8_t>(k);
    char b[80];
    int n = 0;
    for (int i = 0; i < 16; ++i)
        n += snprintf(b + n, sizeof b - (size_t)n, i ? ",%d" : "%d", sizes[i]);
    return WriteValue(h, k, b);
}
bool WriteOnOff(ProfileHandle* h, const SettingKey& k) {
    const bool on = k.kind == KIND_ONOFF ? Field<uint8_t>(k) != 0 : (*FlagByte(k) & k.place) != 0;
    return WriteValue(h, k, on ? "on" : "off");
}
// A signature file that cannot be written does not fail the save.
bool WriteSignature(ProfileHandle*, const SettingKey&) {
    CfgWriteSignature();
    return true;
}

struct KindOps {
    void (*read)(ProfileHandle* h, const SettingKey& k);
    bool (*write)(ProfileHandle* h, const SettingKey& k);
    bool heap;  // the field is a heap string
};
const KindOps kKinds[] = {
    {ReadText, WriteText, true},           {ReadPassword, WritePassword, true},
    {ReadQuoted, WriteQuoted, true},       {ReadAgent, WriteText, true},
    {ReadNumber, WriteNumber, false},      {ReadHex, WriteHex, false},
    {ReadOnOff, WriteOnOff, false},        {ReadOnOff, WriteOnOff, false},
    {ReadOnOff, WriteOnOff, false},        {ReadHsize, WriteHsize, false},
    {ReadSignature, WriteSignature, true},
};
static_assert(sizeof kKinds / sizeof *kKinds == KIND_COUNT, "one entry per kind");

// An encoding the browser does not know is taken as automatic detection.
void KeepKnownEncoding() {
    int32_t& e = g_Settings.encoding;
    if (e != 0 && e != 1 && e != 3) e = 0;
}

// Reads every key; the signature file too when asked.
void ReadAll(ProfileHandle* h, bool signature) {
    for (const SettingKey& k : kKeys)
        if (signature || k.kind != KIND_SIGNATURE) kKinds[k.kind].read(h, k);
    KeepKnownEncoding();
}

// A file replaced as the profile service replaces profiles: the new text
// goes to a temporary file, the old file steps aside and comes back when
// the new one cannot take its place, so the old or the new text is always
// there to open.
// The name with its extension replaced (DOS names take one extension).
void Sibling(const char* name, const char* ext, char* out, size_t size) {
    snprintf(out, size, "%s", name);
    char* dot = strrchr(out, '.');
    char* sep = strrchr(out, '\\');
    if (dot && (!sep || dot > sep)) *dot = 0;
    const size_t n = strlen(out);
    snprintf(out + n, size - n, ".%s", ext);
}

bool ReplaceFile(const char* name, const char* text, uint32_t length) {
    char temp[310], backup[310];
    Sibling(name, "NQT", temp, sizeof temp);
    Sibling(name, "NQB", backup, sizeof backup);
    VuDeleteFile(temp);
    uint32_t f = 0, action = 0, wrote = 0;
    if (VuOpenFile(temp, &f, &action, 0, 0, VU_CREATE_NEW, VU_MODE_WRITE, 0)) return false;
    uint32_t err = VuWriteFile(f, text, length, &wrote);
    if (!err && wrote != length) err = 1;
    if (VuCloseFile(f)) err = 1;
    if (err) {
        VuDeleteFile(temp);
        return false;
    }
    VuDeleteFile(backup);
    const uint32_t moved = VuMoveFile(name, backup);
    if (VuMoveFile(temp, name)) {
        if (!moved) VuMoveFile(backup, name);
        VuDeleteFile(temp);
        return false;
    }
    VuDeleteFile(backup);
    return true;
}

// Reads a whole file; a replacement cut short leaves the old text beside it.
char* ReadFileWhole(const char* name, uint32_t* length) {
    char backup[310];
    Sibling(name, "NQB", backup, sizeof backup);
    for (const char* n : {name, (const char*)backup}) {
        uint32_t f = 0, action = 0, size = 0, pos = 0, got = 0;
        if (VuOpenFile(n, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) continue;
        char* text = nullptr;
        if (!VuSetFilePointer(f, 0, 2, &size) && !VuSetFilePointer(f, 0, 0, &pos) &&
            (text = (char*)VuAlloc(size + 1)) != nullptr) {
            if (VuReadFile(f, text, size, &got) || got != size) {
                VuFree(text);
                text = nullptr;
            } else {
                text[size] = 0;
                *length = size;
            }
        }
        VuCloseFile(f);
        return text;
    }
    return nullptr;
}

}  // namespace

uint32_t CfgTextSize(const char* key) {
    for (const SettingKey& k : kKeys)
        if (k.name && !strcmp(k.name, key) && kKinds[k.kind].heap) return k.size;
    return 0;
}

bool CfgIsOn(const char* value) { return value && strstr(value, "on") != nullptr; }

void CfgParseHsize(const char* t, uint8_t sizes[16]) {
    memset(sizes, 0, 16);
    for (int i = 0; i < 16 && t; ++i) {
        while (*t == ' ') ++t;
        bool neg = *t == '-';
        if (*t == '-' || *t == '+') ++t;
        uint32_t n = 0;
        while (*t >= '0' && *t <= '9') n = n * 10 + (uint32_t)(*t++ - '0');
        sizes[i] = (uint8_t)(neg ? -n : n);
        t = strchr(t, ',');
        if (t) ++t;
    }
}

void CfgScramblePassword(char* text) {
    dos_srand(kScrambleSeed);
    for (uint8_t* p = (uint8_t*)text; *p; ++p) {
        const int r = dos_rand();
        if (*p >= 32 && *p <= 126) *p = (uint8_t)((r - *p + 126) % 95 + 32);
    }
}

bool CfgReadSettings(void) {
    const char* lw = dos_getenv("LW_INI");
    const char* mvu = dos_getenv("MVU_INI");
    if (!lw || !*lw || !mvu || !*mvu) return false;
    const int fd = dos_open(mvu, DOS_O_RDONLY);
    if (fd < 0) return false;
    dos_close(fd);
    ProfileHandle* h = VuOpenProfile(nullptr, lw);
    if (!h) return false;
    ReadAll(h, true);
    VuCloseProfile(h);
    return true;
}

bool CfgReadSettingsFromText(const char* text, size_t length) {
    ProfileHandle* h = VuProfileFromText("", text, (uint32_t)length);
    if (!h) return false;
    ReadAll(h, false);
    h->changed = 0;
    VuCloseProfile(h);
    return true;
}

bool CfgWriteSettings(void) {
    const char* lw = dos_getenv("LW_INI");
    if (!lw || !*lw) return false;
    ProfileHandle* h = VuOpenProfile(nullptr, lw);
    if (!h) return false;
    bool ok = true;
    for (const SettingKey& k : kKeys)
        if (k.written) ok &= kKinds[k.kind].write(h, k);
    ok &= VuCloseProfile(h) != 0;
    return ok;
}

void CfgFreeSettings(void) {
    for (const SettingKey& k : kKeys) {
        if (!kKinds[k.kind].heap) continue;
        VuFree(Field<char*>(k));
        Field<char*>(k) = nullptr;
    }
    VuFree(g_signatureRaw);
    VuFree(g_signatureRead);
    g_signatureRaw = g_signatureRead = nullptr;
    g_signatureRawLength = 0;
}

char* CfgReadSignature(void) {
    char name[300];
    SignatureName(name, sizeof name);
    VuFree(g_signatureRaw);
    VuFree(g_signatureRead);
    g_signatureRaw = g_signatureRead = nullptr;
    uint32_t n = 0;
    char* raw = ReadFileWhole(name, &n);
    if (!raw) return Dup("");
    g_signatureRaw = raw;
    g_signatureRawLength = n;
    char* held = nullptr;
    if (IsCodePage932()) {
        char* j = KanjiSjisToJis(raw);
        if (j) {
            held = Dup(j);
            delete[] j;
        }
    } else {
        held = Dup(raw, n);
    }
    if (held) g_signatureRead = Dup(held);
    return held;
}

void CfgWriteSignature(void) {
    const char* held = g_Settings.signature;
    if (!held) return;
    char name[300];
    SignatureName(name, sizeof name);
    // Unchanged since it was read: the file keeps exactly what it held,
    // whatever its encoding.
    if (g_signatureRaw && g_signatureRead && !strcmp(held, g_signatureRead)) return;
    // A changed text held in ISO-2022-JP goes back to Shift-JIS, as typed.
    char* copy = Dup(held);
    if (!copy) return;
    if (IsCodePage932() && strchr(copy, 0x1B)) KanjiJisToSjis(copy);
    ReplaceFile(name, copy, (uint32_t)strlen(copy));
    VuFree(copy);
}
