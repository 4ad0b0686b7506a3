// The Image class: the script object of a page's image element (its pair
// of frame and element, read on every access) or of an image a script made
// with "new Image", whose src only preloads a picture. A page image's src
// swaps the element's picture: the picture it leaves is kept with its
// animation position, so that swapping back shows it again at once.
#include <stdio.h>
#include <string.h>

#include "br_load.h"
#include "br_url.h"
#include "doc_element.h"
#include "doc_frame.h"
#include "doc_image.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_scheme.h"
#include "gfx_bitmap.h"
#include "js.h"
#include "js_browser.h"
#include "js_entry_internal.h"
#include "vu_heap.h"
#include "vu_paint.h"

#pragma pack(push, 1)
// The pictures an element showed from a reference before its src changed:
// its bitmap, its own frame list and the frame it stood on.
struct JsSavedImage {
    JsSavedImage* next;
    ImageRef* reference;
    ImageElement* element;
    BitmapRec* bitmap;
    ImageFrame* frames;
    int32_t currentFrame;
};
#pragma pack(pop)
static_assert(sizeof(JsSavedImage) == 24, "a saved picture");

namespace {

// The names an image enumerates before its own properties.
const char* const kTableNames[] = {"complete", "height", "hspace", "name",
                                   "vspace",   "width",  "src"};
constexpr uint32_t kTableCount = sizeof kTableNames / sizeof kTableNames[0];

// Where the enumeration stands within the table names: one position for
// every image (kTableCount + 1: the own properties have begun).
uint32_t s_enumerated = 0;

// The same-origin bits of a property of the table (src and lowsrc).
uint32_t accessOf(const char* name) {
    if (strcmp(name, "src") == 0 || strcmp(name, "lowsrc") == 0) return JS_ACCESS_BOTH;
    return 0;
}

// The origin check guards other frames' images: a page without a host
// (a local file) reaches its own after its load too.
bool sameOrigin(JsContext* c, Frame* frame, uint32_t bits, uint32_t access) {
    return (c && c->frame == frame) || JsCheckSameOrigin(c, frame, bits, access);
}

bool readOnly(const char* name) {
    static const char* const kNames[] = {"complete", "height", "hspace", "name", "vspace", "width"};
    for (const char* n : kNames)
        if (strcmp(n, name) == 0) return true;
    return false;
}

// The page image an object stands for, or null for a script's own image
// (and for one whose page has gone).
ImageElement* pageImage(JsObject* object, Frame** frame) {
    const JsElementData* d = (const JsElementData*)object->value.pointer;
    if (!d || !d->frame || !d->element || LeKind(d->element) != LEK_IMAGE) return nullptr;
    *frame = d->frame;
    return (ImageElement*)d->element;
}

JsObject* numberObject(int32_t n) { return JsNewNumber((double)n, 0); }

// A number of the script's value (NaN and the infinities kept).
JsObject* numberOf(JsContext* c, JsObject* value) {
    double d = 0;
    switch (JsToNumber(c, value, &d)) {
        case JSV_FINITE: return JsNewNumber(d, 0);
        case JSV_NAN: return JsNewNumber(0, JSF_NAN);
        case JSV_POS_INFINITY: return JsNewNumber(0, JSF_POS_INFINITY);
        case JSV_NEG_INFINITY: return JsNewNumber(0, JSF_NEG_INFINITY);
        default: return nullptr;
    }
}

uintptr_t construct(JsContext* c, JsObject* object, JsObject* function) {
    Frame* frame = nullptr;
    ImageElement* element = pageImage(object, &frame);
    JsObject* width = nullptr;
    JsObject* height = nullptr;
    if (function) {
        // "new Image" or "new Image(width, height)".
        const uint32_t count = JsArgCount(c, function);
        if (count != 0 && count != 2) return JSE_ARGUMENT_COUNT;
        if (count == 2) {
            JsObject* a = nullptr;
            JsObject* b = nullptr;
            if (JsGetArg(c, function, 0, &a) != 1 || JsGetArg(c, function, 1, &b) != 1) return 0;
            width = numberOf(c, a);
            height = numberOf(c, b);
            if (!width || !height) return 0;
        }
        JsSetValueByType(object, JST_IMAGE, 0, 0);
    }
    JsObject* border = JsNewNumber(0, 0);
    JsObject* lowsrc = JsNewString("");
    if (!border || !lowsrc || !JsSetPropertyNoCheck(c, object, "border", border) ||
        !JsSetPropertyNoCheck(c, object, "lowsrc", lowsrc))
        return 0;
    if (width && (!JsSetPropertyNoCheck(c, object, "width", width) ||
                  !JsSetPropertyNoCheck(c, object, "height", height)))
        return 0;
    if (element && element->name && element->name[0]) {
        if (!JsRegisterNamedObject(c, JST_IMAGE, object, element->name)) return 0;
        // An image inside a form being built is one of the form's names too.
        const ParserState* p = frame->parserState;
        JsObject* form = p && p->inForm && p->form ? p->form->scriptObject : nullptr;
        if (!JsStoreObjectName(c, form, element->name, object)) return 0;
    }
    return 1;
}

uintptr_t get(JsContext* c, JsObject* object, const char* name, JsObject** out) {
    Frame* frame = nullptr;
    ImageElement* e = pageImage(object, &frame);
    if (!e) return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    if (!sameOrigin(c, frame, accessOf(name), JS_ACCESS_READ)) return 0;
    JsObject* value = nullptr;
    if (strcmp(name, "complete") == 0) {
        value = JsBoolean(e->image && e->image->state == IMGREF_ARRIVED);
    } else if (strcmp(name, "height") == 0) {
        value = numberObject(e->height - 2 * e->vspace);
    } else if (strcmp(name, "width") == 0) {
        value = numberObject(e->width - 2 * e->hspace);
    } else if (strcmp(name, "hspace") == 0) {
        value = numberObject(e->hspace);
    } else if (strcmp(name, "vspace") == 0) {
        value = numberObject(e->vspace);
    } else if (strcmp(name, "name") == 0) {
        value = JsNewString(e->name ? e->name : "");
    } else if (strcmp(name, "src") == 0) {
        char* url = e->image && e->image->url ? BrResolveFrameUrl(frame, e->image->url) : nullptr;
        value = JsNewString(url ? url : "");
        VuFree(url);
    } else {
        return JsObjectHandler(c, object, JSOP_GET_PROPERTY, (void*)name, out);
    }
    *out = value;
    return value ? 1 : 0;
}

uintptr_t put(JsContext* c, JsObject* object, const char* name, JsObject* value) {
    if (readOnly(name)) {
        char text[64];
        snprintf(text, sizeof text, "%s.%s", "Image", name);
        JsReportError(JSE_READ_ONLY, text);
        return 0;
    }
    Frame* frame = nullptr;
    ImageElement* e = pageImage(object, &frame);
    if (e && !sameOrigin(c, frame, accessOf(name), JS_ACCESS_WRITE)) return 0;
    if (strcmp(name, "src") != 0)
        return JsObjectHandler(c, object, JSOP_PUT_PROPERTY, (void*)name, value);
    const char* url = nullptr;
    if (value && JsToString(c, value, &url) != 1) return 0;
    if (e) {
        if (!JsImageSetSrc(frame, e, url)) return 0;
        JsFireImageLoad(frame, e);
        return 1;
    }
    // A script's own image: the picture is fetched ahead, and the
    // collector runs at the next statement end (it counts statements).
    if (!JsImagePreload(c ? c->frame : nullptr, url)) return 0;
    if (g_Js.garbage > 0) g_Js.statements = (uint32_t)g_Js.garbage - 1;
    return JsObjectHandler(c, object, JSOP_PUT_PROPERTY, (void*)name, value);
}

uintptr_t nextProperty(JsContext* c, JsObject* object, const char* previous, JsObject** out) {
    *out = nullptr;
    if (!previous) s_enumerated = 0;
    if (s_enumerated < kTableCount) {
        *out = JsNewString(kTableNames[s_enumerated++]);
        return *out ? 1 : 0;
    }
    if (s_enumerated == kTableCount) {
        s_enumerated++;
        previous = nullptr;
    }
    return JsObjectHandler(c, object, JSOP_NEXT_PROPERTY, (void*)previous, out);
}

// ---- swapping a page image's picture ----

JsSavedImage** savedList(Frame* frame) {
    JsFrameState* s = frame ? frame->script : nullptr;
    return s ? &s->savedImages : nullptr;
}

ImageRef* referenceOf(Frame* frame, const char* url) {
    for (ImageRef* r = frame->images; r; r = r->next)
        if (r->url && strcmp(r->url, url) == 0) return r;
    return nullptr;
}

// The element's pictures from its reference go to the saved list; false
// (nothing changed) when there is no memory for the node.
bool savePictures(Frame* frame, ImageElement* e) {
    JsSavedImage** list = savedList(frame);
    if (!list) return false;
    JsSavedImage* n = (JsSavedImage*)VuAlloc(sizeof(JsSavedImage));
    if (!n) return false;
    n->next = nullptr;
    n->reference = e->image;
    n->element = e;
    n->bitmap = e->bitmap;
    n->frames = e->frames;
    n->currentFrame = e->currentFrame;
    while (*list) list = &(*list)->next;
    *list = n;
    e->bitmap = nullptr;
    e->frames = nullptr;
    e->currentFrame = 0;
    return true;
}

// The saved node of the element for a reference, taken off the list.
JsSavedImage* takeSaved(Frame* frame, ImageElement* e, ImageRef* r) {
    JsSavedImage** list = savedList(frame);
    for (; list && *list; list = &(*list)->next) {
        JsSavedImage* n = *list;
        if (n->element == e && n->reference == r) {
            *list = n->next;
            return n;
        }
    }
    return nullptr;
}

void freePictures(JsSavedImage* n) {
    // As the element's own: a first bitmap of the reference is the
    // reference's.
    if (n->frames)
        ImgFreeFrames(n->frames);
    else if (n->bitmap && !(n->reference && n->bitmap == n->reference->firstBitmap))
        GfxDeleteBitmap(n->bitmap);
}

// The element's box, grown around a focused element's frame, to repaint.
void queueRepaint(Frame* frame, const ImageElement* e) {
    if (frame->repaintState == FRAME_REPAINT_ALL) return;
    const int32_t grow = (e->kind & LEK_FOCUS_BIT) ? 10 : 0;
    DocAddDirtyRect(frame, e->x - grow, e->y - grow, e->height + 2 * grow, e->width + 2 * grow);
}

// The picture is drawn into the element's box as it stands.
void keepBox(ImageElement* e) {
    e->widthValue = (int16_t)(e->width - 2 * e->hspace);
    e->heightValue = (int16_t)(e->height - 2 * e->vspace);
    e->widthPercent = e->heightPercent = 0;
}

}  // namespace

