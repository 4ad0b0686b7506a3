// Test support for the controls: the window system's spine on the test
// display with the system colours told apart (colour -10 - k shows as index
// 100 + k), the start-up copies of the system values, the control classes,
// and stand-in windows whose answers a test sets.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ctl.h"
#include "ctl_frame.h"
#include "test_display.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

enum { kW = 320, kH = 240 };

// What the stand-in windows answer, by window.
struct Answers {
    std::map<VuHandle, int32_t> dialogCode;
    std::map<VuHandle, uint32_t> mnemonic;
    int32_t allow = 1;       // message 403 (command check)
    int32_t menuHeight = 0;  // a menu's answer to VM_ADJUSTPOSITION
};
inline Answers& Ans() {
    static Answers a;
    return a;
}

inline int32_t ItemProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    TraceLog().push_back({w, msg, p1, p2});
    switch (msg) {
        case VM_QUERYDIALOGCODE: return Ans().dialogCode.count(w) ? Ans().dialogCode[w] : 0;
        case VM_MNEMONICTEST: return Ans().mnemonic.count(w) && Ans().mnemonic[w] == p1;
        case FM_ITEMENABLED: return Ans().allow;
        case VM_ADJUSTPOSITION: {
            PositionRec* r = (PositionRec*)(uintptr_t)p1;
            if (Ans().menuHeight && r->cy > Ans().menuHeight) r->cy = Ans().menuHeight;
            return 0;
        }
        case VM_PAINT: VuValidateRec(VuWindowOf(w)); return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// Colour k of the system colours (-10 - k) shows on the display as 100 + k.
inline uint8_t Sys(int32_t colour) { return (uint8_t)(100 + (-colour - 10)); }

struct FrameSpine : BareSpine {
    FrameSpine() {
        TestDisplayInstall(kW, kH, 8);
        g_test_display.Clear(0);
        VuCreateScratchRegions();
        VuWireLayers();
        const std::pair<int, int32_t> values[] = {
            {4, 4},  {5, 4},  {6, 0},  {9, 300}, {20, kW}, {21, kH}, {22, 14}, {23, 14},
            {26, 1}, {27, 1}, {28, 4}, {29, 4},  {30, 22}, {49, 1},  {50, 1},
        };
        for (auto& v : values) g_vu.sysValues[v.first] = v.second;
        for (int k = 0; k < VU_SYSTEM_COLOURS; k++) g_vu.sysColourIndex[k] = (uint32_t)(100 + k);
        Remeasure();
        g_vu.metrics.charWidth = 8;
        EXPECT_EQ(CtlRegisterClasses(), 1);
        VuRegisterClass(&anchor, VuClassName("Item"), ItemProc, 0, 8);
        VuSetWindowPos(1, 0, 0, 0, kW, kH, VU_POS_SIZE);
        Ans() = Answers();
        Drain();
    }
    ~FrameSpine() {
        if (app) VuDestroyQueue(app);
        app = nullptr;
        VuUnwireLayers();
        VuFreeScratchRegions();
        TestDisplayRemove();
    }
    // The start-up copies of the system values, taken again.
    void Remeasure() {
        static const int kCopied[18] = {26, 27, 38, 39, 22, 23, 32, 31, 30,
                                        48, 49, 50, 28, 29, 20, 21, 33, 34};
        for (int i = 0; i < 18; i++) g_vu.metrics.sysValues[i] = g_vu.sysValues[kCopied[i]];
    }
    // The alignment grid, as system values 49 and 50 and their copies.
    void Grid(int32_t n) {
        g_vu.sysValues[49] = g_vu.sysValues[50] = n;
        Remeasure();
    }
    // A stand-in scroll bar class #8.
    void ScrollBars() { VuRegisterClass(&anchor, VuClassId(8), ItemProc, 0, 8); }
    VuHandle Frame(uint32_t style, uint32_t flags, int32_t x = 10, int32_t y = 10, int32_t cx = 200,
                   int32_t cy = 150, VuHandle owner = 0, uint32_t* flagsOut = nullptr) {
        FrameCreateData cd = {12, flags, nullptr, 0};
        VuHandle f = VuCreateWindow(1, VuClassId(1), "Title", style, x, y, cx, cy, owner,
                                    VU_HWND_TOP, 0, &cd, nullptr);
        if (flagsOut) *flagsOut = cd.flags;
        return f;
    }
    VuHandle Child(VuHandle parent, uint32_t id, uint32_t style = VU_STYLE_VISIBLE, int32_t x = 0,
                   int32_t y = 0, int32_t cx = 10, int32_t cy = 10) {
        return VuCreateWindow(parent, VuClassName("Item"), "", style, x, y, cx, cy, parent,
                              VU_HWND_BOTTOM, id, nullptr, nullptr);
    }
    int Drain() {
        MessageRec m;
        int n = 0;
        while (n < 10000 && VuPeekMessage(&anchor, &m, 0, 0, 0, 1)) {
            VuDispatchMessage(&anchor, &m);
            n++;
        }
        return n;
    }
    static FrameData* Data(VuHandle f) { return CtlFrameDataOf(VuWindowOf(f)); }
    static WindowRec* Rec(VuHandle h) { return VuWindowOf(h); }
};

inline std::vector<Trace> Sent(uint32_t msg, VuHandle to = 0) {
    std::vector<Trace> out;
    for (auto& t : TraceLog())
        if (t.msg == msg && (!to || t.window == to)) out.push_back(t);
    return out;
}

inline Rect RectOf(VuHandle h) {
    WindowRec* w = VuWindowOf(h);
    return {w->x, w->y, w->x + w->cx, w->y + w->cy};
}

inline std::string Str(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.bottom) + "," + std::to_string(r.right) +
           "," + std::to_string(r.top);
}
