// The controls' system window classes, registered at start-up before the
// input method's class.
#include "ctl.h"
#include "ctl_internal.h"
#include "ctl_spin.h"
#include "mle_internal.h"

namespace {

// Keeps a table of the control classes and registers each row with the window manager: class
// number, window procedure, style and the bytes of window data for windows of the class.
struct SystemClass {
    uint16_t number;
    VuWindowProc proc;
    uint32_t style;
    uint16_t dataBytes;
};

constexpr SystemClass kClasses[] = {
    {1, CtlFrameProc, 0x12000039, VU_FRAME_WINDOW_BYTES},
    {2, CtlComboBoxProc, 0x0A00001D, 8},
    {3, CtlButtonProc, 0x0A000014, 8},
    {5, CtlStaticProc, 0x0A00001C, 8},
    {6, CtlEntryFieldProc, 0x0A000014, 8},
    {7, CtlListBoxProc, 0x2A000014, 8},
    {8, CtlScrollBarProc, 0x0A00001C, 8},
    {9, CtlTitleBarProc, 0x0A00001C, 8},
    {10, CtlMleProc, 0x02000014, 8},
    {32, CtlSpinButtonProc, 0x14, 12},
    {57, CtlSpinArrowProc, 0x14, 4},
};

}  // namespace

int CtlRegisterClasses(void) {
    // The first refusal ends the walk with 0; rows before it are not unregistered here.
    for (const SystemClass& c : kClasses)
        if (!VuRegisterClass(g_vu.anchor, VuClassId(c.number), c.proc, c.style, c.dataBytes))
            return 0;
    return 1;
}