uint32_t JsImageSetSrc(Frame* frame, LayoutElement* image, const char* url) {
    if (!url) {
        JsReportError(JSE_EXPECTING_OBJECT, nullptr);
        return 0;
    }
    ImageElement* e = (ImageElement*)image;
    char* resolved = frame && e ? BrResolveFrameUrl(frame, url) : nullptr;
    if (!resolved) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    if (e->image && e->image->url && strcmp(e->image->url, resolved) == 0) {
        VuFree(resolved);
        return 1;
    }
    const bool loading = g_LoadStatus == LS_LOADING;
    ImageRef* old = e->image;
    ImageRef* r = referenceOf(frame, resolved);
    const bool known = r != nullptr;
    if (!r) r = ImgAddReference(resolved, frame, 1, old ? old->backgroundPresent : 0, loading);
    VuFree(resolved);
    // The element keeps its picture when the new one cannot be had.
    const bool pictured = e->bitmap || e->frames;
    if (!r || (old && old->state == IMGREF_ARRIVED && pictured && !savePictures(frame, e))) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    e->image = r;
    if (known) {
        if (JsSavedImage* n = takeSaved(frame, e, r)) {
            e->bitmap = n->bitmap;
            e->frames = n->frames;
            e->currentFrame = n->currentFrame;
            VuFree(n);
            if (e->frames) LayoutAddAnimated(e, frame);
            queueRepaint(frame, e);
        } else {
            keepBox(e);
            ImgRepaintElement(frame, e);
            // A picture that is not there yet: the old one goes from the
            // screen.
            if (pictured) queueRepaint(frame, e);
        }
        JsRefreshFrame(frame);
        return 1;
    }
    // While a page loads the picture comes with the page.
    if (loading) {
        if (pictured) queueRepaint(frame, e);
        return 1;
    }
    ResponseRec* response = BrFetchSync(r->url, frame);
    if (!response) {
        r->state = IMGREF_FAILED;
    } else {
        r->response = response;
        r->state = IMGREF_ARRIVED;
        if (PresSpace* ps = frame->pageWindow ? VuGetPresSpace(frame->pageWindow) : nullptr) {
            keepBox(e);
            ImgDecodeReference(r, ps, frame);
            ImgSizeElement(ps, e, r, frame);
            VuReleasePresSpace(ps);
        }
        ImgRepaintElement(frame, e);
    }
    // Sizing drew the element's bitmap already, or there is no picture and
    // the old one goes: the box is shown again.
    if (pictured || e->bitmap || e->frames) queueRepaint(frame, e);
    JsRefreshFrame(frame);
    return 1;
}

