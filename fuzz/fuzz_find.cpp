// Find in page over pages of any bytes, under code page 932 or 850: a
// search text of any bytes and a row of commands (new search, next,
// previous, clear) through DocFind. Every mark lies inside its run and
// starts and ends on whole characters; after a hit the marked parts, in
// order from the find element, are the search text (letters in either
// case); a miss leaves the marks as they were (a new search's miss none),
// clearing leaves none; the same steps again leave the heap as it was.
#include <pc/pctest.h>
#include <sanitizer/lsan_interface.h>
#include <string.h>

#include <string>

#include "br_load.h"
#include "br_main.h"
#include "br_settings.h"
#include "doc_element.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "fuzz_heap.h"
#include "fuzz_page.h"
#include "fuzz_util.h"
#include "vu_codepage.h"
#include "vu_profile.h"

namespace {

AnchorBlock* g_anchor;
int g_codePage = 932;

void SetCodePage(int cp) {
    if (cp == g_codePage) return;
    g_codePage = cp;
    VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", cp == 932 ? "932" : "850");
}

bool Lead(uint8_t b) { return g_codePage == 932 && VuIsLeadByte(b); }

// Whether an offset of a text starts a character (a lead byte before the
// end takes the byte after it).
bool Boundary(const char* text, int32_t at) {
    int32_t i = 0;
    const int32_t length = (int32_t)strlen(text);
    while (i < at) i += i + 1 < length && Lead((uint8_t)text[i]) ? 2 : 1;
    return i == at;
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? (char)(c + 32) : c; }

// The marks of the frame, each inside its run on whole characters; the
// marked parts in order from the find element (or the first mark).
std::string Marks(Frame* f, bool fromFind) {
    std::string out;
    bool on = !fromFind;
    for (LayoutElement* e = f->elements; e; e = e->next) {
        if (e == f->findElement) on = true;
        if (!LeIsText(e)) continue;
        const TextElement* t = (const TextElement*)e;
        if (t->findLength == 0) continue;
        const char* text = t->text ? t->text : "";
        const int32_t length = (int32_t)strlen(text), start = t->findStart, n = t->findLength;
        FUZZ_CHECK(start >= 0 && n > 0 && start + n <= length);
        FUZZ_CHECK(Boundary(text, start) && Boundary(text, start + n));
        if (on) out.append(text + start, (size_t)n);
    }
    return out;
}

std::string Folded(std::string s) {
    for (size_t i = 0; i < s.size(); i++) {
        if (i + 1 < s.size() && Lead((uint8_t)s[i])) {
            i++;
            continue;
        }
        s[i] = Fold(s[i]);
    }
    return s;
}

void Run(const std::string& page, const std::string& search, const std::string& steps, int plain) {
    Frame* f = g_TopFrame;
    g_LoadStatus = LS_LOADING;
    FUZZ_CHECK(HtmlBeginDocument(f, plain) == 1);
    const char* rest = nullptr;
    if (!page.empty()) HtmlParse(f, page.data(), (int32_t)page.size(), &rest, 1);
    HtmlEndDocument(f, 0);
    g_LoadStatus = LS_DONE;
    DocReformatFrame(f);
    DocFlushRepaint(f);
    FuzzDrain(g_anchor);
    BrFreeAllRequests();
    // The top frame has the focus; as a frameset it holds no text.
    g_FocusedFrame = f;
    for (char c : steps) {
        const int command = (uint8_t)c % 4 + 1;
        const std::string before = Marks(f, false);
        const int found = DocFind(command, search.c_str());
        const std::string after = Marks(f, false);
        if (command == 4) {
            FUZZ_CHECK(found == 1 && after.empty() && !f->findElement && !f->lastHitElement);
        } else if (found) {
            FUZZ_CHECK(f->findElement && f->lastHitElement == f->findElement);
            FUZZ_CHECK(LeIsText(f->findElement));
            FUZZ_CHECK(((TextElement*)f->findElement)->findLength > 0);
            FUZZ_CHECK(Folded(Marks(f, true)) == Folded(search));
            FUZZ_CHECK(Folded(after) == Folded(search));
        } else {
            FUZZ_CHECK(!f->findElement);
            FUZZ_CHECK(after == (command == 1 ? std::string() : before));
        }
        FuzzDrain(g_anchor);
    }
    FrameDestroyTree(f->firstChild);
    f->firstChild = nullptr;
    DocClear(f);
    FuzzDrain(g_anchor);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // What the set-up makes lives as long as the program; its records hold
    // their pointers packed, where the leak check does not look for them.
    __lsan_disable();
    HeapWatch::Install();
    g_anchor = FuzzStartPageView();
    g_codePage = VuQueryCodePage(g_anchor);
    for (const int cp : {932, 850}) {
        SetCodePage(cp);
        Run("a <b>b</b> <a href=x>c</a>\x82\xA0", "b", std::string("\0\1\2\3", 4), 0);
        Run("p\r\nq", "q", std::string("\0\1\2", 3), 1);
    }
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields in(data, size);
    const std::string mode = in.Next();
    const std::string page = in.Next();
    std::string search = in.Next();
    const std::string steps = in.Next().substr(0, 64);
    // The find dialog takes at most 63 bytes.
    if (search.size() > 63) search.resize(63);
    if (search.find('\0') != std::string::npos) search.resize(search.find('\0'));
    const uint8_t m = mode.empty() ? 0 : (uint8_t)mode[0];
    SetCodePage(m & 2 ? 850 : 932);
    g_Settings.encoding = 0;
    // The first run leaves what the window system keeps between showings;
    // the same steps again leave the heap as they found it.
    Run(page, search, steps, m & 1);
    HeapWatch::Start();
    Run(page, search, steps, m & 1);
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    return 0;
}
