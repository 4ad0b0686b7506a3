// The input-assist driver: the character device "$ZEKOXMS". An IOCTL read
// of 4 bytes gives the far pointer of its entry record; offset 4 of that is
// the get-interface procedure, whose interface record holds at 18h the far
// pointer of the function table (0Ah status, 0Eh deactivate, 12h activate).
// Every procedure takes one far pointer on the stack and removes it.
#include <string.h>

#include "net_local.h"

namespace {

// Offsets inside the driver's block in conventional memory.
constexpr uint16_t kEntry = 0x00;      // entry record, 8 bytes
constexpr uint16_t kInterface = 0x10;  // interface record, 20h bytes
constexpr uint16_t kTable = 0x30;      // function table, 16h bytes
constexpr uint16_t kParas = 5;

PcOxmsState* X() { return &NetDrv()->oxms; }
uint32_t Far(uint16_t off) { return (uint32_t)X()->seg << 16 | off; }
uint32_t Linear(uint32_t far) { return PcSegOff((uint16_t)(far >> 16), (uint16_t)far); }

void Served(PcRegs* r) {
    X()->calls++;
    PcFarReturn(r, 4);
}

void GetInterface(PcRegs* r) {
    const uint32_t slot = PcStackArgFar(r, 0);
    PcPoke32(slot, Far(kInterface));
    r->ax = 0;
    Served(r);
}

void Status(PcRegs* r) {
    const uint32_t blk = PcStackArgFar(r, 0);
    if (PcPeek16(blk) != 10 || PcPeek16(blk + 2) != 0x23) {
        r->ax = 1;
    } else {
        // The result word: bit 0 active.
        PcPoke16(Linear(PcPeek32(blk + 4)), X()->active);
        r->ax = 0;
    }
    Served(r);
}

void Switch(PcRegs* r, uint8_t on) {
    const uint32_t blk = PcStackArgFar(r, 0);
    if (PcPeek16(blk) != 12 || PcPeek16(blk + 2) != 0) {
        r->ax = 1;
    } else {
        X()->nls = PcPeek8(Linear(PcPeek32(blk + 4)));
        X()->info = (uint16_t)(PcPeek16(Linear(PcPeek32(blk + 8))) & 0xFF);
        X()->active = on;
        if (PcTraceOn())
            PcTrace("input-assist: %s, NLS %02Xh, flags %04Xh\n", on ? "on" : "off", X()->nls,
                    X()->info);
        r->ax = 0;
    }
    Served(r);
}

void Active(PcRegs* r) { Switch(r, 1); }
void Inactive(PcRegs* r) { Switch(r, 0); }

int32_t IoctlRead(void* buf, uint32_t n) {
    const uint32_t p = Far(kEntry);
    if (n > 4) n = 4;
    memcpy(buf, &p, n);
    return (int32_t)n;
}

const PcDosDevice kDevice = {"$ZEKOXMS", 0xC080, nullptr, nullptr, IoctlRead, nullptr};

}  // namespace

int NetOxmsBoot(const char*) {
    uint16_t err = 0, largest = 0;
    const uint16_t seg = PcDosAlloc(kParas, 8, &err, &largest);
    if (!seg) return 0;
    memset(X(), 0, sizeof *X());
    X()->seg = seg;
    const uint32_t base = (uint32_t)seg * 16;
    for (uint32_t i = 0; i < kParas * 16u; ++i) PcPoke8(base + i, 0);
    PcPoke32(base + kEntry + 4, PcRegisterFarEntry(NET_FAR_OXMS_INTERFACE, GetInterface));
    PcPoke32(base + kInterface + 0x18, Far(kTable));
    PcPoke32(base + kTable + 0x0A, PcRegisterFarEntry(NET_FAR_OXMS_STATUS, Status));
    PcPoke32(base + kTable + 0x0E, PcRegisterFarEntry(NET_FAR_OXMS_INACTIVE, Inactive));
    PcPoke32(base + kTable + 0x12, PcRegisterFarEntry(NET_FAR_OXMS_ACTIVE, Active));
    return 1;
}

void NetOxmsAttach() {
    PcRegisterFarEntry(NET_FAR_OXMS_INTERFACE, GetInterface);
    PcRegisterFarEntry(NET_FAR_OXMS_STATUS, Status);
    PcRegisterFarEntry(NET_FAR_OXMS_INACTIVE, Inactive);
    PcRegisterFarEntry(NET_FAR_OXMS_ACTIVE, Active);
    PcDosRegisterDevice(&kDevice);
}
