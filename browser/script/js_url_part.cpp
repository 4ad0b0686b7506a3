// The parts of a URL as location and links show them (hash, host,
// hostname, href, pathname, port, protocol, search): finding one inside a
// URL text, reading it as a string value, and replacing it.
#include <string.h>

#include "doc_scheme.h"
#include "js.h"
#include "js_browser.h"
#include "vu_heap.h"

namespace {

enum : uint32_t {
    kHash = 1,
    kHost = 2,
    kHostname = 3,
    kHref = 4,
    kPathname = 5,
    kPort = 6,
    kProtocol = 7,
    kSearch = 8,
};

// The first c in [from, end), or end.
const char* find(const char* from, const char* end, char c) {
    const char* at = (const char*)memchr(from, c, (size_t)(end - from));
    return at ? at : end;
}

// The first "://" before end, or null.
const char* findScheme(const char* from, const char* end) {
    for (const char* at = from; at + 3 <= end; at++)
        if (at[0] == ':' && at[1] == '/' && at[2] == '/') return at;
    return nullptr;
}

// A URL slot is a field of a packed record: it is read and written a byte
// at a time.
char* load(char** slot) {
    char* text = nullptr;
    if (slot) memcpy(&text, slot, sizeof text);
    return text;
}

void replace(char** slot, char* text) {
    VuFree(load(slot));
    memcpy(slot, &text, sizeof text);
}

// A heap copy of the URL resolved against the frame's base, or of the text
// itself without a frame (or when asked to fall back to it).
char* baseCopy(Frame* frame, const char* url, bool fallBack) {
    if (!url) url = "";
    if (frame) {
        char* resolved = BrResolveFrameUrl(frame, url);
        if (resolved || !fallBack) return resolved;
    }
    return JsStrDup(url);
}

}  // namespace

const char* JsGetUrlPart(const char* url, uint32_t part, uint32_t* length) {
    *length = 0;
    if (!url || part < kHash || part > kSearch) return nullptr;
    if (part == kHref) {
        *length = (uint32_t)strlen(url);
        return url;
    }
    const char* s = url;
    while (*s == ' ' || *s == '\t') s++;
    const char* end = s + strlen(s);
    const char* q = find(s, end, '?');
    // A "://" inside the query is the query's: the host then starts at s.
    const char* scheme = findScheme(s, q);
    const char* host = scheme ? scheme + 3 : s;
    const char* h = find(host, q, '#');
    // A "/" inside the fragment is the fragment's, so that no part runs
    // backwards.
    const char* p = find(host, h, '/');
    const char* c = find(host, p, ':');
    const char* start = nullptr;
    const char* stop = nullptr;
    switch (part) {
        case kHash: start = h, stop = q; break;
        case kHost: start = host, stop = p; break;
        case kHostname: start = host, stop = c; break;
        case kPathname: start = p, stop = h; break;
        case kPort:
            start = c == p ? c : c + 1;
            stop = p;
            break;
        case kProtocol:
            start = s;
            stop = host - s >= 2 ? host - 2 : s;
            break;
        default: start = q, stop = end; break;  // kSearch
    }
    *length = (uint32_t)(stop - start);
    return start;
}

JsObject* JsGetUrlPartText(Frame* frame, char** slot, uint32_t part) {
    char* url = baseCopy(frame, load(slot), true);
    if (!url) return nullptr;
    uint32_t n = 0;
    const char* at = JsGetUrlPart(url, part, &n);
    if (!at) n = 0;
    char* text = (char*)VuAlloc(n + 1);
    if (!text) {
        VuFree(url);
        return nullptr;
    }
    if (n) memmove(text, at, n);
    text[n] = 0;
    VuFree(url);
    JsObject* value = JsNewString(text);
    VuFree(text);
    return value;
}

uint32_t JsSetUrlPart(Frame* frame, char** slot, uint32_t part, const char* text) {
    if (!slot) return 0;
    if (!text) text = "";
    if (part == kHref && frame) {
        char* resolved = BrResolveFrameUrl(frame, text);
        if (!resolved) {
            JsReportError(JSE_NO_MEMORY, nullptr);
            return 0;
        }
        replace(slot, resolved);
        return 1;
    }
    char* url = baseCopy(frame, load(slot), false);
    if (!url) {
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    uint32_t n = 0;
    const char* at = JsGetUrlPart(url, part, &n);
    if (!at) {
        VuFree(url);
        return 0;
    }
    const size_t before = (size_t)(at - url);
    const char* after = at + n;
    const char* mark = "";
    switch (part) {
        case kHash: mark = text[0] == '#' ? "" : "#"; break;
        case kPathname: mark = text[0] == '/' ? "" : "/"; break;
        case kPort: mark = before && url[before - 1] == ':' ? "" : ":"; break;
        case kSearch: mark = text[0] == '?' ? "" : "?"; break;
        default: break;
    }
    const size_t m = strlen(mark), k = strlen(text), a = strlen(after);
    char* changed = (char*)VuAlloc((uint32_t)(before + m + k + a + 1));
    if (!changed) {
        VuFree(url);
        JsReportError(JSE_NO_MEMORY, nullptr);
        return 0;
    }
    char* out = changed;
    memcpy(out, url, before), out += before;
    memcpy(out, mark, m), out += m;
    memcpy(out, text, k), out += k;
    memcpy(out, after, a + 1);
    VuFree(url);
    replace(slot, changed);
    return 1;
}
