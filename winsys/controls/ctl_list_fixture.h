// Test support for the list box: a test PC with the font files the build
// makes, the test display, the list box class with a stand-in scroll bar
// that records what it is told, and an owner that records notifications.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <pc/dosrt.h>
#include <pc/pctest.h>

#include "ctl_list.h"
#include "font.h"
#include "gfx_draw.h"
#include "test_display.h"
#include "vu_profile.h"
#include "vu_mouse_fixture.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

inline uint32_t P(const void* p) { return (uint32_t)(uintptr_t)p; }

// System colour k (the negative colour -(k + 10)) shows as index 100 + k.
inline uint8_t Shown(int32_t colour) {
    return colour < 0 ? (uint8_t)(100 + (-colour - 10)) : (uint8_t)colour;
}

// What a stand-in scroll bar was told, newest last.
struct BarCall {
    uint32_t id, msg, p1, p2;
};
inline std::vector<BarCall>& BarCalls() {
    static std::vector<BarCall> v;
    return v;
}

// Set to make the stand-in refuse to be created.
inline bool& RefuseBars() {
    static bool refuse;
    return refuse;
}

inline int32_t StandInBarProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_CREATE) return RefuseBars() ? 1 : 0;
    WindowRec* r = VuWindowOf(w);
    if (r && (msg == 0x1A0 || msg == 0x1A6 || msg == VM_ENABLE || msg == VM_MOUSE1DOWN ||
              msg == VM_DESTROY))
        BarCalls().push_back({r->id, msg, p1, p2});
    // As the scroll bar does: a thumb that fits enables the bar, one that
    // does not disables it.
    if (msg == 0x1A6) VuEnableWindow(w, (int16_t)(p1 & 0xFFFF) < (int16_t)(p1 >> 16));
    if (msg == 0x1A0 || msg == 0x1A6) return 1;
    return VuDefWindowProc(w, msg, p1, p2);
}

// The owner: a stand-in frame that records its messages and takes the
// focus notifications the way frames do (so the list box gets VM_SETFOCUS).
inline int32_t OwnerFrameProc(VuHandle w, uint32_t m, uint32_t p1, uint32_t p2) {
    TraceLog().push_back({w, m, p1, p2});
    WindowRec* r = VuWindowOf(w);
    FrameData* fd = r ? VuFrameDataOf(r) : nullptr;
    if (fd && m == VM_FOCUSNOTIFY)
        return VuFrameFocusChange(w, p1,
                                  (VuHandle*)((uint8_t*)fd + offsetof(FrameData, focusChild)), fd,
                                  p2 >> 16, p2 & 0xFFFF);
    if (fd && m == VM_CHAINQUERY) return (int32_t)VuQueryChainWindow(w, p1 & 0xFFFF, p2);
    return VuDefWindowProc(w, m, p1, p2);
}

enum { kListW = 320, kListH = 240, kOwnerId = 0x55, kListId = 77 };

struct ListFixture : ::testing::Test {
    PcTestConfig cfg{};
    std::unique_ptr<PcTestMachine> pc;
    std::unique_ptr<BareSpine> spine;
    std::string fonts = NIMBRO_FONT_DIR;  // drive D of the PC
    VuHandle owner = 0;
    int32_t H = 0, D = 0, A = 0;  // row height, descender, average width of the font

    // The system font's size in points (Helv 13 has 13-pixel rows, Helv 16
    // 16-pixel ones).
    virtual const char* FontSize() const { return "13"; }
    // The system scroll bar in place of the recording stand-in.
    virtual bool RealScrollBar() const { return false; }

    void SetUp() override {
        cfg.drives[3] = fonts.c_str();
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        DOS_FILE* f = dos_fopen("C:\\MICROVU.INI", "wb");
        ASSERT_NE(f, nullptr);
        dos_fputs("[VU_ControlPanel]\r\nFontPath=D:\\\r\nDefFontName=Helv\r\nDefFontSize=", f);
        dos_fputs(FontSize(), f);
        dos_fputs("\r\n", f);
        dos_fclose(f);
        spine = std::make_unique<BareSpine>();
        VuOpenUserProfile();
        VuAllocTransferBuffer();
        VuWireLayers();
        TestDisplayInstall(kListW, kListH, 8);
        g_test_display.Clear(0);
        VuCreateScratchRegions();
        VuSetWindowPos(1, 0, 0, 0, kListW, kListH, VU_POS_SIZE);
        FontInitFontTable();
        FontInitGlyphCache();
        ASSERT_NE(g_font_table, nullptr);
        FontRec* font = &g_font_table->fonts[g_font_table->default_font];
        if (!font->widths) FontLoadGlyphs(font);
        ASSERT_NE(font->widths, nullptr);
        H = font->metrics.cell_height + font->metrics.external_leading;
        D = font->metrics.max_descender;
        A = font->metrics.avg_width;
        for (int k = 0; k < VU_SYSTEM_COLOURS; k++) g_vu.sysColourIndex[k] = 100 + (uint32_t)k;
        g_vu.sysValues[9] = 300;
        g_vu.sysValues[11] = 50;
        g_vu.sysValues[26] = g_vu.sysValues[27] = 1;
        g_vu.metrics.sysValues[0] = g_vu.metrics.sysValues[1] = 1;   // 26, 27
        g_vu.metrics.sysValues[4] = g_vu.metrics.sysValues[5] = 14;  // 22, 23
        VuRegisterClass(&spine->anchor, VuClassId(7), CtlListBoxProc, 0x2A000014, 8);
        g_vu.metrics.thinBorder[0] = g_vu.metrics.thinBorder[1] = 1;
        g_vu.metrics.sysValues[6] = g_vu.metrics.sysValues[7] = 8;  // 32, 31: least thumb
        VuRegisterClass(&spine->anchor, VuClassId(8),
                        RealScrollBar() ? CtlScrollBarProc : StandInBarProc, 0x0A00001C, 8);
        VuRegisterClass(&spine->anchor, VuClassName("Owner"), OwnerFrameProc, VU_CLASS_FRAME,
                        VU_FRAME_WINDOW_BYTES);
        owner = VuCreateWindow(1, VuClassName("Owner"), "", VU_STYLE_VISIBLE, 0, 0, 10, 10, 0,
                               VU_HWND_TOP, kOwnerId, nullptr, nullptr);
        BareSpine::Validate(g_vu.desktop);
        BarCalls().clear();
        TraceLog().clear();
        RefuseBars() = false;
        Tick(0);
    }
    void TearDown() override {
        if (spine) {
            while (g_vu.desktop->topChild) VuDestroyWindow(g_vu.desktop->topChild->handle);
            FontFreeFontTable();
            VuFreeScratchRegions();
            TestDisplayRemove();
            VuUnwireLayers();
            VuFreeTransferBuffer();
            VuCloseUserProfile();
        }
        spine.reset();
        pc.reset();
    }

