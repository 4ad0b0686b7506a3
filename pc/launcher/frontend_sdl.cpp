// The windowed front end (SDL2): the picture of the current mode scaled by a
// whole factor that keeps its aspect, centred in the window; host keys and
// the pointer fed into the keyboard buffer and the mouse driver; the window
// title naming the running program. Closing the window powers the PC off.
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>

#include "dev_api.h"
#include "frontend_impl.h"
#include "pc/pc.h"

namespace {

SDL_Window* g_win;
SDL_Renderer* g_ren;
SDL_Texture* g_tex;
int g_tw, g_th;  // texture size = picture size
SDL_Rect g_dst;  // where the picture is in the window
unsigned g_buttons;
uint64_t g_last_frame;
std::string g_title;
std::unique_ptr<uint32_t[]> g_rgb;

uint64_t Millis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

const char* KeyName(SDL_Keycode k) {
    switch (k) {
        case SDLK_RETURN: return "Enter";
        case SDLK_ESCAPE: return "Esc";
        case SDLK_TAB: return "Tab";
        case SDLK_BACKSPACE: return "Backspace";
        case SDLK_SPACE: return "Space";
        case SDLK_UP: return "Up";
        case SDLK_DOWN: return "Down";
        case SDLK_LEFT: return "Left";
        case SDLK_RIGHT: return "Right";
        case SDLK_HOME: return "Home";
        case SDLK_END: return "End";
        case SDLK_PAGEUP: return "PgUp";
        case SDLK_PAGEDOWN: return "PgDn";
        case SDLK_INSERT: return "Ins";
        case SDLK_DELETE: return "Del";
        case SDLK_F1: return "F1";
        case SDLK_F2: return "F2";
        case SDLK_F3: return "F3";
        case SDLK_F4: return "F4";
        case SDLK_F5: return "F5";
        case SDLK_F6: return "F6";
        case SDLK_F7: return "F7";
        case SDLK_F8: return "F8";
        case SDLK_F9: return "F9";
        case SDLK_F10: return "F10";
        case SDLK_F11: return "F11";
        case SDLK_F12: return "F12";
        case SDLK_KP_ENTER: return "KPEnter";
        case SDLK_PAUSE:
        case SDLK_CANCEL: return "Break";  // Ctrl+Pause; some hosts call it Cancel
        default: return nullptr;
    }
}

// The keypad keys give the keypad's own key words; the text input SDL sends
// after them is dropped. So is the one character some systems send for an
// Alt (or Ctrl) combination, which has given its key word already.
char g_skip_text;
bool g_skip_combo_text;

const char* KeypadName(SDL_Keycode k, char* ch) {
    static const struct {
        SDL_Keycode k;
        const char* name;
        char ch;
    } kPad[] = {
        {SDLK_KP_0, "KP0", '0'},        {SDLK_KP_1, "KP1", '1'},      {SDLK_KP_2, "KP2", '2'},
        {SDLK_KP_3, "KP3", '3'},        {SDLK_KP_4, "KP4", '4'},      {SDLK_KP_5, "KP5", '5'},
        {SDLK_KP_6, "KP6", '6'},        {SDLK_KP_7, "KP7", '7'},      {SDLK_KP_8, "KP8", '8'},
        {SDLK_KP_9, "KP9", '9'},        {SDLK_KP_PERIOD, "KP.", '.'}, {SDLK_KP_DIVIDE, "KP/", '/'},
        {SDLK_KP_MULTIPLY, "KP*", '*'}, {SDLK_KP_MINUS, "KP-", '-'},  {SDLK_KP_PLUS, "KP+", '+'},
    };
    for (const auto& p : kPad)
        if (p.k == k) {
            *ch = p.ch;
            return p.name;
        }
    return nullptr;
}

void QueueKey(uint16_t w);

// Keys that have scan codes but no key word: the Windows keys, the menu key
// and Pause. 0 for other keys.
int KeyCodesOnly(int32_t sym, uint8_t* codes) {
    static const uint8_t kPause[6] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
    uint8_t e0 = 0;
    switch (sym) {
        case SDLK_LGUI: e0 = 0x5B; break;
        case SDLK_RGUI: e0 = 0x5C; break;
        case SDLK_APPLICATION: e0 = 0x5D; break;
        case SDLK_PAUSE:
            for (int i = 0; i < 6; i++) codes[i] = kPause[i];
            return 6;
        default: return 0;
    }
    codes[0] = 0xE0;
    codes[1] = e0;
    codes[2] = 0xE0;
    codes[3] = (uint8_t)(e0 | 0x80);
    return 4;
}

void KeyDown(const SDL_KeyboardEvent& e) {
    uint8_t codes[8];
    if (!(e.keysym.mod & KMOD_CTRL))
        if (const int n = KeyCodesOnly(e.keysym.sym, codes)) {
            PcKeyPushCodes(codes, n);
            return;
        }
    // The text input a key sends comes before the next key's press: a skip
    // not used by then (a keypad key that sent no text) must not swallow the
    // same character typed on another key later.
    char skip = 0;
    const uint16_t w = PcSdlKeyWord(e.keysym.sym, e.keysym.mod, &skip);
    g_skip_text = skip;
    g_skip_combo_text =
        w && (e.keysym.mod & (KMOD_CTRL | KMOD_ALT)) && e.keysym.sym >= 0x20 && e.keysym.sym < 0x7F;
    if (w) QueueKey(w);
}

// Keys and shift-flag changes reach the BIOS data area in the order they
// happened: a change of the flags waits until the keys before it have been
// read by the program (at most 300 ms), and keys after it wait for it. So a
// quick Ctrl+L reads as L with Ctrl in the flags, and keys typed before it
// without.
struct InputAction {
    bool flags;
    uint8_t f17, f18;
    uint16_t word;
};
std::deque<InputAction> g_actions;
uint64_t g_flags_wait_since;
uint8_t g_last17, g_last18;

void RunActions() {
    while (!g_actions.empty()) {
        const InputAction& a = g_actions.front();
        if (a.flags) {
            if (PcKeyPending() || PcKeyScanPending()) {
                if (!g_flags_wait_since) g_flags_wait_since = Millis();
                if (Millis() - g_flags_wait_since < 300) return;
            }
            g_flags_wait_since = 0;
            // Scroll Lock and the insert state are not the window's to know:
            // they stay as they are in 40:17h, as do the held keys of 40:18h
            // other than Ctrl and Alt.
            PcKeySetShiftFlags((uint8_t)(a.f17 | (PcPeek8(0x417) & 0x90)),
                               (uint8_t)(a.f18 | (PcPeek8(0x418) & 0xFC)));
        } else if (!PcKeyPushScan(a.word)) {
            return;  // the buffer is full: later
        }
        g_actions.pop_front();
    }
}

void QueueKey(uint16_t w) {
    if (w == PC_KEY_BREAK) {
        // Ctrl-Break empties the type-ahead, and interrupts at once.
        std::erase_if(g_actions, [](const InputAction& a) { return !a.flags; });
        PcKeyBreak();
        return;
    }
    g_actions.push_back(InputAction{false, 0, 0, w});
    RunActions();
}

// m: the modifier state of the key event (SDL's current state may already
// be that of later events still in the queue).
void ShiftFlags(Uint16 m) {
    uint8_t f17 = 0, f18 = 0;
    if (m & KMOD_RSHIFT) f17 |= 0x01;
    if (m & KMOD_LSHIFT) f17 |= 0x02;
    if (m & KMOD_CTRL) f17 |= 0x04;
    if (m & KMOD_ALT) f17 |= 0x08;
    if (m & KMOD_NUM) f17 |= 0x20;
    if (m & KMOD_CAPS) f17 |= 0x40;
    if (m & KMOD_LCTRL) f18 |= 0x01;
    if (m & KMOD_LALT) f18 |= 0x02;
    if (f17 == g_last17 && f18 == g_last18) return;
    g_last17 = f17;
    g_last18 = f18;
    g_actions.push_back(InputAction{true, f17, f18, 0});
    RunActions();
}

void Pointer(int wx, int wy) {
    if (!g_tw || g_dst.w <= 0 || g_dst.h <= 0) return;
    int x = (wx - g_dst.x) * g_tw / g_dst.w, y = (wy - g_dst.y) * g_th / g_dst.h;
    x = x < 0 ? 0 : x >= g_tw ? g_tw - 1 : x;
    y = y < 0 ? 0 : y >= g_th ? g_th - 1 : y;
    PcMouseHost(x, y, g_tw, g_th, g_buttons);
}

uint32_t g_serial = ~0u;
uint64_t g_last_render;

void Present() {
    // The picture is rendered again when the devices changed it, and at
    // least ten times a second (the cursor follows the BIOS data area).
    const uint64_t now = Millis();
    const uint32_t serial = PcFrameSerial();
    int ww0, wh0;
    SDL_GetRendererOutputSize(g_ren, &ww0, &wh0);
    static int last_ww, last_wh;
    if (serial == g_serial && now - g_last_render < 100 && ww0 == last_ww && wh0 == last_wh &&
        g_tex)
        return;
    g_serial = serial;
    g_last_render = now;
    last_ww = ww0;
    last_wh = wh0;
    int w, h;
    if (!PcRenderFrame(g_rgb.get(), &w, &h)) return;
    if (w != g_tw || h != g_th || !g_tex) {
        if (g_tex) SDL_DestroyTexture(g_tex);
        g_tex =
            SDL_CreateTexture(g_ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        g_tw = w;
        g_th = h;
    }
    if (!g_tex) return;
    SDL_UpdateTexture(g_tex, nullptr, g_rgb.get(), w * 4);
    int ww, wh;
    SDL_GetRendererOutputSize(g_ren, &ww, &wh);
    int s = ww / w < wh / h ? ww / w : wh / h;
    if (s < 1) s = 1;
    g_dst = {(ww - w * s) / 2, (wh - h * s) / 2, w * s, h * s};
    SDL_SetRenderDrawColor(g_ren, 0, 0, 0, 255);
    SDL_RenderClear(g_ren);
    SDL_RenderCopy(g_ren, g_tex, nullptr, &g_dst);
    SDL_RenderPresent(g_ren);
    // Keep the presented picture in the back buffer for a read-back.
    SDL_RenderCopy(g_ren, g_tex, nullptr, &g_dst);
    const char* prog = PcProgramTitle();
    const std::string title = prog && *prog ? std::string("nimbro-pc - ") + prog : "nimbro-pc";
    if (title != g_title) {
        g_title = title;
        SDL_SetWindowTitle(g_win, title.c_str());
    }
}

}  // namespace

uint16_t PcSdlKeyWord(int32_t sym, uint16_t mod, char* skip_text) {
    const SDL_Keycode k = sym;
    *skip_text = 0;
    uint32_t mods = 0;
    if (mod & KMOD_SHIFT) mods |= PC_KMOD_SHIFT;
    if (mod & KMOD_CTRL) mods |= PC_KMOD_CTRL;
    if (mod & KMOD_ALT) mods |= PC_KMOD_ALT;
    char padch = 0;
    if (const char* pad = KeypadName(k, &padch)) {
        // Num Lock off: the digits are the cursor keys (the Shift column),
        // and Shift gives the digits back, as on the keyboard.
        const bool digit = padch != '/' && padch != '*' && padch != '-' && padch != '+';
        uint32_t m = mods;
        if (digit && !(mod & KMOD_NUM) && !(m & (PC_KMOD_CTRL | PC_KMOD_ALT))) m ^= PC_KMOD_SHIFT;
        if (!(mods & (PC_KMOD_CTRL | PC_KMOD_ALT))) *skip_text = padch;
        return PcKeyWordByName(pad, m);
    }
    if (const char* name = KeyName(k)) {
        // Space also arrives as text input when no Ctrl or Alt is held; it is
        // taken there.
        if (k == SDLK_SPACE && !(mods & (PC_KMOD_CTRL | PC_KMOD_ALT))) return 0;
        return PcKeyWordByName(name, mods);
    }
    if (k > 0x20 && k < 0x7F && (mods & (PC_KMOD_CTRL | PC_KMOD_ALT))) {
        // Ctrl and Alt combinations give no text input: take the key itself.
        const char name[2] = {(char)k, 0};
        return PcKeyWordByName(name, mods);
    }
    // Characters come as text input.
    return 0;
}

namespace {

// Drivers that show nothing to anybody: never a window of the PC.
bool Invisible(const char* driver) {
    for (const char* no : {"offscreen", "dummy", "evdev"})
        if (SDL_strcasecmp(driver, no) == 0) return true;
    return false;
}

// The first video driver that shows a picture and opens; the one named by
// SDL_VIDEODRIVER when that is one of them. 0 when none opens.
bool InitVisibleVideo() {
    const char* env = SDL_getenv("SDL_VIDEODRIVER");
    const std::string asked_copy = env ? env : "";
    const char* asked = env ? asked_copy.c_str() : nullptr;
    std::string tried;
    for (int i = -1; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* d = i < 0 ? asked : SDL_GetVideoDriver(i);
        if (!d || !*d || Invisible(d) || (i >= 0 && asked && SDL_strcasecmp(d, asked) == 0))
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        tried += tried.empty() ? "" : ", ";
        tried += d;
        tried += ": ";
        tried += SDL_GetError();
    }
    if (asked && Invisible(asked))
        fprintf(stderr, "nimbro-pc: SDL_VIDEODRIVER=%s shows nothing; not used\n", asked);
    fprintf(stderr, "nimbro-pc: no video driver opened (%s)\n",
            tried.empty() ? "none available" : tried.c_str());
    return false;
}

// The X server gone (killed, the connection lost): Xlib would end the
// process through exit(), and the window's clean-up on the way out would
// then wait for ever on the dead connection. The PC powers off instead
// without touching the window again.
bool g_display_gone;
int OnDisplayGone(void*) {
    g_display_gone = true;
    PcFrontDisplayGone();
    _exit(1);  // when a power-off was already under way
}

void WatchDisplay() {
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return;
    // The library the x11 driver loaded; no link of our own to it.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = (SetHandler)dlsym(x11, "XSetIOErrorHandler")) set(OnDisplayGone);
    dlclose(x11);
}

}  // namespace

int PcSdlStart(void) {
    g_display_gone = false;
    if (SDL_Init(0) != 0 || !InitVisibleVideo()) {
        SDL_Quit();
        return 0;
    }
    WatchDisplay();
    g_win = SDL_CreateWindow("nimbro-pc", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280,
                             960, SDL_WINDOW_RESIZABLE);
    if (!g_win) {
        fprintf(stderr, "nimbro-pc: %s\n", SDL_GetError());
        SDL_Quit();
        return 0;
    }
    g_ren = SDL_CreateRenderer(g_win, -1, 0);
    if (!g_ren) g_ren = SDL_CreateRenderer(g_win, -1, SDL_RENDERER_SOFTWARE);
    if (!g_ren) {
        SDL_DestroyWindow(g_win);
        g_win = nullptr;
        SDL_Quit();
        return 0;
    }
    g_rgb.reset(new uint32_t[PC_FRAME_MAX_W * PC_FRAME_MAX_H]);
    SDL_StartTextInput();
    Present();
    return 1;
}

int PcSdlPump(void) {
    if (!g_win) return 1;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: return 0;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) return 0;
                break;
            case SDL_KEYDOWN:
                ShiftFlags(e.key.keysym.mod);
                KeyDown(e.key);
                break;
            case SDL_KEYUP: ShiftFlags(e.key.keysym.mod); break;
            case SDL_TEXTINPUT: {
                const char skip = g_skip_text;
                const bool combo = g_skip_combo_text;
                g_skip_text = 0;
                g_skip_combo_text = false;
                const bool one_ascii =
                    e.text.text[0] >= 0x20 && e.text.text[0] < 0x7F && e.text.text[1] == 0;
                if (skip && e.text.text[0] == skip && e.text.text[1] == 0) break;
                if (combo && one_ascii) break;
                uint16_t w[64];
                const size_t n = PcKeyWordsOfText(e.text.text, w, 64);
                for (size_t i = 0; i < n; i++) QueueKey(w[i]);
                break;
            }
            case SDL_MOUSEMOTION: Pointer(e.motion.x, e.motion.y); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const unsigned bit = e.button.button == SDL_BUTTON_LEFT    ? 1
                                     : e.button.button == SDL_BUTTON_RIGHT ? 2
                                                                           : 0;
                if (!bit) break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    g_buttons |= bit;
                else
                    g_buttons &= ~bit;
                Pointer(e.button.x, e.button.y);
                break;
            }
            default: break;
        }
    }
    RunActions();
    const uint64_t now = Millis();
    if (now - g_last_frame >= 16) {
        g_last_frame = now;
        Present();
    }
    return 1;
}

