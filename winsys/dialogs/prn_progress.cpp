// The print progress window: a small frame with the page, a bar of the
// page's progress and a cancel button, up while the output is open.
#include <stdio.h>
#include <string.h>

#include "font.h"
#include "gfx_colour.h"
#include "gfx_draw.h"
#include "gfx_print.h"
#include "prn_dialogs.h"
#include "vu_core_internal.h"
#include "vu_focus.h"
#include "vu_frame.h"
#include "vu_keyboard.h"
#include "vu_msgs.h"
#include "vu_paint.h"
#include "vu_pos.h"
#include "vu_queue.h"
#include "vu_window.h"
#include "vu_words.h"

namespace {

const char kClass[] = "MvqPrintWindow";
enum : uint32_t {
    kFrameId = 1201,
    kClientId = 1200,
    kCancelId = 1210,
    kWidth = 360,
    kHeight = 200,
    kFrameStyle = 0x82000000,
};
enum : int32_t { kWordJob = 0, kWordFocus = 4, kWordPage = 8, kWordPercent = 12 };
PrintJob* JobOf(VuHandle w) { return (PrintJob*)VuQueryWindowPointer(w, kWordJob); }

void Cancel(VuHandle w) {
    if (PrintJob* job = JobOf(w)) job->flags |= PJF_CANCELLED;
}

int32_t Create(VuHandle w, PrintJob* job) {
    VuSetWindowPointer(w, kWordJob, job);
    VuSetWindowWord32(w, kWordFocus, VuQueryFocus(VU_HWND_DESKTOP));
    VuSetWindowWord32(w, kWordPage, 1);
    VuSetWindowWord32(w, kWordPercent, 0);
    char text[64];
    PrnLoadMessageText(5711, sizeof text, text);
    Rect r;
    VuQueryWindowRect(w, &r);
    int32_t cx = r.right - r.left, cy = r.top - r.bottom;
    VuCreateWindow(w, VuClassId(3), text, VU_STYLE_VISIBLE, (cx - 120) / 2, cy / 4, 120, 30, w,
                   VU_HWND_TOP, kCancelId, nullptr, nullptr);
    return 0;
}

}  // namespace

// The page text and the bar are laid out on the whole 360 x 200 window, but
// the client sits inside the frame's border and title bar: the layout is
// placed on the frame and brought into the client, and the text's band kept
// below the title bar, or the text would fall outside the client.
void PrnDrawProgress(VuHandle w, PresSpace* ps) {
    Rect own, r;
    VuQueryWindowRect(w, &own);
    r = own;
    VuHandle frame = VuQueryWindow(w, VU_QW_PARENT);
    if (frame && frame != VU_HWND_DESKTOP && VuQueryWindowRect(frame, &r))
        VuMapWindowPoints(frame, w, (Point*)&r, 2);
    // The drawing area: the window shrunk by 30 and 85 and moved up 66.
    Rect area = {r.left + 30, r.bottom + 85 + 66, r.right - 30, r.top - 85 + 66};
    if (area.top > own.top - 1) area.top = own.top - 1;  // the client's own border stays
    int32_t page = (int32_t)VuQueryWindowWord32(w, kWordPage);
    int32_t percent = (int32_t)VuQueryWindowWord32(w, kWordPercent);
    if (page != -1 && area.top > area.bottom) {
        char fmt[64], text[80];
        PrnLoadMessageText(5712, sizeof fmt, fmt);
        snprintf(text, sizeof text, fmt, (int)page);
        // Dark on the pale interior: colour 0 is the white of the background.
        GfxDrawText(ps, (int32_t)strlen(text), text, &area, CLR_DEFAULT_FG, 15,
                    DT_CENTER | DT_VCENTER | DT_ERASERECT);
    }
    const int32_t x = r.left, y = r.bottom;
    Rect bar = {x + 90, y + 109, x + 270, y + 133};
    GfxDrawBorder(ps, &bar, 1, 1, 0, 15, 0);
    int32_t done = 90 + percent * 360 / 200;
    if (done > 269) done = 269;
    Rect fill = {x + 91, y + 110, x + done, y + 132};
    if (done > 91) GfxFillRect(ps, &fill, 1);
    Rect rest = {x + (done > 91 ? done : 91), y + 110, x + 269, y + 132};
    if (rest.right > rest.left) GfxFillRect(ps, &rest, -2);
}

