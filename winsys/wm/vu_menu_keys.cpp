// The keyboard in a chain of menus: arrows across the bar and down the
// pull-downs (with wrap-around and columns), Enter, Escape backing out one
// level, mnemonics, the frame's Alt mnemonics, accelerator translation in
// menu mode, and keyboard activation.
#include <stdlib.h>
#include <string.h>

#include "vu_codepage.h"
#include "vu_core_internal.h"
#include "vu_menu_internal.h"

namespace {

// Turns keystrokes into selection, opening, choosing and closing in a chain of menus.
// VuMenuTranslateKey and VuMenuTranslateMnemonic look at a message before it is dispatched, and
// VuMenuKey then acts on the key in the menu that receives it. A key that a menu cannot use
// travels up the owner links, while a mnemonic search travels down through the submenus by
// message. Much of the work goes through messages and focus changes that may destroy a menu, so
// handles are kept and checked again before a record is used further.
enum KeyClass {
    K_NONE,
    K_DOWN,
    K_UP,
    K_LEFT,
    K_RIGHT,
    K_ESCAPE,
    K_CHAR,
    K_SPACE,
    K_ENTER,
    K_END,
    K_HOME
};

// Sent in the high word of VM_MENUFINDMNEMONIC and lowered by one at each submenu, so a search
// ends even if menus were linked in a ring.
enum : uint32_t { kWholeChain = 64 };  // mnemonic search depth below a menu

// The key's class; narrow for a key that has not yet reached the menu.
KeyClass classify(uint32_t p1, uint32_t p2, bool narrow) {
    // p1 holds the flags in its low word; p2 holds the virtual key in its high word and the
    // character in its low word.
    uint32_t flags = p1 & 0xFFFF, vk = p2 >> 16, ch = p2 & 0xFFFF;
    if (flags & VU_KC_KEYUP) return K_NONE;
    // In narrow mode a virtual key with Ctrl or Alt is not taken as navigation, so accelerator
    // translation gets its chance first. A virtual key without a case below falls through to its
    // character.
    if ((flags & VU_KC_VIRTUALKEY) && !(narrow && (flags & (VU_KC_CTRL | VU_KC_ALT)))) {
        switch (vk) {
            case VU_VK_DOWN: return K_DOWN;
            case VU_VK_UP: return K_UP;
            case VU_VK_LEFT: return K_LEFT;
            case VU_VK_RIGHT: return K_RIGHT;
            case VU_VK_ESC: return K_ESCAPE;
            case VU_VK_SPACE: return K_SPACE;
            case VU_VK_NEWLINE:
            case VU_VK_ENTER: return K_ENTER;
            case VU_VK_END: return K_END;
            case VU_VK_HOME: return K_HOME;
        }
    }
    if (ch == 32) return (narrow && (flags & VU_KC_ALT)) ? K_NONE : K_SPACE;
    // Narrow mode lets only characters 33 to 41 through. The letter "a" (97) gives K_NONE there
    // and is offered as an accelerator, yet gives K_CHAR once it reaches the menu.
    if (ch > 32) return (narrow && ch >= 42) ? K_NONE : K_CHAR;
    return K_NONE;
}

// The handle is looked up and compared with w before w is used, so w may point to a record that is
// already gone. A menu whose items have been freed counts as dead too.
bool alive(VuHandle h, WindowRec* w) {
    MenuData* md = VuWindowOf(h) == w ? VuMenuDataOf(w) : 0;
    return md && !(md->state & MD_ITEMS_FREED);
}

// Null at the top of the chain: no owner, a window that owns itself, or an owner that is not a
// menu.
WindowRec* ownerMenu(WindowRec* w) {
    WindowRec* o = w->owner;
    return (o && o != w && VuMenuDataOf(o)) ? o : 0;
}

// Without an owner the answer is 0, which character() treats as a refusal and answers with the
// alarm.
int32_t toOwner(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* o = w->owner;
    if (!o || o == w) return 0;
    return VuSendToRec(o, msg, p1, p2);
}

// Needs both the style and a submenu handle; an item with the style alone is chosen like a plain
// one.
bool hasSubmenu(MenuItemEntry* e) { return e && (e->style & MIS_SUBMENU) && e->submenu; }

uint32_t asciiUpper(uint32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The mnemonic character of entry i (both bytes of a double-byte one), 0
// for none.
uint32_t mnemonicOf(MenuData* md, int32_t i) {
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (!(e->style & MIS_TEXT) || e->mnemonicPos < 0) return 0;
    const char* t = VuMenuEntryText(md, i);
    // A position at or past the end of the text counts as no mnemonic.
    size_t n = strlen(t);
    if ((size_t)e->mnemonicPos >= n) return 0;
    uint32_t c = (uint8_t)t[e->mnemonicPos];
    // The lead byte stays in the low half: if 82h is a lead byte, 82h A0h gives A082h. A lead byte
    // that ends the text is returned alone.
    if (VuIsLeadByte((uint8_t)c) && (size_t)e->mnemonicPos + 1 < n)
        c |= (uint32_t)(uint8_t)t[e->mnemonicPos + 1] << 8;
    return c;
}

// A mnemonic match at index i of holder: selected (opening the menus above
// it first), opened with its first item, or chosen when it has no submenu.
void selectMnemonic(WindowRec* holder, int32_t i) {
    VuHandle h = holder->handle;
    // The owner has to open this submenu before an item in it can be selected. That message may
    // run other code, hence the check of the holder afterwards.
    if (!(holder->style & MS_ROOT))
        if (WindowRec* o = ownerMenu(holder)) VuSendToRec(o, VM_MENUSELECTSUBMENUITEM, h, 0);
    if (!alive(h, holder)) return;
    VuMenuTakeFocus(holder);
    // Taking the focus can also end the menu. When the selection is refused, nothing is chosen.
    if (!alive(h, holder) || !VuMenuSelect(holder, i, MSF_SELECTOPENFIRST)) return;
    MenuData* md = VuMenuDataOf(holder);
    if (!hasSubmenu(VuMenuEntry(md, i))) VuMenuChoose(holder, i, MENU_SOURCE_KEYBOARD, 1);
}

// The item in the neighbouring column in direction dir whose height is
// nearest the selected one's; -1 when none.
int32_t neighbourColumn(MenuData* md, int dir) {
    MenuItemEntry* s = VuMenuEntry(md, md->selected);
    if (!s) return -1;
    // Compares vertical centres, not edges, so items of different heights still match up.
    int32_t sx = s->x, sy = s->y + s->cy / 2;
    int32_t best = -1, bestDx = 0, bestDy = 0;
    for (int32_t k = 0; k < md->count; k++) {
        MenuItemEntry* e = VuMenuEntry(md, k);
        if (!VuMenuSelectable(e) || (e->style & MIS_BUTTONSEPARATOR) || e->x == sx) continue;
        if ((dir > 0) != (e->x > sx)) continue;
        int32_t dx = abs(e->x - sx), dy = abs(e->y + e->cy / 2 - sy);
        // The nearest column wins first, then the smallest height difference. From x 1 with
        // columns at 80 and 160, Right takes the item at 80 whose centre is closest; on a tie the
        // lower index stays.
        if (best < 0 || dx < bestDx || (dx == bestDx && dy < bestDy)) {
            best = k;
            bestDx = dx;
            bestDy = dy;
        }
    }
    return best;
}

// Left and Right across a bar.
void stepBar(WindowRec* w, MenuData* md, int dir) {
    VuHandle h = w->handle;
    // Read before anything changes: if a pull-down is open now, the item stepped to opens its own,
    // so the user can walk along open menus.
    bool wasOpen = VuMenuOpenSubmenu(md) != 0;
    uint32_t flags = wasOpen ? MSF_SELECTOPENFIRST : MSF_SELECT;
    // First tried without wrap-around, since a negative result is what tells that the end of the
    // bar was reached.
    int32_t j = VuMenuStepIndex(md, md->selected, dir, false);
    if (j < 0 && (w->style & (MS_ROOT | MS_POPUP)) == MS_ROOT && w->owner && w->owner != w) {
        // Past the end of a frame's menu bar: the frame's other menu.
        WindowRec* other = VuWindowOf(VuSendToRec(w->owner, VM_OTHERMENU, h, 0));
        if (other && other != w && VuMenuDataOf(other)) {
            VuHandle oh = other->handle;
            VuMenuTakeFocus(other);
            // The old bar drops its selection before the other one gets its own. Either may vanish
            // on the way, so each is checked by its handle.
            if (alive(h, w)) VuMenuSelect(w, -1, MSF_SELECTOPEN);
            if (alive(oh, other))
                VuSendToRec(other, VM_MENUSELECTINDEX, flags << 16 | (dir < 0 ? 0xFFFD : 0xFFFE),
                            0);
            return;
        }
    }
    // No other menu took over, so the step wraps round within this bar.
    if (j < 0) j = VuMenuStepIndex(md, md->selected, dir, true);
    if (j >= 0) VuMenuSelect(w, j, flags);
}

int32_t character(WindowRec* w, uint32_t p1, uint32_t p2) {
    VuHandle holder = 0;
    int32_t found = VuSendToRec(w, VM_MENUFINDMNEMONIC, (p2 & 0xFFFF) | kWholeChain << 16,
                                (uint32_t)(uintptr_t)&holder);
    // The low word is the level at which the match was found, 0 for none; the high word is the
    // item's index in the holder.
    if (found & 0xFFFF) {
        if (WindowRec* hw = VuWindowOf(holder)) selectMnemonic(hw, (uint32_t)found >> 16);
        return 1;
    }
    uint32_t vk = p2 >> 16;
    // These keys are swallowed quietly; otherwise pressing one alone would reach the owner and
    // could sound the alarm.
    if ((p1 & VU_KC_VIRTUALKEY) && (vk == VU_VK_ALT || vk == 12)) return 1;
    VuHandle h = w->handle;
    // The owner decides about a character without a mnemonic. 10000h ends the menu, a high word of
    // 2 selects the item in the low word (20003h means item 3), and anything below 10000h sounds
    // the alarm. Other answers do nothing.
    uint32_t answer = (uint32_t)toOwner(w, 63, h, p2);
    if (!alive(h, w)) return 1;
    MenuData* md = VuMenuDataOf(w);
    if (answer == 0x10000) {
        VuSendToRec(w, VM_MENUEND, 0, 0);
    } else if ((answer >> 16) == 2) {
        int32_t i = (int16_t)(answer & 0xFFFF);
        if (VuMenuSelectable(VuMenuEntry(md, i)))
            selectMnemonic(w, i);
        else
            VuAlarm(VU_HWND_DESKTOP, VU_ALARM_ERROR);
    } else if (answer < 0x10000) {
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_ERROR);
    }
    return 1;
}

}  // namespace

