// The TCP/IP driver's resident side: NetBIOS interrupt 5Ch with the 64-byte
// control block, and command 50h, which reads (sub-function 4) or writes (5)
// the driver's 512-byte configuration record of an adapter (LANA in byte
// 48). The records come from the profile: [netbios] Adapters=REMOTE,...
// names the adapters in LANA order (default REMOTE), and section
// "netbios.NAME" gives each one's Version (default 2.10), Address, Mask,
// Gateway, Gateway2, DNS1, DNS2, Server1, Server2 and Domain, and Rebind:
// how long (ms, or "never" to end) after a write the record reads back with
// major version 0 while the driver rebinds the adapter (default 0).
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "net_local.h"

namespace {

enum : uint8_t {
    NRC_OK = 0x00,
    NRC_BUFLEN = 0x01,
    NRC_ILLCMD = 0x03,
    NRC_BRIDGE = 0x23,  // no such adapter
};

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> 8 * i);
}

// Label form: a length byte before each label, a zero at the end.
void PutDomain(uint8_t* rec, const char* domain) {
    std::string d = domain ? domain : "";
    if (d.size() + 2 > 81) d.clear();
    uint8_t* out = rec + 0x27;
    size_t lenpos = 0, n = 1;
    out[0] = 0;
    for (char c : d) {
        if (c == '.') {
            out[lenpos] = (uint8_t)(n - lenpos - 1);
            lenpos = n++;
            out[lenpos] = 0;
        } else {
            out[n++] = (uint8_t)c;
        }
    }
    out[lenpos] = (uint8_t)(n - lenpos - 1);
    out[n++] = 0;
    rec[0x26] = (uint8_t)n;
}

void BuildRecord(uint8_t* rec, const std::string& name) {
    const std::string sec = "netbios." + name;
    const char* s = sec.c_str();
    memset(rec, 0, PC_NB_RECORD);
    rec[0] = PC_NB_RECORD & 0xFF;
    rec[1] = PC_NB_RECORD >> 8;
    unsigned major = 2, minor = 10;
    if (const char* v = PcProfileValue(s, "Version")) sscanf(v, "%u.%u", &major, &minor);
    rec[2] = (uint8_t)major;
    rec[3] = (uint8_t)minor;
    rec[5] = 'T';
    Put32(rec + 0x0E, NetProfileAddress(s, "Address"));
    Put32(rec + 0x12, NetProfileAddress(s, "Mask"));
    const uint32_t gw = NetProfileAddress(s, "Gateway"), gw2 = NetProfileAddress(s, "Gateway2");
    Put32(rec + 0x16, gw);
    Put32(rec + 0x1A, gw2);
    Put32(rec + 0x1E, NetProfileAddress(s, "DNS1"));
    Put32(rec + 0x22, NetProfileAddress(s, "DNS2"));
    PutDomain(rec, PcProfileValue(s, "Domain"));
    Put32(rec + 0x78, NetProfileAddress(s, "Server1"));
    Put32(rec + 0x7C, NetProfileAddress(s, "Server2"));
    const size_t nl = name.size() > 16 ? 16 : name.size();
    rec[0x135] = (uint8_t)nl;
    memcpy(rec + 0x136, name.data(), nl);
    if (major > 1 && minor > 9 && (gw || gw2)) {
        rec[0x147] = 1;
        int i = 0;
        if (gw) Put32(rec + 0x148 + 4 * i++, gw);
        if (gw2) Put32(rec + 0x148 + 4 * i++, gw2);
    }
}

void Int5C(PcRegs* r, int real) {
    // The block lies wholly in RAM: the ROM area is not written, nor what
    // lies past the PC's memory.
    uint8_t* ncb = (uint8_t*)PcArgBuf(real, r->es, r->ebx, 64);
    if (!ncb) {
        r->al = NRC_BUFLEN;
        return;
    }
    uint8_t rc = NRC_OK;
    const uint8_t lana = ncb[48];
    const uint16_t len = (uint16_t)(ncb[8] | ncb[9] << 8);
    const uint32_t buf =
        PcSegOff((uint16_t)(ncb[6] | ncb[7] << 8), (uint16_t)(ncb[4] | ncb[5] << 8));
    PcNetbiosState* nb = &NetDrv()->netbios;
    if (ncb[0] != 0x50 || (ncb[3] != 4 && ncb[3] != 5)) {
        rc = NRC_ILLCMD;
    } else if (lana >= PC_LANA_MAX || !nb->present[lana]) {
        rc = NRC_BRIDGE;
    } else if (!len || len > PC_NB_RECORD || !PcConvPtr(buf) || !PcConvPtr(buf + len - 1)) {
        rc = NRC_BUFLEN;
    } else {
        NetGuard g;
        const uint64_t now = PcClockPeek();
        if (ncb[3] == 4) {
            PcMemWrite(buf, nb->record[lana], len);
            if (now < nb->rebind_until_us[lana] && len > 2) PcPoke8(buf + 2, 0);
        } else {
            PcMemRead(buf, nb->record[lana], len);
            const uint32_t ms = nb->rebind_ms[lana];
            nb->rebind_until_us[lana] = ms == 0xFFFFFFFFu ? UINT64_MAX : now + (uint64_t)ms * 1000;
        }
    }
    if (PcTraceOn())
        PcTrace("netbios: command %02Xh/%u LANA %u -> %02Xh\n", ncb[0], ncb[3], lana, rc);
    ncb[1] = rc;
    ncb[49] = rc;
    r->al = rc;
}

}  // namespace

void NetNetbiosBoot() {
    PcNetbiosState* nb = &NetDrv()->netbios;
    memset(nb, 0, sizeof *nb);
    const char* list = PcProfileValue("netbios", "Adapters");
    std::string names = list ? list : "REMOTE";
    int lana = 0;
    std::string word;
    for (size_t i = 0; i <= names.size() && lana < PC_LANA_MAX; ++i) {
        const char c = i < names.size() ? names[i] : ',';
        if (c != ',' && !isspace((unsigned char)c)) {
            word += c;
            continue;
        }
        if (word.empty()) continue;
        nb->present[lana] = 1;
        BuildRecord(nb->record[lana], word);
        const std::string sec = "netbios." + word;
        const char* rebind = PcProfileValue(sec.c_str(), "Rebind");
        nb->rebind_ms[lana] = rebind && !strcasecmp(rebind, "never")
                                  ? 0xFFFFFFFFu
                                  : (uint32_t)NetProfileInt(sec.c_str(), "Rebind", 0);
        lana++;
        word.clear();
    }
}

void NetNetbiosCall(PcRegs* r) { Int5C(r, 1); }

uint16_t NetNetbiosLanas() {
    uint16_t mask = 0;
    for (int i = 0; i < PC_LANA_MAX; ++i)
        if (NetDrv()->netbios.present[i]) mask = (uint16_t)(mask | 1u << i);
    return mask;
}

void NetNetbiosAttach() { PcRegisterService(0x5C, Int5C); }
