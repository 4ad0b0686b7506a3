// The keyboard poll: BIOS keys to character messages for the focus window.
// The BIOS reports presses only: releases are made from the typematic timing
// of the profile, and shift, ctrl and alt from the changes of the shift state.
#include <pc/pc.h>
#include <string.h>

#include "vu_codepage.h"
#include "vu_core_internal.h"
#include "vu_profile.h"

namespace {

const char kSection[] = "VU_ControlPanel";
const uint32_t kModifierFlags = VU_KC_SHIFT | VU_KC_CTRL | VU_KC_ALT;

PcRegs Bios16(uint8_t function) {
    PcRegs r{};
    r.ah = function;
    r.eflags = PC_FLAG_IF | PC_FLAG_ZF;  // "no key" unless the BIOS says otherwise
    PcInt86(0x16, &r);
    return r;
}

// The extended shift state (function 12h) as VU_KC_ flags.
uint32_t ShiftFlags() {
    uint8_t al = Bios16(0x12).al;
    uint32_t flags = 0;
    if (al & 0x03) flags |= VU_KC_SHIFT;  // either shift key
    if (al & 0x04) flags |= VU_KC_CTRL;
    if (al & 0x08) flags |= VU_KC_ALT;
    return flags;
}

bool KeyWaiting() { return !(Bios16(0x11).eflags & PC_FLAG_ZF); }
uint16_t ReadKey() { return Bios16(0x10).ax; }

bool TildeOn() {
    char value[8];
    VuQueryProfileString(VU_USER_PROFILE, kSection, "EnableTilde", "", value, sizeof value);
    return strcmp(value, "On") == 0;
}

// A key message for the focus window: the focus window may translate it
// (accelerators), then it goes into the system input queue. Answers the
// index of the queued record (and the record as queued), -1 when it was lost.
int PutKey(QueueRec* sys, uint32_t p1, uint32_t p2, MessageRec* queued = nullptr) {
    WindowRec* focus = g_vu.focusWindow;
    if (!focus) return -1;
    MessageRec m{};
    m.window = focus->handle;
    m.msg = VM_CHAR;
    m.p1 = p1;
    m.p2 = p2;
    m.time = VuMessageTime();
    m.x = (uint16_t)g_vu.pointerX;
    m.y = (uint16_t)g_vu.pointerY;
    VuSendToRec(focus, VM_TRANSLATEKEY, (uint32_t)(uintptr_t)&m, 0);
    if (!VuQueuePut(sys, m.window, m.msg, m.p1, m.p2)) return -1;
    if (queued) *queued = m;
    return sys->count - 1;
}

// The release of the last key, which the BIOS does not report.
void PutRelease(QueueRec* sys) {
    const VuKeyboardState& k = g_vu.keyboard;
    uint32_t flags = (k.lastFlags | VU_KC_KEYUP | VU_KC_PREVDOWN) & ~VU_KC_CHAR;
    uint32_t word = (k.lastScan << 8 | k.lastChar) & 0xFFFF;
    PutKey(sys, flags | 1u << 16 | k.lastScan << 24, k.lastVirtualKey << 16 | word);
}

// Another press of the key whose message was queued at index i as queued:
// one more in its repeat count. The record is compared with what was queued,
// not with the key as the BIOS gave it (ctrl and alt change the character,
// the focus window may have made a command of it). Answers false when the
// record is not a key message that can count one more: the press is then
// a message of its own.
bool CountRepeat(QueueRec* sys, int i, const MessageRec& queued) {
    if (i < 0 || i >= sys->count) return false;
    MessageRec& m = sys->msgs[i];
    const uint32_t kRepeat = 0xFFu << 16;
    if (m.msg != VM_CHAR || queued.msg != VM_CHAR || m.window != queued.window ||
        m.p2 != queued.p2 || (m.p1 & ~kRepeat) != (queued.p1 & ~kRepeat))
        return false;
    if ((m.p1 & kRepeat) == kRepeat) return false;
    m.p1 += 1u << 16;
    return true;
}

// Reads the keys waiting in the BIOS buffer. Answers whether any was read.
bool ReadKeys(QueueRec* sys, uint32_t shift) {
    VuKeyboardState& k = g_vu.keyboard;
    bool havePrevious = false;
    uint32_t prevScan = 0, prevChar = 0;
    int prevIndex = -1;
    MessageRec prevQueued{};
    bool any = false;
    while (KeyWaiting()) {
        any = true;
        uint16_t word = ReadKey();
        if (word == 0x0B00 && TildeOn()) word = 0x007E;
        uint32_t scan = word >> 8, ch = word & 0xFF;
        // E0h with a scan code marks a grey key, not a character.
        bool grey = ch == 0xE0 && scan != 0;
        if (k.mapFrom860 && !grey) ch = VuCp860To850((uint8_t)ch);
        uint16_t lookup = word;
        if (!grey && VuIsLeadByte((uint8_t)ch)) {
            // The second byte of a double-byte character is the next key.
            uint16_t next = ReadKey();
            ch |= (uint32_t)(next & 0xFF) << 8;
            scan = 0;
            lookup = next;
        }
        if (havePrevious && scan == prevScan && ch == prevChar &&
            CountRepeat(sys, prevIndex, prevQueued))
            continue;
        havePrevious = true;
        prevScan = scan;
        prevChar = ch;

        uint32_t vk = VuVirtualKeyOf(lookup);
        uint32_t flags = shift;
        if (vk) flags |= VU_KC_VIRTUALKEY;
        if (scan) flags |= VU_KC_SCANCODE;
        if (ch && (flags & VU_KC_ALT)) flags &= ~VU_KC_ALT;
        if (ch && !grey && !(flags & (VU_KC_CTRL | VU_KC_ALT)) && vk != VU_VK_ESC)
            flags |= VU_KC_CHAR;
        if (flags & (VU_KC_CTRL | VU_KC_ALT)) ch = VuUnshiftedChar((uint8_t)scan);
        if (scan == 0x0F) ch = 0x09;
        if (vk == VU_VK_INSERT && (flags & ~VU_KC_SCANCODE) == VU_KC_VIRTUALKEY)
            g_vu.sysValues[59] = !g_vu.sysValues[59];  // insert mode

        if (k.typematic && (flags != k.lastFlags || ch != k.lastChar || scan != k.lastScan ||
                            vk != k.lastVirtualKey)) {
            PutRelease(sys);
            k.typematic = 0;
        }
        if (k.typematic) k.typematic = k.rate;  // the same key repeats
        prevIndex = PutKey(sys, flags | 1u << 16 | scan << 24, vk << 16 | ch, &prevQueued);
        k.lastFlags = flags;
        k.lastChar = ch;
        k.lastScan = scan;
        k.lastVirtualKey = vk;
        k.lastTime = VuMessageTime();
        if (!k.typematic) k.typematic = k.delay;
    }
    return any;
}

}  // namespace

