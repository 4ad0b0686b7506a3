// The form controls' windows: made while the document is built (class and
// style by control type, window id 768 + the frame's control count),
// subclassed, filled from the page or from the saved values, kept over
// their elements, framed when focused, and destroyed with the document.
#include <string.h>

#include "br_msg.h"
#include "ctl.h"
#include "doc_form.h"
#include "doc_form_internal.h"
#include "doc_frame.h"
#include "doc_layout.h"
#include "doc_page.h"
#include "vu_focus.h"
#include "vu_heap.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

enum : uint32_t {
    STYLE_CLIP = VU_STYLE_CLIPSIBLINGS,
    STYLE_GROUP = 0x10000,
    CLASS_COMBO = 2,
    CLASS_BUTTON = 3,
    CLASS_ENTRY = 6,
    CLASS_LIST = 7,
    CLASS_MLE = 10,
    PLACE_FLAGS = VU_POS_SIZE | VU_POS_MOVE | VU_POS_SHOW,
    FOCUS_COLOUR = 16,
};

// Message texts of the buttons without a VALUE.
enum : uint32_t { MSG_SUBMIT = 1, MSG_RESET = 2, MSG_BUTTON = 3 };

VuHandle makeWindow(ControlElement* e, Frame* f, uint32_t cls, uint32_t style, const char* text) {
    VuHandle w =
        VuCreateWindow(f->pageWindow, VuClassId(cls), text, style, 0, 0, 0, 0, f->pageWindow,
                       VU_HWND_BOTTOM, (uint32_t)e->windowId, nullptr, nullptr);
    if (!w) return 0;
    e->window = w;
    f->lastControlWindow = w;
    return w;
}

// Subclassed once it is filled: the element joins the frame's list only
// after it is made, and until then the subclass could not find the
// control's own procedure.
void subclass(ControlElement* e) {
    VuHandle w = e->window;
    if (!w) return;
    e->savedProc = (void*)VuSubclassWindow(w, FormControlProc);
    if (FormIsCombo(e)) {
        VuHandle entry = VuWindowFromId(w, FORM_COMBO_ENTRY_ID);
        if (entry) e->savedEntryProc = (void*)VuSubclassWindow(entry, FormControlProc);
    }
}

// The group style for the first check box or radio button after a new
// group began.
uint32_t groupStyle(Frame* f) {
    if (!f->newRadioGroup) return 0;
    f->newRadioGroup = 0;
    return STYLE_GROUP;
}

const char* label(const ControlElement* e, uint32_t message) {
    if (e->type == FCT_BUTTON) return e->value ? e->value : BrGetMessageText(message);
    return e->value && e->value[0] ? e->value : BrGetMessageText(message);
}

// Makes the check box or radio button and sets its check from the saved
// values, or from the page.
int makeCheck(ControlElement* e, Frame* f, uint32_t kind) {
    if (FormRestoreValue(e, f, 0) && e->restoredValue) {
        const char* r = e->restoredValue;
        const bool own = e->value && !strcmp(r, e->value);
        const bool text = e->optionText && !strcmp(r, e->optionText);
        e->checked = kind == FCT_CHECKBOX ? (!strcmp(r, "on") || own) : (own || text);
    }
    const uint32_t style = STYLE_CLIP | (kind == FCT_CHECKBOX ? 2u : 4u) | groupStyle(f);
    VuHandle w = makeWindow(e, f, CLASS_BUTTON, style, nullptr);
    if (w && e->checked) VuSendMessage(w, VM_BUTTONSETCHECK, 1, 0);
    subclass(e);
    return w != 0;
}

// A window that could not be filled goes again: the element is left
// without one.
void unmakeWindow(ControlElement* e, Frame* f) {
    VuHandle w = e->window;
    e->window = 0;
    if (f->lastControlWindow == w) f->lastControlWindow = 0;
    VuDestroyWindow(w);
}

