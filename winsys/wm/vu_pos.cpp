// The positioning engine: one pass over records for windows of one parent
// applies size, move, z-order, show and hide, moves the pixels that stay
// valid, invalidates only what was exposed and tells each window what
// changed.
#include "vu_core_internal.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

// The state of one record through the whole pass. The record is a copy, so the changes made while
// adjusting do not reach the caller's array. The two regions belong to this struct and are freed
// by VuApplyPositions.
struct Work {
    PositionRec r;
    WindowRec* w;
    VuHandle h;
    // Once set it stays set, and the window pointer must not be followed any more.
    int gone;
    int32_t ox, oy, ocx, ocy;
    VuHandle oldPrev;
    int32_t answer;
    // The screen rectangle, at the new place, of the pixels that stay valid; empty when none do.
    // The shift after it leads from their old place to this one.
    Rect kept;
    int32_t dx, dy;
    int wasShowing;
    Region* oldVis;
    Region* oldOwn;  // without the children, when they do not move with the kept pixels
};

// Whether the kept pixels move as the window's origin does; the children go
// with the origin, so otherwise their pixels are not carried along.
int childrenMoveWithBits(const Work& k) {
    return !k.w->topChild || (k.dx == k.r.x - k.ox && k.dy == k.r.y - k.oy);
}

// The first child has nothing before it, so VU_HWND_TOP is the answer, and the result can always
// stand as an insert-behind value.
VuHandle prevSiblingHandle(WindowRec* w) {
    WindowRec* prev = 0;
    for (WindowRec* c = w->parent ? w->parent->topChild : 0; c && c != w; c = c->nextSibling)
        prev = c;
    return prev ? prev->handle : VU_HWND_TOP;
}

// Whether a z-order request leaves the window where it is.
int zorderChangesNothing(WindowRec* w, VuHandle ib) {
    if (!w->parent) return 1;
    if (ib == VU_HWND_TOP) return w->parent->topChild == w;
    if (ib == VU_HWND_BOTTOM) return w->nextSibling == 0;
    if (VuSameHandle(ib, w->handle)) return 1;
    return VuSameHandle(ib, prevSiblingHandle(w));
}

// Has to be called after each message, since a window procedure may destroy any window. The handle
// is looked up and compared with the pointer, so a record that may be freed is not read.
int alive(Work& k) {
    if (!k.gone && VuWindowOf(k.h) != k.w) k.gone = 1;
    return !k.gone;
}

int showing(WindowRec* w) { return (w->state & VU_STATE_SHOWING) != 0; }

// The area a window and its subtree cover on the screen. Its children come
// and go with it, so they are part of what is moved or exposed even when
// the window itself clips them.
void windowArea(WindowRec* w, Region* out) {
    VuVisibleRegion(w, out, 0, (w->style & VU_STYLE_CLIPSIBLINGS) != 0);
}

void freeSubtreeUpdates(WindowRec* w) {
    VuFreeUpdateRegion(w);
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) freeSubtreeUpdates(c);
}

// The screen update's regions are the scratch regions made at start-up
// (no window procedure runs while they are in use); without them, new ones.
Region* workRegion(int i) {
    Region* r = VuScratchRegion(i);
    if (!r) return GfxNewRegion(0, nullptr, 0);
    GfxSetRegionEmpty(r);
    return r;
}

void doneRegion(int i, Region*& r) {
    if (r && r != VuScratchRegion(i)) GfxFreeRegion(&r, 0);
    r = nullptr;
}

// VM_MOVE to the window and every descendant whose class asks for it.
void sendMove(WindowRec* w) {
    // The list is taken before the first message goes out. It ends at the pointer value 1, and
    // null entries in between are skipped.
    WindowList* l = VuBeginWindowList(w, 1);
    if (!l) return;
    for (WindowRec** p = VuWindowListItems(l); *p != (WindowRec*)(uintptr_t)1; p++)
        if (*p && ((*p)->cls->style & VU_CLASS_MOVENOTIFY)) VuSendToRec(*p, VM_MOVE, 0, 0);
    VuEndWindowList(l);
}

