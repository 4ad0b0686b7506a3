// The input method's window procedure: the bar at the bottom of the screen
// while active, the input hook that takes every key the program would see,
// and activation and deactivation. It holds the state block in window word
// 0; everything it does not handle goes to the default procedure.
#include <string.h>

#include "ctl.h"
#include "ime.h"
#include "kkc.h"
#include "vu_anchor.h"
#include "vu_focus.h"
#include "vu_keyboard.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

ImeProgramState g_Ime;

namespace {

// Window word 0: the first four of the class's window-data bytes.
uint8_t* WindowWord0(VuHandle window) {
    WindowRec* w = VuLookupHandle(window);
    if (!w || (uintptr_t)w <= 4 || !w->cls || w->cls->dataBytes < 4) return nullptr;
    return (uint8_t*)(w + 1);
}

bool IsMousePress(uint32_t msg) {
    return msg == VM_MOUSE1DOWN || msg == VM_MOUSE1DOUBLE || msg == VM_MOUSE2DOWN ||
           msg == VM_MOUSE2DOUBLE || msg == VM_MOUSE3DOWN || msg == VM_MOUSE3DOUBLE;
}

bool IsActivationKey(uint32_t flags, uint32_t scan) {
    return (scan == 0x29 && (flags & VU_KC_ALT)) || scan == 0xB2;
}

uint8_t StatusBits() {
    uint8_t bits = g_Ime.kind == 0 ? IME_ST_HIRAGANA : g_Ime.kind == 1 ? IME_ST_KATAKANA : 0;
    if (!g_Ime.width) bits |= IME_ST_FULL;
    if (!g_Ime.romajiOff) bits |= IME_ST_ROMAJI;
    return bits;
}

VuHandle CreateField(VuHandle window, uint32_t id) {
    return VuCreateWindow(VU_HWND_OBJECT, VuClassId(6), "", 0, 0, 0, 0, 0, window, VU_HWND_TOP, id,
                          nullptr, nullptr);
}

// Whether the message would be swallowed; the keys are only acted on when
// the loop takes the message (a look without removing changes nothing).
bool WouldSwallow(const ImeWindowData* d, const MessageRec* m) {
    if (m->msg != VM_CHAR) return d->active && IsMousePress(m->msg) && g_ImeConversion.list;
    const uint32_t flags = m->p1 & 0xFFFF;
    if (d->active) return true;
    return !(flags & (VU_KC_KEYUP | VU_KC_VIRTUALKEY)) && IsActivationKey(flags, m->p1 >> 24);
}

// One press of a key while active in Japanese input.
void OneKey(VuHandle window, ImeWindowData* d, const MessageRec* m, uint32_t flags) {
    if (VuQueryWindowTextLength(d->compositionField) <= 0) g_Ime.state = IME_IDLE;
    ImeKeyInput in{};
    in.flags = (uint16_t)flags;
    in.repeat = 1;
    in.scan = (uint8_t)(m->p1 >> 24);
    in.ch = (uint16_t)m->p2;
    in.vk = (uint16_t)(m->p2 >> 16);
    in.status = StatusBits();
    ImeKeyEvent key{};
    const uint32_t answer = ImeTranslateKey(&in, &key);
    if (answer) {
        g_Ime.romajiHeld = answer == ROMAJI_HELD;
        return;
    }
    if (!ImeHandleKey(window, d, &key, flags)) return;
    g_Ime.romajiHeld = 0;
    // Both are asked: the question clears each field's flag.
    const bool compositionChanged = VuSendMessage(d->compositionField, VM_ENTRYQUERYCHANGED, 0, 0);
    const bool lineChanged = VuSendMessage(d->lineField, VM_ENTRYQUERYCHANGED, 0, 0);
    if (!compositionChanged && !lineChanged) return;
    // The line only waits while a composition follows it.
    if (VuQueryWindowTextLength(d->lineField) > 0 &&
        VuQueryWindowTextLength(d->compositionField) <= 0) {
        ImeKeyEvent newline{};
        newline.code = VU_VK_NEWLINE;
        ImeHandleKey(window, d, &newline, 0);
    }
    VuInvalidateRect(window, &d->compositionArea, 0);
}

int32_t HookInput(VuHandle window, ImeWindowData* d, MessageRec* m) {
    if (m->msg != VM_CHAR) {
        if (!d->active || !IsMousePress(m->msg) || !g_ImeConversion.list) return 0;
        VuAlarm(VU_HWND_DESKTOP, VU_ALARM_WARNING);  // the list must be answered first
        return 1;
    }
    const uint32_t flags = m->p1 & 0xFFFF;
    if (!d->active) {
        if (flags & (VU_KC_KEYUP | VU_KC_VIRTUALKEY) || !IsActivationKey(flags, m->p1 >> 24))
            return 0;
        g_Ime.savedMode = d->mode;
        VuSendMessage(window, VM_IMESETMODE, IME_MODE_JAPANESE, 0);
        VuSendMessage(window, VM_IMEACTIVATE, 1, 0);
        return 1;
    }
    g_Ime.target = m->window;
    if ((flags & VU_KC_KEYUP) || d->mode != IME_MODE_JAPANESE) return 1;
    // Presses read in one poll come as one message with a repeat count:
    // each counts, or "kka" typed quickly would lose its small tsu.
    const uint32_t presses = (m->p1 >> 16) & 0xFF;
    for (uint32_t i = 0; i < (presses ? presses : 1) && d->active && d->mode == IME_MODE_JAPANESE;
         i++)
        OneKey(window, d, m, flags);
    return 1;
}

void Activate(VuHandle window, ImeWindowData* d) {
    if (d->active) return;
    const VuHandle focus = VuQueryFocus(VU_HWND_DESKTOP);
    if (focus && VuSendMessage(focus, VM_IMEQUERYREFUSE, 1, 0)) return;
    const uint32_t code = focus ? (uint32_t)VuSendMessage(focus, VM_QUERYDIALOGCODE, 0, 0) : 0;
    if (code & 0x100) VuSendMessage(focus, VM_SYSCOMMAND, 0x8006, 3);
    d->savedFocus = focus;
    g_Ime.target = focus;
    g_Ime.targetStyle = (code & 1) ? VuQueryWindowWord32(focus, VU_QWL_STYLE) : 0;
    d->active = 1;
    VuSetParent(window, VU_HWND_DESKTOP, 1);
    VuStartTimer(VuQueryAnchor(window), window, IME_TIMER, IME_TIMER_MS);
}

void Deactivate(VuHandle window, ImeWindowData* d) {
    if (!d->active) return;
    const VuHandle focus = VuQueryFocus(VU_HWND_DESKTOP);
    if (focus && VuSendMessage(focus, VM_IMEQUERYREFUSE, 0, 0)) return;
    VuStopTimer(VuQueryAnchor(window), window, IME_TIMER);
    if (g_ImeConversion.list) {
        ImeCloseCandidates(window, d);
        g_Ime.state = IME_IDLE;
    }
    // Clauses already accepted are the user's text: with the composition
    // gone they go to the focus window now, as they would have after an
    // escape, instead of waiting unseen for the next activation.
    if (VuQueryWindowTextLength(d->lineField) > 0 &&
        VuQueryWindowTextLength(d->compositionField) <= 0)
        ImeSendLine(window, d);
    d->savedFocus = 0;
    d->active = 0;
    VuSetParent(window, VU_HWND_OBJECT, 1);
}

// Keeps the bar above every other window and ends a conversion whose
// window has lost the focus.
void KeepOnTop(VuHandle window, ImeWindowData* d) {
    const VuHandle top = VuQueryWindow(VU_HWND_DESKTOP, VU_QW_TOP);
    const VuHandle focus = VuQueryFocus(VU_HWND_DESKTOP);
    const VuHandle list = g_ImeConversion.list;
    const bool covered = top != window && (!list || top != list);
    const bool focusMoved =
        focus != d->savedFocus && (!list || (focus != list && !VuIsChild(focus, list)));
    if (covered || focusMoved) {
        if (g_Ime.state == IME_CONVERTING) {
            g_Ime.state = ImeCandidateCommand(window, d, VU_VK_BACKSPACE);
            d->savedFocus = focus;
            return;
        }
        if (covered) {
            VuSetParent(window, VU_HWND_OBJECT, 1);
            VuSetParent(window, VU_HWND_DESKTOP, 1);
        }
    }
    d->savedFocus = focus;
}

}  // namespace

