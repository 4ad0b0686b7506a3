// The PPP/SLIP link driver as a resident of the PC. Programs find it through
// the multiplex interrupt (AH C0h-FFh, AL 0: AL FFh, ES:SI the text
// "ZODAVA$", ES:BX the control block) and call its far entry (control block
// offset 0Fh, also 07h). The control block lives in conventional memory and
// is kept as the driver keeps it; the driver's tick (at every delivery
// point) follows the modem's carrier, walks the PPP phases and counts the
// milliseconds on-line. The far end is simulated: it authenticates against
// [ppp] User and Secret of the profile and hands out [ppp] Address, Peer,
// DNS1, DNS2, Server1 and Server2. With capability 40h and a call-back
// asked for, it accepts the call-back after the authentication (outcome
// FEh), hangs up and calls back after [ppp] CallbackMs (default 3000).
#include <string.h>

#include "net_local.h"

namespace {

// Control block offsets.
enum : uint32_t {
    LCB_ENTRY_ALT = 0x07,
    LCB_ENTRY = 0x0F,
    LCB_LINE_MODE = 0x32,
    LCB_ONLINE = 0x34,
    LCB_RATE = 0x36,
    LCB_MS_ONLINE = 0x3A,
    LCB_MODEM_STATUS = 0x4F,
    LCB_BUSY = 0x96,
    LCB_PHASE = 0xB2,
    LCB_OUTCOME = 0xB3,
    LCB_CONTROL = 0xDB,
    LCB_PAP_ON = 0x1E1,
    LCB_CHAP_ON = 0x1E2,
    LCB_PAP_USER = 0x255,  // length byte, then text
    LCB_PAP_PASS = 0x276,
    LCB_IPCP_WANTED = 0x378,
    LCB_IPCP_STATE = 0x37C,
    LCB_OWN_ASKED = 0x451,
    LCB_OWN_ADDR = 0x466,
    LCB_PEER_ADDR = 0x494,
    LCB_NCP2_WANTED = 0x4C2,
    LCB_NCP2_STATE = 0x4C6,
    LCB_CHAP_NAME = 0x65F,  // length word, then text
    LCB_CHAP_SECRET = 0x681,
    LCB_CAPS = 0x784,
    LCB_CALLBACK_ON = 0x78E,
    LCB_DNS = 0x7E0,  // four addresses
    LCB_NCP3_WANTED = 0x850,
    LCB_NCP3_STATE = 0x854,
    LCB_PAP_USER_X = 0x94D,  // extended layout
    LCB_PAP_PASS_X = 0x9B4,
    LCB_CHAP_NAME_X = 0xA1B,
    LCB_CHAP_SECRET_X = 0xA83,
    LCB_SIZE = 0xB00,
};
constexpr uint8_t kMuxAh = 0xD4;
constexpr uint16_t kDefaultCaps = 0x0031;  // IP, header compression, name servers

enum : uint32_t { MODE_CLOSED = 0, MODE_COMMAND = 1, MODE_SLIP = 2, MODE_PPP = 3 };
enum : uint32_t { PH_DEAD = 0, PH_ESTABLISH = 1, PH_AUTH = 2, PH_NETWORK = 3, PH_TERMINATE = 4 };
constexpr uint64_t kStepUs = 200000;  // each PPP step takes this long on the PC clock

PcLinkState* L() { return &NetDrv()->link; }
uint32_t Lcb() { return (uint32_t)L()->lcb_seg * 16; }
uint8_t* P(uint32_t off) { return PcConvPtr(Lcb() + off); }
uint8_t Get8(uint32_t off) { return *P(off); }
uint16_t Get16(uint32_t off) { return (uint16_t)(P(off)[0] | P(off)[1] << 8); }
void Set8(uint32_t off, uint8_t v) { *P(off) = v; }
void Set16(uint32_t off, uint16_t v) {
    P(off)[0] = (uint8_t)v;
    P(off)[1] = (uint8_t)(v >> 8);
}
void Set32(uint32_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) P(off)[i] = (uint8_t)(v >> 8 * i);
}
uint32_t Get32(uint32_t off) {
    return (uint32_t)(P(off)[0] | P(off)[1] << 8 | P(off)[2] << 16 | (uint32_t)P(off)[3] << 24);
}

