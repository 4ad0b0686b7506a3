// The page-script engine: values and objects, atoms, the run context, the
// compiler's records, and every call the engine's files share. The browser
// objects' classes add their own calls in their files' headers.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct Frame;
struct LayoutElement;
struct TagRecord;
struct JsObject;
struct JsContext;
struct JsProperty;
struct JsScopeNode;
struct JsNameNode;
struct CodeNode;
struct CompileUnit;
struct JsCompiler;
struct JsAtom;
struct JsHashTable;

// ---- type codes (the class table's rows) ----
enum : uint32_t {
    JST_SCRIPT_CLASS = 0,  // made by a script constructor's name
    JST_ANCHOR = 1,
    JST_ANCHOR_ARRAY = 2,
    JST_APPLET_ARRAY = 3,
    JST_ARRAY = 4,
    JST_BOOLEAN = 5,
    JST_BOOLEAN_VALUE = 6,
    JST_DATE = 7,
    JST_DOCUMENT = 8,
    JST_ELEMENT = 9,
    JST_EMBED_ARRAY = 10,
    JST_FUNCTION = 11,
    JST_FUNCTION_VALUE = 12,
    JST_FORM = 13,
    JST_FORM_ARRAY = 14,
    JST_HISTORY = 15,
    JST_IMAGE = 16,
    JST_IMAGE_ARRAY = 17,
    JST_INPUT_ARRAY = 18,
    JST_LINK = 19,
    JST_LINK_ARRAY = 20,
    JST_LOCATION = 21,
    JST_MATH = 22,
    JST_MIME_TYPE = 23,
    JST_MIME_TYPE_ARRAY = 24,
    JST_NAVIGATOR = 25,
    JST_NUMBER = 26,
    JST_NUMBER_VALUE = 27,
    JST_NULL = 28,
    JST_OBJECT = 29,
    JST_OPTION = 30,
    JST_OPTION_ARRAY = 31,
    JST_PLUGIN_ARRAY = 32,
    JST_STRING = 33,
    JST_STRING_VALUE = 34,
    JST_UNDEFINED = 35,
    JST_WINDOW = 36,
};

// Number special states (value flags).
enum : uint8_t { JSF_NAN = 1, JSF_POS_INFINITY = 2, JSF_NEG_INFINITY = 4 };

// GC flags.
enum : uint8_t { JSGC_MARKED = 0x80, JSGC_KEEP = 0x40, JSGC_KEEP_IMAGE = 0x10 };

// The flags word of a new object: value flags in the low byte, GC flags in
// the high byte.
#define JS_FLAGS_WORD(valueFlags, gcFlags) ((uint32_t)(valueFlags) | ((uint32_t)(gcFlags) << 24))

// Options of the creation calls.
enum : uint32_t { JSNEW_CONSTRUCT = 2 };

// Property flags.
enum : uint32_t { JSP_READONLY = 1, JSP_HIDDEN = 2 };

// Results of JsToNumber and the numeric argument helpers.
enum : uint32_t { JSV_FINITE = 1, JSV_NAN = 2, JSV_NEG_INFINITY = 3, JSV_POS_INFINITY = 4 };

// Primitive kinds (typeof) and wrapper kinds.
enum : uint32_t {
    JSK_NUMBER = 0,
    JSK_BOOLEAN = 1,
    JSK_STRING = 2,
    JSK_FUNCTION = 3,
    JSK_UNDEFINED = 4,
    JSK_OBJECT = 5,
};
enum : uint32_t {
    JSW_NUMBER = 0,
    JSW_BOOLEAN = 1,
    JSW_STRING = 2,
    JSW_DATE = 6,
    JSW_WINDOW = 7,
    JSW_DOCUMENT = 8,
    JSW_NAVIGATOR = 9,
    JSW_HISTORY = 12,
    JSW_LOCATION = 14,
    JSW_NULL = 16,
    JSW_FORM = 17,
    JSW_FORM_ELEMENT = 18,
    JSW_OTHER = 19,
};

