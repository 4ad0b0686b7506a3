// Test support for the input method: the whole window system on a test PC
// and its keyboard driven as a typist drives it (BIOS key words into the
// PC's keyboard buffer, the shift state at 40:17h), each key taken through
// the loop before the next; the input-method window found, an entry field
// to type into, the screen read back window by window. The bench uses it
// too, so that it types as the tests do.
#pragma once
#include <gtest/gtest.h>
#include <pc/pc.h>
#include <pc/pctest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "ctl.h"
#include "ime.h"
#include "mle_internal.h"
#include "vu_pos.h"
#include "vu_test_system.h"

// BIOS key word of a character on the US layout the PC's keyboard reports;
// a capital letter is its key's word with the capital, '@' the JIS
// keyboard's own key.
inline uint16_t ImeKeyWord(char c) {
    static const char kRows[] =
        "\x02"
        "1234567890-=\x10qwertyuiop[]\x1E"
        "asdfghjkl;'`\x2B\\zxcvbnm,./";
    if (c == ' ') return 0x3920;
    if (c == '@') return 0x1A40;
    if (c >= 'A' && c <= 'Z')
        return (uint16_t)(ImeKeyWord((char)(c - 'A' + 'a')) & 0xFF00) | (uint8_t)c;
    uint8_t scan = 0;
    for (const char* p = kRows; *p; p++) {
        if ((uint8_t)*p < 0x20) {
            scan = (uint8_t)*p;
            continue;
        }
        if (*p == c) return (uint16_t)(scan << 8 | (uint8_t)c);
        scan++;
    }
    ADD_FAILURE() << "no key for " << c;
    return 0;
}

// A window's text (an entry field holds at most 255 bytes).
inline std::string ImeWindowText(VuHandle w) {
    char buf[1024] = {};
    VuQueryWindowText(w, sizeof buf, buf);
    return buf;
}

// A multi-line edit's whole text with LF line ends, through its export.
inline std::string ImeMleText(VuHandle mle) {
    std::vector<char> buf(0xFFFF);  // the size the edit is told
    VuSendMessage(mle, VM_MLESETTRANSFERFORMAT, 1, 0);
    VuSendMessage(mle, VM_MLESETIMPORTEXPORT, (uint32_t)(uintptr_t)buf.data(), 0xFFFF);
    int32_t off = 0, count = VuSendMessage(mle, VM_MLEQUERYTEXTLENGTH, 0, 0);
    std::string out;
    while (count > 0) {
        int32_t n = VuSendMessage(mle, VM_MLEEXPORT, (uint32_t)(uintptr_t)&off,
                                  (uint32_t)(uintptr_t)&count);
        if (n <= 0) break;
        out.append(buf.data(), (size_t)n);
    }
    VuSendMessage(mle, VM_MLESETTRANSFERFORMAT, 0, 0);
    return out;
}

// The pixels of a window's rectangle on the screen, rows top first (0
// outside the screen).
inline std::vector<uint32_t> ImeShot(VuHandle w, int* width, int* height) {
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
            out.push_back(sx >= 0 && sx < sw && sy >= 0 && sy < sh ? rgb[(size_t)sy * sw + sx] : 0);
        }
    return out;
}

struct ImePc {
    VuSystemPc s;
    VuHandle ime = 0, field = 0;
    ImeWindowData* data = nullptr;

    static bool BiosHasKey() {
        PcRegs r{};
        r.ah = 0x11;
        r.eflags = PC_FLAG_ZF;
        PcInt86(0x16, &r);
        return !(r.eflags & PC_FLAG_ZF);
    }
    // Runs the loop until the keyboard and the queues are empty. A message
    // the input hook swallows ends one pass of Drain, so passes repeat.
    void Pump() {
        for (int n = 0; n < 10000; n++) {
            s.Drain();
            if (!BiosHasKey() && g_vu.sysQueue->count == 0 && s.queue->count == 0) break;
        }
        s.Drain();
    }
    static void Shift(uint8_t bits) { PcPoke8(0x417, bits); }  // 2 Shift, 4 Ctrl, 8 Alt
    // A key word with the shift state held around it.
    void Press(uint16_t word, uint8_t shift = 0) {
        if (shift) {
            Shift(shift);
            Pump();
        }
        PcRegs r{};
        r.ah = 0x05;
        r.cx = word;
        PcInt86(0x16, &r);
        ASSERT_EQ(r.al, 0) << "BIOS buffer full";
        Pump();
        if (shift) {
            Shift(0);
            Pump();
        }
    }
    void Type(const char* keys) {
        for (const char* p = keys; *p; p++) Press(ImeKeyWord(*p));
    }
    static std::string Text(VuHandle w) { return ImeWindowText(w); }

    // The input-method window the started system made.
    void FindIme() {
        ime = g_vu.imeWindow ? g_vu.imeWindow->handle : 0;
        ASSERT_NE(ime, 0u);
        data = ImeQueryWindowData(ime);
        ASSERT_NE(data, nullptr);
    }
    // An entry field of 255 bytes with the focus, the input method active
    // (Alt with the key left of 1).
    void OpenActiveField() {
        ASSERT_NO_FATAL_FAILURE(FindIme());
        EntryCtlData ctl = {sizeof ctl, 255, 0, 0};
        field = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(6), "", VU_STYLE_VISIBLE, 10, 400, 600,
                               24, 0, VU_HWND_TOP, 1, &ctl, nullptr);
        ASSERT_NE(field, 0u);
        ASSERT_EQ(VuSetFocus(VU_HWND_DESKTOP, field), 1);
        Pump();
        Press(0x2900, 8);
        ASSERT_EQ(VuSendMessage(ime, VM_IMEQUERYACTIVE, 0, 0), 1);
    }
};
