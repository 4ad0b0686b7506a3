// Colours, mixes and the logical colour table of a presentation space.
#pragma once
#include <stdint.h>

struct PresSpace;

// Special colour values.
enum : int32_t {
    CLR_DEFAULT_FG = -1,  // black
    CLR_DEFAULT_BG = -2,  // white
    CLR_DEFAULT = -3,     // -1 as a foreground, -2 as a background
    CLR_WHITE = -4,
    CLR_BLACK = -5,
    CLR_SYS_FIRST = -50,  // system colour 40
    CLR_SYS_LAST = -10,   // system colour 0
    CLR_NONE = -255,      // setters ignore it; as a colour, white
};

// Mixes.
enum : uint32_t {
    MIX_OVERPAINT = 2,
    MIX_XOR = 4,
    MIX_LEAVEALONE = 5,
    MIX_INVERT = 12,
};

// Colour-table formats and options of GfxCreateColorTable.
enum : uint32_t {
    CT_FORMAT_PAIRS = 1,   // pairs of index and RGB
    CT_FORMAT_VALUES = 2,  // RGB values for start .. start + count - 1
    CT_OPTION_RESET = 1,
};

// Orders and escape recorded on a printer.
enum : uint32_t {
    ORD_SET_COLOUR = 166,
    ORD_SET_BACK_COLOUR = 167,
    ORD_SET_MIX = 12,
    ORD_SET_BACK_MIX = 13,
    ORD_ESCAPE = 65237,
};

// The 16 default colours: RGB, device index on 16 and on 256 colours.
struct DefaultColour {
    uint32_t rgb;
    uint8_t index16;
    uint8_t index256;
};
extern const DefaultColour g_default_colours[16];

int GfxSetColor(PresSpace* ps, int32_t colour);
int GfxSetBackColor(PresSpace* ps, int32_t colour);
int GfxSetMix(PresSpace* ps, uint32_t mix);
int GfxSetBackMix(PresSpace* ps, uint32_t mix);
int32_t GfxQueryColor(PresSpace* ps);
int32_t GfxQueryBackColor(PresSpace* ps);
int GfxCreateColorTable(PresSpace* ps, uint32_t options, uint32_t format, int32_t start,
                        int32_t count, const int32_t* data);
int32_t GfxQueryColorTable(PresSpace* ps, uint32_t options, int32_t start, int32_t count,
                           int32_t* out);
int32_t GfxQueryRGBColor(PresSpace* ps, uint32_t options, int32_t index);
uint32_t GfxResolveColor(PresSpace* ps, int32_t colour, int background);
uint32_t GfxDefaultMix(PresSpace* ps, uint32_t mix);
uint32_t GfxDefaultBackMix(PresSpace* ps, uint32_t mix);

// Presentation-space creation: the 16-entry default table, its device
// column chosen by the display's index of white. 0 when out of memory.
int GfxInitColourTable(PresSpace* ps);
// The 4 bytes of a colour recorded in orders 166 and 167.
void GfxEncodeColour(const PresSpace* ps, int32_t colour, uint8_t out[4]);
