// Host files the PC itself reads (its profile, the hosts file, a script, the
// screen font, the DOS font service's glyphs), as opposed to the files on its
// drives. A name given on the command line or in the profile may be anything:
// such a file is opened without blocking and used only when it is a regular
// file of a bounded size, so that a named pipe, a device (/dev/zero) or a
// directory never stalls the PC or feeds it without end.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include <string>
#include <vector>

// What PcReadHostFile says of a file above its bound.
extern const char PcHostFileTooLarge[];
// A descriptor (read-only, close-on-exec) of the regular file at path, st its
// status; -1 with *why saying what is wrong ("not a file", or the host's
// error).
int PcOpenHostFile(const char* path, struct stat* st, const char** why);
// The whole file at path, at most max bytes (a larger one, or one that grows
// past max while it is read, is PcHostFileTooLarge). 1, or 0 with *why.
int PcReadHostFile(const char* path, size_t max, std::string* out, const char** why);
// The first size bytes of the file at path when it holds them and they begin
// with the 8-byte signature magic; null otherwise. The caller owns the answer.
std::vector<uint8_t>* PcReadDataFile(const std::string& path, size_t size, const char* magic);
// The directory of the running program's host executable ("." if unknown).
std::string PcExeDir(void);
