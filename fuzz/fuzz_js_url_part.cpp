// URL texts from pages and scripts cut into the parts location and links
// show, and one part replaced. Every part lies inside the text; the text
// after its leading blanks is the protocol (with "//" after it when there
// is one), host, pathname, hash and search in a row; the host is the
// hostname, or the hostname, ":" and the port; href is the whole text; part
// numbers outside 1 to 8 give nothing. A replaced part keeps what stood
// before and after it and adds only its mark ("#", "/", ":" or "?"); a
// hash, pathname, port (not empty) or search without delimiters of its own
// reads back as the text stored with its mark; a refused part leaves the
// slot as it was. With a frame the address is resolved against the frame's
// base. The heap is as it was afterwards.
#include <string.h>

#include <string>

#include "doc_frame.h"
#include "fuzz_heap.h"
#include "fuzz_util.h"
#include "js.h"
#include "js_browser.h"
#include "vu_heap.h"
#include "vu_profile.h"

namespace {

std::string Part(const char* url, uint32_t part) {
    uint32_t n = 0;
    const char* at = JsGetUrlPart(url, part, &n);
    if (part < 1 || part > 8) {
        FUZZ_CHECK(at == nullptr);
        return std::string();
    }
    FUZZ_CHECK(at != nullptr);
    const size_t length = strlen(url);
    FUZZ_CHECK(at >= url && at <= url + length && n <= (size_t)(url + length - at));
    return std::string(at, n);
}

void CheckParts(const char* url) {
    for (uint32_t part = 0; part <= 9; part++) Part(url, part);
    FUZZ_CHECK(Part(url, 4) == url);
    const char* s = url;
    while (*s == ' ' || *s == '\t') s++;
    const std::string protocol = Part(url, 7), host = Part(url, 2), hostname = Part(url, 3);
    const std::string port = Part(url, 6);
    std::string joined = protocol.empty() ? "" : protocol + "//";
    joined += host + Part(url, 5) + Part(url, 1) + Part(url, 8);
    FUZZ_CHECK(joined == s);
    FUZZ_CHECK(host == hostname || host == hostname + ":" + port);
}

// The text with no delimiter of any part.
bool Plain(const std::string& text) {
    if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) return false;
    return text.find_first_of("?#/:") == std::string::npos;
}

void Check(const std::string& url, const std::string& text, uint32_t part, bool withFrame,
           const std::string& base) {
    // The URL lies in a block of its own size.
    char* slot = (char*)VuAlloc((uint32_t)strlen(url.c_str()) + 1);
    FUZZ_CHECK(slot != nullptr);
    strcpy(slot, url.c_str());
    CheckParts(slot);

    Frame* frame = nullptr;
    if (withFrame) {
        frame = (Frame*)VuAlloc(sizeof(Frame));
        FUZZ_CHECK(frame != nullptr);
        memset(frame, 0, sizeof(Frame));
        frame->url = (char*)VuAlloc((uint32_t)strlen(base.c_str()) + 1);
        FUZZ_CHECK(frame->url != nullptr);
        strcpy(frame->url, base.c_str());
    }
    const std::string before = slot;
    uint32_t n = 0;
    const char* at = JsGetUrlPart(before.c_str(), part, &n);
    const uint32_t ok = JsSetUrlPart(frame, &slot, part, text.c_str());
    FUZZ_CHECK(slot != nullptr);
    if (!ok) {
        if (!frame) FUZZ_CHECK(before == slot);
    } else {
        CheckParts(slot);
        if (!frame) {
            FUZZ_CHECK(at != nullptr);
            const size_t start = (size_t)(at - before.c_str());
            const std::string head = before.substr(0, start), tail = before.substr(start + n);
            const std::string now = slot;
            FUZZ_CHECK(now.size() >= head.size() + text.size() + tail.size());
            FUZZ_CHECK(now.size() <= head.size() + text.size() + tail.size() + 1);
            FUZZ_CHECK(now.compare(0, head.size(), head) == 0);
            FUZZ_CHECK(now.compare(now.size() - tail.size(), tail.size(), tail) == 0);
            FUZZ_CHECK(now.compare(now.size() - tail.size() - text.size(), text.size(), text) == 0);
            // (An empty port leaves its colon, which may make a "://".)
            const bool reads = part == 1 || part == 5 || part == 8 || (part == 6 && !text.empty());
            if (Plain(text) && reads) {
                const char mark[] = {0, '#', 0, 0, 0, '/', ':', 0, '?'};
                const std::string expected = part == 6 ? text : std::string(1, mark[part]) + text;
                FUZZ_CHECK(Part(slot, part) == expected);
            }
        }
    }
    VuFree(slot);
    if (frame) {
        VuFree(frame->url);
        VuFree(frame);
    }
}

ProfileHandle* g_western;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char western[] = "[VU_ControlPanel]\r\nCodePage=850\r\n";
    g_western = VuProfileFromText("MVU.INI", western, sizeof western - 1);
    if (!g_western) abort();
    g_vuUserProfile = g_western;
    HeapWatch::Install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    // The texts end at their first zero byte, as the page's texts do.
    const std::string url = f.Next().c_str(), text = f.Next().c_str(), which = f.Next();
    const bool withFrame = f.More();
    const std::string base = f.Next().c_str();
    const uint32_t part = which.empty() ? 4 : (uint8_t)which[0] % 10;
    HeapWatch::Start();
    Check(url, text, part, withFrame, base);
    FUZZ_CHECK(HeapWatch::Stop() == 0);
    return 0;
}
