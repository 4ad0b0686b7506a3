// What the profile readers and writers share: paths of the installation's
// files, whole files read into memory and walked line by line.
#pragma once
#include <stddef.h>
#include <stdint.h>

// dir, a backslash (unless dir ends in one) and leaf into out; 0 when it
// does not fit.
int SetupJoinPath(char* out, size_t room, const char* dir, const char* leaf);
// Upper or lower case of the single-byte letters; double-byte characters
// are kept whole.
void SetupLowerText(char* s);
void SetupUpperText(char* s);
// Copies text into a field of room bytes, cut to whole characters.
void SetupCopyText(char* field, size_t room, const char* text);
// 1 when a file of that name exists.
int SetupProfileFileExists(const char* path);
// The file's bytes followed by a zero, from the heap (SetupFreeFile), or
// null when it cannot be read.
char* SetupLoadFile(const char* path, uint32_t* length);
// Clears and frees what SetupLoadFile gave (such a file may hold passwords).
void SetupFreeFile(char* text, uint32_t length);
// Steps through the text's lines: each call cuts the next line (its CR LF
// or LF replaced by zeros) and answers it, or null after the last line or a
// Ctrl-Z.
char* SetupCutLine(char** at, char* end);
