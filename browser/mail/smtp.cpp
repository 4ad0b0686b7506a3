// The SMTP dialogue: the connection with its greeting, one reply at a time
// within its room and its time, the commands of one message with its data
// streamed from the copy, and the report of a failure.
#include <stdio.h>
#include <string.h>

#include "br_load.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_stub.h"
#include "doc_load.h"
#include "doc_page.h"
#include "mail.h"
#include "smtp_internal.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

namespace {

enum : uint32_t {
    kWaitMs = 100,
    // Hundredths of a second a reply may keep the client waiting: a
    // server that stops answering ends the sending.
    kReplyTimeout = 6000,
};
enum : int32_t { kPiece = 4095, kAddress = 320 };

struct SmtpState {
    int32_t socket;
    char* helo;
    char* zone;
    char* error;  // the last refusal, kept for SmtpShowError
};
SmtpState s_smtp = {-1, nullptr, nullptr, nullptr};

char* Copy(const char* text) {
    if (!text) text = "";
    const size_t n = strlen(text);
    char* c = (char*)VuAlloc((uint32_t)n + 1);
    if (c) memcpy(c, text, n + 1);
    return c;
}

void KeepError(const char* reply, int32_t n) {
    VuFree(s_smtp.error);
    s_smtp.error = (char*)VuAlloc((uint32_t)n + 1);
    if (!s_smtp.error) return;
    memcpy(s_smtp.error, reply, (size_t)n);
    s_smtp.error[n] = 0;
}

void CloseSocket() {
    if (s_smtp.socket >= 0) SockClose(s_smtp.socket);
    s_smtp.socket = -1;
}

// Hundredths passed since then (the clock turns at midnight).
uint32_t Since(uint32_t then) {
    const uint32_t now = BrLoadClock();
    return now >= then ? now - then : now + 8640000u - then;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sends the command and reads its reply, which must begin with code;
// another reply becomes the last refusal.
bool Command(const char* command, const char* code) {
    if (s_smtp.socket < 0 || !SockSendAll(s_smtp.socket, command, (int32_t)strlen(command)))
        return false;
    char* reply = (char*)VuAlloc(MAIL_SMTP_REPLY);
    if (!reply) return false;
    const int32_t n = SmtpReadReply(reply);
    const bool ok = n > 0 && !strncmp(reply, code, 3);
    if (n > 0 && !ok) KeepError(reply, n);
    VuFree(reply);
    return ok;
}

// The HELO domain when no setting and no From address give one: the
// machine's own address as an address literal, or a name that is one.
void LocalDomain(char* domain, int32_t room) {
    uint32_t address;
    const char* ip = g_Settings.ipaddress;
    if (BrHasText(ip) && SockParseDotted(ip, &address))
        snprintf(domain, (size_t)room, "[%u.%u.%u.%u]", address & 255, (address >> 8) & 255,
                 (address >> 16) & 255, address >> 24);
    else
        snprintf(domain, (size_t)room, "localhost");
}

bool Recipient(const char* element, int32_t n, void*) {
    char* text = (char*)VuAlloc((uint32_t)n + 1);
    if (!text) return false;
    memcpy(text, element, (size_t)n);
    text[n] = 0;
    char address[kAddress];
    SmtpExtractAddress(text, address, sizeof address);
    VuFree(text);
    if (!*address) return true;
    char command[kAddress + 16];
    snprintf(command, sizeof command, "RCPT TO: <%s>\r\n", address);
    return Command(command, "250");
}

// The copy from its second line, the dots stuffed and every line end made
// CR LF on the way, then the terminating line.
bool SendData(const char* path) {
    DOS_FILE* file = dos_fopen(path, "rb");
    if (!file) return false;
    char* in = (char*)VuAlloc(kPiece);
    char* out = (char*)VuAlloc(kPiece * 2 + 8);
    bool ok = in && out, marker = true;
    SmtpLineState lines = SmtpLineStart();
    while (ok) {
        const int32_t n = (int32_t)dos_fread(in, 1, kPiece, file);
        if (n <= 0) break;
        int32_t from = 0;
        if (marker) {
            const char* lf = (const char*)memchr(in, '\n', (size_t)n);
            if (!lf) continue;
            marker = false;
            from = (int32_t)(lf - in) + 1;
        }
        const int32_t m = SmtpPutLines(&lines, in + from, n - from, true, out);
        ok = SockSendAll(s_smtp.socket, out, m);
    }
    // A copy that cannot be read to its end is never sent cut short with
    // the terminating line: the server would take it as the whole message.
    if (dos_ferror(file)) ok = false;
    if (ok) {
        int32_t m = SmtpEndLines(&lines, out);
        memcpy(out + m, "\r\n.\r\n", 5);
        ok = SockSendAll(s_smtp.socket, out, m + 5);
    }
    VuFree(in);
    VuFree(out);
    dos_fclose(file);
    return ok;
}

}  // namespace

void SmtpBox(uint32_t text, uint32_t title) {
    // Owned by the main window; a box whose parent is its owner never shows.
    const VuHandle owner = g_BrMain.frame ? g_BrMain.frame : g_PageView.topPageWindow;
    VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(text), BrGetMessageText(title), 1,
                 VU_MB_OK | VU_MB_ERROR);
}

