// Keyboard translation against the key table as printed in UTF-8 and turned
// into Shift-JIS by iconv, with the keys given as the window system makes
// them from the BIOS key words of a JIS keyboard; then the JIS keyboard's own
// keys typed into the PC's keyboard with the input method active, read back
// from the entry field they reach.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "ctl.h"
#include "glyphaid.h"
#include "ime.h"
#include "kkc.h"
#include "kkc_test_support.h"
#include "ime_test_fixture.h"
#include "vu_keyboard.h"
#include "vu_test_system.h"

namespace {

// The key table: row, the characters that select it, then columns 0-12
// (— is nothing; 22h, 40h, 60h and 7Ch the ASCII characters).
const char* const kTable[] = {
    "| 0 | , < | ﾈ | ､ | ね | 、 | ， | ＜ | ネ | 、 | , | ､ | ， | 、 | 、 |",
    "| 1 | - = | ﾎ | — | ほ | ￡ | － | ＝ | ホ | ￡ | - | — | － | ￡ | ￡ |",
    "| 2 | . > | ﾙ | ｡ | る | 。 | ． | ＞ | ル | 。 | . | ｡ | ． | 。 | 。 |",
    "| 3 | / ? | ﾒ | ･ | め | ・ | ／ | ？ | メ | ・ | / | ･ | ／ | ・ | ・ |",
    "| 4 | 0, character 1 | ﾜ | ｦ | わ | を | ０ | ～ | ワ | ヲ | 0 | — | ０ | ～ | ～ |",
    "| 5 | ! 1 | ﾇ | — | ぬ | — | １ | ！ | ヌ | — | 1 | ! | １ | ！ | ！ |",
    "| 6 | 22h, 2 | ﾌ | — | ふ | — | ２ | ” | フ | — | 2 | 22h | ２ | ” | ” |",
    "| 7 | # 3 | ｱ | ｧ | あ | ぁ | ３ | ＃ | ア | ァ | 3 | # | ３ | ＃ | ＃ |",
    "| 8 | $ 4 | ｳ | ｩ | う | ぅ | ４ | ＄ | ウ | ゥ | 4 | $ | ４ | ＄ | ＄ |",
    "| 9 | % 5 | ｴ | ｪ | え | ぇ | ５ | ％ | エ | ェ | 5 | % | ５ | ％ | ％ |",
    "| 10 | & 6 | ｵ | ｫ | お | ぉ | ６ | ＆ | オ | ォ | 6 | & | ６ | ＆ | ＆ |",
    "| 11 | ' 7 | ﾔ | ｬ | や | ゃ | ７ | ’ | ヤ | ャ | 7 | ' | ７ | ’ | ’ |",
    "| 12 | ( 8 | ﾕ | ｭ | ゆ | ゅ | ８ | （ | ユ | ュ | 8 | ( | ８ | （ | （ |",
    "| 13 | ) 9 | ﾖ | ｮ | よ | ょ | ９ | ） | ヨ | ョ | 9 | ) | ９ | ） | ） |",
    "| 14 | * : | ｹ | — | け | ヶ | ： | ＊ | ケ | ヶ | : | — | ： | ヶ | ヶ |",
    "| 15 | + ; | ﾚ | — | れ | 』 | ； | ＋ | レ | 』 | ; | — | ； | 』 | 』 |",
    "| 16 | 40h, 60h | ﾞ | — | ゛ | ￠ | ＠ | ｀ | ゛ | ￠ | 40h | — | ＠ | ￠ | ￠ |",
    "| 17 | [ { | ﾟ | ｢ | ゜ | 「 | ［ | ｛ | ゜ | 「 | [ | 「 | ［ | 「 | 「 |",
    "| 18 | _, character 2 | ﾛ | — | ろ | ｜ | ＼ | ＿ | ロ | ｜ | — | — | ＼ | ｜ | ｜ |",
    "| 19 | 7Ch, character 3 | ｰ | — | ー | ￢ | ￥ | ｜ | ー | ￢ | ｰ | — | ー | ￢ | ￢ |",
    "| 20 | ] } | ﾑ | ｣ | む | 」 | ］ | ｝ | ム | 」 | ] | ｣ | ］ | 」 | 」 |",
    "| 21 | ^ ~ | ﾍ | — | へ | 々 | ＾ | ￣ | ヘ | 々 | ^ | — | ＾ | 々 | 々 |",
    "| 22 | A, a | ﾁ | — | ち | — | ａ | Ａ | チ | — | — | — | — | — | — |",
    "| 23 | B, b | ｺ | — | こ | — | ｂ | Ｂ | コ | — | — | — | — | — | — |",
    "| 24 | C, c | ｿ | — | そ | — | ｃ | Ｃ | ソ | — | — | — | — | — | — |",
    "| 25 | D, d | ｼ | — | し | — | ｄ | Ｄ | シ | — | — | — | — | — | — |",
    "| 26 | E, e | ｲ | ｨ | い | ぃ | ｅ | Ｅ | イ | ィ | — | — | — | ィ | ぃ |",
    "| 27 | F, f | ﾊ | — | は | — | ｆ | Ｆ | ハ | — | — | — | — | — | — |",
    "| 28 | G, g | ｷ | — | き | — | ｇ | Ｇ | キ | — | — | — | — | — | — |",
    "| 29 | H, h | ｸ | — | く | — | ｈ | Ｈ | ク | — | — | — | — | — | — |",
    "| 30 | I, i | ﾆ | — | に | — | ｉ | Ｉ | ニ | — | — | — | — | — | — |",
    "| 31 | J, j | ﾏ | — | ま | — | ｊ | Ｊ | マ | — | — | — | — | — | — |",
    "| 32 | K, k | ﾉ | — | の | — | ｋ | Ｋ | ノ | — | — | — | — | — | — |",
    "| 33 | L, l | ﾘ | — | り | — | ｌ | Ｌ | リ | — | — | — | — | — | — |",
    "| 34 | M, m | ﾓ | — | も | — | ｍ | Ｍ | モ | — | — | — | — | — | — |",
    "| 35 | N, n | ﾐ | — | み | — | ｎ | Ｎ | ミ | — | — | — | — | — | — |",
    "| 36 | O, o | ﾗ | — | ら | — | ｏ | Ｏ | ラ | — | — | — | — | — | — |",
    "| 37 | P, p | ｾ | — | せ | 『 | ｐ | Ｐ | セ | 『 | — | — | — | 『 | 『 |",
    "| 38 | Q, q | ﾀ | — | た | — | ｑ | Ｑ | タ | — | — | — | — | — | — |",
    "| 39 | R, r | ｽ | — | す | — | ｒ | Ｒ | ス | — | — | — | — | — | — |",
    "| 40 | S, s | ﾄ | — | と | — | ｓ | Ｓ | ト | — | — | — | — | — | — |",
    "| 41 | T, t | ｶ | — | か | — | ｔ | Ｔ | カ | — | — | — | — | — | — |",
    "| 42 | U, u | ﾅ | — | な | — | ｕ | Ｕ | ナ | — | — | — | — | — | — |",
    "| 43 | V, v | ﾋ | — | ひ | — | ｖ | Ｖ | ヒ | — | — | — | — | — | — |",
    "| 44 | W, w | ﾃ | — | て | — | ｗ | Ｗ | テ | — | — | — | — | — | — |",
    "| 45 | X, x | ｻ | — | さ | — | ｘ | Ｘ | サ | — | — | — | — | — | — |",
    "| 46 | Y, y | ﾝ | — | ん | — | ｙ | Ｙ | ン | — | — | — | — | — | — |",
    "| 47 | Z, z | ﾂ | ｯ | つ | っ | ｚ | Ｚ | ツ | ッ | — | — | — | ッ | っ |",
};

// What the romaji converter makes of each letter typed alone (a vowel) or
// followed by "a", as hiragana, full-width and half-width katakana.
struct Syllable {
    char letter;
    const char *hiragana, *katakana, *half;
};
const Syllable kSyllables[] = {
    {'a', "あ", "ア", "ｱ"},         {'b', "ば", "バ", "ﾊﾞ"},     {'c', "か", "カ", "ｶ"},
    {'d', "だ", "ダ", "ﾀﾞ"},        {'e', "え", "エ", "ｴ"},      {'f', "ふぁ", "ファ", "ﾌｧ"},
    {'g', "が", "ガ", "ｶﾞ"},        {'h', "は", "ハ", "ﾊ"},      {'i', "い", "イ", "ｲ"},
    {'j', "じゃ", "ジャ", "ｼﾞｬ"},   {'k', "か", "カ", "ｶ"},      {'l', "ら", "ラ", "ﾗ"},
    {'m', "ま", "マ", "ﾏ"},         {'n', "な", "ナ", "ﾅ"},      {'o', "お", "オ", "ｵ"},
    {'p', "ぱ", "パ", "ﾊﾟ"},        {'q', "くぁ", "クァ", "ｸｧ"}, {'r', "ら", "ラ", "ﾗ"},
    {'s', "さ", "サ", "ｻ"},         {'t', "た", "タ", "ﾀ"},      {'u', "う", "ウ", "ｳ"},
    {'v', "う゛ぁ", "ヴァ", "ｳﾞｧ"}, {'w', "わ", "ワ", "ﾜ"},      {'x', "ぁ", "ァ", "ｧ"},
    {'y', "や", "ヤ", "ﾔ"},         {'z', "ざ", "ザ", "ｻﾞ"},
};

// Scan codes of the JIS keyboard's character keys.
uint8_t JisScan(char c) {
    static const char* const kRows[] = {
        "1234567890-^",  // 02h
        "qwertyuiop@[",  // 10h
        "asdfghjkl;:",   // 1Eh
        "zxcvbnm,./",    // 2Ch
    };
    static const char* const kShifted[] = {"!\"#$%&'() =~", "QWERTYUIOP`{", "ASDFGHJKL+*",
                                           "ZXCVBNM<>?"};
    static const uint8_t kStart[] = {0x02, 0x10, 0x1E, 0x2C};
    for (int r = 0; r < 4; r++) {
        const char* p = strchr(kRows[r], c);
        if (c && p) return (uint8_t)(kStart[r] + (p - kRows[r]));
        p = strchr(kShifted[r], c);
        if (c && p && *p != ' ') return (uint8_t)(kStart[r] + (p - kShifted[r]));
    }
    switch (c) {
        case ']':
        case '}': return 0x2B;
        case '_': return 0x73;
        case '|': return 0x7D;
    }
    ADD_FAILURE() << "no JIS key for " << c;
    return 0;
}

// A key as the window system delivers it (VM_CHAR's flags, scan code,
// character and virtual key) with the three status settings.
ImeKeyInput Key(uint16_t ch, uint8_t scan, uint16_t flags, uint8_t status, uint16_t vk = 0) {
    ImeKeyInput k{};
    k.flags = flags;
    k.repeat = 1;
    k.scan = scan;
    k.ch = ch;
    k.vk = vk;
    k.status = status;
    return k;
}

// One character of a row: how the JIS keyboard gives it.
struct TableChar {
    std::string name;
    uint16_t ch;
    uint8_t scan;
    bool needsShift;  // the character the keyboard gives only with Shift
};

TableChar ParseChar(std::string t, const std::string& next) {
    if (t == "character") {
        // The keys without a character of their own.
        if (next == "1") return {"Shift+0", 0, 0x0B, true};
        if (next == "2") return {"ro key", 0x5C, 0x73, false};
        return {"yen key", 0x5C, 0x7D, false};
    }
    uint16_t ch = t.size() == 3 && t[2] == 'h' ? (uint16_t)std::stoi(t.substr(0, 2), nullptr, 16)
                                               : (uint8_t)t[0];
    // The characters typed with Shift on the JIS keyboard.
    static const std::string kShifted = "!\"#$%&'()=~|`{+*}<>?_";
    bool shifted = (ch >= 'A' && ch <= 'Z') || kShifted.find((char)ch) != std::string::npos;
    return {std::string(1, (char)ch), ch, JisScan((char)ch), shifted};
}

struct Row {
    int number;
    std::vector<TableChar> chars;
    std::string cells[13];  // Shift-JIS
};

std::vector<std::string> SplitCells(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 1;
    for (size_t bar; (bar = line.find(" |", start)) != std::string::npos; start = bar + 2)
        cells.push_back(line.substr(start + 1, bar - start - 1));
    return cells;
}

std::vector<Row> ParseTable() {
    std::vector<Row> rows;
    for (const char* line : kTable) {
        std::vector<std::string> cells = SplitCells(line);
        EXPECT_EQ(cells.size(), 15u) << line;
        if (cells.size() != 15) continue;
        Row row;
        row.number = std::stoi(cells[0]);
        std::vector<std::string> words;
        std::string w;
        for (char c : cells[1] + " ") {
            if (c != ' ') {
                w += c;
                continue;
            }
            if (w.size() > 1 && w.back() == ',') w.pop_back();
            words.push_back(w);
            w.clear();
        }
        for (size_t i = 0; i < words.size(); i++) {
            if (words[i] == "character") {
                row.chars.push_back(ParseChar(words[i], words[i + 1]));
                i++;
            } else {
                row.chars.push_back(ParseChar(words[i], ""));
            }
        }
        for (int c = 0; c < 13; c++) {
            const std::string& v = cells[2 + c];
            if (v == "—")
                row.cells[c] = "";
            else if (v.size() == 3 && v[2] == 'h')
                row.cells[c] = std::string(1, (char)std::stoi(v.substr(0, 2), nullptr, 16));
            else
                row.cells[c] = Sj(v);
        }
        rows.push_back(row);
    }
    return rows;
}

struct Result {
    uint32_t answer;
    ImeKeyEvent event;
};

Result Translate(const ImeKeyInput& in) {
    Result r{};
    memset(&r.event, 0xEE, sizeof r.event);  // every byte must be written
    r.answer = ImeTranslateKey(&in, &r.event);
    return r;
}

bool IsDoubleByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Checks a character result: answer 0, code 0, the text, the scan code kept
// for single-byte results only, the reserved bytes zero.
void ExpectText(const Result& r, const std::string& text, uint8_t scan, const std::string& what) {
    EXPECT_EQ(r.answer, 0u) << what;
    EXPECT_EQ(r.event.code, 0) << what;
    EXPECT_EQ(std::string(r.event.text, strnlen(r.event.text, 8)), text) << what;
    EXPECT_EQ(r.event.text[7], 0) << what;
    uint8_t want = !text.empty() && IsDoubleByte((uint8_t)text[0]) ? 0 : scan;
    EXPECT_EQ(r.event.scan, want) << what;
    EXPECT_EQ(r.event.reserved1, 0) << what;
    for (uint8_t b : r.event.reserved2) EXPECT_EQ(b, 0) << what;
}

void ExpectCode(const Result& r, uint16_t code, const std::string& what) {
    EXPECT_EQ(r.answer, 0u) << what;
    EXPECT_EQ(r.event.code, code) << what;
}

// A column the kana settings select, by status and Shift.
struct KanaSetting {
    const char* name;
    uint8_t status;
    bool shift;
    int column;
};
constexpr uint8_t kHalfKata = IME_ST_KATAKANA, kFullKata = IME_ST_KATAKANA | IME_ST_FULL,
                  kHiraHalf = IME_ST_HIRAGANA, kHiraFull = IME_ST_HIRAGANA | IME_ST_FULL,
                  kRomaji = IME_ST_ROMAJI;
const KanaSetting kKanaSettings[] = {
    {"half-width katakana, kana keys", kHalfKata, false, 0},
    {"half-width katakana, kana keys, Shift", kHalfKata, true, 1},
    {"hiragana (half setting), kana keys", kHiraHalf, false, 2},
    {"hiragana, kana keys", kHiraFull, false, 2},
    {"hiragana (half setting), kana keys, Shift", kHiraHalf, true, 3},
    {"hiragana, kana keys, Shift", kHiraFull, true, 3},
    {"full-width katakana, kana keys", kFullKata, false, 6},
    {"full-width katakana, kana keys, Shift", kFullKata, true, 7},
    {"half-width katakana, romaji", kHalfKata | kRomaji, false, 8},
    {"half-width katakana, romaji, Shift", kHalfKata | kRomaji, true, 9},
    {"full-width katakana, romaji", kFullKata | kRomaji, false, 10},
    {"hiragana, romaji", kHiraFull | kRomaji, false, 10},
    {"hiragana (half setting), romaji", kHiraHalf | kRomaji, false, 10},
    {"full-width katakana, romaji, Shift", kFullKata | kRomaji, true, 11},
    {"hiragana, romaji, Shift", kHiraFull | kRomaji, true, 12},
    {"hiragana (half setting), romaji, Shift", kHiraHalf | kRomaji, true, 12},
};

const Syllable& SyllableOf(char letter) {
    for (const Syllable& s : kSyllables)
        if (s.letter == (letter | 0x20)) return s;
    return kSyllables[0];
}

// A letter with romaji input on goes to the converter (kind by status):
// a vowel gives its kana at once, a consonant waits for the "a" after it.
void ExpectRomaji(const TableChar& c, uint16_t flags, uint8_t status, const std::string& what) {
    ImeResetRomaji();
    const Syllable& s = SyllableOf((char)c.ch);
    const char* kana = (status & 7) == kHalfKata   ? s.half
                       : (status & 7) == kFullKata ? s.katakana
                                                   : s.hiragana;
    std::string want = (status & 7) == kHalfKata ? Sj(kana) : Sj(kana);
    Result r = Translate(Key(c.ch, c.scan, flags, status));
    bool vowel = strchr("aeiou", c.ch | 0x20) != nullptr;
    if (vowel) {
        ExpectText(r, want, c.scan, what);
        return;
    }
    EXPECT_EQ(r.answer, (uint32_t)ROMAJI_HELD) << what;
    EXPECT_STREQ(r.event.text, "") << what;
    Result a = Translate(Key('a', 0x1E, VU_KC_CHAR | VU_KC_SCANCODE, status));
    ExpectText(a, want, 0x1E, what + " then a");
}

TEST(ImeKeys, EveryCharacterKeyInEveryColumn) {
    std::vector<Row> rows = ParseTable();
    ASSERT_EQ(rows.size(), 48u);
    for (const Row& row : rows) {
        ASSERT_EQ(row.chars.size(), 2u) << "row " << row.number;
        bool sawColumn[2] = {false, false};
        for (const TableChar& c : row.chars) {
            bool letter = (c.ch | 0x20) >= 'a' && (c.ch | 0x20) <= 'z';
            // The window system gives no character flag for a key word
            // with character 0 (Shift+0).
            uint16_t base = (uint16_t)((c.ch ? (int)VU_KC_CHAR : 0) | VU_KC_SCANCODE);
            std::string typed = c.ch ? std::string(1, (char)c.ch) : "";
            std::string key = "row " + std::to_string(row.number) + " " + c.name;

            // Half-width alphanumerics: the character as typed, romaji or not.
            for (uint8_t romaji : {uint8_t(0), kRomaji}) {
                uint16_t flags = (uint16_t)(base | (c.needsShift ? (int)VU_KC_SHIFT : 0));
                ExpectText(Translate(Key(c.ch, c.scan, flags, romaji)), typed, c.scan,
                           key + ", half-width alphanumerics");
            }
            // Full-width alphanumerics follow the character, not Shift.
            int column = c.needsShift ? 5 : 4;
            sawColumn[column - 4] = true;
            for (uint8_t romaji : {uint8_t(0), kRomaji})
                for (uint16_t shift : {uint16_t(0), uint16_t(VU_KC_SHIFT)})
                    ExpectText(
                        Translate(Key(c.ch, c.scan, base | shift, IME_ST_FULL | romaji)),
                        row.cells[column], c.scan,
                        key + ", full-width alphanumerics, column " + std::to_string(column));

            for (const KanaSetting& s : kKanaSettings) {
                uint16_t flags = (uint16_t)(base | (s.shift ? (int)VU_KC_SHIFT : 0));
                std::string what = key + ", " + s.name + ", column " + std::to_string(s.column);
                char up = (char)(c.ch & ~0x20);
                bool ownKanaKey = s.shift && (up == 'P' || up == 'E' || up == 'Z');
                if (letter && (s.status & kRomaji) && !ownKanaKey) {
                    ExpectRomaji(c, flags, s.status, what + " (romaji converter)");
                    continue;
                }
                ExpectText(Translate(Key(c.ch, c.scan, flags, s.status)), row.cells[s.column],
                           c.scan, what);
            }
        }
        EXPECT_TRUE(sawColumn[0] && sawColumn[1]) << "row " << row.number;
    }
}

// The backslash typed on a keyboard whose key is neither the ro key nor the
// yen key (scan code 2Bh) is the yen sign's own case in every kind.
TEST(ImeKeys, Backslash) {
    struct Case {
        uint8_t status;
        const char* text;  // UTF-8, or the byte itself
    };
    const Case cases[] = {
        {0, "\\"},
        {kRomaji, "\\"},
        {IME_ST_FULL, "￥"},
        {IME_ST_FULL | kRomaji, "￥"},
        {kHalfKata | kRomaji, "\\"},
        {kHalfKata, "|"},
        {kFullKata | kRomaji, "ー"},
        {kFullKata, "¬"},
        {kHiraFull | kRomaji, "ー"},
        {kHiraHalf | kRomaji, "ー"},
        {kHiraFull, "¬"},
        {kHiraHalf, "¬"},
    };
    for (const Case& c : cases) {
        std::string want = (uint8_t)c.text[0] < 0x80 ? std::string(c.text) : Sj(c.text);
        for (uint16_t shift : {uint16_t(0), uint16_t(VU_KC_SHIFT)})
            ExpectText(Translate(Key(0x5C, 0x2B, VU_KC_CHAR | VU_KC_SCANCODE | shift, c.status)),
                       want, 0x2B, "status " + std::to_string(c.status));
    }
}

// A key as the window system makes it and the command and text it
// translates to.
struct KeyCase {
    const char* what;
    uint16_t flags;
    uint8_t scan;
    uint16_t ch, vk;
    uint16_t code;
    const char* text;
};

// The input method's commands: the special scan codes, Alt with the key at
// 29h, space with Shift and Ctrl, Alt with F1 to F3.
TEST(ImeKeys, SpecialKeys) {
    const uint16_t S = VU_KC_SHIFT, C = VU_KC_CTRL, A = VU_KC_ALT, K = VU_KC_SCANCODE,
                   V = VU_KC_VIRTUALKEY, H = VU_KC_CHAR;
    const KeyCase cases[] = {
        {"space", H | V | K, 0x39, ' ', 16, IME_CMD_SPACE, " "},
        {"Shift+space", H | V | S, 0, ' ', 16, IME_CMD_NONE_169, " "},
        // With Ctrl the window system gives the key's unshifted character,
        // none for the space bar.
        {"Ctrl+space", V | K | C, 0x39, 0, 16, IME_CMD_CTRL_SPACE, ""},
        {"Ctrl+Shift+space", V | K | C | S, 0x39, 0, 16, 16, ""},
        {"Ctrl+Alt+space", V | K | C | A, 0x39, 0, 16, IME_CMD_CTRL_SPACE, ""},
        {"Alt+F1", V | K | A, 0x68, 0, 32, IME_CMD_KIND, ""},
        {"Alt+F2", V | K | A, 0x69, 0, 33, IME_CMD_ROMAJI, ""},
        {"Alt+F3", V | K | A, 0x6A, 0, 34, IME_CMD_WIDTH, ""},
        {"Alt+Shift+F1", V | K | A | S, 0x68, 0, 32, IME_CMD_KIND, ""},
        {"F1", V | K, 0x3B, 0, 32, 32, ""},
        {"Ctrl+F2", V | K | C, 0x5F, 0, 33, 33, ""},
        {"Alt+F4", V | K | A, 0x6B, 0, 35, 35, ""},
        {"Alt+29h", K | A, 0x29, '@', 0, IME_CMD_DEACTIVATE, "@"},
        {"29h", H | K, 0x29, '`', 0, 0, "`"},
        {"Ctrl+29h", K | C, 0x29, '@', 0, 0, "@"},
        {"Ctrl+Alt+29h", K | C | A, 0x29, '@', 0, 0, "@"},
        {"AFh", K, 0xAF, 0, 0, IME_CMD_WIDTH, ""},
        {"Shift+AFh", K | S, 0xAF, 0, 0, 0, ""},
        {"Shift+Ctrl+AFh", K | S | C, 0xAF, 0, 0, IME_CMD_WIDTH, ""},
        {"Alt+AFh", K | A, 0xAF, 0, 0, IME_CMD_WIDTH, ""},
        // B3h-B5h are virtual key 14 to the window system: the scan code wins.
        {"B3h", V | K, 0xB3, 0, 14, IME_CMD_ALPHANUMERIC, ""},
        {"Shift+B5h", V | K | S, 0xB5, 0, 14, IME_CMD_NONE_167, ""},
        {"Ctrl+B4h", V | K | C, 0xB4, 0, 14, 0, ""},
        {"B2h", K, 0xB2, 0, 0, IME_CMD_DEACTIVATE, ""},
        {"Shift+B6h", K | S, 0xB6, 0, 0, IME_CMD_HIRAGANA, ""},
    };
    for (const KeyCase& c : cases)
        for (uint8_t status : std::initializer_list<uint8_t>{uint8_t(0), kHiraFull | kRomaji,
                                                             kFullKata, uint8_t(7)}) {
            std::string what = std::string(c.what) + ", status " + std::to_string(status);
            Result r = Translate(Key(c.ch, c.scan, c.flags, status, c.vk));
            ExpectCode(r, c.code, what);
            EXPECT_STREQ(r.event.text, c.text) << what;
        }

    // The scan code table, each code alone, with Ctrl and Alt too.
    const uint16_t kPrinted[] = {161, 169, 0,   168, 162, 162, 0,   0, 133, 133,
                                 133, 160, 128, 0,   167, 130, 129, 0, 134};
    for (int i = 0; i <= 0xB9 - 0xA7; i++) {
        uint8_t scan = (uint8_t)(0xA7 + i);
        for (uint16_t mods : {uint16_t(0), C, A, uint16_t(C | A)})
            ExpectCode(Translate(Key(0, scan, K | mods, kHiraFull | kRomaji)), kPrinted[i],
                       "scan " + std::to_string(scan) + " mods " + std::to_string(mods));
    }
}

// Other virtual keys keep their code; Ctrl and Alt pass the character
// untranslated; a key without a character gives its character (none).
TEST(ImeKeys, VirtualKeysAndModifiers) {
    const uint16_t S = VU_KC_SHIFT, C = VU_KC_CTRL, A = VU_KC_ALT, K = VU_KC_SCANCODE,
                   V = VU_KC_VIRTUALKEY, H = VU_KC_CHAR;
    const KeyCase cases[] = {
        {"Enter", H | V | K, 0x1C, 0x0D, VU_VK_NEWLINE, VU_VK_NEWLINE, "\r"},
        {"keypad Enter", V | K, 0xE0, 0x0D, VU_VK_ENTER, VU_VK_ENTER, "\r"},
        {"Backspace", H | V | K, 0x0E, 0x08, VU_VK_BACKSPACE, VU_VK_BACKSPACE, "\b"},
        {"Escape", V | K, 0x01, 0x1B, VU_VK_ESC, VU_VK_ESC, "\x1b"},
        {"Tab", H | V | K, 0x0F, 0x09, VU_VK_TAB, VU_VK_TAB, "\t"},
        {"grey Up", V | K, 0x48, 0xE0, VU_VK_UP, VU_VK_UP, "\xe0"},
        {"grey Delete", V | K, 0x53, 0xE0, VU_VK_DELETE, VU_VK_DELETE, "\xe0"},
        {"Shift+Left", V | K | S, 0x4B, 0, VU_VK_LEFT, VU_VK_LEFT, ""},
        {"F12", V | K, 0x86, 0, VU_VK_F12, VU_VK_F12, ""},
        {"Ctrl+A", K | C, 0x1E, 'a', 0, 0, "a"},
        {"Ctrl+Shift+A", K | C | S, 0x1E, 'a', 0, 0, "a"},
        {"Alt+Q", K | A, 0x10, 'q', 0, 0, "q"},
        {"Ctrl+1", K | C, 0x02, '1', 0, 0, "1"},
        {"Ctrl with the yen key's character", K | C, 0x7D, 0x5C, 0, 0, "\\"},
        {"Alt+ro key", K | A, 0x73, 0x5C, 0, 0, "\\"},
        {"Ctrl+Shift+0", K | C | S, 0x0B, 0, 0, 0, ""},
        {"Ctrl+keypad 7", K | C, 0x47, '7', 0, 0, "7"},
        {"a key without a character", K, 0x79, 0, 0, 0, ""},
    };
    for (const KeyCase& c : cases)
        for (uint8_t status :
             std::initializer_list<uint8_t>{uint8_t(0), IME_ST_FULL, kHalfKata | kRomaji,
                                            kHiraFull | kRomaji, kFullKata, uint8_t(6)}) {
            ImeResetRomaji();
            std::string what = std::string(c.what) + ", status " + std::to_string(status);
            Result r = Translate(Key(c.ch, c.scan, c.flags, status, c.vk));
            ExpectCode(r, c.code, what);
            EXPECT_EQ(std::string(r.event.text, strnlen(r.event.text, 8)), c.text) << what;
            EXPECT_EQ(r.event.scan, c.scan) << what;
        }
    // Ctrl with a letter leaves the romaji converter alone: "k", Ctrl+A, "a"
    // still gives か.
    ImeResetRomaji();
    EXPECT_EQ(Translate(Key('k', 0x25, H | K, kHiraFull | kRomaji)).answer, ROMAJI_HELD);
    Translate(Key('a', 0x1E, K | C, kHiraFull | kRomaji));
    ExpectText(Translate(Key('a', 0x1E, H | K, kHiraFull | kRomaji)), Sj("か"), 0, "k Ctrl+a a");
}

// The keypad: the cursor keys without NumLock, the digits with it, in full
// and half width.
TEST(ImeKeys, Keypad) {
    const uint16_t K = VU_KC_SCANCODE, V = VU_KC_VIRTUALKEY, H = VU_KC_CHAR;
    struct Case {
        uint8_t scan;
        char ch;           // with NumLock
        uint16_t noChar;   // code without a character (0: none)
        const char* full;  // UTF-8
    };
    const Case cases[] = {
        {0x47, '7', VU_VK_HOME, "７"},
        {0x48, '8', VU_VK_UP, "８"},
        {0x49, '9', VU_VK_PAGEUP, "９"},
        {0x4B, '4', VU_VK_LEFT, "４"},
        {0x4C, '5', 0, "５"},
        {0x4D, '6', VU_VK_RIGHT, "６"},
        {0x4F, '1', VU_VK_END, "１"},
        {0x50, '2', VU_VK_DOWN, "２"},
        {0x51, '3', VU_VK_PAGEDOWN, "３"},
        {0x52, '0', VU_VK_INSERT, "０"},
        {0x53, '.', VU_VK_DELETE, "。"},
        {0x4A, '-', 0, "－"},
        {0x4E, '+', 0, "＋"},
    };
    const uint8_t kFull[] = {IME_ST_FULL, IME_ST_FULL | kRomaji, kFullKata, kFullKata | kRomaji,
                             kHiraFull,   kHiraFull | kRomaji};
    const uint8_t kHalf[] = {
        0, kRomaji, kHalfKata, kHalfKata | kRomaji, kHiraHalf, kHiraHalf | kRomaji};
    for (const Case& c : cases) {
        std::string key = "keypad " + std::string(1, c.ch);
        std::string typed(1, c.ch);
        for (uint8_t st : kFull) {
            std::string what = key + ", status " + std::to_string(st);
            ExpectText(Translate(Key((uint8_t)c.ch, c.scan, H | K, st)), Sj(c.full), c.scan, what);
            // Shift does not change the keypad.
            ExpectText(Translate(Key((uint8_t)c.ch, c.scan, H | K | VU_KC_SHIFT, st)), Sj(c.full),
                       c.scan, what + ", Shift");
        }
        for (uint8_t st : kHalf)
            ExpectText(Translate(Key((uint8_t)c.ch, c.scan, H | K, st)), typed, c.scan,
                       key + ", status " + std::to_string(st));
        // Without NumLock: as the window system gives it (a virtual key), and
        // a bare scan code.
        for (uint8_t st : std::initializer_list<uint8_t>{kHiraFull, uint8_t(0)}) {
            if (c.noChar) {
                Result v = Translate(Key(0, c.scan, V | K, st, c.noChar));
                ExpectCode(v, c.noChar, key + " as a virtual key");
                EXPECT_STREQ(v.event.text, "");
                ExpectCode(Translate(Key(0, c.scan, K, st)), c.noChar, key + " without NumLock");
            } else if (c.ch == '-' || c.ch == '+') {
                // The grey minus and plus are signs in full width even
                // without a character.
                std::string full = st & IME_ST_FULL ? Sj(c.full) : "";
                ExpectText(Translate(Key(0, c.scan, K, st)), full, c.scan, key + " without one");
            } else if (c.ch == '5') {
                Result r = Translate(Key(0, c.scan, K, st));
                ExpectCode(r, 0, "keypad 5 without NumLock");
                EXPECT_STREQ(r.event.text, "");
            }
        }
    }

    // Keypad "/" comes with scan code E0h; "," on keypads that have one.
    for (uint8_t scan : {uint8_t(0xE0), uint8_t(0x53)}) {
        ExpectText(Translate(Key('/', scan, H | K, kHiraFull)), Sj("／"), scan, "keypad /");
        ExpectText(Translate(Key('/', scan, H | K, kHiraHalf)), "/", scan, "keypad / half");
        ExpectText(Translate(Key(',', scan, H | K, kHiraFull | kRomaji)), Sj("，"), scan,
                   "keypad , full width is the full-width comma");
        ExpectText(Translate(Key(',', scan, H | K, IME_ST_FULL)), Sj("，"), scan,
                   "keypad , full-width alphanumerics");
        ExpectText(Translate(Key(',', scan, H | K, kHalfKata)), ",", scan, "keypad , half");
    }
    // Any other character with E0h has no translation.
    for (char ch : {'\r', '*', 'a', '7'}) {
        Result r = Translate(Key((uint8_t)ch, 0xE0, H | K, kHiraFull));
        EXPECT_EQ(r.answer, IME_KEY_NONE) << (int)ch;
    }
    // The keypad "*" is not a keypad key here: it is the "*" of the table.
    ExpectText(Translate(Key('*', 0x37, H | K, IME_ST_FULL)), Sj("＊"), 0x37, "keypad *");
}

// The Part's own examples and the ends of the ranges.
TEST(ImeKeys, EdgeCases) {
    const uint16_t S = VU_KC_SHIFT, K = VU_KC_SCANCODE, H = VU_KC_CHAR, V = VU_KC_VIRTUALKEY,
                   A = VU_KC_ALT;
    // Hiragana, romaji on: "k" is held back, "a" then gives か.
    ImeResetRomaji();
    Result k = Translate(Key('k', 0x25, H | K, kHiraFull | kRomaji));
    EXPECT_EQ(k.answer, (uint32_t)ROMAJI_HELD);
    EXPECT_STREQ(k.event.text, "");
    ExpectText(Translate(Key('a', 0x1E, H | K, kHiraFull | kRomaji)), Sj("か"), 0, "ka");
    // Half-width katakana from the converter keeps the scan code.
    Translate(Key('k', 0x25, H | K, kHalfKata | kRomaji));
    ExpectText(Translate(Key('a', 0x1E, H | K, kHalfKata | kRomaji)), Sj("ｶ"), 0x1E, "ka half");
    // Up to three kana at once: "tcha".
    ImeResetRomaji();
    for (char c : {'t', 'c', 'h'})
        Translate(Key((uint8_t)c, JisScan(c), H | K, kHiraFull | kRomaji));
    ExpectText(Translate(Key('a', 0x1E, H | K, kHiraFull | kRomaji)), Sj("っちゃ"), 0, "tcha");
    // Hiragana, romaji off: Q gives た, with Shift nothing.
    ExpectText(Translate(Key('q', 0x10, H | K, kHiraFull)), Sj("た"), 0, "q");
    ExpectText(Translate(Key('Q', 0x10, H | K | S, kHiraFull)), "", 0x10, "Shift+q");
    // Full-width katakana, romaji on: Shift+Z gives ッ, "1" gives １.
    ExpectText(Translate(Key('Z', 0x2C, H | K | S, kFullKata | kRomaji)), Sj("ッ"), 0, "Shift+z");
    ExpectText(Translate(Key('1', 0x02, H | K, kFullKata | kRomaji)), Sj("１"), 0, "1");
    // With Shift the key at 29h is no command: its character is translated.
    ExpectText(Translate(Key('~', 0x29, H | K | S, IME_ST_FULL)), Sj("￣"), 0, "Shift+29h");
    ExpectText(Translate(Key('~', 0x29, H | K | S | A, IME_ST_FULL)), "~", 0x29, "Alt+Shift+29h");
    // A capital typed without Shift (Caps Lock) goes to the converter.
    ImeResetRomaji();
    ExpectText(Translate(Key('E', 0x12, H | K, kFullKata | kRomaji)), Sj("エ"), 0x12, "Caps E");
    // Full-width alphanumerics: a, A, the yen key.
    ExpectText(Translate(Key('a', 0x1E, H | K, IME_ST_FULL)), Sj("ａ"), 0, "a");
    ExpectText(Translate(Key('A', 0x1E, H | K | S, IME_ST_FULL)), Sj("Ａ"), 0, "A");
    ExpectText(Translate(Key(0x5C, 0x7D, H | K, IME_ST_FULL)), Sj("￥"), 0, "yen key");
    // Keypad 7: ７ with NumLock in full width, the home code without.
    ExpectText(Translate(Key('7', 0x47, H | K, IME_ST_FULL)), Sj("７"), 0, "keypad 7");
    ExpectCode(Translate(Key(0, 0x47, V | K, IME_ST_FULL, VU_VK_HOME)), VU_VK_HOME, "home");
    // Alt+F1 cycles the kind; Shift+space is no action.
    ExpectCode(Translate(Key(0, 0x68, V | K | A, kHiraFull, VU_VK_F1)), IME_CMD_KIND, "Alt+F1");
    ExpectCode(Translate(Key(' ', 0, V | H | S, kHiraFull, VU_VK_SPACE)), IME_CMD_NONE_169,
               "Shift+space");
    // A half-width katakana from the keyboard (scan code 0) reaches the
    // table and is dropped; as an alphanumeric it is typed as it is.
    for (uint8_t st : std::initializer_list<uint8_t>{IME_ST_FULL, kHalfKata, kHalfKata | kRomaji,
                                                     kFullKata, kHiraFull, kHiraHalf | kRomaji})
        EXPECT_EQ(Translate(Key(0xB1, 0, H, st)).answer, IME_KEY_NONE) << (int)st;
    ExpectText(Translate(Key(0xB1, 0, H, 0)), "\xb1", 0, "ｱ as typed");
    // A double-byte character from the keyboard: whole as an alphanumeric,
    // dropped where the table would be asked.
    const std::string a = Sj("あ");
    uint16_t pair = (uint8_t)a[0] | (uint8_t)a[1] << 8;
    ExpectText(Translate(Key(pair, 0, H, kRomaji)), a, 0, "あ typed");
    EXPECT_EQ(Translate(Key(pair, 0, H, kHiraFull | kRomaji)).answer, IME_KEY_NONE);
    // Characters with no row: DEL, a control character without a virtual key.
    for (uint16_t ch : {0x7F, 0x1F, 0x20})
        EXPECT_EQ(Translate(Key(ch, 0, H, kHiraFull)).answer, IME_KEY_NONE) << ch;
    // Status cases 6 and 7 have no translation for a character key.
    for (uint8_t st : std::initializer_list<uint8_t>{uint8_t(6), uint8_t(7), uint8_t(6 | kRomaji),
                                                     uint8_t(7 | kRomaji)})
        EXPECT_EQ(Translate(Key('a', 0x1E, H | K, st)).answer, IME_KEY_NONE) << (int)st;
}

// The whole way: BIOS key words into the PC's keyboard, the window system's
// poll, the input hook, the translation and the composition, Enter, and the
// text in the entry field that has the focus.
struct ImeKeysTyped : ::testing::Test, ImePc {
    void SetUp() override {
        s.Start([](std::string&) { ASSERT_NE(GaSetUp(false), 0); });
        ASSERT_NE(s.anchor, nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenActiveField());
    }
    void TearDown() override {
        Shift(0);
        s.Stop();
    }
};

TEST_F(ImeKeysTyped, JisKeysInEveryKind) {
    struct Stroke {
        uint16_t word;
        uint8_t shift;
    };
    const Stroke kAltF1 = {0x6800, 8}, kAltF2 = {0x6900, 8}, kAltF3 = {0x6A00, 8};
    struct Case {
        const char* what;
        std::vector<Stroke> keys;
        const char* text;  // UTF-8, what the field receives
    };
    // In order: each case starts in the kind, width and input method the
    // cases before it left.
    const Case cases[] = {
        {"hiragana, romaji: ka", {{0x256B, 0}, {0x1E61, 0}}, "か"},
        {"Shift+E", {{0x1245, 2}}, "ぃ"},
        {"keypad comma", {{0x532C, 0}}, "，"},
        {"keypad 7 with NumLock", {{0x4737, 0}}, "７"},
        {"keypad /", {{0xE02F, 0}}, "／"},
        {"yen key", {{0x7D5C, 0}}, "ー"},
        {"ro key", {{0x735C, 0}}, "＼"},
        {"Shift and the ro key", {{0x735F, 2}}, "｜"},
        {"Shift+0", {{0x0B00, 2}}, "～"},
        {"1", {{0x0231, 0}}, "１"},
        {"romaji off: the Q key", {kAltF2, {0x1071, 0}}, "た"},
        {"katakana, kana keys: Q", {kAltF1, {0x1071, 0}}, "タ"},
        {"katakana, romaji: ka", {kAltF2, {0x256B, 0}, {0x1E61, 0}}, "カ"},
        {"half-width katakana: ka", {kAltF3, {0x256B, 0}, {0x1E61, 0}}, "ｶ"},
        {"half-width alphanumerics: a", {kAltF1, {0x1E61, 0}}, "a"},
        {"full-width alphanumerics: a", {kAltF3, {0x1E61, 0}}, "ａ"},
        {"Shift+A", {{0x1E41, 2}}, "Ａ"},
        {"yen key in full-width alphanumerics", {{0x7D5C, 0}}, "￥"},
        {"keypad comma in full-width alphanumerics", {{0x532C, 0}}, "，"},
        {"hiragana again: a", {kAltF1, {0x1E61, 0}}, "あ"},
    };
    for (const Case& c : cases) {
        for (const Stroke& k : c.keys) Press(k.word, k.shift);
        // A composition still open goes to the field with Enter; a
        // half-width character went there at once.
        if (!Text(data->compositionField).empty()) Press(0x1C0D);
        EXPECT_EQ(Text(field), Sj(c.text)) << c.what;
        EXPECT_EQ(Text(data->compositionField), "") << c.what;
        VuSetWindowText(field, "");
        Pump();
    }
}

}  // namespace
