// The browser profile named by LW_INI: read once at start-up, written back
// by the Save-settings command. Only the keys the browser writes are
// rewritten; the profile service keeps every other byte of the file.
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

char* ReadString(ProfileHandle* h, const char* section, const char* key, const char* def,
                 uint32_t size) {
    char buf[256];
    if (size > sizeof buf) size = sizeof buf;
    VuQueryProfileString(h, section, key, def, buf, size);
    return Dup(buf);
}

bool ReadOnOff(ProfileHandle* h, const char* section, const char* key, bool def) {
    char buf[256];
    VuQueryProfileString(h, section, key, def ? "on" : "off", buf, sizeof buf);
    return CfgIsOn(buf);
}

// Modem strings: enclosing double quotes are not part of the value.
char* ReadQuoted(ProfileHandle* h, const char* key, const char* def) {
    char buf[255];
    VuQueryProfileString(h, kModem, key, def, buf, sizeof buf);
    size_t n = strlen(buf);
    const char* s = buf;
    if (n >= 2 && buf[0] == '"' && buf[n - 1] == '"') {
        s = buf + 1;
        n -= 2;
    }
    return Dup(s, n);
}

bool IsCodePage932() { return VuQueryCodePage(nullptr) == 932; }

void SignatureName(char* out, size_t size) {
    const char* folder = g_Settings.mailfolder ? g_Settings.mailfolder : "";
    const size_t n = strlen(folder);
    snprintf(out, size, "%s%ssign.txt", folder, (n && folder[n - 1] == '\\') ? "" : "\\");
}

void Flag(uint8_t* flags, uint8_t bit, bool on) {
    *flags = on ? (uint8_t)(*flags | bit) : (uint8_t)(*flags & ~bit);
}

