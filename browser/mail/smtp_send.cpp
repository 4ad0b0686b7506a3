// Sending one message (the signature added, the copy written, the dialogue
// run) and the outbox's send-all run.
#include <stdio.h>
#include <string.h>

#include "br_kanji.h"
#include "br_load.h"
#include "br_settings.h"
#include "doc_load.h"
#include "mail.h"
#include "smtp_internal.h"
#include "vu_codepage.h"
#include "vu_heap.h"

namespace {

bool DoubleByte() { return VuQueryCodePage(nullptr) == 932; }

// The From text: the mail address, under code page 932 in ISO-2022-JP with
// its double-byte runs as encoded words.
char* FromText() {
    const char* address = g_Settings.mailaddress ? g_Settings.mailaddress : "";
    if (!DoubleByte()) {
        const size_t n = strlen(address);
        char* c = (char*)VuAlloc((uint32_t)n + 1);
        if (c) memcpy(c, address, n + 1);
        return c;
    }
    char* jis = KanjiSjisToJis(address);
    if (!jis) return nullptr;
    char* words = MimeEncodeWords(jis);
    // The Kanji text comes from new[] and is released with delete[], while both ways out of this
    // function return a text that the caller gives to VuFree.
    delete[] jis;
    return words;
}

// The copy's header parsed into its record when the box shown is "mail".
void IndexCopy(int32_t slot, const char* path) {
    if (!g_MailBox.index || g_MailBox.sendBox || strcmp(g_MailBox.boxName, "mail") ||
        slot >= MailIndexSlots())
        return;
    // The record is addressed below as index[slot], so the index has to stand in slot order first.
    MailSortBySlot();
    DOS_FILE* file = dos_fopen(path, "rb");
    if (!file) return;
    char* header = MailReadHeaderBlock(file);
    dos_fclose(file);
    if (!header) return;
    // Read before the header is parsed into the record, because parsing may set the flag; a slot
    // already counted must not raise messageCount again.
    const bool counted = g_MailBox.index[slot].flags & MIF_PRESENT;
    MailParseHeader(slot, header, false);
    VuFree(header);
    if (!counted) ++g_MailBox.messageCount;
}

// The value of a header line of the stored text ("" when none), as a new
// heap text.
char* HeaderValue(const char* text, const char* end, const char* name) {
    const size_t n = strlen(name);
    for (const char* line = text; line && line < end;) {
        if (!strncmp(line, name, n)) {
            const char* v = line + n;
            const char* stop = strstr(v, "\r\n");
            // In a text without an empty line the last header line may lack its CR LF; its value
            // then runs to the end.
            if (!stop || stop > end) stop = end;
            char* value = (char*)VuAlloc((uint32_t)(stop - v) + 1);
            if (value) {
                memcpy(value, v, (size_t)(stop - v));
                value[stop - v] = 0;
            }
            return value;
        }
        line = strstr(line, "\r\n");
        if (line) line += 2;
    }
    char* value = (char*)VuAlloc(1);
    if (value) *value = 0;
    return value;
}

// One outbox message sent; false when the run must stop.
bool SendStored(Frame* frame, int32_t slot) {
    char* text = MailReadMessage(slot);
    if (!text) return false;
    const char* blank = strstr(text, "\r\n\r\n");
    // The header keeps the CR LF of its last line: in "To: a\r\n\r\nb" the empty line is found at
    // 5, the header ends at 7 and the body starts at 9. Without an empty line the whole text is
    // header and the body is empty.
    const char* end = blank ? blank + 2 : text + strlen(text);
    const char* body = blank ? blank + 4 : end;
    char* to = HeaderValue(text, end, "To: ");
    char* cc = HeaderValue(text, end, "cc: ");
    char* subject = HeaderValue(text, end, "Subject: ");
    char* attachment = HeaderValue(text, end, "X-Nimbro-Attachment: ");
    bool ok = false;
    // A header line that is absent gives "", so null here means that memory ran out, and the run
    // stops.
    if (!to || !cc || !subject || !attachment) {
        SmtpBox(5, 83);
    } else if (!MailAttachmentsReadable(attachment)) {
        SmtpBox(80, 84);
        ok = true;  // skipped: the run goes on
    } else {
        ok = SmtpSendMessage(frame, to, cc, subject, attachment, body, slot);
    }
    VuFree(to);
    VuFree(cc);
    VuFree(subject);
    VuFree(attachment);
    VuFree(text);
    return ok;
}

}  // namespace

