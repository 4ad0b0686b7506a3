// The item messages of menus: insert, delete, remove, query and change
// items by id or by position, their texts, attributes and check bitmaps.
#include <string.h>

#include "gfx_bitmap.h"
#include "vu_codepage.h"
#include "vu_core_internal.h"
#include "vu_menu_internal.h"

uint32_t VuMenuStripText(MenuItemEntry* e, const char* text, char out[128]);
int32_t VuMenuPutEntry(MenuData* md, int32_t pos, const MenuItemEntry* e, const char* display);
void VuMenuDropEntry(WindowRec* w, MenuData* md, int32_t i, int keep);

namespace {

// Index of the first item with the id in this menu, -1 when none.
int32_t indexOfId(MenuData* md, uint32_t id) {
    for (int32_t i = 0; i < md->count; i++)
        if (VuMenuEntry(md, i)->id == (uint16_t)id) return i;
    return -1;
}

// The menu below md (at any depth) holding the id: the submenu of md's
// item to ask, 0 when none.
WindowRec* submenuHolding(MenuData* md, uint32_t id, int depth) {
    if (depth > 64) return 0;
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        WindowRec* sw = e->submenu ? VuWindowOf(e->submenu) : 0;
        MenuData* smd = VuMenuDataOf(sw);
        if (!smd || (smd->state & MD_ITEMS_FREED)) continue;
        if (indexOfId(smd, id) >= 0 || submenuHolding(smd, id, depth + 1)) return sw;
    }
    return 0;
}

// Which messages name the item by position, and which always search.
uint32_t byIdTwin(uint32_t msg) {
    switch (msg) {
        case VM_MENUDELETEITEMAT: return VM_MENUDELETEITEM;
        case VM_MENUREMOVEITEMAT: return VM_MENUREMOVEITEM;
        case VM_MENUQUERYITEMAT: return VM_MENUQUERYITEM;
        case VM_MENUSETITEMAT: return VM_MENUSETITEM;
        case VM_MENUQUERYITEMATTRAT: return VM_MENUQUERYITEMATTR;
        case VM_MENUSETITEMATTRAT: return VM_MENUSETITEMATTR;
        case VM_MENUQUERYITEMTEXTAT: return VM_MENUQUERYITEMTEXT;
        case VM_MENUQUERYITEMTEXTLENGTHAT: return VM_MENUQUERYITEMTEXTLENGTH;
        case VM_MENUSETITEMTEXTAT: return VM_MENUSETITEMTEXT;
        case VM_MENUSETITEMHANDLEAT: return VM_MENUSETITEMHANDLE;
        case VM_MENUSETCHECKBITMAPAT: return VM_MENUSETCHECKBITMAP;
        default: return 0;
    }
}

bool alwaysSearches(uint32_t msg) {
    return (msg >= VM_MENUQUERYITEMTEXT && msg <= VM_MENUSETITEMTEXT) ||
           msg == VM_MENUSETCHECKBITMAP;
}

// The text of entry i with its marker back: "~" before the mnemonic, or
// the escape pair 1Eh c 1Fh d in place of it. A cut (at room bytes) keeps
// only whole units: a character, or the marker with its character. Answers
// the length of what fits; the whole text when room is -1.
uint32_t markedText(MenuData* md, int32_t i, char* out, uint32_t room) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    const char* t = VuMenuEntryText(md, i);
    uint32_t n = (uint32_t)strlen(t), o = 0;
    for (uint32_t k = 0; k < n;) {
        uint32_t size = (VuIsLeadByte((uint8_t)t[k]) && k + 1 < n) ? 2 : 1;
        char unit[6];
        uint32_t u = 0;
        if ((int32_t)k == e->mnemonicPos && e->escape[0] && e->escape[1]) {
            unit[u++] = '\x1E';
            unit[u++] = (char)e->escape[0];
            unit[u++] = '\x1F';
            unit[u++] = (char)e->escape[1];
        } else {
            if ((int32_t)k == e->mnemonicPos) unit[u++] = '~';
            for (uint32_t j = 0; j < size; j++) unit[u++] = t[k + j];
        }
        if (o + u > room) break;
        if (out) memcpy(out + o, unit, u);
        o += u;
        k += size;
    }
    return o;
}

// The marked text in a buffer of size bytes, cut and zero-terminated.
int32_t queryText(MenuData* md, int32_t i, uint32_t size, char* buffer) {
    if (!buffer || !size) return 0;
    uint32_t n = markedText(md, i, buffer, size - 1);
    buffer[n] = 0;
    return (int32_t)n;
}

