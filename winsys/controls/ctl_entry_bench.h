// Test support for the entry field: a test PC whose drive D holds the font
// files the build made, the window system's spine drawing on the test
// display with the system colours and the font table, the entry field class
// registered, and an owner that records the field's notifications.
#pragma once
#include <gtest/gtest.h>
#include <pc/dosrt.h>
#include <pc/pc.h>
#include <pc/pctest.h>

#include <memory>
#include <string>
#include <vector>

#include "ctl_entry.h"
#include "font.h"
#include "gfx_internal.h"
#include "test_display.h"
#include "vu_codepage.h"
#include "vu_profile.h"
#include "vu_test_spine.h"
#include "vu_test_value.h"

struct Notice {
    uint32_t code, id;
    VuHandle field;
    bool operator==(const Notice& o) const {
        return code == o.code && id == o.id && field == o.field;
    }
};

inline std::vector<Notice>& Notices() {
    static std::vector<Notice> v;
    return v;
}
inline std::vector<Trace>& OwnerKeys() {
    static std::vector<Trace> v;
    return v;
}
// What the owner does with ENTRYN_OVERFLOW: the limit it sets (0 none) and
// its answer.
inline int32_t& OverflowRaise() {
    static int32_t v;
    return v;
}
inline int32_t& OverflowAnswer() {
    static int32_t v;
    return v;
}

