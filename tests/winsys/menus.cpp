// Menus in a standard window on the ready drive tree (the VGA driver): a
// frame with title bar, sizing border, a menu bar with File and Edit
// pull-downs, and a client. The script opens File with the mouse and picks
// an item, opens Edit with Alt+E and picks one by its mnemonic, drags from
// the bar down a pull-down, escapes out of a pull-down and drags the frame
// by its title bar (the client moves it); the client logs every command
// with its source, and screenshots are taken on the way. A click of
// button 2 on the client ends the program.
#include <pc/dosrt.h>
#include <pc/pc.h>

#include <string.h>

#include <string>
#include <vector>

#include "gfx_draw.h"
#include "vu.h"
#include "wstest_loop.h"
#include "vu_core_internal.h"
#include "vu_menu.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

AnchorBlock* g_anchor;
VuHandle g_frame, g_client, g_bar;
enum : uint32_t { VM_TRACKREQUEST = 69 };

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

struct Item {
    const char* text;
    uint16_t id;
    std::vector<Item> sub;
};

void Level(std::vector<uint8_t>& b, const std::vector<Item>& items) {
    size_t start = b.size();
    for (uint32_t v : {0u, 0u, 0u, 0u, (uint32_t)items.size()}) Put16(b, v);
    for (const Item& it : items) {
        Put16(b, it.sub.empty() ? 1 : 0x11);
        Put16(b, 0);
        Put16(b, it.id);
        b.insert(b.end(), it.text, it.text + strlen(it.text) + 1);
        if (!it.sub.empty()) Level(b, it.sub);
    }
    b[start] = (uint8_t)(b.size() - start);
    b[start + 1] = (uint8_t)((b.size() - start) >> 8);
}

void Where(const char* name, VuHandle menu, uint32_t id);

// Where a pull-down's items lie, told once when it first selects one.
void TellItems(VuHandle menu) {
    static std::vector<VuHandle> told;
    for (VuHandle t : told)
        if (t == menu) return;
    told.push_back(menu);
    int32_t n = VuSendMessage(menu, VM_MENUQUERYITEMCOUNT, 0, 0);
    for (int32_t i = 0; i < n; i++) {
        char text[32];
        uint32_t id = (uint32_t)VuSendMessage(menu, VM_MENUITEMIDFROMPOS, (uint32_t)i, 0);
        VuSendMessage(menu, VM_MENUQUERYITEMTEXT, id | 32u << 16, (uint32_t)(uintptr_t)text);
        Where(text, menu, id);
    }
}

// The client: the frame hands it the menu's commands and notifications,
// and the title bar's tracking request, answered by moving the frame.
int32_t ClientProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_MENUSELECT:
            if (p2 != g_bar && !(p1 >> 16)) TellItems(p2);
            return 1;
        case VM_COMMAND:
        case VM_SYSCOMMAND:
            dos_printf("%s %u source %u\n", msg == VM_COMMAND ? "command" : "system command",
                       (unsigned)(p1 & 0xFFFF), (unsigned)(p2 >> 16));
            return 0;
        case VM_TRACKREQUEST: {
            PositionRec r;
            VuQueryWindowPos(g_frame, &r);
            dos_printf("tracking from the title bar\n");
            VuSetWindowPos(g_frame, 0, r.x + 100, r.y - 60, 0, 0, VU_POS_MOVE);
            return 1;
        }
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
            if (!ps) return 0;
            Rect r;
            VuQueryWindowRect(w, &r);
            GfxFillRect(ps, &r, 7);
            VuEndPaint(ps);
            return 0;
        }
        case VM_FOCUSNOTIFY:
            // Logged, then passed up so that the frame activates.
            if (p2 & 1) dos_printf("client gains the focus\n");
            break;
        case VM_MOUSE2CLICK: VuPostMessage(w, VM_QUIT, 0, 0); return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

// Where the script clicks: an item's centre in picture pixels (y from the
// top of the 480-line screen).
void Where(const char* name, VuHandle menu, uint32_t id) {
    Rect r{};
    VuHandle holder =
        (VuHandle)VuSendMessage(menu, VM_MENUQUERYITEMRECT, id | 0x10000, (uint32_t)(uintptr_t)&r);
    WindowRec* w = VuLookupHandle(holder);
    if (!w) return;
    int32_t left = w->screen.left, bottom = w->screen.bottom;
    dos_printf("%s at %d,%d\n", name, (int)(left + (r.left + r.right) / 2),
               (int)(479 - (bottom + (r.bottom + r.top) / 2)));
}

}  // namespace

int dos_main(int, char**) {
    g_anchor = WsTestStart();
    if (!g_anchor) return 1;
    QueueRec* q = VuCreateQueue(g_anchor, 30);
    VuRegisterClass(g_anchor, VuClassName("MenuClient"), ClientProc, 0, 0);
    const uint32_t flags = FRM_TITLE | FRM_SIZING;
    g_frame =
        VuCreateStdWindow(VU_HWND_DESKTOP, VU_STYLE_CLIPCHILDREN, &flags, VuClassName("MenuClient"),
                          "Menus", VU_STYLE_VISIBLE, 0, 1, &g_client);
    std::vector<uint8_t> t;
    auto leaf = [](const char* text, uint16_t id) { return Item{text, id, {}}; };
    Level(t, {{"~File", 1, {leaf("~Open", 101), leaf("~Save", 102), leaf("E~xit", 103)}},
              {"~Edit", 2, {leaf("~Copy", 201), leaf("~Paste", 202), leaf("~Undo", 203)}}});
    g_bar = VuCreateWindow(g_frame, VuClassId(4), 0, 9, 0, 0, 0, 0, g_frame, VU_HWND_BOTTOM,
                           FID_MENU, t.data(), 0);
    if (!q || !g_frame || !g_client || !g_bar) {
        dos_printf("FAILED: windows\n");
        return 1;
    }
    // The frame lays out its title bar, the menu bar below it and the client.
    VuSetWindowPos(g_frame, VU_HWND_TOP, 40, 100, 400, 300,
                   VU_POS_SIZE | VU_POS_MOVE | VU_POS_ZORDER | VU_POS_SHOW);
    VuSetFocus(VU_HWND_DESKTOP, g_client);
    Where("File", g_bar, 1);
    Where("Edit", g_bar, 2);
    dos_printf("ready\n");
    WsTestLoop(g_anchor);
    VuDestroyQueue(q);
    VuTerminate(g_anchor);
    dos_printf("done\n");
    return 0;
}
