// The multi-line edit control's window procedure (class #10): creation and
// destruction, size, focus, painting, input, and the control's own messages.
#include <string.h>

#include "font.h"
#include "gfx_colour.h"
#include "gfx_dc.h"
#include "gfx_region.h"
#include "mle_internal.h"
#include "vu_anchor.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_mouse.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_services.h"
#include "vu_words.h"

namespace {

enum : uint32_t {
    // INSTANCE_WORD is where the window keeps its MleInstance pointer: Create stores it, Destroy
    // clears it, and CtlMleProc answers 0 while it is null.
    VM_SCROLLSETSCROLLBAR = 0x1A0,
    INSTANCE_WORD = 4,
};

int32_t RowEnd(const MleRow* r) { return r->start + r->length; }
void Alarm() { VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING); }
bool DrawingOff(const MleInstance* inst) { return (inst->state & MLE_ST_DRAWINGOFF) != 0; }

void Invalidate(MleInstance* inst) {
    // Nothing is lost while drawing is off: VM_ENABLE and VM_MLEENABLEREFRESH invalidate the whole
    // window when they turn it on again.
    if (!DrawingOff(inst)) VuInvalidateWindow(inst->window);
}

int32_t Off(MleInstance* inst, const MlePosition& p) {
    return CtlMleOffsetOfPosition(inst, p.row, p.offset);
}

void SendOverflow(MleInstance* inst, uint32_t errors, int32_t bytes, int32_t h, int32_t v) {
    // The structure lives on this stack frame, so the owner can use it only until the notification
    // returns.
    MleOverflowInfo info = {errors, bytes, h, v};
    CtlMleNotify(inst->window, MLEN_OVERFLOW, (uint32_t)(uintptr_t)&info);
}

int32_t HorzExcess(MleInstance* inst) {
    // Width is checked only without word wrap, and only when the format flags ask for it.
    return (inst->formatFlags & MLE_FMT_HORZCHECK) && !CtlMleWordWrap(inst)
               ? CtlMleWidestExcess(inst)
               : 0;
}
int32_t VertExcess(MleInstance* inst) {
    return (inst->formatFlags & MLE_FMT_VERTCHECK) ? CtlMleHeightExcess(inst) : 0;
}

void ShowSel(MleInstance* inst) {
    // Showing inverts pixels, so a second call on a shown selection would wipe out the highlight.
    // The flag test here and in HideSel prevents that.
    if (!(inst->state & MLE_ST_SELSHOWN)) CtlMleShowSel(inst);
}
void HideSel(MleInstance* inst) {
    if (inst->state & MLE_ST_SELSHOWN) CtlMleHideSel(inst);
}

// Sizes p (width, height; null for the text rectangle's) with the public
// format flags; 0 with the excesses written to p when they do not fit.
int SetFormatSize(MleInstance* inst, int32_t* p, uint32_t flags) {
    // The size, the flags and the row layout change together or not at all: the old values are
    // kept for restore.
    const int32_t oldW = inst->formatWidth, oldH = inst->formatHeight;
    const uint32_t oldFlags = inst->formatFlags;
    const int32_t tw = inst->textRect.right - inst->textRect.left;
    const int32_t th = inst->textRect.top - inst->textRect.bottom;
    // The low three bits are the caller's; the higher ones hold the control's own state, such as
    // word wrap and pending layout, and have to survive.
    uint32_t f = (oldFlags & ~7u) | (flags & 7u);
    int32_t w, h;
    if ((flags & MLE_FMT_FOLLOWWINDOW) || !p) {
        w = tw;
        h = th;
        if (flags & MLE_FMT_FOLLOWWINDOW)
            f &= ~MLE_FMT_EXPLICITWIDTH;
        else
            f |= MLE_FMT_EXPLICITWIDTH;
    } else {
        // A negative entry takes that side from the text rectangle: {-1, 300} keeps the window's
        // width and sets the height to 300.
        w = p[0] < 0 ? tw : p[0];
        h = p[1] < 0 ? th : p[1];
    }
    const bool wrap = CtlMleWordWrap(inst);
    if (wrap && w != oldW && !(oldFlags & MLE_FMT_EXPLICITWIDTH)) {
        f |= MLE_FMT_LAYOUTPENDING | MLE_FMT_EXPLICITWIDTH;
    }
    inst->formatWidth = w;
    inst->formatHeight = h;
    inst->formatFlags = f;
    auto restore = [&] {
        inst->formatWidth = oldW;
        inst->formatHeight = oldH;
        inst->formatFlags = oldFlags;
        // The rows may already be broken for the new width, so putting the fields back is not
        // enough when wrapping.
        if (wrap) CtlMleLayoutAll(inst);
    };
    if ((f & MLE_FMT_LAYOUTPENDING) && wrap && !CtlMleLayoutAll(inst)) {
        restore();
        return 0;
    }
    // Measured while the new size is still in place, because after restore the excesses would
    // describe the old one. They replace the sizes in p, so the caller learns by how much the text
    // did not fit.
    const int32_t hx = HorzExcess(inst), vx = VertExcess(inst);
    if (hx || vx) {
        restore();
        if (p) {
            p[0] = hx;
            p[1] = vx;
        }
        return 0;
    }
    return 1;
}

