// The button's record, its measuring, focus cursor and painting, shared by
// its files.
#pragma once
#include "ctl_internal.h"

struct PresSpace;

#pragma pack(push, 1)
struct ButtonData {
    char* text;                       // the caption with its mnemonic marker
    void* image;                      // pointer image or bitmap; not freed by the button
    int32_t textX, textWidth, textY;  // textWidth -1: to be measured
    int32_t mnemonicPos;              // index of the marker, -1 for none
    uint32_t mnemonicChar;
    uint32_t style;  // the window style as last seen
    int32_t borderColour, faceColour, parentBackground, textColour;
    int32_t hiliteBackground, hiliteText;
    int32_t avgWidth, charHeight, ascender, descender;
    uint32_t state;
    int32_t imageWidth, imageHeight;
};
#pragma pack(pop)
static_assert(sizeof(ButtonData) == 84, "ButtonData is twenty-one 32-bit fields");

enum : uint32_t {
    BTN_CHECKMASK = 0x3,
    BTN_HILITE = 0x4,
    BTN_OWNSIMAGE = 0x8,  // the image was loaded by the button from a resource id
    BTN_STALE = 0x10,     // font values and colours to be read again
    BTN_CAPTURE = 0x20,   // the button holds the mouse capture
    BTN_MOUSE = 0x40,     // the press was made with the mouse
    BTN_DOUBLE = 0x80,    // the press was a double click
    BTN_ALIGNLEFT = 0x100,
    BTN_ALIGNRIGHT = 0x200,
    BTN_DRAWNMASK = 0xFF00,
};

enum : uint32_t { BTN_IMAGEBITS = 0xE0 };

static inline uint32_t ButtonKind(uint32_t style) { return style & 0xF; }
static inline bool ButtonIsPush(uint32_t style) {
    return ButtonKind(style) == 0 || ButtonKind(style) == 7;
}
static inline bool ButtonIsRadio(uint32_t style) {
    return ButtonKind(style) == 3 || ButtonKind(style) == 4;
}

// Font values and colours when they are stale; the text measured when its
// width is unknown; then the caption placed.
void ButtonRefresh(WindowRec* w, ButtonData* d, PresSpace* ps);
void ButtonPlaceText(WindowRec* w, ButtonData* d);
// The focus cursor around the caption, the image or the whole button.
void ButtonMakeFocusCursor(WindowRec* w, ButtonData* d);
// Paints the button when it is visible: all of it, or only what the check
// state and highlight change (ps 0: its own presentation space).
void ButtonPaint(WindowRec* w, ButtonData* d, PresSpace* ps, bool stateOnly);
