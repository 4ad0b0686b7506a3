// The focus chain of a page as the keys walk it: the item an element
// belongs to, the items before and after one, the nearest visible item,
// the highlight of an item and its rectangle, and the focus moving between
// frames.
#include "br_frame.h"
#include "br_settings.h"
#include "doc_layout.h"
#include "doc_links.h"
#include "doc_links_internal.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_window.h"

namespace {

// Walks and marks the focus items of a frame. The chain starts at the frame's focusChain and runs
// through the next and previous pointers of link records, map pictures and controls. A link is one
// item however many elements it spans: they share a LinkRecord, and DocNextOfItem steps from one
// to the next, so visibility, highlight and rectangle cover the whole link. The focused item is
// kept per frame in focusedElement, while g_FocusedFrame names the frame whose item is
// highlighted, and DocActivateFrame moves the highlight when that frame changes.
enum : int32_t { kMapFrameMargin = 10 };

// Hidden controls, options and the types after button never take the focus.
bool ControlFocusable(const ControlElement* c) {
    if (!c->window) return false;
    switch (c->type) {
        case FCT_HIDDEN:
        case FCT_OPTION: return false;
        // Relies on the order of the type values: a type placed before FCT_BUTTON becomes
        // focusable unless it is listed above.
        default: return c->type <= FCT_BUTTON;
    }
}

// A link keeps its neighbours in the shared record, so any of its elements gives the same answer.
// Map pictures have no link by DocLinkOf and use their own pointers.
LayoutElement* NextOf(LayoutElement* item) {
    if (!item) return nullptr;
    if (LinkRecord* l = DocLinkOf(item)) return l->nextFocus;
    if (LeKind(item) == LEK_IMAGE) return ((ImageElement*)item)->nextFocus;
    if (LeKind(item) == LEK_CONTROL) return ((ControlElement*)item)->nextFocus;
    return nullptr;
}

LayoutElement* PreviousOf(LayoutElement* item) {
    if (!item) return nullptr;
    if (LinkRecord* l = DocLinkOf(item)) return l->previousFocus;
    if (LeKind(item) == LEK_IMAGE) return ((ImageElement*)item)->previousFocus;
    if (LeKind(item) == LEK_CONTROL) return ((ControlElement*)item)->previousFocus;
    return nullptr;
}

// Window coordinates grow upwards, so bottom is below top. Rectangles that merely touch, one
// ending at 10 and the other starting at 10, do not intersect.
bool Intersects(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// The first rectangle is copied whole, because until then the target may hold uninitialized
// values.
void Unite(Rect* into, const Rect& r, bool* any) {
    if (!*any) {
        *into = r;
        *any = true;
        return;
    }
    if (r.left < into->left) into->left = r.left;
    if (r.bottom < into->bottom) into->bottom = r.bottom;
    if (r.right > into->right) into->right = r.right;
    if (r.top > into->top) into->top = r.top;
}

// Any element of the item inside the view.
bool ItemVisible(LayoutElement* item, Frame* f) {
    for (LayoutElement* e = item; e; e = DocNextOfItem(e, item))
        if (DocElementVisible(e, f)) return true;
    return false;
}

// Marks from the given element onwards only, so pass the item's first element to cover all of a
// link. The bit shares the byte with the element's kind, which the masks leave intact. A null
// element is a no-op.
void SetFocusBit(LayoutElement* element, bool on) {
    for (LayoutElement* e = element; e; e = DocNextOfItem(e, element)) {
        if (on)
            e->kind |= LEK_FOCUS_BIT;
        else
            e->kind &= (uint8_t)~LEK_FOCUS_BIT;
    }
}

bool IsLeaf(const Frame* f) { return !f->firstChild; }

}  // namespace

// A picture with a map or a form answers null even inside a link, which makes it a focus item of
// its own. A picture with only ismap remains part of its link.
LinkRecord* DocLinkOf(const LayoutElement* e) {
    if (!e) return nullptr;
    if (LeKind(e) == LEK_LINK_TEXT) return ((const LinkTextElement*)e)->link;
    if (LeKind(e) == LEK_IMAGE && !DocIsMapImage(e)) return ((const ImageElement*)e)->link;
    return nullptr;
}

bool DocIsMapImage(const LayoutElement* e) {
    if (!e || LeKind(e) != LEK_IMAGE) return false;
    const ImageElement* i = (const ImageElement*)e;
    return i->hasUsemap || i->form;
}

// Wider than DocIsMapImage: an ismap picture needs a point to be chosen too, although it stands in
// the chain as a link.
bool DocShowsCross(const LayoutElement* e) {
    if (!e || LeKind(e) != LEK_IMAGE) return false;
    const ImageElement* i = (const ImageElement*)e;
    return i->hasUsemap || i->form || i->ismap;
}

// Line breaks are skipped, but any other element outside the link ends the item. Text, break, text
// of one link is one run; a map picture between the texts cuts it in two. Controls and map
// pictures have no link, so they are items of one element.
LayoutElement* DocNextOfItem(LayoutElement* e, LayoutElement* first) {
    LinkRecord* l = DocLinkOf(first);
    if (!l) return nullptr;
    for (LayoutElement* n = e->next; n; n = n->next) {
        if (LeKind(n) == LEK_BREAK) continue;
        return DocLinkOf(n) == l ? n : nullptr;
    }
    return nullptr;
}

// Skips leading elements with empty text, so that the caller acts on one with content. If all are
// empty the item itself is returned, and null stays null.
LayoutElement* DocItemLead(LayoutElement* item) {
    if (!DocLinkOf(item)) return item;
    for (LayoutElement* e = item; e; e = DocNextOfItem(e, item)) {
        const bool empty = LeIsText(e) && !BrHasText(((TextElement*)e)->text);
        if (!empty) return e;
    }
    return item;
}

// Maps an element in the middle of a link to the one in the chain. Without a previous item the
// link can only be the head of the chain; if the element found there has another link, this one is
// not in the chain and the answer is null.
LayoutElement* DocFocusableOf(LayoutElement* e, Frame* frame) {
    if (!e || !frame) return nullptr;
    if (LeKind(e) == LEK_CONTROL) return ControlFocusable((ControlElement*)e) ? e : nullptr;
    if (DocIsMapImage(e)) return e;
    LinkRecord* l = DocLinkOf(e);
    if (!l) return nullptr;
    // The link stands in the chain as the element it was entered with.
    LayoutElement* item = l->previousFocus ? NextOf(l->previousFocus) : frame->focusChain;
    return item && DocLinkOf(item) == l ? item : nullptr;
}

// A null item asks for a starting point: the first item in view, or the head of the chain if none
// is. After the last item the answer is null.
LayoutElement* DocNextFocusable(LayoutElement* item, Frame* frame) {
    if (!frame) return nullptr;
    if (item) return NextOf(item);
    for (LayoutElement* i = frame->focusChain; i; i = NextOf(i))
        if (ItemVisible(i, frame)) return i;
    return frame->focusChain;
}

// A null item asks for the last one in the chain, whether or not it is in view.
LayoutElement* DocPrevFocusable(LayoutElement* item, Frame* frame) {
    if (!frame) return nullptr;
    if (item) return PreviousOf(item);
    LayoutElement* last = frame->focusChain;
    while (last && NextOf(last)) last = NextOf(last);
    return last;
}

// Null means either that the item is already in view or that no visible one was found in the
// direction searched; both leave the focus alone.
LayoutElement* DocFirstVisibleFrom(LayoutElement* item, Frame* f) {
    if (!item || !f || ItemVisible(item, f)) return nullptr;
    // Below or right of the view: the last visible item before it; above
    // or left of it: the first visible one after it.
    const bool after = item->y >= f->scrollY && item->x >= f->scrollX;
    for (LayoutElement* i = after ? PreviousOf(item) : NextOf(item); i;
         i = after ? PreviousOf(i) : NextOf(i))
        if (ItemVisible(i, f)) return i;
    return nullptr;
}

void DocHighlightLink(LayoutElement* element) { SetFocusBit(element, true); }
void DocUnhighlightLink(LayoutElement* element) { SetFocusBit(element, false); }

int DocFocusRect(LayoutElement* element, Frame* f, Rect* rect) {
    if (!element || !f || !rect) return 1;
    // An item of one element gives its full rectangle, with no test against the view, so 0 here
    // does not mean that it is visible.
    if (!DocNextOfItem(element, element)) {
        *rect = LayoutElementRect(element, f);
        if (DocShowsCross(element)) {
            rect->left -= kMapFrameMargin;
            rect->bottom -= kMapFrameMargin;
            rect->right += kMapFrameMargin;
            rect->top += kMapFrameMargin;
        }
        return 0;
    }
    Rect view = {0, 0, 0, 0};
    VuQueryWindowRect(f->pageWindow, &view);
    bool any = false;
    for (LayoutElement* e = element; e; e = DocNextOfItem(e, element)) {
        const uint8_t k = LeKind(e);
        if (k != LEK_LINK_TEXT && k != LEK_IMAGE && k != LEK_CONTROL) continue;
        Rect r = LayoutElementRect(e, f);
        if (DocShowsCross(e)) {
            r.left -= kMapFrameMargin;
            r.bottom -= kMapFrameMargin;
            r.right += kMapFrameMargin;
            r.top += kMapFrameMargin;
        }
        // Parts of the link outside the view are left out. If none remains, the result is 1 and
        // the caller's rectangle is untouched.
        if (Intersects(r, view)) Unite(rect, r, &any);
    }
    if (!any) return 1;
    // A part can still stick out: in a view from 0 to 300, parts 250 to 400 and 0 to 80 unite to 0
    // to 400 and are cut to 300.
    if (rect->left < view.left) rect->left = view.left;
    if (rect->bottom < view.bottom) rect->bottom = view.bottom;
    if (rect->right > view.right) rect->right = view.right;
    if (rect->top > view.top) rect->top = view.top;
    return 0;
}

// Accepts a null element or frame, which callers use when there was no earlier focus.
void DocRepaintFocus(LayoutElement* element, Frame* f) {
    Rect r;
    if (f && f->pageWindow && !DocFocusRect(element, f, &r)) VuInvalidateRect(f->pageWindow, &r, 1);
}

void DocInvalidateFocus(Frame* f) {
    if (f) DocRepaintFocus(f->focusedElement, f);
}

// The cross returns to the corner only when the item changes; setting the same picture again keeps
// its point.
void DocSetFocused(Frame* f, LayoutElement* item) {
    if (f->focusedElement != item) {
        f->focusInnerX = 0;
        f->focusInnerY = 0;
    }
    f->focusedElement = item;
}

// After scrolling the focus out of view, moves it to a visible item; otherwise does nothing.
void DocFocusVisibleLink(Frame* f, int focus) {
    if (!f) return;
    LayoutElement* r = DocFirstVisibleFrom(f->focusedElement, f);
    if (!r) return;
    DocSetFocused(f, r);
    DocHighlightLink(r);
    // focusAnchor still names the item highlighted before. It has to be unmarked and repainted
    // before it is overwritten below, or its highlight would stay on screen.
    if (f->focusAnchor && f->focusAnchor != r) DocUnhighlightLink(f->focusAnchor);
    DocRepaintFocus(f->focusAnchor, f);
    DocRepaintFocus(r, f);
    f->focusAnchor = r;
    if (focus) DocFocusWindow(f);
}

void DocActivateFrame(Frame* frame) {
    if (!frame || frame == g_FocusedFrame) return;
    Frame* old = g_FocusedFrame;
    // The blur handler runs while the old frame is still g_FocusedFrame, and the focus handler
    // after the switch.
    if (HtmlScriptingOn() && old) g_DocScript.fireWindowOnBlur(old);
    g_FocusedFrame = frame;
    if (HtmlScriptingOn()) g_DocScript.fireWindowOnFocus(frame);
    if (old) {
        // Only the highlight goes; the old frame keeps its focusedElement, so coming back to it
        // highlights the same item again.
        if (old->focusedElement) {
            DocUnhighlightLink(old->focusedElement);
            DocRepaintFocus(old->focusedElement, old);
        }
        if (old->borderWindow) VuInvalidateRect(old->borderWindow, nullptr, 1);
    }
    if (frame->focusedElement) {
        DocHighlightLink(frame->focusedElement);
        DocRepaintFocus(frame->focusedElement, frame);
    }
    if (frame->borderWindow) VuInvalidateRect(frame->borderWindow, nullptr, 1);
}

Frame* DocNextLeafFrame(Frame* from) {
    for (Frame* f = BrNextFrame(from); f; f = BrNextFrame(f))
        if (IsLeaf(f)) return f;
    return nullptr;
}

// Frames are walked forwards only, so this starts at the top and keeps the last leaf met before
// the given frame. With leaves A, B and C, C gives B and A gives null.
Frame* DocPrevLeafFrame(Frame* from) {
    Frame* previous = nullptr;
    for (Frame* f = g_TopFrame; f && f != from; f = BrNextFrame(f))
        if (IsLeaf(f)) previous = f;
    return previous;
}

// Does not wrap around: from the last leaf it returns 0 and the focus stays.
int DocFocusNextFrame(void) {
    Frame* next = DocNextLeafFrame(g_FocusedFrame ? g_FocusedFrame : g_TopFrame);
    if (!next) return 0;
    DocActivateFrame(next);
    return 1;
}

int DocFocusPrevFrame(void) {
    // With no focused frame the search ends at the top frame at once, and the result is 0.
    Frame* previous = DocPrevLeafFrame(g_FocusedFrame ? g_FocusedFrame : g_TopFrame);
    if (!previous) return 0;
    DocActivateFrame(previous);
    return 1;
}
