// The engine's calls in the document engine's table: the program installs
// them once before it starts, so that pages run their scripts.
#include <string.h>

#include "doc_frame.h"
#include "doc_script.h"
#include "js.h"
#include "doc_scheme.h"
#include "js_browser.h"

// The document engine names the classes and events by the engine's codes.
static_assert((uint32_t)DOC_OBJECT_ANCHOR == JST_ANCHOR &&
                  (uint32_t)DOC_OBJECT_ELEMENT == JST_ELEMENT &&
                  (uint32_t)DOC_OBJECT_FORM == JST_FORM &&
                  (uint32_t)DOC_OBJECT_IMAGE == JST_IMAGE &&
                  (uint32_t)DOC_OBJECT_LINK == JST_LINK &&
                  (uint32_t)DOC_OBJECT_OPTION == JST_OPTION,
              "class codes");
static_assert((uint8_t)DOC_EVENT_WINDOW_LOAD == (uint8_t)JSEV_WINDOW_LOAD &&
                  (uint8_t)DOC_EVENT_IMAGE_LOAD == (uint8_t)JSEV_IMAGE_LOAD,
              "event kinds");

namespace {

void runUrlScript(Frame* frame, const char* code) {
    if (!frame || !JsWindowOf(frame)) return;
    CompileUnit* unit = JsRunText(frame, code);
    if (!unit) return;
    JsRun(frame, unit, nullptr);
    JsFreeCode(frame, unit);
}

JsObject* createElementObject(Frame* frame, uint32_t classCode, LayoutElement* element) {
    JsObject* window = JsWindowOf(frame);
    return window ? JsCreateElementObject(window, classCode, frame, element) : nullptr;
}

void newWindowObject(Frame* frame) { JsNewWindowObject(frame); }

bool hasWindowObject(Frame* frame) { return JsWindowOf(frame) != nullptr; }

// A compile counts: its error box may be up.
bool scriptRunning(void) { return g_Js.runDepth > 0 || JsCompiling(); }

// The second parameter tells a navigation a network page's script asked
// for, and a submission's post marker; both stay with the action.
bool requeueAction(Frame* frame, uint32_t message, char* data, uint32_t p2) {
    ActionNode* node = JsQueueAction(frame, message, data);
    if (!node) return false;
    node->fromNetwork = (p2 & DOC_ACTION_FROM_NETWORK) ? 1 : 0;
    node->postMarker = (int16_t)(uint16_t)(p2 >> DOC_ACTION_MARKER_SHIFT);
    return true;
}

void freeAtoms(void) {
    // The objects' property names are the atoms' texts: the objects go
    // first.
    if (g_TopFrame) JsResetFrame(g_TopFrame);
    JsFreeAtoms();
}

}  // namespace

void JsInstall(void) {
    DocScriptCalls& t = g_DocScript;
    t.runScriptBlock = JsRunScriptBlock;
    t.runUrlScript = runUrlScript;
    t.bindWindowHandlers = JsBindWindowHandlers;
    t.createElementObject = createElementObject;
    t.bindElementHandlers = JsBindElementHandlers;
    t.queueEvent = JsQueueEvent;
    t.flushPendingEvents = JsFlushPendingEvents;
    t.dropPendingEvents = JsDropPendingEvents;
    t.fireOnClick = JsFireOnClick;
    t.fireOnSubmit = JsFireOnSubmit;
    t.fireOnReset = JsFireOnReset;
    t.fireOnSelect = JsFireOnSelect;
    t.fireOnChange = JsFireOnChange;
    t.fireOnFocus = JsFireOnFocus;
    t.fireOnBlur = JsFireOnBlur;
    t.fireOnChangeIfEdited = JsFireOnChangeIfEdited;
    t.fireMouseOverOut = JsFireMouseOverOut;
    t.fireImageLoad = JsFireImageLoad;
    t.fireWindowOnBlur = JsFireWindowOnBlur;
    t.fireWindowOnFocus = JsFireWindowOnFocus;
    t.fireOnUnload = JsFireOnUnload;
    t.resetFrame = JsResetFrame;
    t.detachFrameObjects = JsDetachFrameObjects;
    t.forgetFrame = JsForgetFrame;
    t.newWindowObject = newWindowObject;
    t.hasWindowObject = hasWindowObject;
    t.scriptRunning = scriptRunning;
    t.freeAtoms = freeAtoms;
    t.numberFrame = JsNumberFrame;
    t.forgetElements = JsForgetElements;
    t.openDocument = JsOpenDocument;
    t.showWrittenText = JsShowWrittenText;
    t.requeueAction = requeueAction;
    t.postNextAction = JsPostNextAction;
    t.actionsQueued = JsActionsQueued;
    t.dropQueuedActions = JsDropQueuedActions;
    t.frameCleared = JsFrameCleared;
    t.keepHostName = JsKeepHostName;
    t.timerExpired = JsTimerExpired;
    t.stopFrameTimers = JsStopFrameTimers;
    t.restartFrameTimers = JsRestartFrameTimers;
    t.stopAllTimers = JsStopAllTimers;
    // The text document.write collected after the parse is the page of a
    // "javascript:" URL.
    for (UrlSchemeRow* row = g_UrlSchemeTable; row->prefix[0]; ++row)
        if (!strcmp(row->prefix, "javascript:")) row->handler = JsSchemeHandler;
}
