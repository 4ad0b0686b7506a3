// Pages of our own, served on loopback and loaded through the document
// engine with scripts on: script elements writing into the page and sharing
// their globals, a script without its end tag, a form's onsubmit, the
// pointer's mouse-over and mouse-out, image load events after the load, and
// the names a form control's handler sees. The script element's end-tag
// check is also driven on texts that end inside the tag.
#include <string.h>

#include <string>
#include <vector>

#include "doc_element.h"
#include "ctl.h"
#include "doc_layout.h"
#include "js_served_fixture.h"
#include "stub.h"
#include "test_picture.h"
#include "vu_heap.h"

// The stub's server answers in this process, as a LAN stub.
const int g_StubDialUp = 0;

namespace {

const char* const kPages[] = {"write.html",  "write-static.html", "globals.html", "unclosed.html",
                              "submit.html", "mouse.html",        "images.html",  "scopes.html",
                              "red.gif",     "write-split.html",  "ext.html",     "ext.js",
                              "frames.html", "left.html",         "right.html",   "focus.html",
                              "jsurl.html",  "abort.html",        "select.html"};

struct PageScripts : JsServed {
    static void SetUpTestSuite() {
        JsServed::SetUpTestSuite();
        for (const char* name : kPages)
            Page(name, PcTestReadFile(std::string(NIMBRO_SCRIPT_DATA) + "/" + name));
    }
    void SetUp() override {
        JsServed::SetUp();
        DisplayFontSizes();
    }

