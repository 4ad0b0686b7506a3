// What the printing chain installs into the graphics engine: its links
// (printers, journals, jobs) and the window system's dialogs that serve it.
// Kept apart from the jobs, the languages and the sink, so that a program
// linked without them still has the printer list and the journal.
#include "gfx_internal.h"
#include "gfx_print.h"
#include "vu_profile.h"

VuHandle g_prn_job_owner;

namespace {

int32_t LinkPrinterCaps(DeviceContext* dc, int32_t index, int32_t count, int32_t* out) {
    return PrnQueryDeviceCaps(dc, index, count, out);
}
int LinkHasPage(OrderJournal* j) { return j && j->block ? 1 : 0; }
int LinkHasOrders(OrderJournal* j) { return j && j->order_count ? 1 : 0; }
PresSpace* LinkJobPs(PrintJob* job) { return job ? job->band_ps : nullptr; }

}  // namespace

void PrnInstallLinks(void) {
    GfxLinks l = {};
    l.printer_caps = [](DeviceContext* dc, int32_t i, int32_t c, int32_t* o) {
        return (int)LinkPrinterCaps(dc, i, c, o);
    };
    l.printer_settings = PrnSettingsCall;
    l.journal_create = PrnCreateJournal;
    l.journal_free = PrnFreeJournal;
    l.journal_has_page = LinkHasPage;
    l.journal_has_orders = LinkHasOrders;
    l.journal_record = PrnJournalRecord;
    l.journal_knows_font = PrnJournalKnowsFont;
    l.record_image = GfxRecordImage;
    l.record_image_reference = GfxRecordImageReference;
    l.find_printer = PrnFindPrinter;
    l.start_job = PrnStartJob;
    l.print_page = PrnPrintPage;
    l.end_job = PrnEndJob;
    l.abort_job = PrnAbortJob;
    l.job_pres_space = LinkJobPs;
    GfxSetLinks(&l);
}

const char* PrnFileDialogTitle(void) {
    int32_t cp = VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 932);
    return cp == 932 ? "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x82\xcc\x8e\x77\x92\xe8"
                     : "Set File Name";
}

char g_prn_dialog_accepted[260];

int32_t PrnShowText(uint32_t text, uint32_t style) {
    char buf[256];
    PrnLoadMessageText(text, sizeof buf, buf);
    return g_prn_ui.message_box(text, buf, style);
}

namespace {

// Without a window system nothing can be asked: no file is chosen, every
// question is answered Cancel, and no job has an owner window.
int NoFileDialog(const char*, const char*, char*, uint32_t) { return 0; }
int32_t NoMessageBox(uint32_t, const char*, uint32_t) { return 2; }
uint32_t NoOwner(void) { return 0; }

int32_t NoSetupDialog(uint32_t, PrinterSettings*) { return 0; }

const PrnUiLinks kNoUi = {NoFileDialog, NoMessageBox, nullptr, nullptr,
                          nullptr,      nullptr,      NoOwner, NoSetupDialog};
PrnUiLinks g_prn_installed_ui = kNoUi;

}  // namespace

PrnUiLinks g_prn_ui = kNoUi;

void PrnInstallUi(const PrnUiLinks* links) {
    g_prn_installed_ui = links ? *links : kNoUi;
    g_prn_ui = g_prn_installed_ui;
}

void PrnResetUi(void) {
    g_prn_dialog_accepted[0] = 0;
    g_prn_ui = g_prn_installed_ui;
}
