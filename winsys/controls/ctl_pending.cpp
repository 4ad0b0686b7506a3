// A minimal body of the dialog manager's item navigation, for builds
// without that layer. Weak: the layer's definition replaces it.
#include "ctl_internal.h"
#include "ctl_pending.h"

namespace {

constexpr uint32_t kGroupStyle = 0x10000;
constexpr uint32_t kAllItems = 0x8000;
constexpr uint32_t kGroupFirst = 4, kGroupNext = 6;

// The dialog's direct child that holds item.
WindowRec* TopItem(WindowRec* dialog, WindowRec* item) {
    while (item && item->parent != dialog) item = item->parent;
    return item;
}

WindowRec* GroupFirst(WindowRec* dialog, WindowRec* top) {
    // Siblings run from the top child down; the group's first item is the
    // nearest one at or above top that starts a group.
    WindowRec* first = 0;
    for (WindowRec* c = dialog->topChild; c; c = c->nextSibling) {
        if (c->style & kGroupStyle) first = c;
        if (c == top) break;
    }
    return first ? first : dialog->topChild;
}

}  // namespace

// Only the group walks over every item (codes 4 and 6 with 8000h).
__attribute__((weak)) VuHandle VuEnumDialogItem(VuHandle dialog, VuHandle item, uint32_t code) {
    WindowRec* d = VuWindowOf(dialog);
    WindowRec* top = d ? TopItem(d, VuWindowOf(item)) : 0;
    if (!top) return 0;
    WindowRec* first = GroupFirst(d, top);
    if ((code & ~kAllItems) == kGroupFirst) return first->handle;
    if ((code & ~kAllItems) == kGroupNext) {
        WindowRec* next = top->nextSibling;
        if (!next || (next->style & kGroupStyle)) next = first;
        return next->handle;
    }
    return item;
}
