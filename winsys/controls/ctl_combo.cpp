// The combo box (class #2): an entry field with a list box whose items can be
// copied into it, in three kinds (simple, drop-down, drop-down list). This
// file makes and lays out the children, passes their messages on and keeps
// them in step.
#include <string.h>

#include "ctl.h"
#include "ctl_combo.h"
#include "ctl_list.h"
#include "gfx_dc.h"
#include "font.h"
#include "gfx_draw.h"

namespace {

// Create refuses the window when any of these bits is set. Bits 0 to 3 lie outside the mask: three
// of them hold the kind and the fourth is kListHScroll.
constexpr uint32_t kRefusedStyle = 0xCFF0;
constexpr uint32_t kListHScroll = 0x0008;
constexpr uint32_t kTextMax = 256;  // 255 bytes and the zero

int32_t Bcx() { return g_vu.metrics.sysValues[0]; }
int32_t Bcy() { return g_vu.metrics.sysValues[1]; }
int32_t Sbw() { return g_vu.metrics.sysValues[4]; }
int32_t BtnW() { return g_vu.metrics.bitmapSize[0][0]; }
bool DropDown(const ComboBoxData* d) { return d->kind != CBS_SIMPLE; }

// The system metrics are stored first, so fh and ext hold usable values even when no presentation
// space can be had or the font query fails.
void ReadFont(WindowRec* w, ComboBoxData* d) {
    d->fh = g_vu.metrics.lineHeight;
    d->ext = g_vu.metrics.externalLeading;
    PresSpace* ps = VuGetPresSpace(w->handle);
    if (!ps) return;
    FontMetrics fm;
    if (GfxQueryFontMetrics(ps, (int32_t)sizeof fm, &fm)) {
        d->fh = fm.cell_height;
        d->ext = fm.external_leading;
    }
    VuReleasePresSpace(ps);
}

// The three rectangles for the window's present size.
void Lay(WindowRec* w, ComboBoxData* d) {
    // Rectangles here have y growing upwards, so top is greater than bottom. With cx 200, cy 100,
    // borders of 1, a button 20 wide, fh 16 and ext 0, a drop-down kind gets an entry from 3,81 to
    // 176,97, a button from 179,79 to 199,99 and a list from 0,12 to 200,80.
    int32_t cx = w->cx, cy = w->cy, bcx = Bcx(), bcy = Bcy();
    d->entryRect = d->buttonRect = d->listRect = Rect{0, 0, 0, 0};
    if (cx <= 0 || cy <= 0) return;
    int32_t w0 = cx - 4 * bcx;
    int32_t entryRight = w0;
    if (DropDown(d)) entryRight = w0 < BtnW() ? 0 : w0 - BtnW();
    Rect& e = d->entryRect;
    e.left = 3 * bcx;
    e.right = entryRight;
    bool above = (d->state & CB_ABOVE) != 0;
    if (above) {
        e.bottom = 3 * bcy;
        e.top = d->fh + 3 * bcy;
    } else {
        e.bottom = cy - d->fh - 3 * bcy;
        e.top = cy - 3 * bcy;
    }
    Rect& l = d->listRect;
    l.left = 0;
    l.right = cx;
    int32_t p = d->fh + d->ext;
    // p is the divisor for the row count below, so it must not be zero.
    if (p <= 0) p = 1;
    // The list overlaps the entry's frame by one border and is cut to whole rows plus four
    // borders. In the example above, (80 - 2) / 16 gives 4 rows, so the list is 4 * 16 + 4 = 68
    // high. With CB_ABOVE the entry sits at the bottom instead, from y 3 to 19, and the list runs
    // from 20 to 88.
    if (above) {
        l.bottom = e.top + bcy;
        int32_t rows = (cy - l.bottom - 2 * bcy) / p;
        l.top = l.bottom + rows * p + 4 * bcy;
    } else {
        l.top = e.bottom - bcy;
        int32_t rows = (l.top - 2 * bcy) / p;
        l.bottom = l.top - (rows * p + 4 * bcy);
    }
    if (DropDown(d)) {
        Rect& b = d->buttonRect;
        b.left = cx - bcx - BtnW();
        b.right = cx - bcx;
        b.bottom = e.bottom - 2 * bcy;
        b.top = e.top + 2 * bcy;
    }
}

// The list rectangle where the list box is placed: in desktop coordinates
// for the drop-down kinds.
Rect ListPlace(WindowRec* w, ComboBoxData* d) {
    Rect r = d->listRect;
    // A drop-down list is not a child of the combo box, so its place has to be mapped to the
    // desktop. The simple kind's list is a child, and listRect already is in its parent's
    // coordinates.
    if (DropDown(d)) {
        Point pts[2] = {{r.left, r.bottom}, {r.right, r.top}};
        VuMapWindowPoints(w->handle, VU_HWND_DESKTOP, pts, 2);
        r = {pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    }
    return r;
}

// Create installs these four procedures, but they are defined at the end because they call the
// shared helpers.
int32_t ListProc(VuHandle list, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t ScrollProc(VuHandle bar, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t EntryListKindProc(VuHandle entry, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t EntryProc(VuHandle entry, uint32_t msg, uint32_t p1, uint32_t p2);

// The children get their own procedures back first: a child that outlives
// the record (destroyed by the window core after the combo box) must still
// run its own destruction, which the subclass procedures could not reach.
void DestroyChildren(ComboBoxData* d) {
    // The list's scroll bars keep ScrollProc, which passes messages on only while the combo box
    // still has its record. Callers therefore run this before they free the record and clear
    // w->data.
    if (d->entry && d->entryProc) VuSubclassWindow(d->entry, d->entryProc);
    if (d->list && d->listProc) VuSubclassWindow(d->list, d->listProc);
    if (d->entry) VuDestroyWindow(d->entry);
    if (d->list) VuDestroyWindow(d->list);
    d->entry = d->list = 0;
}

// Returns 0 on success and 1 on failure, as the answer to VM_CREATE. The children are made before
// their handles are stored, so a notification that one sends during its own creation matches
// neither handle in ChildNotify and is dropped.
int32_t Create(WindowRec* w, const uint8_t* ctlData, const CreateParams* cp) {
    uint32_t style = w->style;
    // The kind must be exactly 1, 2 or 4. A combination such as 3, or none at all, is refused.
    uint32_t kind = style & 7;
    if ((style & kRefusedStyle) ||
        (kind != CBS_SIMPLE && kind != CBS_DROPDOWN && kind != CBS_DROPDOWNLIST))
        return 1;
    ComboBoxData* d = (ComboBoxData*)VuAlloc(sizeof(ComboBoxData));
    if (!d) return 1;
    memset(d, 0, sizeof *d);
    d->kind = (int32_t)kind;
    // The record is attached before the children exist, because CtlComboBoxProc answers 0 to
    // everything but VM_CREATE while w->data is null.
    w->data = d;
    ReadFont(w, d);
    Lay(w, d);
    // The list window's place is taken before listRect is reduced. The window covers the whole
    // rectangle, while the stored one then leaves out the borders and the scroll bar's width at
    // the right.
    Rect l = ListPlace(w, d);
    int32_t bcx = Bcx(), bcy = Bcy();
    d->listRect.left += bcx;
    d->listRect.bottom += bcy;
    d->listRect.right -= bcx + Sbw();
    d->listRect.top -= bcy;
    VuHandle self = w->handle;
    // A drop-down list waits under VU_HWND_OBJECT until ComboShowList moves it to the desktop. Its
    // owner is the combo box in every kind, and ComboOfChild relies on that.
    VuHandle listParent = DropDown(d) ? VU_HWND_OBJECT : self;
    // Only two bits of the combo box's style reach the list, and the rest is fixed. One of the two
    // is kListHScroll, which also decides below whether a second scroll bar is looked up.
    uint32_t listStyle = (style & 0x40000008) | 0x94000024;
    d->list =
        VuCreateWindow(listParent, VuClassId(7), 0, listStyle, l.left, l.bottom, l.right - l.left,
                       l.top - l.bottom, self, VU_HWND_TOP, CB_LIST_ID, nullptr, nullptr);
    ClassInfo ci = {};
    // If the class query fails, scrollProc stays null and the bars are not subclassed, since
    // ScrollProc would have nothing to pass their messages to.
    if (VuQueryClassInfo(g_vu.anchor, VuClassId(8), &ci)) d->scrollProc = ci.proc;
    if (d->list) {
        d->listProc = VuSubclassWindow(d->list, ListProc);
        VuHandle bars[2] = {VuWindowFromId(d->list, 0xC001),
                            (style & kListHScroll) ? VuWindowFromId(d->list, 0xC002) : 0};
        for (VuHandle bar : bars)
            if (bar && d->scrollProc) VuSubclassWindow(bar, ScrollProc);
    }
#pragma pack(push, 1)
    struct {
        uint16_t size, limit, first, last;
        uint32_t extra;
    } entryData = {12, 260, 0, 0, 0};
#pragma pack(pop)
    static_assert(sizeof entryData == 12, "the entry field's control data is 12 bytes");
    // The caller's control data counts only when its first four bytes read as 12, the length of
    // the block. Then its last four bytes replace extra, while the limit of 260 stays. The data
    // must have 4 readable bytes, and 12 if the first value is 12.
    if (ctlData) {
        uint32_t lead;
        memcpy(&lead, ctlData, 4);
        if (lead == 12) memcpy(&entryData.extra, ctlData + 8, 4);
    }
    // The drop-down list kind starts with an empty entry, because its text comes only from list
    // items.
    const char* text = kind == CBS_DROPDOWNLIST || !cp ? nullptr : (const char*)(uintptr_t)cp->text;
    Rect& e = d->entryRect;
    d->entry = VuCreateWindow(self, VuClassId(6), text, (style & 0x40000000) | 0x80010004, e.left,
                              e.bottom, e.right - e.left, e.top - e.bottom, self, VU_HWND_TOP,
                              CB_ENTRY_ID, &entryData, nullptr);
    // The entry field is not subclassed yet, so entryProc is null and DestroyChildren gives back
    // only the list's procedure. w->data is cleared so that later messages do not reach the freed
    // record.
    if (!d->list || !d->entry || !VuWindowOf(self)) {
        DestroyChildren(d);
        VuFree(d);
        w->data = nullptr;
        return 1;
    }
    d->entryProc =
        VuSubclassWindow(d->entry, kind == CBS_DROPDOWNLIST ? EntryListKindProc : EntryProc);
    d->borderColour = -19;
    d->backgroundColour = -47;
    return 0;
}

int32_t ToEntry(ComboBoxData* d, uint32_t msg, uint32_t p1, uint32_t p2) {
    return d->entry ? VuSendMessage(d->entry, msg, p1, p2) : 0;
}
int32_t ToList(ComboBoxData* d, uint32_t msg, uint32_t p1, uint32_t p2) {
    return d->list ? VuSendMessage(d->list, msg, p1, p2) : 0;
}

// buf must hold kTextMax bytes. It is made empty first, so it is a valid string even without an
// entry field.
int32_t EntryText(ComboBoxData* d, char* buf) {
    buf[0] = 0;
    return d->entry ? VuQueryWindowText(d->entry, kTextMax, buf) : 0;
}

// Selects the list item whose text equals the entry text, or nothing.
void SelectFromEntry(ComboBoxData* d) {
    char text[kTextMax];
    EntryText(d, text);
    int32_t found = ToList(d, VM_LISTSEARCHSTRING, 0xFFFF0000u | 2, (uint32_t)(uintptr_t)text);
    // Selecting below makes the list send LISTN_SELECT. The flag stops ChildNotify from copying
    // the item back over the text the user is typing.
    d->sync |= CB_SYNC_SELECTING;
    // An empty entry field clears the selection, whatever the search returned.
    if (found >= 0 && text[0]) {
        // During a copy the selection is already the source of the text and must stay. If items 1
        // and 3 have the same text and the user picks 3, the search could find 1 and move the
        // selection there.
        if (!(d->sync & CB_SYNC_COPYING)) {
            ToList(d, VM_LISTSELECTITEM, (uint32_t)found, 1);
            ToList(d, VM_LISTSETTOPINDEX, (uint32_t)found, 0);
        }
    } else {
        int32_t sel = ToList(d, VM_LISTQUERYSELECTION, (uint32_t)-1, 0);
        if (sel >= 0) ToList(d, VM_LISTSELECTITEM, (uint32_t)sel, 0);
    }
    d->sync &= ~CB_SYNC_SELECTING;
}

// The notification code is in the high half of p1 and p2 is the child's handle. Each ComboNotify
// runs the owner's code, which may destroy the combo box, so the record is looked up again through
// the saved handle before it is used.
void ChildNotify(WindowRec* w, ComboBoxData* d, uint32_t p1, uint32_t p2) {
    uint32_t code = p1 >> 16;
    VuHandle self = w->handle;
    if (p2 == d->entry) {
        if (code == ENTRYN_CHANGE) {
            ComboNotify(w, COMBON_EDITCHANGE);
            if (!(d = ComboDataOf(VuWindowOf(self)))) return;
            if (d->kind != CBS_DROPDOWNLIST) SelectFromEntry(d);
        } else if (code == ENTRYN_SCROLL) {
            ComboNotify(w, COMBON_EDITSCROLL);
        } else if (code == ENTRYN_MEMERROR) {
            ComboNotify(w, COMBON_MEMERROR);
        }
        return;
    }
    if (p2 != d->list) return;
    if (code == LISTN_SELECT) {
        ComboNotify(w, COMBON_LISTSELECT);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return;
        // The owner has been told of the selection in either case. Only a selection that did not
        // come from the combo box itself is copied into the entry field.
        if (!(d->sync & CB_SYNC_SELECTING)) {
            ComboCopySelection(w, d);
            if (!(d = ComboDataOf(VuWindowOf(self)))) return;
            int32_t len = d->entry ? VuQueryWindowTextLength(d->entry) : 0;
            // The low half is the start and the high half the end of the selection: for a text of
            // 4 bytes this sends 0x00040000, from 0 to 4.
            ToEntry(d, VM_ENTRYSETSEL, (uint32_t)len << 16, 0);
        }
    } else if (code == LISTN_SCROLL) {
        ComboNotify(w, COMBON_LISTSCROLL);
    } else if (code == LISTN_ENTER) {
        ComboNotify(w, COMBON_ENTER);
    }
}

// Parameter 15 makes the font be read again and the children laid out anew. Parameters 3, 4 and 11
// are handed down to both children.
void PresParamChanged(WindowRec* w, ComboBoxData* d, uint32_t id) {
    VuHandle self = w->handle;
    if (id == 15) {
        // The position is read before the new layout, so that the parent repaints the area the
        // combo box covered until now.
        PositionRec pos = {};
        VuQueryWindowPos(self, &pos);
        ReadFont(w, d);
        ComboRelayout(w, d, true);
        if (w->parent) {
            Rect old = {pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
            VuInvalidateRect(w->parent->handle, &old, 1);
        }
    } else if (id == 3 || id == 4 || id == 11) {
        uint8_t value[40];
        uint32_t found = 0;
        // Only a value set on the combo box itself is taken. Without one the children get -47 as a
        // four-byte value, so an earlier setting does not linger in them.
        int32_t n = VuQueryPresParam(self, id, 0, &found, sizeof value, value, VU_QPF_NOINHERIT);
        if (n <= 0) {
            int32_t dflt = -47;
            memcpy(value, &dflt, 4);
            n = 4;
        }
        if (d->list) VuSetPresParam(d->list, id, (uint32_t)n, value);
        if (d->entry) VuSetPresParam(d->entry, id, (uint32_t)n, value);
    }
    if (!(d = ComboDataOf(VuWindowOf(self)))) return;
    d->borderColour = -19;
    d->backgroundColour = -47;
    if (id != 15) VuInvalidateRect(self, nullptr, 1);
}

// CtlComboBoxProc tests this and PassedToList before its switch, so a message accepted here never
// reaches a case there. Inserting and deleting items must stay out of both tests, or itemCount
// would no longer be kept.
bool PassedToEntry(uint32_t msg) {
    return msg == VM_SETPARAMS || msg == VM_QUERYPARAMS || msg == VM_SELECTION ||
           (msg >= VM_ENTRYQUERYCHANGED && msg <= VM_ENTRYSETFIRSTCHAR) || msg == 0x14C ||
           (msg >= 0x4C0 && msg <= 0x4FF);
}
bool PassedToList(uint32_t msg) {
    return msg == VM_LISTQUERYCOUNT || msg == VM_LISTSETTOPINDEX ||
           (msg >= VM_LISTSELECTITEM && msg <= VM_LISTSEARCHSTRING) || msg == VM_LISTQUERYTOPINDEX;
}

}  // namespace

// The search goes by owner and not by parent, because a drop-down list's parent is the object
// window or the desktop. *combo is written even when the result is null, and may then be null too.
ComboBoxData* ComboOfChild(VuHandle child, WindowRec** combo) {
    WindowRec* c = VuWindowOf(child);
    WindowRec* w = c ? c->owner : nullptr;
    *combo = w;
    return ComboDataOf(w);
}

// The message is sent, not posted, so the owner has acted on it by the time this returns. Callers
// that go on using the record must fetch it again. Code 2 from a combo box with id 0x65 gives
// 0x00020065.
void ComboNotify(WindowRec* w, uint32_t code) {
    VuHandle owner = VuQueryWindow(w->handle, VU_QW_OWNER);
    if (owner) VuSendMessage(owner, VM_CONTROLNOTIFY, (code << 16) | w->id, w->handle);
}

void ComboRelayout(WindowRec* w, ComboBoxData* d, bool moveEntry) {
    Lay(w, d);
    VuHandle self = w->handle;
    if (moveEntry && d->entry) {
        const Rect& e = d->entryRect;
        VuSetWindowPos(d->entry, VU_HWND_TOP, e.left, e.bottom, e.right - e.left, e.top - e.bottom,
                       7);
    }
    // Moving the entry field sends messages, so the record is looked up again before the list is
    // placed.
    if (!(d = ComboDataOf(VuWindowOf(self))) || !d->list) return;
    Rect l = ListPlace(w, d);
    VuSetWindowPos(d->list, VU_HWND_TOP, l.left, l.bottom, l.right - l.left, l.top - l.bottom,
                   moveEntry ? 7 : 6);
}

void ComboShowList(WindowRec* w, ComboBoxData* d, bool show) {
    VuHandle self = w->handle;
    if (show) {
        // The owner is told before the list appears, so it can still fill it. CB_SHOWN is set only
        // at the end, so VM_COMBOQUERYLISTSHOWING still answers 0 during this call.
        ComboNotify(w, COMBON_SHOWLIST);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return;
        if (d->list) VuSetParent(d->list, VU_HWND_DESKTOP, 1);
    } else {
        if (d->list) VuSetParent(d->list, VU_HWND_OBJECT, 1);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return;
        // Hiding the list also releases the button and repaints just its rectangle.
        if (DropDown(d)) {
            d->state &= ~CB_PRESSED;
            VuInvalidateRect(self, &d->buttonRect, 0);
        }
    }
    if (show)
        d->state |= CB_SHOWN;
    else
        d->state &= ~CB_SHOWN;
}

void ComboCopySelection(WindowRec* w, ComboBoxData* d) {
    VuHandle self = w->handle;
    // Setting the entry's text can come back as ENTRYN_CHANGE and run SelectFromEntry, which
    // leaves the list's selection alone while this flag is set. Without a selected item the entry
    // field keeps its text.
    d->sync |= CB_SYNC_COPYING;
    int32_t sel = ToList(d, VM_LISTQUERYSELECTION, (uint32_t)-1, 0);
    if (sel >= 0) {
        char text[kTextMax];
        text[0] = 0;
        // The item index goes in the low half and the buffer size in the high half: item 3 gives
        // 0x01000003.
        ToList(d, VM_LISTQUERYITEMTEXT, (uint32_t)sel | (kTextMax << 16),
               (uint32_t)(uintptr_t)text);
        if (d->entry) VuSetWindowText(d->entry, text);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return;
        ToEntry(d, VM_ENTRYSETFIRSTCHAR, 0, 0);
        // The whole text is selected, from 0 to 0xFFFF. The drop-down list kind can pass 0,
        // because EntryListKindProc puts in the text's real length itself.
        ToEntry(d, VM_ENTRYSETSEL, d->kind == CBS_DROPDOWNLIST ? 0 : 0xFFFF0000u, 0);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return;
    }
    d->sync &= ~CB_SYNC_COPYING;
}

// Selects an item as the combo box's own change: the entry field keeps its
// text.
void ComboSelect(ComboBoxData* d, int32_t index) {
    // The flag holds back only the copy into the entry field. The owner still receives
    // COMBON_LISTSELECT.
    d->sync |= CB_SYNC_SELECTING;
    ToList(d, VM_LISTSELECTITEM, (uint32_t)index, 1);
    d->sync &= ~CB_SYNC_SELECTING;
}

// VM_CREATE is handled before the record is looked up, as there is none yet. After that, messages
// for the entry field or the list are passed straight on, the switch handles the combo box's own,
// and the rest go to the default procedure. Once VM_DESTROY has cleared w->data, everything is
// answered with 0.
int32_t CtlComboBoxProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (msg == VM_CREATE)
        return Create(w, (const uint8_t*)(uintptr_t)p1, (const CreateParams*)(uintptr_t)p2);
    ComboBoxData* d = ComboDataOf(w);
    if (!d) return 0;
    if (PassedToEntry(msg)) return ToEntry(d, msg, p1, p2);
    if (PassedToList(msg)) return ToList(d, msg, p1, p2);
    switch (msg) {
        case VM_COMBOSHOWLIST:
            // The simple kind's list is its own child and always shown.
            if (!DropDown(d)) return 0;
            // A request for the present state changes nothing and answers 0. The same test in the
            // cases below is what lets them flip the bit with an exclusive or.
            if (((d->state & CB_SHOWN) != 0) == (p1 != 0)) return 0;
            ComboShowList(w, d, p1 != 0);
            return 1;
        case VM_COMBOSETHILITE:
            if (((d->state & CB_PRESSED) != 0) == (p1 != 0)) return 0;
            d->state ^= CB_PRESSED;
            VuInvalidateRect(window, &d->buttonRect, 0);
            return 1;
        case VM_COMBOQUERYLISTSHOWING: return (d->state & CB_SHOWN) ? 1 : 0;
        case VM_COMBOSETLISTABOVE:
            if (((d->state & CB_ABOVE) != 0) == (p1 != 0)) return 0;
            d->state ^= CB_ABOVE;
            ComboRelayout(w, d, false);
            return 1;
        case VM_COMBOQUERYLISTABOVE: return (d->state & CB_ABOVE) ? 1 : 0;
        case VM_COMBOFOCUSENTRY:
            if (d->entry) VuSetFocus(VU_HWND_DESKTOP, d->entry);
            if (!(d = ComboDataOf(VuWindowOf(window)))) return 0;
            ToEntry(d, VM_ENTRYSETSEL, 0x7FFF0000u, 0);
            ToEntry(d, VM_SELECTION, 1, 0);
            return 0;
        case VM_LISTINSERTITEM: {
            int32_t r = ToList(d, msg, p1, p2);
            // The results -2 and -3 are not counted as an added item. The record is fetched again
            // because handling the message may have ended the combo box.
            if ((d = ComboDataOf(VuWindowOf(window))) && r != -2 && r != -3 && d->list)
                d->itemCount++;
            return r;
        }
        case VM_LISTDELETEITEM: {
            int32_t r = ToList(d, msg, p1, p2);
            // The list's answer to a deletion is taken as the new count, not subtracted from the
            // old one.
            if ((d = ComboDataOf(VuWindowOf(window))) && d->list) d->itemCount = r;
            return r;
        }
        case VM_LISTDELETEALL: {
            int32_t r = ToList(d, msg, p1, p2);
            if ((d = ComboDataOf(VuWindowOf(window)))) d->itemCount = 0;
            return r;
        }
        case VM_DESTROY:
            // The timer and the children must go before the record does, since their messages use
            // it.
            VuStopTimer(g_vu.anchor, window, CB_TIMER);
            DestroyChildren(d);
            VuFree(d);
            w->data = nullptr;
            return 0;
        case VM_ENABLE:
            if (d->list) VuEnableWindow(d->list, (int)p1);
            if ((d = ComboDataOf(VuWindowOf(window))) && d->entry)
                VuEnableWindow(d->entry, (int)p1);
            VuInvalidateRect(window, nullptr, 1);
            return 0;
        case VM_POSITIONCHANGED:
            // A change without a new size leaves the layout as it is. A move comes as VM_MOVE,
            // which does lay out again, because a drop-down list is placed in desktop coordinates
            // and has to follow.
            if (!p1 || !(((const PositionRec*)(uintptr_t)p1)->flags & VU_POS_SIZE))
                return VuDefWindowProc(window, msg, p1, p2);
            ComboRelayout(w, d, true);
            return 0;
        case VM_MOVE: ComboRelayout(w, d, true); return 0;
        case VM_HITTEST: {
            // Both halves are signed 16-bit values, so 0xFFFE in the low half is x = -2.
            Point pt = {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)};
            if (VuIsPointInRect(g_vu.anchor, &d->entryRect, pt)) return 0;
            // The drop-down kinds answer 0 only over the entry field and the button. The part of
            // the window kept for the list counts as a miss.
            if (DropDown(d)) return VuIsPointInRect(g_vu.anchor, &d->buttonRect, pt) ? 0 : 0xFFFF;
            Rect l = d->listRect;
            l.right += Sbw();
            return VuIsPointInRect(g_vu.anchor, &l, pt) ? 0 : 0xFFFF;
        }
        case VM_SETFOCUS:
            // Posting lets the present focus change finish before the focus is passed on to the
            // entry field.
            if (p2 & 0xFFFF) VuPostMessage(window, VM_COMBOFOCUSENTRY, 0, 0);
            return 0;
        case VM_PAINT: ComboPaint(w, d); return 0;
        case VM_TIMER:
            if (p1 != CB_TIMER) return VuDefWindowProc(window, msg, p1, p2);
            ComboAutoScroll(w, d);
            return 0;
        case VM_PRESPARAMCHANGED: PresParamChanged(w, d, p1); return 0;
        case VM_CONTROLNOTIFY: ChildNotify(w, d, p1, p2); return 0;
        case VM_MOUSEMOVE:
            if (d->state & CB_TRACKING)
                ComboTrack(w, d, {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)});
            VuSetControlPointer(window, 1);
            return 1;
        case VM_MOUSE1DOWN:
        case VM_MOUSE1DOUBLE:
            return ComboMouseDown(w, d, {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)});
        case VM_MOUSE1UP:
            if (!(d->state & CB_TRACKING)) return VuDefWindowProc(window, msg, p1, p2);
            return ComboMouseUp(w, d, {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)});
        case VM_CHAR:
            if (p1 & VU_KC_KEYUP) return VuDefWindowProc(window, msg, p1, p2);
            return ComboKey(w, d, p1, p2);
    }
    return VuDefWindowProc(window, msg, p1, p2);
}