// Recomputes the rectangles from the new window size, moves the scroll bars, then lays out the
// rows if needed. The new size stands even when the text does not fit; the result is then the
// owner's answer to the overflow notification, otherwise 1.
int32_t Size(MleInstance* inst, int32_t cx, int32_t cy, int32_t oldCx) {
    WindowRec* rec = VuWindowOf(inst->window);
    const uint32_t visible = rec ? rec->style & VU_STYLE_VISIBLE : 0;
    // The window counts as invisible while its parts are out of step with each other; the bit is
    // put back at the end only if it was set before.
    if (rec) rec->style &= ~VU_STYLE_VISIBLE;
    if (CtlMleWordWrap(inst) && !(inst->formatFlags & MLE_FMT_EXPLICITWIDTH) && cx != oldCx)
        inst->formatFlags |= MLE_FMT_LAYOUTPENDING;
    const int32_t s = inst->vscrollBar ? CtlSysValue(22) : 0;
    const int32_t g = inst->hscrollBar ? CtlSysValue(23) : 0;
    const int32_t w = cx - s, v = inst->vMargin, h = inst->hMargin;
    // The origin is at the bottom left, so the horizontal bar's height g raises the bottom edge.
    // With cx 200, cy 100, both bars 16, hMargin 4 and vMargin 5, w is 184 and the text rectangle
    // is {4, 21, 180, 95}.
    inst->textRect = {h, v + g, w - h, cy - v};
    inst->leftMargin = {0, g, h, cy};
    inst->bottomMargin = {0, g, w - h, v + g};
    inst->rightMargin = {w - h, g, w, cy};
    inst->topMargin = {0, cy - v, w - h, cy};
    inst->clientRect = {0, g, w, cy};
    inst->cornerBox = {w + 1, 0, cx, g};
    int32_t result = 1;
    if (inst->formatFlags & MLE_FMT_FOLLOWWINDOW) {
        // The same size as the text rectangle: with the numbers above, 184 - 8 = 176 wide and 100
        // - 10 - 16 = 74 high.
        inst->formatWidth = w - 2 * h;
        inst->formatHeight = cy - 2 * v - g;
        const int32_t hx = HorzExcess(inst), vx = VertExcess(inst);
        if (hx || vx) {
            MleOverflowInfo info = {MLE_OVF_RESIZE, 0, hx, vx};
            // Text that does not fit ends the following of the window before the owner is asked,
            // so the flag is already down if its handler queries the format.
            inst->formatFlags &= ~MLE_FMT_FOLLOWWINDOW;
            result = CtlMleNotify(inst->window, MLEN_OVERFLOW, (uint32_t)(uintptr_t)&info);
        }
    }
    if (inst->vscrollBar) {
        VuSetWindowPos(inst->vscrollBar, 0, w, g, s, cy - g, VU_POS_MOVE | VU_POS_SIZE);
        VuSendMessage(inst->vscrollBar, VM_SCROLLSETSCROLLBAR, 0, 1000u << 16);
    }
    if (inst->hscrollBar) {
        VuSetWindowPos(inst->hscrollBar, 0, 0, 0, w + 1, g, VU_POS_MOVE | VU_POS_SIZE);
        VuSendMessage(inst->hscrollBar, VM_SCROLLSETSCROLLBAR, 0, 1000u << 16);
    }
    // The clip region holds a copy of the old rectangle's extent and has to be set again whenever
    // textRect changes.
    CtlMleSetClip(inst, &inst->textRect);
    // Bounds the bytes CtlMleDrawRun handles for one run: a right edge of 180 allows 360, cut to
    // MLE_MEASURE_PIECE, and a negative edge gives 0.
    int32_t most = 2 * inst->textRect.right;
    if (most > (int32_t)MLE_MEASURE_PIECE) most = MLE_MEASURE_PIECE;
    inst->maxTextBytes = (uint16_t)(most > 0 ? most : 0);
    // Layout comes after the new rectangles and before the bottom row is worked out, since that
    // depends on the rows.
    if (inst->formatFlags & MLE_FMT_LAYOUTPENDING) CtlMleLayoutAll(inst);
    CtlMleBottomRow(inst);
    if (rec) rec->style |= visible;
    return result;
}

