// The status strips of the main window: the URL field, TitleField,
// AnimeField, TimeField and ProgField, where they lie, and the status line.
#include <string.h>

#include "br_build.h"
#include "br_font.h"
#include "br_main.h"
#include "br_main_internal.h"
#include "br_settings.h"
#include "ctl.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "font.h"
#include "gfx_draw.h"
#include "vu.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

// Lays out, creates and paints the strips along the top and bottom of the main window.
// BrComputeFieldPlaces derives each rectangle from the client size, the measured character size
// and the picture size; creating, moving, framing and status drawing go through it, so child
// windows and the borders around them agree. TextFieldProc keeps the title and clock text in
// static buffers, so a repaint needs no caller. The animation and progress fields react to
// VM_BRFIELDUPDATE, and a RateLimiter per field drops updates that come too fast. With disablemenu
// set no field windows are made, yet the status line is still drawn.
enum : uint32_t {
    kTitleLimit = 127,
    kTimeLimit = 15,
    kUrlLimit = 256,
    kStatusLine = 255,
    kTextFlags = DT_ERASERECT | DT_VCENTER,
    kMinInterval = 20,  // hundredths of a second between field updates
};

char s_titleText[kTitleLimit + 1];
char s_timeText[kTimeLimit + 1];
// Counts accepted updates and is not reset when the field is created, so a new field carries on
// with the next picture.
uint32_t s_animeCounter;

// One limiter for each of AnimeField and ProgField.
struct RateLimiter {
    uint32_t last;
    // The time in last restarts at midnight, so it is compared only within the same day.
    uint8_t day;
    // Zero until the first accepted update, which therefore passes whatever the clock says.
    int primed;
};
RateLimiter s_animeRate, s_progRate;

// Compares times of day in hundredths of a second. After an update at 150, one at 165 is refused
// and one at 170 passes. A refusal leaves last alone, so a steady stream of calls still gets
// through every 20 hundredths.
bool Accept(RateLimiter* r) {
    DateTimeRec dt = {};
    VuGetDateTime(&dt);
    const uint32_t now =
        dt.hours * 360000u + dt.minutes * 6000u + dt.seconds * 100u + dt.hundredths;
    // A clock set back or a new day lets the update through at once instead of blocking the field
    // until the old time comes round.
    if (r->primed && r->day == dt.day && now >= r->last && now - r->last < kMinInterval)
        return false;
    r->primed = 1;
    r->day = dt.day;
    r->last = now;
    return true;
}

Rect ClientRect(VuHandle window) {
    Rect r = {};
    VuQueryWindowRect(window, &r);
    return r;
}

// Turns an origin and a size into the edges Rect holds, in the order left, bottom, right, top,
// with y growing upward.
Rect Place(int32_t x, int32_t y, int32_t cx, int32_t cy) { return Rect{x, y, x + cx, y + cy}; }

// Copies the text of VM_SETPARAMS into the field's buffer.
bool TakeText(const WindowParams* wp, char* buffer, uint32_t limit) {
    // False tells the caller that the message carries no text and belongs to default processing.
    if (!wp || !(wp->flags & VU_WPM_TEXT)) return false;
    // Longer text is cut, so the buffer must have limit + 1 bytes to leave room for the
    // terminator.
    uint32_t n = wp->textLength < limit ? wp->textLength : limit;
    const char* text = (const char*)(uintptr_t)wp->text;
    // A text flag with a null pointer empties the field.
    if (!text) n = 0;
    if (n) memcpy(buffer, text, n);
    buffer[n] = 0;
    return true;
}

// fg and bg are indexes into g_BrPictures.colours, not colour values.
void DrawFieldText(VuHandle window, PresSpace* ps, const char* text, uint32_t fg, uint32_t bg) {
    Rect r = ClientRect(window);
    GfxDrawText(ps, -1, text, &r, g_BrPictures.colours[fg], g_BrPictures.colours[bg], kTextFlags);
}

// Serves both text fields. The caller's buffer is static and outlives the message, so each field
// kind can have just one window.
int32_t TextFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2, char* text,
                      uint32_t limit, uint32_t fg, uint32_t bg) {
    switch (msg) {
        case VM_SETPARAMS:
            if (!TakeText((const WindowParams*)(uintptr_t)p1, text, limit)) break;
            // Draws at once instead of waiting for a paint message. Without a presentation space
            // the text is already stored and the next VM_PAINT shows it.
            if (PresSpace* ps = VuGetPresSpace(window)) {
                DrawFieldText(window, ps, text, fg, bg);
                VuReleasePresSpace(ps);
            }
            return 1;
        case VM_PAINT:
            if (PresSpace* ps = VuBeginPaint(window, nullptr, nullptr)) {
                DrawFieldText(window, ps, text, fg, bg);
                VuEndPaint(ps);
            }
            return 0;
        default: break;
    }
    return VuDefWindowProc(window, msg, p1, p2);
}

