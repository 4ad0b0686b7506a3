// The browser's settings read from a hostile profile text, then the small
// readers of setting values, SOCKS replies and dotted addresses. Every
// string kept fits the field's limit; a server text splits into a host that
// fits its buffer; a dotted address that parses prints back as four numbers
// of at most three digits.
#include <stdio.h>
#include <string.h>

#include <string>

#include "br_settings_io.h"
#include "br_sock.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string text = f.Next();
    const std::string value = f.Next();
    memset(&g_Settings, 0, sizeof g_Settings);
    if (CfgReadSettingsFromText(text.data(), text.size())) {
        for (const char* s : {g_Settings.proxyserver, g_Settings.homepage, g_Settings.pop3passwd,
                              g_Settings.userAgent, g_Settings.Init})
            FUZZ_CHECK(!s || strlen(s) <= 254);
        FUZZ_CHECK(!g_Settings.timezone || strlen(g_Settings.timezone) <= 9);
        FUZZ_CHECK(!g_Settings.ipaddress || strlen(g_Settings.ipaddress) <= 31);
        CfgFreeSettings();
    }
    std::string pw = value.substr(0, strlen(value.c_str()));
    const std::string before = pw;
    CfgScramblePassword(pw.data());
    CfgScramblePassword(pw.data());
    FUZZ_CHECK(pw == before);
    uint8_t sizes[16];
    CfgParseHsize(value.c_str(), sizes);
    char host[64];
    uint16_t port;
    SockSplitServer(value.c_str(), host, sizeof host, &port);
    FUZZ_CHECK(strlen(host) < sizeof host);
    uint32_t a;
    if (SockParseDotted(value.c_str(), &a)) {
        char b[32];
        snprintf(b, sizeof b, "%u.%u.%u.%u", a & 255, a >> 8 & 255, a >> 16 & 255, a >> 24);
        uint32_t again;
        FUZZ_CHECK(SockParseDotted(b, &again) && again == a);
    }
    const bool granted = SockSocksGranted((const uint8_t*)value.data(), (int32_t)value.size());
    FUZZ_CHECK(!granted || (value.size() >= 8 && value[0] == 0 && value[1] == 90));
    return 0;
}
