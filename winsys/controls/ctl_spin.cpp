// The spin button (class #32): an entry field child that shows a number or
// one of an array of texts, stepped by the keys and by the arrow child;
// limits, wrap-around, typed values and the notifications to the owner.
#include <string.h>

#include "ctl_internal.h"
#include "ctl_spin.h"
#include "gfx_bitmap.h"
#include "font.h"
#include "vu_keyboard.h"
#include "vu_paint.h"

namespace {

// The entry field's messages and notification codes.
constexpr uint32_t kEntryClass = 6, kArrowClass = 57;
constexpr uint32_t kEntrySetTextLimit = 0x143, kEntrySetFirstChar = 0x149;
constexpr uint32_t kEntrySetFocus = 1, kEntryKillFocus = 2, kEntryChange = 4;
constexpr uint32_t kEntryId = 1;
constexpr int32_t kArrowWidthValue = 22;
constexpr uint32_t kFastSpinMs = 2000;
// kNumberWidth is the length of the longest value, -2147483648: a sign and ten digits. With more
// than kSortedAbove texts, SetArray also builds a sorted index.
constexpr uint32_t kMaxTextLimit = 255, kNumberWidth = 11, kSortedAbove = 100;
constexpr uint32_t kKeyPageUp = 17, kKeyPageDown = 18, kKeyUp = 22, kKeyDown = 24;
constexpr size_t kText = 256;

// One set serves the spin buttons together. LoadImages fills all four entries or none, so a
// non-null first entry stands for the whole set.
BitmapRec* g_images[4];

SpinData* DataOf(VuHandle w) { return CtlSpinDataOf(w); }
uint32_t StyleOf(VuHandle w) { return VuWindowOf(w)->style; }

// Translates the spin button's style bits into the entry field's. The two alignment bits are read
// as a pair: both give 1, the right bit alone gives 2, the centre bit alone adds nothing. With a
// border and SPBS_ALIGNRIGHT the result is 8 | 4 | 2 = 0xE.
uint32_t EntryStyle(uint32_t style) {
    uint32_t s = 0;
    if ((style & 0xC) == 0xC)
        s |= 1;
    else if (style & SPBS_ALIGNRIGHT)
        s |= 2;
    if (style & SPBS_READONLY) s |= 0x20;
    if (!(style & SPBS_NOBORDER)) s |= 8;
    // These bits have the same position in both styles and are copied as they stand.
    s |= style & (0x100 | 0x20000 | 0x2000000 | 0x40000000 | 0x80000000);
    return s | 4;
}

// Sends the spin button's id in the low half and the code in the high half, with its window as the
// second parameter. The message is sent, not posted, so the owner's handler has run before this
// returns.
void Notify(VuHandle spin, uint32_t code) {
    VuHandle owner = VuQueryWindow(spin, VU_QW_OWNER);
    if (owner)
        VuSendMessage(owner, VM_CONTROLNOTIFY, (VuWindowOf(spin)->id & 0xFFFF) | code << 16, spin);
}

// Relies on upper >= lower, which SetLimits and SetArray both keep.
void Clamp(SpinData* d) {
    if (d->current > d->upper) d->current = d->upper;
    if (d->current < d->lower) d->current = d->lower;
}

// Brings the entry's text in line with current. The text is written only when it differs, because
// a text change comes back from the entry as kEntryChange and is passed to the owner as
// SPINN_CHANGE; a redisplay of the same value must not report one.
void Show(VuHandle spin, SpinData* d) {
    char now[kText] = "";
    VuQueryWindowText(d->entry, (int32_t)kText, now);
    if (d->flags & SPIN_ARRAY) {
        if (d->items && d->current >= 0 && (uint32_t)d->current < d->itemCount) {
            const char* item = d->items[d->current];
            // The buffer holds at most 255 characters and a zero, so only that many are compared.
            // Otherwise a longer item would look changed on each call.
            if (strncmp(item, now, kText - 1) != 0) VuSetWindowText(d->entry, item);
        }
    } else {
        char text[16];
        CtlSpinFormat(d->current, StyleOf(spin), d->numberWidth, text);
        if (strcmp(text, now) != 0) VuSetWindowText(d->entry, text);
    }
    VuSendMessage(d->entry, kEntrySetFirstChar, 0, 0);
}

// Can be called at any time: the flag tells whether the timer runs. The multiplier goes back to 1
// together with it, so the next key press starts with single steps.
void StopFastSpin(VuHandle spin, SpinData* d) {
    if (!(d->flags & SPIN_FASTTIMER)) return;
    VuStopTimer(g_vu.anchor, spin, SPIN_FAST_TIMER);
    d->multiplier = 1;
    d->flags &= (uint8_t)~SPIN_FASTTIMER;
}

// Switches to numeric values. The items of an earlier array stay allocated until FreeItems runs,
// and current is left as it is: after limits of 1 to 10 it can still be 0. Step clamps it before
// use, and VM_SPINSETLIMITSSHOW does so at once.
int32_t SetLimits(SpinData* d, int32_t upper, int32_t lower) {
    if (upper < lower) return 0;
    d->upper = upper;
    d->lower = lower;
    d->flags = (uint8_t)((d->flags | SPIN_RANGE) & ~SPIN_ARRAY);
    return 1;
}

// A null master only sets the flag and keeps the old handle, so focus changes still reach that
// window while stepping by keys and arrows is off.
void SetMaster(SpinData* d, VuHandle master) {
    if (master) {
        d->master = master;
        d->flags &= (uint8_t)~SPIN_NOMASTER;
    } else {
        d->flags |= SPIN_NOMASTER;
    }
}

// Loads bitmaps 101 to 104 into a local array first. If one fails, those already loaded are
// deleted and g_images stays empty, so the next creation tries again from the start.
int LoadImages(void) {
    if (g_images[0]) return 1;
    PresSpace* ps = VuGetPresSpace(VU_HWND_DESKTOP);
    if (!ps) return 0;
    BitmapRec* loaded[4] = {};
    int ok = 1;
    for (int i = 0; i < 4 && ok; i++) {
        loaded[i] = GfxLoadBitmap(ps, (ResourceModule*)g_vu.systemModule, 101 + (uint32_t)i, 0, 0);
        ok = loaded[i] != nullptr;
    }
    VuReleasePresSpace(ps);
    if (!ok) {
        for (BitmapRec* b : loaded)
            if (b) GfxDeleteBitmap(b);
        return 0;
    }
    memcpy(g_images, loaded, sizeof g_images);
    return 1;
}

// Needs the itemCount that belongs to items, so it must run before a new count is stored.
void FreeItems(SpinData* d) {
    if (d->items) {
        for (uint32_t i = 0; i < d->itemCount; i++) VuFree(d->items[i]);
        VuFree(d->items);
    }
    VuFree(d->sortedIndex);
    d->items = nullptr;
    d->sortedIndex = nullptr;
}

// Returns 0 on success and 1 to refuse the window. Each failure after the allocation undoes what
// was made before it.
int32_t Create(VuHandle spin, const SpinCtlData* cd) {
    if (!LoadImages()) return 1;
    SpinData* d = (SpinData*)VuAlloc(sizeof(SpinData));
    if (!d) return 1;
    memset(d, 0, sizeof *d);
    // Stored before the children exist, so that messages they send to their parent while being
    // created find the record.
    VuSetWindowWord32(spin, SPIN_WORD, (uint32_t)(uintptr_t)d);
    uint32_t style = StyleOf(spin);
    if (style & SPBS_MASTER) {
        d->arrows = VuCreateWindow(spin, VuClassId(kArrowClass), nullptr, 0x80000000u, 0, 0, 0, 0,
                                   spin, 3, 0, nullptr, nullptr);
        if (!d->arrows) {
            VuSetWindowWord32(spin, SPIN_WORD, 0);
            VuFree(d);
            return 1;
        }
    }
    d->numberWidth = (int32_t)kNumberWidth;
    d->multiplier = 1;
    d->entryStyle = EntryStyle(style);
    d->textLimit = kMaxTextLimit;
    if (cd && cd->length == sizeof(SpinCtlData)) {
        if (!(style & SPBS_MASTER)) SetMaster(d, VuWindowFromId(spin, cd->master));
        // A limit of 0 or above 255 is ignored and the defaults stay. A limit of 5 also narrows
        // the padded number to 5 places, while 20 leaves the width at 11.
        if (cd->textLimit && cd->textLimit <= kMaxTextLimit) {
            d->textLimit = cd->textLimit;
            d->numberWidth = (int32_t)(cd->textLimit < kNumberWidth ? cd->textLimit : kNumberWidth);
        }
        // Both limits 0 count as not given: SPIN_RANGE stays off, and steps are refused until a
        // message sets limits.
        if ((style & SPBS_NUMERIC) && (cd->lower || cd->upper)) SetLimits(d, cd->upper, cd->lower);
    }
    d->master = spin;
#pragma pack(push, 1)
    struct {
        uint16_t length, textLimit, first, last;
        uint32_t data;
    } ecd = {12, (uint16_t)d->textLimit, 0, 0, cd && cd->length == 24 ? cd->entryData : 0};
#pragma pack(pop)
    static_assert(sizeof ecd == 12, "the entry field's control data is 12 bytes");
    d->entry = VuCreateWindow(spin, VuClassId(kEntryClass), nullptr, d->entryStyle, 0, 0, 0, 0,
                              spin, 3, kEntryId, &ecd, nullptr);
    if (!d->entry) {
        // The arrows go while the record is still attached, because their window procedure looks
        // it up through the parent.
        if (d->arrows) VuDestroyWindow(d->arrows);
        VuSetWindowWord32(spin, SPIN_WORD, 0);
        VuFree(d);
        return 1;
    }
    // From here on the entry's messages pass through CtlSpinEntryProc first, which hands on what
    // it does not keep to the class's own procedure.
    VuSubclassWindow(d->entry, CtlSpinEntryProc);
    return 0;
}

// The order matters: the timer and the children go while the record can still be found, and the
// window word is cleared before the record is freed. Later messages then find no record and take
// the default path.
void Destroy(VuHandle spin, SpinData* d) {
    if (!d) return;
    StopFastSpin(spin, d);
    if (d->entry) VuDestroyWindow(d->entry);
    if (d->arrows) VuDestroyWindow(d->arrows);
    FreeItems(d);
    VuSetWindowWord32(spin, SPIN_WORD, 0);
    VuFree(d);
}

// Adjusts a proposed size in place: the width is at least that of the arrows, and the height
// follows from the font, not from the caller. The entry gets the width that the arrows leave, for
// example 80 - 14 = 66. Changes without VU_POS_SIZE are left alone.
int32_t Layout(VuHandle spin, SpinData* d, PositionRec* r) {
    if (!r || !(r->flags & VU_POS_SIZE)) return 1;
    int32_t arrowW = VuQuerySysValue(g_vu.anchor, kArrowWidthValue);
    int32_t w = r->cx > arrowW ? r->cx : arrowW;
    FontMetrics fm = {};
    PresSpace* ps = VuGetPresSpace(spin);
    if (ps) {
        GfxQueryFontMetrics(ps, 228, &fm);
        VuReleasePresSpace(ps);
    }
    int32_t h = fm.cell_height + fm.x_height;
    if (h < 0) h = 0;
    int32_t entryW = (StyleOf(spin) & SPBS_MASTER) ? w - arrowW : w;
    int32_t entryH = (d->entryStyle & 8) ? fm.cell_height + fm.x_height : fm.cell_height;
    VuSetWindowPos(d->entry, 3, 0, 0, entryW, entryH, 0x4F);
    r->cx = w;
    r->cy = h;
    return 1;
}

void Paint(VuHandle spin, SpinData* d) {
    // Worked out afresh from the current style, so that a style changed after creation reaches the
    // entry at the next paint.
    uint32_t style = EntryStyle(StyleOf(spin));
    WindowRec* entry = VuWindowOf(d->entry);
    if (entry && (style != entry->style || entry->style != d->entryStyle)) {
        d->entryStyle = style;
        VuSetWindowWord32(d->entry, -2, style);
        WindowRec* w = VuWindowOf(spin);
        VuSetWindowPos(spin, 0, 0, 0, w->cx, w->cy, VU_POS_SIZE);
    }
    // The entry's record is read again because the resizing above may have changed its size. The
    // arrows are placed against its right edge with the same height.
    if (d->arrows && (entry = VuWindowOf(d->entry)) != nullptr)
        VuSetWindowPos(d->arrows, 3, entry->cx, 0, VuQuerySysValue(g_vu.anchor, kArrowWidthValue),
                       entry->cy, 3);
    // The spin button draws nothing itself, but the begin and end calls are still needed to mark
    // the area as painted.
    PresSpace* ps = VuBeginPaint(spin, nullptr, nullptr);
    VuEndPaint(ps);
}

// Moves current by n with wrap-around at the limits and shows it. Answers 0 only while there is no
// range.
int32_t Step(VuHandle spin, SpinData* d, uint32_t n, int up) {
    if (!(d->flags & SPIN_RANGE)) return 0;
    Clamp(d);
    if (!(d->flags & SPIN_ARRAY)) {
        char text[kText] = "";
        VuQueryWindowText(d->entry, (int32_t)kText, text);
        int whole = 0;
        int32_t v = CtlSpinParse(text, &whole);
        if (whole && (v > d->upper || v < d->lower)) {
            // A typed number outside the limits uses up the step: with limits 1 to 10 and 42
            // typed, Up gives 10 and goes no further.
            d->current = v > d->upper ? d->upper : d->lower;
            Show(spin, d);
            return 1;
        }
    }
    // Mode 1 takes a valid typed text over as current and replaces any other by the current value,
    // so the step starts from what the user sees.
    VuSendMessage(spin, VM_SPINQUERYVALUE, 0, 1u << 16);
    // Unsigned arithmetic keeps the distance right for any pair of limits. Over all 32-bit
    // integers the count wraps to 0; the remainder is then skipped, as it would divide by zero.
    uint32_t range = (uint32_t)d->upper - (uint32_t)d->lower + 1;
    if (range) n %= range;
    uint32_t cur = (uint32_t)d->current;
    if (up) {
        // With limits 1 to 10, current 8 and n 5, two steps reach 10 and the third goes to 1. That
        // leaves 5 - 3 = 2, and the result is 3.
        if ((uint32_t)d->upper - cur < n) {
            n -= (uint32_t)d->upper - cur + 1;
            cur = (uint32_t)d->lower;
        }
        d->current = (int32_t)(cur + n);
    } else {
        // The mirror case: down 1 from 1 uses the step to reach 10, and n is then 0.
        if (cur - (uint32_t)d->lower < n) {
            n -= cur - (uint32_t)d->lower + 1;
            cur = (uint32_t)d->upper;
        }
        d->current = (int32_t)(cur - n);
    }
    Show(spin, d);
    return 1;
}

// Checks the entry's text and answers 1 if it is a valid value, which then becomes current. For a
// text that is not valid, mode 1 puts the current value back; the other modes leave the text
// alone.
int32_t QueryValue(VuHandle spin, SpinData* d, void* out, uint32_t p2) {
    if (!(d->flags & SPIN_RANGE)) return 0;
    uint32_t size = p2 & 0xFFFF, mode = p2 >> 16;
    char text[kText] = "";
    VuQueryWindowText(d->entry, (int32_t)kText, text);
    int32_t answer = 0, stored = 0, typed = 0;
    if (d->flags & SPIN_ARRAY) {
        int32_t i = CtlSpinLookup(d, text, 0);
        if (i >= 0) {
            d->current = i;
            if (mode <= 1) Show(spin, d);
            answer = 1;
        } else if (mode == 1) {
            Show(spin, d);
        }
    } else {
        int whole = 0;
        int32_t v = CtlSpinParse(text, &whole);
        if (whole && v >= d->lower && v <= d->upper) {
            d->current = v;
            if (mode <= 1) Show(spin, d);
            answer = 1;
        } else {
            // A whole number outside the limits is handed out as typed, though current keeps its
            // value and the answer is 0. The caller can so tell 77 from a text that is no number.
            if (whole && mode != 1) {
                typed = 1;
                stored = v;
            }
            if (mode == 1) Show(spin, d);
        }
    }
    if (out) {
        // Size 0 asks for the 32-bit value, which is the index when texts are shown. Any other
        // size is the length of a text buffer, filled after the redisplay: 0009 comes back as 9.
        if (size == 0) {
            int32_t v = typed ? stored : d->current;
            memcpy(out, &v, sizeof v);
        } else {
            VuQueryWindowText(d->entry, (int32_t)size, (char*)out);
        }
    }
    return answer;
}

// Copies all texts before the old array is touched, so a failed allocation leaves the spin button
// as it was. The caller's strings are not needed afterwards; a null pointer among them becomes an
// empty text.
int32_t SetArray(VuHandle spin, SpinData* d, const char* const* texts, uint32_t count) {
    if (!texts || !count) return 0;
    char** items = (char**)VuAlloc(count * sizeof(char*));
    uint32_t* index = nullptr;
    int ok = items != nullptr;
    if (ok && count > kSortedAbove) ok = (index = (uint32_t*)VuAlloc(count * 4)) != nullptr;
    uint32_t made = 0;
    for (; ok && made < count; made++) {
        const char* t = texts[made] ? texts[made] : "";
        size_t n = strlen(t) + 1;
        items[made] = (char*)VuAlloc((uint32_t)n);
        // Leaves made below count, which marks the failure for the clean-up; exactly made items
        // are then freed.
        if (!items[made]) break;
        memcpy(items[made], t, n);
    }
    if (!ok || made < count) {
        for (uint32_t i = 0; items && i < made; i++) VuFree(items[i]);
        VuFree(items);
        VuFree(index);
        return 0;
    }
    // Must come before itemCount changes, since the old items are freed by the old count.
    FreeItems(d);
    d->items = items;
    d->sortedIndex = index;
    d->lower = 0;
    d->upper = (int32_t)count - 1;
    d->itemCount = count;
    if (index) CtlSpinSortIndex(items, count, index);
    // Current is kept if the new array reaches that far. With index 5 and three new texts it
    // becomes 2.
    Clamp(d);
    d->flags |= SPIN_ARRAY | SPIN_RANGE;
    Show(spin, d);
    return 1;
}

int32_t SetTextLimit(VuHandle spin, SpinData* d, uint32_t limit) {
    if (limit > kMaxTextLimit) return 0;
    d->numberWidth = (int32_t)(limit < kNumberWidth ? limit : kNumberWidth);
    int32_t answer = VuSendMessage(d->entry, kEntrySetTextLimit, limit, 0);
    Show(spin, d);
    if ((d->flags & SPIN_ARRAY) && limit > d->textLimit) {
        char text[kText] = "";
        VuQueryWindowText(d->entry, (int32_t)kText, text);
        // After a raise of the limit, the text is looked up as the beginning of an item, so a text
        // cut to Feb can lead back to February.
        int32_t i = CtlSpinLookup(d, text, 1);
        if (i >= 0) {
            d->current = i;
            Show(spin, d);
        }
    }
    // Stored last, because the comparison above needs the previous limit.
    d->textLimit = limit;
    return answer;
}

// Returns -1 for keys that are not the spin button's, which the caller passes to the default
// procedure.
int32_t Key(VuHandle spin, SpinData* d, uint32_t p1, uint32_t p2) {
    if (p1 & (VU_KC_SHIFT | VU_KC_CTRL | VU_KC_ALT)) return -1;
    uint32_t vk = p2 >> 16;
    if (!(p1 & VU_KC_VIRTUALKEY)) return -1;
    int up;
    if (vk == kKeyPageUp || vk == kKeyUp)
        up = 1;
    else if (vk == kKeyPageDown || vk == kKeyDown)
        up = 0;
    else
        return -1;
    if (p1 & VU_KC_KEYUP) {
        Notify(spin, SPINN_ENDSPIN);
        StopFastSpin(spin, d);
        return 1;
    }
    if (!(d->flags & SPIN_NOMASTER))
        VuSendMessage(spin, up ? VM_SPINUP : VM_SPINDOWN, (uint32_t)d->multiplier, 0);
    Notify(spin, up ? SPINN_UPARROW : SPINN_DOWNARROW);
    // Auto-repeat brings many presses for one hold, and the flag keeps them from restarting the
    // timer. Each VM_TIMER doubles the multiplier, so presses 2 seconds apart add 1, 2, 4 and 8.
    if ((StyleOf(spin) & SPBS_FASTSPIN) && !(d->flags & SPIN_FASTTIMER)) {
        VuStartTimer(g_vu.anchor, spin, SPIN_FAST_TIMER, kFastSpinMs);
        d->flags |= SPIN_FASTTIMER;
    }
    return 1;
}

void Notification(VuHandle spin, SpinData* d, uint32_t p1, uint32_t p2) {
    uint32_t id = p1 & 0xFFFF, code = p1 >> 16;
    // Both id and handle must match: another spin button that reports here may also have id 1.
    if (id == kEntryId && (VuHandle)p2 == d->entry) {
        uint32_t mine = (VuWindowOf(spin)->id & 0xFFFF);
        if (code == kEntrySetFocus || code == kEntryKillFocus) {
            uint32_t spinCode = code == kEntrySetFocus ? SPINN_SETFOCUS : SPINN_KILLFOCUS;
            Notify(spin, spinCode);
            // The master gets the same code with this button's id and handle. Its own Notification
            // then takes the lower branch and records this button as servant.
            if (d->master) VuSendMessage(d->master, VM_CONTROLNOTIFY, mine | spinCode << 16, spin);
            if (code == kEntryKillFocus) StopFastSpin(spin, d);
        } else if (code == kEntryChange) {
            Notify(spin, SPINN_CHANGE);
        }
        return;
    }
    // Reports from the spin buttons that name this one as master, itself included. The servant is
    // the one with the focus, and the arrows step it; on focus loss they fall back to their own
    // parent.
    if (code == SPINN_SETFOCUS || code == SPINN_KILLFOCUS) {
        d->servant = code == SPINN_SETFOCUS ? (VuHandle)p2 : 0;
        StopFastSpin(spin, d);
    }
}

}  // namespace

