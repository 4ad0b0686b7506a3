// What tests of programs may ask of the devices beyond the program's own
// interfaces: the picture the display shows and host pointer events.
#include "dev_api.h"
#include "pc/pctest.h"

int PcTestScreen(uint32_t* rgb, int* w, int* h) { return PcRenderFrame(rgb, w, h); }

void PcTestMouse(int x, int y, int w, int h, unsigned buttons) { PcMouseHost(x, y, w, h, buttons); }
