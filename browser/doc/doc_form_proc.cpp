// The subclass procedure of every form control: the page learns of clicks
// on controls, Enter submits or activates, Tab leaves a text area or list,
// and a drop-down list opens toward the side with room and takes that room
// in the page while it is open.
#include "br_frame.h"
#include "br_main.h"
#include "ctl.h"
#include "doc_form.h"
#include "doc_form_internal.h"
#include "doc_frame.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "doc_parser.h"
#include "doc_script.h"
#include "font.h"
#include "gfx_dc.h"
#include "vu_keyboard.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_window.h"

namespace {

// The control under button 1 while it is down.
ControlElement* s_pressed;
// Set while a control's own procedure handles a button message.
int s_reentry;

uint16_t idOf(VuHandle w) {
    WindowRec* r = VuLookupHandle(w);
    return r ? r->id : 0;
}

int32_t height(VuHandle w) {
    Rect r;
    return VuQueryWindowRect(w, &r) ? r.top - r.bottom : 0;
}

// The height of one item of the combo box's list, as the combo box lays
// its list out: the font's cell and its leading.
int32_t itemHeight(VuHandle combo) {
    int32_t h = g_BrMain.charHeight;
    PresSpace* ps = VuGetPresSpace(combo);
    if (ps) {
        FontMetrics fm;
        if (GfxQueryFontMetrics(ps, (int32_t)sizeof fm, &fm))
            h = fm.cell_height + fm.external_leading;
        VuReleasePresSpace(ps);
    }
    return h > 0 ? h : 1;
}

// Before the combo box opens its list: downward when the list fits below
// the combo box on the screen, else toward the side with more room, as
// tall as that room allows. Answers the list's height (negative upward).
int32_t chooseSide(VuHandle combo) {
    const int32_t wanted = itemHeight(combo) * VuSendMessage(combo, VM_LISTQUERYCOUNT, 0, 0);
    Point below = {0, 0};
    VuMapWindowPoints(combo, VU_HWND_DESKTOP, &below, 1);
    int32_t h = wanted;
    bool above = false;
    if (below.y < wanted) {
        Point top = {0, height(combo)};
        VuMapWindowPoints(combo, g_BrMain.client, &top, 1);
        const int32_t roomAbove = height(g_BrMain.client) - top.y;
        above = roomAbove > below.y;
        h = above ? (wanted < roomAbove ? wanted : roomAbove) : below.y;
    }
    VuSendMessage(combo, FORM_COMBO_SET_ABOVE, above ? 1 : 0, 0);
    return above ? -h : h;
}

// After the combo box opened or closed its list: its window takes the
// list's room and gives it back.
void afterShowList(VuHandle combo, ControlElement* e, Frame* f, int32_t side) {
    if (!VuIsWindow(g_PageView.anchor, combo)) return;
    PositionRec pos;
    if (!VuQueryWindowPos(combo, &pos)) return;
    if (FormListOpen(e)) {
        if (e->listExtra || !side) return;
        const int32_t h = side > 0 ? side : -side;
        e->listExtra = (int16_t)side;
        VuSetWindowPos(combo, 0, pos.x, side > 0 ? pos.y - h : pos.y, pos.cx, pos.cy + h,
                       VU_POS_SIZE | VU_POS_MOVE);
        return;
    }
    const int32_t extra = e->listExtra;
    if (!extra || pos.cy <= itemHeight(combo) + 11) return;
    const int32_t h = extra > 0 ? extra : -extra;
    e->listExtra = 0;
    VuSetWindowPos(combo, 0, pos.x, extra > 0 ? pos.y + h : pos.y, pos.cx, pos.cy - h,
                   VU_POS_SIZE | VU_POS_MOVE);
    DocFocusWindow(f);
}

bool isListOrArea(const ControlElement* e) {
    return e->type == FCT_TEXTAREA || e->type == FCT_SELECT;
}

// A text field or text area with some text selected.
bool hasSelection(const ControlElement* e) {
    if (!e->window) return false;
    uint32_t sel = 0;
    if (e->type == FCT_TEXT)
        sel = (uint32_t)VuSendMessage(e->window, VM_ENTRYQUERYSEL, 0, 0);
    else if (e->type == FCT_TEXTAREA)
        sel = (uint32_t)VuSendMessage(e->window, FORM_MLE_QUERY_SEL, 0, 0);
    else
        return false;
    return (sel & 0xFFFF) != (sel >> 16);
}

int32_t pass(VuWindowProc own, VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    return own ? own(w, msg, p1, p2) : VuDefWindowProc(w, msg, p1, p2);
}

}  // namespace

