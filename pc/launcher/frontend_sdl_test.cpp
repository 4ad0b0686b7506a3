// Host keys of the window front end to BIOS key words: keys that come as
// SDL key codes, keys typed as text, and the keypad with and without Num Lock.
#include <SDL.h>
#include <gtest/gtest.h>

#include "frontend_impl.h"

namespace {

TEST(SdlKeys, KeyCodesAndModifiers) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        uint16_t word;
        char skip;
    } cases[] = {
        {SDLK_RETURN, 0, 0x1C0D, 0},          {SDLK_ESCAPE, 0, 0x011B, 0},
        {SDLK_TAB, KMOD_LSHIFT, 0x0F00, 0},   {SDLK_F1, 0, 0x3B00, 0},
        {SDLK_F12, KMOD_RALT, 0x8C00, 0},     {SDLK_UP, 0, 0x48E0, 0},
        {SDLK_PAGEDOWN, KMOD_LCTRL, 0x76E0, 0}, {SDLK_DELETE, 0, 0x53E0, 0},
        {SDLK_l, KMOD_LCTRL, 0x260C, 0},      {SDLK_x, KMOD_LALT, 0x2D00, 0},
        {SDLK_a, 0, 0, 0},                    // typed as text
        {SDLK_SPACE, 0, 0, 0},                // typed as text
        {SDLK_SPACE, KMOD_LCTRL, 0x3920, 0},
        {SDLK_KP_1, KMOD_NUM, 0x4F31, '1'},   {SDLK_KP_1, 0, 0x4F00, '1'},
        {SDLK_KP_PLUS, 0, 0x4E2B, '+'},       {SDLK_KP_ENTER, 0, 0xE00D, 0},
        {SDLK_KP_DIVIDE, 0, 0xE02F, '/'},
    };
    for (const Case& c : cases) {
        char skip = 'x';
        EXPECT_EQ(PcSdlKeyWord(c.sym, c.mod, &skip), c.word) << SDL_GetKeyName(c.sym) << " " << c.mod;
        EXPECT_EQ(skip, c.skip) << SDL_GetKeyName(c.sym);
    }
}

}  // namespace
