// The printing layer's dialogs and windows, built from controls: the
// printer set-up and select dialogs, the print-file dialog, the print
// progress window and the printing message box. Start-up installs them as
// the sink's links (PrnInstallUi).
#pragma once
#include <stdint.h>

#include "gfx_print.h"

int32_t PrnSetupDialog(uint32_t owner, PrinterSettings* s);
int32_t PrnSetupDlgProc(uint32_t dlg, uint32_t msg, uint32_t p1, uint32_t p2);
// Runs the printer-select dialog (template 1800 of the system module).
int32_t PrnSelectPrinterDialog(uint32_t owner);
int32_t PrnSelectPrinterDlgProc(uint32_t dlg, uint32_t msg, uint32_t p1, uint32_t p2);

// The print-file dialog: the save-as dialog over the window active at job
// start; 1 with the chosen path in buf, 0 when cancelled or when the path
// does not fit buf. Its procedure checks each chosen name while it is open.
int PrnFileDialog(const char* initial, const char* title, char* buf, uint32_t size);
int32_t PrnFileDlgProc(uint32_t dialog, uint32_t msg, uint32_t p1, uint32_t p2);

// The progress window (its client's handle; 0 when it could not be made)
// and the job's message pump; the links' defaults.
enum : uint32_t { VM_PRINTPROGRESS = 0x106F };
uint32_t PrnCreateProgressWindow(PrintJob* job);
void PrnDestroyProgressWindow(uint32_t client);
int32_t PrnProgressWndProc(uint32_t w, uint32_t msg, uint32_t p1, uint32_t p2);
void PrnDrawProgress(uint32_t w, PresSpace* ps);
void PrnPumpMessages(void);
extern uint32_t g_prn_progress_client;
int PrnOpenProgressWindow(PrintJob* job);
void PrnCloseProgressWindow(PrintJob* job);
void PrnProgressTell(PrintJob* job, int32_t page, int32_t percent);
void PrnPumpJobMessages(PrintJob* job);

// The default message box: the text under its companion title (text + 1;
// the print-file dialog's title for 5702), owned by the job's owner window.
int32_t PrnShowMessageBox(uint32_t text_id, const char* text, uint32_t style);