// Returns 1 for a key that was dealt with or swallowed. 0 comes back for a Left or Right that
// found neither a column nor an owning menu, or from the owner it was passed to.
int32_t VuMenuKey(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    MenuData* md = VuMenuDataOf(w);
    // While the menu is tracking, or when it does not accept keyboard input, keys are swallowed
    // without effect.
    if ((md->state & MD_TRACKING) || !(VuMenuAcceptedInput(w, md) & MT_KEYBOARD)) return 1;
    KeyClass k = classify(p1, p2, false);
    bool bar = VuMenuIsBar(md), root = (w->style & MS_ROOT) != 0;
    int32_t sel = md->selected;
    MenuItemEntry* e = VuMenuEntry(md, sel);
    WindowRec* sub = VuMenuOpenSubmenu(md);
    switch (k) {
        case K_NONE: return 1;
        case K_DOWN:
        case K_UP:
            if (bar) {
                // In a bar both vertical arrows only open the pull-down; one already open is left
                // alone.
                if (hasSubmenu(e) && !sub) VuMenuSelect(w, sel, MSF_SELECTOPENFIRST);
            } else {
                int32_t j = VuMenuStepIndex(md, sel, k == K_DOWN ? 1 : -1, true);
                if (j >= 0) VuMenuSelect(w, j, MSF_SELECT);
            }
            return 1;
        case K_LEFT:
        case K_RIGHT: {
            int dir = k == K_RIGHT ? 1 : -1;
            if (bar) {
                stepBar(w, md, dir);
                return 1;
            }
            if (k == K_RIGHT && hasSubmenu(e) && !sub) {
                VuMenuSelect(w, sel, MSF_SELECTOPENFIRST);
                return 1;
            }
            if (k == K_LEFT && sub) {
                VuMenuSelect(w, sel, MSF_SELECTCLOSE);
                return 1;
            }
            // Reached when there is no submenu to open or close; then the arrow moves between
            // columns.
            int32_t j = neighbourColumn(md, dir);
            if (j >= 0) {
                VuMenuSelect(w, j, MSF_SELECTOPEN);
                return 1;
            }
            // Handing the same message to the owner lets Right in a bar's pull-down arrive at
            // stepBar, which finds the pull-down open and opens the neighbouring one.
            WindowRec* o = root ? 0 : ownerMenu(w);
            return o ? VuSendToRec(o, msg, p1, p2) : 0;
        }
        case K_ESCAPE: {
            // One level at a time: a menu without an open submenu passes Escape to its owner,
            // whose open submenu is this menu, and the owner closes it. At the top of the chain
            // menu mode ends instead.
            if (sub) {
                VuMenuSelect(w, sel, MSF_SELECTCLOSE);
                return 1;
            }
            WindowRec* o = root ? 0 : ownerMenu(w);
            if (o) return VuSendToRec(o, msg, p1, p2);
            VuSendToRec(w, VM_MENUEND, 0, 0);
            return 1;
        }
        case K_CHAR: return character(w, p1, p2);
        case K_SPACE:
            if (bar && (w->style & (MS_ROOT | MS_POPUP)) == MS_ROOT && w->owner && w->owner != w) {
                // The frame's handle is fetched first, because w may no longer exist after
                // VM_MENUEND.
                VuHandle frame = w->owner->handle;
                VuSendToRec(w, VM_MENUEND, 0, 0);
                VuSendMessage(frame, VM_SYSCOMMAND, 0x8007, 2);
            }
            return 1;
        case K_ENTER:
            if (e && !hasSubmenu(e))
                VuMenuChoose(w, sel, MENU_SOURCE_KEYBOARD, 1);
            else if (e && !sub)
                VuMenuSelect(w, sel, MSF_SELECTOPENFIRST);
            return 1;
        case K_HOME:
        case K_END: {
            // Starts from -1, no item, and steps forward for Home and backward for End, so the
            // current selection plays no part.
            int32_t j = VuMenuStepIndex(md, -1, k == K_HOME ? 1 : -1, false);
            if (j >= 0) VuMenuSelect(w, j, sub ? MSF_SELECTOPEN : MSF_SELECT);
            return 1;
        }
    }
    return 1;
}

