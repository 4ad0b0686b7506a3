// The builder's forms: form start and end with the radio groups' windows,
// the controls with their sizes and the form's control list, the options
// of a selection list gathered at its end, option and text-area texts.
#include <stdlib.h>
#include <string.h>

#include "br_main.h"
#include "br_msg.h"
#include "doc_element_internal.h"
#include "doc_layout.h"
#include "doc_form.h"
#include "vu_heap.h"

namespace {

enum : int32_t { SAVED_VALUES_MAX = 500, OPTIONS_MAX = 500 };

const char* nameOf(const ControlElement* c) { return c->name ? c->name : ""; }

void chainForm(LeBuild& b, FormElement* e) {
    FormElement* last = b.frame->firstForm ? b.parser->lastForm : nullptr;
    if (b.frame->firstForm && !last)
        for (last = b.frame->firstForm; last->nextForm;) last = last->nextForm;
    if (last)
        last->nextForm = e;
    else
        b.frame->firstForm = e;
    b.parser->lastForm = e;
}

// Counts a control in its form and appends it to the form's control list.
void chainControl(LeBuild& b, ControlElement* e) {
    FormElement* form = e->form;
    form->controlCount++;
    ControlElement* last = b.parser->lastControl;
    if (!last || last->form != form) {
        last = form->firstControl;
        while (last && last->nextControl) last = last->nextControl;
    }
    if (last)
        last->nextControl = e;
    else
        form->firstControl = e;
    b.parser->lastControl = e;
}

// The input type a request stands for.
int32_t inputTypeOf(const LeBuild& b) {
    switch (b.request) {
        case LEK_SELECT_START: return INPUT_SELECT;
        case LEK_OPTION: return INPUT_OPTION;
        case LEK_TEXTAREA_START: return INPUT_TEXTAREA;
        default: return b.tag->inputType;
    }
}

// A radio button waiting for its window and the place of its group.
struct RadioSlot {
    ControlElement* radio;
    int32_t index;  // document order
    int32_t group;  // the index of the group's first member
};

int byNameThenOrder(const void* a, const void* b) {
    const RadioSlot* x = (const RadioSlot*)a;
    const RadioSlot* y = (const RadioSlot*)b;
    const int c = strcmp(nameOf(x->radio), nameOf(y->radio));
    return c ? c : x->index - y->index;
}

int byGroupThenOrder(const void* a, const void* b) {
    const RadioSlot* x = (const RadioSlot*)a;
    const RadioSlot* y = (const RadioSlot*)b;
    return x->group != y->group ? x->group - y->group : x->index - y->index;
}

// The windows of a form's radio buttons, one group (one name) after the
// other in the order of their first members, each group in document order.
bool createRadios(LeBuild& b, FormElement* form) {
    int32_t n = 0;
    for (ControlElement* c = form->firstControl; c; c = c->nextControl)
        if (c->type == FCT_RADIO && !c->window) n++;
    if (!n) return true;
    RadioSlot* slots = (RadioSlot*)VuAlloc((uint32_t)n * sizeof(RadioSlot));
    if (!slots) return false;
    int32_t k = 0;
    for (ControlElement* c = form->firstControl; c; c = c->nextControl)
        if (c->type == FCT_RADIO && !c->window) {
            slots[k] = {c, k, 0};
            k++;
        }
    qsort(slots, (size_t)n, sizeof *slots, byNameThenOrder);
    for (int32_t i = 0; i < n; i++)
        slots[i].group = i && !strcmp(nameOf(slots[i].radio), nameOf(slots[i - 1].radio))
                             ? slots[i - 1].group
                             : slots[i].index;
    qsort(slots, (size_t)n, sizeof *slots, byGroupThenOrder);
    bool ok = true;
    for (int32_t i = 0; i < n && ok; i++) {
        if (!i || slots[i].group != slots[i - 1].group) b.frame->newRadioGroup = 1;
        ok = FormCreateRadio(slots[i].radio, b.frame) != 0;
    }
    VuFree(slots);
    return ok;
}

// Blanks at both ends of an option's text go.
void trimBlanks(char* text) {
    char* s = text;
    while (*s == ' ') s++;
    size_t n = strlen(s);
    while (n && s[n - 1] == ' ') n--;
    memmove(text, s, n);
    text[n] = 0;
}

}  // namespace

