// System dictionaries: the ".DCT" files a profile names, their INDEX check,
// the tries of the MONO and POLY blocks and the entries they lead to.
// Everything read from a file is checked against what was read: a damaged
// INDEX makes the dictionary skipped, a damaged block ends the lookup with
// invalid data (13), and no link can lead backwards or out of its block.
#include <stdlib.h>
#include <string.h>

#include "kkc_internal.h"

namespace {

// Opens the system dictionaries of a profile and looks readings up in them. DictSetProfile opens
// the files and must come first; DictOpenSystem then loads and checks INDEX and MONO, while POLY
// blocks are read during a search. DictLookup turns a reading into key codes, takes one-code keys
// from MONO and longer ones from POLY through SearchPoly, and has WalkTrie and TakeSubtree follow
// the tries. TakeList decodes the entry lists they reach and appends the words to the caller's
// list.
uint16_t U16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

int Bit(const uint8_t* map, uint8_t code) { return map[code >> 3] >> (7 - (code & 7)) & 1; }

// Decodes the class letter list (list A).
uint8_t ClassOfLetters(const uint8_t* a, int n) {
    if (n == 0) return 1;
    // The top bit only says that another letter follows, so it is masked off before comparing.
    uint8_t c = a[0] & 0x7F;
    if (c == 'j') {
        if (n > 1 && (a[1] & 0x7F) == '3') return 3;
        if (n > 1 && (a[1] & 0x7F) == '4') return 4;
        return 2;
    }
    if (c >= 'k' && c <= 'r') return 5;
    switch (c) {
        case 'u': return 7;
        case 'v': return 8;
        case 'x': return 9;
        case 'y': return 10;
        case 'z': return 11;
    }
    return 0;
}

}  // namespace

// Decodes one entry: text units, fixed bytes, then up to four lists. Returns the bytes used, or 0
// if the entry would run past n. A whole but unwanted entry still returns its length and only
// clears *usable, so that TakeList can step over it.
uint32_t DictDecodeEntry(const uint8_t* p, uint32_t n, KkcWord* w, int* usable, int kind) {
    uint32_t i = 0;
    bool variant = false, marked = false, tooLong = false;
    if (n && p[0] == 0x80) {
        variant = true;
        i++;
    }
    memset(w, 0, sizeof *w);
    for (bool firstUnit = true;; firstUnit = false) {
        if (i + 2 > n) return 0;
        uint8_t b0 = p[i], b1 = p[i + 1];
        i += 2;
        if (firstUnit && (b0 & 0x40)) marked = true;
        uint8_t low = b0 & 0x3F;
        // Text that does not fit is no longer stored, but decoding goes on, because the entry's
        // end is found only by reading its units through.
        if (w->textLength + 2u > KKC_TEXT_MAX)
            tooLong = true;
        else if (low == 0x3D)
            w->text[w->textLength++] = (char)b1;
        else {
            // The six low bits hold a Shift-JIS lead byte: 0x00 to 0x1F stand for 0x80 to 0x9F,
            // 0x20 and up for 0xE0 and up. The units 0A BF and 8E 9A become 8A BF 8E 9A, and the
            // 0x80 bit of 8E marks the last unit.
            w->text[w->textLength++] = (char)(low < 0x20 ? 0x80 + low : 0xE0 + low - 0x20);
            w->text[w->textLength++] = (char)b1;
        }
        if (b0 & 0x80) break;
    }
    if (i + DICT_FIXED > n) return 0;
    uint8_t desc = p[i], pri = p[i + 1], aw = p[i + 2];
    i += DICT_FIXED;
    w->priority = pri & 7;
    // The upper five bits of pri land in bits 11 to 15 and aw in bits 3 to 10: pri 0x2B with aw
    // 0x05 gives priority 3 and attrWord 0x2828.
    w->attrWord = (uint16_t)((pri & 0xF8) << 8 | aw << 3);
    uint8_t letters[8];
    int nLetters = 0;
    uint32_t types = 0;
    for (int list = 0; list < 4; list++) {
        // desc holds four unit sizes of two bits, the first list on top; size 0 means the list is
        // absent. 0x4C is 01 00 11 00: one-byte units in list 0, three-byte units in list 2,
        // nothing in the others.
        uint32_t size = desc >> (6 - 2 * list) & 3;
        if (!size) continue;
        for (;;) {
            if (i + size > n) return 0;
            const uint8_t* u = p + i;
            i += size;
            if (list == 0) {
                if (nLetters < 8) letters[nLetters++] = u[0];
            } else if (list == 1 && size == 3) {
                uint8_t code = u[0] & 0x7F;
                // U16 takes the low byte first, but the type bits are stored high byte first,
                // hence the swap: the unit 01 12 34 gives value 0x3412 and type bits 0x1234. Code
                // 2 puts its last byte in bits 16 to 23.
                uint16_t value = U16(u + 1);
                if (code == 1)
                    types |= (uint32_t)(value >> 8) | (uint32_t)(value & 0xFF) << 8;
                else if (code == 2)
                    types |= (uint32_t)(value >> 8) << 16;
                if (w->bCount < KKC_BMAX) w->b[w->bCount++] = {code, 0, value};
            } else if (list == 2 && size == 3) {
                if (w->cCount < KKC_CMAX)
                    w->c[w->cCount++] = {(uint8_t)(u[0] >> 4 & 7), (uint8_t)(u[0] & 15),
                                         U16(u + 1)};
            }
            if (!(u[0] & 0x80)) break;
        }
    }
    w->cls = ClassOfLetters(letters, nLetters);
    // Without class letters, bit 0x800 of the first list 1 value turns class 1 into 6.
    if (nLetters == 0 && w->bCount && (w->b[0].value & 0x800)) w->cls = 6;
    w->attributes = types ? types : 0x200000;
    w->source = SRC_SYSTEM;
    *usable = !marked && !tooLong && !(variant && kind == 1);
    return i;
}

