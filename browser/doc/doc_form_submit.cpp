// Submitting and resetting a form: the query of name and value pairs in
// document order, the GET or POST decision through the post marker, and
// every control back to what the page gave it.
#include <string.h>

#include "ctl.h"
#include "doc_form.h"
#include "doc_form_internal.h"
#include "doc_frame.h"
#include "doc_nav.h"
#include "doc_parser.h"
#include "doc_scheme.h"
#include "doc_script.h"
#include "vu_heap.h"
#include "vu_queue.h"
#include "vu_words.h"

namespace {

// The submission being built; null once memory ran out.
struct Query {
    // Null at the start as well: FormSubmit puts the resolved address here on reaching the form,
    // and controls met before that are passed over.
    char* text;
    // True until the first pair, which takes "?" instead of "&" even when the action has a query
    // of its own.
    bool first;
    Frame* frame;
};

void append(Query& q, const char* raw) {
    if (!q.text) return;
    const size_t a = strlen(q.text), b = strlen(raw);
    char* t = (char*)VuAlloc((uint32_t)(a + b + 1));
    if (t) {
        memcpy(t, q.text, a);
        memcpy(t + a, raw, b + 1);
    }
    VuFree(q.text);
    q.text = t;
}

void separator(Query& q) {
    append(q, q.first ? "?" : "&");
    q.first = false;
}

// Name and value are encoded, the "=" between them is not: "h&=" with "%+" becomes
// "h%26%3D=%25%2B".
void pair(Query& q, const char* name, const char* value) {
    if (!q.text) return;
    separator(q);
    q.text = FormEncodeAppend(q.text, name, q.frame);
    append(q, "=");
    if (q.text) q.text = FormEncodeAppend(q.text, value ? value : "", q.frame);
}

void windowPair(Query& q, const ControlElement* c) {
    char* text = FormWindowText(c);
    if (!text) {
        // Without the field's text the whole query is given up, so the form is not sent with a
        // field missing.
        VuFree(q.text);
        q.text = nullptr;
        return;
    }
    pair(q, c->name, text);
    VuFree(text);
}

// The option is looked up by its list position so that its value is sent; an item without an
// option sends its displayed text.
void listPairs(Query& q, const ControlElement* c) {
    for (int32_t i = VuSendMessage(c->window, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0);
         i >= 0 && q.text; i = VuSendMessage(c->window, VM_LISTQUERYSELECTION, (uint32_t)i, 0)) {
        ControlElement* o = FormOptionAt(q.frame, c, i);
        if (o) {
            pair(q, c->name, FormOptionValue(o));
        } else {
            char* text = FormItemText(c->window, i);
            pair(q, c->name, text ? text : "");
            VuFree(text);
        }
        if (!c->multiple) break;
    }
}

int32_t questionMarks(const char* s) {
    int32_t n = 0;
    for (; s && *s; s++) n += *s == '?';
    return n;
}

}  // namespace

// A null form is taken from the button. The caller frees the address returned; null means there is
// nothing to send, because the handler refused, memory ran out or the form is not among the
// frame's elements.
char* FormSubmit(Frame* frame, ControlElement* submit, FormElement* form, const char* extra) {
    if (!frame) return nullptr;
    if (!form && submit) form = submit->form;
    if (!form) return nullptr;
    // The form's onsubmit handler may keep it from being sent.
    if (HtmlScriptingOn() && !g_DocScript.fireOnSubmit(frame, form)) return nullptr;
    // Set only once the handler has agreed, so a refused submission leaves the target frame as it
    // was.
    if (form->target && form->target[0]) g_DocTargetFrame = DocTargetFrame(form->target);
    Query q = {nullptr, true, frame};
    bool buttonSent = false;
    for (LayoutElement* x = frame->elements; x; x = x->next) {
        if (x == form) {
            VuFree(q.text);
            q.text = BrResolveFrameUrl(frame, form->action ? form->action : "");
            if (!q.text) return nullptr;
            continue;
        }
        if (LeKind(x) != LEK_CONTROL) continue;
        ControlElement* c = (ControlElement*)x;
        if (c->form != form || !c->name || !q.text) continue;
        switch (c->type) {
            case FCT_TEXT:
            case FCT_TEXTAREA:
                if (c->window) windowPair(q, c);
                break;
            case FCT_HIDDEN: pair(q, c->name, c->value); break;
            case FCT_CHECKBOX:
            case FCT_RADIO:
                if (c->window && VuSendMessage(c->window, VM_BUTTONQUERYCHECK, 0, 0))
                    pair(q, c->name, c->value ? c->value : "on");
                break;
            case FCT_SUBMIT:
                // A pressed button sends its own pair; with none given, as for Enter, the first
                // named submit button does. When extra is passed, no button's pair is sent.
                if (extra || buttonSent || !c->window) break;
                if (submit && submit != c) break;
                buttonSent = true;
                pair(q, c->name, c->value);
                break;
            case FCT_SELECT:
                if (c->window) listPairs(q, c);
                break;
            default: break;  // reset buttons and buttons
        }
    }
    if (!q.text) return nullptr;
    if (extra && extra[0]) {
        separator(q);
        append(q, extra);
        if (!q.text) return nullptr;
    }
    // Counts the "?" up to the one before the pairs: "/post?x=1" has one already, so the marker is
    // 2 and the body begins after the second. For GET it is 0.
    g_DocNextPostMarker = form->isPost ? (int16_t)(1 + questionMarks(form->action)) : 0;
    return q.text;
}

// Answers 1 whether or not anything was reset; a handler's refusal leaves the controls as they
// are.
int FormReset(Frame* frame, FormElement* form) {
    if (!frame || !form) return 1;
    if (HtmlScriptingOn() && !g_DocScript.fireOnReset(frame, form)) return 1;
    for (ControlElement* c = form->firstControl; c; c = c->nextControl) {
        if (!c->window) continue;
        switch (c->type) {
            case FCT_TEXT: VuSetWindowText(c->window, c->value ? c->value : ""); break;
            case FCT_CHECKBOX:
            case FCT_RADIO:
                VuSendMessage(c->window, VM_BUTTONSETCHECK, c->checked ? 1u : 0u, 0);
                break;
            case FCT_TEXTAREA:
                FormFillTextArea(c, c->value && c->value[0] ? c->value : nullptr);
                break;
            case FCT_SELECT: {
                // Index -1 clears the selection first, so items the user picked do not stay
                // selected beside the page's own.
                VuSendMessage(c->window, VM_LISTSELECTITEM, (uint32_t)-1, 0);
                int32_t last = -1;
                for (int32_t i = 0;; i++) {
                    const ControlElement* o = FormOptionAt(frame, c, i);
                    // FormOptionAt answers null past the last option, which is what ends this
                    // loop.
                    if (!o) break;
                    if (!o->checked) continue;
                    if (c->multiple)
                        FormListSelect(c->window, i);
                    else
                        last = i;
                }
                // A single list is given one selection, after the loop; with no checked option it
                // gets none here.
                if (!c->multiple && last >= 0) FormListSelect(c->window, last);
                break;
            }
            default: break;
        }
    }
    return 1;
}