bool LeFillFormStart(LeBuild& b, FormElement* e) {
    const TagRecord* t = b.tag;
    bool ok = true;
    e->action = LeCopyText(t->text);
    e->isPost = t->method == METHOD_POST;
    e->name = LeCopyOptional(t->name, &ok);
    e->target = LeCopyOptional(t->target, &ok);
    if (!e->action || !ok) return false;
    e->width = e->height = 0;
    b.parser->form = e;
    chainForm(b, e);
    return true;
}

bool LeFillFormEnd(LeBuild& b, LayoutElement* e) {
    e->width = e->height = 0;
    if (b.parser->form && !createRadios(b, b.parser->form)) return false;
    b.parser->form = nullptr;
    return true;
}

bool LeFillControl(LeBuild& b, ControlElement* e) {
    const TagRecord* t = b.tag;
    ParserState* p = b.parser;
    const int32_t input = inputTypeOf(b);
    if (!p->form || (input == INPUT_OPTION && !p->select)) {
        e->kind = LEK_NONE;  // a control outside a form, an option outside a select
        return true;
    }
    bool ok = true;
    e->name = LeCopyOptional(t->name, &ok);
    if (input != INPUT_TEXTAREA && t->valuePresent) {
        e->value = LeCopyText(t->value);
        if (!e->value) ok = false;
    }
    if (!ok) return false;
    e->controlAlign = BrMergeStyle(0x23, t->align);
    e->form = p->form;
    const int32_t cw = g_BrMain.charWidth, ch = g_BrMain.charHeight;
    int64_t w = 0, h = 0;
    bool window = true;
    switch (input) {
        case INPUT_CHECKBOX:
        case INPUT_RADIO:
            e->type = input == INPUT_CHECKBOX ? FCT_CHECKBOX : FCT_RADIO;
            e->checked = t->flag != 0;
            w = h = 24;
            window = input == INPUT_CHECKBOX;  // radio groups get theirs at the form's end
            break;
        case INPUT_HIDDEN: e->type = FCT_HIDDEN; break;
        case INPUT_SUBMIT:
        case INPUT_RESET:
        case INPUT_BUTTON: {
            e->type = input == INPUT_SUBMIT  ? FCT_SUBMIT
                      : input == INPUT_RESET ? FCT_RESET
                                             : FCT_BUTTON;
            int32_t th = 0;
            w = e->value && *e->value
                    ? LeMeasureText(b.ps, b.frame, e->value, input == INPUT_SUBMIT ? 0 : 64, &th)
                    : 8 * cw;
            w += 20;
            h = ch + 14;
            break;
        }
        case INPUT_SELECT:
            e->type = FCT_SELECT;
            e->multiple = t->flag != 0;
            e->rows = t->size > 0 ? t->size : 0;
            break;
        case INPUT_OPTION:
            e->type = FCT_OPTION;
            e->checked = t->flag != 0;
            e->selectWindow = p->selectWindow;
            e->valueGiven = t->valuePresent != 0;
            window = false;
            break;
        case INPUT_TEXTAREA:
            e->type = FCT_TEXTAREA;
            e->rows = t->rows > 0 ? t->rows : 2;
            e->columns = t->cols > 0 ? t->cols : 64;
            w = (int64_t)e->columns * cw + 27;
            h = (int64_t)e->rows * ch + 27;
            break;
        default:  // text and password fields, and any type not known
            e->type = FCT_TEXT;
            e->password = input == INPUT_PASSWORD;
            e->maxLength = t->maxLength > 0 ? t->maxLength : 64;
            e->columns = t->size > 0 ? t->size : 20;
            w = (int64_t)e->columns * cw + 18;
            h = ch + 11;
            break;
    }
    e->width = LeClamp16(w);
    e->height = LeClamp16(h);
    // A control whose window cannot be made fails like any element short of
    // memory; a hidden field is counted but has none.
    if (window && (!FormCreateControl(e, b.frame) || (!e->window && e->type != FCT_HIDDEN)))
        return false;
    switch (e->type) {
        case FCT_OPTION: p->option = e; return true;
        case FCT_SELECT:
            p->selectWindow = e->window;
            p->select = e;
            break;
        case FCT_TEXTAREA: p->textarea = e; break;
        default: break;
    }
    chainControl(b, e);
    return true;
}

