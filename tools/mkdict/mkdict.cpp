// mkdict: builds the input method's system dictionary from the IPA
// dictionary's source CSVs (EUC-JP) and writes the dictionary profile.
//
//   mkdict -o OUT.DCT [-p PROFILE -n DOSPATH] [-l WORDS.tsv] CSV...
//
// Words keep their readings, the word class (list A letter) and connection
// types (list B) given by the mapping table data/ime/wordclasses.md explains,
// and a priority 0-5 from the source's cost. Inflecting words are stored as
// stems; the engine's ending table supplies their endings.
#include <errno.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each CSV line is converted to UTF-8, split, classed by MapWord, freed of its ending if it
// inflects, and merged into a map from key codes to words. When all lines are in, each key's words
// are sorted and encoded by MakeList. One-code keys then share one MONO area and longer keys go to
// 8192-byte POLY blocks, which BuildBlock writes as tries. The index describes that layout, so it
// is filled only once the layout is settled. The blocks hold pointers into the mono and poly
// vectors, which must not change after keys have been placed.
constexpr uint32_t kBlockSize = 8192;
constexpr uint8_t kFormat = 0x02;  // entries carry their own priority
constexpr uint8_t kFlags = 0xD0;   // 8192-byte blocks; searched by kind 2 too
// A link in a trie has 14 bits for its offset, as Write uses the top two for flags, so a block
// cannot be larger than 16384 bytes.
constexpr size_t kMonoMax = 16384;
constexpr size_t kPerKeyPoly = 40, kPerKeyMono = 20;

// Answers an empty string when any part of the input fails to convert; main takes that as the sign
// to drop the line or the word.
std::string Convert(iconv_t cd, const std::string& in) {
    std::string out(in.size() * 4 + 16, '\0');
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    // The descriptor is used again for the next line, so a state left by a failed conversion is
    // reset first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1) return {};
    out.resize(out.size() - ol);
    return out;
}

// Katakana reading (UTF-8) to hiragana (UTF-8); empty when a character has
// no hiragana form.
std::string ToHiragana(const std::string& kata) {
    std::string out;
    for (size_t i = 0; i < kata.size();) {
        unsigned char c = (unsigned char)kata[i];
        // Only three-byte UTF-8 forms are handled: an ASCII letter or a cut-off character makes
        // the whole reading unusable.
        if (c < 0xE0 || i + 2 >= kata.size()) return {};
        uint32_t u = (c & 0x0F) << 12 | (kata[i + 1] & 0x3F) << 6 | (kata[i + 2] & 0x3F);
        i += 3;
        // The two kana blocks lie 60h apart: カ, U+30AB, becomes か, U+304B.
        if (u >= 0x30A1 && u <= 0x30F3)
            u -= 0x60;
        else if (u == 0x30F4) {
            // ヴ becomes two characters, う and the voicing mark; KeyCodes joins them again into the
            // one code 180.
            out += "\xE3\x81\x86\xE3\x82\x9B";  // う゛
            continue;
        } else if (u != 0x30FC && !(u >= 0x3041 && u <= 0x3093)) {
            // The long vowel mark and kana that are hiragana already pass unchanged, but ヵ, ヶ or a
            // middle dot refuses the reading.
            return {};
        }
        out += (char)(0xE0 | u >> 12);
        out += (char)(0x80 | (u >> 6 & 0x3F));
        out += (char)(0x80 | (u & 0x3F));
    }
    return out;
}