namespace {

int32_t ListProc(VuHandle list, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w;
    ComboBoxData* d = ComboOfChild(list, &w);
    if (!d) return 0;
    // The procedure is copied out first, because the calls below may free the record. The other
    // subclass procedures that do this have the same reason.
    VuWindowProc previous = d->listProc;
    if (msg == VM_MOUSE1DOWN) {
        Point pt = {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)};
        // A press on the list is handled by the combo box in its own coordinates, and the list
        // does not see it. The mask on x keeps a negative value out of the upper half: x = -1 and
        // y = 5 give 0x0005FFFF.
        VuMapWindowPoints(list, w->handle, &pt, 1);
        return VuSendMessage(w->handle, VM_MOUSE1DOWN,
                             ((uint32_t)pt.y << 16) | ((uint32_t)pt.x & 0xFFFF), p2);
    }
    if (msg == VM_MOUSE1DOUBLE) {
        VuHandle self = w->handle;
        int32_t r = previous(list, msg, p1, p2);
        // The list passed the double click on to the combo box, which takes
        // the capture and so the release: the list's pending double click
        // would otherwise end at some later release over it, a second Enter.
        if (previous == CtlListBoxProc)
            if (WindowRec* lw = VuWindowOf(list))
                if (ListBoxData* ld = ListDataOf(lw)) ld->state &= ~LIST_ST_DOUBLECLICK;
        // The double click may have destroyed the combo box, so the owner is told only if the
        // window and its record are still there.
        if (WindowRec* c = VuWindowOf(self))
            if (ComboDataOf(c)) ComboNotify(c, COMBON_ENTER);
        return r;
    }
    if (msg == VM_CHAR && !(p1 & VU_KC_KEYUP) && (p1 & VU_KC_VIRTUALKEY)) {
        uint32_t vk = p2 >> 16;
        // In an empty list the paging keys are swallowed and reported as handled.
        if ((vk == VU_VK_PAGEUP || vk == VU_VK_PAGEDOWN) &&
            previous(list, VM_LISTQUERYCOUNT, 0, 0) == 0)
            return 1;
    }
    return previous(list, msg, p1, p2);
}

