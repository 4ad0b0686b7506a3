// The conversion grammar: word costs, start and end classes, the groups
// that say what may stand before an ending, connection costs with their
// rules, collocation codes, the start context and the end values.
#include <string.h>

#include "kkc_internal.h"

namespace {

// ---- Groups --------------------------------------------------------------------
// What may stand before an ending of each group, as form codes and word
// types. N: nouns and what works like one; P: the forms that end a
// predicate; V: the continuative stems; T: what takes the past and te forms.
struct GroupSpec {
    // Index into g_groups, 0 to 180. Numbers without an entry keep an empty set and accept
    // nothing.
    uint8_t group;
    // Decimal codes and set letters, separated by spaces; "V 17" stands for 28, 11, 12, 37 and 17.
    const char* codes;
};
constexpr GroupSpec kGroupSpecs[] = {
    {0, "11 12 13 16 18 19 20 21 22"},
    {95,
     "11 13 19 20 21 22 28 31 32 34 37 42 43 45 46 47 48 49 50 52 53 55 56 58 60 62 63 64 65 66 "
     "67 68 69 70 71 72 73 74 75 76 77 78 79 80 81 82 83 84 85 86 87 88 89 90 91 94 95 96 97 "
     "101 102 103 104 105 106 107 108 109 110 111 112"},
    {1, "N"},
    {2, "V"},
    {3, "11 16 19 25 28 31 71 72 81 84 87 88 89 92 94 97 102"},
    {4, "19"},
    {5, "28 42"},
    {6, "42"},
    {12, "31"},
    {13, "63"},
    {14, "31 43 66"},
    {16, "44"},
    {17, "32 33 44 50"},
    {18, "31"},
    {19, "31 63"},
    {20, "N P"},
    {21, "V 17"},
    {22, "P 19 25"},
    {23, "P 25"},
    {24, "31"},
    {25, "P 19 34 90"},
    {26, "30"},
    {28, "27"},
    {29, "4 35"},
    {30, "25"},
    {31, "P"},
    {33, "69 70"},
    {34, "69 70"},
    {35, "69 70"},
    {36, "69 70"},
    {38, "69 70"},
    {39, "N"},
    {40, "69 70"},
    {42, "69 70"},
    {43, "69 70"},
    {44, "69 70 25"},
    {46, "69 70 25"},
    {47, "25 46"},
    {49, "69 70 25"},
    {52, "P"},
    {53, "31 63 76"},
    {54, "31 63 76"},
    {55, "31 63 76"},
    {57, "63 76"},
    {58, "31 63 76"},
    {59, "31 76"},
    {60, "31 63 76 49 43"},
    {61, "31 63 76 49 43"},
    {63, "31 63 76 49"},
    {64, "31 63 76 49"},
    {65, "19"},
    {66, "19"},
    {68, "19 31"},
    {70, "31 63"},
    {72, "20 21"},
    {73, "16 18 19 20"},
    {77, "17 51"},
    {78, "17"},
    {79, "16 19"},
    {80, "15"},
    {88, "28"},
    {90, "26"},
    {91, "19 31"},
    {92, "28 19"},
    {93, "19 31 63"},
    {94, "P 19"},
    {97, "11 12 69"},
    {99, "11 12"},
    {100, "31 11 12"},
    {101, "T 42"},
    {102, "T"},
    {103, "T"},
    {104, "V"},
    {105, "V"},
    {106, "V"},
    {107, "V"},
    {109, "V"},
    {110, "V"},
    {111, "26 11 12 37 42"},
    {112, "26 11 12 36"},
    {115, "V"},
    {116, "31 63"},
    {117, "V 17"},
    {118, "V"},
    {119, "N 31"},
    {120, "N"},
    {121, "N"},
    {122, "N"},
    {123, "N"},
    {124, "N"},
    {125, "V"},
    {126, "P"},
    {127, "N"},
    {128, "N"},
    {129, "N 31"},
    {130, "N"},
    {131, "N"},
    {132, "N 31"},
    {133, "16 18 19 20 87 92"},
    {134, "N 31"},
    {136, "N 31 63"},
    {137, "N 31"},
    {138, "N"},
    {139, "31"},
    {140, "16 18 19 20 43 92"},
    {141, "16 18 19 20 43 92"},
    {142, "N 31 63"},
    {143, "16 18 19 20 31 43 63"},
    {144, "19 31 43 63"},
    {145, "19 31 63"},
    {146, "19 31"},
    {147, "19 31"},
    {148, "P 19 87 92"},
    {149, "19"},
    {150, "N 78 80 81"},
    {151, "N 78 80 81"},
    {152, "N 78 80 81"},
    {153, "N 78 80 81"},
    {154, "N 78 80 81"},
    {157, "18"},
    {159, "69 70"},
    {160, "69 70 25"},
    {162, "18 25"},
    {163, "18"},
    {164, "18"},
    {165, "18 25"},
    {166, "18 25"},
    {167, "18 25"},
    {168, "18 25"},
    {169, "18 25"},
    {170, "10"},
    {171, "9"},
    {172, "14"},
    {173, "8"},
    {174, "7"},
    {175, "6"},
    {176, "5"},
    {177, "3"},
    {178, "2"},
    {179, "1"},
    {180, "1 2"},
};
// These sets hold numbers only, so AddCodes goes just one level deep when it expands a letter.
constexpr const char* kSetN = "11 16 18 19 20 21 22 25 28 31 71 72 81 84 87 88 89 92 94 97 102";
constexpr const char* kSetP = "31 43 48 52 58 60 62 63 64 65 66";
constexpr const char* kSetV = "28 11 12 37";
constexpr const char* kSetT = "28 29 11 12 37 41 45 59 61";

// One group's answer to two questions: may a code stand before the ending, and what does it cost.
// The two are filled separately, so a cost can exist for a code that the set refuses.
struct Group {
    uint8_t set[16];  // bit per code 1-127
    int8_t cost[128];
};
Group g_groups[181];
// Guards the one-time setup in Prepare, which the lookup functions call first.
bool g_ready;

// Endings that passed the checks in Prepare, packed without gaps, so an index here can differ from
// the index in g_kkcEndingSource.
KkcEnding g_endings[600];
int g_endingTotal;
// For each last key code, up to 48 indices into g_endings. This lets a caller match endings from
// the back of the input.
uint16_t g_byCode[256][48];
uint8_t g_byCodeCount[256];

// Adds to the set without clearing it, so letters and numbers can be mixed. Only digits, spaces
// and capitals move s forward, so a spec may contain nothing else.
void AddCodes(Group& g, const char* s) {
    while (*s) {
        while (*s == ' ') s++;
        if (!*s) break;
        if (*s >= 'A' && *s <= 'Z') {
            // Any capital other than N, P and V is read as T.
            const char* sub = *s == 'N' ? kSetN : *s == 'P' ? kSetP : *s == 'V' ? kSetV : kSetT;
            AddCodes(g, sub);
            s++;
            continue;
        }
        int v = 0;
        while (*s >= '0' && *s <= '9') v = v * 10 + (*s++ - '0');
        // Bits run from the high end of each byte: code 28 is byte 3, mask 0x80 >> 4 = 0x08.
        // KkcGroupAccepts relies on the same order. Codes outside 1-127 are dropped.
        if (v > 0 && v < 128) g.set[v >> 3] |= (uint8_t)(0x80 >> (v & 7));
    }
}

void Prepare() {
    if (g_ready) return;
    g_ready = true;
    // The sets must be complete before the cost loop, which tests them for code 25.
    for (const GroupSpec& gs : kGroupSpecs) AddCodes(g_groups[gs.group], gs.codes);
    for (int gi = 0; gi < 181; gi++) {
        Group& g = g_groups[gi];
        // Group 3 has its own costs, and groups 120 to 154 share a smaller list. Codes not named
        // here cost 0.
        if (gi == 3) {
            g.cost[11] = 1;
            g.cost[28] = 2;
            g.cost[31] = 9;
        } else if (gi >= 120 && gi <= 154) {
            g.cost[11] = 1;
            g.cost[28] = 2;
        }
        // Code 25 costs 9 in each group that accepts it, also where it came in through the letter
        // N, as in group 1.
        if (g.set[25 >> 3] & (0x80 >> (25 & 7))) g.cost[25] = 9;
    }
    for (int i = 0; i < g_kkcEndingSourceCount && g_endingTotal < 600; i++) {
        const KkcEndingSource& src = g_kkcEndingSource[i];
        KkcEnding& e = g_endings[g_endingTotal];
        memset(&e, 0, sizeof e);
        size_t len = strlen(src.text);
        // A skipped source leaves g_endingTotal as it is, so the next one clears and reuses the
        // same slot. The comparison keeps room for the terminator.
        if (len >= sizeof e.text) continue;
        int n = 0;
        bool ok = true;
        for (size_t k = 0; k < len && ok;) {
            uint8_t c;
            // Each step turns one or more bytes of text into one key code. A text that can't be
            // converted, or that needs more than six codes, is left out as a whole.
            int used = KeyCodeOf((const uint8_t*)src.text + k, (int)(len - k), &c, 0);
            if (!used || n >= 6)
                ok = false;
            else {
                e.codes[n++] = c;
                k += (size_t)used;
            }
        }
        if (!ok) continue;
        e.count = (uint8_t)n;
        e.form = src.form;
        e.adjust = src.adjust;
        e.group = src.group;
        memcpy(e.text, src.text, len);
        e.textLength = (uint8_t)len;
        uint8_t last = e.codes[n - 1];
        // Past 48 endings for one code, the ending still gets its place in g_endings but can't be
        // found through this index.
        if (g_byCodeCount[last] < 48)
            g_byCode[last][g_byCodeCount[last]++] = (uint16_t)g_endingTotal;
        g_endingTotal++;
    }
}

}  // namespace

