// The index of the box shown: one record per slot, loaded from the
// message files, sorted, and changed as messages come and go.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "br_load.h"
#include "br_settings.h"
#include "doc_http.h"
#include "mail.h"
#include "vu_heap.h"

MailBoxState g_MailBox;

namespace {

// The slots of the index made: maxmail when it was made, so that a
// setting changed meanwhile never walks past the array.
int32_t s_IndexSlots = 0;

// Slot numbers have four digits and fit the record's 16 bits.
enum : int32_t { kMostSlots = 9999 };

int32_t SlotsWanted() {
    const int32_t n = g_Settings.maxmail;
    if (n < 0) return 0;
    return n > kMostSlots ? kMostSlots : n;
}

}  // namespace

int32_t MailIndexSlots(void) { return g_MailBox.index ? s_IndexSlots : 0; }

MailIndexEntry* MailCreateIndex(void) {
    const int32_t slots = SlotsWanted();
    MailIndexEntry* index =
        static_cast<MailIndexEntry*>(VuAlloc((uint32_t)(slots + 1) * sizeof(MailIndexEntry)));
    if (!index) return nullptr;
    memset(index, 0, (size_t)(slots + 1) * sizeof(MailIndexEntry));
    for (int32_t i = 0; i <= slots; i++) index[i].slot = (int16_t)i;
    g_MailBox.index = index;
    s_IndexSlots = slots;
    g_MailBox.messageCount = 0;
    return index;
}

bool MailLoadIndex(Frame* frame) {
    (void)frame;
    if (!g_MailBox.index && !MailCreateIndex()) return false;
    // Records of an earlier load (perhaps sorted) start afresh: only the
    // files tell what is there.
    MailIndexEntry* index = g_MailBox.index;
    memset(index, 0, (size_t)(s_IndexSlots + 1) * sizeof(MailIndexEntry));
    for (int32_t i = 0; i <= s_IndexSlots; i++) index[i].slot = (int16_t)i;
    g_MailBox.messageCount = 0;
    for (int32_t slot = 0; slot < s_IndexSlots; slot++) {
        DOS_FILE* file = MailOpenMessage(slot, "rb");
        if (!file) continue;
        // Keeps the message queue running through a long folder.
        if (slot % 5 == 0) BrReportProgress(PC_CLEAR);
        char* header = MailReadHeaderBlock(file);
        dos_fclose(file);
        if (!header) continue;
        MailParseHeader(slot, header, false);
        VuFree(header);
        g_MailBox.messageCount++;
    }
    return true;
}

void MailFreeIndex(void) {
    VuFree(g_MailBox.index);
    g_MailBox.index = nullptr;
    s_IndexSlots = 0;
    g_MailBox.messageCount = 0;
}

void MailResetIndex(void) {
    if (g_MailBox.index) MailFreeIndex();
    // The pictures of the last message shown go with the mail pages.
    MimeFreeImages();
}

bool MailUseBox(const char* box, bool reload, Frame* frame) {
    if (!box || (strcmp(box, "mail") != 0 && strcmp(box, "send") != 0)) return false;
    if (g_MailBox.index && !reload && strcmp(g_MailBox.boxName, box) == 0 &&
        s_IndexSlots == SlotsWanted())
        return true;
    MailFreeIndex();
    memcpy(g_MailBox.boxName, box, 5);
    g_MailBox.sendBox = strcmp(box, "send") == 0;
    return MailLoadIndex(frame);
}

bool MailDeleteSlot(int32_t slot) {
    char path[MAIL_PATH_SIZE];
    MailMessagePath(path, slot);
    dos_remove(path);
    if (g_MailBox.index) {
        for (int32_t i = 0; i <= s_IndexSlots; i++) {
            MailIndexEntry& e = g_MailBox.index[i];
            if (e.slot != slot) continue;
            if (e.flags & MIF_PRESENT) {
                e.flags &= (uint8_t)~MIF_PRESENT;
                g_MailBox.messageCount--;
            }
            break;
        }
    }
    return true;
}