ImeWindowData* ImeQueryWindowData(VuHandle window) {
    uint8_t* word = WindowWord0(window);
    if (!word) return nullptr;
    ImeWindowData* s;
    memcpy(&s, word, sizeof s);
    return s;
}

int32_t ImeInputHook(AnchorBlock*, MessageRec* message, uint32_t remove) {
    if (!g_Ime.window || !message) return 0;
    if (!remove) {
        ImeWindowData* d = ImeQueryWindowData(g_Ime.window);
        return d && WouldSwallow(d, message);
    }
    return VuSendMessage(g_Ime.window, VM_IMEHOOKINPUT, (uint32_t)(uintptr_t)message, 0);
}

int32_t ImeWindowProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    ImeWindowData* d = msg == VM_CREATE ? nullptr : ImeQueryWindowData(window);
    switch (msg) {
        case VM_CREATE: {
            uint8_t* word = WindowWord0(window);
            d = word ? (ImeWindowData*)VuAlloc(sizeof(ImeWindowData)) : nullptr;
            if (!d) return 1;  // the window is not created
            memset(d, 0, sizeof *d);
            g_Ime = ImeProgramState{};
            g_Ime.alphanumericWidth = 1;
            d->active = VuQueryWindow(window, VU_QW_PARENT) == VU_HWND_DESKTOP;
            VuSetWindowPos(window, 0, 4, 5, 0, 0, VU_POS_MOVE | VU_POS_SHOW);
            VuSetHook(VuQueryAnchor(window), nullptr, VU_HOOK_INPUT, ImeInputHook, 0);
            d->lineField = CreateField(window, 0);
            d->compositionField = CreateField(window, 1);
            ImeStartEngine();
            g_Ime.state = IME_IDLE;
            VuSendMessage(d->lineField, VM_ENTRYSETTEXTLIMIT, IME_LINE_LIMIT, 0);
            VuSendMessage(d->compositionField, VM_ENTRYSETTEXTLIMIT, IME_COMPOSITION_LIMIT, 0);
            memcpy(word, &d, sizeof d);
            g_Ime.window = window;
            return 0;
        }
        case VM_DESTROY: {
            VuReleaseHook(VuQueryAnchor(window), nullptr, VU_HOOK_INPUT, ImeInputHook, 0);
            VuStopTimer(VuQueryAnchor(window), window, IME_TIMER);
            if (g_Ime.window == window) g_Ime.window = 0;
            uint8_t* word = WindowWord0(window);
            if (word) memset(word, 0, sizeof d);
            // The program ends: the engine's files are closed (the learning
            // dictionary written back) with the window.
            ImeStopEngine();
            if (d) {
                // The fields are the object window's children: they go too.
                VuDestroyWindow(d->lineField);
                VuDestroyWindow(d->compositionField);
            }
            VuFree(d);
            return 0;
        }
        case VM_PAINT: {
            Rect r;
            PresSpace* ps = VuBeginPaint(window, nullptr, &r);
            if (!ps) return 0;
            ImeSelectBarFont(ps);
            if (d && d->mode == IME_MODE_JAPANESE) ImePaintBar(window, d, ps);
            if (d && g_Ime.state == IME_CONVERTING) ImePaintCandidates(window, d, ps);
            ImeReleaseBarFont(ps);
            VuEndPaint(ps);
            return 0;
        }
        case VM_TIMER:
            if (p1 != IME_TIMER) break;
            if (d && d->active) KeepOnTop(window, d);
            return 0;
        case VM_IMEACTIVATE:
            if (!d) return 0;
            if (p1)
                Activate(window, d);
            else
                Deactivate(window, d);
            return 0;
        case VM_IMEQUERYACTIVE: return d ? (int32_t)(d->active & 0xFFFF) : 0;
        case VM_IMESETMODE:
            if (!d || d->active) return 0;
            d->mode = (uint16_t)p1;
            if (d->mode == IME_MODE_JAPANESE) ImeFitBar(window);
            return 1;
        case VM_IMEHOOKINPUT:
            if (!d || !p1) return 0;
            return HookInput(window, d, (MessageRec*)(uintptr_t)p1);
    }
    return VuDefWindowProc(window, msg, p1, p2);
}
