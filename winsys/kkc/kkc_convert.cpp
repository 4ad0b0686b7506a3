// The conversion core: words found for every stretch of the text, ending
// chains, clause candidates, paths of at most six clauses scored by word,
// ending and connection costs, fixing of the first clause, the end rules,
// and the candidate list of one clause.
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "kkc_internal.h"

namespace {

// A row of endings that closes a clause, grown leftward by Chains. NodesAt joins it to the words
// that end where it starts, or lets it stand as a clause without a word.
struct KkcEndingChain {
    // Character index, not a byte offset; it moves left with every ending added.
    uint16_t start;
    int16_t cost;
    int16_t first, last;  // leftmost and rightmost ending, -1 for none
    uint8_t voice;
    char text[48];
    uint8_t textLength;
};

// One way to cut the text into clauses. The nodes belong to Run::allNodes and are shared between
// paths, so a path is copied freely and does not free them.
struct KkcPath {
    KkcPath* next;
    KkcNode* nodes[KKC_PATH_MAX];
    KkcNode* context;  // the clause before the first node
    uint16_t count, end;
    int16_t cost;
    // Four bits for each of the first four nodes, the first in the top bits: code 3 gives 3000h at
    // the first node and 0300h at the second. In a tie the larger value wins, so an earlier
    // collocation weighs more.
    uint16_t history;
};

// The words found for the text: every word is filed under the character
// where it ends (clause candidates are built right to left), and for every
// start the length of its longest word.
struct KkcWordTable {
    std::vector<std::vector<KkcWord*>> byEnd;
    std::vector<int> longest;
    KkcWord* all = nullptr;  // every word made, for freeing
};

// The paths of the search: those alive, every one made (for freeing), and
// the cursor character no clause may straddle.
struct KkcLattice {
    std::vector<KkcPath*> paths;
    std::vector<KkcPath*> all;
    int cursorChar;  // 0 = none
};

// Everything one conversion run allocates, freed together.
struct Run {
    KkcContext* ctx;
    const char* text;
    int length;
    int n;  // characters
    // Byte offset of each character, with the length of the text as one more entry, so character k
    // spans pos[k] to pos[k + 1].
    uint16_t pos[KKC_INPUT_MAX + 1];
    uint8_t code[KKC_INPUT_MAX];
    KkcWordTable words;
    KkcLattice lattice;
    KkcNode* allNodes = nullptr;
    // The start words and nodes live inside the run and are not in the lists that FreeRun
    // releases.
    KkcWord startWords[2];
    KkcNode startNodes[2];
    int startCount = 0;
    // Set when a node or path or result cannot be allocated; the loops test it and end early.
    bool failed = false;
};

// Compares two bytes as one Shift-JIS code, for example ゃ (82E1h) or を (82F0h). Step and
// KkcConvertRun place no clause boundary before these, which saves building candidates there.
bool IsSmallStart(const char* s) {
    static const uint16_t kNever[] = {0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82E1,
                                      0x82E3, 0x82E5, 0x82C1, 0x82F0, 0x82F1, 0x815B};
    uint16_t c = (uint16_t)((uint8_t)s[0] << 8 | (uint8_t)s[1]);
    for (uint16_t k : kNever)
        if (k == c) return true;
    return false;
}

bool IsHiragana(const char* s) {
    return (uint8_t)s[0] == 0x82 && (uint8_t)s[1] >= 0x9F && (uint8_t)s[1] <= 0xF1;
}

// The lowest of types 1 to 24 set in the attributes, 0 if there is none.
int Lowest(uint32_t attributes) {
    for (int t = 1; t <= 24; t++)
        if (KkcHasType(attributes, t)) return t;
    return 0;
}

void BuildPositions(Run& r) {
    r.n = 0;
    for (int i = 0; i < r.length && r.n < KKC_INPUT_MAX;) {
        r.pos[r.n] = (uint16_t)i;
        // Cleared for each character, so one without a key code is stored as 0.
        uint8_t c = 0;
        int used = KeyCodeOf((const uint8_t*)r.text + i, r.length - i, &c, 0);
        // A character of unknown length counts as one byte, so that the loop moves on.
        if (!used) used = KkcCharLen(r.text + i) ? KkcCharLen(r.text + i) : 1;
        r.code[r.n++] = c;
        i += used;
    }
    r.pos[r.n] = (uint16_t)r.length;
}

// Character count of a reading of bytes from s, -1 when it ends inside one.
int CharsOf(const Run& r, int s, int bytes) {
    // In two-byte text, 4 bytes give 2 characters. With 3 bytes the target falls between 2 and 4,
    // so the answer is -1.
    int target = r.pos[s] + bytes;
    for (int k = s + 1; k <= r.n; k++) {
        if (r.pos[k] == target) return k - s;
        if (r.pos[k] > target) return -1;
    }
    return -1;
}

void AddWord(Run& r, KkcWord* w, int s, int len) {
    w->start = (uint16_t)s;
    w->length = (uint16_t)len;
    // Filed by its end, because NodesAt starts from the end of a clause and asks which words stop
    // where an ending chain begins.
    r.words.byEnd[s + len].push_back(w);
    if (len > r.words.longest[s]) r.words.longest[s] = len;
}

// Step 2: the words for stretches from s.
bool LookupAt(Run& r, int s) {
    KkcDictionarySet* set = r.ctx->set;
    // The middle dot (8145h) gets a single word of class 14 and is not looked up.
    if (r.pos[s + 1] - r.pos[s] == 2 && (uint8_t)r.text[r.pos[s]] == 0x81 &&
        (uint8_t)r.text[r.pos[s] + 1] == 0x45) {
        KkcWord* w = KkcNewWord();
        if (!w) return false;
        w->cls = 14;
        w->attributes = 0;
        memcpy(w->text, "\x81\x45", 2);
        w->textLength = 2;
        w->readingLength = 2;
        // From here FreeRun releases the word, whatever happens later.
        w->next = r.words.all;
        r.words.all = w;
        AddWord(r, w, s, 1);
        return true;
    }
    int bytes = r.length - r.pos[s];
    // The stretch is shortened to the most whole characters that fit in KKC_CLAUSE_MAX bytes, so
    // it does not end inside one.
    if (bytes > KKC_CLAUSE_MAX) {
        bytes = 0;
        for (int k = s + 1; k <= r.n && r.pos[k] - r.pos[s] <= KKC_CLAUSE_MAX; k++)
            bytes = r.pos[k] - r.pos[s];
    }
    KkcWord* found = nullptr;
    if (set && KkcCheckSet(set) && bytes > 0) {
        const char* at = r.text + r.pos[s];
        // The three sources add to one list. Just a memory error ends the lookup; other answers
        // leave the words found so far in use.
        if (LrnLookup(set, at, bytes, MATCH_PREFIX, 1, &found) == KKC_ERR_MEMORY ||
            UwlLookup(set, at, bytes, MATCH_PREFIX, 1, &found) == KKC_ERR_MEMORY ||
            DictLookup(set, at, bytes, MATCH_PREFIX, 1, &found) == KKC_ERR_MEMORY) {
            // These words are not yet in the run's own list, so FreeRun would not reach them.
            KkcFreeWords(found);
            return false;
        }
    }
    while (found) {
        KkcWord* w = found;
        found = found->next;
        // A word that is too long or ends inside a character gets no place in the table, but it
        // still joins the list of all words so that it is freed.
        int len = w->readingLength > KKC_CLAUSE_MAX ? -1 : CharsOf(r, s, w->readingLength);
        w->next = r.words.all;
        r.words.all = w;
        if (len > 0) AddWord(r, w, s, len);
    }
    // Kana strings of 2 to 9 characters.
    const char* first = r.text + r.pos[s];
    // A kana string may not begin with ん (82F1h) or っ (82C1h).
    if (IsHiragana(first) && !((uint8_t)first[1] == 0xF1 || (uint8_t)first[1] == 0xC1)) {
        for (int len = 2; len <= 9 && s + len <= r.n; len++) {
            const char* last = r.text + r.pos[s + len - 1];
            // Longer strings would contain the を too, so the loop ends rather than skipping one
            // length.
            if ((uint8_t)last[0] == 0x82 && (uint8_t)last[1] == 0xF0) break;  // を
            int tb = r.pos[s + len] - r.pos[s];
            if (tb > (int)KKC_TEXT_MAX) break;
            KkcWord* w = KkcNewWord();
            if (!w) return false;
            // Class 17 marks these plain kana strings; Extend charges them more before the cursor
            // and RankOf places them low.
            w->cls = 17;
            w->attributes = 0x200000;
            w->priority = 0;
            w->source = SRC_KANA;
            memcpy(w->text, first, (size_t)tb);
            w->textLength = (uint16_t)tb;
            w->readingLength = (uint16_t)tb;
            // Bit 8 marks a string made of the same half twice: four two-byte characters have 8
            // bytes, and the first 4 must equal the last 4.
            if (len % 2 == 0) {
                int half = r.pos[s + len / 2] - r.pos[s];
                if (half * 2 == tb && memcmp(first, first + half, (size_t)half) == 0)
                    w->source |= 8;
            }
            w->next = r.words.all;
            r.words.all = w;
            AddWord(r, w, s, len);
        }
    }
    return true;
}

// Step 3: ending chains that end at e, right to left.
void Chains(const Run& r, int base, int pos, int rightGroup, int depth, KkcEndingChain cur,
            std::vector<KkcEndingChain>& out) {
    // Recursion ends at the left limit, at six endings, or once 96 chains are collected, which
    // keeps the number of combinations in hand.
    if (pos <= base || depth >= 6 || out.size() >= 96) return;
    int count = 0;
    // The endings are looked up by the code of the last character before pos, then compared in
    // full against the codes there.
    const uint16_t* list = KkcEndingsFor(r.code[pos - 1], &count);
    for (int i = 0; i < count; i++) {
        const KkcEnding& e = g_kkcEndings[list[i]];
        if (pos - e.count < base) continue;
        if (memcmp(r.code + pos - e.count, e.codes, e.count) != 0) continue;
        // The neighbour on the right decides: its group must accept the form of the new ending,
        // and the cost of that joint is added.
        if (!KkcGroupAccepts(rightGroup, e.form)) continue;
        KkcEndingChain c = cur;
        c.start = (uint16_t)(pos - e.count);
        c.cost = (int16_t)(cur.cost + KkcGroupCost(rightGroup, e.form) + e.adjust);
        // The chain grows leftward, so last is set once, by the first ending found, while first
        // follows each new one.
        if (c.last < 0) c.last = (int16_t)list[i];
        c.first = (int16_t)list[i];
        if (e.group == 29 || e.group == 112) {
            if (e.textLength == 2 ||
                (e.textLength == 4 && e.group == 112 && memcmp(e.text, "\x82\xE7\x82\xEA", 4) == 0))
                c.voice = 1;
        }
        // A chain whose joined text would not fit is dropped together with its extensions.
        if (cur.textLength + e.textLength > sizeof c.text) continue;
        // The new ending stands to the left, so its text goes in front of the text gathered so
        // far.
        memmove(c.text + e.textLength, cur.text, cur.textLength);
        memcpy(c.text, e.text, e.textLength);
        c.textLength = (uint8_t)(cur.textLength + e.textLength);
        out.push_back(c);
        // The chain itself is already in the list, so a word can attach after two endings as well
        // as after three.
        Chains(r, base, c.start, e.group, depth + 1, c, out);
    }
}

KkcNode* NewNode(Run& r) {
    KkcNode* n = (KkcNode*)PoolAllocCell(sizeof(KkcNode));
    if (!n) {
        r.failed = true;
        return nullptr;
    }
    memset(n, 0, sizeof *n);
    // Linked at once, so FreeRun finds the node even if no path takes it up.
    n->next = r.allNodes;
    r.allNodes = n;
    // -1 stands for no ending and 255 for no particle, since 0 could be a real value.
    n->firstEnding = -1;
    n->particle = 255;
    return n;
}

void SetEnding(KkcNode* n, const KkcEndingChain& c, int e) {
    n->firstEnding = c.first;
    n->endingChars = (uint16_t)(e - c.start);
    n->endingTextSize = c.textLength;
    memcpy(n->endingText, c.text, c.textLength);
    n->voice = c.voice;
    // The rightmost ending replaces the end class of the word, because that is what the following
    // clause meets.
    if (c.first >= 0) {
        n->particle = KkcParticleCode(g_kkcEndings[c.first].form, g_kkcEndings[c.last].form);
        n->endClass = KkcEndClassOfForm(g_kkcEndings[c.last].form);
    }
}

// Step 4: the clause candidates ending at e (starting at base or later).
void NodesAt(Run& r, int base, int e, std::vector<KkcNode*>& out, bool wholeOnly) {
    std::vector<KkcEndingChain> chains;
    KkcEndingChain none{};
    // The empty chain comes first, so words that end exactly at e are tried without an ending.
    none.start = (uint16_t)e;
    none.first = none.last = -1;
    chains.push_back(none);
    Chains(r, base, e, 95, 0, none, chains);
    for (const KkcEndingChain& c : chains) {
        bool hasEnding = c.first >= 0;
        // For e = 5 and a chain starting at 3, these are the words ending at 3; one that starts at
        // 0 gives a node with start 0 and length 5.
        for (KkcWord* w : r.words.byEnd[c.start]) {
            if (w->start < base) continue;
            // For the candidates of one clause the node has to cover it from its first character.
            if (wholeOnly && w->start != base) continue;
            // One word can give several nodes, one for each type it has and KkcAcceptWord allows.
            // Type 0 is tried for every word.
            for (int t = 0; t <= 24; t++) {
                if (t && !KkcHasType(w->attributes, t)) continue;
                int acc = KkcAcceptWord(w, t, c.first);
                if (acc < 0) continue;
                KkcNode* n = NewNode(r);
                if (!n) return;
                n->start = w->start;
                n->length = (uint16_t)(e - w->start);
                n->cost = (int16_t)(KkcWordCost(w) + c.cost + acc);
                n->type = (uint16_t)t;
                n->word = w;
                n->startClass = KkcStartClassOf(w->cls, t);
                n->endClass = KkcEndClassOfWord(w->cls, t);
                if (hasEnding) SetEnding(n, c, e);
                out.push_back(n);
            }
        }
        // Endings can form a clause without a word if their leftmost group accepts form 25. The
        // word pointer stays null, and Emit then gives the reading as text.
        if (hasEnding && KkcGroupAccepts(g_kkcEndings[c.first].group, 25) &&
            (!wholeOnly || c.start == base)) {
            const KkcEnding& f = g_kkcEndings[c.first];
            KkcNode* n = NewNode(r);
            if (!n) return;
            n->start = c.start;
            n->length = (uint16_t)(e - c.start);
            // The adjustment of the leftmost ending, already in the chain's cost, is taken out
            // again and 9 is charged instead.
            n->cost = (int16_t)(c.cost + 9 - f.adjust);
            n->startClass = f.form <= 22 ? KkcStartClassOf(1, f.form) : (f.form <= 127 ? 0 : 255);
            SetEnding(n, c, e);
            out.push_back(n);
        }
    }
}

// The node that the next clause connects to: the last one, or for a path still empty the clause or
// start node before it.
KkcNode* LastOf(const KkcPath* p) { return p->count ? p->nodes[p->count - 1] : p->context; }

KkcPath* NewPath(Run& r) {
    KkcPath* p = (KkcPath*)PoolAllocCell(sizeof(KkcPath));
    if (!p) {
        r.failed = true;
        return nullptr;
    }
    memset(p, 0, sizeof *p);
    // Kept in a second list because pruned paths leave the living ones but must still be freed.
    r.lattice.all.push_back(p);
    return p;
}

int LastWordLength(const KkcPath* p) {
    const KkcNode* l = LastOf(p);
    return l && l->word ? l->word->length : 0;
}

int LastPriority(const KkcPath* p) {
    const KkcNode* l = LastOf(p);
    return l && l->word ? l->word->priority : 0;
}

// Step 5: paths for the new nodes ending at e.
void Extend(Run& r, int e, const std::vector<KkcNode*>& nodes) {
    // Lowest cost so far for each end class, used to prune paths that end alike.
    int best[22];
    for (int& b : best) b = 0x7FFF;
    // Gathered apart, since adding to the living paths while they are being walked would upset the
    // loop.
    std::vector<KkcPath*> fresh;
    for (KkcNode* nd : nodes) {
        int cc = r.lattice.cursorChar;
        // With the cursor at 3, a node from 2 to 4 is passed over, while one from 0 to 3 may
        // stand.
        if (cc && nd->start < cc && nd->start + nd->length > cc) continue;
        KkcPath* win = nullptr;
        int winScore = 0;
        for (KkcPath* p : r.lattice.paths) {
            if (p->end != nd->start || p->count >= KKC_PATH_MAX) continue;
            int score = p->cost + nd->cost + KkcConnectionCost(LastOf(p), nd);
            // Before the cursor, cutting finely costs more. A second clause pays 0, or 15 if it
            // has a word with endings; a third pays 15 or 30. A kana string pays another 34.
            if (cc && nd->start > 0 && nd->start < cc) {
                score += 15 * (p->count - 1 + 1 + ((nd->word && nd->endingChars) ? 1 : 0)) - 15;
                if (nd->word && nd->word->cls == 17) score += 34;
            }
            if (score < 0) continue;
            bool better = !win || score < winScore;
            // In a tie the larger history wins. With equal histories the longer last word does,
            // unless the word of the present winner has priority 6 or more.
            if (win && score == winScore) {
                if (p->history != win->history)
                    better = p->history > win->history;
                else
                    better = LastWordLength(p) > LastWordLength(win) && LastPriority(win) < 6;
            }
            if (better) {
                win = p;
                winScore = score;
            }
        }
        if (!win) continue;
        // Keeps the cost well inside the 16 bits that the path has for it.
        if (winScore > 0x7000) continue;
        KkcPath* np = NewPath(r);
        if (!np) return;
        *np = *win;
        np->nodes[np->count] = nd;
        // The new node is tried with the clause just before it. If that gives no code, the clause
        // one further back is tried, provided the start classes of the last clause and the new one
        // allow it.
        int code = KkcCollocation(LastOf(win), nd, 1);
        if (!code && win->count >= 2) {
            const KkcNode* x = LastOf(win);
            int xs = x->startClass, ys = nd->startClass;
            bool xsOk = xs == 1 || xs == 2 || xs == 4 || xs == 9 || xs == 10 || xs == 11;
            bool ysOk = (ys >= 1 && ys <= 5) || ys == 9 || ys == 10 || ys == 11;
            if (xsOk && ysOk) code = KkcCollocation(win->nodes[win->count - 2], nd, 0);
        }
        if (np->count < 4) np->history |= (uint16_t)(code << (12 - 4 * np->count));
        np->count++;
        np->end = (uint16_t)e;
        np->cost = (int16_t)winScore;
        // Classes outside the table share entry 0, which keeps the index in range.
        int ec = nd->endClass < 22 ? nd->endClass : 0;
        if (np->cost > best[ec] + 6) continue;
        if (np->cost < best[ec]) best[ec] = np->cost;
        fresh.push_back(np);
    }
    int lowest = 0x7FFF;
    for (int b : best)
        if (b < lowest) lowest = b;
    // A second pass, because the best values may have dropped after a path was taken. With a
    // lowest cost of 40 and a class best of 50, cost 56 stays and 57 goes; with a class best of
    // 58, cost 61 goes because it is over 60.
    for (KkcPath* p : fresh) {
        int ec = p->nodes[p->count - 1]->endClass;
        if (ec >= 22) ec = 0;
        if (p->cost > best[ec] + 6 || p->cost > lowest + 20) continue;
        r.lattice.paths.push_back(p);
    }
}

bool SamePrefixSplit(const KkcPath* a, const KkcPath* b) {
    // b splits one clause of a into a word of the same length and the rest.
    if (b->count != a->count + 1) return false;
    // Example: a has clauses 0-5 and 5-8, b has 0-3, 3-5 and 5-8, and the word in a's first clause
    // is 3 characters long. The first clause is split once and the rest agree, so the answer is
    // true.
    int i = 0, j = 0;
    bool split = false;
    while (i < a->count && j < b->count) {
        const KkcNode* x = a->nodes[i];
        const KkcNode* y = b->nodes[j];
        if (x->start == y->start && x->length == y->length) {
            i++;
            j++;
            continue;
        }
        // A second split, a different start or a different word length ends the comparison.
        if (split || x->start != y->start || !x->word || !y->word ||
            x->word->length != y->word->length)
            return false;
        // The extra clause of b has to end exactly where the clause of a ends.
        const KkcNode* z = j + 1 < b->count ? b->nodes[j + 1] : nullptr;
        if (!z || z->start + z->length != x->start + x->length) return false;
        split = true;
        i++;
        j += 2;
    }
    return split && i == a->count && j == b->count;
}

KkcPath* ChooseFix(Run& r) {
    // Just the paths that reach furthest are compared, since costs over different lengths of text
    // do not match.
    int high = -1;
    for (KkcPath* p : r.lattice.paths)
        if (p->count && p->end > high) high = p->end;
    if (high < 0) return nullptr;
    KkcPath* choice = nullptr;
    // Paths of up to four clauses are tried first; five and then more are allowed if none was
    // found.
    for (int limit = 4; limit <= KKC_PATH_MAX && !choice; limit++) {
        int bestValue = 0;
        for (KkcPath* p : r.lattice.paths) {
            if (p->end != high || !p->count || p->count > limit) continue;
            // Ten times the cost per character, rounded down: cost 60 and cost 61 over 12
            // characters both give 50 and so tie.
            int value = p->cost * 10 / (p->end ? p->end : 1);
            // In a tie the later path takes over, except when the present choice has the larger
            // history and the later one merely splits one of its clauses.
            if (!choice || value < bestValue ||
                (value == bestValue &&
                 !(choice->history > p->history && SamePrefixSplit(choice, p)))) {
                choice = p;
                bestValue = value;
            }
        }
    }
    return choice;
}

// Appends a copy of the node to the results of the context, so the result outlives the run that
// made it.
void Emit(Run& r, const KkcNode* nd) {
    KkcResult* res = (KkcResult*)PoolAlloc(sizeof(KkcResult));
    if (!res) {
        r.failed = true;
        return;
    }
    memset(res, 0, sizeof *res);
    int a = r.pos[nd->start], b = r.pos[nd->start + nd->length];
    res->readingLength = (uint16_t)(b - a);
    memcpy(res->reading, r.text + a, (size_t)(b - a));
    // The text is the converted word followed by its endings. The stem length counts bytes of
    // reading, which KkcConvertString turns into cells.
    if (nd->word) {
        memcpy(res->text, nd->word->text, nd->word->textLength);
        res->textLength = nd->word->textLength;
        memcpy(res->text + res->textLength, nd->endingText, nd->endingTextSize);
        res->textLength = (uint16_t)(res->textLength + nd->endingTextSize);
        res->wordTextLength = nd->word->textLength;
        res->stemLength = nd->word->readingLength;
        res->wordClass = nd->word->cls;
        res->type = nd->type;
    } else {
        memcpy(res->text, res->reading, res->readingLength);
        res->textLength = res->readingLength;
    }
    KkcResult** tail = &r.ctx->results;
    while (*tail) tail = &(*tail)->next;
    *tail = res;
}

void EmitReading(Run& r, int from, int to) {
    // A node without a word makes Emit take the reading as the text.
    KkcNode tmp{};
    tmp.start = (uint16_t)from;
    tmp.length = (uint16_t)(to - from);
    Emit(r, &tmp);
}

// Fixes the first node of the path: the paths that share it lose it.
void Fix(Run& r, KkcPath* chosen, int& base) {
    KkcNode* first = chosen->nodes[0];
    Emit(r, first);
    std::vector<KkcPath*> keep;
    for (KkcPath* p : r.lattice.paths) {
        // Compared by place and word rather than by pointer, as one word can have several nodes
        // that differ in type.
        if (!p->count || p->nodes[0]->start != first->start ||
            p->nodes[0]->length != first->length || p->nodes[0]->word != first->word)
            continue;
        // The share of the fixed clause is taken out, so that these paths compare fairly with the
        // new root, which starts at cost 0.
        int drop = first->cost + KkcConnectionCost(p->context, first);
        p->cost = (int16_t)(p->cost - drop);
        for (int i = 1; i < p->count; i++) p->nodes[i - 1] = p->nodes[i];
        p->count--;
        p->context = first;
        // Moves on with the nodes: the code of what was the second node now stands in the top
        // bits.
        p->history = (uint16_t)(p->history << 4);
        keep.push_back(p);
    }
    base = first->start + first->length;
    // An empty path at the new base, without which no clause could start directly after the fixed
    // one.
    KkcPath* root = NewPath(r);
    if (!root) return;
    root->context = first;
    root->end = (uint16_t)base;
    keep.push_back(root);
    r.lattice.paths.swap(keep);
}

// Starts the search afresh at base: with one empty path after the given clause, or with one for
// each start node.
void Reset(Run& r, int base, KkcNode* context) {
    r.lattice.paths.clear();
    if (context) {
        KkcPath* p = NewPath(r);
        if (!p) return;
        p->context = context;
        p->end = (uint16_t)base;
        r.lattice.paths.push_back(p);
        return;
    }
    for (int i = 0; i < r.startCount; i++) {
        KkcPath* p = NewPath(r);
        if (!p) return;
        p->context = &r.startNodes[i];
        p->end = (uint16_t)base;
        r.lattice.paths.push_back(p);
    }
}

// Results were copied by Emit and the step clause by KeepStepNode, so nothing that outlives the
// run points into what is freed here.
void FreeRun(Run& r) {
    KkcFreeWords(r.words.all);
    while (r.allNodes) {
        KkcNode* n = r.allNodes->next;
        PoolFreeCell(r.allNodes);
        r.allNodes = n;
    }
    for (KkcPath* p : r.lattice.all) PoolFreeCell(p);
}

// Answers false when memory runs out; the caller must then still call FreeRun for the words found
// so far.
bool Prepare(Run& r, KkcContext* ctx, const char* text, int length) {
    r.ctx = ctx;
    r.text = text;
    r.length = length;
    BuildPositions(r);
    // One entry more than there are characters, because a word can end at position n.
    r.words.byEnd.assign((size_t)r.n + 1, {});
    r.words.longest.assign((size_t)r.n + 1, 0);
    for (int s = 0; s < r.n; s++)
        if (!LookupAt(r, s)) return false;
    return true;
}

}  // namespace

