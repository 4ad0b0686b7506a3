// Test support for the page view: the whole window system on a test PC, a
// main client window standing in for the browser's main window, and the
// page view started on it as the main window starts it. The pixels the
// display shows are read back for whole-window comparisons.
#pragma once
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "br_frame.h"
#include "br_load.h"
#include "br_main.h"
#include "br_settings.h"
#include "doc_cache.h"
#include "doc_frameset.h"
#include "doc_html.h"
#include "doc_load.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_scheme.h"
#include "glyphaid.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "vu_heap.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_test_system.h"
#include "vu_window.h"

inline char* PageHeapText(const char* s) {
    char* p = (char*)VuAlloc((uint32_t)strlen(s) + 1);
    strcpy(p, s);
    return p;
}

inline size_t PageHeapBytes() { return mallinfo2().uordblks; }

// Counts the windows of the tree below a window.
inline int PageCountWindows(VuHandle parent) {
    int n = 0;
    for (VuHandle w = VuQueryWindow(parent, VU_QW_TOP); w; w = VuQueryWindow(w, VU_QW_NEXT))
        n += 1 + PageCountWindows(w);
    return n;
}

struct PageView {
    VuSystemPc s;
    VuHandle client = 0;
    // The main client window: the whole screen below a strip of 40 pixels;
    // the page area is the client less 20 pixels at the top.
    Rect clientRect = {0, 0, 640, 440};
    Rect pageArea = {0, 0, 640, 420};

