// The one-second clock of the TimeField and the dial-up link watchdog.
#include <stdio.h>
#include <string.h>

#include "br_main.h"
#include "br_msg.h"
#include "br_stub.h"
#include "vu.h"
#include "vu_paint.h"

// Each tick formats the time of day or, on dial-up, the connected time, and sends it to the
// TimeField. On dial-up, repeated texts are counted here, and a lost link is passed to
// BrProgressCallback through g_BrMain.linkLost.
int32_t g_BrClockRepeats;

namespace {

char s_previous[16];

}  // namespace

void BrClockTick(VuHandle window) {
    uint32_t h, m, s;
    if (!g_BrMain.dialup) {
        DateTimeRec dt = {};
        VuGetDateTime(&dt);
        h = dt.hours;
        m = dt.minutes;
        s = dt.seconds;
    } else {
        // Milliseconds become seconds within a day: 3725000 gives 01:02:05.
        const uint32_t seconds = StubConnectedTime() / 1000 % 86400;
        h = seconds / 3600;
        m = seconds / 60 % 60;
        s = seconds % 60;
    }
    char text[16];
    snprintf(text, sizeof text, "%02u:%02u:%02u", (unsigned)h, (unsigned)m, (unsigned)s);
    if (g_BrMain.dialup) {
        // A connected time that stands still means the link went away.
        if (!strcmp(text, s_previous))
            g_BrClockRepeats++;
        else
            g_BrClockRepeats = 0;
        // Takes four repeats in a row, and then still asks the carrier and the link.
        if (g_BrClockRepeats > 3 && !(StubCarrierUp() && StubLinkOnline())) {
            // The timer stops before the message box, whose message loop would otherwise deliver
            // more ticks.
            VuStopTimer(g_BrMain.anchor, window, BR_CLOCK_TIMER);
            g_BrMain.linkLost = 1;
            g_BrClockRepeats = 0;
            VuBeep(880, 50);
            VuMessageBox(VU_HWND_DESKTOP, window, BrGetMessageText(194), BrGetMessageText(193), 1,
                         0x40);
        }
    }
    strcpy(s_previous, text);
    if (g_BrMain.timeField) {
        VuSetWindowText(g_BrMain.timeField, text);
        VuInvalidateRect(g_BrMain.timeField, nullptr, 0);
    }
}