// A copy of an entry: its header only (text items have no handle field).
MenuItemEntry copyEntry(const MenuItemEntry* e) {
    MenuItemEntry n;
    memset(&n, 0, sizeof n);
    memcpy(&n, e, VuMenuEntrySize(e->style));
    return n;
}

bool menuVisible(WindowRec* w) { return (w->style & VU_STYLE_VISIBLE) != 0; }

void deleteOwned(MenuItemEntry* e) {
    if ((e->flags & MIF_OWNS_BITMAP) && e->handle)
        GfxDeleteBitmap((BitmapRec*)(uintptr_t)e->handle);
    e->flags &= (uint8_t)~MIF_OWNS_BITMAP;
}

// A submenu window handed in becomes this menu's: owned by it, under the
// object window, hidden, no bar and no root.
void adoptSubmenu(WindowRec* w, VuHandle sub) {
    WindowRec* sw = VuWindowOf(sub);
    if (!sw || sw == w) return;
    VuSetOwner(sub, w->handle);
    VuSetParent(sub, VU_HWND_OBJECT, 0);
    sw = VuWindowOf(sub);
    if (!sw) return;
    sw->style = 0x14000000u | (sw->style & 0xFFFFu & ~(uint32_t)(MS_ACTIONBAR | MS_ROOT));
    if (MenuData* smd = VuMenuDataOf(sw)) smd->style = sw->style;
}

int32_t insertItem(WindowRec* w, MenuData* md, const MenuItem* item, const char* text) {
    if (!item || item->position < -1 || item->position > md->count) return -1;
    uint16_t style = VuMenuNormaliseStyle(item->style);
    MenuItemEntry e;
    memset(&e, 0, sizeof e);
    e.attribute = item->attribute;
    e.id = item->id;
    e.mnemonicX = e.mnemonicWidth = e.textWidth = e.mnemonicPos = -1;
    WindowRec* sw = item->submenu ? VuWindowOf(item->submenu) : 0;
    if (sw && sw != w) {
        style |= MIS_SUBMENU;
        e.submenu = item->submenu;
    } else {
        style &= (uint16_t)~MIS_SUBMENU;
    }
    e.style = style;
    e.handle = (style & MIS_TEXT) ? 0 : item->handle;
    char display[128] = "";
    if (style & MIS_TEXT) VuMenuStripText(&e, text, display);
    int32_t at = VuMenuPutEntry(md, item->position, &e, display);
    if (at < 0) return -1;
    if (e.submenu) adoptSubmenu(w, e.submenu);
    VuMenuRelayout(w);
    return at;
}

// Replaces the entry's bytes: header of its (new) style, then the text of
// a text item (other items carry none).
int rewriteEntry(MenuData* md, int32_t i, const MenuItemEntry* e, const char* text) {
    uint32_t head = VuMenuEntrySize(e->style);
    char copy[128] = "";
    if (e->style & MIS_TEXT) {
        uint32_t n = (uint32_t)strlen(text) + 1;
        memcpy(copy, text, n > sizeof copy ? sizeof copy : n);
        copy[sizeof copy - 1] = 0;
    }
    uint32_t n = (e->style & MIS_TEXT) ? (uint32_t)strlen(copy) + 1 : 0;
    if (CtlItemWrite(md->items, i, head, n, copy, 1) < 0) return 0;
    CtlItemWrite(md->items, i, 0, head, e, 0);
    return 1;
}

// Replaces the item's style, attribute, id, submenu and handle. A text item
// that stays one keeps its text and mnemonic; the mark bitmaps, the
// measurements and the ownership of the bitmap go. A new submenu is taken
// over as by an insertion; one that is no longer the item's is let go as by
// a removal: it survives, owned by no one.
int setItem(WindowRec* w, MenuData* md, int32_t i, const MenuItem* in) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (!in || !e) return 0;
    const bool wasText = (e->style & MIS_TEXT) != 0;
    const VuHandle old = e->submenu;
    char text[128] = "";
    if (wasText) {
        strncpy(text, VuMenuEntryText(md, i), sizeof text - 1);
        text[sizeof text - 1] = 0;
    }
    MenuItemEntry n = copyEntry(e);
    n.style = VuMenuNormaliseStyle(in->style);
    n.attribute = in->attribute;
    n.id = in->id;
    WindowRec* sw = in->submenu ? VuWindowOf(in->submenu) : 0;
    if (sw && sw != w) {
        n.style |= MIS_SUBMENU;
        n.submenu = in->submenu;
    } else {
        n.style &= (uint16_t)~MIS_SUBMENU;
        n.submenu = 0;
    }
    n.handle = (n.style & MIS_TEXT) ? 0 : in->handle;
    if (!wasText || !(n.style & MIS_TEXT)) {
        n.mnemonicPos = -1;
        n.escape[0] = n.escape[1] = 0;
    }
    n.markBitmap = n.noMarkBitmap = 0;
    n.mnemonicX = n.mnemonicWidth = n.textWidth = -1;
    n.flags &= (uint8_t)~MIF_OWNS_BITMAP;
    if (!rewriteEntry(md, i, &n, text)) return 0;
    WindowRec* ow = old ? VuWindowOf(old) : 0;
    if (ow && ow != w && old != n.submenu) ow->owner = 0;
    if (n.submenu) adoptSubmenu(w, n.submenu);
    VuMenuRelayout(w);
    return 1;
}

