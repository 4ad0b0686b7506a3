// What a shown page leaves in its history entry when it is left (scroll
// positions, the focused item, the values typed into its forms), and
// forgetting it for a reload.
#include "br_frame.h"
#include "doc_element.h"
#include "doc_form.h"
#include "doc_hist_tree.h"

namespace {

// The focus fields of an item are its link record's for a link, else its
// own (image maps, image buttons, controls).
const LinkRecord* LinkOf(const LayoutElement* e) {
    switch (LeKind(e)) {
        case LEK_LINK_TEXT: return ((const LinkTextElement*)e)->link;
        case LEK_IMAGE: {
            const ImageElement* i = (const ImageElement*)e;
            return i->hasUsemap || i->form ? nullptr : i->link;
        }
        default: return nullptr;
    }
}

LayoutElement* ChainNext(const LayoutElement* e) {
    if (const LinkRecord* l = LinkOf(e)) return l->nextFocus;
    switch (LeKind(e)) {
        case LEK_IMAGE: return ((const ImageElement*)e)->nextFocus;
        case LEK_CONTROL: return ((const ControlElement*)e)->nextFocus;
        default: return nullptr;
    }
}

// The chain holds a link's first element; the focus may rest on any.
bool SameItem(const LayoutElement* item, const LayoutElement* focused) {
    if (item == focused) return true;
    const LinkRecord* l = LinkOf(item);
    return l && l == LinkOf(focused);
}

}  // namespace

int32_t HistFocusIndex(const Frame* frame) {
    const LayoutElement* focused = frame->focusedElement;
    if (!focused) return 0;
    int32_t n = 1;
    for (const LayoutElement* e = frame->focusChain; e; e = ChainNext(e), ++n)
        if (SameItem(e, focused)) return n;
    return 0;
}

LayoutElement* HistFocusItem(const Frame* frame, int32_t index) {
    LayoutElement* e = frame->focusChain;
    for (int32_t n = 1; e && n < index; ++n) e = ChainNext(e);
    return index > 0 ? e : nullptr;
}

void HistSaveState(void) {
    HistoryEntry* entry = HistCurrent();
    if (!entry || !entry->snapshot || !g_TopFrame) return;
    Frame* f = g_TopFrame;
    FrameSnapshot* s = entry->snapshot;
    do {
        if (f->firstForm) {
            // The snapshot is packed: its texts go in one by one.
            char* texts[FRAME_SAVED_FORMS];
            FormSaveValues(texts, f);
            HistFreeFormTexts(s);
            for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) s->formValues[i] = texts[i];
        }
        s->scrollX = f->scrollX;
        s->scrollY = f->scrollY;
        // A page left without a focused item comes back without one.
        s->focusIndex = HistFocusIndex(f);
    } while (HistStepTogether(&f, &s));
}

void HistClearState(void) {
    HistoryEntry* entry = HistCurrent();
    if (!entry) return;
    for (FrameSnapshot* s = entry->snapshot; s; s = HistNextSnapshot(s)) {
        HistFreeFormTexts(s);
        s->scrollX = s->scrollY = 0;
        s->focusIndex = 0;
    }
}
