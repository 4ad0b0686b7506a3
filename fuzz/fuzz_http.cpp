// HTTP responses as a server may send them, read without a network: the
// header's end, the header parse of the first chunk (content type and
// length) and the finishing of a whole response (status, redirection,
// authentication). The header end lies inside the data after an empty line;
// a parsed length is never negative and never moves the progress total
// below zero; a kind is one of the table's; a finished response stays
// terminated with its body inside it, and a redirection queues at most one
// request, to a network URL.
#include <string.h>
#include <strings.h>

#include <string>

#include "doc_frame.h"
#include "doc_http.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "fuzz_util.h"
#include "vu_heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFields f(data, size);
    const std::string kind = f.Next();
    std::string url = f.Next();
    const std::string bytes = f.Next();
    url = "http://fuzz.test/" + url.substr(0, strlen(url.c_str()));
    const uint8_t k = kind.empty() || (kind[0] & 1) ? LRK_SYNC : LRK_INLINE;
    g_DocHistoryMode = 1;  // nothing goes to the caches
    g_LoadReload = 0;

    const char* end = HttpHeaderEnd(bytes.data(), (int32_t)bytes.size());
    FUZZ_CHECK(end >= bytes.data() && end <= bytes.data() + bytes.size());
    if (end != bytes.data()) FUZZ_CHECK(end[-1] == '\n' && (end[-2] == '\n' || end[-3] == '\n'));

    Frame frame{};
    LoadRequest* q = BrQueueLoad(&frame, url.c_str(), k, nullptr);
    FUZZ_CHECK(q && g_LoadHead == q);
    ReceiveChunk* c = (ReceiveChunk*)VuAlloc(sizeof(ReceiveChunk));
    memset(c, 0, sizeof *c);
    c->used = (int32_t)(bytes.size() < RECEIVE_CHUNK_DATA ? bytes.size() : RECEIVE_CHUNK_DATA);
    memcpy(c->data, bytes.data(), (size_t)c->used);
    g_LoadTotalBytes = 0;
    const int h = HttpParseHeader(q, &frame, c, q->downloadName, q->url);
    FUZZ_CHECK(h == 0 || h == 1);
    FUZZ_CHECK(q->contentLength >= 0 && g_LoadTotalBytes >= 0);
    FUZZ_CHECK(c->kind <= CK_JPEG);
    FUZZ_CHECK(!c->unwritten || (c->unwritten >= c->data && c->unwritten <= c->data + c->used));
    FUZZ_CHECK(q->downloadName[0] == 0);
    VuFree(c);

    ResponseRec* r = BrNewResponse(q->url);
    char* copy = (char*)VuAlloc((uint32_t)bytes.size() + 1);
    memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = 0;
    r->data = r->body = copy;
    r->size = (int32_t)bytes.size();
    q->result = r;
    q->state = LR_DONE;
    LoadRequest* a = HttpFinish(q);
    int requests = 0;
    for (LoadRequest* p = g_LoadHead; p; p = p->next) ++requests;
    FUZZ_CHECK(requests == 1);
    if (a) FUZZ_CHECK(a == g_LoadHead);
    LoadRequest* n = g_LoadHead;
    if (n != q) {
        FUZZ_CHECK(!strncmp(n->url, "http://", 7) || !strncmp(n->url, "ftp://", 6) ||
                   !strncasecmp(n->url, "http://", 7) || !strncasecmp(n->url, "ftp://", 6));
        FUZZ_CHECK(n->redirects == 1 || n->authorised);
    } else if (n->result) {
        ResponseRec* got = n->result;
        FUZZ_CHECK(got->data[got->size] == 0);
        FUZZ_CHECK(got->body >= got->data && got->body <= got->data + got->size);
    }
    BrFreeAllRequests();
    return 0;
}
