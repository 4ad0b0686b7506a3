// The link driver as the dialer uses it: finding it and its control record,
// its far entry, starting and leaving PPP or SLIP through the record's
// fields, going off-line with the modem's hang-up dialogue, and the
// status functions the browser polls.
#include <string.h>

#include "dial.h"
#include "pc/pc.h"

namespace {

// Control record offsets.
enum : uint32_t {
    // Read as a far pointer, segment in the high word, and only when the virtual device offers no
    // entry of its own.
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
    LCB_OPT80_A = 0x1A8,
    LCB_OPT100_A = 0x1A9,
    LCB_ACCM = 0x1AE,
    LCB_PAP_ON = 0x1E1,
    LCB_CHAP_ON = 0x1E2,
    LCB_OPT80_B = 0x1E4,
    LCB_OPT100_B = 0x1E5,
    LCB_PAP_USER = 0x255,  // length byte, then text
    LCB_PAP_PASS = 0x276,
    LCB_IPCP_WANTED = 0x378,
    LCB_IPCP_STATE = 0x37C,
    LCB_HC_A = 0x449,
    LCB_OWN_ASKED = 0x451,
    LCB_OWN_ADDR = 0x466,
    LCB_HC_B = 0x473,
    LCB_PEER_ADDR = 0x494,
    LCB_NCP2_WANTED = 0x4C2,
    LCB_NCP2_STATE = 0x4C6,
    LCB_NCP2_NETWORK = 0x597,
    LCB_NCP2_NODE = 0x59F,
    LCB_CHAP_USER = 0x63D,  // length word, then text
    LCB_CHAP_NAME = 0x65F,
    LCB_CHAP_SECRET = 0x681,
    LCB_CAPS = 0x784,
    LCB_CALLBACK_ON = 0x78E,
    LCB_CALLBACK_NUMBER = 0x7A7,  // length word, then text
    LCB_SERVERS = 0x7E0,          // four addresses
    LCB_NCP3_WANTED = 0x850,
    LCB_NCP3_STATE = 0x854,
    LCB_PAP_USER_X = 0x94D,  // the extended layout
    LCB_PAP_PASS_X = 0x9B4,
    LCB_CHAP_NAME_X = 0xA1B,
    LCB_CHAP_SECRET_X = 0xA83,
};

// Room of the driver's text fields, from where the next field starts: the
// dial block's 128-byte texts are cut to these.
constexpr uint32_t kPlainText = LCB_PAP_PASS - (LCB_PAP_USER + 1);           // 32
constexpr uint32_t kExtendedText = LCB_PAP_PASS_X - (LCB_PAP_USER_X + 1);    // 102
constexpr uint32_t kCallbackText = LCB_SERVERS - (LCB_CALLBACK_NUMBER + 2);  // 55
// The CHAP fields lead with a length word instead of a byte and hold the same amount of text: 65Fh
// - 63Dh is 34, two for the word and 32 for the text, and A83h - A1Bh is 104, two and 102. One
// room per layout therefore serves both methods.
static_assert(kPlainText == 32 && kExtendedText == 102 && kCallbackText == 55, "field sizes");

enum : uint16_t {
    CAP_NCP1 = 0x01,
    CAP_HEADER_COMPRESSION = 0x10,
    CAP_SERVERS = 0x20,
    CAP_CALLBACK = 0x40,
    CAP_NCP3 = 0x400,
    CAP_EXTENDED = 0x1000,
};
enum : uint32_t { OPT_NCP1 = 0x01, OPT_NCP2 = 0x02, OPT_NCP3 = 0x04 };
constexpr uint8_t kOpened = 9;
constexpr uint8_t kCallbackAccepted = 0xFE;
constexpr uint8_t kPhaseDead = 0;

// DIAL_TIMEOUT is also the answer when a mode cannot be opened and when PPP ends with an outcome
// that has no code of its own.
enum : uint16_t {
    DIAL_OK = 0,
    DIAL_TIMEOUT = 13,
    DIAL_PPP_ACTIVE = 14,
    DIAL_OUTCOME1 = 47,
    DIAL_OUTCOME2 = 48,
    DIAL_NO_IPCP = 49,
    DIAL_NO_NCP2 = 50,
    DIAL_NO_CARRIER = 58,
};
enum : uint16_t { OFFLINE_DONE = 1, OFFLINE_NO_CARRIER = 41, OFFLINE_NO_DIALOGUE = 42 };

constexpr uint16_t kMuxFunctionFirst = 0xC0;
constexpr uint16_t kVirtualDevice = 0x3235;
constexpr uint32_t kReadyMs = 3000;
constexpr uint32_t kCloseMs = 10000;
constexpr uint32_t kCarrierDropMs = 6000;

// Far pointers are kept with the segment in the high word and the offset in the low one. Record
// offsets are added to the result, not to the packed value, where a carry would run into the
// segment.
uint32_t Linear(uint32_t far) { return PcSegOff((uint16_t)(far >> 16), (uint16_t)far); }

// The virtual device's far entry, 0 when there is none.
uint32_t VirtualDeviceEntry() {
    // ES and DI go in as 0, so an interrupt that leaves them alone reads as no device.
    PcRegs r{};
    r.ax = 0x1684;
    r.bx = kVirtualDevice;
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x2F, &r);
    return (uint32_t)r.es << 16 | r.di;
}

