// FTP replies on the control connection: one whole reply at a time, never
// a byte of the next, within its room and its time; commands and the
// closing of a session; the page of an unexpected reply.
#include <string.h>

#include "br_load.h"
#include "br_sock.h"
#include "br_stub.h"
#include "doc_ftp.h"
#include "doc_load.h"
#include "vu_dos.h"
#include "vu_heap.h"

namespace {

constexpr uint16_t kWaitMs = 100;

// Hundredths passed since then (the clock turns at midnight).
uint32_t Since(uint32_t then) {
    const uint32_t now = BrLoadClock();
    return now >= then ? now - then : now + 8640000u - then;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The last line of a reply begins with three digits and a blank.
bool IsLastLine(const char* line, int32_t length) {
    return length >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
           line[3] == ' ';
}

}  // namespace

char g_FtpWelcome[FTP_REPLY_ROOM];

int32_t FtpReadReply(int32_t s, char* buffer, int32_t room) {
    if (!buffer || room <= 0) return 0;
    buffer[0] = 0;
    const uint32_t start = BrLoadClock();
    int32_t n = 0, line = 0;
    // A byte at a time: what follows the reply belongs to the next one.
    while (n < room - 1) {
        char c;
        const int32_t got = SockReceiveOnce(s, &c, 1);
        if (got < 0) return 0;
        if (got == 0) {
            if (Since(start) > FTP_REPLY_TIMEOUT) {
                BrReportProgress(PC_RECV_ERROR);
                return 0;
            }
            if (StubWaitSocket(s, STUB_WAIT_READ, kWaitMs) < 0) VuSleep(kWaitMs);
            if (BrReportProgress(PC_RECEIVING) != 1) {
                g_LoadStatus = LS_CANCELLED;
                return 0;
            }
            continue;
        }
        buffer[n++] = c;
        buffer[n] = 0;
        if (c != '\n') continue;
        if (IsLastLine(buffer + line, n - line)) return n;
        line = n;
    }
    return 0;
}

bool FtpReplyIs(const char* reply, const char* code) { return !strncmp(reply, code, 3); }

int32_t FtpCommand(int32_t control, const char* command, char* buffer) {
    buffer[0] = 0;
    if (!SockSendAll(control, command, (int32_t)strlen(command))) return 0;
    return FtpReadReply(control, buffer, FTP_REPLY_ROOM);
}

void FtpClose(int32_t control, int32_t data) {
    if (data >= 0) SockClose(data);
    if (control < 0) return;
    // Said only when nobody cancelled: the user asked the browser to stop.
    if (g_LoadStatus != LS_CANCELLED) SockSendAll(control, "QUIT\r\n", 6);
    SockClose(control);
}

ResponseRec* FtpErrorPage(int32_t control, int32_t data, const char* reply, int32_t length,
                          const char* url) {
    if (data >= 0) SockClose(data);
    if (control >= 0) SockClose(control);
    if (length < 0) length = 0;
    // The server's text is shown as text, never read as markup.
    char* text = (char*)VuAlloc((uint32_t)length * 6 + 16);
    if (!text) {
        g_LoadStatus = LS_NO_MEMORY;
        return nullptr;
    }
    char* o = text;
    o += strlen(strcpy(o, "<pre>"));
    o = FtpPutHtml(o, reply, length);
    strcpy(o, "</pre><br>");
    ResponseRec* page = BrMakePageBuffer(text, url);
    if (page)
        page->kind = CK_HTML;  // whatever the name's extension says
    else
        g_LoadStatus = LS_NO_MEMORY;
    return page;
}