const KkcEnding* g_kkcEndings = g_endings;
// Stays 0 until the first KkcEndingsFor call; the group lookups run Prepare but don't set it.
int g_kkcEndingCount;

// Returns indices into g_kkcEndings for the endings whose last key code is the given one. The
// array is static, so the caller must not free it.
const uint16_t* KkcEndingsFor(uint8_t code, int* count) {
    Prepare();
    g_kkcEndingCount = g_endingTotal;
    *count = g_byCodeCount[code];
    return g_byCode[code];
}

// Out-of-range groups and codes are refused, not reported. Group 4 with code 19 reads byte 2,
// shifts it right by 4 and gets 1.
int KkcGroupAccepts(int group, int code) {
    Prepare();
    if (group < 0 || group > 180 || code <= 0 || code >= 128) return 0;
    return g_groups[group].set[code >> 3] >> (7 - (code & 7)) & 1;
}

// Doesn't check membership: group 133 gives cost 1 for code 11 although it refuses that code. Ask
// KkcGroupAccepts first.
int KkcGroupCost(int group, int code) {
    Prepare();
    if (group < 0 || group > 180 || code <= 0 || code >= 128) return 0;
    int c = g_groups[group].cost[code];
    // Keeps the result at 0 or more, so it can't be mistaken for the -1 with which KkcAcceptWord
    // refuses.
    return c < 0 ? 0 : c;
}

