// Saving a file the user chose without ever leaving half of it under the
// chosen name: the content goes to a temporary file beside it, which takes
// the name only once it is whole (the window system's replacement steps).
#include <stdio.h>
#include <string.h>

#include "br_file.h"
#include "vu_codepage.h"
#include "vu_dos.h"

namespace {

// The helpers' names: in the directory of name, "~" and seven hex digits
// drawn from name's last component as DOS reads it (letters in one case,
// name and extension cut to 8 and 3), with the extensions NQT and NQB. Each
// file has its own pair: a file of the same stem, or one the user called
// PAGE.NQT, is never taken for a helper and put in place of another.
bool Helper(const char* name, const char* ext, char* out, size_t size) {
    // A double-byte character's second byte may be a backslash: no end.
    const bool dbcs = VuQueryCodePage(nullptr) == 932;
    const char* leaf = name;
    for (const char* p = name; *p; ++p)
        if (dbcs && VuIsLeadByte((uint8_t)*p) && p[1])
            ++p;
        else if (*p == '\\' || *p == '/' || (*p == ':' && p == name + 1))
            leaf = p + 1;
    uint32_t hash = 2166136261u;
    size_t part = 0, room = 8;
    for (const char* p = leaf; *p; ++p) {
        if (*p == '.' && room == 8) {
            part = 0;
            room = 3;
        } else if (part++ >= room) {
            continue;
        }
        const char c = *p >= 'a' && *p <= 'z' ? (char)(*p - 32) : *p;
        hash = (hash ^ (uint8_t)c) * 16777619u;
    }
    return snprintf(out, size, "%.*s~%07X.%s", (int)(leaf - name), name,
                    (unsigned)(hash & 0xFFFFFFFu), ext) < (int)size;
}

}  // namespace

bool BrSaveOpen(BrSaveFile* save, const char* name) {
    memset(save, 0, sizeof *save);
    // A device takes no file: its content would go to the device.
    if (!name || !*name || strlen(name) >= sizeof save->name || BrIsDeviceName(name)) return false;
    if (!Helper(name, "NQT", save->temp, sizeof save->temp) ||
        !Helper(name, "NQB", save->backup, sizeof save->backup))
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
