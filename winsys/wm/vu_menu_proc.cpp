// The menu window procedure (class #4): the item, layout and painting
// messages of the menu's data layer, and the messages of selection, menu
// mode, tracking and keys; what the menu does not handle goes to its owner
// or to the default procedure.
#include "vu_core_internal.h"
#include "vu_menu_internal.h"

namespace {

enum : uint32_t {
    kMenuDialogCode = 0x108,  // 100h marks a menu
    kSysMenuKeyValue = 113,   // system value 79 turns the system-menu key off
};

int32_t toOwner(WindowRec* w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* o = w->owner;
    if (!o || o == w) return 0;
    return VuSendToRec(o, msg, p1, p2);
}

bool passedToOwner(uint32_t msg) {
    return msg == VM_COMMAND || msg == VM_SYSCOMMAND || (msg >= 51 && msg <= 56) || msg == 63 ||
           msg == VM_OTHERMENU || msg == 507 || msg == 1075;
}

// Call this after any message that may run the owner's code. The handle is looked up again and
// compared before w is used, so a destroyed menu's record is not read.
bool alive(VuHandle h, WindowRec* w) {
    MenuData* md = VuWindowOf(h) == w ? VuMenuDataOf(w) : 0;
    return md && !(md->state & MD_ITEMS_FREED);
}

// Looks among the menu's own items first. The submenus are searched only if the high word of p1 is
// 1: 102 sent to a bar finds nothing in its pull-downs, 102 | 0x10000 does. On success index
// counts within the returned menu, which may not be w.
WindowRec* holderOf(WindowRec* w, uint32_t p1, int32_t* index) {
    MenuData* md = VuMenuDataOf(w);
    for (int32_t i = 0; i < md->count; i++)
        if (VuMenuEntry(md, i)->id == (uint16_t)p1) {
            *index = i;
            return w;
        }
    if ((p1 >> 16) != 1) return 0;
    VuHandle holder = 0;
    int32_t i = VuSendToRec(w, VM_MENUITEMPOSFROMID, p1, (uint32_t)(uintptr_t)&holder);
    WindowRec* hw = VuWindowOf(holder);
    if (i < 0 || !hw) return 0;
    *index = i;
    return hw;
}

int32_t isItemEnabled(WindowRec* w, uint32_t p1, uint32_t p2) {
    int32_t i = -1;
    WindowRec* hw = holderOf(w, p1, &i);
    // An item that is not found answers with p2, so the caller chooses the default: 999 | 0x10000
    // with p2 7 gives 7.
    if (!hw) return (int32_t)p2;
    if (hw != w) return VuSendToRec(hw, VM_MENUISITEMENABLED, p1 & 0xFFFF, p2);
    VuHandle h = w->handle;
    // With a high word in p2 the owner is told of an opening and a closing around the query, so it
    // can bring the item's state up to date first. Its code may destroy the menu, hence the
    // checks.
    if (p2 >= 0x10000) toOwner(w, VM_MENUINIT, w->id, h);
    if (!alive(h, w)) return 0;
    MenuData* md = VuMenuDataOf(w);
    MenuItemEntry* e = VuMenuEntry(md, i);
    int32_t enabled = e && !(e->attribute & MIA_DISABLED);
    // An enabled item still counts as disabled if an item above it that holds this menu is
    // disabled. The question climbs through isSubmenuEnabled, one owner at a time.
    if (enabled && !(w->style & MS_ROOT) && w->owner && w->owner != w && VuMenuDataOf(w->owner))
        enabled = VuSendToRec(w->owner, VM_MENUISSUBMENUENABLED, h, 0) != 0;
    if (p2 >= 0x10000 && alive(h, w)) toOwner(w, VM_MENUCLOSED, w->id, h);
    return enabled;
}

int32_t isSubmenuEnabled(WindowRec* w, WindowRec* sub) {
    MenuData* md = VuMenuDataOf(w);
    // A window that is not a submenu of this menu has no entry here and gives 0.
    MenuItemEntry* e = VuMenuEntry(md, VuMenuIndexOfSubmenu(md, sub));
    if (!e || (e->attribute & MIA_DISABLED)) return 0;
    if (w->style & MS_ROOT) return 1;
    WindowRec* o = w->owner;
    if (!o || o == w || !VuMenuDataOf(o)) return 1;
    return VuSendToRec(o, VM_MENUISSUBMENUENABLED, w->handle, 0);
}

int32_t querySelectedItem(WindowRec* w, uint32_t p1) {
    MenuData* md = VuMenuDataOf(w);
    MenuItemEntry* e = VuMenuEntry(md, md->selected);
    if (!e) return -1;
    uint16_t id = e->id;
    // With a high word in p1 the question goes down the open submenus. A submenu with no selection
    // answers -1, and this menu's own selected id is used instead.
    if (p1 >= 0x10000)
        if (WindowRec* sub = VuMenuOpenSubmenu(md)) {
            int32_t deeper = VuSendToRec(sub, VM_MENUQUERYSELITEM, p1, 0);
            if (deeper != -1) return deeper;
        }
    return id;
}

// Message 82: the owner moved or changed size.
int32_t ownerMoved(uint32_t p1, uint32_t p2) {
    PositionRec* own = (PositionRec*)(uintptr_t)p1;
    const PositionRec* owner = (const PositionRec*)(uintptr_t)p2;
    if (!own || !owner) return 1;
    // The owner's record is only read; the changes go into the menu's own record in place. The
    // menu is hidden with a minimized owner and shown again when it is maximized or restored.
    if (owner->flags & VU_POS_MINIMIZE) own->flags |= VU_POS_HIDE;
    if (owner->flags & (VU_POS_MAXIMIZE | VU_POS_RESTORE)) own->flags |= VU_POS_SHOW;
    if (owner->flags & VU_POS_MOVE) {
        own->x = owner->x;
        own->y = owner->y;
    }
    if (owner->flags & VU_POS_SIZE) own->y = owner->cy;
    own->flags |= VU_POS_MOVE;
    return 1;
}

int32_t help(WindowRec* w, uint32_t p1, uint32_t p2) {
    MenuData* md = VuMenuDataOf(w);
    MenuItemEntry* e = VuMenuEntry(md, md->selected);
    // With nothing selected, a submenu hands the request to its owner, while a root answers 0.
    if (!e) return (w->style & MS_ROOT) ? 0 : toOwner(w, VM_HELP, p1, p2);
    VuHandle h = w->handle;
    // The owner decides by its answer to message 1075. If it is nonzero, menu mode ends before
    // message 1080 is sent, and the menu must have survived both steps.
    if (toOwner(w, 1075, e->id, 0) && alive(h, w)) {
        VuSendToRec(w, VM_MENUEND, 0, 0);
        if (alive(h, w)) VuSendToRec(w, 1080, 0, 0);
    }
    return 0;
}

void destroying(WindowRec* w, MenuData* md) {
    // The timer is stopped before the data layer handles the destruction, while the menu data is
    // still there.
    VuMenuStopTimer(w, md);
    md->savedFocus = 0;
}

}  // namespace