// Key codes of a Shift-JIS reading, as the engine computes them.
bool KeyCodes(const std::string& s, std::vector<uint8_t>& codes) {
    static const uint16_t kMarks[10] = {0x814A, 0x814B, 0x815B, 0x8144, 0x8143,
                                        0x8145, 0x8192, 0x8141, 0x817C, 0x815E};
    static const uint8_t kComb[12] = {0xAB, 0xAC, 0xB5, 0xB6, 0xBF, 0xC0,
                                      0xC9, 0xD0, 0xD1, 0xD2, 0xDD, 0xE8};
    codes.clear();
    for (size_t i = 0; i + 1 < s.size() + 1;) {
        if (i >= s.size()) break;
        if (i + 1 >= s.size()) return false;
        uint8_t a = (uint8_t)s[i], b = (uint8_t)s[i + 1];
        uint16_t ch = (uint16_t)(a << 8 | b);
        if (ch >= 0x829F && ch <= 0x82F1) {
            uint8_t t = b;
            // ぢ and づ take the codes of じ and ず, so readings that differ only in this share a key.
            if (t == 0xC0) t = 0xB6;
            if (t == 0xC3) t = 0xB8;
            if (i + 3 < s.size() && (uint8_t)s[i + 2] == 0x82) {
                uint8_t sm = (uint8_t)s[i + 3];
                // Small ゃ, ゅ and ょ count 0, 1 and 2, and after one of the twelve kana the pair
                // takes a single code: きゃ gives 144 + 0 + 0 = 144, りょ gives 144 + 33 + 2 = 179.
                int m = sm == 0xE1 ? 0 : sm == 0xE3 ? 1 : sm == 0xE5 ? 2 : -1;
                int k = -1;
                for (int j = 0; j < 12; j++)
                    if (kComb[j] == t) k = j;
                if (k >= 0 && m >= 0) {
                    codes.push_back((uint8_t)(144 + 3 * k + m));
                    i += 4;
                    continue;
                }
            }
            // This must be tried before the plain kana, or う and its voicing mark would give two
            // codes, 36 and 114.
            if (t == 0xA4 && i + 3 < s.size() && (uint8_t)s[i + 2] == 0x81 &&
                (uint8_t)s[i + 3] == 0x4A) {
                codes.push_back(180);
                i += 4;
                continue;
            }
            codes.push_back((uint8_t)(t - 0x80));
            i += 2;
            continue;
        }
        int mark = -1;
        for (int j = 0; j < 10; j++)
            if (kMarks[j] == ch) mark = j;
        // The place in kMarks is added to 114, so the long vowel mark 815Bh, third in the table,
        // gives 116. Further down, capital and small letters share their codes.
        if (mark >= 0)
            codes.push_back((uint8_t)(114 + mark));
        else if (ch >= 0x824F && ch <= 0x8258)
            codes.push_back((uint8_t)(207 + ch - 0x824F));
        else if (ch >= 0x8260 && ch <= 0x8279)
            codes.push_back((uint8_t)(224 + ch - 0x8260));
        else if (ch >= 0x8281 && ch <= 0x829A)
            codes.push_back((uint8_t)(224 + ch - 0x8281));
        else
            return false;
        i += 2;
    }
    return !codes.empty();
}

// One text under one key, merged from the source lines that agree in text and letters: types are
// joined, and the highest priority and the lowest cost are kept.
struct Word {
    std::string text;  // Shift-JIS
    std::string letters;
    uint32_t types = 0;  // bit t-1 for type t
    bool numberClass = false;
    int priority = 0;
    int cost = 1 << 30;     // the source's lowest cost, orders equal priorities
    uint16_t attrWord = 0;  // 10h: a noun that may follow an adnominal
};

// The order is text, descriptor, priority byte, attribute byte, then lists A and B where present.
// The marks in bit 7 differ: in the text it stands on the last unit, in the lists it means that
// another item follows.
std::vector<uint8_t> EncodeEntry(const Word& w) {
    std::vector<uint8_t> e;
    const std::string& t = w.text;
    std::vector<std::pair<uint8_t, uint8_t>> units;
    for (size_t i = 0; i < t.size();) {
        uint8_t a = (uint8_t)t[i];
        if (((a >= 0x81 && a <= 0x9F) || (a >= 0xE0 && a <= 0xFC)) && i + 1 < t.size()) {
            // Lead bytes 81h-9Fh become 01h-1Fh and E0h-FCh become 20h-3Ch, which leaves bit 7
            // free for the end mark; 3Dh introduces a single byte. 日 (93FAh) becomes 13h FAh, or
            // 93h FAh as the last unit.
            units.push_back({(uint8_t)(a < 0xE0 ? a - 0x80 : a - 0xE0 + 0x20), (uint8_t)t[i + 1]});
            i += 2;
        } else {
            units.push_back({0x3D, a});
            i++;
        }
    }
    for (size_t i = 0; i < units.size(); i++) {
        e.push_back((uint8_t)(units[i].first | (i + 1 == units.size() ? 0x80 : 0)));
        e.push_back(units[i].second);
    }
    // The first item of list B says whether the word is a number (800h);
    // the connection types follow in items 1 and 2.
    std::vector<std::pair<uint8_t, uint16_t>> b;
    b.push_back({3, (uint16_t)(w.numberClass ? 0x800 : 0)});
    // Types 1-16 fill the first word from its top bit down and types 17-24 the second: type 16 is
    // 0001h in low, type 19 is 2000h in high.
    uint16_t low = 0, high = 0;
    for (int ty = 1; ty <= 24; ty++)
        if (w.types >> (ty - 1) & 1) {
            if (ty <= 16)
                low |= (uint16_t)(0x8000 >> (ty - 1));
            else
                high |= (uint16_t)(0x8000 >> (ty - 17));
        }
    if (low) b.push_back({1, low});
    if (high) b.push_back({2, high});
    if (b.size() == 1 && !w.numberClass) b.clear();
    // Bit 6 announces list A, bits 4 and 5 list B. A plain noun of type 19 has 30h here, and its
    // list B is 83h 00h 00h, 02h 00h 20h.
    uint8_t desc = (uint8_t)((w.letters.empty() ? 0 : 1) << 6 | (b.empty() ? 0 : 3) << 4);
    e.push_back(desc);
    // The attribute word is spread over two bytes: its top five bits stand above the priority and
    // bits 3-10 fill the next byte, so 10h appears there as 02h.
    e.push_back((uint8_t)((w.priority & 7) | (w.attrWord >> 8 & 0xF8)));
    e.push_back((uint8_t)(w.attrWord >> 3));
    for (size_t i = 0; i < w.letters.size(); i++)
        e.push_back((uint8_t)(w.letters[i] | (i + 1 < w.letters.size() ? 0x80 : 0)));
    for (size_t i = 0; i < b.size(); i++) {
        e.push_back((uint8_t)(b[i].first | (i + 1 < b.size() ? 0x80 : 0)));
        e.push_back((uint8_t)b[i].second);
        e.push_back((uint8_t)(b[i].second >> 8));
    }
    return e;
}

