// Dialogs from templates: the template checked against its size, the dialog
// window and its items created, placed inside the parent, and its first
// focus item chosen.
#include <string.h>

#include "vu_core_internal.h"
#include "vu_resource.h"
#include "vu_services.h"

static const DialogItem* itemAt(const uint8_t* tmpl, uint32_t index) {
    return (const DialogItem*)(tmpl + sizeof(DialogTemplate) + index * sizeof(DialogItem));
}

// Both 0 and 0xFFFF mean that a record has no such part, so neither is followed as an offset.
static int hasOffset(uint16_t offset) { return offset != 0 && offset != 0xFFFF; }

// A zero-terminated string starting at offset and ending inside size.
static int stringInside(const uint8_t* tmpl, uint32_t size, uint32_t offset) {
    // The early return also keeps size - offset from wrapping below zero in the memchr length.
    if (offset >= size) return 0;
    return memchr(tmpl + offset, 0, size - offset) != nullptr;
}

// Answers the number of records, or 0 when the template is refused. classOf, offsetPtr and
// createItems do no range checks of their own and rely on this one. A dialog record with two
// childless items starts at total 1, goes to 3 at record 0 and answers 3.
uint32_t VuCheckDialogTemplate(const uint8_t* tmpl, uint32_t size) {
    if (!tmpl || size < sizeof(DialogTemplate) + sizeof(DialogItem)) return 0;
    uint32_t roomFor = (size - (uint32_t)sizeof(DialogTemplate)) / (uint32_t)sizeof(DialogItem);
    // Records lie depth first with no gaps: every child count adds records
    // that must follow, so the total is known by walking them in order.
    uint32_t total = 1;
    for (uint32_t i = 0; i < total; i++) {
        const DialogItem* it = itemAt(tmpl, i);
        total += it->childCount;
        // Tested before the next itemAt, so the walk stays within the records that fit in size.
        // One step adds at most 0xFFFF, so an excess is caught before the sum could wrap.
        if (total > roomFor) return 0;
        if (it->namedClass && !stringInside(tmpl, size, it->classOrName)) return 0;
        // createItems passes on the text of an item whatever its length, so that offset has to
        // hold. The dialog's own title is dropped when textLength is 0, and then its offset does
        // not matter.
        if ((i > 0 || it->textLength) && !stringInside(tmpl, size, it->textOffset)) return 0;
        if (hasOffset(it->presParams) &&
            (it->presParams >= size ||
             !VuCheckPresParams(tmpl + it->presParams, size - it->presParams)))
            return 0;
        // The frame reads its 32-bit create flags from the control data;
        // other items take at least the length word controls begin with.
        uint32_t ctlNeed = i == 0 ? 4 : 2;
        // An offset of size - 2 passes for an item, which needs 2 bytes, but not for record 0,
        // which needs 4.
        if (hasOffset(it->ctlData) && (uint32_t)it->ctlData + ctlNeed > size) return 0;
    }
    return total;
}

// Halves go away from zero, by adding half the divisor on the side of the sign: 15 units of width
// 6 give 90, then 92 / 4 = 23, and -15 units give -23.
static int32_t toPixelsNearest(int32_t v, int32_t unit, int32_t parts) {
    int32_t p = v * unit;
    return p >= 0 ? (p + parts / 2) / parts : (p - parts / 2) / parts;
}

static uint32_t classOf(const uint8_t* tmpl, const DialogItem* it, int isDialog) {
    if (it->namedClass) return VuClassName((const char*)tmpl + it->classOrName);
    uint32_t n = it->classOrName;
    // Class 0 stands for class 1 in the dialog's own record; in an item it is passed on as 0.
    if (isDialog && n == 0) n = 1;
    return VuClassId(n);
}

static void* offsetPtr(const uint8_t* tmpl, uint16_t offset) {
    return hasOffset(offset) ? (void*)(tmpl + offset) : nullptr;
}

