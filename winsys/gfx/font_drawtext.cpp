// One line of text in a rectangle: alignment, word breaking and the "~"
// mnemonic underline.
#include <string.h>

#include "font.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "vu_codepage.h"

namespace {

// Length of the first line of text: up to the first NUL, CR or LF, at most
// limit bytes, never splitting a double-byte character; a CR or LF that ends
// it is counted.
int32_t FirstLine(const char* s, int32_t limit) {
    int32_t i = 0;
    while (i < limit) {
        const uint8_t c = (uint8_t)s[i];
        if (c == 0) return i;
        if (c == '\r' || c == '\n') return i + 1;
        // A lead byte whose second byte is missing ends the line before it.
        if (VuIsLeadByte(c)) {
            if (i + 1 >= limit || s[i + 1] == 0) return i;
            i += 2;
        } else {
            i++;
        }
    }
    return i;
}

int32_t WithoutLineEnd(const char* s, int32_t n) {
    if (n > 0 && (s[n - 1] == '\r' || s[n - 1] == '\n')) return n - 1;
    return n;
}

}  // namespace

// Returns the bytes of the caller's text used by this line, including a line end and a removed
// "~", or 0 when nothing is done. The y axis points up, so top must exceed bottom.
int32_t GfxDrawText(PresSpace* ps, int32_t n, const char* text, Rect* rect, int32_t fg, int32_t bg,
                    uint32_t flags) {
    if (!ps || !text || !rect || rect->left >= rect->right || rect->bottom >= rect->top) return 0;
    if (GfxIsPrinterDc(ps->dc)) return 0;
    char* copy = nullptr;
    int32_t m = -1;      // mnemonic position in the copy
    int32_t tilde = -1;  // where the "~" stood in the caller's text
    const char* s = text;
    if (flags & DT_MNEMONIC) {
        const int32_t len = n < 0 ? (int32_t)strlen(text) : n;
        copy = (char*)GfxAlloc((size_t)len + 1);
        if (!copy) return 0;
        int32_t o = 0;
        for (int32_t i = 0; i < len;) {
            // Both bytes of a double-byte character are copied together, so a second byte equal to
            // "~" is not taken for a mnemonic. Only the first "~" is removed: "~File" gives "File"
            // with m = 0.
            const bool lead = VuIsLeadByte((uint8_t)text[i]) && i + 1 < len;
            if (tilde < 0 && !lead && text[i] == '~') {
                tilde = i;
                if (i + 1 < len) m = o;
                i++;
                continue;
            }
            copy[o++] = text[i++];
            if (lead) copy[o++] = text[i++];
        }
        copy[o] = 0;
        n = o;
        s = copy;
    }
    const uint32_t h_align = flags & (DT_CENTER | DT_RIGHT);
    // With both DT_CENTER and DT_RIGHT set neither comparison matches, and the text goes to the
    // left edge.
    uint32_t center = h_align == DT_CENTER;
    int32_t d;
    if (flags & DT_WORDBREAK) {
        const int32_t line = FirstLine(s, n < 0 ? 0x7FFF : n);
        int32_t fit = 0;
        FontFitText(ps, line, s, rect->right - rect->left, &fit);
        n = fit;
        d = WithoutLineEnd(s, n);
        // Line ends are left out of the comparison, so a line whose text fits is not broken merely
        // because its CR or LF did not.
        if (fit < WithoutLineEnd(s, line)) {
            const int32_t br = VuFindLineBreak(s, d);
            // Without a usable break point the line stays cut at the fitted length. A line broken
            // at a word is drawn from the left even when centring was asked for.
            if (br < d && br > 0) {
                n = d = br;
                center = 0;
            }
        }
    } else {
        if (n < 0) n = FirstLine(s, 0x7FFF);
        d = WithoutLineEnd(s, n);
    }
    Point box[5] = {};
    GfxQueryTextBox(ps, d, s, 5, box);
    // a and e are the box's top and bottom relative to the baseline. With a = 12, e = -4 and a
    // rectangle from 0 to 20, centring gives y = 2 + 4 = 6, so the text spans 2 to 18.
    const int32_t a = box[0].y, e = box[1].y, t = a - e;
    const uint32_t v_align = flags & (DT_VCENTER | DT_BOTTOM);
    int32_t y;
    if (v_align == DT_VCENTER)
        y = rect->bottom + (rect->top - rect->bottom - t + 1) / 2 - e;
    else if (v_align == DT_BOTTOM)
        y = rect->bottom - e;
    else
        y = rect->top - a;
    int32_t w = 0;
    // Left-aligned drawing never uses the width, so it is not measured.
    if (flags & (DT_CENTER | DT_RIGHT | DT_QUERYEXTENT)) w = FontTextWidth(ps, d, s);
    int32_t x = rect->left;
    if (center)
        x = (rect->right - rect->left - w) / 2 + rect->left;
    else if (h_align == DT_RIGHT)
        x = rect->right - w;
    // A query draws nothing and overwrites the caller's rectangle with the text's extent.
    if (flags & DT_QUERYEXTENT) {
        *rect = {x, y + e, x + w, y + a};
    } else {
        // The space's own colours replace the arguments here, which also gives the mnemonic
        // underline the text's colour.
        if (flags & DT_TEXTATTRS) {
            fg = ps->chars.colour;
            bg = ps->chars.back_colour;
        }
        // The string call takes no colours, so they are set in the presentation space for the call
        // and then put back.
        const int32_t old_fg = ps->chars.colour, old_bg = ps->chars.back_colour;
        ps->chars.colour = fg;
        ps->chars.back_colour = bg;
        uint32_t options = CHS_CLIP;
        if (flags & DT_ERASERECT) options |= CHS_OPAQUE;
        if (flags & DT_UNDERSCORE) options |= CHS_UNDERSCORE;
        if (flags & DT_STRIKEOUT) options |= CHS_STRIKEOUT;
        const Point at = {x, y};
        GfxDrawCharStringPosAt(ps, &at, rect, options, d, s, nullptr);
        ps->chars.colour = old_fg;
        ps->chars.back_colour = old_bg;
        // A mnemonic beyond the drawn part of the line gets no underline.
        if (m >= 0 && m < d) {
            FontMetrics fm;
            if (GfxQueryFontMetrics(ps, sizeof fm, &fm)) {
                const int32_t len = VuIsLeadByte((uint8_t)s[m]) && m + 1 < d ? 2 : 1;
                // The underline starts after the width of the text before the mnemonic and spans
                // the whole character, one or two bytes.
                const int32_t x0 = x + FontTextWidth(ps, m, s);
                const int32_t x1 = x0 + FontTextWidth(ps, len, s + m);
                Rect u = {x0, y - fm.underscore_pos - 1, x1,
                          y - fm.underscore_pos + fm.underscore_size - 1};
                GfxFillRectMix(ps, &u, fg, MIX_OVERPAINT);
            }
        }
    }
    // The "~" counts as used when it stood inside the line, or at its end
    // when nothing followed it.
    const bool used = tilde >= 0 && (tilde < n || (tilde == n && copy && copy[n] == 0));
    // The copy is freed only after the test above has read copy[n]. For "~File" drawn whole, n is
    // 4 and the result 5.
    GfxFree(copy);
    return n + (used ? 1 : 0);
}
