// FTP replies and directory listings as a server may send them, from a
// peer on loopback: the browser's socket layer on a test PC whose stub
// answers in this process, the other end a host socket that sends the
// input's bytes and closes. The reply reader answers whole replies only,
// each within its room and ending with its last line; the directory page
// holds the server's names and welcome text only as text and as links
// made of escapes, never as markup; both sockets are closed and the heap
// is as it was.
#include <sanitizer/lsan_interface.h>
#include <string.h>

#include <string>

#include "doc_ftp.h"
#include "doc_load.h"
#include "fuzz_heap.h"
#include "fuzz_loopback.h"
#include "fuzz_util.h"
#include "vu_heap.h"

const int g_StubDialUp = 0;

namespace {

FuzzListener g_peer;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void CheckReplies(const std::string& bytes) {
    const int32_t s = g_peer.Peer(bytes);
    FUZZ_CHECK(s >= 0);
    char* buffer = (char*)VuAlloc(FTP_REPLY_ROOM);
    size_t consumed = 0;
    for (;;) {
        const int32_t n = FtpReadReply(s, buffer, FTP_REPLY_ROOM);
        FUZZ_CHECK(n >= 0 && n < FTP_REPLY_ROOM);
        if (n == 0) break;
        FUZZ_CHECK(buffer[n] == 0 && buffer[n - 1] == '\n');
        // What came is the peer's next bytes, up to a last line and no further.
        FUZZ_CHECK(consumed + (size_t)n <= bytes.size());
        FUZZ_CHECK(!memcmp(buffer, bytes.data() + consumed, (size_t)n));
        const char* last = buffer;
        for (const char* p = buffer; p < buffer + n - 1; ++p)
            if (*p == '\n') last = p + 1;
        FUZZ_CHECK(IsDigit(last[0]) && IsDigit(last[1]) && IsDigit(last[2]) && last[3] == ' ');
        for (const char* line = buffer; line < last;) {
            FUZZ_CHECK(
                !(IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == ' '));
            line = (const char*)memchr(line, '\n', (size_t)(last - line)) + 1;
        }
        consumed += (size_t)n;
    }
    VuFree(buffer);
    SockClose(s);
}

// Every tag is one of the page's own; an href holds escapes and plain
// characters only; every '&' begins an entity.
void CheckPage(const char* page, int32_t size) {
    static const char* const kTags[] = {"<hr>", "<h3>", "</h3>", "<br>", "</a>", "<pre>", "</pre>"};
    for (int32_t i = 0; i < size; ++i) {
        const char* p = page + i;
        if (*p == '<') {
            if (!strncmp(p, "<a href=\"", 9)) {
                const char* q = p + 9;
                while (*q && *q != '"') {
                    FUZZ_CHECK(
                        strchr("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789-._~%/",
                               *q));
                    ++q;
                }
                FUZZ_CHECK(!strncmp(q, "\">", 2));
                i = (int32_t)(q + 1 - page);
                continue;
            }
            size_t tag = 0;
            for (const char* t : kTags)
                if (!strncmp(p, t, strlen(t))) tag = strlen(t);
            FUZZ_CHECK(tag);
            i += (int32_t)tag - 1;
        } else if (*p == '&') {
            FUZZ_CHECK(!strncmp(p, "&amp;", 5) || !strncmp(p, "&lt;", 4) ||
                       !strncmp(p, "&gt;", 4) || !strncmp(p, "&quot;", 6));
        } else {
            FUZZ_CHECK(*p != '>' && *p != '"');
        }
    }
}

void CheckDirectory(const std::string& welcome, const std::string& path, const std::string& replies,
                    const std::string& listing) {
    const size_t w = welcome.size() < FTP_REPLY_ROOM - 1 ? welcome.size() : FTP_REPLY_ROOM - 1;
    memcpy(g_FtpWelcome, welcome.data(), w);
    g_FtpWelcome[w] = 0;
    const int32_t control = g_peer.Peer(replies);
    const int32_t data = g_peer.Peer(listing);
    FUZZ_CHECK(control >= 0 && data >= 0);
    const std::string p = "/" + path.substr(0, strlen(path.c_str()));
    char* room = (char*)VuAlloc((uint32_t)p.size() + 2);
    memcpy(room, p.c_str(), p.size() + 1);
    const std::string url = "ftp://fuzz.test" + p;
    g_LoadStatus = LS_LOADING;
    ResponseRec* page = FtpDirectoryPage(control, data, room, url.c_str());
    VuFree(room);
    if (page) {
        FUZZ_CHECK(page->data[page->size] == 0 && page->body == page->data);
        FUZZ_CHECK((int32_t)strlen(page->data) == page->size);
        CheckPage(page->data, page->size);
        BrFreePageBuffer(page);
    } else {
        FUZZ_CHECK(g_LoadStatus == LS_FAILED || g_LoadStatus == LS_NO_MEMORY);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The machine and what it makes live as long as the program.
    __lsan_disable();
    FuzzStubBoot();
    g_peer.Open();
    // A first connection: whatever the layers make once is made here.
    CheckReplies("220 ready\r\n");
    HeapWatch::Install();
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string replies = f.Next(), welcome = f.Next(), path = f.Next(),
                      conversation = f.Next(), listing = f.Next();
    HeapWatch::Start();
    CheckReplies(replies);
    CheckDirectory(welcome, path, conversation, listing);
    const long long net = HeapWatch::Stop();
    FUZZ_CHECK(net == 0);
    return 0;
}
