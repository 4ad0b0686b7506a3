// The ".WLD" files: the learning dictionary (a most-recently-used list of
// readings and texts) and the user word list (words grouped by reading).
// Every length and offset inside them is checked against the block read.
#include <stdlib.h>
#include <string.h>

#include "kkc_internal.h"
#include "vu_dos.h"

// Keeps two word stores in .WLD files: a learning list, changed in memory and written back on
// closing, and a user word list that is only read. Opening checks the header, follows its
// descriptor to the blocks and sets the open mark last. Lookups turn the reading into key codes,
// walk length-prefixed entries and put the words found at the front of the caller's list. LrnAdd
// rebuilds the list with the newest entry first and sets a mark that LrnClose acts on. Both
// records belong to the dictionary set and keep their name when closed, for opening again.
struct LrnRecord {
    char name[260];
    BlockFile* file;
    BlockBuffer* header;
    uint8_t* headerData;
    uint32_t headerSize;
    BlockBuffer* mru;
    uint8_t* mruData;
    uint32_t mruSize;
    uint32_t descriptor;  // offset of the MRU descriptor in the header
    // Set only after all checks in LrnOpen have passed. The data pointers are not cleared on
    // closing, so test this before using them.
    uint8_t open;
};

// The index block stays in memory while the file is open; the data buffer holds one WORDDATA block
// at a time, read when a search needs it.
struct UwlRecord {
    char name[260];
    BlockFile* file;
    BlockBuffer* header;
    uint8_t* headerData;
    BlockBuffer* index;
    uint8_t* indexData;
    uint32_t indexSize;
    BlockBuffer* data;
    uint8_t* dataData;
    uint32_t dataOffset, blockSize;
    // Number of the block now in dataData, or -1 when there is none; it saves reading the same
    // block again.
    int loaded;
    uint8_t open;
};

