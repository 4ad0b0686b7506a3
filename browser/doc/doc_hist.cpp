// The navigation history is not written yet: nothing is recorded and there
// is nothing to go back or forward to.
#include "doc_hist.h"

void HistAdd(Frame*, int) {}
void HistSaveState(void) {}
void HistClearState(void) {}
int HistBack(void) { return HIST_NONE; }
int HistForward(void) { return HIST_NONE; }
int HistReload(void) { return HIST_NONE; }
int HistRestore(void) { return HIST_NONE; }
void HistApplySnapshot(Frame*, const FrameSnapshot*) {}
FrameSnapshot* HistFindSnapshot(const Frame*) { return nullptr; }
void HistRevert(void) {}
void* HistAlloc(uint32_t) { return nullptr; }
int HistDropOldest(void) { return -1; }
void HistClear(void) {}
int32_t HistLength(void) { return 0; }
HistoryEntry* HistCurrent(void) { return nullptr; }
