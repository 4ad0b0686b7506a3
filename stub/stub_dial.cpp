// The dialer as the stub sees it while no link driver is found: every
// status call answers 0, a connection attempt 69 (no driver), a hang-up
// does nothing.
#include "stub.h"

namespace {
constexpr uint16_t kNoDriver = 69;
}

uint16_t DialConnect(DialBlock*, uint16_t) { return kNoDriver; }
void DialHangUp(const char*, const char*, const char*, uint16_t, uint16_t) {}
uint16_t DialReadIpConfig(uint32_t*, char*, uint16_t*) { return 0; }
uint16_t DialWriteIpConfig(const uint32_t*, const char*) { return 0; }
uint16_t DialCarrierUp(void) { return 0; }
uint16_t DialLinkOnline(void) { return 0; }
uint32_t DialConnectRate(void) { return 0; }
uint32_t DialConnectedTime(void) { return 0; }
uint16_t DialResetConnectedTime(void) { return 0; }
uint16_t DialSetRate(int32_t) { return 0; }
uint16_t DialPollModemText(void) { return 0; }
uint16_t DialSendModemText(const char*) { return 0; }
uint16_t DialReadModemText(char*, uint16_t, uint16_t* count) {
    *count = 0;
    return 0;
}
uint16_t DialAbort(void) { return 1; }