// Returns 0 when the window is made and 1 to refuse it. The early returns free nothing themselves;
// CtlMleProc cleans up whatever exists by then.
int32_t Create(VuHandle window, MleControlData* data, const CreateParams* cp) {
    MleInstance* inst = CtlMleCreateInstance(window);
    if (!inst) return 1;
    // Stored before anything can fail, since the cleanup finds the half-built instance through
    // this pointer.
    VuSetWindowPointer(window, INSTANCE_WORD, inst);
    WindowRec* rec = VuWindowOf(window);
    const uint32_t style = rec ? rec->style : 0;
    // Zero until a bar exists: the cleanup destroys only those with a handle.
    inst->hscrollBar = inst->vscrollBar = 0;
    inst->state = MLE_ST_DBCS;
    inst->textRect = {0, 0, 0, 0};
    if (style & MLS_IGNORETAB) inst->state |= MLE_ST_IGNORETAB;
    if (style & MLS_READONLY) inst->state |= MLE_ST_READONLY;
    if (style & MLS_BORDER) inst->state |= MLE_ST_BORDER;
    inst->mousePresent = CtlSysValue(48);
    if (style & MLS_VSCROLL) {
        inst->vscrollBar = VuCreateWindow(window, VuClassId(8), nullptr, 0x80000001u, 0, 0, 0, 0,
                                          window, VU_HWND_TOP, 20, nullptr, nullptr);
        if (!inst->vscrollBar) return 1;
    }
    if (style & MLS_HSCROLL) {
        inst->hscrollBar = VuCreateWindow(window, VuClassId(8), nullptr, 0x80000000u, 0, 0, 0, 0,
                                          window, VU_HWND_TOP, 21, nullptr, nullptr);
        if (!inst->hscrollBar) return 1;
    }
    CtlMleSetLeadBytes(inst);
    // The text comes first, as the rows are built over it; a failure there skips the rows.
    if (!CtlMleInitText(inst, data, cp) || !CtlMleInitRows(inst)) return 1;
    inst->backColour = -47;
    inst->borderColour = -19;
    inst->textColour = (inst->state & MLE_ST_READONLY) ? -27 : -17;
    inst->hscroll = 0;
    inst->formatWidth = inst->formatHeight = 0;
    inst->repaintAll = 1;
    // This assignment drops any earlier flags, so word wrap is added below it. The pending layout
    // is done by Size, or at the end when the window has no size yet.
    inst->formatFlags = MLE_FMT_LAYOUTPENDING;
    // The region, the colour and the font metrics below all need the presentation space.
    inst->ps = GfxCreatePresSpace(g_vu.anchor, VuQueryWindowDC(window));
    if (!inst->ps) return 1;
    GfxSetColor(inst->ps, 7);
    inst->clipRegion = GfxCreateRegion(inst->ps, 0, nullptr);
    FontMetrics m;
    if (GfxQueryFontMetrics(inst->ps, sizeof m, &m)) {
        // The margins have to be known before Size uses them. A cell height of 16 and an average
        // width of 7 give 4 above and below and 3 at the sides; an outline font gets none at the
        // sides.
        inst->vMargin = m.cell_height / 4;
        inst->hMargin = (m.def_flags & FONT_DEF_OUTLINE) ? 0 : m.avg_width / 2;
    }
    if (!CtlMleFontMetrics(inst)) return 1;
    if (style & MLS_WORDWRAP) inst->formatFlags |= MLE_FMT_WORDWRAP;
    inst->state |= MLE_ST_DRAWINGOFF;  // until the first paint
    inst->firstPaintPending = 1;
    // A window created with no size gets its rectangles from a later VM_SIZE.
    if (cp && (cp->cx || cp->cy)) Size(inst, cp->cx, cp->cy, 0);
    if (data) {
        int32_t sizes[2] = {data->formatWidth, data->formatHeight};
        // On refusal sizes holds the excesses, which go back through the creator's own data.
        if (!SetFormatSize(inst, sizes, data->formatFlags)) {
            data->formatWidth = sizes[0];
            data->formatHeight = sizes[1];
            return 1;
        }
    }
    if (inst->formatFlags & MLE_FMT_LAYOUTPENDING) CtlMleLayoutAll(inst);
    // Offsets are turned into rows and positions, so this waits until the layout is done.
    if (data && (data->cursor || data->anchor)) CtlMleSetSel(inst, data->anchor, data->cursor, 0);
    return 0;
}

void Destroy(VuHandle window, MleInstance* inst) {
    // Cleared first, so a message arriving during the teardown finds no instance and CtlMleProc
    // answers 0.
    VuSetWindowPointer(window, INSTANCE_WORD, nullptr);
    if (inst->autoScrollTimer) VuStopTimer(g_vu.anchor, window, MLE_AUTOSCROLL_TIMER);
    if (inst->state & MLE_ST_MOUSESEL) VuSetCapture(VU_HWND_DESKTOP, 0);
    CtlMleHideCursor(inst);
    if (inst->ps) {
        // The region is deselected before it is destroyed, and the presentation space it was made
        // for goes after it.
        CtlMleSetClip(inst, nullptr);
        if (inst->clipRegion) GfxDestroyRegion(inst->ps, inst->clipRegion);
        GfxDestroyPresSpace(inst->ps);
    }
    // A pointer hidden by typing comes back; without a mouse it stays off.
    if (inst->mousePresent)
        CtlMleUnhidePointer(inst);
    else if (CtlSysValue(44) == 0)
        VuShowPointer(VU_HWND_DESKTOP, 0);
    // The store goes last, as the steps above still read the instance.
    CtlMleStoreDestroy(inst->store.segHead, window);
}

