// Helpers of the engine's unit tests: Shift-JIS from UTF-8 and back (through
// iconv, so the expected texts do not come from the engine's own tables),
// input clauses from readings, and a test PC whose drive D: holds the
// dictionaries the build wrote.
#pragma once
#include <gtest/gtest.h>
#include <iconv.h>
#include <pc/pctest.h>
#include <string.h>

#include <string>
#include <vector>

#include "kkc.h"
#include "vu_anchor.h"
#include "vu_dos.h"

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
    static std::vector<ClauseNode*> keep;
    ClauseNode* n = new ClauseNode{};
    n->cells = new CharCell[sjis.size() + 1]{};
    int c = 0;
    for (size_t i = 0; i < sjis.size();) {
        uint8_t b = (uint8_t)sjis[i];
        size_t len = ((b >= 0x81 && b <= 0x9F) || b >= 0xE0) ? 2 : 1;
        memcpy(n->cells[c].ch, sjis.data() + i, len);
        n->cells[c].user[0] = (uint8_t)c;
        c++;
        i += len;
    }
    n->cellCount = (uint16_t)c;
    n->kind = kind;
    keep.push_back(n);
    return n;
}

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
struct DictMachine {
    PcTestMachine* machine = nullptr;
    void Boot() {
        PcTestConfig cfg{};
        cfg.drives[3] = IME_DICT_DIR;
        machine = new PcTestMachine(&cfg);
        ASSERT_TRUE(machine->ok);
        ASSERT_NE(VuAllocTransferBuffer(), 0u);
    }
    void Shutdown() {
        VuFreeTransferBuffer();
        delete machine;
    }
};
#endif
