// The device models' own interface: register-level models on plain records
// (dev_state.h), and what the launcher's front ends and the other parts of the
// PC call. Not for programs.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "dev_state.h"

// ---- VGA (vga_*.cpp) ----
void VgaReset(PcVgaState* v);                     // power-on state
uint8_t VgaPortIn(PcVgaState* v, uint16_t port);  // 3C0h-3CFh, 3D4h/3D5h, 3DAh
void VgaPortOut(PcVgaState* v, uint16_t port, uint8_t val);
uint8_t VgaMemRead(PcVgaState* v, uint32_t off);  // off: 0-FFFFh in the A0000h window
void VgaMemWrite(PcVgaState* v, uint32_t off, uint8_t val);
// n bytes at off in turn, exactly as n calls of VgaMemWrite / VgaMemRead
// would leave the planes, the latches and dst.
void VgaMemWriteBlock(PcVgaState* v, uint32_t off, const uint8_t* src, size_t n);
void VgaMemReadBlock(PcVgaState* v, uint32_t off, uint8_t* dst, size_t n);
// A string move inside the window: byte i read at src + i, then written at
// dst + i, in order up (or down when backward), as the single calls would.
void VgaMemMoveBlock(PcVgaState* v, uint32_t dst, uint32_t src, size_t n, int backward);
// Programs the registers of BIOS mode 3 or 12h (standard palette).
void VgaSetMode(PcVgaState* v, int mode, int clear);
// RGB (00RRGGBBh) of a DAC entry, the 6-bit components widened to 8 bits.
uint32_t VgaDacRgb(const PcVgaState* v, uint8_t index);
// DAC index of a 4-bit pixel value through the attribute controller.
uint8_t VgaAttrToDac(const PcVgaState* v, uint8_t pixel);
// Picture of the planar 640 x 480 mode into rgb (640 * 480 pixels).
void VgaRenderPlanar(const PcVgaState* v, uint32_t* rgb, int w, int h);

// ---- VESA adapter and flat-panel controller (vesa_*.cpp) ----
void VesaReset(PcVesaState* s, int gran_kb, int flat_panel);
// Offset into the linear memory of a byte of the A0000h window, or -1 when
// the window position points past the memory.
int32_t VesaWindowOffset(const PcVesaState* s, uint32_t off);
uint8_t VesaMemRead(PcVesaState* s, uint32_t off);
void VesaMemWrite(PcVesaState* s, uint32_t off, uint8_t val);
// n bytes at off in turn through the window (as n single calls).
void VesaMemWriteBlock(PcVesaState* s, uint32_t off, const uint8_t* src, size_t n);
void VesaMemReadBlock(PcVesaState* s, uint32_t off, uint8_t* dst, size_t n);
void VesaMemMoveBlock(PcVesaState* s, uint32_t dst, uint32_t src, size_t n, int backward);
uint8_t VesaExtIn(PcVesaState* s, uint16_t port);  // 3D6h/3D7h
void VesaExtOut(PcVesaState* s, uint16_t port, uint8_t val);
// int 10h AH = 4Fh on the state; buf is the caller's ES:DI buffer of
// PC_VESA_INFO_BYTES (already a host pointer, null when it does not fit in
// RAM). Answers the registers as the BIOS does (AX = 004Fh and carry clear on
// success).
constexpr uint32_t PC_VESA_INFO_BYTES = 256;
struct PcRegs;
void VesaBios(PcVesaState* s, PcVgaState* v, PcRegs* r, uint8_t* buf);
const char* VesaOemText(const PcVesaState* s);
// Mode list and OEM text live in the video ROM segment.
constexpr uint16_t PC_VIDEO_ROM_SEG = 0xC000;
constexpr uint16_t PC_VESA_OEM_OFF = 0x0100;
constexpr uint16_t PC_VESA_MODES_OFF = 0x0140;
// Writes the OEM text and the mode list into the video ROM image (rom is the
// host pointer of C000:0000, at least 512 bytes).
void VesaWriteRom(const PcVesaState* s, uint8_t* rom);

// ---- text mode (textmode_*.cpp) and fonts (dev_font.cpp) ----
// 16 bytes (8 x 16) for a single-byte code; never null.
const uint8_t* PcFontSingle(uint8_t code);
// 32 bytes (16 x 16, two bytes a row) for a Shift-JIS code, or null.
const uint8_t* PcFontDouble(uint16_t sjis);
// Loads the font file now (from path, or the configured or default place);
// answers 1 when a font file was found.
int PcFontLoad(const char* path);
int PcSjisLead(uint8_t b);
int PcSjisTrail(uint8_t b);
// Renders an 80 x 25 text page (char, attribute pairs) at 8 x 16 cells into
// 640 x 400 pixels; cursor at (col,row) drawn when cursor_on.
void TextRender(const PcVgaState* v, const uint8_t* page, uint32_t* rgb, int cursor_col,
                int cursor_row, int cursor_on);

