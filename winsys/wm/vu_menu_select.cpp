// Selection in a chain of menus: the select step with its submenus,
// choosing an item into a command, showing and hiding menus, and menu mode
// (the focus, the saved focus window at the root and the input hook).
#include <string.h>

#include "vu_core_internal.h"
#include "vu_menu_internal.h"

namespace {

// The low four bits of the placement values are the ones VuMenuShow tests: 1 takes an item
// rectangle instead of a point, 2 places the menu below the item, 4 asks for the left side and 8
// for opening upwards.
enum : uint32_t {
    kMaxChain = 64,            // owner chains longer than this are not followed
    kHookModule = 4,           // the menu's identifying value for its input hook
    kFocusInChain = 61,        // focus flags when a menu takes the focus
    kFocusBack = 60,           // when the saved focus window gets it back
    kOpenedBelowBar = 0x0003,  // placement: below the item
    kOpenedRight = 0x0001,     // placement: to the right
    kFrameMenuInput = 0xC900,  // both constraints, keyboard and button 1
    kInheritedInput = 0xCF00,
};

// Compares the record pointer before reading anything through it, so it may be called with a
// record that is already gone. Each message sent can run code that destroys the menu, which is why
// the functions here take the handle first and test again after a send.
bool alive(VuHandle h, WindowRec* w) {
    MenuData* md = VuWindowOf(h) == w ? VuMenuDataOf(w) : 0;
    return md && !(md->state & MD_ITEMS_FREED);
}

// Without an owner, or when a window owns itself, the answer is 0. VuMenuChoose reads that 0 as a
// refusal, so a menu without an owner posts no command.
int32_t toOwner(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* o = w->owner;
    if (!o || o == w) return 0;
    return VuSendToRec(o, msg, p1, p2);
}

WindowRec* ownerMenu(WindowRec* w) {
    WindowRec* o = w->owner;
    return (o && o != w && VuMenuDataOf(o)) ? o : 0;
}

// The input hook: a press outside the chain of the menu holding the focus
// asks the active window and the focus window to end their modes.
int32_t menuInputHook(AnchorBlock*, MessageRec* m, uint32_t);

void setHook() {
    // Releasing first keeps repeated calls from stacking a second copy of the hook.
    VuReleaseHook(g_vu.anchor, VU_HOOK_CURRENT_QUEUE, VU_HOOK_INPUT, menuInputHook, kHookModule);
    VuSetHook(g_vu.anchor, VU_HOOK_CURRENT_QUEUE, VU_HOOK_INPUT, menuInputHook, kHookModule);
}

void releaseHook() {
    VuReleaseHook(g_vu.anchor, VU_HOOK_CURRENT_QUEUE, VU_HOOK_INPUT, menuInputHook, kHookModule);
}

int32_t menuInputHook(AnchorBlock*, MessageRec* m, uint32_t) {
    if (m->msg != VM_MOUSE1DOWN && m->msg != VM_MOUSE2DOWN && m->msg != VM_MOUSE3DOWN) return 0;
    WindowRec* focus = g_vu.focusWindow;
    // The hook removes itself when the focus is no longer on a menu, which covers menu mode ending
    // by another route than leaveMenuMode.
    if (!VuMenuDataOf(focus)) {
        releaseHook();
        return 0;
    }
    if (VuMenuInChain(focus, VuWindowOf(m->window))) return 0;
    uint32_t queue = (uint32_t)(uintptr_t)g_vu.currentQueue;
    VuHandle fh = focus->handle;
    WindowRec* active = VuWindowOf(VuQueryActiveWindow(VU_HWND_DESKTOP));
    // The active window is skipped when it is the focus window too, as the next line would send it
    // the same message again.
    if (active && !VuSameHandle(active->handle, fh)) VuSendToRec(active, 90, 0, queue);
    // The focus window is read afresh because the message to the active window may have moved the
    // focus.
    if (WindowRec* f = g_vu.focusWindow) VuSendToRec(f, 90, 0, queue);
    return 0;
}

// Menu mode is over at root: the saved focus window gets the focus back
// (when the chain still has it) and the hook goes.
void leaveMenuMode(WindowRec* root, bool giveBack) {
    MenuData* md = VuMenuDataOf(root);
    if (!md) return;
    VuHandle saved = md->savedFocus;
    // Cleared before the focus moves: if the change leads back into VuMenuFocusLost, that finds no
    // saved window and forwards nothing.
    md->savedFocus = 0;
    releaseHook();
    // The focus is left alone while another focus change is under way, or when it has already gone
    // outside the chain.
    if (!giveBack || g_vu.focusChanging || !VuMenuChainHasFocus(root)) return;
    WindowRec* s = VuWindowOf(saved);
    // A saved window that has gone leaves the focus with the application
    // window, never on a hidden menu.
    if (!s || VuMenuInChain(root, s)) s = VuMenuAppWindowOf(root);
    VuChangeFocus(s, kFocusBack);
}

void stopTracking(WindowRec* w, MenuData* md) {
    if (!(md->state & MD_TRACKING)) return;
    md->state &= ~MD_TRACKING;
    VuMenuStopTimer(w, md);
    // The capture is released only when this menu holds it, so another window's capture survives.
    if (g_vu.captureWindow == w) VuSetCapture(VU_HWND_DESKTOP, 0);
}

// Only the low 16 bits of the id count, and the first of several equal ids wins. No match gives
// -1, which callers must test before using the index.
int32_t indexOfId(MenuData* md, uint32_t id) {
    for (int32_t i = 0; i < md->count; i++)
        if (VuMenuEntry(md, i)->id == (uint16_t)id) return i;
    return -1;
}

// The owner menu judges whether the item that leads here is enabled. A root, or a menu with no
// menu above it, counts as enabled.
bool aboveEnabled(WindowRec* w) {
    WindowRec* o = ownerMenu(w);
    if (!o || (w->style & MS_ROOT)) return true;
    return VuSendToRec(o, VM_MENUISSUBMENUENABLED, w->handle, 0) != 0;
}

}  // namespace

