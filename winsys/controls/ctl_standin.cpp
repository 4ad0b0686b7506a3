// Minimal bodies for the dialog manager's calls of ctl_standin.h: navigation
// over the tab stops among a frame's direct children, without groups.
#include "ctl_frame.h"

namespace {

bool TabStop(WindowRec* c) {
    return (c->style & 0x20000) && (c->style & VU_STYLE_VISIBLE) && !(c->style & VU_STYLE_DISABLED);
}

// Climbs from a nested window to the direct child of the dialog that holds it. The result is null
// when item is null, is the dialog itself or lies outside it.
WindowRec* TopItem(WindowRec* dialog, WindowRec* item) {
    while (item && item->parent != dialog) item = item->parent;
    return item;
}

// Treats the children as a ring. No backward link is used, so a backward step walks from topChild
// to the predecessor of c, or to the last child when c is the first. c must be a direct child of
// dialog, or that walk runs off the list.
WindowRec* Step(WindowRec* dialog, WindowRec* c, bool forward) {
    if (forward) return c->nextSibling ? c->nextSibling : dialog->topChild;
    WindowRec* prev = dialog->topChild;
    if (prev == c) {
        while (prev->nextSibling) prev = prev->nextSibling;
        return prev;
    }
    while (prev->nextSibling != c) prev = prev->nextSibling;
    return prev;
}

}  // namespace

VuHandle VuEnumDialogItem(VuHandle dialog, VuHandle item, uint32_t code) {
    WindowRec* d = VuWindowOf(dialog);
    if (!d || !d->topChild) return 0;
    WindowRec* top = TopItem(d, VuWindowOf(item));
    if (!top) top = d->topChild;
    const bool forward = (code & 0x7FFF) == 2 || (code & 0x7FFF) == 6;
    // Codes 2, 3, 6 and 7 search, 2 and 6 of them forward; other codes answer with the starting
    // child itself.
    if ((code & 0x7FFF) < 2 || (code & 0x7FFF) > 7 || ((code & 0x7FFF) > 3 && (code & 0x7FFF) < 6))
        return top->handle;
    // Starts beside top and ends on coming back to it, so with no other tab stop the answer is
    // top, whether it is one or not.
    for (WindowRec* c = Step(d, top, forward); c != top; c = Step(d, c, forward))
        if (TabStop(c)) return c->handle;
    return top->handle;
}

// Returns the item's dialog code, or 0 when the focus change is refused.
int32_t VuFocusDialogItem(VuHandle item) {
    if (!VuSetFocus(VU_HWND_DESKTOP, item)) return 0;
    return VuSendMessage(item, VM_QUERYDIALOGCODE, 0, 0);
}

VuHandle VuFindDefaultButton(VuHandle dialog) {
    WindowRec* d = VuWindowOf(dialog);
    for (WindowRec* c = d ? d->topChild : nullptr; c; c = c->nextSibling)
        if (VuSendToRec(c, VM_QUERYDIALOGCODE, 0, 0) & 0x10) return c->handle;
    return 0;
}

VuHandle VuSelectMnemonicItem(VuHandle dialog, VuHandle current, uint32_t character) {
    WindowRec* d = VuWindowOf(dialog);
    if (!d || !d->topChild) return 0;
    WindowRec* top = TopItem(d, VuWindowOf(current));
    // Starting after the current item lets a repeated key move round the items that share a
    // letter; the current one is tested last.
    WindowRec* c = top ? Step(d, top, true) : d->topChild;
    WindowRec* start = c;
    do {
        if (VuSendToRec(c, VM_MNEMONICTEST, character, 0)) {
            // A disabled match still ends the search and is returned, but the focus stays where it
            // was.
            if (!(c->style & VU_STYLE_DISABLED)) VuSetFocus(VU_HWND_DESKTOP, c->handle);
            return c->handle;
        }
        c = Step(d, c, true);
    } while (c != start);
    return 0;
}

int VuDismissDialog(VuHandle dialog, int32_t result) {
    WindowRec* w = VuWindowOf(dialog);
    FrameData* fd = CtlFrameDataOf(w);
    if (!fd) return 0;
    VuSetWindowPos(dialog, 0, 0, 0, 0, 0, VU_POS_HIDE | (w->owner ? 0x100u : 0u));
    // The frame data is looked up again because the window may not survive the hide; if it is
    // gone, there is nowhere left to store the result.
    if ((fd = CtlFrameDataOf(VuWindowOf(dialog))) == nullptr) return 1;
    fd->flags |= FRAME_DISMISSED;
    fd->result = result;
    if ((fd->flags & FRAME_HAS_RESULT_DEST) && fd->resultDest) *fd->resultDest = result;
    return 1;
}