// Runs one driver function through the entry DialGetEntry found. The caller fills the other
// registers and finds the driver's answers in r. Without an entry nothing is called and r keeps
// the caller's values; FFFFh then counts as a failure wherever 0 means success.
uint16_t Call(uint16_t fn, PcRegs& r) {
    if (!g_Dial.entry) return 0xFFFF;
    r.ax = fn;
    r.eflags = PC_FLAG_IF;
    PcFarCallReal((uint16_t)(g_Dial.entry >> 16), (uint16_t)g_Dial.entry, &r);
    return r.ax;
}

uint16_t Mode() { return DialLcb16(LCB_LINE_MODE); }
// Reads 0 without a control record, so every optional group of fields then counts as absent.
uint16_t Caps() { return DialLcb16(LCB_CAPS); }

// The room is tested before the character, so nothing past it is read and the text needs no final
// zero within it. A text of 40 characters in a room of 32 gives 32.
size_t Bounded(const char* text, size_t room) {
    size_t n = 0;
    while (n < room && text[n]) ++n;
    return n;
}

// A text field with its length byte or word in front; the text is cut to
// the field's room. The text goes straight from the caller's block into
// the driver's field: no copy of a secret is made on the way.
void PutText(uint32_t at, uint32_t header, const char* text, size_t room) {
    const size_t n = Bounded(text, room);
    if (header == 1)
        DialSetLcb8(at, (uint8_t)n);
    else
        DialSetLcb16(at, (uint16_t)n);
    // No final zero is stored: the length in front marks the end, and bytes of a longer earlier
    // text may remain behind it. With a header of 2, "123" puts 3 in the word at the start of the
    // field and the digits two bytes on.
    DialSetLcbBytes(at + header, text, (uint32_t)n);
}

uint32_t Swap32(uint32_t v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }

// StartPpp fills these again only after IPCP has opened, so 0 stands for not negotiated.
void ForgetNegotiated() {
    g_Dial.ownAddress = g_Dial.peerAddress = 0;
    g_Dial.dns1 = g_Dial.dns2 = g_Dial.server1 = g_Dial.server2 = 0;
}

// CHAP wins when both methods are selected. Only the chosen method's fields are written; those of
// the other keep their old text behind a switch that is off. With neither selected both switches
// are cleared and no text is stored.
void PutAuthentication(const DialBlock* b) {
    const bool ext = Caps() & CAP_EXTENDED;
    const size_t room = ext ? kExtendedText : kPlainText;
    // Both switches each time: one left on by an earlier attempt would
    // choose the wrong method.
    const bool chap = g_Dial.chap, pap = g_Dial.pap && !chap;
    DialSetLcb8(LCB_PAP_ON, pap ? 0xFF : 0);
    DialSetLcb8(LCB_CHAP_ON, chap ? 0xFF : 0);
    if (pap) {
        PutText(ext ? LCB_PAP_USER_X : LCB_PAP_USER, 1, b->user, room);
        PutText(ext ? LCB_PAP_PASS_X : LCB_PAP_PASS, 1, b->password, room);
    } else if (chap) {
        // This field has no extended counterpart here, so it is cut to 32 bytes in either layout.
        // With the extended layout a 40-character user is stored as 32 bytes here and whole in the
        // name field below.
        PutText(LCB_CHAP_USER, 2, b->user, kPlainText);
        PutText(ext ? LCB_CHAP_NAME_X : LCB_CHAP_NAME, 2, b->user, room);
        PutText(ext ? LCB_CHAP_SECRET_X : LCB_CHAP_SECRET, 2, b->password, room);
    }
}

