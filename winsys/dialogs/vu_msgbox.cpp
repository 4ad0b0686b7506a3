// The message box: dialog 65500 of the system module with the labels of the
// message module, sized to its text. Each box keeps its own state (reached
// through the dialog's window word 12), so a box opened while another runs
// leaves the first one's buttons alone.
#include <string.h>

#include "font.h"
#include "vu_core_internal.h"
#include "vu_resource.h"
#include "vu_msgbox.h"

namespace {

// The create parameters VM_INITDIALOG carries, and the box's own state.
struct MessageBoxParams {
    const char* text;
    const char* title;
    uint32_t windowId;
    uint32_t style;
    VuHandle owner;
};

struct MessageBoxState {
    MessageBoxParams params;
    // Four places hold the largest set, three buttons, plus Help. The button at kinds[i] is the
    // dialog item with id 9901 + i.
    uint8_t kinds[4];  // the buttons left to right, the Help button included
    uint32_t count;
};

enum : uint32_t {
    ID_FIRSTBUTTON = 9901,
    ID_LASTBUTTON = 9904,
    ID_TEXT = 9906,
    BOX_WORD = 12,  // a window word the frame leaves to its users
};

// Indexed by the low four bits of the style. Short rows are filled up with 0, which is no button
// kind, so initDialog can skip those places.
const uint8_t kSets[9][4] = {
    {VU_MBID_OK},
    {VU_MBID_OK, VU_MBID_CANCEL},
    {VU_MBID_RETRY, VU_MBID_CANCEL},
    {VU_MBID_ABORT, VU_MBID_RETRY, VU_MBID_IGNORE},
    {VU_MBID_YES, VU_MBID_NO},
    {VU_MBID_YES, VU_MBID_NO, VU_MBID_CANCEL},
    {VU_MBID_CANCEL},
    {VU_MBID_ENTER},
    {VU_MBID_ENTER, VU_MBID_CANCEL},
};

// Indexed by button kind. Kinds start at 1, so place 0 only keeps the numbering.
const char* const kDefaultLabels[10] = {"",        "Ok",   "Cancel", "~Abort", "~Retry",
                                        "~Ignore", "~Yes", "~No",    "~Help",  "Enter"};

struct Icon {
    const char* text;
    uint32_t alarm;
};
// Indexed by the style's icon bits less one: 0x40 gives 4, so the last entry, with alarm 2.
const Icon kIcons[4] = {{"#12", 1}, {"#14", 0}, {"#11", 0}, {"#13", 2}};

// The window word holds 32 bits, so the state must lie at an address that fits in them.
MessageBoxState* stateOf(VuHandle dialog) {
    return (MessageBoxState*)(uintptr_t)VuQueryWindowWord32(dialog, BOX_WORD);
}

// The button kind is also the string's id in the message module. Without the module, or when the
// load gives no characters, the built-in label is used.
void setLabel(VuHandle dialog, uint32_t id, uint32_t kind) {
    char label[32];
    int16_t n = g_vu.messageModule ? VuLoadString(g_vu.anchor, (ResourceModule*)g_vu.messageModule,
                                                  kind, sizeof label, label)
                                   : 0;
    VuSetDialogItemText(dialog, id, n > 0 ? label : kDefaultLabels[kind]);
}

PositionRec posOf(VuHandle w) {
    PositionRec p{};
    VuQueryWindowPos(w, &p);
    return p;
}

// Lines the text takes in the text item, by letting the text drawing place
// one line at a time.
int32_t linesNeeded(VuHandle item, const char* text, int32_t* lineHeight) {
    *lineHeight = g_vu.metrics.lineHeight;
    // Without a presentation space the answer is 0 lines, and the caller then leaves the item at
    // its size.
    PresSpace* ps = VuGetPresSpace(item);
    if (!ps) return 0;
    FontMetrics fm;
    if (GfxQueryFontMetrics(ps, sizeof fm, &fm) && fm.max_ascender + fm.max_descender > 0)
        *lineHeight = fm.max_ascender + fm.max_descender;
    PositionRec p = posOf(item);
    int32_t len = (int32_t)strlen(text), pos = 0, lines = 0;
    while (pos < len) {
        Rect r = {0, 0, p.cx, 0x7FFF};
        // The result counts the bytes that went on this line, so the next round starts behind
        // them. The height of 0x7FFF leaves the width as the limit.
        int32_t n = GfxDrawText(ps, len - pos, text + pos, &r, 0, 0, DT_WORDBREAK | DT_QUERYEXTENT);
        if (n <= 0) break;  // nothing more fits: stop rather than loop
        pos += n;
        lines++;
    }
    VuReleasePresSpace(ps);
    return lines;
}

// The order matters: the icon narrows the text item before the lines are counted, the growth is
// known before the box is centred, and the spare buttons are gone before the focus is set.
int32_t initDialog(VuHandle dialog, MessageBoxState* box) {
    VuSetWindowWord32(dialog, BOX_WORD, (uint32_t)(uintptr_t)box);
    uint32_t style = box->params.style;
    uint32_t set = style & 0xF;
    if (set > 8) set = 0;  // sets 9 to 15 are not defined: the Ok box
    box->count = 0;
    for (uint8_t k : kSets[set])
        if (k) box->kinds[box->count++] = k;
    // Help comes last, so style 0x2001 gives the kinds 1, 2, 8 and a count of 3.
    if (style & VU_MB_HELP) box->kinds[box->count++] = VU_MBID_HELP;
    VuSetWindowText(dialog, box->params.title ? box->params.title : "");
    const char* text = box->params.text ? box->params.text : "";
    VuSetDialogItemText(dialog, ID_TEXT, text);
    for (uint32_t i = 0; i < box->count; i++) setLabel(dialog, ID_FIRSTBUTTON + i, box->kinds[i]);
    // The template's buttons beyond the count are removed: a Yes/No box loses 9903 and 9904.
    for (uint32_t id = ID_FIRSTBUTTON + box->count; id <= ID_LASTBUTTON; id++)
        if (VuHandle b = VuWindowFromId(dialog, id)) VuDestroyWindow(b);

    VuHandle textItem = VuWindowFromId(dialog, ID_TEXT);
    VuHandle icon = 0;
    uint32_t iconKind = (style >> 4) & 0xF;
    if (textItem && iconKind >= 1 && iconKind <= 4) {
        const Icon& ic = kIcons[iconKind - 1];
        VuAlarm(VU_HWND_DESKTOP, ic.alarm);
        PositionRec t = posOf(textItem);
        // The icon takes the text item's corner and has id 0.
        icon = VuCreateWindow(dialog, VuClassId(5), ic.text, 0x8000000Bu, t.x, t.y,
                              VuQuerySysValue(g_vu.anchor, 38), VuQuerySysValue(g_vu.anchor, 39),
                              dialog, VU_HWND_TOP, 0, nullptr, nullptr);
        if (icon) {
            PositionRec i = posOf(icon);
            // The text gives up width on the left and keeps its right edge. With the item at 10,
            // 200 wide, and an icon 32 wide, it starts at 50 and is 160 wide.
            int32_t x = i.x + i.cx + 8, right = t.x + t.cx;
            VuSetWindowPos(textItem, 0, x, t.y, right - x, t.cy, VU_POS_MOVE | VU_POS_SIZE);
        }
    }

    PositionRec d = posOf(dialog);
    if (textItem) {
        int32_t lineHeight = 0;
        int32_t need = linesNeeded(textItem, text, &lineHeight) * lineHeight;
        PositionRec t = posOf(textItem);
        // The item only grows. A text that needs less than the template's height leaves it alone.
        int32_t grow = need - t.cy;
        if (grow > 0) {
            // Only the size changes, so the item grows upward from its lower edge. The icon is
            // moved up by the same amount and keeps its distance from the text's top.
            VuSetWindowPos(textItem, 0, 0, 0, t.cx, t.cy + grow, VU_POS_SIZE);
            if (icon) {
                PositionRec i = posOf(icon);
                VuSetWindowPos(icon, 0, i.x, i.y + grow, 0, 0, VU_POS_MOVE);
            }
            d.cy += grow;
        }
    }
    PositionRec desk = posOf(VU_HWND_DESKTOP);
    // Halving truncates toward zero: 640 less 301 gives 169. A box wider than the desktop gets a
    // negative place, so it overhangs both sides.
    int16_t x = (int16_t)((int16_t)(desk.cx - d.cx) / 2);
    int16_t y = (int16_t)((int16_t)(desk.cy - d.cy) / 2);
    VuSetWindowPos(dialog, 0, x, y, d.cx, d.cy, VU_POS_MOVE | VU_POS_SIZE);
    // The title bar is placed from the box's lower edge, so it has to follow when the height has
    // changed.
    if (VuHandle title = VuWindowFromId(dialog, FID_TITLEBAR)) {
        int32_t edge = VuQuerySysValue(g_vu.anchor, 28);
        VuSetWindowPos(title, 0, edge, d.cy - edge - VuQuerySysValue(g_vu.anchor, 30), 0, 0,
                       VU_POS_MOVE);
    }
    // Bits 8 and 9 choose the default button, counted from 0: 0x104 gives the second, 9902. A
    // number past the last button falls back to the first.
    uint32_t first = (style >> 8) & 3;
    if (first >= box->count) first = 0;
    VuSetFocus(VU_HWND_DESKTOP, VuWindowFromId(dialog, ID_FIRSTBUTTON + first));
    return 1;
}

}  // namespace

