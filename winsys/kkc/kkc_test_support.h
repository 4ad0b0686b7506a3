// Helpers of the engine's unit tests: Shift-JIS from UTF-8 and back (through
// iconv, so the expected texts do not come from the engine's own tables),
// input clauses from readings, and a test PC whose drive D: holds the
// dictionaries the build wrote.
#pragma once
#include <gtest/gtest.h>
#include <iconv.h>
#include <pc/pctest.h>
#include <pc/pctest_files.h>
#include <string.h>

#include <string>
#include <vector>

#include "kkc.h"
#include "vu_heap.h"
#include "vu_dos.h"
#include "vu_test_machine.h"

inline std::string HostC(const std::string& rel) { return VuTestMachine::C(rel); }

// The output buffer starts at four times the input plus eight bytes and is then cut by what iconv
// left unused. Text that does not convert gives "<bad>", which then fails the comparison in the
// test.
inline std::string IconvTo(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    std::string out(in.size() * 4 + 8, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == (size_t)-1) return "<bad>";
    out.resize(out.size() - ol);
    return out;
}
inline std::string Sj(const std::string& utf8) { return IconvTo("CP932", "UTF-8", utf8); }
inline std::string U8(const std::string& sjis) { return IconvTo("UTF-8", "CP932", sjis); }

// One input node with one cell per character of the Shift-JIS reading.
inline ClauseNode* MakeInput(const std::string& sjis, uint16_t kind = 0) {
    // Keeps each node reachable for the rest of the run. Nothing here frees them, so tests may
    // hold the pointers without owning them.
    static std::vector<ClauseNode*> keep;
    ClauseNode* n = new ClauseNode{};
    // The byte count is an upper bound for the characters, and the zeroed cells leave the bytes
    // after each copied character at 0.
    n->cells = new CharCell[sjis.size() + 1]{};
    int c = 0;
    for (size_t i = 0; i < sjis.size();) {
        uint8_t b = (uint8_t)sjis[i];
        // Bytes 0x81-0x9F and 0xE0 upwards lead a two-byte character; those between, such as
        // half-width katakana, stand alone.
        size_t len = ((b >= 0x81 && b <= 0x9F) || b >= 0xE0) ? 2 : 1;
        memcpy(n->cells[c].ch, sjis.data() + i, len);
        // Each cell carries its own index, so a test can follow where it ends up. One byte holds
        // it, so it wraps after 255.
        n->cells[c].user[0] = (uint8_t)c;
        c++;
        i += len;
    }
    n->cellCount = (uint16_t)c;
    n->kind = kind;
    keep.push_back(n);
    return n;
}

// Falls back to the characters of the cells while the clause has no converted text. The text
// itself is taken by length, not up to a zero byte.
inline std::string ClauseText(const ClauseNode* c) {
    if (!c->text || !c->textLength) {
        std::string s;
        for (int i = 0; i < c->cellCount; i++) s += c->cells[i].ch;
        return s;
    }
    return std::string(c->text, c->textLength);
}

// "私|は|…": the clauses of a list in UTF-8, separated by "|".
inline std::string Joined(const ClauseNode* list) {
    std::string s;
    for (const ClauseNode* c = list; c; c = c->next) {
        if (!s.empty()) s += "|";
        s += U8(ClauseText(c));
    }
    return s;
}

#ifdef IME_DICT_DIR
// The dictionaries' folder as drive D:.
struct DictMachine : VuTestMachine {
    void Boot() {
        PcTestConfig cfg{};
        // Drives count from A: as 0, so 3 is D:.
        cfg.drives[3] = IME_DICT_DIR;
        BootMachine(&cfg);
    }
    void Shutdown() { ShutdownMachine(); }
};
#endif

