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
// Ends a download that did not finish: its file keeps what it held.
void HttpDropDownload(LoadRequest* request);
// RFC 2045 Base64 of length bytes into out (room bytes, terminated); answers
// the text's length, or -1 when it does not fit.
int32_t MimeBase64Encode(const void* data, int32_t length, char* out, int32_t room);
// Forgets the stored credentials (end of the page view).
void HttpResetCredentials(void);

// The value of header line name (any case) of a response header, blanks
// around it skipped, or null; the status line and the body are never read.
const char* HttpFindHeader(const char* data, int32_t length, const char* name,
                           int32_t* valueLength);
// The three digits after "HTTP/x.y ", or 0 without a status line.
int32_t HttpStatusCode(const char* data, int32_t length);
// Keeps only the last component of a proposed file name.
void HttpSafeFileName(char* name);
// Queues request's URL anew for its frame and kind, its image carried over.
LoadRequest* HttpRequeue(LoadRequest* request);
// The file error boxes: 44 cannot open the file, 48 write error.
void HttpShowFileError(uint32_t text);
// A response of a known type arrived: credentials being tried are accepted.
void HttpCredentialsAccepted(void);
// The stored Base64 credentials when they may go to host and port, or null.
const char* HttpCredentialsFor(const char* host, uint16_t port);
// The request text for request (heap, zero-terminated, its length in
// *length), or null: out of memory (*length 0) or a URL that cannot go into
// a request line (*length -1).
char* HttpBuildRequest(LoadRequest* request, int32_t* length);
