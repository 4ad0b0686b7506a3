// What the Document object reads from outside: colour texts a page's script
// stores, domains it sets, and the response header its modification time
// comes from, on a frame of its own (no page view): a colour is a name of
// the page's colour table or the last six of a leading run of at least six
// hex digits, "#", blanks, CR and LF, else the field stays, and its text
// reads back to the same colour; a domain is taken whole or as a part that
// follows one of its dots, anything else leaves it; the modification time
// is the text after one of the three spellings of the header's name inside
// the header, up to a line end, never past the header, or none.
#include <pc/pctest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "br_url.h"
#include "doc_frame.h"
#include "doc_http.h"
#include "doc_parser.h"
#include "fuzz_util.h"
#include "js_browser.h"
#include "vu_heap.h"

namespace {

char* HeapText(const std::string& text) {
    const size_t n = strlen(text.c_str());
    char* p = (char*)VuAlloc((uint32_t)n + 1);
    FUZZ_CHECK(p != nullptr);
    memcpy(p, text.c_str(), n + 1);
    return p;
}

// The colour the text should give, or -1 for none.
int32_t ColourModel(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    const int32_t named = HtmlColourByName(text.c_str());
    if (named >= 0) return named;
    size_t run = 0;
    while (run < text.size() && text[run] && strchr("0123456789abcdef# \r\n", text[run])) run++;
    if (run < 6) return -1;
    int32_t rgb = 0;
    for (size_t i = run - 6; i < run; i++) {
        const char c = text[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0;
        rgb = rgb << 4 | v;
    }
    return rgb;
}

void CheckColour(Frame* f, const std::string& text) {
    f->backgroundColour = 0x123456;
    const int32_t want = ColourModel(text);
    char* copy = HeapText(text);
    FUZZ_CHECK(JsSetColor(f, JS_COLOUR_BACKGROUND, copy) == 1);
    VuFree(copy);
    const uint32_t got = f->backgroundColour;
    FUZZ_CHECK(got == (want < 0 ? 0x123456u : (uint32_t)want));
    // The colour's text reads back to it.
    const std::string shown = JsColorText(got);
    FUZZ_CHECK(shown.size() == 7 && shown[0] == '#');
    f->backgroundColour = 0;
    copy = HeapText(shown);
    JsSetColor(f, JS_COLOUR_BACKGROUND, copy);
    VuFree(copy);
    FUZZ_CHECK(f->backgroundColour == got);
}

void CheckDomain(Frame* f, const std::string& domain, const std::string& value) {
    const std::string old = domain.c_str();
    const std::string text = value.c_str();
    VuFree(f->hostName);
    f->hostName = old.empty() ? nullptr : HeapText(old);
    const bool want =
        !old.empty() && !text.empty() && (text == old || old.find("." + text) != std::string::npos);
    const uint32_t got = JsSetDomain(f, HeapText(text));
    FUZZ_CHECK(got == (want ? 1u : 0u));
    const char* now = f->hostName;
    FUZZ_CHECK((now ? std::string(now) : std::string()) == (want ? text : old));
    VuFree(f->hostName);
    f->hostName = nullptr;
}

void CheckLastModified(Frame* f, const std::string& response) {
    char* data = HeapText(response);
    const int32_t n = (int32_t)strlen(data);
    const char* end = HttpHeaderEnd(data, n);
    ResponseRec* r = BrMakePageBuffer(data, "http://h/");
    FUZZ_CHECK(r != nullptr);
    r->body = (char*)end;
    f->response = r;
    char* text = JsLastModified(f);
    f->response = nullptr;
    if (text) {
        // After one of the names, inside the header, up to a line end.
        const size_t k = strlen(text);
        bool found = false;
        for (const char* name : {"Last-Modified: ", "Last-modified: ", "last-modified: "}) {
            const char* at = strstr(data, name);
            if (!at || at >= end) continue;
            found = !strncmp(at + 15, text, k) && (at[15 + k] == '\r' || at[15 + k] == '\n');
            break;
        }
        FUZZ_CHECK(found);
        FUZZ_CHECK(!strchr(text, '\r') && !strchr(text, '\n'));
        VuFree(text);
    }
    BrFreePageBuffer(r);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    PcTestConfig cfg{};
    if (!PcTestBoot(&cfg)) abort();
    return 0;
}

// Fields: a colour text, a domain, a value for it, a response (header and
// body).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields fields(data, size);
    const std::string colour = fields.Next();
    const std::string domain = fields.Next();
    const std::string value = fields.Next();
    const std::string response = fields.Next();
    static Frame frame;
    memset(&frame, 0, sizeof frame);
    CheckColour(&frame, colour);
    CheckDomain(&frame, domain, value);
    CheckLastModified(&frame, response);
    return 0;
}
