// The window tree: links, the showing bit, screen rectangles and the queries.
#include "vu_core_internal.h"

// Calls the procedure directly, so it may destroy w before returning; look the handle up again
// before using the record afterwards. A null record or one without a procedure answers 0.
int32_t VuSendToRec(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (!w || !w->proc) return 0;
    return w->proc(w->handle, msg, p1, p2);
}

// A window counts as inside itself, which is how VuSetParent also refuses a window as its own
// parent.
int VuIsInside(WindowRec* w, WindowRec* ancestor) {
    for (; w; w = w->parent)
        if (w == ancestor) return 1;
    return 0;
}

// Expects w to be out of its old sibling chain already, since that chain is not touched here.
// Showing bits and screen rectangles are left stale for the caller to update.
void VuLinkChild(WindowRec* parent, WindowRec* w, VuHandle insertBehind) {
    w->parent = parent;
    w->nextSibling = 0;
    if (!parent) return;
    WindowRec* after = 0;  // link below this sibling; 0 = as top child
    if (insertBehind == VU_HWND_BOTTOM) {
        for (after = parent->topChild; after && after->nextSibling; after = after->nextSibling) {}
    } else if (insertBehind != VU_HWND_TOP) {
        after = VuWindowOf(insertBehind);
        // A window under another parent cannot be the anchor, so w becomes the top child instead.
        if (after && after->parent != parent) after = 0;
    }
    if (after) {
        w->nextSibling = after->nextSibling;
        after->nextSibling = w;
    } else {
        w->nextSibling = parent->topChild;
        parent->topChild = w;
    }
}

// The children stay attached to w, so the whole subtree moves with it.
void VuUnlinkChild(WindowRec* w) {
    WindowRec* p = w->parent;
    if (p) {
        // Walk with plain pointers: the records are packed, so no pointer to
        // a link field is ever formed.
        if (p->topChild == w) {
            p->topChild = w->nextSibling;
        } else {
            WindowRec* prev = p->topChild;
            while (prev && prev->nextSibling != w) prev = prev->nextSibling;
            if (prev) prev->nextSibling = w->nextSibling;
        }
    }
    w->parent = 0;
    w->nextSibling = 0;
}

// Showing: the window and all its ancestors are visible.
static void setShowing(WindowRec* w, int parentShowing) {
    // A hidden parent clears the bit in its whole subtree but leaves the children's visible style
    // alone, so showing it again brings them back.
    int showing = parentShowing && (w->style & VU_STYLE_VISIBLE);
    if (showing)
        w->state |= VU_STATE_SHOWING;
    else
        w->state &= (uint8_t)~VU_STATE_SHOWING;
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) setShowing(c, showing);
}

void VuUpdateShowing(WindowRec* w) {
    // Reads the parent's stored bit instead of climbing the tree, so the parent must be up to date
    // first. A root counts as having a showing parent.
    int parentShowing = !w->parent || (w->parent->state & VU_STATE_SHOWING);
    setShowing(w, parentShowing);
}

void VuRecomputeScreenRects(WindowRec* w) {
    int32_t ox = w->parent ? w->parent->screen.left : 0;
    int32_t oy = w->parent ? w->parent->screen.bottom : 0;
    // Positions count from the parent's lower-left corner with y upwards: in a parent at 10,20, a
    // 10 by 10 window at 95,36 gets left 105, bottom 56, right 115, top 66. This must precede the
    // recursion, because the children read it.
    VuRectSet(&w->screen, ox + w->x, oy + w->y, ox + w->x + w->cx, oy + w->y + w->cy);
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) VuRecomputeScreenRects(c);
}

static VuHandle handleOf(WindowRec* w) { return w ? w->handle : 0; }

static WindowRec* prevSibling(WindowRec* w) {
    if (!w->parent) return 0;
    WindowRec* prev = 0;
    for (WindowRec* c = w->parent->topChild; c && c != w; c = c->nextSibling) prev = c;
    return prev;
}

// Climbs from the owner through its parents to the one at w's own level. If c on the desktop is
// owned by a1, a child of top-level a, the answer is a.
WindowRec* VuOwnerSiblingOf(WindowRec* w) {
    WindowRec* o = w->owner;
    if (!o || o == w) return 0;
    for (; o; o = o->parent)
        if (o->parent == w->parent) return o;
    return 0;
}