// ---- the picture, for the front ends (dev_render.cpp, dev_png.cpp) ----
constexpr int PC_FRAME_MAX_W = 1280;
constexpr int PC_FRAME_MAX_H = 1024;
// The current picture into rgb (at least PC_FRAME_MAX_W * PC_FRAME_MAX_H
// pixels, 00RRGGBBh, rows top first). Answers 1 with the size of the mode's
// picture, 0 when there is no machine.
int PcRenderFrame(uint32_t* rgb, int* w, int* h);
// Writes the pixels as an RGB PNG file; answers 1 or 0 (with errno).
int PcWritePng(const char* path, const uint32_t* rgb, int w, int h);
// Reads an RGB(A) PNG into rgb (resized); answers 1 or 0.
int PcReadPng(const char* path, uint32_t** rgb, int* w, int* h);
// Counter bumped on every write that can change the picture.
uint32_t PcFrameSerial(void);
// Name of the program now running (for a window title), "" when unknown.
const char* PcProgramTitle(void);

// ---- keyboard from the host (hostkey_*.cpp) ----
// Pushes a BIOS key word (scan code high, character low) into the BIOS
// buffer; 0 when the buffer is full.
int PcKeyPush(uint16_t word);
// 1 when the BIOS buffer has room for one more key word.
int PcKeyRoom(void);
// The word of Ctrl+Break (no BIOS key word: PcKeyPush does what the
// keyboard BIOS does for it, PcKeyBreak).
constexpr uint16_t PC_KEY_BREAK = 0xFFFF;
// Ctrl-Break: as the keyboard BIOS, empties the buffer, stores the word
// 0000h, sets bit 7 of 40:71h and has int 1Bh raised in the foreground
// program at its next delivery point.
void PcKeyBreak(void);
// The same key as the keyboard sends it: its scan codes go through interrupt
// 09h (and int 15h AH = 4Fh) of the running program, whose BIOS service then
// stores the word. 1 queued, 0 the queue is full.
int PcKeyPushScan(uint16_t word);
// Codes without a key word (the Windows and menu keys, Pause): n codes.
int PcKeyPushCodes(const uint8_t* codes, int n);
// The scan codes of a key word's key (make, then break); their count, 0 for
// a word typed without a key (characters of Japanese text).
int PcKeyScanCodes(uint16_t word, uint8_t* out, int* make);
// 1 while queued keys wait for the running program.
int PcKeyScanPending(void);
// Port 60h, the BIOS's int 09h and the delivery hook (every process).
void PcKeyScanInit(int boot);
// Shift flags at 40:17h (and 40:18h).
void PcKeySetShiftFlags(uint8_t flags17, uint8_t flags18);
enum : uint32_t {
    PC_KMOD_SHIFT = 1,
    PC_KMOD_CTRL = 2,
    PC_KMOD_ALT = 4,
};
// Key word of a named key ("Enter", "F1", "Up", "a", "PgUp", ...) with
// modifiers; 0 for no such key or combination. Names are case-insensitive.
uint16_t PcKeyWordByName(const char* name, uint32_t mods);
// Key word of a printable ASCII character typed on the 101-key keyboard.
uint16_t PcKeyWordOfChar(uint8_t ch);
// Key words of UTF-8 text as typed: ASCII by its key, Japanese characters as
// Shift-JIS key words (scan code 0, a pair for a double-byte character).
// Answers the number of words stored (at most max); unknown characters are
// skipped.
size_t PcKeyWordsOfText(const char* utf8, uint16_t* out, size_t max);
// "Ctrl+Shift+Tab" -> key word; 0 when not understood.
uint16_t PcKeyWordOfCombo(const char* combo);
// The modifiers of such a combination (PC_KMOD_*).
uint32_t PcKeyComboMods(const char* combo);
// Shift flags (40:17h, 40:18h) of the left modifier keys held down.
void PcKeyShiftFlagsOf(uint32_t mods, uint8_t* flags17, uint8_t* flags18);
// Words still in the BIOS keyboard buffer.
int PcKeyPending(void);

// ---- mouse from the host (mouse_*.cpp) ----
// The host pointer moved or a button changed: (x, y) in the pixels of the
// current picture of size w x h; buttons bit 0 left, bit 1 right.
void PcMouseHost(int x, int y, int w, int h, unsigned buttons);
// Mouse driver model on a plain record (for tests).
void MouseReset(PcMouseState* m, int maxx, int maxy);
// Folds one host event into the state; answers the condition mask (bit 0
// moved, 1 left down, 2 left up, 3 right down, 4 right up).
uint32_t MouseApply(PcMouseState* m, const PcMouseEvent* e, int text_mode);

// ---- printers (printer_*.cpp) ----
// Status byte (as int 17h answers in AH) after sending a byte to LPTn (0-2).
uint8_t PcPrinterPut(int port, uint8_t ch);
uint8_t PcPrinterStatus(int port);

// ---- lifecycle ----
// The parts of the device models registered in this process.
void PcVideoBiosInit(int boot);
void PcMouseInit(int boot);
void PcPrinterInit(int boot);
void PcDevLock(void);
void PcDevUnlock(void);
