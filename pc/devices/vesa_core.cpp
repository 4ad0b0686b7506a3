// The VESA 256-colour adapter: 8-bit packed-pixel modes over linear memory of
// pitch = width, seen through the 64 KB window at A0000h; and the flat-panel
// controller's extension registers (3D6h index, 3D7h data) whose register 10h
// is the same window position.
#include <string.h>

#include "dev_api.h"
#include "pc/pc.h"

namespace {

// Models a banked 256-colour adapter: its BIOS calls, its extension ports and the accesses through
// its window. These accesses find their place in linear memory through VesaWindowOffset, from
// win_pos and gran_kb. The position is moved by BIOS function 05h or, on the flat-panel kind, by
// extension register 10h, and a 256-colour mode set returns it to 0. VesaReset has to run first,
// as it fixes the granularity and the kind of adapter that VesaWriteRom and the ports depend on.
struct VesaMode {
    uint16_t number, width, height;
};
// The ROM's mode list, the mode information and the mode set all draw on this table. A mode must
// fit into PC_VESA_MEM_SIZE at one byte a pixel, or the page count in function 01h would fall
// below zero and wrap to 255.
const VesaMode kModes[] = {
    {0x100, 640, 400},  {0x101, 640, 480},   {0x103, 800, 600},
    {0x105, 1024, 768}, {0x107, 1280, 1024},
};

const VesaMode* FindMode(uint16_t n) {
    for (const VesaMode& m : kModes)
        if (m.number == n) return &m;
    return nullptr;
}

// Low byte first, written by bytes, so p may be at an odd address.
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// AL = 4Fh says the function exists, AH = 01h that it failed; carry says the same to callers that
// test only the flag.
void Fail(PcRegs* r) {
    r->ax = 0x014F;
    r->eflags |= PC_FLAG_CF;
}
void Done(PcRegs* r) {
    r->ax = 0x004F;
    r->eflags &= ~PC_FLAG_CF;
}

}  // namespace

void VesaReset(PcVesaState* s, int gran_kb, int flat_panel) {
    s->mode = 0;
    s->width = s->height = 0;
    // A granularity other than 4 becomes 64, so VesaWindowOffset never multiplies by 0.
    s->gran_kb = (uint16_t)(gran_kb == 4 ? 4 : 64);
    s->win_pos = 0;
    s->flat_panel = flat_panel ? 1 : 0;
    s->ext_index = 0;
    memset(s->ext, 0, sizeof(s->ext));
    memset(s->mem, 0, sizeof(s->mem));
}

const char* VesaOemText(const PcVesaState* s) {
    return s->flat_panel ? "CHIPS 65535 Flat Panel VGA" : "NIMBRO PC VESA 256";
}

void VesaWriteRom(const PcVesaState* s, uint8_t* rom) {
    const char* oem = VesaOemText(s);
    // Clears up to the mode list, so a shorter name leaves no rest of a longer one. The name and
    // its end byte must fit into this gap, since the list is written after it.
    memset(rom + PC_VESA_OEM_OFF, 0, PC_VESA_MODES_OFF - PC_VESA_OEM_OFF);
    memcpy(rom + PC_VESA_OEM_OFF, oem, strlen(oem) + 1);
    uint8_t* p = rom + PC_VESA_MODES_OFF;
    for (const VesaMode& m : kModes) {
        Put16(p, m.number);
        p += 2;
    }
    // FFFFh ends the list; five modes and this mark take 12 bytes.
    Put16(p, 0xFFFF);
}

// With gran_kb 4, win_pos 16 and off 123h the result is 10000h + 123h = 10123h; with gran_kb 64,
// win_pos 1 gives the same. The largest sum, 65535 x 65536 + 65535, still fits 32 bits, so a far
// position cannot wrap into memory. Beyond memory the result is -1: reads then give FFh and writes
// are dropped.
int32_t VesaWindowOffset(const PcVesaState* s, uint32_t off) {
    const uint32_t lin = (uint32_t)s->win_pos * s->gran_kb * 1024u + (off & 0xFFFF);
    return lin < PC_VESA_MEM_SIZE ? (int32_t)lin : -1;
}

uint8_t VesaMemRead(PcVesaState* s, uint32_t off) {
    const int32_t lin = VesaWindowOffset(s, off);
    return lin < 0 ? 0xFF : s->mem[lin];
}

void VesaMemWrite(PcVesaState* s, uint32_t off, uint8_t val) {
    const int32_t lin = VesaWindowOffset(s, off);
    if (lin >= 0) s->mem[lin] = val;
}

uint8_t VesaExtIn(PcVesaState* s, uint16_t port) {
    if (!s->flat_panel) return 0xFF;
    if (port == 0x3D6) return s->ext_index;
    // Read from win_pos, not ext, because a mode set changes win_pos alone. Only the low byte
    // shows: position 123h reads as 23h.
    if (s->ext_index == 0x10) return (uint8_t)s->win_pos;
    return s->ext[s->ext_index];
}

void VesaExtOut(PcVesaState* s, uint16_t port, uint8_t val) {
    if (!s->flat_panel) return;
    if (port == 0x3D6) {
        s->ext_index = val;
        return;
    }
    s->ext[s->ext_index] = val;
    // Replaces the whole position, so a high byte set through function 05h is lost.
    if (s->ext_index == 0x10) s->win_pos = val;
}

