// The navigator object and its MIME types through scripts run on a page:
// the texts from the settings or, with js_ns30 on, the built-in ones; the
// MIME types by name and by index; the read-only properties of the three
// classes; the methods, also called on another object.
#include <string>
#include <vector>

#include "js_fixture.h"

// Checks the navigator object by evaluating script expressions on a page and comparing the
// resulting texts and the message boxes raised. The fixture holds the page and collects the boxes,
// which stay until a test clears them. Because the navigator copies its texts when it is made, a
// test that changes the settings must do so before it calls NewWindow. Failing stores and calls
// are checked from several sides: the box text, the end of the script, and the value left behind.
const int g_StubDialUp = 0;

namespace {

struct NavigatorTest : JsTest {
    // A new window object for the top frame, made with the settings as they
    // are now (the navigator takes its texts when it is made).
    void NewWindow() { ASSERT_NE(JsNewWindowObject(Top()), nullptr); }
};

struct Case {
    const char* expression;
    const char* expected;
};

// Evaluates the cases in order on the same page, so a store in one case is seen by the next. The
// final check covers every box since the last clear, so a test that raised boxes on purpose must
// clear them before coming here.
void Expect(JsPage& page, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(page.Value(c.expression), c.expected) << c.expression;
    EXPECT_EQ(page.boxes, std::vector<std::string>{});
}

TEST_F(NavigatorTest, TextsComeFromTheSettingsWithTheSwitchOff) {
    g_Settings.appCodeName = PageHeapText("CODE");
    g_Settings.appName = PageHeapText("Tester");
    g_Settings.appVersion = PageHeapText("9.1 (DOS)");
    g_Settings.userAgent = PageHeapText("Tester/9.1 (DOS)");
    // The switch is cleared explicitly, since with it on SettingText would not look at the four
    // settings at all.
    g_SettingFlags2 &= ~SF2_JS_NS30;
    NewWindow();
    Expect(*this, {
                      {"navigator.appCodeName", "CODE"},
                      {"navigator.appName", "Tester"},
                      {"navigator.appVersion", "9.1 (DOS)"},
                      {"navigator.userAgent", "Tester/9.1 (DOS)"},
                      {"typeof navigator.appName", "string"},
                  });
}

TEST_F(NavigatorTest, TextsAreTheBuiltInOnesWithTheSwitchOn) {
    // Set although the switch hides it: the first checks show that it is ignored, and the last
    // line of the test shows it coming through once the switch is off.
    g_Settings.appName = PageHeapText("Tester");
    g_SettingFlags2 |= SF2_JS_NS30;
    NewWindow();
    Expect(*this, {
                      {"navigator.appCodeName", "Mozilla"},
                      {"navigator.appName", "Netscape"},
                      {"navigator.appVersion", "3.01 (DOS; I; )"},
                      {"navigator.userAgent", "Mozilla/3.01 (DOS; I; )"},
                  });
    // The navigator made before keeps its texts; a new one follows the switch.
    g_SettingFlags2 &= ~SF2_JS_NS30;
    // The switch is off by now, yet the old text remains, because the texts were stored as
    // properties at construction and are not looked up again on reading.
    EXPECT_EQ(Value("navigator.appName"), "Netscape");
    NewWindow();
    EXPECT_EQ(Value("navigator.appName"), "Tester");
}

// The truth value and the number come from separate operations of the handler: the condition takes
// the true branch although the object counts as 0 in a product.
TEST_F(NavigatorTest, NavigatorValueAndMethods) {
    Expect(*this, {
                      {"navigator.javaEnabled()", "false"},
                      {"navigator.taintEnabled()", "false"},
                      {"navigator ? 1 : 2", "1"},
                      {"navigator * 1", "0"},
                      {"navigator", "[object Navigator]"},
                      {"navigator.plugins.length", "0"},
                      {"typeof navigator.mimeTypes", "object"},
                  });
}

TEST_F(NavigatorTest, MimeTypesByNameAndIndex) {
    struct Row {
        const char* type;
        const char* description;
        const char* suffixes;
    };
    // Repeats the table of the class in the same order, since the loop uses the row number as the
    // script index. A change to that table must be made here as well.
    const Row rows[] = {
        {"image/jpeg", "JPEG Image", "jpeg, jpg, jpe, jfif, pjpeg, pjp"},
        {"image/gif", "GIF Image", "gif"},
        {"text/html", "Hypertext Markup Language", "html, htm"},
        {"text/plain", "Plain Text", "txt, text"},
    };
    EXPECT_EQ(Value("navigator.mimeTypes.length"), "4");
    for (int i = 0; i < 4; i++) {
        const std::string byIndex = "navigator.mimeTypes[" + std::to_string(i) + "]";
        const std::string byName = std::string("navigator.mimeTypes[\"") + rows[i].type + "\"]";
        // Comparing two objects tells whether both paths lead to the same object, which equal
        // texts in the fields would not show.
        EXPECT_EQ(Value(byIndex + " == " + byName), "true") << rows[i].type;
        EXPECT_EQ(Value(byIndex + ".type"), rows[i].type);
        EXPECT_EQ(Value(byName + ".description"), rows[i].description);
        EXPECT_EQ(Value(byName + ".suffixes"), rows[i].suffixes);
        // The value must be null and not a missing property. An undefined value would have its own
        // kind, while null counts as an object, which the typeof check on the next line tells
        // apart.
        EXPECT_EQ(Value(byName + ".enabledPlugin == null"), "true");
        EXPECT_EQ(Value("typeof " + byName + ".enabledPlugin"), "object");
    }
    // Index 4 is the first one past the four rows. Like an unknown type name, it reads as
    // undefined and raises no box.
    EXPECT_EQ(Value("navigator.mimeTypes[4]"), "undefined");
    EXPECT_EQ(Value("navigator.mimeTypes[\"image/png\"]"), "undefined");
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

TEST_F(NavigatorTest, FixedPropertiesAreReadOnly) {
    struct Store {
        const char* store;     // a statement that must fail
        const char* readBack;  // an expression that still gives the old value
        const char* old;
        const char* box;
    };
    // These texts differ from the built-in ones, so the values read back show which source the
    // navigator used. NewWindow must come after them to take them in.
    g_Settings.appCodeName = PageHeapText("VADEVA");
    g_Settings.appName = PageHeapText("Nimbro");
    g_Settings.appVersion = PageHeapText("4.00 (DOS; I)");
    g_Settings.userAgent = PageHeapText("Nimbro/4.00 (DOS; I)");
    NewWindow();
    const Store stores[] = {
        {"navigator.appCodeName = 1", "navigator.appCodeName", "VADEVA",
         "Navigator.appCodeName is read only."},
        {"navigator.appName = 1", "navigator.appName", "Nimbro", "Navigator.appName is read only."},
        {"navigator.appVersion = 1", "navigator.appVersion", "4.00 (DOS; I)",
         "Navigator.appVersion is read only."},
        {"navigator.userAgent = 1", "navigator.userAgent", "Nimbro/4.00 (DOS; I)",
         "Navigator.userAgent is read only."},
        {"navigator.mimeTypes = 1", "navigator.mimeTypes.length", "4",
         "Navigator.mimeTypes is read only."},
        {"navigator.plugins = 1", "typeof navigator.plugins", "object",
         "Navigator.plugins is read only."},
        {"navigator.mimeTypes[0] = 1", "navigator.mimeTypes[0].type", "image/jpeg",
         "MimeTypeArray.0 is read only."},
        {"navigator.mimeTypes[3] = 1", "navigator.mimeTypes[3].type", "text/plain",
         "MimeTypeArray.3 is read only."},
        {"navigator.mimeTypes.length = 9", "navigator.mimeTypes.length", "4",
         "MimeTypeArray.length is read only."},
        {"navigator.mimeTypes[1].type = 1", "navigator.mimeTypes[1].type", "image/gif",
         "MimeType.type is read only."},
        {"navigator.mimeTypes[1].description = 1", "navigator.mimeTypes[1].description",
         "GIF Image", "MimeType.description is read only."},
        {"navigator.mimeTypes[1].suffixes = 1", "navigator.mimeTypes[1].suffixes", "gif",
         "MimeType.suffixes is read only."},
        {"navigator.mimeTypes[1].enabledPlugin = 1", "navigator.mimeTypes[1].enabledPlugin == null",
         "true", "MimeType.enabledPlugin is read only."},
    };
    // For each store, the script must fail, raise exactly one box, stop before the second
    // statement and leave the old value readable. The boxes are cleared on every round, as they
    // would otherwise add up.
    for (const Store& s : stores) {
        boxes.clear();
        EXPECT_FALSE(Run(std::string(s.store) + "; __after = 1")) << s.store;
        EXPECT_EQ(boxes, std::vector<std::string>{s.box}) << s.store;
        // __after is set by the statement behind the failing store, so its absence shows that the
        // error ended the script rather than just skipping the store.
        EXPECT_EQ(Property("__after"), "#missing") << s.store << ": the script went on";
        EXPECT_EQ(Value(s.readBack), s.old) << s.store;
    }
    // Other names are stored as on any object.
    boxes.clear();
    // The order matters, as each store is followed by its reading. Storing at index 4 does not
    // change the length, which is an ordinary number fixed at 4, and the entry under the type name
    // can be replaced although the one under index 1 cannot.
    Expect(*this, {
                      {"navigator.mine = 5", "5"},
                      {"navigator.mine", "5"},
                      {"navigator.mimeTypes[4] = \"x\"", "x"},
                      {"navigator.mimeTypes[4]", "x"},
                      {"navigator.mimeTypes[\"image/gif\"] = 7", "7"},
                      {"navigator.mimeTypes[\"image/gif\"]", "7"},
                      {"navigator.mimeTypes.length", "4"},
                      {"navigator.mimeTypes[0].mine = 2", "2"},
                      {"navigator.mimeTypes[0].mine", "2"},
                  });
}

TEST_F(NavigatorTest, MethodsOnAnotherObjectFail) {
    const char* const calls[] = {"javaEnabled", "taintEnabled"};
    for (const char* m : calls) {
        boxes.clear();
        // The method is copied to a plain object and called through it, so it runs with o as its
        // object and the exact type test refuses it.
        EXPECT_FALSE(
            Run(std::string("var o = new Object(); o.f = navigator.") + m + "; o.f(); __after = 1"))
            << m;
        // Two boxes are expected in this order: the specific message that the method reports
        // itself, then the general one that follows from its JSE_GENERIC result. A refused store
        // gives only the first kind.
        EXPECT_EQ(boxes, (std::vector<std::string>{
                             std::string("Navigator.") + m + " is called on incompatible object.",
                             "JavaScript error."}))
            << m;
        EXPECT_EQ(Property("__after"), "#missing");
    }
}

}  // namespace
