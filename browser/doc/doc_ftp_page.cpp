// The page of an FTP directory: the login's welcome text, a link to the
// parent and one link per name of the server's name list. Every text from
// the server is shown as text, and every link leads to the name it shows.
#include <string.h>

#include "br_load.h"
#include "br_sock.h"
#include "doc_ftp.h"
#include "doc_load.h"
#include "vu_heap.h"

namespace {

const char kHeading[] = "<hr><h3>FTP Directory: %s</h3>";
const char kParent[] = "<a href=\"../\">Parent Directory</a><br>";
const char kEntry[] = "<a href=\"%s\">%s</a><br>";
const char kEnd[] = "<hr>";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool HasCode(const char* line, int32_t length, char after) {
    return length >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
           line[3] == after;
}

// The page as it is made: counted first, then written into a block of
// that size.
struct Sink {
    char* out;  // null while counting
    uint32_t size;
    void Put(const char* text, uint32_t n) {
        if (out) memcpy(out + size, text, n);
        size += n;
    }
    void Put(const char* text) { Put(text, (uint32_t)strlen(text)); }
    void Html(const char* text, int32_t n) {
        char piece[6 * 64];
        for (int32_t at = 0; at < n; at += 64) {
            const int32_t k = n - at < 64 ? n - at : 64;
            Put(piece, (uint32_t)(FtpPutHtml(piece, text + at, k) - piece));
        }
    }
    // A name as a relative link to itself: every byte but letters, digits
    // and "-._~" as %XX, so that no name reads as a scheme, a host, a query
    // or a fragment, and the fetch decodes it back; a name of dots alone is
    // escaped whole, so that it never reads as a step up the path.
    void Href(const char* name, int32_t n) {
        static const char kHex[] = "0123456789ABCDEF";
        bool dots = true;
        for (int32_t i = 0; i < n; ++i) dots &= name[i] == '.';
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t c = (uint8_t)name[i];
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '-' || (c == '.' && !dots) ||
                               c == '_' || c == '~';
            if (plain) {
                Put((const char*)&name[i], 1);
            } else {
                const char e[3] = {'%', kHex[c >> 4], kHex[c & 15]};
                Put(e, 3);
            }
        }
    }
    // Template text up to its "%s", then after it.
    void Template(const char* t, int part) {
        const char* mark = strstr(t, "%s");
        for (int i = 0; i < part; ++i) {
            t = mark + 2;
            mark = strstr(t, "%s");
        }
        Put(t, mark ? (uint32_t)(mark - t) : (uint32_t)strlen(t));
    }
};

// The next line of text from at (its end without CR, LF), the place after it.
const char* NextLine(const char* at, const char* end, int32_t* length) {
    const char* nl = (const char*)memchr(at, '\n', (size_t)(end - at));
    const char* stop = nl ? nl : end;
    const char* e = stop;
    while (e > at && e[-1] == '\r') --e;
    *length = (int32_t)(e - at);
    return nl ? nl + 1 : end;
}

void MakePage(Sink& s, const char* path, const char* url, const char* listing, int32_t length) {
    s.Template(kHeading, 0);
    s.Html(url, (int32_t)strlen(url));
    s.Template(kHeading, 1);
    // The welcome text without its codes, up to its last line.
    const char* w = g_FtpWelcome;
    const char* wEnd = w + strlen(w);
    while (w < wEnd) {
        int32_t n;
        const char* line = w;
        w = NextLine(w, wEnd, &n);
        if (HasCode(line, n, ' ')) break;
        if (HasCode(line, n, '-')) {
            line += 4;
            n -= 4;
        }
        s.Html(line, n);
        s.Put("<br>");
    }
    if (strcmp(path, "/")) s.Put(kParent);
    const size_t pathLength = strlen(path);
    for (const char *at = listing, *end = listing + length; at < end;) {
        int32_t n;
        const char* name = at;
        at = NextLine(at, end, &n);
        if ((size_t)n >= pathLength && !memcmp(name, path, pathLength)) {
            name += pathLength;
            n -= (int32_t)pathLength;
        }
        if (n > 0 && *name == '/') {
            ++name;
            --n;
        }
        if (n <= 0) continue;
        s.Template(kEntry, 0);
        s.Href(name, n);
        s.Template(kEntry, 1);
        s.Html(name, n);
        s.Template(kEntry, 2);
    }
    s.Put(kEnd);
}