void Paint(MleInstance* inst) {
    // A paint that arrives while one is running is dropped.
    if (inst->inPaint) return;
    inst->inPaint = 1;
    // Read before painting, because a full paint hides the cursor.
    const bool wasShown = (inst->state & MLE_ST_CURSORSHOWN) != 0;
    // Create left drawing off. The first paint turns it on and makes itself a full one, so that
    // the frame is drawn too.
    if (inst->firstPaintPending) {
        inst->firstPaintPending = 0;
        inst->state &= ~MLE_ST_DRAWINGOFF;
        inst->repaintAll = 1;
    }
    Rect u;
    // VuBeginPaint frees the clip region it finds: the control's own is put
    // aside first, and the paint's own is selected again for VuEndPaint to
    // free.
    CtlMleSetClip(inst, nullptr);
    PresSpace* ps = VuBeginPaint(inst->window, inst->ps, &u);
    const uint32_t paintClip = ps ? GfxQueryClipRegion(ps) : 0;
    // VM_MLEDISABLEREFRESH asks for this: the paint is begun and ended but nothing is drawn, and
    // only one paint is skipped.
    if (inst->skipNextPaint) {
        inst->skipNextPaint = 0;
    } else if (ps) {
        const int full = inst->repaintAll;
        // Cleared before painting, so a request for a full repaint made meanwhile is kept for the
        // next paint.
        inst->repaintAll = 0;
        // An update reaching past the text rectangle (a window that lay
        // over the border went away) paints the border and margins there
        // too, inside the update only: the scroll bars over the margins
        // paint themselves.
        const Rect& t = inst->textRect;
        if (!full && (u.left < t.left || u.bottom < t.bottom || u.right > t.right || u.top > t.top))
            CtlMleFillFrame(inst);
        // A full paint needs no clip here: CtlMleDrawFrame lifts it for the margins and sets it
        // again before the rows are drawn.
        if (!full) CtlMleSetClip(inst, &inst->textRect);
        CtlMlePaint(inst, &u, full);
    }
    if (ps) {
        GfxSetClipRegion(ps, paintClip, nullptr);
        VuEndPaint(ps);
    }
    // Edits draw between paints: they stay inside the text rectangle.
    CtlMleSetClip(inst, &inst->textRect);
    // Inside another message the cursor stays as that message left it: it
    // hid it to change the text under it and shows it when done.
    if (inst->messageDepth <= 1 || wasShown) CtlMleShowCursor(inst);
    inst->inPaint = 0;
}

// The window point of the pointer.
bool PointerAt(MleInstance* inst, Point* p) {
    // Fails when either the pointer query or the mapping from desktop to window coordinates does,
    // and p is then not to be used.
    if (!VuQueryPointerPos(VU_HWND_DESKTOP, p)) return false;
    return VuMapWindowPoints(VU_HWND_DESKTOP, inst->window, p, 1) != 0;
}

int32_t Char(MleInstance* inst, VuHandle window, uint32_t p1, uint32_t p2) {
    const uint16_t flags = (uint16_t)p1;
    if (flags & 0x40) return VuDefWindowProc(window, VM_CHAR, p1, p2);
    // With drawing off the key is swallowed: the alarm sounds and 1 tells the sender it was
    // handled.
    if (DrawingOff(inst)) {
        Alarm();
        return 1;
    }
    // The key is applied once: an owner's acceptance of an excess lets the
    // edit stand and is not a request to type the key again.
    int32_t r =
        CtlMleKey(inst, flags, (int32_t)((p1 >> 16) & 0xFF), (uint16_t)p2, (uint16_t)(p2 >> 16));
    // A negative answer still means the key was used, so it is reported as 1. Only 0 passes the
    // key on to the default procedure.
    if (r < 0) r = 1;
    return r ? r : VuDefWindowProc(window, VM_CHAR, p1, p2);
}

int32_t Mouse(MleInstance* inst, VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    // Read as signed 16-bit values, since a drag can leave the window to the left or below: a low
    // word of 0xFFFB is x = -5.
    const int32_t x = (int16_t)(p1 & 0xFFFF), y = (int16_t)(p1 >> 16);
    switch (msg) {
        case VM_MOUSEMOVE: {
            if (!inst->mousePresent) return 0;
            if (DrawingOff(inst)) {
                VuSetPointer(VU_HWND_DESKTOP, VuQuerySysPointer(VU_HWND_DESKTOP, 3, 0));
                return 1;
            }
            const int32_t r = CtlMleMouse(inst, msg, x, y);
            if (r) VuSetControlPointer(window, CtlMlePtInRect(&inst->clientRect, x, y) ? 2 : 1);
            return r;
        }
        case VM_MOUSE1DOWN:
        case VM_MOUSE1DOUBLE:
            // A press outside the client rectangle is not the text's and takes the default
            // handling, unless a mouse selection is already under way.
            if (!(inst->state & MLE_ST_MOUSESEL) && !CtlMlePtInRect(&inst->clientRect, x, y))
                return VuDefWindowProc(window, msg, p1, p2);
            if (DrawingOff(inst)) {
                Alarm();
                return 0;
            }
            return CtlMleMouse(inst, msg, x, y);
        case VM_MOUSE1UP:
            // The release is passed on wherever it happens, since a drag may end outside the text.
            if (DrawingOff(inst))
                Alarm();
            else
                CtlMleMouse(inst, msg, x, y);
            return 1;
        default:
            // The other buttons do not touch the text; they only bring the focus here if the
            // control lacks it.
            if (DrawingOff(inst))
                Alarm();
            else if (!(inst->state & MLE_ST_FOCUS))
                VuSetFocus(VU_HWND_DESKTOP, window);
            return 0;
    }
}

// Limit checks around the messages that change the text.
bool ChecksApply(MleInstance* inst) { return CtlMleLimitsActive(inst) != 0; }

int32_t AfterChange(MleInstance* inst, int32_t result) {
    // This check runs once the edit is made and can turn its result into 0. Without active limits
    // the result passes through unchanged.
    if (ChecksApply(inst) && !CtlMleOverflowCheck(inst, 4, 0)) return 0;
    return result;
}

void Changed(MleInstance* inst) {
    // Set before the notification, so an owner that asks VM_MLEQUERYMODIFIED from its handler gets
    // 1.
    inst->state |= MLE_ST_MODIFIED;
    CtlMleNotify(inst->window, MLEN_CHANGED, 0);
}

