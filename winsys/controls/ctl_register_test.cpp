// The controls' system window classes as start-up registers them: each with
// its window procedure, class style and window-data bytes.
#include <gtest/gtest.h>
#include <pc/pctest.h>

#include "ctl.h"
#include "ctl_internal.h"
#include "ctl_spin.h"
#include "mle_internal.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

// Registers the control classes on a bare spine, then queries each one back and compares it with a
// second table, so a change to a registered row fails here until both tables agree.
TEST(ControlClasses, RegisteredWithTheirProceduresStylesAndData) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    BareSpine spine;
    ASSERT_EQ(CtlRegisterClasses(), 1);
    // The frame's 124 is a literal, while registration uses VU_FRAME_WINDOW_BYTES, so a change of
    // that constant shows up here.
    const struct {
        uint16_t number;
        VuWindowProc proc;
        uint32_t style;
        uint16_t dataBytes;
    } kClasses[] = {
        {5, CtlStaticProc, 0x0A00001C, 8},       {3, CtlButtonProc, 0x0A000014, 8},
        {6, CtlEntryFieldProc, 0x0A000014, 8},   {8, CtlScrollBarProc, 0x0A00001C, 8},
        {7, CtlListBoxProc, 0x2A000014, 8},      {9, CtlTitleBarProc, 0x0A00001C, 8},
        {10, CtlMleProc, 0x02000014, 8},         {2, CtlComboBoxProc, 0x0A00001D, 8},
        {32, CtlSpinButtonProc, 0x00000014, 12}, {57, CtlSpinArrowProc, 0x00000014, 4},
        {1, CtlFrameProc, 0x12000039, 124},
    };
    for (const auto& c : kClasses) {
        ClassInfo ci = {};
        // A class that is not found stops the test, since there is nothing to compare.
        ASSERT_EQ(VuQueryClassInfo(g_vu.anchor, VuClassId(c.number), &ci), 1) << c.number;
        EXPECT_EQ(V(ci.proc), c.proc) << c.number;
        EXPECT_EQ(V(ci.style), c.style) << c.number;
        EXPECT_EQ(V(ci.dataBytes), c.dataBytes) << c.number;
    }
}