// True when every requested protocol has opened. The third one is left out if the driver lacks it,
// since its state would never be reached: options 5 without CAP_NCP3 wait for IPCP alone. With
// none of the three requested the answer is true at once.
bool PppUp(uint32_t options) {
    if ((options & OPT_NCP1) && DialLcb8(LCB_IPCP_STATE) != kOpened) return false;
    if ((options & OPT_NCP2) && DialLcb8(LCB_NCP2_STATE) != kOpened) return false;
    if ((options & OPT_NCP3) && (Caps() & CAP_NCP3) && DialLcb8(LCB_NCP3_STATE) != kOpened)
        return false;
    return true;
}

// Checks the line, opens PPP mode, fills the record's fields, sets the start bit and then polls
// the record until the attempt is decided. The fields must be complete before the start bit, and
// g_Dial's negotiated addresses must have been cleared by the caller.
uint16_t StartPpp(const DialBlock* b) {
    if (!g_Dial.lineControl && !DialCarrier()) return DIAL_NO_CARRIER;
    // Tested before anything is written, because the steps below would overwrite the fields of a
    // link still in use.
    if (DialLcb8(LCB_PHASE) != kPhaseDead) return DIAL_PPP_ACTIVE;
    if (DialOpenMode(DIAL_MODE_PPP)) return DIAL_TIMEOUT;
    const uint16_t caps = Caps();
    const uint32_t options = b->options;

    // The map comes as two words, low first; the driver wants it in network
    // byte order.
    const uint32_t accm = (uint32_t)b->accm[0] | (uint32_t)b->accm[1] << 16;
    // Words 0000h and 000Ah make 000A0000h, stored as 00000A00h, which lies in memory as the bytes
    // 00 0A 00 00.
    DialSetLcb32(LCB_ACCM, Swap32(accm));
    // Set or cleared on every attempt: an earlier attempt's options never
    // carry over into this one.
    const uint8_t on80 = g_Dial.options80 ? 0xFF : 0, on100 = g_Dial.options100 ? 0xFF : 0;
    DialSetLcb8(LCB_OPT80_A, on80);
    DialSetLcb8(LCB_OPT80_B, on80);
    DialSetLcb8(LCB_OPT100_A, on100);
    DialSetLcb8(LCB_OPT100_B, on100);

    // Without the capability these offsets are not touched at all. With it, an attempt without
    // call-back also empties the number, so none is left from before.
    if (caps & CAP_CALLBACK) {
        DialSetLcb8(LCB_CALLBACK_ON, g_Dial.callback ? 0xFF : 0);
        if (g_Dial.callback)
            PutText(LCB_CALLBACK_NUMBER, 2, b->callback, kCallbackText);
        else
            DialSetLcb16(LCB_CALLBACK_NUMBER, 0);
    }

    const bool ip = options & OPT_NCP1;
    DialSetLcb16(LCB_IPCP_WANTED, ip ? 1 : 0);
    DialSetLcb32(LCB_OWN_ASKED, ip ? b->proposeAddress : 0);
    if (caps & CAP_HEADER_COMPRESSION) {
        const uint8_t hc = ip && g_Dial.headerCompression ? 0xFF : 0;
        DialSetLcb8(LCB_HC_A, hc);
        DialSetLcb8(LCB_HC_B, hc);
    }

    const bool ncp2 = options & OPT_NCP2;
    DialSetLcb32(LCB_NCP2_NETWORK, ncp2 && b->network ? Swap32(b->network) : 0);
    if (ncp2) {
        static const uint8_t kNoNode[6] = {0};
        // A node of six zero bytes means none was given, and the driver's field keeps what it
        // holds.
        if (memcmp(b->node, kNoNode, sizeof kNoNode) != 0)
            DialSetLcbBytes(LCB_NCP2_NODE, b->node, sizeof kNoNode);
    }
    DialSetLcb16(LCB_NCP2_WANTED, ncp2 ? 1 : 0);
    if (caps & CAP_NCP3) DialSetLcb16(LCB_NCP3_WANTED, (options & OPT_NCP3) ? 1 : 0);

    PutAuthentication(b);

    // Must come before the start bit: an outcome left from an earlier attempt, together with a
    // phase still dead, would end the watch below as a refusal.
    DialSetLcb8(LCB_OUTCOME, 0);
    // The bit is merged in, so the other control bits keep their values.
    DialSetLcb16(LCB_CONTROL, (uint16_t)(DialLcb16(LCB_CONTROL) | 1));

    // The watch: up, call-back accepted, carrier lost, the link ended with
    // an outcome, the time-out or the user's abort.
    DialStartTimeout();
    bool up = false;
    while (DialSecondsElapsed() < b->pppTimeout && !g_Dial.abort) {
        DialCheckKeyboard();
        if (!g_Dial.lineControl && !DialCarrier()) return DIAL_NO_CARRIER;
        const uint8_t outcome = DialLcb8(LCB_OUTCOME);
        // This success comes before any address is read, so the negotiated addresses stay 0.
        if (g_Dial.callback && outcome == kCallbackAccepted) return DIAL_OK;
        if (PppUp(options)) {
            up = true;
            break;
        }
        // Refused and gone back to dead: nothing more will come.
        if (outcome && outcome != kCallbackAccepted && DialLcb8(LCB_PHASE) == kPhaseDead) break;
    }
    // Done even when the attempt as a whole failed: IPCP may have opened while another requested
    // protocol did not, and its addresses are then still delivered.
    if (DialLcb8(LCB_IPCP_STATE) == kOpened) {
        g_Dial.ownAddress = DialLcb32(LCB_OWN_ADDR);
        g_Dial.peerAddress = DialLcb32(LCB_PEER_ADDR);
        if (caps & CAP_SERVERS) {
            g_Dial.dns1 = DialLcb32(LCB_SERVERS);
            g_Dial.dns2 = DialLcb32(LCB_SERVERS + 4);
            g_Dial.server1 = DialLcb32(LCB_SERVERS + 8);
            g_Dial.server2 = DialLcb32(LCB_SERVERS + 12);
        }
    }
    if (up) return DIAL_OK;
    switch (DialLcb8(LCB_OUTCOME)) {
        case 1: return DIAL_OUTCOME1;
        case 2: return DIAL_OUTCOME2;
        // The first requested protocol that is not open names the failure. With options 3, IPCP
        // open and the second protocol not, the answer is 50.
        case 3:
            if (ip && DialLcb8(LCB_IPCP_STATE) != kOpened) return DIAL_NO_IPCP;
            if (ncp2 && DialLcb8(LCB_NCP2_STATE) != kOpened) return DIAL_NO_NCP2;
            return DIAL_TIMEOUT;
        default: return DIAL_TIMEOUT;
    }
}

}  // namespace

