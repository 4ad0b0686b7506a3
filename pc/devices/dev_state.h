// Shared state of the device models (display, keyboard, mouse, printers)
// inside the machine block. Plain records without pointers: every program of
// the PC maps the block at its own address. The models are plain functions on
// these records, so tests can drive them without a machine.
#pragma once
#include <stdint.h>

#include "core_lock.h"
#include "kva_state.h"

constexpr uint32_t PC_VGA_PLANE_SIZE = 0x10000;  // 64 KB a plane
constexpr uint32_t PC_VESA_MEM_SIZE = 2u << 20;  // 2 MB of linear memory
constexpr uint32_t PC_VESA_MEM_BLOCKS = PC_VESA_MEM_SIZE >> 16;

// The VGA: registers exactly as the ports show them, the latches and the four
// planes of display memory.
struct PcVgaState {
    uint8_t misc;           // miscellaneous output (3C2h write, 3CCh read)
    uint8_t feature;        // feature control (3DAh write, 3CAh read)
    uint8_t seq_index;      // 3C4h
    uint8_t seq[8];         // 3C5h: 2 map mask, 4 memory mode
    uint8_t gc_index;       // 3CEh
    uint8_t gc[16];         // 3CFh: 0 set/reset ... 8 bit mask
    uint8_t crtc_index;     // 3D4h
    uint8_t crtc[32];       // 3D5h: 0Ch/0Dh start address, 13h offset
    uint8_t attr_index;     // 3C0h index with the palette-address-source bit
    uint8_t attr_flipflop;  // 0: next 3C0h write is an index, 1: data
    uint8_t attr[32];       // 0-0Fh palette, 10h mode, 12h plane enable, 14h colour select
    uint8_t pel_mask;       // 3C6h
    uint8_t dac_write;      // 3C8h
    uint8_t dac_read;       // 3C7h write
    uint8_t dac_comp_w;     // component (0 red, 1 green, 2 blue) of the next 3C9h write
    uint8_t dac_comp_r;     // ... of the next 3C9h read
    uint8_t dac_state;      // 3C7h read: 0 after a write index, 3 after a read index
    uint8_t pad[2];
    uint32_t status_reads;  // 3DAh reads (the retrace bit toggles with them)
    uint8_t dac[256][3];    // 6-bit red, green, blue
    uint8_t latch[4];
    uint8_t planes[4][PC_VGA_PLANE_SIZE];
};

// The VESA 256-colour adapter (and, when present, the flat-panel controller's
// extension registers, which share its window register).
struct PcVesaState {
    uint16_t mode;           // current VESA mode, 0 when a VGA mode is set
    uint16_t width, height;  // of the current VESA mode
    uint16_t gran_kb;        // window granularity (4 or 64)
    uint16_t win_pos;        // window A position in granularity units
    uint8_t flat_panel;      // the flat-panel controller is present
    uint8_t ext_index;       // 3D6h
    uint8_t ext[256];        // 3D7h; register 10h is the window position
    uint8_t mem[PC_VESA_MEM_SIZE];
};

// The mouse driver: what int 33h shows, and the host pointer's events.
struct PcMouseEvent {
    int16_t x, y;     // host pointer in the picture's pixels
    int16_t w, h;     // size of the picture it refers to
    uint8_t buttons;  // bit 0 left, bit 1 right
    uint8_t pad[3];
};
constexpr int PC_MOUSE_QUEUE = 64;
struct PcMouseState {
    int32_t x, y;  // virtual coordinates
    int32_t minx, maxx, miny, maxy;
    int32_t mick_x, mick_y;    // mickeys per 8 pixels
    int32_t count_x, count_y;  // mickey counters handed to the handler
    uint32_t buttons;
    uint32_t call_mask;     // conditions the handler wants
    uint32_t handler_real;  // seg:off of a real-mode handler, 0 none
    uint32_t handler_pm;    // host function pointer (PcHandlerFn), 0 none
    int32_t handler_pid;    // process that gave a protected-mode handler
    uint32_t qhead, qtail;  // host event ring
    PcMouseEvent q[PC_MOUSE_QUEUE];
    int32_t host_x, host_y, host_w, host_h;  // last host position seen
};

// Printer ports LPT1-LPT3.
struct PcPrinterState {
    uint8_t status[3];  // last status byte handed out
    uint8_t pad;
};

// Keys on their way through the keyboard controller: each with the scan
// codes the keyboard sends (make and break, E0h/E1h prefixes) and the key
// word the BIOS stores for its make code (0: none).
constexpr int PC_SCAN_QUEUE = 32;
struct PcScanEvent {
    uint16_t word;
    uint8_t count;
    uint8_t make;  // index of the code that stores the word
    uint8_t codes[8];
};
struct PcScanQueue {
    uint32_t head, tail;
    PcScanEvent q[PC_SCAN_QUEUE];
    uint8_t port60;      // the last code latched
    uint8_t delivering;  // a program is delivering the key at the head
    uint8_t pad[2];
    int32_t deliverer;  // its process
};

struct PcDevShared {
    PcSharedLock lock;  // over the input rings (keyboard, mouse)
    uint32_t booted;
    uint16_t bios_mode;  // video mode the BIOS set last (3, 12h, or a VESA mode)
    uint16_t pad0;
    uint32_t frame_serial;  // bumped on every write that can change the picture
    PcMouseState mouse;
    PcPrinterState printer;
    PcVesaState vesa;
    PcKvaState kva;  // kva_state.h: the accelerated adapter, when fitted
    PcVgaState vga;
    PcScanQueue scan;
};
