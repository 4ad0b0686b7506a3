// What an SMTP server and a composed message may hold, as the sending side
// reads them: replies from a peer on loopback (the browser's socket layer on
// a test PC whose stub answers in this process, the far end a host socket
// that greets, sends the input's bytes and closes), texts made ready for
// the data, and To or cc lists split into addresses.
//
// The reply reader answers whole replies only, each within its room, the
// peer's next bytes up to a line that does not continue and never past it;
// a text's line ends all become CR LF and no line of it is a lone dot once
// stuffed, however it is cut into pieces, and unstuffing gives the text
// back; every element of a list lies inside it, and an address holds no
// blank or control character and fits its buffer; the heap is as it was.
#include <sanitizer/lsan_interface.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>

#include "fuzz_heap.h"
#include "fuzz_loopback.h"
#include "fuzz_util.h"
#include "mail.h"
#include "smtp_internal.h"
#include "vu_heap.h"

const int g_StubDialUp = 0;

namespace {

FuzzListener g_listener;
char g_server[32];

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool Continues(const char* line, size_t n) {
    return n >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == '-';
}

// The far end: each connection gets the greeting and the bytes set for it,
// then is closed. A thread of its own, made once: the client reads in this
// one.
std::string g_peerBytes;
std::atomic<int> g_asked{0}, g_served{0};

void Peer() {
    for (;;) {
        const int c = accept(g_listener.fd, nullptr, nullptr);
        if (c < 0) abort();
        while (g_asked.load() == g_served.load()) std::this_thread::yield();
        for (size_t at = 0; at < g_peerBytes.size();) {
            const ssize_t n = write(c, g_peerBytes.data() + at, g_peerBytes.size() - at);
            if (n <= 0) break;
            at += (size_t)n;
        }
        close(c);
        g_served.fetch_add(1);
    }
}

// The client connected to our listener; every reply read checked against
// the bytes.
void CheckReplies(const std::string& bytes) {
    const bool open = SmtpOpen(g_server, "+0900", "fuzz.test");
    FUZZ_CHECK(open);
    char* buffer = (char*)VuAlloc(MAIL_SMTP_REPLY);
    size_t consumed = 0;
    for (;;) {
        const int32_t n = SmtpReadReply(buffer);
        if (n <= 0) break;
        FUZZ_CHECK(n < MAIL_SMTP_REPLY && buffer[n] == 0 && buffer[n - 1] == '\n');
        FUZZ_CHECK(consumed + (size_t)n <= bytes.size());
        FUZZ_CHECK(!memcmp(buffer, bytes.data() + consumed, (size_t)n));
        // Every line but the last continues; the last does not.
        const char* line = buffer;
        for (;;) {
            const char* lf = (const char*)memchr(line, '\n', (size_t)(buffer + n - line));
            const bool last = lf == buffer + n - 1;
            FUZZ_CHECK(Continues(line, (size_t)(lf + 1 - line)) != last);
            if (last) break;
            line = lf + 1;
        }
        consumed += (size_t)n;
    }
    VuFree(buffer);
    SmtpClose();
    while (g_served.load() != g_asked.load()) std::this_thread::yield();
}

void CheckText(const std::string& text, const std::string& cuts) {
    const char* t = text.c_str();  // as a form or a file gives it: up to a NUL
    const int32_t length = (int32_t)strlen(t);
    char* plain = SmtpLineText(t);
    char* stuffed = MailDotStuffing(t, 1);
    FUZZ_CHECK(plain && stuffed);
    for (const char* p = stuffed; *p; ++p) {
        if (*p == '\r') FUZZ_CHECK(p[1] == '\n');
        if (*p == '\n') FUZZ_CHECK(p > stuffed && p[-1] == '\r');
    }
    // No line of the data is a lone dot.
    FUZZ_CHECK(strcmp(stuffed, ".") && strncmp(stuffed, ".\r\n", 3));
    FUZZ_CHECK(!strstr(stuffed, "\r\n.\r\n"));
    const size_t n = strlen(stuffed);
    FUZZ_CHECK(!(n >= 3 && !strcmp(stuffed + n - 3, "\r\n.")));
    char* back = MailDotStuffing(stuffed, 0);
    FUZZ_CHECK(back && !strcmp(back, plain));
    // The same text streamed in pieces.
    char* out = (char*)VuAlloc((uint32_t)length * 2 + 2);
    SmtpLineState state = SmtpLineStart();
    int32_t o = 0, at = 0;
    for (size_t k = 0; at < length; ++k) {
        int32_t piece = k < cuts.size() ? (uint8_t)cuts[k] + 1 : length - at;
        if (piece > length - at) piece = length - at;
        o += SmtpPutLines(&state, t + at, piece, true, out + o);
        at += piece;
    }
    o += SmtpEndLines(&state, out + o);
    FUZZ_CHECK((size_t)o == n && !memcmp(out, stuffed, n));
    VuFree(out);
    VuFree(back);
    VuFree(stuffed);
    VuFree(plain);
}

struct Split {
    const char* list;
    const char* next;  // where the next element begins
};

bool Element(const char* element, int32_t n, void* data) {
    Split* s = (Split*)data;
    // The elements follow one another, each after one separator.
    FUZZ_CHECK(element == s->next && n >= 0);
    s->next = element + n + 1;
    char* text = (char*)VuAlloc((uint32_t)n + 1);
    memcpy(text, element, (size_t)n);
    text[n] = 0;
    char address[40];
    SmtpExtractAddress(text, address, sizeof address);
    const size_t a = strlen(address);
    FUZZ_CHECK(a < sizeof address);
    for (size_t i = 0; i < a; ++i)
        FUZZ_CHECK((unsigned char)address[i] > ' ' && address[i] != 0x7F);
    FUZZ_CHECK(!a || strstr(text, address));
    VuFree(text);
    return true;
}

void CheckList(const std::string& list) {
    Split s = {list.c_str(), list.c_str()};
    FUZZ_CHECK(SmtpEachElement(s.list, Element, &s));
    FUZZ_CHECK(s.next == s.list + strlen(s.list) + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The machine and what it makes live as long as the program.
    __lsan_disable();
    FuzzStubBoot();
    g_listener.Open();
    snprintf(g_server, sizeof g_server, "127.0.0.1:%u", (unsigned)g_listener.port);
    static std::thread peer(Peer);
    peer.detach();
    // A first connection: whatever the layers make once is made here.
    g_peerBytes = "220 fuzz\r\n250 ok\r\n";
    g_asked.fetch_add(1);
    CheckReplies("250 ok\r\n");
    HeapWatch::Install();
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string replies = f.Next(), text = f.Next(), cuts = f.Next(), list = f.Next();
    g_peerBytes = "220 fuzz\r\n" + replies;
    g_asked.fetch_add(1);
    HeapWatch::Start();
    CheckReplies(replies);
    CheckText(text, cuts);
    CheckList(list);
    const long long net = HeapWatch::Stop();
    FUZZ_CHECK(net == 0);
    return 0;
}
