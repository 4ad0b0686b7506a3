// A frame window and its client made in one call.
#include "vu_core_internal.h"

// Creates a frame and, when clientClass is nonzero, a client window as its FID_CLIENT child, then
// returns the frame's handle, or 0 if either creation fails. The frame's visible bit is held back
// and acted on last.
VuHandle VuCreateStdWindow(VuHandle parent, uint32_t frameStyle, const uint32_t* flags,
                           uint32_t clientClass, const char* title, uint32_t clientStyle,
                           ResourceModule* module, uint32_t frameId, VuHandle* client) {
    if (!VuWindowOf(parent)) return 0;
    FrameCreateData create = {sizeof(FrameCreateData), flags ? *flags : FRM_STANDARD, module,
                              (uint16_t)frameId};
    // Shown only once the client is in it.
    VuHandle frame = VuCreateWindow(parent, VuClassId(1), title, frameStyle & ~VU_STYLE_VISIBLE, 0,
                                    0, 0, 0, 0, VU_HWND_TOP, frameId, &create, 0);
    if (!frame) return 0;
    if (clientClass) {
        VuHandle c = VuCreateWindow(frame, clientClass, 0, clientStyle, 0, 0, 0, 0, 0,
                                    VU_HWND_BOTTOM, FID_CLIENT, 0, 0);
        // Without its client the frame is destroyed too, so the caller never owns half a pair;
        // *client stays unwritten here and when clientClass is 0.
        if (!c) {
            VuDestroyWindow(frame);
            return 0;
        }
        if (client) *client = c;
    }
    if (frameStyle & VU_STYLE_VISIBLE) VuShowWindow(frame, 1);
    return frame;
}
