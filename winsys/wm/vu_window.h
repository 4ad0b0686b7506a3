// Windows, classes, handles and the window tree.
#pragma once
#include "vu_types.h"

// Handles.
WindowRec* VuLookupHandle(VuHandle handle);  // 3 and 4 come back as themselves

// Classes. A class is a pointer to a zero-terminated name or 0xFFFF0000 + n.
int VuRegisterClass(AnchorBlock* anchor, uint32_t cls, VuWindowProc proc, uint32_t style,
                    uint32_t dataBytes);
int VuQueryClassName(VuHandle window, int32_t bufferLength, char* buffer);
int VuQueryClassInfo(AnchorBlock* anchor, uint32_t cls, ClassInfo* info);
// Puts n in the low 16 bits under an all-ones upper half, so VuClassId(1) is 0xFFFF0001 and fits
// the same 32-bit argument as a name pointer.
static inline uint32_t VuClassId(uint32_t n) { return 0xFFFF0000u + n; }
// Keeps just the low 32 bits of the pointer, so the name has to lie in the first 4 GB of the
// address space.
static inline uint32_t VuClassName(const char* name) { return (uint32_t)(uintptr_t)name; }

// Windows.
VuHandle VuCreateWindow(VuHandle parent, uint32_t cls, const char* text, uint32_t style, int32_t x,
                        int32_t y, int32_t cx, int32_t cy, VuHandle owner, VuHandle insertBehind,
                        uint32_t id, void* ctlData, void* presParams);
// Returns 0 when the handle names no window and 1 otherwise. A repeated call from inside the
// window's own destruction also returns 1 at once and leaves the freeing to the outer call.
int VuDestroyWindow(VuHandle window);
VuWindowProc VuSubclassWindow(VuHandle window, VuWindowProc proc);
int VuIsWindow(AnchorBlock* anchor, VuHandle window);

// VuQueryWindow codes.
enum : uint32_t {
    VU_QW_NEXT = 0,
    VU_QW_PREV = 1,
    VU_QW_TOP = 2,
    VU_QW_BOTTOM = 3,
    VU_QW_OWNER = 4,
    VU_QW_PARENT = 5,
    VU_QW_NEXTFRAME = 6,
    VU_QW_PREVFRAME = 7,
    VU_QW_OWNERSIBLING = 8,
};
VuHandle VuQueryWindow(VuHandle window, uint32_t code);
VuHandle VuQueryOwnerSibling(VuHandle window);
VuHandle VuFindOwnedWindow(VuHandle after, VuHandle owner, VuHandle parent);
int VuIsChild(VuHandle window, VuHandle ancestor);
int VuIsRelatedWindow(VuHandle window, VuHandle other);
// The dialog item text functions pass this result straight on to the window text calls.
VuHandle VuWindowFromId(VuHandle parent, uint32_t id);
int VuCollectChildrenById(VuHandle window, VuHandle* out, uint32_t firstId, uint32_t lastId);
int VuSetParent(VuHandle window, VuHandle newParent, int redraw);
int VuSetOwner(VuHandle window, VuHandle owner);
int32_t VuSendItemMessage(VuHandle dialog, uint32_t id, uint32_t msg, uint32_t p1, uint32_t p2);
