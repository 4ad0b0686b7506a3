// The mouse driver (int 33h): reset, position, buttons, ranges, mickey ratio,
// the event handler and the maximum virtual coordinates. The front end feeds
// the host pointer into a ring in the machine block; the events are folded in
// and the handler is called synchronously at calls into the PC made with
// interrupts enabled (the poll hook), never from a signal or a thread.
//
// The handler: from real mode ES:DX is its seg:off address (called as a far
// call). A protected-mode program gives a host function pointer (PcHandlerFn)
// in EDX with ES = 0. Either kind is called in the process that owns it, so
// that its own interrupt flag decides when. The handler gets AX = condition mask, BX = buttons, CX = x, DX = y, SI/DI = mickey
// counters, and runs with interrupts disabled.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "dev_api.h"
#include "internal.h"
#include "machine.h"

namespace {

int g_in_handler;

PcMouseState* Mouse() { return &PcM()->dev.mouse; }

bool TextMode() {
    const PcDevShared* d = &PcM()->dev;
    return !d->vesa.mode && !(d->vga.gc[6] & 1);
}

void ModeMax(int* mx, int* my) {
    const PcDevShared* d = &PcM()->dev;
    if (d->vesa.mode) {
        *mx = d->vesa.width - 1;
        *my = d->vesa.height - 1;
    } else if (d->vga.gc[6] & 1) {
        *mx = 639;
        *my = 479;
    } else {
        *mx = 639;
        *my = 199;
    }
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Folds the host's events into the driver state and calls the handler for
// those it asked for. Events wait while a protected-mode handler belongs to
// another (living) process, so that they reach it there.
void Drain() {
    if (g_in_handler || !PcM()) return;
    PcMouseState* m = Mouse();
    // Nothing queued, the common case: no lock. An event that comes just
    // after this look waits for the next delivery point, as it would have
    // behind the lock.
    if (__atomic_load_n(&m->qhead, __ATOMIC_ACQUIRE) ==
        __atomic_load_n(&m->qtail, __ATOMIC_ACQUIRE))
        return;
    for (;;) {
        PcDevLock();
        if (m->qhead == m->qtail) {
            PcDevUnlock();
            return;
        }
        // The handler runs in its own program, where that program's
        // interrupt flag holds; other processes leave the events to it.
        if (m->handler_pm || m->handler_real) {
            const int32_t owner = m->handler_pm
                                      ? m->handler_pid
                                      : PcTrapOwner(PcSegOff((uint16_t)(m->handler_real >> 16),
                                                             (uint16_t)m->handler_real));
            if (owner != PcSelfPid()) {
                if (owner > 0 && (kill(owner, 0) == 0 || errno == EPERM)) {
                    PcDevUnlock();
                    return;
                }
                // Its program is gone: no handler any more.
                m->handler_pm = 0;
                m->handler_real = 0;
                m->call_mask = 0;
            }
        }
        const PcMouseEvent e = m->q[m->qhead % PC_MOUSE_QUEUE];
        m->qhead++;
        const uint32_t cond = MouseApply(m, &e, TextMode());
        PcRegs r{};
        r.ax = (uint16_t)cond;
        r.bx = (uint16_t)m->buttons;
        r.cx = (uint16_t)m->x;
        r.dx = (uint16_t)m->y;
        r.si = (uint16_t)m->count_x;
        r.di = (uint16_t)m->count_y;
        const uint32_t mask = m->call_mask, real = m->handler_real, pm = m->handler_pm;
        PcDevUnlock();
        if (!(cond & mask) || (!real && !pm)) continue;
        if (PcTraceOn())
            PcTrace("mouse: handler AX=%04Xh BX=%u CX=%u DX=%u\n", r.ax, r.bx, r.cx, r.dx);
        g_in_handler = 1;
        const uint32_t flags = PcSaveFlags();
        PcCli();
        if (pm)
            ((PcHandlerFn)(uintptr_t)pm)(&r);
        else
            PcFarCallReal((uint16_t)(real >> 16), (uint16_t)real, &r);
        PcRestoreFlags(flags);
        g_in_handler = 0;
    }
}

void Int33(PcRegs* r, int real) {
    PcMouseState* m = Mouse();
    if (PcSaveFlags() & PC_FLAG_IF) Drain();
    switch (r->ax) {
        case 0x00: {
            int mx, my;
            ModeMax(&mx, &my);
            PcDevLock();
            MouseReset(m, mx, my);
            if (TextMode()) {  // the centre cell
                m->x &= ~7;
                m->y &= ~7;
            }
            PcDevUnlock();
            r->ax = 0xFFFF;
            r->bx = 2;
            break;
        }
        case 0x03:
            r->bx = (uint16_t)m->buttons;
            r->cx = (uint16_t)m->x;
            r->dx = (uint16_t)m->y;
            break;
        case 0x04:
            PcDevLock();
            m->x = Clamp((int16_t)r->cx, m->minx, m->maxx);
            m->y = Clamp((int16_t)r->dx, m->miny, m->maxy);
            if (TextMode()) {  // text mode positions are whole cells
                m->x &= ~7;
                m->y &= ~7;
            }
            PcDevUnlock();
            break;
        case 0x07:
        case 0x08: {
            int a = (int16_t)r->cx, b = (int16_t)r->dx;
            if (a > b) {
                const int t = a;
                a = b;
                b = t;
            }
            PcDevLock();
            if (r->ax == 0x07) {
                m->minx = a;
                m->maxx = b;
                m->x = Clamp(m->x, a, b);
            } else {
                m->miny = a;
                m->maxy = b;
                m->y = Clamp(m->y, a, b);
            }
            PcDevUnlock();
            break;
        }
        case 0x0F:
            PcDevLock();
            if (r->cx) m->mick_x = r->cx;
            if (r->dx) m->mick_y = r->dx;
            PcDevUnlock();
            break;
        case 0x14: {
            PcDevLock();
            const uint32_t old_mask = m->call_mask, old_real = m->handler_real,
                           old_pm = m->handler_pm;
            m->call_mask = r->cx;
            if (!real && r->es == 0) {
                m->handler_pm = r->edx;
                m->handler_real = 0;
                m->handler_pid = PcSelfPid();
            } else {
                m->handler_real = (uint32_t)r->es << 16 | r->dx;
                m->handler_pm = 0;
                m->handler_pid = 0;
            }
            if (!m->handler_pm && !m->handler_real) m->call_mask = 0;
            PcDevUnlock();
            r->cx = (uint16_t)old_mask;
            if (old_pm) {
                r->es = 0;
                r->edx = old_pm;
            } else {
                r->es = (uint16_t)(old_real >> 16);
                r->edx = (uint16_t)old_real;
            }
            break;
        }
        case 0x26: {
            int mx, my;
            ModeMax(&mx, &my);
            r->bx = 0;
            r->cx = (uint16_t)mx;
            r->dx = (uint16_t)my;
            break;
        }
        default: break;
    }
}

}  // namespace

void PcMouseHost(int x, int y, int w, int h, unsigned buttons) {
    if (!PcM()) return;
    PcMouseState* m = Mouse();
    PcDevLock();
    // A move while the buttons stay as they are replaces a move still
    // waiting, so that a busy program never loses a press or release.
    if (m->qtail != m->qhead) {
        PcMouseEvent& last = m->q[(m->qtail - 1) % PC_MOUSE_QUEUE];
        const uint32_t before =
            m->qtail - m->qhead >= 2 ? m->q[(m->qtail - 2) % PC_MOUSE_QUEUE].buttons : m->buttons;
        if (last.buttons == (buttons & 3) && last.buttons == before) {
            last.x = (int16_t)x;
            last.y = (int16_t)y;
            last.w = (int16_t)w;
            last.h = (int16_t)h;
            PcDevUnlock();
            return;
        }
    }
    if (m->qtail - m->qhead >= (uint32_t)PC_MOUSE_QUEUE) m->qhead++;  // drop the oldest
    PcMouseEvent& e = m->q[m->qtail % PC_MOUSE_QUEUE];
    e.x = (int16_t)x;
    e.y = (int16_t)y;
    e.w = (int16_t)w;
    e.h = (int16_t)h;
    e.buttons = (uint8_t)(buttons & 3);
    m->qtail++;
    PcDevUnlock();
}

void PcMouseInit(int boot) {
    // [Mouse] Present=no: no driver behind int 33h (reset answers AX 0).
    if (!PcProfileFlag("Mouse", "Present", 1)) {
        PcRegisterService(0x33, nullptr);
        return;
    }
    PcRegisterService(0x33, Int33);
    PcAddPollHook(Drain);
}