namespace {

// Put together byte by byte, low byte first, so the fields may lie at odd offsets.
uint16_t U16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
// The cast on the top byte keeps values from 0x80 up from being shifted into the sign bit of an
// int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// The length test comes first, as a shorter name would put the pointer before its start.
int EndsWithWld(const char* name) {
    size_t n = strlen(name);
    return n >= 4 && KkcStrICmp(name + n - 4, ".WLD") == 0;
}

// Key codes of these files: one per character, ゛ as 114 only after う.
int WldKey(const char* text, int length, uint8_t* codes, int capacity) {
    int n = 0;
    for (int i = 0; i + 1 < length; i += 2) {
        uint8_t c = 0;
        uint8_t a = (uint8_t)text[i], b = (uint8_t)text[i + 1];
        if (a == 0x81 && b == 0x4A) {
            // 0xA4 - 0x80 is 0x24, the code of う; after another character, or at the start, the
            // mark makes the whole reading invalid.
            if (n == 0 || codes[n - 1] != 0xA4 - 0x80) return -1;
            c = KEY_DAKUTEN;
        } else if (!KeyCodeOf((const uint8_t*)text + i, 2, &c, 0)) {
            return -1;
        }
        if (n >= capacity) return -1;
        codes[n++] = c;
    }
    // An odd length leaves half a character over and is refused. An empty reading gives 0, which
    // the callers treat like -1.
    return (length % 2) ? -1 : n;
}

int WldText(const uint8_t* codes, int n, char* out, int capacity) {
    return KeyToText(codes, n, out, capacity);
}

// Reads the HEADER (again in full when it says it is larger than 1024).
uint32_t ReadHeader(BlockFile* f, BlockBuffer** blk, uint8_t** data, uint32_t* size) {
    if (uint32_t e = BlockCreate(f, "HEADER", 1024, blk)) return e;
    if (uint32_t e = BlockRead(f, *blk, 0, 1024, data)) return e;
    uint32_t got = (*blk)->length;
    // Twenty bytes reach to the end of the last fixed field read here, the four bytes at 16. The
    // compare over 8 bytes includes the zero after the seven signature characters.
    if (got < 20 || memcmp(*data, "$LRNWRD", 8) != 0) return KKC_ERR_FORMAT;
    uint32_t hs = U16(*data + 8);
    if (hs < 20) return KKC_ERR_FORMAT;
    if (hs > 1024) {
        if (uint32_t e = BlockRead(f, *blk, 0, hs, data)) return e;
        got = (*blk)->length;
    }
    // The file ends before the header it claims. The block stays with the caller, whose close
    // function releases it.
    if (got < hs) return KKC_ERR_FORMAT;
    *size = hs;
    return 0;
}

// Releases the blocks before the file they belong to and writes nothing. A second call finds no
// file and returns, and the name stays for the next open.
void CloseLrn(LrnRecord* r) {
    if (!r->file) return;
    if (r->mru) BlockRelease(r->file, r->mru);
    if (r->header) BlockRelease(r->file, r->header);
    BlockFileClose(r->file);
    r->file = nullptr;
    r->mru = r->header = nullptr;
    r->open = 0;
}

void CloseUwl(UwlRecord* r) {
    if (!r->file) return;
    if (r->data) BlockRelease(r->file, r->data);
    if (r->index) BlockRelease(r->file, r->index);
    if (r->header) BlockRelease(r->file, r->header);
    BlockFileClose(r->file);
    r->file = nullptr;
    r->data = r->index = r->header = nullptr;
    r->open = 0;
}

// Makes the record on first use and reuses it afterwards. The zero fill matters: it gives a null
// file, an empty name and a cleared open mark, which the close that follows relies on.
uint32_t EnsureRecord(void** slot, size_t size) {
    if (*slot) return 0;
    *slot = PoolAlloc((uint32_t)size);
    if (!*slot) return KKC_ERR_MEMORY;
    memset(*slot, 0, size);
    return 0;
}

// The used part of the MRU block, checked: entry offsets that stay inside.
uint32_t MruUsed(const LrnRecord* r) {
    // A damaged count is cut to the block size, so a walk limited by it stays inside the buffer.
    // Counts below 2 give an empty list, since entries start at byte 2.
    uint32_t used = U16(r->mruData);
    return used > r->mruSize ? r->mruSize : used;
}

// Finds the system word with the learned text, for its attributes.
void SystemMatch(KkcDictionarySet* set, const char* reading, int rl, const char* text, int tl,
                 KkcWord* w, int learnedKind) {
    KkcWord* found = nullptr;
    DictLookup(set, reading, rl, MATCH_EXACT, 2, &found);
    // In the order the dictionaries gave.
    KkcWord* rev = found;
    // Classes 2 to 4 count as one group, and those not named here share group 0; priorities are
    // compared only within a group.
    auto group = [](int c) {
        if (c >= 2 && c <= 4) return 1;
        switch (c) {
            case 5: return 2;
            case 7: return 3;
            case 8: return 4;
            case 9: return 5;
            case 10: return 6;
            case 11: return 7;
        }
        return 0;
    };
    bool matched = false;
    int best = -1;
    for (KkcWord* s = rev; s; s = s->next) {
        if (s->textLength == tl && memcmp(s->text, text, (size_t)tl) == 0) {
            // The copy overwrites the link as well, so the word's own next pointer is put back.
            KkcWord* keepNext = w->next;
            *w = *s;
            w->next = keepNext;
            matched = true;
            int g = group(s->cls);
            int top = -1;
            // Looks only at words given before the match. If a class 2 word with priority 5
            // precedes a match of class 3 with priority 3, best becomes 5; with no such word it
            // stays -1.
            for (KkcWord* o = rev; o != s; o = o->next)
                if (group(o->cls) == g && o->priority > top) top = o->priority;
            best = top;
            break;
        }
    }
    KkcFreeWords(rev);
    if (matched) {
        // An entry with flag 0 is lifted to the best earlier word of its group and never lowered;
        // an entry with flag 1 gets 6 in any case.
        if (learnedKind == 1 && best > w->priority) w->priority = (uint8_t)best;
        if (learnedKind == 2) w->priority = 6;
    } else {
        w->attributes = 0x600800;
        w->cls = 1;
        w->attrWord = 24;
        w->priority = 6;
        w->bCount = w->cCount = 0;
        memcpy(w->text, text, (size_t)tl);
        w->textLength = (uint16_t)tl;
    }
    w->source = learnedKind == 1 ? SRC_LEARN1 : SRC_LEARN2;
    w->readingLength = (uint16_t)rl;
}

// The file as read with the MRU block replaced, written as a whole new
// file that takes the old one's place. Closes the record.
uint32_t SaveWhole(LrnRecord* r) {
    // The path is copied because CloseLrn below gives up the file it is stored in.
    char path[260];
    strcpy(path, r->file->path);
    uint32_t size = 0;
    uint32_t err = BlockFileSize(r->file, &size);
    uint32_t off = r->mru->offset;
    uint32_t total = size;
    // Checked before the addition in the next step, which could otherwise overflow.
    if (!err && (off > 0x7FFFFFFFu - r->mruSize)) err = KKC_ERR_FORMAT;
    if (!err && off + r->mruSize > total) total = off + r->mruSize;
    uint8_t* whole = err ? nullptr : (uint8_t*)calloc(total ? total : 1, 1);
    if (!err && !whole) err = KKC_ERR_MEMORY;
    if (!err) err = KkcFilterError(VuSetFilePointer(r->file->handle, 0, 0, nullptr));
    uint32_t got = 0;
    if (!err) err = KkcFilterError(VuReadFile(r->file->handle, whole, size, &got));
    if (!err && got != size) err = KKC_ERR_FORMAT;
    // Only the MRU bytes are replaced in the fresh copy of the file. The changed mark that LrnAdd
    // sets in the header exists in memory alone and does not get into the new file.
    if (!err) memcpy(whole + off, r->mruData, r->mruSize);
    // The old file must be closed before another can take its place. This runs after errors too,
    // so the record always ends up closed.
    CloseLrn(r);
    if (!err) err = LrnReplaceFile(path, whole, total);
    free(whole);
    return err;
}

}  // namespace