// Sends the messages that let the window and its frame alter the request, strips what would change
// nothing and works out which pixels stay valid. It runs for the whole array before anything is
// applied. Where it returns early, the kept rectangle is still empty or the window is gone.
void adjust(Work& k, WindowRec* parent, int parentShowing, const int32_t origin[2],
            int* zSoFarNothing, Work* pass) {
    PositionRec& r = k.r;
    if (!(r.flags & VU_POS_NOADJUST)) {
        k.answer = VuSendToRec(k.w, VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
        if (!alive(k)) return;
        // The window procedure may have named a window that does not exist. The current
        // predecessor is used instead, which asks for no change of order.
        if ((r.flags & VU_POS_ZORDER) && r.insertBehind != VU_HWND_TOP &&
            r.insertBehind != VU_HWND_BOTTOM && !VuWindowOf(r.insertBehind))
            r.insertBehind = prevSiblingHandle(k.w);
    }
    if (k.w->cls->style & VU_CLASS_FRAME) {
        k.answer |= VuSendToRec(k.w, VM_FRAMEPOSITIONING, (uint32_t)(uintptr_t)&r,
                                (uint32_t)(uintptr_t)pass);
        if (!alive(k)) return;
    }
    WindowRec* w = k.w;
    // Read only after the messages, because the window may have been moved while it answered them.
    k.ox = w->x;
    k.oy = w->y;
    k.ocx = w->cx;
    k.ocy = w->cy;
    k.oldPrev = prevSiblingHandle(w);
    // A request for the present place is dropped. The record's position and size are filled in
    // either way, so later steps can use them without looking at the flags.
    if ((r.flags & VU_POS_MOVE) && r.x == k.ox && r.y == k.oy) r.flags &= ~VU_POS_MOVE;
    if (!(r.flags & VU_POS_MOVE)) {
        r.x = k.ox;
        r.y = k.oy;
    }
    if (r.flags & VU_POS_SIZE) {
        // Clamped before the comparison, so a negative size on a window that is already empty
        // counts as no change.
        if (r.cx < 0) r.cx = 0;
        if (r.cy < 0) r.cy = 0;
        if (r.cx == k.ocx && r.cy == k.ocy) r.flags &= ~VU_POS_SIZE;
    }
    if (!(r.flags & VU_POS_SIZE)) {
        r.cx = k.ocx;
        r.cy = k.ocy;
    }
    if (w->style & VU_STYLE_VISIBLE) {
        r.flags &= ~VU_POS_SHOW;
    } else {
        r.flags &= ~VU_POS_HIDE;
        // A window that is hidden and stays hidden has nothing on the screen to move or expose.
        if (!(r.flags & VU_POS_SHOW)) r.flags |= VU_POS_NOREDRAW;
    }
    if (r.flags & VU_POS_ZORDER) {
        // The flag may only go while no earlier record changes the order. With siblings A, B, C,
        // the first record puts C behind A and the second B behind A. The second changes nothing
        // now, but once the first is applied the order is A, C, B and it does.
        if (zorderChangesNothing(w, r.insertBehind)) {
            if (*zSoFarNothing) r.flags &= ~VU_POS_ZORDER;
        } else {
            *zSoFarNothing = 0;
        }
    }
    k.dx = r.x - k.ox;
    k.dy = r.y - k.oy;
    if (!parentShowing || !(r.flags & (0x1Fu | VU_POS_FRAMEACTIVE))) r.flags |= VU_POS_NOREDRAW;
    VuRectSetEmpty(&k.kept);
    if (r.flags & ((uint32_t)VU_POS_SIZE | VU_POS_SIZELIKE)) {
        // A class that redraws on size keeps no pixels, so the whole window is exposed.
        if ((w->cls->style & VU_CLASS_SIZEREDRAW) && (r.flags & VU_POS_SIZE)) return;
        // Old and new rectangle in the parent's coordinates. Both are read again after the
        // message, so what the window writes into them counts.
        Rect two[2] = {{k.ox, k.oy, k.ox + k.ocx, k.oy + k.ocy},
                       {r.x, r.y, r.x + r.cx, r.y + r.cy}};
        int32_t bits =
            VuSendToRec(w, VM_VALIDBITS, (uint32_t)(uintptr_t)two, (uint32_t)(uintptr_t)&r);
        if (!alive(k)) return;
        if (bits & 0x10) return;
        const Rect& o = two[0];
        const Rect& n = two[1];
        int32_t ow = o.right - o.left, oh = o.top - o.bottom;
        int32_t nw = n.right - n.left, nh = n.top - n.bottom;
        Rect kept = n;
        // Holds the pixels at the right edge. Old 10..110 and new 50..170 give a kept left of 50 +
        // 20 = 70, a shift of 60 and, further down, a right edge of 70 + 100 = 170. When the
        // window shrinks, the kept left lies outside it, and the visible region trims that later.
        if (bits & 4) kept.left += nw - ow;
        if (bits & 8) kept.bottom += nh - oh;
        k.dx = kept.left - o.left;
        k.dy = kept.bottom - o.bottom;
        if (ow < nw) kept.right = kept.left + ow;
        if (oh < nh) kept.top = kept.bottom + oh;
        // The shift is worked out above while both rectangles are in parent coordinates; only then
        // does the kept one go to the screen.
        VuRectOffset(&kept, origin[0], origin[1]);
        k.kept = kept;
    } else if (!(r.flags & VU_POS_NOREDRAW)) {
        VuRectSet(&k.kept, origin[0] + r.x, origin[1] + r.y, origin[0] + r.x + r.cx,
                  origin[1] + r.y + r.cy);
    }
    (void)parent;
}

// Writes the request into the window record. It runs in array order, so a z-order request is
// judged against what the earlier records have already done.
void apply(Work& k, WindowRec* parent, int parentShowing, const int32_t origin[2]) {
    PositionRec& r = k.r;
    WindowRec* w = k.w;
    // Where the order was all that was asked and it has come out right already, the record needs
    // no drawing either.
    if ((r.flags & 0x1F) == VU_POS_ZORDER && zorderChangesNothing(w, r.insertBehind)) {
        r.flags = (r.flags | VU_POS_NOREDRAW) & ~VU_POS_ZORDER;
    }
    if (r.flags & (VU_POS_SIZE | VU_POS_MOVE)) {
        Rect before = w->screen;
        w->x = (int16_t)r.x;
        w->y = (int16_t)r.y;
        w->cx = (int16_t)r.cx;
        w->cy = (int16_t)r.cy;
        VuRectSet(&w->screen, origin[0] + r.x, origin[1] + r.y, origin[0] + r.x + r.cx,
                  origin[1] + r.y + r.cy);
        if (w->windowDc) VuUpdateDcBounds(w);
        // The cursor stays on the pixels that are kept.
        if (g_vu.cursorOwner == w) VuOffsetCursor(k.dx + k.ox - r.x, k.dy + k.oy - r.y, 1);
        // The update region stays on the pixels that are kept; the
        // descendants go where their origin went.
        if ((k.dx || k.dy) && w->updateRegion) {
            const int32_t off[2] = {k.dx, k.dy};
            GfxOffsetRegion((Region*)w->updateRegion, off);
        }
        // The window's own rectangle is already set, so only its descendants are left. A resize
        // that keeps the lower left corner gives 0 and 0 and skips them.
        int32_t sdx = w->screen.left - before.left, sdy = w->screen.bottom - before.bottom;
        if (sdx || sdy) VuOffsetSubtree(w, sdx, sdy, 0);
    }
    if ((r.flags & VU_POS_ZORDER) && parent && !zorderChangesNothing(w, r.insertBehind)) {
        // Unlinked first, since a window can hang in the sibling chain only once.
        VuUnlinkChild(w);
        VuLinkChild(parent, w, r.insertBehind);
    }
    if (r.flags & VU_POS_SHOW) {
        // The style changes even under a hidden parent; the showing state follows only when the
        // parent is showing.
        w->style |= VU_STYLE_VISIBLE;
        if (parentShowing) VuUpdateShowing(w);
    } else if (r.flags & VU_POS_HIDE) {
        w->style &= ~VU_STYLE_VISIBLE;
        if (parentShowing) {
            VuUpdateShowing(w);
            // Pending repaints of a hidden subtree are dropped, as there is nothing left to paint.
            freeSubtreeUpdates(w);
        }
    }
}

}  // namespace

