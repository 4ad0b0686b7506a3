// Replacing a file whole, so that a writer stopped at any moment (the
// program ended, the machine went off) never leaves the name without
// content: the new content goes to a temporary file beside it, the old file
// is moved aside, the temporary file takes the name, the old one goes.
#include "vu_dos.h"

namespace {

void Step(void (*step)(int), int n) {
    if (step) step(n);
}

// Writes data to name (which must not exist) in two halves, so that a writer
// stopped in between leaves a part. A partly written file is removed.
uint32_t WriteNew(const char* name, const void* data, uint32_t size, void (*step)(int)) {
    const uint8_t* bytes = (const uint8_t*)data;
    uint32_t f = 0, action = 0;
    uint32_t err = VuOpenFile(name, &f, &action, 0, 0, VU_CREATE_NEW, VU_MODE_WRITE, 0);
    if (err) return err;
    Step(step, 1);
    uint32_t wrote = 0, half = size / 2;
    if (half) err = VuWriteFile(f, bytes, half, &wrote);
    Step(step, 2);
    uint32_t rest = 0;
    if (!err && size > half) err = VuWriteFile(f, bytes + half, size - half, &rest);
    wrote += rest;
    if (!err && wrote != size) err = VUERR_INVALID_DATA;
    uint32_t cerr = VuCloseFile(f);
    if (!err) err = cerr;
    if (err) VuDeleteFile(name);
    return err;
}

bool Missing(const char* name) {
    uint32_t f = 0, action = 0;
    uint32_t err = VuOpenFile(name, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0);
    if (!err) VuCloseFile(f);
    return err == VUERR_FILE_NOT_FOUND;
}

}  // namespace

uint32_t VuReplaceFile(const char* name, const char* temp, const char* backup, const void* data,
                       uint32_t size, void (*step)(int)) {
    if (!name || !temp || !backup || (!data && size)) return VUERR_INVALID_PARAMETER;
    // What an earlier replacement left half done is finished first: the
    // temporary file it left may be the only copy of the content.
    VuRecoverReplacedFile(name, temp, backup);
    Step(step, 0);
    VuDeleteFile(temp);
    uint32_t err = WriteNew(temp, data, size, step);
    if (err) return err;
    Step(step, 3);
    return VuCommitReplacement(name, temp, backup, step);
}

uint32_t VuCommitReplacement(const char* name, const char* temp, const char* backup,
                             void (*step)(int)) {
    if (!name || !temp || !backup) return VUERR_INVALID_PARAMETER;
    // A backup left over while no temporary file existed is the old content
    // of a replacement that completed: the file itself is in place.
    VuDeleteFile(backup);
    Step(step, 4);
    uint32_t err = VuMoveFile(name, backup);
    bool hadOld = err == 0;
    if (err && err != VUERR_FILE_NOT_FOUND) {
        VuDeleteFile(temp);
        return err;
    }
    Step(step, 5);
    err = VuMoveFile(temp, name);
    if (err) {
        if (hadOld) VuMoveFile(backup, name);
        VuDeleteFile(temp);
        return err;
    }
    Step(step, 6);
    if (hadOld) VuDeleteFile(backup);
    return 0;
}

// By the order of the replacement the temporary file is complete once the
// old file has been moved aside, so with the name missing: temporary and
// moved-aside copy both there, the temporary file is the new content; the
// moved-aside copy alone is the old content; a temporary file alone may be
// cut short, and the old state was no file at all. With the name in place
// whatever lies beside it is stale (a replacement that had not yet moved the
// old file, or one that had finished but for removing the old content).
void VuRecoverReplacedFile(const char* name, const char* temp, const char* backup) {
    if (!name || !temp || !backup) return;
    bool tempThere = !Missing(temp), backupThere = !Missing(backup);
    if (!tempThere && !backupThere) return;
    if (Missing(name)) {
        if (backupThere && tempThere) {
            if (VuMoveFile(temp, name) == 0) VuDeleteFile(backup);
        } else if (backupThere) {
            VuMoveFile(backup, name);
        } else {
            VuDeleteFile(temp);
        }
        return;
    }
    if (tempThere) VuDeleteFile(temp);
    if (backupThere) VuDeleteFile(backup);
}