// ---- the chain ----

WindowRec* VuMenuRootOf(WindowRec* w) {
    if (!VuMenuDataOf(w)) return 0;
    // Climbs until it meets the root style or an owner that is not a menu. The step limit makes
    // the loop end even if the owners form a ring.
    for (uint32_t d = 0; d < kMaxChain; d++) {
        if (w->style & MS_ROOT) return w;
        WindowRec* o = ownerMenu(w);
        if (!o) return w;
        w = o;
    }
    return w;
}

// Two menus belong together when their roots are the same, so neighbouring submenus of one root
// match as well as owner and submenu.
bool VuMenuInChain(WindowRec* w, WindowRec* other) {
    if (!VuMenuDataOf(other)) return false;
    WindowRec* r = VuMenuRootOf(w);
    return r && r == VuMenuRootOf(other);
}

bool VuMenuChainHasFocus(WindowRec* w) { return VuMenuInChain(w, g_vu.focusWindow); }

bool VuMenuIsSysMenuButton(WindowRec* w) {
    return w && (w->style & MS_TITLEBUTTON) && w->id == MENU_SYSMENU_ID;
}

bool VuMenuIsFrameSysMenuButton(WindowRec* w) {
    return VuMenuIsSysMenuButton(w) && w->parent && VuIsFrameRec(w->parent);
}

// A root without the popup style accepts the full input set; other menus accept only what their
// tracking flags hold, which VuMenuShow takes from the opening flags.
uint32_t VuMenuAcceptedInput(WindowRec* w, MenuData* md) {
    if ((w->style & (MS_ROOT | MS_POPUP)) == MS_ROOT) return MT_INPUT;
    return md->tracking & MT_INPUT;
}

WindowRec* VuMenuOpenSubmenu(MenuData* md) {
    // The state flag alone is not enough. The selected item must still name a submenu whose window
    // exists and is visible, so a flag left over from a closed submenu gives 0.
    if (!(md->state & MD_SUBMENU_OPEN)) return 0;
    MenuItemEntry* e = VuMenuEntry(md, md->selected);
    if (!e || !(e->style & MIS_SUBMENU) || !e->submenu) return 0;
    WindowRec* sw = VuWindowOf(e->submenu);
    if (!VuMenuDataOf(sw) || !(sw->style & VU_STYLE_VISIBLE)) return 0;
    return sw;
}

