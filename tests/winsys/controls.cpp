// CONTROLS: a standard window on the VGA driver whose client holds one of
// each control: a static text, an entry field, a push button, a check box,
// two radio buttons, a list box and a scroll bar. The script clicks, types
// and scrolls; the client logs what the controls tell it, and at the end
// (a click of button 2 on the client) the state of each control.
#include <pc/dosrt.h>
#include <pc/pc.h>

#include <initializer_list>

#include "ctl.h"
#include "gfx_draw.h"
#include "vu.h"
#include "wstest_loop.h"
#include "vu_paint.h"
#include "vu_pos.h"

namespace {

// Puts a window with eight controls on the screen and logs what reaches its client procedure.
// dos_main creates the frame, which fills in g_client, then the children and their contents, and
// enters the message loop. Child and Item both work through g_client, so neither can be used
// before the frame exists. The controls report to ClientProc, which goes on until a click of
// button 2 logs the final state and posts the quit message.
AnchorBlock* g_anchor;
VuHandle g_client;

enum : uint32_t {
    ID_NAME = 1,
    ID_ENTRY = 2,
    ID_OK = 10,
    ID_CHECK = 11,
    ID_RADIO_A = 12,
    ID_RADIO_B = 13,
    ID_LIST = 20,
    ID_SCROLL = 30,
};

const uint32_t kShown = VU_STYLE_VISIBLE;
// Radio A carries kGroup, Radio B does not and the list carries it again, so the two radio buttons
// stand as one group.
const uint32_t kTabStop = 0x20000, kGroup = 0x10000;

VuHandle Child(uint32_t cls, const char* text, uint32_t style, int x, int y, int cx, int cy,
               uint32_t id) {
    return VuCreateWindow(g_client, VuClassId(cls), text, kShown | style, x, y, cx, cy, g_client,
                          VU_HWND_BOTTOM, id, 0, 0);
}

// The control is looked up by id on each call, so no child handles are kept. The message is sent,
// not posted, so its answer is ready for the next statement.
int32_t Item(uint32_t id, uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuSendMessage(VuWindowFromId(g_client, id), msg, p1, p2);
}

void LogState() {
    char text[64];
    VuQueryWindowText(VuWindowFromId(g_client, ID_ENTRY), sizeof text, text);
    dos_printf("entry [%s]\n", text);
    dos_printf("check %d radio %d %d\n", (int)Item(ID_CHECK, VM_BUTTONQUERYCHECK, 0, 0),
               (int)Item(ID_RADIO_A, VM_BUTTONQUERYCHECK, 0, 0),
               (int)Item(ID_RADIO_B, VM_BUTTONQUERYCHECK, 0, 0));
    dos_printf("list %d\n", (int)Item(ID_LIST, VM_LISTQUERYSELECTION, (uint32_t)-1, 0));
    dos_printf("scroll %d\n", (int)Item(ID_SCROLL, VM_SCROLLQUERYPOS, 0, 0));
}

int32_t ClientProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_PAINT: {
            PresSpace* ps = VuBeginPaint(w, nullptr, nullptr);
            if (!ps) return 0;
            Rect r;
            VuQueryWindowRect(w, &r);
            GfxFillRect(ps, &r, -20);
            VuEndPaint(ps);
            return 0;
        }
        case VM_CONTROLNOTIFY:
            // The low half of p1 is the control's id, the high half the code: 0x00010014 logs
            // notify 20 code 1.
            dos_printf("notify %u code %u\n", (unsigned)(p1 & 0xFFFF), (unsigned)(p1 >> 16));
            return 0;
        case VM_COMMAND: dos_printf("command %u\n", (unsigned)(p1 & 0xFFFF)); return 0;
        case VM_VSCROLL: {
            unsigned code = (unsigned)(p2 >> 16);
            dos_printf("vscroll %u code %u\n", (unsigned)(p1 & 0xFFFF), code);
            // The owner moves the bar: one step per line code.
            int32_t pos = Item(ID_SCROLL, VM_SCROLLQUERYPOS, 0, 0);
            // With the bar at 5, code 1 sends 4 and code 2 sends 6; other codes are logged and
            // leave the bar alone.
            if (code == 1) Item(ID_SCROLL, VM_SCROLLSETPOS, (uint32_t)(pos - 1), 0);
            if (code == 2) Item(ID_SCROLL, VM_SCROLLSETPOS, (uint32_t)(pos + 1), 0);
            return 0;
        }
        case VM_MOUSE2CLICK:
            // The state is read while the controls still exist: dos_main destroys the frame only
            // after the loop has ended.
            LogState();
            VuPostMessage(w, VM_QUIT, 0, 0);
            return 0;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

}  // namespace

