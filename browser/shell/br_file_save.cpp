// Saving a file the user chose without ever leaving half of it under the
// chosen name: the content goes to a temporary file beside it, which takes
// the name only once it is whole (the window system's replacement steps).
#include <stdio.h>
#include <string.h>

#include "br_file.h"
#include "vu_dos.h"

namespace {

// The name with its extension replaced by ext (DOS names take one
// extension); false when it does not fit.
bool Sibling(const char* name, const char* ext, char* out, size_t size) {
    const char* sep = strrchr(name, '\\');
    const char* slash = strrchr(name, '/');
    if (slash && (!sep || slash > sep)) sep = slash;
    const char* dot = strrchr(name, '.');
    const size_t stem = dot && (!sep || dot > sep) ? (size_t)(dot - name) : strlen(name);
    return snprintf(out, size, "%.*s.%s", (int)stem, name, ext) < (int)size;
}

// Extensions of the two helper names; a file that itself carries the first
// pair's extension takes the second pair, so the helpers never are the file.
bool HasExtension(const char* name, const char* ext) {
    const char* dot = strrchr(name, '.');
    if (!dot || strchr(dot, '\\') || strchr(dot, '/')) return false;
    ++dot;
    for (; *dot && *ext; ++dot, ++ext)
        if ((*dot >= 'a' && *dot <= 'z' ? *dot - 32 : *dot) != *ext) return false;
    return !*dot && !*ext;
}

}  // namespace

bool BrSaveOpen(BrSaveFile* save, const char* name) {
    memset(save, 0, sizeof *save);
    if (!name || !*name || strlen(name) >= sizeof save->name) return false;
    const bool clash = HasExtension(name, "NQT") || HasExtension(name, "NQB");
    if (!Sibling(name, clash ? "NQU" : "NQT", save->temp, sizeof save->temp) ||
        !Sibling(name, clash ? "NQC" : "NQB", save->backup, sizeof save->backup))
        return false;
    strcpy(save->name, name);
    VuRecoverReplacedFile(save->name, save->temp, save->backup);
    VuDeleteFile(save->temp);
    uint32_t action = 0;
    if (VuOpenFile(save->temp, &save->handle, &action, 0, 0, VU_CREATE_NEW, VU_MODE_WRITE, 0)) {
        save->handle = 0;
        return false;
    }
    return true;
}

bool BrSaveWrite(BrSaveFile* save, const void* data, uint32_t length) {
    if (!save->handle || save->failed) return false;
    uint32_t wrote = 0;
    if (length && (VuWriteFile(save->handle, data, length, &wrote) || wrote != length))
        save->failed = true;
    return !save->failed;
}

bool BrSaveCommit(BrSaveFile* save, void (*step)(int)) {
    if (!save->handle) return false;
    const bool closed = VuCloseFile(save->handle) == 0;
    save->handle = 0;
    if (save->failed || !closed) {
        VuDeleteFile(save->temp);
        return false;
    }
    return VuCommitReplacement(save->name, save->temp, save->backup, step) == 0;
}

void BrSaveDrop(BrSaveFile* save) {
    if (save->handle) VuCloseFile(save->handle);
    save->handle = 0;
    VuDeleteFile(save->temp);
}