// ---- Costs and classes ---------------------------------------------------------

int KkcWordCost(const KkcWord* w) {
    // One row for each set of classes named at its right, one column for each priority. Costs fall
    // or stay level as the priority rises, so a higher priority is preferred.
    static const uint8_t kCost[][8] = {
        {50, 50, 50, 50, 50, 50, 50, 50},  // 0
        {19, 16, 14, 13, 11, 10, 8, 0},    // 1, 6, 9, 16
        {14, 11, 10, 9, 8, 7, 5, 5},       // 2
        {5, 5, 5, 5, 5, 5, 5, 0},          // 3, 4
        {23, 20, 19, 18, 17, 16, 15, 15},  // 5
        {9, 7, 7, 7, 7, 7, 5, 5},          // 7
        {18, 16, 16, 16, 16, 16, 15, 15},  // 8
        {13, 10, 9, 8, 7, 6, 5, 5},        // 10
        {19, 16, 15, 14, 13, 12, 11, 11},  // 11
    };
    // The mask keeps the column inside the eight entries of a row.
    int p = w->priority & 7;
    int cost = 0;
    switch (w->cls) {
        case 0: cost = kCost[0][p]; break;
        case 1:
        case 6:
        case 9:
        case 16: cost = kCost[1][p]; break;
        case 2: cost = kCost[2][p]; break;
        case 3:
        case 4: cost = kCost[3][p]; break;
        case 5: cost = kCost[4][p]; break;
        case 7: cost = kCost[5][p]; break;
        case 8: cost = kCost[6][p]; break;
        case 10: cost = kCost[7][p]; break;
        case 11: cost = kCost[8][p]; break;
        case 17: {
            int n = w->length;
            // Short words of this class are dearer than the formula would make them: length 2
            // costs 30, length 3 costs 6 * 3 + 9 = 27, length 4 costs 33.
            cost = n <= 2 ? 30 : 6 * n + 9;
            break;
        }
        // Covers classes 12 to 15, among others, which add nothing here.
        default: cost = 0;
    }
    // Surcharges come on top of the table: a class 1 word of priority 7 with this bit costs 0 +
    // 10.
    if (w->cls == 1 && (w->attrWord & 0x400)) cost += 10;
    // For example, a class 2 word of priority 0 with one of these bits costs 14 + 3 = 17. Several
    // of the bits still add 3 only once.
    if ((w->cls == 2 || w->cls == 5) && (w->attrWord & 0x7000)) cost += 3;
    return cost;
}