// Works in stages over the whole array: check, adjust, record the old areas, apply, move and
// invalidate, notify. A bad record or lack of memory for the work array answers 0 before any
// message is sent or window changed. An empty array answers 1.
int VuApplyPositions(PositionRec* recs, int count) {
    if (count <= 0) return 1;
    Work* work = (Work*)VuAlloc((uint32_t)(sizeof(Work) * (size_t)count));
    if (!work) return 0;
    WindowRec* parent = 0;
    for (int i = 0; i < count; i++) {
        Work& k = work[i];
        // Clears the element first, because the flags and region pointers in it are tested later
        // whether or not they were set.
        k = Work{};
        k.r = recs[i];
        k.w = VuWindowOf(recs[i].window);
        int bad = !k.w;
        if (!bad) {
            k.h = k.w->handle;
            if (i == 0) parent = k.w->parent;
            // The siblings share one origin and one chain, so the first record's parent holds for
            // all. Only the desktop may be without one.
            if (k.w->parent != parent || (!parent && k.w != g_vu.desktop)) bad = 1;
            VuHandle ib = k.r.insertBehind;
            if ((k.r.flags & VU_POS_ZORDER) && ib != VU_HWND_TOP && ib != VU_HWND_BOTTOM) {
                WindowRec* b = VuWindowOf(ib);
                if (!b || b->parent != k.w->parent) bad = 1;
            }
        }
        if (bad) {
            VuFree(work);
            return 0;
        }
    }
    WindowRec* root = parent ? parent : g_vu.desktop;
    int32_t origin[2] = {parent ? parent->screen.left : 0, parent ? parent->screen.bottom : 0};
    int parentShowing = !parent || showing(parent);

    int zNothing = 1;
    for (int i = 0; i < count; i++) {
        // A message sent for an earlier record may have destroyed this window.
        if (!alive(work[i])) continue;
        adjust(work[i], parent, parentShowing, origin, &zNothing, work);
    }
    // Still there after the messages? The parent may have gone too.
    VuHandle rootHandle = root ? root->handle : 0;

    // The old areas are all recorded before the first change is applied, since moving one window
    // alters what is visible of its siblings.
    for (int i = 0; i < count; i++) {
        Work& k = work[i];
        if (!alive(k) || (k.r.flags & VU_POS_NOREDRAW)) continue;
        k.wasShowing = showing(k.w);
        if (k.wasShowing && (k.oldVis = GfxNewRegion(0, nullptr, 0))) windowArea(k.w, k.oldVis);
        if (k.wasShowing && !childrenMoveWithBits(k) && (k.oldOwn = GfxNewRegion(0, nullptr, 0)))
            VuVisibleRegion(k.w, k.oldOwn, 1, (k.w->style & VU_STYLE_CLIPSIBLINGS) != 0);
    }
    for (int i = 0; i < count; i++)
        if (alive(work[i])) apply(work[i], parent, parentShowing, origin);
    if (root && VuWindowOf(rootHandle) == root)
        VuRefreshPresSpaces(root, !(root->style & VU_STYLE_CLIPCHILDREN));

    // The first region gathers where pixels have landed in this pass, the second what must be
    // repainted. The other two are reused for each window.
    Region* moved = workRegion(0);   // A
    Region* result = workRegion(1);  // U
    Region* m = workRegion(2);
    Region* n = workRegion(3);
    int regionsOk = moved && result && m && n;
    for (int i = 0; i < count; i++) {
        Work& k = work[i];
        if (!alive(k) || (k.r.flags & VU_POS_NOREDRAW) || !regionsOk) continue;
        WindowRec* w = k.w;
        int nowShowing = showing(w);
        if (nowShowing)
            windowArea(w, n);
        else
            GfxSetRegionEmpty(n);
        GfxSetRegionEmpty(m);
        if (k.wasShowing && nowShowing && k.oldVis && !VuRectIsEmpty(&k.kept)) {
            // The kept rectangle shifted back to where its pixels lie on the screen now.
            Rect src = k.kept;
            VuRectOffset(&src, -k.dx, -k.dy);
            const int32_t off[2] = {k.dx, k.dy};
            GfxSetRegionRects(m, 1, &src);
            GfxCombineRegion(m, m, k.oldOwn ? k.oldOwn : k.oldVis, CRGN_AND);
            // Pixels that an earlier window's move has already overwritten can no longer serve as
            // a source. This and the step before work in old coordinates, the steps after the
            // offset in new ones. With a shift of 60, a pixel at 40 is tested at 40 here and at
            // 100 below.
            GfxCombineRegion(m, m, moved, CRGN_DIFF);
            GfxOffsetRegion(m, off);
            // Parts still waiting for a repaint hold no valid pixels. The update region was
            // shifted when the record was applied, so it is cut out after the offset.
            if (w->updateRegion) GfxCombineRegion(m, m, (Region*)w->updateRegion, CRGN_DIFF);
            GfxCombineRegion(m, m, n, CRGN_AND);
            // The children do not follow the pixels, so the places they cover now are left out as
            // well. Without memory for that region nothing is carried over and the window is
            // repainted.
            if (k.oldOwn) {
                Region* own = workRegion(4);
                if (own) {
                    VuVisibleRegion(w, own, 1, (w->style & VU_STYLE_CLIPSIBLINGS) != 0);
                    GfxCombineRegion(m, m, own, CRGN_AND);
                    doneRegion(4, own);
                } else {
                    GfxSetRegionEmpty(m);
                }
            }
            if (GfxRegionComplexity(m) != RGN_EMPTY) {
                GfxCombineRegion(moved, moved, m, CRGN_OR);
                Region* rect = VuScreenRectRegion(w);
                // Cuts the window's rectangle out of its ancestors' pending updates. The walk ends
                // after the first ancestor that clips its children.
                for (WindowRec* a = w->parent; a && rect; a = a->parent) {
                    if (a->updateRegion) {
                        GfxCombineRegion((Region*)a->updateRegion, (Region*)a->updateRegion, rect,
                                         CRGN_DIFF);
                        if (GfxRegionComplexity((Region*)a->updateRegion) == RGN_EMPTY)
                            VuFreeUpdateRegion(a);
                    }
                    if (a->style & VU_STYLE_CLIPCHILDREN) break;
                }
                if (rect) GfxFreeRegion(&rect, 0);
                // With no shift there is nothing to copy, but the area already counts as moved and
                // so stays out of the repaint.
                if (k.dx || k.dy) VuMovePixels(m, k.dx, k.dy);
            }
        }
        // The exposed area: everything the window covered or covers now,
        // less the pixels moved in this pass.
        Region* x = nullptr;
        // This only borrows one of the other regions and is never freed itself. A fully visible
        // window going from 0..100 to 30..130 covers 0..130 in all; less the moved 30..130, the
        // strip 0..30 is exposed.
        if (k.wasShowing && k.oldVis) {
            x = k.oldVis;
            if (nowShowing) GfxCombineRegion(x, x, n, CRGN_OR);
        } else if (nowShowing) {
            x = n;
        }
        if (x) {
            GfxCombineRegion(x, x, moved, CRGN_DIFF);
            GfxCombineRegion(result, result, x, CRGN_OR);
        }
        if (k.oldVis) GfxFreeRegion(&k.oldVis, 0);
        if (k.oldOwn) GfxFreeRegion(&k.oldOwn, 0);
    }
    uint32_t answer = 0;
    if (!regionsOk) {
        // Out of memory: nothing moved, the whole parent is repainted.
        if (root && VuWindowOf(rootHandle) == root) VuInvalidateRect(root->handle, nullptr, 1);
    } else if (GfxRegionComplexity(result) != RGN_EMPTY && root && VuWindowOf(rootHandle) == root) {
        answer = VuInvalidateIn(root, result, 1);
    }
    // Given back before the messages below, because a window procedure may start another pass that
    // needs the scratch regions.
    doneRegion(0, moved);
    doneRegion(1, result);
    doneRegion(2, m);
    doneRegion(3, n);
    // Catches the records that the loop above skipped, such as one whose window stayed but whose
    // z-order request came to nothing while it was applied.
    for (int i = 0; i < count; i++) {
        if (work[i].oldVis) GfxFreeRegion(&work[i].oldVis, 0);
        if (work[i].oldOwn) GfxFreeRegion(&work[i].oldOwn, 0);
    }

    for (int i = 0; i < count; i++) {
        Work& k = work[i];
        if (!alive(k)) continue;
        // A record that came to nothing is still reported when the window or its frame gave a
        // nonzero answer.
        if (!(k.r.flags & ~(uint32_t)(VU_POS_NOREDRAW | VU_POS_NOADJUST)) && !k.answer) continue;
        if (k.r.flags & VU_POS_MOVE) {
            sendMove(k.w);
            if (!alive(k)) continue;
        }
        PositionRec two[2];
        two[0] = k.r;
        // The second record describes the state before: 11 for a window that was visible, 19 for
        // one that was hidden. A window just shown was hidden before, so it gets 19; without show
        // or hide the present style decides.
        two[1] = PositionRec{(k.r.flags & VU_POS_SHOW)         ? 19u
                             : (k.r.flags & VU_POS_HIDE)       ? 11u
                             : (k.w->style & VU_STYLE_VISIBLE) ? 11u
                                                               : 19u,
                             k.ocy,
                             k.ocx,
                             k.oy,
                             k.ox,
                             k.oldPrev,
                             k.h,
                             {0, 0}};
        VuSendToRec(k.w, VM_POSITIONCHANGED, (uint32_t)(uintptr_t)two, (uint32_t)k.answer);
    }
    if (root && VuWindowOf(rootHandle) == root) {
        VuUpdateDcBounds(root);
        // Painting waits until each window has been told of its change.
        if (answer & VU_INVALID_SYNCPAINT) VuSyncPaintPass(root);
    }
    VuFree(work);
    return 1;
}