// Class-handler operations.
enum : uint32_t {
    JSOP_CONSTRUCT = 1,         // argument: the arguments object
    JSOP_DESTROY = 2,           //
    JSOP_INIT_PROTOTYPE = 3,    // argument: the constructor
    JSOP_INIT_CONSTRUCTOR = 4,  //
    JSOP_NEXT_PROPERTY = 5,     // argument: previous name or null; out: JsObject** string or null
    JSOP_TO_STRING = 6,         // result: a string value
    JSOP_VALUE_OF = 7,          // result: a number value
    JSOP_TO_BOOLEAN = 8,        // result: the true or false value
    JSOP_GET_PROPERTY = 9,      // argument: name; out: JsObject**
    JSOP_PUT_PROPERTY = 10,     // argument: name; out: the value (JsObject*)
    JSOP_ADD_WINDOW_FUNCTIONS = 11,
};

// Method ids every class shares.
enum : uint32_t {
    JSM_TO_STRING = 101,
    JSM_VALUE_OF = 103,
    JSM_EVAL = 105,
    JSM_CALLED = 106,  // the class constructor called as a plain function
    JSM_OWN = 1001,    // the classes' own methods from here
};

// The out value of a method that pushed its result itself.
#define JS_OUT_NONE ((JsObject*)(intptr_t)-1)

// Error codes (messages in the error table). Codes from 39 on are ours.
enum : uint32_t {
    JSE_GENERIC = 5,  // a missing value: "JavaScript error."
    JSE_COMPILE = 7,
    JSE_MISSING_LEFT_PAREN = 8,
    JSE_MISSING_RIGHT_PAREN = 9,
    JSE_MISSING_LEFT_BRACKET = 10,
    JSE_MISSING_RIGHT_BRACKET = 11,
    JSE_MISSING_MEMBER = 12,
    JSE_MISSING_EXPRESSION = 13,
    JSE_MISSING_CONSTRUCTOR = 14,
    JSE_EXPECTING_OBJECT = 15,
    JSE_NOT_OBJECT = 16,
    JSE_NOT_FUNCTION = 17,
    JSE_NOT_NUMBER = 18,
    JSE_NO_PROPERTIES = 19,
    JSE_CONST_SOURCE = 20,
    JSE_MISSING_SEMICOLON = 21,
    JSE_SYNTAX = 22,
    JSE_MISSING_QUOTE = 23,
    JSE_NO_MEMORY = 24,
    JSE_ARGUMENT_COUNT = 25,
    JSE_NOT_DEFINED = 26,
    JSE_STACK_OVERFLOW = 27,
    JSE_RECURSION = 28,
    JSE_OTHER_DOMAIN = 29,
    JSE_FOR_IN_LEFT = 30,
    JSE_READ_ONLY = 31,
    JSE_ASSIGNMENT = 32,
    JSE_RETURN = 33,
    JSE_INCOMPATIBLE = 34,
    JSE_RADIX_ONE = 35,
    JSE_NEW_WINDOW = 36,
    JSE_RANGE = 37,
    JSE_NOT_INTEGER = 38,
    // Ours: each failure its own text.
    JSE_MISSING_ARGUMENT = 39,  // a method's argument is missing
    JSE_EVAL_TEXT = 40,         // eval without a text
    JSE_SORT_ORDER = 41,        // a comparison function that gave no number
    JSE_TIMERS = 42,            // the 257th timer
    JSE_TOO_LONG = 43,          // a run past the time bound
    JSE_HEAP = 44,              // the page's scripts hold too much memory
    JSE_RADIX = 45,             // a radix outside 2 to 36
};

// Token ids (atom ids of the predefined names, keywords and operators).
enum : uint16_t {
    JSTOK_NAME_RESERVED = 501,
    JSTOK_PLUS = 601,
    JSTOK_ASSIGN = 619,
    JSTOK_EOF = 676,
    JSTOK_NULL = 678,
    JSTOK_TRUE = 679,
    JSTOK_FALSE = 680,
    JSTOK_START = 800,
    JSTOK_DECIMAL_POINT = 801,
    JSTOK_DECIMAL_EXPONENT = 802,
    JSTOK_INTEGER = 803,
    JSTOK_HEX = 804,
    JSTOK_OCTAL = 805,
    JSTOK_STRING = 806,
    JSTOK_OPERATOR = 807,
    JSTOK_ERROR = 809,
    JSTOK_FIRST_NAME = 810,
};

// Atom kinds.
enum : uint32_t { JSA_STRING = 0, JSA_NUMBER = 1, JSA_NAME = 2 };

