// Timers 700 and 701 of the page window: the update request, and what the
// host has sent collected behind the bytes left pending, decoded, the
// screen bitmap made again and the changed part repainted.
#include <string.h>

#include "br_load.h"
#include "br_sock.h"
#include "rdv.h"
#include "rdv_state.h"
#include "vu_heap.h"

namespace {

const int32_t kPiece = 9999;

// A receive letting messages run lets another tick of timer 701 in.
bool g_receiving;

// Frame buffer rows are bottom-up: the repaint takes the rectangle so.
void RepaintChanged(Frame* frame, ViewerElement* viewer, const RdvDecodeResult& r) {
    if (r.left > r.right || !RdvMakeScreenBitmap(viewer)) return;
    const int32_t last = viewer->screenHeight - 1;
    RdvRepaint(frame, r.left, last - r.bottom, r.right, last - r.top);
}

// The connection ends with the message; false so that callers can say so.
bool End(Frame* frame) {
    RdvDisconnect(frame, 1);
    return false;
}

}  // namespace

bool RdvRequestRefresh(Frame* frame) {
    ViewerElement* viewer = RdvViewer(frame);
    if (!viewer || !viewer->frameBuffer) return true;  // a tick after the end
    if (viewer->connection < 0) return End(frame);
    if (g_RdvSendWaiting) return true;  // the next tick asks
    const uint8_t request = RDV_UPDATE_REQUEST;
    return RdvSendOrEnd(frame, &request, 1);
}

bool RdvReceiveUpdates(Frame* frame) {
    if (g_receiving) return true;
    ViewerElement* viewer = RdvViewer(frame);
    if (!viewer || !viewer->frameBuffer) return true;
    // A pointer message whose send failed closed the socket.
    if (viewer->connection < 0) return End(frame);

    // More than a whole command and a piece is not collected in one tick:
    // the rest waits in the socket, and pending bytes beyond the longest
    // command are no command at all.
    const uint32_t longest = RdvLongestCommand(viewer->screenWidth, viewer->screenHeight);
    const uint32_t enough = longest + kPiece;
    uint32_t room = (uint32_t)viewer->pendingLength + kPiece;
    uint8_t* data = (uint8_t*)VuAlloc(room);
    if (!data) return true;
    uint32_t length = (uint32_t)viewer->pendingLength;
    if (length) memcpy(data, viewer->pending, length);
    VuFree(viewer->pending);
    viewer->pending = nullptr;
    viewer->pendingLength = 0;

    const uint32_t serial = g_RdvConnectionSerial;
    const int32_t socket = viewer->connection;
    bool closed = false;
    g_receiving = true;
    while (length < enough) {
        if (room - length < (uint32_t)kPiece) {
            const uint32_t grown = room * 2 < length + kPiece ? length + kPiece : room * 2;
            uint8_t* more = (uint8_t*)VuAlloc(grown);
            if (!more) {
                // Dropped: decoding starts again with what comes next.
                VuFree(data);
                g_receiving = false;
                return true;
            }
            memcpy(more, data, length);
            VuFree(data);
            data = more;
            room = grown;
        }
        const int32_t n = SockReceiveOnce(socket, data + length, kPiece);
        if (n == 0) break;
        if (n < 0) {
            // -1: the host closed; any other failure closed the socket.
            if (n == -1) SockClose(socket);
            viewer->connection = -1;
            closed = true;
            break;
        }
        length += (uint32_t)n;
        BrReportProgress(PC_RECEIVING);
        if (serial != g_RdvConnectionSerial) {
            // The connection ended while messages ran (the page left, the
            // disconnect command): the viewer may be gone with it.
            VuFree(data);
            g_receiving = false;
            return true;
        }
        if (viewer->connection != socket) {
            closed = true;  // a pointer message's send failed meanwhile
            break;
        }
    }
    g_receiving = false;

    const RdvDecodeResult r = RdvDecodeUpdates(viewer, data, (int32_t)length);
    RepaintChanged(frame, viewer, r);
    const uint32_t rest = length - (uint32_t)r.used;
    if (r.bad || closed || rest > longest) {
        // The host hears the disconnect command unless it is gone.
        VuFree(data);
        return End(frame);
    }
    if (rest) {
        viewer->pending = (uint8_t*)VuAlloc(rest);
        if (viewer->pending) {
            memcpy(viewer->pending, data + r.used, rest);
            viewer->pendingLength = (int32_t)rest;
        }
    }
    VuFree(data);
    return true;
}