// ---- Finding the driver ----

int DialFindDriver(void) {
    // Cleared first, so a failed search leaves no record from an earlier one and the accessors
    // fall back to 0.
    g_Dial.lcb = 0;
    // The counter is wider than the 8-bit function number: a byte would wrap from FFh to 0 and the
    // loop would not end.
    for (uint16_t ah = kMuxFunctionFirst; ah <= 0xFF; ++ah) {
        PcRegs r{};
        r.ah = (uint8_t)ah;
        r.eflags = PC_FLAG_IF;
        PcInt86Real(0x2F, &r);
        if (r.al != 0xFF) continue;
        char sig[8] = {0};
        // Seven bytes go into a zeroed buffer of eight, which keeps the signature terminated for
        // the comparison.
        PcMemRead(PcSegOff(r.es, r.si), sig, 7);
        if (strcmp(sig, "ZODAVA$") != 0) continue;
        g_Dial.lcb = (uint32_t)r.es << 16 | r.bx;
        return 1;
    }
    // Asked only when no interrupt handler showed the signature. Its function 14h gives the
    // record's segment in AX and offset in CX.
    const uint32_t vxd = VirtualDeviceEntry();
    if (vxd) {
        PcRegs r{};
        r.ax = 0x14;
        r.eflags = PC_FLAG_IF;
        PcFarCallReal((uint16_t)(vxd >> 16), (uint16_t)vxd, &r);
        g_Dial.lcb = (uint32_t)r.ax << 16 | r.cx;
    }
    return g_Dial.lcb ? 1 : 0;
}

