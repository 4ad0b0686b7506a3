// Image objects and the element arrays, on pages of our own served on
// loopback with GIF pictures written here: an image's properties read from
// its element, swapping its picture and back (the old picture again at
// once, at its animation frame, without a new fetch), its load handlers
// after a swap, a script's own image preloading (queued during a load,
// fetched at once outside one), the names images are stored under, the
// arrays' length rule, and the origin checks between two frames of two
// hosts.
#include <string.h>

#include <string>
#include <vector>

#include "br_load.h"
#include "doc_element.h"
#include "doc_image.h"
#include "doc_page.h"
#include "gfx_internal.h"
#include "js_served_fixture.h"
#include "stub.h"
#include "test_picture.h"
#include "vu_heap.h"

// The stub's server answers in this process, as a LAN stub.
const int g_StubDialUp = 0;

namespace {

// ---- GIF pictures of our own ----

// Bits packed from the lowest up, as GIF's LZW data is.
struct BitWriter {
    std::string bytes;
    uint32_t buffer = 0;
    int count = 0;
    void Put(uint32_t code, int width) {
        buffer |= code << count;
        count += width;
        while (count >= 8) {
            bytes.push_back((char)(buffer & 0xFF));
            buffer >>= 8;
            count -= 8;
        }
    }
    void Flush() {
        if (count) bytes.push_back((char)(buffer & 0xFF));
        buffer = 0;
        count = 0;
    }
};

void PutWord(std::string& s, int v) {
    s.push_back((char)(v & 0xFF));
    s.push_back((char)((v >> 8) & 0xFF));
}

// A GIF89a file of w x h pixels over a table of four colours (0xRRGGBB):
// one full picture per entry of pictures (a colour index per pixel), each
// shown for delay hundredths of a second; more than one loops forever. The
// LZW codes stay 3 bits wide: a clear code before every two pixels keeps
// the code table from growing.
std::string Gif(int w, int h, const uint32_t colours[4],
                const std::vector<std::vector<uint8_t>>& pictures, int delay = 0) {
    std::string s = "GIF89a";
    PutWord(s, w);
    PutWord(s, h);
    s += (char)0x91;  // a global table of 4 entries
    s += (char)0;
    s += (char)0;
    for (int i = 0; i < 4; i++) {
        s += (char)(colours[i] >> 16);
        s += (char)(colours[i] >> 8);
        s += (char)colours[i];
    }
    if (pictures.size() > 1) {
        s += "\x21\xFF\x0BNETSCAPE2.0";
        s += std::string("\x03\x01\x00\x00\x00", 5);
    }
    for (const std::vector<uint8_t>& p : pictures) {
        s += "\x21\xF9\x04";
        s += (char)(1 << 2);  // leave the picture in place
        PutWord(s, delay);
        s += std::string("\x00\x00", 2);
        s += '\x2C';
        PutWord(s, 0);
        PutWord(s, 0);
        PutWord(s, w);
        PutWord(s, h);
        s += (char)0;
        s += (char)2;  // the least code size
        BitWriter b;
        for (size_t i = 0; i < p.size(); i++) {
            if (i % 2 == 0) b.Put(4, 3);  // clear
            b.Put(p[i], 3);
        }
        b.Put(5, 3);  // end of the data
        b.Flush();
        for (size_t at = 0; at < b.bytes.size(); at += 255) {
            const std::string block = b.bytes.substr(at, 255);
            s += (char)block.size();
            s += block;
        }
        s += (char)0;
    }
    s += ';';
    return s;
}

const uint32_t kColours[4] = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00};  // red blue green yellow

std::vector<uint8_t> Solid(uint8_t index) { return std::vector<uint8_t>(16 * 16, index); }