SpinData* CtlSpinDataOf(VuHandle spin) {
    return (SpinData*)(uintptr_t)VuQueryWindowWord32(spin, SPIN_WORD);
}

void CtlSpinFreeImages(void) {
    for (BitmapRec*& b : g_images) {
        if (b) GfxDeleteBitmap(b);
        b = nullptr;
    }
}

BitmapRec* CtlSpinImage(int which) { return which >= 0 && which < 4 ? g_images[which] : nullptr; }

int32_t CtlSpinButtonProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    // Handled before the lookup, since the record does not exist until Create has made it.
    if (msg == VM_CREATE) return Create(w, (const SpinCtlData*)(uintptr_t)p1);
    SpinData* d = DataOf(w);
    if (!d) return VuDefWindowProc(w, msg, p1, p2);
    switch (msg) {
        case VM_DESTROY: Destroy(w, d); return 0;
        case VM_ENABLE:
            VuEnableWindow(d->entry, (int)p1);
            if (d->arrows) VuEnableWindow(d->arrows, (int)p1);
            return 0;
        case VM_ADJUSTPOSITION: return Layout(w, d, (PositionRec*)(uintptr_t)p1);
        case VM_SETFOCUS:
            // Posted, so that the focus change in progress is finished before the next one to the
            // entry begins.
            if (p2) VuPostMessage(w, VM_SPINFOCUSENTRY, 0, 0);
            return 0;
        case VM_SELECTION: return VuSendMessage(d->entry, msg, p1, p2);
        case VM_PAINT: Paint(w, d); return 0;
        case VM_TIMER:
            // Doubles until the next doubling would overflow, then starts again.
            d->multiplier = d->multiplier > 0 && d->multiplier < 0x40000000 ? d->multiplier * 2 : 1;
            return 0;
        case VM_CONTROLNOTIFY: Notification(w, d, p1, p2); return 0;
        case VM_CHAR: {
            int32_t r = Key(w, d, p1, p2);
            return r >= 0 ? r : VuDefWindowProc(w, msg, p1, p2);
        }
        case VM_QUERYCURSORPOINT:
            if (StyleOf(w) & SPBS_READONLY) return 0;
            break;
        case VM_SPINSETLIMITS: return SetLimits(d, (int32_t)p1, (int32_t)p2);
        case VM_SPINQUERYLIMITS: {
            // An array has index limits of its own, but they are not handed out: the query answers
            // 0 unless numeric limits are set.
            if ((d->flags & (SPIN_RANGE | SPIN_ARRAY)) != SPIN_RANGE || !p1 || !p2) return 0;
            memcpy((void*)(uintptr_t)p1, &d->upper, 4);
            memcpy((void*)(uintptr_t)p2, &d->lower, 4);
            return 1;
        }
        case VM_SPINSETTEXTLIMIT: return SetTextLimit(w, d, p1 & 0xFFFF);
        case VM_SPINUP: return Step(w, d, p1, 1);
        case VM_SPINDOWN: return Step(w, d, p1, 0);
        case VM_SPINQUERYVALUE: return QueryValue(w, d, (void*)(uintptr_t)p1, p2);
        case VM_SPINSETARRAY: return SetArray(w, d, (const char* const*)(uintptr_t)p1, p2 & 0xFFFF);
        case VM_SPINSETLIMITSSHOW: {
            if (!SetLimits(d, (int32_t)p1, (int32_t)p2)) return 0;
            char text[kText] = "";
            VuQueryWindowText(d->entry, (int32_t)kText, text);
            int whole = 0;
            int32_t v = CtlSpinParse(text, &whole);
            // The typed number is taken first and then clamped: with 10 in the entry and new
            // limits 2 to 5, the value becomes 5.
            if (whole) d->current = v;
            Clamp(d);
            Show(w, d);
            return 1;
        }
        case VM_SPINSETCURRENTVALUE: {
            int32_t v = (int32_t)p1;
            if (!(d->flags & SPIN_RANGE) || v > d->upper) return 0;
            if ((d->flags & SPIN_ARRAY) ? v < 0 : v < d->lower) return 0;
            d->current = v;
            Show(w, d);
            return 1;
        }
        case VM_SPINSETMASTER: SetMaster(d, (VuHandle)p1); return 1;
        case VM_SPINFOCUSENTRY: VuSetFocus(VU_HWND_DESKTOP, d->entry); return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

int32_t CtlSpinEntryProc(VuHandle entry, uint32_t msg, uint32_t p1, uint32_t p2) {
    ClassInfo info = {};
    VuQueryClassInfo(g_vu.anchor, VuClassId(kEntryClass), &info);
    // Calls the class's own procedure with the unchanged message; this is how the filter lets a
    // key through.
    auto pass = [&] { return info.proc ? info.proc(entry, msg, p1, p2) : 0; };
    if (msg != VM_CHAR) return pass();
    VuHandle spin = VuQueryWindow(entry, VU_QW_PARENT);
    SpinData* d = DataOf(spin);
    uint32_t style = spin ? StyleOf(spin) : 0;
    if (!d) return pass();
    if (style & SPBS_READONLY) {
        // The alarm only tells the user. The key still goes on to the entry, which has its own
        // read-only style.
        if (p1 & VU_KC_CHAR) VuAlarm(VU_HWND_DESKTOP, 0);
        return pass();
    }
    uint32_t vk = (p1 & VU_KC_VIRTUALKEY) ? p2 >> 16 : 0;
    if ((p1 & VU_KC_KEYUP) && vk == 27)
        VuSendMessage(spin, VM_CONTROLNOTIFY, kEntryId | kEntryChange << 16, entry);
    if (!(style & SPBS_NUMERIC)) return pass();
    // Control combinations and these editing keys skip the character test, which would refuse
    // them.
    if ((p1 & (VU_KC_CTRL | VU_KC_ALT)) || vk == 8 || vk == 6 || vk == 30 || vk == 5) return pass();
    int accept;
    if (p1 & VU_KC_CHAR) {
        uint8_t c = (uint8_t)(p2 & 0xFF);
        char text[kText] = "";
        VuQueryWindowText(entry, (int32_t)kText, text);
        uint32_t sel = (uint32_t)VuSendMessage(entry, 0x141, 0, 0);
        // With the cursor in front of a minus sign nothing may be inserted, or typing 4 before -3
        // would give 4-3.
        if (!(p1 & VU_KC_KEYUP) && sel == 0 && text[0] == '-')
            accept = 0;
        else if (c == '-')
            accept = (d->flags & SPIN_ARRAY) || d->lower < 0;
        else
            accept = c >= '0' && c <= '9';
    } else {
        accept = vk != 0 && vk != 16;
    }
    if (accept) return pass();
    // Only the press sounds the alarm, so a refused key is heard once. The answer 1 without a call
    // to pass keeps it from the entry.
    if (!(p1 & VU_KC_KEYUP)) VuAlarm(VU_HWND_DESKTOP, 0);
    return 1;
}