int32_t PrnProgressWndProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    switch (msg) {
        case VM_CREATE: return Create(w, (PrintJob*)(uintptr_t)p1);
        case VM_DESTROY: {
            VuHandle prev = VuQueryWindowWord32(w, kWordFocus);
            if (prev && VuIsWindow(g_vu.anchor, prev)) VuSetFocus(VU_HWND_DESKTOP, prev);
            return 0;
        }
        case VM_PAINT: {
            Rect upd;
            PresSpace* ps = VuBeginPaint(w, nullptr, &upd);
            if (ps) {
                Rect r;
                VuQueryWindowRect(w, &r);
                GfxDrawBorder(ps, &r, 1, 1, 0, 15, BDR_FILL);
                PrnDrawProgress(w, ps);
                VuEndPaint(ps);
            }
            return 0;
        }
        case VM_COMMAND:
            if ((p1 & 0xFFFF) == kCancelId) Cancel(w);
            return 0;
        case VM_CHAR:
            if ((p1 & VU_KC_VIRTUALKEY) && !(p1 & VU_KC_KEYUP) && (p2 >> 16) == VU_VK_ESC)
                Cancel(w);
            return 0;
        case VM_PRINTPROGRESS: {
            PrintJob* job = JobOf(w);
            if (job && (job->flags & PJF_OUTPUT_FAILED)) return 0;
            if ((int32_t)p1 != -1) VuSetWindowWord32(w, kWordPage, p1);
            VuSetWindowWord32(w, kWordPercent, p2);
            VuInvalidateRect(w, nullptr, 0);
            return 0;
        }
        case 0x413:
        case 0x416: return 0;
    }
    if (msg >= 113 && msg <= 118) return 0;
    return VuDefWindowProc(w, msg, p1, p2);
}

uint32_t PrnCreateProgressWindow(PrintJob* job) {
    // Registered once; again when the window system was ended and started
    // anew meanwhile (its end frees every class).
    ClassInfo info;
    if (!VuQueryClassInfo(g_vu.anchor, VuClassName(kClass), &info) &&
        !VuRegisterClass(g_vu.anchor, VuClassName(kClass), PrnProgressWndProc, 4, 16))
        return 0;
    Rect screen;
    if (!VuQueryWindowRect(VU_HWND_DESKTOP, &screen)) return 0;
    char title[64];
    PrnLoadMessageText(5710, sizeof title, title);
    int32_t x = (screen.right - screen.left - (int32_t)kWidth) / 2;
    int32_t y = (screen.top - screen.bottom - (int32_t)kHeight) / 2;
    // A title bar and a dialog border, so that the title is seen.
    FrameCreateData fcd = {12, FRM_TITLE | FRM_DIALOGBORDER, nullptr, 0};
    VuHandle frame = VuCreateWindow(VU_HWND_DESKTOP, VuClassId(1), title, kFrameStyle, x, y, kWidth,
                                    kHeight, 0, VU_HWND_TOP, kFrameId, &fcd, nullptr);
    if (!frame) return 0;
    // Made at its size, the frame has not laid out its title bar yet: it
    // would stay hidden and the title unseen.
    VuSendMessage(frame, VM_REFORMATFRAME, FRM_TITLE, 0);
    // The client fills the frame inside its border and title bar.
    Rect inside = {0, 0, (int32_t)kWidth, (int32_t)kHeight};
    VuSendMessage(frame, VM_FRAMERECTCONVERT, (uint32_t)(uintptr_t)&inside, 1);
    VuHandle client =
        VuCreateWindow(frame, VuClassName(kClass), "", VU_STYLE_VISIBLE, inside.left, inside.bottom,
                       inside.right - inside.left, inside.top - inside.bottom, frame, VU_HWND_TOP,
                       kClientId, job, nullptr);
    if (!client) {
        VuDestroyWindow(frame);
        return 0;
    }
    VuSetFocus(VU_HWND_DESKTOP, client);
    return client;
}

void PrnDestroyProgressWindow(uint32_t client) {
    if (!client) return;
    VuHandle frame = VuQueryWindow(client, VU_QW_PARENT);
    VuDestroyWindow(client);
    if (frame && frame != VU_HWND_DESKTOP) VuDestroyWindow(frame);
}

uint32_t g_prn_progress_client;

void PrnPumpMessages(void) {
    if (!g_vu.anchor) return;
    MessageRec m;
    while (VuPeekMessage(g_vu.anchor, &m, 0, 0, 0, 1)) {
        if (m.msg >= 113 && m.msg <= 121 && g_prn_progress_client &&
            VuLookupHandle(m.window) != nullptr) {
            VuHandle frame = VuQueryWindow(g_prn_progress_client, VU_QW_PARENT);
            if (m.window != frame && !VuIsChild(m.window, frame)) continue;
        }
        VuDispatchMessage(g_vu.anchor, &m);
    }
}

// Without a desktop (a program printing before or without the window
// system) there is nothing to show progress on: the job goes on without.
static bool WindowSystemUp() { return g_vu.anchor && g_vu.desktop; }

int PrnOpenProgressWindow(PrintJob* job) {
    if (!WindowSystemUp()) return 1;
    job->progress_window = PrnCreateProgressWindow(job);
    g_prn_progress_client = job->progress_window;
    return job->progress_window ? 1 : 0;
}

void PrnCloseProgressWindow(PrintJob* job) {
    PrnDestroyProgressWindow(job->progress_window);
    job->progress_window = 0;
    g_prn_progress_client = 0;
}

void PrnProgressTell(PrintJob* job, int32_t page, int32_t percent) {
    if (job->progress_window)
        VuSendMessage(job->progress_window, VM_PRINTPROGRESS, (uint32_t)page, (uint32_t)percent);
}

void PrnPumpJobMessages(PrintJob*) { PrnPumpMessages(); }
