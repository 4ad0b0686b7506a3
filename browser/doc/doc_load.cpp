// The load manager: the list of outstanding requests, the pump that steps
// them, and the navigation loop that feeds arriving documents to the
// parser, images to their records and downloads to their files.
#include "doc_load.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "br_build.h"
#include "br_frame.h"
#include "br_main.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_stub.h"
#include "doc_cache.h"
#include "doc_frameset.h"
#include "doc_hist.h"
#include "doc_html.h"
#include "doc_mail.h"
#include "doc_image.h"
#include "doc_http.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_scheme.h"
#include "doc_script.h"
#include "pc/dosrt.h"
#include "vu_heap.h"
#include "vu_dos.h"
#include "vu_queue.h"

LoadRequest* g_LoadHead;
LoadRequest* g_LoadTail;
int32_t g_LoadCurrentBytes, g_LoadTotalBytes;
int g_LoadReload;

namespace {

uint32_t s_lastRepaint;  // hundredths of the run-time clock
uint32_t s_lastParseEnd, s_parseTime;
Frame* s_reloadingFrameset;  // rebuilt from the history
Frame* s_replacedFrameset;   // torn down by the first page that arrives

bool Stopped() {
    return g_LoadStatus == LS_CANCELLED || g_LoadStatus == LS_QUEUED ||
           g_LoadStatus == LS_NO_MEMORY;
}

// Hundredths passed since then (the clock turns at midnight).
uint32_t Since(uint32_t then) {
    const uint32_t now = BrLoadClock();
    return now >= then ? now - then : now + 8640000u - then;
}

uint32_t DrawInterval() {
    return g_Settings.drawinterval > 0 ? (uint32_t)g_Settings.drawinterval * 100u : 0;
}

// Frames of the tree under (and including) root, in preorder.
Frame* NextInTree(Frame* f, Frame* root) {
    if (f->firstChild) return f->firstChild;
    for (; f && f != root; f = f->parent)
        if (f->nextSibling) return f->nextSibling;
    return nullptr;
}

bool HasUrl(const Frame* f) { return f->url && *f->url; }

// A request just done waits for its parent's page, or releases those that
// wait for its own.
void Settle(LoadRequest* q) {
    if (q->parent && q->parent->state != LR_DONE && q->parent->state != LR_FAILED) {
        q->state = LR_WAIT_PARENT;
        return;
    }
    for (LoadRequest* r = g_LoadHead; r; r = r->next) {
        if (r->parent != q) continue;
        if (r->state == LR_WAIT_PARENT)
            r->state = LR_DONE;
        else
            r->parent = nullptr;
    }
}

void ClearUrlField() {
    if (g_BrMain.client) VuSendMessage(g_BrMain.client, VM_BRCLEARURL, 0, 0);
}

bool IsGeneratedHandler(void* handler) {
    for (const UrlSchemeRow* row = g_UrlSchemeTable; row->prefix[0]; ++row)
        if ((void*)row->handler == handler &&
            (!strcasecmp(row->prefix, "mailto:") || !strcasecmp(row->prefix, "mail:") ||
             !strcasecmp(row->prefix, "about:")))
            return true;
    return false;
}

// A pass that moved nothing waits for the sockets of the requests on the
// network, one period of the socket layer shared among them, so that the
// pump neither spins nor runs through a proxy's patience (counted in
// periods) at once. The wait ends as soon as a socket is ready.
void AwaitSockets() {
    int n = 0;
    for (LoadRequest* q = g_LoadHead; q; q = q->next)
        n += q->socket >= 0 && (q->state == LR_CONNECTING || q->state == LR_RECEIVING);
    if (!n) return;
    const uint16_t share = (uint16_t)(100 / n > 10 ? 100 / n : 10);
    for (LoadRequest* q = g_LoadHead; q; q = q->next) {
        if (q->socket < 0 || (q->state != LR_CONNECTING && q->state != LR_RECEIVING)) continue;
        const uint16_t events = q->state == LR_RECEIVING || BrHasText(g_Settings.socksserver)
                                    ? STUB_WAIT_READ
                                    : STUB_WAIT_WRITE;
        if (StubWaitSocket(q->socket, events, share) != 0) return;
    }
}

// The frame's document URL becomes url (kept when url is empty). The
// frame's fields are packed: no pointer to them is handed on.
void SetDocumentUrl(Frame* f, const char* url) {
    if (!*url || (f->url && !strcmp(f->url, url))) return;
    const size_t n = strlen(url);
    char* copy = (char*)VuAlloc((uint32_t)n + 1);
    if (!copy) return;
    memcpy(copy, url, n + 1);
    VuFree(f->url);
    f->url = copy;
}

ResponseRec* Refused(Frame*, const char*) { return nullptr; }

// A web page answered whole (from a cache) is a viewer page when its stored
// answer names the code word within what the first receive would have held.
bool CachedViewerPage(const LoadRequest* q, const ResponseRec* r) {
    if (!r || r->kind != CK_HTML || !r->data || strncasecmp(q->url, "http:", 5)) return false;
    static const char kWord[] = "keyCoral";
    const int32_t n = (int32_t)sizeof kWord - 1;
    const int32_t length = r->size < RECEIVE_CHUNK_DATA ? r->size : RECEIVE_CHUNK_DATA;
    for (int32_t i = 0; i + n <= length; ++i)
        if (!memcmp(r->data + i, kWord, (size_t)n)) return true;
    return false;
}

}  // namespace

