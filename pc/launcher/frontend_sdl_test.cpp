// Host keys of the window front end to BIOS key words: keys that come as
// SDL key codes, keys typed as text, and the keypad with and without Num Lock.
#include <SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include "dev_api.h"
#include "frontend_impl.h"
#include "launcher_test_keys.h"
#include "pc/pc.h"
#include "pc/pctest.h"

namespace {

TEST(SdlKeys, KeyCodesAndModifiers) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        uint16_t word;
        char skip;
    } cases[] = {
        {SDLK_RETURN, 0, 0x1C0D, 0},
        {SDLK_ESCAPE, 0, 0x011B, 0},
        {SDLK_TAB, KMOD_LSHIFT, 0x0F00, 0},
        {SDLK_F1, 0, 0x3B00, 0},
        {SDLK_F12, KMOD_RALT, 0x8C00, 0},
        {SDLK_UP, 0, 0x48E0, 0},
        {SDLK_PAGEDOWN, KMOD_LCTRL, 0x76E0, 0},
        {SDLK_DELETE, 0, 0x53E0, 0},
        {SDLK_l, KMOD_LCTRL, 0x260C, 0},
        {SDLK_x, KMOD_LALT, 0x2D00, 0},
        {SDLK_a, 0, 0, 0},      // typed as text
        {SDLK_SPACE, 0, 0, 0},  // typed as text
        {SDLK_SPACE, KMOD_LCTRL, 0x3920, 0},
        {SDLK_KP_1, KMOD_NUM, 0x4F31, '1'},
        {SDLK_KP_1, 0, 0x4F00, '1'},
        {SDLK_KP_PLUS, 0, 0x4E2B, '+'},
        {SDLK_KP_ENTER, 0, 0xE00D, 0},
        {SDLK_KP_DIVIDE, 0, 0xE02F, '/'},
        // Shift turns Num Lock over for the digit keys.
        {SDLK_KP_8, KMOD_LSHIFT, 0x4838, '8'},
        {SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x4800, '8'},
        {SDLK_KP_8, KMOD_LCTRL, 0x8D00, 0},
        // Ctrl+Pause is Ctrl-Break; Pause alone gives nothing.
        {SDLK_PAUSE, KMOD_LCTRL, PC_KEY_BREAK, 0},
        {SDLK_PAUSE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        char skip = 'x';
        EXPECT_EQ(PcSdlKeyWord(c.sym, c.mod, &skip), c.word)
            << SDL_GetKeyName(c.sym) << " " << c.mod;
        EXPECT_EQ(skip, c.skip) << SDL_GetKeyName(c.sym);
    }
}

void PushKey(SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void PushText(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, t, sizeof e.text.text);
    SDL_PushEvent(&e);
}

// The window's event path (SDL's offscreen video driver): a keypad key that
// sends no text input (Num Lock off) must not make the window drop the same
// character typed afterwards on the main block; the keypad's own text input
// is dropped.
TEST(SdlWindow, KeypadTextSkipDoesNotOutliveItsKey) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    if (!PcSdlStart()) GTEST_SKIP() << "no SDL video driver";
    PushKey(SDLK_KP_8, 0);  // Num Lock off: Up, no text
    PushKey(SDLK_8, 0);
    PushText("8");
    PushKey(SDLK_KP_2, KMOD_NUM);  // Num Lock on: the digit, and its text
    PushText("2");
    ASSERT_EQ(PcSdlPump(), 1);
    EXPECT_EQ(LauncherTestReadKey(), 0x4800);
    EXPECT_EQ(LauncherTestReadKey(), 0x0938);
    // Num Lock's flag changed with the last key: it and the key follow once
    // the keys before have been read.
    ASSERT_EQ(PcSdlPump(), 1);
    EXPECT_EQ(LauncherTestReadKey(), 0x5032);
    EXPECT_EQ(LauncherTestReadKey(), 0);
    PcSdlStop();
}

// Some systems send the character of an Alt combination as text input as
// well: the combination's key word is all the program gets. Japanese text
// committed after it still arrives.
TEST(SdlWindow, AltCombinationTextIsNotTypedTwice) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    if (!PcSdlStart()) GTEST_SKIP() << "no SDL video driver";
    PushKey(SDLK_x, KMOD_LALT);
    PushText("x");
    PushKey(SDLK_y, 0);
    PushText("y");
    PushKey(SDLK_q, KMOD_LALT | KMOD_LSHIFT);
    PushText("Q");
    PushText("\xE6\x97\xA5");
    PushKey(SDLK_SPACE, KMOD_LALT);
    PushText(" ");
    ASSERT_EQ(PcSdlPump(), 1);
    // The flags change around the keys: let each wait its turn.
    uint16_t got[8] = {};
    int n = 0;
    for (int round = 0; round < 8 && n < 8; round++) {
        for (uint16_t k; n < 8 && (k = LauncherTestReadKey()) != 0;) got[n++] = k;
        ASSERT_EQ(PcSdlPump(), 1);
    }
    ASSERT_EQ(n, 6);
    EXPECT_EQ(got[0], 0x2D00);
    EXPECT_EQ(got[1], 0x1579);
    EXPECT_EQ(got[2], 0x1000);
    EXPECT_EQ(got[3], 0x0093);
    EXPECT_EQ(got[4], 0x00FA);
    EXPECT_EQ(got[5], 0x3920);  // Alt+Space: once
    PcSdlStop();
}

// The window knows the modifier keys and the Num and Caps Lock states; the
// insert state and Scroll Lock in 40:17h stay as the program has them.
TEST(SdlWindow, ShiftFlagsKeepWhatTheWindowDoesNotKnow) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    if (!PcSdlStart()) GTEST_SKIP() << "no SDL video driver";
    PcPoke8(0x417, 0x80 | 0x10);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_LSHIFT;
    e.key.keysym.mod = KMOD_LSHIFT | KMOD_LCTRL;
    SDL_PushEvent(&e);
    ASSERT_EQ(PcSdlPump(), 1);
    EXPECT_EQ(PcPeek8(0x417), 0x80 | 0x10 | 0x02 | 0x04);
    EXPECT_EQ(PcPeek8(0x418), 0x01);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.mod = 0;
    SDL_PushEvent(&e);
    ASSERT_EQ(PcSdlPump(), 1);
    EXPECT_EQ(PcPeek8(0x417), 0x80 | 0x10);
    EXPECT_EQ(PcPeek8(0x418), 0x00);
    PcSdlStop();
}

}  // namespace