// Stack slot kinds.
enum : uint8_t {
    JSS_NAME = 0,       // a name to resolve: object = the scope object holding it
    JSS_LABEL = 2,      // name field = the target CodeNode
    JSS_MEMBER = 5,     // a member name after "."
    JSS_VALUE = 6,      // a value or reference (object, name or null)
    JSS_CONSTRUCT = 7,  // name field = the return CodeNode
    JSS_CALL = 8,       // name field = the return CodeNode
    JSS_EVAL = 9,
};

// CodeNode kinds and constant subkinds.
enum : uint8_t { JSC_NAME = 0, JSC_OP = 1, JSC_LABEL = 2, JSC_CONST = 3, JSC_END = 10 };
enum : uint8_t {
    JSK_CONST_INTEGER = 0,
    JSK_CONST_NUMBER = 1,
    JSK_CONST_BOOLEAN = 2,
    JSK_CONST_STRING = 3,
    JSK_CONST_NULL = 4,
    JSK_CONST_UNDEFINED = 5,
};

// Compile modes and states.
enum : uint8_t {
    JSCM_SCRIPT = 0,
    JSCM_FUNCTION = 1,
    JSCM_ELEMENT_HANDLER = 2,
    JSCM_WINDOW_HANDLER = 3,
    JSCM_TEXT = 5,
};
enum : uint8_t {
    JSCS_FOR_HEADER = 2,
    JSCS_PARAMETERS = 3,
    JSCS_AFTER_IF = 4,
    JSCS_NORMAL = 5,
    JSCS_END_TAG = 6,
    JSCS_BEYOND_END = 7,
    JSCS_ERROR = 8,
};

// Pending event kinds.
enum : uint8_t { JSEV_WINDOW_LOAD = 1, JSEV_IMAGE_LOAD = 2 };

// A handler's result when it returned nothing.
enum : int32_t { JS_RESULT_NONE = 999 };

typedef uintptr_t (*JsClassHandler)(JsContext* context, JsObject* object, uint32_t op,
                                    void* argument, void* out);
typedef uint32_t (*JsMethodFunction)(JsContext* context, JsObject* self, uint32_t method,
                                     JsObject* arguments, JsObject** out);
typedef uint32_t (*JsHashFunction)(const char* text, uint32_t kind);
typedef int32_t (*JsCompareFunction)(const char* key, const void* payload);

#pragma pack(push, 1)

union JsValue {
    double number;
    int32_t truth;
    char* text;
    void* pointer;
    uint32_t words[2];
};

struct JsObject {
    JsObject* next;  // the global object list, newer
    JsObject* prev;  // older
    char* name;      // class name for objects made by name, else null
    uint8_t type;
    JsProperty* properties;  // newest first
    JsValue value;
    JsClassHandler handler;
    JsMethodFunction methods;
    uint8_t valueFlags;
    uint8_t reserved[2];
    uint8_t gcFlags;
    int32_t referenceCount;
};

struct JsProperty {
    JsProperty* next;
    JsObject* value;
    const char* name;  // the atom's text, owned by the atom table
    uint32_t flags;
    uint16_t atomId;
};

struct JsNativeFunction {
    uint32_t method;
    JsMethodFunction function;
};

struct JsNameNode {
    JsNameNode* next;
    char* name;
};

struct JsFunctionRecord {
    int32_t marker;  // -1
    char* name;      // owned; empty for an anonymous function
    uint32_t parameterCount;
    JsNameNode* parameters;
    JsNameNode* locals;
    CodeNode* body;
    JsObject* called;  // backup records only
    Frame* frame;      // the defining frame
    CompileUnit* unit;
};

struct JsHashNode {
    JsHashNode* next;
    JsHashNode** link;  // the link that points to this node
    // the payload follows
};

struct JsHashTable {
    uint32_t bucketCount;
    uint32_t entryCount;
    uint32_t counter;  // the atom table's next-id offset
    JsHashFunction hash;
    JsCompareFunction compare;
    JsHashNode* buckets[1];  // bucketCount heads
};

struct JsAtom {
    char* text;
    uint16_t id;
    uint32_t kind;
};

struct JsStackSlot {
    uint8_t kind;
    const char* name;  // or a CodeNode for labels and frame slots
    JsObject* object;
};

struct JsScopeNode {
    char* name;
    JsObject* object;  // null for the call-frame marker "#FD"
    JsScopeNode* next;
};

// A saved window of a call that switched frames.
struct JsWindowNode {
    JsWindowNode* next;
    JsObject* window;
};

