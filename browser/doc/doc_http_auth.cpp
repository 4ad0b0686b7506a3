// Basic authentication: the one set of credentials the program keeps, the
// user-ID/password dialog, and the repeated request that carries them.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "br_msg.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "doc_http.h"
#include "vu_heap.h"
#include "doc_load.h"
#include "doc_page.h"
#include "vu_msgbox.h"

namespace {

struct Credentials {
    char realm[128];
    char host[128];
    uint16_t port;
    char basic[128];  // Base64 of "user:password"
    uint8_t state;    // 0 none, 1 being tried, 2 accepted
};
Credentials s_credentials;

void Wipe(void* p, size_t n) {
    volatile uint8_t* b = (volatile uint8_t*)p;
    while (n--) *b++ = 0;
}

void Decline(LoadRequest* q) {
    q->result->noCache = 1;
    q->state = LR_DONE;
}

void Fail(LoadRequest* q) {
    BrFreePageBuffer(q->result);
    q->result = nullptr;
    q->state = LR_FAILED;
}

}  // namespace

void HttpResetCredentials(void) { Wipe(&s_credentials, sizeof s_credentials); }

void HttpCredentialsAccepted(void) {
    if (s_credentials.state == 1) s_credentials.state = 2;
}

const char* HttpCredentialsFor(const char* host, uint16_t port) {
    const Credentials& c = s_credentials;
    if ((c.state != 1 && c.state != 2) || !c.basic[0]) return nullptr;
    // Only the server that asked for them ever sees them.
    if (port != c.port || strcasecmp(host, c.host)) return nullptr;
    return c.basic;
}

LoadRequest* HttpAuthenticate(LoadRequest* q) {
    ResponseRec* r = q->result;
    // A server may offer several schemes, one line each: Basic is looked for
    // on every one.
    int32_t n = 0;
    const char* v = nullptr;
    for (const char* from = r->data;; from = v) {
        v = HttpFindHeader(from, r->size - (int32_t)(from - r->data), "WWW-Authenticate", &n);
        if (!v || (n >= 6 && !strncasecmp(v, "basic", 5) && (v[5] == ' ' || v[5] == '\t'))) break;
    }
    if (!v) {
        Fail(q);
        return q;
    }
    if (n > 1023) n = 1023;
    const char* realm = nullptr;
    for (int32_t i = 5; i + 6 <= n; ++i)
        if (!strncasecmp(v + i, "realm=", 6)) {
            realm = v + i + 6;
            break;
        }
    if (!realm) {
        Fail(q);
        return q;
    }
    const char* end = v + n;
    while (realm < end && strchr("\"<>", *realm)) ++realm;
    size_t k = 0;
    while (realm + k < end && !strchr("\"<>\r\n", realm[k])) ++k;
    char realmText[1024];
    memcpy(realmText, realm, k);
    realmText[k] = 0;

    char host[128] = "";
    uint16_t port = 80;
    {
        const size_t u = strlen(q->url);
        char* h = (char*)VuAlloc((uint32_t)u + 1);
        char* p = (char*)VuAlloc((uint32_t)u + 2);
        if (h && p) {
            HttpSplitUrl(q->url, h, &port, p, 80);
            if (strlen(h) < sizeof host) strcpy(host, h);
        }
        VuFree(h);
        VuFree(p);
    }
    Credentials& c = s_credentials;
    // Credentials this very request carried were refused: they are never
    // sent again without asking, or a server that stopped taking them would
    // be asked for ever.
    const bool reuse = !q->authorised && c.state == 2 && !strcmp(realmText, c.realm) && *host &&
                       !strcasecmp(host, c.host) && port == c.port;
    if (!reuse) {
        c.state = 0;
        const VuHandle owner = g_PageView.topPageWindow;
        if (q->authorised && VuMessageBox(VU_HWND_DESKTOP, owner, BrGetMessageText(126),
                                          BrGetMessageText(127), 0, 20) != VU_MBID_YES) {
            Decline(q);
            return q;
        }
        char typed[256] = "";
        const uint32_t rc = BrRunDialog(VU_HWND_DESKTOP, owner, BrUserPasswordDlgProc, 201, typed);
        if (rc != 1) {
            Wipe(typed, sizeof typed);
            Decline(q);
            return q;
        }
        Wipe(&c, sizeof c);
        if (k < sizeof c.realm) strcpy(c.realm, realmText);
        strcpy(c.host, host);
        c.port = port;
        if (MimeBase64Encode(typed, (int32_t)strlen(typed), c.basic, sizeof c.basic) < 0)
            c.basic[0] = 0;
        Wipe(typed, sizeof typed);
    }
    BrFreePageBuffer(q->result);
    q->result = nullptr;
    if (c.state != 2) {
        c.state = 1;
        g_LoadReload = 1;
    }
    if (q->frame) q->frame->postMarker = q->frame->currentPostMarker;
    LoadRequest* next = HttpRequeue(q);
    if (!next) {
        q->state = LR_FAILED;
        return q;
    }
    next->authorised = 1;
    BrFreeRequest(q);
    return next;
}