void redrawIfShown(WindowRec* w, int32_t i) {
    if (menuVisible(w)) VuMenuRedrawItem(w, i);
}

// Every open submenu along the selection, repainted whole.
void invalidateOpenChain(MenuData* md) {
    for (int depth = 0; md && depth < 64; depth++) {
        MenuItemEntry* e = VuMenuEntry(md, md->selected);
        if (!e || !(md->state & MD_SUBMENU_OPEN) || !e->submenu) return;
        WindowRec* sw = VuWindowOf(e->submenu);
        if (!sw) return;
        VuInvalidateRect(sw->handle, nullptr, 0);
        md = VuMenuDataOf(sw);
    }
}

int32_t itemHere(WindowRec* w, MenuData* md, uint32_t msg, int32_t i, uint32_t p1, uint32_t p2) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    switch (msg) {
        case VM_MENUDELETEITEM:
        case VM_MENUREMOVEITEM:
            VuMenuDropEntry(w, md, i, msg == VM_MENUREMOVEITEM);
            VuMenuRelayout(w);
            return md->count;
        case VM_MENUQUERYITEM: {
            MenuItem* out = (MenuItem*)(uintptr_t)p2;
            if (!out) return 0;
            out->position = (int16_t)i;
            out->style = e->style;
            out->attribute = e->attribute;
            out->id = e->id;
            out->submenu = e->submenu;
            out->handle = VuMenuEntryHasHandle(e->style) ? e->handle : 0;
            e->flags &= (uint8_t)~MIF_OWNS_BITMAP;  // the caller has it now
            return 1;
        }
        case VM_MENUSETITEM: return setItem(w, md, i, (const MenuItem*)(uintptr_t)p2);
        case VM_MENUQUERYITEMTEXT:
            if (!(e->style & MIS_TEXT)) return 0;
            return queryText(md, i, p1 >> 16, (char*)(uintptr_t)p2);
        case VM_MENUQUERYITEMTEXTLENGTH:
            return (e->style & MIS_TEXT) ? (int32_t)markedText(md, i, nullptr, 0xFFFFFFFFu) : 0;
        case VM_MENUSETITEMHANDLE:
            if (!(e->style & (MIS_BITMAP | MIS_OWNERDRAW))) return 0;
            if (e->handle != p2) deleteOwned(e);
            e->handle = p2;
            e->flags &= (uint8_t)~MIF_OWNS_BITMAP;
            VuMenuRelayout(w);
            return 1;
        case VM_MENUSETITEMTEXT: {
            if (!(e->style & MIS_TEXT)) return 0;
            MenuItemEntry n = copyEntry(e);
            char display[128];
            VuMenuStripText(&n, (const char*)(uintptr_t)p2, display);
            if (!rewriteEntry(md, i, &n, display)) return 0;
            VuMenuRelayout(w);
            return 1;
        }
        case VM_MENUITEMPOSFROMID:
            if (p2) *(VuHandle*)(uintptr_t)p2 = w->handle;
            return i;
        case VM_MENUQUERYITEMATTR: return e->attribute & (uint16_t)p2;
        case VM_MENUSETITEMATTR: {
            uint16_t mask = (uint16_t)p2, values = (uint16_t)(p2 >> 16);
            uint16_t old = e->attribute;
            e->attribute = (uint16_t)((old & ~mask) | (values & mask));
            if (e->attribute != old) {
                redrawIfShown(w, i);
                if (i == md->selected && ((old ^ e->attribute) & MIA_DISABLED))
                    invalidateOpenChain(md);
            }
            return 1;
        }
        case VM_MENUQUERYITEMRECT: {
            Rect* out = (Rect*)(uintptr_t)p2;
            if (md->width == -1) {
                int32_t cx = w->cx, cy = w->cy;
                VuMenuLayout(w, md, &cx, &cy);
            }
            e = VuMenuEntry(md, i);
            if (out) *out = {e->x, e->y, e->x + e->cx, e->y + e->cy};
            return (int32_t)w->handle;
        }
        case VM_MENUSETCHECKBITMAP:
            if (p1 >> 16)
                e->markBitmap = (BitmapRec*)(uintptr_t)p2;
            else
                e->noMarkBitmap = (BitmapRec*)(uintptr_t)p2;
            redrawIfShown(w, i);
            return 1;
    }
    return 0;
}

