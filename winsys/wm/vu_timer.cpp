// The millisecond clock (the DOS time of day, through the timeOfDay seam)
// and the timer table.
#include "vu_core_internal.h"

static const uint32_t DAY_MS = 86400000u;

void VuClockRead(void) {
    uint32_t t = g_vu.seams.timeOfDay ? g_vu.seams.timeOfDay() : 0;
    uint32_t prev = g_vu.clockStarted ? g_vu.clockPrevious : 0;
    uint32_t elapsed = t >= prev ? t - prev : t + DAY_MS - prev;  // midnight passed
    g_vu.clockPrevious = t;
    g_vu.clockCounter += elapsed;
    if (!g_vu.clockStarted) {
        g_vu.clockStarted = 1;
        g_vu.clockBase = g_vu.clockCounter;
        g_vu.clockLastCheck = g_vu.clockCounter;
    }
}

uint32_t VuMessageTime(void) { return g_vu.clockCounter - g_vu.clockBase; }

static int findTimer(WindowRec* w, uint32_t id) {
    for (int i = 0; i < g_vu.timerCount; i++)
        if (g_vu.timers[i].window == w && g_vu.timers[i].id == id) return i;
    return -1;
}

static void removeTimer(int i) {
    for (int j = i + 1; j < g_vu.timerCount; j++) g_vu.timers[j - 1] = g_vu.timers[j];
    g_vu.timerCount--;
}

namespace {
// Takes the time since the last check from every timer's remaining time.
void CountElapsed() {
    VuClockRead();
    if (g_vu.clockCounter == g_vu.clockLastCheck) return;
    const uint32_t diff = g_vu.clockCounter - g_vu.clockLastCheck;
    for (int i = 0; i < g_vu.timerCount; i++) {
        TimerRec* t = &g_vu.timers[i];
        t->remaining = t->remaining > diff ? t->remaining - diff : 0;
    }
    g_vu.clockLastCheck = g_vu.clockCounter;
}
}  // namespace

uint32_t VuStartTimer(AnchorBlock*, VuHandle window, uint32_t id, uint32_t ms) {
    WindowRec* w = VuWindowOf(window);
    // Id 0 is the failure answer, so such a timer could never be told apart
    // from a refused one: refuse it.
    if (!w || !id) return 0;
    int i = findTimer(w, id);
    if (i < 0) {
        if (g_vu.timerCount >= VU_MAX_TIMERS) return 0;
        i = g_vu.timerCount++;
        g_vu.timers[i].window = w;
        g_vu.timers[i].id = id;
    }
    // The time that passed before the start is not this timer's: settle it
    // first, or a timer started after a busy stretch would fire at once.
    CountElapsed();
    g_vu.timers[i].period = ms;
    g_vu.timers[i].remaining = ms;
    return id;
}

int VuStopTimer(AnchorBlock*, VuHandle window, uint32_t id) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    int i = findTimer(w, id);
    if (i < 0) return 0;
    removeTimer(i);
    return 1;
}

void VuStopTimersOf(WindowRec* w) {
    for (int i = 0; i < g_vu.timerCount;)
        if (g_vu.timers[i].window == w)
            removeTimer(i);
        else
            i++;
}

int VuTimerCheck(MessageRec* out, WindowRec* filter, uint32_t remove) {
    CountElapsed();
    for (int i = 0; i < g_vu.timerCount; i++) {
        TimerRec* t = &g_vu.timers[i];
        if (t->remaining || (filter && !VuIsInside(t->window, filter))) continue;
        out->window = t->window->handle;
        out->msg = VM_TIMER;
        out->p1 = t->id;
        out->p2 = 0;
        out->time = VuMessageTime();
        out->x = (uint16_t)g_vu.pointerX;
        out->y = (uint16_t)g_vu.pointerY;
        out->reserved = 0;
        if (remove & 1) t->remaining = t->period;
        return 1;
    }
    return 0;
}
