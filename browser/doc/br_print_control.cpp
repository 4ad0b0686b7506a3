// Form controls drawn on paper: the real controls are child windows, which
// a printer never sees.
#include "br_print.h"

#include "br_build.h"

#if !BR_REDUCED

void BrPrintControl(PresSpace*, ControlElement*, int32_t, int32_t, int32_t, int32_t, Frame*) {}
void BrPrintTextLine(PresSpace*, Frame*, ControlElement*, const Rect*, const char*) {}
void BrPrintTextArea(PresSpace*, Frame*, ControlElement*, const Rect*, const char*) {}
void BrPrintSelect(PresSpace*, Frame*, ControlElement*, const Rect*) {}

#endif