bool FormListOpen(const ControlElement* c) {
    return c && c->window && FormIsCombo(c) &&
           VuSendMessage(c->window, FORM_COMBO_QUERY_SHOWING, 0, 0) != 0;
}

void* FormFindControl(VuHandle pageWindow, int16_t id, Frame** frame, ControlElement** element) {
    if (frame) *frame = nullptr;
    if (element) *element = nullptr;
    for (Frame* f = g_TopFrame; f; f = BrNextFrame(f)) {
        if (f->pageWindow != pageWindow) continue;
        for (LayoutElement* x = f->elements; x; x = x->next) {
            if (LeKind(x) != LEK_CONTROL) continue;
            ControlElement* c = (ControlElement*)x;
            if (!c->window || c->windowId != id) continue;
            if (frame) *frame = f;
            if (element) *element = c;
            return c->savedProc;
        }
    }
    return nullptr;
}

int32_t FormControlProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    // The combo box's entry field speaks for its combo box.
    const bool child = idOf(window) == FORM_COMBO_ENTRY_ID;
    VuHandle control = child ? VuQueryWindow(window, VU_QW_PARENT) : window;
    VuHandle page = VuQueryWindow(control, VU_QW_PARENT);
    Frame* f = nullptr;
    ControlElement* e = nullptr;
    FormFindControl(page, (int16_t)idOf(control), &f, &e);
    if (!f || !e) return VuDefWindowProc(window, msg, p1, p2);
    VuWindowProc own = (VuWindowProc)(child ? e->savedEntryProc : e->savedProc);
    if (!own) return VuDefWindowProc(window, msg, p1, p2);

    switch (msg) {
        case VM_FOCUSNOTIFY:
            // The handlers run once the focus has settled.
            if (!child && HtmlScriptingOn()) VuPostMessage(control, VM_BRCONTROLFOCUS, p1, p2);
            break;
        case VM_BRCONTROLFOCUS:
            if (child || !HtmlScriptingOn()) return 0;
            if (p2 & 1)
                g_DocScript.fireOnFocus(f, e);
            else
                g_DocScript.fireOnBlur(f, e);
            return 0;
        case VM_MOUSE1DOWN:
        case VM_MOUSE1UP: {
            const bool down = msg == VM_MOUSE1DOWN;
            const bool click = down || s_pressed == e;
            if (down) s_pressed = e;
            if (!down && s_pressed == e && HtmlScriptingOn() && hasSelection(e))
                g_DocScript.fireOnSelect(f, e);
            if (click && e->type != FCT_TEXT && !FormListOpen(e)) {
                // The page handles press and click on the control as on
                // any element under the pointer.
                Point p = {(int16_t)(p1 & 0xFFFF), (int16_t)(p1 >> 16)};
                VuMapWindowPoints(window, page, &p, 1);
                VuPostMessage(page, msg, ((uint32_t)p.y << 16) | ((uint32_t)p.x & 0xFFFF), p2);
            }
            if (!down) s_pressed = nullptr;
            s_reentry++;
            const int32_t r = own(window, msg, p1, p2);
            s_reentry--;
            return r;
        }
        case VM_CHAR: {
            const uint32_t flags = p1 & 0xFFFF;
            if (!(flags & VU_KC_VIRTUALKEY) || (flags & (VU_KC_KEYUP | VU_KC_CTRL | VU_KC_ALT)))
                break;
            const uint32_t vk = p2 >> 16;
            if (vk == VU_VK_NEWLINE || vk == VU_VK_ENTER) {
                if (HtmlScriptingOn()) g_DocScript.fireOnChangeIfEdited(f, e);
                if (isListOrArea(e)) break;
                // Enter in a text field submits its form; on a button it
                // presses it.
                f->hoveredElement = e;
                DocActivateFocus(f, 1, 1, 1);
                return 0;
            }
            if ((vk == VU_VK_TAB || vk == VU_VK_BACKTAB) && isListOrArea(e)) {
                VuPostMessage(g_BrMain.client, msg, p1, p2);
                return 0;
            }
            if ((vk == VU_VK_LEFT || vk == VU_VK_RIGHT) && FormListOpen(e))
                VuPostMessage(control, FORM_COMBO_SHOW_LIST, 0, 0);
            break;
        }
        case FORM_COMBO_SHOW_LIST: {
            if (child || !FormIsCombo(e)) break;
            if (s_reentry) {
                // Opening or closing while the combo box tracks the pointer
                // is done again once it has finished.
                VuPostMessage(window, msg, p1, p2);
                break;
            }
            const int32_t side = p1 == 1 ? chooseSide(window) : 0;
            const int32_t r = own(window, msg, p1, p2);
            afterShowList(window, e, f, side);
            return r;
        }
        default: break;
    }
    return pass(own, window, msg, p1, p2);
}
