// The remote screen: the default palette, the screen bitmap and painting.
// (Being written.)
#include "rdv.h"

const uint8_t g_RdvPalette[256][4] = {};
bool RdvMakeScreenBitmap(ViewerElement*) { return false; }
void RdvRepaint(Frame*, int32_t, int32_t, int32_t, int32_t) {}
void RdvPaintScreen(PresSpace*, ViewerElement*, int32_t, int32_t, int32_t, int32_t, Frame*) {}
