// rc: compiles a resource source (tools/README.md) into a ".RES" module.
//
//   rc [-o OUTPUT] [-d DIR] SOURCE
//
// -d names the directory the source's image and data files are read from
// (by default the source's own): a source put together from pieces in the
// build tree still finds the pictures beside the pieces.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "rc.h"

namespace {

bool ReadWhole(const std::string& name, std::vector<uint8_t>* out) {
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, input, dataDir;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "-o") && i + 1 < argc)
            output = argv[++i];
        else if (!strcmp(argv[i], "-d") && i + 1 < argc)
            dataDir = argv[++i];
        else if (input.empty())
            input = argv[i];
        else {
            fprintf(stderr, "usage: rc [-o OUTPUT] [-d DIR] SOURCE\n");
            return 2;
        }
    }
    if (input.empty()) {
        fprintf(stderr, "usage: rc [-o OUTPUT] [-d DIR] SOURCE\n");
        return 2;
    }
    if (output.empty()) {
        output = input;
        size_t dot = output.rfind('.');
        if (dot != std::string::npos && output.find('/', dot) == std::string::npos)
            output.resize(dot);
        output += ".RES";
    }
    size_t slash = input.rfind('/');
    std::string dir = slash == std::string::npos ? "" : input.substr(0, slash + 1);
    if (!dataDir.empty()) dir = dataDir.back() == '/' ? dataDir : dataDir + "/";
    std::vector<uint8_t> src, res;
    if (!ReadWhole(input, &src)) {
        fprintf(stderr, "rc: cannot read %s\n", input.c_str());
        return 1;
    }
    std::string error;
    if (!RcCompile(src, input, dir, &res, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::string tmp = output + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f || fwrite(res.data(), 1, res.size(), f) != res.size() || fclose(f) != 0) {
        fprintf(stderr, "rc: cannot write %s\n", output.c_str());
        remove(tmp.c_str());
        return 1;
    }
    if (rename(tmp.c_str(), output.c_str()) != 0) {
        fprintf(stderr, "rc: cannot write %s\n", output.c_str());
        remove(tmp.c_str());
        return 1;
    }
    return 0;
}