static FrameData* frameDataOf(VuHandle h) {
    WindowRec* w = VuWindowOf(h);
    // The window data is read as FrameData for frame classes alone, so callers must allow for null
    // when the template names another class.
    if (!w || !(w->cls->style & VU_CLASS_FRAME)) return nullptr;
    return (FrameData*)w->data;
}

// The origin of the dialog in the parent's coordinates, and the owner it
// ends up with (the owner's ancestor at the parent's level).
static Point placeOrigin(VuHandle parent, VuHandle* owner, uint32_t style) {
    Point origin = {0, 0};
    if (*owner && !(style & VU_DLGSTYLE_NOOWNERPOS)) {
        // Mapped before the owner is replaced, so the origin is the corner of the owner the caller
        // gave: a window at 10,10 inside one at 300,200 gives 310,210, though the outer one
        // becomes the owner.
        VuMapWindowPoints(*owner, parent, &origin, 1);
        WindowRec* p = VuWindowOf(parent);
        for (WindowRec* w = VuWindowOf(*owner); w; w = w->parent)
            if (w->parent == p) {
                *owner = w->handle;
                break;
            }
    }
    if (style & VU_DLGSTYLE_ATPOINTER) {
        Point at = {0, 0};
        VuQueryPointerPos(VU_HWND_DESKTOP, &at);
        VuMapWindowPoints(VU_HWND_DESKTOP, parent, &at, 1);
        origin = at;
    }
    return origin;
}

// Holds r inside the parent shrunk by one average character width and half a
// character height; the left and top edges win when it does not fit.
static void keepInside(Rect* r, VuHandle parent) {
    WindowRec* p = VuWindowOf(parent);
    int32_t a = g_vu.metrics.charWidth, e = g_vu.metrics.lineHeight;
    Rect bound = {a, e / 2, p->cx - a, p->cy - e / 2};
    int32_t dx = 0, dy = 0;
    if (r->right > bound.right) dx = bound.right - r->right;
    if (r->bottom < bound.bottom) dy = bound.bottom - r->bottom;
    // The left and top tests run last and count in the shift made so far, so they override the
    // right and bottom ones. In a 640 by 480 parent with 8 by 16 characters the bounds are 8 to
    // 632 across and 8 to 472 upward.
    if (r->left + dx < bound.left) dx = bound.left - r->left;
    if (r->top + dy > bound.top) dy = bound.top - r->top;
    VuRectOffset(r, dx, dy);
}

// An id that names no child falls back to the first child. Without an id the first enabled tab
// stop is taken, but if that is a push button, an enabled default button further on goes before
// it. Answers 0 when no tab stop can be taken.
static VuHandle initialFocus(WindowRec* dlg, uint16_t focusId) {
    if (focusId != 0 && focusId != 0xFFFF) {
        VuHandle h = VuWindowFromId(dlg->handle, focusId);
        if (h) return h;
        return dlg->topChild ? dlg->topChild->handle : 0;
    }
    auto enabled = [](WindowRec* w) { return !(w->style & VU_STYLE_DISABLED); };
    for (WindowRec* c = dlg->topChild; c; c = c->nextSibling) {
        if (!(c->style & VU_STYLE_TABSTOP) || !enabled(c)) continue;
        if (VuSendToRec(c, VM_QUERYDIALOGCODE, 0, 0) & VU_DLGC_PUSHBUTTON)
            for (WindowRec* d = c->nextSibling; d; d = d->nextSibling)
                if (enabled(d) && (VuSendToRec(d, VM_QUERYDIALOGCODE, 0, 0) & VU_DLGC_DEFAULT))
                    return d->handle;
        return c->handle;
    }
    return 0;
}

