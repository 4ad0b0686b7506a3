// Reading an HTTP response: where its header ends, the header's lines, the
// content type and length, and the content kind a URL's extension gives.
#include <string.h>

#include <initializer_list>

#include "br_build.h"
#include "br_msg.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "doc_http.h"
#include "doc_load.h"

// Searches stop at the kind of the last row alone, so new types go above it.
const ContentTypeRow g_ContentTypeTable[] = {
    {CK_TEXT, "text/plain", "txt", "text"},
    {CK_HTML, "text/html", "htm", "html"},
    {CK_GIF, "image/gif", "gif", "gif"},
    {CK_JPEG, "image/jpeg", "jpg", "jpeg"},
    {CK_TABLE_END, "", "", ""},
};

namespace {

int Lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Both texts must have n readable bytes; a terminator does not stop the comparison.
bool SameLetters(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (Lower((unsigned char)a[i]) != Lower((unsigned char)b[i])) return false;
    return true;
}

const char* Find(const char* data, size_t length, const char* text) {
    const size_t n = strlen(text);
    if (n > length) return nullptr;
    for (size_t i = 0; i + n <= length; ++i)
        if (!memcmp(data + i, text, n)) return data + i;
    return nullptr;
}

}  // namespace

// Answers the first byte of the body, or data itself when no empty line was found. The two cannot
// be confused, since a real end lies at least two bytes in.
const char* HttpHeaderEnd(const char* data, int32_t length) {
    // An empty line ends the header: LF LF, or CR LF CR LF, wherever it ends.
    for (int32_t i = 0; i < length; ++i) {
        if (data[i] != '\n') continue;
        if (i + 1 < length && data[i + 1] == '\n') return data + i + 2;
        if (i + 2 < length && data[i + 1] == '\r' && data[i + 2] == '\n') return data + i + 3;
    }
    return data;
}

// The value is a pointer into data, not terminated, and *valueLength is set only on a hit.
// Everything up to the first line feed is skipped, so HttpAuthenticate can pass the last value
// found as data to continue with the lines after it.
const char* HttpFindHeader(const char* data, int32_t length, const char* name,
                           int32_t* valueLength) {
    const size_t n = strlen(name);
    const char* end = HttpHeaderEnd(data, length);
    // With no empty line, all the bytes at hand are searched.
    if (end == data) end = data + length;
    // The status line is never a header line; every later line may be one.
    const char* line = (const char*)memchr(data, '\n', (size_t)(end - data));
    while (line && line < end) {
        ++line;
        const char* next = (const char*)memchr(line, '\n', (size_t)(end - line));
        const char* stop = next ? next : end;
        // The length test comes first and keeps line[n] inside the line; the colon makes the whole
        // name match, not just its beginning.
        if ((size_t)(stop - line) > n && line[n] == ':' && SameLetters(line, name, n)) {
            const char* v = line + n + 1;
            while (v < stop && (*v == ' ' || *v == '\t')) ++v;
            const char* e = stop;
            while (e > v && (e[-1] == '\r' || e[-1] == ' ' || e[-1] == '\t')) --e;
            *valueLength = (int32_t)(e - v);
            return v;
        }
        line = next;
    }
    return nullptr;
}

// The digits are read at offsets 9 to 11: "HTTP/1.0 302" builds 3, 30, 302. Shorter data or a
// non-digit there gives 0.
int32_t HttpStatusCode(const char* data, int32_t length) {
    if (length < 12 || !SameLetters(data, "http", 4)) return 0;
    int32_t code = 0;
    for (int i = 9; i < 12; ++i) {
        if (data[i] < '0' || data[i] > '9') return 0;
        code = code * 10 + (data[i] - '0');
    }
    return code;
}

