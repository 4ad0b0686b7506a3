// The DPMI host (int 31h from protected mode). Flat 32-bit code is native,
// so there are no descriptors to manage: a selector of a conventional-memory
// block is its real-mode segment, and its base is segment * 16.
//
// Protected-mode vectors (0204h/0205h) are host function pointers
// (PcHandlerFn) of this process, with CX a code selector that means nothing
// here. A vector that was never set answers the extender's default handler
// for that interrupt, which reflects it to real mode; storing that default
// back restores the vector.
#include <string.h>

#include <array>
#include <utility>
#include <vector>

#include "machine.h"

namespace {
constexpr uint16_t kCodeSel = 0x0008;
constexpr uint16_t kBadSelector = 0x8022;
PcHandlerFn g_pm[256];

// The blocks 0100h gave this process, each with the owner it was given to.
// 0101h and 0102h take only these (the selector of a block is its segment,
// so any segment could be named): never DOS's own blocks, a driver's
// control block or another program's memory.
struct DosBlock {
    uint16_t seg, owner;
};
std::vector<DosBlock> g_blocks;

uint16_t McbOwner(uint16_t seg) { return PcPeek16((uint32_t)(seg - 1) * 16 + 1); }

// The entry of a block of ours that is still what 0100h gave (not freed
// through int 21h 49h and given to someone else since), or null.
DosBlock* OurBlock(uint16_t seg) {
    for (DosBlock& b : g_blocks)
        if (b.seg == seg && seg && McbOwner(seg) == b.owner) return &b;
    return nullptr;
}

void Forget(uint16_t seg) {
    for (size_t i = 0; i < g_blocks.size(); ++i)
        if (g_blocks[i].seg == seg) {
            g_blocks.erase(g_blocks.begin() + (long)i);
            return;
        }
}

template <int N>
void Reflect(PcRegs* r) {
    PcDpmiDefaultPm((uint8_t)N, r);
}

template <size_t... I>
constexpr auto MakeReflectors(std::index_sequence<I...>) {
    return std::array<PcHandlerFn, sizeof...(I)>{&Reflect<(int)I>...};
}
const std::array<PcHandlerFn, 256> kDefault = MakeReflectors(std::make_index_sequence<256>{});

void Ok(PcRegs* r) { r->eflags &= ~PC_FLAG_CF; }
void Fail(PcRegs* r, uint16_t code) {
    r->ax = code;
    r->eflags |= PC_FLAG_CF;
}

void ToRegs(const PcRmcs& c, PcRegs* r) {
    *r = PcRegs{};
    r->edi = c.edi;
    r->esi = c.esi;
    r->ebp = c.ebp;
    r->ebx = c.ebx;
    r->edx = c.edx;
    r->ecx = c.ecx;
    r->eax = c.eax;
    r->eflags = c.flags;
    r->es = c.es;
    r->ds = c.ds;
    r->fs = c.fs;
    r->gs = c.gs;
    r->ss = c.ss;
    r->sp = c.sp;
}

void FromRegs(const PcRegs& r, PcRmcs* c) {
    c->edi = r.edi;
    c->esi = r.esi;
    c->ebp = r.ebp;
    c->ebx = r.ebx;
    c->edx = r.edx;
    c->ecx = r.ecx;
    c->eax = r.eax;
    c->flags = (uint16_t)r.eflags;
    c->es = r.es;
    c->ds = r.ds;
    c->fs = r.fs;
    c->gs = r.gs;
    c->ss = r.ss;
    c->sp = r.sp;
}
}  // namespace

PcHandlerFn PcPmVector(uint8_t intno) { return g_pm[intno]; }

void PcCoreResetDpmi(void) {
    for (auto& f : g_pm) f = nullptr;
    g_blocks.clear();
}

void PcDpmiInt31(PcRegs* r) {
    switch (r->ax) {
        case 0x0006: {  // segment base address
            const uint32_t base = (uint32_t)r->bx * 16;
            r->cx = (uint16_t)(base >> 16);
            r->dx = (uint16_t)base;
            Ok(r);
            return;
        }
        case 0x0100: {  // allocate DOS memory: BX paragraphs
            uint16_t err = 0, largest = 0;
            const uint16_t seg = PcDosAlloc(r->bx, PcCurrentPsp(), &err, &largest);
            if (!seg) {
                r->bx = largest;
                Fail(r, err ? err : 8);
                return;
            }
            Forget(seg);
            g_blocks.push_back(DosBlock{seg, McbOwner(seg)});
            r->ax = seg;
            r->dx = seg;  // the selector is the segment
            Ok(r);
            return;
        }
        case 0x0101: {  // free DOS memory: DX selector
            if (!OurBlock(r->dx)) {
                Fail(r, kBadSelector);
                return;
            }
            const uint16_t err = PcDosFree(r->dx);
            if (err) {
                Fail(r, err);
                return;
            }
            Forget(r->dx);
            Ok(r);
            return;
        }
        case 0x0102: {  // resize DOS memory: BX paragraphs, DX selector
            if (!OurBlock(r->dx)) {
                Fail(r, kBadSelector);
                return;
            }
            uint16_t largest = 0;
            const uint16_t err = PcDosResize(r->dx, r->bx, &largest);
            if (err) {
                r->bx = largest;
                Fail(r, err);
            } else {
                Ok(r);
            }
            return;
        }
        case 0x0200:  // real-mode vector of BL into CX:DX
            r->dx = PcPeek16((uint32_t)r->bl * 4);
            r->cx = PcPeek16((uint32_t)r->bl * 4 + 2);
            Ok(r);
            return;
        case 0x0201:
            PcPoke16((uint32_t)r->bl * 4, r->dx);
            PcPoke16((uint32_t)r->bl * 4 + 2, r->cx);
            Ok(r);
            return;
        case 0x0204: {  // protected-mode vector of BL into CX:EDX
            PcHandlerFn f = g_pm[r->bl] ? g_pm[r->bl] : kDefault[r->bl];
            r->cx = kCodeSel;
            r->edx = (uint32_t)(uintptr_t)f;
            Ok(r);
            return;
        }
        case 0x0205: {
            PcHandlerFn f = (PcHandlerFn)(uintptr_t)r->edx;
            g_pm[r->bl] = (!f || f == kDefault[r->bl]) ? nullptr : f;
            Ok(r);
            return;
        }
        case 0x0300:    // simulate a real-mode interrupt: BL, ES:EDI call structure
        case 0x0301:    // call a real-mode far procedure (RETF frame)
        case 0x0302: {  // ... with an IRET frame
            PcRmcs* c = (PcRmcs*)PcArgBuf(0, r->es, r->edi, sizeof(PcRmcs));
            if (!c) {
                Fail(r, 0x8021);
                return;
            }
            PcRegs rr;
            ToRegs(*c, &rr);
            if (r->ax == 0x0300)
                PcInt86Real(r->bl, &rr);
            else
                PcFarCallReal(c->cs, c->ip, &rr);
            FromRegs(rr, c);
            Ok(r);
            return;
        }
        case 0x0400:  // version 0.90, 32-bit host, 386
            r->ax = 0x005A;
            r->bx = 0x0001;
            r->cl = 3;
            r->dx = 0x0870;
            Ok(r);
            return;
        default:
            Fail(r, 0x8001);  // unsupported function
            return;
    }
}
