// Values, objects, properties, atoms and the hash table through their own
// calls: singletons, the global list and its heap account, class binding,
// the prototype chain, read-only properties, arguments, conversions of
// primitive values, the evaluation stack and the bounds of names and heap.
#include <math.h>

#include <set>
#include <string>

#include "js_browser.h"
#include "js_fixture.h"
#include "vu_heap.h"

namespace {

// Fields of the packed records are read by value: a reference to one may be
// misaligned.
template <class T>
T V(T value) {
    // EXPECT_EQ and its relatives take their operands by reference. What V returns is a temporary
    // copy with normal alignment, so they can bind to it whatever the field's offset in its
    // record.
    return value;
}

// The base fixture supplies the page these tests work on (Context, Window, Top), the script
// runners Run and Value, and boxes, the messages the engine has told so far. The tests that reach
// a bound or a refusal compare boxes as a whole, so one message too many fails as surely as a
// missing one.
struct Values : JsTest {
    static bool OnList(const JsObject* object) {
        // Compares by identity from head along next. A null argument gives false, because the loop
        // ends before it could match.
        for (JsObject* o = g_Js.head; o; o = o->next)
            if (o == object) return true;
        return false;
    }
    // A plain arguments object as a call makes it: "0".. and "length".
    JsObject* Arguments(std::initializer_list<JsObject*> values) {
        // For {one, "two"} the loop sets "0" and "1" and leaves i at 2, which then becomes
        // "length". The name buffer is reused on each turn; that works because a property keeps
        // its atom's text and not the caller's pointer.
        JsObject* a = JsNewObjectByType(Context(), JST_OBJECT, 0, 0, 0);
        uint32_t i = 0;
        for (JsObject* v : values) {
            char name[8];
            snprintf(name, sizeof name, "%u", i++);
            EXPECT_TRUE(JsSetProperty(Context(), a, name, v));
        }
        EXPECT_TRUE(JsDefineNumber(Context(), a, "length", i));
        return a;
    }
};

// ---- singletons ----

TEST_F(Values, NullAndBooleansAreSingletonsOffTheList) {
    EXPECT_EQ(JsNull(), JsNull());
    EXPECT_EQ(JsTrue(), JsTrue());
    EXPECT_NE(JsTrue(), JsFalse());
    EXPECT_EQ(JsBoolean(true), JsTrue());
    EXPECT_EQ(JsBoolean(false), JsFalse());
    EXPECT_EQ(JsNewObjectByType(Context(), JST_NULL, 0, 0, 0), JsNull());
    // The value argument is a truth, not a number to keep: 7 gives the same singleton as 1 does.
    EXPECT_EQ(JsNewObjectByType(Context(), JST_BOOLEAN_VALUE, 7, 0, 0), JsTrue());
    EXPECT_EQ(JsNewObjectByType(Context(), JST_BOOLEAN_VALUE, 0, 0, 0), JsFalse());
    EXPECT_EQ(JsNewObjectByName(Context(), "#Null", 0, 0, 0), JsNull());
    EXPECT_EQ(JsNewObjectByName(Context(), "#Boolean", 1, 0, 0), JsTrue());
    EXPECT_EQ(JsNewObjectByName(Context(), "#Boolean", 0, 0, 0), JsFalse());
    // Construction never turns a singleton into something else.
    EXPECT_EQ(JsNewObject(Context(), "#Boolean", 0, 1, 0, 0), JsTrue());
    EXPECT_EQ(V(JsTrue()->value.truth), 1);
    EXPECT_EQ(V(JsFalse()->value.truth), 0);
    EXPECT_STREQ(JsClassName(JsNull()), "#Null");
    EXPECT_STREQ(JsClassName(JsTrue()), "#Boolean");
    // The count is taken before the call, so a destroy that only looked harmless but took the
    // singleton out of the account would show as a difference.
    const uint32_t before = LiveObjects();
    JsDestroyObject(Context(), JsTrue());  // never destroyed
    EXPECT_EQ(LiveObjects(), before);
    EXPECT_FALSE(OnList(JsNull()));
    EXPECT_FALSE(OnList(JsTrue()));
    EXPECT_FALSE(OnList(JsFalse()));
    EXPECT_EQ(V(JsTrue()->handler), JsBooleanHandler);
    EXPECT_EQ(V(JsNull()->handler), JsNullHandler);
}

// ---- the global list and the heap account ----

TEST_F(Values, NewObjectsJoinTheTailAndLeaveWithTheirAccount) {
    // The fixture's page already has objects of its own, so the checks below are differences from
    // these two figures.
    const uint32_t bytes = g_Js.heapBytes, count = g_Js.objectCount;
    JsObject* a = JsNewNumber(1, 0);
    JsObject* b = JsNewString("abc");
    JsObject* c = JsNewObjectByName(Context(), "Point", 0, 0, 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(g_Js.tail, c);
    EXPECT_EQ(c->prev, b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(g_Js.objectCount, count + 3);
    // The 4 is "abc" with its terminator and the 6 is "Point" with its own. The number adds
    // nothing beyond its object, since its value lies inside the record.
    EXPECT_EQ(g_Js.heapBytes, bytes + 3 * sizeof(JsObject) + 4 + 6);
    ASSERT_TRUE(JsSetProperty(Context(), c, "length", a));  // a name the atoms hold already
    // The 10 is the 4 + 6 from above. The only growth is one property node; a name new to the atom
    // table would have been charged here as well and spoiled the sum.
    EXPECT_EQ(g_Js.heapBytes, bytes + 3 * sizeof(JsObject) + 10 + sizeof(JsProperty));
    EXPECT_EQ(V(a->referenceCount), 1);

    // Taking out the middle object first makes the list join its two neighbours, which is checked
    // from both sides: a's next and c's prev.
    JsDestroyObject(Context(), b);  // the middle one
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    // c still holds a through its property. Destroying c gives back the object, its name and the
    // property node but leaves a alive as the new tail, so a needs its own destroy below before
    // the account returns to where it began.
    JsDestroyObject(Context(), c);  // the tail
    EXPECT_EQ(g_Js.tail, a);
    EXPECT_EQ(a->next, nullptr);
    JsDestroyObject(Context(), a);
    EXPECT_EQ(g_Js.objectCount, count);
    EXPECT_EQ(g_Js.heapBytes, bytes);
}

TEST_F(Values, ResettingAValueKeepsTheAccount) {
    const uint32_t bytes = g_Js.heapBytes;
    // The fourth argument is the flags word. 0x40000000 shifted down by 24 bits is 0x40, and that
    // byte is what gcFlags shows.
    JsObject* o = JsNewObjectByName(Context(), "Point", 0, 0x40000000, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->gcFlags, JSGC_KEEP);  // the flags word's high byte
    EXPECT_EQ(o->type, JST_SCRIPT_CLASS);
    char* hello = JsStrDup("hello");
    // The reset drops the class name and the keep flag along with the old value. The account still
    // shows 6 extra bytes, but they are now those of "hello" with its terminator, the 6 of "Point"
    // having gone with the name.
    JsSetValueByType(o, JST_STRING, (uintptr_t)hello, 0);
    EXPECT_EQ(o->name, nullptr);
    EXPECT_EQ(V(o->handler), JsStringHandler);
    EXPECT_EQ(o->gcFlags, 0);
    EXPECT_EQ(g_Js.heapBytes, bytes + sizeof(JsObject) + 6);
    JsSetValueByName(o, "Shape", 0, 0);  // the old value is the caller's
    // Freed only after the reset, when the object no longer refers to the text. Freed earlier, the
    // object would have held a dangling pointer while the reset was reading it.
    VuFree(hello);
    EXPECT_STREQ(o->name, "Shape");
    EXPECT_EQ(V(o->handler), JsObjectHandler);
    // The 5 is dropped because an infinity flag comes with it. Turning the object into a number
    // also releases the name "Shape", which is why the account below is down to the bare object.
    JsSetNumber(o, JST_NUMBER, 5, JSF_POS_INFINITY);
    EXPECT_EQ(V(o->value.number), 0.0);  // the flag alone tells the value
    EXPECT_EQ(o->valueFlags, JSF_POS_INFINITY);
    EXPECT_EQ(V(o->handler), JsNumberHandler);
    EXPECT_EQ(g_Js.heapBytes, bytes + sizeof(JsObject));
    JsDestroyObject(Context(), o);
    EXPECT_EQ(g_Js.heapBytes, bytes);
}

TEST_F(Values, CreationPastTheHeapBoundFailsAndIsToldOnce) {
    ASSERT_TRUE(Run("1"));  // a run's set-up: the bound is told again
    // The bytes left before the limit. All charges below are measured from it, so the test doesn't
    // depend on how much the page itself has used.
    const uint32_t room = JS_HEAP_LIMIT - g_Js.heapBytes;
    // Leaves exactly 10 bytes, less than an object or a property node takes, so each creation
    // below has to fail.
    ASSERT_TRUE(JsHeapCharge(room - 10));
    EXPECT_EQ(JsNewNumber(1, 0), nullptr);
    EXPECT_EQ(JsNewString("x"), nullptr);
    EXPECT_EQ(JsNewObjectByName(Context(), "Point", 0, 0, 0), nullptr);
    EXPECT_EQ(JsNewProperty("fresh", 0), nullptr);
    // A refused charge must leave the account as it was: 11 bytes don't fit in the 10 left, and
    // the charge of 10 that follows still does.
    EXPECT_FALSE(JsHeapCharge(11));
    EXPECT_TRUE(JsHeapCharge(10));  // exactly to the bound
    // Gives back both charges that succeeded, room - 10 and 10, in one call.
    JsHeapRelease(room);
    // Five refusals came before this point, four creations and one charge, yet there is a single
    // message for the whole run.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Scripts of this page use too much memory."}));
    // The refusals leave nothing behind that blocks later work: once there is room again, creation
    // succeeds.
    JsObject* n = JsNewNumber(2, 0);
    EXPECT_NE(n, nullptr);
    JsDestroyObject(Context(), n);
}

TEST_F(Values, TheHeapBoundIsToldAgainInTheNextRun) {
    // The texts' atoms are made first: the compiles below need no memory.
    ASSERT_TRUE(Run("var a = 1 + 2"));
    // Both scripts run once while there is room. The same texts fail below because of the full
    // heap and not because of anything in them.
    ASSERT_TRUE(Run("var b = 3 + 4"));
    const uint32_t room = JS_HEAP_LIMIT - g_Js.heapBytes;
    // Takes all that is left, so that not even one byte can be charged during the two runs.
    ASSERT_TRUE(JsHeapCharge(room));
    EXPECT_FALSE(Run("var a = 1 + 2"));
    EXPECT_FALSE(Run("var b = 3 + 4"));
    JsHeapRelease(room);
    // One message for each failed run. The mark that keeps a second message back is cleared when a
    // run is set up, not when memory becomes free.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Scripts of this page use too much memory.",
                                               "Scripts of this page use too much memory."}));
    EXPECT_EQ(Value("5 + 6"), "11");
}

