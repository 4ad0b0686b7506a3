// The script timers of setTimeout. (Being written.)
#include "js.h"
#include "js_browser.h"

void JsTimerExpired(Frame*, uint32_t) {}
void JsStopFrameTimers(Frame*) {}
void JsRestartFrameTimers(Frame*) {}
void JsStopAllTimers(Frame*) {}
void JsFreeFrameTimers(Frame*) {}
