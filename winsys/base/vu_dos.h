// System services on DOS: files, directory searches, drives and directories,
// date and time, sleep and the speaker. Every call answers an error number
// (0 success, else a DOS error code or one of the window system's own) and
// hands results back through out-arguments.
#pragma once
#include <stdint.h>

enum : uint32_t {
    VUERR_OK = 0,
    VUERR_FILE_NOT_FOUND = 2,
    VUERR_PATH_NOT_FOUND = 3,
    VUERR_ACCESS_DENIED = 5,
    VUERR_INVALID_HANDLE = 6,
    VUERR_NO_MEMORY = 8,
    VUERR_BAD_FORMAT = 11,
    VUERR_INVALID_DATA = 13,
    VUERR_INVALID_DRIVE = 15,
    VUERR_NO_MORE_FILES = 18,
    VUERR_FILE_EXISTS = 80,
    VUERR_INVALID_PARAMETER = 87,
    VUERR_BUFFER_TOO_SMALL = 111,
    VUERR_NO_SEARCH_MEMORY = 113,
    VUERR_NOT_BUILT_IN = 123,
    VUERR_TRUNCATE_FAILED = 0xFFFFFFFFu,
};

// Open action flags and open modes used by the system.
enum : uint32_t {
    VU_OPEN_EXISTING = 0x01,
    VU_CREATE_NEW = 0x10,
    VU_CREATE_OR_TRUNCATE = 0x12,
    VU_MODE_READ = 0x40,
    VU_MODE_WRITE = 0x41,
    VU_MODE_READWRITE = 0x42,
    VU_MODE_WRITE_EXCLUSIVE = 0x11,
};

// Actions taken.
enum : uint32_t { VU_ACTION_OPENED = 1, VU_ACTION_CREATED = 2, VU_ACTION_TRUNCATED = 3 };

// Drive kinds.
enum : uint32_t {
    VU_DRIVE_FIXED = 0,
    VU_DRIVE_REMOVABLE = 1,
    VU_DRIVE_CDROM = 2,
    VU_DRIVE_REMOTE = 3,
    VU_DRIVE_ABSENT = 5,
};

#pragma pack(push, 1)
// Filled by the search calls; the caller's buffer must hold at least 286 bytes.
struct FindRec {
    uint32_t reserved0;
    uint32_t reserved1;
    uint16_t date;
    uint16_t time;
    uint32_t reserved2;
    uint32_t size;
    uint32_t reserved3;
    uint32_t attributes;
    uint8_t nameLength;
    char name[13];
};

struct DateTimeRec {
    uint8_t hours, minutes, seconds, hundredths;
    uint8_t day, month;
    uint16_t year;
    int16_t timezone;
    uint8_t weekday;
};
#pragma pack(pop)

enum : uint32_t { VU_FINDREC_MIN_SIZE = 286 };

// Files.
uint32_t VuOpenFile(const char* name, uint32_t* file, uint32_t* action, uint32_t initialSize,
                    uint32_t attributes, uint32_t openFlags, uint32_t openMode, uint32_t reserved);
uint32_t VuReadFile(uint32_t file, void* buffer, uint32_t length, uint32_t* bytesRead);
uint32_t VuWriteFile(uint32_t file, const void* buffer, uint32_t length, uint32_t* bytesWritten);
uint32_t VuSetFilePointer(uint32_t file, int32_t distance, uint32_t method, uint32_t* newPos);
uint32_t VuCloseFile(uint32_t file);
// Deleting and renaming (DOS functions 41h and 56h), for the profile layer.
uint32_t VuDeleteFile(const char* name);
uint32_t VuMoveFile(const char* from, const char* to);
// Replaces the whole content of name by data so that, at every moment, the
// old or the new content is under name, or is put back there by
// VuRecoverReplacedFile: the new content is written to temp first, the old
// file moved aside to backup, then temp takes the name. temp and backup are
// names beside it. step, when given, is called before each step (0 to 6), so
// that tests can stop the writer there. 0, or an error number.
uint32_t VuReplaceFile(const char* name, const char* temp, const char* backup, const void* data,
                       uint32_t size, void (*step)(int));
// The last steps of a replacement (4 to 6), for a writer that has written
// and closed temp itself: the old file moved aside, temp given the name, the
// old content removed. On failure temp is removed and name keeps the old
// content. 0, or an error number.
uint32_t VuCommitReplacement(const char* name, const char* temp, const char* backup,
                             void (*step)(int));
// Puts right what an interrupted VuReplaceFile left; run before reading name.
void VuRecoverReplacedFile(const char* name, const char* temp, const char* backup);

// Directory search. The search handle is a pointer to the search record.
uint32_t VuFindFirst(const char* pattern, uint32_t* search, uint32_t attributeMask, FindRec* rec,
                     uint32_t size, uint32_t* count, uint32_t level);
uint32_t VuFindNext(uint32_t search, FindRec* rec, uint32_t size, uint32_t* count);
uint32_t VuFindClose(uint32_t search);

// Drives and directories.
uint32_t VuSetDefaultDisk(uint32_t drive);
uint32_t VuQueryCurrentDisk(uint32_t* drive, uint32_t* driveMap);
uint32_t VuSetCurrentDir(const char* path);
uint32_t VuQueryCurrentDir(uint32_t drive, char* buffer, uint32_t* length);
uint32_t VuQueryDriveKind(uint32_t driveIndex);
// Makes name a full path ("X:\DIR\NAME", upper-case drive letter) from the
// current drive and directory where it lacks them, resolving "." and "..".
// 0, or an error number (111 when out is too small).
uint32_t VuMakeFullPath(const char* name, char* out, uint32_t size);
// 1 when the last component of a path names a DOS device (CON, PRN, AUX, NUL,
// CLOCK$, COM1-9, LPT1-9), with or without an extension or a trailing ":",
// in any case: such a name opens the device, never a file.
int VuIsDeviceName(const char* path);
// The same for one component, found by the caller.
int VuIsDeviceComponent(const char* name);
// 1 when the last component names the console (CON) in the same way.
int VuFileDlgIsConsole(const char* path);

// Date, time and sound.
uint32_t VuGetDateTime(DateTimeRec* dt);
uint32_t VuSetDateTime(const DateTimeRec* dt);
uint32_t VuSleep(uint32_t ms);
uint32_t VuBeep(uint32_t frequency, uint32_t duration);
void VuSpeakerTone(uint32_t frequency);