bool MailSaveWaiting(Frame* frame, int32_t slot, const char* to, const char* cc,
                     const char* subject, const char* attachment, const char* body) {
    (void)frame;
    char date[32];
    MailFormatDate(date, sizeof date);
    // The date text is "Www, dd Mmm yyyy hh:mm:ss": the zone follows it.
    const char* zone = g_Settings.timezone ? g_Settings.timezone : "";
    const char* from = g_Settings.mailaddress ? g_Settings.mailaddress : "";
    to = to ? to : "";
    cc = cc ? cc : "";
    subject = subject ? subject : "";
    attachment = attachment ? attachment : "";
    body = body ? body : "";
    static const char format[] =
        "X-Nimbro: waiting mail\r\nDate: %s %s\r\nFrom: %s\r\nTo: %s\r\ncc: %s\r\n%s%s%s"
        "Subject: %s\r\n\r\n%s";
    const size_t size = sizeof format + strlen(date) + strlen(zone) + strlen(from) + strlen(to) +
                        strlen(cc) + strlen(attachment) + strlen(subject) + strlen(body) + 32;
    char* text = static_cast<char*>(VuAlloc((uint32_t)size));
    if (!text) {
        HttpShowFileError(74);
        return false;
    }
    const int n = snprintf(text, size, format, date, zone, from, to, cc,
                           "X-Nimbro-Attachment: ", attachment, "\r\n", subject, body);
    char path[MAIL_PATH_SIZE];
    MailMessagePath(path, slot);
    // Written beside the slot's file and swapped in whole: a message being
    // edited keeps its old text when the write fails.
    BrSaveFile save;
    if (!BrSaveOpen(&save, path)) {
        VuFree(text);
        HttpShowFileError(75);
        return false;
    }
    const bool written = BrSaveWrite(&save, text, (uint32_t)n);
    if (!written) BrSaveDrop(&save);
    if (!written || !BrSaveCommit(&save, nullptr)) {
        VuFree(text);
        HttpShowFileError(74);
        return false;
    }
    if (g_MailBox.index) {
        int32_t position = -1;
        for (int32_t i = 0; i < s_IndexSlots; i++)
            if (g_MailBox.index[i].slot == slot) position = i;
        if (position >= 0) {
            const bool was = g_MailBox.index[position].flags & MIF_PRESENT;
            MailParseHeader(position, text, false);
            if (!was) g_MailBox.messageCount++;
        }
    }
    VuFree(text);
    return true;
}

int MailCompareByDate(const void* a, const void* b) {
    const MailIndexEntry* x = static_cast<const MailIndexEntry*>(a);
    const MailIndexEntry* y = static_cast<const MailIndexEntry*>(b);
    // Free slots last, whatever date a record kept.
    const int px = x->flags & MIF_PRESENT, py = y->flags & MIF_PRESENT;
    if (px != py) return px ? -1 : 1;
    if (x->year != y->year) return x->year > y->year ? -1 : 1;
    if (x->month != y->month) return x->month > y->month ? -1 : 1;
    if (x->day != y->day) return x->day > y->day ? -1 : 1;
    if (x->hour != y->hour) return x->hour > y->hour ? -1 : 1;
    if (x->minute != y->minute) return x->minute > y->minute ? -1 : 1;
    return 0;
}

int MailCompareBySlot(const void* a, const void* b) {
    const int x = static_cast<const MailIndexEntry*>(a)->slot;
    const int y = static_cast<const MailIndexEntry*>(b)->slot;
    return x < y ? -1 : x > y;
}

void MailSortByDate(void) {
    if (g_MailBox.index)
        qsort(g_MailBox.index, (size_t)s_IndexSlots + 1, sizeof(MailIndexEntry), MailCompareByDate);
}

void MailSortBySlot(void) {
    if (g_MailBox.index)
        qsort(g_MailBox.index, (size_t)s_IndexSlots + 1, sizeof(MailIndexEntry), MailCompareBySlot);
}