VuHandle VuQueryWindow(VuHandle window, uint32_t code) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    switch (code) {
        case VU_QW_NEXT: return handleOf(w->nextSibling);
        case VU_QW_PREV: return handleOf(prevSibling(w));
        case VU_QW_TOP: return handleOf(w->topChild);
        case VU_QW_BOTTOM: {
            WindowRec* c = w->topChild;
            while (c && c->nextSibling) c = c->nextSibling;
            return handleOf(c);
        }
        case VU_QW_OWNER: return handleOf(w->owner);
        case VU_QW_PARENT: return handleOf(w->parent);
        case VU_QW_NEXTFRAME:
        case 16: return handleOf(VuNextFrame(w, 1));
        case VU_QW_PREVFRAME:
        case 17: return handleOf(VuNextFrame(w, 0));
        case VU_QW_OWNERSIBLING: return handleOf(VuOwnerSiblingOf(w));
    }
    return 0;
}

VuHandle VuQueryOwnerSibling(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    return w ? handleOf(VuOwnerSiblingOf(w)) : 0;
}

// Passing the previous result as after continues the search below it; 0 starts at the top child.
VuHandle VuFindOwnedWindow(VuHandle after, VuHandle owner, VuHandle parent) {
    WindowRec* p = VuWindowOf(parent);
    WindowRec* o = VuWindowOf(owner);
    if (!p || !o) return 0;
    WindowRec* c = p->topChild;
    if (after) {
        WindowRec* a = VuWindowOf(after);
        if (!a || a->parent != p) return 0;
        c = a->nextSibling;
    }
    for (; c; c = c->nextSibling)
        if (VuOwnerSiblingOf(c) == o) return c->handle;
    return 0;
}

int VuIsChild(VuHandle window, VuHandle ancestor) {
    WindowRec* w = VuWindowOf(window);
    WindowRec* a = VuWindowOf(ancestor);
    return w && a && VuIsInside(w, a);
}

int VuIsRelatedWindow(VuHandle window, VuHandle other) {
    WindowRec* w = VuWindowOf(window);
    WindowRec* o = VuWindowOf(other);
    if (!w || !o) return 0;
    // Owners may form a ring (VuSetOwner does not stop one); a chain of
    // distinct windows is never longer than the handle table.
    WindowRec* chain = w;
    // Each owner's full parent chain is tested, so a window is also related to the ancestors of
    // its owners.
    for (int steps = 0; chain && steps < VU_HANDLE_SLOTS; chain = chain->owner, steps++) {
        if (VuIsInside(chain, o)) return 1;
        if (chain->owner == chain) break;
    }
    return 0;
}

VuHandle VuWindowFromId(VuHandle parent, uint32_t id) {
    WindowRec* p = VuWindowOf(parent);
    if (!p) return 0;
    // Only the low 16 bits of id count, so 0x10009 finds the child with id 9. The topmost match
    // wins.
    for (WindowRec* c = p->topChild; c; c = c->nextSibling)
        if (c->id == (uint16_t)id) return c->handle;
    return 0;
}

int VuCollectChildrenById(VuHandle window, VuHandle* out, uint32_t first, uint32_t last) {
    WindowRec* w = VuWindowOf(window);
    if (!w || !out || last < first) return 0;
    // out needs last - first + 2 entries, the extra one staying 0: ids 6 to 9 take five.
    for (uint32_t i = 0; i <= last - first + 1; i++) out[i] = 0;
    int count = 0;
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) {
        if (c->id < first || c->id > last) continue;
        // Counts distinct ids, not children; with duplicates the lower sibling overwrites the
        // higher.
        if (!out[c->id - first]) count++;
        out[c->id - first] = c->handle;
    }
    return count;
}

int VuSetOwner(VuHandle window, VuHandle owner) {
    WindowRec* w = VuWindowOf(window);
    WindowRec* o = VuWindowOf(owner);
    if (!w || !o) return 0;
    w->owner = o;
    return 1;
}

VuWindowProc VuSubclassWindow(VuHandle window, VuWindowProc proc) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    VuWindowProc old = w->proc;
    w->proc = proc;
    return old;
}

int VuIsWindow(AnchorBlock*, VuHandle window) {
    // Plain small values are refused here even where the table knows them: 1 finds the desktop,
    // but only 0x80000001 passes as its handle.
    if (window <= 0xFFFF) return 0;
    return VuWindowOf(window) != 0;
}

int32_t VuSendItemMessage(VuHandle dialog, uint32_t id, uint32_t msg, uint32_t p1, uint32_t p2) {
    VuHandle item = VuWindowFromId(dialog, id);
    // A 0 can mean either that no child has this id or that the item answered 0.
    return item ? VuSendMessage(item, msg, p1, p2) : 0;
}