// The fields' parent and owner: a frame that takes its share of focus
// changes, records the fields' notifications and the keys they pass on.
inline int32_t OwnerProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* r = VuWindowOf(w);
    FrameData* fd = r ? VuFrameDataOf(r) : nullptr;
    if (fd && msg == VM_FOCUSNOTIFY)
        return VuFrameFocusChange(w, p1, &fd->focusChild, fd, p2 >> 16, p2 & 0xFFFF);
    if (fd && msg == VM_ACTIVATE) {
        if (p1 & 0xFFFF)
            fd->flags |= FRAME_ACTIVE;
        else
            fd->flags &= (uint16_t)~FRAME_ACTIVE;
        return 0;
    }
    if (msg == VM_CHAINQUERY) return (int32_t)VuQueryChainWindow(w, p1 & 0xFFFF, p2);
    if (msg == VM_CONTROLNOTIFY) {
        Notices().push_back({p1 >> 16, p1 & 0xFFFF, p2});
        if (p1 >> 16 == ENTRYN_OVERFLOW) {
            if (OverflowRaise())
                VuSendMessage(p2, VM_ENTRYSETTEXTLIMIT, (uint32_t)OverflowRaise(), 0);
            return OverflowAnswer();
        }
        return 0;
    }
    if (msg == VM_CHAR) {
        OwnerKeys().push_back({w, msg, p1, p2});
        return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// Key message parameters as the keyboard layer makes them.
inline uint32_t KeyP1(uint32_t flags, uint32_t scan = 0) { return flags | 1u << 16 | scan << 24; }
inline uint32_t KeyP2(uint32_t ch, uint32_t vk = 0) { return vk << 16 | ch; }

enum { kScreenW = 320, kScreenH = 100 };

struct EntryBench : ::testing::Test {
    PcTestConfig cfg{};
    std::unique_ptr<PcTestMachine> pc;
    std::unique_ptr<BareSpine> spine;
    VuHandle owner = 0;

    void SetUp() override {
        cfg.drives[3] = NIMBRO_FONT_DIR;
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        DOS_FILE* f = dos_fopen("C:\\MICROVU.INI", "wb");
        ASSERT_NE(f, nullptr);
        dos_fputs("[VU_ControlPanel]\r\nFontPath=D:\\\r\nCodePage=932\r\n", f);
        dos_fclose(f);
        spine = std::make_unique<BareSpine>();
        VuWireLayers();
        ASSERT_EQ(VuOpenUserProfile(), 1);
        VuSetDbcsTables("\x81\x9F\xE0\xFC", nullptr, nullptr);
        ASSERT_NE(VuAllocTransferBuffer(), 0u);
        TestDisplayInstall(kScreenW, kScreenH, 8);
        g_test_display.Clear(0);
        VuConvertSystemColours();
        ASSERT_EQ(FontInitFontTable(), 1);
        FontInitGlyphCache();
        VuCreateScratchRegions();
        g_vu.sysValues[6] = 1;  // alarms on, short enough for tests
        for (int i = 13; i <= 15; i++) g_vu.sysValues[i] = 400 + 200 * (i - 13);
        for (int i = 16; i <= 18; i++) g_vu.sysValues[i] = 1;
        g_vu.sysValues[9] = 500;  // cursor blink
        g_vu.sysValues[11] = 50;  // repeat period
        g_vu.sysValues[26] = g_vu.sysValues[27] = 1;
        g_vu.sysValues[59] = 1;  // insert mode
        g_vu.metrics.sysValues[0] = g_vu.metrics.sysValues[1] = 1;
        VuSetWindowPos(1, 0, 0, 0, kScreenW, kScreenH, VU_POS_SIZE);
        ASSERT_EQ(CtlRegisterClasses(), 1);
        VuRegisterClass(&spine->anchor, VuClassName("Owner"), OwnerProc, VU_CLASS_FRAME,
                        VU_FRAME_WINDOW_BYTES);
        owner = VuCreateWindow(1, VuClassName("Owner"), "", VU_STYLE_VISIBLE, 0, 0, kScreenW,
                               kScreenH, 0, VU_HWND_TOP, 0, nullptr, nullptr);
        BareSpine::Validate(g_vu.desktop);
        Notices().clear();
        OwnerKeys().clear();
        OverflowRaise() = 0;
        OverflowAnswer() = 0;
        PcClearBeeps();
        Tick(0);
    }
    void TearDown() override {
        if (spine) {
            if (spine->app) VuDestroyQueue(spine->app);
            spine->app = nullptr;
        }
        VuFreeScratchRegions();
        FontTermGlyphCache();
        FontFreeFontTable();
        VuFreeTransferBuffer();
        VuSetDbcsTables(nullptr, nullptr, nullptr);
        VuCloseUserProfile();
        VuUnwireLayers();
        TestDisplayRemove();
        spine.reset();
        pc.reset();
    }

    // A visible entry field, owned by the recording owner, its first paint
    // done.
    VuHandle Field(const char* text, uint32_t style = 0, int32_t cx = 120,
                   const EntryCtlData* ctl = nullptr, uint32_t id = 7, int32_t x = 10,
                   int32_t y = 10, int32_t cy = 20) {
        VuHandle h = VuCreateWindow(owner, VuClassId(6), text, VU_STYLE_VISIBLE | style, x, y, cx,
                                    cy, owner, VU_HWND_TOP, id, (void*)ctl, nullptr);
        Drain();
        Notices().clear();
        return h;
    }
    static EntryFieldData* Data(VuHandle h) { return (EntryFieldData*)VuWindowOf(h)->data; }
    static std::string Text(VuHandle h) {
        EntryFieldData* d = Data(h);
        return std::string(d->text, (size_t)d->length);
    }
    static uint32_t Sel(VuHandle h) { return (uint32_t)VuSendMessage(h, VM_ENTRYQUERYSEL, 0, 0); }
    static uint32_t SelOf(uint32_t a, uint32_t b) { return b << 16 | a; }
    int32_t Key(VuHandle h, uint32_t vk, uint32_t extra = 0, uint32_t ch = 0) {
        return VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_VIRTUALKEY | VU_KC_SCANCODE | extra, 0x40),
                             KeyP2(ch, vk));
    }
    int32_t Type(VuHandle h, uint32_t ch, uint32_t extra = 0) {
        return VuSendMessage(h, VM_CHAR, KeyP1(VU_KC_CHAR | VU_KC_SCANCODE | extra, 0x10),
                             KeyP2(ch));
    }
    void TypeText(VuHandle h, const std::string& s) {
        for (size_t i = 0; i < s.size(); i++) {
            uint8_t b = (uint8_t)s[i];
            if (VuIsLeadByte(b) && i + 1 < s.size()) {
                Type(h, b | (uint32_t)(uint8_t)s[i + 1] << 8);
                i++;
            } else {
                Type(h, b);
            }
        }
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
    // Moves the virtual clock on and delivers the timer messages due; the
    // ids delivered.
    std::vector<uint32_t> Tick(uint32_t ms) {
        FakeTimeOfDay() += ms;
        std::vector<uint32_t> ids;
        MessageRec m;
        while (ids.size() < 100 && VuPeekMessage(&spine->anchor, &m, 0, VM_TIMER, VM_TIMER, 1)) {
            ids.push_back(m.p1);
            VuDispatchMessage(&spine->anchor, &m);
        }
        Drain();
        return ids;
    }
    // The clipboard file's bytes on drive C.
    static std::string HostFileText() {
        DOS_FILE* f = dos_fopen("C:\\MVU.CLP", "rb");
        if (!f) return "<none>";
        std::string s;
        int c;
        while ((c = dos_fgetc(f)) != -1) s += (char)c;
        dos_fclose(f);
        return s;
    }
    static size_t Beeps() { return PcGetBeeps(nullptr, 0); }
    static std::vector<uint32_t> Codes() {
        std::vector<uint32_t> v;
        for (const Notice& n : Notices()) v.push_back(n.code);
        return v;
    }
    // The width of bytes of text in the field's font.
    static int32_t Width(VuHandle h, const std::string& s) {
        PresSpace* ps = VuGetPresSpace(h);
        int32_t w = VuQueryTextWidth(ps, s.data(), (int32_t)s.size());
        VuReleasePresSpace(ps);
        return w;
    }
};
