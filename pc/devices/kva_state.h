// Shared state of the accelerated adapter (KVA) model inside the machine
// block: its slot-configuration bytes, I/O block, palette, drawing engine and
// video memory. Plain record without pointers.
#pragma once
#include <stdint.h>

constexpr uint32_t PC_KVA_MEM_MAX = 1u << 20;  // 1 MB, the largest memory fitted
constexpr uint32_t PC_KVA_ENGINE_BYTES = 0x80;
constexpr uint8_t PC_KVA_BOARD = 9;  // "slot" of an adapter on the system board

// A pixel map as the engine's registers 14h-1Ch describe it.
struct PcKvaMap {
    uint32_t base;    // physical address of the map's first pixel
    uint16_t width1;  // width - 1
    uint16_t height1;
    uint8_t format;  // 3: 8 bits a pixel
    uint8_t pad[3];
};

struct PcKvaState {
    // What the profile fitted (fixed at boot).
    uint8_t present;
    uint8_t slot;      // 1-8, or PC_KVA_BOARD
    uint8_t instance;  // 0-7
    uint8_t level;     // 5 and above: the later model (busy bit in engine register 09h)
    uint8_t bios;      // the video BIOS answers 1F00h/1F01h
    uint8_t pad0[3];
    uint8_t pos[5];  // slot-configuration bytes: id (2), instance and ROM, -, memory
    uint8_t pad1[3];
    uint16_t io_base;      // 2100h + 10h x instance
    uint16_t monitor_id;   // the monitor the BIOS reports
    uint32_t engine_addr;  // physical address of the engine's registers
    uint32_t mem_addr;     // physical address of video memory, as map bases give it
    uint32_t mem_size;     // bytes (512 KB or 1 MB)
    int32_t busy_polls;    // busy-bit reads until an operation is done; -1 never
    // Registers.
    uint8_t port94, port96;  // system-board and adapter set-up
    uint8_t vga_enable;      // 3C3h, bit 0: the VGA shows its picture
    uint8_t index;           // I/O base + 0Ah
    uint8_t direct[16];      // 0 operating mode, 1 aperture, 8 bank, 9 memory access
    uint8_t indexed[256];
    uint8_t pal[256][3];  // red, green, blue (low two bits dropped)
    uint8_t pal_index;
    uint8_t pal_comp;  // next component of 65h
    uint8_t pad2[2];
    // Drawing engine.
    uint8_t engine[PC_KVA_ENGINE_BYTES];  // registers as written
    PcKvaMap maps[4];
    uint32_t pending;   // an operation waits for the busy bit to clear
    int32_t busy_left;  // busy-bit reads left of it
    uint32_t ops_done;  // operations carried out
    uint32_t overruns;  // accesses made while an operation was still running
    uint32_t lost;      // pixels an operation put beyond video memory
    uint8_t mem[PC_KVA_MEM_MAX];
};