// Whether the text at off of the control block (after its length field of
// hdr bytes) is want. A length that runs past the block matches nothing.
// Compares without stopping at the first difference, so that the time taken
// tells nothing about the secret.
bool SameSecret(uint32_t off, uint32_t hdr, const char* want) {
    const uint32_t len = hdr == 1 ? Get8(off) : Get16(off);
    if (!want || off + hdr + len > LCB_SIZE) return false;
    const uint8_t* given = P(off + hdr);
    const uint32_t wl = (uint32_t)strlen(want);
    uint32_t diff = len ^ wl;
    for (uint32_t i = 0; i < len; ++i)
        diff |= (uint32_t)(given[i] ^ (i < wl ? (uint8_t)want[i] : 0));
    return diff == 0;
}

bool Authenticated(bool* chap) {
    const bool ext = Get16(LCB_CAPS) & 0x1000;
    const char* user = PcProfileValue("ppp", "User");
    const char* secret = PcProfileValue("ppp", "Secret");
    *chap = Get8(LCB_CHAP_ON) == 0xFF;
    if (*chap) {
        const uint32_t n = ext ? LCB_CHAP_NAME_X : LCB_CHAP_NAME;
        const uint32_t s = ext ? LCB_CHAP_SECRET_X : LCB_CHAP_SECRET;
        return SameSecret(n, 2, user) & SameSecret(s, 2, secret);
    }
    const uint32_t u = ext ? LCB_PAP_USER_X : LCB_PAP_USER;
    const uint32_t s = ext ? LCB_PAP_PASS_X : LCB_PAP_PASS;
    return SameSecret(u, 1, user) & SameSecret(s, 1, secret);
}

void LinkDown() {
    Set8(LCB_PHASE, PH_DEAD);
    Set8(LCB_IPCP_STATE, 0);
    Set8(LCB_NCP2_STATE, 0);
    Set8(LCB_NCP3_STATE, 0);
    Set16(LCB_ONLINE, (uint16_t)(Get16(LCB_ONLINE) & ~1));
    Set16(LCB_CONTROL, 0);
    L()->ppp_step = 0;
}

void Phase(uint8_t ph) {
    Set8(LCB_PHASE, ph);
    L()->phase_us = PcClockPeek();
    if (PcTraceOn()) PcTrace("link: PPP phase %u\n", ph);
}

