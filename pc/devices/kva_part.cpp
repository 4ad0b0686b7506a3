// The accelerated adapter in the PC, fitted only when the profile's [KVA]
// section says Present=yes: its ports, the engine's register block in the
// ROM area, the A0000h window while its aperture is on (the VGA or VESA
// adapter keeps it otherwise), the slot-configuration service of int 15h
// and the video BIOS functions 1F00h/1F01h in front of the BIOS's own.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "dev_api.h"
#include "internal.h"
#include "kva_api.h"
#include "machine.h"

namespace {

// Connects the PC's ports, memory and interrupts to the adapter model, whose state sits in the
// machine block and is reached through Kva(). The window handlers turn a linear address into an
// offset from A0000h, and accesses that may change the model's state by a write also raise
// dev.frame_serial. Window accesses and interrupts form a chain: what the adapter does not claim
// goes on to the handler kept in g_prev_*. PcKvaInit builds the state at boot and hooks the
// handlers in; PcKvaForget drops the kept ones.
PcKvaState* Kva() { return &PcM()->dev.kva; }

// Null until PcKvaInit keeps a handler here, so each use tests first. With none, a single read
// gives FFh and a single write is dropped.
PcVideoReadFn g_prev_rd;
PcVideoWriteFn g_prev_wr;
PcVideoReadBlockFn g_prev_rd_block;
PcVideoWriteBlockFn g_prev_wr_block;
PcVideoMoveFn g_prev_move;
PcServiceFn g_prev_int10, g_prev_int15;

uint8_t PortIn(uint16_t port) { return KvaPortIn(Kva(), port); }
void PortOut(uint16_t port, uint8_t v) {
    PcM()->dev.frame_serial++;
    KvaPortOut(Kva(), port, v);
}

// Only the upper end is tested: callers pass addresses from A0000h up. B0000h and above stay with
// the previous handler even while the aperture is on, so text memory at B8000h is still reached.
bool Aperture(uint32_t linear) { return linear < 0xB0000 && KvaApertureOn(Kva()); }

uint8_t VideoRead(uint32_t linear) {
    if (Aperture(linear)) return KvaMemRead(Kva(), linear - 0xA0000);
    return g_prev_rd ? g_prev_rd(linear) : 0xFF;
}

void VideoWrite(uint32_t linear, uint8_t v) {
    if (Aperture(linear)) {
        PcM()->dev.frame_serial++;
        KvaMemWrite(Kva(), linear - 0xA0000, v);
        return;
    }
    if (g_prev_wr) g_prev_wr(linear, v);
}

// The first address decides for the whole block. Inside the aperture the result is that of n
// single reads, address A0010h being offset 10h.
void VideoReadBlock(uint32_t linear, uint8_t* dst, size_t n) {
    if (!Aperture(linear)) {
        if (g_prev_rd_block) g_prev_rd_block(linear, dst, n);
        return;
    }
    for (size_t i = 0; i < n; i++) dst[i] = KvaMemRead(Kva(), (uint32_t)(linear - 0xA0000 + i));
}

void VideoWriteBlock(uint32_t linear, const uint8_t* src, size_t n) {
    if (!Aperture(linear)) {
        if (g_prev_wr_block) g_prev_wr_block(linear, src, n);
        return;
    }
    // Raised once for the block, not for each byte.
    PcM()->dev.frame_serial++;
    for (size_t i = 0; i < n; i++) KvaMemWrite(Kva(), (uint32_t)(linear - 0xA0000 + i), src[i]);
}

// A string move inside the window: through the aperture byte after byte, as
// the processor's string move does; otherwise the display model's own.
void VideoMove(uint32_t dst, uint32_t src, size_t n, int backward) {
    // Both ends of both ranges are tested, so a move that merely starts or ends in the aperture is
    // handled here. VideoRead and VideoWrite then decide again for each byte, which lets one move
    // run between the adapter and the previous handler's memory.
    const bool ours = Aperture(dst) || Aperture(src) || Aperture((uint32_t)(dst + n - 1)) ||
                      Aperture((uint32_t)(src + n - 1));
    if (!ours) {
        if (g_prev_move) {
            g_prev_move(dst, src, n, backward);
        } else {
            for (size_t i = 0; i < n; i++) {
                // Backward with n = 4 takes k = 3, 2, 1, 0, so an overlapping move to a higher
                // address reads each source byte before it is overwritten.
                const size_t k = backward ? n - 1 - i : i;
                VideoWrite((uint32_t)(dst + k), VideoRead((uint32_t)(src + k)));
            }
        }
        return;
    }
    for (size_t i = 0; i < n; i++) {
        const size_t k = backward ? n - 1 - i : i;
        VideoWrite((uint32_t)(dst + k), VideoRead((uint32_t)(src + k)));
    }
}

uint8_t EngineRead(uint32_t linear) { return KvaEngineRead(Kva(), linear - Kva()->engine_addr); }
void EngineWrite(uint32_t linear, uint8_t v) {
    PcM()->dev.frame_serial++;
    KvaEngineWrite(Kva(), linear - Kva()->engine_addr, v);
}

// The adapter is asked first; a call it does not take goes to the previous handler with the
// registers. For functions other than 1F01h buf stays null.
void Int10(PcRegs* r, int real) {
    uint8_t* buf = nullptr;
    if (r->ax == 0x1F01) {
        // The information goes only into a buffer wholly in RAM.
        buf = (uint8_t*)PcArgBuf(real, r->es, r->edi, PC_KVA_INFO_BYTES);
        // Carry alone reports the refusal, AX stays 1F01h, and the previous handler never sees the
        // call. With the adapter absent or its BIOS off, the buffer is not judged here and the
        // call goes on.
        if (!buf && Kva()->present && Kva()->bios) {
            r->eflags |= PC_FLAG_CF;
            return;
        }
    }
    if (KvaVideoBios(Kva(), r, buf)) {
        if (PcTraceOn()) PcTrace("int 10h: adapter information %02Xh\n", r->al);
        return;
    }
    if (g_prev_int10) g_prev_int10(r, real);
}

void Int15(PcRegs* r, int real) {
    if (KvaSlotService(Kva(), r)) return;
    if (g_prev_int15) g_prev_int15(r, real);
}

// The whole text must be a number: "2F" and "0x2F" both give 47, while "2Fh" leaves a character
// over and gives dflt, as do a missing and an empty value.
int Hex(const char* v, int dflt) {
    if (!v || !*v) return dflt;
    char* end;
    long n = strtol(v, &end, 16);
    return *end ? dflt : (int)n;
}

int Dec(const char* v, int dflt) {
    if (!v || !*v) return dflt;
    char* end;
    long n = strtol(v, &end, 10);
    return *end ? dflt : (int)n;
}

// Two kinds of default meet here. A missing or malformed Slot becomes 1 through Dec, but Slot=12
// fails the range test and keeps what KvaDefaultConfig set.
void ReadProfile(PcKvaConfig* c) {
    KvaDefaultConfig(c);
    const char* slot = PcProfileValue("KVA", "Slot");
    if (slot && strcasecmp(slot, "board") == 0)
        c->slot = PC_KVA_BOARD;
    else if (int s = Dec(slot, 1); s >= 1 && s <= 8)
        c->slot = s;
    c->id = (uint16_t)Hex(PcProfileValue("KVA", "Id"), c->id);
    if (int i = Dec(PcProfileValue("KVA", "Instance"), 0); i >= 0 && i <= 7) c->instance = i;
    if (int i = Dec(PcProfileValue("KVA", "Rom"), 6); i >= 0 && i <= 15) c->rom = i;
    c->mem_at = (uint8_t)Hex(PcProfileValue("KVA", "MemoryAt"), c->mem_at);
    // Just two sizes come out: 256 becomes 512, and 513 or 2048 becomes 1024, so the size stays
    // within PC_KVA_MEM_MAX.
    c->mem_kb = Dec(PcProfileValue("KVA", "Memory"), 1024) <= 512 ? 512 : 1024;
    c->level = Dec(PcProfileValue("KVA", "Level"), c->level);
    c->bios = PcProfileFlag("KVA", "BIOS", 1);
    c->monitor = (uint16_t)Hex(PcProfileValue("KVA", "Monitor"), c->monitor);
    const char* polls = PcProfileValue("KVA", "BusyPolls");
    if (polls && strcasecmp(polls, "never") == 0)
        c->busy_polls = -1;
    else if (int n = Dec(polls, 2); n >= 0)
        c->busy_polls = n;
}

}  // namespace