// Answers the control's own messages. An unknown one clears *handled, and Dispatch then passes it
// to the default procedure.
int32_t ControlMessage(MleInstance* inst, VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2,
                       bool* handled) {
    *handled = true;
    switch (msg) {
        case VM_MLESETTEXTLIMIT: {
            // textLength counts one byte more than the public length, hence the - 1 here and in
            // the queries. With 120 bytes of text a limit of 100 is refused with 20, the excess,
            // and the old limit stays. A negative limit means none.
            const int32_t limit = (int32_t)p1, length = inst->textLength - 1;
            if (limit >= 0 && length > limit) return length - limit;
            inst->textLimit = limit < 0 ? -1 : limit;
            return 0;
        }
        case VM_MLEQUERYTEXTLIMIT: return inst->textLimit;
        case VM_MLESETFORMATSIZE:
            return SetFormatSize(inst, p1 ? (int32_t*)(uintptr_t)p1 : nullptr, p2);
        case VM_MLEQUERYFORMATSIZE:
            if (p1) {
                int32_t* out = (int32_t*)(uintptr_t)p1;
                out[0] = inst->formatWidth;
                out[1] = inst->formatHeight;
            }
            if (p2) *(uint32_t*)(uintptr_t)p2 = inst->formatFlags & 7u;
            return 0;
        case VM_MLESETWORDWRAP: {
            const bool on = (p1 & 0xFFFF) != 0;
            if (on == (CtlMleWordWrap(inst) != 0)) return 1;
            // Tried out for real: the flag is flipped, the rows are laid out and the excess is
            // measured. If the text does not fit, the second flip and layout bring the old state
            // back before the owner is told. Width matters only when wrapping was turned off.
            inst->formatFlags ^= MLE_FMT_WORDWRAP;
            CtlMleLayoutAll(inst);
            const int32_t vx = VertExcess(inst);
            const int32_t hx = !on ? HorzExcess(inst) : 0;
            if (vx || hx) {
                inst->formatFlags ^= MLE_FMT_WORDWRAP;
                CtlMleLayoutAll(inst);
                SendOverflow(inst, MLE_OVF_WORDWRAP, 0, hx, vx);
                return 0;
            }
            Invalidate(inst);
            return 1;
        }
        case VM_MLEQUERYWORDWRAP: return CtlMleWordWrap(inst) ? 1 : 0;
        case VM_MLESETTABWIDTH: {
            if (p2) return 0;
            const uint16_t old = inst->tabWidth;
            // Stored first because the layout reads it. An excess puts the old width back, lays
            // out again and returns -1; without rows there is nothing to check yet.
            inst->tabWidth = (uint16_t)p1;
            if (inst->firstRow) {
                CtlMleLayoutAll(inst);
                const int32_t vx = VertExcess(inst), hx = HorzExcess(inst);
                if (vx || hx) {
                    inst->tabWidth = old;
                    CtlMleLayoutAll(inst);
                    SendOverflow(inst, MLE_OVF_TABWIDTH, 0, hx, vx);
                    return -1;
                }
            }
            Invalidate(inst);
            return inst->tabWidth;
        }
        case VM_MLEQUERYTABWIDTH: return p1 || p2 ? 0 : inst->tabWidth;
        case VM_MLESETREADONLY: {
            const bool was = (inst->state & MLE_ST_READONLY) != 0;
            if (p1)
                inst->state |= MLE_ST_READONLY;
            else
                inst->state &= ~MLE_ST_READONLY;
            // The text colour follows the read-only state, so a colour the owner had set is
            // replaced. The message also invalidates the window.
            VuSendMessage(window, VM_MLESETFORECOLOR, (uint32_t)(p1 ? -27 : -17), 0);
            return was ? 32 : 0;
        }
        case VM_MLEQUERYREADONLY: return (inst->state & MLE_ST_READONLY) ? 1 : 0;
        case VM_MLEQUERYMODIFIED: return (inst->state & MLE_ST_MODIFIED) ? 1 : 0;
        case VM_MLESETMODIFIED: {
            const int32_t was = (inst->state & MLE_ST_MODIFIED) ? 1 : 0;
            // Setting the flag also notifies the owner, as a real edit does; clearing it is
            // silent.
            if (p1)
                Changed(inst);
            else
                inst->state &= ~MLE_ST_MODIFIED;
            return was;
        }
        case VM_MLEQUERYROWCOUNT: return inst->rowCount;
        case VM_MLEROWSTART: {
            // A negative row number means the cursor's row.
            MleRow* r = (int32_t)p1 < 0 ? inst->cursor.row : CtlMleRowByNumber(inst, (int32_t)p1);
            return CtlMleOffsetOfPosition(inst, r, r->start);
        }
        case VM_MLEROWOFOFFSET: {
            if ((int32_t)p1 < 0) return inst->cursor.row->number;
            int16_t o;
            return CtlMlePositionOfOffset(inst, (int32_t)p1, &o)->number;
        }
        case VM_MLEQUERYROWLENGTH: {
            MlePosition p = inst->cursor;
            // Both the row and the offset in its line come from this call; a negative p1 keeps the
            // cursor's position. For a row of start 0 and length 10, offset 4 leaves 6 bytes, or 5
            // on the last row, whose final byte is not counted.
            if ((int32_t)p1 >= 0) p.row = CtlMlePositionOfOffset(inst, (int32_t)p1, &p.offset);
            return RowEnd(p.row) - p.offset - (p.row == inst->lastRow ? 1 : 0);
        }
        case VM_MLEQUERYTEXTLENGTH: return inst->textLength - 1;
        case VM_MLESETTRANSFERFORMAT: {
            const int32_t was = inst->xferFormat;
            inst->xferFormat = (uint16_t)p1;
            return was;
        }
        case VM_MLESETIMPORTEXPORT:
            // Only the address and the size are kept here, so the buffer stays the caller's and
            // has to outlive the transfers that use it.
            inst->xferBuffer = (char*)(uintptr_t)p1;
            inst->xferSize = (uint16_t)p2;
            return 1;
        case VM_MLEQUERYIMPORTEXPORT:
            if (p1) *(char**)(uintptr_t)p1 = inst->xferBuffer;
            if (p2) *(uint16_t*)(uintptr_t)p2 = inst->xferSize;
            return 1;
        case VM_MLEIMPORT: {
            if (!p1) return 0;
            // Refused before any text is taken: with 90 bytes present and a limit of 100, p2 = 20
            // would make 110.
            if (ChecksApply(inst) && inst->textLimit >= 0 &&
                inst->textLength - 1 + (int32_t)p2 > inst->textLimit) {
                SendOverflow(inst, MLE_OVF_TEXTLIMIT, 0, 0, 0);
                return 0;
            }
            CtlMleHideCursor(inst);
            const int32_t r = CtlMleImport(inst, (int32_t*)(uintptr_t)p1, (int32_t)p2);
            CtlMleShowCursor(inst);
            return AfterChange(inst, r);
        }
        case VM_MLEEXPORT:
            if (!p1 || !p2) return 0;
            return CtlMleExport(inst, (int32_t*)(uintptr_t)p1, (int32_t*)(uintptr_t)p2);
        case VM_MLEDELETE: {
            const int32_t r = CtlMleDeleteOffsets(inst, (int32_t)p1, (int32_t)p2);
            return r ? AfterChange(inst, r) : 0;
        }
        case VM_MLEQUERYEXPORTROWLENGTH: return CtlMleTransferRowLength(inst, (int32_t)p1);
        case VM_MLEQUERYLENGTH: return CtlMleTransferLength(inst, (int32_t)p1, (int32_t)p2);
        case VM_MLEINSERT: {
            const char* text = (const char*)(uintptr_t)p1;
            if (!text) return 0;
            const int32_t n = (int32_t)strlen(text);
            // This check comes before the selection is deleted, so a refusal leaves both the text
            // and the selection as they were.
            if (ChecksApply(inst) && CtlMleGrowCheck(inst, n, 0) == 0) return 0;
            CtlMleHideCursor(inst);
            // The deletion and the insertion can each change the text. Comparing the counter
            // around both gives one change notification if either did, and none if neither did.
            const uint32_t before = g_mleEdits;
            CtlMleDeleteSelection(inst);
            const int32_t r = CtlMleInsertText(inst, text, n);
            if (g_mleEdits != before) Changed(inst);
            CtlMleShowCursor(inst);
            return AfterChange(inst, r);
        }
        case VM_MLESETSEL:
            CtlMleHideCursor(inst);
            CtlMleSetSel(inst, (int32_t)p1, (int32_t)p2, 1);
            CtlMleShowCursor(inst);
            return 1;
        case VM_MLEQUERYSEL: {
            const int32_t a = Off(inst, inst->anchor), c = Off(inst, inst->cursor);
            const int32_t s = a < c ? a : c, e = a < c ? c : a;
            switch (p1) {
                case 0: {
                    // Two 16-bit halves cannot hold large offsets, so each is capped: a selection
                    // from 5 to 70000 gives 0xFFFF0005. Forms 1 to 4 return one full offset each,
                    // the last two in the order anchor, cursor.
                    const uint32_t lo = s > 0xFFFF ? 0xFFFF : (uint32_t)s;
                    const uint32_t hi = e > 0xFFFF ? 0xFFFF : (uint32_t)e;
                    return (int32_t)(hi << 16 | lo);
                }
                case 1: return s;
                case 2: return e;
                case 3: return a;
                case 4: return c;
                default: return 0;
            }
        }
        case VM_MLEQUERYSELTEXT: return CtlMleSelText(inst, (char*)(uintptr_t)p1, (int32_t)p2);
        case VM_MLESETFORECOLOR: {
            const int32_t was = inst->textColour;
            // The new colour is remembered only if the presentation space took it; the old one is
            // returned either way.
            if (inst->ps && GfxSetColor(inst->ps, (int32_t)p1)) inst->textColour = (int32_t)p1;
            Invalidate(inst);
            return was;
        }
        case VM_MLEQUERYFORECOLOR: return inst->textColour;
        case VM_MLESETBACKCOLOR: {
            const int32_t was = inst->backColour;
            inst->backColour = (int32_t)p1;
            Invalidate(inst);
            return was;
        }
        case VM_MLEQUERYBACKCOLOR: return inst->backColour;
        case VM_MLEQUERYFIRSTCHAR: return CtlMleFirstChar(inst);
        case VM_MLESETFIRSTCHAR: return CtlMleSetFirstChar(inst, (int32_t)p1);
        case VM_MLECUT: {
            // The text is cleared only after a copy that reported success. In a read-only control
            // the copy is still made, but the clearing returns 0.
            const int32_t r = VuSendMessage(window, VM_MLECOPY, 0, 0);
            return r ? VuSendMessage(window, VM_MLECLEAR, 0, 0) : r;
        }
        case VM_MLECOPY: return CtlMleCopy(inst);
        case VM_MLEPASTE: {
            if (inst->state & MLE_ST_READONLY) return 0;
            CtlMleHideCursor(inst);
            const int32_t r = CtlMlePaste(inst);
            if (r) Changed(inst);
            CtlMleShowCursor(inst);
            return r ? AfterChange(inst, r) : 0;
        }
        case VM_MLECLEAR: {
            if (inst->state & MLE_ST_READONLY) return 0;
            CtlMleHideCursor(inst);
            const int32_t r = CtlMleClear(inst);
            if (r) {
                Changed(inst);
                // Brings a full repaint, and also turns drawing back on if it was off.
                VuSendMessage(window, VM_MLEENABLEREFRESH, 0, 0);
            }
            CtlMleShowCursor(inst);
            return r;
        }
        case VM_MLEENABLEREFRESH:
            inst->state &= ~MLE_ST_DRAWINGOFF;
            // The first paint has nothing left to switch on, since drawing is on from here and a
            // full repaint is already asked for.
            inst->firstPaintPending = 0;
            if (inst->vscrollBar) VuEnableWindow(inst->vscrollBar, 1);
            if (inst->hscrollBar) VuEnableWindow(inst->hscrollBar, 1);
            inst->repaintAll = 1;
            VuInvalidateWindow(window);
            return 1;
        case VM_MLEDISABLEREFRESH:
            CtlMleHideCursor(inst);
            // A paint that is already due would otherwise draw after drawing was turned off.
            inst->skipNextPaint = 1;
            inst->state |= MLE_ST_DRAWINGOFF;
            if (inst->vscrollBar) VuEnableWindow(inst->vscrollBar, 0);
            if (inst->hscrollBar) VuEnableWindow(inst->hscrollBar, 0);
            return 1;
        default: *handled = false; return 0;
    }
}

