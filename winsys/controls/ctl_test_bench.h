// Test support for the standard controls: a test PC whose drive D holds the
// font files the build made, the window system's spine on the test display
// with the font table, distinct device colours for the system colours, the
// controls' classes, and an owner window that records what it is told.
#pragma once
#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <pc/dosrt.h>
#include <pc/pc.h>
#include <pc/pctest.h>

#include "ctl.h"
#include "ctl_internal.h"
#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_draw.h"
#include "gfx_internal.h"
#include "test_display.h"
#include "vu_codepage.h"
#include "vu_mouse_fixture.h"
#include "vu_resource.h"
#include "vu_profile.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

// Device index of system colour c (-10 to -50) on the bench.
constexpr uint8_t SysIndex(int32_t c) { return (uint8_t)(100 + (-c - 10)); }

// The owner: a frame-class window that records what it is told, keeps its
// focus child as frames do, and answers the rest as the default.
inline int32_t OwnerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* rec = VuWindowOf(w);
    if (msg == VM_CREATE && (rec->cls->style & VU_CLASS_FRAME)) {
        FrameData* fd = (FrameData*)VuAlloc(sizeof(FrameData));
        memset(fd, 0, sizeof *fd);
        rec->data = fd;
    }
    if (msg == VM_DESTROY && (rec->cls->style & VU_CLASS_FRAME)) {
        VuFree(rec->data);
        rec->data = nullptr;
    }
    if (msg == VM_FOCUSNOTIFY && (rec->cls->style & VU_CLASS_FRAME) && rec->data) {
        FrameData* fd = (FrameData*)rec->data;
        return VuFrameFocusChange(w, p1, &fd->focusChild, fd, p2 >> 16, p2 & 0xFFFF);
    }
    if (msg == VM_CONTROLNOTIFY || msg == VM_COMMAND || msg == VM_HELP || msg == VM_SYSCOMMAND ||
        msg == VM_CHAR)
        TraceLog().push_back({w, msg, p1, p2});
    if (msg == VM_PAINT) {
        PresSpace* ps = VuBeginPaint(w, 0, 0);
        WindowRec* r = VuWindowOf(w);
        Rect all = {0, 0, r->cx, r->cy};
        GfxFillRect(ps, &all, 3);
        VuEndPaint(ps);
        return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

inline std::string ResourceRecord(uint16_t type, uint16_t id, const std::string& data) {
    std::string s;
    s += (char)0xFF;
    PutLE(s, type, 2);
    s += (char)0xFF;
    PutLE(s, id, 2);
    PutLE(s, 0, 2);
    PutLE(s, (uint32_t)data.size(), 4);
    return s + data;
}

// Dot (x, y), y from the bottom row, of the bench's test bitmaps.
inline bool BitmapDot(int32_t x, int32_t y) { return (x / 2 + y / 3) % 2 == 0 || x == 0; }

// A 1-bit BMP file of w x h dots drawn by BitmapDot.
inline std::string Bmp1(int32_t w, int32_t h) {
    uint32_t stride = (uint32_t)((w + 31) / 32 * 4);
    std::string bits;
    for (int32_t y = 0; y < h; y++) {
        std::string row(stride, '\0');
        for (int32_t x = 0; x < w; x++)
            if (BitmapDot(x, y))
                row[(size_t)x / 8] = (char)(row[(size_t)x / 8] | (0x80 >> (x % 8)));
        bits += row;
    }
    std::string info;
    PutLE(info, 40, 4);
    PutLE(info, (uint32_t)w, 4);
    PutLE(info, (uint32_t)h, 4);
    PutLE(info, 1, 2);
    PutLE(info, 1, 2);
    for (int i = 0; i < 6; i++) PutLE(info, 0, 4);
    std::string colours;
    PutLE(colours, 0x000000, 4);
    PutLE(colours, 0xFFFFFF, 4);
    std::string file = "BM";
    PutLE(file, (uint32_t)(14 + info.size() + colours.size() + bits.size()), 4);
    PutLE(file, 0, 4);
    PutLE(file, (uint32_t)(14 + info.size() + colours.size()), 4);
    return file + info + colours + bits;
}

// Pointer ids of the bench's system module: every system pointer, and 20
// (hot spot x 20) for icons; bitmaps 30 (20 x 12) and 31 (8 x 6).
// The dialog module holds only pointer 21.
inline ResourceModule* WriteModule(const char* name, const std::string& bytes) {
    std::string dos = std::string("C:\\") + name;
    DOS_FILE* f = dos_fopen(dos.c_str(), "wb");
    if (!f) return nullptr;
    dos_fwrite(bytes.data(), 1, bytes.size(), f);
    dos_fclose(f);
    ResourceModule* m = nullptr;
    return VuLoadResourceModule(nullptr, 0, dos.c_str(), &m) == 0 ? m : nullptr;
}

struct CtlBench : ::testing::Test {
    static constexpr int32_t kW = 320, kH = 200;
    PcTestConfig cfg{};
    std::unique_ptr<PcTestMachine> pc;
    std::unique_ptr<BareSpine> spine;
    std::string fonts;
    VuHandle owner = 0;
    uint8_t ownerColour = 0;  // the owner's paint on the device
    BitmapRec* sheet = nullptr;
    ResourceModule* systemModule = nullptr;
    ResourceModule* dialogModule = nullptr;

    void SetUp() override {
        fonts = NIMBRO_FONT_DIR;
        cfg.drives[3] = fonts.c_str();
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        DOS_FILE* f = dos_fopen("C:\\MICROVU.INI", "wb");
        ASSERT_NE(f, nullptr);
        dos_fputs("[VU_ControlPanel]\r\nFontPath=D:\\\r\nCodePage=850\r\n", f);
        dos_fclose(f);
        ASSERT_EQ(VuOpenUserProfile(), 1);
        spine = std::make_unique<BareSpine>();
        VuWireLayers();
        TestDisplayInstall(kW, kH, 8);
        g_test_display.Clear(0);
        VuCreateScratchRegions();
        ASSERT_EQ(FontInitFontTable(), 1);
        FontInitGlyphCache();
        for (int k = 0; k < VU_SYSTEM_COLOURS; k++) g_vu.sysColourIndex[k] = 100 + (uint32_t)k;
        g_vu.sysValues[26] = g_vu.sysValues[27] = 1;
        g_vu.sysValues[38] = g_vu.sysValues[39] = 40;
        g_vu.metrics.sysValues[2] = g_vu.metrics.sysValues[3] = 40;
        MakeCheckSheet();
        g_vu.memoryDc = GfxOpenDeviceContext(g_vu.anchor, DC_MEMORY, 0, 0, nullptr, nullptr);
        std::string sys;
        for (uint16_t id = 1; id <= VU_SYSTEM_POINTERS; id++)
            sys += ResourceRecord(1, id, PointerResourceBytes(TestArt(id, 3)));
        sys += ResourceRecord(1, 20, PointerResourceBytes(TestArt(20, 3)));
        sys += ResourceRecord(2, 30, Bmp1(20, 12));
        sys += ResourceRecord(2, 31, Bmp1(8, 6));
        systemModule = WriteModule("SYS.RES", sys);
        ASSERT_NE(systemModule, nullptr);
        g_vu.systemModule = systemModule;
        for (uint16_t id = 1; id <= VU_SYSTEM_POINTERS; id++) g_vu.pointerResource[id] = id;
        dialogModule =
            WriteModule("DLG.RES", ResourceRecord(1, 21, PointerResourceBytes(TestArt(21, 3))));
        ASSERT_NE(dialogModule, nullptr);
        VuLoadSystemPointers();
        ASSERT_EQ(CtlRegisterClasses(), 1);
        g_vu.sysValues[6] = 1;  // the alarm sounds
        for (int i = 13; i <= 18; i++) g_vu.sysValues[i] = 440;
        VuRegisterClass(g_vu.anchor, VuClassName("Owner"), OwnerProc, VU_CLASS_FRAME, 8);
        VuRegisterClass(g_vu.anchor, VuClassName("Plain"), OwnerProc, 0, 8);
        VuSetWindowPos(VU_HWND_DESKTOP, 0, 0, 0, kW, kH, VU_POS_SIZE);
        owner = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("Owner"), "",
                               VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0, kW, kH, 0,
                               VU_HWND_TOP, 77, 0, 0);
        ASSERT_NE(owner, 0u);
        Drain();
        ownerColour = At(kW - 1, kH - 1);
        TraceLog().clear();
    }
    void TearDown() override {
        if (owner) VuDestroyWindow(owner);
        VuSetCapture(VU_HWND_DESKTOP, 0);
        if (sheet) GfxDeleteBitmap(sheet);
        VuSetPointer(VU_HWND_DESKTOP, nullptr);
        VuFreeSystemPointers();
        if (systemModule) VuFreeResourceModule(systemModule);
        if (dialogModule) VuFreeResourceModule(dialogModule);
        g_vu.systemModule = nullptr;
        if (g_vu.memoryDc) GfxCloseDeviceContext((DeviceContext*)g_vu.memoryDc);
        g_vu.memoryDc = nullptr;
        g_vu.systemBitmaps[VU_SYSTEM_BITMAPS - 1] = nullptr;
        FontFreeFontTable();
        VuFreeScratchRegions();
        spine.reset();
        GfxResetLinks();
        TestDisplayRemove();
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        VuCloseUserProfile();
        pc.reset();
    }

    // System bitmap 48: 4 x 3 cells of 12 x 10 dots, one bit a dot.
    static constexpr int32_t kCellW = 12, kCellH = 10;
    void MakeCheckSheet() {
        sheet = TestBitmap(4 * kCellW, 3 * kCellH, 1);
        ASSERT_NE(sheet, nullptr);
        uint32_t stride = GfxRowBytes(4 * kCellW, 1);
        for (int32_t y = 0; y < 3 * kCellH; y++)
            for (int32_t x = 0; x < 4 * kCellW; x++)
                if (SheetDot(x, y)) sheet->bits[y * stride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
        g_vu.systemBitmaps[VU_SYSTEM_BITMAPS - 1] = sheet;
        g_vu.metrics.cellCx = kCellW;
        g_vu.metrics.cellCy = kCellH;
    }
    // Dot (x, y) of the sheet, y from its bottom row: a scatter that makes
    // every cell different.
    static bool SheetDot(int32_t x, int32_t y) {
        uint32_t h = (uint32_t)x * 73856093u ^ (uint32_t)y * 19349663u;
        return (h >> 7) % 5 < 2;
    }

    VuHandle Make(uint32_t cls, const char* text, uint32_t style, int32_t x, int32_t y, int32_t cx,
                  int32_t cy, uint32_t id = 1, void* ctlData = nullptr, VuHandle parent = 0) {
        VuHandle h = VuCreateWindow(parent ? parent : owner, VuClassId(cls), text, style, x, y, cx,
                                    cy, parent ? parent : owner, VU_HWND_BOTTOM, id, ctlData, 0);
        Drain();
        return h;
    }
    // A dialog frame of class #1 (no title, no border controls).
    static VuHandle DialogFrame(int32_t x, int32_t y, int32_t cx, int32_t cy) {
        FrameCreateData cd = {12, FRM_DIALOGFRAME, nullptr, 0};
        return VuCreateWindow(VU_HWND_DESKTOP, VuClassId(1), "", VU_STYLE_VISIBLE, x, y, cx, cy, 0,
                              VU_HWND_TOP, 0, &cd, nullptr);
    }
    int Drain(uint32_t first = VM_PAINT, uint32_t last = VM_PAINT) {
        MessageRec m;
        int n = 0;
        while (n < 1000 && VuPeekMessage(g_vu.anchor, &m, 0, first, last, 1)) {
            VuDispatchMessage(g_vu.anchor, &m);
            n++;
        }
        return n;
    }
    // The commands posted to the owner so far, taken from the queue.
    std::vector<Trace> Posted() {
        std::vector<Trace> out;
        MessageRec m;
        while (VuPeekMessage(g_vu.anchor, &m, owner, VM_COMMAND, VM_HELP, 1))
            out.push_back({m.window, m.msg, m.p1, m.p2});
        return out;
    }
    static std::vector<Trace> Told() {
        std::vector<Trace> t = TraceLog();
        TraceLog().clear();
        return t;
    }
    static uint8_t At(int32_t x, int32_t y) { return g_test_display.At(x, y); }
    // Pixels of colour c inside the screen rectangle r.
    static int Count(const Rect& r, uint8_t c) {
        int n = 0;
        for (int32_t y = r.bottom; y < r.top; y++)
            for (int32_t x = r.left; x < r.right; x++) n += At(x, y) == c;
        return n;
    }
    static Rect Box(int32_t x, int32_t y, int32_t cx, int32_t cy) { return {x, y, x + cx, y + cy}; }
    // The bounding box of the pixels of colour c inside r; empty when none.
    static Rect Bounds(const Rect& r, uint8_t c) {
        Rect b = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int32_t y = r.bottom; y < r.top; y++)
            for (int32_t x = r.left; x < r.right; x++)
                if (At(x, y) == c) {
                    b.left = std::min(b.left, x);
                    b.bottom = std::min(b.bottom, y);
                    b.right = std::max(b.right, x + 1);
                    b.top = std::max(b.top, y + 1);
                }
        if (b.left == INT_MAX) return {0, 0, 0, 0};
        return b;
    }
};

inline bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}
inline std::ostream& operator<<(std::ostream& o, const Rect& r) {
    return o << "{" << r.left << "," << r.bottom << "," << r.right << "," << r.top << "}";
}
inline std::ostream& operator<<(std::ostream& o, const Trace& t) {
    return o << "{" << t.window << "," << t.msg << "," << std::hex << t.p1 << "," << t.p2
             << std::dec << "}";
}