int dos_main(int, char**) {
    g_anchor = WsTestStart();
    if (!g_anchor) return 1;
    QueueRec* q = VuCreateQueue(g_anchor, 30);
    VuRegisterClass(g_anchor, VuClassName("Controls"), ClientProc, 0, 0);
    const uint32_t flags = FRM_TITLE | FRM_SIZING;
    // The client clips its children, so its background fill does not paint over the controls.
    VuHandle frame =
        VuCreateStdWindow(VU_HWND_DESKTOP, VU_STYLE_CLIPCHILDREN, &flags, VuClassName("Controls"),
                          "Controls", VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 1, &g_client);
    if (!q || !frame || !g_client) {
        dos_printf("FAILED: frame\n");
        return 1;
    }
    // Screen 100..500 x 100..400 (y up); the client is 392 x 270 inside it.
    VuSetWindowPos(frame, VU_HWND_TOP, 100, 100, 400, 300,
                   VU_POS_SIZE | VU_POS_MOVE | VU_POS_ZORDER | VU_POS_SHOW);
    // Positions count from the client's lower left corner: the OK button ends at 300 + 80 = 380 of
    // 392 across and 225 + 30 = 255 of 270 up. The chain stops at the first control that fails.
    bool ok =
        Child(5, "Name:", SS_TEXT, 10, 230, 60, 20, ID_NAME) &&
        Child(6, "", ENTRYS_MARGIN | kTabStop, 80, 230, 200, 20, ID_ENTRY) &&
        Child(3, "OK", BS_PUSHBUTTON | kTabStop, 300, 225, 80, 30, ID_OK) &&
        Child(3, "Check", BS_AUTOCHECKBOX | kTabStop, 10, 180, 120, 20, ID_CHECK) &&
        Child(3, "Radio A", BS_AUTORADIOBUTTON | kGroup | kTabStop, 10, 150, 120, 20, ID_RADIO_A) &&
        Child(3, "Radio B", BS_AUTORADIOBUTTON, 10, 125, 120, 20, ID_RADIO_B) &&
        Child(7, "", kTabStop | kGroup, 150, 20, 150, 140, ID_LIST) &&
        Child(8, "", 1, 330, 20, 20, 140, ID_SCROLL);
    if (!ok) {
        dos_printf("FAILED: controls\n");
        return 1;
    }
    for (const char* t : {"Apple", "Banana", "Cherry", "Damson", "Elder"})
        Item(ID_LIST, VM_LISTINSERTITEM, (uint32_t)-1, (uint32_t)(uintptr_t)t);
    // The shift binds before the or, so p2 is 0x000A0000: 0 in the low half, 10 in the high half.
    Item(ID_SCROLL, VM_SCROLLSETSCROLLBAR, 5, 0 | 10u << 16);
    Item(ID_RADIO_A, VM_BUTTONSETCHECK, 1, 0);
    VuSetFocus(VU_HWND_DESKTOP, VuWindowFromId(g_client, ID_ENTRY));
    dos_printf("ready\n");
    WsTestLoop(g_anchor);
    VuDestroyWindow(frame);
    VuDestroyQueue(q);
    VuTerminate(g_anchor);
    dos_printf("done\n");
    return 0;
}
