// Mouse tracking in a chain of menus: a press takes the focus and the
// capture, moves select items and open their submenus (at once or after the
// delay timer), tracking passes to the menu under the pointer, and the
// release chooses the item or opens and closes its submenu.
#include "vu_core_internal.h"
#include "vu_menu_internal.h"

namespace {

// Decides what a menu does on each press, move, timer tick and release. VuMenuButton starts
// tracking through press and ends it through releaseRule, while moves, the delay timer and a
// hand-over from another menu run moveRule, which selects, waits or passes tracking on. The
// tracking menu holds both MD_TRACKING and the capture, and gives them up before the next menu is
// asked to track. Sent messages can destroy a menu, so alive has to be tested before its record is
// used after one.
enum { kMaxHandOver = 16 };  // tracking passed on within one move
// Depth of hand-overs nested inside each other's sends; at the limit tracking just ends, so two
// menus cannot pass it back and forth without end.
int s_handOver;

// The handle is looked up first, so a stale w is compared but not dereferenced.
bool alive(VuHandle h, WindowRec* w) {
    MenuData* md = VuWindowOf(h) == w ? VuMenuDataOf(w) : 0;
    return md && !(md->state & MD_ITEMS_FREED);
}

// Each half keeps the sign bits, which VuMenuTrack restores with int16_t casts: (-2, 5) travels as
// 0x0005FFFE.
uint32_t screenPoint(int32_t x, int32_t y) { return (uint32_t)(uint16_t)y << 16 | (uint16_t)x; }

void startTimer(WindowRec* w, MenuData* md, uint32_t ms, bool close) {
    if (!VuStartTimer(g_vu.anchor, w->handle, MENU_DELAY_TIMER, ms)) return;
    md->state |= MD_TIMER;
    md->state = close ? md->state | MD_CLOSE_TIMER : md->state & ~MD_CLOSE_TIMER;
}

int32_t selectIndex(WindowRec* w, int32_t i, uint32_t flags) {
    // The cast keeps an index of -1 (0xFFFF) from spilling into the flags above it.
    return VuSendToRec(w, VM_MENUSELECTINDEX, flags << 16 | (uint16_t)i, 0);
}

void startTracking(WindowRec* w, MenuData* md) {
    if (g_vu.captureWindow != w) VuSetCapture(VU_HWND_DESKTOP, w->handle);
    md->state |= MD_TRACKING;
    // Until this bit is set again, a release off the items does not fall back on the earlier
    // selection.
    md->state &= ~MD_SELECTED_TRACKING;
}

void endTracking(WindowRec* w, MenuData* md) {
    md->state &= ~MD_TRACKING;
    VuMenuStopTimer(w, md);
    if (g_vu.captureWindow == w) VuSetCapture(VU_HWND_DESKTOP, 0);
}

// Tracking moves from w to the menu to (under the pointer or open below).
void passTracking(WindowRec* w, MenuData* md, WindowRec* to, int32_t sx, int32_t sy) {
    uint32_t button = md->tracking & MT_TRACKED;
    // The capture must be free before the send, because VuMenuTrack refuses while another window
    // holds it.
    endTracking(w, md);
    if (s_handOver >= kMaxHandOver) return;
    s_handOver++;
    VuSendToRec(to, VM_MENUTRACK, screenPoint(sx, sy), button);
    s_handOver--;
}

// The move rule at screen point (sx, sy).
void moveRule(WindowRec* w, int32_t sx, int32_t sy, bool afterTimer) {
    MenuData* md = VuMenuDataOf(w);
    VuHandle h = w->handle;
    VuSetSystemPointer(1);
    Point pt = {sx, sy};
    WindowRec* under = VuWindowOf(VuWindowFromPoint(VU_HWND_DESKTOP, &pt, 1));
    WindowRec* sub = VuMenuOpenSubmenu(md);
    // Without the null test, no window under the pointer and no open submenu would count as a
    // match.
    if (under && under == sub) {
        passTracking(w, md, sub, sx, sy);
        return;
    }
    if (under != w) {
        if (VuMenuInChain(w, under)) {
            passTracking(w, md, under, sx, sy);
        } else if (sub) {
            // Off the chain, each menu in turn passes to its open submenu, so the last open one
            // ends up tracking.
            passTracking(w, md, sub, sx, sy);
        } else if (md->selected >= 0) {
            selectIndex(w, -1, MSF_SELECTOPEN);
        }
        return;
    }
    int32_t i = VuMenuItemAt(w, sx - w->screen.left, sy - w->screen.bottom);
    int32_t sel = md->selected;
    bool sysButton = VuMenuIsFrameSysMenuButton(w);
    if (i >= 0 && i == sel) {
        if (sub) {
            VuMenuStopTimer(w, md);
            md->state |= MD_BACK_ON_ITEM;
        } else if (afterTimer) {
            selectIndex(w, i, sysButton ? MSF_OPEN : MSF_SELECTOPEN);
        }
        return;
    }
    // While a close delay runs, other items are ignored; only the timer or a return to the
    // selected item, handled above, ends the wait.
    if ((md->state & MD_TIMER) && (md->state & MD_CLOSE_TIMER)) return;
    if (i < 0) {
        VuMenuStopTimer(w, md);
        if (sel >= 0) selectIndex(w, -1, MSF_SELECTOPEN);
        return;
    }
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (!VuMenuSelectable(e)) return;
    // The first move off an item the pointer had come back to starts the close delay instead of
    // selecting. Clearing the bit lets the timer's rerun, or the next move if no timer started,
    // reach the selection below.
    if (sub && (md->state & MD_BACK_ON_ITEM)) {
        md->state &= ~MD_BACK_ON_ITEM;
        startTimer(w, md, (uint32_t)g_vu.sysValues[65], true);
        return;
    }
    if (g_vu.sysValues[64] && !VuMenuIsBar(md) && (e->style & MIS_SUBMENU) && !sub) {
        selectIndex(w, i, MSF_SELECT);
        if (alive(h, w)) startTimer(w, md, (uint32_t)g_vu.sysValues[64], false);
        return;
    }
    if (sysButton) {
        selectIndex(w, i, MSF_SELECT);
        // A quarter of the double-click time: 500 gives 125 ms.
        if (alive(h, w)) startTimer(w, md, (uint32_t)g_vu.sysValues[1] / 4, false);
        return;
    }
    selectIndex(w, i, MSF_SELECTOPEN);
}

// The release rule at point (x, y) of the menu.
void releaseRule(WindowRec* w, int32_t x, int32_t y) {
    MenuData* md = VuMenuDataOf(w);
    VuHandle h = w->handle;
    endTracking(w, md);
    int32_t i = VuMenuItemAt(w, x, y);
    // Off a selectable item, the selection counts only if it was made during this tracking;
    // otherwise -1 finds no entry below.
    if (i < 0 || !VuMenuSelectable(VuMenuEntry(md, i)))
        i = (md->state & MD_SELECTED_TRACKING) ? md->selected : -1;
    bool byPress = (md->state & MD_OPENED_BY_PRESS) != 0;
    md->state &= ~MD_OPENED_BY_PRESS;
    MenuItemEntry* e = VuMenuEntry(md, i);
    if (!e) {
        // Let go away from every menu of the chain, or on a frame's menu bar
        // with nothing selected: nothing is chosen and the menu mode ends.
        Point pt = {x + w->screen.left, y + w->screen.bottom};
        WindowRec* under = VuWindowOf(VuWindowFromPoint(VU_HWND_DESKTOP, &pt, 1));
        bool idleBar = (w->style & (MS_ROOT | MS_POPUP)) == MS_ROOT && md->selected < 0;
        if (!VuMenuInChain(w, under) || idleBar) VuSendToRec(w, VM_MENUEND, 0, 0);
        return;
    }
    if (!(e->style & MIS_SUBMENU)) {
        VuMenuChoose(w, i, MENU_SOURCE_MOUSE, 1);
        return;
    }
    // The press hit an item whose submenu was already open, so this release closes it.
    if (byPress) {
        selectIndex(w, i, MSF_SELECTCLOSE);
        if (alive(h, w) && VuMenuIsPopupRoot(md)) VuSendToRec(w, VM_MENUDISMISS, 0, 0);
    } else if (VuMenuIsFrameSysMenuButton(w)) {
        VuSendToRec(w, VM_MENUEND, 0, 0);
        // Tracking has ended by now, so when this timer fires VuMenuDelayTimer sends
        // VM_MENUACTIVATE instead of running the move rule.
        if (alive(h, w)) startTimer(w, md, (uint32_t)g_vu.sysValues[1] / 4, false);
    } else {
        selectIndex(w, i, MSF_SELECTOPENFIRST);
    }
}

void press(WindowRec* w, MenuData* md, int32_t x, int32_t y) {
    VuHandle h = w->handle;
    if (!VuMenuChainHasFocus(w)) VuMenuActivateFrame(w);
    if (!alive(h, w)) return;
    VuMenuTakeFocus(w);
    if (!alive(h, w)) return;
    md->state &= ~(MD_OPENED_BY_PRESS | MD_BACK_ON_ITEM);
    startTracking(w, md);
    if (VuMenuIsFrameSysMenuButton(w)) {
        moveRule(w, x + w->screen.left, y + w->screen.bottom, false);
        return;
    }
    int32_t i = VuMenuItemAt(w, x, y);
    // Selecting again is skipped for an item already open; the bits make the release close it and
    // a move away wait first.
    if (i >= 0 && i == md->selected && VuMenuOpenSubmenu(md)) {
        md->state |= MD_OPENED_BY_PRESS | MD_BACK_ON_ITEM;
    } else if (VuMenuSelectable(VuMenuEntry(md, i))) {
        selectIndex(w, i, MSF_SELECTOPEN);
    }
}

// The virtual key of the tracked button (the buttons may be swapped).
uint32_t buttonKey(uint32_t button) {
    if (button == 3) return 3;
    // Mouse messages are already swapped, but the key state is asked for the physical button.
    if (g_vu.sysValues[0]) return button == 1 ? VU_VK_BUTTON2 : VU_VK_BUTTON1;
    return button;
}

}  // namespace