    static int32_t ClientProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
        if (msg == VM_PAINT) {
            PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
            Rect r;
            VuQueryWindowRect(w, &r);
            GfxFillRect(ps, &r, 7);
            VuEndPaint(ps);
            return 0;
        }
        return VuDefWindowProc(w, msg, p1, p2);
    }

    // nimbrodir: where the resource module is looked for.
    void Start(const char* nimbrodir = "D:\\NIMBRO") {
        // Glyph Aid resident: the double-byte glyphs of the Japanese fonts.
        s.Start([](std::string&) { ASSERT_TRUE(GaSetUp(false)); });
        ASSERT_NE(s.anchor, nullptr);
        StartSettings(nimbrodir);
        g_Settings.framebordercolor = 0xFF0000;
        ASSERT_TRUE(MakeClient(ClientProc));
        StartSession();
    }
    // The pointer hidden and the settings every page test starts from.
    void StartSettings(const char* nimbrodir = "D:\\NIMBRO") {
        VuShowPointer(VU_HWND_DESKTOP, 0);
        memset(&g_Settings, 0, sizeof g_Settings);
        g_Settings.nimbrodir = PageHeapText(nimbrodir);
        g_Settings.timezone = PageHeapText("+0900");
        g_Settings.historysize = 16;
    }
    // The main client window, with the procedure given; false when it
    // could not be made.
    bool MakeClient(VuWindowProc proc) {
        VuRegisterClass(s.anchor, VuClassName("PageTestClient"), proc, 0, 0);
        client = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("PageTestClient"), nullptr,
                                VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, clientRect.left,
                                clientRect.bottom, clientRect.right - clientRect.left,
                                clientRect.top - clientRect.bottom, 0, VU_HWND_TOP, 0x8008, nullptr,
                                nullptr);
        g_BrMain.client = client;
        return client != 0;
    }
    // The page view started on the client window.
    void StartSession() {
        g_BrMain.view = pageArea;
        g_LoadStatus = LS_DONE;
        ASSERT_TRUE(DocStartSession());
        s.Drain();
    }
    void Stop() {
        if (g_TopFrame) DocEndSession();
        if (client) VuDestroyWindow(client);
        client = 0;
        s.Stop();
    }
    ~PageView() { Stop(); }

    // Gives the frame a document as the load manager does: begun, parsed in
    // pieces of the given size, ended, reformatted and repainted.
    void Load(Frame* f, const std::string& text, int plainText = 1, size_t piece = 0) {
        ASSERT_EQ(HtmlBeginDocument(f, plainText), 1);
        std::string pending;
        if (!piece) piece = text.size() ? text.size() : 1;
        for (size_t at = 0; at < text.size(); at += piece) {
            pending += text.substr(at, piece);
            const bool last = at + piece >= text.size();
            const char* rest = nullptr;
            ASSERT_EQ(HtmlParse(f, pending.data(), (int32_t)pending.size(), &rest, last), 0);
            pending = rest && !last ? pending.substr((size_t)(rest - pending.data())) : "";
        }
        ASSERT_EQ(HtmlEndDocument(f, 0), 1);
        DocReformatFrame(f);
        DocFlushRepaint(f);
        if (f->firstChild) FrameLayoutWindows(f, 1);
        s.Drain();
    }

    // Feeds a page in pieces as the load manager does while it arrives: the
    // frame is laid out again after every piece (and, with flush, its
    // repaints done), then the document ends and is laid out once more.
    void LoadGrowing(Frame* f, const std::string& text, size_t piece, bool flush = false) {
        ASSERT_EQ(HtmlBeginDocument(f, 0), 1);
        std::string pending;
        for (size_t at = 0; at < text.size(); at += piece) {
            pending += text.substr(at, piece);
            const bool last = at + piece >= text.size();
            const char* rest = nullptr;
            ASSERT_EQ(HtmlParse(f, pending.data(), (int32_t)pending.size(), &rest, last), 0);
            pending = rest && !last ? pending.substr((size_t)(rest - pending.data())) : "";
            DocReformatFrame(f);
            if (flush) DocFlushRepaint(f);
        }
        ASSERT_EQ(HtmlEndDocument(f, 0), 1);
        DocReformatFrame(f);
    }

    // The pixels of a window's rectangle on the screen (rows top first).
    std::vector<uint32_t> Shot(VuHandle w, int* width, int* height) {
        static std::vector<uint32_t> rgb(1280 * 1024);
        int sw = 0, sh = 0;
        EXPECT_TRUE(PcTestScreen(rgb.data(), &sw, &sh));
        Point p = {0, 0};
        VuMapWindowPoints(w, VU_HWND_DESKTOP, &p, 1);
        Rect r;
        VuQueryWindowRect(w, &r);
        *width = r.right;
        *height = r.top;
        std::vector<uint32_t> out;
        for (int y = r.top - 1; y >= 0; y--)
            for (int x = 0; x < r.right; x++) {
                const int sx = p.x + x, sy = sh - 1 - (p.y + y);
                out.push_back(sx >= 0 && sx < sw && sy >= 0 && sy < sh ? rgb[(size_t)sy * sw + sx]
                                                                       : 0);
            }
        return out;
    }
    // The pointer at a screen point (y upward) with the buttons (bit 0 the
    // left one), as the mouse reports it; the window system then delivers
    // what it made of it.
    void Mouse(int32_t x, int32_t y, unsigned buttons) {
        int w = 0, h = 0;
        static std::vector<uint32_t> rgb(1280 * 1024);
        ASSERT_TRUE(PcTestScreen(rgb.data(), &w, &h));
        PcTestMouse(x, h - 1 - y, w, h, buttons);
        PcPoll();
        s.Drain();
    }

    // Painting the client window again leaves no region, presentation space
    // or heap block behind (the first paint settles what painting keeps).
    ::testing::AssertionResult RepaintLeavesNothing() {
        VuInvalidateRect(client, nullptr, 1);
        s.Drain();
        const uint32_t gfx = GfxLiveBlocks();
        const size_t heap = PageHeapBytes();
        VuInvalidateRect(client, nullptr, 1);
        s.Drain();
        if (GfxLiveBlocks() != gfx || PageHeapBytes() != heap)
            return ::testing::AssertionFailure()
                   << "graphics blocks " << gfx << " -> " << GfxLiveBlocks() << ", heap bytes "
                   << heap << " -> " << PageHeapBytes();
        return ::testing::AssertionSuccess();
    }
};
