// The TCP/IP driver (DARAR.URI) and the protocol manager (PROTMAN.DOS):
// loading them switches on the socket library and NetBIOS. The protocol
// manager is the character device PROTMAN$; the binding program (NETBIND)
// tells it that the protocols are bound.
#include <string.h>

#include "net_local.h"

void NetNetbiosBoot();
void NetNetbiosAttach();

namespace {

int32_t ProtmanIoctlWrite(const void* buf, uint32_t n) {
    if (n >= 4 && memcmp(buf, "BIND", 4) == 0) {
        __atomic_store_n(&NetDrv()->bound, 1u, __ATOMIC_RELEASE);
        return (int32_t)n;
    }
    return -1;  // invalid function
}

int32_t ProtmanIoctlRead(void* buf, uint32_t n) {
    // One status byte: 1 when the protocols are bound.
    if (!n) return 0;
    *(uint8_t*)buf = (uint8_t)__atomic_load_n(&NetDrv()->bound, __ATOMIC_ACQUIRE);
    return 1;
}

const PcDosDevice kProtman = {"PROTMAN$", 0xC080,           nullptr,
                              nullptr,    ProtmanIoctlRead, ProtmanIoctlWrite};

}  // namespace

int NetProtmanBoot(const char*) { return 1; }

void NetProtmanAttach() { PcDosRegisterDevice(&kProtman); }

int NetTcpipBoot(const char*) {
    NetNetbiosBoot();
    return 1;
}

void NetTcpipAttach() { NetNetbiosAttach(); }
