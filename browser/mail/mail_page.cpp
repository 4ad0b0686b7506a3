// The mail: pages: dispatch, list, view and compose pages, and the
// compose form's actions.
#include "mail.h"

const MailPageRow g_MailPageTable[] = {{"", nullptr}};
const MailActionRow g_MailFormActionTable[] = {{"", nullptr}};
const MailReturnRow g_MailReturnPageTable[] = {{"", "", nullptr}};

ResponseRec* MailHandleUrl(Frame* frame, const char* url) { return nullptr; }
ResponseRec* MailHandleMailto(Frame* frame, const char* url) { return nullptr; }
ResponseRec* MailListPage(Frame* frame, const char* url, const char* argument) { return nullptr; }
ResponseRec* MailViewPage(Frame* frame, const char* url, int32_t slot, bool header) {
    return nullptr;
}
ResponseRec* MailComposePage(Frame* frame, const char* url, const char* to, int32_t slot,
                             int mode) {
    return nullptr;
}
ResponseRec* MailDeletePage(Frame* frame, const char* url, const char* slotText) { return nullptr; }
ResponseRec* MailDispatchFormAction(Frame* frame, const char* url) { return nullptr; }
ResponseRec* MailReturnPage(Frame* frame, const char* pageId) { return nullptr; }
ResponseRec* MailAddAttachment(Frame* frame) { return nullptr; }
ControlElement* MailFindControl(Frame* frame, const char* name, bool prefix) { return nullptr; }
ResponseRec* MailMakePage(char* text, const char* url) { return nullptr; }