// Checks the INDEX, of which size bytes were read, and fills d from it for OpenOne and the
// searches. On an error d may be partly filled; DictOpenSystem then closes it.
uint32_t DictCheckIndex(const uint8_t* x, uint32_t size, SysDict* d) {
    if (size < 152) return KKC_ERR_FORMAT;
    uint8_t format = x[128], flags = x[129];
    // The top two bits of flags choose 1024, 2048, 4096 or 8192 bytes: flags 0x40 means 2048.
    uint32_t bs = 1024u << (flags >> 6);
    uint16_t first = U16(x + 130), blocks = U16(x + 132);
    uint16_t o1 = U16(x + 134), l1 = U16(x + 136), o2 = U16(x + 138), l2 = U16(x + 140);
    uint16_t o3 = U16(x + 142), l3 = U16(x + 144), o4 = U16(x + 146), l4 = U16(x + 148);
    uint32_t indexSize = bs * first;
    if ((format & 15) < 2 || first == 0 || indexSize > 16384 || U16(x + 150) != 0)
        return KKC_ERR_FORMAT;
    // The four sections must follow one another without gaps. The sums are int, so one past 65535
    // cannot wrap round to a matching 16-bit offset.
    if (o1 < 152 || o1 + l1 != o2 || o2 + l2 != o3 || o3 + l3 != o4) return KKC_ERR_FORMAT;
    if ((uint32_t)o4 + l4 > indexSize || (uint32_t)o4 + l4 > size || l1 < 73) return KKC_ERR_FORMAT;
    const uint8_t* s1 = x + o1;
    if (s1[72] > DICT_KEY_MAX) return KKC_ERR_FORMAT;
    d->format = format;
    d->flags = flags;
    d->blockSize = bs;
    d->firstData = first;
    d->dataBlocks = blocks;
    d->monoMin = s1[2];
    d->monoMax = s1[3];
    memcpy(d->monoNone, s1 + 4, 32);
    d->polyMin = s1[36];
    d->polyMax = s1[38];
    memcpy(d->polyNone, s1 + 40, 32);
    d->longest = s1[72];
    d->monoSize = 0;
    d->polyCount = 0;
    if (l4) {
        if (l4 < 6) return KKC_ERR_FORMAT;
        const uint8_t* s4 = x + o4;
        d->polyFirst = U16(s4);
        d->polyCount = U16(s4 + 2);
        d->width = s4[4];
        // The key table follows six header bytes, with 2 * width bytes per POLY block: width 2 and
        // 10 blocks need 46. The POLY blocks must also end where the data ends: with first 1,
        // blocks 20 and polyFirst 4, polyCount has to be 17.
        if (d->width == 0 || d->polyCount == 0 ||
            6u + 2u * d->width * d->polyCount > (uint32_t)l4 || d->polyFirst < first ||
            (uint32_t)d->polyFirst + d->polyCount != (uint32_t)first + blocks)
            return KKC_ERR_FORMAT;
        d->keyTableOffset = o4 + 6u;
    }
    if (l3) {
        if (l3 < 4) return KKC_ERR_FORMAT;
        d->monoBlockNo = U16(x + o3);
        d->monoSize = U16(x + o3 + 2);
        // MONO lies before POLY, so it may fill only the blocks in front of polyFirst, or all data
        // blocks if there is no POLY.
        uint32_t limit = l4 ? (uint32_t)(d->polyFirst - first) * bs : (uint32_t)blocks * bs;
        // Trie offsets have 14 bits: a MONO area never exceeds 16384 bytes.
        if (d->monoBlockNo != first || d->monoSize < 4 || d->monoSize > limit ||
            d->monoSize > 16384)
            return KKC_ERR_FORMAT;
    }
    return 0;
}