int PcSdlCapture(uint32_t* rgb, int* w, int* h) {
    if (!g_win || !g_ren) return 0;
    g_serial = ~0u;
    Present();
    if (!g_tw || g_dst.w <= 0) return 0;
    // What the window shows, read back and sampled at one pixel per
    // picture pixel (the scale is a whole factor).
    const int s = g_dst.w / g_tw;
    std::unique_ptr<uint32_t[]> win(new uint32_t[(size_t)g_dst.w * g_dst.h]);
    if (SDL_RenderReadPixels(g_ren, &g_dst, SDL_PIXELFORMAT_ARGB8888, win.get(), g_dst.w * 4) != 0)
        return 0;
    for (int y = 0; y < g_th; y++)
        for (int x = 0; x < g_tw; x++)
            rgb[y * g_tw + x] = win[(size_t)(y * s) * g_dst.w + x * s] & 0xFFFFFFu;
    *w = g_tw;
    *h = g_th;
    return 1;
}

int PcSdlDisplayGone(void) { return g_display_gone; }

void PcSdlStop(void) {
    if (!g_win || g_display_gone) return;
    if (g_tex) SDL_DestroyTexture(g_tex);
    SDL_DestroyRenderer(g_ren);
    SDL_DestroyWindow(g_win);
    g_tex = nullptr;
    g_ren = nullptr;
    g_win = nullptr;
    SDL_Quit();
}
