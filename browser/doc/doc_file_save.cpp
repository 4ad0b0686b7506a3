// Saving what a page shows: its source, an image, the background or the
// target of a link. Every save writes beside the chosen name and takes the
// name only once whole, so that a save cut off leaves the old file.
#include <string.h>

#include "br_file.h"
#include "br_frame.h"
#include "br_msg.h"
#include "br_settings.h"
#include "doc_element.h"
#include "doc_file.h"
#include "doc_frame.h"
#include "doc_image.h"
#include "doc_load.h"
#include "doc_nav.h"

namespace {

enum : uint32_t {
    kSaveButton = 34,
    kPageTitle = 35,
    kImageTitle = 36,
    kBackgroundTitle = 37,
    kFileTitle = 43,
    kSaveFlags = VU_FDS_ENABLEFILES | VU_FDS_SAVEAS | VU_FDS_CENTER,
};

// The name the user chose for a save, proposed; false when cancelled.
bool AskSaveName(uint32_t title, const char* proposed, FileDialogRec* rec) {
    memset(rec, 0, sizeof *rec);
    rec->size = sizeof *rec;
    rec->flags = kSaveFlags;
    rec->title = BrGetMessageText(title);
    rec->okText = BrGetMessageText(kSaveButton);
    strncpy(rec->fullFile, proposed, sizeof rec->fullFile - 1);
    return BrAskFileName(rec);
}

// The body of a response: its data after an HTTP header.
void BodyOf(const ResponseRec* r, const char** body, uint32_t* length) {
    *body = r->body ? r->body : r->data;
    const int32_t n = r->size - (int32_t)(*body - r->data);
    *length = n > 0 ? (uint32_t)n : 0;
}

// Fetches url for the frame as an image request and saves its body under
// the name chosen with title; the page's timers rest meanwhile.
int FetchAndSave(const char* url, Frame* frame, uint32_t title, const char* proposed) {
    // Never inside a load: its requests are the pump's.
    if (g_LoadStatus != LS_DONE && g_LoadStatus != LS_IDLE) return 0;
    FileDialogRec rec;
    if (!AskSaveName(title, proposed, &rec)) return 0;
    BrSaveFile save;
    if (!BrSaveOpen(&save, rec.fullFile)) {
        BrShowOpenError();
        return 0;
    }
    DocStopTimers(g_TopFrame);
    bool written = false, writeFailed = false;
    if (BrQueueLoad(frame, url, LRK_INLINE, nullptr)) {
        g_LoadStatus = LS_LOADING;
        g_LoadCurrentBytes = g_LoadTotalBytes = 0;
        LoadRequest* q = BrPumpRequests();
        if (q && g_LoadStatus == LS_LOADING && q->state != LR_FAILED && q->result) {
            const char* body;
            uint32_t length;
            BodyOf(q->result, &body, &length);
            written = BrSaveWrite(&save, body, length);
            writeFailed = !written;
        }
        BrFreeAllRequests();
        g_LoadStatus = LS_DONE;
    }
    bool saved = false;
    if (written) {
        saved = BrSaveCommit(&save, nullptr);
        writeFailed = !saved;
    } else {
        BrSaveDrop(&save);
    }
    if (writeFailed) BrShowWriteError();
    BrReportProgress(saved ? PC_FILE_SAVED : PC_CLEAR);
    DocStartTimers(g_TopFrame);
    return saved ? 1 : 0;
}

}  // namespace

int DocSavePage(Frame* frame) {
    if (!frame || !frame->response || !frame->response->data) return 0;
    char proposed[256];
    BrPageFileName(frame->url ? frame->url : "", proposed);
    FileDialogRec rec;
    if (!AskSaveName(kPageTitle, proposed, &rec)) return 0;
    BrSaveFile save;
    if (!BrSaveOpen(&save, rec.fullFile)) {
        BrShowOpenError();
        return 0;
    }
    const char* body;
    uint32_t length;
    BodyOf(frame->response, &body, &length);
    if (!BrSaveWrite(&save, body, length)) {
        BrSaveDrop(&save);
        BrShowWriteError();
        return 0;
    }
    if (!BrSaveCommit(&save, nullptr)) {
        BrShowWriteError();
        return 0;
    }
    BrReportProgress(PC_CLEAR);
    BrReportProgress(PC_FILE_SAVED);
    return 1;
}

int DocSaveImage(ImageElement* image, Frame* frame) {
    if (!frame) return 0;
    const ImageRef* ref = image ? image->image : frame->backgroundImage;
    if (!ref || !ref->url) return 0;
    char proposed[256];
    BrImageFileName(ref->url, proposed);
    return FetchAndSave(ref->url, frame, image ? kImageTitle : kBackgroundTitle, proposed);
}

int DocSaveTarget(const char* url, Frame* frame) {
    if (!frame || !BrHasText(url)) return 0;
    char proposed[256];
    BrUrlToFileName(url, proposed);
    return FetchAndSave(url, frame, kFileTitle, proposed);
}