// Replaces the set's table and takes over profile, freeing it if the table cannot be allocated; a
// null profile just removes the old one. The new table stays installed even when some or all of
// its files fail to open.
uint32_t DictSetProfile(KkcDictionarySet* set, DictProfile* profile) {
    SysDictTable* t = set->system;
    if (t) {
        // CloseOne releases blocks through the file, so the files close after it. The paths in the
        // table point into the profile, which is freed later still.
        DictCloseSystem(set);
        for (int i = 0; i < t->count; i++)
            if (t->dicts[i].file) BlockFileClose(t->dicts[i].file);
        DictFreeProfile(t->profile);
        PoolFree(t);
        set->system = nullptr;
    }
    if (!profile) return 0;
    t = (SysDictTable*)PoolAlloc(sizeof(SysDictTable));
    if (!t) {
        DictFreeProfile(profile);
        return KKC_ERR_MEMORY;
    }
    memset(t, 0, sizeof *t);
    t->profile = profile;
    t->count = profile->count;
    int opened = 0;
    for (int i = 0; i < t->count; i++) {
        t->dicts[i].path = profile->entries[i].path;
        t->dicts[i].polyLoaded = -1;
        // A file that will not open keeps its slot with a null handle, so places in the table
        // still follow the profile.
        if (BlockFileOpen(&t->dicts[i].file, t->dicts[i].path, 1) == 0)
            opened++;
        else
            t->dicts[i].file = nullptr;
    }
    set->system = t;
    if (t->count && opened == 0) return KKC_ERR_NO_DICTIONARY;
    if (opened < t->count) return KKC_ERR_SOME_DICTIONARIES;
    return 0;
}

