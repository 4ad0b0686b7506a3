// The shared body of oxmon and oxmoff. Everything the driver is handed (the
// parameter blocks, the values they point at, the slot get-interface fills)
// and the stack the driver procedures run on lie in one block of
// conventional memory, as a small real-mode program keeps them in its own
// image.
#include "oxm.h"

#include <stddef.h>
#include <string.h>

#include <pc/pc.h>

namespace {

#pragma pack(push, 1)
struct OxmStatusBlock {
    uint16_t length;  // 10
    uint16_t code;    // 23h
    uint32_t result;  // far pointer to the result word
    uint16_t two;     // 2
};
static_assert(sizeof(OxmStatusBlock) == 10, "status block");

struct OxmSwitchBlock {
    uint16_t length;  // 12
    uint16_t code;    // 0
    uint32_t nls;     // far pointer to the NLS byte
    uint32_t info;    // far pointer to the information flag word
};
static_assert(sizeof(OxmSwitchBlock) == 12, "switch block");

struct OxmData {
    char device[10];  // "$ZEKOXMS"
    uint8_t nls;
    uint8_t pad;
    uint16_t info;
    uint16_t result;  // the status procedure's answer
    uint32_t entry;   // the entry pointer the device gives by IOCTL read
    uint32_t iface;   // filled by get-interface
    OxmStatusBlock status;
    OxmSwitchBlock sw;
    char message[64];
    uint8_t stack[256];
};
#pragma pack(pop)
static_assert(offsetof(OxmData, stack) + 256 == sizeof(OxmData), "the stack ends the block");

const char kNotDevice[] = "$ZEKOXMS is not the input-assist driver.\r\n";
static_assert(sizeof kNotDevice <= sizeof(OxmData::message), "message fits");

int Dos(PcRegs& r) {
    r.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &r);
    return (r.eflags & PC_FLAG_CF) ? 1 : 0;
}

uint32_t Far(uint16_t seg, size_t off) { return (uint32_t)seg << 16 | (uint16_t)off; }
uint32_t Linear(uint32_t far) { return PcSegOff((uint16_t)(far >> 16), (uint16_t)far); }

// A driver procedure: one far pointer on the stack, segment pushed first;
// the procedure removes it.
void CallDriver(uint16_t seg, uint32_t proc, size_t arg) {
    PcRegs r = {};
    r.ss = seg;
    r.sp = (uint16_t)sizeof(OxmData);
    r.ds = seg;
    PcPush16(&r, seg);
    PcPush16(&r, (uint16_t)arg);
    PcFarCallReal((uint16_t)(proc >> 16), (uint16_t)proc, &r);
}

void Say(uint16_t seg, const char* text) {
    const size_t n = strlen(text);
    PcMemWrite(PcSegOff(seg, offsetof(OxmData, message)), text, n);
    PcRegs r = {};
    r.ah = 0x40;
    r.bx = 1;
    r.cx = (uint16_t)n;
    r.ds = seg;
    r.dx = offsetof(OxmData, message);
    Dos(r);
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Pair(const char* p) {
    const int hi = Hex(p[0]), lo = Hex(p[1]);
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

int Run(uint16_t seg, bool on, OxmValues v) {
    OxmData d = {};
    memcpy(d.device, "$ZEKOXMS", 9);
    d.nls = on ? v.nls : 0;
    d.info = on ? v.info : 0;
    d.status = {10, 0x23, Far(seg, offsetof(OxmData, result)), 2};
    d.sw = {12, 0, Far(seg, offsetof(OxmData, nls)), Far(seg, offsetof(OxmData, info))};
    PcMemWrite(PcSegOff(seg, 0), &d, offsetof(OxmData, message));

    PcRegs r = {};
    r.ax = 0x3D02;
    r.ds = seg;
    r.dx = offsetof(OxmData, device);
    if (Dos(r)) return OXM_OK;  // no driver loaded: nothing to switch
    const uint16_t handle = r.ax;
    r = {};
    r.ax = 0x4402;
    r.bx = handle;
    r.cx = 4;
    r.ds = seg;
    r.dx = offsetof(OxmData, entry);
    const bool read = !Dos(r) && r.ax == 4;
    r = {};
    r.ah = 0x3E;
    r.bx = handle;
    Dos(r);
    // A file of the device's name has no control channel: its "entry
    // pointer" would send the calls anywhere.
    if (!read) {
        Say(seg, kNotDevice);
        return OXM_NOT_DEVICE;
    }

    const uint32_t entry = PcPeek32(PcSegOff(seg, offsetof(OxmData, entry)));
    CallDriver(seg, PcPeek32(Linear(entry) + 4), offsetof(OxmData, iface));
    const uint32_t iface = PcPeek32(PcSegOff(seg, offsetof(OxmData, iface)));
    const uint32_t table = PcPeek32(Linear(iface) + 0x18);
    const uint32_t status = PcPeek32(Linear(table) + 0x0A);
    CallDriver(seg, status, offsetof(OxmData, status));
    CallDriver(seg, PcPeek32(Linear(table) + (on ? 0x12 : 0x0E)), offsetof(OxmData, sw));
    if (!on) CallDriver(seg, status, offsetof(OxmData, status));
    return OXM_OK;
}

}  // namespace

OxmValues OxmParseTail(const char* tail, uint8_t len) {
    if (len <= 6 || tail[1] != '/') return OXM_ON_DEFAULTS;
    const int nls = Pair(tail + 2), info = Pair(tail + 5);
    if (nls < 0 || info < 0) return OXM_ON_DEFAULTS;
    return {(uint8_t)nls, (uint16_t)info};
}

int OxmSwitch(bool on, OxmValues v) {
    PcRegs r = {};
    r.ah = 0x48;
    r.bx = (uint16_t)((sizeof(OxmData) + 15) / 16);
    if (Dos(r)) return OXM_OK;
    const uint16_t seg = r.ax;
    const int rc = Run(seg, on, v);
    r = {};
    r.ah = 0x49;
    r.es = seg;
    Dos(r);
    return rc;
}

int OxmOnRun(const char* tail, uint8_t len) { return OxmSwitch(true, OxmParseTail(tail, len)); }

int OxmOffRun(void) { return OxmSwitch(false, OxmValues{0, 0}); }