// What the progress callback saw of one path: the kinds of the requests
// queued for it.
std::string g_WatchedPath;
std::vector<int> g_WatchedKinds;
int WatchRequests(int) {
    for (LoadRequest* q = g_LoadHead; q; q = q->next) {
        const std::string url = q->url;
        if (url.size() >= g_WatchedPath.size() &&
            url.compare(url.size() - g_WatchedPath.size(), g_WatchedPath.size(), g_WatchedPath) ==
                0 &&
            (g_WatchedKinds.empty() || g_WatchedKinds.back() != q->kind))
            g_WatchedKinds.push_back(q->kind);
    }
    return 1;
}

struct ImagePages : JsServed {
    static void SetUpTestSuite() {
        JsServed::SetUpTestSuite();
        Page("red.gif", Gif(16, 16, kColours, {Solid(0)}));
        Page("blue.gif", Gif(16, 16, kColours, {Solid(1)}));
        Page("green.gif", Gif(16, 16, kColours, {Solid(2)}));
        // Green for a second, then yellow for a second.
        Page("anim.gif", Gif(16, 16, kColours, {Solid(2), Solid(3)}, 100));
    }
    void SetUp() override {
        JsServed::SetUp();
        g_WatchedPath.clear();
        g_WatchedKinds.clear();
    }

    // How often the servers answered a path since the test began.
    static int Fetched(const std::string& path) {
        int n = 0;
        for (const std::string& p : Paths()) n += p == path;
        return n;
    }
    static std::vector<ImageElement*> Images(Frame* f = g_TopFrame) {
        std::vector<ImageElement*> out;
        for (LayoutElement* e = f->elements; e; e = e->next)
            if (LeKind(e) == LEK_IMAGE) out.push_back((ImageElement*)e);
        return out;
    }
    std::vector<uint32_t> Picture(int* width, int* height) {
        Drain();
        return v.Shot(g_TopFrame->pageWindow, width, height);
    }
    // The colour at the middle of an image element on the screen.
    uint32_t ColourOf(const ImageElement* e) {
        int w = 0, h = 0;
        const std::vector<uint32_t> shot = Picture(&w, &h);
        const Rect r = LayoutElementRect(e, g_TopFrame);
        // Window rows count from the bottom, the shot's from the top.
        const int x = (r.left + r.right) / 2, y = h - 1 - (r.bottom + r.top) / 2;
        if (x < 0 || x >= w || y < 0 || y >= h) return 0xDEAD;
        return shot[(size_t)y * w + x];
    }
};

// ---- a script's own images ----

struct ScriptImages : JsTest {};