bool LeFillSelectEnd(LeBuild& b, LayoutElement*) {
    ParserState* p = b.parser;
    ControlElement* s = p->select;
    if (!s) return true;
    // The list's size is known only now, after it may have been laid out.
    LayoutForgetResume(b.frame);
    // The values saved for the list when the page was left, if any.
    char* saved[SAVED_VALUES_MAX + 1];
    int32_t savedCount = 0;
    while (savedCount < SAVED_VALUES_MAX && FormRestoreValue(s, b.frame, savedCount) &&
           s->restoredValue) {
        saved[savedCount++] = s->restoredValue;
        s->restoredValue = nullptr;
    }
    saved[savedCount] = nullptr;

    int32_t count = 0, widest = 0;
    bool selected = false, ok = true;
    for (LayoutElement* x = s->next; x && count < OPTIONS_MAX; x = x->next) {
        if (LeKind(x) != LEK_OPTION) continue;
        ControlElement* o = (ControlElement*)x;
        // An option without text gets an empty item: the list's items and
        // the options stay one for one (scripts reach them by index). The
        // list is finished as far as it got; its saved values still go.
        if (!o->optionText) o->optionText = LeCopyText("");
        if (!o->optionText || !FormListAdd(s->window, o->optionText)) {
            ok = false;
            break;
        }
        if (savedCount) o->checked = FormMatchSavedValue(o, saved);
        // A single-selection list keeps its first selected option.
        if (o->checked && selected && !s->multiple) o->checked = 0;
        if (o->checked) {
            selected = true;
            FormListSelect(s->window, count);
        }
        int32_t th = 0;
        const int32_t w = LeMeasureText(b.ps, b.frame, o->optionText, 0, &th) + 25;
        if (w > widest) widest = w;
        count++;
    }
    const int32_t ch = g_BrMain.charHeight;
    if (s->rows == 0) s->rows = s->multiple ? count : 1;
    s->height = LeClamp16(s->rows > 1 ? (int64_t)s->rows * ch + 8 : ch + 11);
    // A drop-down list shows its first item when nothing else is chosen.
    if (s->savedEntryProc && !selected && !savedCount) FormListSelect(s->window, 0);
    if (s->width == 0) s->width = LeClamp16(widest);
    if (s->width == 0) s->width = 50;
    s->maxLength = count;
    p->select = nullptr;
    p->selectWindow = 0;
    p->option = nullptr;  // a finished list's options take no later text
    for (int32_t i = 0; i < savedCount; i++) VuFree(saved[i]);
    return ok;
}

bool LeFillOptionText(LeBuild& b, LayoutElement*) {
    ParserState* p = b.parser;
    ControlElement* o = p->option;
    if (!o || !b.text || !b.text[0]) return true;
    char* text = LeCopyText(b.text);
    if (!text) return false;
    trimBlanks(text);
    VuFree(o->optionText);
    o->optionText = nullptr;
    if (text[0])
        o->optionText = text;
    else
        VuFree(text);
    p->option = nullptr;
    return true;
}

bool LeFillTextareaText(LeBuild& b, LayoutElement* e) {
    ParserState* p = b.parser;
    ControlElement* a = p->textarea;
    if (!a) {
        e->kind = LEK_NONE;
        p->inTextarea = 0;
        return true;
    }
    char* value = LeCopyText(b.text);
    if (!value) return false;
    VuFree(a->value);
    a->value = value;
    // A value saved when the page was left wins over the page's own text; a
    // saved value there is no room for is skipped.
    const bool restored =
        FormRestoreValue(a, b.frame, 0) && a->restoredValue && a->restoredValue[0];
    const bool filled = restored && FormFillTextArea(a, a->restoredValue);
    if (!filled && !FormFillTextArea(a, a->value)) return false;
    p->inTextarea = 0;
    p->textarea = nullptr;
    return true;
}

bool FormMatchSavedValue(const ControlElement* option, char* const* values) {
    if (!option || !values) return false;
    const char* own = option->value ? option->value : option->optionText;
    if (!own) return false;
    for (int32_t i = 0; i < SAVED_VALUES_MAX && values[i]; i++)
        if (!strcmp(values[i], own)) return true;
    return false;
}
