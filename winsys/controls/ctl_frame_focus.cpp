// The frame's focus child: the window that gets the focus when the frame is
// activated.
#include "ctl_internal.h"
#include "vu_frame.h"

void CtlFrameFocusChild(VuHandle frame) {
    WindowRec* w = VuWindowOf(frame);
    if (!w || !w->data || !(w->cls->style & VU_CLASS_FRAME)) return;
    FrameData* fd = (FrameData*)w->data;
    if (VuWindowOf(fd->focusChild)) return;
    VuHandle client = VuWindowFromId(w->handle, FID_CLIENT);
    fd->focusChild = client ? client : w->handle;
}
