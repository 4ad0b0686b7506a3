// The URL scheme table, link resolution against a frame, and the handlers
// that make no network traffic: the anchor jump, unsupported schemes, the
// about page and local files.
#include "doc_scheme.h"

#include <stdio.h>
#include <string.h>

#include "br_build.h"
#include "br_file.h"
#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "doc_ftp.h"
#include "vu_codepage.h"
#include "vu_heap.h"
#include "vu_msgbox.h"
#include "vu_queue.h"

namespace {

// Turns a URL into an answer: BrFindScheme picks the row, and its handler gets the frame and the
// URL and returns a page or null. Null alone does not tell why there is no page, so the anchor
// jump and the about page also set g_LoadStatus. The anchor jump rewrites frame->url, which
// BrResolveFrameUrl falls back on for later links. Row stops at 19 characters, so the zeroed
// 20-byte prefix keeps its terminator.
constexpr UrlSchemeRow Row(const char* prefix, UrlHandler handler) {
    UrlSchemeRow row{};
    for (int i = 0; i < 19 && prefix[i]; ++i) row.prefix[i] = prefix[i];
    row.handler = handler;
    return row;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

bool BeginsWith(const char* url, const char* prefix) {
    // A URL shorter than the prefix fails at its own terminating zero, so nothing is read past its
    // end.
    for (; *prefix; ++prefix, ++url)
        if (Lower(*url) != Lower(*prefix)) return false;
    return true;
}

// The about page; %s are the image folder (four times) and the copyright sign.
const char kAboutPage[] =
    "<html><head><title>About Nimbro</title></head>\n"
    "<body bgcolor=\"#ffffff\">\n"
    "<hr>\n"
    "<img src=\"file:///%shtml\\nimbro.gif\" align=right>\n"
    "<center>\n"
    "<img src=\"file:///%shtml\\nqtitle1.gif\"><br>\n"
    "<img src=\"file:///%shtml\\nqtitle2.gif\"><img src=\"file:///%shtml\\nqtitle3.gif\">\n"
    "<h4>Version 4.00 (DOS; I)</h4>\n"
    "</center>\n"
    "<hr>\n"
    "<font size=3>Nimbro internet suite. Copyright %s the Nimbro developers. "
    "All rights reserved.</font>\n"
    "</body></html>\n";

}  // namespace

// The rows whose handlers come with the mail client, the script engine and
// the remote-desktop viewer answer as unsupported schemes until those arrive.
UrlSchemeRow g_UrlSchemeTable[] = {
    Row("http:", HttpSchemeMarker),
    Row("#", BrAnchorHandler),
    Row("file:", BrFileHandler),
    Row("mailto:", BrUnsupportedSchemeHandler),
    Row("mail:", BrUnsupportedSchemeHandler),
    Row("about:", BrAboutHandler),
    Row("gopher:", BrUnsupportedSchemeHandler),
    Row("news:", BrUnsupportedSchemeHandler),
    Row("ftp:", FtpFetch),
    Row(BR_REDUCED ? "" : "javascript:", BrUnsupportedSchemeHandler),
    Row(BR_REDUCED ? "" : "qrra:", BrUnsupportedSchemeHandler),
    Row("", nullptr),
};

const UrlSchemeRow* BrFindScheme(const char* url) {
    if (!url) return nullptr;
    // An empty prefix would match every URL, so the loop must stop there before comparing. In the
    // reduced build the emptied javascript: row already ends the table after ftp:.
    for (const UrlSchemeRow* row = g_UrlSchemeTable; row->prefix[0]; ++row)
        if (BeginsWith(url, row->prefix)) return row;
    return nullptr;
}

char* BrResolveFrameUrl(Frame* frame, const char* link) {
    const char* base = nullptr;
    if (frame) base = BrHasText(frame->baseUrl) ? frame->baseUrl : frame->url;
    return BrResolveUrl(base, link);
}

ResponseRec* HttpSchemeMarker(Frame*, const char*) { return nullptr; }

ResponseRec* BrAnchorHandler(Frame* frame, const char* url) {
    if (frame && url) {
        const char* old = frame->url ? frame->url : "";
        // Only the last # counts: with "#new", "p.html#old#older" becomes "p.html#old#new".
        const char* hash = strrchr(old, '#');
        const size_t keep = hash ? (size_t)(hash - old) : strlen(old);
        const size_t n = strlen(url);
        char* jumped = (char*)VuAlloc((uint32_t)(keep + n + 1));
        if (jumped) {
            memcpy(jumped, old, keep);
            memcpy(jumped + keep, url, n + 1);
            // The old text is freed only after the copy, because old points into it.
            VuFree(frame->url);
            frame->url = jumped;
        }
    }
    VuSendMessage(g_BrMain.client, VM_BRCLEARURL, 0, 0);
    g_LoadStatus = LS_ANCHOR;
    return nullptr;
}

ResponseRec* BrUnsupportedSchemeHandler(Frame*, const char*) {
    VuMessageBox(VU_HWND_DESKTOP, g_BrMain.frame, BrGetMessageText(120), BrGetMessageText(121), 1,
                 0x30);
    return nullptr;
}

ResponseRec* BrAboutHandler(Frame*, const char* url) {
    const char* dir = BrHasText(g_Settings.nimbrodir) ? g_Settings.nimbrodir : "";
    // An empty folder also gets the backslash, giving "\html\...".
    const char* separator = *dir && BrEndsWithBackslash(dir) ? "" : "\\";
    const char* copyright = VuQueryCodePage(nullptr) == 932 ? "(C)" : "&copy;";
    // Counts the folder and at most one separator: "C:\NIMBRO" gives 10, and the images buffer
    // below adds one byte for the zero.
    const size_t folder = strlen(dir) + 1;
    const size_t room = sizeof kAboutPage + 4 * folder + strlen(copyright);
    char* text = (char*)VuAlloc((uint32_t)room);
    ResponseRec* page = nullptr;
    if (text) {
        char* images = (char*)VuAlloc((uint32_t)folder + 1);
        if (images) {
            snprintf(images, folder + 1, "%s%s", dir, separator);
            snprintf(text, room, kAboutPage, images, images, images, images, copyright);
            VuFree(images);
            // The text is handed to the page here and not freed by this function afterwards.
            page = BrMakePageBuffer(text, url);
        } else {
            VuFree(text);
        }
    }
    if (!page) g_LoadStatus = LS_NO_MEMORY;
    return page;
}

ResponseRec* BrFileHandler(Frame*, const char* url) {
    if (!url) return nullptr;
    const char* at = strstr(url, "file:///");
    if (!at) at = strstr(url, "FILE:///");
    // The path goes to DOS only when it names a file DOS can hold.
    char path[260];
    if (!at || !BrLocalFilePath(at + 8, path, sizeof path)) return nullptr;
    return BrReadLocalFile(path, url);
}
