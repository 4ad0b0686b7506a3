// Connecting a viewer element: handshake, login, set-up. (Being written.)
#include "rdv.h"

int32_t RdvConnect(Frame*) { return RDV_FAILED; }
int32_t RdvReceiveExact(int32_t, void*, int32_t) { return -1; }
ViewerElement* RdvViewer(const Frame* frame) {
    return frame ? (ViewerElement*)frame->viewerElement : nullptr;
}
uint32_t RdvRowLength(uint32_t width) { return (width * 8 + 31) / 32 * 4; }
bool RdvSendOrEnd(Frame*, const void*, int32_t) { return false; }
