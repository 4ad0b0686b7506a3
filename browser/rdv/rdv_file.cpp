// The file-transfer connection: a second connection to the viewer's host,
// kept alive by timer 702 while the host's transfer page is shown in the
// top frame.
#include "br_load.h"
#include "br_settings.h"
#include "br_sock.h"
#include "doc_scheme.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "rdv.h"
#include "vu_heap.h"
#include "vu_queue.h"

namespace {

enum : uint32_t { kKeepAliveMs = 1000 };

void StopTimer(Frame* frame) {
    if (frame->pageWindow) VuStopTimer(g_PageView.anchor, frame->pageWindow, RDV_TIMER_FILE);
}

// Opens the second connection: the host sends a byte, we answer 0. The
// socket, or -1.
int32_t OpenTransfer(const ViewerElement* viewer) {
    // The element's own host: the transfer goes where the applet says,
    // whatever host the screen connection was sent to.
    if (!viewer->host || !viewer->host[0] || viewer->port < 0 || viewer->port >= 65535) return -1;
    const int32_t s = SockConnect(viewer->host, (uint16_t)(viewer->port + 1));
    if (s < 0) return -1;
    uint8_t greeting;
    const int32_t n = SockReceive(s, &greeting, 1);
    // A failed receive has closed the socket already.
    if (n <= 0) {
        if (n == 0) SockClose(s);
        return -1;
    }
    const uint8_t zero = 0;
    if (!SockSendAll(s, &zero, 1)) {
        SockClose(s);
        return -1;
    }
    return s;
}

}  // namespace

void RdvFileTransfer(Frame* frame) {
    const ViewerElement* viewer = RdvViewer(frame);
    // The transfer is the top frame's: it outlives the transfer page
    // replacing a frameset that held the viewer.
    Frame* top = g_TopFrame ? g_TopFrame : frame;
    if (!g_Settings.qrraversion2 && !top->fileTransferOpen && viewer) {
        // A socket the load manager's cleared flag left for the next tick
        // goes before its slot is taken.
        RdvCloseFileTransfer(top);
        const int32_t s = OpenTransfer(viewer);
        if (s < 0) return;  // no transfer, no page
        top->fileTransferSocket = s;
        top->fileTransferOpen = 1;
        RdvFileTimerTick(top);
        if (top->fileTransferOpen && top->pageWindow)
            VuStartTimer(g_PageView.anchor, top->pageWindow, RDV_TIMER_FILE, kKeepAliveMs);
    }
    // The host's transfer page, next to the viewer page, in the top frame.
    // The load status makes the navigation wait for the running one.
    char* url = BrResolveFrameUrl(frame, "update.html");
    if (!url) return;
    g_DocTargetFrame = g_TopFrame;
    g_DocNextPostMarker = 0;
    g_LoadStatus = LS_LOADING;
    DocNavigate(url);
    VuFree(url);
}

void RdvFileTimerTick(Frame* frame) {
    if (!frame) return;
    if (!frame->fileTransferOpen) {
        RdvCloseFileTransfer(frame);
        return;
    }
    const uint8_t zero = 0;
    // A send that fails means the host ended the transfer.
    if (!SockSendAll(frame->fileTransferSocket, &zero, 1)) RdvCloseFileTransfer(frame);
}

void RdvCloseFileTransfer(Frame* frame) {
    if (!frame) return;
    StopTimer(frame);
    if (frame->fileTransferSocket >= 0) SockClose(frame->fileTransferSocket);
    frame->fileTransferSocket = -1;
    frame->fileTransferOpen = 0;
}