// The PPP walk: establish, authenticate (when PAP or CHAP is on), network.
void PppStep(uint64_t now) {
    const uint8_t ph = Get8(LCB_PHASE);
    const uint16_t ctl = Get16(LCB_CONTROL);
    if (ctl & 2) {  // close
        if (ph != PH_DEAD && ph != PH_TERMINATE) Phase(PH_TERMINATE);
        if (ph == PH_DEAD || now - L()->phase_us >= kStepUs) {
            LinkDown();
            if (PcTraceOn()) PcTrace("link: PPP closed\n");
        }
        return;
    }
    if ((ctl & 1) && ph == PH_DEAD && !L()->ppp_step) {
        Set16(LCB_CONTROL, (uint16_t)(ctl & ~1));
        Set8(LCB_OUTCOME, 0);
        L()->ppp_step = 1;
        Phase(PH_ESTABLISH);
        return;
    }
    if (ph == PH_DEAD || now - L()->phase_us < kStepUs) return;
    if (ph == PH_ESTABLISH) {
        if (Get8(LCB_PAP_ON) == 0xFF || Get8(LCB_CHAP_ON) == 0xFF)
            Phase(PH_AUTH);
        else
            Phase(PH_NETWORK);
        return;
    }
    if (ph == PH_AUTH) {
        bool chap;
        if (!Authenticated(&chap)) {
            Set8(LCB_OUTCOME, chap ? 2 : 1);
            if (PcTraceOn()) PcTrace("link: %s authentication refused\n", chap ? "CHAP" : "PAP");
            Phase(PH_TERMINATE);
            return;
        }
        if ((Get16(LCB_CAPS) & 0x40) && Get8(LCB_CALLBACK_ON) == 0xFF) {
            Set8(LCB_OUTCOME, 0xFE);
            if (PcTraceOn()) PcTrace("link: call-back accepted\n");
            Phase(PH_TERMINATE);
            NetModemCallBack((uint32_t)NetProfileInt("ppp", "CallbackMs", 3000));
            return;
        }
        Phase(PH_NETWORK);
        return;
    }
    if (ph == PH_NETWORK && L()->ppp_step == 1) {
        L()->ppp_step = 2;
        const uint16_t caps = Get16(LCB_CAPS);
        bool failed = false;
        if (Get16(LCB_IPCP_WANTED)) {
            uint32_t own = NetProfileAddress("ppp", "Address");
            if (!own) own = Get32(LCB_OWN_ASKED);
            Set32(LCB_OWN_ADDR, own);
            Set32(LCB_PEER_ADDR, NetProfileAddress("ppp", "Peer"));
            if (caps & 0x20) {
                Set32(LCB_DNS + 0, NetProfileAddress("ppp", "DNS1"));
                Set32(LCB_DNS + 4, NetProfileAddress("ppp", "DNS2"));
                Set32(LCB_DNS + 8, NetProfileAddress("ppp", "Server1"));
                Set32(LCB_DNS + 12, NetProfileAddress("ppp", "Server2"));
            }
            Set8(LCB_IPCP_STATE, own ? 9 : 0);
            failed |= !own;
        }
        // The far end speaks IP only.
        if (Get16(LCB_NCP2_WANTED)) failed = true;
        if (Get16(LCB_NCP3_WANTED)) failed = true;
        if (failed) {
            Set8(LCB_OUTCOME, 3);
            Phase(PH_TERMINATE);
        } else if (PcTraceOn()) {
            PcTrace("link: PPP up\n");
        }
        return;
    }
    if (ph == PH_TERMINATE && L()->ppp_step) {
        Set8(LCB_PHASE, PH_DEAD);
        L()->ppp_step = 0;
    }
}

void Tick() {
    if (!NetDriverLoaded(PC_DRV_LINK) || !L()->lcb_seg) return;
    NetGuard g;
    PcLinkState* l = L();
    const uint64_t now = PcClockPeek();
    const bool carrier = l->port && NetSerialCarrier(l->port - 1);
    Set8(LCB_MODEM_STATUS, (uint8_t)((Get8(LCB_MODEM_STATUS) & 0x7F) | (carrier ? 0x80 : 0)));
    if (carrier && !l->carrier_was) Set32(LCB_RATE, NetDrv()->modem.rate);
    if (!carrier && l->carrier_was) {
        // The carrier drop ends the link.
        if (Get8(LCB_PHASE) != PH_DEAD || (Get16(LCB_ONLINE) & 1)) {
            if (PcTraceOn()) PcTrace("link: carrier lost\n");
            LinkDown();
        }
    }
    l->carrier_was = carrier;
    const uint16_t mode = Get16(LCB_LINE_MODE);
    if (mode == MODE_PPP) PppStep(now);
    const bool up =
        carrier && ((mode == MODE_PPP && Get8(LCB_PHASE) == PH_NETWORK && l->ppp_step == 2) ||
                    mode == MODE_SLIP);
    if (up && now > l->last_us) {
        const uint64_t us = now - l->last_us + l->ms_frac_us;
        Set32(LCB_MS_ONLINE, Get32(LCB_MS_ONLINE) + (uint32_t)(us / 1000));
        l->ms_frac_us = (uint32_t)(us % 1000);
    }
    l->last_us = now;
}

void Ok(PcRegs* r) { r->ax = 0; }

