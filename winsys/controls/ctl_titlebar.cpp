// The title bar (class #9): the frame's title on one line, in the active or
// inactive colours, turning presses into tracking requests to its owner and
// a double click into maximise or restore.
#include <string.h>

#include "ctl.h"
#include "ctl_internal.h"
#include "font.h"
#include "gfx_colour.h"
#include "gfx_draw.h"

namespace {

#pragma pack(push, 1)
// Draws a frame's title on one line and turns mouse input on it into requests to the owner window.
// CtlTitleBarProc takes each message: creation allocates this record and hangs it on the window's
// data pointer, and the other handlers work from that record until destruction frees it. Paint is
// reached from VM_PAINT and directly from a highlight change. The measured text width is kept
// between paints, so whatever changes the text has to set it back to -1.
struct TitleBarData {
    char* text;         // first, where VuReplaceControlText keeps it
    int32_t textWidth;  // -1: measure again
    uint32_t flags;     // bit 0: highlighted
    int32_t charHeight;
    int32_t avgWidth;
    int32_t descender;
    int32_t lineColour;
    int32_t inactiveText, inactiveBack, inactiveTextBack;
    int32_t activeText, activeBack, activeTextBack;
};
#pragma pack(pop)
// Thirteen fields of 4 bytes, so this holds only where a pointer is 4 bytes wide. The casts
// between message parameters and pointers below need the same.
static_assert(sizeof(TitleBarData) == 52, "title bar data");

enum { TB_HILITE = 1, VM_TRACKREQUEST = 69 };

TitleBarData* DataOf(WindowRec* w) { return w ? (TitleBarData*)w->data : nullptr; }

// Line breaks become single spaces; none leads, none trails, none doubles a
// space.
void CleanTitle(const char* in, char* out) {
    size_t n = 0;
    for (const char* p = in; *p; p++) {
        if (*p != '\r' && *p != '\n') {
            out[n++] = *p;
            continue;
        }
        // At worst this reads the terminator. In a run of breaks only the last can write a space:
        // for "a\r\nb" the \r is skipped because \n follows, then \n gives "a b".
        const char next = p[1];
        if (n == 0 || out[n - 1] == ' ' || !next || next == ' ' || next == '\r' || next == '\n')
            continue;
        out[n++] = ' ';
    }
    out[n] = 0;
}

// With a null given, Paint gets its own presentation space and releases it; a space passed in
// stays the caller's to end.
void Paint(WindowRec* w, PresSpace* given) {
    TitleBarData* d = DataOf(w);
    if (!d || !(w->style & VU_STYLE_VISIBLE)) return;
    const char* text = d->text ? d->text : "";
    const size_t len = strlen(text);
    // Cleaning writes at most one character for each one read, so the copy never outgrows the
    // original.
    char* clean = (char*)VuAlloc((uint32_t)len + 8);
    if (!clean) return;
    CleanTitle(text, clean);
    PresSpace* ps = given ? given : VuGetPresSpace(w->handle);
    if (!ps) {
        VuFree(clean);
        return;
    }
    const int32_t cleanLen = (int32_t)strlen(clean);
    Rect r = {0, 0, w->cx, w->cy};
    if (d->textWidth == -1) d->textWidth = VuQueryTextWidth(ps, clean, cleanLen);
    const int32_t thinX = CtlSysValue(26), thinY = CtlSysValue(27);
    const int32_t titleHeight = CtlSysValue(30);
    // Zero or negative: how far the bar falls short of the standard title height.
    const int32_t off = r.top < titleHeight ? r.top - titleHeight : 0;
    // Centres the character cell in the standard height and then shifts it down, so a short bar
    // loses the bottom of the text first. With standard height 22, thinY 1 and charHeight 16, a
    // bar 22 high gives y = 3; one 18 high gives off = -4 and y = -1, both leaving 3 rows above
    // the cell.
    const int32_t y = off + (r.top - off - thinY - d->charHeight + 1) / 2;
    const bool hilite = (d->flags & TB_HILITE) != 0;
    const int32_t back = hilite ? d->activeBack : d->inactiveBack;
    const int32_t fore = hilite ? d->activeText : d->inactiveText;
    const int32_t textBack = hilite ? d->activeTextBack : d->inactiveTextBack;
    // The side margin is one average character, but at most a quarter of a narrow bar.
    const int32_t margin = w->cx / 4 < d->avgWidth ? w->cx / 4 : d->avgWidth;
    const int32_t pad = cleanLen ? 4 * thinX : 0;
    const int32_t left = r.left + margin;
    // Padding on both sides of the text, with an odd width rounded down: pad 4 and width 51 give 2
    // * (4 + 25) = 58. The next line stops it at the right margin.
    int32_t right = left + 2 * (pad + d->textWidth / 2);
    if (r.right - margin < right) right = r.right - margin;
    if (hilite)
        GfxDrawBorder(ps, &r, 0, 0, d->lineColour, back, 0x108);
    else
        GfxDrawBorder(ps, &r, 1, 1, d->lineColour, back, 0x8528);
    if (cleanLen) {
        // Serves as both the fill for the text background and the clip for the string, so long
        // titles are cut at the right margin.
        Rect t = {left, r.bottom + thinY, right, r.top - 2 * thinY};
        if (textBack != back) GfxFillRect(ps, &t, textBack);
        GfxSetColor(ps, fore);
        GfxSetBackColor(ps, textBack);
        Point at = {left + pad, d->descender + y};
        GfxDrawCharStringPosAt(ps, &at, &t, CHS_CLIP, cleanLen, clean, nullptr);
    }
    if (!given) VuReleasePresSpace(ps);
    VuFree(clean);
}

int32_t Create(WindowRec* w, uint32_t p2) {
    // Any bit in the low half of the style makes creation fail.
    if (w->style & 0xFFFF) return 1;
    TitleBarData* d = (TitleBarData*)VuAlloc(sizeof(TitleBarData));
    if (!d) return 1;
    memset(d, 0, sizeof *d);
    // Must be set before VuReplaceControlText runs, since the text pointer lives in this record;
    // the memset has already made it null.
    w->data = d;
    if (PresSpace* ps = VuGetPresSpace(w->handle)) {
        FontMetrics m;
        if (GfxQueryFontMetrics(ps, (int32_t)sizeof m, &m)) {
            d->charHeight = m.cell_height;
            d->avgWidth = m.avg_width;
            d->descender = m.max_descender;
        }
        VuReleasePresSpace(ps);
    }
    d->lineColour = -37;
    d->inactiveText = -29;
    d->inactiveBack = -22;
    d->inactiveTextBack = -31;
    d->activeText = -28;
    d->activeBack = -23;
    d->activeTextBack = -30;
    d->textWidth = -1;
    const CreateParams* cp = (const CreateParams*)(uintptr_t)p2;
    const char* text = cp ? (const char*)(uintptr_t)cp->text : nullptr;
    if (!VuReplaceControlText(w->handle, text)) {
        VuFree(d);
        w->data = nullptr;
        return 1;
    }
    return 0;
}

int32_t Destroy(WindowRec* w) {
    // Goes first, while the record holding the text pointer still exists.
    VuReplaceControlText(w->handle, nullptr);
    VuFree(w->data);
    w->data = nullptr;
    return 0;
}

int32_t SetParams(WindowRec* w, uint32_t p1) {
    WindowParams* wp = (WindowParams*)(uintptr_t)p1;
    if (!wp) return 0;
    // Done before the checks below, so the width is measured again even when the request is then
    // refused.
    if (wp->flags & 1) DataOf(w)->textWidth = -1;
    if (wp->flags & ~1u) return 0;
    if (!VuSetControlParams(w->handle, wp)) return 0;
    VuInvalidateRect(w->handle, nullptr, 0);
    return 1;
}

int32_t Press(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if ((w->style & VU_STYLE_DISABLED) || !w->owner) return VuDefWindowProc(w->handle, msg, p1, p2);
    // Passes on the low 16 bits of p2 with the lowest four set, so 0x00120003 becomes 0x000F. It
    // is sent, so the owner's answer becomes the result of the press.
    return VuSendMessage(w->owner->handle, VM_TRACKREQUEST, (p2 | 0x0F) & 0xFFFF, 0);
}

int32_t DoubleClick(WindowRec* w) {
    if (!w->owner) return 0;
    const uint32_t cmd = (w->owner->style & 0x800000) ? 0x8008 : 0x8003;
    // Posted, not sent, so the owner acts on it after this handler has returned.
    VuPostMessage(w->owner->handle, VM_SYSCOMMAND, cmd, 0x10000);
    return 0;
}

int32_t SetHilite(WindowRec* w, uint32_t p1) {
    TitleBarData* d = DataOf(w);
    // Only the low 16 bits count: 0x10000 means off. Storing a single bit value lets the next line
    // compare directly and skip a needless repaint.
    const uint32_t on = (p1 & 0xFFFF) ? TB_HILITE : 0;
    if ((d->flags & TB_HILITE) == on) return 1;
    d->flags = (d->flags & ~TB_HILITE) | on;
    // Draws at once instead of waiting for a VM_PAINT.
    if (w->style & VU_STYLE_VISIBLE) Paint(w, nullptr);
    return 1;
}

}  // namespace

