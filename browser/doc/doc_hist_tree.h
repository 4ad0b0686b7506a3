// The snapshot trees of history entries, shaped like the frame tree they
// were taken from, and the walk of a frame tree and a snapshot tree in step.
#pragma once
#include "doc_hist.h"

// One snapshot of the frame (its fields, URL, title and name), unlinked, or
// null when the history arena has no room even after dropping every entry.
FrameSnapshot* HistTakeSnapshot(Frame* frame);
// The snapshots of the frame and every frame below it, linked as the frames
// are; null (nothing left allocated) when one cannot be made.
FrameSnapshot* HistSnapshotTree(Frame* top);
// Frees a snapshot, the snapshots below it and its later siblings' trees,
// with their form texts.
void HistFreeSnapshotTree(FrameSnapshot* snapshot);
void HistFreeFormTexts(FrameSnapshot* snapshot);
// The next snapshot in preorder of the whole tree, or null.
FrameSnapshot* HistNextSnapshot(FrameSnapshot* snapshot);
// Moves both to the next frame and snapshot in preorder; false at the end
// of either tree or where their shapes differ (then both are null).
bool HistStepTogether(Frame** frame, FrameSnapshot** snapshot);
// The 1-based position of the frame's focused item in its focus chain, 0
// for none; and the item at such a position, or null.
int32_t HistFocusIndex(const Frame* frame);
LayoutElement* HistFocusItem(const Frame* frame, int32_t index);
