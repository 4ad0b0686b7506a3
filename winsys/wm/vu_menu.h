// Menus (system class #4): item styles and attributes, the item record the
// item messages pass, the menu messages and the loading call.
#pragma once
#include "vu_types.h"

struct ResourceModule;

// Menu window styles (low bits of the window style).
enum : uint32_t {
    MS_ACTIONBAR = 0x01,
    MS_TITLEBUTTON = 0x02,
    MS_VERTICALFLIP = 0x04,
    MS_ROOT = 0x08,
    MS_POPUP = 0x10,
};

// Item styles.
enum : uint16_t {
    MIS_TEXT = 0x0001,
    MIS_BITMAP = 0x0002,
    MIS_SEPARATOR = 0x0004,
    MIS_OWNERDRAW = 0x0008,
    MIS_SUBMENU = 0x0010,
    MIS_SYSCOMMAND = 0x0040,
    MIS_HELP = 0x0080,
    MIS_STATIC = 0x0100,
    MIS_BUTTONSEPARATOR = 0x0200,
    MIS_BREAK = 0x0400,
    MIS_BREAKSEPARATOR = 0x0800,
};

// Item attributes.
enum : uint16_t {
    MIA_NODISMISS = 0x0020,
    MIA_FRAMED = 0x1000,
    MIA_CHECKED = 0x2000,
    MIA_DISABLED = 0x4000,
    MIA_HILITED = 0x8000,
};

#pragma pack(push, 1)
struct MenuItem {
    int16_t position;  // -1: at the end when inserting
    uint16_t style;
    uint16_t attribute;
    uint16_t id;
    VuHandle submenu;  // 0: none
    uint32_t handle;   // the bitmap of a bitmap item, the owner's value of an owner-drawn one
};
#pragma pack(pop)
static_assert(sizeof(MenuItem) == 16, "MenuItem is 16 bytes");

// Menu messages. In "id" messages p1's low word is the item id and a high
// word of 1 searches the submenus too.
enum : uint32_t {
    VM_MENUINSERTITEM = 384,
    VM_MENUDELETEITEM = 385,
    VM_MENUQUERYITEM = 386,
    VM_MENUSETITEM = 387,
    VM_MENUQUERYITEMCOUNT = 388,
    VM_MENUACTIVATE = 389,
    VM_MENUREMOVEITEM = 392,
    VM_MENUSELECTITEM = 393,
    VM_MENUQUERYSELITEM = 394,
    VM_MENUQUERYITEMTEXT = 395,
    VM_MENUQUERYITEMTEXTLENGTH = 396,
    VM_MENUSETITEMHANDLE = 397,
    VM_MENUSETITEMTEXT = 398,
    VM_MENUITEMPOSFROMID = 399,
    VM_MENUITEMIDFROMPOS = 400,
    VM_MENUQUERYITEMATTR = 401,
    VM_MENUSETITEMATTR = 402,
    VM_MENUISITEMENABLED = 403,
    VM_MENUQUERYITEMRECT = 404,
    VM_MENUTRANSLATEMNEMONIC = 405,
    VM_MENUPOPUPAT = 406,
    VM_MENUDISMISS = 407,
    VM_MENUTRACK = 408,
    VM_MENUSELECTSUBMENUITEM = 409,
    VM_MENUEND = 410,
    VM_MENUISSUBMENUENABLED = 411,
    VM_MENUQUERYSAVEDFOCUS = 412,
    VM_MENUSETSAVEDFOCUS = 413,
    VM_MENUSELECTINDEX = 414,
    VM_MENUKEY = 415,
    VM_MENUFINDMNEMONIC = 496,
    // The same as 385, 392, 386, 387, 401, 402, 395, 396, 398 and 397, with
    // an index in place of the id.
    VM_MENUDELETEITEMAT = 497,
    VM_MENUREMOVEITEMAT = 498,
    VM_MENUQUERYITEMAT = 499,
    VM_MENUSETITEMAT = 500,
    VM_MENUQUERYITEMATTRAT = 501,
    VM_MENUSETITEMATTRAT = 502,
    VM_MENUQUERYITEMTEXTAT = 503,
    VM_MENUQUERYITEMTEXTLENGTHAT = 504,
    VM_MENUSETITEMTEXTAT = 505,
    VM_MENUSETITEMHANDLEAT = 506,
    VM_MENUSETCHECKBITMAPAT = 508,
    VM_MENUSETCHECKBITMAP = 528,
    // Sent by a menu to its owner.
    VM_MENUINIT = 51,
    VM_MENUSELECT = 52,
    VM_MENUCLOSED = 53,
};

// A menu bar built from menu template id of the module: a child of owner,
// owned by it, id 8005h, not yet visible. 0 when the resource is missing or
// damaged, or the window cannot be made.
VuHandle VuLoadMenu(VuHandle owner, ResourceModule* module, uint32_t id);

// The window procedure of class #4.
int32_t VuMenuProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2);

// VuPopupMenu flags.
enum : uint32_t {
    VU_PU_POSITIONONITEM = 0x0001,    // the given item on the point, and selected
    VU_PU_HCONSTRAIN = 0x0002,        // kept inside the screen horizontally
    VU_PU_VCONSTRAIN = 0x0004,        // and vertically
    VU_PU_MOUSEBUTTON1DOWN = 0x0008,  // tracked with button 1 (pressed now)
    VU_PU_MOUSEBUTTON2DOWN = 0x0010,
    VU_PU_MOUSEBUTTON3DOWN = 0x0018,
    VU_PU_SELECTITEM = 0x0020,
    VU_PU_MOUSEBUTTON1 = 0x0040,  // the button may select
    VU_PU_MOUSEBUTTON2 = 0x0080,
    VU_PU_MOUSEBUTTON3 = 0x0100,
    VU_PU_KEYBOARD = 0x0200,
};

// Shows menu as a pop-up owned by owner at (x, y) in window's coordinates:
// 1 when it popped up (and, when tracking, the tracking started).
int VuPopupMenu(VuHandle window, VuHandle owner, VuHandle menu, int32_t x, int32_t y,
                uint32_t itemId, uint32_t flags);