using Key = std::vector<uint8_t>;
struct KeyEntries {
    Key key;
    std::vector<uint8_t> list;  // with its length field
    std::vector<Word> words;    // the words in the list
    std::string reading;
};

// Takes words from the front until the cap or the size limit is reached, so the caller must sort
// the best ones first. taken receives just the words that were encoded, and the listing prints
// those.
std::vector<uint8_t> MakeList(const std::vector<Word>& words, size_t cap,
                              std::vector<Word>* taken) {
    std::vector<uint8_t> data;
    size_t n = 0;
    for (const Word& w : words) {
        if (n++ >= cap) break;
        auto e = EncodeEntry(w);
        // With lists held to 4000 bytes even a key of 31 codes fits in an empty block, since its
        // Bound is at most 4000 + 7 * 16 + 3 = 4115.
        if (data.size() + e.size() + 3 > 4000) break;
        data.insert(data.end(), e.begin(), e.end());
        taken->push_back(w);
    }
    std::vector<uint8_t> out;
    // The length counts its own field: 254 bytes of entries give the single byte FFh, 255 give 00h
    // 02h 01h, which is 258. Zero can mark the long form because a short length is at least 1.
    if (data.size() + 1 <= 255) {
        out.push_back((uint8_t)(data.size() + 1));
    } else {
        out.push_back(0);
        out.push_back((uint8_t)(data.size() + 3));
        out.push_back((uint8_t)((data.size() + 3) >> 8));
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The trie of one block.
struct TNode {
    // A pair of key codes leads to an entry list, a deeper node or both, as when a two-code key
    // begins a longer one. The ordered map makes Write put the pairs out in ascending order.
    std::map<std::pair<uint8_t, uint8_t>,
             std::pair<const std::vector<uint8_t>*, std::unique_ptr<TNode>>>
        kids;
};

// Codes go down the tree two at a time, an odd last one paired with 0: five codes make (a,b),
// (c,d), (e,0). The node keeps a pointer to the list, not a copy.
void Insert(TNode& root, const KeyEntries& k) {
    TNode* node = &root;
    for (size_t i = 0; i < k.key.size(); i += 2) {
        std::pair<uint8_t, uint8_t> pr{k.key[i], i + 1 < k.key.size() ? k.key[i + 1] : 0};
        auto& slot = node->kids[pr];
        if (i + 2 >= k.key.size()) {
            slot.first = &k.list;
            return;
        }
        if (!slot.second) slot.second = std::make_unique<TNode>();
        node = slot.second.get();
    }
}

// Counts the bytes Write puts down for this node and everything below it. The two must change
// together, because Write uses Size to find where the data of the next child begins.
size_t Size(const TNode& n) {
    size_t s = (n.kids.size() <= 255 ? 1 : 3) + 4 * n.kids.size();
    for (auto& [k, v] : n.kids) {
        if (v.first) s += v.first->size();
        if (v.second) s += Size(*v.second);
    }
    return s;
}

void Write(const TNode& n, std::vector<uint8_t>& blk, size_t at) {
    size_t c = n.kids.size();
    size_t p = at;
    if (c <= 255)
        blk[p++] = (uint8_t)c;
    else {
        blk[p++] = 0;
        blk[p++] = (uint8_t)c;
        blk[p++] = (uint8_t)(c >> 8);
    }
    // All pairs come first, then all links, then the data they lead to. Offsets count from the
    // start of the block, not of the node.
    size_t keys = p, links = p + 2 * c, cursor = links + 2 * c;
    size_t i = 0;
    for (auto& [k, v] : n.kids) {
        blk[keys + 2 * i] = k.first;
        blk[keys + 2 * i + 1] = k.second;
        uint16_t link = 0;
        if (v.first) {
            // Bit 15 says that a list starts at the offset, bit 14 that there is a deeper node.
            // With both set the node lies right behind the list, and a reader gets past the list
            // by its length field.
            link = (uint16_t)(cursor | 0x8000);
            memcpy(&blk[cursor], v.first->data(), v.first->size());
            cursor += v.first->size();
        } else {
            link = (uint16_t)cursor;
        }
        if (v.second) {
            link |= 0x4000;
            Write(*v.second, blk, cursor);
            cursor += Size(*v.second);
        }
        blk[links + 2 * i] = (uint8_t)link;
        blk[links + 2 * i + 1] = (uint8_t)(link >> 8);
        i++;
    }
}

// The trie starts at offset 2, behind the format and flag bytes, and unused space stays zero. An
// overflow ends the program before the output file has been touched.
std::vector<uint8_t> BuildBlock(const std::vector<const KeyEntries*>& keys, size_t size) {
    TNode root;
    for (auto* k : keys) Insert(root, *k);
    size_t need = 2 + Size(root);
    if (need > size) {
        fprintf(stderr, "mkdict: block overflow (%zu > %zu)\n", need, size);
        exit(1);
    }
    std::vector<uint8_t> blk(size, 0);
    blk[0] = kFormat;
    blk[1] = kFlags;
    Write(root, blk, 2);
    return blk;
}

// An upper estimate made before the trie exists: each pair costs four bytes in its node and at
// most three for the count of a node below. Shared beginnings only make the true size smaller.
// Three codes with a 50-byte list give 50 + 14 + 3 = 67.
size_t Bound(const KeyEntries& k) { return k.list.size() + 7 * ((k.key.size() + 1) / 2) + 3; }

// ---- Mapping of the source's parts of speech --------------------------------

struct Mapped {
    std::string letters;
    uint32_t types = 0;
    bool number = false;
    std::string stripKana;  // hiragana (UTF-8) taken off the end of reading and text
    bool ok = false;
};

uint32_t T(int t) { return 1u << (t - 1); }

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Goes by the part-of-speech columns, so the caller must have checked that the line has them. A
// result with ok still false drops the word.
Mapped MapWord(const std::vector<std::string>& f, const std::string& hira) {
    Mapped m;
    const std::string &p1 = f[4], &p2 = f[5], &p3 = f[6], &ct = f[8], &cf = f[9];
    auto lastKana = [&]() {
        return hira.size() >= 3 ? hira.substr(hira.size() - 3) : std::string();
    };
    if (p1 == "名詞") {
        if (p2 == "非自立" || p2 == "接続詞的" || p2 == "動詞非自立的") return m;
        if (p2 == "数") {
            m.number = true;
            m.types = T(19);
        } else if (p2 == "接尾") {
            if (p3 == "助数詞")
                m.letters = "v";
            else
                m.types = T(16);
        } else if (p2 == "サ変接続") {
            // Such a noun stands by itself as type 19 and also gets type 18, the one given below
            // to verbs in する.
            m.types = T(18) | T(19);
        } else if (p2 == "形容動詞語幹") {
            m.types = T(20) | T(19);
        } else {
            m.types = T(19);
        }
        m.ok = true;
        return m;
    }
    if (p1 == "動詞" && p2 == "自立" && cf == "基本形") {
        struct Row {
            const char* type;
            int t;
        };
        static const Row kRows[] = {
            {"五段・カ行イ音便", 1}, {"五段・カ行促音便", 2}, {"五段・ガ行", 3}, {"五段・サ行", 5},
            {"五段・タ行", 6},       {"五段・ナ行", 7},       {"五段・バ行", 8}, {"五段・ラ行", 9},
            {"五段・ワ行", 10},      {"五段・マ行", 14},
        };
        // Names are matched by their beginning, so 五段・ワ行促音便 takes the ワ行 row. The ending to remove
        // is the last kana of the reading: かく loses く.
        for (const Row& r : kRows)
            if (StartsWith(ct, r.type)) {
                m.types = T(r.t);
                m.stripKana = lastKana();
                m.ok = true;
                return m;
            }
        if (StartsWith(ct, "一段")) {
            m.stripKana = "る";
            // Stems on an i-row kana take the upper row's type.
            std::string stem = hira.size() >= 6 ? hira.substr(hira.size() - 6, 3) : "";
            static const char* kIRow[] = {"い", "き", "ぎ", "し", "じ", "ち", "ぢ",
                                          "に", "ひ", "び", "ぴ", "み", "り"};
            bool upper = false;
            for (const char* k : kIRow)
                if (stem == k) upper = true;
            m.types = T(upper ? 12 : 11);
            m.ok = true;
            return m;
        }
        // Converters differ on the EUC-JP dash, some giving U+FF0D and others U+2212, so both
        // spellings are tested. Verb types not named here leave with ok false.
        if (ct == "サ変・－スル" || ct == "サ変・−スル") {
            m.stripKana = "する";
            m.types = T(18);
            m.ok = true;
        } else if (ct == "サ変・－ズル" || ct == "サ変・−ズル") {
            m.stripKana = "ずる";
            m.types = T(15);
            m.ok = true;
        }
        return m;
    }
    if (p1 == "形容詞" && p2 == "自立" && cf == "基本形") {
        m.stripKana = "い";
        m.types = T(17);
        m.ok = true;
        return m;
    }
    // These classes do not inflect and get a letter but no type. Parts of speech without a branch
    // here, such as particles, are refused.
    if (p1 == "副詞")
        m.letters = "k";
    else if (p1 == "連体詞")
        m.letters = "j";
    else if (p1 == "接続詞")
        m.letters = "y";
    else if (p1 == "感動詞")
        m.letters = "z";
    else if (p1 == "接頭詞" && p2 == "名詞接続")
        m.letters = "x";
    else if (p1 == "接頭詞" && p2 == "数接続")
        m.letters = "u";
    else
        return m;
    m.ok = true;
    return m;
}

// The source's costs of inflecting words include their endings: they are
// brought to the scale of the nouns before the priority is taken.
// A text of at most three katakana (UTF-8). Proper nouns written so (サキ,
// ツギ, ソノ) are seldom what a typed reading means; general nouns written
// so are mostly loanwords (キー, バグ) and keep their cost.
bool ShortKatakana(const std::string& s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); i += 3, n++) {
        if (i + 3 > s.size() || (uint8_t)s[i] != 0xE3) return false;
        unsigned c = ((uint8_t)s[i] & 0x0F) << 12 | ((uint8_t)s[i + 1] & 0x3F) << 6 |
                     ((uint8_t)s[i + 2] & 0x3F);
        if (!((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FC)) return false;
    }
    return n > 0 && n <= 3;
}

// A lower cost gives a higher priority. A verb of cost 7500 counts as 4500 and gets 3; a proper
// noun in short katakana of cost 3500 counts as 5500 and gets 2 instead of 4.
int PriorityOf(int cost, const std::string& pos, const std::string& sub,
               const std::string& surface) {
    if (pos == "名詞" && sub == "固有名詞" && ShortKatakana(surface)) cost += 2000;
    if (pos == "動詞")
        cost -= 3000;
    else if (pos == "形容詞")
        cost -= 2000;
    else if (pos == "副詞" || pos == "連体詞" || pos == "接続詞")
        cost -= 1000;
    if (cost < 3000) return 5;
    if (cost < 4000) return 4;
    if (cost < 4800) return 3;
    if (cost < 5600) return 2;
    if (cost < 7000) return 1;
    return 0;
}

// Empty fields are kept, so the fixed column numbers in MapWord and main hold. A comma between
// quotes stays in its field, and line ends are dropped so that the last field does not carry them.
std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> f;
    std::string cur;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted) {
            f.push_back(cur);
            cur.clear();
        } else if (c != '\r' && c != '\n')
            cur += c;
    }
    f.push_back(cur);
    return f;
}

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = (uint8_t)x;
    v[at + 1] = (uint8_t)(x >> 8);
}

