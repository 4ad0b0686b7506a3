// The POP3 connection: receiving within a bounded wait, so that a server
// that stops answering cannot hold the browser, and the boxes it reports
// with.
#include "pop3_session.h"

#include "br_load.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_sock.h"
#include "br_stub.h"
#include "doc_load.h"
#include "vu_dos.h"
#include "vu_msgbox.h"

int32_t g_Pop3Socket = -1;
bool g_Pop3TimedOut = false;

namespace {

constexpr uint16_t kWaitMs = 100;
// Hundredths of a second a server may stay silent within a reply.
constexpr uint32_t kSilence = 6000;

uint32_t Since(uint32_t then) {
    const uint32_t now = BrLoadClock();
    return now >= then ? now - then : now + 8640000u - then;  // midnight
}

}  // namespace

void Pop3Close(void) {
    if (g_Pop3Socket >= 0) SockClose(g_Pop3Socket);
    g_Pop3Socket = -1;
}

int32_t Pop3Receive(char* buffer, int32_t room) {
    if (g_Pop3Socket < 0) return -1;
    const uint32_t start = BrLoadClock();
    for (;;) {
        const int32_t n = SockReceiveOnce(g_Pop3Socket, buffer, room);
        if (n > 0) return n;
        if (n == -1) return 0;  // the server closed
        if (n < 0) {
            g_Pop3Socket = -1;  // closed by the socket layer
            return n;
        }
        if (Since(start) > kSilence) {
            g_Pop3TimedOut = true;
            BrReportProgress(PC_RECV_ERROR);
            Pop3Close();
            return -1;
        }
        if (StubWaitSocket(g_Pop3Socket, STUB_WAIT_READ, kWaitMs) < 0) VuSleep(kWaitMs);
        if (BrReportProgress(PC_RECEIVING) != 1) {
            g_LoadStatus = LS_CANCELLED;
            Pop3Close();
            return -1;
        }
    }
}

void Pop3ShowBox(uint32_t text, uint32_t title) {
    VuMessageBox(VU_HWND_DESKTOP, g_BrMain.frame, BrGetMessageText(text), BrGetMessageText(title),
                 1, VU_MB_OK | VU_MB_ERROR);
}
