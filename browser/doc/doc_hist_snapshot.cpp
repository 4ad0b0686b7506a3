// Snapshots of the frame tree: taking them when a page is recorded, and
// rebuilding the frame tree from the current entry for back, forward and
// reload.
#include <string.h>

#include "br_arena.h"
#include "br_frame.h"
#include "doc_element.h"
#include "doc_frameset.h"
#include "doc_hist_tree.h"
#include "doc_nav.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "vu_heap.h"

namespace {

const char* TextOf(const char* s) { return s ? s : ""; }

// A heap copy, or null for an empty text (and when memory ran out).
char* HeapCopy(const char* s) {
    if (!s || !*s) return nullptr;
    const size_t n = strlen(s);
    char* p = (char*)VuAlloc((uint32_t)n + 1);
    if (p) memcpy(p, s, n + 1);
    return p;
}

// The records are packed: their text fields are replaced by value, never
// pointed at.
char* Replace(char* old, const char* text) {
    VuFree(old);
    return HeapCopy(text);
}

// The frame and its subtree under a new snapshot tree; false when one of
// them could not be made (what was made is freed).
bool SnapshotSubtree(Frame* frame, FrameSnapshot* parent, FrameSnapshot** out) {
    FrameSnapshot* s = HistTakeSnapshot(frame);
    *out = s;
    if (!s) return false;
    s->parent = parent;
    // Arena blocks leave the packed snapshots unaligned: links are set by
    // name, never through pointers to them.
    FrameSnapshot* last = nullptr;
    for (Frame* c = frame->firstChild; c; c = c->nextSibling) {
        FrameSnapshot* child = nullptr;
        if (!SnapshotSubtree(c, s, &child)) {
            HistFreeSnapshotTree(s);
            *out = nullptr;
            return false;
        }
        if (last)
            last->nextSibling = child;
        else
            s->firstChild = child;
        last = child;
    }
    return true;
}

// The frames of the snapshot's subtree made under frame, in preorder, as
// the snapshots are linked.
void BuildFrames(Frame* frame, const FrameSnapshot* s) {
    HistApplySnapshot(frame, s);
    for (const FrameSnapshot* c = s->firstChild; c; c = c->nextSibling) {
        Frame* child = FrameCreate(frame);
        if (!child) return;
        BuildFrames(child, c);
    }
}

}  // namespace

FrameSnapshot* HistTakeSnapshot(Frame* f) {
    const char* url = TextOf(f->url);
    const char* title = TextOf(f->title);
    const char* name = TextOf(f->name);
    const size_t nu = strlen(url) + 1, nt = strlen(title) + 1, nn = strlen(name) + 1;
    FrameSnapshot* s =
        (FrameSnapshot*)HistAlloc((uint32_t)(offsetof(FrameSnapshot, texts) + nu + nt + nn));
    if (!s) return nullptr;
    s->columnSize = f->columnSize;
    s->columnPercent = f->columnPercent;
    s->columnWeight = f->columnWeight;
    s->rowSize = f->rowSize;
    s->rowPercent = f->rowPercent;
    s->rowWeight = f->rowWeight;
    s->columnIndex = f->columnIndex;
    s->rowIndex = f->rowIndex;
    s->marginHeight = f->marginHeight;
    s->marginWidth = f->marginWidth;
    s->scrolling = f->scrolling;
    s->border = f->border;
    s->postMarker = f->currentPostMarker;
    // The index in the parent's frames array is the script engine's; there
    // is none without it.
    s->scriptFrameIndex = 0;
    char* t = s->texts;
    memcpy(t, url, nu);
    s->title = t + nu;
    memcpy(s->title, title, nt);
    s->name = s->title + nt;
    memcpy(s->name, name, nn);
    return s;
}

FrameSnapshot* HistSnapshotTree(Frame* top) {
    FrameSnapshot* root = nullptr;
    return SnapshotSubtree(top, nullptr, &root) ? root : nullptr;
}

void HistFreeFormTexts(FrameSnapshot* s) {
    for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) {
        VuFree(s->formValues[i]);
        s->formValues[i] = nullptr;
    }
}

void HistFreeSnapshotTree(FrameSnapshot* s) {
    while (s) {
        FrameSnapshot* next = s->nextSibling;
        HistFreeSnapshotTree(s->firstChild);
        HistFreeFormTexts(s);
        ArenaFree(s);
        s = next;
    }
}

FrameSnapshot* HistNextSnapshot(FrameSnapshot* s) {
    if (s->firstChild) return s->firstChild;
    for (; s; s = s->parent)
        if (s->nextSibling) return s->nextSibling;
    return nullptr;
}

bool HistStepTogether(Frame** frame, FrameSnapshot** snapshot) {
    Frame* f = *frame;
    FrameSnapshot* s = *snapshot;
    *frame = nullptr;
    *snapshot = nullptr;
    if (f->firstChild || s->firstChild) {
        if (!f->firstChild || !s->firstChild) return false;
        *frame = f->firstChild;
        *snapshot = s->firstChild;
        return true;
    }
    for (; f && s; f = f->parent, s = s->parent) {
        if (!f->nextSibling != !s->nextSibling) return false;
        if (f->nextSibling) {
            *frame = f->nextSibling;
            *snapshot = s->nextSibling;
            return true;
        }
    }
    return false;
}

void HistApplySnapshot(Frame* f, const FrameSnapshot* s) {
    if (!f || !s) return;
    f->columnSize = s->columnSize;
    f->columnPercent = (uint8_t)s->columnPercent;
    f->columnWeight = (int16_t)s->columnWeight;
    f->rowSize = s->rowSize;
    f->rowPercent = (uint8_t)s->rowPercent;
    f->rowWeight = (int16_t)s->rowWeight;
    f->columnIndex = s->columnIndex;
    f->rowIndex = s->rowIndex;
    f->name = Replace(f->name, s->name);
    f->marginHeight = s->marginHeight;
    f->marginWidth = s->marginWidth;
    f->scrolling = s->scrolling;
    f->border = (int16_t)s->border;
    f->url = Replace(f->url, s->texts);
    f->title = Replace(f->title, s->title);
    // The page is posted again with the data it was posted with.
    f->postMarker = s->postMarker;
    FormFreeSavedValues(f);
    for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++)
        f->savedFormValues[i] = HeapCopy(s->formValues[i]);
}

FrameSnapshot* HistFindSnapshot(const Frame* frame) {
    const HistoryEntry* e = HistCurrent();
    if (!frame || !e) return nullptr;
    const char* name = TextOf(frame->name);
    for (FrameSnapshot* s = e->snapshot; s; s = HistNextSnapshot(s))
        if (!strcmp(s->name, name)) return s;
    return nullptr;
}

int HistRestore(void) {
    const HistoryEntry* e = HistCurrent();
    Frame* top = g_TopFrame;
    if (!e || !e->snapshot || !top) return HIST_NONE;
    const FrameSnapshot* root = e->snapshot;
    if (root->firstChild) {
        if (top->firstChild) {
            g_FocusedFrame = top;
            FrameDestroyTree(top->firstChild);
        }
        if (HtmlScriptingOn()) g_DocScript.dropPendingEvents();
        DocClear(top);
        FormFreeSavedValues(top);
    }
    BuildFrames(top, root);
    if (g_FocusedFrame && g_FocusedFrame->firstChild) DocFocusNextFrame();
    if (!root->firstChild) return HIST_PAGE;
    FrameLayoutWindows(top, 1);
    return HIST_FRAMESET;
}
