// Pop-up menus: a menu shown at a point for an owner window, selected or
// tracked with the mouse button that is down.
#include "vu_core_internal.h"
#include "vu_menu_internal.h"

namespace {

enum : uint32_t { kPopupStyle = 0x04000000u | MS_ROOT | MS_POPUP };  // saves the bits under it

// The placement word from VuPopupMenu's flags.
uint32_t placementOf(uint32_t flags) {
    uint32_t p = 0x10;
    if (flags & VU_PU_POSITIONONITEM) p |= 0x20;
    if (flags & VU_PU_HCONSTRAIN) p |= MT_KEEPHORIZONTAL;
    if (flags & VU_PU_VCONSTRAIN) p |= MT_KEEPVERTICAL;
    if (flags & VU_PU_MOUSEBUTTON1) p |= MT_BUTTON1;
    if (flags & VU_PU_MOUSEBUTTON2) p |= MT_BUTTON2;
    if (flags & VU_PU_MOUSEBUTTON3) p |= MT_BUTTON3;
    if (flags & VU_PU_KEYBOARD) p |= MT_KEYBOARD;
    // The three button-down flags are values of one field, and the third is also its mask. If none
    // is given, no button bits are set here.
    switch (flags & VU_PU_MOUSEBUTTON3DOWN) {
        case VU_PU_MOUSEBUTTON1DOWN: p |= 0x1000; break;
        case VU_PU_MOUSEBUTTON2DOWN: p |= 0x2000; break;
        case VU_PU_MOUSEBUTTON3DOWN: p |= 0x3000; break;
    }
    return p;
}

}  // namespace

// Returns 1 only if the menu was shown and the selection or tracking that follows succeeded. Calls
// that can run other window procedures are followed by a fresh lookup of the handle, because the
// menu may be gone by then.
int VuPopupMenu(VuHandle window, VuHandle owner, VuHandle menu, int32_t x, int32_t y,
                uint32_t itemId, uint32_t flags) {
    WindowRec* m = VuWindowOf(menu);
    if (!m || m == g_vu.desktop || m == g_vu.objectWindow || !VuMenuDataOf(m)) return 0;
    WindowRec* o = VuWindowOf(owner);
    if (!o) return 0;
    VuSetOwner(menu, owner);
    if (!(m = VuWindowOf(menu))) return 0;
    // The window's style and the copy in the menu data must agree. A menu made as a bar loses that
    // style here.
    m->style = (m->style | kPopupStyle) & ~(uint32_t)MS_ACTIONBAR;
    VuMenuDataOf(m)->style = m->style;
    uint32_t place = placementOf(flags);
    Point pt = {x, y};
    VuMapWindowPoints(window, VU_HWND_DESKTOP, &pt, 1);
    VuSendToRec(o, 1107, itemId, menu);
    if (!VuWindowOf(menu)) return 0;
    uint32_t shown = (uint32_t)VuSendMessage(menu, VM_MENUPOPUPAT, (uint32_t)(uintptr_t)&pt,
                                             (itemId & 0xFFFF) << 16 | place);
    int32_t ok = shown != 0;
    uint32_t tracking = place & MT_TRACKED;
    // Tracking starts with no selection: 0xFFFF is read as index -1. The desktop point travels as
    // two 16-bit halves, y in the high one, so (200, 200) becomes 0x00C800C8.
    if (ok && tracking) {
        ok = VuSendMessage(menu, VM_MENUSELECTINDEX, 0xFFFF, 0) && VuWindowOf(menu) &&
             VuSendMessage(menu, VM_MENUTRACK, (uint32_t)(uint16_t)pt.y << 16 | (uint16_t)pt.x,
                           tracking | 1);
    } else if (ok && (flags & (VU_PU_POSITIONONITEM | VU_PU_SELECTITEM))) {
        ok = VuSendMessage(menu, VM_MENUSELECTITEM, (itemId & 0xFFFF) | 0x10000, 0);
    } else if (ok) {
        // 0xFFFE is read as -2, a special index that VuMenuResolveIndex turns into a real one.
        ok = VuSendMessage(menu, VM_MENUSELECTINDEX, MSF_SELECT << 16 | 0xFFFE, 0);
    }
    if (!VuWindowOf(menu)) return 0;
    // A menu that was shown but could not be selected or tracked is taken down again.
    if (!ok) {
        VuSendMessage(menu, VM_MENUDISMISS, 0, 0);
        return 0;
    }
    return 1;
}