// The data connection read to its end into one block (length in *length);
// a block that cannot grow drops what was read. False when the receive
// failed or was cancelled (the socket layer closed the socket then).
bool ReadListing(int32_t data, char** block, int32_t* length) {
    char piece[FTP_PIECE];
    uint32_t room = 0;
    bool dropped = false;
    *block = nullptr;
    *length = 0;
    for (;;) {
        const int32_t n = SockReceive(data, piece, FTP_PIECE);
        if (n == 0) break;
        if (n < 0) {
            VuFree(*block);
            *block = nullptr;
            *length = 0;
            return false;
        }
        g_LoadCurrentBytes += n;
        if (dropped) continue;
        if ((uint32_t)*length + (uint32_t)n > room) {
            const uint32_t want = room * 2 > (uint32_t)(*length + n) ? room * 2 : *length + n;
            char* grown = (char*)VuAlloc(want);
            if (!grown) {
                VuFree(*block);
                *block = nullptr;
                *length = 0;
                dropped = true;
                continue;
            }
            if (*block) memcpy(grown, *block, (size_t)*length);
            VuFree(*block);
            *block = grown;
            room = want;
        }
        memcpy(*block + *length, piece, (size_t)n);
        *length += n;
    }
    return true;
}

}  // namespace

char* FtpPutHtml(char* out, const char* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        const char* entity = c == '&'   ? "&amp;"
                             : c == '<' ? "&lt;"
                             : c == '>' ? "&gt;"
                             : c == '"' ? "&quot;"
                                        : nullptr;
        if (entity)
            out += strlen(strcpy(out, entity));
        else if (c)
            *out++ = c;
    }
    return out;
}

ResponseRec* FtpDirectoryPage(int32_t control, int32_t data, char* path, const char* url) {
    const size_t urlLength = strlen(url);
    char* dirUrl = (char*)VuAlloc((uint32_t)urlLength + 2);
    char* reply = (char*)VuAlloc(FTP_REPLY_ROOM);
    char* command = (char*)VuAlloc((uint32_t)strlen(path) + 16);
    if (!dirUrl || !reply || !command) {
        VuFree(dirUrl);
        VuFree(reply);
        VuFree(command);
        FtpClose(control, data);
        g_LoadStatus = LS_NO_MEMORY;
        return nullptr;
    }
    memcpy(dirUrl, url, urlLength + 1);
    const size_t pathLength = strlen(path);
    if (!pathLength || path[pathLength - 1] != '/') {
        strcpy(path + pathLength, "/");
        if (!urlLength || url[urlLength - 1] != '/') strcpy(dirUrl + urlLength, "/");
    }
    ResponseRec* page = nullptr;
    bool failed = false;
    struct Step {
        const char* command;  // the path follows when it ends in a blank
        const char *code, *other;
    } steps[] = {{"TYPE A", "200", nullptr}, {"CWD ", "250", nullptr}, {"NLST", "150", "125"}};
    for (const Step& step : steps) {
        strcpy(command, step.command);
        if (step.command[strlen(step.command) - 1] == ' ') strcat(command, path);
        strcat(command, "\r\n");
        const int32_t n = FtpCommand(control, command, reply);
        if (n <= 0) {
            failed = true;
            break;
        }
        if (!FtpReplyIs(reply, step.code) && !(step.other && FtpReplyIs(reply, step.other))) {
            page = FtpErrorPage(control, data, reply, n, dirUrl);
            control = data = -1;
            break;
        }
    }
    char* listing = nullptr;
    int32_t length = 0;
    if (!failed && control >= 0) {
        if (!ReadListing(data, &listing, &length)) {
            data = -1;
            failed = true;
        }
        g_LoadCurrentBytes = 0;
    }
    if (!failed && control >= 0) {
        Sink count{nullptr, 0};
        MakePage(count, path, dirUrl, listing ? listing : "", length);
        char* text = (char*)VuAlloc(count.size + 1);
        if (text) {
            Sink write{text, 0};
            MakePage(write, path, dirUrl, listing ? listing : "", length);
            text[write.size] = 0;
            page = BrMakePageBuffer(text, dirUrl);
        }
        if (!page) g_LoadStatus = LS_NO_MEMORY;
    }
    VuFree(listing);
    if (control >= 0) FtpClose(control, data);
    if (page) page->kind = CK_HTML;
    if (failed && g_LoadStatus != LS_CANCELLED) g_LoadStatus = LS_FAILED;
    VuFree(dirUrl);
    VuFree(reply);
    VuFree(command);
    return page;
}
