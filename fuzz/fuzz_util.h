// Helpers of the fuzz targets: inputs cut into fields, checks that stop the
// run with a message, scratch directories.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

// A fact the code under test promised and broke: libFuzzer keeps the input.
#define FUZZ_CHECK(c)                                                                   \
    do {                                                                                \
        if (!(c)) {                                                                     \
            fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #c, __FILE__, __LINE__); \
            abort();                                                                    \
        }                                                                               \
    } while (0)

// Little-endian fields: appended to a record being built, and taken from an
// input (missing bytes read as 0).
inline void FuzzPut(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) s += (char)(v >> (8 * i));
}

inline uint32_t FuzzTake(const uint8_t*& p, const uint8_t* end, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes && p < end; i++) v |= (uint32_t)*p++ << (8 * i);
    return v;
}

// An input as fields: the first byte is the separator, the rest is cut at
// every separator byte. Seeds use "|"; a mutated first byte frees "|" for
// use inside the fields.
struct FuzzFields {
    std::vector<std::string> fields;
    size_t next = 0;

    FuzzFields(const uint8_t* data, size_t size) {
        if (size == 0) return;
        char sep = (char)data[0];
        std::string cur;
        for (size_t i = 1; i < size; i++) {
            if ((char)data[i] == sep) {
                fields.push_back(cur);
                cur.clear();
            } else {
                cur.push_back((char)data[i]);
            }
        }
        fields.push_back(cur);
    }
    bool More() const { return next < fields.size(); }
    std::string Next() { return next < fields.size() ? fields[next++] : std::string(); }
};

// A fresh directory under $TMPDIR (or /tmp), made once per process.
std::string FuzzScratchDir(const char* tag);
// Writes bytes to a host file; false when that fails.
bool FuzzWriteFile(const std::string& path, const void* data, size_t size);
// A host file's bytes; "" when it cannot be opened.
std::string FuzzReadHostFile(const std::string& path);
// The names in a host folder but "." and "..", in the order it lists them.
std::vector<std::string> FuzzFolderFiles(const std::string& dir);
// Lines of a text, split at LF (the LF not kept).
std::vector<std::string> FuzzLines(const uint8_t* data, size_t size);