// An empty name closes the current file, with its write-back, and clears the name. A new name is
// checked in full before the old file is closed, so a refused one changes nothing.
uint32_t LrnSetName(KkcDictionarySet* set, const char* name) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!name || !*name) {
        if (set->learning) {
            LrnClose(set);
            set->learning->name[0] = 0;
        }
        return 0;
    }
    if (!EndsWithWld(name)) return KKC_ERR_PARAMETER;
    // The field holds 260 bytes with the closing zero, so 259 characters are the most that fit.
    if (strlen(name) >= 260) return KKC_ERR_TOO_LONG;
    if (uint32_t e = EnsureRecord((void**)&set->learning, sizeof(LrnRecord))) return e;
    LrnClose(set);
    strcpy(set->learning->name, name);
    return 0;
}

uint32_t UwlSetName(KkcDictionarySet* set, const char* name) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    // Unlike LrnSetName, an empty name leaves the current list and its name as they are.
    if (!name || !*name) return 0;
    if (!EndsWithWld(name)) return KKC_ERR_PARAMETER;
    if (strlen(name) >= 260) return KKC_ERR_TOO_LONG;
    if (uint32_t e = EnsureRecord((void**)&set->user, sizeof(UwlRecord))) return e;
    UwlClose(set);
    strcpy(set->user->name, name);
    return 0;
}

int LrnHasName(KkcDictionarySet* set) { return set->learning && set->learning->name[0]; }
int UwlHasName(KkcDictionarySet* set) { return set->user && set->user->name[0]; }
// Follows the record without a check, so ask LrnHasName first.
const char* LrnName(KkcDictionarySet* set) { return set->learning->name; }
const char* UwlName(KkcDictionarySet* set) { return set->user->name; }

