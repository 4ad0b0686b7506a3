// The spin button (class #32) and its arrows (class #57): messages,
// notification codes, styles and the state record both work on.
#pragma once
#include <stdint.h>

#include "vu_types.h"

struct BitmapRec;

enum : uint32_t {
    VM_SPINSETLIMITS = 0x200,
    VM_SPINQUERYLIMITS = 0x201,
    VM_SPINSETTEXTLIMIT = 0x202,
    VM_SPINUP = 0x203,
    VM_SPINDOWN = 0x204,
    VM_SPINQUERYVALUE = 0x205,
    VM_SPINSETARRAY = 0x206,
    VM_SPINSETLIMITSSHOW = 0x207,
    VM_SPINSETCURRENTVALUE = 0x208,
    VM_SPINSETMASTER = 0x209,
    VM_SPINFOCUSENTRY = 0x20A,
};
enum : uint32_t {
    SPINN_UPARROW = 0x20A,
    SPINN_DOWNARROW = 0x20B,
    SPINN_ENDSPIN = 0x20C,
    SPINN_CHANGE = 0x20D,
    SPINN_SETFOCUS = 0x20E,
    SPINN_KILLFOCUS = 0x20F,
};
enum : uint32_t {
    SPBS_NUMERIC = 0x1,
    SPBS_READONLY = 0x2,
    SPBS_ALIGNRIGHT = 0x4,
    SPBS_ALIGNCENTRE = 0x8,
    SPBS_MASTER = 0x10,
    SPBS_NOBORDER = 0x20,
    SPBS_PADWITHZEROS = 0x80,
    SPBS_FASTSPIN = 0x100,
    SPBS_SECONDIMAGES = 0x4000,
};
// SpinData flags.
enum : uint8_t {
    SPIN_ARRAY = 0x01,
    SPIN_RANGE = 0x02,
    SPIN_NOMASTER = 0x04,
    SPIN_FASTTIMER = 0x08,
    SPIN_DOWNPRESSED = 0x10,
    SPIN_UPPRESSED = 0x20,
    SPIN_DOWNDRAWN = 0x40,
    SPIN_UPDRAWN = 0x80,
};
enum : uint32_t {
    SPIN_ARROW_TIMER = 0xFF01,
    SPIN_FAST_TIMER = 0xFF02,
    SPIN_WORD = 4,  // window word holding the SpinData
};

#pragma pack(push, 1)
struct SpinCtlData {
    uint32_t length;
    uint32_t textLimit;
    int32_t lower;
    int32_t upper;
    uint32_t master;
    uint32_t entryData;
};
#pragma pack(pop)
static_assert(sizeof(SpinCtlData) == 24, "SpinCtlData is six 32-bit fields");

struct SpinData {
    VuHandle arrows;
    VuHandle entry;
    VuHandle master;
    VuHandle servant;
    char** items;
    uint8_t flags;
    int32_t multiplier;
    uint32_t entryStyle;
    int32_t numberWidth;
    uint32_t textLimit;
    uint32_t itemCount;
    int32_t upper;
    int32_t lower;
    int32_t current;
    uint32_t* sortedIndex;
};

int32_t CtlSpinButtonProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t CtlSpinEntryProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t CtlSpinArrowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

// Shared between the spin button's files.
SpinData* CtlSpinDataOf(VuHandle spin);
// current as text into out (at least 12 bytes).
void CtlSpinFormat(int32_t current, uint32_t style, int32_t width, char* out);
// Parses text; *whole is set when the text is a whole number.
int32_t CtlSpinParse(const char* text, int* whole);
// The item equal to text (or, with prefix, beginning with it), or -1.
int32_t CtlSpinLookup(const SpinData* d, const char* text, int prefix);
// Builds the byte-order index of the items (count > 100).
void CtlSpinSortIndex(const char* const* items, uint32_t count, uint32_t* index);
// The spin button's arrow images (0..3), loaded once.
BitmapRec* CtlSpinImage(int which);
// Frees the arrow images at shut-down; the next spin button loads them again.
void CtlSpinFreeImages(void);
