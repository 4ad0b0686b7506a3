// A page's form values kept as text for the history ("?" and "&id=value"
// per control, one text per form, at most ten forms) and put back into
// the controls when the page is built again; and the texts of controls,
// items and options the forms module reads.
#include <stdio.h>
#include <string.h>

#include "ctl.h"
#include "doc_form.h"
#include "doc_form_internal.h"
#include "doc_frame.h"
#include "vu_heap.h"
#include "vu_queue.h"
#include "vu_words.h"

namespace {

// The saved text being built; null once memory ran out.
struct Saved {
    char* text;
};

// The old block is freed even when the new one can't be had, so the text becomes null and later
// appends do nothing.
void appendRaw(Saved& s, const char* raw) {
    if (!s.text) return;
    const size_t a = strlen(s.text), b = strlen(raw);
    char* t = (char*)VuAlloc((uint32_t)(a + b + 1));
    if (t) {
        memcpy(t, s.text, a);
        memcpy(t + a, raw, b + 1);
    }
    VuFree(s.text);
    s.text = t;
}

// Window id 769 with the value "a b" gives "&769=a+b". The encoder turns an "&" inside the value
// into "%26", so a bare "&" in the saved text marks the start of an entry, as FormFindSavedValue
// expects.
void entry(Saved& s, const ControlElement* c, const char* value) {
    char id[8];
    snprintf(id, sizeof id, "%d", (int)c->windowId);
    appendRaw(s, "&");
    if (s.text) s.text = FormEncodeAppend(s.text, id, nullptr);
    appendRaw(s, "=");
    if (s.text) s.text = FormEncodeAppend(s.text, value ? value : "", nullptr);
}

// The first option of the document whose displayed text is the item's.
const ControlElement* optionByText(Frame* f, const char* text) {
    for (LayoutElement* x = f->elements; x; x = x->next) {
        if (LeKind(x) != LEK_OPTION) continue;
        const ControlElement* o = (const ControlElement*)x;
        if (o->optionText && !strcmp(o->optionText, text)) return o;
    }
    return nullptr;
}

// All selected items are saved under the list's one window id, so a multiple list leaves several
// entries told apart by their occurrence. Each index found is passed back to get the next one, and
// a negative answer ends the walk.
void listEntries(Saved& s, Frame* f, const ControlElement* c) {
    for (int32_t i = VuSendMessage(c->window, VM_LISTQUERYSELECTION, (uint32_t)LIST_FIRST, 0);
         i >= 0 && s.text; i = VuSendMessage(c->window, VM_LISTQUERYSELECTION, (uint32_t)i, 0)) {
        char* text = FormItemText(c->window, i);
        if (!text) {
            VuFree(s.text);
            s.text = nullptr;
            return;
        }
        const ControlElement* o = optionByText(f, text);
        entry(s, c, o ? FormOptionValue(o) : text);
        VuFree(text);
        if (!c->multiple) break;
    }
}

}  // namespace

// Null means that memory ran out; a control without a window gives an empty text. The caller frees
// the block, which has room for FORM_TEXT_MAX bytes and the final zero.
char* FormWindowText(const ControlElement* c) {
    char* text = (char*)VuAlloc(FORM_TEXT_MAX + 1);
    if (!text) return nullptr;
    text[0] = 0;
    if (!c->window) return text;
    if (c->type == FCT_TEXTAREA) {
        // The multi-line edit gives its text out through its transfer
        // buffer, lines ending in CR LF.
        int32_t at = 0, count = FORM_TEXT_MAX;
        VuSendMessage(c->window, MLE_SET_TRANSFER_FORMAT, 0, 0);
        VuSendMessage(c->window, MLE_SET_IMPORT_EXPORT, (uint32_t)(uintptr_t)text, FORM_TEXT_MAX);
        int32_t n = VuSendMessage(c->window, MLE_EXPORT, (uint32_t)(uintptr_t)&at,
                                  (uint32_t)(uintptr_t)&count);
        VuSendMessage(c->window, MLE_SET_IMPORT_EXPORT, 0, 0);
        if (n < 0) n = 0;
        if (n > (int32_t)FORM_TEXT_MAX) n = FORM_TEXT_MAX;
        text[n] = 0;
    } else {
        VuQueryWindowText(c->window, FORM_TEXT_MAX + 1, text);
    }
    text[FORM_TEXT_MAX] = 0;
    return text;
}

char* FormItemText(VuHandle list, int32_t index) {
    int32_t n = VuSendMessage(list, VM_LISTQUERYITEMTEXTLENGTH, (uint32_t)index, 0);
    if (n < 0) n = 0;
    // With this cap n + 1 is at most 0x7FFF and fits the upper 16 bits of the message parameter,
    // beside the index in the lower 16.
    if (n > 0x7FFE) n = 0x7FFE;
    char* text = (char*)VuAlloc((uint32_t)n + 1);
    if (!text) return nullptr;
    text[0] = 0;
    if (n)
        VuSendMessage(list, VM_LISTQUERYITEMTEXT, ((uint32_t)(n + 1) << 16) | (uint32_t)index,
                      (uint32_t)(uintptr_t)text);
    text[n] = 0;
    return text;
}

// A restored value comes first, then one that isn't empty. VALUE="" stays an empty value, and only
// an option given no value falls back to its displayed text. Callers must not free the result: it
// belongs to the option or is a constant.
const char* FormOptionValue(const ControlElement* o) {
    if (o->restoredValue) return o->restoredValue;
    if (o->value && o->value[0]) return o->value;
    if (o->valueGiven || o->value) return "";
    return o->optionText ? o->optionText : "";
}

