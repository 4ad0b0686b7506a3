// Default behaviour of the layers that sit on the spine (positioning,
// painting, device contexts, focus, cursor, pointer, input, hooks). The
// clock and the display are set by start-up when no one has set them.
// Each default keeps the window tree consistent and does no screen work; the
// layer that owns the behaviour installs its own function in g_vu.seams.
#include "vu_core_internal.h"

static void defaultFreeRegion(void*) {}

// Without the painting layer a window is valid once it is told to paint.
static void defaultValidate(WindowRec* w) {
    if (w->updateRegion && g_vu.seams.freeRegion) g_vu.seams.freeRegion(w->updateRegion);
    w->updateRegion = 0;
}

// Focus leaves a dying window for the desktop.
static void defaultMoveFocusFrom(WindowRec*) { g_vu.focusWindow = g_vu.desktop; }

void VuCoreDefaultSeams(VuCoreSeams* s) {
    *s = VuCoreSeams{};
    s->applyPositions = VuMinimalPositions;
    s->freeRegion = defaultFreeRegion;
    s->validate = defaultValidate;
    s->moveFocusFrom = defaultMoveFocusFrom;
}
