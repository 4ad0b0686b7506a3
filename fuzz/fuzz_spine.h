// The window system's spine for fuzz targets that drive a window class:
// handles, the system input queue as the current queue, the two root
// windows, thin borders of one pixel. The target registers its own class.
#pragma once
#include <string.h>

#include "vu_core_internal.h"

inline void FuzzBareSpine(AnchorBlock* anchor) {
    memset(&g_vu, 0, sizeof g_vu);
    g_vu.handles = (HandleTable*)VuAlloc(VU_HANDLE_BLOCK);
    VuHandleTableInit(g_vu.handles);
    g_vu.anchor = anchor;
    g_vu.enumBlock = (uint8_t*)VuAlloc(VU_ENUM_BLOCK);
    uint32_t bytes = (uint32_t)sizeof(QueueRec) + 64 * sizeof(MessageRec);
    QueueRec* q = (QueueRec*)VuAlloc(bytes);
    memset(q, 0, bytes);
    q->size = 64;
    g_vu.sysQueue = g_vu.currentQueue = q;
    g_vu.sysValues[26] = g_vu.sysValues[27] = 1;
    VuRegisterClass(anchor, VuClassId(32765), VuDefWindowProc, VU_CLASS_SYSTEM, 0);
    VuRegisterClass(anchor, VuClassId(32766), VuDesktopProc, VU_CLASS_SYSTEM, 0);
    VuCreateWindow(0, VuClassId(32765), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 0, 0, 0);
    VuCreateWindow(0, VuClassId(32766), 0, VU_STYLE_VISIBLE, 0, 0, 640, 480, 0, VU_HWND_TOP, 0, 0,
                   0);
}
