// The focus chain of a finished document: links, image-map images, image
// buttons and form controls with a window, in document order, each once;
// Tab and the arrow keys move along it.
#include <string.h>

#include "doc_element.h"

namespace {

// An item of the chain: a link (its focus fields are its link record's), or
// an image map, image button or control (their own). The records are
// packed: their fields are set by name, never pointed at.
struct Item {
    LayoutElement* element;
    LinkRecord* link;

    void set(LayoutElement* previous, LayoutElement* next) const {
        if (link) {
            link->previousFocus = previous;
            link->nextFocus = next;
        } else if (LeKind(element) == LEK_IMAGE) {
            ((ImageElement*)element)->previousFocus = previous;
            ((ImageElement*)element)->nextFocus = next;
        } else {
            ((ControlElement*)element)->previousFocus = previous;
            ((ControlElement*)element)->nextFocus = next;
        }
    }
    void setNext(LayoutElement* next) const {
        if (link)
            link->nextFocus = next;
        else if (LeKind(element) == LEK_IMAGE)
            ((ImageElement*)element)->nextFocus = next;
        else
            ((ControlElement*)element)->nextFocus = next;
    }
};

bool isFocusableControl(const ControlElement* c) {
    if (!c->window) return false;
    switch (c->type) {
        case FCT_TEXT:
        case FCT_CHECKBOX:
        case FCT_RADIO:
        case FCT_SUBMIT:
        case FCT_RESET:
        case FCT_TEXTAREA:
        case FCT_SELECT:
        case FCT_BUTTON: return true;
        default: return false;
    }
}

// An image stands for itself in the chain when it has a map or submits.
bool imageIsItem(const ImageElement* i) { return i->hasUsemap || i->form; }

struct ChainBuilder {
    Frame* frame;
    Item last = {nullptr, nullptr};
    LinkRecord* lastLink = nullptr;  // the link entered last; a control forgets it

    void enter(Item item) {
        item.set(last.element, nullptr);
        if (last.element)
            last.setNext(item.element);
        else
            frame->focusChain = item.element;
        last = item;
    }

    // A link is entered once, however many elements hold it and whatever
    // stands between them.
    bool entered(const LinkRecord* l) const {
        return l == lastLink || l->previousFocus || l->nextFocus ||
               (frame->focusChain && recordOf(frame->focusChain) == l);
    }

    static const LinkRecord* recordOf(const LayoutElement* e) {
        if (LeKind(e) == LEK_LINK_TEXT) return ((const LinkTextElement*)e)->link;
        if (LeKind(e) == LEK_IMAGE && !imageIsItem((const ImageElement*)e))
            return ((const ImageElement*)e)->link;
        return nullptr;
    }

    void enterLink(LayoutElement* e, LinkRecord* l) {
        if (!l || entered(l)) return;
        enter({e, l});
        lastLink = l;
    }
};

// A chain built before (a document written again) is forgotten first.
void clearFields(LayoutElement* e) {
    switch (LeKind(e)) {
        case LEK_LINK_TEXT:
            if (LinkRecord* l = ((LinkTextElement*)e)->link)
                l->previousFocus = l->nextFocus = nullptr;
            break;
        case LEK_IMAGE: {
            ImageElement* i = (ImageElement*)e;
            i->previousFocus = i->nextFocus = nullptr;
            if (i->link) i->link->previousFocus = i->link->nextFocus = nullptr;
            break;
        }
        case LEK_CONTROL: {
            ControlElement* c = (ControlElement*)e;
            c->previousFocus = c->nextFocus = nullptr;
            break;
        }
        default: break;
    }
}

bool isSingleBlank(const char* t) { return t && t[0] == ' ' && t[1] == 0; }

}  // namespace

void HtmlBuildFocusChain(Frame* frame) {
    if (!frame) return;
    frame->focusChain = nullptr;
    for (LayoutElement* e = frame->elements; e; e = e->next) clearFields(e);
    ChainBuilder b{frame};
    for (LayoutElement* e = frame->elements; e; e = e->next) {
        switch (LeKind(e)) {
            case LEK_LINK_TEXT: {
                LinkTextElement* t = (LinkTextElement*)e;
                if (!isSingleBlank(t->text)) b.enterLink(e, t->link);
                break;
            }
            case LEK_IMAGE: {
                ImageElement* i = (ImageElement*)e;
                if (imageIsItem(i))
                    b.enter({e, nullptr});
                else
                    b.enterLink(e, i->link);
                break;
            }
            case LEK_CONTROL: {
                ControlElement* c = (ControlElement*)e;
                if (!isFocusableControl(c)) break;
                b.enter({e, nullptr});
                b.lastLink = nullptr;
                break;
            }
            default: break;
        }
    }
}
