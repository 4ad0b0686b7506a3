// The controls' system window classes, registered at start-up before the
// input method's class.
#include "ctl_internal.h"
#include "mle_internal.h"

namespace {

struct ControlClass {
    uint32_t number;
    VuWindowProc proc;
    uint32_t style;
    uint32_t dataBytes;
};

const ControlClass kClasses[] = {
    {10, CtlMleProc, VU_CLASS_SYSTEM, 8},  // multi-line edit
};

}  // namespace

int CtlRegisterClasses(void) {
    for (const ControlClass& c : kClasses)
        if (!VuRegisterClass(g_vu.anchor, VuClassId(c.number), c.proc, c.style, c.dataBytes))
            return 0;
    return 1;
}