// Functions 00h and 01h fill 256 bytes at buf and fail when it is null; 02h and 05h do not use it.
void VesaBios(PcVesaState* s, PcVgaState* v, PcRegs* r, uint8_t* buf) {
    switch (r->al) {
        case 0x00: {  // controller information
            if (!buf) return Fail(r);
            memset(buf, 0, 256);
            memcpy(buf, "VESA", 4);
            Put16(buf + 4, 0x0102);
            // Far pointers are stored offset first, then segment; both lead to what VesaWriteRom
            // put into the ROM.
            Put16(buf + 6, PC_VESA_OEM_OFF);
            Put16(buf + 8, PC_VIDEO_ROM_SEG);
            Put16(buf + 14, PC_VESA_MODES_OFF);
            Put16(buf + 16, PC_VIDEO_ROM_SEG);
            Put16(buf + 18, (uint16_t)PC_VESA_MEM_BLOCKS);
            return Done(r);
        }
        case 0x01: {  // mode information
            const VesaMode* m = FindMode(r->cx & 0x1FF);
            if (!m || !buf) return Fail(r);
            memset(buf, 0, 256);
            Put16(buf + 0, 0x001B);  // supported, extended info, colour, graphics
            buf[2] = 0x07;           // window A exists, readable, writable
            buf[3] = 0x00;
            // The unit of DX in function 05h. The window itself stays 64 KB, so with 4 KB units
            // the next full window is 16 steps on.
            Put16(buf + 4, s->gran_kb);
            Put16(buf + 6, 64);
            Put16(buf + 8, 0xA000);
            Put16(buf + 16, m->width);
            Put16(buf + 18, m->width);
            Put16(buf + 20, m->height);
            buf[22] = 8;
            buf[23] = 16;
            buf[24] = 1;
            buf[25] = 8;
            buf[26] = 1;
            buf[27] = 4;  // packed pixel
            // Pages beyond the first: if three pictures fit into memory, this is 2.
            buf[29] = (uint8_t)(PC_VESA_MEM_SIZE / ((uint32_t)m->width * m->height) - 1);
            buf[30] = 1;
            return Done(r);
        }
        case 0x02: {  // set mode
            const uint16_t n = r->bx & 0x1FF;
            // Refused before anything is changed, as is an unknown mode below, so the current mode
            // lives on.
            if (r->bx & 0x4000) return Fail(r);  // no linear frame buffer
            if (n == 0x03 || n == 0x12) {
                // Mode 0 marks the VESA side as off; the VGA takes over. Bit 15 asks to keep
                // memory, hence it is passed on inverted.
                s->mode = 0;
                VgaSetMode(v, n, !(r->bx & 0x8000));
                return Done(r);
            }
            const VesaMode* m = FindMode(n);
            if (!m) return Fail(r);
            s->mode = m->number;
            s->width = m->width;
            s->height = m->height;
            s->win_pos = 0;
            if (!(r->bx & 0x8000)) memset(s->mem, 0, sizeof(s->mem));
            // The DAC keeps its 256 entries; the attribute controller passes
            // the 8-bit pixel straight to it.
            return Done(r);
        }
        case 0x05: {                         // window control
            if (r->bl != 0) return Fail(r);  // window A only
            if (r->bh == 0) {
                // DX is taken unchecked; VesaWindowOffset deals with a position beyond memory.
                s->win_pos = r->dx;
                s->ext[0x10] = (uint8_t)r->dx;
                return Done(r);
            }
            if (r->bh == 1) {
                r->dx = s->win_pos;
                return Done(r);
            }
            return Fail(r);
        }
        default:
            // Not a function of this adapter: AL stays other than 4Fh.
            r->eflags |= PC_FLAG_CF;
            return;
    }
}

void VesaMemWriteBlock(PcVesaState* s, uint32_t off, const uint8_t* src, size_t n) {
    off &= 0xFFFF;
    const int32_t lin = VesaWindowOffset(s, off);
    // The straight copy needs the block to end within both the window and memory. Otherwise the
    // byte loop wraps at 64 KB: off FFFEh with n = 4 writes FFFEh, FFFFh, 0 and 1.
    if (lin >= 0 && off + n <= 0x10000 && (uint32_t)lin + n <= PC_VESA_MEM_SIZE) {
        memcpy(s->mem + lin, src, n);
        return;
    }
    for (size_t i = 0; i < n; i++) VesaMemWrite(s, (uint32_t)(off + i), src[i]);
}

void VesaMemReadBlock(PcVesaState* s, uint32_t off, uint8_t* dst, size_t n) {
    off &= 0xFFFF;
    const int32_t lin = VesaWindowOffset(s, off);
    if (lin >= 0 && off + n <= 0x10000 && (uint32_t)lin + n <= PC_VESA_MEM_SIZE) {
        memcpy(dst, s->mem + lin, n);
        return;
    }
    for (size_t i = 0; i < n; i++) dst[i] = VesaMemRead(s, (uint32_t)(off + i));
}

// Goes by single bytes because the direction matters on overlap. With A B C D, dst = src + 1 and n
// = 3, forward gives A A A A and backward A A B C; a memmove would give only the second.
void VesaMemMoveBlock(PcVesaState* s, uint32_t dst, uint32_t src, size_t n, int backward) {
    for (size_t k = 0; k < n; k++) {
        const uint32_t i = (uint32_t)(backward ? n - 1 - k : k);
        VesaMemWrite(s, (dst + i) & 0xFFFF, VesaMemRead(s, (src + i) & 0xFFFF));
    }
}
