// The engine's calls: contexts and dictionary sets, loading and opening the
// dictionaries, converting a string into clauses and listing the candidates
// of one clause. Every answer passes through KkcFilterError.
#include <stdlib.h>
#include <string.h>

#include "kkc_internal.h"

namespace {

// Seven characters and the NUL fill the eight bytes. KkcCreateDictionarySet writes them and
// KkcCheckSet compares all eight, so the terminator is part of the mark.
constexpr char kTag[8] = "$HANDLE";

// Kana, the long vowel mark, the voicing marks and the middle dot are
// converted; punctuation, digits, letters and the rest stand as typed.
bool IsKanaChar(const char* s, int left) {
    uint8_t c = 0;
    // A character without a key code counts as not kana and so ends a kana run.
    if (!KeyCodeOf((const uint8_t*)s, left, &c, 0)) return false;
    return (c >= 31 && c <= 116) || c == 119 || (c >= 144 && c <= 180);
}

// Byte length of the character at s, with left above 0. The length from KeyCodeOf comes first, as
// in BuildPositions, so both cut the text alike. The fallback is clipped to the bytes left and is
// at least 1, which keeps the callers' loops moving.
int CharAt(const char* s, int left) {
    uint8_t c = 0;
    int used = KeyCodeOf((const uint8_t*)s, left, &c, 0);
    if (used) return used;
    int n = KkcCharLen(s);
    return n ? (n > left ? left : n) : 1;
}

// Where the character before byte offset i starts: found from the start of
// the text, since a trail byte may lie in the lead-byte range (ゃ is 82E1h).
int CharBefore(const char* s, int i) {
    // With two-byte characters and i = 4, p goes 0, 2, 4 and the answer is 2. For i = 0 the loop
    // does not run and the answer is 0.
    int at = 0;
    for (int p = 0; p < i;) {
        at = p;
        int n = KkcCharLen(s + p);
        p += n ? n : 1;
    }
    return at;
}

// Drops the cached candidate list. Kind 0 is not a kind KkcConvertClause accepts, so its next call
// finds no match and builds the list anew.
void ResetBrowse(KkcContext* ctx) {
    free(ctx->candidates);
    ctx->candidates = nullptr;
    ctx->candidateCount = 0;
    ctx->browseKind = 0;
    ctx->browseIndex = 0;
    ctx->browseReading[0] = 0;
}

// Cached candidates came from the words of the old set, so they must go before another set is
// used.
void UseSet(KkcContext* ctx, KkcDictionarySet* set) {
    if (ctx->set != set) ResetBrowse(ctx);
    ctx->set = set;
}

// Makes a pool clause with its own copies of the cells and the text. A failed allocation gives
// back the blocks already taken and answers null, so the caller has nothing to clean up for this
// clause.
ClauseNode* NewClause(const CharCell* cells, int count, const char* text, int tl) {
    ClauseNode* c = (ClauseNode*)PoolAlloc(sizeof(ClauseNode));
    if (!c) return nullptr;
    memset(c, 0, sizeof *c);
    c->cells = (CharCell*)PoolAlloc((uint32_t)(count + 1) * sizeof(CharCell));
    if (!c->cells) {
        PoolFree(c);
        return nullptr;
    }
    memcpy(c->cells, cells, (size_t)count * sizeof(CharCell));
    // The extra cell is zeroed and ends the row, since its first character byte is NUL.
    memset(c->cells + count, 0, sizeof(CharCell));
    c->cellCount = (uint16_t)count;
    // Without text the pointer stays null and the length 0, from the memset above.
    if (tl > 0) {
        c->text = (char*)PoolAlloc((uint32_t)tl + 1);
        if (!c->text) {
            PoolFree(c->cells);
            PoolFree(c);
            return nullptr;
        }
        memcpy(c->text, text, (size_t)tl);
        c->text[tl] = 0;
        c->textLength = (uint16_t)tl;
    }
    return c;
}

// Bytes before the first NUL, three at most; an empty cell counts 0.
int CellLen(const CharCell& c) { return c.ch[0] ? (c.ch[1] ? (c.ch[2] ? 3 : 2) : 1) : 0; }

int CharsIn(const char* s, int n) {
    int c = 0;
    for (int i = 0; i < n; i += CharAt(s + i, n - i)) c++;
    return c;
}

// The clauses of the last conversion whose readings still begin the text are
// kept unchanged; the last of them is converted again with the rest when the
// run it lies in now goes on past it and it is shorter than six characters.
// Answers the byte offset where conversion goes on.
int ReuseClauses(KkcContext* ctx, const char* text, int length) {
    // The list is taken out of the context first. From here each clause is either moved to the
    // kept list or freed, so none has two owners.
    KkcResult* p = ctx->previous;
    ctx->previous = nullptr;
    KkcResult* kept = nullptr;
    KkcResult** tail = &kept;
    int pos = 0;
    // A clause is kept if its reading lies wholly in the text and matches at pos. An empty reading
    // ends the loop, since it would not move pos forward.
    while (p && p->readingLength && pos + p->readingLength <= length &&
           memcmp(text + pos, p->reading, p->readingLength) == 0) {
        KkcResult* n = p->next;
        p->next = nullptr;
        *tail = p;
        tail = &p->next;
        pos += p->readingLength;
        p = n;
    }
    // From the first mismatch on, the old clauses no longer fit the text.
    KkcFreeResults(p);
    if (kept && pos < length) {
        KkcResult* last = kept;
        KkcResult** link = &kept;
        while (last->next) {
            link = &last->next;
            last = last->next;
        }
        int start = pos - last->readingLength;
        // The last clause counts as kana or not by its first character; the run goes on if the
        // next character is of the same sort.
        bool kana = IsKanaChar(text + start, length - start);
        bool continues = IsKanaChar(text + pos, length - pos) == kana;
        // A last clause of four kana followed by more kana is dropped and pos goes back to its
        // start, so that a longer word can be found there. With six characters or more it stands.
        if (continues && CharsIn(last->reading, last->readingLength) < 6) {
            *link = nullptr;
            KkcFreeResults(last);
            pos = start;
        }
    }
    // The kept clauses open the new result list, and KkcConvertRun appends to them.
    ctx->results = kept;
    return pos;
}

}  // namespace

