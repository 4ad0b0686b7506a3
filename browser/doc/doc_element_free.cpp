// Freeing a document: its elements with what they own (texts, coordinate
// lists, shared link records, control windows), its line records, its saved
// form values, and the reset of a frame to an empty document.
#include "doc_element_internal.h"
#include "doc_form.h"
#include "doc_image.h"
#include "doc_layout.h"
#include "doc_links.h"
#include "doc_page.h"
#include "doc_rdv.h"
#include "doc_script.h"
#include "gfx_bitmap.h"
#include "vu_heap.h"
#include "vu_paint.h"

namespace {

// One element fewer holds the link; the last one frees it.
void releaseLink(LinkRecord* l) {
    if (!l || --l->useCount > 0) return;
    VuFree(l->target);
    VuFree(l->href);
    VuFree(l);
}

void freeControl(Frame* f, ControlElement* c) {
    if (LeKind(c) == LEK_CONTROL) FormDestroyControl(f, c);
    VuFree(c->name);
    VuFree(c->value);
    VuFree(c->restoredValue);
    VuFree(c->optionText);
}

}  // namespace

void LeFreeElement(Frame* f, LayoutElement* e) {
    switch (LeKind(e)) {
        case LEK_TEXT: VuFree(((TextElement*)e)->text); break;
        case LEK_LINK_TEXT:
            VuFree(((TextElement*)e)->text);
            releaseLink(((LinkTextElement*)e)->link);
            break;
        case LEK_MAP: VuFree(((MapElement*)e)->name); break;
        case LEK_AREA: {
            AreaElement* a = (AreaElement*)e;
            VuFree(a->href);
            VuFree(a->target);
            for (CoordNode* n = a->coords; n;) {
                CoordNode* next = n->next;
                VuFree(n);
                n = next;
            }
            break;
        }
        case LEK_ANCHOR: VuFree(((AnchorElement*)e)->name); break;
        case LEK_IMAGE: {
            // The element's own pictures; a device bitmap shared with the
            // image reference is the reference's (freed after the elements).
            ImageElement* i = (ImageElement*)e;
            if (i->frames)
                ImgFreeFrames(i->frames);
            else if (i->bitmap && !(i->image && i->bitmap == i->image->firstBitmap))
                GfxDeleteBitmap(i->bitmap);
            i->frames = nullptr;
            i->bitmap = nullptr;
            if (g_DocPopupImage == i) g_DocPopupImage = nullptr;
            VuFree(i->alt);
            VuFree(i->name);
            VuFree(i->usemap);
            releaseLink(i->link);
            break;
        }
        case LEK_FORM_START: {
            FormElement* form = (FormElement*)e;
            VuFree(form->action);
            VuFree(form->target);
            VuFree(form->name);
            break;
        }
        case LEK_CONTROL:
        case LEK_OPTION: freeControl(f, (ControlElement*)e); break;
#if !BR_REDUCED
        case LEK_VIEWER: {
            ViewerElement* v = (ViewerElement*)e;
            VuFree(v->host);
            VuFree(v->text);
            if (v->bitmap) GfxDeleteBitmap(v->bitmap);
            if (f && f->viewerElement == e) f->viewerElement = nullptr;
            break;
        }
#endif
        default: break;
    }
    VuFree(e);
}

void HtmlFreeElements(Frame* f) {
    if (!f) return;
    // A remote-desktop connection ends before its element goes.
    if (DocViewerHeld(f)) g_DocRdv.disconnect(f, 0);
    LayoutElement* e = f->elements;
    // Everything that points into the list goes with it.
    LayoutForgetResume(f);
    DocForgetPointer(f);
    f->elements = nullptr;
    f->lastElement = nullptr;
    f->focusChain = nullptr;
    f->firstLink = nullptr;
    f->firstImage = nullptr;
    f->firstForm = nullptr;
    f->focusedElement = nullptr;
    f->focusAnchor = nullptr;
    f->findElement = nullptr;
    f->lastHitElement = nullptr;
    f->hoveredElement = nullptr;
    for (AnimationNode* n = f->animations; n;) {
        AnimationNode* next = n->next;
        VuFree(n);
        n = next;
    }
    f->animations = nullptr;
    while (e) {
        LayoutElement* next = e->next;
        LeFreeElement(f, e);
        e = next;
    }
}

void LayoutFreeLineList(LineRecord* l) {
    while (l) {
        LineRecord* next = l->next;
        VuFree(l);
        l = next;
    }
}

void LayoutFreeLines(Frame* f) {
    if (!f) return;
    LayoutForgetResume(f);
    LayoutFreeLineList(f->lines);
    f->lines = nullptr;
}

void FormFreeSavedValues(Frame* f) {
    if (!f) return;
    for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) {
        VuFree(f->savedFormValues[i]);
        f->savedFormValues[i] = nullptr;
    }
}

void HtmlResetDocument(Frame* f) {
    if (!f) return;
    // The frame's script state goes first (its objects point at the
    // elements), and its pending events with it whatever state it has.
    if (g_DocScript.resetFrame) g_DocScript.resetFrame(f);
    LayoutFreeLines(f);
    HtmlFreeElements(f);
    // A document cleared while it is being parsed: the parse ends here.
    if (PresSpace* ps = f->parserPs) {
        LayoutDeleteFonts(ps);
        VuReleasePresSpace(ps);
        f->parserPs = nullptr;
    }
    if (ParserState* p = f->parserState) {
        VuFree(p->pendingScript);
        VuFree(p->pendingWritten);
        VuFree(p);
        f->parserState = nullptr;
    }
    VuFree(f->tagRecord);
    f->tagRecord = nullptr;
    VuFree(f->partialData);
    f->partialData = nullptr;
    f->textColour = 0x000000;
    f->backgroundColour = 0xC0C0C0;
    f->backgroundGiven = 0;
    f->linkColour = 0x0000FF;
    f->documentWidth = 0;
    f->documentHeight = 0;
    // The image reference itself is freed with the frame's image list.
    f->backgroundImage = nullptr;
    f->scrollX = 0;
    f->scrollY = 0;
    VuFree(f->refreshUrl);
    f->refreshUrl = nullptr;
    f->refreshDelay = 0;
    f->refreshCounter = 0;
    VuFree(f->baseUrl);
    f->baseUrl = nullptr;
    VuFree(f->baseTarget);
    f->baseTarget = nullptr;
    VuFree(f->title);
    f->title = nullptr;
    VuFree(f->hostName);
    f->hostName = nullptr;
}
