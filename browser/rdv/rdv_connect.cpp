// Connecting a viewer element to its remote host: the version handshake
// (or the short one), the login when the host asks for it, and the set-up
// of the frame buffer, the screen bitmap and the timers.
#include <string.h>

#include "br_main.h"
#include "br_settings.h"
#include "br_sock.h"
#include "doc_page.h"
#include "gfx_bitmap.h"
#include "rdv_login.h"
#include "rdv_state.h"
#include "vu_heap.h"
#include "vu_keyboard.h"
#include "vu_queue.h"

namespace {

constexpr uint8_t kVersion[2] = {2, 80};
constexpr uint8_t kShortHandshake = 0;
constexpr uint32_t kHeaderBytes = 16 + 256 * 4;
// The update commands reach 12 bits of a coordinate: a larger screen could
// never be drawn, and would only take memory.
constexpr uint32_t kLargestSide = 4096;

// How a handshake ended.
enum Result { kGo, kFailed, kRefused };

// Closes the socket after a receive of n bytes that fell short: a failed
// receive has closed it already.
Result Close(ViewerElement* v, int32_t n, Result r) {
    if (n >= 0) SockClose(v->connection);
    v->connection = -1;
    return r;
}

Result ShortHandshake(ViewerElement* v, uint32_t* width, uint32_t* height) {
    if (!SockSendAll(v->connection, &kShortHandshake, 1)) return Close(v, 0, kFailed);
    uint8_t b[3];
    const int32_t n = RdvReceiveExact(v->connection, b, sizeof b);
    if (n != (int32_t)sizeof b) return Close(v, n, kFailed);
    *width = (b[2] & 15u) * 256u + b[0];
    *height = (uint32_t)(b[2] >> 4) * 256u + b[1];
    return kGo;
}

Result Handshake(ViewerElement* v, uint32_t* width, uint32_t* height) {
    if (!SockSendAll(v->connection, kVersion, sizeof kVersion)) return Close(v, 0, kFailed);
    uint8_t b[4];
    int32_t n = RdvReceiveExact(v->connection, b, 2);
    if (n < 0) return Close(v, n, kFailed);
    if (n != 2 || memcmp(b, kVersion, 2)) {
        const uint8_t refusal = RDV_DISCONNECT;
        SockSendAll(v->connection, &refusal, 1);
        return Close(v, 0, kRefused);
    }
    n = RdvReceiveExact(v->connection, b, 4);
    if (n != 4) return Close(v, n, kFailed);
    *width = b[0] | (uint32_t)b[1] << 8;
    *height = b[2] | (uint32_t)b[3] << 8;
    uint8_t login = 0;
    n = RdvReceiveExact(v->connection, &login, 1);
    if (n != 1) return Close(v, n, kFailed);
    if (login && !RdvLogin(v)) return kFailed;
    return kGo;
}

// The 16-byte bitmap header and the default palette behind it.
void FillHeader(uint8_t* h, uint32_t width, uint32_t height) {
    const uint32_t words[3] = {16, width, height};
    memcpy(h, words, sizeof words);
    const uint16_t planes = 1, bits = 8;
    memcpy(h + 12, &planes, 2);
    memcpy(h + 14, &bits, 2);
    RdvFillPalette((uint8_t(*)[4])(h + 16));
}

bool SetUp(ViewerElement* v, uint32_t width, uint32_t height) {
    if (!width || !height || width > kLargestSide || height > kLargestSide) return false;
    v->screenWidth = (uint16_t)width;
    v->screenHeight = (uint16_t)height;
    const uint32_t size = RdvRowLength(width) * height;
    v->frameBuffer = (uint8_t*)VuAlloc(size);
    v->header = (uint8_t*)VuAlloc(kHeaderBytes);
    if (!v->frameBuffer || !v->header) return false;
    memset(v->frameBuffer, 0, size);
    FillHeader(v->header, width, height);
    return RdvMakeScreenBitmap(v);
}

}  // namespace

int32_t RdvConnect(Frame* frame) {
    ViewerElement* v = RdvViewer(frame);
    // One connection an element: one that runs already is not taken over.
    if (!v || v->connection >= 0 || v->frameBuffer) return RDV_FAILED;
    // The file transfer lives in the top frame, whichever frame shows the viewer.
    RdvCloseFileTransfer(frame);
    if (g_TopFrame && g_TopFrame != frame) RdvCloseFileTransfer(g_TopFrame);
    RdvResetInput();

    const char* host = BrHasText(g_Settings.qrraforcehost) ? g_Settings.qrraforcehost : v->host;
    if (!BrHasText(host) || v->port <= 0 || v->port > 0xFFFF) return RDV_FAILED;
    const int32_t s = SockConnect(host, (uint16_t)v->port);
    if (s < 0) return RDV_FAILED;
    v->connection = s;

    uint32_t width = 0, height = 0;
    const Result r = g_Settings.qrraversion2 ? ShortHandshake(v, &width, &height)
                                             : Handshake(v, &width, &height);
    if (r != kGo) return r == kRefused ? RDV_REFUSED : RDV_FAILED;

    // A set-up that fails leaves nothing on the element: it shows a text.
    auto fail = [&] {
        if (v->bitmap) GfxDeleteBitmap(v->bitmap);
        v->bitmap = nullptr;
        RdvDisconnect(frame, 0);
        return RDV_FAILED;
    };
    if (!SetUp(v, width, height)) return fail();
    v->width = (int16_t)width;
    v->height = (int16_t)height;

    // The first update request: a connection that never ran ends here
    // without the closing message.
    AnchorBlock* anchor = g_PageView.anchor;
    const uint8_t request = RDV_UPDATE_REQUEST;
    if (!SockSendAll(v->connection, &request, 1) ||
        !VuStartTimer(anchor, frame->pageWindow, RDV_TIMER_REFRESH, 1000) ||
        !VuStartTimer(anchor, frame->pageWindow, RDV_TIMER_RECEIVE, 300))
        return fail();

    // Function and shortcut keys go to the remote desktop while connected.
    v->queueAccel = VuQueryAccelTable(anchor, 0);
    if (v->queueAccel) VuSetAccelTable(anchor, nullptr, 0);
    if (g_BrMain.frame) {
        v->mainAccel = VuQueryAccelTable(anchor, g_BrMain.frame);
        if (v->mainAccel) VuSetAccelTable(anchor, nullptr, g_BrMain.frame);
    }
    frame->viewerActive = 1;
    return RDV_CONNECTED;
}

int32_t RdvReceiveExact(int32_t socket, void* buffer, int32_t count) {
    int32_t got = 0;
    while (got < count) {
        const int32_t n = SockReceive(socket, (uint8_t*)buffer + got, count - got);
        if (n < 0) return n;
        if (n == 0) break;  // the host closed
        got += n;
    }
    return got;
}

ViewerElement* RdvViewer(const Frame* frame) {
    return frame ? (ViewerElement*)frame->viewerElement : nullptr;
}

uint32_t RdvRowLength(uint32_t width) { return (width * 8 + 31) / 32 * 4; }

bool RdvSendOrEnd(Frame* frame, const void* data, int32_t length) {
    ViewerElement* v = RdvViewer(frame);
    if (!v || v->connection < 0) return false;
    const uint32_t serial = g_RdvConnectionSerial;
    if (RdvSendAll(v->connection, data, length)) return true;
    // A send that waited let messages run: a connection that ended meanwhile
    // (its element perhaps freed) is not ended again.
    if (serial != g_RdvConnectionSerial) return false;
    SockClose(v->connection);
    v->connection = -1;
    RdvDisconnect(frame, 1);
    return false;
}
