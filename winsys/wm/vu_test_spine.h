// Test support: the window system's spine brought up without a PC (no
// profile, resource modules or clock): the handle table, the two root
// windows on a system input queue, an application queue, a virtual clock,
// and a recorder of window messages.
#pragma once
#include <string.h>

#include <vector>

#include "vu_core_internal.h"

struct Trace {
    VuHandle window;
    uint32_t msg, p1, p2;
    bool operator==(const Trace& o) const {
        return window == o.window && msg == o.msg && p1 == o.p1 && p2 == o.p2;
    }
};

inline std::vector<Trace>& TraceLog() {
    static std::vector<Trace> log;
    return log;
}

// Records every message, then answers as the default procedure.
inline int32_t RecordingProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    TraceLog().push_back({w, msg, p1, p2});
    return VuDefWindowProc(w, msg, p1, p2);
}

// Time of day in ms that the spine's clock reads.
inline uint32_t& FakeTimeOfDay() {
    static uint32_t now;
    return now;
}

inline QueueRec* MakeBareQueue(int16_t size) {
    uint32_t bytes = (uint32_t)sizeof(QueueRec) + (uint32_t)size * sizeof(MessageRec);
    QueueRec* q = (QueueRec*)VuAlloc(bytes);
    memset(q, 0, bytes);
    q->size = size;
    return q;
}

struct BareSpine {
    AnchorBlock anchor{};
    QueueRec* app = nullptr;

    BareSpine() {
        memset(&g_vu, 0, sizeof g_vu);
        FakeTimeOfDay() = 8 * 3600 * 1000;
        g_vu.seams.timeOfDay = [] { return FakeTimeOfDay(); };
        g_vu.handles = (HandleTable*)VuAlloc(VU_HANDLE_BLOCK);
        VuHandleTableInit(g_vu.handles);
        g_vu.anchor = &anchor;
        g_vu.enumBlock = (uint8_t*)VuAlloc(VU_ENUM_BLOCK);
        g_vu.sysQueue = g_vu.currentQueue = MakeBareQueue(64);
        VuRegisterClass(&anchor, VuClassId(32765), VuDefWindowProc, VU_CLASS_SYSTEM, 0);
        VuRegisterClass(&anchor, VuClassId(32766), VuDesktopProc, VU_CLASS_SYSTEM, 0);
        VuRegisterClass(&anchor, VuClassName("Rec"), RecordingProc, 0, 8);
        VuCreateWindow(0, VuClassId(32765), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 0, 0, 0);
        VuCreateWindow(0, VuClassId(32766), 0, VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0, 640,
                       480, 0, VU_HWND_TOP, 0, 0, 0);
        app = g_vu.currentQueue = MakeBareQueue(10);
        TraceLog().clear();
    }
    ~BareSpine() {
        if (app) VuDestroyQueue(app);
        if (g_vu.sysQueue) VuDestroyQueue(g_vu.sysQueue);
        VuFreeAllClasses();
        VuFree(g_vu.enumBlock);
        VuFree(g_vu.handles);
        memset(&g_vu, 0, sizeof g_vu);
    }

    // A window of the recording class. Its first paint is taken at once
    // (spine tests look at other messages).
    VuHandle Make(VuHandle parent, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t style = VU_STYLE_VISIBLE, uint32_t id = 0, VuHandle behind = VU_HWND_TOP,
                  VuHandle owner = 0) {
        VuHandle h = VuCreateWindow(parent, VuClassName("Rec"), "", style, x, y, cx, cy, owner,
                                    behind, id, 0, 0);
        Validate(g_vu.desktop);
        return h;
    }
    static void Validate(WindowRec* w) {
        for (; w; w = w->nextSibling) {
            VuFreeUpdateRegion(w);
            Validate(w->topChild);
        }
    }
};
