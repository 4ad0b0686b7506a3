// The safe rewrite of the mail client's files: the new content goes to a
// temporary file beside the target (on its drive and in its directory, so
// the current drive never changes) and takes the target's name only when
// whole. A writer stopped at any moment leaves the old content or the new.
#include "mail.h"
#include "vu_heap.h"

BrSaveFile* MailOpenTempFile(const char* target, const char* mode) {
    // Every mail file is written as bytes: mode names nothing else.
    (void)mode;
    if (!target || !*target) return nullptr;
    BrSaveFile* file = (BrSaveFile*)VuAlloc(sizeof(BrSaveFile));
    if (!file) return nullptr;
    if (!BrSaveOpen(file, target)) {
        VuFree(file);
        return nullptr;
    }
    return file;
}

bool MailCommitTempFile(BrSaveFile* file, const char* target) {
    if (!file) return true;
    bool failed;
    if (!target || !*target) {
        BrSaveDrop(file);
        failed = true;
    } else {
        // A write that failed before makes the commit fail and drop the
        // temporary file: the target stays as it was.
        failed = !BrSaveCommit(file, nullptr);
    }
    VuFree(file);
    return failed;
}

void MailDropTempFile(BrSaveFile* file) {
    if (!file) return;
    BrSaveDrop(file);
    VuFree(file);
}

void MailRecoverFile(const char* target) {
    // Opening a save puts back what an earlier one cut off left beside the
    // target; the empty temporary file goes again at once.
    BrSaveFile save;
    if (BrSaveOpen(&save, target)) BrSaveDrop(&save);
}