    // A list box on the desktop, owned by the recording owner; its paint
    // is done at once.
    VuHandle Make(uint32_t style, int32_t x, int32_t y, int32_t cx, int32_t cy) {
        VuHandle h = VuCreateWindow(1, VuClassId(7), nullptr, VU_STYLE_VISIBLE | style, x, y, cx,
                                    cy, owner, VU_HWND_TOP, kListId, nullptr, nullptr);
        Drain();
        TraceLog().clear();
        BarCalls().clear();
        return h;
    }
    // A list box of n rows (without position adjustment the window takes
    // whole rows).
    VuHandle MakeRows(uint32_t style, int32_t rows, int32_t x = 20, int32_t y = 20,
                      int32_t cx = 120) {
        return Make(style, x, y, cx, rows * H + ((style & LIST_HORZSCROLL) ? 14 : 0));
    }
    static ListBoxData* Data(VuHandle h) { return ListDataOf(VuWindowOf(h)); }
    static int32_t Send(VuHandle h, uint32_t msg, uint32_t p1 = 0, uint32_t p2 = 0) {
        return VuSendMessage(h, msg, p1, p2);
    }
    static void Add(VuHandle h, const std::vector<std::string>& texts) {
        for (const std::string& t : texts)
            Send(h, VM_LISTINSERTITEM, (uint32_t)-1 & 0xFFFF, P(t.c_str()));
    }
    static void AddNumbered(VuHandle h, int n) {
        for (int i = 0; i < n; i++) {
            char t[16];
            snprintf(t, sizeof t, "Item %02d", i);
            Send(h, VM_LISTINSERTITEM, 0xFFFF, P(t));
        }
    }
    static std::vector<std::string> Texts(VuHandle h) {
        std::vector<std::string> out;
        int32_t n = Send(h, VM_LISTQUERYCOUNT);
        for (int32_t i = 0; i < n; i++) {
            char buf[600];
            int32_t k = Send(h, VM_LISTQUERYITEMTEXT, (uint32_t)i | 600u << 16, P(buf));
            out.emplace_back(buf, (size_t)k);
        }
        return out;
    }
    static std::vector<int32_t> Selected(VuHandle h) {
        std::vector<int32_t> out;
        ListBoxData* d = Data(h);
        for (int32_t i = 0; i < d->count; i++)
            if (ListSelected(d, i)) out.push_back(i);
        return out;
    }
    // The notification codes the owner got from the list box, in order.
    static std::vector<uint32_t> Notes() {
        std::vector<uint32_t> out;
        for (const Trace& t : TraceLog())
            if (t.msg == VM_CONTROLNOTIFY && (t.p1 & 0xFFFF) == kListId) out.push_back(t.p1 >> 16);
        return out;
    }
    static uint32_t Pt(int32_t x, int32_t y) { return (uint32_t)(uint16_t)y << 16 | (uint16_t)x; }
    // A key message: virtual key vk with the shift flags.
    static int32_t Key(VuHandle h, uint32_t vk, uint32_t shifts = 0, uint32_t ch = 0) {
        uint32_t flags = VU_KC_VIRTUALKEY | shifts | (ch ? (uint32_t)VU_KC_CHAR : 0u);
        return Send(h, VM_CHAR, flags | 1u << 16, ch | vk << 16);
    }
    // The y of the middle of the row of item i, in the list box's coordinates.
    int32_t RowY(VuHandle h, int32_t i) {
        ListBoxData* d = Data(h);
        return VuWindowOf(h)->cy - 2 - (i - d->top) * H - H / 2;
    }
    int Drain() {
        MessageRec m;
        int n = 0;
        while (n < 1000 && VuPeekMessage(&spine->anchor, &m, 0, VM_PAINT, VM_PAINT, 1)) {
            VuDispatchMessage(&spine->anchor, &m);
            n++;
        }
        return n;
    }
    // Moves the virtual clock on and delivers the list boxes' timer ticks,
    // with the pointer at the given screen point.
    int Tick(uint32_t ms, int32_t sx = 0, int32_t sy = 0) {
        FakeTimeOfDay() += ms;
        MessageRec m;
        int n = 0;
        while (n < 100 && VuPeekMessage(&spine->anchor, &m, 0, VM_TIMER, VM_TIMER, 1)) {
            spine->app->x = sx;
            spine->app->y = sy;
            if (m.p1 == LIST_TIMER) n++;
            VuDispatchMessage(&spine->anchor, &m);
        }
        return n;
    }
    static uint8_t Pixel(int32_t x, int32_t y) {
        return g_test_display.fb[(size_t)(kListH - 1 - y) * kListW + x];
    }
};