// Takes the byte counts from the load globals itself, so a repaint at any moment shows the current
// state. A nonzero p1 replaces the palette's fill colour with colour 1.
void PaintProgress(VuHandle window, PresSpace* ps, uint32_t p1) {
    Rect r = ClientRect(window);
    const int32_t w = r.right - r.left, h = r.top - r.bottom;
    Rect all = {0, 0, w, h};
    GfxFillRect(ps, &all, g_BrPictures.colours[BRC_PROGRESS_BACK]);
    // With an unknown total or nothing received yet, just the background is drawn.
    if (g_LoadTotalBytes && g_LoadCurrentBytes) {
        Rect part = {0, 0, BrProgressFillWidth(w, g_LoadCurrentBytes, g_LoadTotalBytes), h};
        GfxFillRect(ps, &part, p1 ? 1 : g_BrPictures.colours[BRC_PROGRESS_FILL]);
    }
}

// The fields share BR_FIELD_ID, so they are told apart by the handles kept in g_BrMain, not by id.
VuHandle MakeField(VuHandle client, uint32_t cls, uint32_t style, const Rect& r) {
    return VuCreateWindow(client, cls, "", style, r.left, r.bottom, r.right - r.left,
                          r.top - r.bottom, client, VU_HWND_TOP, BR_FIELD_ID, nullptr, nullptr);
}

// A zero handle means the field was not made and is passed over.
void Move(VuHandle field, const Rect& r) {
    if (field)
        VuSetWindowPos(field, 0, r.left, r.bottom, r.right - r.left, r.top - r.bottom,
                       VU_POS_MOVE | VU_POS_SIZE);
}

// Widens the rectangle by one pixel on each side, so the bevel lies around the field window
// instead of beneath it.
void Sunken(PresSpace* ps, const Rect& inner) {
    Rect r = {inner.left - 1, inner.bottom - 1, inner.right + 1, inner.top + 1};
    GfxDrawBorder(ps, &r, 1, 1, 0, 0, BDR_BEVEL_SUNKEN);
}

}  // namespace

// Any progress shows at least one pixel, and a complete load fills the width exactly: with width
// 101 and total 200, 50 bytes give 100 * 50 / 200 + 1 = 26 and 200 bytes give 101.
int32_t BrProgressFillWidth(int32_t width, int32_t current, int32_t total) {
    if (total <= 0 || current <= 0) return 0;
    if (current > total) current = total;
    // Counts of a large download would overflow the product in 32 bits.
    return (int32_t)((int64_t)(width - 1) * current / total) + 1;
}

// Places are measured from the lower left corner of the client. With W 640, H 480 and 40 by 40
// pictures, the URL field spans 436 to 454 in height, the title 458 to 476, and the picture 436 to
// 476 beside them.
BrFieldPlaces BrComputeFieldPlaces(int32_t W, int32_t H) {
    const int32_t cw = g_BrMain.charWidth, ch = g_BrMain.charHeight;
    const int32_t aw = g_BrPictures.frameWidth, ah = g_BrPictures.frameHeight;
    BrFieldPlaces p;
    // Two rows and the 4 pixels between them together match the picture's height.
    const int32_t half = (ah - 4) / 2;
    p.url = Place(4, H - ah - 4, W - aw - 12, half);
    p.title = Place(4, H - ah - 4 + half + 4, W - aw - 12, half);
    p.anime = Place(W - 4 - aw, H - 4 - ah, aw, ah);
    // Nine character widths hold the eight characters of HH:MM:SS with some room. With cw 8 and W
    // 640 the clock runs from 565 to 636, the progress bar from 489 to 560, and the status line
    // ends at 484.
    p.time = Place(W - 3 - 9 * cw, 4, 9 * cw - 1, ch);
    p.prog = Place(W - 7 - 18 * cw, 4, 9 * cw - 1, ch);
    p.status = Rect{4, 4, W - 12 - 18 * cw, 4 + ch};
    return p;
}

void BrMeasureStatusFont(VuHandle window) {
    static const uint16_t kNoFonts[FRAME_FONT_STYLES] = {};
    const BrFontSet fonts = {kNoFonts, 0};
    PresSpace* ps = VuGetPresSpace(window);
    // Without a presentation space the earlier measurements stay in force, as they do below for a
    // width or height that is not positive.
    if (!ps) return;
    Rect box = {};
    const int32_t w = BrMeasureText(&fonts, ps, "E", 0, &box);
    VuReleasePresSpace(ps);
    int32_t h = box.top - box.bottom;
    if (w > 0) g_BrMain.charWidth = w;
    // Heights up to 17 become 19 and larger ones are kept: 17 gives 38, below 40, while 18 gives
    // 40 and stays 18.
    if (h > 0) g_BrMain.charHeight = 2 * h + 4 < 40 ? 19 : h;
}

