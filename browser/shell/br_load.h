// The load manager's shared pieces: the request record, the program-wide
// load status and the progress callback through which every network step
// reports and asks whether to go on.
#pragma once
#include <stdint.h>

enum : uint8_t {
    LR_NEW = 0,
    LR_OPEN = 1,
    LR_CONNECTING = 2,
    LR_SENDING = 3,
    LR_RECEIVING = 4,
    LR_WAIT_PARENT = 5,
    LR_DONE = 6,
    LR_FAILED = 7,
};
enum : uint8_t { LRK_SYNC = 0, LRK_PAGE = 1, LRK_INLINE = 2 };

enum : uint8_t {
    LS_IDLE = 0,
    LS_LOADING = 1,
    LS_MAIL_RECEIVING = 2,
    LS_MAIL_SENDING = 3,
    LS_DONE = 4,
    LS_ANCHOR = 5,
    LS_QUEUED = 6,
    LS_CANCELLED = 7,
    LS_FAILED = 8,
    LS_MAIL_ERROR = 9,
    LS_NO_MEMORY = 10,
    LS_SAVED = 11,
};
extern uint8_t g_LoadStatus;

enum : int {
    PC_CLEAR = 100,
    PC_CONNECTING = 101,
    PC_REQUEST_SENT = 102,
    PC_RECEIVING = 103,
    PC_FILE_SAVED = 104,
    PC_HOST_NOT_FOUND = 105,
    PC_SOCKET_ERROR = 106,
    PC_CONNECT_ERROR = 107,
    PC_SEND_ERROR = 108,
    PC_RECV_ERROR = 109,
    PC_BUSY_BEGIN = 112,
    PC_BUSY_END = 113,
    PC_POLL = 114,
    PC_RESOLVING = 115,
    PC_DECODING_IMAGE = 116,
    PC_READING_FILE = 117,
};
typedef int (*ProgressCallback)(int code);
extern ProgressCallback g_ProgressCallback;
// Reports code; answers 1 (go on) when no callback is installed.
int BrReportProgress(int code);

struct ResponseRec;

enum : int32_t { RECEIVE_CHUNK_DATA = 4095 };

#pragma pack(push, 1)
// One piece of received data of a request; the data is kept zero-terminated.
struct ReceiveChunk {
    int32_t used;
    uint8_t kind;  // content kind, as in a response record
    ReceiveChunk* next;
    char* unwritten;  // first byte not yet written to a download; null: from the start
    char data[RECEIVE_CHUNK_DATA + 1];
};
#pragma pack(pop)
static_assert(sizeof(ReceiveChunk) == 4109, "a receive chunk is 4109 bytes");

struct ImageRef;
struct Frame;
struct CacheEntry;

struct LoadRequest {
    LoadRequest *previous, *next;
    LoadRequest* parent;
    uint8_t state;
    uint8_t kind;
    int32_t authorised;
    void* handler;
    int32_t socket;       // -1 when none
    uint8_t address[16];  // family, port, address, zeros
    int32_t received;
    int32_t contentLength;
    int32_t room;
    uint8_t headerState;
    void* downloadFile;
    char downloadName[256];
    int16_t redirects;
    CacheEntry* cacheEntry;
    uint32_t cacheTime;
    ReceiveChunk *chunks, *currentChunk;
    ImageRef* image;
    ResponseRec* result;
    uint8_t started;
    int32_t parsed;
    Frame* frame;
    char url[1];  // zero-terminated, inline at the end
};