struct JsContext {
    Frame* frame;
    JsScopeNode* scopes;
    JsObject* activation;
    JsStackSlot* stack;
    int32_t depth;
    JsWindowNode* savedWindows;
    int32_t steps;
    // Beside the record of one run: the run's result pointer, the run this
    // one is nested in (every active run's stack is a root of the collector),
    // and the stack size taken at set-up.
    int32_t* result;
    JsContext* outer;
    int32_t stackSize;
};

union CodeOperand {
    JsAtom* atom;
    uint16_t op;
    CodeNode* target;
    struct {
        uint8_t subkind;
        union {
            int32_t integer;
            double number;
            int32_t truth;
            const char* text;
        };
    } constant;
};

struct CodeNode {
    uint8_t kind;
    CodeNode* next;
    CodeOperand operand;
};

struct CompileUnit {
    uint32_t parameterCount;
    CodeNode* first;
    CodeNode* insertion;
    char* name;
    JsObject* owner;
    CompileUnit* next;
    uint32_t functionParameterCount;
    JsNameNode* parameters;
    JsNameNode* locals;
};

struct JsCompiler {
    uint8_t mode;
    Frame* frame;
    LayoutElement* element;
    CompileUnit* unit;
    CompileUnit* savedUnit;
    JsAtom* atom;
    const char* name;
    const char* sourceStart;
    const char* tokenStart;
    const char* sourceEnd;
    const char* previousLineStart;
    const char* lineStart;
    uint32_t returnAllowed;
    uint32_t parameterCounter;
    uint8_t state;
    uint16_t previousToken;
};

struct PendingEvent {
    uint8_t kind;
    Frame* frame;
    LayoutElement* element;
    PendingEvent* next;
};

struct JsClassRow {
    uint32_t type;
    const char* name;
    JsClassHandler handler;
    JsMethodFunction methods;
};

struct JsPredefinedName {
    const char* text;
    uint16_t id;
};

#pragma pack(pop)

static_assert(sizeof(JsValue) == 8, "the value cell is 8 bytes");
static_assert(sizeof(JsObject) == 41, "the object record");
static_assert(offsetof(JsObject, value) == 17, "the value after the property list");
static_assert(offsetof(JsObject, valueFlags) == 33, "the flags word after the functions");
static_assert(sizeof(JsProperty) == 18, "the property node");
static_assert(sizeof(JsNativeFunction) == 8, "a native method");
static_assert(sizeof(JsFunctionRecord) == 36, "a compiled function");
static_assert(sizeof(JsAtom) == 10, "an atom");
static_assert(sizeof(JsStackSlot) == 9, "a stack slot");
static_assert(sizeof(CodeOperand) == 9, "the code operand");
static_assert(sizeof(CodeNode) == 14, "a code cell");
static_assert(sizeof(CompileUnit) == 36, "a compile unit");
static_assert(sizeof(JsCompiler) == 56, "the compile state");

// A frame's script state (the top frame's holds the atom table). Made on
// the frame's first compile or window object, freed by JsResetFrame.
struct JsFrameState {
    JsCompiler* compiler;
    JsHashTable* atoms;  // the top frame's; other frames share it
    CompileUnit* units;  // the script elements being run, newest first
    JsNameNode* declaredNames;
    JsObject* window;
    JsObject* document;
    JsObject* forms;
    JsObject* images;
    JsObject* links;
    JsObject* anchors;
    LayoutElement* mouseElement;  // the element last entered
    JsObject* mouseHandler;       // the object whose onmouseover ran last
    int32_t frameIndex;           // 1-based in the parent's frames array
    // The browser objects' state of the frame.
    struct ScriptTimer* timers;        // pending setTimeout records, oldest first
    JsObject* opener;                  // the window whose open() loaded this frame, or null
    char* writtenText;                 // what document.write collected after the parse
    uint8_t documentOpened;            // a write sequence is open (0x901B queued)
    uint8_t showQueued;                // a 0x901C is queued for the sequence
    struct JsSavedImage* savedImages;  // pictures left by an image's src swap (js_image.cpp)
    char* cookie;  // document.cookie's text, or null: no property name reaches it
};