static int inShort(int32_t v) { return v >= -32768 && v <= 32767; }

int VuSetWindowPos(VuHandle window, VuHandle insertBehind, int32_t x, int32_t y, int32_t cx,
                   int32_t cy, uint32_t flags) {
    // Positions and sizes are stored in 16 bits, so an x of 40000 is refused here rather than
    // wrapped. A negative size passes and becomes 0 when it is adjusted.
    if (flags >= 0x10000 || !inShort(x) || !inShort(y) || !inShort(cx) || !inShort(cy)) return 0;
    PositionRec r = {flags, cy, cx, y, x, insertBehind, window, {0, 0}};
    return VuApplyPositions(&r, 1);
}

int VuSetMultWindowPos(AnchorBlock*, PositionRec* recs, uint32_t count) {
    // Only the low 16 bits count, so 0x10000 is taken as no records and answers 1 even with a null
    // array.
    count &= 0xFFFF;
    if (!count) return 1;
    if (!recs) return 0;
    return VuApplyPositions(recs, (int)count);
}

int VuShowWindow(VuHandle window, int show) {
    // The zeros are not used: without the move and size flags the adjusting step fills in the
    // present position and size.
    return VuSetWindowPos(window, 0, 0, 0, 0, 0, show ? VU_POS_SHOW : VU_POS_HIDE);
}