namespace {

// Drops the blocks but keeps the file, so the dictionary can be opened again. Each block is tested
// because OpenOne may have stopped halfway.
void CloseOne(SysDict* d) {
    if (!d->file) return;
    if (d->indexBlock) BlockRelease(d->file, d->indexBlock);
    if (d->monoBlock) BlockRelease(d->file, d->monoBlock);
    if (d->polyBlock) BlockRelease(d->file, d->polyBlock);
    d->indexBlock = d->monoBlock = d->polyBlock = nullptr;
    d->index = d->mono = d->poly = nullptr;
    d->polyLoaded = -1;
    d->open = 0;
}

uint32_t OpenOne(SysDict* d) {
    if (uint32_t e = BlockCreate(d->file, "INDEX", 1024, &d->indexBlock)) return e;
    if (uint32_t e = BlockRead(d->file, d->indexBlock, 0, 1024, &d->index)) return e;
    uint32_t got = d->indexBlock->length;
    if (got >= 152) {
        // The lengths at 136, 140, 144 and 148 tell how much INDEX there is beyond its 152-byte
        // header. Lengths of 73, 0, 120 and 800 make 1145, more than the first read of 1024, so
        // the block is read again and d->index taken anew.
        uint32_t need = 152;
        for (int k = 0; k < 4; k++) need += U16(d->index + 136 + 4 * k);
        if (need > 1024) {
            if (need > 16384) return KKC_ERR_FORMAT;
            if (uint32_t e = BlockRead(d->file, d->indexBlock, 0, need, &d->index)) return e;
            got = d->indexBlock->length;
        }
    }
    if (uint32_t e = DictCheckIndex(d->index, got, d)) return e;
    d->indexSize = got;
    if (d->monoSize) {
        if (uint32_t e = BlockCreate(d->file, "MONO", d->monoSize, &d->monoBlock)) return e;
        if (uint32_t e = BlockRead(d->file, d->monoBlock, d->monoBlockNo * d->blockSize,
                                   d->monoSize, &d->mono))
            return e;
        // A MONO area the file does not hold in full is a bad INDEX.
        if (d->monoBlock->length < d->monoSize) return KKC_ERR_FORMAT;
    }
    if (d->polyCount) {
        // The buffer holds one POLY block; LoadPoly fills it when a search needs it.
        if (uint32_t e = BlockCreate(d->file, "POLY", d->blockSize, &d->polyBlock)) return e;
    }
    d->open = 1;
    return 0;
}

// One entry list: words appended to *list. codes = the key length matched.
uint32_t TakeList(const uint8_t* blk, uint32_t size, uint32_t off, int bytes, int kind,
                  uint8_t priority, KkcWord** list) {
    // A list starts with its total length, this field included: one byte, or 0 and a 16-bit value.
    // 07 leaves 6 bytes of entries; 00 2C 01 means 300, of which 297 are entries.
    if (off >= size) return KKC_ERR_DATA;
    uint32_t len = blk[off], field = 1;
    if (len == 0) {
        if (off + 3 > size) return KKC_ERR_DATA;
        len = U16(blk + off + 1);
        field = 3;
    }
    if (len < field || off + len > size) return KKC_ERR_DATA;
    const uint8_t* p = blk + off + field;
    uint32_t n = len - field;
    while (n) {
        KkcWord tmp;
        int usable = 0;
        uint32_t used = DictDecodeEntry(p, n, &tmp, &usable, kind);
        // A result of 0 must end the loop, as p and n would no longer move. Words appended earlier
        // stay on the caller's list.
        if (!used) return KKC_ERR_DATA;
        p += used;
        n -= used;
        if (!usable) continue;
        KkcWord* w = KkcNewWord();
        if (!w) return KKC_ERR_MEMORY;
        *w = tmp;
        if (priority) w->priority = priority;
        w->readingLength = (uint16_t)bytes;
        // Appended: the list keeps the dictionary's order.
        KkcWord** tail = list;
        while (*tail) tail = &(*tail)->next;
        *tail = w;
    }
    return 0;
}

// Every entry list in the subtree of the node at pos (begins-with searches).
// depth bounds the walk; children lie after their parents.
int CodeBytes(uint8_t c) { return c == 0 ? 0 : (c >= 144 && c <= 180) ? 4 : 2; }

// Takes the lists below a node, recursing into its children. bytes is the reading length up to
// this node; here adds the codes of one key, so deeper words get their full length. firstOnly
// limits this node to keys with that first code, and -1 takes them all, as on the levels below.
uint32_t TakeSubtree(const uint8_t* blk, uint32_t size, uint32_t pos, int depth, int bytes,
                     int kind, uint8_t priority, KkcWord** list, int firstOnly) {
    if (depth > (int)DICT_KEY_MAX) return KKC_ERR_DATA;
    if (pos + 1 > size) return KKC_ERR_DATA;
    uint32_t count = blk[pos], head = 1;
    if (count == 0) {
        if (pos + 3 > size) return KKC_ERR_DATA;
        count = U16(blk + pos + 1);
        head = 3;
    }
    // A node is its count, then count two-byte keys, then count 16-bit links. With count 3 at pos
    // 100, keys start at 101, links at 107, and the node ends at 113.
    uint32_t keys = pos + head, links = keys + 2 * count;
    if (count == 0 || links + 2 * count > size) return KKC_ERR_DATA;
    for (uint32_t i = 0; i < count; i++) {
        if (firstOnly >= 0 && blk[keys + 2 * i] != firstOnly) continue;
        uint16_t link = U16(blk + links + 2 * i);
        // The low 14 bits are an offset; 0x8000 says an entry list is there, 0x4000 that a child
        // node exists. With both, the child follows the list: link 0xC123 and a list of 0x20 bytes
        // put the child at 0x143.
        uint32_t off = link & 0x3FFF, child = off;
        // The reading of what lies below grows by this key's codes.
        int here = bytes + CodeBytes(blk[keys + 2 * i]) + CodeBytes(blk[keys + 2 * i + 1]);
        if (link & 0x8000) {
            if (uint32_t e = TakeList(blk, size, off, here, kind, priority, list)) return e;
            if (off >= size) return KKC_ERR_DATA;
            uint32_t len = blk[off];
            if (len == 0) {
                if (off + 3 > size) return KKC_ERR_DATA;
                len = U16(blk + off + 1);
            }
            child = off + len;
        }
        if (!(link & 0x4000)) continue;
        if (child <= pos || child >= size) return KKC_ERR_DATA;
        if (uint32_t e = TakeSubtree(blk, size, child, depth + 2, here, kind, priority, list, -1))
            return e;
    }
    return 0;
}

// Walks the trie of one block for the codes. ends[i] is the reading's byte
// length after i + 1 codes. Prefix mode also takes every shorter key.
uint32_t WalkTrie(const uint8_t* blk, uint32_t size, const uint8_t* codes, int n, const int* ends,
                  uint32_t match, int kind, uint8_t priority, int minCodes, KkcWord** list) {
    // The trie starts after the two bytes that repeat format and flags.
    uint32_t pos = 2;
    int matched = 0;
    bool prefix = match == MATCH_PREFIX;
    bool begins = match == MATCH_BEGINS;
    for (;;) {
        if (pos + 1 > size) return KKC_ERR_DATA;
        uint32_t count = blk[pos], head = 1;
        if (count == 0) {
            if (pos + 3 > size) return KKC_ERR_DATA;
            count = U16(blk + pos + 1);
            head = 3;
        }
        uint32_t keys = pos + head, links = keys + 2 * count;
        if (count == 0 || links + 2 * count > size) return KKC_ERR_DATA;
        int left = n - matched;
        // At least one code is left on each pass. With exactly one, c2 is 0 and so equals the
        // second byte of a key stored as (code, 0).
        uint8_t c1 = codes[matched], c2 = left >= 2 ? codes[matched + 1] : 0;
        // Begins-with: an odd last code takes every key of the node that
        // starts with it, and all below.
        if (begins && left == 1)
            return TakeSubtree(blk, size, pos, matched, matched ? ends[matched - 1] : 0, kind,
                               priority, list, c1);
        int found = -1, single = -1;
        for (uint32_t i = 0; i < count; i++) {
            uint8_t k1 = blk[keys + 2 * i], k2 = blk[keys + 2 * i + 1];
            if (k1 == c1 && k2 == 0) single = (int)i;
            if (k1 == c1 && k2 == c2) {
                found = (int)i;
                break;
            }
            // The scan relies on ascending keys: a larger one ends it, and (c1, 0) comes ahead of
            // (c1, c2), so single is noted before found stops the loop.
            if (k1 > c1 || (k1 == c1 && k2 > c2)) break;
        }
        // A key ending on an odd code is stored as (code, 0).
        if (single >= 0 && (left == 1 || prefix) && matched + 1 >= minCodes) {
            // For codes 5, 9, 7 in prefix mode, the first node can give (5, 9) with ends[1] and
            // its child (7, 0) with ends[2]. SearchPoly passes minCodes 2, which leaves one-code
            // keys to MONO.
            uint16_t link = U16(blk + links + 2 * single);
            if (link & 0x8000) {
                if (uint32_t e =
                        TakeList(blk, size, link & 0x3FFF, ends[matched], kind, priority, list))
                    return e;
            }
        }
        if (left == 1 || found < 0) return 0;
        uint16_t link = U16(blk + links + 2 * found);
        uint32_t off = link & 0x3FFF;
        uint32_t child = off;
        if (link & 0x8000) {
            if (matched + 2 == n || (prefix && matched + 2 >= minCodes)) {
                if (uint32_t e = TakeList(blk, size, off, ends[matched + 1], kind, priority, list))
                    return e;
            }
            // The list's length is needed even when its words were not taken, because the child
            // node lies right behind it.
            if (off >= size) return KKC_ERR_DATA;
            uint32_t len = blk[off];
            if (len == 0) {
                if (off + 3 > size) return KKC_ERR_DATA;
                len = U16(blk + off + 1);
            }
            child = off + len;
        }
        if (begins && matched + 2 == n && (link & 0x4000)) {
            if (child <= pos || child >= size) return KKC_ERR_DATA;
            return TakeSubtree(blk, size, child, matched + 2, ends[n - 1], kind, priority, list,
                               -1);
        }
        if (matched + 2 == n || !(link & 0x4000)) return 0;
        // Children lie after their parents: a link back would loop.
        if (child <= pos || child >= size) return KKC_ERR_DATA;
        pos = child;
        matched += 2;
    }
}

int CompareKey(const uint8_t* a, const uint8_t* b, int n) {
    for (int i = 0; i < n; i++)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Reads POLY block b (an index into the key table) into the buffer.
uint32_t LoadPoly(SysDict* d, int b) {
    if (d->polyLoaded != b) {
        uint32_t off = (uint32_t)(d->polyFirst + b) * d->blockSize;
        // Cleared before the read, so a failed or short read is not mistaken for a loaded block
        // next time.
        d->polyLoaded = -1;
        if (uint32_t e = BlockRead(d->file, d->polyBlock, off, d->blockSize, &d->poly)) return e;
        if (d->polyBlock->length < d->blockSize) return KKC_ERR_DATA;
        d->polyLoaded = b;
    }
    if (d->poly[0] != d->format || d->poly[1] != d->flags) return KKC_ERR_DATA;
    return 0;
}

// Picks the POLY blocks by comparing the codes with the first keys kept in INDEX, then searches
// them. DictLookup sends a single code here only for begins-with searches.
uint32_t SearchPoly(SysDict* d, const uint8_t* codes, int n, const int* ends, uint32_t match,
                    int kind, uint8_t priority, KkcWord** list) {
    int w = 2 * d->width;
    uint8_t sought[64] = {0};
    for (int i = 0; i < w && i < n && i < 64; i++) sought[i] = codes[i];
    if (n == 1) {
        // Keys beginning with one code may lie in every block from the last
        // one that starts below it to the last one that starts with it.
        const uint8_t* table = d->index + d->keyTableOffset;
        for (int b = 0; b < d->polyCount; b++) {
            uint8_t k = table[b * w];
            bool next = b + 1 < d->polyCount;
            if (k > codes[0]) break;
            // For code 7 and blocks starting with 3, 5, 7 and 9: block 0 is skipped because block
            // 1 also starts below 7, block 1 is read because it may run into 7, block 2 is read,
            // and block 3 ends the loop.
            if (k < codes[0] && next && table[(b + 1) * w] < codes[0]) continue;
            if (uint32_t e = LoadPoly(d, b)) return e;
            if (uint32_t e =
                    TakeSubtree(d->poly, d->blockSize, 2, 0, 0, kind, priority, list, codes[0]))
                return e;
        }
        return 0;
    }
    const uint8_t* table = d->index + d->keyTableOffset;
    // The block whose first key is at most the key sought (the last such),
    // then back to the first block of a run of equal first keys.
    int lo = 0, hi = d->polyCount - 1, at = -1;
    // With first keys (5,0), (9,3), (9,3), (20,1) and (9,3) sought, at ends on 2, steps back to 1,
    // and blocks 1 and 2 are walked. For (12,0) only block 2 is.
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (CompareKey(table + mid * w, sought, w) <= 0) {
            at = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    if (at < 0) return 0;
    if (CompareKey(table + at * w, sought, w) == 0)
        while (at > 0 && CompareKey(table + (at - 1) * w, sought, w) == 0) at--;
    for (int b = at; b < d->polyCount; b++) {
        if (b > at && CompareKey(table + b * w, sought, w) != 0) break;
        if (uint32_t e = LoadPoly(d, b)) return e;
        if (uint32_t e =
                WalkTrie(d->poly, d->blockSize, codes, n, ends, match, kind, priority, 2, list))
            return e;
    }
    return 0;
}

}  // namespace

// Opens or reopens the dictionaries that have a file. A bad INDEX skips that dictionary; another
// error ends the call at once and leaves the ones opened before it open.
uint32_t DictOpenSystem(KkcDictionarySet* set) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    SysDictTable* t = set->system;
    if (!t) return 0;
    int opened = 0;
    for (int i = 0; i < t->count; i++) {
        SysDict* d = &t->dicts[i];
        if (!d->file) continue;
        CloseOne(d);
        uint32_t e = OpenOne(d);
        if (e == KKC_ERR_FORMAT) {
            CloseOne(d);
            continue;
        }
        if (e) {
            CloseOne(d);
            return e;
        }
        opened++;
    }
    // Dictionaries without their own entry priorities get one by place.
    int lastOwn = -1, firstOwn = -1;
    for (int i = 0; i < t->count; i++)
        if (t->dicts[i].open && t->dicts[i].format < 64) {
            if (firstOwn < 0) firstOwn = i;
            lastOwn = i;
        }
    for (int i = 0; i < t->count; i++) {
        SysDict* d = &t->dicts[i];
        if (!d->open) continue;
        // Priority 0 leaves the entries their own. Formats 66, 2, 66, 3, 66 have own priorities at
        // places 1 and 3, so the result is 5, 0, 3, 0, 1. If none has its own, all get 5.
        if (d->format < 64)
            d->priority = 0;
        else if (firstOwn < 0 || i < firstOwn)
            d->priority = 5;
        else if (i < lastOwn)
            d->priority = 3;
        else
            d->priority = 1;
    }
    if (t->count && opened == 0) return KKC_ERR_NO_DICTIONARY;
    if (opened < t->count) return KKC_ERR_SOME_DICTIONARIES;
    return 0;
}

// Files and table stay, so DictOpenSystem can follow without a new profile.
uint32_t DictCloseSystem(KkcDictionarySet* set) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!set->system) return 0;
    for (int i = 0; i < set->system->count; i++) CloseOne(&set->system->dicts[i]);
    return 0;
}