// The engine's globals: touched only from the message loop.
struct JsEngine {
    JsObject* head;  // the global object list
    JsObject* tail;
    const char* cursor;  // the lexer's next character
    uint16_t token;      // the current token id
    int32_t runDepth;
    uint32_t statements;  // statement ends of all runs
    uint32_t ticks;       // progress ticks
    uint32_t evalCounter;
    uint8_t allDestroyed;
    int32_t stackSize;  // javascriptstacksize
    int32_t garbage;    // javascriptgarbage
    PendingEvent* pending;
    uint8_t runningPending;
    JsContext* active;  // the innermost run
    // Bounds: a run (from the outermost set-up) may take this long on the
    // machine's clock, and the objects the page's scripts hold this much.
    uint32_t runStart;  // milliseconds, at the outermost set-up
    uint32_t objectCount;
    uint32_t heapBytes;
    // Values native code still needs while it runs script (JsRootPush).
    JsObject* roots[64];
    int32_t rootCount;
    // The heap bound was told in this outermost run (the run's set-up clears
    // it): JsHeapCharge shows JSE_HEAP at most once per run.
    uint8_t heapReported;
};
extern JsEngine g_Js;

enum : uint32_t {
    JS_RUN_LIMIT_MS = 20000,              // a run longer than this ends with JSE_TOO_LONG
    JS_HEAP_LIMIT = 16u * 1024u * 1024u,  // bytes of objects and texts
    JS_ATOM_ID_LIMIT = 0xFFFF,            // the last id a new name may take
};

// ---- memory ----
void* JsAlloc(uint32_t size);  // zero-filled; null when out of memory
char* JsStrDup(const char* text);
// Heap accounting of objects and texts: false (nothing charged) past the bound.
bool JsHeapCharge(uint32_t bytes);
void JsHeapRelease(uint32_t bytes);
// Values native code holds across a call that runs script: roots of every
// collection until popped.
bool JsRootPush(JsObject* object);
void JsRootPop(int32_t n);

// ---- hash table ----
JsHashTable* JsHashCreate(uint32_t buckets, JsHashFunction hash, JsCompareFunction compare);
void* JsHashNodeAlloc(uint32_t payloadSize);
void* JsHashInsert(JsHashTable* table, void* payload, uint32_t kind);
void* JsHashLookup(JsHashTable* table, const char* key, uint32_t kind);
void JsHashRemove(JsHashTable* table, void* payload);
void JsHashFreeAll(JsHashTable* table, void (*callback)(void* payload));
uint32_t JsHashString(const char* text, uint32_t kind);
int32_t JsHashCompare(const char* key, const void* payload);

// ---- atoms ----
extern const JsPredefinedName PredefinedNameTable[];
JsHashTable* JsAtomTable(Frame* frame);  // the top frame's table, or null
bool JsInitAtoms(Frame* frame);
JsAtom* JsAtomAdd(Frame* frame, JsHashTable* table, const char* text, uint32_t kind);
JsAtom* JsAtomLookup(JsHashTable* table, const char* text, uint32_t kind);
// The atom of (text, kind), added with the next id (810 and up) when new;
// null (error 24 reported) when it cannot be, also when the next id would
// pass JS_ATOM_ID_LIMIT.
JsAtom* JsAtomIntern(Frame* frame, const char* text, uint32_t kind);
void JsFreeAtoms(void);

// ---- objects ----
extern const JsClassRow ClassTable[36];
JsObject* JsNewObject(JsContext* context, const char* name, uint32_t type, uintptr_t nativeData,
                      uint32_t flagsWord, uint32_t options);
JsObject* JsNewValue(JsContext* context, const char* name, uint32_t type, uintptr_t value,
                     uint32_t flagsWord, uint32_t options);
JsObject* JsNewObjectByType(JsContext* context, uint32_t type, uintptr_t value, uint32_t flagsWord,
                            uint32_t options);
JsObject* JsNewObjectByName(JsContext* context, const char* name, uintptr_t value,
                            uint32_t flagsWord, uint32_t options);