int32_t VuMessageBoxDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_INITDIALOG && p2) return initDialog(dialog, (MessageBoxState*)(uintptr_t)p2);
    MessageBoxState* box = stateOf(dialog);
    if (box && msg == VM_COMMAND) {
        // The subtraction is unsigned, so an id below 9901 wraps to a huge number and the one
        // comparison rejects ids on both sides. Such commands end here and do not reach the
        // default procedure.
        uint32_t at = (p1 & 0xFFFF) - ID_FIRSTBUTTON;
        if (at < box->count) VuDismissDialog(dialog, box->kinds[at]);
        return 0;
    }
    if (box && msg == VM_CHAR) {
        uint32_t flags = p1 & 0xFFFF, vkey = p2 >> 16;
        // Only the press of Escape counts; its release goes on to the default procedure.
        if ((flags & 0x02) && !(flags & 0x40) && vkey == 15) {
            // Escape answers Cancel only in the sets that have that button. In the others it is
            // swallowed, so the default procedure cannot close the box with it.
            uint32_t set = box->params.style & 0xF;
            if (set == 1 || set == 2 || set == 5 || set == 6 || set == 8)
                VuDismissDialog(dialog, VU_MBID_CANCEL);
            return 0;
        }
    }
    return VuDefDlgProc(dialog, msg, p1, p2);
}

uint32_t VuMessageBox(VuHandle parent, VuHandle owner, const char* text, const char* title,
                      uint32_t windowId, uint32_t style) {
    if (parent == owner) return VU_MBID_ERROR;
    // The scratch reserve is given up for the box, so that it can be built
    // when memory is short.
    int hadScratch = g_vu.scratch != nullptr;
    // The pointer is cleared as well, so a box opened while this one runs finds no reserve to
    // free, and only the call that gave it up takes it back.
    if (hadScratch) {
        VuFree(g_vu.scratch);
        g_vu.scratch = nullptr;
    }
    // The state can live on the stack because the dialog runs to its end inside VuDialogBox.
    MessageBoxState box{};
    box.params = {text, title, windowId, style, owner};
    uint32_t result = VuDialogBox(parent, owner, VuMessageBoxDlgProc,
                                  (ResourceModule*)g_vu.systemModule, VU_MSGBOX_DIALOG, &box);
    if (hadScratch) g_vu.scratch = (uint8_t*)VuAlloc(VU_SCRATCH_BLOCK);
    return result;
}
