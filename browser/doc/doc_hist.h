// The navigation history: the pages shown in the top frame, each with a
// snapshot of the whole frame tree (frameset geometry, names, URLs,
// titles, scroll positions, the focused item and the values typed into
// forms), in the history arena; the oldest entries go when it is full.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "doc_frame.h"

#pragma pack(push, 1)

struct FrameSnapshot {
    FrameSnapshot* nextSibling;
    FrameSnapshot* parent;
    FrameSnapshot* firstChild;
    int32_t columnSize, columnPercent, columnWeight;
    int32_t rowSize, rowPercent, rowWeight;
    int16_t columnIndex, rowIndex;
    char* name;   // into this block
    char* title;  // into this block
    int16_t marginHeight, marginWidth, scrolling;
    int32_t border;
    int32_t scrollX, scrollY;             // saved when the page is left
    int32_t focusIndex;                   // 1-based position in the focus chain, 0 none
    char* formValues[FRAME_SAVED_FORMS];  // heap texts
    int16_t postMarker;
    int32_t scriptFrameIndex;
    char texts[1];  // URL, title and name, each zero-terminated
};

struct HistoryEntry {
    HistoryEntry* older;
    HistoryEntry* newer;
    FrameSnapshot* snapshot;
    char url[1];  // empty when added without the top frame's URL
};

#pragma pack(pop)

static_assert(offsetof(FrameSnapshot, name) == 40, "names after the geometry");
static_assert(offsetof(FrameSnapshot, texts) == 116, "texts after the fixed fields");
static_assert(offsetof(HistoryEntry, url) == 12, "URL after the links");

enum : int { HIST_NONE = 0, HIST_FRAMESET = 1, HIST_PAGE = 2 };

void HistAdd(Frame* top, int withUrl);
void HistSaveState(void);
void HistClearState(void);
int HistBack(void);
int HistForward(void);
int HistReload(void);
int HistRestore(void);
void HistApplySnapshot(Frame* frame, const FrameSnapshot* snapshot);
FrameSnapshot* HistFindSnapshot(const Frame* frame);
void HistRevert(void);
void* HistAlloc(uint32_t bytes);
int HistDropOldest(void);
void HistClear(void);
int32_t HistLength(void);
// The current entry (null when the history is empty).
HistoryEntry* HistCurrent(void);
