// Local files: the checks on DOS file names and the reader behind file: URLs.
#pragma once
#include <stddef.h>
#include "br_url.h"

bool BrIsDeviceName(const char* path);
bool BrIsValidFileName(const char* path);
ResponseRec* BrReadLocalFile(const char* path, const char* url);
// The DOS path behind the path of a "file:" URL, its slashes made
// backslashes, into out (size bytes); false for one DOS must not be given:
// a device name in any component, a character DOS names cannot hold, a
// control character, or one too long.
bool BrLocalFilePath(const char* urlPath, char* out, size_t size);

// A file the user chose, being saved: written under a temporary name beside
// it and given its name only when whole, so that a save cut off (a failed
// transfer, a cancel, the program stopped) leaves the old file as it was.
// The old content steps aside under a third name for the moment of the
// swap; BrSaveOpen puts back what an earlier save cut off there left.
struct BrSaveFile {
    uint32_t handle;  // the temporary file while open, else 0
    bool failed;      // a write failed: the save can only be dropped
    char name[260], temp[260], backup[260];
};
// Creates the temporary file for name; false when it cannot be made (a
// device name, an invalid or too long name, no room, a read-only place).
bool BrSaveOpen(BrSaveFile* save, const char* name);
// False on a short or failed write (then every later write fails too).
bool BrSaveWrite(BrSaveFile* save, const void* data, uint32_t length);
// Closes the temporary file and puts it in place of name; false (and the old
// file kept, the temporary file gone) when a write, the close or the swap
// failed. step, when given, is called before each step of the swap (tests).
bool BrSaveCommit(BrSaveFile* save, void (*step)(int));
// Closes and removes the temporary file; name keeps its old content.
void BrSaveDrop(BrSaveFile* save);
