// The IP configuration record of the TCP/IP driver's REMOTE adapter (its
// binding over the PPP/SLIP link), read and rewritten through the vendor
// command 50h of the driver's NetBIOS interface.
#include <string.h>

#include "dial.h"
#include "pc/pc.h"

namespace {

// Record offsets.
enum : uint32_t {
    REC_LENGTH = 0x00,
    REC_MAJOR = 0x02,
    REC_MINOR = 0x03,
    REC_KIND = 0x05,
    REC_ADDRESS = 0x0E,
    REC_MASK = 0x12,
    REC_GATEWAY = 0x16,
    REC_GATEWAY2 = 0x1A,
    REC_DNS1 = 0x1E,
    REC_DNS2 = 0x22,
    REC_DOMAIN_LENGTH = 0x26,
    REC_DOMAIN = 0x27,
    REC_SERVER1 = 0x78,
    REC_SERVER2 = 0x7C,
    REC_NAME_LENGTH = 0x135,
    REC_NAME = 0x136,
    REC_LIST_FLAGS = 0x147,
    REC_LIST = 0x148,
};
constexpr uint32_t kNameMax = 16;
constexpr uint32_t kDomainEncodedMax = 81;  // the encoded name's room
constexpr uint32_t kLabelMax = 63;
constexpr uint8_t kRead = 4, kWrite = 5;
constexpr uint8_t kLanaAny = 0xFF, kLanaLast = 8;
constexpr int kAttempts = 10;
constexpr uint32_t kConfirmSeconds = 100;
constexpr uint16_t kVirtualDevice = 0x2973;

// The DialBlock's order of the eight addresses.
enum { A_DNS1, A_DNS2, A_GATEWAY, A_GATEWAY2, A_ADDRESS, A_SERVER1, A_SERVER2, A_MASK };

struct RecordState {
    uint8_t open, dirty, listLayout, lana;
    uint32_t entry;  // the virtual device's NetBIOS entry, 0 for int 5Ch
};
RecordState g_rec;

uint8_t* Record() {
    const uint16_t seg = DialScratchSeg();
    return seg ? PcConvPtr(PcSegOff(seg, DIAL_SCRATCH_RECORD)) : nullptr;
}
uint32_t Get32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> 8 * i);
}

// The NetBIOS entry for lana (kLanaAny: any): the virtual device's under
// Windows' enhanced mode when it serves that adapter, else interrupt 5Ch.
void FindEntry(uint8_t lana) {
    g_rec.entry = 0;
    PcRegs r{};
    r.ax = 0x1600;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x2F, &r);
    if (!(r.al & 0x7F)) return;
    r = PcRegs{};
    r.ax = 0x1684;
    r.bx = kVirtualDevice;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x2F, &r);
    const uint32_t vxd = (uint32_t)r.es << 16 | r.di;
    if (!vxd) return;
    r = PcRegs{};
    r.ax = 0;
    r.eflags = PC_FLAG_IF;
    PcFarCallReal((uint16_t)(vxd >> 16), (uint16_t)vxd, &r);
    if (r.ax && r.cx && (lana == kLanaAny || (lana < 16 && (r.cx >> lana & 1)))) g_rec.entry = vxd;
}

// One request on the record buffer; 1 when NetBIOS answered 0.
int NetBios(uint8_t sub, uint8_t lana, uint16_t length) {
    const uint16_t seg = DialScratchSeg();
    if (!seg) return 0;
    uint8_t ncb[64] = {0};
    ncb[0] = 0x50;
    ncb[3] = sub;
    ncb[4] = (uint8_t)DIAL_SCRATCH_RECORD;
    ncb[5] = (uint8_t)(DIAL_SCRATCH_RECORD >> 8);
    ncb[6] = (uint8_t)seg;
    ncb[7] = (uint8_t)(seg >> 8);
    ncb[8] = (uint8_t)length;
    ncb[9] = (uint8_t)(length >> 8);
    ncb[48] = lana;
    PcMemWrite(PcSegOff(seg, DIAL_SCRATCH_NCB), ncb, sizeof ncb);
    PcRegs r{};
    r.ax = 0x100;
    r.es = seg;
    r.bx = DIAL_SCRATCH_NCB;
    r.eflags = PC_FLAG_IF;
    if (g_rec.entry)
        PcFarCallReal((uint16_t)(g_rec.entry >> 16), (uint16_t)g_rec.entry, &r);
    else
        PcInt86Real(0x5C, &r);
    return r.al == 0;
}

