// Ending a viewer connection: the disconnect command, a short wait for the
// host to close its side, and what the connection held given back. The
// screen bitmap stays so that the page still shows the last screen.
#include "br_main.h"
#include "br_msg.h"
#include "br_sock.h"
#include "br_stub.h"
#include "doc_load.h"
#include "doc_page.h"
#include "rdv.h"
#include "vu_dos.h"
#include "vu_heap.h"
#include "vu_keyboard.h"
#include "vu_msgbox.h"
#include "vu_queue.h"

namespace {

// The host is given this long to close after the disconnect command.
constexpr uint32_t kCloseWaitHundredths = 200;
constexpr uint16_t kStepMs = 100;
constexpr int kSteps = kCloseWaitHundredths * 10 / kStepMs;

uint32_t Since(uint32_t then) {
    const uint32_t now = BrLoadClock();
    return now >= then ? now - then : now + 8640000u - then;  // midnight
}

// Reads and drops what the host still sends until it closes, at most two
// seconds. The wait wakes as soon as the host closes; with pump set the
// message queue is served meanwhile. The steps are counted as well as the
// clock read, so that the bound holds on a clock that moves only when read.
void AwaitHostClose(int32_t s, bool pump) {
    uint8_t drop[2047];
    const uint32_t start = BrLoadClock();
    for (int quiet = 0; quiet < kSteps && Since(start) < kCloseWaitHundredths;) {
        const int32_t n = StubRecv(s, drop, sizeof drop, 0);
        if (n > 0) continue;
        if (n == 0 || g_StubError != STUB_EWOULDBLOCK) return;  // closed, or broken
        const int16_t ready = StubWaitSocket(s, STUB_WAIT_READ, kStepMs);
        if (ready < 0) VuSleep(kStepMs);
        if (ready <= 0) ++quiet;
        if (pump && BrReportProgress(PC_POLL) != 1) return;
    }
}

// Nothing of the element is touched once the wait has let messages run: a
// page cleared meanwhile frees it.
void End(Frame* frame, bool pump) {
    frame->viewerActive = 0;
    if (frame->pageWindow) {
        VuStopTimer(g_PageView.anchor, frame->pageWindow, RDV_TIMER_REFRESH);
        VuStopTimer(g_PageView.anchor, frame->pageWindow, RDV_TIMER_RECEIVE);
    }
    RdvResetInput();
    ViewerElement* v = RdvViewer(frame);
    if (!v) return;
    const int32_t s = v->connection;
    v->connection = -1;
    VuFree(v->frameBuffer);
    VuFree(v->header);
    VuFree(v->pending);
    v->frameBuffer = v->header = v->pending = nullptr;
    v->pendingLength = 0;
    // Only tables taken by this connection are given back.
    AnchorBlock* anchor = g_PageView.anchor;
    if (v->queueAccel) VuSetAccelTable(anchor, v->queueAccel, 0);
    if (v->mainAccel && g_BrMain.frame) VuSetAccelTable(anchor, v->mainAccel, g_BrMain.frame);
    v->queueAccel = v->mainAccel = nullptr;
    if (s >= 0) {
        const uint8_t bye = RDV_DISCONNECT;
        if (SockSendAll(s, &bye, 1)) AwaitHostClose(s, pump);
        SockClose(s);
    }
}

}  // namespace

int32_t RdvDisconnect(Frame* frame, int32_t showMessage) {
    if (!frame) return 1;
    End(frame, true);
    if (showMessage)
        VuMessageBox(VU_HWND_DESKTOP, g_PageView.topPageWindow, BrGetMessageText(RDV_MSG_ENDED),
                     BrGetMessageText(RDV_MSG_TITLE), 1, VU_MB_OK | VU_MB_INFORMATION);
    return 1;
}

void RdvEndSession(Frame* frame) {
    if (!frame) return;
    // The windows the tables belong to are going: the tables go with them.
    if (ViewerElement* v = RdvViewer(frame)) {
        if (v->queueAccel) VuDestroyAccelTable(v->queueAccel);
        if (v->mainAccel) VuDestroyAccelTable(v->mainAccel);
        v->queueAccel = v->mainAccel = nullptr;
    }
    RdvCloseFileTransfer(frame);
    End(frame, false);
}
