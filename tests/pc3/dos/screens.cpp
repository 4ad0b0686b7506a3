// Draws the mode-12h test pattern through the VGA ports, waits for a key,
// shows the text page with single- and double-byte text, waits for a key.
// The script takes a screenshot at each wait.
#include "pattern.h"

static void WaitKey() {
    PcRegs r{};
    r.ah = 0x00;
    r.eflags = PC_FLAG_IF;
    PcInt86(0x16, &r);
}

int dos_main(int argc, char** argv) {
    pattern::DrawMode12();
    WaitKey();
    pattern::DrawText();
    WaitKey();
    return 0;
}