int32_t CtlTitleBarProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (msg == VM_CREATE) return Create(w, p2);
    TitleBarData* d = DataOf(w);
    // Covers messages before creation succeeds and after destruction; SetParams and SetHilite use
    // the record without checking it themselves.
    if (!d) return 0;
    switch (msg) {
        case VM_DESTROY: return Destroy(w);
        case VM_SETPARAMS: return SetParams(w, p1);
        case VM_QUERYPARAMS: {
            const int32_t n = d->text ? (int32_t)strlen(d->text) : 0;
            return VuFillWindowParams(window, (WindowParams*)(uintptr_t)p1, d->text, n, nullptr, 0);
        }
        case VM_HITTEST:
        case VM_POSITIONCHANGED:
        case VM_QUERYCURSORPOINT: return 0;
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(window, nullptr, nullptr);
            if (ps) {
                Paint(w, ps);
                VuEndPaint(ps);
            }
            return 0;
        }
        case VM_QUERYDIALOGCODE: return 8;
        case VM_MOUSE1DOWN:
        case VM_MOUSE2DOWN: return Press(w, msg, p1, p2);
        case VM_MOUSE1DOUBLE: return DoubleClick(w);
        case VM_TITLEBARSETHILITE: return SetHilite(w, p1);
        case VM_TITLEBARQUERYHILITE: return (int32_t)(d->flags & TB_HILITE);
    }
    return VuDefWindowProc(window, msg, p1, p2);
}
