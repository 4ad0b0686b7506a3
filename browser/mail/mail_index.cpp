// The index of the box shown: one record per slot, loaded from the
// message files, sorted, and changed as messages come and go.
#include "mail.h"

MailBoxState g_MailBox;

MailIndexEntry* MailCreateIndex(void) { return nullptr; }
bool MailLoadIndex(Frame* frame) { return false; }
void MailFreeIndex(void) {}
void MailResetIndex(void) {}
bool MailUseBox(const char* box, bool reload, Frame* frame) { return false; }
bool MailDeleteSlot(int32_t slot) { return false; }
bool MailSaveWaiting(Frame* frame, int32_t slot, const char* to, const char* cc,
                     const char* subject, const char* attachment, const char* body) {
    return false;
}
int MailCompareByDate(const void* a, const void* b) { return 0; }
int MailCompareBySlot(const void* a, const void* b) { return 0; }
void MailSortByDate(void) {}
void MailSortBySlot(void) {}