int Answers(uint8_t lana) {
    FindEntry(lana);
    // Cleared first: an interrupt nobody serves answers AL 0 too.
    memset(Record(), 0, DIAL_SCRATCH_RECORD_SIZE);
    return NetBios(kRead, lana, DIAL_SCRATCH_RECORD_SIZE) && Record()[REC_KIND] == 'T';
}

// The first adapter from lana on (kLanaAny: from 0) served by the TCP/IP
// driver, or -1.
int Probe(uint8_t lana) {
    if (lana != kLanaAny) return Answers(lana) ? lana : -1;
    for (uint8_t l = 0; l <= kLanaLast; ++l)
        if (Answers(l)) return l;
    return -1;
}

int Next(uint8_t lana) {
    for (uint8_t l = (uint8_t)(lana + 1); l <= kLanaLast; ++l)
        if (Answers(l)) return l;
    return -1;
}

int Open(uint8_t lana) {
    g_rec.open = 0;
    if (Probe(lana) < 0) return 0;
    if (!NetBios(kRead, lana, DIAL_SCRATCH_RECORD_SIZE)) return 0;
    const uint8_t* rec = Record();
    if (!rec[REC_MAJOR]) return 0;
    g_rec.listLayout = rec[REC_MAJOR] > 1 && rec[REC_MINOR] > 9;
    g_rec.lana = lana;
    g_rec.open = 1;
    g_rec.dirty = 0;
    return 1;
}

bool IsRemote(const uint8_t* rec) {
    static const char kRemote[] = "REMOTE";
    uint32_t n = rec[REC_NAME_LENGTH];
    if (n > kNameMax) n = kNameMax;
    if (n != sizeof kRemote - 1) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t c = rec[REC_NAME + i];
        if (c >= 'a' && c <= 'z') c = (uint8_t)(c - 'a' + 'A');
        if (c != (uint8_t)kRemote[i]) return false;
    }
    return true;
}

// Opens the record of the adapter named REMOTE. An adapter whose record
// cannot be opened is passed over like one of another name.
int FindRemote() {
    int lana = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (Open((uint8_t)lana) && IsRemote(Record())) return 1;
        g_rec.open = 0;
        lana = Next((uint8_t)lana);
        if (lana < 0) return 0;
    }
    return 0;
}

// Sends a changed record and waits until the driver serves it again.
int Close() {
    if (!g_rec.open) return 0;
    g_rec.open = 0;
    if (!g_rec.dirty) return 1;
    g_rec.dirty = 0;
    uint8_t* rec = Record();
    uint16_t length = (uint16_t)(rec[REC_LENGTH] | rec[REC_LENGTH + 1] << 8);
    if (length > DIAL_SCRATCH_RECORD_SIZE) length = DIAL_SCRATCH_RECORD_SIZE;
    if (!NetBios(kWrite, g_rec.lana, length)) return 0;
    // Under stub function 36 no operation has hooked the tick, and the
    // request came through an interrupt: the bound of the wait needs both
    // the tick and interrupts on.
    const uint32_t flags = PcSaveFlags();
    PcSti();
    const int own = !DialTickInstalled();
    if (own) DialInstallTick();
    DialStartTimeout();
    int result = 0;
    while (DialTickInstalled() && DialSecondsElapsed() < kConfirmSeconds) {
        memset(rec, 0, DIAL_SCRATCH_RECORD_SIZE);
        if (!NetBios(kRead, g_rec.lana, DIAL_SCRATCH_RECORD_SIZE)) break;
        if (rec[REC_MAJOR]) {
            result = 1;
            break;
        }
        DialIdle();
    }
    if (own) DialRestoreTick();
    PcRestoreFlags(flags);
    return result;
}

