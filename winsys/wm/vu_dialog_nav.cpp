// Keyboard navigation among dialog items: tab stops and groups, mnemonics,
// focusing an item, and the default push button that follows the focus.
#include "vu_core_internal.h"

static uint32_t codeOf(WindowRec* w) { return (uint32_t)VuSendToRec(w, VM_QUERYDIALOGCODE, 0, 0); }

// Looks at the window's own bits; a hidden or disabled parent does not count.
static int usable(WindowRec* w) {
    return (w->style & VU_STYLE_VISIBLE) && !(w->style & VU_STYLE_DISABLED);
}

static WindowRec* lastChild(WindowRec* d) {
    WindowRec* c = d->topChild;
    while (c && c->nextSibling) c = c->nextSibling;
    return c;
}

// Siblings are followed forward, so the one before is found by walking from the top child. w must
// be in its parent's list.
static WindowRec* prevSibling(WindowRec* w) {
    WindowRec* c = w->parent->topChild;
    if (c == w) return nullptr;
    while (c && c->nextSibling != w) c = c->nextSibling;
    return c;
}

// Next and previous around the dialog's child list.
static WindowRec* nextAround(WindowRec* d, WindowRec* w) {
    return w->nextSibling ? w->nextSibling : d->topChild;
}
static WindowRec* prevAround(WindowRec* d, WindowRec* w) {
    WindowRec* p = prevSibling(w);
    return p ? p : lastChild(d);
}

// The dialog's direct child that holds item; 0 when item is not below it.
static WindowRec* topItemOf(WindowRec* d, WindowRec* item) {
    for (WindowRec* w = item; w; w = w->parent)
        if (w->parent == d) return w;
    return nullptr;
}

// Starts beside top and goes round the list once. Top itself is not tested, but is the answer when
// no other item qualifies.
static WindowRec* tabStep(WindowRec* d, WindowRec* top, int forward, int all) {
    for (WindowRec* w = forward ? nextAround(d, top) : prevAround(d, top); w != top;
         w = forward ? nextAround(d, w) : prevAround(d, w))
        if ((w->style & VU_STYLE_TABSTOP) && (all || usable(w))) return w;
    return top;
}

// A group starts at an item with the group style and runs up to the next such item; items ahead of
// the first one form a group that starts at the top child.
static WindowRec* groupFirst(WindowRec* d, WindowRec* top) {
    for (WindowRec* w = top; w; w = prevSibling(w))
        if (w->style & VU_STYLE_GROUP) return w;
    return d->topChild;
}

static WindowRec* groupLast(WindowRec* top) {
    WindowRec* w = top;
    while (w->nextSibling && !(w->nextSibling->style & VU_STYLE_GROUP)) w = w->nextSibling;
    return w;
}

// Goes round within the group of top, wrapping between first and last. Without all, disabled,
// hidden and static items are passed over, and top is the answer when no other is left.
static WindowRec* groupStep(WindowRec* d, WindowRec* top, int forward, int all) {
    WindowRec* first = groupFirst(d, top);
    WindowRec* last = groupLast(first);
    WindowRec* w = top;
    for (;;) {
        if (forward)
            w = w == last ? first : w->nextSibling;
        else
            w = w == first ? last : prevSibling(w);
        if (!w || w == top) return top;
        if (all || (usable(w) && !(codeOf(w) & VU_DLGC_STATIC))) return w;
    }
}

// The first and last tab codes ignore item; the others start from the direct child that holds it,
// or from the top child when it is not in the dialog. Code 0x8002 splits into 2, the next tab
// stop, and the bit that counts all items.
VuHandle VuEnumDialogItem(VuHandle dialog, VuHandle item, uint32_t code) {
    WindowRec* d = VuWindowOf(dialog);
    if (!d || !d->topChild) return 0;
    uint32_t c = code & 0x7FFF;
    int all = (code & VU_EDI_ALLITEMS) != 0;
    if (c > 7) return item;
    WindowRec* found = nullptr;
    if (c == VU_EDI_FIRSTTABITEM || c == VU_EDI_LASTTABITEM) {
        WindowRec* from = c == VU_EDI_FIRSTTABITEM ? d->topChild : lastChild(d);
        // tabStep does not test its start, so the item at the end of the list is tested here
        // first.
        found = (from->style & VU_STYLE_TABSTOP) && (all || usable(from))
                    ? from
                    : tabStep(d, from, c == VU_EDI_FIRSTTABITEM, all);
        return found->handle;
    }
    WindowRec* i = VuWindowOf(item);
    WindowRec* top = i ? topItemOf(d, i) : nullptr;
    if (!top) top = d->topChild;
    switch (c) {
        case VU_EDI_NEXTTABITEM: found = tabStep(d, top, 1, all); break;
        case VU_EDI_PREVTABITEM: found = tabStep(d, top, 0, all); break;
        case VU_EDI_FIRSTGROUPITEM: found = groupFirst(d, top); break;
        case VU_EDI_LASTGROUPITEM: found = groupLast(top); break;
        case VU_EDI_NEXTGROUPITEM: found = groupStep(d, top, 1, all); break;
        default: found = groupStep(d, top, 0, all); break;
    }
    return found->handle;
}