// The answer for an item that is not there.
int32_t missing(MenuData* md, uint32_t msg) {
    switch (msg) {
        case VM_MENUDELETEITEM:
        case VM_MENUREMOVEITEM: return md->count;
        case VM_MENUITEMPOSFROMID: return -1;
        default: return 0;
    }
}

}  // namespace

int VuMenuIsItemMessage(uint32_t msg) {
    return (msg >= VM_MENUINSERTITEM && msg <= VM_MENUQUERYITEMCOUNT) || msg == VM_MENUREMOVEITEM ||
           (msg >= VM_MENUQUERYITEMTEXT && msg <= VM_MENUSETITEMATTR) ||
           msg == VM_MENUQUERYITEMRECT ||
           (msg >= VM_MENUDELETEITEMAT && msg <= VM_MENUSETITEMHANDLEAT) ||
           msg == VM_MENUSETCHECKBITMAPAT || msg == VM_MENUSETCHECKBITMAP;
}

int32_t VuMenuItemMessage(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    MenuData* md = VuMenuDataOf(w);
    if (!md || (md->state & MD_ITEMS_FREED) || !md->items) return 0;
    switch (msg) {
        case VM_MENUINSERTITEM:
            return insertItem(w, md, (const MenuItem*)(uintptr_t)p1, (const char*)(uintptr_t)p2);
        case VM_MENUQUERYITEMCOUNT: return md->count;
        case VM_MENUITEMIDFROMPOS: {
            MenuItemEntry* e = VuMenuEntry(md, (int16_t)p1);
            return e ? e->id : -1;
        }
    }
    if (uint32_t twin = byIdTwin(msg)) {
        int32_t i = (int16_t)p1;
        if (!VuMenuEntry(md, i)) return missing(md, twin);
        return itemHere(w, md, twin, i, p1, p2);
    }
    uint32_t id = p1 & 0xFFFF;
    int32_t i = indexOfId(md, id);
    if (i >= 0) return itemHere(w, md, msg, i, p1, p2);
    if (alwaysSearches(msg) || (p1 >> 16) == 1)
        if (WindowRec* sw = submenuHolding(md, id, 0)) return VuSendToRec(sw, msg, p1, p2);
    return missing(md, msg);
}

void VuMenuSysValueChanged(WindowRec* w, uint32_t first, uint32_t last) {
    if (first > 66 || last < 66) return;
    MenuData* md = VuMenuDataOf(w);
    if (!md || !md->items) return;
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        if (!(e->style & MIS_TEXT) || e->mnemonicPos < 0 || !e->escape[0] || !e->escape[1])
            continue;
        char* t = (char*)VuMenuEntryText(md, i);
        if ((size_t)e->mnemonicPos < strlen(t)) t[e->mnemonicPos] = (char)e->escape[0];
        e->mnemonicX = e->mnemonicWidth = e->textWidth = -1;
    }
    md->width = -1;
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        if (WindowRec* sw = e->submenu ? VuWindowOf(e->submenu) : 0)
            if (sw != w) VuSendToRec(sw, VM_SYSVALUECHANGE, first, last);
    }
}

int VuMenuDispatch(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2, int32_t* answer) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    MenuData* md = VuMenuDataOf(w);
    if (md) md->style = w->style;
    *answer = 0;
    if (msg == VM_CREATE) {
        *answer = VuMenuCreate(w, (const uint8_t*)(uintptr_t)p1);
        return 1;
    }
    if (!md || (md->state & MD_ITEMS_FREED)) return msg == VM_DESTROY || VuMenuIsItemMessage(msg);
    switch (msg) {
        case VM_DESTROY: VuMenuDestroy(w); return 1;
        case VM_PAINT: VuMenuPaint(w); return 1;
        case VM_ADJUSTPOSITION: {
            PositionRec* r = (PositionRec*)(uintptr_t)p1;
            if (r && (r->flags & VU_POS_SIZE)) VuMenuLayout(w, md, &r->cx, &r->cy);
            return 1;
        }
        case VM_SYSVALUECHANGE: VuMenuSysValueChanged(w, p1, p2); return 1;
    }
    if (!VuMenuIsItemMessage(msg)) return 0;
    *answer = VuMenuItemMessage(w, msg, p1, p2);
    return 1;
}
