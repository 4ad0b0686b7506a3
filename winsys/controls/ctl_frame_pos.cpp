// The frame's share of a positioning pass: full screen on first show, grid
// alignment of the client, focus restore, relayout, the pixels that stay
// valid, the windows it owns following it, and border changes.
#include <string.h>

#include "ctl.h"
#include "ctl_frame.h"

namespace {

int32_t GridShift(int32_t edge, int32_t grid) {
    if (grid <= 1) return 0;
    const int32_t h = grid / 2, m = (edge + h) % grid;
    return m >= 0 ? m - h : m + h;
}

// A frame moved with its owner's family does not gather a family of its
// own: the owner's already holds the windows it owns.
bool g_familyPass = false;

// The family into out (room for every sibling): owned windows first, each
// after the windows it owns in turn, w last. path holds the owners on the
// way down, so that an owner ring is followed once round.
void Family(WindowRec* w, WindowRec** out, int* n, WindowRec** path, int depth, int room) {
    for (int i = 0; i < *n; i++)
        if (out[i] == w) return;
    for (int i = 0; i < depth; i++)
        if (path[i] == w) return;
    if (depth >= room) return;
    path[depth] = w;
    const VuHandle parent = w->parent->handle;
    for (VuHandle h = VuFindOwnedWindow(0, w->handle, parent); h;
         h = VuFindOwnedWindow(h, w->handle, parent))
        if (WindowRec* c = VuWindowOf(h); c && c != w) Family(c, out, n, path, depth + 1, room);
    if (*n < room) out[(*n)++] = w;
}

}  // namespace

void CtlFrameRestoreFocus(WindowRec* w, FrameData* fd) {
    VuHandle h = w->handle;
    CtlFrameFocusChild(h);
    if (VuWindowOf(h) != w) return;
    VuSetFocus(VU_HWND_DESKTOP, fd->focusChild);
    if (VuWindowOf(h) == w) fd->flags &= ~FRAME_RESTORE_FOCUS;
}

int32_t CtlFrameAdjustPosition(WindowRec* w, FrameData* fd, PositionRec* rec) {
    if (!rec) return 0;
    const PositionRec copy = *rec;
    if ((w->style & FS_FULLSCREENFIRST) && (rec->flags & VU_POS_SHOW)) {
        if (!(rec->flags & 0x100)) rec->flags |= VU_POS_ACTIVATE;
        if (!(rec->flags & VU_POS_SIZE)) {
            rec->flags |= VU_POS_SIZE;
            rec->cx = VuQuerySysValue(g_vu.anchor, 20);
            rec->cy = VuQuerySysValue(g_vu.anchor, 21);
        }
        if (!(rec->flags & VU_POS_MOVE)) {
            rec->flags |= VU_POS_MOVE;
            rec->x = rec->y = 0;
        }
        w->style &= ~FS_FULLSCREENFIRST;
    }
    const uint32_t noted = rec->flags;
    const bool sizes = rec->flags & VU_POS_SIZE, moves = rec->flags & VU_POS_MOVE;
    if (!(w->style & (FS_NOGRID | VU_STYLE_MINIMIZED)) && (sizes || moves) &&
        !(sizes && rec->cx == 0 && rec->cy == 0)) {
        if (!moves) {
            rec->x = w->x;
            rec->y = w->y;
        }
        Rect r = {rec->x, rec->y, rec->x + w->cx, rec->y + w->cy};
        if (sizes) {
            r.right = r.left + rec->cx;
            r.top = r.bottom + rec->cy;
        }
        CtlFrameRectConvert(w, &r, 1, 0);
        const FrameValues v = CtlFrameValues();
        if (int32_t d = GridShift(r.left, v.gridX)) {
            rec->x -= d;
            rec->flags |= VU_POS_MOVE;
        }
        if (int32_t d = GridShift(r.top, v.gridY)) {
            rec->y -= d;
            rec->flags |= VU_POS_MOVE;
        }
    }
    int32_t bits = 0;
    if (noted & 0x100) bits |= 0x100000;
    if (noted & VU_POS_ACTIVATE) {
        if (noted & VU_POS_ZORDER) fd->flags |= FRAME_RESTORE_FOCUS;
        if (!(noted & VU_POS_SHOW))
            bits |= 0x80000;
        else
            CtlFrameRestoreFocus(w, fd);
    }
    if ((noted & VU_POS_MOVE) && (rec->x != copy.x || rec->y != copy.y)) bits |= 0x200000;
    if ((noted & VU_POS_SIZE) && (rec->cx != copy.cx || rec->cy != copy.cy)) bits |= 0x400000;
    return bits;
}

