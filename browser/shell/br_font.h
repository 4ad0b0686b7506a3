// Text styles to fonts: the character box of a style's size and the width
// of a text in a style.
#pragma once
#include <stdint.h>

#include "vu_types.h"

struct PresSpace;

// Text styles: the size of a frame's font table.
enum : uint32_t { FRAME_FONT_STYLES = 143 };

#pragma pack(push, 1)
// The fonts of one output: the logical-font ids by text style (a frame's
// font table, FRAME_FONT_STYLES entries) and whether its fonts are scalable,
// so that each style's size has to be set (the printer's outline fonts).
struct BrFontSet {
    const uint16_t* fontIds;
    int32_t scalable;
};
#pragma pack(pop)
static_assert(sizeof(BrFontSet) == 8, "a font set is a table pointer and a flag");

// Points of a style's size code; 0 for a style without one.
int32_t BrStylePoints(uint8_t style);
int BrSetFontSize(PresSpace* ps, const BrFontSet* fonts, uint8_t style);
// box: left, bottom, right and top of the text box.
int32_t BrMeasureText(const BrFontSet* fonts, PresSpace* ps, const char* text, uint8_t style,
                      Rect* box);
