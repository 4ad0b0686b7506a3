// The message as it is sent: the copy in the box "mail" with its header,
// the text, the attachments in Base64 or the forwarded message, written
// whole before the copy takes its name.
#include <stdio.h>
#include <string.h>

#include "br_kanji.h"
#include "br_load.h"
#include "br_msg.h"
#include "br_settings.h"
#include "br_sock.h"
#include "mail.h"
#include "smtp_internal.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_codepage.h"

namespace {

enum : int32_t {
    kBlock = 1080,   // 20 lines of 54 bytes
    kLine = 72,      // Base64 characters of a line
    kBuffer = 2048,  // the copy is written in pieces of this size
    kMaxPath = 300,
};

bool DoubleByte() { return VuQueryCodePage(nullptr) == 932; }

bool SameLetters(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? (char)(*a + 32) : *a;
        if (x != *b) return false;
    }
    return !*a && !*b;
}

// The copy being written, through a buffer.
struct Copy {
    BrSaveFile save;
    char buffer[kBuffer];
    int32_t used;
};

bool Flush(Copy* c) {
    const bool ok = BrSaveWrite(&c->save, c->buffer, (uint32_t)c->used);
    c->used = 0;
    return ok;
}

bool Put(Copy* c, const char* text, int32_t n) {
    while (n > 0) {
        if (c->used == kBuffer && !Flush(c)) return false;
        int32_t piece = kBuffer - c->used;
        if (piece > n) piece = n;
        memcpy(c->buffer + c->used, text, (size_t)piece);
        c->used += piece;
        text += piece;
        n -= piece;
    }
    return !c->save.failed;
}

bool Put(Copy* c, const char* text) { return Put(c, text, (int32_t)strlen(text)); }

// A header line of a value the form gave: a line end inside it would start
// another header line, so it stands as a blank.
bool PutHeader(Copy* c, const char* name, const char* value) {
    if (!value || !*value) return true;
    if (!Put(c, name)) return false;
    for (const char* p = value; *p; ++p) {
        const char ch = *p == '\r' || *p == '\n' ? ' ' : *p;
        if (!Put(c, &ch, 1)) return false;
    }
    return Put(c, "\r\n");
}

// The slot named by "forward_mail" and four digits, or -1.
int32_t ForwardedSlot(const char* attachment) {
    static const char kForward[] = "forward_mail";
    if (!attachment || strncmp(attachment, kForward, sizeof kForward - 1)) return -1;
    int32_t slot = 0;
    const char* d = attachment + sizeof kForward - 1;
    for (int i = 0; i < 4; ++i, ++d) {
        if (*d < '0' || *d > '9') return -1;
        slot = slot * 10 + (*d - '0');
    }
    return slot;
}

void SlotPath(char* path, int32_t slot) {
    char name[24];
    snprintf(name, sizeof name, "mail%04d.txt", (int)slot);
    MailFolderPath(path, MAIL_PATH_SIZE, name);
}

bool Exists(const char* path) {
    DOS_FILE* f = dos_fopen(path, "rb");
    if (f) dos_fclose(f);
    return f != nullptr;
}

// A boundary that occurs neither in the body nor in the forwarded message
// (a copy of ours forwarded carries a boundary of its own, made the same way).
void MakeBoundary(char* boundary, const char* body, const char* forwarded) {
    DateTimeRec now{};
    VuGetDateTime(&now);
    dos_srand((unsigned)now.hundredths * 10u);
    do {
        boundary[0] = boundary[1] = '-';
        for (int i = 0; i < 32; ++i) boundary[2 + i] = (char)('0' + dos_rand() % 10);
        boundary[34] = 0;
    } while ((body && strstr(body, boundary)) || (forwarded && strstr(forwarded, boundary)));
}

char* ReadWhole(const char* path) {
    DOS_FILE* f = dos_fopen(path, "rb");
    if (!f) return nullptr;
    char* text = nullptr;
    if (dos_fseek(f, 0, SEEK_END) == 0) {
        const int32_t size = dos_ftell(f);
        if (size >= 0 && dos_fseek(f, 0, SEEK_SET) == 0 &&
            (text = (char*)VuAlloc((uint32_t)size + 1)) != nullptr) {
            const size_t got = dos_fread(text, 1, (size_t)size, f);
            text[got] = 0;
        }
    }
    dos_fclose(f);
    return text;
}

// Whether the top header (up to the first empty line) names the plain
// text type, which every plain copy of ours carries and older ones lack.
bool HeaderNamesPlainText(const char* message) {
    for (const char* line = message; *line && *line != '\r' && *line != '\n';) {
        if (!strncmp(line, "Content-Type: text/plain", 24)) return true;
        const char* lf = strchr(line, '\n');
        if (!lf) break;
        line = lf + 1;
    }
    return false;
}