// Atoms live as long as the page: new literals count in its heap.
TEST_F(Values, NewLiteralsCountInTheHeap) {
    const uint32_t bytes = g_Js.heapBytes;
    // Interned directly, without a script, so the growth checked next comes from the atom alone.
    ASSERT_NE(JsAtomIntern(Top(), "aNameNotSeenBefore", JSA_NAME), nullptr);
    EXPECT_GT(g_Js.heapBytes, bytes);
    // Done before room is measured, so that whatever this run leaves in the heap is already part
    // of heapBytes. It also lets the bound be told again.
    ASSERT_TRUE(Run("1"));
    const uint32_t room = JS_HEAP_LIMIT - g_Js.heapBytes;
    // Leaves 8 bytes, far fewer than the literal's 44 characters need.
    ASSERT_TRUE(JsHeapCharge(room - 8));
    EXPECT_FALSE(Run("var s = \"a literal text long enough to pass the bound\""));
    JsHeapRelease(room - 8);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Scripts of this page use too much memory."}));
    // The same literal that was refused above compiles once there is room, so the failed attempt
    // left no half-made atom under that text.
    EXPECT_EQ(Value("\"a literal text long enough to pass the bound\".length"), "44");
}

// Long property names made at run time are atoms too: they meet the bound.
TEST_F(Values, LongPropertyNamesMeetTheHeapBound) {
    // Fourteen doublings make k 2^14 = 16384 characters long. Each turn of the second loop then
    // makes a new name of at least 16385, so all 2000 would need more than 32 million bytes. The
    // run is stopped at the bound before the loop ends.
    EXPECT_FALSE(
        Run("var o = new Object(); var k = \"k\"; var n = 0\n"
            "while (n < 14) { k = k + k; n = n + 1 }\n"
            "var i = 0\n"
            "while (i < 2000) { o[k + i] = 1; i = i + 1 }"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Scripts of this page use too much memory."}));
    // The two limits together show that the charge is made before the memory is taken, so the
    // bound is not overrun, and that the names are what filled the heap.
    EXPECT_LE(g_Js.heapBytes, (uint32_t)JS_HEAP_LIMIT);
    EXPECT_GT(g_Js.heapBytes, (uint32_t)JS_HEAP_LIMIT / 2);  // the names are held
}

TEST_F(Values, RootsHoldSixtyFourValues) {
    for (int i = 0; i < 64; i++) EXPECT_TRUE(JsRootPush(JsNull())) << i;
    // The 65th push is refused and doesn't raise the count: popping 64 below brings it to exactly
    // zero.
    EXPECT_FALSE(JsRootPush(JsNull()));
    JsRootPop(64);
    EXPECT_EQ(g_Js.rootCount, 0);
    JsRootPop(3);  // never below empty
    EXPECT_EQ(g_Js.rootCount, 0);
}

// ---- class binding and kinds ----

TEST_F(Values, TypesAndNamesBindTheirRows) {
    // One row for each type: the handler it must bind and the class name it must report. Names
    // with "#" belong to primitive values, those without to objects, and a null name stands for a
    // type that has no row of its own.
    struct Case {
        uint32_t type;
        JsClassHandler handler;
        const char* name;
    } cases[] = {
        {JST_BOOLEAN, JsBooleanHandler, "Boolean"},
        {JST_FUNCTION_VALUE, JsFunctionHandler, "#Function"},
        {JST_FUNCTION, JsFunctionHandler, "Function"},
        {JST_NUMBER_VALUE, JsNumberHandler, "#Number"},
        {JST_NUMBER, JsNumberHandler, "Number"},
        {JST_STRING_VALUE, JsStringHandler, "#String"},
        {JST_STRING, JsStringHandler, "String"},
        {JST_UNDEFINED, JsUndefinedHandler, "#Undefined"},
        {JST_ARRAY, JsArrayClassHandler, "Array"},
        {JST_OBJECT, JsObjectHandler, "Object"},
        {JST_WINDOW, JsWindowHandler, "Window"},
        {JST_DOCUMENT, JsDocumentHandler, "Document"},
        {JST_DATE, JsDateHandler, "Date"},
        {JST_OPTION, JsOptionHandler, "Option"},
        {JST_ANCHOR, JsObjectHandler, nullptr},        // no row: the end row
        {JST_SCRIPT_CLASS, JsObjectHandler, nullptr},  // the end row's own code
    };
    for (const Case& c : cases) {
        JsObject* o = JsNewObjectByType(Context(), c.type, 0, 0, 0);
        ASSERT_NE(o, nullptr) << c.type;
        EXPECT_EQ(V(o->handler), c.handler) << c.type;
        if (c.name)
            EXPECT_STREQ(JsClassName(o), c.name) << c.type;
        else
            EXPECT_EQ(JsClassName(o), nullptr) << c.type;
        // Names are also checked in the other direction, from name to type and handler, so a row
        // that binds by type but not by name would fail. Types without a name have nothing to look
        // up.
        if (c.name) {
            EXPECT_EQ(JsClassTypeByName(c.name), c.type) << c.name;
            EXPECT_EQ(JsHandlerByName(c.name), c.handler) << c.name;
        }
        JsDestroyObject(Context(), o);
    }
    // An unknown name is no error: it gives the script class type with the general object handler
    // and methods. Constructors defined by scripts depend on this.
    EXPECT_EQ(JsClassTypeByName("Point"), (uint32_t)JST_SCRIPT_CLASS);
    EXPECT_EQ(JsHandlerByName("Point"), JsObjectHandler);
    EXPECT_EQ(JsMethodsByName("Point"), JsGenericMethods);
    EXPECT_EQ(JsMethodsByName("String"), JsStringMethods);
    // A name no row carries binds to the end row and keeps its name.
    JsObject* p = JsNewObjectByName(Context(), "Point", 0, 0, 0);
    EXPECT_EQ(p->type, JST_SCRIPT_CLASS);
    EXPECT_STREQ(JsClassName(p), "Point");
    EXPECT_EQ(V(p->handler), JsObjectHandler);
    // A row's name binds by name whatever the type.
    JsObject* s = JsNewObjectByName(Context(), "String", 0, 0, 0);
    EXPECT_EQ(V(s->handler), JsStringHandler);
}

TEST_F(Values, KindsAndTypeTests) {
    // Primitive values have a kind of their own and JSW_OTHER as wrapper. Objects all have
    // JSK_OBJECT and are told apart by the wrapper kind, apart from Function and plain Object,
    // which share JSW_OTHER. In these rows objectValue is true exactly where the primitive kind is
    // JSK_OBJECT.
    struct Case {
        uint32_t type;
        uint32_t primitive, wrapper;
        bool objectValue;
    } cases[] = {
        {JST_NUMBER_VALUE, JSK_NUMBER, JSW_OTHER, false},
        {JST_NUMBER, JSK_OBJECT, JSW_NUMBER, true},
        {JST_BOOLEAN, JSK_OBJECT, JSW_BOOLEAN, true},
        {JST_STRING_VALUE, JSK_STRING, JSW_OTHER, false},
        {JST_STRING, JSK_OBJECT, JSW_STRING, true},
        {JST_FUNCTION_VALUE, JSK_FUNCTION, JSW_OTHER, false},
        {JST_FUNCTION, JSK_OBJECT, JSW_OTHER, true},
        {JST_UNDEFINED, JSK_UNDEFINED, JSW_OTHER, false},
        {JST_DATE, JSK_OBJECT, JSW_DATE, true},
        {JST_WINDOW, JSK_OBJECT, JSW_WINDOW, true},
        {JST_DOCUMENT, JSK_OBJECT, JSW_DOCUMENT, true},
        {JST_NAVIGATOR, JSK_OBJECT, JSW_NAVIGATOR, true},
        {JST_HISTORY, JSK_OBJECT, JSW_HISTORY, true},
        {JST_LOCATION, JSK_OBJECT, JSW_LOCATION, true},
        {JST_FORM, JSK_OBJECT, JSW_FORM, true},
        {JST_ELEMENT, JSK_OBJECT, JSW_FORM_ELEMENT, true},
        {JST_OPTION, JSK_OBJECT, JSW_FORM_ELEMENT, true},
        {JST_OPTION_ARRAY, JSK_OBJECT, JSW_FORM_ELEMENT, true},
        {JST_OBJECT, JSK_OBJECT, JSW_OTHER, true},
    };
    for (const Case& c : cases) {
        JsObject* o = JsNewObjectByType(Context(), c.type, 0, 0, 0);
        EXPECT_EQ(JsPrimitiveKind(o), c.primitive) << c.type;
        EXPECT_EQ(JsWrapperKind(o), c.wrapper) << c.type;
        EXPECT_EQ(JsIsObjectValue(o), c.objectValue) << c.type;
        JsDestroyObject(Context(), o);
    }
    // Null breaks the pattern of the table: its primitive kind is JSK_OBJECT, yet it is not an
    // object value. Code that needs a real object has to ask JsIsObjectValue and not compare the
    // kind.
    EXPECT_EQ(JsPrimitiveKind(JsNull()), (uint32_t)JSK_OBJECT);
    EXPECT_EQ(JsWrapperKind(JsNull()), (uint32_t)JSW_NULL);
    EXPECT_EQ(JsPrimitiveKind(JsTrue()), (uint32_t)JSK_BOOLEAN);
    EXPECT_FALSE(JsIsObjectValue(JsNull()));
    EXPECT_FALSE(JsIsObjectValue(JsTrue()));
    EXPECT_TRUE(JsIsObjectValue(JsNewObjectByName(Context(), "Point", 0, 0, 0)));

    // A number value and a Number object side by side: JsIsType accepts both for JST_NUMBER, while
    // JsIsExactType keeps them apart.
    JsObject* value = JsNewNumber(1, 0);
    JsObject* object = JsNewObjectByType(Context(), JST_NUMBER, 0, 0, 0);
    EXPECT_TRUE(JsIsType(value, JST_NUMBER));
    EXPECT_TRUE(JsIsType(object, JST_NUMBER));
    EXPECT_TRUE(JsIsExactType(value, JST_NUMBER_VALUE));
    EXPECT_FALSE(JsIsExactType(object, JST_NUMBER_VALUE));
    // A null pointer has no type and gives false, so callers may ask before they check for null.
    EXPECT_FALSE(JsIsType(nullptr, JST_NUMBER));
    EXPECT_TRUE(JsIsType(JsTrue(), JST_BOOLEAN));
    EXPECT_TRUE(JsIsUndefined(JsNewUndefined()));
    EXPECT_FALSE(JsIsUndefined(JsNull()));
}

// ---- properties ----

TEST_F(Values, PropertiesAreNewestFirstAndDeleted) {
    JsObject* o = JsNewObjectByType(Context(), JST_OBJECT, 0, 0, 0);
    JsObject* one = JsNewNumber(1, 0);
    JsObject* two = JsNewNumber(2, 0);
    ASSERT_TRUE(JsSetProperty(Context(), o, "a", one));
    ASSERT_TRUE(JsSetProperty(Context(), o, "b", two));
    ASSERT_NE(V(o->properties), nullptr);
    // Each new name is linked in at the head, so the list reads b, a after setting a and then b.
    EXPECT_STREQ(o->properties->name, "b");
    EXPECT_STREQ(o->properties->next->name, "a");
    ASSERT_TRUE(JsSetProperty(Context(), o, "a", two));  // an existing node
    EXPECT_EQ(JsFindOwnProperty(o, "a")->value, two);
    // Setting "a" again changed the value in its node. The list still has two nodes, b and a, and
    // nothing behind them.
    EXPECT_EQ(o->properties->next->next, nullptr);
    // Both properties now hold the same object, and each of them counts as one reference.
    EXPECT_EQ(V(two->referenceCount), 2);
    // The name is the atom's text, the atom id with it.
    JsAtom* atom = JsAtomLookup(JsAtomTable(Top()), "a", JSA_NAME);
    ASSERT_NE(atom, nullptr);
    // This compares addresses, not characters: the property points at the atom's own text.
    EXPECT_EQ(JsFindOwnProperty(o, "a")->name, atom->text);
    EXPECT_EQ(V(JsFindOwnProperty(o, "a")->atomId), atom->id);
    // "ab" shares a first byte with "a" and is not it.
    EXPECT_EQ(JsFindOwnProperty(o, "ab"), nullptr);
    EXPECT_EQ(JsDeleteProperty(o, "a"), 1u);
    EXPECT_EQ(JsFindOwnProperty(o, "a"), nullptr);
    EXPECT_EQ(JsDeleteProperty(o, "a"), 1u);  // none left: still 1
    EXPECT_NE(JsFindOwnProperty(o, "b"), nullptr);
    // A null object or name fails.
    EXPECT_EQ(JsSetProperty(Context(), nullptr, "a", one), 0u);
    EXPECT_EQ(JsSetProperty(Context(), o, nullptr, one), 0u);
    EXPECT_EQ(JsFindOwnProperty(nullptr, "a"), nullptr);
    // Flags are set and cleared on an existing node only.
    EXPECT_EQ(JsSetPropertyFlags(o, "b", JSP_HIDDEN), 1u);
    EXPECT_EQ(V(JsFindOwnProperty(o, "b")->flags), (uint32_t)JSP_HIDDEN);
    EXPECT_EQ(JsClearPropertyFlags(o, "b", JSP_HIDDEN), 1u);
    EXPECT_EQ(V(JsFindOwnProperty(o, "b")->flags), 0u);
    // An absent name gives 0, and the call doesn't create a property to carry the flag.
    EXPECT_EQ(JsSetPropertyFlags(o, "zz", JSP_HIDDEN), 0u);
    // JsAddProperty links a second node of the same name.
    ASSERT_NE(JsAddProperty(Context(), o, "b", one), nullptr);
    // The list is now b (one), b (two). A search stops at the first match, so the newer node hides
    // the older, which stays linked behind it. JsSetProperty doesn't do this: it reuses the node
    // it finds.
    EXPECT_EQ(JsFindOwnProperty(o, "b")->value, one);
    EXPECT_EQ(o->properties->next->value, two);
}

TEST_F(Values, AReadOnlyPropertyKeepsItsValue) {
    JsObject* o = JsNewObjectByType(Context(), JST_OBJECT, 0, 0, 0);
    JsObject* old = JsNewNumber(1, 0);
    ASSERT_TRUE(JsDefineProperty(Context(), o, "fixed", old, JSP_READONLY));
    // Three ways to store a value, the plain set, the put with flags and the handler's put, must
    // each respect the flag. Each returns 0 and tells its own message, hence the three equal texts
    // below.
    EXPECT_EQ(JsSetProperty(Context(), o, "fixed", JsNewNumber(2, 0)), 0u);
    EXPECT_EQ(JsPutPropertyWithFlags(Context(), o, "fixed", JsNewNumber(3, 0), 0), 0u);
    EXPECT_EQ(JsPutProperty(Context(), o, "fixed", JsNewNumber(4, 0)), 0u);  // the handler's put
    EXPECT_EQ(JsFindOwnProperty(o, "fixed")->value, old);
    EXPECT_EQ(boxes, (std::vector<std::string>{"fixed is read only.", "fixed is read only.",
                                               "fixed is read only."}));
    // Without the check the value changes.
    JsObject* forced = JsNewNumber(5, 0);
    // The way past the flag, for the engine's own code: it stores over a read-only property and
    // tells nothing.
    EXPECT_EQ(JsSetPropertyNoCheck(Context(), o, "fixed", forced), 1u);
    EXPECT_EQ(JsFindOwnProperty(o, "fixed")->value, forced);
    // A new property through the handler gets the flags.
    EXPECT_NE(JsPutPropertyWithFlags(Context(), o, "fresh", old, JSP_HIDDEN), 0u);
    EXPECT_EQ(V(JsFindOwnProperty(o, "fresh")->flags), (uint32_t)JSP_HIDDEN);
    JsObject* read = nullptr;
    // Stores and then reads back, giving the value now held under the name. A caller that needs
    // the result of an assignment is spared a second lookup.
    EXPECT_EQ(JsPutAndRead(Context(), o, "other", forced, &read), 1u);
    EXPECT_EQ(read, forced);
}

TEST_F(Values, AReadOnlyPropertyFailsInAScript) {
    // A bare name in a script finds the window's property, so the assignment below meets the flag
    // without naming an object.
    ASSERT_TRUE(JsDefineProperty(Context(), Window(), "fixed", JsNewNumber(1, 0), JSP_READONLY));
    // In a script the refusal doesn't just skip the assignment, it makes the run fail. The same
    // message appears as for a direct call.
    EXPECT_FALSE(Run("fixed = 2"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"fixed is read only."}));
    EXPECT_EQ(Value("fixed"), "1");
}

// The prototype chain: an instance sees its class's prototype, every
// object the Object prototype.
TEST_F(Values, InstancesSeeTheirPrototypes) {
    JsObject* w = Window();
    // A script constructor's prototype, as a function statement makes it.
    JsObject* point = JsNewObjectByType(Context(), JST_OBJECT, 0, 0, 0);  // the constructor
    JsObject* proto = JsNewObjectByName(Context(), "Point", 0, 0, 0);
    // A number does as well as a function here, since the lookup only has to find the same object
    // again.
    JsObject* show = JsNewNumber(7, 0);
    // These three properties build the chain: window to Point, Point to prototype, prototype to
    // show. Nothing here links the instance to proto directly; it has only its class name "Point"
    // in common with them.
    ASSERT_TRUE(JsSetProperty(Context(), w, "Point", point));
    ASSERT_TRUE(JsSetProperty(Context(), point, "prototype", proto));
    ASSERT_TRUE(JsSetProperty(Context(), proto, "show", show));
    JsObject* instance = JsNewObjectByName(Context(), "Point", 0, 0, 0);
    ASSERT_TRUE(JsSetProperty(Context(), w, "__instance", instance));  // kept by the runs below
    JsProperty* found = JsFindProperty(Context(), instance, "show");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->value, show);
    EXPECT_EQ(JsFindOwnProperty(instance, "show"), nullptr);
    // An own property comes first.
    JsObject* own = JsNewNumber(8, 0);
    // The store makes an own property on the instance and leaves the prototype's "show" alone, so
    // other instances would still see the 7.
    ASSERT_TRUE(JsSetProperty(Context(), instance, "show", own));
    EXPECT_EQ(JsFindProperty(Context(), instance, "show")->value, own);
    // toString of the Object prototype, for an object of any class.
    JsObject* objectToString = nullptr;
    // The script leaves the function in a window property, from which the next line fetches it for
    // comparison by address.
    ASSERT_EQ(Run("__ts = Object.prototype.toString"), true);
    ASSERT_TRUE(JsGetProperty(Context(), w, "__ts", &objectToString));
    JsObject* seen = nullptr;
    // JsLookupProperty reaches further than JsFindProperty: after the object and its class's
    // prototype it also tries the Object prototype. The pair of checks on "toString" shows the
    // difference.
    EXPECT_EQ(JsLookupProperty(Context(), instance, "toString", &seen), 1u);
    EXPECT_EQ(seen, objectToString);
    EXPECT_EQ(JsFindProperty(Context(), instance, "toString"), nullptr);  // not its prototype's
    // A name found nowhere still counts as a successful lookup: the result is 1 with a null value.
    // Callers have to test the value and not only the return code.
    EXPECT_EQ(JsLookupProperty(Context(), instance, "nothing", &seen), 1u);
    EXPECT_EQ(seen, nullptr);
    // A primitive value's class drops its "#": a number value sees
    // Number.prototype.
    JsObject* numberToString = nullptr;
    ASSERT_TRUE(Run("__nts = Number.prototype.toString"));
    ASSERT_TRUE(JsGetProperty(Context(), w, "__nts", &numberToString));
    EXPECT_EQ(JsFindProperty(Context(), JsNewNumber(1, 0), "toString")->value, numberToString);
}

