// The entry field's state and the operations its files share.
#pragma once
#include "ctl.h"
#include "ctl_internal.h"
#include "vu_codepage.h"

struct PresSpace;

#pragma pack(push, 1)
struct EntryFieldData {
    char* text;  // limit bytes and a zero kept behind the text
    char* mask;  // asterisks shown instead of an unreadable text
    uint32_t state;
    int32_t limit;
    int32_t length;
    int32_t first;  // first visible offset
    int32_t selStart, selEnd;
    int32_t anchor;
    int32_t textColour, backColour, hiliteTextColour, hiliteBackColour, borderColour;
    int32_t caretHeight;
    int32_t avgWidth;
    int32_t maxIncrement;
    uint32_t style;
    uint32_t metricsFlags;
    int32_t pointerInside;
    int32_t firstTick;
};
#pragma pack(pop)
static_assert(sizeof(EntryFieldData) == 84, "EntryFieldData is 21 32-bit fields");

enum : uint32_t {
    EF_CHANGED = 0x01,
    EF_MOUSESEL = 0x02,
    EF_OVERWRITE = 0x04,
    EF_UNREADABLE = 0x10,
    EF_ALIGNED = 0x20,
};
enum : uint32_t { EF_METRICS_STALE = 0x08 };
constexpr uint32_t EF_TIMER = 0xFFFE;
constexpr int32_t EF_MASK_BYTES = 511, EF_DRAW_MAX = 511;

// A field and its record, as every operation takes them.
struct EntryField {
    VuHandle window;
    EntryFieldData* d;
};

// Byte stepping that never lands on the second byte of a character.
int CtlEntryIsTrail(const EntryFieldData* d, int32_t o);
int32_t CtlEntryNext(const EntryFieldData* d, int32_t o);
int32_t CtlEntryPrev(const EntryFieldData* d, int32_t o);
// The bytes of an insertion without a lead byte left alone at their end,
// which would pair with the byte behind the insertion.
int32_t CtlEntryWholeBytes(const char* bytes, int32_t n);
// The caret: the selection's end away from the anchor.
int32_t CtlEntryCaret(const EntryFieldData* d);
int CtlEntryHasFocus(VuHandle window);
int32_t CtlEntryNotify(EntryField f, uint32_t code);
void CtlEntryTextRect(EntryField f, Rect* out);

// Measuring and drawing (ctl_entry_paint.cpp).
void CtlEntryReadMetrics(EntryField f);
int32_t CtlEntryXOf(EntryField f, PresSpace* ps, int32_t offset);
int32_t CtlEntryOffsetAt(EntryField f, PresSpace* ps, int32_t x);
int CtlEntryScrollToCaret(EntryField f);
void CtlEntrySetFirst(EntryField f, int32_t offset);
void CtlEntryPaint(EntryField f);
void CtlEntryRepaintText(EntryField f);
void CtlEntryDrawSelection(EntryField f, int highlighted);
void CtlEntryShowSelection(EntryField f, int32_t a, int32_t b);

// Editing (ctl_entry_edit.cpp).
void CtlEntryCopyIn(EntryField f, const char* text);
void CtlEntryReplaceSelection(EntryField f, const char* bytes, int32_t n);
void CtlEntryTextChanged(EntryField f);
void CtlEntryOverwriteHighlight(EntryField f);
// Whether n bytes in place of the selection stay within the limit; the
// owner's chance to make room (the alarm sounds when it does not).
int CtlEntryFits(const EntryFieldData* d, int32_t n);
int CtlEntryOverflow(EntryField f, int32_t n, uint32_t alarm);
int32_t CtlEntrySetSel(EntryField f, uint32_t p1);
int32_t CtlEntrySetLimit(EntryField f, int32_t limit);
int32_t CtlEntryCopy(EntryField f);
int32_t CtlEntryClear(EntryField f);
int32_t CtlEntryPaste(EntryField f);

// Input (ctl_entry_input.cpp).
void CtlEntryMakeCaret(EntryField f);
void CtlEntryMoveCaret(EntryField f);
int32_t CtlEntryChar(EntryField f, uint32_t p1, uint32_t p2);
void CtlEntryFocus(EntryField f, int gaining);
void CtlEntryInsertSync(EntryField f);
int32_t CtlEntryMouse(EntryField f, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t CtlEntryTimer(EntryField f);