bool SmtpOpen(const char* server, const char* timeZone, const char* heloDomain) {
    SmtpClose();
    VuFree(s_smtp.error);
    s_smtp.error = nullptr;
    s_smtp.helo = Copy(heloDomain);
    s_smtp.zone = Copy(timeZone);
    char host[MAIL_HOST_SIZE];
    uint16_t port = 0;
    MailParseServer(server, host, &port);
    if (!port) port = 25;
    s_smtp.socket = SockConnect(host, port);
    if (s_smtp.socket < 0) return false;
    char* reply = (char*)VuAlloc(MAIL_SMTP_REPLY);
    const int32_t n = reply ? SmtpReadReply(reply) : -1;
    const bool ok = n > 0 && !strncmp(reply, "220", 3);
    if (n > 0 && !ok) KeepError(reply, n);
    VuFree(reply);
    if (!ok) CloseSocket();
    return ok;
}

int32_t SmtpReadReply(char* buffer) {
    buffer[0] = 0;
    if (s_smtp.socket < 0) return -1;
    const uint32_t start = BrLoadClock();
    int32_t n = 0, line = 0;
    // A byte at a time: what follows the reply belongs to the next one. A
    // reply continues while its lines carry a "-" after the code.
    while (n < MAIL_SMTP_REPLY - 1) {
        char c;
        // Received here rather than through the socket layer, which closes
        // the socket on a failure without telling: it is closed once, here,
        // and later commands fail at once.
        int32_t got = StubRecv(s_smtp.socket, &c, 1, 0);
        if (got < 0 && g_StubError == STUB_EWOULDBLOCK)
            got = 0;
        else if (got <= 0) {
            if (got < 0) BrReportProgress(PC_RECV_ERROR);
            CloseSocket();
            return -1;
        }
        if (got == 0) {
            if (Since(start) > kReplyTimeout) {
                BrReportProgress(PC_RECV_ERROR);
                return -1;
            }
            if (StubWaitSocket(s_smtp.socket, STUB_WAIT_READ, kWaitMs) < 0) VuSleep(kWaitMs);
            if (BrReportProgress(PC_RECEIVING) != 1) {
                g_LoadStatus = LS_CANCELLED;
                return -1;
            }
            continue;
        }
        buffer[n++] = c;
        buffer[n] = 0;
        if (c != '\n') continue;
        const char* l = buffer + line;
        const bool more =
            n - line >= 4 && IsDigit(l[0]) && IsDigit(l[1]) && IsDigit(l[2]) && l[3] == '-';
        if (!more) return n;
        line = n;
    }
    // A reply longer than its room is none.
    return -1;
}

bool SmtpRecipients(const char* list) { return SmtpEachElement(list, Recipient, nullptr); }

int32_t SmtpTransmit(const char* from, const char* to, const char* cc, const char* path) {
    char address[kAddress];
    SmtpExtractAddress(from, address, sizeof address);
    char domain[kAddress];
    const char* at = strchr(address, '@');
    if (BrHasText(s_smtp.helo))
        snprintf(domain, sizeof domain, "%s", s_smtp.helo);
    else if (at && at[1])
        snprintf(domain, sizeof domain, "%s", at + 1);
    else
        LocalDomain(domain, sizeof domain);
    char command[kAddress + 16];
    snprintf(command, sizeof command, "HELO %s\r\n", domain);
    if (!Command(command, "250")) return -1;
    snprintf(command, sizeof command, "MAIL FROM: <%s>\r\n", address);
    if (!Command(command, "250")) return -1;
    if (!SmtpRecipients(to) || !SmtpRecipients(cc)) return -1;
    // Only a server that asks for the data gets it.
    if (!Command("DATA\r\n", "354")) return -1;
    if (!SendData(path)) return -1;
    char* reply = (char*)VuAlloc(MAIL_SMTP_REPLY);
    if (!reply) return -1;
    const int32_t n = SmtpReadReply(reply);
    const bool ok = n > 0 && !strncmp(reply, "250", 3);
    if (n > 0 && !ok) KeepError(reply, n);
    VuFree(reply);
    return ok ? 0 : -1;
}

void SmtpClose(void) {
    CloseSocket();
    VuFree(s_smtp.helo);
    VuFree(s_smtp.zone);
    s_smtp.helo = s_smtp.zone = nullptr;
}

void SmtpShowError(void) {
    if (s_smtp.error) {
        const char* format = BrGetMessageText(81);
        if (!format) format = "%s";
        const size_t room = strlen(format) + strlen(s_smtp.error) + 1;
        char* text = (char*)VuAlloc((uint32_t)room);
        if (text) {
            snprintf(text, room, format, s_smtp.error);
            const VuHandle owner = g_BrMain.frame ? g_BrMain.frame : g_PageView.topPageWindow;
            VuMessageBox(VU_HWND_DESKTOP, owner, text, BrGetMessageText(83), 1,
                         VU_MB_OK | VU_MB_ERROR);
            VuFree(text);
        } else {
            SmtpBox(5, 83);
        }
    } else {
        SmtpBox(82, 83);
    }
    VuFree(s_smtp.error);
    s_smtp.error = nullptr;
}
