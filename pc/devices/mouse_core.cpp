// The mouse driver's model on a plain record: virtual coordinates in the
// ranges the program sets, mickey counters by the mickey-to-pixel ratio, and
// the condition mask of each change. The host pointer is absolute: its place
// in the picture is scaled onto the program's range.
#include "dev_api.h"

void MouseReset(PcMouseState* m, int maxx, int maxy) {
    m->minx = 0;
    m->maxx = maxx;
    m->miny = 0;
    m->maxy = maxy;
    m->x = (maxx + 1) / 2;
    m->y = (maxy + 1) / 2;
    m->mick_x = 8;
    m->mick_y = 16;
    m->count_x = m->count_y = 0;
    m->buttons = 0;
    m->call_mask = 0;
    m->handler_real = 0;
    m->handler_pm = 0;
    m->handler_pid = 0;
}

uint32_t MouseApply(PcMouseState* m, const PcMouseEvent* e, int text_mode) {
    uint32_t cond = 0;
    if (e->w > 0 && e->h > 0) {
        int hx = e->x < 0 ? 0 : e->x >= e->w ? e->w - 1 : e->x;
        int hy = e->y < 0 ? 0 : e->y >= e->h ? e->h - 1 : e->y;
        m->host_x = hx;
        m->host_y = hy;
        m->host_w = e->w;
        m->host_h = e->h;
        int nx = m->minx + (int)((int64_t)hx * (m->maxx - m->minx + 1) / e->w);
        int ny = m->miny + (int)((int64_t)hy * (m->maxy - m->miny + 1) / e->h);
        if (nx > m->maxx) nx = m->maxx;
        if (ny > m->maxy) ny = m->maxy;
        if (text_mode) {
            nx &= ~7;
            ny &= ~7;
        }
        if (nx != m->x || ny != m->y) {
            cond |= 1;
            m->count_x += (nx - m->x) * m->mick_x / 8;
            m->count_y += (ny - m->y) * m->mick_y / 8;
            m->x = nx;
            m->y = ny;
        }
    }
    const uint32_t old = m->buttons, now = e->buttons & 3u;
    if ((now & 1) && !(old & 1)) cond |= 2;
    if (!(now & 1) && (old & 1)) cond |= 4;
    if ((now & 2) && !(old & 2)) cond |= 8;
    if (!(now & 2) && (old & 2)) cond |= 16;
    m->buttons = now;
    return cond;
}
