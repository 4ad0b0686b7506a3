// Snapshot lists of windows, for walking the tree while window procedures may
// change it. The first list lives in the start-up block; lists started while
// that is in use get a fresh 64 KB block; a full list moves to a block 136
// bytes larger.
#include <string.h>

#include "vu_core_internal.h"

static const uint32_t SIGNATURE = 0x4C53;
static const uint32_t FRESH_BLOCK = 65536;
static const uint32_t FRESH_END = 65528;
static const uint32_t GROWTH = 136;

static void initList(WindowList* l, uint8_t* block, uint32_t endOffset) {
    l->next = 0;
    l->signature = SIGNATURE;
    l->buildPos = VuWindowListItems(l);
    l->end = block + endOffset;
    l->reserved = 0;
}

// Room for one more pointer plus the terminating 1; moves the list when full.
static WindowList* reserve(WindowList* l) {
    if ((uint8_t*)(l->buildPos + 2) <= l->end) return l;
    uint32_t used = (uint32_t)((uint8_t*)l->buildPos - (uint8_t*)l);
    uint32_t size = (uint32_t)(l->end - (uint8_t*)l) + GROWTH;
    WindowList* bigger = (WindowList*)VuAlloc(size);
    if (!bigger) {
        if ((uint8_t*)l == g_vu.enumBlock)
            g_vu.enumBlockInUse = 0;
        else
            VuFree(l);
        return 0;
    }
    memcpy(bigger, l, used);
    bigger->buildPos = (WindowRec**)((uint8_t*)bigger + used);
    bigger->end = (uint8_t*)bigger + size;
    if ((uint8_t*)l == g_vu.enumBlock)
        g_vu.enumBlockInUse = 0;
    else
        VuFree(l);
    return bigger;
}

static int isFrame(WindowRec* w) { return (w->cls->style & VU_CLASS_FRAME) != 0; }

static WindowList* add(WindowList* l, WindowRec* w, uint32_t flags, int depth) {
    for (; w && l; w = (depth || (flags & 2)) ? w->nextSibling : 0) {
        if (!(flags & 4) || isFrame(w)) {
            l = reserve(l);
            if (!l) return 0;
            *l->buildPos++ = w;
        }
        if ((flags & 1) && w->topChild && !((flags & 8) && depth >= 1))
            l = add(l, w->topChild, flags, depth + 1);
    }
    return l;
}

WindowList* VuBeginWindowList(WindowRec* start, uint32_t flags) {
    WindowList* l;
    if (g_vu.enumBlock && !g_vu.enumBlockInUse) {
        l = (WindowList*)g_vu.enumBlock;
        initList(l, g_vu.enumBlock, VU_ENUM_BLOCK);
        g_vu.enumBlockInUse = 1;
    } else {
        uint8_t* block = (uint8_t*)VuAlloc(FRESH_BLOCK);
        if (!block) return 0;
        l = (WindowList*)block;
        initList(l, block, FRESH_END);
    }
    WindowList* built = add(l, start, flags, 0);
    if (!built) return 0;  // reserve() has released the block
    *built->buildPos = (WindowRec*)(uintptr_t)1;
    built->next = g_vu.liveLists;
    g_vu.liveLists = built;
    return built;
}

void VuEndWindowList(WindowList* list) {
    if (!list) return;
    for (WindowList** link = &g_vu.liveLists; *link; link = &(*link)->next)
        if (*link == list) {
            *link = list->next;
            break;
        }
    if ((uint8_t*)list == g_vu.enumBlock)
        g_vu.enumBlockInUse = 0;
    else
        VuFree(list);
}

// A window being freed leaves every live list: its entries become 0, which
// walkers pass over, so no list hands out a freed record.
void VuForgetListedWindow(WindowRec* w) {
    for (WindowList* l = g_vu.liveLists; l; l = l->next)
        for (WindowRec** p = VuWindowListItems(l); *p != (WindowRec*)(uintptr_t)1; p++)
            if (*p == w) *p = 0;
}