// Returns the index in the high word and the level in the low word, or 0. This menu is level 1 and
// each submenu adds one: item 2 of a direct submenu comes back from it as 20001h and leaves here
// as 20002h. The menu's own items are searched first, so a match here beats one further down.
int32_t VuMenuFindMnemonic(WindowRec* w, uint32_t p1, VuHandle* holder) {
    MenuData* md = VuMenuDataOf(w);
    uint32_t ch = p1 & 0xFFFF, depth = p1 >> 16;
    if (!depth) depth = 1;
    // Case is folded for single-byte ASCII letters only; double-byte characters must match
    // exactly.
    uint32_t want = ch < 0x100 ? asciiUpper(ch) : ch;
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        if ((e->attribute & MIA_DISABLED) || !VuMenuSelectable(e)) continue;
        uint32_t c = mnemonicOf(md, i);
        if (c && (c < 0x100 ? asciiUpper(c) : c) == want) {
            if (holder) *holder = w->handle;
            return (int32_t)((uint32_t)i << 16 | 1);
        }
    }
    if (depth == 1) return 0;
    uint32_t best = 0;
    VuHandle bestHolder = 0;
    VuHandle h = w->handle;
    for (int32_t i = 0; i < md->count; i++) {
        MenuItemEntry* e = VuMenuEntry(md, i);
        if (!hasSubmenu(e) || (e->attribute & MIA_DISABLED)) continue;
        WindowRec* sw = VuWindowOf(e->submenu);
        if (!sw || sw == w || !VuMenuDataOf(sw)) continue;
        VuHandle found = 0;
        uint32_t r = (uint32_t)VuSendToRec(sw, VM_MENUFINDMNEMONIC, ch | (depth - 1) << 16,
                                           (uint32_t)(uintptr_t)&found);
        // The submenu's search ran by message; if this menu died meanwhile, md and its items may
        // not be touched again.
        if (!alive(h, w)) return 0;
        uint32_t level = (r & 0xFFFF) + 1;
        // Strictly smaller, so among matches at the same level the earlier item wins.
        if ((r & 0xFFFF) && (!best || level < (best & 0xFFFF))) {
            best = (r & 0xFFFF0000u) | level;
            bestHolder = found;
        }
    }
    if (best && holder) *holder = bestHolder;
    return (int32_t)best;
}