void BrCreateStatusFields(VuHandle window) {
    if (g_Settings.disablemenu) return;
    Rect c = ClientRect(window);
    const BrFieldPlaces p = BrComputeFieldPlaces(c.right - c.left, c.top - c.bottom);
    const uint32_t style = VU_STYLE_VISIBLE;
    // The one field made from a class given by number; the other four use classes named here,
    // whose procedures are at the end of this file.
    g_BrMain.urlField = MakeField(window, VuClassId(6), 0x80000204, p.url);
    if (g_BrMain.urlField) {
        VuSendMessage(g_BrMain.urlField, VM_ENTRYSETTEXTLIMIT, kUrlLimit, 0);
        // The replaced window procedure is kept in g_BrEntryProc, since subclassing would
        // otherwise lose the entry field's own handling.
        g_BrEntryProc = VuSubclassWindow(g_BrMain.urlField, BrUrlFieldProc);
    }
    g_BrMain.titleField = MakeField(window, VuClassName("TitleField"), style, p.title);
    g_BrMain.animeField = MakeField(window, VuClassName("AnimeField"), style, p.anime);
    g_BrMain.timeField = MakeField(window, VuClassName("TimeField"), style, p.time);
    g_BrMain.progField = MakeField(window, VuClassName("ProgField"), style, p.prog);
}

// Moves the existing windows to the places for the present client size. It needs no test of
// disablemenu, because Move skips zero handles.
void BrLayoutStatusFields(VuHandle window) {
    Rect c = ClientRect(window);
    const BrFieldPlaces p = BrComputeFieldPlaces(c.right - c.left, c.top - c.bottom);
    Move(g_BrMain.urlField, p.url);
    Move(g_BrMain.titleField, p.title);
    Move(g_BrMain.animeField, p.anime);
    Move(g_BrMain.timeField, p.time);
    Move(g_BrMain.progField, p.prog);
}

// Fills the strips before drawing the bevels, because a later fill would wipe them out.
void BrDrawStatusFrames(VuHandle window, PresSpace* ps) {
    Rect c = ClientRect(window);
    const int32_t W = c.right - c.left, H = c.top - c.bottom;
    const BrFieldPlaces p = BrComputeFieldPlaces(W, H);
    // The status line starts 4 pixels up and is charHeight tall, so 8 more leave an equal margin
    // above and below.
    Rect bottom = {0, 0, W, g_BrMain.charHeight + 8};
    GfxFillRect(ps, &bottom, 15);
    if (!g_Settings.disablemenu) {
        Rect top = {0, H - g_BrPictures.frameHeight - 8, W, H};
        GfxFillRect(ps, &top, 15);
        // One bevel encloses both rows, from the URL field's lower left corner to the title's
        // upper right.
        Sunken(ps, Rect{p.url.left, p.url.bottom, p.title.right, p.title.top});
        Sunken(ps, p.anime);
    }
    Sunken(ps, p.status);
    Sunken(ps, p.prog);
    Sunken(ps, p.time);
}

// Marks the same two strips BrDrawStatusFrames fills. Keep the rectangles in step, or part of a
// strip will miss its repaint.
void BrInvalidateStatusBars(VuHandle window) {
    Rect c = ClientRect(window);
    const int32_t W = c.right - c.left, H = c.top - c.bottom;
    Rect bottom = {0, 0, W, g_BrMain.charHeight + 8};
    VuInvalidateRect(window, &bottom, 1);
    if (!g_Settings.disablemenu) {
        Rect top = {0, H - g_BrPictures.frameHeight - 8, W, H};
        VuInvalidateRect(window, &top, 1);
    }
}

// Chooses between the caller's text, the script's text and the default text. If both of the first
// two exist, scriptStatusFlag lets the script's win; if neither does, the default is shown. text
// may be null.
void BrShowStatusText(VuHandle window, PresSpace* ps, const char* text) {
    Rect c = ClientRect(window);
    Rect line = BrComputeFieldPlaces(c.right - c.left, c.top - c.bottom).status;
    const int32_t fg = g_BrPictures.colours[BRC_STATUS_TEXT];
    const int32_t bg = g_BrPictures.colours[BRC_STATUS_BACK];
    if (BR_REDUCED) {
        // No script texts: the text as it is, the line erased behind it.
        GfxDrawText(ps, -1, text ? text : "", &line, fg, bg, kTextFlags);
        return;
    }
    // This drawing is the refresh a script's status text asked for.
    g_BrMain.statusRefreshPending = 0;
    const char* script = g_BrMain.scriptStatus;
    const bool scriptText = BrHasText(script);
    const char* shown;
    if (BrHasText(text)) {
        // The script's own text handed back in is not drawn a second time.
        if (scriptText && !strcmp(text, script)) return;
        shown = g_BrMain.scriptStatusFlag && scriptText ? script : text;
    } else if (scriptText) {
        shown = script;
    } else {
        // With no script text left the flag is cleared, so it cannot favour a script text set
        // later.
        g_BrMain.scriptStatusFlag = 0;
        shown = g_BrMain.defaultStatus ? g_BrMain.defaultStatus : "";
    }
    // Blanks to the end of the line cover what a longer text left.
    char padded[kStatusLine];
    // padded has no terminator, so its length is passed to GfxDrawText explicitly; text beyond 255
    // characters is cut.
    size_t n = strlen(shown);
    if (n > kStatusLine) n = kStatusLine;
    memcpy(padded, shown, n);
    memset(padded + n, ' ', kStatusLine - n);
    GfxDrawText(ps, kStatusLine, padded, &line, fg, bg, kTextFlags);
}

