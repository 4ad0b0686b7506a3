// The print layout: the page's elements measured again for the printer, and
// the printer fonts.
#include "br_print.h"

#include "br_build.h"

#if !BR_REDUCED

int BrSetupPrinterFonts(PresSpace*, Frame*) { return 1; }
int32_t BrRequestFont(PresSpace*, int32_t, const char*, int32_t, int32_t, uint16_t, uint16_t,
                      uint16_t) {
    return 0;
}
void BrDeletePrinterFonts(PresSpace*) {}
void BrScaleLayout(PresSpace*, Frame*) {}
void BrRestoreLayout(PresSpace*, Frame*) {}

#endif
