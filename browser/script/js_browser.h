// The browser objects page scripts reach the browser through: Window with
// its timers and dialogs, the deferred actions with Location, Link and
// History, Navigator, MimeType, Image and the element arrays, Document with
// document.write, Form and Element, select lists and Option, Date and Math.
// Every class keeps a pair of frame and layout element (JsElementData) and
// reads the page on every access.
#pragma once
#include <stdint.h>

#include "js.h"
#include "js_entry_internal.h"

struct ResponseRec;
struct ImageRef;

#pragma pack(push, 1)

// One pending setTimeout of a frame (JsFrameState::timers, new ones at the
// end).
struct ScriptTimer {
    ScriptTimer* prev;
    ScriptTimer* next;
    uint32_t id;        // 256 to 511: the page window's timer id
    uint32_t interval;  // milliseconds as asked (0 stays 0)
    char* code;         // heap copy
};

// One browser action a script asked for, posted to the frame's page window
// once the outermost run has ended and no load runs.
struct ActionNode {
    Frame* frame;
    uint32_t message;  // VM_BRDOCOPEN, VM_BRDOCWRITTEN or VM_BRNAVIGATE
    char* data;        // heap text (the URL of a navigation) or null
    ActionNode* next;
    // A script of a page that came over the network asked for it: such a
    // navigation opens no local file, whatever the target frame shows.
    uint8_t fromNetwork;
    // A form's submission: the load's post marker, given to the load when
    // the page window takes the navigation (0: a GET).
    int16_t postMarker;
};

#pragma pack(pop)

static_assert(sizeof(ScriptTimer) == 20, "a timer record");
static_assert(sizeof(ActionNode) == 19, "an action node");

// Method numbers of the window's functions.
enum : uint32_t { JS_WINDOW_FIRST_METHOD = 1000, JS_WINDOW_FIRST_GLOBAL = 1100 };
enum : uint32_t { JS_TIMER_FIRST = 256, JS_TIMER_LAST = 511 };
// Access bits of the property tables (JsCheckSameOrigin).
enum : uint32_t { JS_ACCESS_READ = 4, JS_ACCESS_WRITE = 8, JS_ACCESS_BOTH = 12 };

#define JS_HANDLER(Name)                                                                           \
    uintptr_t Js##Name##Handler(JsContext* context, JsObject* object, uint32_t op, void* argument, \
                                void* out)
#define JS_METHOD(Name)                                                            \
    uint32_t Js##Name##Method(JsContext* context, JsObject* self, uint32_t method, \
                              JsObject* arguments, JsObject** out)

// ---- Window, timers and dialogs ----
JS_HANDLER(Window);
JS_METHOD(Window);
bool JsDefineObjectProperty(JsContext* context, JsObject* object, uint32_t classCode,
                            const char* name, uintptr_t nativeData);