void VuKeyboardPoll(QueueRec* sys) {
    if (!sys || !g_vu.focusWindow) return;
    VuKeyboardState& k = g_vu.keyboard;
    if (!k.started) {
        k.started = 1;
        k.delay = (uint32_t)VuQueryProfileInt(VU_USER_PROFILE, kSection, "KeyboardDelay", 0) + 1;
        k.rate = (uint32_t)VuQueryProfileInt(VU_USER_PROFILE, kSection, "KeyboardRate", 0) + 1;
        k.mapFrom860 = VuQueryCodePage(0) == 850 && VuKeyboardCodePage() == 860;
    }
    VuClockRead();
    uint32_t shift = ShiftFlags();
    bool keysRead = false;
    if (KeyWaiting()) {
        k.lastModifier = 0;
        if (sys->size - sys->count < 2) return;
        keysRead = ReadKeys(sys, shift);
    }
    if (k.typematic && VuMessageTime() - k.lastTime > k.typematic) {
        PutRelease(sys);
        k.typematic = 0;
    }

    static const struct {
        uint32_t flag, virtualKey, scan;
    } kModifiers[] = {
        {VU_KC_SHIFT, VU_VK_SHIFT, 0x2A},
        {VU_KC_CTRL, VU_VK_CTRL, 0x1D},
        {VU_KC_ALT, VU_VK_ALT, 0x38},
    };
    for (const auto& m : kModifiers) {
        if (!((shift ^ k.lastShift) & m.flag)) continue;
        uint32_t flags;
        if (shift & m.flag) {
            flags = VU_KC_VIRTUALKEY | VU_KC_SCANCODE | m.flag;
            // The keys of this poll were read with the modifier down (their
            // flags say so): it was not pressed alone.
            k.lastModifier = keysRead ? 0 : m.virtualKey;
        } else {
            flags = VU_KC_VIRTUALKEY | VU_KC_SCANCODE | VU_KC_KEYUP;
            if (k.lastModifier == m.virtualKey) flags |= VU_KC_PREVDOWN;
        }
        PutKey(sys, flags | 1u << 16 | m.scan << 24, m.virtualKey << 16);
    }
    k.lastShift = shift & kModifierFlags;
}

uint32_t VuQueryKeyState(AnchorBlock*, uint32_t virtualKey) {
    const uint32_t down = 0xFFFF8000u;
    switch (virtualKey) {
        case VU_VK_BUTTON1:
        case VU_VK_BUTTON2: {
            PcRegs r{};
            r.eax = 0x0003;  // without a mouse driver BX stays 0
            r.eflags = PC_FLAG_IF;
            PcInt86(0x33, &r);
            return (r.bx & (virtualKey == VU_VK_BUTTON1 ? 1 : 2)) ? down : 0;
        }
        case VU_VK_SHIFT: return (g_vu.keyboard.lastShift & VU_KC_SHIFT) ? down : 0;
        case VU_VK_CTRL: return (g_vu.keyboard.lastShift & VU_KC_CTRL) ? down : 0;
        case VU_VK_ALT: return (g_vu.keyboard.lastShift & VU_KC_ALT) ? down : 0;
        default: return 0;
    }
}

uint32_t VuKeyboardCodePage(void) {
    PcRmcs rm{};
    rm.eax = 0xAD80;
    PcRegs r{};
    r.eax = 0x0300;  // simulate a real-mode interrupt
    r.ebx = 0x2F;
    r.edi = (uint32_t)(uintptr_t)&rm;
    PcInt86(0x31, &r);
    if ((r.eflags & PC_FLAG_CF) || (rm.eax & 0xFFFF) != 0xFFFF) return 437;
    return PcPeek16(PcSegOff(rm.es, (uint16_t)rm.edi) + 24);
}