JsObject* JsNewNumber(double number, uint32_t special);
JsObject* JsNewString(const char* text);
JsObject* JsNewUndefined(void);
JsObject* JsNull(void);
JsObject* JsTrue(void);
JsObject* JsFalse(void);
JsObject* JsBoolean(bool truth);
void JsSetValueByType(JsObject* object, uint32_t type, uintptr_t value, uint32_t flagsWord);
void JsSetNumber(JsObject* object, uint32_t type, double number, uint32_t flagsWord);
void JsSetValueByName(JsObject* object, const char* name, uintptr_t value, uint32_t flagsWord);
void JsDestroyObject(JsContext* context, JsObject* object);
const char* JsClassName(const JsObject* object);
uint32_t JsClassTypeByName(const char* name);
JsClassHandler JsHandlerByName(const char* name);
JsMethodFunction JsMethodsByName(const char* name);
uint32_t JsPrimitiveKind(const JsObject* object);
uint32_t JsWrapperKind(const JsObject* object);
bool JsIsType(const JsObject* object, uint32_t type);
bool JsIsExactType(const JsObject* object, uint32_t type);
bool JsIsObjectValue(const JsObject* object);
bool JsIsUndefined(const JsObject* object);
bool JsIsCompiledFunction(const JsObject* object);  // a Function holding a JsFunctionRecord
// Defines a built-in class on a window: constructor (method 106, hidden),
// prototype, "constructor".
bool JsRegisterClass(JsContext* context, JsObject* window, const char* className);

// ---- properties ----
JsProperty* JsFindOwnProperty(const JsObject* object, const char* name);
JsProperty* JsFindProperty(JsContext* context, const JsObject* object, const char* name);
uint32_t JsLookupProperty(JsContext* context, JsObject* object, const char* name, JsObject** out);
uint32_t JsGetProperty(JsContext* context, JsObject* object, const char* name, JsObject** out);
uintptr_t JsPutProperty(JsContext* context, JsObject* object, const char* name, JsObject* value);
uintptr_t JsPutAndRead(JsContext* context, JsObject* object, const char* name, JsObject* value,
                       JsObject** out);
uint32_t JsSetProperty(JsContext* context, JsObject* object, const char* name, JsObject* value);
uint32_t JsSetPropertyNoCheck(JsContext* context, JsObject* object, const char* name,
                              JsObject* value);
uint32_t JsDefineProperty(JsContext* context, JsObject* object, const char* name, JsObject* value,
                          uint32_t flags);
JsProperty* JsAddProperty(JsContext* context, JsObject* object, const char* name, JsObject* value);
uintptr_t JsPutPropertyWithFlags(JsContext* context, JsObject* object, const char* name,
                                 JsObject* value, uint32_t flags);
uint32_t JsSetPropertyFlags(JsObject* object, const char* name, uint32_t bits);
uint32_t JsClearPropertyFlags(JsObject* object, const char* name, uint32_t bits);
uint32_t JsDeleteProperty(JsObject* object, const char* name);
JsProperty* JsNewProperty(const char* name, uint32_t flags);
JsObject* JsDefineMethod(JsContext* context, JsObject* object, const char* name, uint32_t method,
                         JsMethodFunction function);
uint32_t JsDefineNumber(JsContext* context, JsObject* object, const char* name, double number);

// ---- arguments and conversions ----
uint32_t JsGetArg(JsContext* context, JsObject* arguments, uint32_t index, JsObject** out);
uint32_t JsArgCount(JsContext* context, JsObject* arguments);
uint32_t JsGetPropertyString(JsContext* context, JsObject* object, const char* name,
                             const char** out);
uint32_t JsGetPropertyBoolean(JsContext* context, JsObject* object, const char* name, int32_t* out);
uint32_t JsGetPropertyNumber(JsContext* context, JsObject* object, const char* name, double* out);
uint32_t JsGetArgString(JsContext* context, JsObject* arguments, uint32_t index, const char** out);
uint32_t JsGetArgBoolean(JsContext* context, JsObject* arguments, uint32_t index, int32_t* out);
uint32_t JsGetArgNumber(JsContext* context, JsObject* arguments, uint32_t index, double* out);
uint32_t JsToString(JsContext* context, JsObject* object, const char** out);
uint32_t JsToBoolean(JsContext* context, JsObject* object, int32_t* out);
uint32_t JsToNumber(JsContext* context, JsObject* object, double* out);
JsObject* JsCallConversion(JsContext* context, JsObject* object, const char* method, uint32_t op);