int32_t VuMenuIndexOfSubmenu(MenuData* md, WindowRec* sub) {
    if (!sub) return -1;
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        if ((e->style & MIS_SUBMENU) && e->submenu && VuSameHandle(e->submenu, sub->handle))
            return i;
    }
    return -1;
}

WindowRec* VuMenuAppWindowOf(WindowRec* w) {
    // Skips over the owning menus to the first owner that is not one. Callers must handle 0, the
    // result for a missing owner, a self-owned window or a chain beyond the limit.
    for (uint32_t d = 0; w && d < kMaxChain; d++) {
        WindowRec* o = w->owner;
        if (!o || o == w) return 0;
        if (!VuMenuDataOf(o)) return o;
        w = o;
    }
    return 0;
}

// ---- menu mode ----

void VuMenuTakeFocus(WindowRec* w) {
    WindowRec* old = g_vu.focusWindow;
    if (old == w) return;
    // A move inside the chain changes only the focus; the saved window and the hook stay as they
    // were when menu mode began.
    if (!VuMenuInChain(w, old)) {
        // From another chain the menu mode moves over with its saved window.
        VuHandle saved = old ? old->handle : 0;
        if (VuMenuDataOf(old)) saved = VuMenuSavedFocus(old, false);
        if (MenuData* rmd = VuMenuDataOf(VuMenuRootOf(w))) rmd->savedFocus = saved;
        setHook();
    }
    VuChangeFocus(w, kFocusInChain);
}

void VuMenuActivateFrame(WindowRec* w) {
    WindowRec* app = VuMenuAppWindowOf(VuMenuRootOf(w));
    if (app && app != g_vu.desktop && app != g_vu.objectWindow)
        VuSetActiveWindow(VU_HWND_DESKTOP, app->handle);
}

bool VuMenuMayEnd(WindowRec* w) {
    MenuData* md = VuMenuDataOf(w);
    MenuItemEntry* e = md ? VuMenuEntry(md, md->selected) : 0;
    if (!e) return true;
    // An item marked MIA_NODISMISS keeps the menu up, whether it is selected here or in the menu
    // directly above. Menus higher up are not asked.
    if (e->attribute & MIA_NODISMISS) return false;
    if (WindowRec* o = ownerMenu(w)) {
        MenuData* omd = VuMenuDataOf(o);
        MenuItemEntry* pe = VuMenuEntry(omd, omd->selected);
        if (pe && (pe->attribute & MIA_NODISMISS)) return false;
    }
    return true;
}

VuHandle VuMenuSavedFocus(WindowRec* w, bool clear) {
    // The saved window is kept at the root only, so every menu of a chain gets the same answer.
    MenuData* md = VuMenuDataOf(VuMenuRootOf(w));
    if (!md) return 0;
    VuHandle saved = md->savedFocus;
    if (clear) md->savedFocus = 0;
    return saved;
}

int32_t VuMenuFocusLost(WindowRec* w, uint32_t p1, uint32_t p2) {
    if (w->state & VU_STATE_DESTROYING) return 0;
    WindowRec* gaining = VuWindowOf(p1);
    // The focus going to another menu of the same chain, as when a submenu opens, does not end
    // anything.
    if (VuMenuInChain(w, gaining)) return 0;
    // Read before VM_MENUEND goes out, since ending the chain clears the saved window that is
    // needed below.
    VuHandle saved = VuMenuSavedFocus(w, false);
    if (VuMenuMayEnd(w)) VuSendToRec(w, VM_MENUEND, p1, 0);
    // The application window hears of the loss (its frame may deactivate),
    // unless it gains the focus itself or another menu takes over.
    WindowRec* s = VuWindowOf(saved);
    if (s && !VuSameHandle(saved, p1) && !VuMenuDataOf(gaining))
        VuSendToRec(s, VM_FOCUSNOTIFY, p1, p2);
    return 0;
}

// ---- selecting and choosing ----

