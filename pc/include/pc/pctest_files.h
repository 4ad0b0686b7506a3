// Host files of a test that runs beside a test PC: the servers' folders, the
// profiles and the pages they serve, written and read back on the host.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// A fresh folder under $TMPDIR (or /tmp) named prefix-XXXXXX; "" when none
// can be made.
inline std::string PcTestTempDir(const std::string& prefix) {
    const char* t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> b(tmpl.begin(), tmpl.end());
    b.push_back(0);
    return mkdtemp(b.data()) ? b.data() : "";
}

inline void PcTestWriteFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f) << path;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// The file's bytes; "" when it cannot be read.
inline std::string PcTestReadFile(const std::string& path) {
    std::string s;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char b[65536];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        fclose(f);
    }
    return s;
}

// A host file of the given text made under /tmp (named prefix then six
// characters), removed at the end; path is "" when the text could not be
// written.
struct PcTestTextFile {
    char path[64];
    PcTestTextFile(const char* prefix, const std::string& text) {
        snprintf(path, sizeof path, "/tmp/%sXXXXXX", prefix);
        const int fd = mkstemp(path);
        if (fd >= 0) {
            if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) path[0] = 0;
            close(fd);
        }
    }
    ~PcTestTextFile() { unlink(path); }
    PcTestTextFile(const PcTestTextFile&) = delete;
    PcTestTextFile& operator=(const PcTestTextFile&) = delete;
};
