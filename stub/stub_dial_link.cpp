// The dialer's link-driver side while no link driver is served: every status
// call answers 0, a hang-up does nothing, no IP configuration record is found.
#include "dial.h"

void DialHangUp(const char*, const char*, const char*, uint16_t, uint16_t) {}
uint16_t DialReadIpConfig(uint32_t*, char*, uint16_t*) { return 0; }
uint16_t DialWriteIpConfig(const uint32_t*, const char*) { return 0; }
uint16_t DialCarrierUp(void) { return 0; }
uint16_t DialLinkOnline(void) { return 0; }
uint32_t DialConnectRate(void) { return 0; }
uint32_t DialConnectedTime(void) { return 0; }
uint16_t DialResetConnectedTime(void) { return 0; }
uint16_t DialSetRate(int32_t) { return 0; }
