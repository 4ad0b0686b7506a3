// A complete response: its status decides between showing it, following a
// redirection, a revalidated cache copy and asking for credentials; what
// may be cached goes to the caches.
#include <stdlib.h>
#include <string.h>

#include "doc_cache.h"
#include "doc_frame.h"
#include "doc_http.h"
#include "vu_heap.h"
#include "doc_load.h"
#include "doc_memcache.h"
#include "doc_nav.h"

namespace {

// The pointer is cleared along with the buffer, so the request never keeps a freed response.
void DropResult(LoadRequest* q) {
    BrFreePageBuffer(q->result);
    q->result = nullptr;
}

Frame* ParentFrame(const LoadRequest* q) { return q->parent ? q->parent->frame : nullptr; }

// Only the network schemes may follow a network page.
bool NetworkUrl(const char* url) {
    return !strncasecmp(url, "http://", 7) || !strncasecmp(url, "ftp://", 6);
}

}  // namespace

// The image is moved, not shared: q gives it up only once the new request exists. On null q is
// unchanged; in both cases the caller still has to free or fail q.
LoadRequest* HttpRequeue(LoadRequest* q) {
    LoadRequest* n = BrQueueLoad(q->frame, q->url, q->kind, ParentFrame(q));
    if (!n) return nullptr;
    n->image = q->image;
    q->image = nullptr;
    return n;
}

// The caller goes on with the returned request, which may be a replacement; q has then been freed
// and must not be touched.
LoadRequest* HttpFinish(LoadRequest* q) {
    ResponseRec* r = q->result;
    bool fromDisk = false;
    // Without a status line there is no header to skip: all the data is the body.
    if (strncasecmp(r->data, "http", 4)) {
        HttpKindFromUrl(q->url, r);
        r->body = r->data;
    } else {
        switch (HttpStatusCode(r->data, r->size)) {
            // Past the switch, a cacheEntry still set means that the result was loaded from the
            // disk cache; clearing it here sends this response through the header search below.
            case 200: q->cacheEntry = nullptr; break;
            case 301:
            case 302: return HttpRedirect(q);
            case 304:
                if (q->cacheEntry) {
                    DropResult(q);
                    // The entry is looked up again by URL, as it may have gone since the request
                    // was sent; the page is then simply requested anew.
                    CacheEntry* e = CacheFind(q->url);
                    if (!e) {
                        LoadRequest* n = HttpRequeue(q);
                        if (!n) {
                            q->state = LR_FAILED;
                            return q;
                        }
                        BrFreeRequest(q);
                        return n;
                    }
                    q->result = CacheLoad(e);
                    q->state = q->result ? LR_DONE : LR_FAILED;
                    if (!q->result) return q;
                    r = q->result;
                    fromDisk = true;
                    break;
                }
                r->noCache = 1;
                break;
            case 401: {
                LoadRequest* n = HttpAuthenticate(q);
                // A different request means that q was freed and the repeat is queued. The same
                // one has either failed or, when the user declined, keeps the 401 page as its
                // result.
                if (n != q) return n;
                if (q->state == LR_FAILED) return q;
                q->cacheEntry = nullptr;
                r = q->result;
                break;
            }
            default:
                r->noCache = 1;
                q->cacheEntry = nullptr;
                break;
        }
        if (!q->cacheEntry) {
            const char* body = HttpHeaderEnd(r->data, r->size);
            // HttpHeaderEnd answers the start of the data when no empty line was found, so a
            // response cut off inside its header fails.
            if (body == r->data) {
                DropResult(q);
                q->state = LR_FAILED;
                return nullptr;
            }
            r->body = (char*)body;
        }
    }
    if (!r->noCache && (g_DocHistoryMode == 0 || g_LoadReload)) {
        // The old memory copy goes first, even when the new page answers a posted form and is not
        // added in its place.
        MemCacheRemove(q->url);
        if (!(q->kind == LRK_PAGE && q->frame && q->frame->currentPostMarker)) MemCacheAdd(r);
        // A copy just read from the disk cache is not written back to it.
        if (!fromDisk) CacheStore(r);
    }
    return q;
}

LoadRequest* HttpRedirect(LoadRequest* q) {
    ResponseRec* r = q->result;
    int32_t n = 0;
    const char* at = HttpFindHeader(r->data, r->size, "Location", &n);
    char* target = nullptr;
    if (at && n > 0) {
        char* link = (char*)VuAlloc((uint32_t)n + 1);
        if (link) {
            // The value points into the response and has no terminator, so it is copied before
            // DropResult frees that buffer.
            memcpy(link, at, (size_t)n);
            link[n] = 0;
            target = BrResolveUrl(q->url, link);
            VuFree(link);
        }
    }
    DropResult(q);
    // The check is made on the resolved address, so a relative Location passes when the page it
    // came from is itself a network page.
    if (!target || !NetworkUrl(target)) {
        VuFree(target);
        q->state = LR_FAILED;
        return q;
    }
    LoadRequest* next = BrQueueLoad(q->frame, target, q->kind, ParentFrame(q));
    VuFree(target);
    if (!next) {
        q->state = LR_FAILED;
        return q;
    }
    next->image = q->image;
    q->image = nullptr;
    next->redirects = (int16_t)(q->redirects + 1);
    BrFreeRequest(q);
    // The count travels from request to request: the fifth redirection is still followed, the
    // sixth is marked done before it is sent.
    if (next->redirects > 5) next->state = LR_DONE;
    return next;
}
