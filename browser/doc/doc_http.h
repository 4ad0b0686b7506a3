// The HTTP/1.0 client, stepped one non-blocking step at a time by the load
// manager, and the table of content types it knows.
#pragma once
#include <stdint.h>

#include "br_load.h"
#include "br_url.h"

struct Frame;

#pragma pack(push, 1)
struct ContentTypeRow {
    uint8_t kind;  // CK_*; the row of kind 5 ends the table
    char mime[20];
    char ext1[4];
    char ext2[10];
};
#pragma pack(pop)
static_assert(sizeof(ContentTypeRow) == 35, "a content-type row is 35 bytes");
enum : uint8_t { CK_TABLE_END = 5 };
extern const ContentTypeRow g_ContentTypeTable[];

// Set before a link is followed; read and cleared by the next request sent.
extern Frame* g_HttpReferringFrame;

LoadRequest* HttpStep(LoadRequest* request);
int HttpOpenStep(LoadRequest* request);
int HttpSendRequest(LoadRequest* request);
LoadRequest* HttpReceiveStep(LoadRequest* request);
int HttpParseHeader(LoadRequest* request, Frame* frame, ReceiveChunk* first, char* nameBuffer,
                    const char* url);
const char* HttpHeaderEnd(const char* data, int32_t length);
LoadRequest* HttpFinish(LoadRequest* request);
LoadRequest* HttpRedirect(LoadRequest* request);
LoadRequest* HttpAuthenticate(LoadRequest* request);
// Host and path buffers hold at least the URL's length + 1 bytes.
char* HttpSplitUrl(const char* url, char* host, uint16_t* port, char* path, uint16_t defaultPort);
void HttpKindFromUrl(const char* url, ResponseRec* response);
int HttpAskSaveFile(char* nameBuffer);
// RFC 2045 Base64 of length bytes into out (room bytes, terminated); answers
// the text's length, or -1 when it does not fit.
int32_t MimeBase64Encode(const void* data, int32_t length, char* out, int32_t room);
// Forgets the stored credentials (end of the page view).
void HttpResetCredentials(void);