void VuMenuStopTimer(WindowRec* w, MenuData* md) {
    if (md->state & MD_TIMER) VuStopTimer(g_vu.anchor, w->handle, MENU_DELAY_TIMER);
    md->state &= ~((uint32_t)MD_TIMER | MD_CLOSE_TIMER);
}

int32_t VuMenuButton(WindowRec* w, uint32_t msg, uint32_t p1) {
    MenuData* md = VuMenuDataOf(w);
    uint32_t n = msg - VM_MOUSE1DOWN;  // 0 down, 1 up, 2 double, per button
    // For example n = 4 is button 2, kind 1: its release.
    uint32_t button = n / 3 + 1, kind = n % 3;
    // Signed, since the capture also delivers points left of or below the menu.
    int32_t x = (int16_t)(p1 & 0xFFFF), y = (int16_t)(p1 >> 16);
    bool tracking = (md->state & MD_TRACKING) != 0;
    if (kind == 1) {
        if (!tracking || ((md->tracking & MT_TRACKED) >> 12) != button) return 0;
        releaseRule(w, x, y);
        return 1;
    }
    if (tracking) return 1;
    static const uint32_t kAccept[4] = {0, MT_BUTTON1, MT_BUTTON2, MT_BUTTON3};
    if (!(VuMenuAcceptedInput(w, md) & kAccept[button])) return 0;
    if (button == 2 && VuMenuIsSysMenuButton(w)) return 0;
    if (kind == 2 && VuMenuIsFrameSysMenuButton(w)) {
        // Read before the send, after which w may be gone.
        VuHandle frame = w->parent->handle;
        VuSendToRec(w, VM_MENUEND, 0, 0);
        VuPostMessage(frame, VM_SYSCOMMAND, 0x8004, 0x10002);
        return 1;
    }
    md->tracking = (md->tracking & ~MT_TRACKED) | button << 12;
    press(w, md, x, y);
    return 1;
}

