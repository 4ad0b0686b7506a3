// Host helpers of the MIME tests: conversions with glibc's iconv and a
// command's output (Python's email package as the oracle).
#pragma once
#include <iconv.h>
#include <stdio.h>

#include <string>

// Converts with iconv; false when iconv refuses any of it.
inline bool MimeIconv(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return false;
    std::string buf(in.size() * 8 + 16, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = buf.data();
    size_t ol = buf.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != (size_t)-1 &&
                    iconv(cd, nullptr, nullptr, &op, &ol) != (size_t)-1;
    iconv_close(cd);
    buf.resize(buf.size() - ol);
    *out = buf;
    return ok;
}

// The output of a command run on the host, "" when it failed.
inline std::string MimeRun(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return pclose(p) == 0 ? out : "";
}