int32_t VuMenuResolveIndex(MenuData* md, int32_t i) {
    // -2 asks for the first selectable item and -3 for the last; other values pass unchanged. With
    // five items, -3 tries index 4 first, then 3. If none is selectable the result is -4, which
    // VuMenuSelect refuses as out of range.
    if (i != -2 && i != -3) return i;
    for (int32_t k = 0; k < md->count; k++) {
        int32_t j = i == -2 ? k : md->count - 1 - k;
        if (VuMenuSelectable(VuMenuEntry(md, j))) return j;
    }
    return -4;
}

int32_t VuMenuStepIndex(MenuData* md, int32_t from, int dir, bool wrap) {
    int32_t n = md->count;
    // A negative start is placed just outside the list, so the first step lands on item 0 going
    // forward or on the last item going back.
    int32_t k = from < 0 ? (dir > 0 ? -1 : n) : from;
    // At most one full round is made. With four items, a start at 3, dir 1 and wrap, k becomes 4
    // and then 0; if no other item qualifies, the round ends at the start item itself.
    for (int32_t step = 0; step < n; step++) {
        k += dir;
        if (k < 0 || k >= n) {
            if (!wrap) return -1;
            k = k < 0 ? n - 1 : 0;
        }
        MenuItemEntry* e = VuMenuEntry(md, k);
        if (VuMenuSelectable(e) && !(e->style & MIS_BUTTONSEPARATOR)) return k;
    }
    return -1;
}