namespace {
// Columns of kConnect by word class. The entry for class 1 is not used, as that class goes by
// type; 255 means no column.
constexpr uint8_t kStartByClass[18] = {255, 0, 9,  9, 9, 10, 13,  9,  11,
                                       14,  9, 12, 6, 7, 8,  255, 13, 15};
constexpr uint8_t kStartByType[23] = {255, 3, 3, 3, 3,  3, 3, 3, 3, 3, 3, 2,
                                      3,   2, 3, 3, 11, 3, 3, 1, 4, 4, 5};
constexpr uint8_t kEndByClass[18] = {0,  0,  13, 16, 17, 18, 19, 14, 18,
                                     20, 15, 18, 11, 11, 12, 0,  19, 21};
// Types 0 to 10 have no end class of their own: KkcEndClassOfWord turns their 255 into 0, while
// KkcEndClassOfForm passes it on.
constexpr uint8_t kEndByType[23] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 3,
                                    2,   1,   255, 255, 1,   255, 1,   1,   5,   2,   9};
constexpr uint8_t kEndByForm[103] = {
    // 25-127
    0, 0, 0, 2, 0, 0, 6, 4, 0, 4, 0, 0, 2, 0, 0, 2, 0, 2, 6, 0, 0, 2, 2, 4, 5, 2,
    0, 6, 4, 0, 2, 9, 0, 4, 0, 6, 0, 4, 6, 6, 6, 4, 2, 5, 7, 7, 7, 7, 9, 9, 9, 8,
    7, 7, 9, 7, 8, 9, 9, 9, 7, 9, 9, 9, 9, 4, 9, 0, 0, 1, 4, 0, 0, 0, 0, 0, 2, 2,
    2, 7, 7, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
// KkcEndClassOfForm indexes with form - 25 for forms 25 to 127, which takes 127 - 25 + 1 = 103
// entries.
static_assert(sizeof kEndByForm == 103);
}  // namespace

// Class 1 is split by type, the other classes have one value each: class 1 type 19 gives 1, class
// 9 gives 14. KkcConnectionCost treats 255 as free.
uint8_t KkcStartClassOf(int cls, int type) {
    if (cls == 1) return type >= 0 && type <= 22 ? kStartByType[type] : 255;
    return cls >= 0 && cls < 18 ? kStartByClass[cls] : 255;
}

// Unlike the start class, a missing value becomes 0, so a bare word always gets a row of kConnect.
uint8_t KkcEndClassOfWord(int cls, int type) {
    uint8_t v;
    if (cls == 1)
        v = type >= 0 && type <= 22 ? kEndByType[type] : 255;
    else
        v = cls >= 0 && cls < 18 ? kEndByClass[cls] : 255;
    return v == 255 ? 0 : v;
}

// Forms 23, 24 and those out of range give 255, which connects at no cost.
uint8_t KkcEndClassOfForm(int form) {
    uint8_t v = 255;
    if (form >= 1 && form <= 22)
        v = kEndByType[form];
    else if (form >= 25 && form <= 127)
        v = kEndByForm[form - 25];
    // Rows 1 and 3 are for bare words. Type 19 ends a word in class 1, but as the form of an
    // ending it gives 9.
    if (v == 1 || v == 3) v = 9;
    return v;
}

// Takes the first and last form of a chain of endings and gives a code only if they are equal,
// except that 78 followed by 85 or 86 counts as 78 alone. So 78 to 85 gives 3, 85 to 85 gives 7,
// and 78 to 80 gives 255.
uint8_t KkcParticleCode(int firstForm, int lastForm) {
    if (firstForm == 78 && (lastForm == 85 || lastForm == 86)) return 3;
    if (lastForm != firstForm) return 255;
    switch (lastForm) {
        case 22: return 16;
        case 43: return 12;
        case 49: return 2;
        case 56: return 5;
        case 75: return 8;
        case 76: return 4;
        case 77: return 1;
        case 78: return 3;
        case 80: return 11;
        case 81: return 6;
        case 85: return 7;
        case 86: return 9;
    }
    return 255;
}

// Returns -1 to refuse the word, otherwise the extra cost of joining it to its first ending. A
// negative firstEnding means no ending; other values must be valid indices into g_endings.
int KkcAcceptWord(const KkcWord* w, int t, int firstEnding) {
    const KkcEnding* e = firstEnding >= 0 ? &g_endings[firstEnding] : nullptr;
    // Without a form code the class decides. The first list stands only without an ending, class
    // 12 also before forms 81 and 82, and other classes are refused.
    if (t == 0) {
        switch (w->cls) {
            case 2:
            case 3:
            case 4:
            case 7:
            case 10:
            case 13:
            case 14:
            case 15: return e ? -1 : 0;
            case 12: return (!e || e->form == 81 || e->form == 82) ? 0 : -1;
        }
        return -1;
    }
    // Group 0 lists the codes that can stand with no ending: 19 is accepted, 28 is not.
    if (!e) return KkcGroupAccepts(0, t) ? 0 : -1;
    // The set is tested before the cost because KkcGroupCost also answers for refused codes.
    // Before an ending of group 3, code 31 costs 9 and code 20 is refused.
    if (!KkcGroupAccepts(e->group, t)) return -1;
    return KkcGroupCost(e->group, t);
}