int32_t VuMenuMouseMove(WindowRec* w, uint32_t p1) {
    MenuData* md = VuMenuDataOf(w);
    if (!(md->state & MD_TRACKING)) return VuDefWindowProc(w->handle, VM_MOUSEMOVE, p1, 0);
    int32_t x = (int16_t)(p1 & 0xFFFF), y = (int16_t)(p1 >> 16);
    moveRule(w, x + w->screen.left, y + w->screen.bottom, false);
    return 1;
}

int32_t VuMenuTrack(WindowRec* w, uint32_t p1, uint32_t p2) {
    MenuData* md = VuMenuDataOf(w);
    VuHandle h = w->handle;
    if (g_vu.captureWindow && g_vu.captureWindow != w) return 0;
    if (!g_vu.captureWindow && !VuSetCapture(VU_HWND_DESKTOP, h)) return 0;
    if (p2 & MT_TRACKED) md->tracking = (md->tracking & ~MT_TRACKED) | (p2 & MT_TRACKED);
    VuMenuTakeFocus(w);
    if (!alive(h, w)) return 0;
    startTracking(w, md);
    int32_t sx = (int16_t)(p1 & 0xFFFF), sy = (int16_t)(p1 >> 16);
    moveRule(w, sx, sy, false);
    if (!alive(h, w)) return 1;
    uint32_t button = (md->tracking & MT_TRACKED) >> 12;
    // The button may have gone up before this menu had the capture, and then no release message
    // would come here; the key state stands in for it. MD_TRACKING is tested because moveRule may
    // have passed tracking on.
    if ((md->state & MD_TRACKING) && button && !VuQueryKeyState(g_vu.anchor, buttonKey(button)))
        releaseRule(w, sx - w->screen.left, sy - w->screen.bottom);
    return 1;
}

void VuMenuDelayTimer(WindowRec* w) {
    MenuData* md = VuMenuDataOf(w);
    // Must come first: a close-timer bit still set would make moveRule return without selecting.
    VuMenuStopTimer(w, md);
    if (md->state & MD_TRACKING) {
        Point p = {0, 0};
        VuQueryPointerPos(VU_HWND_DESKTOP, &p);
        moveRule(w, p.x, p.y, true);
    } else if (VuMenuIsSysMenuButton(w)) {
        VuSendToRec(w, VM_MENUACTIVATE, 1, 0);
    }
}
