// install: the installer run from the first diskette. It checks memory, the
// target directory and the free space, works out the kind of installation,
// and hands over to the diskette's INSTALL0.BAT with the environment the
// setup program reads.
#pragma once
#include <stdint.h>

// The target may have at most this many characters, drive included.
enum { INSTALL_MAX_TARGET = 45 };

// Minimum free bytes on the target's drive for type N, C and U.
uint32_t InstallMinimumSpace(char type);

// Checks the target (full path, trailing backslash removed in place) and
// decides the installation type: null when it is fit, else the message
// that refuses it. *type is 'N', 'C' or 'U' on success. *create tells
// that nothing of that name exists yet, so the directories along it must
// be made (after the space check).
const char* InstallCheckPath(char* target, char* type, int* create);

// Makes every directory along path that does not exist yet; stops at the
// first one that cannot be made.
void InstallMakeDirectories(const char* path);

// Free bytes on the drive of path (0 for a drive DOS does not know).
uint32_t InstallFreeSpace(const char* path);

// The program: argv as the start-up code gives it (argv[0] the program's
// full path). Answers the exit code.
int InstallRun(int argc, char** argv);