// Returns 1 when the key was used up. Skipped while the chain has the focus, since the key then
// reaches VuMenuKey in the normal way.
int32_t VuMenuTranslateMnemonic(WindowRec* w, MessageRec* rec) {
    if (!rec || rec->msg != VM_CHAR || !(w->style & VU_STYLE_VISIBLE) || VuMenuChainHasFocus(w))
        return 0;
    uint32_t flags = rec->p1 & 0xFFFF, vk = rec->p2 >> 16, ch;
    if (flags & VU_KC_KEYUP) return 0;
    if ((flags & VU_KC_VIRTUALKEY) && vk >= VU_VK_F1 && vk <= VU_VK_F12)
        ch = vk;
    else if ((flags & (VU_KC_ALT | VU_KC_KEYUP)) == VU_KC_ALT && (rec->p2 & 0xFFFF))
        ch = rec->p2 & 0xFFFF;
    else
        return 0;
    VuHandle holder = 0;
    int32_t found =
        VuSendToRec(w, VM_MENUFINDMNEMONIC, ch | 1u << 16, (uint32_t)(uintptr_t)&holder);
    WindowRec* hw = VuWindowOf(holder);
    if (!(found & 0xFFFF) || !hw) return 0;
    // Blanks the message so that the keystroke is not handled a second time by whoever dispatches
    // it.
    memset(rec, 0, 16);
    VuHandle h = w->handle;
    VuMenuActivateFrame(w);
    if (alive(h, w)) VuMenuTakeFocus(w);
    // Activation and the focus change may have destroyed the holder, so it is looked up again from
    // its handle.
    if ((hw = VuWindowOf(holder)) != 0 && VuMenuDataOf(hw))
        selectMnemonic(hw, (uint32_t)found >> 16);
    return 1;
}

