// Small services the controls, the menu and the dialog manager share:
// dialog units, the clipboard keys, character stepping, resource ids and
// queries about windows and their classes.
#include <stdio.h>
#include <string.h>

#include "vu_codepage.h"
#include "vu_core_internal.h"

// Helpers that convert points, keys and text in the caller's buffers, and queries that resolve a
// window handle to its record or class name and answer 0 when that fails. Dialog points scale by
// the font metrics in g_vu, so the same units give other pixels when the metrics differ. Class
// queries compare or look up by class name, while the dialog queries read the frame data kept with
// a frame window.
int VuMapDialogPoints(AnchorBlock*, Point* points, int32_t count, int toPixels) {
    int32_t cx = g_vu.metrics.charWidth, cy = g_vu.metrics.lineHeight;
    if (!points) return 1;
    for (int32_t i = 0; i < count; i++) {
        Point& p = points[i];
        if (toPixels) {
            // Multiplying first keeps the fraction until the division, which truncates. With
            // charWidth 6, 10 units give 60 / 4 = 15 pixels and 15 * 4 / 6 gives 10 back, but 1
            // unit gives 1 pixel, which goes back to 0.
            p.x = p.x * cx / 4;
            p.y = p.y * cy / 8;
        } else if (cx > 0 && cy > 0) {  // no system font yet: nothing to go back by
            p.x = p.x * 4 / cx;
            p.y = p.y * 8 / cy;
        }
    }
    return 1;
}

enum : uint8_t {
    KEY_CHARACTER = 0x01,
    KEY_VIRTUAL = 0x02,
    KEY_SHIFT = 0x08,
    KEY_CTRL = 0x10,
    KEY_ALT = 0x20,
};
enum : uint16_t { VK_INSERT = 26, VK_DELETE = 27 };

// Rewrites the key in place, flags and virtualKey together; any key that does not match leaves
// both untouched. Ctrl+V with flags 0x11 comes out as 0x0A, virtual plus Shift, while Ctrl+C keeps
// Ctrl and becomes 0x12.
void VuMapClipboardKey(uint8_t* flags, const uint16_t* character, uint16_t* virtualKey) {
    if (!flags || !character || !virtualKey) return;
    uint8_t f = *flags;
    if (!(f & KEY_CTRL) || (f & (KEY_VIRTUAL | KEY_SHIFT | KEY_ALT))) return;
    switch (*character) {
        case 'C':
        case 'c':  // copy: Ctrl+Insert
            *virtualKey = VK_INSERT;
            *flags = (uint8_t)((f & ~KEY_CHARACTER) | KEY_VIRTUAL);
            break;
        case 'V':
        case 'v':  // paste: Shift+Insert
            *virtualKey = VK_INSERT;
            *flags = (uint8_t)((f & ~(KEY_CHARACTER | KEY_CTRL)) | KEY_VIRTUAL | KEY_SHIFT);
            break;
        case 'X':
        case 'x':  // cut: Shift+Delete
            *virtualKey = VK_DELETE;
            *flags = (uint8_t)((f & ~(KEY_CHARACTER | KEY_CTRL)) | KEY_VIRTUAL | KEY_SHIFT);
            break;
    }
}

// Answers the caller's defaults whatever the window; either output may be null when it is not
// wanted.
int VuQueryControlColors(VuHandle, PresSpace*, uint32_t, int32_t* foreground, int32_t* background,
                         int32_t defaultForeground, int32_t defaultBackground, uint32_t) {
    if (foreground) *foreground = defaultForeground;
    if (background) *background = defaultBackground;
    return 1;
}

char* VuPrevDbcsChar(AnchorBlock* anchor, const char* start, const char* pos) {
    return VuPrevChar(anchor, 0, 0, start, pos);
}

char* VuNextDbcsChar(AnchorBlock* anchor, const char* pos) { return VuNextChar(anchor, 0, 0, pos); }