// ".WLD" files for tests: a learning dictionary (MRU entries) and a user
// word list (one WORDDATA block of reading groups).
struct WldEntry {
    std::string reading;  // Shift-JIS hiragana
    std::string text;     // Shift-JIS
    uint8_t flag;
};
// One reading with its words. Each word carries its own list of class bytes, which MakeWld stores
// behind the text.
struct WldGroup {
    std::string reading;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> words;  // text, class bytes
};
// Keeps just the trail byte less 0x80, so か (82 A9) becomes 41. It handles hiragana only and does
// not combine: きゃ gives two codes here, while KeyCodeOf gives one.
inline std::string WldKeyOf(const std::string& sjis) {
    std::string k;
    for (size_t i = 0; i + 1 < sjis.size(); i += 2) k += (char)((uint8_t)sjis[i + 1] - 0x80);
    return k;
}
// Stores the low byte first, in place; the string must already reach at + 2.
inline void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = (char)v;
    s[at + 1] = (char)(v >> 8);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v);
    Put16(s, at + 2, v >> 16);
}
// Lays out header, MRU area, a 64-byte index and one data block, 4160 bytes with the default
// sizes. Entries are not checked against the space, so a test must keep them within mruSize and
// the single block.
inline std::string MakeWld(const std::vector<WldEntry>& mru, const std::vector<WldGroup>& groups,
                           uint32_t headerSize = 1024, uint32_t mruSize = 2048,
                           uint32_t descAt = 32) {
    std::string h(headerSize, '\0');
    memcpy(&h[0], "$LRNWRD", 8);
    Put16(h, 8, headerSize);
    Put32(h, 10, descAt);
    Put32(h, 16, descAt + 16);
    std::string m(mruSize, '\0');
    // The first two bytes are left for the used size, which is known only after the loop and
    // counts those two bytes as well.
    size_t o = 2;
    for (const WldEntry& e : mru) {
        std::string k = WldKeyOf(e.reading);
        // Stored lengths include the length byte itself: a key of three codes is written as 4.
        m[o++] = (char)(k.size() + 1);
        memcpy(&m[o], k.data(), k.size());
        o += k.size();
        m[o++] = (char)(e.text.size() + 1);
        memcpy(&m[o], e.text.data(), e.text.size());
        o += e.text.size();
        m[o++] = (char)e.flag;
    }
    Put16(m, 0, (uint32_t)o);
    const uint32_t block = 1024;
    std::string data(block, '\0');
    size_t d = 2;
    for (const WldGroup& g : groups) {
        std::string k = WldKeyOf(g.reading);
        size_t start = d;
        data[d++] = (char)(k.size() + 1);
        memcpy(&data[d], k.data(), k.size());
        d += k.size();
        // Remembers where the group's length goes. It covers its own two bytes: one word with four
        // bytes of text and one class gives 2 + 1 + 4 + 1 + 1 = 9.
        size_t lenAt = d;
        d += 2;
        for (auto& [text, classes] : g.words) {
            data[d++] = (char)(text.size() + 1);
            memcpy(&data[d], text.data(), text.size());
            d += text.size();
            // Unlike the lengths before it, this is a plain count, so a word without classes
            // stores 0.
            data[d++] = (char)classes.size();
            for (uint8_t c : classes) data[d++] = (char)c;
        }
        Put16(data, lenAt, (uint32_t)(d - lenAt));
        (void)start;
    }
    Put16(data, 0, (uint32_t)d);
    std::string index(64, '\0');
    size_t x = 5;
    // The index names the block by the key of its last group, so the caller's order of groups
    // matters. Without groups, 0x7F stands in as the key.
    std::string last = groups.empty() ? std::string("\x7F") : WldKeyOf(groups.back().reading);
    index[x++] = (char)(last.size() + 1);
    memcpy(&index[x], last.data(), last.size());
    x += last.size();
    index[x++] = 0;  // block 0
    Put16(index, 0, (uint32_t)x);
    // With the default sizes the areas start at 1024, 3072 and 3136. These offsets must match the
    // order in which the parts are joined at the end.
    uint32_t mruOff = headerSize, indexOff = mruOff + mruSize, dataOff = indexOff + 64;
    Put32(h, descAt, mruOff);
    Put16(h, descAt + 4, mruSize);
    h[descAt + 6] = 0;
    Put32(h, descAt + 16, indexOff);
    Put16(h, descAt + 20, 64);
    Put32(h, descAt + 22, dataOff);
    Put16(h, descAt + 26, block);
    return h + m + index + data;
}
