// The candidate list: a list box beside the bar with one clause's
// candidates.
#include "ime.h"
#include "kkc.h"

void ImePaintCandidates(VuHandle, ImeWindowData*, PresSpace*) {}
void ImeCloseCandidates(VuHandle, ImeWindowData*) {}
