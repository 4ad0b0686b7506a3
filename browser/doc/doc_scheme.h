// The URL scheme table: which handler answers an absolute URL, and the
// handlers that make no network traffic.
#pragma once
#include "br_url.h"

struct Frame;

typedef ResponseRec* (*UrlHandler)(Frame* frame, const char* url);

#pragma pack(push, 1)
struct UrlSchemeRow {
    char prefix[20];  // zero-padded; an empty prefix ends the table
    UrlHandler handler;
};
#pragma pack(pop)
static_assert(sizeof(UrlSchemeRow) == 24, "a scheme row is 24 bytes");

extern UrlSchemeRow g_UrlSchemeTable[];

// The first row whose prefix begins the URL (letters in any case), or null.
const UrlSchemeRow* BrFindScheme(const char* url);
char* BrResolveFrameUrl(Frame* frame, const char* link);

ResponseRec* HttpSchemeMarker(Frame* frame, const char* url);
ResponseRec* BrAnchorHandler(Frame* frame, const char* url);
ResponseRec* BrUnsupportedSchemeHandler(Frame* frame, const char* url);
ResponseRec* BrAboutHandler(Frame* frame, const char* url);
ResponseRec* BrFileHandler(Frame* frame, const char* url);