uint32_t LrnOpen(KkcDictionarySet* set, const char* name) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!name || !*name) return LrnSetName(set, "");
    if (uint32_t e = LrnSetName(set, name)) return e;
    LrnRecord* r = set->learning;
    char full[260];
    // Must come before the open, so that a replacement cut off earlier is settled before the file
    // is read.
    if (FileFullPath(full, name, sizeof full) == 0) LrnRecover(full);
    if (uint32_t e = BlockFileOpen(&r->file, name, 3)) {
        r->file = nullptr;
        return e;
    }
    uint32_t err = ReadHeader(r->file, &r->header, &r->headerData, &r->headerSize);
    if (!err) {
        uint32_t d = U32(r->headerData + 10);
        // The descriptor takes 7 bytes: four of offset, two of size and the changed mark. In a
        // header of 1024 bytes it may start at 1017 at the latest. Comparing d first keeps the
        // subtraction from wrapping.
        if (d > r->headerSize || r->headerSize - d < 7)
            err = KKC_ERR_FORMAT;
        else {
            r->descriptor = d;
            uint32_t off = U32(r->headerData + d);
            r->mruSize = U16(r->headerData + d + 4);
            // The block is written back: one lying over the header would
            // destroy it.
            if (r->mruSize < 2 || off < r->headerSize)
                err = KKC_ERR_FORMAT;
            else if (!(err = BlockCreate(r->file, "MRU", r->mruSize, &r->mru)))
                err = BlockRead(r->file, r->mru, off, r->mruSize, &r->mruData);
            // A block cut off by the end of the file is refused, since lookups trust mruSize as
            // the length of the buffer.
            if (!err && r->mru->length < r->mruSize) err = KKC_ERR_FORMAT;
        }
    }
    if (err) {
        CloseLrn(r);
        return err;
    }
    r->open = 1;
    return 0;
}

// Writes the list back if it was changed, then closes. The record is closed even when writing
// fails, and the error is returned.
uint32_t LrnClose(KkcDictionarySet* set) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    LrnRecord* r = set->learning;
    if (!r || !r->file) return 0;
    uint32_t err = 0;
    // The open mark is tested first because the header data is valid only then.
    if (r->open && r->headerData[r->descriptor + 6]) {
        r->mru->length = r->mruSize;
        if (r->file->refs > 1) {
            // The user word list reads the same file: it cannot be replaced
            // while open, so the block goes back in place.
            err = BlockWrite(r->file, r->mru);
        } else {
            // SaveWhole closes the record itself, so the close below is skipped.
            err = SaveWhole(r);
            return err;
        }
    }
    CloseLrn(r);
    return err;
}

uint32_t UwlOpen(KkcDictionarySet* set, const char* name) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!name || !*name) return 0;
    if (uint32_t e = UwlSetName(set, name)) return e;
    UwlRecord* r = set->user;
    if (uint32_t e = BlockFileOpen(&r->file, name, 3)) {
        r->file = nullptr;
        return e;
    }
    uint32_t hs = 0;
    uint32_t err = ReadHeader(r->file, &r->header, &r->headerData, &hs);
    if (!err) {
        uint32_t d = U32(r->headerData + 16);
        // This descriptor takes 12 bytes: offset and size of the index, then offset and size of
        // the data blocks.
        if (d > hs || hs - d < 12)
            err = KKC_ERR_FORMAT;
        else {
            uint32_t off = U32(r->headerData + d);
            r->indexSize = U16(r->headerData + d + 4);
            r->dataOffset = U32(r->headerData + d + 6);
            r->blockSize = U16(r->headerData + d + 10);
            if (r->indexSize < 5 || r->blockSize < 4)
                err = KKC_ERR_FORMAT;
            else if (!(err = BlockCreate(r->file, "WORDINDEX", r->indexSize, &r->index)))
                err = BlockRead(r->file, r->index, off, r->indexSize, &r->indexData);
            if (!err && r->index->length < r->indexSize) err = KKC_ERR_FORMAT;
            if (!err) err = BlockCreate(r->file, "WORDDATA", r->blockSize, &r->data);
            // The record is reused for other files, so a block number left from an earlier one
            // must not count as loaded. The data block itself is read by the first search that
            // needs it.
            r->loaded = -1;
        }
    }
    if (err) {
        CloseUwl(r);
        return err;
    }
    r->open = 1;
    return 0;
}

uint32_t UwlClose(KkcDictionarySet* set) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (set->user) CloseUwl(set->user);
    return 0;
}

