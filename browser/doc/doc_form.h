// HTML forms: the control windows of a page (made while the document is
// built, kept over their elements, subclassed so that the page learns of
// clicks, Enter, Tab and focus), submitting and resetting a form, and the
// values of a page's forms saved as text for the history and restored when
// the page is built again.
#pragma once
#include <stdint.h>

#include "doc_element.h"

struct PresSpace;

// 1 made (or, for hidden fields and image buttons, nothing to make), 0
// failure.
int FormCreateControl(ControlElement* element, Frame* frame);
int FormCreateRadio(ControlElement* element, Frame* frame);
// Moves every control window of the frame over its element.
void FormPlaceControls(Frame* frame);
void FormDestroyControl(Frame* frame, ControlElement* element);
int32_t FormControlProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
// The control's own (pre-subclass) window procedure, or null; frame and
// element receive the control's.
void* FormFindControl(VuHandle pageWindow, int16_t windowId, Frame** frame,
                      ControlElement** element);
void FormDrawFocus(PresSpace* ps, ControlElement* element, const Rect* rect);
// A new URL, or null; sets the target frame and the next load's post
// marker.
char* FormSubmit(Frame* frame, ControlElement* submit, FormElement* form, const char* extra);
// 0 when cancelled.
int FormReset(Frame* frame, FormElement* form);
// A new text: text (consumed; null starts empty) with value URL-encoded
// and appended; null when out of memory.
char* FormEncodeAppend(char* text, const char* value, Frame* frame);
// 1 when the document has a form; out receives a new text per form.
int FormSaveValues(char* out[FRAME_SAVED_FORMS], Frame* frame);
char* FormSaveState(Frame* frame, ControlElement* control, FormElement* form);
// 1 when the control's form had saved values; the control's restored value
// is then the occurrence-th (from 0) value saved for it, or null.
int FormRestoreValue(ControlElement* control, Frame* frame, int32_t occurrence);
char* FormFindSavedValue(const char* id, const char* saved, int32_t occurrence, Frame* frame);
char* FormUrlDecode(const char* text);
char* FormGetParam(const char* query, const char* key);

// The builder's calls on a control's window: a text area's window emptied
// and filled (false when memory ran out for it), an item added at the end
// of a selection list (false when it could not be), item index selected.
bool FormFillTextArea(ControlElement* element, const char* text);
bool FormListAdd(VuHandle window, const char* text);
void FormListSelect(VuHandle window, int32_t index);