// Null answers 0, so callers need no null test of their own.
int KkcCheckSet(const KkcDictionarySet* set) {
    return set && memcmp(set->tag, kTag, sizeof kTag) == 0;
}

uint32_t KkcInitialize(void) { return 0; }

uint32_t KkcCreateContext(KkcContext** out) {
    if (!out) return KKC_ERR_PARAMETER;
    KkcContext* c = (KkcContext*)PoolAlloc(sizeof(KkcContext));
    if (!c) return KKC_ERR_MEMORY;
    memset(c, 0, sizeof *c);
    // 255 means that no character stands next to the run, the same value KkcConvertString uses at
    // both ends of the text.
    c->before = c->after = 255;
    *out = c;
    return 0;
}

uint32_t KkcCreateDictionarySet(KkcDictionarySet** out) {
    if (!out) return KKC_ERR_PARAMETER;
    KkcDictionarySet* s = (KkcDictionarySet*)PoolAlloc(sizeof(KkcDictionarySet));
    if (!s) return KKC_ERR_MEMORY;
    memset(s, 0, sizeof *s);
    memcpy(s->tag, kTag, sizeof kTag);
    *out = s;
    return 0;
}

uint32_t KkcLoadProfile(KkcDictionarySet* set, const char* profile, const char* learning,
                        const char* userWords) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    // A null or empty profile name is skipped. The two names below are tested for null alone, so
    // an empty one is passed on.
    if (profile && *profile) {
        DictProfile* p = nullptr;
        if (uint32_t e = DictLoadProfile(profile, &p)) return KkcFilterError(e);
        if (uint32_t e = DictSetProfile(set, p)) return KkcFilterError(e);
    }
    if (learning)
        if (uint32_t e = LrnSetName(set, learning)) return KkcFilterError(e);
    if (userWords)
        if (uint32_t e = UwlSetName(set, userWords)) return KkcFilterError(e);
    return 0;
}

uint32_t KkcOpenDictionaries(KkcDictionarySet* set) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    uint32_t sys = DictOpenSystem(set);
    // Missing system dictionaries do not stop the opening: the learning dictionary and the user
    // list can still serve. The code is held in sys and answered at the end.
    if (sys && sys != KKC_ERR_NO_DICTIONARY && sys != KKC_ERR_SOME_DICTIONARIES)
        return KkcFilterError(sys);
    if (LrnHasName(set)) {
        char name[260];
        strcpy(name, LrnName(set));
        // A failure here or below closes what was opened before it, in reverse order, so the set
        // is not left half open.
        if (uint32_t e = LrnOpen(set, name)) {
            DictCloseSystem(set);
            return KkcFilterError(e);
        }
    }
    if (UwlHasName(set)) {
        char name[260];
        strcpy(name, UwlName(set));
        if (uint32_t e = UwlOpen(set, name)) {
            LrnClose(set);
            DictCloseSystem(set);
            return KkcFilterError(e);
        }
    }
    return KkcFilterError(sys);
}