int32_t ScrollProc(VuHandle bar, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* bw = VuWindowOf(bar);
    WindowRec* w;
    // The bar's parent is the list, and the list's owner is the combo box.
    ComboBoxData* d = bw && bw->parent ? ComboOfChild(bw->parent->handle, &w) : nullptr;
    if (!d) return 0;
    VuWindowProc scroll = d->scrollProc;
    // Pressing a scroll bar puts the focus on the entry field. The list is hidden when that field
    // loses the focus, so it must stay there while the user scrolls.
    if (msg == VM_MOUSE1DOWN && d->entry) VuSetFocus(VU_HWND_DESKTOP, d->entry);
    return scroll ? scroll(bar, msg, p1, p2) : 0;
}

int32_t EntryListKindProc(VuHandle entry, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w;
    ComboBoxData* d = ComboOfChild(entry, &w);
    if (!d) return 0;
    VuWindowProc previous = d->entryProc;
    switch (msg) {
        // Typing does not edit this kind's entry field. The combo box gets the keys and ComboKey
        // acts on them.
        case VM_CHAR: VuSendMessage(w->handle, msg, p1, p2); return 0;
        case VM_MOUSE1DOWN:
        case VM_MOUSE1DOUBLE:
            VuSetFocus(VU_HWND_DESKTOP, entry);
            // Changing the focus may destroy the entry field, so it is checked before the message
            // is sent.
            if (VuWindowOf(entry)) VuSendMessage(entry, VM_ENTRYSETSEL, 0, 0);
            return 0;
        case VM_ENTRYSETSEL:
            // Whatever range is asked for, the whole text is selected: a length of 4 gives
            // 0x00040000.
            return previous(entry, msg, (uint32_t)VuQueryWindowTextLength(entry) << 16, p2);
        case VM_SETFOCUS:
            // A nonzero low half of p2 means the focus is gained, which selects the text. Losing
            // it hides an open list.
            if (p2 & 0xFFFF)
                VuSendMessage(entry, VM_ENTRYSETSEL, 0, 0);
            else if (d->state & CB_SHOWN)
                ComboShowList(w, d, false);
            return 0;
    }
    return previous(entry, msg, p1, p2);
}

int32_t EntryProc(VuHandle entry, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w;
    ComboBoxData* d = ComboOfChild(entry, &w);
    if (!d) return 0;
    VuHandle self = w->handle;
    // Losing the focus closes the list first and then still goes to the entry field's own
    // procedure, provided the record survived the closing.
    if (msg == VM_SETFOCUS && !(p2 & 0xFFFF) && (d->state & CB_SHOWN)) {
        ComboShowList(w, d, false);
        if (!(d = ComboDataOf(VuWindowOf(self)))) return 0;
    }
    // Alt+Down in the drop-down kind goes to the combo box instead of the entry field. Other keys,
    // and releases, stay with the entry field.
    if (msg == VM_CHAR && d->kind == CBS_DROPDOWN && !(p1 & VU_KC_KEYUP) && (p1 & VU_KC_ALT) &&
        (p1 & VU_KC_VIRTUALKEY) && (p2 >> 16) == VU_VK_DOWN) {
        VuSendMessage(self, msg, p1, p2);
        return 0;
    }
    return d->entryProc(entry, msg, p1, p2);
}

}  // namespace