int VuIsDbcsTrailByte(AnchorBlock*, const char* start, const char* pos) {
    // The first byte has nothing before it to be the trail of.
    if (!start || !pos || pos <= start) return 0;
    return VuQueryByteKind(start, (int32_t)(pos - start)) == VU_BYTE_TRAIL;
}

// Reads an id in one of two forms and answers 0 for null or other text, so an id of 0 cannot be
// told from a failure.
uint32_t VuParseResourceId(const char* text, int allowNumeric) {
    if (!text) return 0;
    const uint8_t* p = (const uint8_t*)text;
    // Binary form: a 0xFF marker, then the id with its low byte first, so FF 34 12 gives 0x1234.
    if (allowNumeric && p[0] == 0xFF) return (uint32_t)p[1] | (uint32_t)p[2] << 8;
    if (p[0] != '#') return 0;
    uint32_t id = 0;
    // A tab ends the number as the terminator does, so text may follow it: "#42" and a tab give 4,
    // then 4 * 10 + 2 = 42.
    for (p++; *p && *p != '\t'; p++) id = id * 10 + (uint32_t)(*p - '0');
    return id;
}

int VuIsWindowOfClass(VuHandle window, uint32_t classNumber) {
    char name[17], want[8];
    if (!VuQueryClassName(window, sizeof name, name)) return 0;
    // Masking to 16 bits keeps the text within "#65535", seven bytes with its terminator, so want
    // always holds it.
    snprintf(want, sizeof want, "#%u", (unsigned)(classNumber & 0xFFFF));
    return strcmp(name, want) == 0;
}

// Goes from window to class name to class record. A result of 0 means a failed lookup or a class
// without style bits.
uint32_t VuQueryWindowClassStyle(VuHandle window) {
    // Not on the stack: a class is named by a pointer below 0xFFFF0000.
    static char name[256];
    ClassInfo info;
    if (!VuQueryClassName(window, sizeof name, name)) return 0;
    if (!VuQueryClassInfo(g_vu.anchor, VuClassName(name), &info)) return 0;
    return info.style;
}

// The frame style is what permits the cast, since other classes may keep something else in data.
// Null is accepted, so callers pass a failed lookup straight in.
static FrameData* frameDataOf(WindowRec* w) {
    if (!w || !(w->cls->style & VU_CLASS_FRAME) || !w->data) return 0;
    return (FrameData*)w->data;
}

// Looks at the frame data of the parent, not of the window itself, which VuQueryDialogModule
// reads.
int VuIsParentDialog(VuHandle window) {
    WindowRec* w = VuWindowOf(window);
    FrameData* fd = w ? frameDataOf(w->parent) : 0;
    return fd && (fd->flags & FRAME_DIALOG) ? 1 : 0;
}

ResourceModule* VuQueryDialogModule(VuHandle window) {
    FrameData* fd = frameDataOf(VuWindowOf(window));
    return fd ? (ResourceModule*)fd->dialogModule : 0;
}

int VuCheckWindowHandle(VuHandle handle) {
    return handle == VU_HWND_DESKTOP || handle == VU_HWND_OBJECT || VuWindowOf(handle) != 0;
}

int VuCheckWindowHandleOrNull(VuHandle handle) { return !handle || VuCheckWindowHandle(handle); }

int VuSetControlPointer(VuHandle window, uint32_t pointerId) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    BitmapRec* offered = VuQuerySysPointer(VU_HWND_DESKTOP, pointerId, 0);
    // The owner, if there is one, decides in place of the window. It gets the window's id and the
    // offered pointer, and whatever it returns is set; VuDefWindowProc returns the offer
    // unchanged.
    WindowRec* to = w->owner ? w->owner : w;
    uint32_t chosen =
        (uint32_t)VuSendToRec(to, VM_QUERYCONTROLPOINTER, w->id, (uint32_t)(uintptr_t)offered);
    VuSetPointer(VU_HWND_DESKTOP, (BitmapRec*)(uintptr_t)chosen);
    return 1;
}