uint32_t LrnLookup(KkcDictionarySet* set, const char* reading, int length, uint32_t match, int kind,
                   KkcWord** list) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!reading || !list) return KKC_ERR_PARAMETER;
    LrnRecord* r = set->learning;
    if (!r || !r->open || kind == 2) return 0;
    uint8_t key[KKC_CLAUSE_MAX];
    int n = WldKey(reading, length, key, KKC_CLAUSE_MAX);
    if (n <= 0) return 0;
    uint32_t used = MruUsed(r);
    const uint8_t* m = r->mruData;
    // An entry is a length byte, the key, a length byte, the text and a flag. The lengths count
    // their own byte, so three codes and four text bytes are stored as 4, key, 5, text, flag: 10
    // bytes in all.
    for (uint32_t p = 2; p < used;) {
        uint32_t lk = m[p];
        if (lk == 0 || p + lk >= used) break;
        uint32_t lt = m[p + lk];
        // The flag at p + lk + lt must still lie in the used part. A damaged entry ends the walk,
        // and the words found before it are kept.
        if (lt == 0 || p + lk + lt >= used + 0 || p + lk + lt + 1 > used) break;
        const uint8_t* k = m + p + 1;
        int kl = (int)lk - 1;
        const char* text = (const char*)m + p + lk + 1;
        int tl = (int)lt - 1;
        uint8_t flag = m[p + lk + lt];
        p += lk + lt + 1;
        bool take = false;
        if (match == MATCH_EXACT)
            take = kl == n && memcmp(k, key, (size_t)n) == 0;
        else if (match == MATCH_PREFIX)
            take = kl >= 1 && kl <= n && memcmp(k, key, (size_t)kl) == 0;
        else if (match == MATCH_BEGINS)
            take = kl >= n && memcmp(k, key, (size_t)n) == 0;
        // p has already moved on, so skipping an entry here cannot stall the loop.
        if (!take || tl <= 0 || tl > (int)KKC_TEXT_MAX) continue;
        char rd[2 * KKC_CLAUSE_MAX + 2];
        int rl = WldText(k, kl, rd, (int)sizeof rd);
        if (rl <= 0 || rl > KKC_CLAUSE_MAX) continue;
        KkcWord* w = KkcNewWord();
        if (!w) return KKC_ERR_MEMORY;
        // The reading handed on is rebuilt from the stored key, because in prefix and begins-with
        // searches it differs from the one asked for.
        SystemMatch(set, rd, rl, text, tl, w, (flag & 1) ? 2 : 1);
        w->next = *list;
        *list = w;
    }
    return 0;
}

uint32_t LrnAdd(KkcDictionarySet* set, const char* reading, int length, const char* text,
                int textLength) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    LrnRecord* r = set->learning;
    // With no learning file open there is nothing to remember, and that counts as success.
    if (!r || !r->open) return 0;
    uint8_t key[KKC_CLAUSE_MAX];
    int n = WldKey(reading, length, key, KKC_CLAUSE_MAX);
    // The limit of 200 keeps textLength + 1 within its single length byte.
    if (n <= 0 || textLength <= 0 || textLength > 200) return KKC_ERR_PARAMETER;
    uint32_t entry = (uint32_t)n + 1 + (uint32_t)textLength + 1 + 1;
    // The entry must fit beside the two count bytes even with all others dropped.
    if (entry + 2 > r->mruSize) return KKC_ERR_TOO_LONG;
    uint8_t* m = r->mruData;
    uint32_t used = MruUsed(r);
    if (used < 2) used = 2;
    // The new entry goes first; the same reading and text further down goes,
    // and so do the oldest entries that no longer fit.
    uint8_t* fresh = (uint8_t*)malloc(r->mruSize);
    if (!fresh) return KKC_ERR_MEMORY;
    uint32_t o = 2;
    fresh[o++] = (uint8_t)(n + 1);
    memcpy(fresh + o, key, (size_t)n);
    o += (uint32_t)n;
    fresh[o++] = (uint8_t)(textLength + 1);
    memcpy(fresh + o, text, (size_t)textLength);
    o += (uint32_t)textLength;
    fresh[o++] = 1;  // second learned kind: chosen by the user
    for (uint32_t p = 2; p < used;) {
        uint32_t lk = m[p];
        if (lk == 0 || p + lk >= used) break;
        uint32_t lt = m[p + lk];
        if (lt == 0 || p + lk + lt + 1 > used) break;
        uint32_t size = lk + lt + 1;
        bool same = (int)lk - 1 == n && memcmp(m + p + 1, key, (size_t)n) == 0 &&
                    (int)lt - 1 == textLength &&
                    memcmp(m + p + lk + 1, text, (size_t)textLength) == 0;
        if (!same) {
            // Stops at the first entry that does not fit instead of trying smaller ones behind it,
            // so what remains is an unbroken run of the most recent words.
            if (o + size > r->mruSize) break;
            memcpy(fresh + o, m + p, size);
            o += size;
        }
        p += size;
    }
    // The block size came from a 16-bit field, so o always fits in these two bytes.
    fresh[0] = (uint8_t)o;
    fresh[1] = (uint8_t)(o >> 8);
    // Clears the rest so that dropped entries do not linger in the file behind the used part.
    memset(fresh + o, 0, r->mruSize - o);
    memcpy(m, fresh, r->mruSize);
    free(fresh);
    // LrnClose looks at this byte to decide whether to write; without it the learned word would be
    // lost on closing.
    r->headerData[r->descriptor + 6] = 1;
    r->mru->changed = 1;
    return 0;
}