bool BrIsNetworkUrl(const char* url) {
    if (!url || !*url) return false;
    if (!strncasecmp(url, "http:", 5) || !strncasecmp(url, "ftp:", 4)) return true;
    return !BrFindScheme(url) && !strchr(url, ':');
}

uint32_t BrLoadClock(void) {
    DateTimeRec t{};
    VuGetDateTime(&t);
    return ((t.hours * 60u + t.minutes) * 60u + t.seconds) * 100u + t.hundredths;
}

LoadRequest* BrQueueLoad(Frame* frame, const char* link, uint8_t kind, Frame* parentFrame) {
    if (!link) return nullptr;
    char* url = BrResolveFrameUrl(frame, link);
    if (!url) return nullptr;
    if (kind == LRK_INLINE && link[0] == '#') {
        VuFree(url);
        return nullptr;
    }
    const size_t n = strlen(url);
    const uint32_t size = (uint32_t)(offsetof(LoadRequest, url) + n + 1);
    LoadRequest* q = (LoadRequest*)VuAlloc(size);
    if (!q) {
        VuFree(url);
        return nullptr;
    }
    memset(q, 0, size);
    q->frame = frame;
    q->kind = kind;
    if (parentFrame)
        for (LoadRequest* r = g_LoadHead; r; r = r->next)
            if (r->frame == parentFrame) {
                q->parent = r;
                break;
            }
    memcpy(q->url, url, n + 1);
    VuFree(url);
    q->socket = -1;
    if (const UrlSchemeRow* row = BrFindScheme(q->url)) {
        q->handler = (void*)row->handler;
        if (!strncasecmp(row->prefix, "ftp:", 4) && BrHasText(g_Settings.proxyserver))
            q->handler = (void*)HttpSchemeMarker;
    } else {
        q->handler =
            strchr(q->url, ':') ? (void*)BrUnsupportedSchemeHandler : (void*)HttpSchemeMarker;
    }
    // A page fetched over the network never opens a local file: not through
    // a frame, an image or a link of its own (the HTTP client follows no
    // redirection there either). The request stays, answered with nothing,
    // so that it fails as a missing file does.
    const Frame* from = parentFrame ? parentFrame : kind != LRK_PAGE ? frame : nullptr;
    if (q->handler == (void*)BrFileHandler) {
        if (from ? BrIsNetworkUrl(from->url) : g_DocFromNetwork != 0) q->handler = (void*)Refused;
    }
    // The mail client's pages act on the user's mail (they fetch, send and
    // attach files): only its own pages and the user's commands open them.
    // A mailto: URL is a page's own link, never a frame's or a picture's.
    if (DocIsMailUrl(q->url) && (from ? !DocIsMailPage(from->url) : g_DocFromPage != 0))
        q->handler = (void*)Refused;
    if (!strncasecmp(q->url, "mailto:", 7) && (kind != LRK_PAGE || parentFrame))
        q->handler = (void*)Refused;
    q->previous = g_LoadTail;
    if (g_LoadTail)
        g_LoadTail->next = q;
    else
        g_LoadHead = q;
    g_LoadTail = q;
    // A sub-frame's page has a window object of its own from the start,
    // once the top frame has one.
    if (kind == LRK_PAGE && frame && frame != g_TopFrame && link[0] != '#' && HtmlScriptingOn() &&
        g_DocScript.hasWindowObject(g_TopFrame)) {
        if (g_DocScript.hasWindowObject(frame)) g_DocScript.detachFrameObjects(frame);
        g_DocScript.newWindowObject(frame);
    }
    return q;
}

