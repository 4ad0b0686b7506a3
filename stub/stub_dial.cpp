// The dialer as the stub sees it while no link driver is found: a connection
// attempt gives 69 (no driver), the modem text is empty.
#include "dial.h"

namespace {
constexpr uint16_t kNoDriver = 69;
}

uint16_t DialConnect(DialBlock*, uint16_t) { return kNoDriver; }
uint16_t DialPollModemText(void) { return 0; }
uint16_t DialSendModemText(const char*) { return 0; }
uint16_t DialReadModemText(char*, uint16_t, uint16_t* count) {
    *count = 0;
    return 0;
}
uint16_t DialAbort(void) { return 1; }