// The query messages leave the last command as it was.
bool IsQuery(uint32_t msg) {
    // Dispatch sets lastCommand to 0 for each control message not listed here. Copying and
    // exporting are listed too, as they leave the text alone. A new query has to be added, or
    // asking it will reset the command.
    switch (msg) {
        case VM_MLEQUERYTEXTLIMIT:
        case VM_MLEQUERYFORMATSIZE:
        case VM_MLEQUERYWORDWRAP:
        case VM_MLEQUERYTABWIDTH:
        case VM_MLEQUERYREADONLY:
        case VM_MLEQUERYMODIFIED:
        case VM_MLEQUERYROWCOUNT:
        case VM_MLEROWSTART:
        case VM_MLEROWOFOFFSET:
        case VM_MLEQUERYROWLENGTH:
        case VM_MLEQUERYTEXTLENGTH:
        case VM_MLEEXPORT:
        case VM_MLEQUERYEXPORTROWLENGTH:
        case VM_MLEQUERYLENGTH:
        case VM_MLEQUERYSEL:
        case VM_MLEQUERYSELTEXT:
        case VM_MLEQUERYFORECOLOR:
        case VM_MLEQUERYBACKCOLOR:
        case VM_MLEQUERYFIRSTCHAR:
        case VM_MLECOPY:
        case VM_MLEQUERYIMPORTEXPORT: return true;
        default: return false;
    }
}

}  // namespace

