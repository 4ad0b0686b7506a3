// Windows' enhanced mode as DOS programs see it from a DOS box, for the
// drivers that have virtual devices: with [windows] Enhanced=yes, int 2Fh
// 1600h answers version 3.10 and 1684h hands out the far entries of the
// link driver's device 3235h (when ZODAVA is loaded) and the NetBIOS device
// 2973h (when the TCP/IP driver is loaded).
#include "net_local.h"

namespace {

constexpr uint16_t kLinkDevice = 0x3235;
constexpr uint16_t kNetbiosDevice = 0x2973;

// The link driver's device: AX 14h gives the control block (AX segment,
// CX offset); every other function is the driver's own.
void LinkDevice(PcRegs* r) {
    if (!NetDriverLoaded(PC_DRV_LINK)) return;
    if (r->ax == 0x14) {
        r->ax = NetLinkBlockSeg();
        r->cx = 0;
        return;
    }
    NetLinkCall(r);
}

// The NetBIOS device: AX 0 answers AX 1 and the LANAs it serves in CX;
// AX 100h is the request at ES:BX, as interrupt 5Ch takes it.
void NetbiosDevice(PcRegs* r) {
    if (!NetDriverLoaded(PC_DRV_TCPIP)) return;
    if (r->ax == 0) {
        r->ax = 1;
        r->cx = NetNetbiosLanas();
        return;
    }
    if (r->ax == 0x100) NetNetbiosCall(r);
}

void Multiplex(PcRegs* r, int) {
    switch (r->ax) {
        case 0x1600:
            r->al = 3;
            r->ah = 10;
            return;
        case 0x1684: {
            uint32_t far = 0;
            if (r->bx == kLinkDevice && NetDriverLoaded(PC_DRV_LINK))
                far = PcFarEntryOf(NET_FAR_LINK_VXD);
            if (r->bx == kNetbiosDevice && NetDriverLoaded(PC_DRV_TCPIP))
                far = PcFarEntryOf(NET_FAR_NETBIOS_VXD);
            if (!far) return;  // no such device: ES:DI as given
            r->es = (uint16_t)(far >> 16);
            r->edi = (uint16_t)far;
            return;
        }
        default: return;
    }
}

}  // namespace

void NetWindowsAttach() {
    if (!PcProfileFlag("windows", "Enhanced", 0)) return;
    PcRegisterFarEntry(NET_FAR_LINK_VXD, LinkDevice);
    PcRegisterFarEntry(NET_FAR_NETBIOS_VXD, NetbiosDevice);
    PcRegisterMultiplex(0x16, Multiplex);
}
