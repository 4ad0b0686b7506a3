// The compose form's actions: its submission through mail://send/ found
// in the action table, and what each button does; the import of a text
// file into the body and the attachment added through the file dialog.
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "br_load.h"
#include "ctl.h"
#include "doc_file.h"
#include "doc_form.h"
#include "doc_links.h"
#include "doc_links_internal.h"
#include "doc_page.h"
#include "mail_page_internal.h"
#include "vu_heap.h"
#include "vu_focus.h"
#include "vu_msgbox.h"
#include "vu_queue.h"
#include "vu_words.h"

namespace {

// The multi-line entry field's messages the import uses.
enum : uint32_t {
    VM_MLEINSERT = 0x1C9,
    VM_MLEENABLEREFRESH = 0x1DC,
    VM_MLEDISABLEREFRESH = 0x1DD,
};

// The attachment field's length, and the box when a path would not fit.
enum : uint32_t { kFieldLength = 255, kTooManyAttachments = 86, kAddAttachmentTitle = 117 };

// The four digits after a button's action word in the query ("&forward"
// followed by the forwarded slot), or after "?word" when the button came
// first; empty when neither is there.
void SlotAfter(const char* url, const char* action, char slot[5]) {
    slot[0] = 0;
    const char* at = strstr(url, action);
    if (!at) {
        char first[16];
        snprintf(first, sizeof first, "?%s", action + 1);
        at = strstr(url, first);
    }
    if (!at) return;
    strncpy(slot, at + strlen(action), 4);
    slot[4] = 0;
}

// The form's message as the actions take it from the query.
struct Form {
    char* to = nullptr;
    char* cc = nullptr;
    char* subject = nullptr;
    char* attachment = nullptr;
    char* body = nullptr;
    ~Form() {
        for (char* t : {to, cc, subject, attachment, body}) VuFree(t);
    }
    // False (with the load status or a box) when the message cannot go.
    bool Take(const char* url, const char* forwardAction) {
        to = MailFormHeaderText(url, "to=");
        cc = MailFormHeaderText(url, "cc=");
        subject = MailFormHeaderText(url, "subject=");
        body = MailFormText(url, "body=");
        if (forwardAction) {
            char slot[5];
            SlotAfter(url, forwardAction, slot);
            attachment = MailFormat("forward_mail%s", slot);
        } else {
            attachment = FormGetParam(url, "attachment=");
        }
        if (!to || !cc || !subject || !body || !attachment) {
            g_LoadStatus = LS_NO_MEMORY;
            return false;
        }
        if (!*to) {
            MailReport(77, 84);
            return false;
        }
        if (!*subject) {
            MailReport(76, 84);
            return false;
        }
        return true;
    }
};

ResponseRec* Send(Frame* frame, const char* url, const char* pageId, const char* forwardAction) {
    const int32_t outboxSlot = !strncmp(pageId, "edit", 4) ? MailSlotOf(pageId + 4) : -1;
    Form form;
    if (!form.Take(url, forwardAction)) return nullptr;
    if (!MailAttachmentsReadable(form.attachment)) {
        MailReport(80, 84);
        return nullptr;
    }
    if (!SmtpSendMessage(frame, form.to, form.cc, form.subject, form.attachment, form.body,
                         outboxSlot))
        return nullptr;
    return MailReturnPage(frame, pageId);
}

ResponseRec* Save(Frame* frame, const char* url, const char* pageId, const char* forwardAction) {
    Form form;
    if (!form.Take(url, forwardAction)) return nullptr;
    char remembered[5];
    memcpy(remembered, g_MailBox.boxName, sizeof remembered);
    if (!MailUseBox("send", false, frame)) return nullptr;
    MailSortBySlot();
    int32_t slot = -1;
    if (!strncmp(pageId, "edit", 4)) {
        const int32_t edited = MailSlotOf(pageId + 4);
        const int32_t position = MailPositionOf(edited);
        if (position >= 0 && (g_MailBox.index[position].flags & MIF_PRESENT)) slot = edited;
    } else {
        // The index has one record beyond the last slot: never a free one.
        const int32_t slots = MailIndexSlots();
        for (int32_t i = 0; i < slots && slot < 0; i++)
            if (!(g_MailBox.index[i].flags & MIF_PRESENT)) slot = g_MailBox.index[i].slot;
    }
    bool saved = false;
    if (slot < 0)
        MailReport(65, 47);
    else
        saved = MailSaveWaiting(frame, slot, form.to, form.cc, form.subject, form.attachment,
                                form.body);
    if (strcmp(remembered, "send") != 0 && remembered[0]) MailUseBox(remembered, false, frame);
    if (!saved) return nullptr;
    MailSortByDate();
    return MailReturnPage(frame, pageId);
}

ResponseRec* SendAction(Frame* frame, const char* url, const char* pageId) {
    return Send(frame, url, pageId, nullptr);
}
ResponseRec* ForwardAction(Frame* frame, const char* url, const char* pageId) {
    return Send(frame, url, pageId, "&forward");
}
ResponseRec* SaveAction(Frame* frame, const char* url, const char* pageId) {
    return Save(frame, url, pageId, nullptr);
}
ResponseRec* ForwardSaveAction(Frame* frame, const char* url, const char* pageId) {
    return Save(frame, url, pageId, "&fwsave");
}

ResponseRec* CancelAction(Frame* frame, const char*, const char* pageId) {
    if (MailAsk(68, 69) == VU_MBID_CANCEL) return nullptr;
    return MailReturnPage(frame, pageId);
}

ResponseRec* DeleteAction(Frame* frame, const char*, const char* pageId) {
    // Only the outbox message being edited is deleted from its form.
    const int32_t slot = MailSlotOf(pageId + 4);
    if (strncmp(pageId, "edit", 4) != 0 || !g_MailBox.sendBox || slot < 0) return nullptr;
    if (MailAsk(66, 67) == VU_MBID_CANCEL) return nullptr;
    MailDeleteSlot(slot);
    return MailReturnPage(frame, pageId);
}

// A file chosen with the file dialog in open mode; false when cancelled.
bool AskOpenFile(uint32_t title, char* path, size_t size) {
    FileDialogRec rec;
    memset(&rec, 0, sizeof rec);
    rec.size = sizeof rec;
    rec.flags = VU_FDS_OPEN | VU_FDS_CENTER | BR_ASK_EXISTING;
    rec.title = MailMessage(title);
    if (!BrAskFileName(&rec)) return false;
    snprintf(path, size, "%.*s", (int)sizeof rec.fullFile, rec.fullFile);
    return path[0] != 0;
}

ResponseRec* ImportAction(Frame* frame, const char*, const char*) {
    ControlElement* body = MailFindControl(frame, "body", false);
    ControlElement* button = MailFindControl(frame, "import", true);
    if (!body || !body->window) return nullptr;
    char path[VU_FD_PATH + 1];
    if (!AskOpenFile(106, path, sizeof path)) return nullptr;
    DOS_FILE* file = dos_fopen(path, "rb");
    if (!file) return nullptr;
    VuSendMessage(body->window, VM_MLEDISABLEREFRESH, 0, 0);
    char line[256];
    while (dos_fgets(line, sizeof line, file))
        VuSendMessage(body->window, VM_MLEINSERT, (uint32_t)(uintptr_t)line, 0);
    dos_fclose(file);
    // The focus goes from the button to the body with what was inserted.
    if (button && frame->focusedElement == button) {
        DocUnhighlightLink(button);
        DocRepaintFocus(button, frame);
    }
    DocHighlightLink(body);
    DocScrollToElement(body, nullptr, frame, 0);
    DocSetFocused(frame, body);
    frame->focusAnchor = body;
    DocRepaintFocus(body, frame);
    VuSetFocus(VU_HWND_DESKTOP, body->window);
    VuSendMessage(body->window, VM_MLEENABLEREFRESH, 0, 0);
    return nullptr;
}

}  // namespace

