// Replacing a learning dictionary's file. The whole new file is written
// beside the old one first; the old file is moved aside before the new one
// takes its name and is put back when that fails, so at every moment either
// the old or the new file is complete under one of the names, and opening
// the file again restores the old one when the replacement stopped halfway.
#include <stdlib.h>
#include <string.h>

#include "kkc_internal.h"
#include "vu_dos.h"

int g_lrnSaveStopAfter = -1;

namespace {

// A writer that dies stops at the next file operation; what the system
// does for a dead program (its files closed) is all that happens after.
bool Dead() {
    if (g_lrnSaveStopAfter < 0) return false;
    if (g_lrnSaveStopAfter == 0) return true;
    g_lrnSaveStopAfter--;
    return false;
}

// "X.WLD" gives "X.WL$" (the new file while it is written) and "X.WL~"
// (the old file while it is moved aside).
void Sibling(const char* name, char last, char* out) {
    size_t n = strlen(name);
    memcpy(out, name, n + 1);
    out[n - 1] = last;
}

bool Exists(const char* name) {
    uint32_t f = 0, action = 0;
    if (VuOpenFile(name, &f, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return false;
    VuCloseFile(f);
    return true;
}

}  // namespace

void LrnRecover(const char* name) {
    size_t n = strlen(name);
    if (n < 4 || n >= 260) return;
    char temp[260], backup[260];
    Sibling(name, '$', temp);
    Sibling(name, '~', backup);
    // Only while the old file stands aside is the name missing.
    if (!Exists(name) && Exists(backup)) VuMoveFile(backup, name);
    if (Exists(name)) {
        VuDeleteFile(temp);
        VuDeleteFile(backup);
    }
}

uint32_t LrnReplaceFile(const char* name, const uint8_t* data, uint32_t size) {
    size_t n = strlen(name);
    if (n < 4 || n >= 260) return KKC_ERR_PARAMETER;
    char temp[260], backup[260];
    Sibling(name, '$', temp);
    Sibling(name, '~', backup);
    if (Dead()) return KKC_ERR_WRITE;
    VuDeleteFile(temp);
    uint32_t f = 0, action = 0;
    if (Dead()) return KKC_ERR_WRITE;
    uint32_t err = VuOpenFile(temp, &f, &action, 0, 0, VU_CREATE_NEW, VU_MODE_WRITE, 0);
    if (err) return KkcFilterError(err);
    // In pieces, so that a writer stopped inside leaves a part.
    for (uint32_t at = 0; at < size && !err;) {
        if (Dead()) {
            VuCloseFile(f);
            return KKC_ERR_WRITE;
        }
        uint32_t piece = size - at < 512 ? size - at : 512, wrote = 0;
        err = VuWriteFile(f, data + at, piece, &wrote);
        if (!err && wrote != piece) err = KKC_ERR_WRITE;
        at += piece;
    }
    uint32_t cerr = VuCloseFile(f);
    if (!err) err = cerr;
    if (err) {
        VuDeleteFile(temp);
        return KkcFilterError(err);
    }
    if (Dead()) return KKC_ERR_WRITE;
    VuDeleteFile(backup);
    if (Dead()) return KKC_ERR_WRITE;
    err = VuMoveFile(name, backup);
    if (err) {
        VuDeleteFile(temp);
        return KkcFilterError(err);
    }
    if (Dead()) return KKC_ERR_WRITE;
    err = VuMoveFile(temp, name);
    if (err) {
        VuMoveFile(backup, name);
        VuDeleteFile(temp);
        return KkcFilterError(err);
    }
    if (Dead()) return KKC_ERR_WRITE;
    VuDeleteFile(backup);
    return 0;
}