int32_t VuMenuTranslateKey(WindowRec* w, MessageRec* rec) {
    // A message already turned into VM_MENUKEY must not be translated twice.
    if (!rec || rec->msg == VM_MENUKEY) return 0;
    if (rec->msg == VM_CHAR && classify(rec->p1, rec->p2, true) != K_NONE) {
        rec->msg = VM_MENUKEY;
        return 1;
    }
    VuHandle h = w->handle;
    // Accelerators belong to the window that had the focus before the menu took it, so that window
    // translates them. If there is none, or it is a menu itself, the default procedure does.
    WindowRec* saved = VuWindowOf(VuMenuSavedFocus(w, false));
    uint32_t p1 = (uint32_t)(uintptr_t)rec;
    int32_t r = (saved && !VuMenuDataOf(saved)) ? VuSendToRec(saved, VM_TRANSLATEKEY, p1, 0)
                                                : VuDefWindowProc(h, VM_TRANSLATEKEY, p1, 0);
    if (!r || !alive(h, w)) return r;
    // rec now holds the translated message. These kinds leave the menu up; an ordinary command
    // ends menu mode before it is dispatched.
    if (rec->msg == VM_MENUACTIVATE || rec->msg == 390 || rec->msg == VM_HELP) return r;
    uint32_t cmd = rec->p1 & 0xFFFF;
    bool keep = rec->msg == VM_SYSCOMMAND && (cmd == 0x8007 || cmd == 0x8006) &&
                !VuMenuIsPopupRoot(VuMenuDataOf(VuMenuRootOf(w)));
    if (!keep) VuSendToRec(w, VM_MENUEND, 0, 0);
    return r;
}

// The high word of p1 picks the manner: zero toggles menu mode, so a second call ends it, while
// nonzero keeps it and goes down into an open submenu. A nonzero low word also opens the first
// item's pull-down.
int32_t VuMenuActivate(WindowRec* w, uint32_t p1) {
    MenuData* md = VuMenuDataOf(w);
    if (VuMenuIsPopupRoot(md)) return 0;
    VuHandle h = w->handle;
    bool hasFocus = VuMenuChainHasFocus(w);
    if (p1 < 0x10000) {
        if (hasFocus) {
            VuSendToRec(w, VM_MENUEND, 0, 0);
            return 1;
        }
        VuMenuActivateFrame(w);
    } else {
        if (hasFocus) return 1;
        if (WindowRec* sub = VuMenuOpenSubmenu(md)) return VuSendToRec(sub, VM_MENUACTIVATE, p1, 0);
    }
    if (!alive(h, w)) return 0;
    VuMenuTakeFocus(w);
    if (!alive(h, w)) return 0;
    // Item 0 may be a separator or otherwise not selectable; then the index is resolved by code -2
    // instead.
    int32_t first = VuMenuSelectable(VuMenuEntry(md, 0)) ? 0 : VuMenuResolveIndex(md, -2);
    if (first < 0) return 0;
    return VuMenuSelect(w, first, (p1 & 0xFFFF) ? MSF_SELECTOPENFIRST : MSF_SELECT);
}