// The items in template order; the parent of each is the window of the
// record that holds it. Answers 0 when one cannot be made.
static int createItems(VuHandle dialog, const uint8_t* tmpl, uint32_t total, Point border) {
    struct Level {
        VuHandle parent;
        uint32_t left;
    };
    // A record is pushed at most once, so total entries hold the deepest nesting.
    Level* stack = (Level*)VuAlloc(total * (uint32_t)sizeof(Level));
    if (!stack) return 0;
    uint32_t depth = 0;
    stack[depth++] = {dialog, itemAt(tmpl, 0)->childCount};
    int32_t a = g_vu.metrics.charWidth, e = g_vu.metrics.lineHeight;
    uint32_t next = 1;
    int ok = 1;
    while (depth > 0 && ok) {
        Level& top = stack[depth - 1];
        if (top.left == 0) {
            depth--;
            continue;
        }
        top.left--;
        const DialogItem* it = itemAt(tmpl, next++);
        // Items truncate where the dialog itself rounds: 3 units of width 6 give 18 / 4 = 4.
        int32_t x = it->x * a / 4, y = it->y * e / 8;
        // Items directly below the dialog are placed relative to the frame window and must clear
        // its border; nested ones count from their parent item.
        if (depth == 1) x += border.x, y += border.y;
        // The dialog owns nested items too. Each goes to the bottom of its siblings, which makes
        // the z-order the template order that the tab and group walks follow.
        VuHandle h =
            VuCreateWindow(top.parent, classOf(tmpl, it, 0), (const char*)tmpl + it->textOffset,
                           it->style, x, y, it->cx * a / 4, it->cy * e / 8, dialog, VU_HWND_BOTTOM,
                           it->id, offsetPtr(tmpl, it->ctlData), offsetPtr(tmpl, it->presParams));
        if (!h)
            ok = 0;
        else if (it->childCount)
            stack[depth++] = {h, it->childCount};
    }
    VuFree(stack);
    return ok;
}

