// The form controls' windows as the builder asks for them. The window
// classes, subclassing and saved-value decoding come with the forms module;
// until then no window is made and every page has no saved values.
#include "doc_form.h"

#include <string.h>

#include "ctl.h"
#include "vu_heap.h"
#include "vu_queue.h"
#include "vu_window.h"

namespace {

// The multi-line edit's transfer messages.
enum : uint32_t {
    MLE_SET_IMPORT_EXPORT = 0x1C2,
    MLE_IMPORT = 0x1C3,
    MLE_DELETE = 0x1C6,
    MLE_QUERY_LENGTH = 0x1C8,
};

}  // namespace

int FormCreateControl(ControlElement*, Frame*) { return 1; }

int FormCreateRadio(ControlElement*, Frame*) { return 1; }

int FormRestoreValue(ControlElement*, Frame*, int32_t) { return 0; }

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
    VuSendMessage(e->window, MLE_IMPORT, (uint32_t)(uintptr_t)&at, n);
    return true;
}

void FormListAdd(VuHandle window, const char* text) {
    if (window)
        VuSendMessage(window, VM_LISTINSERTITEM, (uint32_t)LIST_END, (uint32_t)(uintptr_t)text);
}

void FormListSelect(VuHandle window, int32_t index) {
    if (window) VuSendMessage(window, VM_LISTSELECTITEM, (uint32_t)index, 1);
}

void FormDestroyControl(Frame*, ControlElement* e) {
    if (!e || !e->window) return;
    VuDestroyWindow(e->window);
    e->window = 0;
}

// The rest of the forms module is not written yet.
void FormPlaceControls(Frame*) {}
int32_t FormControlProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuDefWindowProc(window, msg, p1, p2);
}
void* FormFindControl(VuHandle, int16_t, Frame**, ControlElement**) { return nullptr; }
void FormDrawFocus(PresSpace*, ControlElement*, const Rect*) {}
char* FormSubmit(Frame*, ControlElement*, FormElement*, const char*) { return nullptr; }
int FormReset(Frame*, FormElement*) { return 1; }
char* FormEncodeAppend(char* text, const char*, Frame*) {
    VuFree(text);
    return nullptr;
}
int FormSaveValues(char* out[FRAME_SAVED_FORMS], Frame*) {
    for (uint32_t i = 0; i < FRAME_SAVED_FORMS; i++) out[i] = nullptr;
    return 0;
}
char* FormSaveState(Frame*, ControlElement*, FormElement*) { return nullptr; }
char* FormFindSavedValue(const char*, const char*, int32_t, Frame*) { return nullptr; }
char* FormUrlDecode(const char*) { return nullptr; }
char* FormGetParam(const char*, const char*) { return nullptr; }