// Turns a list position into its option by counting from the select up to its end marker. Options
// of another window or without text take no number: of "a", one without text and "b", index 1 is
// "b".
ControlElement* FormOptionAt(Frame* f, const ControlElement* select, int32_t index) {
    if (!f || !select || !select->window || index < 0) return nullptr;
    int32_t k = 0;
    for (LayoutElement* x = select->next; x && k < (int32_t)FORM_OPTIONS_MAX; x = x->next) {
        const uint8_t kind = LeKind(x);
        if (kind == LEK_SELECT_END) break;
        if (kind != LEK_OPTION) continue;
        ControlElement* o = (ControlElement*)x;
        if (o->selectWindow != select->window || !o->optionText) continue;
        if (k++ == index) return o;
    }
    return nullptr;
}

// Counts from 1 and goes up when the form changes from one control to the next, so a form without
// controls gets no number. FormSaveValues fills its slots by the same rule; changing one alone
// would give forms each other's values.
int32_t FormNumberOf(Frame* f, const ControlElement* control) {
    int32_t n = 0;
    const FormElement* last = nullptr;
    for (LayoutElement* x = f->elements; x; x = x->next) {
        if (LeKind(x) != LEK_CONTROL) continue;
        const ControlElement* c = (const ControlElement*)x;
        if (c->form != last) {
            n++;
            last = c->form;
        }
        if (c == control) return n;
    }
    // A control being built is not in the list yet.
    return control->form != last ? n + 1 : n;
}

char* FormSaveState(Frame* f, ControlElement*, FormElement* form) {
    Saved s = {(char*)VuAlloc(2)};
    if (!s.text) return nullptr;
    strcpy(s.text, "?");
    for (ControlElement* c = form ? form->firstControl : nullptr; c && s.text; c = c->nextControl) {
        if (!c->name || !c->window) continue;
        switch (c->type) {
            case FCT_TEXT:
            case FCT_TEXTAREA: {
                char* text = FormWindowText(c);
                if (!text) {
                    VuFree(s.text);
                    return nullptr;
                }
                entry(s, c, text);
                VuFree(text);
                break;
            }
            case FCT_CHECKBOX:
            case FCT_RADIO:
                // An unchecked box leaves no entry, and FormRestoreValue reads that absence as
                // unchecked.
                if (VuSendMessage(c->window, VM_BUTTONQUERYCHECK, 0, 0))
                    entry(s, c, c->value ? c->value : "on");
                break;
            case FCT_SELECT: listEntries(s, f, c); break;
            default: break;
        }
    }
    return s.text;
}

int FormSaveValues(char* out[FRAME_SAVED_FORMS], Frame* f) {
    for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) out[i] = nullptr;
    if (!f) return 0;
    uint32_t n = 0;
    const FormElement* last = nullptr;
    for (LayoutElement* x = f->elements; x && n < FRAME_SAVED_FORMS; x = x->next) {
        if (LeKind(x) != LEK_CONTROL) continue;
        ControlElement* c = (ControlElement*)x;
        if (c->form == last) continue;
        last = c->form;
        // A form whose text could not be built still uses up its slot, with null in it, so the
        // forms after it keep their numbers.
        out[n++] = FormSaveState(f, c, c->form);
    }
    return f->firstForm ? 1 : 0;
}

// Answers 0 when the control's form has no saved text, as with an eleventh form, and then changes
// nothing; 1 means there was a text, even if it holds no entry for this control. The window id
// must be set before the call and be the same as at saving, since it is the search key.
int FormRestoreValue(ControlElement* c, Frame* f, int32_t occurrence) {
    if (!c || !f) return 0;
    const int32_t n = FormNumberOf(f, c);
    if (n < 1 || n > (int32_t)FRAME_SAVED_FORMS) return 0;
    const char* saved = f->savedFormValues[n - 1];
    if (!saved) return 0;
    char id[8];
    snprintf(id, sizeof id, "%d", (int)c->windowId);
    VuFree(c->restoredValue);
    c->restoredValue = FormFindSavedValue(id, saved, occurrence, f);
    if (!c->restoredValue && (c->type == FCT_CHECKBOX || c->type == FCT_RADIO)) c->checked = 0;
    return 1;
}

// The key takes in both "&" and "=", so id "76" does not match "&768=". From "?&768=a+b&768=%26x",
// occurrence 1 cuts out "%26x" and returns "&x" in a block the caller frees.
char* FormFindSavedValue(const char* id, const char* saved, int32_t occurrence, Frame*) {
    if (!id || !saved || occurrence < 0) return nullptr;
    char* key = (char*)VuAlloc(2);
    if (!key) return nullptr;
    strcpy(key, "&");
    key = FormEncodeAppend(key, id, nullptr);
    if (!key) return nullptr;
    const size_t kn = strlen(key);
    char* k2 = (char*)VuAlloc((uint32_t)kn + 2);
    if (!k2) {
        VuFree(key);
        return nullptr;
    }
    memcpy(k2, key, kn);
    k2[kn] = '=';
    k2[kn + 1] = 0;
    VuFree(key);
    const char* at = saved;
    const char* hit = nullptr;
    for (int32_t i = 0; i <= occurrence; i++) {
        hit = strstr(at, k2);
        if (!hit) break;
        at = hit + kn + 1;
    }
    VuFree(k2);
    // An empty value with another entry after it gives an empty text, but one at the very end of
    // the saved text counts as none.
    if (!hit || !*at) return nullptr;
    const char* end = strchr(at, '&');
    const size_t n = end ? (size_t)(end - at) : strlen(at);
    char* raw = (char*)VuAlloc((uint32_t)n + 1);
    if (!raw) return nullptr;
    memcpy(raw, at, n);
    raw[n] = 0;
    char* value = FormUrlDecode(raw);
    VuFree(raw);
    return value;
}