namespace {

// Groups already given by an earlier search of the same lookup, by block
// and offset.
struct Taken {
    uint32_t at[64];
    int count = 0;
    bool Has(uint32_t g) const {
        for (int i = 0; i < count; i++)
            if (at[i] == g) return true;
        return false;
    }
    void Add(uint32_t g) {
        if (count < 64) at[count++] = g;
    }
};

// Words of the groups of one WORDDATA block that match; 1 when the scan
// should go on into the next block.
uint32_t ScanBlock(UwlRecord* r, const uint8_t* key, int n, uint32_t match, const char* reading,
                   int length, KkcWord** list, int* more, Taken* taken) {
    const uint8_t* b = r->dataData;
    uint32_t used = U16(b);
    if (used > r->blockSize) used = r->blockSize;
    *more = 0;
    bool any = false;
    for (uint32_t p = 2; p < used;) {
        uint32_t lr = b[p];
        // A group is a length byte, the key and a 16-bit size that counts itself, followed by the
        // words. Both size bytes must lie in the used part before they are read.
        if (lr == 0 || p + lr + 2 > used) break;
        const uint8_t* k = b + p + 1;
        int kl = (int)lr - 1;
        uint32_t gl = U16(b + p + lr);
        if (gl < 2 || p + lr + gl > used) break;
        uint32_t end = p + lr + gl;
        bool take = false;
        if (match == MATCH_EXACT)
            take = kl == n && memcmp(k, key, (size_t)n) == 0;
        else if (match == MATCH_PREFIX)
            take = kl <= n && memcmp(k, key, (size_t)kl) == 0;
        else
            take = kl >= n && memcmp(k, key, (size_t)n) == 0;
        // Block sizes come from a 16-bit field, so the offset fits in the low half: offset 2 in
        // block 1 gives 0x10002.
        const uint32_t group = (uint32_t)r->loaded << 16 | p;
        if (take && taken && taken->Has(group)) {
            // A group given before still counts as a match; otherwise a block holding only such
            // groups would end the search too early.
            any = true;
        } else if (take) {
            any = true;
            if (taken) taken->Add(group);
            // A word is a length byte, the text, a count and that many class bytes. ニンブロ with
            // classes 1, 5 and 12 takes 9 + 1 + 3 = 13 bytes and gives three list entries.
            for (uint32_t q = p + lr + 2; q < end;) {
                uint32_t lw = b[q];
                if (lw == 0 || q + lw >= end) break;
                uint32_t nc = b[q + lw];
                // The class bytes must end within the group, or they would be read from the next
                // one.
                if (q + lw + 1 + nc > end) break;
                int tl = (int)lw - 1;
                if (tl > 0 && tl <= (int)KKC_TEXT_MAX) {
                    for (uint32_t c = 0; c < nc; c++) {
                        KkcWord* w = KkcNewWord();
                        if (!w) return KKC_ERR_MEMORY;
                        memcpy(w->text, b + q + 1, (size_t)tl);
                        w->textLength = (uint16_t)tl;
                        w->cls = b[q + lw + 1 + c];
                        w->priority = 6;
                        w->attributes = 0x200000;
                        w->source = SRC_USER;
                        char rd[2 * KKC_CLAUSE_MAX + 2];
                        int rl = KeyToText(k, kl, rd, (int)sizeof rd);
                        w->readingLength = (uint16_t)(rl > 0 ? rl : length);
                        w->next = *list;
                        *list = w;
                    }
                }
                q += lw + nc + 1;
            }
        } else if (any) {
            // Matching groups lie side by side, so the first other group after a match ends the
            // search, with more still 0. Only a run that reaches the end of the block goes on into
            // the next.
            return 0;
        }
        p = end;
    }
    *more = any;
    return 0;
}

uint32_t UwlSearch(UwlRecord* r, const uint8_t* key, int n, uint32_t match, const char* reading,
                   int length, KkcWord** list, Taken* taken = nullptr) {
    const uint8_t* x = r->indexData;
    uint32_t used = U16(x);
    if (used > r->indexSize) used = r->indexSize;
    int block = -1;
    // The first five bytes come before the entries, which is why UwlOpen refuses a smaller index.
    // An entry is a length byte, the key and one byte with the block number.
    for (uint32_t p = 5; p < used;) {
        uint32_t l = x[p];
        if (l == 0 || p + l >= used + 0 || p + l + 1 > used) break;
        const uint8_t* k = x + p + 1;
        int kl = (int)l - 1;
        int c = memcmp(k, key, (size_t)(kl < n ? kl : n));
        // Takes the first index key not below the search key. A key that is merely a shorter
        // beginning of it sorts before it and is passed over: にん is skipped for にんぶ, while にんぶろう
        // is taken.
        if (c > 0 || (c == 0 && kl >= n)) {
            block = x[p + l];
            break;
        }
        p += l + 1;
    }
    // The search key lies behind the last index entry, so no block can hold it.
    if (block < 0) return 0;
    // The limit of 256 blocks ends a run of matches that a damaged file would otherwise keep
    // going.
    for (int guard = 0; guard < 256; guard++, block++) {
        uint32_t off = r->dataOffset + (uint32_t)block * r->blockSize;
        if (r->loaded != block) {
            // Cleared before the read, so a failed or short one does not leave the old number on a
            // buffer that may have changed.
            r->loaded = -1;
            if (uint32_t e = BlockRead(r->file, r->data, off, r->blockSize, &r->dataData)) return e;
            // Running past the end of the file ends the search without an error; words already
            // found stay in the list.
            if (r->data->length < r->blockSize) return 0;
            r->loaded = block;
        }
        int more = 0;
        if (uint32_t e = ScanBlock(r, key, n, match, reading, length, list, &more, taken)) return e;
        if (!more) break;
    }
    return 0;
}

}  // namespace