// ---- the run context's stack ----
bool JsPushValue(JsContext* context, JsObject* object);
bool JsPushReference(JsContext* context, JsObject* object, const char* name);
bool JsPushSlot(JsContext* context, uint8_t kind, const void* nameOrPointer);
void JsPop(JsContext* context, int32_t n);
void JsRemoveSlot(JsContext* context, int32_t position);
uint8_t JsSlotKind(JsContext* context, int32_t position);  // 0xFF below the bottom
const char* JsSlotName(JsContext* context, int32_t position);
JsObject* JsSlotObject(JsContext* context, int32_t position);
void* JsSlotPointer(JsContext* context, int32_t position);
JsObject* JsSlotValue(JsContext* context, int32_t position, bool report);

// ---- error reporter ----
int32_t JsReportError(uint32_t code, const char* name);

// ---- lexer ----
void JsNextToken(JsCompiler* compiler);
bool JsUnescape(char* text);
void JsCompileError(JsCompiler* compiler, const char* message);

// ---- parser and emitter ----
CodeNode* JsEmit(JsCompiler* compiler, uint8_t kind, uint32_t value, JsAtom* atom);
CodeNode* JsEmitLabel(JsCompiler* compiler, CodeNode* target);
void JsPatchLabel(JsCompiler* compiler, CodeNode* label);
void JsPatchBreaks(JsCompiler* compiler, CodeNode* from);
CodeNode* JsMoveInsertion(JsCompiler* compiler, CodeNode* cell);
void JsRestoreInsertion(JsCompiler* compiler, CodeNode* saved);
bool JsAddParameter(JsCompiler* compiler, JsAtom* atom);
bool JsAddLocal(JsCompiler* compiler, JsAtom* atom);
void JsSetParameterCount(JsCompiler* compiler, uint32_t n);
bool JsBeginUnit(JsCompiler* compiler, const char* name, JsObject* owner);
CompileUnit* JsEndUnit(Frame* frame, JsCompiler* compiler, bool valueFlag, bool releaseFlag);
void JsParseProgram(JsCompiler* compiler);
void JsFreeUnit(CompileUnit* unit);
// A compiled function's record made from a finished unit (the record owns
// the unit).
JsFunctionRecord* JsNewFunctionRecord(Frame* frame, CompileUnit* unit, const char* name);

// ---- interpreter ----
bool JsRun(Frame* frame, CompileUnit* unit, int32_t* result);
bool JsExecute(JsContext* context, CodeNode* first, JsObject* self, int32_t* result);
bool JsCallMethodByName(Frame* frame, JsObject* object, const char* method, int32_t* result);
bool JsCallFunction(JsContext* context, JsObject* self, JsObject* function, JsObject** arguments,
                    uint32_t count, JsObject** out);
bool JsStartCall(JsContext* context, CodeNode** next, JsObject* self);
bool JsConstruct(JsContext* context, CodeNode** next);
bool JsReturn(JsContext* context, CodeNode** next, int32_t* result);
JsObject* JsMaterialise(JsObject* value);
JsObject* JsNormalise(JsObject* number);

// ---- collector and scopes ----
void JsMark(JsObject* object);
void JsCollect(JsContext* context);
void JsDestroyAllObjects(Frame* frame);
bool JsPushScope(JsContext* context, const char* name, JsObject* object);
void JsPopScope(JsContext* context);
void JsPopAllScopes(JsContext* context);
JsObject* JsResolveScope(JsContext* context, const char* name);
bool JsResolvePath(JsContext* context, const char* path, JsObject** object, const char** lastName);
JsObject* JsResolveName(JsContext* context, const char* path);
bool JsPushOwnerScopes(JsContext* context, JsObject* owner);

// ---- entry points ----
// Fills the document engine's table of script calls (the program's start-up
// does it once; without it pages run no scripts).
void JsInstall(void);
// The frame's new window object (class 36, the frame as its data), kept in
// its script state; the old one is left to the collector.
JsObject* JsNewWindowObject(Frame* frame);
JsFrameState* JsFrameScript(Frame* frame);  // made on first use; null when out of memory
JsObject* JsWindowOf(Frame* frame);         // the frame's window object, or null
CompileUnit* JsRunText(Frame* frame, const char* text);
CompileUnit* JsCompileTexts(Frame* frame, const char* const* texts, uint32_t count,
                            bool returnAllowed);
CompileUnit* JsCompileText(Frame* frame, const char* text, bool valueFlag);
bool JsRunScriptBlock(const char* text, Frame* frame, const char** position);
void JsFreeCode(Frame* frame, CompileUnit* unit);
bool JsBeginCompile(Frame* frame, LayoutElement* element, bool firstCompile, bool returnAllowed,
                    uint8_t mode, const char* name, JsObject* owner, const char* source);