// Makes the frame hidden and empty, sizes it, fills it, and shows it last. tmpl has to stay valid
// until the return, since the records are read throughout.
VuHandle VuCreateDialogFromBytes(VuHandle parent, VuHandle owner, VuWindowProc proc,
                                 const uint8_t* tmpl, uint32_t size, void* createParams,
                                 ResourceModule* module) {
    if (!VuWindowOf(parent) || (owner && !VuWindowOf(owner))) return 0;
    uint32_t total = VuCheckDialogTemplate(tmpl, size);
    if (!total) return 0;
    if (parent == VU_HWND_DESKTOP) parent = g_vu.desktop->handle;
    const DialogTemplate* head = (const DialogTemplate*)tmpl;
    const DialogItem* own = itemAt(tmpl, 0);

    Point origin = placeOrigin(parent, &owner, own->style);
    int32_t a = g_vu.metrics.charWidth, e = g_vu.metrics.lineHeight;
    Rect client;
    client.left = origin.x + toPixelsNearest(own->x, a, 4);
    client.bottom = origin.y + toPixelsNearest(own->y, e, 8);
    client.right = client.left + toPixelsNearest(own->cx, a, 4);
    client.top = client.bottom + toPixelsNearest(own->cy, e, 8);

    uint32_t cls = classOf(tmpl, own, 1);
    void* ctlData = offsetPtr(tmpl, own->ctlData);
    FrameCreateData create;
    if (cls == VuClassId(1)) {
        uint32_t flags = 0;
        if (ctlData) memcpy(&flags, ctlData, sizeof flags);
        // Bits outside the two masks are dropped before the dialog frame flag is added: 0x00020005
        // keeps 0x00020001.
        create = {12, (flags & 0x3FFBu) | (flags & 0xFFFF0000u) | FRM_DIALOGFRAME, nullptr, 0};
        ctlData = &create;
    }
    const char* title = own->textLength ? (const char*)tmpl + own->textOffset : nullptr;
    // Created without the visible bit and with no size, because the frame can be asked for its
    // measures once the window exists.
    VuHandle dlg =
        VuCreateWindow(parent, cls, title, own->style & ~VU_STYLE_VISIBLE, 0, 0, 0, 0, owner,
                       VU_HWND_TOP, own->id, ctlData, offsetPtr(tmpl, own->presParams));
    if (!dlg) return 0;
    VuSubclassWindow(dlg, proc ? proc : VuRepostDlgProc);

    // Works on the client rectangle, so it has to come before the frame is added around it.
    CtlFrameAlignRect(dlg, &client);
    Rect frame = client;
    VuSendMessage(dlg, VM_FRAMERECTCONVERT, (uint32_t)(uintptr_t)&frame, 0);
    // Where the client sits inside the frame: the direct items' offset.
    Point border = {client.left - frame.left, client.bottom - frame.bottom};
    // Runs after border is taken: it moves frame but not client, and the shift would otherwise end
    // up in the position of the direct items.
    keepInside(&frame, parent);
    VuSetWindowPos(dlg, 0, frame.left, frame.bottom, frame.right - frame.left,
                   frame.top - frame.bottom, VU_POS_MOVE | VU_POS_SIZE);

    if (FrameData* fd = frameDataOf(dlg)) fd->dialogModule = module;
    int made = createItems(dlg, tmpl, total, border);
    if (FrameData* fd = frameDataOf(dlg)) fd->dialogModule = nullptr;
    if (!made) {
        VuDestroyWindow(dlg);
        return 0;
    }

    WindowRec* w = VuWindowOf(dlg);
    VuHandle focus = initialFocus(w, head->focusId);
    // A nonzero answer leaves the focus alone. The procedure may also have dismissed or destroyed
    // the dialog, hence the flag test here and the window test below.
    if (VuSendMessage(dlg, VM_INITDIALOG, focus, (uint32_t)(uintptr_t)createParams) == 0) {
        FrameData* fd = frameDataOf(dlg);
        if (focus && !(fd && (fd->flags & FRAME_DISMISSED))) VuFocusDialogItem(focus);
    }
    if (!VuWindowOf(dlg)) return 0;
    FrameData* fd = frameDataOf(dlg);
    // Looked up after VM_INITDIALOG, so that a mark moved by the procedure is counted.
    if (fd) fd->defaultButton = VuFindDefaultButton(dlg);
    if ((own->style & VU_STYLE_VISIBLE) && !(fd && (fd->flags & FRAME_DISMISSED)) &&
        !VuShowWindow(dlg, 1)) {
        VuDestroyWindow(dlg);
        return 0;
    }
    return dlg;
}

VuHandle VuCreateDialogFromTemplate(VuHandle parent, VuHandle owner, VuWindowProc proc,
                                    const void* tmpl, void* createParams, ResourceModule* module) {
    if (!tmpl) return 0;
    const DialogTemplate* head = (const DialogTemplate*)tmpl;
    return VuCreateDialogFromBytes(parent, owner, proc, (const uint8_t*)tmpl, head->size,
                                   createParams, module);
}

VuHandle VuLoadDialog(VuHandle parent, VuHandle owner, VuWindowProc proc, ResourceModule* module,
                      uint32_t id, void* createParams) {
    if (!VuWindowOf(parent) || (owner && !VuWindowOf(owner))) return 0;
    uint32_t size = 0;
    void* data = nullptr;
    if (VuQueryResourceSize(module, VU_RT_DIALOG, id, &size) != 0) return 0;
    if (VuGetResource(module, VU_RT_DIALOG, id, &data) != 0 || !data) return 0;
    VuHandle dlg = VuCreateDialogFromBytes(parent, owner, proc, (const uint8_t*)data, size,
                                           createParams, module);
    // Freed after creation, which reads strings and control data straight out of data.
    VuFreeResource(data);
    return dlg;
}

uint32_t VuQueryWindowClassInfo(VuHandle window, ClassInfo* out) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 4097;
    if (out) {
        out->style = w->cls->style;
        out->proc = w->cls->proc;
        out->dataBytes = w->cls->dataBytes;
    }
    return 0;
}