int VuMenuSelect(WindowRec* w, int32_t i, uint32_t f) {
    MenuData* md = VuMenuDataOf(w);
    if (!md || i < -1 || i >= md->count) return 0;
    VuHandle h = w->handle;
    md->state |= MD_SELECTED_TRACKING;
    int32_t old = md->selected;
    uint32_t highlight = f & MT_HIGHLIGHT;
    // These flags ask for work even when the item is already selected, so they bypass the early
    // return on the next line.
    uint32_t changing = MSF_FIRSTINSUB | MSF_PASS | MSF_OPEN | MSF_CLOSEFIRST;
    if (i == old && (md->tracking & MT_HIGHLIGHT) == highlight && !(f & changing)) return 1;
    if (old >= 0 && (old != i || (f & MSF_CLOSEFIRST))) {
        // The open submenu must be looked up before the flag is cleared, because the lookup
        // depends on it. Clearing it before the dismissal means calls made meanwhile no longer see
        // the submenu as open.
        WindowRec* sub = VuMenuOpenSubmenu(md);
        md->state &= ~MD_SUBMENU_OPEN;
        if (sub) {
            VuSendToRec(sub, VM_MENUDISMISS, 0, 0);
            if (!alive(h, w)) return 0;
        }
    }
    if (MenuItemEntry* oe = VuMenuEntry(md, old))
        if ((old != i || !(highlight & 1)) && (oe->attribute & MIA_HILITED)) {
            oe->attribute &= (uint16_t)~MIA_HILITED;
            VuMenuRedrawItem(w, old);
        }
    bool open = false;
    if (i >= 0 && (f & MSF_OPEN)) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        WindowRec* sw = ((e->style & MIS_SUBMENU) && e->submenu) ? VuWindowOf(e->submenu) : 0;
        if (sw && sw != w && VuMenuDataOf(sw)) {
            // Selecting the same item again while its submenu is up does not announce or open it a
            // second time.
            if (!(i == old && VuMenuOpenSubmenu(md))) {
                // Packs the attributes above the index: attributes 0x4000 and index 2 give
                // 0x40000002.
                uint32_t p1 = (uint32_t)e->attribute << 16 | (uint32_t)i;
                VuHandle sub = e->submenu;
                toOwner(w, 507, p1, h);
                if (alive(h, w) && VuMenuIsSysMenuButton(w)) toOwner(w, 1076, p1, h);
                if (alive(h, w)) VuSendToRec(w, 1107, VuMenuEntry(md, i)->id, sub);
                // The messages above let the owner change the items, so the index has to be
                // checked again before it is used.
                if (!alive(h, w) || !VuMenuEntry(md, i)) return 0;
                open = true;
            }
        } else {
            // An item without a usable submenu window is still selected; only the flags about
            // opening are dropped.
            f &= ~(MSF_OPEN | MSF_FIRSTINSUB);
        }
    }
    // Stored before the redraw and before VM_MENUSELECT, so code they reach already sees the new
    // selection.
    md->selected = i;
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (e && (highlight & 1) && !(e->attribute & MIA_HILITED)) {
        e->attribute |= MIA_HILITED;
        VuMenuRedrawItem(w, i);
    }
    md->tracking = (md->tracking & ~MT_HIGHLIGHT) | highlight;
    // 0xFFFF stands for no item. The entry is fetched again afterwards, as the owner may have
    // changed the items while handling this.
    toOwner(w, VM_MENUSELECT, e ? e->id : 0xFFFF, h);
    if (!alive(h, w)) return 0;
    if (open && (e = VuMenuEntry(md, i)) != 0) {
        WindowRec* sw = VuWindowOf(e->submenu);
        uint32_t place = VuMenuIsBar(md) ? kOpenedBelowBar : kOpenedRight;
        if ((w->style & (MS_ROOT | MS_POPUP)) == MS_ROOT)
            place |= kFrameMenuInput;
        else
            place |= md->tracking & kInheritedInput;
        // A submenu carries on in the direction its menu took: one that flipped left asks for left
        // again, and one that opened upwards asks for up.
        if (md->state & MD_FLIPPED_LEFT) place |= 4;
        if ((md->state & MD_OPENED_UP) || (w->style & MS_VERTICALFLIP)) place |= 8;
        // The item's rectangle in screen coordinates: with the window's left edge at 100, an item
        // at x 3 with width 80 spans 103 to 183. It lives on the stack, so the receiver may use
        // the pointer only during the send.
        Rect r = {w->screen.left + e->x, w->screen.bottom + e->y, w->screen.left + e->x + e->cx,
                  w->screen.bottom + e->y + e->cy};
        // The submenu counts as open only if it reports 1, so an empty one that refuses to show
        // leaves the flag clear.
        if (sw && VuSendToRec(sw, VM_MENUPOPUPAT, (uint32_t)(uintptr_t)&r, place) == 1 &&
            alive(h, w))
            md->state |= MD_SUBMENU_OPEN;
        if (!alive(h, w)) return 0;
    }
    // The low word 0xFFFE is -2 as a signed 16-bit number, the value for the first selectable
    // item. A submenu that already has a selection keeps it.
    if (f & MSF_FIRSTINSUB)
        if (WindowRec* sub = VuMenuOpenSubmenu(md))
            if (VuMenuDataOf(sub)->selected < 0)
                VuSendToRec(sub, VM_MENUSELECTINDEX, MSF_SELECT << 16 | 0xFFFE, 0);
    return 1;
}

int VuMenuChoose(WindowRec* w, int32_t i, uint32_t source, int end) {
    MenuData* md = VuMenuDataOf(w);
    MenuItemEntry* e = md ? VuMenuEntry(md, i) : 0;
    if (!e) return 0;
    VuHandle h = w->handle;
    // Copied now because the entry may be gone after the messages below.
    uint16_t id = e->id, style = e->style, attr = e->attribute;
    if ((attr & MIA_DISABLED) || !aboveEnabled(w)) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_ERROR);
        return 0;
    }
    if (!alive(h, w)) return 0;
    VuHandle saved = VuMenuSavedFocus(w, false);
    // The added bit 16 tells a choice from a mere selection: id 0x0101 is sent as 0x10101. If the
    // owner answers 0, no command is posted and the menu stays up.
    int32_t go = toOwner(w, VM_MENUSELECT, id | 0x10000u, h);
    if (go) {
        uint32_t msg = (style & MIS_SYSCOMMAND) ? VM_SYSCOMMAND
                       : (style & MIS_HELP)     ? VM_HELP
                                                : VM_COMMAND;
        // Commands go to the application window; help to the window that
        // had the focus before the menu, when there is one.
        WindowRec* target = msg == VM_HELP ? VuWindowOf(saved) : 0;
        if (!target && alive(h, w)) target = VuMenuAppWindowOf(w);
        // Posted rather than sent, so the command waits in the queue while the menu is being ended
        // below.
        if (target) VuPostMessage(target->handle, msg, id, source << 16 | 2);
    }
    if (!alive(h, w)) return go ? 1 : 0;
    bool stay = !go || (attr & MIA_NODISMISS);
    bool root = (w->style & MS_ROOT) != 0;
    if (!stay && end && !root)
        if (WindowRec* o = ownerMenu(w)) {
            MenuData* omd = VuMenuDataOf(o);
            MenuItemEntry* pe = VuMenuEntry(omd, omd->selected);
            if (pe && (pe->attribute & MIA_NODISMISS)) stay = true;
        }
    // A submenu ends the chain only when the caller asks for it, while a root ends on any accepted
    // choice that may dismiss it. The return value reports acceptance, not whether the menu
    // closed.
    if (!stay && (end || root)) VuSendToRec(w, VM_MENUEND, 0, 0);
    return go ? 1 : 0;
}