bool JsAddWindowMethods(JsContext* context, JsObject* window);
Frame* JsFrameOfWindow(JsObject* window);
Frame* JsParentDocumentFrame(Frame* frame);
bool JsIsDeclaredName(Frame* frame, const char* name);
void JsFreeDeclaredNames(Frame* frame);
ScriptTimer* JsFindTimer(Frame* frame, uint32_t id);
void JsRemoveTimer(Frame* frame, uint32_t id);
void JsFreeFrameTimers(Frame* frame);
void JsStopFrameTimers(Frame* frame);
void JsRestartFrameTimers(Frame* frame);
void JsStopAllTimers(Frame* frame);
// The page window's timer 256-511 expired.
void JsTimerExpired(Frame* frame, uint32_t id);
// The window's methods of their own files (as JsWindowMethod's cases: self
// is a window object).
uint32_t JsSetTimeout(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsClearTimeout(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsAlert(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsConfirm(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsPrompt(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
// The prompt dialog (208 of the browser's dialog module).
int32_t JsPromptDlgProc(uint32_t dialog, uint32_t msg, uint32_t p1, uint32_t p2);

// ---- deferred actions, Location, Link, History ----
ActionNode* JsQueueAction(Frame* frame, uint32_t message, char* data);
void JsPostNextAction(void);
void JsDropQueuedActions(Frame* frame);  // null: every frame's
// A frame's document was cleared: its document.open and written-text
// actions go; its navigations stay (each loads a page of its own, and the
// second of two stores into location follows the first's load).
void JsDropDocumentActions(Frame* frame);
bool JsActionsQueued(void);
const char* JsGetUrlPart(const char* url, uint32_t part, uint32_t* length);
JsObject* JsGetUrlPartText(Frame* frame, char** slot, uint32_t part);
uint32_t JsSetUrlPart(Frame* frame, char** slot, uint32_t part, const char* text);
JS_HANDLER(Location);
JS_METHOD(Location);
JS_HANDLER(Link);
JS_HANDLER(History);
JS_METHOD(History);

// ---- Navigator, MimeType, Image and the element arrays ----
JS_HANDLER(Navigator);
JS_METHOD(Navigator);
JS_HANDLER(MimeType);
JS_HANDLER(MimeTypeArray);
JS_HANDLER(Image);
JS_HANDLER(Array);  // the eight element arrays' handler
uint32_t JsImageSetSrc(Frame* frame, LayoutElement* image, const char* url);
uint32_t JsImagePreload(Frame* frame, const char* url);
bool JsRegisterNamedObject(JsContext* context, uint32_t classCode, JsObject* object,
                           const char* name);
void JsRefreshFrame(Frame* frame);
// Stores a page's object under its name on a holder (document, form),
// unless the name is one of the holder's own class (an array, a computed
// property, the location): true when stored or left.
bool JsStoreObjectName(JsContext* context, JsObject* holder, const char* name, JsObject* object);
// The pictures the frame's images left by a src swap go: called before the
// frame's elements are freed.
void JsFreeSavedImages(Frame* frame);

// ---- Document and document.write ----
JS_HANDLER(Document);
JS_METHOD(Document);
ResponseRec* JsSchemeHandler(Frame* frame, const char* url);
void JsOpenDocument(Frame* frame);
void JsShowWrittenText(Frame* frame);
uint32_t JsDocumentWrite(JsContext* context, Frame* frame, JsObject* arguments, bool newline);
void JsQueueDocumentOpen(Frame* frame);
void JsDocumentClose(Frame* frame);
char* JsLastModified(Frame* frame);
uint32_t JsSetDomain(Frame* frame, char* text);
// The frame's colours by field (its fields are packed: no pointer to them
// is handed on).
enum : uint32_t { JS_COLOUR_TEXT = 0, JS_COLOUR_BACKGROUND = 1, JS_COLOUR_LINK = 2 };
uint32_t JsSetColor(Frame* frame, uint32_t field, char* text);
const char* JsColorText(uint32_t colour);
// The load manager keeps the host of a new document URL as its domain.
void JsKeepHostName(Frame* frame);
// A frame's document was cleared: its queued actions go, unless the clear
// is the rewrite of document.open.
void JsFrameCleared(Frame* frame);

// ---- Form and Element ----
JS_HANDLER(Form);
JS_METHOD(Form);
JS_HANDLER(Element);
JS_METHOD(Element);
bool JsRegisterForm(JsContext* context, JsObject* form, const char* name);
JsObject* JsLastForm(JsContext* context, JsObject* control);
bool JsRegisterFormControl(JsContext* context, JsObject* control, const char* name);
JsObject* JsStringOrBlank(const char* text);

// ---- select lists and Option ----
JS_HANDLER(Select);
JS_METHOD(Select);
JS_HANDLER(Option);
uint32_t JsToIntegerArgument(JsContext* context, JsObject* value, double* out);
LayoutElement* JsNewOptionElement(const char* text, const char* value, bool defaultSelected,
                                  bool selected);
LayoutElement* JsInsertOptionElement(LayoutElement* select, const char* text, const char* value,
                                     bool defaultSelected, bool selected);
bool JsSetOptionContents(LayoutElement* option, const char* text, const char* value,
                         bool defaultSelected, bool selected);
void JsFreeOptionElement(LayoutElement* option);
LayoutElement* JsSelectOptionElement(LayoutElement* select, uint32_t n);

// ---- Date and Math ----
JS_HANDLER(Date);
JS_METHOD(Date);
double JsParseDate(char* text);
double JsComposeDate(uint32_t count, bool utc, const double* numbers);
void JsLocalZoneName(char* buffer);  // 9 bytes
JS_HANDLER(Math);
JS_METHOD(Math);
struct dos_exception;
int JsMathErrorHook(struct dos_exception* error);
void JsMathResult(double computed, double* result);

#undef JS_HANDLER
#undef JS_METHOD
