// The browser's settings: one field per key of its profile, read once at
// start-up and written back by the Save-settings command.
#pragma once
#include <stdint.h>

enum : uint8_t {
    SF1_KEYBOARD = 0x01,
    SF1_MONO = 0x02,
    SF1_IMAGEINHIBIT = 0x04,
    SF1_SERVERDELETE = 0x08,
    SF1_LOCALSAVE = 0x10,
    SF1_ANIMATEDINDICATOR = 0x20,
    SF1_PRINTURL = 0x40,
    SF1_PRINTPAGE = 0x80,
};
enum : uint8_t { SF2_JAVASCRIPT = 0x01, SF2_JS_NS30 = 0x02, SF2_INITIALHOTSPOT = 0x04 };

struct Settings {
    // Section "Nimbro". Strings are heap copies (empty when absent; null
    // when memory ran out).
    char *proxyserver, *socksserver, *homepage, *smtpserver, *timezone, *mailaddress;
    char* mailfolder;
    int32_t maxmail;
    char *pop3server, *pop3userid, *pop3passwd;  // passwords held plain
    char *dialuserid, *dialpasswd, *dialphoneno;
    char *dnsaddress1, *dnsaddress2, *gwaddress1, *gwaddress2, *ipaddress, *subnetmask;
    char *domainname, *nimbrodir;
    int32_t javascriptstacksize, javascriptgarbage;
    uint8_t hsize[16];
    char *help, *quicklist;
    int32_t maxconnection, encoding, drawinterval, historysize, memorycachesize, diskcachesize;
    char* diskcachefolder;
    uint8_t disablediskcachewrite, diskcachecheck;
    int32_t framebordercolor;
    uint8_t disablemenu, bitmapcache, anchorunderline, quorra, qrraversion2;
    char *qrraforcehost, *appCodeName, *appName, *appVersion, *userAgent;
    char* ftppassword;  // sent as the anonymous FTP login's password
    // Section "Modem".
    int32_t CommPort, Bps, IOAddr, IRQ, ConnectTimeout, InitTimeout, HangupTimeout;
    char *Init, *OK, *Dial, *Connect, *Escape, *Hangup;
    int32_t DCDAlwaysOn;
    // The mail signature as held in memory (ISO-2022-JP under code page 932).
    char* signature;
};
extern Settings g_Settings;
extern uint8_t g_SettingFlags1, g_SettingFlags2;

// The anonymous FTP password when the profile gives none: by custom a mail
// address.
#define BR_FTP_PASSWORD_DEFAULT "anonymous@nimbro.test"

// True when a setting string holds text.
static inline bool BrHasText(const char* s) { return s && *s; }