uint32_t UwlLookup(KkcDictionarySet* set, const char* reading, int length, uint32_t match, int kind,
                   KkcWord** list) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!reading || !list) return KKC_ERR_PARAMETER;
    UwlRecord* r = set->user;
    if (!r || !r->open) return 0;
    uint8_t key[KKC_CLAUSE_MAX];
    int n = WldKey(reading, length, key, KKC_CLAUSE_MAX);
    if (n <= 0) return 0;
    if (match == MATCH_PREFIX) {
        // Searches exactly for the first 1, 2, ... n codes. The longest reading is found last and
        // so stands at the front of the list.
        for (int i = 1; i <= n; i++)
            if (uint32_t e = UwlSearch(r, key, i, MATCH_EXACT, reading, length, list)) return e;
        return 0;
    }
    if (match == MATCH_BEGINS) {
        // Repeated with the reading cut to 2, 4, 6, ... codes and finally
        // whole; a group that an earlier search gave is not given again.
        Taken taken;
        // A reading of five codes is cut to 2 and 4 here and searched whole below; one or two
        // codes skip the loop. The shared Taken carries over what was given.
        for (int cut = 2; cut < n; cut += 2)
            if (uint32_t e = UwlSearch(r, key, cut, match, reading, length, list, &taken)) return e;
        return UwlSearch(r, key, n, match, reading, length, list, &taken);
    }
    return UwlSearch(r, key, n, match, reading, length, list);
}