int32_t VuMenuSelectItem(WindowRec* w, uint32_t p1, uint32_t p2) {
    MenuData* md = VuMenuDataOf(w);
    VuHandle h = w->handle;
    if ((int16_t)(p1 & 0xFFFF) == -1) return VuMenuSelect(w, -1, MSF_SELECTOPEN);
    int32_t i = indexOfId(md, p1 & 0xFFFF);
    if (i < 0) {
        // Submenus are searched only when the high word of p1 is 1. The menu found gets the id
        // with that word cleared, so it looks among its own items only.
        if ((p1 >> 16) != 1) return 0;
        VuHandle holder = 0;
        if (VuSendToRec(w, VM_MENUITEMPOSFROMID, p1, (uint32_t)(uintptr_t)&holder) < 0) return 0;
        WindowRec* hw = VuWindowOf(holder);
        if (!hw || hw == w) return 0;
        return VuSendToRec(hw, VM_MENUSELECTITEM, p1 & 0xFFFF, p2);
    }
    if (!VuMenuChainHasFocus(w)) VuMenuActivateFrame(w);
    if (!alive(h, w)) return 0;
    // The owner selects and opens the item leading here first; the request climbs the chain, so
    // the menus open from the root downwards.
    if (!(w->style & MS_ROOT))
        if (WindowRec* o = ownerMenu(w)) VuSendToRec(o, VM_MENUSELECTSUBMENUITEM, h, 0);
    if (!alive(h, w)) return 0;
    VuMenuTakeFocus(w);
    if (!alive(h, w) || !VuMenuSelect(w, i, MSF_SELECTOPENFIRST)) return 0;
    // A high word in p2 turns the selection into a choice, as if made from the keyboard.
    if (p2 >= 0x10000) return VuMenuChoose(w, i, MENU_SOURCE_KEYBOARD, 1);
    return 1;
}

int32_t VuMenuSelectSubmenuItem(WindowRec* w, WindowRec* sub) {
    MenuData* md = VuMenuDataOf(w);
    int32_t i = VuMenuIndexOfSubmenu(md, sub);
    if (i < 0) return 0;
    VuHandle h = w->handle;
    if (!(w->style & MS_ROOT))
        if (WindowRec* o = ownerMenu(w)) VuSendToRec(o, VM_MENUSELECTSUBMENUITEM, h, 0);
    if (!alive(h, w)) return 0;
    return VuMenuSelect(w, i, MSF_SELECTOPEN);
}

// ---- showing, hiding, ending ----

