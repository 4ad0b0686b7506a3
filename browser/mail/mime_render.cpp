// A message turned into the view page's HTML, its inline pictures and
// the saving of its attachments.
#include "mail.h"

char* MimeRenderMessage(DOS_FILE* file, int32_t slot, bool header, int32_t end) { return nullptr; }
ResponseRec* MimeServeImage(const char* url) { return nullptr; }
ResponseRec* MimeSaveAttachment(Frame* frame, const char* url, const char* argument) {
    return nullptr;
}
void MimeFreeImages(void) {}