bool ReadAll(ProfileHandle* h, bool signature) {
    Settings& s = g_Settings;
    s.proxyserver = ReadString(h, kNimbro, "proxyserver", "", 255);
    s.socksserver = ReadString(h, kNimbro, "socksserver", "", 255);
    s.homepage = ReadString(h, kNimbro, "homepage", "", 255);
    s.smtpserver = ReadString(h, kNimbro, "smtpserver", "", 255);
    s.timezone = ReadString(h, kNimbro, "timezone", "", 10);
    s.mailaddress = ReadString(h, kNimbro, "mailaddress", "", 255);
    Flag(&g_SettingFlags1, SF1_SERVERDELETE, ReadOnOff(h, kNimbro, "serverdelete", false));
    Flag(&g_SettingFlags1, SF1_LOCALSAVE, ReadOnOff(h, kNimbro, "localsave", false));
    s.mailfolder = ReadString(h, kNimbro, "mailfolder", "", 255);
    s.maxmail = VuQueryProfileInt(h, kNimbro, "maxmail", 100);
    s.pop3server = ReadString(h, kNimbro, "pop3server", "", 255);
    s.pop3userid = ReadString(h, kNimbro, "pop3userid", "", 255);
    s.pop3passwd = ReadString(h, kNimbro, "pop3passwd", "", 255);
    s.dialuserid = ReadString(h, kNimbro, "dialuserid", "", 255);
    s.dialpasswd = ReadString(h, kNimbro, "dialpasswd", "", 255);
    s.dialphoneno = ReadString(h, kNimbro, "dialphoneno", "", 255);
    s.dnsaddress1 = ReadString(h, kNimbro, "dnsaddress1", "", 32);
    s.dnsaddress2 = ReadString(h, kNimbro, "dnsaddress2", "", 32);
    s.gwaddress1 = ReadString(h, kNimbro, "gwaddress1", "", 32);
    s.gwaddress2 = ReadString(h, kNimbro, "gwaddress2", "", 32);
    s.ipaddress = ReadString(h, kNimbro, "ipaddress", "", 32);
    s.subnetmask = ReadString(h, kNimbro, "subnetmask", "", 32);
    s.domainname = ReadString(h, kNimbro, "domainname", "", 255);
    s.nimbrodir = ReadString(h, kNimbro, "nimbrodir", "", 255);
    Flag(&g_SettingFlags1, SF1_KEYBOARD, ReadOnOff(h, kNimbro, "keyboard", true));
    Flag(&g_SettingFlags1, SF1_IMAGEINHIBIT, ReadOnOff(h, kNimbro, "imageinhibit", false));
    Flag(&g_SettingFlags2, SF2_JAVASCRIPT, ReadOnOff(h, kNimbro, "javascript", false));
    Flag(&g_SettingFlags2, SF2_JS_NS30, ReadOnOff(h, kNimbro, "js_ns30", false));
    s.javascriptstacksize = VuQueryProfileInt(h, kNimbro, "javascriptstacksize", 256);
    s.javascriptgarbage = VuQueryProfileInt(h, kNimbro, "javascriptgarbage", 100);
    char hs[54];
    VuQueryProfileString(h, kNimbro, "hsize", "4,3,6,5,7,7,7", hs, sizeof hs);
    CfgParseHsize(hs, s.hsize);
    s.help = ReadString(h, kNimbro, "help", "", 255);
    s.quicklist = ReadString(h, kNimbro, "quicklist", "", 255);
    Flag(&g_SettingFlags1, SF1_MONO, ReadOnOff(h, kNimbro, "mono", false));
    Flag(&g_SettingFlags1, SF1_ANIMATEDINDICATOR, ReadOnOff(h, kNimbro, "animatedindicator", true));
    s.maxconnection = VuQueryProfileInt(h, kNimbro, "maxconnection", 4);
    s.encoding = VuQueryProfileInt(h, kNimbro, "encoding", 0);
    if (s.encoding != 0 && s.encoding != 1 && s.encoding != 3) s.encoding = 0;
    s.drawinterval = VuQueryProfileInt(h, kNimbro, "drawinterval", 2);
    s.historysize = VuQueryProfileInt(h, kNimbro, "historysize", 50);
    s.memorycachesize = VuQueryProfileInt(h, kNimbro, "memorycachesize", 300);
    s.diskcachesize = VuQueryProfileInt(h, kNimbro, "diskcachesize", 0);
    s.diskcachefolder = ReadString(h, kNimbro, "diskcachefolder", "", 255);
    s.disablediskcachewrite = ReadOnOff(h, kNimbro, "disablediskcachewrite", false);
    s.diskcachecheck = ReadOnOff(h, kNimbro, "diskcachecheck", true);
    s.framebordercolor = VuQueryProfileInt(h, kNimbro, "framebordercolor", 0);
    s.disablemenu = ReadOnOff(h, kNimbro, "disablemenu", false);
    s.bitmapcache = ReadOnOff(h, kNimbro, "bitmapcache", false);
    s.anchorunderline = ReadOnOff(h, kNimbro, "anchorunderline", false);
    s.quorra = ReadOnOff(h, kNimbro, "quorra", true);
    s.qrraversion2 = ReadOnOff(h, kNimbro, "qrraversion2", false);
    s.qrraforcehost = ReadString(h, kNimbro, "qrraforcehost", "", 255);
    s.appCodeName = ReadString(h, kNimbro, "appCodeName", "VADEVA", 255);
    s.appName = ReadString(h, kNimbro, "appName", "Nimbro", 255);
    s.appVersion = ReadString(h, kNimbro, "appVersion", "4.00 (DOS; I)", 255);
    char agent[512];
    snprintf(agent, sizeof agent, "%s/%s", s.appName ? s.appName : "",
             s.appVersion ? s.appVersion : "");
    agent[254] = 0;
    s.userAgent = ReadString(h, kNimbro, "userAgent", agent, 255);
    Flag(&g_SettingFlags2, SF2_INITIALHOTSPOT, ReadOnOff(h, kNimbro, "initialhotspot", false));
    if (s.pop3passwd) CfgScramblePassword(s.pop3passwd);
    if (s.dialpasswd) CfgScramblePassword(s.dialpasswd);

    Flag(&g_SettingFlags1, SF1_PRINTURL, ReadOnOff(h, kPrint, "PrintURL", true));
    Flag(&g_SettingFlags1, SF1_PRINTPAGE, ReadOnOff(h, kPrint, "PrintPage", true));
    if (signature) s.signature = CfgReadSignature();

    s.CommPort = VuQueryProfileInt(h, kModem, "CommPort", 1);
    s.Bps = VuQueryProfileInt(h, kModem, "Bps", 38400);
    char io[32];
    VuQueryProfileString(h, kModem, "IOAddr", "3f8", io, sizeof io);
    s.IOAddr = (int32_t)strtoul(io, nullptr, 16);
    s.IRQ = VuQueryProfileInt(h, kModem, "IRQ", 4);
    s.ConnectTimeout = VuQueryProfileInt(h, kModem, "ConnectTimeout", 60);
    s.InitTimeout = VuQueryProfileInt(h, kModem, "InitTimeout", 4);
    s.HangupTimeout = VuQueryProfileInt(h, kModem, "HangupTimeout", 10);
    s.Init = ReadQuoted(h, "Init", "ATZ");
    s.OK = ReadQuoted(h, "OK", "OK");
    s.Dial = ReadQuoted(h, "Dial", "ATDT");
    s.Connect = ReadQuoted(h, "Connect", "CONNECT");
    s.Escape = ReadQuoted(h, "Escape", "~+++~");
    s.Hangup = ReadQuoted(h, "Hangup", "~ATH~");
    s.DCDAlwaysOn = VuQueryProfileInt(h, kModem, "DCDAlwaysOn", 0);
    return true;
}

