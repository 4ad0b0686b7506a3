// The screen-update decoder and its colour tables. (Being written.)
#include "rdv.h"

const uint8_t g_Rdv4BitColours[16] = {};
const uint8_t g_Rdv2BitColours[4] = {};
const uint8_t g_RdvColourTable[256] = {};
void RdvPutPixel(uint8_t) {}
int32_t RdvNextNibble(void) { return -1; }
int32_t RdvNextPair(void) { return -1; }