void makeText(ControlElement* e, Frame* f) {
    const uint32_t style = STYLE_CLIP | 0xC | (e->password ? 0x80u : 0u);
    VuHandle w = makeWindow(e, f, CLASS_ENTRY, style, nullptr);
    if (!w) return;
    if (!VuSendMessage(w, VM_ENTRYSETTEXTLIMIT, (uint32_t)e->maxLength, 0)) {
        unmakeWindow(e, f);
        return;
    }
    const char* text;
    if (FormRestoreValue(e, f, 0))
        text = e->restoredValue;
    else
        text = e->restoredValue ? e->restoredValue : e->value;
    if (text && !VuSetWindowText(w, text)) {
        unmakeWindow(e, f);
        return;
    }
    subclass(e);
}

}  // namespace

int FormCreateControl(ControlElement* e, Frame* f) {
    if (!e || !f) return 1;
    e->windowId = (int16_t)(768 + f->controlCount);
    f->controlCount++;
    switch (e->type) {
        case FCT_TEXT: makeText(e, f); break;
        case FCT_CHECKBOX: makeCheck(e, f, FCT_CHECKBOX); break;
        case FCT_RADIO: makeCheck(e, f, FCT_RADIO); break;
        case FCT_SUBMIT:
            makeWindow(e, f, CLASS_BUTTON, STYLE_CLIP, label(e, MSG_SUBMIT));
            subclass(e);
            break;
        case FCT_RESET:
            makeWindow(e, f, CLASS_BUTTON, STYLE_CLIP, label(e, MSG_RESET));
            subclass(e);
            break;
        case FCT_BUTTON:
            makeWindow(e, f, CLASS_BUTTON, STYLE_CLIP, label(e, MSG_BUTTON));
            subclass(e);
            break;
        case FCT_TEXTAREA:
            makeWindow(e, f, CLASS_MLE, STYLE_CLIP | 0xE, nullptr);
            subclass(e);
            break;
        case FCT_SELECT:
            if (FormIsCombo(e))
                makeWindow(e, f, CLASS_COMBO, STYLE_CLIP | 4, nullptr);
            else
                makeWindow(e, f, CLASS_LIST, STYLE_CLIP | (e->multiple ? 1u : 0u), nullptr);
            subclass(e);
            break;
        default: break;  // hidden fields have no window
    }
    return 1;
}

int FormCreateRadio(ControlElement* e, Frame* f) {
    if (!e || !f) return 0;
    e->windowId = (int16_t)(768 + f->controlCount);
    f->controlCount++;
    return makeCheck(e, f, FCT_RADIO);
}

bool FormFillTextArea(ControlElement* e, const char* text) {
    if (!e || !e->window) return true;
    const int32_t old = VuSendMessage(e->window, MLE_QUERY_LENGTH, 0, (uint32_t)-1);
    if (old > 0) VuSendMessage(e->window, MLE_DELETE, 0, (uint32_t)old);
    const uint32_t n = text ? (uint32_t)strlen(text) : 0;
    if (!n) return true;
    // The edit's own store grows by several times the text: a trial block of
    // ten times its length is made first, so that it never runs out halfway.
    void* trial = VuAlloc(n * 10);
    if (!trial) return false;
    VuFree(trial);
    int32_t at = 0;
    VuSendMessage(e->window, MLE_SET_IMPORT_EXPORT, (uint32_t)(uintptr_t)text, n + 1);
    const int32_t imported = VuSendMessage(e->window, MLE_IMPORT, (uint32_t)(uintptr_t)&at, n);
    VuSendMessage(e->window, MLE_SET_IMPORT_EXPORT, 0, 0);
    if (imported > 0) return true;
    // A text beyond the edit's limit is refused by design; anything else
    // refused was memory running out.
    const int32_t limit = VuSendMessage(e->window, MLE_QUERY_TEXT_LIMIT, 0, 0);
    return limit >= 0 && n > (uint32_t)limit;
}