// Prefers the virtual device, the reverse of the order in DialFindDriver. The record's own entry
// can be used only after that search has found a record.
int DialGetEntry(void) {
    g_Dial.entry = VirtualDeviceEntry();
    if (!g_Dial.entry && g_Dial.lcb) g_Dial.entry = DialLcb32(LCB_ENTRY);
    return g_Dial.entry ? 1 : 0;
}

// Leaves the tick installed whether or not the driver is ready, so the caller has to restore it.
// Only the early return, for an unused driver or a missing record, installs nothing.
int DialDriverReady(void) {
    if (!g_Dial.used || !g_Dial.lcb) return 0;
    DialInstallTick();
    g_DialDelayMs = 0;
    while (DialLcb16(LCB_BUSY) && g_DialDelayMs < kReadyMs && DialTickInstalled()) DialIdle();
    // The wait may have ended by its time limit, so the busy word is read again. A driver already
    // in command mode counts as not ready.
    return !DialLcb16(LCB_BUSY) && Mode() != DIAL_MODE_COMMAND;
}

// ---- Driver functions ----

uint16_t DialOpenMode(uint16_t mode) {
    PcRegs r{};
    r.bx = mode;
    return Call(1, r);
}

uint16_t DialCloseMode(uint16_t mode) {
    PcRegs r{};
    r.bx = mode;
    return Call(2, r);
}

uint16_t DialSetPort(const DialPortRecord* record) {
    const uint16_t seg = DialScratchSeg();
    if (!seg) return 0xFFFF;
    // The driver takes the record through ES:BX, so it is copied to the scratch segment, which a
    // real-mode pointer can reach.
    PcMemWrite(PcSegOff(seg, DIAL_SCRATCH_PORT), record, sizeof *record);
    PcRegs r{};
    r.es = seg;
    r.bx = DIAL_SCRATCH_PORT;
    return Call(3, r);
}

uint16_t DialSendByte(uint8_t byte) {
    const uint16_t seg = DialScratchSeg();
    if (!seg) return 0xFFFF;
    PcPoke8(PcSegOff(seg, DIAL_SCRATCH_BYTE), byte);
    PcRegs r{};
    r.es = seg;
    r.bx = DIAL_SCRATCH_BYTE;
    r.cx = 1;
    return Call(5, r);
}

int DialReceiveByte(uint8_t* byte) {
    PcRegs r{};
    Call(7, r);
    // CX of 0 means nothing was waiting, and the caller's byte is then left unchanged.
    if (!g_Dial.entry || !r.cx) return 0;
    *byte = r.al;
    return 1;
}

void DialResetDriver(void) {
    PcRegs r{};
    Call(9, r);
}

// ---- The control record ----

uint8_t DialLcb8(uint32_t offset) { return g_Dial.lcb ? PcPeek8(Linear(g_Dial.lcb) + offset) : 0; }
// Like the other accessors, goes to the driver's live record on each call, which is what lets the
// polling loops see changes. Without a record reads give 0 and writes do nothing, so carrier then
// reads as lost and the phase as dead.
uint16_t DialLcb16(uint32_t offset) {
    return g_Dial.lcb ? PcPeek16(Linear(g_Dial.lcb) + offset) : 0;
}
uint32_t DialLcb32(uint32_t offset) {
    return g_Dial.lcb ? PcPeek32(Linear(g_Dial.lcb) + offset) : 0;
}
void DialSetLcb8(uint32_t offset, uint8_t v) {
    if (g_Dial.lcb) PcPoke8(Linear(g_Dial.lcb) + offset, v);
}
void DialSetLcb16(uint32_t offset, uint16_t v) {
    if (g_Dial.lcb) PcPoke16(Linear(g_Dial.lcb) + offset, v);
}
void DialSetLcb32(uint32_t offset, uint32_t v) {
    if (g_Dial.lcb) PcPoke32(Linear(g_Dial.lcb) + offset, v);
}
void DialSetLcbBytes(uint32_t offset, const void* bytes, uint32_t count) {
    if (g_Dial.lcb) PcMemWrite(Linear(g_Dial.lcb) + offset, bytes, count);
}

