// The launcher's front ends: the SDL2 window or headless, with the input
// script and the screenshot at exit. nimbro-pc starts one before it boots,
// pumps it while its programs run (the wait hook), and stops it at power-off.
#pragma once
#include <stdint.h>

struct PcFrontOptions {
    int headless;            // no window
    const char* script;      // --script FILE, or null
    const char* screenshot;  // --screenshot FILE (written at power-off), or null
};

// Answers 1, or 0 when the script cannot be read (the message is printed).
// A window that cannot be opened falls back to headless with a warning.
int PcFrontStart(const PcFrontOptions* o);
// Window events, keyboard and mouse into the devices, the picture, the
// script's next steps. Cheap to call often.
void PcFrontPump(void);
// Writes the --screenshot picture and closes the window. Answers the exit
// status the front end asks for: 0, or 2 when the script failed.
int PcFrontStop(void);
// Set when the front end wants the PC off (the script's quit, the window
// closed, a failed headless script).
int PcFrontPowerOffRequested(void);

// The windowed front end (frontend_sdl.cpp).
int PcSdlStart(void);
int PcSdlPump(void);  // 0 when the window was closed
void PcSdlStop(void);
// 1 once the display has gone away: the window is not touched again.
int PcSdlDisplayGone(void);
// Called by the windowed front end when its display has gone: the PC
// powers off (status 1).
void PcFrontDisplayGone(void);
// Key word of a host key (SDL key code and modifier state) that does not
// come as text input; 0 for keys typed as text. *skip_text is the character
// of the text input SDL sends after this key, to be dropped (0 none).
uint16_t PcSdlKeyWord(int32_t sym, uint16_t mod, char* skip_text);
// The window's picture read back at the mode's size; 0 when not possible.
int PcSdlCapture(uint32_t* rgb, int* w, int* h);
// The picture for a screenshot: what the window shows when there is one,
// else the devices' picture.
int PcFrontCapture(uint32_t* rgb, int* w, int* h);