// The singletons outlive the page: what a script stores on them is not kept,
// so nothing of one page (a freed atom text, a destroyed value) reaches the
// next.
TEST_F(Values, TheSingletonsKeepNoProperties) {
    // Storing on a boolean is no error for a script, the value is just not kept. Hence the run
    // succeeds and no message is told.
    EXPECT_TRUE(Run("var t = true; t.p = new Object(); false.r = 1"));
    EXPECT_EQ(Value("typeof true.p"), "undefined");
    EXPECT_EQ(V(JsTrue()->properties), nullptr);
    EXPECT_EQ(V(JsFalse()->properties), nullptr);
    // The calls that return a status report 1 although nothing was stored. JsAddProperty has to
    // return the node it made, and without a node it can only return null.
    EXPECT_EQ(JsSetPropertyNoCheck(Context(), JsNull(), "x", JsTrue()), 1u);
    EXPECT_EQ(JsDefineProperty(Context(), JsTrue(), "x", JsTrue(), JSP_READONLY), 1u);
    EXPECT_EQ(JsAddProperty(Context(), JsFalse(), "x", JsTrue()), nullptr);
    EXPECT_EQ(V(JsNull()->properties), nullptr);
    // Starts the next page in the same frame. The singletons are the same objects as before, so
    // anything left on them would show up in the read that follows.
    JsResetFrame(g_TopFrame);
    ASSERT_NE(JsNewWindowObject(g_TopFrame), nullptr);
    EXPECT_EQ(Value("typeof true.p"), "undefined");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Values, ANullObjectReadsNothing) {
    JsObject* v = JsNewNumber(3, 0);
    // The name exists on the window, so a null object that was taken for the window would find v
    // and fail the checks.
    ASSERT_TRUE(JsSetProperty(Context(), Window(), "onWindow", v));
    // Set to a real object first, so that the null seen afterwards proves the failed call cleared
    // it. It is set again before the second call for the same reason.
    JsObject* out = v;
    EXPECT_EQ(JsGetProperty(Context(), nullptr, "onWindow", &out), 0u);
    EXPECT_EQ(out, nullptr);
    out = v;
    EXPECT_EQ(JsLookupProperty(Context(), nullptr, "onWindow", &out), 0u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(JsGetProperty(Context(), Window(), "onWindow", &out), 1u);
    EXPECT_EQ(out, v);
    // Unlike the refused store to a read-only property, this failure is reported by the return
    // code alone.
    EXPECT_EQ(JsPutProperty(Context(), nullptr, "onWindow", v), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Values, DefinedMethodsAreHiddenFunctionValues) {
    JsObject* o = JsNewObjectByType(Context(), JST_OBJECT, 0, 0, 0);
    // The null last argument asks for the default: the native record gets the method function of
    // the object's own class, here JsGenericMethods. The 1234 is simply carried along as the
    // method number.
    JsObject* f = JsDefineMethod(Context(), o, "m", 1234, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type, JST_FUNCTION_VALUE);
    EXPECT_EQ(V(JsFindOwnProperty(o, "m")->flags), (uint32_t)JSP_HIDDEN);
    const JsNativeFunction* n = (const JsNativeFunction*)f->value.pointer;
    EXPECT_EQ(n->method, 1234u);
    EXPECT_EQ(n->function, JsGenericMethods);  // the object's own method function
    EXPECT_FALSE(JsIsCompiledFunction(f));
    ASSERT_TRUE(JsDefineNumber(Context(), o, "n", 2.5));
    EXPECT_EQ(V(JsFindOwnProperty(o, "n")->value->value.number), 2.5);
    // The infinity is turned into a flag on the value, as the number tests further down expect
    // when they read it back.
    ASSERT_TRUE(JsDefineNumber(Context(), o, "inf", -INFINITY));
    EXPECT_EQ(JsFindOwnProperty(o, "inf")->value->valueFlags, JSF_NEG_INFINITY);
}

// ---- defining a class on a window ----

TEST_F(Values, ARegisteredClassHasConstructorAndPrototype) {
    // The window has these classes already. On an empty object, all that is found afterwards was
    // put there by the registration.
    JsObject* w = JsNewObjectByType(Context(), JST_OBJECT, 0, 0, 0);  // a bare holder
    ASSERT_TRUE(JsRegisterClass(Context(), w, "Boolean"));
    JsProperty* c = JsFindOwnProperty(w, "Boolean");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(V(c->flags), (uint32_t)JSP_HIDDEN);
    // The constructor is a native function value. Calling it reaches the class's method function
    // with JSM_CALLED in place of a particular method's number.
    JsObject* constructor = c->value;
    ASSERT_EQ(constructor->type, JST_FUNCTION_VALUE);
    const JsNativeFunction* n = (const JsNativeFunction*)constructor->value.pointer;
    EXPECT_EQ(n->method, (uint32_t)JSM_CALLED);
    EXPECT_EQ(n->function, JsBooleanMethods);
    JsProperty* p = JsFindOwnProperty(constructor, "prototype");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value->type, JST_BOOLEAN);
    // The two objects refer to each other, constructor to prototype and back. Reference counts
    // alone would not bring either of them down to zero.
    JsProperty* back = JsFindOwnProperty(p->value, "constructor");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->value, constructor);
    EXPECT_NE(JsFindOwnProperty(p->value, "toString"), nullptr);  // the class's prototype methods
    // A name without a class row fails and leaves nothing on the holder, not even an empty
    // constructor.
    EXPECT_FALSE(JsRegisterClass(Context(), w, "NoSuchClass"));
    EXPECT_EQ(JsFindOwnProperty(w, "NoSuchClass"), nullptr);
}

