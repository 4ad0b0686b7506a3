// Conversion driving: the engine started once, the composition converted as
// if typed, and the keys that choose, accept or cancel while converting.
#include "ime.h"
#include "kkc.h"

ImeConversionState g_ImeConversion;

void ImeStartEngine(void) {}
ClauseNode* ImeConvertText(const char*, uint32_t) { return nullptr; }
uint32_t ImeStartConversion(VuHandle, ImeWindowData*) { return 0; }
uint32_t ImeCandidateCommand(VuHandle, ImeWindowData*, uint16_t) { return IME_IDLE; }
