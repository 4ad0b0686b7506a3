// Start-up files, protocol.ini and copies: the text buffers and file calls
// the three writers share (setup_startup.cpp, setup_protocol.cpp,
// setup_copy.cpp).
#pragma once
#include <stddef.h>
#include <stdint.h>

// A growing byte buffer on the window system's heap; ok turns 0 once an
// append could not get room (what is built then is never written).
struct SetupText {
    char* data;
    uint32_t size, room;
    int ok;
};
void SetupTextInit(SetupText* t);
void SetupTextFree(SetupText* t);
void SetupTextAdd(SetupText* t, const void* bytes, uint32_t n);
void SetupTextPuts(SetupText* t, const char* s);
// fmt with %s, %c and %d only.
void SetupTextPrintf(SetupText* t, const char* fmt, ...);

// The whole file as a text stream reads it: up to a byte 1Ah, CR LF made LF.
// 0, or the error number of the open or read.
uint32_t SetupReadText(const char* path, SetupText* out);
// The file's bytes as they are.
uint32_t SetupReadBytes(const char* path, SetupText* out);
// A line of a text read by SetupReadText: start and length without the line
// feed; *hadFeed 1 when a line feed ended it. 0 once nothing is left.
int SetupNextLine(const SetupText* t, uint32_t* at, const char** line, uint32_t* length,
                  int* hadFeed);
// Line feeds made CR LF, as a text stream writes them.
void SetupTextAddLines(SetupText* out, const char* bytes, uint32_t n);

// Replaces path's whole content so that a writer stopped at any moment
// leaves the old or the new one (beside it the temporary and moved-aside
// names: the extension the first or the second letter followed by the
// extension's first two characters). A read-only file is not written
// (VUERR_ACCESS_DENIED); a hidden or system file stays so, unless
// attributes (not -1) gives what the new file is to have, read-only
// included. 0, or an error number.
uint32_t SetupReplaceWhole(const char* path, const char* letters, const void* data, uint32_t size,
                           int attributes = -1);
// Puts right what a replacement of path stopped half way left.
void SetupRecoverWhole(const char* path, const char* letters);
// The letters of a start-up file's and of its NQ0 backup's replacements.
extern const char kSetupFileLetters[];
extern const char kSetupBackupLetters[];
// The letters of SetupCopyFile's replacements.
extern const char kSetupCopyLetters[];

int SetupFileExists(const char* path);
// The DOS attribute byte, or -1; setting answers 0 or an error number.
int SetupGetAttributes(const char* path);
uint32_t SetupSetAttributes(const char* path, uint32_t attributes);
// Copies a file whole (replacing the target the same safe way). 0, or an
// error number.
uint32_t SetupCopyFile(const char* from, const char* to);

// The boot drive's letter and the DOS major version.
char SetupBootDrive(void);
int SetupDosMajor(void);
// snprintf into a fixed buffer for %s, %c and %d: 0 when it did not fit.
int SetupFormat(char* out, size_t room, const char* fmt, ...);