int DialCarrier(void) { return (DialLcb8(LCB_MODEM_STATUS) & 0x80) ? 1 : 0; }

// ---- The link protocols ----

uint16_t DialStartLinkProtocol(uint16_t protocol, const DialBlock* block) {
    // Addresses PPP negotiated on an earlier link are no answer for this one.
    ForgetNegotiated();
    switch (protocol) {
        case DIAL_PROTO_COMMAND: return DialOpenMode(DIAL_MODE_COMMAND);
        case DIAL_PROTO_SLIP:
            if (!g_Dial.lineControl && !DialCarrier()) return DIAL_NO_CARRIER;
            return DialOpenMode(DIAL_MODE_SLIP) ? DIAL_TIMEOUT : DIAL_OK;
        case DIAL_PROTO_PPP: return StartPpp(block);
        default: return DIAL_OK;  // the third mode starts nothing
    }
}

void DialLeaveLinkProtocol(uint16_t protocol) {
    switch (protocol) {
        case DIAL_PROTO_COMMAND: DialCloseMode(DIAL_MODE_COMMAND); return;
        case DIAL_PROTO_SLIP: DialCloseMode(DIAL_MODE_SLIP); return;
        case DIAL_PROTO_PPP: break;
        default: return;
    }
    // With line control off and the carrier gone there is nobody to close with, so the request and
    // its wait are skipped.
    if (g_Dial.lineControl || DialCarrier()) {
        DialSetLcb16(LCB_CONTROL, (uint16_t)(DialLcb16(LCB_CONTROL) | 2));
        // The tick is removed at the end only if it was installed here; one hooked by the caller
        // must outlast this call.
        const int own = !DialTickInstalled();
        if (own) DialInstallTick();
        g_DialDelayMs = 0;
        // The tick is part of the condition because it drives the time limit: if it could not be
        // installed, the loop ends instead of running without a bound.
        while (g_DialDelayMs < kCloseMs && !g_Dial.abort && DialTickInstalled()) {
            DialCheckKeyboard();
            if (!g_Dial.lineControl && !DialCarrier()) break;
            if (DialLcb8(LCB_PHASE) == kPhaseDead) break;
        }
        if (own) DialRestoreTick();
    }
    const uint16_t mode = Mode();
    if (mode == DIAL_MODE_SLIP || mode == DIAL_MODE_PPP) DialCloseMode(DIAL_MODE_PPP);
    // Set even if the wait ran out, as StartPpp would otherwise refuse the next attempt with
    // DIAL_PPP_ACTIVE.
    DialSetLcb8(LCB_PHASE, kPhaseDead);
}

// ---- Going off-line ----

int DialHangUpDialogue(const char* escape, const char* hangup, uint16_t timeout,
                       const char* reply) {
    // An abort of the operation before must not cut the hang-up short.
    g_Dial.abort = 0;
    DialCollectReplies();
    // Emptied after collecting, so that old modem text cannot pass for the reply awaited below.
    DialClearModemText();
    DialSendText(escape);
    DialSendText(hangup);
    DialSendByte('\r');
    const int own = !DialTickInstalled();
    if (own) DialInstallTick();
    DialStartTimeout();
    bool down = false;
    while (DialSecondsElapsed() < timeout && !g_Dial.abort && DialTickInstalled()) {
        DialCollectReplies();
        // Any one of three signs will do: the expected reply, the carrier gone or the mode closed.
        // A null or empty reply is not looked for.
        if ((reply && *reply && DialModemTextHas(reply)) || !DialCarrier() ||
            Mode() == DIAL_MODE_CLOSED) {
            down = true;
            break;
        }
        DialCheckKeyboard();
    }
    int ok = 1;
    // After a time-out or an abort the carrier alone decides the result, with up to 6 seconds more
    // to drop. If a sign was seen and nothing aborted, the result is 1 without a further look at
    // the carrier.
    if (!down || g_Dial.abort) {
        // Wait for the carrier to go.
        g_DialDelayMs = 0;
        while (DialCarrier() && g_DialDelayMs < kCarrierDropMs && DialTickInstalled()) DialIdle();
        ok = !DialCarrier();
    }
    if (own) DialRestoreTick();
    return ok;
}

