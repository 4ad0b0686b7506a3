// Ending a viewer connection. (Being written.)
#include "rdv.h"

int32_t RdvDisconnect(Frame* frame, int32_t) {
    if (frame) frame->viewerActive = 0;
    return 1;
}
void RdvEndSession(Frame* frame) { RdvDisconnect(frame, 0); }
