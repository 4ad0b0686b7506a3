// The address book with its two dialogs, the archive and the export.
#include "mail.h"
#include "vu_dialog.h"

#include <string.h>

const char* MailEntryAddress(const MailAddressEntry* e) { return e->text + strlen(e->text) + 1; }
MailAddressEntry* MailReadAddressBook(const char* path) { return nullptr; }
void MailFreeAddressBook(MailAddressEntry* first) {}
MailAddressEntry* MailNewAddressEntry(const char* name, const char* address) { return nullptr; }
bool MailWriteAddressBook(VuHandle owner, const char* path, MailAddressEntry* first) {
    return false;
}
BrSaveFile* MailOpenTempFile(const char* target, const char* mode) { return nullptr; }
bool MailCommitTempFile(BrSaveFile* file, const char* target) { return false; }
int32_t MailAddressBookDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuDefDlgProc(dialog, msg, p1, p2);
}
int32_t MailAddressEntryDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuDefDlgProc(dialog, msg, p1, p2);
}
bool MailEditAddressEntry(VuHandle owner, MailAddressEntryDlg* record) { return false; }
ResponseRec* MailAddressPage(Frame* frame, const char* url, const char* fieldName) {
    return nullptr;
}
ResponseRec* MailAddSender(Frame* frame, const char* url, const char* argument) { return nullptr; }
ResponseRec* MailArchivePage(Frame* frame, const char* url, const char* argument) {
    return nullptr;
}
ResponseRec* MailExportPage(Frame* frame, const char* url, const char* argument) { return nullptr; }