LoadRequest* BrPumpRequests(void) {
    bool polled = false;
    uint32_t lastPoll = 0;
    for (;;) {
        if (!g_LoadHead || Stopped()) return nullptr;
        bool progress = false;
        for (LoadRequest *q = g_LoadHead, *next; q; q = next) {
            next = q->next;
            if (q->state == LR_DONE) return q;
            if (q->handler != (void*)HttpSchemeMarker) {
                if (q->state == LR_WAIT_PARENT) continue;
                if (q->state == LR_FAILED) return q;
                q->result = ((UrlHandler)q->handler)(q->frame, q->url);
                q->state = q->result ? LR_DONE : LR_FAILED;
                if (Stopped()) return nullptr;
                if (q->state != LR_FAILED) Settle(q);
                if (q->state == LR_WAIT_PARENT) continue;
                return q;
            }
            const bool waiting = q->state == LR_WAIT_PARENT;
            LoadRequest* a = HttpStep(q);
            if (Stopped()) {
                if (a && a->started) BrFinishPage(a);
                return nullptr;
            }
            if (!a) continue;
            // One still waiting for its parent moved nothing: the pass goes on
            // to poll and wait for the sockets.
            if (waiting && a == q && a->state == LR_WAIT_PARENT) continue;
            progress = true;
            // A replacing request may sit anywhere; the walk starts again.
            if (a != q) next = nullptr;
            if (a->kind != LRK_PAGE && !a->result && a->state != LR_FAILED && a->state != LR_DONE)
                continue;
            if (a->state == LR_DONE) Settle(a);
            if (a->state == LR_WAIT_PARENT) continue;
            return a;
        }
        if (progress) continue;
        if (!polled || Since(lastPoll) > 20) {
            polled = true;
            lastPoll = BrLoadClock();
            if (BrReportProgress(PC_POLL) != 1) {
                g_LoadStatus = LS_CANCELLED;
                return g_LoadHead;
            }
            if (!g_LoadHead || Stopped()) return nullptr;
        }
        if (Since(s_lastRepaint) > DrawInterval()) {
            if (g_LoadHead->frame) DocFlushRepaint(g_LoadHead->frame);
            s_lastRepaint = BrLoadClock();
        }
        AwaitSockets();
    }
}

void BrFreeRequest(LoadRequest* q) {
    if (!q) return;
    if (q->previous)
        q->previous->next = q->next;
    else if (g_LoadHead == q)
        g_LoadHead = q->next;
    if (q->next)
        q->next->previous = q->previous;
    else if (g_LoadTail == q)
        g_LoadTail = q->previous;
    for (LoadRequest* r = g_LoadHead; r; r = r->next)
        if (r->parent == q) {
            r->parent = nullptr;
            if (r->state == LR_WAIT_PARENT) r->state = LR_DONE;
        }
    // An image whose load ends here without its data has failed.
    if (q->kind == LRK_INLINE && q->image) ImgLoadFailed(q->frame, q->image);
    SockCloseRequest(q);
    BrFreeChunks(q->chunks);
    BrFreePageBuffer(q->result);
    // Only a finished download has put its file in place: this one broke off.
    HttpDropDownload(q);
    VuFree(q);
}

void BrFreeAllRequests(void) {
    while (g_LoadHead) BrFreeRequest(g_LoadHead);
}

bool BrBeginPage(LoadRequest* q) {
    Frame* f = q->frame;
    f->generatedPage = IsGeneratedHandler(q->handler) ? 1 : 0;
    const uint8_t kind = q->result ? q->result->kind : q->chunks ? q->chunks->kind : 0;
    return HtmlBeginDocument(f, kind == CK_TEXT) != 0;
}

