// Glyph Aid: the resident interrupt 15h extender that serves double-byte
// glyphs from the DOS font service (500Ah), printer output with retries
// (500Bh), the video BIOS's adapter information (500Ch), and turns three
// extra keys into Tab keystrokes through the keyboard intercept (4Fh).
#pragma once
#include <stdint.h>

#include <pc/pc.h>

#pragma pack(push, 1)
// The resident part, in conventional memory. Far pointers are offset in the
// low word, segment in the high word, as in the vector table.
struct GaResident {
    uint32_t prev_int15;
    uint32_t glyph12;
    uint32_t glyph16;
    uint32_t glyph24b;  // the second 24x24 routine
    uint32_t glyph24;
    uint8_t bold;
    uint8_t accepted;    // the font service took function 5023h
    uint8_t handler[4];  // where interrupt 15h points: the trap
    uint16_t countdown;  // codes still to skip in a Pause sequence
    uint8_t kbd_state;   // GA_KBD_
    uint8_t passive;     // removed while another program's hook follows it
    char signature[23];  // "Glyph Aid Version 2.00"
};
#pragma pack(pop)
static_assert(sizeof(GaResident) == 53, "resident part layout");

constexpr uint16_t GA_HANDLER_OFF = 22;
constexpr uint16_t GA_SIGNATURE_OFF = 30;
static_assert(__builtin_offsetof(GaResident, handler) == GA_HANDLER_OFF, "handler offset");
static_assert(__builtin_offsetof(GaResident, signature) == GA_SIGNATURE_OFF, "signature offset");
extern const char GA_SIGNATURE[23];

enum : uint8_t {
    GA_KBD_IDLE = 0,
    GA_KBD_SKIP1 = 1,
    GA_KBD_E0 = 2,
    GA_KBD_SKIP4 = 4,
    GA_KBD_PAUSE = 8,
};

// Bolding in place: 16 rows of 2 bytes (widened and thickened), 24 rows of
// 3 bytes (thickened only).
void GaBold16(uint8_t* glyph);
void GaBold24(uint8_t* glyph);

// The interrupt 15h handler of the resident copy at segment seg.
void GaInt15(PcRegs* r, void* seg);
// The keyboard watcher's step for one scan code.
void GaWatchKey(GaResident* res, uint8_t scan);

// Exit codes.
enum : int { GA_OK = 0, GA_BAD_OPTION = 1, GA_ALREADY = 2, GA_NOT_LOADED = 3 };

// The resident copy: the segment of the block that holds it, 0 when none.
// Looks at the segment interrupt 15h points to, then through the memory
// arena, so that a copy under a later hook is still found.
uint16_t GaFindResident(void);
// Makes the resident part in a new block and hooks interrupt 15h; the
// block's segment, 0 when it cannot be made.
uint16_t GaSetUp(bool bold);
// The program: parses the command tail and installs or removes.
int GaRun(const char* tail, uint8_t tail_len);