uint16_t DialGoOffline(const char* escape, const char* hangup, uint16_t timeout,
                       const char* reply) {
    g_Dial.abort = 0;
    // Kept from before the leaving, which changes the driver's mode, so that only the protocol
    // that was running is left.
    const uint16_t mode = Mode();
    if (mode == DIAL_MODE_PPP) DialLeaveLinkProtocol(DIAL_PROTO_PPP);
    if (mode == DIAL_MODE_SLIP) DialLeaveLinkProtocol(DIAL_PROTO_SLIP);
    DialOpenMode(DIAL_MODE_COMMAND);
    uint16_t result = OFFLINE_DONE;
    if (!g_Dial.lineControl) {
        result = OFFLINE_NO_DIALOGUE;  // no modem commands without the flag
    } else {
        DialSendByte(' ');
        if (!DialCarrier())
            result = OFFLINE_NO_CARRIER;
        else if (!DialHangUpDialogue(escape, hangup, timeout, reply))
            result = OFFLINE_NO_DIALOGUE;
    }
    // Reached with every result, so the driver ends closed and reset even when no hang-up took
    // place.
    DialCloseMode(DIAL_MODE_COMMAND);
    DialResetDriver();
    return result;
}

// The carrier-always-on word the browser passes is not read: the
// line-control flag of the connection attempt decides.
void DialHangUp(const char* escape, const char* hangup, const char* reply, uint16_t timeout,
                uint16_t) {
    // Served through an interrupt: its waits count timer ticks, which come
    // only with interrupts on.
    const uint32_t flags = PcSaveFlags();
    PcSti();
    if (!DialFindDriver()) {
        PcRestoreFlags(flags);
        return;
    }
    // DialDriverReady refuses a driver not marked as used.
    g_Dial.used = 1;
    if (DialDriverReady()) {
        // Has to precede the calls below, which reach the driver only through this entry.
        DialGetEntry();
        const uint16_t mode = Mode();
        if (mode == DIAL_MODE_PPP) DialLeaveLinkProtocol(DIAL_PROTO_PPP);
        if (mode == DIAL_MODE_SLIP) DialLeaveLinkProtocol(DIAL_PROTO_SLIP);
        if (DialOpenMode(DIAL_MODE_COMMAND) == 0) {
            if (!DialInstallBreakHandler())
                DialSetLcb16(LCB_ONLINE, (uint16_t)(DialLcb16(LCB_ONLINE) & ~1));
            if (g_Dial.lineControl && DialCarrier())
                DialHangUpDialogue(escape, hangup, timeout, reply);
            DialCollectReplies();
            DialCloseMode(DIAL_MODE_COMMAND);
            DialResetDriver();
            DialRemoveBreakHandler();
        }
    }
    // Outside the ready branch because DialDriverReady leaves the tick installed even when it
    // answers 0.
    DialRestoreTick();
    PcRestoreFlags(flags);
}

// ---- Status functions ----

uint16_t DialCarrierUp(void) { return DialFindDriver() ? (uint16_t)DialCarrier() : 0; }

// Like the other status functions, searches for the driver anew on each call and so needs no
// earlier set-up; the search also replaces the record pointer in g_Dial.
uint16_t DialLinkOnline(void) {
    if (!DialFindDriver()) return 0;
    return DialCarrier() && (DialLcb16(LCB_ONLINE) & 1) ? 1 : 0;
}

uint32_t DialConnectRate(void) { return DialFindDriver() ? DialLcb32(LCB_RATE) : 0; }

uint32_t DialConnectedTime(void) { return DialFindDriver() ? DialLcb32(LCB_MS_ONLINE) : 0; }

uint16_t DialResetConnectedTime(void) {
    if (!DialFindDriver()) return 0;
    DialSetLcb32(LCB_MS_ONLINE, 0);
    return 1;
}

uint16_t DialSetRate(int32_t rate) {
    // A negative rate is refused, since the unsigned field would hold -1 as 4294967295.
    if (!DialFindDriver() || rate < 0) return 0;
    DialSetLcb32(LCB_RATE, (uint32_t)rate);
    return 46;
}
