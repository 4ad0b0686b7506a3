// The IP configuration record of the TCP/IP driver's REMOTE adapter, read
// and written over NetBIOS.
#include "dial.h"

uint16_t DialReadIpConfig(uint32_t*, char*, uint16_t*) { return 0; }
uint16_t DialWriteIpConfig(const uint32_t*, const char*) { return 0; }
