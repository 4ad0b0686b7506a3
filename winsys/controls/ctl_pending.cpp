// Minimal bodies of the focus and dialog-manager calls the controls make,
// for builds without those layers. Weak: the layers' definitions replace
// them.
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

__attribute__((weak)) int VuSetFocus(VuHandle, VuHandle window) {
    WindowRec* w = window ? VuWindowOf(window) : g_vu.desktop;
    if (!w) return 0;
    WindowRec* old = g_vu.focusWindow;
    if (old == w) return 1;
    g_vu.focusWindow = w;
    VuHandle oldHandle = old ? old->handle : 0;
    if (old) VuSendToRec(old, VM_SETFOCUS, w->handle, 0);
    if (g_vu.focusWindow == w) VuSendToRec(w, VM_SETFOCUS, oldHandle, 1);
    return 1;
}

__attribute__((weak)) VuHandle VuQueryFocus(VuHandle) {
    return g_vu.focusWindow ? g_vu.focusWindow->handle : 0;
}

__attribute__((weak)) int VuIsWindowEnabled(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    return w && !(w->style & VU_STYLE_DISABLED);
}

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
