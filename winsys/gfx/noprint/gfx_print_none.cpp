// The printing chain of a program built without print jobs, printer-language
// drivers and print files: every call answers 0, so that a printer device
// context records its page and then fails to start the document, and no
// byte ever reaches a port or a file.
#include "gfx_internal.h"
#include "gfx_print.h"

PrintJob* PrnStartJob(DeviceContext*, uint32_t, const char*, SpoolerPrinter*) { return nullptr; }
int32_t PrnPrintPage(PrintJob*, OrderJournal*) { return 0; }
int32_t PrnEndJob(PrintJob*) { return 0; }
int32_t PrnAbortJob(PrintJob*) { return 0; }

// The printer holds no fonts of its own that could be used.
int32_t PrnQueryPrinterFonts(uint32_t, const char*, int32_t* count, FontMetrics*) {
    if (count) *count = 0;
    return 0;
}

int PrnFileDlgHook(const char*) { return 0; }
int PrnPrintFileNameFits(const char*) { return 0; }
void PrnRecoverPrintFile(const char*) {}
int PrnAllocPortBuffer(void) { return 0; }
void PrnFreePortBuffer(void) {}