// The forwarded message as it goes into the copy: without its marker
// lines, with CR LF line ends and single dots. A sent copy kept with its
// dots stuffed and the terminating line (as older copies are) loses both.
// A copy of ours ends with the closing delimiter or names its plain type:
// one whose own last line is a dot is not such an older copy.
char* ForwardedText(int32_t slot) {
    char path[MAIL_PATH_SIZE];
    SlotPath(path, slot);
    char* whole = ReadWhole(path);
    if (!whole) return nullptr;
    const bool sent =
        !strncmp(whole, "X-Nimbro: sent mail", 19) || !strncmp(whole, "Nimbro: sent mail", 17);
    char* message = (char*)MailSkipMarker(whole);
    const size_t n = strlen(message);
    char* plain = nullptr;
    if (sent && n >= 5 && !strcmp(message + n - 5, "\r\n.\r\n") && !HeaderNamesPlainText(message)) {
        message[n - 5] = 0;
        plain = MailDotStuffing(message, 0);
        message = plain;
    }
    char* text = message ? SmtpLineText(message) : nullptr;
    VuFree(plain);
    VuFree(whole);
    return text;
}

// The file's bytes in Base64 lines of 72 characters, each full line ended
// by CR LF.
bool PutBase64(Copy* c, const char* path) {
    DOS_FILE* f = dos_fopen(path, "rb");
    if (!f) return true;  // left without content: the callers test every path
    uint8_t* block = (uint8_t*)VuAlloc(kBlock);
    bool ok = block != nullptr;
    while (ok) {
        int32_t n = 0;
        while (n < kBlock) {
            const size_t got = dos_fread(block + n, 1, (size_t)(kBlock - n), f);
            if (!got) break;
            n += (int32_t)got;
        }
        if (!n) break;
        char* text = MimeBase64Encode(block, n);
        if (!text) {
            ok = false;
            break;
        }
        const int32_t length = (int32_t)strlen(text);
        for (int32_t at = 0; ok && at < length; at += kLine) {
            const int32_t line = length - at < kLine ? length - at : kLine;
            ok = Put(c, text + at, line) && (line < kLine || Put(c, "\r\n"));
        }
        VuFree(text);
        // The message queue keeps running through a long file.
        BrReportProgress(PC_CLEAR);
        if (n < kBlock) break;
    }
    VuFree(block);
    dos_fclose(f);
    return ok;
}

bool PutAttachment(Copy* c, const char* boundary, const char* path) {
    char type[MAIL_TYPE_SIZE], name[MAIL_NAME_SIZE], disposition[MAIL_DISPOSITION_SIZE];
    MailAttachmentType(path, type, name, disposition);
    return Put(c, "\r\n--") && Put(c, boundary) && Put(c, "\r\nContent-Type: ") && Put(c, type) &&
           Put(c, "; name=\"") && Put(c, name) &&
           Put(c, "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: ") &&
           Put(c, disposition) && Put(c, "; filename=\"") && Put(c, name) && Put(c, "\"\r\n\r\n") &&
           PutBase64(c, path);
}

bool PutAttachments(Copy* c, const char* boundary, const char* list) {
    while (*list) {
        const char* end = strstr(list, ", ");
        const size_t n = end ? (size_t)(end - list) : strlen(list);
        char path[kMaxPath];
        if (n && n < sizeof path) {
            memcpy(path, list, n);
            path[n] = 0;
            if (!PutAttachment(c, boundary, path)) return false;
        }
        list += n;
        if (end) list += 2;
    }
    return true;
}