TEST_F(ScriptImages, ConstructionAndStoredProperties) {
    struct Case {
        const char* setUp;  // run first
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"i = new Image()", "typeof i", "object"},
        {"i = new Image()", "i.border", "0"},
        {"i = new Image()", "i.lowsrc", ""},
        {"i = new Image()", "typeof i.width", "undefined"},
        {"i = new Image()", "typeof i.complete", "undefined"},
        {"i = new Image()", "i ? 'yes' : 'no'", "yes"},
        {"i = new Image(30, 20)", "i.width", "30"},
        {"i = new Image(30, 20)", "i.height", "20"},
        {"i = new Image('7', 'x')", "i.width", "7"},
        {"i = new Image('7', 'x')", "i.height", "NaN"},
        {"i = new Image(); i.border = 3", "i.border", "3"},
        {"i = new Image(); i.lowsrc = 'x.gif'", "i.lowsrc", "x.gif"},
        {"i = new Image(); i.alt = 'a'", "i.alt", "a"},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(Run(k.setUp)) << k.setUp;
        EXPECT_EQ(Value(k.expression), k.value) << k.setUp << "; " << k.expression;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(ScriptImages, OneOrThreeArgumentsAreRefused) {
    for (const char* source : {"x = new Image(1)", "x = new Image(1, 2, 3)"}) {
        boxes.clear();
        EXPECT_FALSE(Run(source)) << source;
        EXPECT_EQ(boxes, (std::vector<std::string>{"Incorrect number of arguments."})) << source;
    }
}

TEST_F(ScriptImages, TheElementsPropertiesAreReadOnly) {
    ASSERT_TRUE(Run("i = new Image(3, 4)"));
    for (const char* name : {"complete", "height", "hspace", "name", "vspace", "width"}) {
        boxes.clear();
        EXPECT_FALSE(Run(std::string("i.") + name + " = 9")) << name;
        EXPECT_EQ(boxes,
                  (std::vector<std::string>{"Image." + std::string(name) + " is read only."}))
            << name;
    }
    EXPECT_EQ(Value("i.width + ',' + i.height"), "3,4");
}

// The seven names of the table come first, then the image's own
// properties.
TEST_F(ScriptImages, EnumerationBeginsWithTheTableNames) {
    ASSERT_TRUE(Run("s = ''; i = new Image(); i.mine = 1; for (n in i) s += n + ' '"));
    EXPECT_EQ(Property("s"), "complete height hspace name vspace width src mine lowsrc border ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A page without a host (a local file, a page given as text) reaches its
// own arrays and images after its load: the origin check guards other
// frames' documents.
TEST_F(ScriptImages, APageWithoutAHostReachesItsOwnArraysAndImages) {
    v.Load(g_TopFrame, "<html><body><form><input name=t></form><img name=pic></body></html>", 0);
    ASSERT_NE(g_LoadStatus, +LS_LOADING);
    struct Case {
        const char* source;
        const char* expression;
        const char* value;
    };
    const Case cases[] = {
        {"document.forms[4] = 1", "document.forms.length", "5"},
        {"x = document.forms.missing", "typeof x", "undefined"},
        {"x = document.pic.src", "x", ""},
        {"document.pic.lowsrc = 'low.gif'", "document.pic.lowsrc", "low.gif"},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(Run(k.source)) << k.source;
        EXPECT_EQ(Value(k.expression), k.value) << k.source;
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// ---- images of a page ----

TEST_F(ImagePages, APageImagesPropertiesComeFromItsElement) {
    ASSERT_EQ(Show("props.html",
                   "<html><body><img name=pic src=red.gif width=20 height=10 hspace=3 vspace=2>"
                   "<img src=\"http://127.0.0.1:1/none.gif\" width=8 height=8></body></html>"),
              1);
    struct Case {
        const char* expression;
        std::string value;
    };
    const Case cases[] = {
        {"document.pic.width", "20"},
        {"document.pic.height", "10"},
        {"document.pic.hspace", "3"},
        {"document.pic.vspace", "2"},
        {"document.pic.name", "pic"},
        {"document.pic.complete", "true"},
        {"document.pic.src", Url("red.gif")},
        {"document.pic.border", "0"},
        {"document.pic.lowsrc", ""},
        {"document.images.length", "2"},
        {"document.images[0] == document.pic", "true"},
        {"document.images.pic == document.pic", "true"},
        {"document.images[1].complete", "false"},
        {"document.images[1].name", ""},
        {"document.images[1].src", "http://127.0.0.1:1/none.gif"},
    };
    for (const Case& k : cases) EXPECT_EQ(Value(k.expression), k.value) << k.expression;
    boxes.clear();
    EXPECT_FALSE(Run("document.pic.width = 5"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Image.width is read only."}));
}

// A name of digits only names the image on the document, not on its
// images array (where the digits are an index).
TEST_F(ImagePages, AnImageNamedWithDigitsIsNotNamedOnTheImagesArray) {
    ASSERT_EQ(Show("seven.html",
                   "<html><body><img name=7 src=red.gif><img name=x7 src=red.gif>"
                   "<form><img name=inform src=red.gif></form></body></html>"),
              1);
    EXPECT_EQ(Value("document['7'] == document.images[0]"), "true");
    EXPECT_EQ(Value("typeof document.images['7']"), "undefined");
    EXPECT_EQ(Value("document.images.length"), "3");
    EXPECT_EQ(Value("document.images.x7 == document.images[1]"), "true");
    EXPECT_EQ(Value("document.x7 == document.images[1]"), "true");
    EXPECT_EQ(Value("document.forms[0].inform == document.images[2]"), "true");
    EXPECT_EQ(Value("typeof document.forms[0].x7"), "undefined");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// An image named like a read-only property of the document leaves it.
TEST_F(ImagePages, AnImageNamedFormsLeavesTheDocumentsForms) {
    ASSERT_EQ(Show("forms-name.html", "<html><body><img name=forms src=red.gif></body></html>"), 1);
    EXPECT_EQ(Value("document.forms.length"), "0");
    EXPECT_EQ(Value("document.images.forms == document.images[0]"), "true");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(ImagePages, EnumeratingAPageImage) {
    ASSERT_EQ(Show("enum.html", "<html><body><img name=pic src=red.gif></body></html>"), 1);
    ASSERT_TRUE(Run("s = ''; for (n in document.pic) s += n + ' '"));
    EXPECT_EQ(Property("s"), "complete height hspace name vspace width src lowsrc border ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// Swapping a picture fetches the new one at once and shows it in the
// element's box; swapping back shows the old one again at once without a
// fetch.
TEST_F(ImagePages, SwappingAPictureAndBack) {
    ASSERT_EQ(Show("swap.html",
                   "<html><body><img name=pic src=red.gif width=32 height=24></body></html>"),
              1);
    std::vector<ImageElement*> images = Images();
    ASSERT_EQ(images.size(), 1u);
    ImageElement* e = images[0];
    EXPECT_EQ(ColourOf(e), 0xFF0000u);
    int w = 0, h = 0;
    const std::vector<uint32_t> before = Picture(&w, &h);
    BitmapRec* const redBitmap = e->bitmap;
    ASSERT_NE(redBitmap, nullptr);

    ASSERT_TRUE(Run("document.pic.src = 'blue.gif'; afterSwap = document.pic.complete"));
    // The repaint was carried out before the script went on.
    EXPECT_EQ(+g_TopFrame->dirtyCount, 0);
    EXPECT_EQ(Value("afterSwap"), "true");
    EXPECT_EQ(Value("document.pic.src"), Url("blue.gif"));
    EXPECT_EQ(Fetched("/blue.gif"), 1);
    EXPECT_EQ(ColourOf(e), 0x0000FFu);
    EXPECT_EQ(+e->width, 32);
    EXPECT_EQ(+e->height, 24);
    int sw = 0, sh = 0;
    const std::vector<uint32_t> swapped = Picture(&sw, &sh);
    EXPECT_TRUE(TestMatchesPicture(swapped, sw, sh, NIMBRO_SCRIPT_DATA, "image-swapped.png"));

    ASSERT_TRUE(Run("document.pic.src = 'red.gif'"));
    EXPECT_EQ(+g_TopFrame->dirtyCount, 0);
    EXPECT_EQ(+e->bitmap, redBitmap);
    EXPECT_EQ(Fetched("/red.gif"), 1);
    EXPECT_EQ(Fetched("/blue.gif"), 1);
    int bw = 0, bh = 0;
    EXPECT_TRUE(Picture(&bw, &bh) == before);

    // And the blue one once more, kept too.
    ASSERT_TRUE(Run("document.pic.src = 'blue.gif'"));
    EXPECT_EQ(ColourOf(e), 0x0000FFu);
    EXPECT_EQ(Fetched("/blue.gif"), 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A picture another image of the page shows is drawn at once, without a
// fetch.
TEST_F(ImagePages, SwappingToAnotherImagesPicture) {
    ASSERT_EQ(Show("pair.html",
                   "<html><body><img name=a src=red.gif width=16 height=16>"
                   "<img name=b src=blue.gif width=30 height=10></body></html>"),
              1);
    std::vector<ImageElement*> images = Images();
    ASSERT_EQ(images.size(), 2u);
    ASSERT_TRUE(Run("document.a.src = 'blue.gif'"));
    EXPECT_EQ(ColourOf(images[0]), 0x0000FFu);
    EXPECT_EQ(+images[0]->image, +images[1]->image);
    ASSERT_TRUE(Run("document.b.src = 'red.gif'"));
    EXPECT_EQ(ColourOf(images[1]), 0xFF0000u);
    EXPECT_EQ(+images[1]->width, 30);
    EXPECT_EQ(+images[1]->height, 10);
    EXPECT_EQ(Fetched("/red.gif"), 1);
    EXPECT_EQ(Fetched("/blue.gif"), 1);
    int w = 0, h = 0;
    const std::vector<uint32_t> crossed = Picture(&w, &h);
    EXPECT_TRUE(TestMatchesPicture(crossed, w, h, NIMBRO_SCRIPT_DATA, "image-crossed.png"));
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A picture that does not come leaves the element without one: the old
// picture no longer shows, and swapping back shows it again.
TEST_F(ImagePages, APictureThatDoesNotComeLeavesTheBoxEmpty) {
    ASSERT_EQ(Show("gone.html",
                   "<html><body><img name=pic src=red.gif width=20 height=20></body></html>"),
              1);
    ImageElement* e = Images()[0];
    EXPECT_EQ(ColourOf(e), 0xFF0000u);
    int w = 0, h = 0;
    const std::vector<uint32_t> red = Picture(&w, &h);
    for (const char* url : {"missing.gif", "http://127.0.0.1:1/none.gif"}) {
        ASSERT_TRUE(
            Run(std::string("document.pic.src = 'red.gif'; document.pic.src = '") + url + "'"))
            << url;
        EXPECT_EQ(+e->bitmap, nullptr) << url;
        EXPECT_NE(ColourOf(e), 0xFF0000u) << url;
        const std::vector<uint32_t> gone = Picture(&w, &h);
        EXPECT_TRUE(TestMatchesPicture(gone, w, h, NIMBRO_SCRIPT_DATA, "image-gone.png")) << url;
    }
    ASSERT_TRUE(Run("document.pic.src = 'red.gif'"));
    EXPECT_TRUE(Picture(&w, &h) == red);
    EXPECT_EQ(Fetched("/red.gif"), 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// An animation swapped away and back stands on the picture it showed.
TEST_F(ImagePages, AnAnimationSwappedBackKeepsItsPosition) {
    ASSERT_EQ(Show("anim.html", "<html><body><img name=pic src=anim.gif></body></html>"), 1);
    ImageElement* e = Images()[0];
    ASSERT_NE(+e->frames, nullptr);
    ImageFrame* const frames = e->frames;
    // Ten ticks of 100 ms: the second picture (yellow).
    for (int i = 0; i < 10 && e->currentFrame != 1; i++) DocAnimateFrame(g_TopFrame);
    ASSERT_EQ(+e->currentFrame, 1);
    EXPECT_EQ(ColourOf(e), 0xFFFF00u);
    ASSERT_TRUE(Run("document.pic.src = 'red.gif'"));
    EXPECT_EQ(ColourOf(e), 0xFF0000u);
    EXPECT_EQ(+e->frames, nullptr);
    ASSERT_TRUE(Run("document.pic.src = 'anim.gif'"));
    EXPECT_EQ(+e->frames, frames);
    EXPECT_EQ(+e->currentFrame, 1);
    EXPECT_EQ(ColourOf(e), 0xFFFF00u);
    EXPECT_EQ(Fetched("/anim.gif"), 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The pictures a swap leaves go with the document: after a round of swaps
// and a new page, no bitmap or heap block stays beyond what the first
// round left (the window system keeps some things for good).
TEST_F(ImagePages, NothingASwapLeftOutlivesThePage) {
    PcTestWriteFile(dir + "/swaps.html",
                    "<html><body><img name=a src=anim.gif><img name=b src=red.gif width=20 "
                    "height=20></body></html>");
    PcTestWriteFile(dir + "/plain.html", "<html><body>plain</body></html>");
    size_t heap = 0;
    uint32_t gfx = 0;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Navigate(Url("swaps.html")), 1);
        ASSERT_TRUE(
            Run("document.a.src = 'red.gif'; document.b.src = 'blue.gif'; "
                "document.a.src = 'anim.gif'; document.b.src = 'anim.gif'; "
                "document.a.src = 'blue.gif'"));
        ASSERT_NE(g_TopFrame->script->savedImages, nullptr);
        ASSERT_EQ(Navigate(Url("plain.html")), 1);
        if (round == 0) {
            heap = PageHeapBytes();
            gfx = GfxLiveBlocks();
            continue;
        }
        EXPECT_EQ(GfxLiveBlocks(), gfx);
        EXPECT_EQ(PageHeapBytes(), heap);
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// After a swap the image's load handlers run: onload when the picture came,
// onerror when it did not.
TEST_F(ImagePages, TheLoadHandlersRunAfterASwap) {
    ASSERT_EQ(Show("handlers.html",
                   "<html><body><script>log = ''</script>"
                   "<img name=pic src=red.gif onload=\"log += 'load ' + this.src.length + ' '\" "
                   "onerror=\"log += 'error '\"></body></html>"),
              1);
    EXPECT_EQ(Value("log"), "load " + std::to_string(Url("red.gif").size()) + " ");
    struct Case {
        const char* src;
        std::string log;
    };
    const Case cases[] = {
        {"blue.gif", "load " + std::to_string(Url("blue.gif").size()) + " "},
        {"missing.gif", "error "},
        {"red.gif", "load " + std::to_string(Url("red.gif").size()) + " "},
        // The same URL again: nothing changes, the handlers run.
        {"red.gif", "load " + std::to_string(Url("red.gif").size()) + " "},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(Run(std::string("log = ''; document.pic.src = '") + k.src + "'")) << k.src;
        EXPECT_EQ(Value("log"), k.log) << k.src;
    }
    EXPECT_EQ(Value("document.pic.complete"), "true");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A swap that the page's own script makes while the page loads takes the
// picture with the page.
TEST_F(ImagePages, ASwapDuringTheLoadComesWithThePage) {
    g_WatchedPath = "/green.gif";
    g_ProgressCallback = WatchRequests;
    ASSERT_EQ(Show("swap-load.html",
                   "<html><body><img name=pic src=red.gif width=16 height=16>"
                   "<script>document.pic.src = 'green.gif'; during = document.pic.complete"
                   "</script></body></html>"),
              1);
    g_ProgressCallback = nullptr;
    EXPECT_EQ(Value("during"), "false");
    EXPECT_EQ(g_WatchedKinds, (std::vector<int>{LRK_INLINE}));
    EXPECT_EQ(Fetched("/green.gif"), 1);
    ImageElement* e = Images()[0];
    EXPECT_EQ(ColourOf(e), 0x00FF00u);
    EXPECT_EQ(Value("document.pic.complete"), "true");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script's own image fetches its src before the statement ends outside a
// load, and queues it with the page during one.
TEST_F(ImagePages, AScriptsImagePreloads) {
    ASSERT_EQ(Show("empty.html", "<html><body>x</body></html>"), 1);
    g_WatchedPath = "/blue.gif";
    g_ProgressCallback = WatchRequests;
    ASSERT_TRUE(Run("i = new Image(); i.src = 'blue.gif'"));
    EXPECT_EQ(Fetched("/blue.gif"), 1);
    EXPECT_EQ(g_WatchedKinds, (std::vector<int>{LRK_SYNC}));
    EXPECT_EQ(Value("i.src"), "blue.gif");
    EXPECT_EQ(Value("typeof i.complete"), "undefined");

    g_WatchedPath = "/green.gif";
    g_WatchedKinds.clear();
    ASSERT_EQ(Show("preload.html",
                   "<html><body><script>j = new Image(); j.src = 'green.gif'</script>"
                   "</body></html>"),
              1);
    g_ProgressCallback = nullptr;
    EXPECT_EQ(g_WatchedKinds, (std::vector<int>{LRK_INLINE}));
    EXPECT_EQ(Fetched("/green.gif"), 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A script's own image's src store has the collector run at the statement
// end: what the script dropped before is gone when the next statement runs.
TEST_F(ImagePages, AScriptsImageSrcStoreCollectsAtTheStatementEnd) {
    ASSERT_EQ(Show("collect.html", "<html><body>x</body></html>"), 1);
    ASSERT_TRUE(DefinePrint());
    std::vector<uint32_t> live;
    onPrint = [&](const std::string&) { live.push_back(LiveObjects()); };
    for (const char* store : {"i.border = 1", "i.src = 'blue.gif'"}) {
        ASSERT_TRUE(Run(std::string("i = new Image(); print(1); for (k = 0; k < 5; k++) o = "
                                    "new Object(); o = null; print(2); ") +
                        store + "; print(3)"))
            << store;
    }
    onPrint = nullptr;
    ASSERT_EQ(live.size(), 6u);
    // Without the src store nothing was collected between the prints.
    EXPECT_GE(live[2], live[1]);
    EXPECT_LT(live[5] + 5, live[4]) << live[4] << " " << live[5];
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A URL one of the page's images has is not fetched again by a preload.
TEST_F(ImagePages, APreloadOfAPicturesOwnUrlFetchesNothing) {
    ASSERT_EQ(Show("own.html", "<html><body><img src=red.gif></body></html>"), 1);
    ASSERT_TRUE(Run("i = new Image(); i.src = 'red.gif'"));
    EXPECT_EQ(Fetched("/red.gif"), 1);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The page window runs the load handlers of the image element its message
// names, and nothing for anything else.
TEST_F(ImagePages, TheImageEventMessageNamesTheElement) {
    ASSERT_EQ(Show("event.html",
                   "<html><body><script>log = ''</script>"
                   "<img src=red.gif onload=\"log += 'load '\"></body></html>"),
              1);
    ASSERT_TRUE(Run("log = ''"));
    ImageElement* e = Images()[0];
    VuPostMessage(g_TopFrame->pageWindow, VM_BRIMAGEEVENT, (uint32_t)(uintptr_t)e, 0);
    Drain();
    EXPECT_EQ(Value("log"), "load ");
    VuPostMessage(g_TopFrame->pageWindow, VM_BRIMAGEEVENT, (uint32_t)(uintptr_t)e->image, 0);
    VuPostMessage(g_TopFrame->pageWindow, VM_BRIMAGEEVENT, 0, 0);
    Drain();
    EXPECT_EQ(Value("log"), "load ");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// ---- the element arrays ----

TEST_F(ImagePages, AnArraysLengthFollowsItsHighestIndex) {
    ASSERT_EQ(Show("oneform.html", "<html><body><form name=f><input name=t></form></body></html>"),
              1);
    struct Case {
        const char* store;  // into document.forms
        const char* length;
    };
    const Case cases[] = {
        {"", "1"},
        {"[4] = 1", "5"},
        {"['x'] = 1", "5"},
        {"[2] = 1", "5"},
        {"['9'] = 1", "10"},
        {"[' 11'] = 1", "12"},
        {"['12 '] = 1", "12"},
        {"['1e1'] = 1", "12"},
        {"['2e1'] = 1", "21"},
        {"['-3'] = 1", "21"},
        {"['25.5'] = 1", "26.5"},
        // Only decimal numbers are indexes.
        {"['inf'] = 1", "26.5"},
        {"['infinity'] = 1", "26.5"},
        {"['nan'] = 1", "26.5"},
        {"['0x40'] = 1", "26.5"},
        {"['0X40'] = 1", "26.5"},
        {"['1e999'] = 1", "26.5"},
    };
    for (const Case& k : cases) {
        if (*k.store) ASSERT_TRUE(Run(std::string("document.forms") + k.store)) << k.store;
        EXPECT_EQ(Value("document.forms.length"), k.length) << k.store;
    }
    EXPECT_EQ(Value("document.forms[4]"), "1");
    EXPECT_EQ(Value("document.forms.f == document.forms[0]"), "true");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    EXPECT_FALSE(Run("document.forms.length = 2"));
    EXPECT_EQ(boxes, (std::vector<std::string>{"length is read only."}));
    EXPECT_EQ(Value("document.forms.length"), "26.5");
}

TEST_F(ImagePages, EveryArraysLengthIsReadOnly) {
    ASSERT_EQ(Show("arrays.html",
                   "<html><body><a name=top>x</a><a href=a.html>y</a><img src=red.gif>"
                   "<form><input type=radio name=r><input type=radio name=r></form>"
                   "</body></html>"),
              1);
    for (const char* array : {"document.anchors", "document.links", "document.images",
                              "document.forms", "document.forms[0].r"}) {
        boxes.clear();
        EXPECT_FALSE(Run(std::string(array) + ".length = 0")) << array;
        EXPECT_EQ(boxes, (std::vector<std::string>{"length is read only."})) << array;
        EXPECT_NE(Value(std::string(array) + ".length"), "0") << array;
    }
}

// ---- two origins ----

// Frames of two hosts: the arrays and an image's src of the other host's
// document are refused, its image array and an image's size are not; the
// frame's own host passes.
TEST_F(ImagePages, TheOtherHostsArraysAndSourcesAreRefused) {
    PcTestWriteFile(dir + "/left.html",
                    "<html><body><form><input name=t></form><img src=red.gif></body></html>");
    PcTestWriteFile(dir + "/right.html",
                    "<html><body><form><input name=t></form><img src=blue.gif width=12 height=7>"
                    "</body></html>");
    PcTestWriteFile(dir + "/two.html", "<html><frameset cols=\"50%,50%\"><frame src=\"" +
                                           Url("left.html") + "\"><frame src=\"" +
                                           Url("right.html", 2) + "\"></frameset></html>");
    ASSERT_EQ(Navigate(Url("two.html")), 1);
    Frame* left = g_TopFrame->firstChild;
    ASSERT_NE(left, nullptr);
    Frame* right = left->nextSibling;
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(Images(right).size(), 1u);
    const std::string refused =
        "Scripts in " + Url("left.html") + " not allowed to access documents in other domains.";
    struct Case {
        const char* source;
        bool allowed;
    };
    const Case cases[] = {
        {"parent.frames[1].document.forms[3] = 1", false},
        {"parent.frames[1].document.forms.x = 1", false},
        {"parent.frames[1].document.images[3] = 1", true},
        {"parent.frames[1].document.images[0].src = 'red.gif'", false},
        {"v = parent.frames[1].document.images[0].src", false},
        {"v = parent.frames[1].document.images[0].width", true},
        {"parent.frames[1].document.images[0].lowsrc = 'low.gif'", false},
        {"parent.frames[1].document.images[0].border = 2", true},
        {"parent.frames[0].document.forms[3] = 1", true},
        {"parent.frames[0].document.images[0].src = 'green.gif'", true},
    };
    for (const Case& k : cases) {
        boxes.clear();
        RunOn(left, k.source);
        if (k.allowed)
            EXPECT_TRUE(boxes.empty()) << k.source << ": " << boxes[0];
        else
            EXPECT_EQ(boxes, (std::vector<std::string>{refused})) << k.source;
    }
    // The refused store changed nothing.
    EXPECT_EQ(std::string(Images(right)[0]->image->url), Url("blue.gif", 2));
    EXPECT_EQ(std::string(Images(left)[0]->image->url), Url("green.gif"));
}

}  // namespace
