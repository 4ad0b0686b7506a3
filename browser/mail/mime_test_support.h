// Test helpers of the MIME reader and the mail codecs: hex texts, tables of
// testdata, heap texts taken.
#pragma once
#include <string>
#include <vector>

#include "mail_fixture.h"
#include "mime_test_host.h"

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

// A heap text of the mail client taken into a string and freed.
inline std::string MimeTaken(char* text) {
    if (!text) return "<null>";
    std::string s = text;
    VuFree(text);
    return s;
}
