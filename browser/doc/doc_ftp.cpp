// Fetching an FTP URL: the anonymous login, the passive data connection,
// and a file saved where the user chooses (whole, or not at all) or a
// directory made a page.
#include <stdio.h>
#include <string.h>

#include "br_file.h"
#include "br_load.h"
#include "br_settings.h"
#include "br_sock.h"
#include "doc_file.h"
#include "doc_ftp.h"
#include "doc_http.h"
#include "doc_load.h"
#include "vu_heap.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A path that would end a command line early (or carry a second one) is
// never sent: CR, LF and the other control characters, written as they are
// or as escapes.
bool IsControl(uint8_t c) { return c < 0x20 || c == 0x7F; }

// The URL's %XX escapes decoded in place: the directory page's links
// escape what a name holds, and the server sees the name itself. False
// when the path holds a control character.
bool DecodePath(char* path) {
    char* o = path;
    for (const char* p = path; *p; ++p) {
        const int hi = *p == '%' ? HexValue(p[1]) : -1;
        const int lo = hi >= 0 ? HexValue(p[2]) : -1;
        if (lo >= 0) {
            *o = (char)(hi << 4 | lo);
            p += 2;
        } else {
            *o = *p;
        }
        if (IsControl((uint8_t)*o++)) return false;
    }
    *o = 0;
    return true;
}

bool IsSafeText(const char* text) {
    for (const uint8_t* p = (const uint8_t*)text; *p; ++p)
        if (IsControl(*p)) return false;
    return true;
}

// The data port of a 227 reply: after its first '(' six numbers of 0 to
// 255 separated by commas; 0 for anything else and for port 0. The four
// address numbers are read and not used: the data connection goes to the
// host of the control connection, whatever a server names.
uint16_t PassivePort(const char* reply) {
    const char* p = strchr(reply, '(');
    if (!p) return 0;
    ++p;
    uint32_t v[6];
    for (int i = 0; i < 6; ++i) {
        while (*p == ' ') ++p;
        if (*p < '0' || *p > '9') return 0;
        uint32_t n = 0;
        for (int digits = 0; *p >= '0' && *p <= '9'; ++p) {
            if (++digits > 3) return 0;
            n = n * 10 + (uint32_t)(*p - '0');
        }
        if (n > 255) return 0;
        v[i] = n;
        while (*p == ' ') ++p;
        if (*p != (i < 5 ? ',' : ')')) return 0;
        ++p;
    }
    return (uint16_t)(v[4] * 256 + v[5]);
}

// The address the control connection went to, as dotted text.
bool ControlAddress(const char* host, char* dotted, size_t size) {
    uint32_t a;
    if (!SockResolveHost(host, &a)) return false;
    const uint8_t* b = (const uint8_t*)&a;
    snprintf(dotted, size, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return true;
}

enum Outcome { DONE, FAILED, KEPT_BOX };

// Receives the file over the data connection into the chosen file, and
// gives it its name only once the server said the transfer is complete.
// The data connection is closed in every case.
Outcome Retrieve(int32_t control, int32_t data, const char* name, char* buffer) {
    BrSaveFile save;
    if (!BrSaveOpen(&save, name)) {
        BrShowOpenError();
        SockClose(data);
        return KEPT_BOX;
    }
    bool received = true, written = true;
    for (;;) {
        const int32_t n = SockReceive(data, buffer, FTP_PIECE);
        if (n == 0) break;
        if (n < 0) {
            data = -1;  // closed by the socket layer
            received = false;
            break;
        }
        g_LoadCurrentBytes += n;
        if (!BrSaveWrite(&save, buffer, (uint32_t)n)) {
            written = false;
            break;
        }
    }
    g_LoadCurrentBytes = 0;
    if (data >= 0) SockClose(data);
    bool complete = false;
    if (received && written) {
        const int32_t n = FtpReadReply(control, buffer, FTP_REPLY_ROOM);
        complete = n > 0 && (FtpReplyIs(buffer, "226") || FtpReplyIs(buffer, "250"));
    }
    Outcome outcome = complete ? DONE : written ? FAILED : KEPT_BOX;
    if (complete) {
        if (!BrSaveCommit(&save, nullptr)) outcome = KEPT_BOX;
    } else {
        BrSaveDrop(&save);
    }
    if (!written || (complete && outcome == KEPT_BOX)) BrShowWriteError();
    return outcome;
}

struct Parts {
    char *url, *host, *path, *reply, *name;
    void Free() {
        VuFree(url);
        VuFree(host);
        VuFree(path);
        VuFree(reply);
        VuFree(name);
    }
};

// The proposed save name: the path's last component, never a path.
void ProposeName(const char* path, char* name) {
    const char* slash = strrchr(path, '/');
    const char* last = slash ? slash + 1 : path;
    snprintf(name, 256, "%s", last);
    HttpSafeFileName(name);
}

ResponseRec* Fail(Parts& p, int32_t control, int32_t data) {
    if (data >= 0) SockClose(data);
    if (control >= 0) SockClose(control);
    if (g_LoadStatus != LS_CANCELLED && g_LoadStatus != LS_NO_MEMORY) g_LoadStatus = LS_FAILED;
    p.Free();
    return nullptr;
}

ResponseRec* ErrorPage(Parts& p, int32_t control, int32_t data, int32_t length) {
    ResponseRec* page = FtpErrorPage(control, data, p.reply, length, p.url);
    p.Free();
    return page;
}

}  // namespace

