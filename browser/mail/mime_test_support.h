// Test helpers of the MIME reader and the mail codecs: the code page
// switched, host conversions with glibc's iconv, hex texts, and a message
// file on drive C read as a part.
#pragma once
#include <iconv.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "mail_fixture.h"
#include "vu_profile.h"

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

inline std::string MimeFromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += (char)strtol(hex.substr(i, 2).c_str(), nullptr, 16);
    return out;
}

inline std::string MimeToHex(const std::string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The rows of a tab-separated table of testdata, fields split.
inline std::vector<std::vector<std::string>> MimeTable(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    const std::string text = PcTestReadFile(std::string(NIMBRO_MAIL_DATA "/") + name);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> row;
        size_t f = at;
        while (true) {
            const size_t tab = text.find('\t', f);
            if (tab == std::string::npos || tab > end) {
                row.push_back(text.substr(f, end - f));
                break;
            }
            row.push_back(text.substr(f, tab - f));
            f = tab + 1;
        }
        if (end > at) rows.push_back(row);
        at = end + 1;
    }
    return rows;
}

// The code page the window system answers from now on.
inline void MimeUseCodePage(int codePage) {
    ASSERT_EQ(VuWriteProfileString(VU_USER_PROFILE, "VU_ControlPanel", "CodePage",
                                   std::to_string(codePage).c_str()),
              1);
}

// A heap text of the mail client taken into a string and freed.
inline std::string MimeTaken(char* text) {
    if (!text) return "<null>";
    std::string s = text;
    VuFree(text);
    return s;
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
