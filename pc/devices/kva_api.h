// The accelerated adapter (KVA) model: register-level functions on its plain
// record (kva_state.h), tested without a machine, and the part that fits it
// into the PC when the profile says so (kva_part.cpp).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "kva_state.h"

struct PcRegs;

// What the profile's [KVA] section fits.
struct PcKvaConfig {
    int slot;      // 1-8, or PC_KVA_BOARD
    uint16_t id;   // adapter identifier (first two slot-configuration bytes)
    int instance;  // 0-7
    int rom;  // ROM selector 0-15: engine registers at C0000h + 2000h x rom + 1C00h + 80h x instance
    uint8_t
        mem_at;  // slot-configuration byte 4: video memory high word (b4 & FEh) x 256 + 40h x instance
    uint32_t mem_kb;   // 512 or 1024
    int level;         // 5 and above: the later model (default 2, the earlier)
    int bios;          // the video BIOS knows the adapter
    uint16_t monitor;  // monitor id the BIOS reports
    int busy_polls;    // busy-bit reads per operation; -1 never idle
};
void KvaDefaultConfig(PcKvaConfig* c);
// Power-on state of a fitted adapter.
void KvaReset(PcKvaState* k, const PcKvaConfig* c);

// Ports: 94h, 96h, 100h-107h (slot configuration), the I/O block and 3C3h.
uint8_t KvaPortIn(PcKvaState* k, uint16_t port);
void KvaPortOut(PcKvaState* k, uint16_t port, uint8_t v);
// Bytes of the A0000h window while the aperture is on (off 0-FFFFh).
int KvaApertureOn(const PcKvaState* k);
uint8_t KvaMemRead(PcKvaState* k, uint32_t off);
void KvaMemWrite(PcKvaState* k, uint32_t off, uint8_t v);
// The engine's memory-mapped registers (off 0-7Fh).
uint8_t KvaEngineRead(PcKvaState* k, uint32_t off);
void KvaEngineWrite(PcKvaState* k, uint32_t off, uint8_t v);
// Finishes a running operation at once (the renderer and tests).
void KvaEngineFinish(PcKvaState* k);
// The video BIOS functions 1F00h/1F01h (AH = 1Fh); buf is ES:DI as a host
// pointer (null when out of memory). Answers 1 when it served the call.
int KvaVideoBios(const PcKvaState* k, PcRegs* r, uint8_t* buf);
// Size of the adapter information that 1F01h writes.
constexpr uint16_t PC_KVA_INFO_BYTES = 0x1A;
// The slot-configuration service (int 15h AH = C4h). Answers 1 when served.
int KvaSlotService(PcKvaState* k, PcRegs* r);

// The picture: the adapter's own mode while its operating mode is graphics
// (answers 1 with its size), else 0 (the VGA's picture shows).
int KvaRender(const PcKvaState* k, uint32_t* rgb, int* w, int* h);
// 1 while the VGA is switched off (3C3h bit 0 clear) and the adapter shows
// nothing of its own: the display is black.
int KvaVgaOff(const PcKvaState* k);

// The part (kva_part.cpp): boot reads the profile, every attach registers
// ports, services and memory when the adapter is fitted.
void PcKvaInit(int boot);
void PcKvaForget(void);
