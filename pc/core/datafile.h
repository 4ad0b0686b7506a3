// The PC's own data files (the screen font, the DOS font service's glyphs):
// built beside the PC by the build, found through the PC's profile, a
// build-time default or the directory of the running program.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// The first size bytes of the file at path when it holds them and they begin
// with the 8-byte signature magic; null otherwise. The caller owns the answer.
std::vector<uint8_t>* PcReadDataFile(const std::string& path, size_t size, const char* magic);
// The directory of the running program's host executable ("." if unknown).
std::string PcExeDir(void);
