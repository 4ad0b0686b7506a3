// Helpers of the fuzz targets.
#include "fuzz_util.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

std::string FuzzScratchDir(const char* tag) {
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the path never starts at the root by accident.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/nimbro-fuzz-" + tag + "-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable copy ending in NUL.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        perror("mkdtemp");
        abort();
    }
    return buf.data();
}

bool FuzzWriteFile(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write; buffered bytes that
    // fail to go out at closing also give false.
    return fclose(f) == 0 && ok;
}

std::string FuzzReadHostFile(const std::string& path) {
    std::string s;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        fclose(f);
    }
    return s;
}

std::vector<std::string> FuzzFolderFiles(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

std::vector<std::string> FuzzLines(const uint8_t* data, size_t size) {
    // Starting with one empty line means the result is never empty, which lets fuzz_shell.cpp read
    // lines[0] unchecked; "a\n" gives "a" and "".
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back().push_back((char)data[i]);
    }
    return lines;
}