// Appends matches to *list, dictionary by dictionary in profile order, MONO before POLY in each.
// *list is not cleared, and words found before an error stay on it.
uint32_t DictLookup(KkcDictionarySet* set, const char* reading, int length, uint32_t match,
                    int kind, KkcWord** list) {
    if (!KkcCheckSet(set)) return KKC_ERR_HANDLE;
    if (!reading || !list || length <= 0) return KKC_ERR_PARAMETER;
    if (match != MATCH_EXACT && match != MATCH_PREFIX && match != MATCH_BEGINS) return 0;
    SysDictTable* t = set->system;
    if (!t) return 0;
    uint8_t codes[KKC_CLAUSE_MAX];
    int ends[KKC_CLAUSE_MAX];
    int n = 0;
    for (int i = 0; i < length && n < (int)KKC_CLAUSE_MAX;) {
        uint8_t c;
        int used = KeyCodeOf((const uint8_t*)reading + i, length - i, &c, 1);
        if (!used) {
            // A character without a code ends the key: only prefixes are found.
            if (match == MATCH_EXACT) return 0;
            break;
        }
        codes[n] = c;
        i += used;
        // ends turns a number of codes back into a byte length: a first code of 4 bytes and a
        // second of 2 give 4 and 6.
        ends[n++] = i;
    }
    if (n == 0) return 0;
    // An exact search must have used the whole reading; one cut off at KKC_CLAUSE_MAX codes finds
    // nothing.
    if (match == MATCH_EXACT && ends[n - 1] != length) return 0;
    for (int i = 0; i < t->count; i++) {
        SysDict* d = &t->dicts[i];
        if (!d->open) continue;
        if (kind == 2 && !(d->flags & 0x10)) continue;
        // The walk gets one code and exact matching even in prefix mode, so a longer reading uses
        // MONO for its first code only.
        if (d->mono && (n == 1 || match == MATCH_PREFIX)) {
            uint8_t c = codes[0];
            if (c >= d->monoMin && c <= d->monoMax && !Bit(d->monoNone, c)) {
                if (d->mono[0] != d->format || d->mono[1] != d->flags) return KKC_ERR_DATA;
                if (uint32_t e = WalkTrie(d->mono, d->monoSize, codes, 1, ends, MATCH_EXACT, kind,
                                          d->priority, 1, list))
                    return e;
            }
        }
        if (!d->polyCount || (n < 2 && match != MATCH_BEGINS)) continue;
        int m = n > d->longest ? d->longest : n;
        // In prefix mode a reading longer than the longest key is cut to it: 12 codes with longest
        // 8 are searched as 8. The other modes need the full length, which no key has.
        if (match != MATCH_PREFIX && n > d->longest) continue;
        if ((m < 2 && match != MATCH_BEGINS) || codes[0] < d->polyMin || codes[0] > d->polyMax ||
            Bit(d->polyNone, codes[0]))
            continue;
        if (uint32_t e = SearchPoly(d, codes, m, ends, match, kind, d->priority, list)) return e;
    }
    return 0;
}
