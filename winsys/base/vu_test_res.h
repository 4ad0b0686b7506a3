// Test support: resource files built byte by byte (little-endian fields, and
// one resource as the file format holds it: a 12-byte header, then the data).
#pragma once
#include <stdint.h>

#include <string>

inline void VuTestPut16(std::string& s, uint32_t v) {
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}

inline void VuTestPut32(std::string& s, uint32_t v) {
    VuTestPut16(s, v & 0xFFFF);
    VuTestPut16(s, v >> 16);
}

inline std::string VuTestResource(uint16_t type, uint16_t id, const std::string& data) {
    std::string s;
    s += (char)0xFF;
    VuTestPut16(s, type);
    s += (char)0xFF;
    VuTestPut16(s, id);
    VuTestPut16(s, 0);
    VuTestPut32(s, (uint32_t)data.size());
    return s + data;
}
