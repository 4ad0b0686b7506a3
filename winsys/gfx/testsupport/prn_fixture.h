// Printing tests: a user profile made from a text, the printing chain's
// links, and a page of every drawing kind that can be drawn on a printer or
// straight into a band-like memory bitmap.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "gfx_print.h"

// Makes the user profile from text (replacing any) and installs the links.
void PrnTestProfile(const std::string& text);
void PrnTestProfileFree(void);

// The profile of one printer "PLEX" of the given type, resolution, paper and
// port (0: print to a file), with a band budget in KB (0: probed).
std::string PrnTestProfileText(int type, int dpi, int paper, int port, int band_kb,
                               int code_page = 850);

// Bitmaps the page draws (1, 8 and 24 bits), made once per test.
struct PrnTestImages {
    BitmapRec* mono = nullptr;
    BitmapRec* grey8 = nullptr;
    BitmapRec* rgb24 = nullptr;
    PresSpace* mono_ps = nullptr;
    PresSpace* grey8_ps = nullptr;
    PresSpace* rgb24_ps = nullptr;
    void Make(void);
    void Free(void);
};

// Draws the test page on ps: colours and mixes, moves, filled and outlined
// boxes, a clip region, a colour table and block transfers of the three
// images. colour_only: black and white only (pictures that halftone
// exactly). 1 when every call answered 1.
int PrnTestDrawPage(PresSpace* ps, PrnTestImages& im, bool black_and_white);

// Draws two strings in the default font (the font table must be loaded):
// one at (40, 300), one clipped to (60, 1195)-(260, 1230); and one in a
// Courier logical font at (40, 250). 1 when every call answered 1.
int PrnTestDrawText(PresSpace* ps);

// A page-sized 8-bit memory bitmap behind a printer-compatible memory
// presentation space, drawn directly (no journal), filled white first.
struct PrnDirectPage {
    DeviceContext* printer = nullptr;
    PrintJob job{};
    BitmapRec* bm = nullptr;
    PresSpace* ps = nullptr;
    void Make(int32_t w, int32_t h);
    void Free(void);
    uint8_t At(int32_t x, int32_t y) const;  // y up from the bottom
};