void CtlMleFocus(MleInstance* inst, int gaining) {
    if (gaining) {
        inst->state |= MLE_ST_FOCUS;
        // The insert mode follows the system's.
        CtlMleSysValueChange(inst, 59, 59);
        // Goes through the guarded ShowSel, so a selection already shown by VM_SELECTION is not
        // inverted back.
        ShowSel(inst);
        CtlMleShowCursor(inst);
        CtlMleNotify(inst->window, MLEN_FOCUSIN, 0);
    } else {
        // The cursor is hidden while the control still has its focus flag. The selection stays
        // shown here; VM_SELECTION is what hides it.
        CtlMleHideCursor(inst);
        inst->state &= ~MLE_ST_FOCUS;
        CtlMleNotify(inst->window, MLEN_FOCUSOUT, 0);
        if (inst->mousePresent) CtlMleUnhidePointer(inst);
    }
}

namespace {

int32_t Dispatch(VuHandle window, MleInstance* inst, uint32_t msg, uint32_t p1, uint32_t p2) {
    // Message 0 and those from 480 up are not handled here; from VM_MLESETTEXTLIMIT up to 479 they
    // go to ControlMessage, and the rest to the switch below.
    if (msg == 0 || msg >= 480) return VuDefWindowProc(window, msg, p1, p2);
    if (msg >= VM_MLESETTEXTLIMIT) {
        if (!IsQuery(msg)) inst->lastCommand = 0;
        bool handled;
        const int32_t r = ControlMessage(inst, window, msg, p1, p2, &handled);
        return handled ? r : VuDefWindowProc(window, msg, p1, p2);
    }
    switch (msg) {
        case VM_DESTROY: Destroy(window, inst); return 0;
        case VM_ENABLE:
            if (p1) {
                inst->state &= ~MLE_ST_DRAWINGOFF;
                inst->repaintAll = 1;
                VuInvalidateWindow(window);
            } else {
                // The cursor goes before drawing is turned off. While disabled, the control
                // answers keys and clicks with the alarm.
                CtlMleHideCursor(inst);
                inst->state |= MLE_ST_DRAWINGOFF;
            }
            return 0;
        case VM_SIZE:
            inst->lastCommand = 0;
            inst->repaintAll = 1;
            // The new size is in p2 and the old width in the low word of p1; Size compares the
            // widths to decide whether wrapped rows need a new layout.
            return Size(inst, (int16_t)(p2 & 0xFFFF), (int16_t)(p2 >> 16), (int16_t)(p1 & 0xFFFF));
        case VM_SETFOCUS:
            // Focus moving between the control and its own scroll bars is not treated as a change,
            // so the owner is not notified.
            if (p1 && (p1 == inst->vscrollBar || p1 == inst->hscrollBar)) return 0;
            inst->lastCommand = 0;
            CtlMleFocus(inst, (p2 & 0xFFFF) != 0);
            return 0;
        case VM_SELECTION:
            inst->lastCommand = 0;
            if (p1)
                ShowSel(inst);
            else
                HideSel(inst);
            return 1;
        case VM_PAINT: Paint(inst); return 0;
        case VM_TIMER:
            if ((p1 & 0xFFFF) == MLE_AUTOSCROLL_TIMER) {
                Point p;
                // Replays the pointer's present position as a mouse move, so a drag goes on
                // selecting while the mouse is held still.
                if ((inst->state & MLE_ST_MOUSESEL) && PointerAt(inst, &p))
                    CtlMleMouse(inst, VM_MOUSEMOVE, p.x, p.y);
            } else if (inst->typingHidPointer && !CtlMlePointerInText(inst)) {
                // The pointer hidden by typing has left the text.
                CtlMleUnhidePointer(inst);
            }
            return VuDefWindowProc(window, msg, p1, p2);
        case VM_SYSVALUECHANGE: CtlMleSysValueChange(inst, (int32_t)p1, (int32_t)p2); return 0;
        case VM_VSCROLL:
        case VM_HSCROLL: {
            const uint16_t command = (uint16_t)(p2 >> 16);
            const int32_t pos = (int16_t)(p2 & 0xFFFF);
            // This command scrolls nothing: it brings back the cursor that the other scroll
            // commands hid.
            if (command == 7) {
                inst->lastCommand = command;
                CtlMleShowCursor(inst);
                return 0;
            }
            CtlMleHideCursor(inst);
            if (msg == VM_VSCROLL)
                CtlMleVScroll(inst, pos, command);
            else
                CtlMleHScroll(inst, pos, command);
            return 0;
        }
        case VM_QUERYDIALOGCODE: return 0x400;
        case VM_MOUSEMOVE:
        case VM_MOUSE1DOWN:
        case VM_MOUSE1UP:
        case VM_MOUSE1DOUBLE:
        case VM_MOUSE2DOWN:
        case VM_MOUSE3DOWN: return Mouse(inst, window, msg, p1, p2);
        case VM_CHAR: return Char(inst, window, p1, p2);
        case VM_QUERYCURSORPOINT: {
            inst->lastCommand = 0;
            // A point is given only when typing could take effect: the control has the focus, is
            // writable and is drawing. Otherwise 0 is returned and p1 is left untouched.
            if (!(inst->state & MLE_ST_DBCS) || !(inst->state & MLE_ST_FOCUS) || DrawingOff(inst) ||
                (inst->state & MLE_ST_READONLY) || !p1)
                return 0;
            // Scrolled first, because scrolling changes the point reported below.
            CtlMleScrollTo(inst, &inst->cursor, 2);
            Point pt;
            CtlMlePositionPoint(inst, &inst->cursor, &pt);
            int32_t* out = (int32_t*)(uintptr_t)p1;
            out[0] = pt.x;
            out[1] = pt.y;
            return 1;
        }
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}

}  // namespace

int32_t CtlMleProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CREATE) {
        const int32_t refused =
            Create(window, (MleControlData*)(uintptr_t)p1, (const CreateParams*)(uintptr_t)p2);
        // A refused window is freed without VM_DESTROY: what was made of it
        // goes here.
        MleInstance* made = (MleInstance*)VuQueryWindowPointer(window, INSTANCE_WORD);
        if (refused && made) {
            // The bars are destroyed before the instance that holds their handles.
            if (made->vscrollBar) VuDestroyWindow(made->vscrollBar);
            if (made->hscrollBar) VuDestroyWindow(made->hscrollBar);
            Destroy(window, made);
        }
        return refused;
    }
    MleInstance* inst = (MleInstance*)VuQueryWindowPointer(window, INSTANCE_WORD);
    if (!inst) return 0;
    // Kept out of the depth count, because the instance is gone when this returns.
    if (msg == VM_DESTROY) return Dispatch(window, inst, msg, p1, p2);
    // A paint sent at once from inside another message (an invalidation
    // calls it) must leave the cursor to that message.
    inst->messageDepth++;
    const int32_t r = Dispatch(window, inst, msg, p1, p2);
    // The message may have destroyed the window, so the pointer is read again before inst is
    // touched.
    if (VuQueryWindowPointer(window, INSTANCE_WORD) == inst) inst->messageDepth--;
    return r;
}