// With boot set the state is built from the profile; without it the state is taken as it stands
// and only the handlers are installed.
void PcKvaInit(int boot) {
    PcKvaState* k = Kva();
    if (boot) {
        // Clears the fields in front of mem and leaves the megabyte of video memory alone, so a
        // field added after mem would not be cleared. It also zeroes present, which is what ends
        // the set-up when the profile has no adapter.
        memset(k, 0, offsetof(PcKvaState, mem));
        if (!PcProfileFlag("KVA", "Present", 0)) return;
        PcKvaConfig c;
        ReadProfile(&c);
        KvaReset(k, &c);
    }
    if (!k->present) return;
    PcRegisterPorts(0x94, 0x94, PortIn, PortOut);
    PcRegisterPorts(0x96, 0x96, PortIn, PortOut);
    PcRegisterPorts(0x100, 0x107, PortIn, PortOut);
    PcRegisterPorts(0x3C3, 0x3C3, PortIn, PortOut);
    PcRegisterPorts(k->io_base, (uint16_t)(k->io_base + 15), PortIn, PortOut);
    PcSetDeviceMemory(k->engine_addr, k->engine_addr + PC_KVA_ENGINE_BYTES, EngineRead,
                      EngineWrite);
    // In front of the window handlers and services the parts before this
    // one installed in this process (once: never in front of itself).
    PcVideoReadFn rd;
    PcVideoWriteFn wr;
    PcVideoReadBlockFn rdb;
    PcVideoWriteBlockFn wrb;
    PcVideoMoveFn mv;
    PcGetVideoWindow(&rd, &wr, &rdb, &wrb, &mv);
    // If VideoRead is already installed, the handlers kept earlier stay. Keeping the current ones
    // would make g_prev_rd point to VideoRead itself, and a read outside the aperture would call
    // itself without end.
    if (rd != VideoRead) {
        g_prev_move = mv;
        g_prev_rd = rd;
        g_prev_wr = wr;
        g_prev_rd_block = rdb;
        g_prev_wr_block = wrb;
    }
    PcSetVideoWindow(VideoRead, VideoWrite);
    PcSetVideoBlocks(VideoReadBlock, VideoWriteBlock);
    PcSetVideoMove(VideoMove);
    // Each interrupt is checked by itself, since the current handler of one may be ours and that
    // of the other not.
    if (PcServiceOf(0x10) != Int10) g_prev_int10 = PcServiceOf(0x10);
    if (PcServiceOf(0x15) != Int15) g_prev_int15 = PcServiceOf(0x15);
    PcRegisterService(0x10, Int10);
    PcRegisterService(0x15, Int15);
    if (boot && PcTraceOn())
        PcTrace("kva: adapter in %s %d, instance %d, I/O %04Xh, engine %05Xh, %u KB\n",
                k->slot == PC_KVA_BOARD ? "system board" : "slot", k->slot, k->instance, k->io_base,
                k->engine_addr, k->mem_size / 1024);
}

// Until PcKvaInit keeps handlers again, VideoRead outside the aperture gives FFh and VideoWrite
// there does nothing.
void PcKvaForget(void) {
    PcSetDeviceMemory(0, 0, nullptr, nullptr);
    g_prev_rd = nullptr;
    g_prev_wr = nullptr;
    g_prev_rd_block = nullptr;
    g_prev_wr_block = nullptr;
    g_prev_move = nullptr;
    g_prev_int10 = g_prev_int15 = nullptr;
}