// The label form into dotted text; false for a name that does not keep to
// the form (a label past the encoded length or longer than 63 bytes, an
// empty label inside the name).
bool Decode(const uint8_t* rec, char* out) {
    const uint32_t length = rec[REC_DOMAIN_LENGTH];
    if (length > kDomainEncodedMax) return false;
    const uint8_t* in = rec + REC_DOMAIN;
    if (in[0] == 0) {
        out[0] = 0;
        return true;
    }
    if (length < 3) return false;
    const uint32_t end = length - 1;  // where the final zero stands
    if (in[end] != 0) return false;
    uint32_t i = 0, n = 0;
    while (i < end) {
        const uint32_t label = in[i];
        if (!label || label > kLabelMax || i + 1 + label > end) return false;
        if (i) out[n++] = '.';
        memcpy(out + n, in + i + 1, label);
        n += label;
        i += 1 + label;
    }
    out[n] = 0;
    return true;
}

// Dotted text into label form; false for a name the form cannot hold.
bool Encode(const char* domain, uint8_t* rec) {
    const size_t length = strlen(domain);
    if (length + 2 > kDomainEncodedMax) return false;
    uint8_t out[kDomainEncodedMax];
    size_t slot = 0, n = 1, label = 0;
    for (size_t i = 0; i < length; ++i) {
        if (domain[i] == '.') {
            if (!label) return false;
            out[slot] = (uint8_t)label;
            slot = n++;
            label = 0;
        } else {
            if (++label > kLabelMax) return false;
            out[n++] = (uint8_t)domain[i];
        }
    }
    if (length && !label) return false;  // a name ending in a dot
    out[slot] = (uint8_t)label;
    out[n++] = 0;
    memcpy(rec + REC_DOMAIN, out, n);
    rec[REC_DOMAIN_LENGTH] = (uint8_t)n;
    return true;
}

}  // namespace

uint16_t DialReadIpConfig(uint32_t* addresses, char* domain, uint16_t* length) {
    if (!FindRemote()) return 0;
    const uint8_t* rec = Record();
    addresses[A_DNS1] = Get32(rec + REC_DNS1);
    addresses[A_DNS2] = Get32(rec + REC_DNS2);
    addresses[A_GATEWAY] = Get32(rec + REC_GATEWAY);
    addresses[A_GATEWAY2] = Get32(rec + REC_GATEWAY2);
    addresses[A_ADDRESS] = Get32(rec + REC_ADDRESS);
    addresses[A_SERVER1] = Get32(rec + REC_SERVER1);
    addresses[A_SERVER2] = Get32(rec + REC_SERVER2);
    addresses[A_MASK] = Get32(rec + REC_MASK);
    // A name that does not decode is not delivered: the text is left as it
    // was and its length is 0.
    char text[kDomainEncodedMax];
    if (Decode(rec, text)) {
        const size_t n = strlen(text);
        memcpy(domain, text, n + 1);
        *length = (uint16_t)(n + 1);
    } else {
        *length = 0;
    }
    Close();
    return 1;
}

uint16_t DialWriteIpConfig(const uint32_t* addresses, const char* domain) {
    if (!FindRemote()) return 0;
    uint8_t* rec = Record();
    Put32(rec + REC_DNS1, addresses[A_DNS1]);
    Put32(rec + REC_DNS2, addresses[A_DNS2]);
    Put32(rec + REC_GATEWAY, addresses[A_GATEWAY]);
    if (g_rec.listLayout) {
        rec[REC_LIST_FLAGS] |= 1;
        Put32(rec + REC_LIST, addresses[A_GATEWAY]);
        Put32(rec + REC_LIST + 4, 0);
    }
    Put32(rec + REC_GATEWAY2, addresses[A_GATEWAY2]);
    if (g_rec.listLayout) {
        rec[REC_LIST_FLAGS] |= 1;
        Put32(rec + REC_LIST + 4, addresses[A_GATEWAY2]);
        Put32(rec + REC_LIST + 8, 0);
    }
    Put32(rec + REC_ADDRESS, addresses[A_ADDRESS]);
    Put32(rec + REC_SERVER1, addresses[A_SERVER1]);
    Put32(rec + REC_SERVER2, addresses[A_SERVER2]);
    Put32(rec + REC_MASK, addresses[A_MASK]);
    // A name the record cannot hold is refused: nothing is sent, and the
    // answer says the record was not written.
    if (!Encode(domain ? domain : "", rec)) {
        g_rec.open = 0;
        return 0;
    }
    g_rec.dirty = 1;
    return (uint16_t)Close();
}
