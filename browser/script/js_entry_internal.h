// What the entry points' files share: the native data of element objects,
// the frame walks, and the stand-ins' calls until the browser objects come.
#pragma once
#include <stdint.h>

#include "js.h"

// The native data of an element object (and of a Document: element null):
// the frame and the layout element it stands for, read on every access.
struct JsElementData {
    Frame* frame;
    LayoutElement* element;
};

// A zeroed context of the frame for calls made outside a run.
JsContext JsFrameContext(Frame* frame);
// Whether the frame still belongs to the frame tree (a handler may have
// dropped it).
bool JsFrameAlive(const Frame* frame);
// The element's script object: the link's for link text, else its own.
JsObject* JsElementObject(LayoutElement* element);
// Runs the handler property of the object when it has one; the handler's
// result (0 false, 1 true, 999 nothing), or `none` without a handler or
// when it could not run.
int32_t JsFireHandler(Frame* frame, JsObject* object, const char* property, int32_t none);
// The pending events of a frame whose document goes.
void JsDropFrameEvents(Frame* frame);
// A frame goes: its state is freed, and its objects no longer name it.
void JsForgetFrame(Frame* frame);
// Whether a compile is under way on any frame.
bool JsCompiling(void);
// A sub-frame's 1-based number in the frames of the document that holds
// its frameset (nested framesets included).
void JsNumberFrame(Frame* frame, int32_t number);
// The frame's elements go while its window and document stay: their objects
// forget them and the document's arrays start again from 0.
void JsForgetElements(Frame* frame);