// The far entry: AX the function.
void Entry(PcRegs* r) {
    if (!NetDriverLoaded(PC_DRV_LINK)) return;
    Tick();
    NetGuard g;
    PcLinkState* l = L();
    const uint16_t mode = Get16(LCB_LINE_MODE);
    switch (r->ax) {
        case 1:  // open a mode
            if (r->bx < MODE_COMMAND || r->bx > MODE_PPP) {
                r->ax = 1;
                return;
            }
            if (r->bx != MODE_COMMAND && !l->port) {  // a protocol needs a port
                r->ax = 1;
                return;
            }
            Set16(LCB_LINE_MODE, r->bx);
            Ok(r);
            return;
        case 2:  // close a mode
            if (r->bx == mode) {
                if (mode == MODE_PPP && Get8(LCB_PHASE) != PH_DEAD) LinkDown();
                Set16(LCB_LINE_MODE, (uint16_t)(mode == MODE_COMMAND ? MODE_CLOSED : MODE_COMMAND));
            }
            Ok(r);
            return;
        case 3: {  // set the port from the parameter record at ES:BX
            uint8_t rec[21];
            PcMemRead(PcSegOff(r->es, r->bx), rec, sizeof rec);
            const uint16_t port = (uint16_t)(rec[0] | rec[1] << 8);
            const uint16_t base = (uint16_t)(rec[2] | rec[3] << 8);
            if (port < 1 || port > PC_COM_PORTS || NetSerialBase(port - 1) != base || !base) {
                r->ax = 1;
                return;
            }
            l->port = (uint8_t)port;
            l->carrier_was = NetSerialCarrier(port - 1);
            Ok(r);
            return;
        }
        case 5: {  // send CX bytes at ES:BX (command mode only)
            if (mode != MODE_COMMAND || !l->port) {
                r->ax = 1;
                return;
            }
            for (uint16_t i = 0; i < r->cx; ++i)
                NetSerialSend(l->port - 1, PcPeek8(PcSegOff(r->es, (uint16_t)(r->bx + i))));
            Ok(r);
            return;
        }
        case 7: {  // one received byte
            uint8_t b = 0;
            if (mode == MODE_COMMAND && l->port && NetSerialReceive(l->port - 1, &b)) {
                r->al = b;
                r->cx = 1;
            } else {
                r->cx = 0;
            }
            r->ah = 0;
            return;
        }
        case 9:  // reset
            // Resetting closes the port: DTR drops for a moment, which hangs
            // the modem up, and comes back.
            if (l->port && NetDrv()->modem.port == l->port) NetModemDtrDropped();
            LinkDown();
            Set16(LCB_LINE_MODE, MODE_CLOSED);
            Set8(LCB_OUTCOME, 0);
            Set16(LCB_BUSY, 0);
            Ok(r);
            return;
        default: r->ax = 0xFFFF; return;
    }
}

void Multiplex(PcRegs* r, int real) {
    if (r->al != 0) return;
    // [ppp] DosDriver=no: only the Windows virtual device is there to find.
    if (!PcProfileFlag("ppp", "DosDriver", 1)) return;
    r->al = 0xFF;
    r->es = L()->lcb_seg;
    r->esi = 0;  // the signature stands at the start of the block
    r->ebx = 0;
}

}  // namespace

void NetLinkCall(PcRegs* r) { Entry(r); }

uint16_t NetLinkBlockSeg() { return NetDriverLoaded(PC_DRV_LINK) ? L()->lcb_seg : 0; }

int NetLinkBoot(const char* args) {
    uint16_t err = 0, largest = 0;
    const uint16_t seg = PcDosAlloc(LCB_SIZE / 16, 8, &err, &largest);
    if (!seg) return 0;
    PcLinkState* l = L();
    memset(l, 0, sizeof *l);
    l->lcb_seg = seg;
    memset(P(0), 0, LCB_SIZE);
    memcpy(P(0), "ZODAVA$", 7);
    const uint32_t entry = PcRegisterFarEntry(NET_FAR_LINK, Entry);
    Set32(LCB_ENTRY, entry);
    Set32(LCB_ENTRY_ALT, entry);
    Set16(LCB_CAPS, (uint16_t)NetProfileInt("ppp", "Capabilities", kDefaultCaps));
    l->last_us = PcClockPeek();
    return 1;
}

void NetLinkAttach() {
    PcRegisterFarEntry(NET_FAR_LINK, Entry);
    PcRegisterMultiplex(kMuxAh, Multiplex);
    PcAddPollHook(Tick);
}