void BrShowStatusTextWnd(VuHandle window, const char* text) {
    if (PresSpace* ps = VuGetPresSpace(window)) {
        BrShowStatusText(window, ps, text);
        VuReleasePresSpace(ps);
    }
}

// Without a link the text is empty, which makes BrShowStatusText fall back to the script's or the
// default text.
void BrShowLinkInStatus(VuHandle window) {
    char url[BR_URL_BUFFER];
    if (!DocGetLinkUrl(url, 0, sizeof url)) url[0] = 0;
    BrShowStatusTextWnd(window, url);
}

// Leaves any address already in the field alone, including one being typed.
void BrSetUrlFieldIfEmpty(VuHandle, PresSpace*, const char* text) {
    if (g_Settings.disablemenu || !g_BrMain.urlField || !text) return;
    if (VuQueryWindowTextLength(g_BrMain.urlField) == 0) VuSetWindowText(g_BrMain.urlField, text);
}

void BrSetTitleField(VuHandle, PresSpace*, const char* text) {
    if (g_Settings.disablemenu || !g_BrMain.titleField || !text) return;
    VuSetWindowText(g_BrMain.titleField, text);
}

// Can be called as often as progress is reported, because the field's own limiter decides whether
// the picture changes.
void BrAdvanceAnimation(VuHandle) {
    if (!g_Settings.disablemenu && g_BrMain.animeField)
        VuSendMessage(g_BrMain.animeField, VM_BRFIELDUPDATE, 0, 0);
}

int32_t BrTitleFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    return TextFieldProc(window, msg, p1, p2, s_titleText, kTitleLimit, BRC_TITLE_TEXT,
                         BRC_TITLE_BACK);
}

// The 15 character limit leaves ample room for the clock's eight.
int32_t BrTimeFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    return TextFieldProc(window, msg, p1, p2, s_timeText, kTimeLimit, BRC_CLOCK_TEXT,
                         BRC_CLOCK_BACK);
}

int32_t BrAnimeFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_CREATE: s_animeRate = {}; return 0;
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(window, nullptr, nullptr);
            if (!ps) return 0;
            // Also keeps the modulo below from dividing by zero. With 5 pictures, a counter of 7
            // selects picture 2.
            if (g_BrPictures.animationCount) {
                BitmapRec* b =
                    g_BrPictures.animation[s_animeCounter % (uint32_t)g_BrPictures.animationCount];
                Point at = {0, 0};
                GfxDrawBitmap(ps, b, nullptr, &at, 0, 15, 0);
            } else {
                Rect r = ClientRect(window);
                Rect all = {0, 0, r.right - r.left, r.top - r.bottom};
                GfxFillRect(ps, &all, 15);
            }
            VuEndPaint(ps);
            return 0;
        }
        case VM_BRFIELDUPDATE:
            // Refused updates do not advance the counter, which holds the animation to about five
            // pictures a second.
            if (!Accept(&s_animeRate)) return 0;
            VuInvalidateRect(window, nullptr, 0);
            s_animeCounter++;
            return 0;
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}

int32_t BrProgFieldProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        // A fresh limiter lets the new field's first update through.
        case VM_CREATE: s_progRate = {}; return 0;
        case VM_PAINT:
            if (PresSpace* ps = VuBeginPaint(window, nullptr, nullptr)) {
                PaintProgress(window, ps, 0);
                VuEndPaint(ps);
            }
            return 0;
        case VM_BRFIELDUPDATE:
            // A dropped update loses nothing lasting, as the next accepted one or a repaint reads
            // the byte counts afresh.
            if (!Accept(&s_progRate)) return 0;
            // Paints directly, so the bar moves without waiting for a paint message while a load
            // runs. The colour chosen by p1 lasts until the next VM_PAINT, which passes 0.
            if (PresSpace* ps = VuGetPresSpace(window)) {
                PaintProgress(window, ps, p1);
                VuReleasePresSpace(ps);
            }
            return 0;
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}
