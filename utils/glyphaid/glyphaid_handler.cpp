// The resident interrupt 15h handler: glyphs, printer output, the video
// BIOS relay and the keyboard watcher; everything else goes on to the
// previous handler.
#include <string.h>

#include "glyphaid.h"

// Services an interrupt 15h call by its AX value: glyph, printer and adapter requests are answered
// here and return without reaching the previous handler, while the rest is chained. Keyboard codes
// do both, since they are watched first and then chained. State kept between calls lives in the
// resident block, which is reached through the segment passed to the handler. The three answered
// services make their real-mode calls on separate register sets, so the caller sees just the
// results copied back.
const char GA_SIGNATURE[23] = "Glyph Aid Version 2.00";

namespace {

GaResident* Res(void* seg) { return (GaResident*)PcConvPtr(PcSegOff((uint16_t)(uintptr_t)seg, 0)); }

// Passes the caller's own registers, so whatever the previous handler returns, flags included,
// reaches the caller.
void Chain(const GaResident* res, PcRegs* r) {
    PcFarCallReal((uint16_t)(res->prev_int15 >> 16), (uint16_t)res->prev_int15, r);
}

void Fail(PcRegs* r, uint8_t ah) {
    r->ah = ah;
    r->eflags |= PC_FLAG_CF;
}

void Glyph(GaResident* res, PcRegs* r) {
    uint32_t routine;
    int dots;
    bool bold = false;
    switch (r->dx) {
        case 0x0C0C:
            routine = res->glyph12;
            dots = 12;
            break;
        case 0x1010:
            routine = res->glyph16;
            dots = 16;
            bold = res->bold;
            break;
        case 0x1818:
            routine = r->di == 2 ? res->glyph24b : res->glyph24;
            dots = 24;
            bold = res->bold && r->di != 2;
            break;
        default: return Fail(r, 0x03);
    }
    if (!routine) return Fail(r, 0x86);
    PcRegs c = *r;
    // The caller gives the buffer segment in BX, but the font routine is handed it in ES; SI stays
    // the offset.
    c.es = r->bx;
    PcFarCallReal((uint16_t)(routine >> 16), (uint16_t)routine, &c);
    // A glyph the routine did not deliver is left as it is.
    if (bold && c.al == 0)
        if (uint8_t* g = PcConvPtr(PcSegOff(r->bx, r->si))) {
            // Bolding rewrites the whole glyph, 16 * 2 = 32 or 24 * 3 = 72 bytes, so its last byte
            // must be reachable too.
            if (PcConvPtr(PcSegOff(r->bx, r->si) + (dots == 16 ? 31u : 71u))) {
                if (dots == 16)
                    GaBold16(g);
                else
                    GaBold24(g);
            }
        }
    r->ax = dots == 12 ? 0 : (uint16_t)c.al;
    r->eflags &= ~PC_FLAG_CF;
}

uint8_t Hundredths() {
    PcRegs t = {};
    t.ah = 0x2C;
    t.eflags = PC_FLAG_IF;
    PcInt86Real(0x21, &t);
    return t.dl;
}

// About ten seconds: 181 changes of the DOS clock's hundredths.
void WaitRetry() {
    // Counts changes, not differences, so the wrap from 99 to 0 needs no care. The clock moves
    // about 18.2 times a second: 181 / 18.2 is roughly ten seconds.
    uint8_t last = Hundredths();
    for (int changes = 0; changes < 181;) {
        const uint8_t now = Hundredths();
        if (now != last) {
            changes++;
            last = now;
        }
    }
}

void Print(PcRegs* r) {
    uint16_t left = r->cx;
    uint32_t at = PcSegOff(r->di, r->si);
    while (left) {
        const uint8_t byte = PcPeek8(at);
        bool sent = false;
        // Up to four sends per byte, with a wait before each of the last three.
        for (int attempt = 0; attempt <= 3 && !sent; attempt++) {
            if (attempt) WaitRetry();
            PcRegs p = {};
            p.ah = 0x00;
            p.al = byte;
            p.dx = r->dx;
            p.eflags = PC_FLAG_IF;
            PcInt86Real(0x17, &p);
            // Out of paper (20h), I/O error (08h) or timeout (01h) counts as not sent.
            sent = (p.ah & 0x29) == 0;
        }
        if (!sent) break;
        left--;
        at++;
    }
    // CX alone tells of failure: if the third of 5 bytes fails, it returns 3.
    r->ah = 0;
    r->cx = left;
    r->eflags &= ~PC_FLAG_CF;
}

void KvaInfo(PcRegs* r) {
    if (r->cx == 0) {
        PcRegs v = {};
        v.ax = 0x1F01;
        v.es = r->bx;
        v.di = r->di;
        PcInt86Real(0x10, &v);
        r->al = v.al;
    }
    r->ah = 0;
    r->eflags &= ~PC_FLAG_CF;
}

}  // namespace

void GaWatchKey(GaResident* res, uint8_t scan) {
    switch (res->kbd_state) {
        case GA_KBD_PAUSE:
            if (res->countdown) res->countdown--;
            if (!res->countdown) res->kbd_state = GA_KBD_IDLE;
            return;
        case GA_KBD_SKIP4:
        case GA_KBD_SKIP1: res->kbd_state = GA_KBD_IDLE; return;
        case GA_KBD_E0: {
            uint16_t key = 0;
            // Releases carry the high bit (5Bh becomes DBh), so only presses match.
            if (scan == 0x5B || scan == 0x5C) key = 0x0F00;  // back-tab
            if (scan == 0x5D) key = 0x0F09;                  // Tab
            if (key) {
                PcRegs k = {};
                k.ah = 0x05;
                k.cx = key;
                PcInt86Real(0x16, &k);
            }
            res->kbd_state = GA_KBD_IDLE;
            return;
        }
        default:
            if (scan == 0xE1) {
                res->kbd_state = GA_KBD_PAUSE;
                // Pause sends E1 1D 45 E1 9D C5; the five codes after the first are swallowed,
                // including the second E1.
                res->countdown = 5;
            } else if (scan == 0xE0) {
                res->kbd_state = GA_KBD_E0;
            } else if (scan == 0xF0) {
                res->kbd_state = GA_KBD_SKIP1;
            } else {
                res->kbd_state = GA_KBD_IDLE;
            }
            return;
    }
}

void GaInt15(PcRegs* r, void* seg) {
    GaResident* res = Res(seg);
    if (!res) return;
    // A later hook may still call this copy, so it must keep forwarding.
    if (res->passive) return Chain(res, r);
    if (r->ax == 0x500A) return Glyph(res, r);
    if (r->ax == 0x500B && r->bx == 1) return Print(r);
    if (r->ax == 0x500C) return KvaInfo(r);
    if (r->ah == 0x4F) {
        // The watcher only looks; the code then goes on to the hooks before
        // this one, which keep working.
        GaWatchKey(res, r->al);
        return Chain(res, r);
    }
    Chain(res, r);
}