bool JsBeginWindowHandler(Frame* frame, const char* attribute, JsObject* window);
bool JsBeginElementHandler(Frame* frame, LayoutElement* element, const char* attribute,
                           JsObject* object);
void JsBindWindowHandlers(Frame* frame, TagRecord* tag, int32_t tagKind);
void JsBindElementHandlers(Frame* frame, LayoutElement* element, TagRecord* tag, JsObject* object);
bool JsDefineHandler(Frame* frame, JsObject* object, CompileUnit* unit, const char* property);
bool JsHasHandler(JsObject* object, const char* property);
int32_t JsFireOnSubmit(Frame* frame, LayoutElement* form);
int32_t JsFireOnReset(Frame* frame, LayoutElement* form);
void JsFireOnSelect(Frame* frame, LayoutElement* control);
void JsFireOnChange(Frame* frame, LayoutElement* control);
void JsFireOnUnload(Frame* frame);
void JsFireWindowOnBlur(Frame* frame);
void JsFireWindowOnFocus(Frame* frame);
int32_t JsFireOnClick(Frame* frame, LayoutElement* element);
void JsFireOnFocus(Frame* frame, LayoutElement* control);
void JsFireOnBlur(Frame* frame, LayoutElement* control);
void JsFireOnChangeIfEdited(Frame* frame, LayoutElement* control);
void JsFireImageLoad(Frame* frame, LayoutElement* image);
void JsFireOnError(Frame* frame, LayoutElement* image);
void JsFireMouseOverOut(Frame* frame, LayoutElement* element);
void JsQueueEvent(uint8_t kind, Frame* frame, LayoutElement* element);
void JsFlushPendingEvents(void);
void JsDropPendingEvents(void);
JsObject* JsCreateElementObject(JsObject* window, uint32_t classCode, Frame* frame,
                                LayoutElement* element);
void JsDetachFrameObjects(Frame* frame);
void JsResetFrame(Frame* frame);

// ---- core classes and global functions ----
uintptr_t JsObjectHandler(JsContext* context, JsObject* object, uint32_t op, void* argument,
                          void* out);
uint32_t JsGenericMethods(JsContext* context, JsObject* self, uint32_t method, JsObject* arguments,
                          JsObject** out);
#define JS_CLASS(Name)                                                                             \
    uintptr_t Js##Name##Handler(JsContext* context, JsObject* object, uint32_t op, void* argument, \
                                void* out);                                                        \
    uint32_t Js##Name##Methods(JsContext* context, JsObject* self, uint32_t method,                \
                               JsObject* arguments, JsObject** out)
JS_CLASS(ArrayClass);
JS_CLASS(Boolean);
JS_CLASS(Function);
JS_CLASS(Number);
JS_CLASS(String);
JS_CLASS(Null);
JS_CLASS(Undefined);
#undef JS_CLASS
uint32_t JsEval(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsIsNaN(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsParseFloat(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsParseInt(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsGlobalEscape(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsGlobalUnescape(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsTaint(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
uint32_t JsUntaint(JsContext* context, JsObject* self, JsObject* arguments, JsObject** out);
bool JsCheckSameOrigin(JsContext* context, Frame* target, uint32_t flags, uint32_t access);
uint32_t JsNumberToString(JsContext* context, JsObject* number, int32_t radix, JsObject** out);
JsObject* JsArrayJoin(JsContext* context, JsObject* array, const char* separator);
// Helpers the core classes share.
// A number value of a double: NaN and the infinities become their flags.
JsObject* JsNumberValue(double number);
// A double truncated toward zero into 32 bits, saturated at the limits (NaN 0).
int32_t JsTruncate(double number);
// The length of the decimal number at the start of the text (blanks before
// it included), 0 when none can be read.
uint32_t JsScanDecimal(const char* text);
// Whether the whole name reads as one finite decimal number (blanks before
// it allowed), and the number.
bool JsReadsAsNumber(const char* name, double* number);
// A method's result: out is the value made; 1, or 24 when it could not be
// made (1 with a null out, which ends the run quietly, when the heap bound
// has been told already).
uint32_t JsMade(JsObject* made, JsObject** out);
// Defines "toString" (101) and "valueOf" (103) on a class's prototype.
bool JsDefineValueMethods(JsContext* context, JsObject* prototype);