bool WriteString(ProfileHandle* h, const char* section, const char* key, const char* v) {
    return VuWriteProfileString(h, section, key, v ? v : "") != 0;
}
bool WriteInt(ProfileHandle* h, const char* section, const char* key, int32_t v) {
    char b[16];
    snprintf(b, sizeof b, "%d", (int)v);
    return WriteString(h, section, key, b);
}
bool WriteOnOff(ProfileHandle* h, const char* section, const char* key, bool on) {
    return WriteString(h, section, key, on ? "on" : "off");
}
bool WritePassword(ProfileHandle* h, const char* key, const char* plain) {
    char b[256];
    snprintf(b, sizeof b, "%s", plain ? plain : "");
    CfgScramblePassword(b);
    return WriteString(h, kNimbro, key, b);
}
bool WriteQuoted(ProfileHandle* h, const char* key, const char* v) {
    char b[260];
    snprintf(b, sizeof b, "\"%s\"", v ? v : "");
    return WriteString(h, kModem, key, b);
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
    const Settings& s = g_Settings;
    const uint8_t f1 = g_SettingFlags1, f2 = g_SettingFlags2;
    bool ok = true;
    ok &= WriteString(h, kNimbro, "proxyserver", s.proxyserver);
    ok &= WriteString(h, kNimbro, "socksserver", s.socksserver);
    ok &= WriteString(h, kNimbro, "homepage", s.homepage);
    ok &= WriteString(h, kNimbro, "smtpserver", s.smtpserver);
    ok &= WriteString(h, kNimbro, "timezone", s.timezone);
    ok &= WriteString(h, kNimbro, "mailaddress", s.mailaddress);
    ok &= WriteOnOff(h, kNimbro, "serverdelete", f1 & SF1_SERVERDELETE);
    ok &= WriteOnOff(h, kNimbro, "localsave", f1 & SF1_LOCALSAVE);
    ok &= WriteString(h, kNimbro, "mailfolder", s.mailfolder);
    ok &= WriteInt(h, kNimbro, "maxmail", s.maxmail);
    ok &= WriteString(h, kNimbro, "pop3server", s.pop3server);
    ok &= WriteString(h, kNimbro, "pop3userid", s.pop3userid);
    ok &= WritePassword(h, "pop3passwd", s.pop3passwd);
    ok &= WriteString(h, kNimbro, "dialuserid", s.dialuserid);
    ok &= WritePassword(h, "dialpasswd", s.dialpasswd);
    ok &= WriteString(h, kNimbro, "dialphoneno", s.dialphoneno);
    ok &= WriteString(h, kNimbro, "dnsaddress1", s.dnsaddress1);
    ok &= WriteString(h, kNimbro, "dnsaddress2", s.dnsaddress2);
    ok &= WriteString(h, kNimbro, "gwaddress1", s.gwaddress1);
    ok &= WriteString(h, kNimbro, "gwaddress2", s.gwaddress2);
    ok &= WriteString(h, kNimbro, "ipaddress", s.ipaddress);
    ok &= WriteString(h, kNimbro, "subnetmask", s.subnetmask);
    ok &= WriteString(h, kNimbro, "domainname", s.domainname);
    ok &= WriteString(h, kNimbro, "nimbrodir", s.nimbrodir);
    ok &= WriteOnOff(h, kNimbro, "keyboard", f1 & SF1_KEYBOARD);
    ok &= WriteOnOff(h, kNimbro, "imageinhibit", f1 & SF1_IMAGEINHIBIT);
    ok &= WriteOnOff(h, kNimbro, "javascript", f2 & SF2_JAVASCRIPT);
    ok &= WriteOnOff(h, kNimbro, "js_ns30", f2 & SF2_JS_NS30);
    char hs[80];
    int n = 0;
    for (int i = 0; i < 16; ++i)
        n += snprintf(hs + n, sizeof hs - (size_t)n, i ? ",%d" : "%d", s.hsize[i]);
    ok &= WriteString(h, kNimbro, "hsize", hs);
    ok &= WriteString(h, kNimbro, "help", s.help);
    ok &= WriteString(h, kNimbro, "quicklist", s.quicklist);
    ok &= WriteOnOff(h, kNimbro, "mono", f1 & SF1_MONO);
    ok &= WriteOnOff(h, kNimbro, "animatedindicator", f1 & SF1_ANIMATEDINDICATOR);
    ok &= WriteInt(h, kNimbro, "maxconnection", s.maxconnection);
    ok &= WriteInt(h, kNimbro, "encoding", s.encoding);
    ok &= WriteInt(h, kNimbro, "drawinterval", s.drawinterval);
    ok &= WriteInt(h, kNimbro, "historysize", s.historysize);
    ok &= WriteInt(h, kNimbro, "memorycachesize", s.memorycachesize);
    ok &= WriteInt(h, kNimbro, "diskcachesize", s.diskcachesize);
    ok &= WriteOnOff(h, kNimbro, "anchorunderline", s.anchorunderline);
    ok &= WriteOnOff(h, kNimbro, "quorra", s.quorra);
    CfgWriteSignature();
    ok &= WriteOnOff(h, kPrint, "PrintURL", f1 & SF1_PRINTURL);
    ok &= WriteOnOff(h, kPrint, "PrintPage", f1 & SF1_PRINTPAGE);
    ok &= WriteInt(h, kModem, "CommPort", s.CommPort);
    ok &= WriteInt(h, kModem, "Bps", s.Bps);
    char io[16];
    snprintf(io, sizeof io, "%x", (unsigned)s.IOAddr);
    ok &= WriteString(h, kModem, "IOAddr", io);
    ok &= WriteInt(h, kModem, "IRQ", s.IRQ);
    ok &= WriteInt(h, kModem, "ConnectTimeout", s.ConnectTimeout);
    ok &= WriteInt(h, kModem, "InitTimeout", s.InitTimeout);
    ok &= WriteInt(h, kModem, "HangupTimeout", s.HangupTimeout);
    ok &= WriteQuoted(h, "Init", s.Init);
    ok &= WriteQuoted(h, "OK", s.OK);
    ok &= WriteQuoted(h, "Dial", s.Dial);
    ok &= WriteQuoted(h, "Connect", s.Connect);
    ok &= WriteQuoted(h, "Escape", s.Escape);
    ok &= WriteQuoted(h, "Hangup", s.Hangup);
    ok &= WriteInt(h, kModem, "DCDAlwaysOn", s.DCDAlwaysOn);
    ok &= VuCloseProfile(h) != 0;
    return ok;
}

void CfgFreeSettings(void) {
    Settings& s = g_Settings;
    char** strings[] = {&s.proxyserver,   &s.socksserver, &s.homepage,    &s.smtpserver,
                        &s.timezone,      &s.mailaddress, &s.mailfolder,  &s.pop3server,
                        &s.pop3userid,    &s.pop3passwd,  &s.dialuserid,  &s.dialpasswd,
                        &s.dialphoneno,   &s.dnsaddress1, &s.dnsaddress2, &s.gwaddress1,
                        &s.gwaddress2,    &s.ipaddress,   &s.subnetmask,  &s.domainname,
                        &s.nimbrodir,     &s.help,        &s.quicklist,   &s.diskcachefolder,
                        &s.qrraforcehost, &s.appCodeName, &s.appName,     &s.appVersion,
                        &s.userAgent,     &s.Init,        &s.OK,          &s.Dial,
                        &s.Connect,       &s.Escape,      &s.Hangup,      &s.signature};
    for (char** p : strings) {
        VuFree(*p);
        *p = nullptr;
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