int32_t CtlFrameValidBits(WindowRec* w, Rect* two) {
    WindowRec* client = CtlFrameChild(w, FID_CLIENT);
    if (!two || !client || !(client->style & VU_STYLE_VISIBLE) ||
        (client->cls->style & VU_CLASS_SIZEREDRAW))
        return 0x10;
    Rect& old = two[0];
    Rect& now = two[1];
    if (old.right - old.left == now.right - now.left) {
        Point b = {0, 0};
        CtlFrameQueryBorder(w, &b);
        VuRectInflate(&old, -b.x, -b.y);
        VuRectInflate(&now, -b.x, -b.y);
        if (CtlFrameChild(w, FID_HORZSCROLL)) {
            const FrameValues v = CtlFrameValues();
            old.bottom += v.hscrollHeight - v.thinY;
            now.bottom += v.hscrollHeight - v.thinY;
        }
    } else {
        old = {w->x + client->x, w->y + client->y, w->x + client->x + client->cx,
               w->y + client->y + client->cy};
        CtlFrameRectConvert(w, &now, 1, 1);
    }
    now.bottom = now.top - (old.top - old.bottom);
    return 0;
}

int32_t CtlFramePositionChanged(WindowRec* w, FrameData* fd, PositionRec* two, uint32_t bits) {
    if (!two) return 1;
    VuHandle h = w->handle;
    if (two[0].flags & (VU_POS_SIZE | 0x800 | 0x1000)) CtlFrameReformat(w, 0, 0);
    if (VuWindowOf(h) != w) return 1;
    if ((bits & 0x100000) && (fd->flags & FRAME_ACTIVE))
        VuActivateNextWindow(h, (int)(two[0].flags & 0x400));
    if (VuWindowOf(h) != w) return 1;
    if (bits & 0x80000) CtlFrameRestoreFocus(w, fd);
    return 1;
}

int32_t CtlFrameOwnerMoved(WindowRec* w, FrameData* fd, PositionRec* mine, PositionRec* owner) {
    WindowRec* o = owner ? VuWindowOf(owner->window) : nullptr;
    if (!mine || !o) return 1;
    FrameData* ofd = CtlFrameDataOf(o);
    const uint32_t of = owner->flags;
    bool follow = (of & (VU_POS_SIZE | VU_POS_MOVE)) != 0;
    if ((of & (0x400 | VU_POS_HIDE)) && !(fd->flags & FRAME_HIDDEN_WITH_OWNER) &&
        (w->style & VU_STYLE_VISIBLE)) {
        if (!(w->style & FS_KEEPSHOWN) && !(fd->flags & FRAME_ACTIVE)) mine->flags |= VU_POS_HIDE;
        fd->flags |= FRAME_HIDDEN_WITH_OWNER;
    }
    if ((of & (VU_POS_SHOW | 0x800 | 0x1000)) && !(o->style & VU_STYLE_MINIMIZED) &&
        (fd->flags & FRAME_HIDDEN_WITH_OWNER)) {
        mine->flags |= VU_POS_SHOW;
        fd->flags &= ~FRAME_HIDDEN_WITH_OWNER;
        follow = false;
    }
    // The owner's remembered point (owner-compare x, y) marks a position
    // from which its owned frames do not follow; only both words together
    // name it.
    const bool remembered = ofd && ofd->ownerCompareX == o->x && ofd->ownerCompareY == o->y;
    if (follow && !(w->style & FS_STAYPUT) && !(o->style & VU_STYLE_MINIMIZED) &&
        !(w->style & (VU_STYLE_MINIMIZED | FS_MAXIMIZED)) && !remembered) {
        if (!(mine->flags & VU_POS_MOVE)) {
            mine->x = w->x;
            mine->y = w->y;
        }
        if (of & VU_POS_MOVE) {
            mine->x += owner->x - o->x;
            mine->y += owner->y - o->y;
        }
        if (of & VU_POS_SIZE) mine->y += owner->cy - o->cy;
        mine->flags |= VU_POS_MOVE;
    }
    return 1;
}