const MailActionRow g_MailFormActionTable[] = {
    {"&send", SendAction},       {"&save", SaveAction},
    {"&cancel", CancelAction},   {"&delete", DeleteAction},
    {"&import", ImportAction},   {"&fwsave", ForwardSaveAction},
    {"&forward", ForwardAction}, {"", nullptr},
};

ResponseRec* MailDispatchFormAction(Frame* frame, const char* url) {
    for (const MailActionRow* row = g_MailFormActionTable; row->action[0]; row++) {
        const char* at = strstr(url, row->action);
        if (!at) continue;
        at += strlen(row->action);
        // The forwarding buttons carry the forwarded slot before the page.
        if (row->handler == ForwardAction || row->handler == ForwardSaveAction)
            at += strnlen(at, 4);
        char pageId[9] = {0};
        strncpy(pageId, at, 8);
        return row->handler(frame, url, pageId);
    }
    return nullptr;
}

ResponseRec* MailAddAttachment(Frame* frame) {
    ControlElement* field = MailFindControl(frame, "attachment", false);
    if (!field || !field->window) return nullptr;
    char path[VU_FD_PATH + 1];
    if (!AskOpenFile(117, path, sizeof path)) return nullptr;
    char text[512] = "";
    VuQueryWindowText(field->window, 256, text);
    const size_t old = strlen(text);
    // A field holds 255 characters; a path cut short would name another
    // file (or half a character), so one that does not fit is not added.
    if (old + (old ? 2 : 0) + strlen(path) > kFieldLength) {
        MailReport(kTooManyAttachments, kAddAttachmentTitle);
        return nullptr;
    }
    snprintf(text + old, sizeof text - old, "%s%s", old ? ", " : "", path);
    // The page's field takes fewer characters of its own.
    VuSendMessage(field->window, VM_ENTRYSETTEXTLIMIT, kFieldLength, 0);
    VuSetWindowText(field->window, text);
    return nullptr;
}