    static bool Requested(const std::string& prefix) {
        for (const std::string& r : Paths())
            if (r.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }
    // A pointer message to the top frame's page window at an element.
    void MouseAt(uint32_t msg, const LayoutElement* e, int32_t dx = 0) {
        const Rect r = LayoutElementRect(e, g_TopFrame);
        const int32_t x = (r.left + r.right) / 2 + dx, y = (r.bottom + r.top) / 2;
        VuSendMessage(g_TopFrame->pageWindow, msg, (uint32_t)(y << 16) | (uint32_t)(x & 0xFFFF), 0);
        // The status texts posted for the main window are freed as it frees
        // them.
        MessageRec m;
        while (VuPeekMessage(v.s.anchor, &m, v.client, VM_BRSTATUSTEXT, VM_BRSTATUSTEXT, 1))
            VuFree((void*)(uintptr_t)m.p1);
        Drain();
    }
    std::vector<uint32_t> Picture(int* width, int* height) {
        return v.Shot(g_TopFrame->pageWindow, width, height);
    }
};

// document.write of a bold x while the page is parsed puts the x at the
// script's position: the page looks as the same page written without the
// script does.
TEST_F(PageScripts, WriteWhileParsingPutsTheTextAtTheScriptsPlace) {
    ASSERT_EQ(Navigate(Url("write-static.html")), 1);
    EXPECT_EQ(Styled(), "before x* after ");
    int w = 0, h = 0, sw = 0, sh = 0;
    const std::vector<uint32_t> plain = Picture(&sw, &sh);
    ASSERT_EQ(Navigate(Url("write.html")), 1);
    EXPECT_EQ(Styled(), "before x* after ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    const std::vector<uint32_t> scripted = Picture(&w, &h);
    EXPECT_EQ(w, sw);
    EXPECT_EQ(h, sh);
    EXPECT_TRUE(scripted == plain);
    EXPECT_TRUE(TestMatchesPicture(scripted, w, h, NIMBRO_SCRIPT_DATA, "write-bold.png"));
}

// A tag that one write leaves cut short is finished by the next write, or
// by the page after the script.
TEST_F(PageScripts, ATagCutShortByAWriteIsFinishedByWhatFollows) {
    ASSERT_EQ(Navigate(Url("write-split.html")), 1);
    EXPECT_EQ(Styled(), "one x* two y* three ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script split over the pieces of a page as they arrive runs once, when
// its end tag has come, and writes at its place.
TEST_F(PageScripts, AScriptCutByThePiecesRunsOnceItsEndTagHasCome) {
    ASSERT_TRUE(Run("count = 0"));
    v.Load(g_TopFrame,
           "before <script>count = count + 1; document.write(\"<b>x</b>\")</script> after", 0, 5);
    EXPECT_EQ(Value("count"), "1");
    EXPECT_EQ(Styled(), "before x* after ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script's src is fetched and runs before the element's own text; a src
// that is not there leaves the own text to run alone.
TEST_F(PageScripts, AnExternalScriptRunsBeforeTheElementsText) {
    ASSERT_EQ(Navigate(Url("ext.html")), 1);
    EXPECT_EQ(Value("own"), "42");
    EXPECT_EQ(Value("alone"), "ran");
    EXPECT_TRUE(Requested("/ext.js"));
    EXPECT_TRUE(Requested("/missing.js"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Choosing another item of a selection list runs its onchange handler
// once no script runs.
TEST_F(PageScripts, ASelectionListsChangeRunsItsOnchange) {
    ASSERT_EQ(Navigate(Url("select.html")), 1);
    std::vector<ControlElement*> c = Controls();
    ASSERT_GE(c.size(), 1u);
    ASSERT_EQ(+c[0]->type, +FCT_SELECT);
    const VuHandle list = c[0]->window;  // a packed record's field, read as a value
    ASSERT_NE(list, 0u);
    VuSendMessage(list, VM_LISTSELECTITEM, 1, 1);
    Drain();
    EXPECT_EQ(Value("log"), "change ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A "javascript:" link runs its code in the page's window and leaves the
// page where it is.
TEST_F(PageScripts, AJavascriptLinkRunsItsCode) {
    ASSERT_EQ(Navigate(Url("jsurl.html")), 1);
    LayoutElement* link = Word("run");
    ASSERT_NE(link, nullptr);
    Click(link);
    EXPECT_EQ(Value("ran"), "yes");
    EXPECT_EQ(Value("count"), "2");
    EXPECT_EQ(std::string(g_TopFrame->url), Url("jsurl.html"));
    EXPECT_EQ(Paths().size(), 1u);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A text field's onfocus runs when it gains the focus; losing it runs its
// onblur, and its onchange only when it was edited meanwhile.
TEST_F(PageScripts, AControlsFocusBlurAndChange) {
    ASSERT_EQ(Navigate(Url("focus.html")), 1);
    std::vector<ControlElement*> c = Controls();
    ASSERT_EQ(c.size(), 2u);
    ASSERT_TRUE(c[0]->window && c[1]->window);
    VuSetFocus(VU_HWND_DESKTOP, c[0]->window);
    Drain();
    VuSetFocus(VU_HWND_DESKTOP, c[1]->window);
    Drain();
    VuSetFocus(VU_HWND_DESKTOP, c[0]->window);
    Drain();
    VuPostMessage(c[0]->window, VM_CHAR, VU_KC_CHAR | (1u << 16), 'z');
    Drain();
    VuSetFocus(VU_HWND_DESKTOP, c[1]->window);
    Drain();
    EXPECT_EQ(Value("log"), "focus a blur focus b focus a blur change focus b ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Each frame of a frameset runs its scripts on a window of its own, which
// its parent's window holds by name and by place; the frameset's onload
// runs once the frames have loaded.
TEST_F(PageScripts, FramesHaveWindowsOfTheirOwnUnderTheirParents) {
    ASSERT_EQ(Navigate(Url("frames.html")), 1);
    ASSERT_NE(g_TopFrame->firstChild, nullptr);
    // The two frames load side by side: either may run its script first,
    // the frameset's onload runs after both.
    const std::string marks = Value("marks");
    EXPECT_TRUE(marks == "left right loaded " || marks == "right left loaded ") << marks;
    EXPECT_EQ(Value("left.side"), "left");
    EXPECT_EQ(Value("window[1].side"), "right");
    EXPECT_EQ(Value("typeof side"), "undefined");
    Frame* right = g_TopFrame->firstChild->nextSibling;
    ASSERT_NE(right, nullptr);
    ASSERT_NE(JsWindowOf(right), nullptr);
    EXPECT_NE(JsWindowOf(right), Window());
    // Back to a plain page: the frames go with their windows.
    ASSERT_EQ(Navigate(Url("write-static.html")), 1);
    EXPECT_EQ(g_TopFrame->firstChild, nullptr);
    EXPECT_EQ(Value("typeof left"), "undefined");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The frames of nested framesets are numbered in the order of the
// document's frame tags: the parent's window holds them at those places.
TEST_F(PageScripts, FramesOfNestedFramesetsTakeTheirDocumentsNumbers) {
    PcTestWriteFile(dir + "/nested.html",
                    "<html><script>function mark(what) {}</script><frameset cols=\"50%,50%\">"
                    "<frameset rows=\"50%,50%\"><frame src=\"left.html\">"
                    "<frame src=\"right.html\"></frameset>"
                    "<frame name=\"third\" src=\"left.html\"></frameset></html>");
    ASSERT_EQ(Navigate(Url("nested.html")), 1);
    EXPECT_EQ(Value("window[0].side"), "left");
    EXPECT_EQ(Value("window[1].side"), "right");
    EXPECT_EQ(Value("window[2] == third"), "true");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A document a script keeps after its frame has gone no longer names the
// frame: writing into it, or the page's end, reads no freed frame (shows
// under the address sanitizer).
TEST_F(PageScripts, AKeptDocumentOutlivesItsFrame) {
    PcTestWriteFile(dir + "/keep-top.html",
                    "<html><frameset cols=\"50%,50%\"><frame name=\"a\" src=\"keep-a.html\">"
                    "<frame name=\"b\" src=\"keep-plain.html\"></frameset></html>");
    PcTestWriteFile(dir + "/keep-a.html",
                    "<html><frameset rows=\"100%\"><frame name=\"a1\" src=\"keep-doc.html\">"
                    "</frameset></html>");
    PcTestWriteFile(dir + "/keep-doc.html",
                    "<html><body><script>top.keep = document</script>k</body></html>");
    PcTestWriteFile(dir + "/keep-plain.html", "<html><body>plain</body></html>");
    ASSERT_EQ(Navigate(Url("keep-top.html")), 1);
    EXPECT_EQ(Value("typeof keep"), "object");
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    Frame* a1 = a->firstChild;
    ASSERT_NE(a1, nullptr);
    // A new page in a1 (its document is detached), then one in a (a1 goes).
    g_DocTargetFrame = a1;
    EXPECT_EQ(DocNavigate(Url("keep-plain.html").c_str()), 1);
    Drain();
    g_DocTargetFrame = a;
    EXPECT_EQ(DocNavigate(Url("keep-plain.html").c_str()), 1);
    Drain();
    Frame* const left = a->firstChild;
    EXPECT_EQ(left, nullptr);
    EXPECT_TRUE(Run("keep.write('x')"));
    ASSERT_EQ(Navigate(Url("keep-plain.html")), 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A frameset page reloaded from the history is parsed again into the same
// frame without being cleared: its element objects forget the elements
// that went, and its document's arrays hold only the new page's objects.
TEST_F(PageScripts, AReloadedFramesetsArraysStartAgain) {
    PcTestWriteFile(dir + "/reload.html",
                    "<html><a name=x>mark</a><a href=keep-plain.html>go</a>"
                    "<frameset cols=\"50%,50%\"><frame src=\"keep-plain.html\">"
                    "<frame src=\"keep-plain.html\"></frameset></html>");
    PcTestWriteFile(dir + "/keep-plain.html", "<html><body>plain</body></html>");
    ASSERT_EQ(Navigate(Url("reload.html")), 1);
    Frame* const first = g_TopFrame->firstChild;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Value("document.anchors.length"), "1");
    EXPECT_EQ(Value("document.links.length"), "1");
    EXPECT_EQ(DocReload(1), 1);
    Drain();
    Frame* const again = g_TopFrame->firstChild;
    EXPECT_EQ(again, first);
    EXPECT_EQ(Value("document.anchors.length"), "1");
    EXPECT_EQ(Value("document.links.length"), "1");
    ASSERT_EQ(Navigate(Url("keep-plain.html")), 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The same without any script: browsing nested framesets leaves no object
// naming a freed frame for the top page's reset.
TEST_F(PageScripts, NestedFramesetsBrowsedAwayLeaveNoFreedFrameBehind) {
    PcTestWriteFile(dir + "/nest-top.html",
                    "<html><frameset cols=\"50%,50%\"><frame name=\"a\" src=\"nest-a.html\">"
                    "<frame name=\"b\" src=\"keep-plain.html\"></frameset></html>");
    PcTestWriteFile(dir + "/nest-a.html",
                    "<html><frameset rows=\"100%\"><frame name=\"a1\" src=\"keep-plain.html\">"
                    "</frameset></html>");
    PcTestWriteFile(dir + "/keep-plain.html", "<html><body>plain</body></html>");
    ASSERT_EQ(Navigate(Url("nest-top.html")), 1);
    Frame* a = g_TopFrame->firstChild;
    ASSERT_NE(a, nullptr);
    Frame* a1 = a->firstChild;
    ASSERT_NE(a1, nullptr);
    g_DocTargetFrame = a1;
    EXPECT_EQ(DocNavigate(Url("keep-plain.html").c_str()), 1);
    Drain();
    g_DocTargetFrame = a;
    EXPECT_EQ(DocNavigate(Url("keep-plain.html").c_str()), 1);
    Drain();
    ASSERT_EQ(Navigate(Url("keep-plain.html")), 1);
    Frame* const child = g_TopFrame->firstChild;
    EXPECT_EQ(child, nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script's error box lets the page windows' messages through: a refresh
// tick and a navigation arriving meanwhile wait until the script has ended,
// so that the page the script runs on stays (a reset under the run would
// free its objects).
TEST_F(PageScripts, ARefreshOrNavigationWaitsWhileAScriptsBoxIsUp) {
    PcTestWriteFile(dir + "/refresh.html",
                    "<html><head><meta http-equiv=\"refresh\" content=\"0; url=keep-plain.html\">"
                    "</head><body><script>function f() { var o = new Object(); o.x = 1; "
                    "undefinedFn(); return o.x }</script>page</body></html>");
    PcTestWriteFile(dir + "/keep-plain.html", "<html><body>plain</body></html>");
    PcTestWriteFile(dir + "/boxed.html",
                    "<html><body><script>function f() { var o = new Object(); o.x = 1; "
                    "undefinedFn(); return o.x }</script>page</body></html>");
    // The refresh tick comes while the box is up.
    ASSERT_EQ(Navigate(Url("refresh.html")), 1);
    const char* const refresh = g_TopFrame->refreshUrl;  // packed fields read as values
    ASSERT_NE(refresh, nullptr);
    VuPostMessage(g_TopFrame->pageWindow, VM_TIMER, DOC_TIMER_REFRESH, 0);
    EXPECT_FALSE(Run("f()"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(g_TopFrame->url), Url("refresh.html"));
    EXPECT_EQ(Styled(), "page");
    // A later tick refreshes.
    VuPostMessage(g_TopFrame->pageWindow, VM_TIMER, DOC_TIMER_REFRESH, 0);
    Drain();
    EXPECT_EQ(std::string(g_TopFrame->url), Url("keep-plain.html"));
    // A navigation message while the box is up goes once the script has
    // ended, with the page window's next message.
    ASSERT_EQ(Navigate(Url("boxed.html")), 1);
    const std::string target = Url("keep-plain.html");
    char* url = (char*)VuAlloc((uint32_t)target.size() + 1);
    memcpy(url, target.c_str(), target.size() + 1);
    VuPostMessage(g_TopFrame->pageWindow, VM_BRNAVIGATE, (uint32_t)(uintptr_t)url, 0);
    EXPECT_FALSE(Run("f()"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(std::string(g_TopFrame->url), Url("boxed.html"));
    EXPECT_EQ(Styled(), "page");
    VuPostMessage(g_TopFrame->pageWindow, VM_BRDOCWRITTEN, 0, 0);
    Drain();
    EXPECT_EQ(std::string(g_TopFrame->url), Url("keep-plain.html"));
}

// Two script elements share their globals: the second calls a function of
// the first, and a later onclick handler calls it again; its false keeps
// the link from being followed.
TEST_F(PageScripts, ScriptElementsShareGlobalsWithLaterHandlers) {
    ASSERT_EQ(Navigate(Url("globals.html")), 1);
    EXPECT_EQ(Value("shared"), "42one");
    LayoutElement* go = Word("go");
    ASSERT_NE(go, nullptr);
    Click(go);
    EXPECT_EQ(Value("clicked"), "10");
    EXPECT_FALSE(Requested("/next.html"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script element whose end tag never comes is not run; the page before
// it is shown.
TEST_F(PageScripts, AScriptWithoutItsEndTagIsNotRun) {
    ASSERT_EQ(Navigate(Url("unclosed.html")), 1);
    EXPECT_EQ(Value("typeof ran"), "undefined");
    EXPECT_EQ(Styled(), "shown ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// onsubmit returning false keeps the form from being sent; one without a
// return lets it go (the server sees only that form's request).
TEST_F(PageScripts, OnSubmitFalseKeepsTheForm) {
    ASSERT_EQ(Navigate(Url("submit.html")), 1);
    std::vector<ControlElement*> c = Controls();
    ASSERT_EQ(c.size(), 4u);
    Click(c[1]);
    EXPECT_EQ(Value("tried"), "kept");
    EXPECT_FALSE(Requested("/kept"));
    EXPECT_EQ(std::string(g_TopFrame->url), Url("submit.html"));
    Click(c[3]);
    EXPECT_TRUE(Requested("/sent?q=2"));
    EXPECT_EQ(std::string(g_TopFrame->url), Url("sent?q=2"));
    EXPECT_FALSE(Requested("/kept"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Moving the pointer from one link to another runs the first link's
// onmouseout before the second's onmouseover; moving within a link runs
// nothing new, and leaving the links runs the last one's onmouseout.
TEST_F(PageScripts, MouseOverAndOutInTheirOrder) {
    ASSERT_EQ(Navigate(Url("mouse.html")), 1);
    LayoutElement* first = Word("first");
    LayoutElement* second = Word("second");
    LayoutElement* plain = Word("plain");
    ASSERT_TRUE(first && second && plain);
    MouseAt(VM_MOUSEMOVE, first);
    EXPECT_EQ(Value("log"), "over1 ");
    MouseAt(VM_MOUSEMOVE, first, 2);
    EXPECT_EQ(Value("log"), "over1 ");
    MouseAt(VM_MOUSEMOVE, second);
    EXPECT_EQ(Value("log"), "over1 out1 over2 ");
    MouseAt(VM_MOUSEMOVE, plain);
    EXPECT_EQ(Value("log"), "over1 out1 over2 out2 ");
    // A handler that answers true has set the status text itself: the
    // status line is told so.
    EXPECT_EQ(g_BrMain.scriptStatusFlag, 0);
    LayoutElement* third = Word("third");
    ASSERT_NE(third, nullptr);
    MouseAt(VM_MOUSEMOVE, third);
    EXPECT_EQ(Value("log"), "over1 out1 over2 out2 over3 ");
    EXPECT_EQ(g_BrMain.scriptStatusFlag, 1);
    MouseAt(VM_MOUSEMOVE, plain);
    EXPECT_EQ(g_BrMain.scriptStatusFlag, 0);
    // Onto a link without handlers: the status text the script set stays
    // the script's (only an onmouseover's answer, or the remembered link's
    // onmouseout when the pointer leaves the links, changes it).
    LayoutElement* fourth = Word("fourth");
    ASSERT_NE(fourth, nullptr);
    MouseAt(VM_MOUSEMOVE, third);
    EXPECT_EQ(g_BrMain.scriptStatusFlag, 1);
    MouseAt(VM_MOUSEMOVE, fourth);
    EXPECT_EQ(g_BrMain.scriptStatusFlag, 1);
    MouseAt(VM_MOUSEMOVE, second);
    EXPECT_EQ(g_BrMain.scriptStatusFlag, 0);
    EXPECT_EQ(Value("log"), "over1 out1 over2 out2 over3 over3 over2 ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Moving from one area of an image map to another of the same image runs
// the first area's onmouseout, not the second's, before the second's
// onmouseover.
TEST_F(PageScripts, MovingBetweenAreasOfOneImageRunsTheLeftAreasOnmouseout) {
    PcTestWriteFile(
        dir + "/areas.html",
        "<html><body><script>log = \"\"</script>"
        "<img src=\"red.gif\" usemap=\"#m\" width=40 height=20 border=0>"
        "<map name=\"m\"><area shape=rect coords=\"0,0,20,20\" href=\"a.html\" "
        "onmouseover=\"log += 'o1 '\" onmouseout=\"log += 'x1 '\">"
        "<area shape=rect coords=\"20,0,40,20\" href=\"b.html\" "
        "onmouseover=\"log += 'o2 '\" onmouseout=\"log += 'x2 '\"></map></body></html>");
    ASSERT_EQ(Navigate(Url("areas.html")), 1);
    LayoutElement* image = nullptr;
    for (LayoutElement* e = g_TopFrame->elements; e; e = e->next)
        if (LeKind(e) == LEK_IMAGE) image = e;
    ASSERT_NE(image, nullptr);
    MouseAt(VM_MOUSEMOVE, image, -10);
    EXPECT_EQ(Value("log"), "o1 ");
    MouseAt(VM_MOUSEMOVE, image, 10);
    EXPECT_EQ(Value("log"), "o1 x1 o2 ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A selection list's object is an OptionArray (class 31) in its form; the
// other controls' are Elements (class 9).
TEST_F(PageScripts, ASelectionListsObjectIsAnOptionArray) {
    PcTestWriteFile(dir + "/classes.html",
                    "<html><body><form><select name=s><option>a</select>"
                    "<input name=t></form></body></html>");
    ASSERT_EQ(Navigate(Url("classes.html")), 1);
    std::vector<ControlElement*> c = Controls();
    ASSERT_EQ(c.size(), 2u);
    JsObject* const list = c[0]->scriptObject;
    JsObject* const field = c[1]->scriptObject;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(+list->type, +JST_OPTION_ARRAY);
    EXPECT_EQ(+field->type, +JST_ELEMENT);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Image load events fire once the page has loaded, the last image first;
// an image that is not there fires onerror; the window's onload comes
// last. None fires while the page is parsed.
TEST_F(PageScripts, ImageEventsAfterTheLoadLastImageFirst) {
    ASSERT_EQ(Navigate(Url("images.html")), 1);
    EXPECT_EQ(Value("atParse"), "");
    EXPECT_EQ(Value("log"), "error c b a window ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// An image whose load is stopped fires onabort: the load is cancelled at
// its first poll once the page has been read, while the picture has not
// come.
TEST_F(PageScripts, AStoppedImageFiresOnAbort) {
    g_ProgressCallback = [](int code) {
        return code == PC_POLL && g_TopFrame->elements && !g_TopFrame->parserState ? 0 : 1;
    };
    EXPECT_EQ(Navigate(Url("abort.html")), 3);
    g_ProgressCallback = nullptr;
    EXPECT_EQ(Value("log"), "abort ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A form control's handler finds a name on the control first, then on its
// form, the document and the window.
TEST_F(PageScripts, AControlsHandlerResolvesNamesOnItsOwners) {
    ASSERT_EQ(Navigate(Url("scopes.html")), 1);
    std::vector<ControlElement*> c = Controls();
    ASSERT_EQ(c.size(), 1u);
    Click(c[0]);
    EXPECT_EQ(Value("r1"), "element");
    EXPECT_EQ(Value("r2"), "f");
    EXPECT_EQ(Value("r3"), "d");
    EXPECT_EQ(Value("r4"), "w");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The end tag is looked for in the text as handed in, and never past its
// end: a text that ends inside the tag gives false and runs nothing. Each
// text is an exact heap copy, so that a read beyond it shows under the
// address sanitizer.
TEST_F(PageScripts, TheScriptEndTagIsNeverReadPastTheText) {
    struct Case {
        const char* text;
        bool found;
        int32_t at;  // where the script ends, from the text's start
    };
    const Case cases[] = {
        {"hit = 1</scri", false, 0},     {"hit = 1</script", false, 0},
        {"hit = 1</", false, 0},         {"hit = 1<", false, 0},
        {"hit = 1</scripts>", false, 0}, {"hit = 1</b", false, 0},
        {"hit = 1</script>", true, 7},   {"hit = 1</SCRIPT\n", true, 7},
        {"hit = 1</Script ", true, 7},   {"hit = 1\r\n</script\r", true, 9},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(Run("hit = 0"));
        const size_t n = strlen(k.text) + 1;
        char* text = (char*)VuAlloc((uint32_t)n);
        memcpy(text, k.text, n);
        const char* position = nullptr;
        EXPECT_EQ(JsRunScriptBlock(text, g_TopFrame, &position), k.found) << k.text;
        EXPECT_EQ(Value("hit"), k.found ? "1" : "0") << k.text;
        if (k.found) {
            EXPECT_EQ(position - text, k.at) << k.text;
        }
        VuFree(text);
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

}  // namespace