// Answers 0 when the header does not end within this first chunk, 1 to go on receiving and 2 when
// the user cancelled the save dialog.
int HttpParseHeader(LoadRequest* q, Frame* frame, ReceiveChunk* first, char* name,
                    const char* url) {
    q->contentLength = 0;
    const int32_t used = first->used;
    const char* end = HttpHeaderEnd(first->data, used);
    // Marks where the body starts in this chunk, or the chunk's start when the header has no end
    // yet.
    first->unwritten = (char*)end;
    if (end == first->data) return 0;
    const int32_t header = (int32_t)(end - first->data);
    if (strncmp(first->data, "HTTP", 4) || HttpStatusCode(first->data, used) != 200) return 1;

    int32_t n = 0;
    const char* type = HttpFindHeader(first->data, header, "Content-Type", &n);
    if (type) {
        const ContentTypeRow* row = g_ContentTypeTable;
        for (; row->kind != CK_TABLE_END; ++row) {
            const size_t m = strlen(row->mime);
            // Only the beginning has to match, so "text/html; charset=x" is still text/html.
            if ((size_t)n >= m && !memcmp(type, row->mime, m)) break;
        }
        if (row->kind != CK_TABLE_END) {
            first->kind = row->kind;
            if (!BR_REDUCED && row->kind == CK_HTML && frame &&
                Find(first->data, (size_t)used, "keyCoral"))
                frame->viewerPage = 1;
            // From now on a 401 for the same realm, host and port may reuse the credentials
            // without the dialog.
            HttpCredentialsAccepted();
        } else if (q->kind == LRK_PAGE) {
            // A page of a type not in the table becomes a download: name goes in as a proposal and
            // comes back as the chosen file, or empty when cancelled.
            BrUrlToFileName(url, name);
            HttpSafeFileName(name);
            if (!HttpAskSaveFile(name)) {
                name[0] = 0;
                g_LoadStatus = LS_CANCELLED;
                return 2;
            }
        }
    }
    // An inline load is never handled as text, whatever type the server gave.
    if (q->kind == LRK_INLINE && (first->kind == CK_TEXT || first->kind == CK_HTML))
        first->kind = CK_GIF;

    const char* length = HttpFindHeader(first->data, header, "Content-Length", &n);
    if (length) {
        // Outside input: anything but a plain decimal that fits is ignored.
        int64_t v = 0;
        int32_t i = 0;
        // The limit is tested before each digit, so v passes 0x7FFFFFFF by one digit at most and
        // cannot overflow its 64 bits.
        for (; i < n && length[i] >= '0' && length[i] <= '9' && v <= 0x7FFFFFFF; ++i)
            v = v * 10 + (length[i] - '0');
        if (i > 0 && v <= 0x7FFFFFFF) {
            q->contentLength = (int32_t)v;
            const int64_t total = (int64_t)g_LoadTotalBytes + v;
            // The sum over all loads stops at the largest 32-bit value instead of turning
            // negative.
            g_LoadTotalBytes = total > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)total;
        }
    }
    return 1;
}

// The last dot before any '?' starts the extension: "/old.txt?x.gif" is CK_TEXT. A dot in the host
// does no harm, as "test/x" matches no row and the kind stays CK_HTML.
void HttpKindFromUrl(const char* url, ResponseRec* response) {
    response->kind = CK_HTML;
    const size_t cut = strcspn(url, "?");
    const char* dot = nullptr;
    for (size_t i = 0; i < cut; ++i)
        if (url[i] == '.') dot = url + i;
    if (!dot) return;
    const size_t n = (size_t)(url + cut - dot - 1);
    for (const ContentTypeRow* row = g_ContentTypeTable; row->kind != CK_TABLE_END; ++row)
        for (const char* ext : {row->ext1, row->ext2})
            if (strlen(ext) == n && SameLetters(dot + 1, ext, n)) {
                response->kind = row->kind;
                return;
            }
}

// Host, port and path are filled in either way; the result is null only to tell that the URL had
// no "://".
char* HttpSplitUrl(const char* url, char* host, uint16_t* port, char* path, uint16_t defaultPort) {
    const char* s = strstr(url, "://");
    const char* h = s ? s + 3 : url;
    const size_t n = strcspn(h, "/:");
    memcpy(host, h, n);
    host[n] = 0;
    *port = defaultPort;
    const char* p = h + n;
    if (*p == ':') {
        uint32_t v = 0;
        // Digits are still skipped once v exceeds 65535, but no longer added, so a long number
        // cannot wrap into a valid port: 99999 leaves the default.
        for (++p; *p >= '0' && *p <= '9'; ++p)
            if (v <= 65535) v = v * 10 + (uint32_t)(*p - '0');
        if (v > 0 && v <= 65535) *port = (uint16_t)v;
    }
    // Searched from the host on, so the slashes of "://" are not taken for the path.
    const char* slash = strchr(h, '/');
    strcpy(path, slash ? slash : "/");
    return s ? path : nullptr;
}

void HttpSafeFileName(char* name) {
    // A name from a URL or a server names a file in the folder the user
    // picks, never a path of its own.
    const char* last = name;
    // The colon counts as a separator too: "C:EVIL.EXE" becomes "EVIL.EXE".
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
    // Source and target overlap in the same buffer, hence memmove; the + 1 takes the terminator
    // along.
    memmove(name, last, strlen(last) + 1);
    if (!strcmp(name, ".") || !strcmp(name, "..")) name[0] = 0;
}