void KkcFreeResults(KkcResult* r) {
    while (r) {
        KkcResult* n = r->next;
        PoolFree(r);
        r = n;
    }
}

namespace {

// Words longer than the text known so far begin at s: the lookup there is
// not settled until more text comes.
bool PendingAt(Run& r, int s) {
    KkcDictionarySet* set = r.ctx->set;
    int bytes = r.length - r.pos[s];
    // At the clause limit a longer word could not be used anyway, so nothing is pending.
    if (!set || !KkcCheckSet(set) || bytes <= 0 || bytes >= KKC_CLAUSE_MAX) return false;
    const char* at = r.text + r.pos[s];
    KkcWord* found = nullptr;
    LrnLookup(set, at, bytes, MATCH_BEGINS, 1, &found);
    UwlLookup(set, at, bytes, MATCH_BEGINS, 1, &found);
    DictLookup(set, at, bytes, MATCH_BEGINS, 1, &found);
    bool pending = false;
    for (KkcWord* w = found; w; w = w->next)
        if (w->readingLength > bytes && w->readingLength <= KKC_CLAUSE_MAX) pending = true;
    KkcFreeWords(found);
    return pending;
}

// The clause a later step goes on after, kept in the context.
void KeepStepNode(KkcContext* ctx, const KkcNode* nd) {
    ctx->stepNode = *nd;
    ctx->stepNode.next = nullptr;
    if (nd->word) {
        // The word is copied too, and the node turned to the copy, since FreeRun releases the
        // original.
        ctx->stepWord = *nd->word;
        ctx->stepWord.next = nullptr;
        ctx->stepNode.word = &ctx->stepWord;
    }
    ctx->stepHasNode = 1;
}

// A call that is not final: clause candidates are built up to five
// characters before the end of the text (what follows decides their
// endings), and the first clause is fixed while the fixing test passes:
// with L the furthest end of a one-clause path since the last fix, the text
// goes on 12 characters past L, and from every start up to L the lookup is
// settled and its longest word ends 6 characters before the text does.
uint32_t Step(Run& r, int* fixed) {
    std::vector<char> pending((size_t)r.n + 1, 0);
    for (int s = 0; s < r.n; s++) pending[(size_t)s] = PendingAt(r, s);
    int k = r.n, base = 0;
    while (!r.failed) {
        // With 20 characters, clauses are built with ends up to 15.
        int top = k - 5, furthest = base;
        for (int e = base + 1; e <= top && !r.failed; e++) {
            if (IsSmallStart(r.text + r.pos[e])) continue;
            std::vector<KkcNode*> nodes;
            NodesAt(r, base, e, nodes, false);
            Extend(r, e, nodes);
            for (KkcPath* p : r.lattice.paths)
                if (p->end == e && p->count == 1 && e > furthest) furthest = e;
        }
        if (r.failed || top <= base) break;
        // If the furthest one-clause end is 4, the text needs 16 characters. A start at 3 whose
        // longest word has 5 characters asks for 14.
        bool pass = k >= furthest + 12;
        for (int u = base; pass && u <= furthest && u < r.n; u++)
            if (pending[(size_t)u] || u + r.words.longest[(size_t)u] + 6 > k) pass = false;
        // Only the test fixes: a path of six clauses waits for it.
        if (!pass) break;
        KkcPath* c = ChooseFix(r);
        if (!c) break;
        KkcNode* first = c->nodes[0];
        Emit(r, first);
        KeepStepNode(r.ctx, first);
        base = first->start + first->length;
        // Unlike Fix, this drops the surviving paths and searches again from the new base with the
        // fixed clause as context.
        Reset(r, base, first);
    }
    *fixed = r.pos[base];
    // 4 is a memory failure, 2 means that nothing could be fixed yet, and 0 that at least one
    // clause was.
    return r.failed ? 4 : base ? 0 : 2;
}

}  // namespace

