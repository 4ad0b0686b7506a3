// The list of history entries in the history arena: adding the page just
// shown, making room from the oldest end, and dropping everything when the
// page view ends.
#include "doc_hist.h"

#include <string.h>

#include "br_arena.h"
#include "doc_element.h"
#include "doc_hist_tree.h"
#include "vu_heap.h"

namespace {

HistoryEntry* s_current;
HistoryEntry* s_previous;  // current before the last back or forward

void SetCurrent(HistoryEntry* e) {
    s_current = e;
    if (g_TopFrame) g_TopFrame->historyEntry = e;
}

HistoryEntry* Oldest() {
    HistoryEntry* e = s_current;
    while (e && e->older) e = e->older;
    return e;
}

// Unlinks nothing: the caller has taken the entry out of the list.
void FreeEntry(HistoryEntry* e) {
    if (e == s_previous) s_previous = nullptr;
    if (e == s_current) SetCurrent(nullptr);
    HistFreeSnapshotTree(e->snapshot);
    ArenaFree(e);
}

void DropNewer(HistoryEntry* e) {
    HistoryEntry* n = e->newer;
    e->newer = nullptr;
    while (n) {
        HistoryEntry* next = n->newer;
        FreeEntry(n);
        n = next;
    }
}

}  // namespace

void* HistAlloc(uint32_t bytes) {
    // The arena goes with the page view; the entries must go first.
    g_ArenaHistoryClear = HistClear;
    for (;;) {
        if (void* p = ArenaAllocHistory(bytes)) {
            memset(p, 0, bytes);
            return p;
        }
        if (HistDropOldest() < 0) return nullptr;
    }
}

int HistDropOldest(void) {
    HistoryEntry* oldest = Oldest();
    if (!oldest) return -1;
    if (oldest->newer) oldest->newer->older = nullptr;
    if (oldest == s_current) {
        // Only entries newer than the current one are left; they have no
        // way back to a current entry and go with it.
        DropNewer(oldest);
    }
    FreeEntry(oldest);
    return 0;
}

void HistAdd(Frame* top, int withUrl) {
    if (!top || !top->url || !*top->url) return;
    if (withUrl && s_current && !strcmp(s_current->url, top->url)) return;
    if (s_current) DropNewer(s_current);
    const char* url = withUrl ? top->url : "";
    const size_t n = strlen(url);
    HistoryEntry* e = (HistoryEntry*)HistAlloc((uint32_t)(offsetof(HistoryEntry, url) + n + 1));
    if (!e) return;
    memcpy(e->url, url, n + 1);
    // The entry is linked only when it is whole: making room for its
    // snapshots may drop every entry, the current one last.
    e->snapshot = HistSnapshotTree(top);
    if (!e->snapshot) {
        ArenaFree(e);
        return;
    }
    // Read the current entry again: making room may have dropped it.
    e->older = s_current;
    if (s_current) s_current->newer = e;
    SetCurrent(e);
}

void HistClear(void) {
    while (HistDropOldest() == 0) {}
    SetCurrent(nullptr);
    s_previous = nullptr;
}

int32_t HistLength(void) {
    int32_t n = 0;
    for (HistoryEntry* e = Oldest(); e; e = e->newer) ++n;
    return n;
}

HistoryEntry* HistCurrent(void) { return s_current; }

int HistBack(void) {
    HistSaveState();
    if (!s_current || !s_current->older) return HIST_NONE;
    s_previous = s_current;
    SetCurrent(s_current->older);
    return HistRestore();
}

int HistForward(void) {
    HistSaveState();
    if (!s_current || !s_current->newer) return HIST_NONE;
    s_previous = s_current;
    SetCurrent(s_current->newer);
    return HistRestore();
}

int HistReload(void) {
    HistClearState();
    if (!s_current) return HIST_NONE;
    s_previous = nullptr;
    return HistRestore();
}

void HistRevert(void) {
    if (!s_previous) return;
    SetCurrent(s_previous);
    s_previous = nullptr;
    // The page still shown is this entry's: the top frame takes back its
    // URL and title, and keeps no values of the page it did not reach for
    // whatever it loads next.
    const FrameSnapshot* root = s_current->snapshot;
    if (g_TopFrame && root && !root->firstChild) {
        HistApplySnapshot(g_TopFrame, root);
        FormFreeSavedValues(g_TopFrame);
    }
}