int32_t VuMenuShow(WindowRec* w, uint32_t p1, uint32_t p2) {
    MenuData* md = VuMenuDataOf(w);
    VuHandle h = w->handle;
    // VM_MENUINIT goes out once per showing. The flag is set before the send and stays until
    // dismissal, so showing the menu again at another place does not repeat it.
    bool first = !(md->state & MD_SHOWN);
    md->state |= MD_SHOWN;
    if (first) {
        toOwner(w, VM_MENUINIT, w->id, h);
        if (!alive(h, w)) return 0;
    }
    // Counted only after VM_MENUINIT, which gives the owner the chance to fill the menu. An empty
    // menu is still paired with VM_MENUCLOSED.
    if (md->count == 0) {
        md->state &= ~MD_SHOWN;
        toOwner(w, VM_MENUCLOSED, w->id, h);
        return 0;
    }
    bool frameMenu = (w->style & (MS_ROOT | MS_POPUP)) == MS_ROOT;
    if (!frameMenu && w->parent != g_vu.desktop) {
        VuSetParent(h, VU_HWND_DESKTOP, 0);
        if (!alive(h, w)) return 0;
    }
    // Keeps the low byte and replaces bits 8 to 15 with those of the opening flags, which submenus
    // inherit in turn.
    md->tracking = (md->tracking & 0xFF) | (p2 & 0xFF00);
    PositionRec r;
    memset(&r, 0, sizeof r);
    r.flags = VU_POS_SIZE | VU_POS_MOVE | VU_POS_ZORDER | VU_POS_SHOW;
    r.cx = w->cx;
    r.cy = w->cy;
    r.x = w->x;
    r.y = w->y;
    r.insertBehind = VU_HWND_TOP;
    r.window = h;
    // Lets the menu correct its size first, because the placement below depends on the final width
    // and height. Only cx and cy are taken from the answer.
    VuSendToRec(w, VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&r, 0);
    if (!alive(h, w)) return 0;
    int32_t cx = r.cx, cy = r.cy;
    int32_t W = g_vu.sysValues[20], H = g_vu.sysValues[21];
    bool hc = (p2 & MT_KEEPHORIZONTAL) != 0, vc = (p2 & MT_KEEPVERTICAL) != 0;
    int32_t x, y;
    if (p2 & 0x01) {
        const Rect* ir = (const Rect*)(uintptr_t)p1;
        if (!ir) return 0;
        md->state &= ~(MD_FLIPPED_LEFT | MD_OPENED_UP);
        if (!(p2 & 0x02)) {
            x = ir->right;
            // Flips left on request or when the right side is too narrow. With W 1000, an item
            // from 800 to 900, cx 200 and avgWidth 10, the right edge would be 1100, so x becomes
            // 800 - 200 + 5 = 605. If that were negative under the horizontal constraint, the menu
            // stays right and is clamped below.
            if ((x + cx > W && hc) || (p2 & 0x04)) {
                int32_t flipped = ir->left - cx + md->avgWidth / 2;
                if (!(hc && flipped < 0)) {
                    x = flipped;
                    md->state |= MD_FLIPPED_LEFT;
                }
            }
            // Coordinates grow upwards, so subtracting the height hangs the menu down from the
            // item's top.
            y = ir->top - cy - g_vu.sysValues[27];
            if ((p2 & 0x08) && (H - ir->bottom > cy || !vc)) {
                y = ir->bottom;
                md->state |= MD_OPENED_UP;
            }
            if (vc && y < 0) y = 0;
        } else {
            x = ir->left;
            y = ir->bottom - cy;
            // With the item's bottom at 100 and cy 150, y would be -50. If the vertical constraint
            // is on, the item's top is 120 and H is 800, the 680 above suffice and y becomes 120.
            if ((p2 & 0x08) || (vc && y < 0)) {
                md->state |= MD_OPENED_UP;
                if (H - ir->top > cy) y = ir->top;
            }
            if (vc && y + cy > H) y = H - cy;
        }
        if (hc) {
            // The right edge is corrected before the left, so a menu wider than the limit keeps
            // its left side in view.
            if (x + cx > W) x -= x + cx - W;
            if (x < 0) x = 0;
        }
    } else {
        const Point* pt = (const Point*)(uintptr_t)p1;
        if (!pt) return 0;
        x = pt->x;
        y = pt->y;
        if (p2 & 0x10) {
            md->state &= ~(MD_FLIPPED_LEFT | MD_OPENED_UP);
            // Puts the centre of the item whose id is in the high word of p2 on the point: for x
            // 300, an item at 4 with width 60 gives 300 - 34 = 266. An unknown id refuses to show
            // the menu.
            if (p2 & 0x20) {
                MenuItemEntry* e = VuMenuEntry(md, indexOfId(md, p2 >> 16));
                if (!e) return 0;
                x -= e->x + e->cx / 2;
                y -= e->y + e->cy / 2;
            }
            if (hc) {
                if (x + cx > W) x -= x + cx - W;
                if (x < 0) x = 0;
            }
            if (vc) {
                if (y < 0) y = 0;
                if (y + cy > H) y -= y + cy - H + 1;
            }
        }
    }
    WindowRec* parent = w->parent;
    // Everything so far was in screen coordinates, while the window position is relative to the
    // parent.
    if (parent) {
        x -= parent->screen.left;
        y -= parent->screen.bottom;
    }
    VuSetWindowPos(h, VU_HWND_TOP, x, y, cx, cy,
                   VU_POS_SIZE | VU_POS_MOVE | VU_POS_ZORDER | VU_POS_SHOW | VU_POS_NOADJUST);
    if (!alive(h, w)) return 0;
    // Comes last, so a menu that failed to show never takes the focus or starts menu mode.
    VuMenuTakeFocus(w);
    return 1;
}