TEST_F(Values, TheWindowsClassesAreRegistered) {
    for (const char* name : {"Array", "Object", "String", "Number", "Boolean", "Function"}) {
        JsProperty* c = JsFindOwnProperty(Window(), name);
        ASSERT_NE(c, nullptr) << name;
        // Only the hidden bit is compared, so other flags beside it are allowed.
        EXPECT_EQ(V(c->flags) & JSP_HIDDEN, (uint32_t)JSP_HIDDEN) << name;
        JsProperty* p = JsFindOwnProperty(c->value, "prototype");
        ASSERT_NE(p, nullptr) << name;
        // The prototype is itself an object of its class: the one of Array is an array, the one of
        // String a String object.
        EXPECT_EQ(p->value->type, JsClassTypeByName(name)) << name;
    }
}

// ---- arguments and conversions ----

TEST_F(Values, AMissingArgumentHasItsOwnCode) {
    JsObject* one = JsNewNumber(1, 0);
    // Gives "0", "1" and a length of 2, so index 2 below is the first one missing.
    JsObject* args = Arguments({one, JsNewString("two")});
    JsObject* out = nullptr;
    EXPECT_EQ(JsGetArg(Context(), args, 0, &out), 1u);
    EXPECT_EQ(out, one);
    // The separate code lets a native method tell an argument left out from a property that isn't
    // there. The out value is cleared, so the object read before it can't be used by mistake.
    EXPECT_EQ(JsGetArg(Context(), args, 2, &out), (uint32_t)JSE_MISSING_ARGUMENT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(JsArgCount(Context(), args), 2u);
    const char* text = nullptr;
    EXPECT_EQ(JsGetArgString(Context(), args, 1, &text), 1u);
    EXPECT_STREQ(text, "two");
    EXPECT_EQ(JsGetArgString(Context(), args, 5, &text), (uint32_t)JSE_MISSING_ARGUMENT);
    double d = 0;
    // The number readers return what sort of number they read, not a plain 1: finite, NaN or one
    // of the infinities. Error codes come back through the same result.
    EXPECT_EQ(JsGetArgNumber(Context(), args, 0, &d), (uint32_t)JSV_FINITE);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(JsGetArgNumber(Context(), args, 3, &d), (uint32_t)JSE_MISSING_ARGUMENT);
    int32_t truth = 0;
    EXPECT_EQ(JsGetArgBoolean(Context(), args, 4, &truth), (uint32_t)JSE_MISSING_ARGUMENT);
    // A missing property is the generic 5.
    EXPECT_EQ(JsGetPropertyNumber(Context(), args, "nothing", &d), (uint32_t)JSE_GENERIC);
    EXPECT_EQ(JsGetPropertyString(Context(), args, "nothing", &text), (uint32_t)JSE_GENERIC);
    EXPECT_EQ(JsGetPropertyBoolean(Context(), args, "nothing", &truth), (uint32_t)JSE_GENERIC);
    EXPECT_EQ(JsGetPropertyNumber(Context(), args, "length", &d), (uint32_t)JSV_FINITE);
    EXPECT_EQ(d, 2.0);
    // All the misses above are reported only by their codes. Whether the user hears of them is
    // left to the caller.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Values, NumbersReadByTheirFlags) {
    // The flags decide and the stored double counts only without them: 5 with the NaN flag reads
    // as NaN, and 0 with an infinity flag as that infinity.
    struct Case {
        double number;
        uint32_t flags;
        uint32_t result;
        double out;
    } cases[] = {
        {5, 0, JSV_FINITE, 5},
        {5, JSF_NAN, JSV_NAN, NAN},  // whatever the double holds
        {0, JSF_POS_INFINITY, JSV_POS_INFINITY, INFINITY},
        {0, JSF_NEG_INFINITY, JSV_NEG_INFINITY, -INFINITY},
        {-0.5, 0, JSV_FINITE, -0.5},
    };
    for (const Case& c : cases) {
        JsObject* n = JsNewNumber(c.number, c.flags);
        // A start value that no row expects, so a conversion that left the result unwritten would
        // show.
        double d = 1234;
        EXPECT_EQ(JsToNumber(Context(), n, &d), c.result) << c.number << " " << c.flags;
        // NaN is unequal to itself, so EXPECT_EQ could never pass for that row and it needs its
        // own test.
        if (isnan(c.out))
            EXPECT_TRUE(isnan(d));
        else
            EXPECT_EQ(d, c.out);
    }
    JsObject* nan = JsNewNumber(99, JSF_NAN);
    EXPECT_EQ(V(nan->value.number), 0.0);
    EXPECT_EQ(nan->valueFlags, JSF_NAN);
    // Written past JsNewNumber, which had stored 0 beside the flag. The read must still say NaN,
    // so code that fetches number without looking at valueFlags first would get this 5.
    nan->value.number = 5;  // a class's own code may leave a double beside the flag
    double n = 0;
    EXPECT_EQ(JsToNumber(Context(), nan, &n), (uint32_t)JSV_NAN);
    EXPECT_TRUE(isnan(n));
    // A Number object reads the same way.
    JsObject* object = JsNewObjectByType(Context(), JST_NUMBER, 0, 0, 0);
    JsSetNumber(object, JST_NUMBER, 4.25, 0);
    double d = 0;
    EXPECT_EQ(JsToNumber(Context(), object, &d), (uint32_t)JSV_FINITE);
    EXPECT_EQ(d, 4.25);
    EXPECT_EQ(JsToNumber(Context(), JsTrue(), &d), (uint32_t)JSV_FINITE);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(JsToNumber(Context(), JsNewString("12"), &d), (uint32_t)JSV_FINITE);
    EXPECT_EQ(d, 12.0);
    EXPECT_EQ(JsToNumber(Context(), JsNewString("1x"), &d), (uint32_t)JSV_NAN);
    // Creation returns null when the heap is full, so a null value here is taken as that failure
    // and passed on as the memory code.
    EXPECT_EQ(JsToNumber(Context(), nullptr, &d), (uint32_t)JSE_NO_MEMORY);
}

TEST_F(Values, TextsAndTruthsOfPrimitiveValues) {
    // The last two rows both store 0 as their number. NaN is false and -Infinity is true, so the
    // truth has to come from the flags before the double is looked at.
    struct Case {
        JsObject* value;
        const char* text;
        int32_t truth;
    } cases[] = {
        {JsNewString("abc"), "abc", 1},
        {JsNewString(""), "", 0},
        {JsTrue(), "true", 1},
        {JsFalse(), "false", 0},
        {JsNull(), "null", 0},
        {JsNewUndefined(), "undefined", 0},
        {JsNewNumber(12, 0), "12", 1},
        {JsNewNumber(0, 0), "0", 0},
        {JsNewNumber(0, JSF_NAN), "NaN", 0},
        {JsNewNumber(0, JSF_NEG_INFINITY), "-Infinity", 1},
    };
    for (const Case& c : cases) {
        const char* text = nullptr;
        // Neither 0 nor 1, so a truth that was never written is noticed.
        int32_t truth = -1;
        EXPECT_EQ(JsToString(Context(), c.value, &text), 1u) << c.text;
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(JsToBoolean(Context(), c.value, &truth), 1u) << c.text;
        EXPECT_EQ(truth, c.truth) << c.text;
    }
    // A String object's text is given directly, not copied.
    JsObject* s = JsNewObjectByType(Context(), JST_STRING, (uintptr_t)JsStrDup("obj"), 0, 0);
    const char* text = nullptr;
    EXPECT_EQ(JsToString(Context(), s, &text), 1u);
    // The same address as the object's own text. The pointer is only good while the object keeps
    // that value, and the caller must not free it.
    EXPECT_EQ(text, V(s->value.text));
    // JsNewString copies.
    char mine[] = "mine";
    JsObject* copy = JsNewString(mine);
    // A different address, so the caller's buffer may change or go away without touching the
    // string value.
    EXPECT_NE(V(copy->value.text), mine);
    EXPECT_STREQ(copy->value.text, "mine");
    EXPECT_EQ(JsToString(Context(), nullptr, &text), (uint32_t)JSE_NO_MEMORY);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Values, AScriptsOwnToStringIsCalled) {
    ASSERT_TRUE(DefinePrint());
    // The three prints take different ways. The plain print uses toString and gives "point 1";
    // escape uses it too and turns the space into %20; the product uses valueOf, 2 * 3 = 6.
    ASSERT_TRUE(
        Run("function Point() { this.x = 1 }\n"
            "function show() { return \"point \" + this.x }\n"
            "function two() { return 2 }\n"
            "Point.prototype.toString = show\n"
            "Point.prototype.valueOf = two\n"
            "__p = new Point()\n"
            "print(__p)\n"
            "print(escape(__p))\n"
            "print(__p * 3)"));
    EXPECT_EQ(printed, (std::vector<std::string>{"point 1", "point%201", "6"}));
    // Outside a run no script runs: the class's own text.
    JsObject* p = nullptr;
    // The object is fetched through the window because it was made inside the run, and the
    // window's property keeps it reachable afterwards.
    ASSERT_TRUE(JsGetProperty(Context(), Window(), "__p", &p));
    const char* text = nullptr;
    EXPECT_EQ(JsToString(Context(), p, &text), 1u);
    EXPECT_STREQ(text, "[object Point]");
    EXPECT_TRUE(boxes.empty());
}

// ---- the hash table and atoms ----

TEST_F(Values, HashOfTextAndKind) {
    // h = h * 2 XOR c over the bytes, then (h * 2) XOR kind.
    EXPECT_EQ(JsHashString("", 0), 0u);
    // One byte: 0 * 2 XOR 97 is 97, doubled it is 194, and kind 0 changes nothing.
    EXPECT_EQ(JsHashString("a", 0), 194u);
    EXPECT_EQ(JsHashString("ab", 2), 322u);  // a: 97; b: 194 ^ 98 = 160; 320 ^ 2
    // The same text with another kind: 320 XOR 1 is 321, not 322. The kind is part of the hash, so
    // equal texts of different kinds needn't share a chain.
    EXPECT_EQ(JsHashString("ab", 1), 321u);
    // Each step shifts by one bit, so after 32 more bytes the first ones no longer count. The loop
    // below wraps in a uint32_t just as the hash must.
    std::string longText(40, 'z');  // the bytes shift out of the 32 bits
    uint32_t h = 0;
    for (char c : longText) h = (h * 2) ^ (uint8_t)c;
    EXPECT_EQ(JsHashString(longText.c_str(), 0), h * 2);
    // 0x81 is 129 and doubles to 258; 258 XOR 64 is 322, and doubled again 644. Read as a signed
    // char, the first byte would be negative and give another hash.
    EXPECT_EQ(JsHashString("\x81\x40", 0), ((0x81u * 2) ^ 0x40u) * 2);  // bytes unsigned
}

// The payload these tests store: text is the name it is looked up by, value tells which entry the
// free callback was given.
struct Entry {
    const char* text;
    int value;
};

static int s_freed;
// Adds up the values of the freed entries. As these are distinct powers of two, the sum tells
// exactly which entries were freed, not just how many.
static void CountFreed(void* payload) { s_freed += ((Entry*)payload)->value; }

TEST_F(Values, HashTableLinksRemovesAndFrees) {
    // A bucket count of 0 asks for the default size, 127.
    JsHashTable* defaulted = JsHashCreate(0, JsHashString, JsHashCompare);
    ASSERT_NE(defaulted, nullptr);
    EXPECT_EQ(V(defaulted->bucketCount), 127u);
    // The callback may be null when the payloads own nothing that has to be released.
    JsHashFreeAll(defaulted, nullptr);
    JsHashTable* t = JsHashCreate(1, JsHashString, JsHashCompare);  // one chain: all collide
    ASSERT_NE(t, nullptr);
    Entry* e[4];
    const char* texts[] = {"one", "two", "three", "two"};
    for (int i = 0; i < 4; i++) {
        // Returns the payload, which lies right behind a JsHashNode header in one block. The
        // insert takes this same pointer and no separate key, so the text must be filled in before
        // it.
        e[i] = (Entry*)JsHashNodeAlloc(sizeof(Entry));
        ASSERT_NE(e[i], nullptr);
        e[i]->text = texts[i];
        e[i]->value = 1 << i;
        EXPECT_EQ(JsHashInsert(t, e[i], 0), e[i]);
    }
    EXPECT_EQ(V(t->entryCount), 4u);
    EXPECT_EQ(JsHashLookup(t, "two", 0), e[3]);  // the newest of a name first
    EXPECT_EQ(JsHashLookup(t, "one", 0), e[0]);
    EXPECT_EQ(JsHashLookup(t, "none", 0), nullptr);
    EXPECT_EQ(JsHashLookup(nullptr, "one", 0), nullptr);
    // Removal only unlinks: the node's memory stays with the caller, and both removed nodes are
    // freed by hand at the end. The older "two" comes into view again.
    JsHashRemove(t, e[3]);  // the head
    EXPECT_EQ(JsHashLookup(t, "two", 0), e[1]);
    JsHashRemove(t, e[1]);  // the middle
    EXPECT_EQ(JsHashLookup(t, "two", 0), nullptr);
    EXPECT_EQ(JsHashLookup(t, "three", 0), e[2]);
    EXPECT_EQ(JsHashLookup(t, "one", 0), e[0]);
    EXPECT_EQ(V(t->entryCount), 2u);
    s_freed = 0;
    JsHashFreeAll(t, CountFreed);
    // Only e[0] and e[2] were still linked, worth 1 and 4. The removed ones, worth 2 and 8, must
    // not reach the callback.
    EXPECT_EQ(s_freed, 1 + 4);
    // One header back from the payload is the start of the block that was allocated, and only that
    // address may be freed.
    VuFree((JsHashNode*)e[1] - 1);
    VuFree((JsHashNode*)e[3] - 1);
}

TEST_F(Values, PredefinedNamesKeepTheirIds) {
    uint32_t rows = 0;
    while (PredefinedNameTable[rows].id) rows++;
    // The table ends with a row whose id is 0, so no real name can have that id. The count catches
    // a row added or lost by accident.
    EXPECT_EQ(rows, 327u);
    EXPECT_EQ(V(PredefinedNameTable[rows].text), nullptr);
    struct Case {
        const char* text;
        uint16_t id;
    } cases[] = {
        {"window", 101}, {"text", 279},    {"reset", 409},          {"select", 413},
        {"submit", 429}, {"delete", 637},  {"typeof", 638},         {"void", 639},
        {"class", 501},  {"comment", 500}, {">>>=", 629},           {"__EOF", 676},
        {"this", 128},   {"null", 678},    {"elements array", 224}, {"untaint", 441},
    };
    for (const Case& c : cases) {
        // Interning a predefined name has to give its fixed id and not the next free one, because
        // the rest of the engine compares against these numbers.
        JsAtom* a = JsAtomIntern(Top(), c.text, JSA_NAME);
        ASSERT_NE(a, nullptr) << c.text;
        EXPECT_EQ(a->id, c.id) << c.text;
        EXPECT_EQ(JsAtomLookup(JsAtomTable(Top()), c.text, JSA_NAME), a) << c.text;
    }
}

TEST_F(Values, NewNamesCountUpFromTheirFirstId) {
    JsHashTable* t = JsAtomTable(Top());
    ASSERT_NE(t, nullptr);
    // The page's set-up may have made names already, so the ids are checked relative to the
    // counter's present state.
    const uint32_t counter = t->counter;
    JsAtom* a = JsAtomIntern(Top(), "someFreshName", JSA_NAME);
    JsAtom* b = JsAtomIntern(Top(), "anotherFreshName", JSA_NAME);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, JSTOK_FIRST_NAME + counter);
    EXPECT_EQ(b->id, JSTOK_FIRST_NAME + counter + 1);
    EXPECT_EQ(JsAtomIntern(Top(), "someFreshName", JSA_NAME), a);  // interned once
    // Two new names moved the counter by two. The repeated intern in between found its atom and
    // used up no id.
    EXPECT_EQ(V(t->counter), counter + 2);
    // The same text of another kind is another atom.
    JsAtom* s = JsAtomIntern(Top(), "someFreshName", JSA_STRING);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s, a);
    EXPECT_EQ(V(s->kind), (uint32_t)JSA_STRING);
    // A lookup never creates an atom: this text exists as a name and as a string, but was not
    // interned as a number.
    EXPECT_EQ(JsAtomLookup(t, "someFreshName", JSA_NUMBER), nullptr);
    // A sub-frame's table is the top frame's.
    EXPECT_EQ(JsAtomTable(Top()), t);
}

