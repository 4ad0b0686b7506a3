// The DOS memory arena: a chain of memory-control blocks in conventional
// memory. Each MCB is one paragraph: type 'M' (more follow) or 'Z' (the last),
// the owner PSP (0 free), the size in paragraphs after the MCB, and at 8 the
// owner's name. Allocation is first fit; adjacent free blocks are joined.
// Works on any byte image of the first megabyte.
#include <string.h>

#include "dos_impl.h"

namespace {

struct Mcb {
    uint8_t* p;
    uint8_t type() const { return p[0]; }
    uint16_t owner() const { return (uint16_t)(p[1] | p[2] << 8); }
    uint16_t size() const { return (uint16_t)(p[3] | p[4] << 8); }
    void set_type(uint8_t t) { p[0] = t; }
    void set_owner(uint16_t o) {
        p[1] = (uint8_t)o;
        p[2] = (uint8_t)(o >> 8);
    }
    void set_size(uint16_t s) {
        p[3] = (uint8_t)s;
        p[4] = (uint8_t)(s >> 8);
    }
};

Mcb At(const DosArena* a, uint16_t seg) { return Mcb{a->mem + (uint32_t)seg * 16}; }

// Segment of the next MCB, or 0 past the end.
uint32_t Next(uint16_t seg, const Mcb& m) { return (uint32_t)seg + 1 + m.size(); }

void Make(const DosArena* a, uint16_t seg, uint8_t type, uint16_t owner, uint16_t size) {
    Mcb m = At(a, seg);
    memset(m.p, 0, 16);
    m.set_type(type);
    m.set_owner(owner);
    m.set_size(size);
}

// Joins the free blocks that follow a free block at seg.
void JoinFollowing(const DosArena* a, uint16_t seg) {
    Mcb m = At(a, seg);
    while (m.type() == 'M') {
        uint32_t n = Next(seg, m);
        if (n >= a->end) break;
        Mcb nx = At(a, (uint16_t)n);
        if (nx.owner() != 0 || (nx.type() != 'M' && nx.type() != 'Z')) break;
        if (Next((uint16_t)n, nx) > a->end) break;  // not a block of the arena
        m.set_size((uint16_t)(m.size() + 1 + nx.size()));
        m.set_type(nx.type());
    }
}

// Splits the block at seg so that it keeps paras paragraphs; the rest becomes
// a free block (joined with a free block after it).
void Split(const DosArena* a, uint16_t seg, uint16_t paras) {
    Mcb m = At(a, seg);
    if (m.size() <= paras) return;
    uint16_t rest = (uint16_t)(m.size() - paras - 1);
    uint16_t nseg = (uint16_t)(seg + 1 + paras);
    Make(a, nseg, m.type(), 0, rest);
    m.set_type('M');
    m.set_size(paras);
    JoinFollowing(a, nseg);
}

// Finds the MCB of a block (seg is the block's first paragraph): 0 found,
// 9 not a block of the chain, 7 the chain is broken or the block runs past
// the arena's end (splitting it would put an MCB outside).
uint16_t Find(const DosArena* a, uint16_t seg) {
    uint32_t s = a->first;
    for (uint32_t guard = 0; guard <= (uint32_t)(a->end - a->first); ++guard) {
        if (s >= a->end) return DOSERR_MCB_DESTROYED;
        Mcb m = At(a, (uint16_t)s);
        if (m.type() != 'M' && m.type() != 'Z') return DOSERR_MCB_DESTROYED;
        if (s + 1 == seg) return Next((uint16_t)s, m) <= a->end ? 0 : DOSERR_MCB_DESTROYED;
        if (m.type() == 'Z') return DOSERR_BAD_BLOCK;
        s = Next((uint16_t)s, m);
    }
    return DOSERR_MCB_DESTROYED;
}

}  // namespace

void DosArenaInit(DosArena* a) { Make(a, a->first, 'Z', 0, (uint16_t)(a->end - a->first - 1)); }

