// What the forms module's files share: the kinds of selection list, the
// texts of controls and options, and a control's form number.
#pragma once
#include <stdint.h>

#include "doc_element.h"

enum : uint32_t {
    FORM_COMBO_ENTRY_ID = 667,  // the entry field inside a combo box
    FORM_TEXT_MAX = 32000,      // bytes of a field or text area submitted or saved
    FORM_OPTIONS_MAX = 500,
};

// The combo box's list messages that are not in the controls' header.
enum : uint32_t {
    FORM_COMBO_SHOW_LIST = 368,
    FORM_COMBO_QUERY_SHOWING = 370,
    FORM_COMBO_SET_ABOVE = 378,
};

// A selection list shown as a drop-down combo box (else a list box).
inline bool FormIsCombo(const ControlElement* c) {
    return c->type == FCT_SELECT && !c->multiple && c->rows <= 1;
}
// A drop-down list whose list is open.
bool FormListOpen(const ControlElement* c);
// The multi-line edit's transfer messages.
enum : uint32_t {
    MLE_QUERY_TEXT_LIMIT = 0x1B1,
    MLE_SET_TRANSFER_FORMAT = 0x1C1,
    MLE_SET_IMPORT_EXPORT = 0x1C2,
    MLE_IMPORT = 0x1C3,
    MLE_EXPORT = 0x1C4,
    MLE_DELETE = 0x1C6,
    MLE_QUERY_LENGTH = 0x1C8,
    FORM_MLE_QUERY_SEL = 0x1CB,  // p1 0: the selection's end << 16 | start
};

// The text of a text field or text area, at most FORM_TEXT_MAX bytes, as
// a new text; null when memory is short.
char* FormWindowText(const ControlElement* c);
// The value an option stands for: the one a script gave it, its VALUE,
// empty for an empty VALUE, else its displayed text.
const char* FormOptionValue(const ControlElement* option);
// The select's index-th option that has displayed text, or null.
ControlElement* FormOptionAt(Frame* frame, const ControlElement* select, int32_t index);
// The text of a list's item as a new text (empty on failure of the list).
char* FormItemText(VuHandle list, int32_t index);
// The 1-based number of the control's form among the document's forms,
// counted by the changes of form between consecutive controls.
int32_t FormNumberOf(Frame* frame, const ControlElement* control);