int32_t VuMenuProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    int32_t answer = 0;
    // Creation comes before the test for menu data, since the data layer has yet to set it up and
    // the message would otherwise be dropped.
    if (msg == VM_CREATE) {
        VuMenuDispatch(window, msg, p1, p2, &answer);
        return answer;
    }
    MenuData* md = VuMenuDataOf(w);
    // From the moment the items are freed, later messages are answered with 0 and touch no item.
    if (!md || (md->state & MD_ITEMS_FREED)) return 0;
    // The style is copied again for every message that gets this far, so code that reads
    // md->style, such as the painting, sees changes made to the window.
    md->style = w->style;
    if (passedToOwner(msg)) return toOwner(w, msg, p1, p2);
    switch (msg) {
        case VM_DESTROY:
            destroying(w, md);
            VuMenuDispatch(window, msg, p1, p2, &answer);
            return 0;
        case VM_ENABLE: VuInvalidateRect(window, nullptr, 0); return 0;
        case VM_SETFOCUS:
        case VM_POSITIONCHANGED:
        case VM_QUERYCURSORPOINT:
        case 1073: return 0;
        case VM_HELP: return help(w, p1, p2);
        case VM_TIMER:
            // Other timers are not the menu's own and go on to the data layer or the default
            // procedure.
            if ((p1 & 0xFFFF) != MENU_DELAY_TIMER) break;
            VuMenuDelayTimer(w);
            return 0;
        case VM_QUERYDIALOGCODE: return kMenuDialogCode;
        // A nonzero low word in p2 needs no action; zero is handled as the loss of the focus.
        case VM_FOCUSNOTIFY: return (p2 & 0xFFFF) ? 0 : VuMenuFocusLost(w, p1, p2);
        case VM_TRANSLATEKEY: return VuMenuTranslateKey(w, (MessageRec*)(uintptr_t)p1);
        case VM_CHAINQUERY:
            // The query goes on to the window whose focus was saved. The test against w keeps the
            // menu from sending it to itself without end.
            if (WindowRec* s = VuWindowOf(md->savedFocus))
                if (s != w) return VuSendToRec(s, msg, p1, p2);
            break;
        case 82: return ownerMoved(p1, p2);
        case 90:
            // Menu mode is ended first, if it may end, and the message then still gets its usual
            // handling, provided the menu is alive.
            if (VuMenuMayEnd(w)) VuSendToRec(w, VM_MENUEND, 0, 0);
            if (!alive(window, w)) return 0;
            break;
        case VM_MOUSEMOVE: return VuMenuMouseMove(w, p1);
        case VM_MOUSE1DOWN:
        case VM_MOUSE1UP:
        case VM_MOUSE1DOUBLE:
        case VM_MOUSE2DOWN:
        case VM_MOUSE2UP:
        case VM_MOUSE2DOUBLE:
        case VM_MOUSE3DOWN:
        case VM_MOUSE3UP:
        case VM_MOUSE3DOUBLE: return VuMenuButton(w, msg, p1);
        case VM_CHAR:
        case VM_MENUKEY: return VuMenuKey(w, msg, p1, p2);
        case VM_MENUACTIVATE: return VuMenuActivate(w, p1);
        case 390:
            if (!(p1 & 0xFFFF)) return 0;
            VuSendToRec(w, VM_MENUEND, 0, 0);
            if (!alive(window, w)) return 0;
            break;
        case VM_MENUSELECTITEM: return VuMenuSelectItem(w, p1, p2);
        case VM_MENUQUERYSELITEM: return querySelectedItem(w, p1);
        case VM_MENUISITEMENABLED: return isItemEnabled(w, p1, p2);
        case VM_MENUTRANSLATEMNEMONIC:
            return VuMenuTranslateMnemonic(w, (MessageRec*)(uintptr_t)p1);
        case VM_MENUPOPUPAT: return VuMenuShow(w, p1, p2);
        case VM_MENUDISMISS: VuMenuDismiss(w); return 1;
        case VM_MENUTRACK: return VuMenuTrack(w, p1, p2);
        case VM_MENUSELECTSUBMENUITEM: return VuMenuSelectSubmenuItem(w, VuWindowOf(p1));
        case VM_MENUEND: return VuMenuEnd(w, p1);
        case VM_MENUISSUBMENUENABLED: return isSubmenuEnabled(w, VuWindowOf(p1));
        case VM_MENUQUERYSAVEDFOCUS: return (int32_t)VuMenuSavedFocus(w, p1 != 0);
        case VM_MENUSETSAVEDFOCUS:
            // The saved focus is kept at the root, so all menus of a chain share one value.
            if (MenuData* rmd = VuMenuDataOf(VuMenuRootOf(w))) rmd->savedFocus = p1;
            return 1;
        case VM_MENUSELECTINDEX: {
            // The low word is signed, so that -1 and other special indexes fit. The high word
            // carries the selection flags.
            int32_t i = VuMenuResolveIndex(md, (int16_t)(p1 & 0xFFFF));
            return VuMenuSelect(w, i, p1 >> 16);
        }
        case VM_MENUFINDMNEMONIC: return VuMenuFindMnemonic(w, p1, (VuHandle*)(uintptr_t)p2);
        case 1060:
            if (!VuMenuIsSysMenuButton(w) || (w->style & VU_STYLE_MINIMIZED) ||
                g_vu.sysValues[79] == (int32_t)kSysMenuKeyValue)
                return 0;
            VuSendToRec(w, VM_MENUACTIVATE, 1, 0);
            return 1;
    }
    // The data layer is asked first; the default procedure gets what it declines.
    if (VuMenuDispatch(window, msg, p1, p2, &answer)) return answer;
    return VuDefWindowProc(window, msg, p1, p2);
}
