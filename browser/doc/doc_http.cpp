// The HTTP/1.0 client's steps: caches, socket, request text, receiving into
// chunks or straight into a download file.
#include "doc_http.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "br_file.h"
#include "br_settings.h"
#include "br_sock.h"
#include "doc_cache.h"
#include "doc_frame.h"
#include "doc_load.h"
#include "doc_memcache.h"
#include "doc_scheme.h"
#include "pc/dosrt.h"
#include "vu_heap.h"

// Good for one request: RefererOf clears it as it reads it, so whoever sets it must do so just
// before the request it is meant for is built.
Frame* g_HttpReferringFrame;

namespace {

// Appends to a buffer of known room; a first pass with no buffer measures.
struct Text {
    // With p null nothing is copied but n still grows, which gives the measuring pass its total. A
    // piece that would reach room is left out whole yet still counted, so n can pass room but no
    // write does.
    char* p;
    int32_t n, room;
    void Add(const char* s, size_t k) {
        if (p && n + (int32_t)k < room) memcpy(p + n, s, k);
        n += (int32_t)k;
    }
    void Add(const char* s) { Add(s, strlen(s)); }
    // A URL in a request line or a header: a blank becomes %20.
    void AddUrl(const char* s, size_t k) {
        for (size_t i = 0; i < k; ++i)
            if (s[i] == ' ')
                Add("%20", 3);
            else
                Add(s + i, 1);
    }
};

// A URL holding a line break or another control character would split the
// request; it is never sent.
bool Sendable(const char* url) {
    // Bytes are compared unsigned, so those from 0x80 up pass. A blank passes too, because AddUrl
    // escapes it later.
    for (const unsigned char* p = (const unsigned char*)url; *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return false;
    return true;
}

ReceiveChunk* NewChunk() {
    ReceiveChunk* c = (ReceiveChunk*)VuAlloc(sizeof(ReceiveChunk));
    // The receive step relies on the zeroes: used starts at 0, and next and unwritten start null.
    if (c) memset(c, 0, sizeof *c);
    return c;
}

// Leaves received chunks in place; callers that have any follow it with DropChunks.
void Fail(LoadRequest* q) {
    SockCloseRequest(q);
    q->state = LR_FAILED;
}

// A download in progress: written beside its name, put in place when whole.
struct HttpDownload {
    BrSaveFile save;
    // Compared with the header's content length at the end to tell a whole file from one cut off.
    int32_t written;  // body bytes
};

// The record is attached to the request only once its file is open, so after a failure
// downloadFile is still null and there is nothing to drop.
bool StartDownload(LoadRequest* q) {
    HttpDownload* d = (HttpDownload*)VuAlloc(sizeof(HttpDownload));
    if (!d) return false;
    d->written = 0;
    if (!BrSaveOpen(&d->save, q->downloadName)) {
        VuFree(d);
        return false;
    }
    q->downloadFile = d;
    return true;
}

void DropChunks(LoadRequest* q) {
    BrFreeChunks(q->chunks);
    q->chunks = q->currentChunk = nullptr;
}

// Takes the referring frame first, then the frame's own URL for an inline item, then the nearest
// ancestor with a URL for a page. A page in a top frame with no referring frame set therefore gets
// none. Calling it uses up g_HttpReferringFrame, so it must run once per request.
const char* RefererOf(LoadRequest* q) {
    if (g_HttpReferringFrame) {
        const char* u = g_HttpReferringFrame->url;
        g_HttpReferringFrame = nullptr;
        if (u && *u) return u;
    }
    if (!q->frame) return nullptr;
    if (q->kind == LRK_INLINE) return q->frame->url && *q->frame->url ? q->frame->url : nullptr;
    for (Frame* f = q->frame->parent; f; f = f->parent)
        if (f->url && *f->url) return f->url;
    return nullptr;
}

}  // namespace

// Does nothing without a download, so it can be called twice. HttpReceiveStep also runs it after a
// successful commit, to release the record.
void HttpDropDownload(LoadRequest* q) {
    if (!q->downloadFile) return;
    BrSaveDrop(&((HttpDownload*)q->downloadFile)->save);
    VuFree(q->downloadFile);
    q->downloadFile = nullptr;
}

// Returns text the caller frees with VuFree. On null, *length tells the causes apart: 0 for no
// memory, -1 for a URL that must not be sent.
char* HttpBuildRequest(LoadRequest* q, int32_t* length) {
    *length = 0;
    const char* referer = RefererOf(q);
    // A bad referer costs only its header; a bad target URL stops the request.
    if (referer && !Sendable(referer)) referer = nullptr;
    if (!Sendable(q->url)) {
        *length = -1;
        return nullptr;
    }
    const size_t urlLength = strlen(q->url);
    char* host = (char*)VuAlloc((uint32_t)urlLength + 1);
    char* path = (char*)VuAlloc((uint32_t)urlLength + 2);
    if (!host || !path) {
        VuFree(host);
        VuFree(path);
        return nullptr;
    }
    uint16_t port = 80;
    if (!HttpSplitUrl(q->url, host, &port, path, 80)) strcpy(path, "/");
    // A proxy needs the whole URL in the request line, a server only the path.
    const char* target = BrHasText(g_Settings.proxyserver) ? q->url : path;
    size_t targetLength = strlen(target);

    Frame* f = q->frame;
    const bool post = f && q->kind == LRK_PAGE && f->postMarker > 0;
    const char* form = nullptr;
    if (post) {
        const char* mark = target;
        // postMarker says which question mark starts the form data. With 1, "/answer?q=v+w" gives
        // target "/answer" (length 7) and form "q=v+w"; with 2, "/a?x=1?q=2" gives "/a?x=1" and
        // "q=2". With too few question marks, mark ends null and the whole target goes out without
        // a body.
        for (int i = 0; i < f->postMarker && mark; ++i) mark = strchr(i ? mark + 1 : mark, '?');
        if (mark) {
            form = mark + 1;
            targetLength = (size_t)(mark - target);
        }
    } else {
        // The fragment is for the browser alone: "/a.html#top" is requested as "/a.html".
        targetLength = strcspn(target, "#");
    }
    char date[40] = "";
    // Only a GET is made conditional. HttpStep sets cacheEntry when a disk copy exists that the
    // settings want checked.
    if (!post && q->cacheEntry) {
        // RFC 1123: servers compare it with their own GMT stamps.
        static const char kDays[][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char kMonths[][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const dos_time_t t = (dos_time_t)q->cacheTime;
        const dos_tm* tm = dos_gmtime(&t);
        if (tm)
            snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                     kDays[tm->tm_wday % 7], tm->tm_mday, kMonths[tm->tm_mon % 12],
                     tm->tm_year + 1900, tm->tm_hour, tm->tm_min, tm->tm_sec);
    }
    char portText[8];
    snprintf(portText, sizeof portText, "%u", port);
    const char* basic = q->authorised ? HttpCredentialsFor(host, port) : nullptr;
    const char* agent = g_Settings.userAgent ? g_Settings.userAgent : "";

    Text t{nullptr, 0, 0};
    char* out = nullptr;
    // Both passes must add exactly the same text, so everything that can vary is settled before
    // the loop. The first pass measures, the second fills the block.
    for (int pass = 0; pass < 2; ++pass) {
        t.Add(post ? "POST " : "GET ");
        t.AddUrl(target, targetLength);
        t.Add(" HTTP/1.0\r\n");
        if (*date) {
            t.Add("If-Modified-Since: ");
            t.Add(date);
            t.Add("\r\n");
        }
        if (referer) {
            t.Add("Referer: ");
            // The referer is cut at its question mark, so query and form values of the earlier
            // page are not passed on.
            t.AddUrl(referer, strcspn(referer, "?"));
            t.Add("\r\n");
        }
        t.Add("Host: ");
        t.Add(host);
        if (port != 80) {
            t.Add(":");
            t.Add(portText);
        }
        t.Add("\r\nAccept: ");
        for (const ContentTypeRow* row = g_ContentTypeTable; row->kind != CK_TABLE_END; ++row) {
            t.Add(row->mime);
            t.Add(", ");
        }
        t.Add("*/*\r\nUser-Agent: ");
        t.Add(agent);
        t.Add("\r\n");
        if (basic) {
            t.Add("Authorization: Basic ");
            t.Add(basic);
            t.Add("\r\n");
        }
        if (form && *form) {
            char n[16];
            // The length covers the form text alone, 5 for "q=v+w"; the line breaks added after it
            // are not counted.
            snprintf(n, sizeof n, "%ld", (long)strlen(form));
            t.Add("Content-type: application/x-www-form-urlencoded\r\nContent-length: ");
            t.Add(n);
            t.Add("\r\n\r\n");
            t.Add(form);
            t.Add("\r\n");
        }
        t.Add("\r\n");
        if (pass == 0) {
            out = (char*)VuAlloc((uint32_t)t.n + 1);
            if (!out) break;
            // Room is one more than the measured length because Add needs the end to stay below
            // it: 100 characters get room 101, and the last byte is left for the terminator.
            t = Text{out, 0, t.n + 1};
        }
    }
    VuFree(host);
    VuFree(path);
    if (!out) return nullptr;
    out[t.n] = 0;
    *length = t.n;
    return out;
}

// Drives a request as far as it can go in one call, the states falling through from top to bottom.
// Returns the request when there is progress, a result or a failure to look at, and null while it
// must wait, so the caller has to call again.
LoadRequest* HttpStep(LoadRequest* q) {
    if (q->state == LR_NEW) {
        if (BrReportProgress(PC_POLL) != 1) {
            g_LoadStatus = LS_CANCELLED;
            q->state = LR_FAILED;
            return q;
        }
        // A reload skips both caches. Otherwise memory is tried before disk, and a disk copy is
        // used unasked only when diskcachecheck is off; if it cannot be loaded the request goes to
        // the network.
        if (!g_LoadReload) {
            if (ResponseRec* r = MemCacheLookup(q->url)) {
                q->result = r;
                q->state = LR_DONE;
                return q;
            }
            if (CacheEntry* e = CacheFind(q->url)) {
                if (!g_Settings.diskcachecheck) {
                    if (ResponseRec* r = CacheLoad(e)) {
                        q->result = r;
                        q->state = LR_DONE;
                        return q;
                    }
                } else {
                    q->cacheEntry = e;
                    q->cacheTime = (uint32_t)CacheEntryTime(e);
                }
            }
        }
        q->state = LR_OPEN;
    }
    // Placed after the cache lookups, so images already cached still appear. It is tested on every
    // step, so switching images off also stops those under way.
    if ((g_SettingFlags1 & SF1_IMAGEINHIBIT) && q->kind == LRK_INLINE) Fail(q);
    if (q->state == LR_OPEN) {
        // At the connection limit the request stays in LR_OPEN and tries again on a later step.
        if (g_SockOpenCount >= g_Settings.maxconnection) return nullptr;
        if (!HttpOpenStep(q)) return nullptr;
    }
    if (q->state == LR_CONNECTING && !SockContinueConnect(q)) return nullptr;
    if (q->state == LR_SENDING && !HttpSendRequest(q)) return nullptr;
    if (q->state == LR_RECEIVING) return HttpReceiveStep(q);
    if (q->state == LR_WAIT_PARENT || q->state == LR_FAILED) return q;
    return nullptr;
}

// Returns 1 on failure too, with LR_FAILED set, so that HttpStep goes on and hands the failed
// request back instead of waiting.
int HttpOpenStep(LoadRequest* q) {
    if (!Sendable(q->url)) {
        q->state = LR_FAILED;
        return 1;
    }
    const char* proxy = BrHasText(g_Settings.proxyserver) ? g_Settings.proxyserver : nullptr;
    size_t n = strlen(q->url);
    // Either the proxy's address or the URL is split below, so the buffers must hold the longer.
    if (proxy && strlen(proxy) > n) n = strlen(proxy);
    char* host = (char*)VuAlloc((uint32_t)n + 1);
    char* path = (char*)VuAlloc((uint32_t)n + 2);
    if (!host || !path) {
        VuFree(host);
        VuFree(path);
        q->state = LR_FAILED;
        return 1;
    }
    uint16_t port = 80;
    HttpSplitUrl(proxy ? proxy : q->url, host, &port, path, 80);
    SockOpenRequest(q, host, port);
    VuFree(host);
    VuFree(path);
    if (q->socket < 0) {
        q->state = LR_FAILED;
        return 1;
    }
    return SockStartConnect(q);
}

int HttpSendRequest(LoadRequest* q) {
    int32_t length = 0;
    char* text = HttpBuildRequest(q, &length);
    if (!text) {
        // Only the out-of-memory case sets a status here; an unsendable URL has length -1 and just
        // fails.
        if (length == 0) g_LoadStatus = LS_NO_MEMORY;
        Fail(q);
        return 1;
    }
    Frame* f = q->frame;
    if (f && q->kind == LRK_PAGE) {
        // Must follow HttpBuildRequest, which reads postMarker. Clearing it keeps the frame's next
        // page from being posted by mistake, while currentPostMarker remembers how this one was
        // asked for.
        f->currentPostMarker = f->postMarker;
        f->postMarker = 0;
    }
    bool ok = SockSendAll(q->socket, text, length);
    VuFree(text);
    if (ok && BrReportProgress(PC_REQUEST_SENT) != 1) {
        g_LoadStatus = LS_CANCELLED;
        ok = false;
    }
    if (!ok) {
        Fail(q);
        return 1;
    }
    q->state = LR_RECEIVING;
    return 1;
}

// Makes one read per call. A positive count is data, zero is the end of the answer, and a negative
// one is either a failure or nothing to read yet.
LoadRequest* HttpReceiveStep(LoadRequest* q) {
    if (!q->chunks) {
        ReceiveChunk* c = NewChunk();
        if (!c) {
            Fail(q);
            return q;
        }
        q->chunks = q->currentChunk = c;
        q->room = RECEIVE_CHUNK_DATA;
    }
    ReceiveChunk* c = q->currentChunk;
    const int32_t n = SockReceiveRequest(q, c->data + c->used, q->room);
    if (n < 0) {
        // Without LR_FAILED there is simply no data yet; the chunks stay for the next step.
        if (q->state != LR_FAILED) return nullptr;
        DropChunks(q);
        return q;
    }
    if (n > 0) {
        // Near the 32-bit limit the count stands still rather than overflowing.
        if (g_LoadCurrentBytes <= 0x7FFFFFFF - n) g_LoadCurrentBytes += n;
        if (BrReportProgress(PC_RECEIVING) != 1) {
            SockCloseRequest(q);
            g_LoadStatus = LS_CANCELLED;
            return q;
        }
        c->used += n;
        // A full chunk puts this zero at index RECEIVE_CHUNK_DATA, so the data array needs one
        // byte beyond that.
        c->data[c->used] = 0;
        q->room -= n;
        if (q->headerState == 0) {
            // A header longer than the first chunk is not parsed.
            const int h =
                c == q->chunks ? HttpParseHeader(q, q->frame, c, q->downloadName, q->url) : 1;
            if (h == 2) {
                q->headerState = 2;
                Fail(q);
                DropChunks(q);
                return q;
            }
            q->headerState = (uint8_t)h;
        }
        if (q->downloadName[0]) {
            if (!q->downloadFile && !StartDownload(q)) {
                Fail(q);
                DropChunks(q);
                q->downloadName[0] = 0;
                HttpShowFileError(44);
                return q;
            }
            HttpDownload* d = (HttpDownload*)q->downloadFile;
            // When unwritten is set, the file's bytes start there and not at the start of the
            // chunk: with 500 bytes used and unwritten at 200, 300 are written.
            const char* from = c->unwritten ? c->unwritten : c->data;
            const uint32_t k = (uint32_t)(c->data + c->used - from);
            if (k && !BrSaveWrite(&d->save, from, k)) {
                Fail(q);
                DropChunks(q);
                HttpShowFileError(48);
                return q;
            }
            d->written += k;
            // The chunk is emptied and used again, so a download of whatever size needs no chain
            // of chunks.
            c->used = 0;
            c->unwritten = nullptr;
            c->data[0] = 0;
            q->room = RECEIVE_CHUNK_DATA;
        } else if (q->room == 0) {
            // The next chunk is added as soon as this one is full; a read with no room could
            // return 0 and pass for the end of the answer.
            ReceiveChunk* next = NewChunk();
            if (!next) {
                Fail(q);
                DropChunks(q);
                return q;
            }
            c->next = next;
            q->currentChunk = next;
            q->room = RECEIVE_CHUNK_DATA;
        }
        q->received += n;
        return q;
    }
    SockCloseRequest(q);
    q->state = LR_DONE;
    if (q->downloadName[0]) {
        DropChunks(q);
        const bool opened = q->downloadFile || StartDownload(q);  // an empty body
        HttpDownload* d = (HttpDownload*)q->downloadFile;
        // A body shorter than its header said was cut off: the file keeps
        // what it held.
        const bool whole = d && (q->contentLength <= 0 || d->written >= q->contentLength);
        const bool saved = whole && BrSaveCommit(&d->save, nullptr);
        HttpDropDownload(q);
        if (!saved) {
            q->downloadName[0] = 0;
            q->state = LR_FAILED;
            // A file that cannot be opened and one that cannot be written each get a message; a
            // body cut short fails without one.
            if (!opened)
                HttpShowFileError(44);
            else if (whole)
                HttpShowFileError(48);
            return q;
        }
        BrReportProgress(PC_FILE_SAVED);
        return q;
    }
    ResponseRec* r = BrJoinChunks(q->received, q->chunks, q->url);
    // The pointers are cleared without freeing, even when the join fails: the chunks belong to
    // BrJoinChunks from the call on.
    q->chunks = q->currentChunk = nullptr;
    if (!r) {
        q->state = LR_FAILED;
        return q;
    }
    q->result = r;
    return HttpFinish(q);
}