bool BrParseArrived(LoadRequest* q) {
    Frame* f = q->frame;
    // The links module moves the focus into a frameset's first sub-frame here.
    int failed = 0;
    if (ResponseRec* r = q->result) {
        const char* body = r->body ? r->body : r->data;
        const int32_t length = r->size - (int32_t)(body - r->data);
        const char* rest = nullptr;
        // The parser sees the arriving response; the frame's own (a frameset
        // being reloaded keeps it until the page is finished) stays the frame's.
        ResponseRec* kept = f->response;
        f->response = r;
        if (q->parsed < length)
            failed = HtmlParse(f, body + q->parsed, length - q->parsed, &rest, 1);
        f->response = kept;
        q->parsed = length;
        if (!BR_REDUCED && !strstr(r->data, "keyCoral")) f->fileTransferOpen = 0;
    } else {
        if (q->received < 5000) return true;
        int32_t total = 0;
        for (ReceiveChunk* c = q->chunks; c; c = c->next) total += c->used;
        char* text = (char*)VuAlloc((uint32_t)total + 1);
        if (!text) return false;
        int32_t at = 0;
        for (ReceiveChunk* c = q->chunks; c; c = c->next) {
            memcpy(text + at, c->data, (size_t)c->used);
            at += c->used;
        }
        text[total] = 0;
        const char* body = HttpHeaderEnd(text, total);
        const int32_t length = total - (int32_t)(body - text);
        if (q->parsed == 0) s_lastRepaint = 0;
        if (q->parsed < length) {
            const char* rest = nullptr;
            failed = HtmlParse(f, body + q->parsed, length - q->parsed, &rest, 0);
            q->parsed = rest ? (int32_t)(rest - body) : length;
        }
        VuFree(text);
    }
    if (failed) {
        HtmlEndDocument(f, 1);
        DocClear(f);
        FormFreeSavedValues(f);
        return false;
    }
    DocReformatFrame(f);
    if (Since(s_lastRepaint) > DrawInterval()) {
        DocFlushRepaint(f);
        s_lastRepaint = BrLoadClock();
    }
    // With initialhotspot the links module focuses the first visible link here.
    if (f->firstChild) FrameLayoutWindows(f, 1);
    return true;
}

bool BrFinishPage(LoadRequest* q) {
    Frame* f = q->frame;
    if (q->result) {
        // A cleared frame has none left; a frameset being reloaded keeps its
        // document, and the response it came from is replaced here.
        if (f->response != q->result) BrFreePageBuffer(f->response);
        f->response = q->result;
        q->result = nullptr;
    }
    BrFreeRequest(q);
    if (!HtmlEndDocument(f, 0)) {
        DocClear(f);
        FormFreeSavedValues(f);
        return false;
    }
    DocReformatFrame(f);
    DocFlushRepaint(f);
    s_lastRepaint = BrLoadClock();
    if (f->firstChild) FrameLayoutWindows(f, 1);
    return true;
}

void BrImageArrived(LoadRequest* q) {
    // The image reference takes the data over; the decoder places it.
    if (ImageRef* image = q->image; image && q->frame) {
        BrFreePageBuffer(image->response);
        image->response = q->result;
        q->result = nullptr;
        image->state = IMGREF_ARRIVED;
        ImgOnDataArrived(q->frame, image);
    }
    BrFreePageBuffer(q->result);
    q->result = nullptr;
    if (q->frame && Since(s_lastRepaint) > DrawInterval()) {
        DocFlushRepaint(q->frame);
        s_lastRepaint = BrLoadClock();
    }
}

bool BrWrapImageAsPage(LoadRequest* q) {
    ResponseRec* r = q->result;
    // A quote in the URL would end the attribute: it goes in escaped.
    size_t n = 0;
    for (const char* p = r->url; *p; ++p) n += *p == '"' ? 3 : 1;
    char* text = (char*)VuAlloc((uint32_t)n + 13);
    if (!text) {
        BrFreePageBuffer(r);
        q->result = nullptr;
        return false;
    }
    char* o = text;
    o += strlen(strcpy(o, "<img src=\""));
    for (const char* p = r->url; *p; ++p)
        if (*p == '"')
            o += strlen(strcpy(o, "%22"));
        else
            *o++ = *p;
    strcpy(o, "\">");
    VuFree(r->data);
    r->data = text;
    r->body = text;
    r->size = (int32_t)strlen(text);
    r->kind = CK_HTML;
    g_LoadReload = 0;
    return true;
}

