// Pointer and key events to the host: the pointer's point and the two
// buttons' states, the page window's key messages turned into key codes.
#include <stdint.h>

#include "br_sock.h"
#include "rdv.h"
#include "rdv_state.h"
#include "vu_keyboard.h"

uint32_t g_RdvConnectionSerial;
bool g_RdvSendWaiting;

namespace {

enum : uint8_t {
    RDV_POINTER = 4,
    RDV_LEFT_DOWN = 2,
    RDV_LEFT_UP = 3,
    RDV_RIGHT_DOWN = 10,
    RDV_RIGHT_UP = 11,
    RDV_KEY_PRESS = 8,
    RDV_KEY_RELEASE = 9,
    RDV_KEY_SHIFT = 0x10,
    RDV_KEY_CTRL = 0x20,
    RDV_KEY_ALT = 0x40,
};

struct PointerState {
    int32_t x, y;  // the last point sent
    bool leftDown, rightDown;
};
PointerState g_pointer;

// The host's key code of each virtual key; kNoKey sends nothing.
const uint8_t kNoKey = 0xFF;
struct KeyRow {
    uint8_t virtualKey, code;
};
const KeyRow kKeyRows[] = {
    {VU_VK_BACKSPACE, 8}, {VU_VK_TAB, 9},     {VU_VK_BACKTAB, 9}, {VU_VK_NEWLINE, 10},
    {VU_VK_ESC, 27},      {VU_VK_SPACE, 32},  {VU_VK_PAGEUP, 2},  {VU_VK_PAGEDOWN, 3},
    {VU_VK_END, 1},       {VU_VK_HOME, 0},    {VU_VK_LEFT, 6},    {VU_VK_UP, 4},
    {VU_VK_RIGHT, 7},     {VU_VK_DOWN, 5},    {VU_VK_INSERT, 14}, {VU_VK_DELETE, 127},
    {VU_VK_ENTER, 10},    {VU_VK_F1, 17},     {VU_VK_F1 + 1, 18}, {VU_VK_F1 + 2, 19},
    {VU_VK_F1 + 3, 20},   {VU_VK_F1 + 4, 21}, {VU_VK_F1 + 5, 22}, {VU_VK_F1 + 6, 23},
    {VU_VK_F1 + 7, 24},   {VU_VK_F1 + 8, 25}, {VU_VK_F1 + 9, 26}, {VU_VK_F11, 28},
    {VU_VK_F12, 29},
};

uint8_t KeyCode(uint32_t virtualKey) {
    for (const KeyRow& row : kKeyRows)
        if (row.virtualKey == virtualKey) return row.code;
    return kNoKey;
}

int32_t Clamp(int32_t v, int32_t size) {
    if (v >= size) v = size - 1;
    return v < 0 ? 0 : v;
}

}  // namespace

bool RdvSendAll(int32_t socket, const void* data, int32_t length) {
    const bool outer = g_RdvSendWaiting;
    g_RdvSendWaiting = true;
    const bool sent = SockSendAll(socket, data, length);
    g_RdvSendWaiting = outer;
    return sent;
}

void RdvResetInput(void) {
    g_pointer = PointerState{};
    RdvResetDecoder();
    ++g_RdvConnectionSerial;
}

bool RdvSendMouse(Frame* frame, int32_t action, int32_t x, int32_t y) {
    ViewerElement* viewer = RdvViewer(frame);
    if (!viewer || viewer->connection < 0) return false;
    // Dropped whole while a send waits: the last point and the buttons'
    // states stay, so the next message sends the newest point and the
    // button rules below still hold.
    if (!viewer->eventReport || g_RdvSendWaiting) return true;
    x = Clamp(x, viewer->screenWidth);
    y = Clamp(y, viewer->screenHeight);
    uint8_t bytes[6];
    int32_t n = 0;
    const bool moved = x != g_pointer.x || y != g_pointer.y;
    if (moved) {
        bytes[n++] = RDV_POINTER;
        bytes[n++] = (uint8_t)(x & 0xFF);
        bytes[n++] = (uint8_t)(y & 0xFF);
        bytes[n++] = (uint8_t)((y >> 8) << 4 | x >> 8);
    }
    bool* button = nullptr;
    bool down = false;
    uint8_t press = 0, release = 0;
    if (action == 1 || action == 2) {
        button = &g_pointer.leftDown;
        press = RDV_LEFT_DOWN;
        release = RDV_LEFT_UP;
    } else if (action == 3 || action == 4) {
        button = &g_pointer.rightDown;
        press = RDV_RIGHT_DOWN;
        release = RDV_RIGHT_UP;
    }
    if (button) {
        down = action == 1 || action == 3;
        // The host sees every press followed by a release and the other way
        // round, whatever messages the window lost.
        if (*button == down) bytes[n++] = down ? release : press;
        bytes[n++] = down ? press : release;
    }
    if (!n) return true;
    const uint32_t serial = g_RdvConnectionSerial;
    if (!RdvSendAll(viewer->connection, bytes, n)) {
        // The connection ended while the send let messages run.
        if (serial != g_RdvConnectionSerial) return false;
        // The next timer ends the connection with the message: a pointer
        // message may come while the window holds the pointer captured.
        SockClose(viewer->connection);
        viewer->connection = -1;
        frame->viewerActive = 0;
        return false;
    }
    if (moved) {
        g_pointer.x = x;
        g_pointer.y = y;
    }
    if (button) *button = down;
    return true;
}

bool RdvSendKey(Frame* frame, uint32_t p1, uint32_t p2) {
    ViewerElement* viewer = RdvViewer(frame);
    if (!viewer || viewer->connection < 0 || !viewer->eventReport) return false;
    // A press is dropped while a send waits, as a pointer message is; a
    // release still goes, or the host would hold the key down. Releases
    // come once per key held, so they nest no deeper than that.
    if (g_RdvSendWaiting && !(p1 & VU_KC_KEYUP)) return true;
    uint8_t code;
    if (p1 & VU_KC_VIRTUALKEY) {
        code = KeyCode(p2 >> 16);
    } else {
        // The character's own byte: a release carries its scan code above
        // it, a double-byte character its second byte behind a lead byte
        // that is never a printable one.
        const uint32_t ch = p2 & 0xFF;
        code = ch >= 32 && ch <= 126 ? (uint8_t)ch : kNoKey;
    }
    if (code == kNoKey) return false;
    uint8_t flags = p1 & VU_KC_KEYUP ? RDV_KEY_RELEASE : RDV_KEY_PRESS;
    if (p1 & VU_KC_SHIFT) flags |= RDV_KEY_SHIFT;
    if (p1 & VU_KC_CTRL) flags |= RDV_KEY_CTRL;
    if (p1 & VU_KC_ALT) flags |= RDV_KEY_ALT;
    const uint8_t bytes[2] = {flags, code};
    return RdvSendOrEnd(frame, bytes, 2);
}