uint32_t KkcCloseDictionaries(KkcDictionarySet* set) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    UwlClose(set);  // first: the learning file may be the same file
    // The answer of this close is the one reported; the system dictionaries are closed even when
    // it fails.
    uint32_t e = LrnClose(set);
    DictCloseSystem(set);
    return KkcFilterError(e);
}

void KkcFreeClauses(ClauseNode* list) {
    while (list) {
        // The link is read before its node is freed. The walk goes forward, so the caller must
        // pass the head of the list.
        ClauseNode* n = list->next;
        PoolFree(list->cells);
        PoolFree(list->text);
        PoolFree(list);
        list = n;
    }
}

// Joins the cells of the input into one text, cuts it into kana and other runs, and collects their
// results in the context. A final call, or one with option 4, turns the results into a clause
// list; other calls store how far the text is decided, and the next call goes on from there.
uint32_t KkcConvertString(KkcContext* ctx, ClauseNode* input, KkcDictionarySet* set,
                          uint16_t options, uint32_t, uint16_t cursorCell, uint16_t final, uint32_t,
                          ClauseNode** result) {
    if (!ctx) return KKC_ERR_HANDLE;
    if (result) *result = nullptr;
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    // 240 bytes of text and the terminating zero.
    char* work = (char*)PoolAlloc(KKC_INPUT_MAX + 1);
    if (!work) return KKC_ERR_MEMORY;
    UseSet(ctx, set);
    // Length and cursor count bytes, cells counts characters. With two-byte characters, cursorCell
    // 3 sets the cursor to 6, just after the third cell.
    int length = 0, cells = 0, cursor = 0;
    for (ClauseNode* n = input; n; n = n->next) {
        for (int i = 0; i < n->cellCount; i++) {
            int cl = CellLen(n->cells[i]);
            // The limit of 240 bytes is 120 two-byte characters. A longer input is refused before
            // the stored results are touched.
            if (length + cl > KKC_INPUT_MAX) {
                PoolFree(work);
                return KKC_ERR_TOO_LONG;
            }
            memcpy(work + length, n->cells[i].ch, (size_t)cl);
            length += cl;
            if (++cells == cursorCell) cursor = length;
        }
    }
    work[length] = 0;
    ctx->options = options;
    ctx->keep = (options & 6) ? 1 : 0;
    ctx->cursor = (uint16_t)cursor;
    ctx->cursorSet = cursorCell != 0;
    ctx->final = final != 0;
    // Option 1 without final stops here: the settings above are stored, but nothing is converted
    // and the result stays null.
    if ((options & 1) && !final) {
        PoolFree(work);
        return 0;
    }
    // With final, option 1 forgets the last conversion, so ReuseClauses has nothing to keep.
    if (options & 1) {
        ResetBrowse(ctx);
        KkcFreeResults(ctx->previous);
        ctx->previous = nullptr;
    }
    int from = 0;
    if (ctx->stepBytes && length >= ctx->stepBytes &&
        memcmp(work, ctx->stepText, ctx->stepBytes) == 0) {
        // Earlier steps of this conversion fixed clauses that the text
        // still begins with: they stand, and the conversion goes on after.
        from = ctx->stepBytes;
    } else {
        // The text no longer begins with what the steps fixed, so their clauses are thrown away. A
        // final call may still take clauses over from the previous conversion.
        KkcFreeResults(ctx->results);
        ctx->results = nullptr;
        ctx->stepBytes = 0;
        ctx->stepHasNode = 0;
        from = final ? ReuseClauses(ctx, work, length) : 0;
    }
    // Run by run: kana are converted, anything else stands as it is.
    uint32_t err = 0;
    for (int i = from; i < length && !err;) {
        bool kana = IsKanaChar(work + i, length - i);
        int j = i;
        while (j < length && IsKanaChar(work + j, length - j) == kana)
            j += CharAt(work + j, length - j);
        // The classes of the neighbouring characters go to the core through the context; 255 marks
        // either end of the text.
        ctx->before = (uint8_t)(i ? KkcCharClass(work + CharBefore(work, i)) : 255);
        ctx->after = (uint8_t)(j < length ? KkcCharClass(work + j) : 255);
        // Only the step's own kana run goes on after its last fixed clause.
        if (i != from) ctx->stepHasNode = 0;
        // A run that more text may still lengthen is converted in a step.
        bool step = !final && j == length;
        int fixed = 0;
        if (kana) {
            // The cursor is handed on relative to the run and just when it lies strictly inside.
            // At the edge of a run a clause ends anyway, so 0 is passed.
            int runCursor = (cursor > i && cursor < j) ? cursor - i : 0;
            // Answer 4 is the memory error. A step that fixed nothing answers 2, which is no
            // failure.
            if (KkcConvertRun(ctx, work + i, j - i, runCursor, step ? 0 : 1, &fixed) == 4)
                err = KKC_ERR_MEMORY;
        } else {
            // A run of other characters becomes one clause whose text equals its reading.
            KkcResult* r = (KkcResult*)PoolAlloc(sizeof(KkcResult));
            if (!r)
                err = KKC_ERR_MEMORY;
            else {
                memset(r, 0, sizeof *r);
                memcpy(r->reading, work + i, (size_t)(j - i));
                memcpy(r->text, work + i, (size_t)(j - i));
                r->readingLength = r->textLength = (uint16_t)(j - i);
                KkcResult** t = &ctx->results;
                while (*t) t = &(*t)->next;
                *t = r;
            }
            // Such a run counts as decided at once, so stepBytes below takes it in to its end.
            step = false;
        }
        if (!final && !err) {
            // What the next step may take as decided.
            ctx->stepBytes = (uint16_t)(step && kana ? i + fixed : j);
            memcpy(ctx->stepText, work, ctx->stepBytes);
        }
        i = j;
    }
    PoolFree(work);
    // With stepBytes at 0 the next conversion frees the partial results and starts over.
    if (err) {
        ctx->stepBytes = 0;
        ctx->stepHasNode = 0;
        return err;
    }
    if (final || (options & 4)) {
        ctx->stepBytes = 0;
        ctx->stepHasNode = 0;
    }
    if (!(final || (options & 4)) || !result) return 0;
    // The clauses, with the caller's cells.
    ClauseNode* head = nullptr;
    ClauseNode* tail = nullptr;
    ClauseNode* in = input;
    int ci = 0;
    // Hands out the caller's cells one after another across the input clauses, passing over
    // clauses without cells. This is how the caller's own bytes in each cell reach the result.
    auto nextCell = [&]() -> const CharCell* {
        while (in && ci >= in->cellCount) {
            in = in->next;
            ci = 0;
        }
        return in ? &in->cells[ci++] : nullptr;
    };
    CharCell* buf = (CharCell*)malloc(sizeof(CharCell) * KKC_INPUT_MAX);
    if (!buf) return KKC_ERR_MEMORY;
    for (KkcResult* r = ctx->results; r && !err; r = r->next) {
        int n = 0, got = 0, stem = 0;
        // Cells are taken until their bytes cover the reading. The stem is the last cell that
        // still fits: stemLength 4 with two-byte characters gives a stemCount of 2.
        while (got < r->readingLength) {
            const CharCell* c = nextCell();
            if (!c) break;
            buf[n++] = *c;
            got += CellLen(*c);
            if (got <= r->stemLength) stem = n;
        }
        ClauseNode* c = NewClause(buf, n, r->text, r->textLength);
        if (!c) {
            err = KKC_ERR_MEMORY;
            break;
        }
        c->stemCount = (uint16_t)stem;
        c->wordTextLength = r->wordTextLength;
        c->wordClass = r->wordClass;
        c->connectionType = r->type;
        c->kind = 2;
        c->previous = tail;
        if (tail)
            tail->next = c;
        else
            head = c;
        tail = c;
    }
    free(buf);
    // Kept for the next conversion of a longer text.
    KkcFreeResults(ctx->previous);
    // The list changes owner here, also when building the clauses failed; ReuseClauses compares it
    // with the next final text.
    ctx->previous = ctx->results;
    ctx->results = nullptr;
    if (err) {
        KkcFreeClauses(head);
        return err;
    }
    // Clauses inside a clause handed back by the caller are marked.
    if (cursorCell && head && input && head->cellCount != input->cellCount) {
        // Positions count cells. If an input clause of kind 1 spans cells 0 to 5 and the result
        // has 0 to 3 and 3 to 5, both are marked; a result spanning 0 to 5 is not.
        int pos = 0;
        for (ClauseNode* c = head; c; c = c->next) {
            int start = pos, end = pos + c->cellCount;
            int is = 0;
            c->learnedMark = 0;
            for (ClauseNode* n = input; n; n = n->next) {
                int ie = is + n->cellCount;
                if (n->kind == 1 && start >= is && end <= ie && !(start == is && end == ie))
                    c->learnedMark = 1;
                is = ie;
            }
            pos = end;
        }
    }
    *result = head;
    return 0;
}

