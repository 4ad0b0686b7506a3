// The document engine's way to the page-script engine: one table of calls,
// all null while no engine is installed (the reduced build, the document
// engine's own tests). The engine fills it when the program starts; the
// document engine calls it only through this table, and only where scripts
// run: script elements, event-handler attributes, element objects, the
// events the user and the loads set off, and a document's reset.
#pragma once
#include <stdint.h>

struct Frame;
struct LayoutElement;
struct TagRecord;
struct JsObject;

// Kinds of the events a load leaves to fire when it has ended.
enum : uint8_t { DOC_EVENT_WINDOW_LOAD = 1, DOC_EVENT_IMAGE_LOAD = 2 };

// The second parameter of an action posted to a page window: bit 0 tells
// that a network page's script asked for it, bits 16-31 carry a form
// submission's post marker (a navigation posts only when they are not 0).
enum : uint32_t { DOC_ACTION_FROM_NETWORK = 1, DOC_ACTION_MARKER_SHIFT = 16 };

// The script classes of the objects the element builder asks for.
enum : uint32_t {
    DOC_OBJECT_ANCHOR = 1,
    DOC_OBJECT_ELEMENT = 9,
    DOC_OBJECT_FORM = 13,
    DOC_OBJECT_IMAGE = 16,
    DOC_OBJECT_LINK = 19,
    DOC_OBJECT_OPTION = 30,
    DOC_OBJECT_OPTION_ARRAY = 31,
};

#pragma pack(push, 1)

struct DocScriptCalls {
    // A script element's text from just after its tag: true with the
    // position of its end tag, false while the end tag is not in the text.
    bool (*runScriptBlock)(const char* text, Frame* frame, const char** position);
    // The code of a "javascript:" URL, run in the frame's context.
    void (*runUrlScript)(Frame* frame, const char* code);
    // The handlers of a body or frameset tag (TAG_BODY, TAG_FRAMESET) on the
    // frame's window.
    void (*bindWindowHandlers)(Frame* frame, TagRecord* tag, int32_t tagKind);
    // The script object of an element (class code as the script classes
    // number them), placed in its document's arrays; null when none.
    JsObject* (*createElementObject)(Frame* frame, uint32_t classCode, LayoutElement* element);
    void (*bindElementHandlers)(Frame* frame, LayoutElement* element, TagRecord* tag,
                                JsObject* object);
    void (*queueEvent)(uint8_t kind, Frame* frame, LayoutElement* element);
    void (*flushPendingEvents)(void);
    void (*dropPendingEvents)(void);
    // 0 when a handler returned false (the action stops), else non-zero.
    int32_t (*fireOnClick)(Frame* frame, LayoutElement* element);
    int32_t (*fireOnSubmit)(Frame* frame, LayoutElement* form);
    int32_t (*fireOnReset)(Frame* frame, LayoutElement* form);
    void (*fireOnSelect)(Frame* frame, LayoutElement* control);
    void (*fireOnChange)(Frame* frame, LayoutElement* control);
    void (*fireOnFocus)(Frame* frame, LayoutElement* control);
    void (*fireOnBlur)(Frame* frame, LayoutElement* control);
    void (*fireOnChangeIfEdited)(Frame* frame, LayoutElement* control);
    void (*fireMouseOverOut)(Frame* frame, LayoutElement* element);
    void (*fireImageLoad)(Frame* frame, LayoutElement* image);
    void (*fireWindowOnBlur)(Frame* frame);
    void (*fireWindowOnFocus)(Frame* frame);
    void (*fireOnUnload)(Frame* frame);
    // A frame's document goes: its script state is released.
    void (*resetFrame)(Frame* frame);
    // A frame goes: its script state with it (the top frame's takes every
    // object and name of the page).
    void (*forgetFrame)(Frame* frame);
    // A frame gets a new window object (the old one's element links go).
    void (*detachFrameObjects)(Frame* frame);
    void (*newWindowObject)(Frame* frame);
    bool (*hasWindowObject)(Frame* frame);
    // Whether a script runs now (timers and change events wait for it).
    bool (*scriptRunning)(void);
    // The end of the page view: the page's objects and the shared names of
    // its scripts go.
    void (*freeAtoms)(void);
    // A sub-frame's number in its document's frames (1-based: the frames
    // array's entry one below).
    void (*numberFrame)(Frame* frame, int32_t number);
    // A frame's document is begun again without being cleared (a frameset
    // reloaded): its element objects forget the elements that go, and its
    // document's arrays start empty.
    void (*forgetElements)(Frame* frame);

    // The browser actions scripts queued (document.open, the written text
    // shown, navigations): the page window takes one at a time.
    void (*openDocument)(Frame* frame);     // VM_BRDOCOPEN
    void (*showWrittenText)(Frame* frame);  // VM_BRDOCWRITTEN
    // An action that arrived while a load or a script runs goes back to the
    // end of the queue (the data and the second parameter with it); false
    // when it could not (the data is then the caller's).
    bool (*requeueAction)(Frame* frame, uint32_t message, char* data, uint32_t p2);
    // Posts the first queued action, when there is one.
    void (*postNextAction)(void);
    bool (*actionsQueued)(void);
    // Drops the frame's queued actions (every frame's for null).
    void (*dropQueuedActions)(Frame* frame);
    // A frame's document was cleared (its queued actions go unless the
    // clearing is a document's rewrite).
    void (*frameCleared)(Frame* frame);
    // The load manager gave the frame a new document URL: the document's
    // domain is kept from it.
    void (*keepHostName)(Frame* frame);

    // Script timers (the page window's timer ids 256 to 511).
    void (*timerExpired)(Frame* frame, uint32_t id);
    void (*stopFrameTimers)(Frame* frame);     // the records stay
    void (*restartFrameTimers)(Frame* frame);  // with their intervals
    void (*stopAllTimers)(Frame* frame);       // the frame and every frame after it
};

#pragma pack(pop)

extern DocScriptCalls g_DocScript;

// Scripts run: the setting is on and an engine is installed.
bool DocScriptingOn(void);
