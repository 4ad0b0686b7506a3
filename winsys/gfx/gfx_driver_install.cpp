// Install points of the three display drivers. The drivers themselves are
// built separately; until one is linked in its install point leaves the
// table empty, so the open entry is missing and DispSelectDriver answers 1
// (display unavailable).
#include "gfx_driver.h"

void DispInstallVga(void) {}
void DispInstallSvga(void) {}
void DispInstallKva(void) {}
