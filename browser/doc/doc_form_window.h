// The form controls' windows as the document builder asks for them: a
// control's window made with its element, the radio buttons' at the end of
// their form, the values saved for a page's forms read back, a text area's
// window filled, and a control's window destroyed with its element.
//
// Until the forms module lands no control gets a window: the calls answer
// success and the elements keep the sizes the builder gives them; no saved
// values exist.
#pragma once
#include <stdint.h>

#include "doc_element.h"

// 1 made (or, for hidden fields, nothing to make), 0 failure.
int FormCreateControl(ControlElement* element, Frame* frame);
int FormCreateRadio(ControlElement* element, Frame* frame);
// 1 when the control's form had saved values; the control's restored value
// is then the occurrence-th (from 0) value saved for it, or null.
int FormRestoreValue(ControlElement* control, Frame* frame, int32_t occurrence);
// Empties a text area's window and puts text in; false when memory ran out
// for it.
bool FormFillTextArea(ControlElement* element, const char* text);
// Adds an item at the end of a selection list's window; selects item index.
void FormListAdd(VuHandle window, const char* text);
void FormListSelect(VuHandle window, int32_t index);
void FormDestroyControl(Frame* frame, ControlElement* element);
