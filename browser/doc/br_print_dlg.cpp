// The print dialog and the printer list.
#include "br_print.h"

#include "br_build.h"

#if !BR_REDUCED

int32_t BrPrintDlgProc(VuHandle, uint32_t, uint32_t, uint32_t) { return 0; }
int32_t BrPageDigitsProc(VuHandle, uint32_t, uint32_t, uint32_t) { return 0; }
void BrListPrinters(VuHandle) {}
void BrShowPrinterDriver(VuHandle, const char*) {}
void BrPrinterSetup(VuHandle) {}
bool BrSavePrintOptions(void) { return false; }
SpoolerPrinter* BrDefaultPrinter(void) { return nullptr; }
DeviceContext* BrOpenPrinter(VuHandle) { return nullptr; }
void BrFreePrinterList(void) {}

#endif
