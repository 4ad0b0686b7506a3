// The dictionary profile: a text file naming up to 16 system dictionaries,
// or a single ".DCT" path standing for a profile of one dictionary.
#include <stdlib.h>
#include <string.h>

#include "kkc_internal.h"

namespace {

// Turns a path into a profile block that lists the dictionaries to open. DictLoadProfile chooses
// by extension: a ".PRO" file goes through ReadProfile, which parses it line by line, while a
// ".DCT" path becomes the sole entry. Both end in MakeProfile, which packs record, entries and
// strings into one pool block, so the caller owns a single pointer and gives it back to
// DictFreeProfile.
constexpr char kSignature[] = "Profile for MicroVU FEP";

int EndsWith(const char* path, const char* ext) {
    size_t n = strlen(path), e = strlen(ext);
    // The length test comes first: for a path shorter than the extension, path + n - e would point
    // before the string.
    return n >= e && KkcStrICmp(path + n - e, ext) == 0;
}

const char* SkipBlanks(const char* s) {
    while (*s && KkcIsBlank(s)) s += KkcCharLen(s);
    return s;
}

// Builds the profile block: the record, the entry array, then the strings.
DictProfile* MakeProfile(const char* description, char paths[][512], int count) {
    size_t size = sizeof(DictProfile) + count * sizeof(DictProfileEntry);
    size_t dl = description ? strlen(description) + 1 : 0;
    size += dl;
    for (int i = 0; i < count; i++) size += strlen(paths[i]) + 1;
    // An oversized profile and a failed allocation both give null, which the callers report as
    // KKC_ERR_MEMORY.
    if (size > 65480) return nullptr;
    DictProfile* p = (DictProfile*)PoolAlloc((uint32_t)size);
    if (!p) return nullptr;
    p->count = (uint16_t)count;
    p->entries = (DictProfileEntry*)(p + 1);
    char* s = (char*)(p->entries + count);
    p->description = nullptr;
    if (description) {
        memcpy(s, description, dl);
        p->description = s;
        s += dl;
    }
    for (int i = 0; i < count; i++) {
        size_t n = strlen(paths[i]) + 1;
        memcpy(s, paths[i], n);
        p->entries[i].reserved = 0;
        p->entries[i].path = s;
        s += n;
    }
    return p;
}

// Needs the signature as the first line, then SYS= and DESCRIPTION= lines in any order. The first
// error ends the loop, and file and buffers are released on one common path. A file with the
// signature alone is valid and yields a profile of zero dictionaries.
uint32_t ReadProfile(const char* path, DictProfile** out) {
    BufferedFile* f = nullptr;
    if (uint32_t e = FileOpenText(&f, path, "rt")) return e;
    char* line = (char*)malloc(512);
    char(*paths)[512] = (char(*)[512])malloc(sizeof(char[512]) * DICT_MAX);
    char* description = (char*)malloc(512);
    uint32_t err = 0;
    int count = 0;
    bool haveDescription = false;
    if (!line || !paths || !description) err = KKC_ERR_MEMORY;
    bool first = true;
    while (!err) {
        if (!FileReadLine(line, 512, f)) {
            if (first) err = KKC_ERR_FORMAT;
            break;
        }
        size_t n = strlen(line);
        // A line longer than the buffer is a format error, not two lines.
        if (n == 511u && line[n - 1] != '\n') {
            err = KKC_ERR_FORMAT;
            break;
        }
        if (first) {
            first = false;
            if (strncmp(line, kSignature, sizeof kSignature - 1) != 0 ||
                *SkipBlanks(line + sizeof kSignature - 1)) {
                err = KKC_ERR_FORMAT;
            }
            continue;
        }
        // The star marks a comment only in the first column; after blanks it fails as an unknown
        // keyword.
        if (line[0] == '*') continue;
        const char* s = SkipBlanks(line);
        if (!*s) continue;
        const char* value;
        bool isSys;
        if (strncmp(s, "SYS=", 4) == 0) {
            isSys = true;
            value = s + 4;
        } else if (strncmp(s, "DESCRIPTION=", 12) == 0) {
            isSys = false;
            value = s + 12;
        } else {
            err = KKC_ERR_FORMAT;
            break;
        }
        // Only the text between the first two quotes counts: SYS= "D:\A.DCT" gives D:\A.DCT. What
        // stands before or after the quotes is ignored, and an empty pair is accepted.
        const char* q1 = strchr(value, '"');
        const char* q2 = q1 ? strchr(q1 + 1, '"') : nullptr;
        if (!q2) {
            err = KKC_ERR_FORMAT;
            break;
        }
        size_t len = (size_t)(q2 - q1 - 1);
        if (isSys) {
            if (count >= (int)DICT_MAX) {
                err = KKC_ERR_FORMAT;
                break;
            }
            // The line has at most 511 characters, keyword and quotes included, so len and its
            // terminator fit the 512 bytes of a path.
            memcpy(paths[count], q1 + 1, len);
            paths[count++][len] = 0;
        } else {
            if (haveDescription) {
                err = KKC_ERR_FORMAT;
                break;
            }
            haveDescription = true;
            memcpy(description, q1 + 1, len);
            description[len] = 0;
        }
    }
    FileClose(f);
    if (!err) {
        *out = MakeProfile(haveDescription ? description : nullptr, paths, count);
        if (!*out) err = KKC_ERR_MEMORY;
    }
    free(line);
    free(paths);
    free(description);
    return err;
}

}  // namespace

void DictFreeProfile(DictProfile* p) { PoolFree(p); }

uint32_t DictLoadProfile(const char* path, DictProfile** out) {
    if (!path || !out) return KKC_ERR_PARAMETER;
    *out = nullptr;
    if (EndsWith(path, ".PRO")) return ReadProfile(path, out);
    if (EndsWith(path, ".DCT")) {
        if (strlen(path) >= 512) return KKC_ERR_TOO_LONG;
        char one[1][512];
        strcpy(one[0], path);
        *out = MakeProfile(nullptr, one, 1);
        return *out ? 0u : (uint32_t)KKC_ERR_MEMORY;
    }
    return KKC_ERR_PARAMETER;
}