static bool Readable(const char* path) {
    DOS_FILE* f = dos_fopen(path, "rb");
    if (f) dos_fclose(f);
    return f != nullptr;
}

// Empty elements of the list name nothing.
bool MailAttachmentsReadable(const char* attachment) {
    static const char kForward[] = "forward_mail";
    if (!strncmp(attachment, kForward, sizeof kForward - 1)) {
        char name[24], path[MAIL_PATH_SIZE];
        // "forward_mail0007" names the stored message "mail0007.txt".
        snprintf(name, sizeof name, "mail%.4s.txt", attachment + sizeof kForward - 1);
        MailFolderPath(path, sizeof path, name);
        return Readable(path);
    }
    for (const char* p = attachment; *p;) {
        const char* end = strstr(p, ", ");
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        char path[MAIL_PATH_SIZE];
        if (n >= sizeof path) return false;
        memcpy(path, p, n);
        path[n] = 0;
        if (n && !Readable(path)) return false;
        p += n;
        if (end) p += 2;
    }
    return true;
}

bool SmtpSendMessage(Frame* frame, const char* to, const char* cc, const char* subject,
                     const char* attachment, const char* body, int32_t outboxSlot) {
    (void)frame;
    char* from = FromText();
    const char* signature = g_Settings.signature ? g_Settings.signature : "";
    if (!body) body = "";
    char* text = nullptr;
    if (from) {
        // The two extra bytes are the line feed between body and signature and the terminator. The
        // bare line feed becomes CR LF when the copy is written.
        const size_t room = strlen(body) + strlen(signature) + 2;
        if ((text = (char*)VuAlloc((uint32_t)room)) != nullptr)
            snprintf(text, room, "%s\n%s", body, signature);
    }
    if (!text) {
        VuFree(from);
        SmtpBox(5, 83);
        return false;
    }
    g_LoadStatus = LS_MAIL_SENDING;
    char path[MAIL_PATH_SIZE] = "";
    int32_t slot = -1;
    bool sent = false;
    // The connection is opened before the copy is written, so an unreachable server leaves nothing
    // in the box. SmtpTransmit is given the path of the finished copy, which therefore has to
    // exist under its name by then.
    if (SmtpOpen(g_Settings.smtpserver, g_Settings.timezone, g_Settings.domainname)) {
        slot = SmtpWriteCopy(from, to, cc, subject, attachment, text, path);
        if (slot >= 0) sent = SmtpTransmit(from, to, cc, path) == 0;
    }
    // Runs after a failed opening as well, and before the index is touched or an error is shown.
    SmtpClose();
    if (sent) {
        IndexCopy(slot, path);
        // The outbox message goes only after the server has taken it, and only while the outbox is
        // the box in use; a slot of -1 means the message did not come from there.
        if (g_MailBox.index && g_MailBox.sendBox && outboxSlot >= 0) MailDeleteSlot(outboxSlot);
    } else {
        SmtpShowError();
        // No copy stays of a message the server did not take.
        if (slot >= 0) dos_remove(path);
    }
    VuFree(text);
    VuFree(from);
    g_LoadStatus = LS_DONE;
    return sent;
}

bool SmtpSendAll(Frame* frame) {
    if (!MailUseBox("send", false, frame)) return false;
    const int32_t slots = MailIndexSlots();
    int32_t present = 0;
    for (int32_t i = 0; i < slots; ++i)
        if (g_MailBox.index[i].flags & MIF_PRESENT) ++present;
    // Progress is counted in messages here, not in bytes.
    g_LoadTotalBytes = present;
    g_LoadCurrentBytes = 0;
    for (int32_t i = 0; i < slots; ++i) {
        // Sending may show boxes; the index stays the outbox's meanwhile.
        if (!g_MailBox.index || !(g_MailBox.index[i].flags & MIF_PRESENT)) continue;
        // Raised before the attempt, so a skipped message and the one that stops the run are
        // counted too.
        ++g_LoadCurrentBytes;
        // The record's own slot is passed, since its place in the index need not be its slot
        // number.
        if (!SendStored(frame, g_MailBox.index[i].slot)) return false;
    }
    return true;
}