TEST_F(Values, ANameBeyondTheLastIdIsRefused) {
    JsHashTable* t = JsAtomTable(Top());
    ASSERT_NE(t, nullptr);
    const uint32_t last = JS_ATOM_ID_LIMIT;
    char name[16];
    uint32_t n = 0;
    // The set is ordered, so its last element is the highest id given out and its first the
    // lowest.
    std::set<uint16_t> ids;
    JsAtom* atom = nullptr;
    // An atom's id has 16 bits, so at most 65536 different ones exist and the refusal must come
    // well before 70000 names. The count only ends the loop should it never come.
    do {
        snprintf(name, sizeof name, "n%u", n++);
        atom = JsAtomIntern(Top(), name, JSA_NAME);
        if (atom) ids.insert(atom->id);
    } while (atom && n < 70000);
    ASSERT_EQ(atom, nullptr) << "never refused";
    EXPECT_EQ(*ids.rbegin(), last);
    EXPECT_GE(*ids.begin(), JSTOK_FIRST_NAME);  // no id wrapped into the keywords
    // One step for each id from JSTOK_FIRST_NAME to the limit, both included. The refused name did
    // not move the counter.
    EXPECT_EQ(V(t->counter), last - JSTOK_FIRST_NAME + 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Out of Memory."}));
    // Known names are still found; a property of a known name still works.
    snprintf(name, sizeof name, "n%u", 5u);
    EXPECT_NE(JsAtomIntern(Top(), name, JSA_NAME), nullptr);
    EXPECT_NE(JsAtomIntern(Top(), "window", JSA_NAME), nullptr);
    EXPECT_EQ(JsAtomIntern(Top(), "yetAnother", JSA_NAME), nullptr);
    // Each refused name tells its message again, unlike the heap bound, which is told once in a
    // run.
    EXPECT_EQ(boxes.size(), 2u);
    JsObject* o = JsNewObjectByType(Context(), JST_OBJECT, 0, 0, 0);
    // "n5" has an atom from the loop, so only the property node is needed. "brandNew" would need a
    // new atom, and so the whole store fails.
    EXPECT_EQ(JsSetProperty(Context(), o, "n5", JsNull()), 1u);
    EXPECT_EQ(JsSetProperty(Context(), o, "brandNew", JsNull()), 0u);
    // A script that names a new one is stopped, and the page goes on.
    EXPECT_FALSE(Run("var someNewName = 1"));
    EXPECT_EQ(boxes.back(), "Out of Memory.");
}

// ---- the evaluation stack ----

TEST_F(Values, TheStackIsBoundedAndClosesGaps) {
    // Three slots in place of the context's own stack, so that the bound is met after three
    // pushes.
    JsStackSlot slots[3] = {};
    JsContext* c = Context();
    c->stack = slots;
    c->stackSize = 3;
    JsObject* a = JsNewNumber(1, 0);
    JsObject* b = JsNewNumber(2, 0);
    // Positions count down from the top, -1 being the topmost slot. With nothing there, the
    // readers answer with defaults, the window as object and name, and don't read outside the
    // array.
    EXPECT_EQ(JsSlotKind(c, -1), 0xFF);
    EXPECT_STREQ(JsSlotName(c, -1), "window");
    EXPECT_EQ(JsSlotObject(c, -1), Window());
    EXPECT_EQ(JsSlotPointer(c, -1), nullptr);
    ASSERT_TRUE(JsPushValue(c, a));
    ASSERT_TRUE(JsPushReference(c, b, "ref"));
    int marker = 0;
    ASSERT_TRUE(JsPushSlot(c, JSS_LABEL, &marker));
    // The refused push changes nothing: the depth stays 3 and the label is still on top.
    EXPECT_FALSE(JsPushValue(c, a));  // full
    EXPECT_EQ(V(c->depth), 3);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Stack overflow."}));
    EXPECT_EQ(JsSlotKind(c, -1), JSS_LABEL);
    EXPECT_EQ(JsSlotPointer(c, -1), &marker);
    EXPECT_STREQ(JsSlotName(c, -2), "ref");
    EXPECT_EQ(JsSlotObject(c, -2), b);
    EXPECT_EQ(JsSlotObject(c, -3), a);
    EXPECT_EQ(JsSlotValue(c, -3, true), a);
    // Removes the reference from the middle. The label moves down one place and remains the top,
    // and a, which was at -3, is now at -2.
    JsRemoveSlot(c, -2);
    EXPECT_EQ(V(c->depth), 2);
    EXPECT_EQ(JsSlotKind(c, -1), JSS_LABEL);
    EXPECT_EQ(JsSlotObject(c, -2), a);
    // Asking for more than there is empties the stack and stops at 0, so the depth can't go
    // negative.
    JsPop(c, 5);
    EXPECT_EQ(V(c->depth), 0);
    // A reference reads its name on its object; a missing one is undefined.
    JsObject* holder = JsNewObjectByType(c, JST_OBJECT, 0, 0, 0);
    ASSERT_TRUE(JsSetProperty(c, holder, "x", b));
    // The reference keeps the object and the name, not the value. The value is looked up only when
    // JsSlotValue asks for it.
    ASSERT_TRUE(JsPushReference(c, holder, "x"));
    EXPECT_EQ(JsSlotValue(c, -1, true), b);
    ASSERT_TRUE(JsPushReference(c, holder, "y"));
    EXPECT_TRUE(JsIsUndefined(JsSlotValue(c, -1, true)));
    // A null value is an error where a missing property is not: it reads as null and tells a
    // message. The slot has no name, so the text starts with the space. The "y" above told
    // nothing, which is why boxes has just two entries.
    ASSERT_TRUE(JsPushValue(c, nullptr));
    EXPECT_EQ(JsSlotValue(c, -1, true), nullptr);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], " is not defined.");
    JsPop(c, 3);
}

}  // namespace
