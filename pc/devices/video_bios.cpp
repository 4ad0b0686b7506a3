// The video BIOS (int 10h): text mode 3 and VGA mode 12h with the standard
// palette, the cursor, teletype output, and the VESA functions 4Fxxh.
#include <string.h>

#include "dev_api.h"
#include "internal.h"
#include "machine.h"

namespace {
// Answers int 10h by dispatching on AH, keeping the BIOS data area, the CRTC registers and the
// shared device state in step. Standard modes, whether asked for at boot, by function 00h or
// through VESA 4F02h, all go through SetMode, which resets the cursor and page fields. Teletype
// output and the VESA work itself are handed on, and frame_serial is bumped when a call here
// changes the mode or cursor.
int g_vesa = 1;  // [Display] VESA=no: a VGA BIOS without the VESA functions

uint8_t* Bda() { return PcM()->conv + 0x400; }

void Put16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// The CRTC counts character cells, not bytes: column 5 of row 2 is 165, so 0Eh gets 00h and 0Fh
// gets A5h.
void SetCrtcCursor(PcVgaState* v, int col, int row) {
    const uint16_t pos = (uint16_t)(row * 80 + col);
    v->crtc[0x0E] = (uint8_t)(pos >> 8);
    v->crtc[0x0F] = (uint8_t)pos;
}

void SetMode(int mode, int clear) {
    PcDevShared* d = &PcM()->dev;
    d->vesa.mode = 0;
    VgaSetMode(&d->vga, mode, clear);
    d->bios_mode = (uint16_t)mode;
    uint8_t* b = Bda();
    b[0x49] = (uint8_t)mode;
    Put16(b + 0x4A, 80);
    Put16(b + 0x4C, mode == 3 ? 4096 : 0);
    Put16(b + 0x4E, 0);
    memset(b + 0x50, 0, 16);
    b[0x60] = 0x0E;  // cursor end, start
    b[0x61] = 0x0D;
    b[0x62] = 0;
    Put16(b + 0x63, 0x3D4);
    // Holds the last row's number, not the count: 24 means 25 rows, 29 means 30.
    b[0x84] = mode == 3 ? 24 : 29;
    Put16(b + 0x85, 16);
    if (mode == 3 && clear) {
        uint8_t* t = PcM()->conv + 0xB8000;
        // 4000h cells of two bytes fill the whole 32 KB text window, not just the visible page.
        for (int i = 0; i < 0x4000; i++) {
            t[i * 2] = 0x20;
            t[i * 2 + 1] = 0x07;
        }
    }
    d->frame_serial++;
}

void Int10(PcRegs* r, int real) {
    PcDevShared* d = &PcM()->dev;
    uint8_t* b = Bda();
    switch (r->ah) {
        case 0x00: {
            const int mode = r->al & 0x7F;
            // Bit 7 of AL asks to keep video memory: 83h sets mode 3 without clearing. Other modes
            // are ignored.
            if (mode == 3 || mode == 0x12) SetMode(mode, !(r->al & 0x80));
            if (PcTraceOn()) PcTrace("int 10h: set mode %02Xh\n", mode);
            break;
        }
        case 0x01:
            d->vga.crtc[0x0A] = r->ch;
            d->vga.crtc[0x0B] = r->cl;
            b[0x60] = r->cl;
            b[0x61] = r->ch;
            d->frame_serial++;
            break;
        case 0x02:
            if (r->bh < 8) {
                b[0x50 + r->bh * 2] = r->dl;
                b[0x51 + r->bh * 2] = r->dh;
                if (r->bh == b[0x62]) SetCrtcCursor(&d->vga, r->dl, r->dh);
                d->frame_serial++;
            }
            break;
        case 0x03:
            if (r->bh < 8) {
                r->dl = b[0x50 + r->bh * 2];
                r->dh = b[0x51 + r->bh * 2];
            }
            r->cl = b[0x60];
            r->ch = b[0x61];
            break;
        case 0x0E: PcConsoleTeletype(r->al); break;
        case 0x0F:
            r->al = b[0x49];
            r->ah = b[0x4A];
            r->bh = b[0x62];
            break;
        case 0x4F: {
            if (!g_vesa) break;  // a VGA BIOS without VESA: nothing changes
            // The information blocks go to ES:DI (a flat EDI from protected mode).
            uint8_t* buf = nullptr;
            if (r->al == 0x00 || r->al == 0x01)
                buf = (uint8_t*)PcArgBuf(real, r->es, r->edi, PC_VESA_INFO_BYTES);
            const uint16_t before = d->vesa.mode;
            // Saved now because the call returns its status in AX, overwriting AL.
            const uint8_t fn = r->al;
            VesaBios(&d->vesa, &d->vga, r, buf);
            if (fn == 0x02 && r->ax == 0x004F) {
                d->bios_mode = d->vesa.mode ? d->vesa.mode : (uint16_t)(r->bx & 0x1FF);
                // A zero vesa.mode after success means a standard mode was chosen; BX bit 15 keeps
                // memory, so 8003h is mode 3 uncleared.
                if (!d->vesa.mode) SetMode(r->bx & 0x1FF, !(r->bx & 0x8000));
                d->frame_serial++;
            }
            if (PcTraceOn())
                PcTrace("int 10h: VESA %04Xh BX=%04Xh DX=%04Xh -> AX=%04Xh (mode %03Xh -> %03Xh)\n",
                        0x4F00 | fn, r->bx, r->dx, r->ax, before, d->vesa.mode);
            break;
        }
        default: break;
    }
}

}  // namespace

void PcVideoBiosInit(int boot) {
    g_vesa = PcProfileFlag("Display", "VESA", 1);
    // Without boot, the current mode and screen contents stay untouched.
    if (boot) SetMode(3, 1);
    PcRegisterService(0x10, Int10);
}