// Lists candidates for the reading of one clause, starting at a place set by the browse operation.
// On entry count holds the most nodes wanted, 0 for no limit; on return it holds the number made.
uint32_t KkcConvertClause(KkcContext* ctx, ClauseNode* clause, KkcDictionarySet* set,
                          uint16_t browse, uint16_t kind, uint16_t* count, uint32_t,
                          ClauseNode** result, uint16_t* longest) {
    if (!ctx) return KKC_ERR_HANDLE;
    if (result) *result = nullptr;
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!clause || !count || (kind != 1 && kind != 2) || browse < 1 || browse > 4)
        return KKC_ERR_PARAMETER;
    UseSet(ctx, set);
    int length = 0;
    for (int i = 0; i < clause->cellCount; i++) {
        int cl = CellLen(clause->cells[i]);
        if (length + cl > KKC_CLAUSE_MAX) return KKC_ERR_TOO_LONG;
        memcpy(ctx->reading + length, clause->cells[i].ch, (size_t)cl);
        length += cl;
    }
    ctx->reading[length] = 0;
    ctx->readingLength = (uint16_t)length;
    // The list is built once per reading and kind, so stepping through the candidates does not
    // search the dictionaries again.
    if (ctx->browseKind != kind || strcmp(ctx->browseReading, ctx->reading) != 0) {
        ResetBrowse(ctx);
        KkcCandidate* list = nullptr;
        int n = 0;
        if (KkcClauseCandidates(ctx, ctx->reading, length, kind, &list, &n)) return KKC_ERR_MEMORY;
        // The context owns the list now and ResetBrowse releases it.
        ctx->candidates = list;
        ctx->candidateCount = n;
        ctx->browseKind = kind;
        strcpy(ctx->browseReading, ctx->reading);
    }
    int n = ctx->candidateCount;
    int limit = *count ? *count : n;
    *count = 0;
    if (longest) *longest = 0;
    if (n == 0) return 0;
    // Where the browsing starts: the candidate equal to the current text.
    int current = -1;
    // At most one entry can match, since KkcClauseCandidates merges equal texts.
    for (int i = 0; i < n; i++)
        if (clause->text && ctx->candidates[i].textLength == clause->textLength &&
            memcmp(ctx->candidates[i].text, clause->text, clause->textLength) == 0)
            current = i;
    int start = 0, step = 1;
    // Next and previous wrap around: with 3 candidates, next from 2 is 0 and previous from 0 is 2.
    // If the clause's text is not in the list, they begin at the first and the last entry.
    switch (browse) {
        case KKC_BROWSE_FIRST: start = 0; break;
        case KKC_BROWSE_LAST:
            start = n - 1;
            step = -1;
            break;
        case KKC_BROWSE_NEXT: start = current < 0 ? 0 : (current + 1) % n; break;
        case KKC_BROWSE_PREV:
            start = current < 0 ? n - 1 : (current + n - 1) % n;
            step = -1;
            break;
    }
    ClauseNode* head = nullptr;
    ClauseNode* tail = nullptr;
    int made = 0;
    for (int k = 0; k < n && made < limit; k++) {
        // The remainder of a negative number is negative in C++, hence the added n: start 0, step
        // -1, k 1 and n 3 give -1, then 2.
        const KkcCandidate& cd = ctx->candidates[((start + step * k) % n + n) % n];
        ClauseNode* c = NewClause(clause->cells, clause->cellCount, cd.text, cd.textLength);
        if (!c) {
            KkcFreeClauses(head);
            return KKC_ERR_MEMORY;
        }
        c->kind = kind == 1 ? 3 : 5;
        c->learnedMark = clause->learnedMark;
        c->wordTextLength = cd.wordTextLength;
        c->wordClass = cd.wordClass;
        c->connectionType = cd.type;
        c->previous = tail;
        if (tail)
            tail->next = c;
        else
            head = c;
        tail = c;
        // Measured over the nodes made, not over the whole list.
        if (longest && cd.textLength > *longest) *longest = cd.textLength;
        made++;
    }
    *count = (uint16_t)made;
    // A caller without a result pointer still gets count and longest; the nodes are then released
    // here.
    if (result)
        *result = head;
    else
        KkcFreeClauses(head);
    return 0;
}

uint32_t KkcLearn(KkcDictionarySet* set, const char* reading, uint16_t readingLength,
                  const char* text, uint16_t textLength) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!reading || !text) return KKC_ERR_PARAMETER;
    return KkcFilterError(LrnAdd(set, reading, readingLength, text, textLength));
}