// ---- Connection ------------------------------------------------------------------

namespace {
// Plain costs in the table lie between -12 and 15, so values from 1000 up can safely mark a rule
// number.
constexpr int R(int n) { return 1000 + n; }
// Rows are the end class of the left node, columns the start class of the right one. Negative
// values favour a connection. Row 0 also serves when there is no left node.
constexpr int16_t kConnect[22][16] = {
    {-7, 0, 0, 10, 0, 10, 3, 7, 0, 0, 0, 0, -12, 0, 0, -7},
    {0, R(51), R(51), 2, 0, 10, 3, 7, 0, R(56), R(53), 0, -5, 0, 0, 0},
    {0, 0, 0, 0, 0, 10, -3, 15, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, R(51), 0, 0, 0, 10, -3, 7, 0, R(56), R(53), 0, -5, 0, 0, 0},
    {15, 15, 15, 15, 15, 15, 5, -7, 0, 15, 0, 0, 0, 15, 15, 15},
    {0, 0, 0, 0, 0, 10, 0, 7, 0, -2, 0, 0, 0, 0, -2, 0},
    {0, -2, 0, 0, 0, 10, 0, -7, 0, -2, 0, 0, 0, 0, -2, 0},
    {0, 0, 0, 0, 0, 10, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 10, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 10, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, -3, 7, 0, 7, 0, 0, 0, 7, 7, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, 0, 0, 0},
    {R(92), R(52), R(52), 10, 10, 10, 10, 10, 10, R(58), 10, 10, 10, 10, 10, R(92)},
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, R(74), 10, -5, 10, 10},
    {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, R(82), 10},
    {10, R(54), R(54), R(54), 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {10, R(55), R(55), R(55), 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {0, R(57), R(57), R(61), 10, 0, 3, 7, 0, R(60), R(59), R(79), R(85), 0, 0, 0},
    {0, 0, 0, 5, 10, 10, 3, 7, 0, 0, 0, R(73), 0, 0, 0, 0},
    {0, R(62), R(62), 5, 10, 10, 3, 7, 0, 0, -6, 10, R(83), 0, R(84), 0},
    {-7, 0, 0, 10, 0, 10, 3, 7, 0, 0, 0, 0, -12, 0, 0, -7},
};

// F and G are the attribute words of the left and right word; a missing node or word reads as no
// bits set.
int Rule(int rule, const KkcNode* x, const KkcNode* y) {
    int F = x && x->word ? x->word->attrWord : 0;
    int G = y && y->word ? y->word->attrWord : 0;
    bool xw800 = x && x->word && (x->word->attributes & 0x800);
    bool yw800 = y && y->word && (y->word->attributes & 0x800);
    int c = 0;
    switch (rule) {
        case 51:
            // The parts add up: F with 0x100 and G with 0x400 give 5 - 10 = -5.
            c = (F & 0x100) ? 5 : 0;
            if (F & 0x200) c -= 1;
            if (G & 0x100) c += 5;
            if (G & 0x400) c -= 10;
            return c;
        case 52:
            // Attribute 0x800 of the right word chooses which bit of F earns the discount. With F
            // = 0x1000, G = 0 and that attribute clear, the result is -3 + 10 = 7.
            c = (F & (yw800 ? 0x4000 : 0x1000)) ? -3 : 0;
            if (!(G & 0x10) && !(F & 0x200)) c += 10;
            if (G & 0x400) c -= 10;
            return c;
        case 53:
            c = -10;
            if (G & (xw800 ? 0x4000 : 0x1000)) c -= 3;
            // The base of -10 holds only if one of these bits is set; otherwise it is cancelled
            // and the result is 0 or -3.
            return ((F & 0x8) || (G & 0x200)) ? c : c + 10;
        case 54: return (G & 0x40) ? 0 : 10;
        case 55: return (G & 0x20) ? 0 : 10;
        case 56: return ((F & 0x100) ? 5 : 0) + ((G & 0x400) ? 1 : 0);
        case 57: return ((F & 0x400) ? 1 : 0) + ((G & 0x100) ? 5 : 0);
        case 58: return (G & 0x800) ? 5 : 10;
        // Row 18 is shared by word classes 5, 8 and 11, so the start class of x (10, 11 or 12)
        // tells them apart. Rules 59, 79 and 85 each favour a left word with the same start class
        // as the right one.
        case 59: return (x && (F & 0x8) && x->startClass == 10) ? -10 : 0;
        case 60: return ((F | G) & 0x400) ? 1 : 0;
        case 61: return !x ? 0 : x->startClass == 11 ? 2 : 5;
        case 62: return (G & 0x400) ? -10 : 0;
        case 73: return -10;
        case 74: return (F & 0x8) ? -10 : 10;
        case 79: return (x && (F & 0x8) && x->startClass == 11) ? -10 : 0;
        // Needs at least one common bit within 0x178; bits that only one of the words has don't
        // help.
        case 82: return (F & G & 0x178) ? 0 : 10;
        case 83: return (F & G & 0x178) ? -10 : 0;
        case 84:
            // The first match wins, so the order matters: F = 0x48 with G = 0x28 gives -7,
            // although the shared 0x8 alone would give -5.
            if ((F & 0x40) && (G & 0x20)) return -7;
            if (((F & G) & 0x10) || ((F & G) & 0x8)) return -5;
            if ((F & 0x8) && (G & 0x10)) return -4;
            return 0;
        case 85: return (x && x->startClass == 12) ? -3 : 0;
        case 92: return 10;
    }
    return 0;
}
}  // namespace

// A null x is the start of the input and uses row 0; y must not be null. End class 13 before start
// class 9 runs rule 58, which gives 5 or 10.
int KkcConnectionCost(const KkcNode* x, const KkcNode* y) {
    int row = x ? x->endClass : 0;
    int col = y->startClass;
    // Classes 255 have no row or column: they connect at no cost.
    if (row > 21 || col > 15) return 0;
    int v = kConnect[row][col];
    // A start class 14 node whose endings gave it end class 8 would find 0 in its row. It gets the
    // rule that row 20 holds for the bare word instead.
    if (x && x->startClass == 14 && y->startClass == 14 && x->endClass == 8) v = R(84);
    return v >= 1000 ? Rule(v - 1000, x, y) : v;
}

namespace {

// Items with flag 2 are matched against list B of the other word, items without it against list C.
// Flag 4 decides which of the two tests, ModifierTest or CaseTest, must hold.
enum : uint8_t { C_FLAG_2 = 2, C_FLAG_4 = 4 };

// Semantic items of list B: the items with codes 1-3 carry the connection
// types and the number mark, which say nothing about meaning.
bool IsSemantic(const KkcBItem& b) { return b.code > 3; }

bool HasSemanticB(const KkcWord* w) {
    for (int i = 0; i < w->bCount; i++)
        if (IsSemantic(w->b[i])) return true;
    return false;
}

bool HasBValue(const KkcWord* w, uint16_t value) {
    for (int i = 0; i < w->bCount; i++)
        if (IsSemantic(w->b[i]) && w->b[i].value == value) return true;
    return false;
}

// X modifies Y directly.
bool ModifierTest(const KkcNode* x, const KkcNode* y, int adjacent, int kase) {
    // Both ways below need direct neighbours and fewer than five ending characters on x.
    if (!adjacent || x->endingChars >= 5) return false;
    // First way: x carries particle 7 or 8. The second way instead goes by the end class of x and
    // needs a particle on y and a nonzero case.
    if ((x->particle == 7 || x->particle == 8) && (x->startClass == 1 || x->startClass == 2) &&
        (y->startClass == 2 || y->startClass == 3))
        return true;
    return y->particle != 255 && kase != 0 && (x->endClass == 5 || x->endClass == 6) &&
           (y->startClass == 1 || y->startClass == 2);
}

bool Pair(int a, int b, int p, int q) { return (a == p && b == q) || (a == q && b == p); }
bool In014(int v) { return v == 0 || v == 1 || v == 4; }

// X's particle fills the case c of Y.
bool CaseTest(const KkcNode* x, const KkcNode* y, int adjacent, int c) {
    int p = x->particle;
    // Directly before y, a word without any ending fills case 0.
    if (adjacent && x->endingChars == 0 && c == 0) return true;
    // Particles 7 and 8 stand in for each other in either direction.
    if (c == p || Pair(c, p, 7, 8)) return true;
    // With this attribute on y, cases 0, 1 and 4 are interchangeable as long as x has at most one
    // ending character.
    if ((y->word->attributes & 0x800) && x->endingChars < 2 && In014(c) && In014(p) &&
        !(!adjacent && c == 0 && p == 0))
        return true;
    bool y1to10 = y->type >= 1 && y->type <= 10;
    if ((c == 7 || c == 8) && p == 4 && y1to10) return true;
    // Voice 1 shifts the cases: particle 1 or 3 may fill case 7 or 8, and particle 7 or 8 may fill
    // case 1 or 4, within the given types and start class.
    if (y->voice == 1) {
        if ((c == 7 || c == 8) && y1to10 && (p == 3 || p == 1)) return true;
        if (c == 1 && y->type >= 1 && y->type <= 15 && (p == 8 || p == 7)) return true;
        if (c == 4 && y->startClass == 2 && (p == 8 || p == 7)) return true;
    }
    return false;
}

}  // namespace

// Returns the code of the first tie found, or 0 for none. The order of the checks decides, not the
// size of the code, so an early 4 hides a later 6.
int KkcCollocation(const KkcNode* x, const KkcNode* y, int adjacent) {
    if (!x || !y || !x->word || !y->word) return 0;
    const KkcWord* xw = x->word;
    const KkcWord* yw = y->word;
    if (xw->source == SRC_LEARN2 && yw->source == SRC_LEARN2) return 7;
    // Lists B and C: equal values tie the two clauses together.
    if (xw->cCount && yw->cCount) {
        for (int i = 0; i < xw->cCount; i++) {
            const KkcCItem& cx = xw->c[i];
            // Flag 2 items refer to list B and are left to the two blocks below.
            if (cx.flags & C_FLAG_2) continue;
            for (int j = 0; j < yw->cCount; j++) {
                const KkcCItem& cy = yw->c[j];
                if (cy.value != cx.value || (cy.flags & C_FLAG_2)) continue;
                // Exactly one of the two items must carry flag 4. If it is on x the modifier test
                // applies and gives 4; if it is on y the case test applies and gives 6.
                if ((cx.flags & C_FLAG_4) && !(cy.flags & C_FLAG_4) &&
                    ModifierTest(x, y, adjacent, cy.kase))
                    return 4;
                if (!(cx.flags & C_FLAG_4) && (cy.flags & C_FLAG_4) &&
                    CaseTest(x, y, adjacent, cy.kase))
                    return 6;
            }
        }
    }
    if (xw->cCount && HasSemanticB(yw)) {
        for (int i = 0; i < xw->cCount; i++) {
            const KkcCItem& cx = xw->c[i];
            if (!(cx.flags & C_FLAG_2) || !HasBValue(yw, cx.value)) continue;
            if (!(cx.flags & C_FLAG_4) && CaseTest(x, y, adjacent, cx.kase)) return 5;
            if ((cx.flags & C_FLAG_4) && ModifierTest(x, y, adjacent, cx.kase)) return 4;
        }
    }
    // Mirror of the block above with the item on y, so flag 4 selects the tests the other way
    // round.
    if (HasSemanticB(xw) && yw->cCount) {
        for (int j = 0; j < yw->cCount; j++) {
            const KkcCItem& cy = yw->c[j];
            if (!(cy.flags & C_FLAG_2) || !HasBValue(xw, cy.value)) continue;
            if (!(cy.flags & C_FLAG_4) && ModifierTest(x, y, adjacent, cy.kase)) return 4;
            if ((cy.flags & C_FLAG_4) && CaseTest(x, y, adjacent, cy.kase)) return 5;
        }
    }
    // Particle codes 6 and 16 come from forms 81 and 22. With one of them between neighbours, a
    // shared list B value is enough.
    if (adjacent && (x->particle == 6 || x->particle == 16)) {
        for (int i = 0; i < xw->bCount; i++)
            if (IsSemantic(xw->b[i]) && HasBValue(yw, xw->b[i].value)) return 3;
    }
    return 0;
}

// Rows are end classes, columns the classes from KkcCharClass. For end class 4 before a character
// of class 3, exact gives -5 and the other table 15 - 3 = 12.
int KkcEndValue(int endClass, int nextClass, int exact) {
    static const int8_t kExact[22][13] = {
        {0},
        {0},
        {0},
        {0},
        {0, 5, 5, -5, 5, 5, 5, 5, 5, 5, 0, 0, 5},
        {0, -2, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, -2, -2, -5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0},
        {0},
        {0},
        {0},
        {0},
        {0},
        {10, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0},
        {10, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -4, 0},
        {0},
        {0},
    };
    // The values are stored 3 higher than they are returned, so 6, 10 and 15 come out as 3, 7 and
    // 12.
    static const int8_t kBefore[22][13] = {
        {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
        {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
        {10, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {10, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
        {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 10, 15, 15},
        {10, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {10, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {6, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {6, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {6, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {10, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {10, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {10, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
        {10, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10, 6},
        {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
        {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
        {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    };
    // The character after the input has no column when there is none.
    if (endClass < 0 || endClass > 21 || nextClass < 0 || nextClass > 12) nextClass = 0;
    if (endClass < 0 || endClass > 21) return 0;
    return exact ? kExact[endClass][nextClass] : kBefore[endClass][nextClass] - 3;
}

int KkcStartContext(int before, KkcWord* out) {
    // Both entries are cleared whatever the count, so out must have room for two words.
    memset(out, 0, 2 * sizeof(KkcWord));
    auto set = [&](int i, int cls, uint32_t attr, uint16_t aw, int pri) {
        out[i].cls = (uint8_t)cls;
        out[i].attributes = attr;
        out[i].attrWord = aw;
        out[i].priority = (uint8_t)pri;
        out[i].source = SRC_SYSTEM;
    };
    switch (before) {
        case 0:
        case 9:
        // The start of the text, an opening bracket and an unclassified character all give the
        // same context.
        case 255: set(0, 14, 0, 0, 7); return 1;
        case 1:
        case 2:
            set(0, 1, 0x600800, 8, 7);
            set(1, 9, 0x200000, 376, 7);
            return 2;
        // Sentence ends give class 13 and commas class 12; these two share end class 11 in
        // kEndByClass.
        case 3: set(0, 13, 0, 0, 7); return 1;
        case 4: set(0, 12, 0, 0, 7); return 1;
        case 5: set(0, 1, 0x600800, 0, 0); return 1;
        case 6:
            set(0, 7, 0, 0, 7);
            set(1, 6, 0x200000, 0, 0);
            return 2;
        // Class 8 has end class 18, the row whose rules look at the start class of the left word.
        case 7: set(0, 8, 0x200000, 0, 7); return 1;
        case 10: set(0, 1, 0x600800, 0, 7); return 1;
        case 11: set(0, 15, 0, 0, 7); return 1;
        case 12: set(0, 6, 0x200000, 0, 7); return 1;
    }
    set(0, 1, 0x20000, 0, 7);
    return 1;
}

// Gives single-byte characters and their full-width forms the same class where both are listed.
// 255 means there is no character; 0 covers the rest, kanji and hiragana included.
int KkcCharClass(const char* s) {
    if (!s || !*s) return 255;
    uint8_t a = (uint8_t)s[0];
    // A lead byte with nothing after it is judged as a single byte too, so s[1] is not used as
    // half of a pair.
    if (!KkcIsLead(a) || !s[1]) {
        if ((a >= 'A' && a <= 'Z') || (a >= 'a' && a <= 'z') || a == '&' || a == '`') return 1;
        // Half-width katakana. The long-vowel mark 0xB0 and the voicing marks 0xDE and 0xDF are
        // left out and give 0.
        if ((a >= 0xA6 && a <= 0xAF) || (a >= 0xB1 && a <= 0xDD)) return 2;
        if (a == '.' || a == '?' || a == '!') return 3;
        if (a == ',') return 4;
        // Byte 0x5C shows as the yen sign in Japanese character sets, hence its place beside the
        // dollar.
        if (a == '$' || a == '\\') return 6;
        if (a == '%') return 7;
        if (a == '(' || a == '<' || a == '[' || a == '{' || a == '@') return 9;
        if (a == ')' || a == ']' || a == '}') return 10;
        if (a == '"' || a == '\'' || a == '+' || a == '-' || a == '/' || a == '|') return 11;
        if ((a >= '0' && a <= '9') || a == '*') return 12;
        return 0;
    }
    uint16_t c = (uint16_t)(a << 8 | (uint8_t)s[1]);
    // Full-width Latin letters, followed by the Greek and Cyrillic ranges, each in capitals and
    // small letters.
    if ((c >= 0x8260 && c <= 0x8279) || (c >= 0x8281 && c <= 0x829A)) return 1;
    if ((c >= 0x839F && c <= 0x83B6) || (c >= 0x83BF && c <= 0x83D6)) return 1;
    if ((c >= 0x8440 && c <= 0x8460) || (c >= 0x8470 && c <= 0x8491)) return 1;
    if (c == 0x814D || c == 0x8195) return 1;
    if ((c >= 0x8340 && c <= 0x8394) || c == 0x8395 || c == 0x8396) return 2;
    if (c == 0x8142 || c == 0x8144 || c == 0x8148 || c == 0x8149) return 3;
    if (c == 0x8141 || c == 0x8143) return 4;
    if (c == 0x818F || c == 0x8190 || c == 0x8191 || c == 0x8192) return 6;
    if (c == 0x8193) return 7;
    // In this range of Shift-JIS, opening and closing marks alternate: odd codes open, even codes
    // close. So 0x8175 gives 9 and its partner 0x8176 gives 10.
    if ((c >= 0x8165 && c <= 0x817A && (c & 1)) || c == 0x8183 || c == 0x8197) return 9;
    if ((c >= 0x8166 && c <= 0x817A && !(c & 1)) || c == 0x8184) return 10;
    if (c == 0x815E || c == 0x8160 || c == 0x8162 || c == 0x817B || c == 0x817C || c == 0x818C ||
        c == 0x818D)
        return 11;
    if ((c >= 0x824F && c <= 0x8258) || c == 0x8196) return 12;
    return 0;
}