// Converts one kana run: finds its words, then extends paths from left to right over each possible
// clause end and emits the clauses of the best one. The cursor is a byte offset in the run, 0 for
// none; fixed receives the bytes a step has settled.
uint32_t KkcConvertRun(KkcContext* ctx, const char* text, int length, int cursor, int final,
                       int* fixed) {
    if (fixed) *fixed = 0;
    Run r;
    if (!Prepare(r, ctx, text, length)) {
        FreeRun(r);
        return 4;
    }
    r.lattice.cursorChar = 0;
    // Turns the byte offset into a character index; an offset inside a character finds no match
    // and counts as no cursor.
    if (cursor > 0)
        for (int k = 1; k < r.n; k++)
            if (r.pos[k] == cursor) r.lattice.cursorChar = k;
    int before = r.lattice.cursorChar ? 0 : ctx->before;
    r.startCount = KkcStartContext(r.lattice.cursorChar ? 0 : before, r.startWords);
    // These nodes stand for what precedes the run, so that the first clause has something to
    // connect to. They are not emitted.
    for (int i = 0; i < r.startCount; i++) {
        memset(&r.startNodes[i], 0, sizeof(KkcNode));
        r.startNodes[i].word = &r.startWords[i];
        int t = Lowest(r.startWords[i].attributes);
        r.startNodes[i].endClass = KkcEndClassOfWord(r.startWords[i].cls, t);
        r.startNodes[i].startClass = KkcStartClassOf(r.startWords[i].cls, t);
        r.startNodes[i].particle = 255;
    }
    int base = 0;
    // Going on after a clause an earlier step fixed.
    KkcNode* lastFixed = ctx->stepHasNode ? &ctx->stepNode : nullptr;
    Reset(r, 0, lastFixed);
    if (!final) {
        int got = 0;
        uint32_t answer = Step(r, &got);
        if (fixed) *fixed = got;
        FreeRun(r);
        return answer;
    }
    // A final call uses the stored clause up; the pointer taken above stays good, as the node
    // itself lies in the context.
    ctx->stepHasNode = 0;
    // Repeats if the chosen path stops short of the end: its clauses are emitted and the search
    // goes on behind them.
    while (base < r.n && !r.failed) {
        for (int e = base + 1; e <= r.n && !r.failed; e++) {
            // No clause boundary before a small kana and the like, except
            // before the last character.
            if (e < r.n - 1 && IsSmallStart(r.text + r.pos[e])) continue;
            if (e == r.n - 1 && r.n > 1 && false) continue;
            std::vector<KkcNode*> nodes;
            NodesAt(r, base, e, nodes, false);
            Extend(r, e, nodes);
            // A path of six clauses cannot grow: fix the first clause.
            bool full = false;
            for (KkcPath* p : r.lattice.paths)
                if (p->end == e && p->count >= KKC_PATH_MAX) full = true;
            // Without this, full paths would no longer be extended and longer texts could lose
            // them. Fix shortens the paths that share the clause and moves base.
            if (full && e < r.n) {
                KkcPath* c = ChooseFix(r);
                if (c) {
                    lastFixed = c->nodes[0];
                    Fix(r, c, base);
                }
            }
        }
        if (r.failed) break;
        // Step 7: the final path among those ending near the end.
        int after = ctx->after;
        KkcPath* best = nullptr;
        int bestScore = 0;
        // A path that covers the text to its end is taken before one that
        // stops short: scores of paths of different lengths do not compare.
        bool anyAtEnd = false;
        for (KkcPath* p : r.lattice.paths)
            if (p->count && p->end == r.n) anyAtEnd = true;
        for (KkcPath* p : r.lattice.paths) {
            // A path must end within the last five characters: in a run of 20, at 15 or later.
            if (!p->count || p->end + 6 <= r.n || (anyAtEnd && p->end != r.n)) continue;
            int ec = p->nodes[p->count - 1]->endClass;
            int score = p->cost + KkcEndValue(ec, after == 255 ? 0 : after, p->end == r.n);
            bool better = !best || score < bestScore;
            // Ties go by history as in Extend, but then by the first word rather than the last.
            if (best && score == bestScore) {
                const KkcWord* a = p->nodes[0]->word;
                const KkcWord* b = best->nodes[0]->word;
                if (p->history != best->history)
                    better = p->history > best->history;
                else
                    better = a && b && a->length > b->length && b->priority < 6;
            }
            if (better) {
                best = p;
                bestScore = score;
            }
        }
        // A path reaching the end with a larger history replaces the winner if it splits just one
        // of its clauses, even at a higher score.
        if (best && best->end == r.n) {
            for (KkcPath* p : r.lattice.paths)
                if (p->end == r.n && p->history > best->history && SamePrefixSplit(best, p))
                    best = p;
        }
        // No usable path: the rest of the run is given back unconverted as one clause, so no text
        // is lost.
        if (!best) {
            EmitReading(r, base, r.n);
            break;
        }
        for (int i = 0; i < best->count; i++) Emit(r, best->nodes[i]);
        if (best->end >= r.n) break;
        // The last clause becomes the context for the rest, so the connection across the cut is
        // still charged.
        lastFixed = best->nodes[best->count - 1];
        base = best->end;
        Reset(r, base, lastFixed);
    }
    bool failed = r.failed;
    FreeRun(r);
    return failed ? 4 : 0;
}