void VuMenuDismiss(WindowRec* w) {
    MenuData* md = VuMenuDataOf(w);
    VuHandle h = w->handle;
    bool wasShown = (md->state & MD_SHOWN) != 0;
    md->state &= ~MD_SHOWN;
    // Deselecting also dismisses an open submenu, which does the same in turn, so the chain closes
    // from the deepest menu up.
    VuMenuSelect(w, -1, MSF_SELECTOPEN);
    if (!alive(h, w)) return;
    stopTracking(w, md);
    bool root = (w->style & MS_ROOT) != 0;
    // A root without the popup style stays visible. Other menus are hidden and parked under the
    // object window, from where VuMenuShow moves them back to the desktop.
    if ((w->style & (MS_ROOT | MS_POPUP)) != MS_ROOT) {
        if (w->style & VU_STYLE_VISIBLE) VuShowWindow(h, 0);
        if (alive(h, w) && w->parent != g_vu.objectWindow) VuSetParent(h, VU_HWND_OBJECT, 0);
        if (!alive(h, w)) return;
        // Sent only if the menu was shown, so each VM_MENUINIT has one VM_MENUCLOSED even when
        // dismissal is repeated.
        if (wasShown) toOwner(w, VM_MENUCLOSED, w->id, h);
        if (!alive(h, w)) return;
    }
    if (root) {
        if (md->savedFocus || g_vu.focusWindow == w) leaveMenuMode(w, g_vu.focusWindow == w);
    } else if (g_vu.focusWindow == w) {
        // Closing a submenu hands the focus one level up, and menu mode goes on.
        if (WindowRec* o = ownerMenu(w)) VuChangeFocus(o, kFocusInChain);
    }
}

int32_t VuMenuEnd(WindowRec* w, VuHandle gaining) {
    if (gaining && VuSameHandle(gaining, w->handle)) return 1;
    MenuData* md = VuMenuDataOf(w);
    VuHandle h = w->handle;
    VuMenuSelect(w, -1, MSF_SELECTOPEN);
    if (!alive(h, w)) return 0;
    if (!(w->style & MS_ROOT)) {
        // Ending climbs to the root; each owner's deselection closes the submenu below it on the
        // way.
        if (WindowRec* o = ownerMenu(w)) return VuSendToRec(o, VM_MENUEND, gaining, 0);
        VuMenuDismiss(w);
        return 1;
    }
    if (w->style & MS_POPUP) {
        VuMenuDismiss(w);
        return 1;
    }
    // What remains is a root that stays on screen, so only its tracking and menu mode end, with no
    // dismissal.
    stopTracking(w, md);
    if (gaining && !VuCheckWindowHandle(gaining)) return 0;
    WindowRec* g = VuWindowOf(gaining);
    if (!VuMenuInChain(w, g)) {
        if (VuMenuDataOf(g)) {
            md->savedFocus = 0;  // another chain carries the menu mode on
        } else {
            // The focus is given back only if the chain still holds it, so a window that has
            // already gained it keeps it.
            leaveMenuMode(w, true);
        }
    }
    return 1;
}