// Changes the style bit alone. The showing state is not updated and nothing is repainted.
int VuSetVisibleFlag(VuHandle window, int flag) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (flag)
        w->style |= VU_STYLE_VISIBLE;
    else
        w->style &= ~VU_STYLE_VISIBLE;
    return 1;
}

int VuIsWindowVisible(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    // Looks at the window's own style bit, so a visible window under a hidden parent still answers
    // 1.
    return w && (w->style & VU_STYLE_VISIBLE) ? 1 : 0;
}

int VuQueryWindowPos(VuHandle window, PositionRec* out) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !out) return 0;
    *out = PositionRec{(w->style & VU_STYLE_VISIBLE) ? 15u : 23u,
                       w->cy,
                       w->cx,
                       w->y,
                       w->x,
                       prevSiblingHandle(w),
                       w->handle,
                       {0, 0}};
    return 1;
}

int VuQueryWindowRect(VuHandle window, Rect* out) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !out) return 0;
    // In the window's own coordinates, so left and bottom are 0.
    VuRectSet(out, 0, 0, w->cx, w->cy);
    return 1;
}

int VuMapWindowPoints(VuHandle from, VuHandle to, Point* points, int32_t count) {
    if (!points) return 0;
    // A null handle, or one that names no window, stands for the screen with its origin at 0, 0.
    // From a window at 100 to one at 30 the shift is 70, and an x of 5 becomes 75.
    WindowRec* f = from ? VuWindowOf(from) : 0;
    WindowRec* t = to ? VuWindowOf(to) : 0;
    int32_t dx = (f ? f->screen.left : 0) - (t ? t->screen.left : 0);
    int32_t dy = (f ? f->screen.bottom : 0) - (t ? t->screen.bottom : 0);
    for (int32_t i = 0; i < count; i++) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return 1;
}

// The spine's own uses: one window's record.
int VuSetWindowPosInternal(VuHandle window, VuHandle insertBehind, int32_t x, int32_t y, int32_t cx,
                           int32_t cy, uint32_t flags) {
    // Flags and coordinates go on as given, without the 16-bit check of VuSetWindowPos, so the
    // caller has to keep them in range.
    if (!VuWindowOf(window)) return 0;
    PositionRec r = {flags, cy, cx, y, x, insertBehind, window, {0, 0}};
    return VuApplyPositions(&r, 1);
}

int VuShowRec(WindowRec* w, int show) {
    return VuSetWindowPosInternal(w->handle, 0, 0, 0, 0, 0, show ? VU_POS_SHOW : VU_POS_HIDE);
}
