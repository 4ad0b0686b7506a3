// fontmake: the window system's font files from free fonts.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

inline void Put16(Bytes& b, size_t at, int v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}
bool WriteFile(const std::string& path, const Bytes& b);

// Unicode of a code page 850 code (0 for none).
uint32_t Cp850ToUnicode(int code);

// "fon" and "ofm" commands; argv after the command word.
int MakeFon(int argc, char** argv);
int MakeOfm(int argc, char** argv);