// Places the family's records (recs and apply have room for n) and puts the
// frame's own record behind its family.
void MoveFamily(WindowRec* w, PositionRec* rec, WindowRec** family, int n, PositionRec* recs,
                PositionRec* apply) {
    for (int i = 0; i < n; i++) {
        VuQueryWindowPos(family[i]->handle, &recs[i]);
        recs[i].flags = 0;  // message 82 says what each owned window does
    }
    PositionRec& own = recs[n - 1];
    own.flags = rec->flags | VU_POS_NOADJUST;
    own.insertBehind = rec->insertBehind;
    if (rec->flags & VU_POS_SIZE) {
        own.cx = rec->cx;
        own.cy = rec->cy;
    }
    if (rec->flags & VU_POS_MOVE) {
        own.x = rec->x;
        own.y = rec->y;
    }
    if (rec->flags & VU_POS_ZORDER) {
        VuHandle behind = rec->insertBehind;
        for (int i = 0; i < n; i++) {
            PositionRec& r = recs[i];
            r.insertBehind = behind;
            r.flags |= VU_POS_ZORDER;
            behind = r.window;
        }
    }
    const VuHandle self = w->handle;
    for (int i = 0; i + 1 < n; i++)
        if (VuIsRelatedWindow(recs[i].window, self))
            VuSendMessage(recs[i].window, FM_OWNERPOSITION, (uint32_t)(uintptr_t)&recs[i],
                          (uint32_t)(uintptr_t)&own);
    if (VuWindowOf(self) != w) return;
    // Only live windows of the frame's level go into the family's pass.
    uint32_t count = 0;
    for (int i = 0; i + 1 < n; i++) {
        WindowRec* x = VuWindowOf(recs[i].window);
        if (x && x->parent == w->parent && recs[i].flags) {
            recs[i].flags |= VU_POS_NOADJUST;
            apply[count++] = recs[i];
        }
    }
    if (count) {
        g_familyPass = true;
        VuSetMultWindowPos(g_vu.anchor, apply, count);
        g_familyPass = false;
    }
    if ((rec->flags & VU_POS_ZORDER) && VuWindowOf(own.insertBehind))
        rec->insertBehind = own.insertBehind;
}

// The frame's family (the windows it owns among its siblings, each after
// the windows it owns in turn, the frame last) takes part in the frame's
// pass: z-order with the frame, and hiding, showing and moving as message
// 82 decides for each. The family is placed in a pass of its own before the
// frame's, and the frame's record then goes behind its family.
int32_t CtlFramePositioning(WindowRec* w, FrameData* fd, PositionRec* rec) {
    if (!rec || (rec->flags & VU_POS_FRAMEINACTIVE)) return 0;
    if (rec->flags & VU_POS_FRAMEACTIVE) {
        if (fd->flags & FRAME_RESTORE_FOCUS) return 0;
        rec->flags |= VU_POS_ZORDER;
        rec->insertBehind = VU_HWND_TOP;
    }
    if (g_familyPass || !w->parent) return 0;
    int room = 0;
    for (WindowRec* c = w->parent->topChild; c; c = c->nextSibling) room++;
    WindowRec** family = (WindowRec**)VuAlloc((uint32_t)room * 2 * sizeof(WindowRec*));
    PositionRec* recs = (PositionRec*)VuAlloc((uint32_t)room * 2 * sizeof(PositionRec));
    if (!family || !recs) {
        VuFree(family);
        VuFree(recs);
        return 0;
    }
    int n = 0;
    Family(w, family, &n, family + room, 0, room);
    if (n >= 2 && family[n - 1] == w) MoveFamily(w, rec, family, n, recs, recs + room);
    VuFree(family);
    VuFree(recs);
    return 0;
}

int32_t CtlFrameSetBorder(WindowRec* w, FrameData* fd, int32_t cx, int32_t cy) {
    const FrameValues v = CtlFrameValues();
    if (cx < v.thinX) cx = v.thinX;
    if (cy < v.thinY) cy = v.thinY;
    if (cx == fd->borderCx && cy == fd->borderCy) return 1;
    const int32_t dx = cx - fd->borderCx, dy = cy - fd->borderCy;
    fd->borderCx = cx;
    fd->borderCy = cy;
    if (!(w->style & FS_SIZING)) return 0;
    if (w->style & VU_STYLE_MINIMIZED) return 1;
    PositionRec r = {VU_POS_SIZE | VU_POS_MOVE,
                     w->cy + 2 * dy,
                     w->cx + 2 * dx,
                     w->y - dy,
                     w->x - dx,
                     0,
                     w->handle,
                     {0, 0}};
    VuSetMultWindowPos(g_vu.anchor, &r, 1);
    return 1;
}
