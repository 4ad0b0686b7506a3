// The dialog manager: dialogs from templates, the modal loop, the default
// dialog procedure, keyboard navigation among dialog items, and the message
// box built on them.
#pragma once
#include <stdint.h>

#include "vu_types.h"

struct ResourceModule;

// Button messages the dialog manager sends.
enum : uint32_t {
    VM_BUTTONCLICK = 0x120,
    VM_BUTTONSETDEFAULT = 0x126,
};

// Dialog codes (answers to VM_QUERYDIALOGCODE).
enum : uint32_t {
    VU_DLGC_BUTTON = 0x02,
    VU_DLGC_RADIOBUTTON = 0x04,
    VU_DLGC_STATIC = 0x08,
    VU_DLGC_DEFAULT = 0x10,
    VU_DLGC_PUSHBUTTON = 0x20,
    VU_DLGC_CHECKBOX = 0x40,
    VU_DLGC_MENU = 0x100,
};

// Window-style bits of dialog items.
enum : uint32_t {
    VU_STYLE_GROUP = 0x10000,
    VU_STYLE_TABSTOP = 0x20000,
};

// Template style bits of the dialog itself.
enum : uint32_t {
    VU_DLGSTYLE_KEEPSHOWN = 0x40,    // the modal loop brings it to the top and activates it
    VU_DLGSTYLE_NOOWNERPOS = 0x200,  // not placed from its owner's corner
    VU_DLGSTYLE_ATPOINTER = 0x400,   // placed at the mouse pointer
};

// Navigation codes of VuEnumDialogItem.
enum : uint32_t {
    VU_EDI_FIRSTTABITEM = 0,
    VU_EDI_LASTTABITEM = 1,
    VU_EDI_NEXTTABITEM = 2,
    VU_EDI_PREVTABITEM = 3,
    VU_EDI_FIRSTGROUPITEM = 4,
    VU_EDI_LASTGROUPITEM = 5,
    VU_EDI_NEXTGROUPITEM = 6,
    VU_EDI_PREVGROUPITEM = 7,
    VU_EDI_ALLITEMS = 0x8000,  // hidden and disabled items count too
};

#pragma pack(push, 1)
// The template's head. Offset 0 holds the template's total size (the
// resource compiler writes it), the bound of every offset inside.
struct DialogTemplate {
    uint16_t size;
    uint8_t unread2[8];
    uint16_t focusId;  // 0 or FFFFh: the first tab stop
    uint16_t unread12;
};

// One window of a template: the dialog's own record follows the head, then
// its children, each followed at once by its own children.
struct DialogItem {
    uint16_t unread0;
    uint16_t childCount;
    uint16_t namedClass;  // nonzero: classOrName is the offset of a class name
    uint16_t classOrName;
    uint16_t textLength;  // the dialog's own record: 0 = no title
    uint16_t textOffset;
    uint32_t style;
    int16_t x, y, cx, cy;  // dialog units
    uint16_t id;
    uint16_t presParams;  // offset, 0 or FFFFh = none
    uint16_t ctlData;     // offset, 0 or FFFFh = none
};
#pragma pack(pop)
static_assert(sizeof(DialogTemplate) == 14, "the template head is 14 bytes");
static_assert(sizeof(DialogItem) == 30, "an item record is 30 bytes");

uint32_t VuDialogBox(VuHandle parent, VuHandle owner, VuWindowProc proc, ResourceModule* module,
                     uint32_t id, void* createParams);
VuHandle VuLoadDialog(VuHandle parent, VuHandle owner, VuWindowProc proc, ResourceModule* module,
                      uint32_t id, void* createParams);
VuHandle VuCreateDialogFromTemplate(VuHandle parent, VuHandle owner, VuWindowProc proc,
                                    const void* tmpl, void* createParams, ResourceModule* module);
uint32_t VuProcessDialog(VuHandle dialog);
int VuDismissDialog(VuHandle dialog, uint32_t result);
int32_t VuDefDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
int32_t VuRepostDlgProc(VuHandle dialog, uint32_t msg, uint32_t p1, uint32_t p2);
uint32_t VuQueryWindowClassInfo(VuHandle window, ClassInfo* out);
uint32_t VuFocusDialogItem(VuHandle item);
VuHandle VuFindDefaultButton(VuHandle dialog);
VuHandle VuEnumDialogItem(VuHandle dialog, VuHandle item, uint32_t code);
VuHandle VuSelectMnemonicItem(VuHandle dialog, VuHandle current, uint32_t ch);
int VuCancelModes(AnchorBlock* anchor, uint32_t flags);