bool PutMessage(Copy* c, const char* from, const char* to, const char* cc, const char* subject,
                const char* attachment, const char* body, const char* boundary,
                const char* forwarded) {
    char line[160];
    MailFormatDate(line, sizeof line);
    if (!Put(c, "X-Nimbro: sent mail\r\nDate: ") || !Put(c, line) || !Put(c, " ") ||
        !Put(c, g_Settings.timezone ? g_Settings.timezone : "") || !Put(c, "\r\nX-Mailer: ") ||
        !Put(c, g_Settings.appName ? g_Settings.appName : "") || !Put(c, " Version ") ||
        !Put(c, g_Settings.appVersion ? g_Settings.appVersion : "") ||
        !Put(c, "\r\nMIME-Version: 1.0\r\n") || !PutHeader(c, "From: ", from) ||
        !PutHeader(c, "To: ", to) || !PutHeader(c, "cc: ", cc) ||
        !PutHeader(c, "Subject: ", subject))
        return false;
    const char* charset = BrGetMessageText(112);
    if (!charset) charset = "";
    const bool multipart = *boundary != 0;
    if (multipart) {
        if (!Put(c, "Content-Type: multipart/mixed; boundary=\"") || !Put(c, boundary) ||
            !Put(c, "\"\r\n\r\n"))
            return false;
        if (*body && (!Put(c, "This is a multi-part message in MIME format.\r\n--") ||
                      !Put(c, boundary) || !Put(c, "\r\n")))
            return false;
    }
    if (!multipart || *body) {
        // Every text says what it is: a reader never has to guess.
        if (!Put(c, "Content-Type: text/plain;") || !Put(c, charset) ||
            !Put(c, "\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"))
            return false;
    }
    if (!Put(c, body)) return false;
    if (!multipart) return true;
    if (forwarded) {
        if (!Put(c, "\r\n--") || !Put(c, boundary) ||
            !Put(c,
                 "\r\nContent-Type: message/rfc822\r\nContent-Transfer-Encoding: "
                 "7bit\r\nContent-Disposition: inline\r\n\r\n") ||
            !Put(c, forwarded))
            return false;
    } else if (!PutAttachments(c, boundary, attachment)) {
        return false;
    }
    return Put(c, "\r\n--") && Put(c, boundary) && Put(c, "--\r\n");
}

}  // namespace

int32_t SmtpWriteCopy(const char* from, const char* to, const char* cc, const char* subject,
                      const char* attachment, const char* body, char* path) {
    if (!attachment) attachment = "";
    const int32_t forward = ForwardedSlot(attachment);
    // Slot numbers have four digits.
    const int32_t slots = g_Settings.maxmail > 9999 ? 9999 : g_Settings.maxmail;
    int32_t slot = 0;
    for (; slot < slots; ++slot) {
        if (slot == forward) continue;
        SlotPath(path, slot);
        if (!Exists(path)) break;
    }
    if (slot >= slots) {
        path[0] = 0;
        SmtpBox(72, 47);
        return -1;
    }
    char* forwarded = nullptr;
    if (forward >= 0 && !(forwarded = ForwardedText(forward))) {
        SmtpBox(80, 84);
        return -1;
    }
    char* text = SmtpLineText(body ? body : "");
    Copy* c = (Copy*)VuAlloc(sizeof(Copy));
    if (!text || !c) {
        VuFree(forwarded);
        VuFree(text);
        VuFree(c);
        SmtpBox(5, 83);
        return -1;
    }
    char boundary[MAIL_BOUNDARY_SIZE] = "";
    if (*attachment) MakeBoundary(boundary, text, forwarded);
    c->used = 0;
    if (!BrSaveOpen(&c->save, path)) {
        VuFree(forwarded);
        VuFree(text);
        VuFree(c);
        SmtpBox(70, 47);
        return -1;
    }
    const bool ok = PutMessage(c, from, to, cc, subject, attachment, text, boundary, forwarded) &&
                    Flush(c) && BrSaveCommit(&c->save, nullptr);
    if (!ok && c->save.handle) BrSaveDrop(&c->save);
    VuFree(forwarded);
    VuFree(text);
    VuFree(c);
    return ok ? slot : -1;
}

void MailAttachmentType(const char* path, char* type, char* name, char* disposition) {
    if (!path) path = "";
    // The name follows the last backslash; under code page 932 a 5Ch that
    // is the second byte of a double-byte character is none.
    const char* base = path;
    const bool dbcs = DoubleByte();
    for (const char* p = path; *p; ++p) {
        if (dbcs && KanjiIsClass((uint8_t)*p, KANJI_SJIS_FIRST) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '\\') base = p + 1;
    }
    const char* dot = strchr(base, '.');
    const char* ext = dot ? dot + 1 : "";
    const bool jpeg = SameLetters(ext, "jpg"), gif = SameLetters(ext, "gif");
    strcpy(type, jpeg ? "image/jpeg" : gif ? "image/gif" : "application/octet-stream");
    strcpy(disposition, jpeg || gif ? "inline" : "attachment");
    char* jis = dbcs ? KanjiSjisToJis(base) : nullptr;
    snprintf(name, MAIL_NAME_SIZE, "%s", jis ? jis : base);
    delete[] jis;
}

void MailMakeBoundary(char* boundary, const char* body) { MakeBoundary(boundary, body, nullptr); }

void MailParseServer(const char* server, char* host, uint16_t* port) {
    SockSplitServer(server ? server : "", host, MAIL_HOST_SIZE, port);
}