// The data goes to a file beside the target, which is renamed only when complete, so a failed
// write leaves the old file in place.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& data) {
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose is called even after a short write, and its result counts, because buffered bytes may
    // go out only then.
    ok = fclose(f) == 0 && ok;
    return ok && rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, profile, dosPath, listing;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (a == "-p" && i + 1 < argc)
            profile = argv[++i];
        else if (a == "-n" && i + 1 < argc)
            dosPath = argv[++i];
        else if (a == "-l" && i + 1 < argc)
            listing = argv[++i];
        else
            inputs.push_back(a);
    }
    if (out.empty() || inputs.empty()) {
        fprintf(stderr, "usage: mkdict -o OUT.DCT [-p PROFILE -n DOSPATH] [-l WORDS.tsv] CSV...\n");
        return 2;
    }
    iconv_t fromEuc = iconv_open("UTF-8", "EUC-JP");
    iconv_t toSjis = iconv_open("CP932", "UTF-8");
    if (fromEuc == (iconv_t)-1 || toSjis == (iconv_t)-1) {
        fprintf(stderr, "mkdict: iconv lacks EUC-JP or CP932\n");
        return 1;
    }
    // reading (Shift-JIS) -> text+letters -> word
    std::map<Key, std::map<std::string, Word>> dict;
    std::map<Key, std::string> readings;
    size_t lines = 0;
    for (const std::string& path : inputs) {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) {
            fprintf(stderr, "mkdict: cannot read %s: %s\n", path.c_str(), strerror(errno));
            return 1;
        }
        char buf[4096];
        while (fgets(buf, sizeof buf, f)) {
            lines++;
            std::string u = Convert(fromEuc, buf);
            if (u.empty()) continue;
            auto fields = SplitCsv(u);
            if (fields.size() < 12) continue;
            std::string surface = fields[0], hira = ToHiragana(fields[11]);
            if (hira.empty()) continue;
            Mapped m = MapWord(fields, hira);
            if (!m.ok) continue;
            if (!m.stripKana.empty()) {
                size_t k = m.stripKana.size();
                // The ending must close both reading and surface, and something must be left of
                // each: 書く with かく becomes 書 and か. A word whose surface does not end in that kana
                // is dropped.
                if (hira.size() <= k || surface.size() <= k ||
                    hira.compare(hira.size() - k, k, m.stripKana) != 0 ||
                    surface.compare(surface.size() - k, k, m.stripKana) != 0)
                    continue;
                hira.resize(hira.size() - k);
                surface.resize(surface.size() - k);
            }
            std::string text = Convert(toSjis, surface), reading = Convert(toSjis, hira);
            if (text.empty() || reading.empty() || text.size() > 64) continue;
            Key key;
            if (!KeyCodes(reading, key) || key.size() > 31) continue;
            int cost = atoi(fields[3].c_str());
            if (!readings.count(key)) readings[key] = reading;
            // Suffix uses stay apart from the word itself.
            Word& w = dict[key][text + "\x01" + m.letters + (m.types == T(16) ? "\x01s" : "")];
            w.text = text;
            w.letters = m.letters;
            w.types |= m.types;
            w.numberClass = w.numberClass || m.number;
            // fields[0] is passed because surface may have lost its ending by now. A further line
            // for the same word can raise the priority but not lower it.
            w.priority = std::max(w.priority, PriorityOf(cost, fields[4], fields[5], fields[0]));
            w.cost = std::min(w.cost, cost);
            if (fields[4] == "名詞" && fields[5] != "固有名詞" && fields[5] != "接尾")
                w.attrWord |= 0x10;
        }
        fclose(f);
    }
    iconv_close(fromEuc);
    iconv_close(toSjis);
    // Entry lists, best priority first.
    std::vector<KeyEntries> mono, poly;
    for (auto& [key, words] : dict) {
        std::vector<Word> list;
        for (auto& [k, w] : words) list.push_back(w);
        // One-kana keys hold few words: stems of inflecting words count two
        // priorities more for the place.
        bool one = key.size() == 1;
        // Any type besides 18 and 19 passes this test, so words of types 16 and 20 get the extra
        // two as verb stems do.
        auto inflecting = [](const Word& w) { return (w.types & ~((1u << 18) | (1u << 17))) != 0; };
        std::stable_sort(list.begin(), list.end(), [&](const Word& a, const Word& b) {
            // The extra counts for the order alone: a stem of priority 3 goes before a noun of
            // priority 4 but is still written with 3.
            int pa = a.priority + (one && inflecting(a) ? 2 : 0);
            int pb = b.priority + (one && inflecting(b) ? 2 : 0);
            if (pa != pb) return pa > pb;
            return a.cost < b.cost;
        });
        KeyEntries ke;
        ke.key = key;
        ke.reading = readings[key];
        ke.list = MakeList(list, key.size() == 1 ? kPerKeyMono : kPerKeyPoly, &ke.words);
        (key.size() == 1 ? mono : poly).push_back(std::move(ke));
    }
    // MONO: as many one-character keys as fit.
    std::vector<const KeyEntries*> monoKeys;
    // Two header bytes and up to three for the root node's count; the POLY blocks start from the
    // same 5.
    size_t monoBound = 5;
    for (auto& k : mono) {
        // A key that is too big is passed over without ending the loop, since a smaller one after
        // it may still fit. The two bytes held back are added again before rounding: a bound of
        // 9000 gives 16384 bytes, one of 8000 gives 8192.
        if (monoBound + Bound(k) > kMonoMax - 2) continue;
        monoBound += Bound(k);
        monoKeys.push_back(&k);
    }
    size_t monoSize =
        monoKeys.empty() ? 0 : ((monoBound + 2 + kBlockSize - 1) / kBlockSize) * kBlockSize;
    // POLY: keys grouped by their first two codes; a group starts a new block
    // unless it fits in the current one.
    std::vector<std::vector<const KeyEntries*>> blocks;
    // Starting as if a block were full makes the first key open a real one. FFFFh below matches no
    // group, as codes stay under 250.
    size_t used = kBlockSize;
    uint16_t lastGroup = 0xFFFF;
    for (auto& k : poly) {
        uint16_t g = (uint16_t)(k.key[0] << 8 | k.key[1]);
        size_t b = Bound(k);
        // The map hands out keys in ascending order, so the members of a group stand side by side
        // and can be summed from here.
        if (g != lastGroup) {
            size_t groupBound = 0;
            for (auto* p = &k; p < poly.data() + poly.size() && (p->key[0] << 8 | p->key[1]) == g;
                 p++)
                groupBound += Bound(*p);
            if (used + groupBound > kBlockSize - 8) {
                blocks.emplace_back();
                used = 5;
            }
            lastGroup = g;
        }
        // A group too large for one block is cut where the space ends; the next block then begins
        // with the same two codes.
        if (used + b > kBlockSize - 8) {
            blocks.emplace_back();
            used = 5;
        }
        blocks.back().push_back(&k);
        used += b;
    }
    uint16_t monoBlocks = (uint16_t)(monoSize / kBlockSize);
    uint16_t first = 1;
    uint16_t dataBlocks = (uint16_t)(monoBlocks + blocks.size());
    // INDEX.
    std::vector<uint8_t> index(kBlockSize, 0);
    const char banner[] = "Nimbro system dictionary (IPA dictionary words)";
    memcpy(index.data(), banner, sizeof banner);
    index[128] = kFormat;
    index[129] = kFlags;
    Put16(index, 130, first);
    Put16(index, 132, dataBlocks);
    // The four parts lie one behind the other: with a MONO area o2 and o3 are both 225 and o4 is
    // 229. A part that is absent has length 0 but still gets an offset.
    size_t o1 = 152, l1 = 73, o2 = o1 + l1, l2 = 0, o3 = o2 + l2, l3 = monoSize ? 4 : 0;
    size_t o4 = o3 + l3, l4 = blocks.empty() ? 0 : 6 + 2 * blocks.size();
    if (o4 + l4 > kBlockSize) {
        fprintf(stderr, "mkdict: too many blocks for the key table\n");
        return 1;
    }
    Put16(index, 134, (uint32_t)o1);
    Put16(index, 136, (uint32_t)l1);
    Put16(index, 138, (uint32_t)o2);
    Put16(index, 140, (uint32_t)l2);
    Put16(index, 142, (uint32_t)o3);
    Put16(index, 144, (uint32_t)l3);
    Put16(index, 146, (uint32_t)o4);
    Put16(index, 148, (uint32_t)l4);
    uint8_t* s1 = &index[o1];
    uint8_t monoMin = 255, monoMax = 0, pMin1 = 255, pMin2 = 255, pMax1 = 0, pMax2 = 0, longest = 0;
    // The bitmaps are inverted: a set bit means that no key starts with that code. Code 37 clears
    // bit 04h of byte 4.
    memset(s1 + 4, 0xFF, 32);
    memset(s1 + 40, 0xFF, 32);
    // Keys passed over for lack of space are not in monoKeys, so the index does not announce them.
    for (auto* k : monoKeys) {
        monoMin = std::min(monoMin, k->key[0]);
        monoMax = std::max(monoMax, k->key[0]);
        s1[4 + k->key[0] / 8] &= (uint8_t) ~(0x80 >> (k->key[0] % 8));
        longest = std::max<uint8_t>(longest, 1);
    }
    for (auto& blk : blocks)
        for (auto* k : blk) {
            pMin1 = std::min(pMin1, k->key[0]);
            pMax1 = std::max(pMax1, k->key[0]);
            pMin2 = std::min(pMin2, k->key[1]);
            pMax2 = std::max(pMax2, k->key[1]);
            s1[40 + k->key[0] / 8] &= (uint8_t) ~(0x80 >> (k->key[0] % 8));
            longest = std::max<uint8_t>(longest, (uint8_t)k->key.size());
        }
    s1[2] = monoMin;
    s1[3] = monoMax;
    s1[36] = pMin1;
    s1[37] = pMin2;
    s1[38] = pMax1;
    s1[39] = pMax2;
    s1[72] = longest;
    if (l3) {
        // Block 0 is the index itself, so the data starts at block 1. The MONO size is given in
        // bytes, the POLY size below in blocks.
        Put16(index, o3, first);
        Put16(index, o3 + 2, (uint32_t)monoSize);
    }
    if (l4) {
        Put16(index, o4, first + monoBlocks);
        Put16(index, o4 + 2, (uint32_t)blocks.size());
        index[o4 + 4] = 1;
        // The first two codes of each block's first key, in ascending order; neighbours are equal
        // where a group was cut.
        for (size_t b = 0; b < blocks.size(); b++) {
            index[o4 + 6 + 2 * b] = blocks[b].front()->key[0];
            index[o4 + 6 + 2 * b + 1] = blocks[b].front()->key[1];
        }
    }
    std::vector<uint8_t> file = index;
    // The data must follow in the order in which the index numbered it, MONO before POLY.
    if (monoSize) {
        auto m = BuildBlock(monoKeys, monoSize);
        file.insert(file.end(), m.begin(), m.end());
    }
    for (auto& blk : blocks) {
        auto b = BuildBlock(blk, kBlockSize);
        file.insert(file.end(), b.begin(), b.end());
    }
    if (!WriteFileAtomically(out, file)) {
        fprintf(stderr, "mkdict: cannot write %s\n", out.c_str());
        return 1;
    }
    if (!listing.empty()) {
        // Every word written: reading, text, class letters, types, number flag, priority.
        std::string text;
        auto add = [&](const KeyEntries& k) {
            for (const Word& w : k.words) {
                char types[16];
                snprintf(types, sizeof types, "%06X", w.types);
                text += k.reading + "\t" + w.text + "\t" + w.letters + "\t" + types + "\t" +
                        (w.numberClass ? "1" : "0") + "\t" + std::to_string(w.priority) + "\n";
            }
        };
        for (auto* k : monoKeys) add(*k);
        for (auto& blk : blocks)
            for (auto* k : blk) add(*k);
        if (!WriteFileAtomically(listing, std::vector<uint8_t>(text.begin(), text.end()))) {
            fprintf(stderr, "mkdict: cannot write %s\n", listing.c_str());
            return 1;
        }
    }
    size_t entries = 0;
    // Counts the words collected, so it can be higher than the number written, which the caps and
    // size limits reduce.
    for (auto& [k, w] : dict) entries += w.size();
    fprintf(stderr, "mkdict: %zu source lines, %zu readings, %zu words, %zu blocks, %zu bytes\n",
            lines, dict.size(), entries, (size_t)dataBlocks, file.size());
    if (!profile.empty()) {
        std::string text =
            "Profile for MicroVU FEP\r\n* Written by the build\r\n"
            "DESCRIPTION=\"Nimbro dictionaries\"\r\nSYS=\"" +
            (dosPath.empty() ? out : dosPath) + "\"\r\n";
        if (!WriteFileAtomically(profile, std::vector<uint8_t>(text.begin(), text.end()))) {
            fprintf(stderr, "mkdict: cannot write %s\n", profile.c_str());
            return 1;
        }
    }
    return 0;
}