bool FormListAdd(VuHandle window, const char* text) {
    if (!window) return true;
    return VuSendMessage(window, VM_LISTINSERTITEM, (uint32_t)LIST_END,
                         (uint32_t)(uintptr_t)text) >= 0;
}

void FormListSelect(VuHandle window, int32_t index) {
    if (window) VuSendMessage(window, VM_LISTSELECTITEM, (uint32_t)index, 1);
}

void FormPlaceControls(Frame* f) {
    if (!f) return;
    for (LayoutElement* x = f->elements; x; x = x->next) {
        if (LeKind(x) != LEK_CONTROL) continue;
        ControlElement* e = (ControlElement*)x;
        if (!e->window) continue;
        Rect r = LayoutElementRect(e, f);
        if (e->type == FCT_TEXT) {
            r.left += 3;
            r.right -= 3;
            r.bottom += 3;
            r.top -= 3;
        } else if (e->type == FCT_SELECT && e->multiple) {
            r.left += 1;
            r.right -= 3;
            r.top += 2;
            r.bottom += 1;
        } else if (e->type == FCT_SELECT) {
            r.bottom += 1;
        }
        int32_t y = r.bottom + 2, cy = r.top - r.bottom - 4;
        // An open drop-down list keeps the room its list took.
        if (e->listExtra > 0) y -= e->listExtra;
        cy += e->listExtra > 0 ? e->listExtra : -e->listExtra;
        VuSetWindowPos(e->window, VU_HWND_BOTTOM, r.left + 2, y, r.right - r.left - 4, cy,
                       PLACE_FLAGS);
    }
}

void FormDrawFocus(PresSpace* ps, ControlElement* e, const Rect* rect) {
    if (!ps || !e || !rect) return;
    if (!(e->kind & (LEK_FOCUS_BIT | LEK_HIGHLIGHT_BIT))) return;
    Rect r = *rect;
    r.left += 2;
    r.right -= 2;
    r.top -= 2;
    const bool single = e->type == FCT_SELECT && !e->multiple;
    r.bottom += single ? 3 : 2;
    if (e->type == FCT_SELECT && e->multiple && e->rows == 1) r.top -= 3;
    LayoutDrawOutline2(ps, &r, FOCUS_COLOUR);
}

// Whether the keyboard focus is in the window (a combo box's entry field
// counts as its combo box).
static bool holdsFocus(VuHandle w) {
    for (VuHandle x = VuQueryFocus(VU_HWND_DESKTOP); x; x = VuQueryWindow(x, VU_QW_PARENT))
        if (x == w) return true;
    return false;
}

void FormDestroyControl(Frame* f, ControlElement* e) {
    if (!e) return;
    // Every control counted when it was made is counted off again, a window
    // or not: a page built again gives its controls the same ids, which its
    // saved values are kept by.
    if (e->windowId) {
        if (f && f->controlCount) f->controlCount--;
        e->windowId = 0;
    }
    if (!e->window) return;
    VuHandle w = e->window;
    if (e->savedEntryProc) {
        VuHandle entry = VuWindowFromId(w, FORM_COMBO_ENTRY_ID);
        if (entry) VuSubclassWindow(entry, (VuWindowProc)e->savedEntryProc);
    }
    if (e->savedProc) VuSubclassWindow(w, (VuWindowProc)e->savedProc);
    e->window = 0;
    e->savedProc = e->savedEntryProc = nullptr;
    // Keys reach the page through the main window's client. A control that
    // goes with the focus would leave it to the window system, which hands
    // it to the main frame window, whose keys never reach the client: the
    // client takes it first.
    const VuHandle main = g_PageView.mainClient;
    if (main && holdsFocus(w)) VuSetFocus(VU_HWND_DESKTOP, main);
    VuDestroyWindow(w);
    if (main && !VuQueryFocus(VU_HWND_DESKTOP)) VuSetFocus(VU_HWND_DESKTOP, main);
    if (f && f->lastControlWindow == w) f->lastControlWindow = 0;
}
