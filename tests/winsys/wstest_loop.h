// The message loop of the whole-PC window-system tests: messages are
// dispatched until VM_QUIT; while none waits, a keyboard status poll is where
// the input script's next step takes place. A run that never gets its quit
// message gives up and says so.
#pragma once
#include <pc/dosrt.h>
#include <pc/pc.h>

#include "vu.h"

// The window system started for a test whose pictures hold the windows
// alone (the mouse pointer stays off); null, said on the console, when it
// does not start.
inline AnchorBlock* WsTestStart() {
    AnchorBlock* anchor = VuInitialize(0);
    if (!anchor) {
        dos_printf("FAILED: VuInitialize\n");
        return nullptr;
    }
    VuShowPointer(VU_HWND_DESKTOP, 0);
    return anchor;
}

inline void WsTestIdle() {
    PcRegs r = {};
    r.ah = 0x01;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
}

inline void WsTestLoop(AnchorBlock* anchor) {
    MessageRec m;
    long idle = 0;
    for (;;) {
        if (VuPeekMessage(anchor, &m, 0, 0, 0, 1)) {
            if (m.msg == VM_QUIT) return;
            VuDispatchMessage(anchor, &m);
            idle = 0;
        } else if (++idle > 2000000) {
            dos_printf("FAILED: no quit\n");
            return;
        } else {
            WsTestIdle();
        }
    }
}