namespace {

// Higher ranks come first. For a clause of 5 characters with a word of 3, a learned word gets 16,
// an ordinary one 9 and a kana string 4; endings without a word get 13.
int RankOf(const KkcNode* nd) {
    int n = nd->length;
    if (!nd->word) return 2 * n + 3;
    int w = nd->word->length;
    if (nd->word->source == SRC_LEARN1 || nd->word->source == SRC_LEARN2) return 2 * n + w + 3;
    if (nd->word->cls == 17) return n - w + 2;
    return n + w + 1;
}

}  // namespace

// Lists the distinct texts for one reading. Kind 1 builds whole-clause candidates from words,
// endings and numerals; kind 2 takes learned and user words with exactly this reading. An empty
// list answers 0 with a null pointer.
uint32_t KkcClauseCandidates(KkcContext* ctx, const char* reading, int length, int kind,
                             KkcCandidate** out, int* count) {
    *out = nullptr;
    *count = 0;
    std::vector<KkcCandidate> list;
    auto add = [&](const char* text, int tl, int rank, int cost, const KkcNode* nd) {
        if (tl <= 0 || tl > 255) return;
        // Equal texts are merged: the better rank or cost is taken over, while the word details of
        // the first find stay.
        for (KkcCandidate& c : list)
            if (c.textLength == tl && memcmp(c.text, text, (size_t)tl) == 0) {
                if (rank > c.rank || (rank == c.rank && cost < c.cost)) {
                    c.rank = rank;
                    c.cost = cost;
                }
                return;
            }
        KkcCandidate c{};
        memcpy(c.text, text, (size_t)tl);
        c.textLength = (uint16_t)tl;
        c.rank = rank;
        c.cost = cost;
        if (nd && nd->word) {
            c.wordTextLength = nd->word->textLength;
            c.wordClass = nd->word->cls;
            c.type = nd->type;
            c.stemLength = nd->word->readingLength;
        }
        list.push_back(c);
    };
    if (kind == 1) {
        Run r;
        if (!Prepare(r, ctx, reading, length)) {
            FreeRun(r);
            return 4;
        }
        std::vector<KkcNode*> nodes;
        // Just nodes that cover the reading from its first to its last character come back.
        NodesAt(r, 0, r.n, nodes, true);
        for (KkcNode* nd : nodes) {
            char text[256];
            int tl = 0;
            if (nd->word) {
                memcpy(text, nd->word->text, nd->word->textLength);
                tl = nd->word->textLength;
                if (tl + nd->endingTextSize > 255) continue;
                memcpy(text + tl, nd->endingText, nd->endingTextSize);
                tl += nd->endingTextSize;
            } else {
                memcpy(text, reading, (size_t)length);
                tl = length;
            }
            add(text, tl, RankOf(nd), nd->cost, nd);
        }
        char num[4][KKC_NUMERAL_MAX];
        int nl[4];
        int k = KkcNumeralCandidates(reading, length, num, nl);
        // Numerals rank level with an ordinary word over the whole reading, since n + n + 1 is 2n
        // + 1; cost 19 then settles the order.
        for (int i = 0; i < k; i++) add(num[i], nl[i], 2 * r.n + 1, 19, nullptr);
        bool failed = r.failed;
        FreeRun(r);
        if (failed) return 4;
        // Highest rank first; equal ranks by cost; the order found otherwise.
        for (size_t i = 1; i < list.size(); i++)
            for (size_t j = i; j > 0; j--) {
                KkcCandidate& a = list[j - 1];
                KkcCandidate& b = list[j];
                if (b.rank > a.rank || (b.rank == a.rank && b.cost < a.cost))
                    std::swap(a, b);
                else
                    break;
            }
    } else {
        KkcWord* found = nullptr;
        KkcWord* user = nullptr;
        if (ctx->set) {
            if (LrnLookup(ctx->set, reading, length, MATCH_EXACT, 1, &found) == KKC_ERR_MEMORY ||
                UwlLookup(ctx->set, reading, length, MATCH_EXACT, 1, &user) == KKC_ERR_MEMORY) {
                KkcFreeWords(found);
                KkcFreeWords(user);
                return 4;
            }
        }
        // Learned words come before user words, and each list is read from its tail. With rank and
        // cost 0 throughout, this order is the final one.
        for (KkcWord* lists[2] = {found, user}; KkcWord * l : lists) {
            std::vector<KkcWord*> order;
            for (KkcWord* w = l; w; w = w->next) order.insert(order.begin(), w);
            for (KkcWord* w : order) add(w->text, w->textLength, 0, 0, nullptr);
        }
        KkcFreeWords(found);
        KkcFreeWords(user);
    }
    if (list.empty()) return 0;
    // A plain block that outlives the vector. It comes from malloc because ResetBrowse releases it
    // with free.
    KkcCandidate* arr = (KkcCandidate*)malloc(sizeof(KkcCandidate) * list.size());
    if (!arr) return 4;
    memcpy(arr, list.data(), sizeof(KkcCandidate) * list.size());
    *out = arr;
    *count = (int)list.size();
    return 0;
}
