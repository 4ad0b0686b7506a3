// Printing the focused frame's document on the default printer.
#include "br_print.h"

#include "br_build.h"

#if !BR_REDUCED

BrPrintState g_BrPrint;

void BrPrintCommand(VuHandle) {}
void BrPrintPage(VuHandle, Frame*) {}
void BrPrintPages(VuHandle, PresSpace*, Frame*) {}
void BrPrintLine(PresSpace*, LineRecord*, Frame*) {}
void BrPrintElement(PresSpace*, LayoutElement*, Frame*) {}
void BrPrintHeader(PresSpace*, Frame*) {}
void BrPrintFooter(PresSpace*, Frame*) {}
LineRecord* BrFindLineAtY(Frame*, int32_t) { return nullptr; }

#endif