VuHandle VuFindDefaultButton(VuHandle dialog) {
    WindowRec* d = VuWindowOf(dialog);
    if (!d) return 0;
    for (WindowRec* c = d->topChild; c; c = c->nextSibling)
        if (codeOf(c) & VU_DLGC_DEFAULT) return c->handle;
    return 0;
}

// Answers the item's dialog code, or the click's answer when a radio button without style 0x2000
// was clicked.
uint32_t VuFocusDialogItem(VuHandle item) {
    WindowRec* w = VuWindowOf(item);
    if (!w) return 0;
    VuSetFocus(VU_HWND_DESKTOP, item);
    // A change of focus may run code that destroys the item, so it is looked up before w is used
    // again.
    if (!VuWindowOf(item)) return 0;
    uint32_t code = codeOf(w);
    if ((code & VU_DLGC_RADIOBUTTON) && !(w->style & 0x2000))
        return (uint32_t)VuSendToRec(w, VM_BUTTONCLICK, 1, 0);
    return code;
}

// The first child, in the mnemonic search order from current, whose
// mnemonic is ch.
static WindowRec* mnemonicSearch(WindowRec* d, WindowRec* current, uint32_t ch) {
    // From a current item the search starts behind it and tests it last; from the dialog or an
    // outside window it starts at the top child.
    WindowRec* top = current && current != d ? topItemOf(d, current) : nullptr;
    WindowRec* start = top ? nextAround(d, top) : d->topChild;
    WindowRec* w = start;
    do {
        if (VuSendToRec(w, VM_MNEMONICTEST, ch, 0)) return w;
        w = nextAround(d, w);
    } while (w != start);
    return nullptr;
}

VuHandle VuSelectMnemonicItem(VuHandle dialog, VuHandle current, uint32_t ch) {
    WindowRec* d = VuWindowOf(dialog);
    if (!d || !d->topChild) return 0;
    WindowRec* found = mnemonicSearch(d, VuWindowOf(current), ch);
    if (!found) return 0;
    VuHandle h = found->handle;
    // A text labels the item after it.
    if (codeOf(found) & VU_DLGC_STATIC) h = VuEnumDialogItem(dialog, h, VU_EDI_NEXTTABITEM);
    WindowRec* item = VuWindowOf(h);
    if (!item || (item->style & VU_STYLE_DISABLED)) return h;
    VuSetFocus(VU_HWND_DESKTOP, h);
    item = VuWindowOf(h);
    d = VuWindowOf(dialog);
    // The item is tested last when the search starts from it, so getting it back means that no
    // other child takes the letter. A shared letter moves the focus without a click.
    if (item && d && mnemonicSearch(d, item, ch) == item) VuSendToRec(item, VM_BUTTONCLICK, 1, 0);
    return h;
}

// Keeps the default mark on the focused push button, and on the dialog's own button while the
// focus is on something else. previousCode comes from the caller and is not asked for again.
void VuUpdateDefaultButton(VuHandle dialog, VuHandle previous, uint32_t previousCode) {
    WindowRec* d = VuWindowOf(dialog);
    WindowRec* f = g_vu.focusWindow;
    if (!d || !f || f == g_vu.desktop || VuSameHandle(f->handle, previous)) return;
    uint32_t code = codeOf(f);
    if (code & VU_DLGC_DEFAULT) return;
    FrameData* fd = (d->cls->style & VU_CLASS_FRAME) ? (FrameData*)d->data : nullptr;
    WindowRec* own = fd ? VuWindowOf(fd->defaultButton) : nullptr;
    WindowRec* prev = VuWindowOf(previous);
    int ownMarked = own && (codeOf(own) & VU_DLGC_DEFAULT);
    int prevMarked = prev && (previousCode & VU_DLGC_DEFAULT);
    if (code & VU_DLGC_PUSHBUTTON) {
        // The button that loses the mark is looked for in the dialog's own button, then in the
        // previous item, then among all children.
        WindowRec* from = ownMarked    ? own
                          : prevMarked ? prev
                                       : VuWindowOf(VuFindDefaultButton(dialog));
        if (from) VuSendToRec(from, VM_BUTTONSETDEFAULT, 0, 0);
        if (VuWindowOf(f->handle)) VuSendToRec(f, VM_BUTTONSETDEFAULT, 1, 0);
        return;
    }
    // Here the focus is on no push button: the own button gets the mark back, after the previous
    // item has lost it.
    if (ownMarked) return;
    if (prevMarked) VuSendToRec(prev, VM_BUTTONSETDEFAULT, 0, 0);
    if (own && VuWindowOf(own->handle)) VuSendToRec(own, VM_BUTTONSETDEFAULT, 1, 0);
}