void BrDropSavedFormValues(Frame* root) {
    for (Frame* f = root; f; f = NextInTree(f, root))
        if (!f->firstChild && HasUrl(f)) FormFreeSavedValues(f);
}

// The answer of a load by its status.
static int loadResult(bool begun) {
    switch (g_LoadStatus) {
        case LS_QUEUED: return LOAD_QUEUED;
        case LS_CANCELLED:
            // A page from the history that was cancelled before it began
            // leaves the history where it was.
            if (g_DocHistoryMode == 2 && !begun) HistRevert();
            return LOAD_CANCELLED;
        case LS_FAILED: return LOAD_FAILED;
        case LS_MAIL_ERROR: return LOAD_MAIL_ERROR;
        case LS_NO_MEMORY: return LOAD_NO_MEMORY;
        default: g_LoadStatus = LS_DONE; return LOAD_DONE;
    }
}

int BrLoadUrl(const char* url, Frame* frame) {
    s_lastRepaint = 0;
    if (strncasecmp(url, "mail", 4) && g_DocMail.resetIndex) g_DocMail.resetIndex();
    for (Frame* f = frame; f; f = BrNextFrame(f)) DocStopTimers(f);
    s_reloadingFrameset = s_replacedFrameset = nullptr;
    if (frame->firstChild) {
        if (g_DocHistoryMode == 1) {
            s_reloadingFrameset = frame;
            for (Frame* f = frame; f; f = NextInTree(f, frame)) {
                if (!HasUrl(f)) continue;
                Frame* parent = f->parent;
                while (parent && !HasUrl(parent)) parent = parent->parent;
                BrQueueLoad(f, f->url, LRK_PAGE, f == frame ? nullptr : parent);
                if (f != g_TopFrame) DocClear(f);
                f->reloading = 1;
            }
        } else {
            s_replacedFrameset = frame;
            BrQueueLoad(frame, url, LRK_PAGE, nullptr);
        }
    } else {
        BrQueueLoad(frame, url, LRK_PAGE, nullptr);
    }
    g_LoadStatus = LS_LOADING;
    g_LoadCurrentBytes = g_LoadTotalBytes = 0;
    bool first = true, cleared = false, begun = false;
    while (LoadRequest* q = BrPumpRequests()) {
        if (g_LoadStatus == LS_ANCHOR || g_LoadStatus == LS_SAVED ||
            (q->state == LR_DONE && q->downloadName[0])) {
            const int answer = g_LoadStatus == LS_ANCHOR ? LOAD_DONE : LOAD_SAVED;
            if (answer == LOAD_SAVED) g_LoadStatus = LS_SAVED;
            BrFreeAllRequests();
            if (s_reloadingFrameset) BrDropSavedFormValues(s_reloadingFrameset);
            s_reloadingFrameset = s_replacedFrameset = nullptr;
            return answer;
        }
        if (q->state == LR_FAILED) {
            if (q->kind == LRK_PAGE && q->frame == frame) g_LoadStatus = LS_FAILED;
            BrFreeRequest(q);
            continue;
        }
        if (q->state == LR_DONE && !q->result && !q->chunks) {
            // Finished with nothing to show (too many redirections): an
            // empty page, and never the same request again.
            if (q->kind != LRK_PAGE) {
                BrFreeRequest(q);
                continue;
            }
            char* empty = (char*)VuAlloc(1);
            if (empty) *empty = 0;
            q->result = empty ? BrMakePageBuffer(empty, q->url) : nullptr;
            if (!q->result) {
                VuFree(empty);
                BrFreeRequest(q);
                g_LoadStatus = LS_NO_MEMORY;
                break;
            }
        }
        ResponseRec* r = q->result;
        if (r && r->kind == CK_UNKNOWN) HttpKindFromUrl(q->url, r);
        if (q->kind == LRK_PAGE) {
            Frame* f = q->frame;
            if (r && (r->kind == CK_GIF || r->kind == CK_JPEG)) {
                if (!BrWrapImageAsPage(q)) {
                    g_LoadStatus = LS_NO_MEMORY;
                    break;
                }
                r = q->result;
            }
            const uint8_t firstKind = q->chunks ? q->chunks->kind : 0;
            const bool streaming = !r && (firstKind == CK_TEXT || firstKind == CK_HTML);
            if ((r || streaming) && !q->started) {
                if (first) {
                    first = false;
                    if (Frame* fs = s_replacedFrameset) {
                        g_FocusedFrame = fs;
                        while (Frame* child = fs->firstChild) {
                            fs->firstChild = child->nextSibling;
                            child->nextSibling = nullptr;
                            FrameDestroyTree(child);
                        }
                    }
                }
                if (f != s_reloadingFrameset) {
                    DocClear(f);
                    if (f == frame) cleared = true;
                }
                SetDocumentUrl(f, q->url);
                if (!BR_REDUCED && CachedViewerPage(q, r)) f->viewerPage = 1;
                // Scripts read the document's domain from the host kept here.
                if (HtmlScriptingOn() && g_DocScript.keepHostName) g_DocScript.keepHostName(f);
                if (!BrBeginPage(q)) {
                    g_LoadStatus = LS_NO_MEMORY;
                    break;
                }
                if (f == frame) begun = true;
                ClearUrlField();
                q->started = 1;
            }
            if (r || (streaming && Since(s_lastParseEnd) > s_parseTime)) {
                const uint32_t start = BrLoadClock();
                if (!BrParseArrived(q)) g_LoadStatus = LS_NO_MEMORY;
                s_parseTime = Since(start);
                s_lastParseEnd = BrLoadClock();
                if (r && g_LoadStatus != LS_NO_MEMORY) {
                    if (!f->url || strcmp(r->url, f->url)) {
                        SetDocumentUrl(f, r->url);
                        ClearUrlField();
                    }
                    if (!BrFinishPage(q)) g_LoadStatus = LS_NO_MEMORY;
                }
            }
        } else if (q->kind == LRK_INLINE && r) {
            BrImageArrived(q);
            BrFreeRequest(q);
        } else if (q->state == LR_DONE) {
            BrFreeRequest(q);
        }
        if (g_LoadStatus == LS_NO_MEMORY) break;
    }
    HtmlEndDocument(frame, 1);
    if (cleared) FormFreeSavedValues(frame);
    if (s_reloadingFrameset) BrDropSavedFormValues(s_reloadingFrameset);
    BrFreeAllRequests();
    CacheSaveIndex();
    s_reloadingFrameset = s_replacedFrameset = nullptr;
    const int result = loadResult(begun);
    // With scripts on, the pending script events run when the load ended
    // or gave way, and are dropped when it failed.
    if (HtmlScriptingOn()) {
        if (result == LOAD_DONE || result == LOAD_CANCELLED || result == LOAD_QUEUED)
            g_DocScript.flushPendingEvents();
        else
            g_DocScript.dropPendingEvents();
    }
    return result;
}

ResponseRec* BrFetchSync(const char* url, Frame* frame) {
    s_lastRepaint = 0;
    const uint8_t status = g_LoadStatus;
    LoadRequest* head = g_LoadHead;
    LoadRequest* tail = g_LoadTail;
    g_LoadHead = g_LoadTail = nullptr;
    BrQueueLoad(frame, url, LRK_SYNC, nullptr);
    g_LoadStatus = LS_LOADING;
    g_LoadCurrentBytes = g_LoadTotalBytes = 0;
    ++g_Settings.maxconnection;
    LoadRequest* q = BrPumpRequests();
    ResponseRec* r = nullptr;
    if (q && q->state != LR_FAILED) {
        r = q->result;
        q->result = nullptr;
    }
    g_LoadStatus = status;
    BrFreeAllRequests();
    BrReportProgress(PC_CLEAR);
    --g_Settings.maxconnection;
    g_LoadHead = head;
    g_LoadTail = tail;
    return r;
}