ResponseRec* FtpFetch(Frame*, const char* url) {
    // A fragment never goes to the server.
    const size_t n = url ? strcspn(url, "#") : 0;
    Parts p{};
    p.url = (char*)VuAlloc((uint32_t)n + 1);
    p.host = (char*)VuAlloc((uint32_t)n + 1);
    p.path = (char*)VuAlloc((uint32_t)n + 3);
    p.reply = (char*)VuAlloc(FTP_REPLY_ROOM);
    p.name = (char*)VuAlloc(256);
    if (!p.url || !p.host || !p.path || !p.reply || !p.name) {
        p.Free();
        g_LoadStatus = LS_NO_MEMORY;
        return nullptr;
    }
    if (n) memcpy(p.url, url, n);
    p.url[n] = 0;
    uint16_t port = 21;
    HttpSplitUrl(p.url, p.host, &port, p.path, 21);
    if (!DecodePath(p.path)) return Fail(p, -1, -1);

    int32_t control = SockConnect(p.host, port), data = -1;
    if (control < 0) return Fail(p, -1, -1);
    int32_t got = FtpReadReply(control, p.reply, FTP_REPLY_ROOM);
    if (got <= 0) return Fail(p, control, data);
    if (!FtpReplyIs(p.reply, "220")) return ErrorPage(p, control, data, got);
    got = FtpCommand(control, "USER anonymous\r\n", p.reply);
    if (got > 0 && FtpReplyIs(p.reply, "331")) {
        const char* password =
            g_Settings.ftppassword ? g_Settings.ftppassword : BR_FTP_PASSWORD_DEFAULT;
        char* pass = (char*)VuAlloc((uint32_t)strlen(password) + 8);
        if (!pass) {
            g_LoadStatus = LS_NO_MEMORY;
            return Fail(p, control, data);
        }
        snprintf(pass, strlen(password) + 8, "PASS %s\r\n", password);
        // Nothing but the one line goes out.
        got = IsSafeText(password) ? FtpCommand(control, pass, p.reply) : 0;
        VuFree(pass);
    }
    if (got <= 0) return Fail(p, control, data);
    if (!FtpReplyIs(p.reply, "230")) return ErrorPage(p, control, data, got);
    memcpy(g_FtpWelcome, p.reply, (size_t)got + 1);

    got = FtpCommand(control, "TYPE I\r\n", p.reply);
    if (got <= 0) return Fail(p, control, data);
    if (!FtpReplyIs(p.reply, "200")) return ErrorPage(p, control, data, got);
    got = FtpCommand(control, "PASV\r\n", p.reply);
    if (got <= 0) return Fail(p, control, data);
    if (!FtpReplyIs(p.reply, "227")) return ErrorPage(p, control, data, got);
    const uint16_t dataPort = PassivePort(p.reply);
    char dotted[16];
    if (!dataPort || !ControlAddress(p.host, dotted, sizeof dotted)) return Fail(p, control, data);
    data = SockConnect(dotted, dataPort);
    if (data < 0) return Fail(p, control, data);

    char* retr = (char*)VuAlloc((uint32_t)strlen(p.path) + 8);
    if (!retr) {
        g_LoadStatus = LS_NO_MEMORY;
        return Fail(p, control, data);
    }
    snprintf(retr, strlen(p.path) + 8, "RETR %s\r\n", p.path);
    got = FtpCommand(control, retr, p.reply);
    VuFree(retr);
    if (got <= 0) return Fail(p, control, data);
    if (!FtpReplyIs(p.reply, "150") && !FtpReplyIs(p.reply, "125")) {
        ResponseRec* page = FtpDirectoryPage(control, data, p.path, p.url);
        p.Free();
        return page;
    }

    ProposeName(p.path, p.name);
    if (!HttpAskSaveFile(p.name)) {
        SockClose(data);
        SockClose(control);
        g_LoadStatus = LS_CANCELLED;
        p.Free();
        return nullptr;
    }
    const Outcome outcome = Retrieve(control, data, p.name, p.reply);
    data = -1;
    if (outcome == FAILED) return Fail(p, control, data);
    FtpClose(control, data);
    g_LoadStatus = LS_SAVED;
    p.Free();
    return nullptr;
}