uint16_t DosArenaCheck(const DosArena* a) {
    uint32_t s = a->first;
    for (uint32_t guard = 0; guard <= (uint32_t)(a->end - a->first); ++guard) {
        if (s >= a->end) return DOSERR_MCB_DESTROYED;
        Mcb m = At(a, (uint16_t)s);
        if (m.type() == 'Z') return Next((uint16_t)s, m) <= a->end ? 0 : DOSERR_MCB_DESTROYED;
        if (m.type() != 'M') return DOSERR_MCB_DESTROYED;
        s = Next((uint16_t)s, m);
    }
    return DOSERR_MCB_DESTROYED;
}

uint16_t DosArenaAlloc(DosArena* a, uint16_t paras, uint16_t owner, uint16_t* err,
                       uint16_t* largest) {
    uint16_t dummy_e, dummy_l;
    if (!err) err = &dummy_e;
    if (!largest) largest = &dummy_l;
    *err = 0;
    *largest = 0;
    if (DosArenaCheck(a)) {
        *err = DOSERR_MCB_DESTROYED;
        return 0;
    }
    if (owner == 0) owner = 8;  // a block owned by DOS itself
    uint32_t s = a->first;
    uint16_t best = 0;
    for (;;) {
        Mcb m = At(a, (uint16_t)s);
        if (m.owner() == 0) {
            JoinFollowing(a, (uint16_t)s);
            if (m.size() >= paras) {
                Split(a, (uint16_t)s, paras);
                m.set_owner(owner);
                return (uint16_t)(s + 1);
            }
            if (m.size() > best) best = m.size();
        }
        if (m.type() == 'Z') break;
        s = Next((uint16_t)s, m);
    }
    *err = DOSERR_NO_MEMORY;
    *largest = best;
    return 0;
}

uint16_t DosArenaFree(DosArena* a, uint16_t seg) {
    uint16_t e = Find(a, seg);
    if (e) return e;
    Mcb m = At(a, (uint16_t)(seg - 1));
    m.set_owner(0);
    JoinFollowing(a, (uint16_t)(seg - 1));
    return 0;
}

uint16_t DosArenaResize(DosArena* a, uint16_t seg, uint16_t paras, uint16_t* largest) {
    uint16_t dummy;
    if (!largest) largest = &dummy;
    *largest = 0;
    uint16_t e = Find(a, seg);
    if (e) return e;
    uint16_t mseg = (uint16_t)(seg - 1);
    Mcb m = At(a, mseg);
    if (paras <= m.size()) {
        Split(a, mseg, paras);
        return 0;
    }
    // Growing: only the free blocks right after it can be taken.
    uint32_t avail = m.size();
    uint8_t type = m.type();
    uint32_t s = Next(mseg, m);
    while (type == 'M' && s < a->end) {
        Mcb nx = At(a, (uint16_t)s);
        if (nx.owner() != 0 || Next((uint16_t)s, nx) > a->end) break;
        avail += 1 + nx.size();
        type = nx.type();
        s = Next((uint16_t)s, nx);
    }
    if (avail < paras) {
        *largest = (uint16_t)(avail > 0xFFFF ? 0xFFFF : avail);
        return DOSERR_NO_MEMORY;
    }
    uint16_t owner = m.owner();
    m.set_owner(0);
    JoinFollowing(a, mseg);
    m.set_owner(owner);
    Split(a, mseg, paras);
    return 0;
}

void DosArenaFreeOwnedBy(DosArena* a, uint16_t psp) {
    if (DosArenaCheck(a) || psp == 0) return;
    uint32_t s = a->first;
    for (;;) {
        Mcb m = At(a, (uint16_t)s);
        if (m.owner() == psp) m.set_owner(0);
        if (m.type() == 'Z') break;
        s = Next((uint16_t)s, m);
    }
    s = a->first;
    for (;;) {
        Mcb m = At(a, (uint16_t)s);
        if (m.owner() == 0) JoinFollowing(a, (uint16_t)s);
        if (m.type() == 'Z') break;
        s = Next((uint16_t)s, m);
    }
}
