// The load manager: the list of outstanding requests and the navigation
// loop that turns a URL into a page, an image or a saved file.
#pragma once
#include <stdint.h>

#include "br_load.h"
#include "br_url.h"

struct Frame;

// Results of a load.
enum : int {
    LOAD_DONE = 1,
    LOAD_SAVED = 2,
    LOAD_CANCELLED = 3,
    LOAD_FAILED = 4,
    LOAD_MAIL_ERROR = 5,
    LOAD_NO_MEMORY = 6,
    LOAD_QUEUED = 7,
};

extern LoadRequest* g_LoadHead;
extern LoadRequest* g_LoadTail;
// Bytes shown by the progress bar.
extern int32_t g_LoadCurrentBytes, g_LoadTotalBytes;
// Set by the reload command: the caches are bypassed; cleared after a reload.
extern int g_LoadReload;

LoadRequest* BrQueueLoad(Frame* frame, const char* link, uint8_t kind, Frame* parentFrame);
LoadRequest* BrPumpRequests(void);
int BrLoadUrl(const char* url, Frame* frame);
ResponseRec* BrFetchSync(const char* url, Frame* frame);
void BrFreeRequest(LoadRequest* request);
void BrFreeAllRequests(void);
bool BrBeginPage(LoadRequest* request);
bool BrParseArrived(LoadRequest* request);
bool BrFinishPage(LoadRequest* request);
void BrImageArrived(LoadRequest* request);
bool BrWrapImageAsPage(LoadRequest* request);
void BrDropSavedFormValues(Frame* frame);
// True for a URL fetched over the network (http:, ftp:, or no scheme).
bool BrIsNetworkUrl(const char* url);
// Hundredths of a second of the run-time clock.
uint32_t BrLoadClock(void);