uint32_t JsImagePreload(Frame* frame, const char* url) {
    if (!url) {
        JsReportError(JSE_EXPECTING_OBJECT, nullptr);
        return 0;
    }
    char* resolved = frame ? BrResolveFrameUrl(frame, url) : nullptr;
    if (!resolved) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    if (!referenceOf(frame, resolved)) {
        if (g_LoadStatus == LS_LOADING)
            BrQueueLoad(frame, resolved, LRK_INLINE, nullptr);
        else
            BrFreePageBuffer(BrFetchSync(resolved, frame));
    }
    VuFree(resolved);
    return 1;
}

void JsFreeSavedImages(Frame* frame) {
    JsSavedImage** list = savedList(frame);
    if (!list) return;
    while (JsSavedImage* n = *list) {
        *list = n->next;
        freePictures(n);
        VuFree(n);
    }
}

uintptr_t JsImageHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                         void* out) {
    switch (op) {
        case JSOP_CONSTRUCT: return construct(context, object, (JsObject*)argument);
        case JSOP_INIT_PROTOTYPE:
        case JSOP_INIT_CONSTRUCTOR: return 1;
        case JSOP_NEXT_PROPERTY:
            return nextProperty(context, object, (const char*)argument, (JsObject**)out);
        case JSOP_VALUE_OF: return (uintptr_t)JsNewNumber(0, 0);
        case JSOP_TO_BOOLEAN: return (uintptr_t)JsTrue();
        case JSOP_GET_PROPERTY: return get(context, object, (const char*)argument, (JsObject**)out);
        case JSOP_PUT_PROPERTY: return put(context, object, (const char*)argument, (JsObject*)out);
        default: break;
    }
    return JsObjectHandler(context, object, op, argument, out);
}
