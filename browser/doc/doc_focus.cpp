// The focus chain of a finished document: links, image-map images, image
// buttons and form controls with a window, in document order, each once;
// Tab and the arrow keys move along it.
#include <string.h>

#include "doc_element.h"

namespace {

// The focus fields of an item: a link's are its link record's, an image
// map's, an image button's and a control's their own.
struct FocusFields {
    LayoutElement** previous;
    LayoutElement** next;
};

FocusFields fieldsOf(LinkRecord* l) { return {&l->previousFocus, &l->nextFocus}; }
FocusFields fieldsOf(ImageElement* i) { return {&i->previousFocus, &i->nextFocus}; }
FocusFields fieldsOf(ControlElement* c) { return {&c->previousFocus, &c->nextFocus}; }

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
    LayoutElement* lastItem = nullptr;
    FocusFields lastFields = {};
    LinkRecord* lastLink = nullptr;  // the link entered last; a control forgets it

    void enter(LayoutElement* item, FocusFields fields) {
        *fields.previous = lastItem;
        *fields.next = nullptr;
        if (lastItem)
            *lastFields.next = item;
        else
            frame->focusChain = item;
        lastItem = item;
        lastFields = fields;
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
        enter(e, fieldsOf(l));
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
                    b.enter(e, fieldsOf(i));
                else
                    b.enterLink(e, i->link);
                break;
            }
            case LEK_CONTROL: {
                ControlElement* c = (ControlElement*)e;
                if (!isFocusableControl(c)) break;
                b.enter(e, fieldsOf(c));
                b.lastLink = nullptr;
                break;
            }
            default: break;
        }
    }
}
