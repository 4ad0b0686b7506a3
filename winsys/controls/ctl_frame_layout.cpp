// The frame's geometry: the border, the twenty layout coordinates, the
// frame-control rectangles, rectangle conversion and grid alignment.
#include <string.h>

#include "ctl.h"
#include "ctl_frame.h"

namespace {

enum { kControls = FID_MINMAX - FID_OTHERMENU + 1 };

// One layout's working set. c[0] to c[3] hold the given rectangle and c[4] to c[7] the client's,
// both as left, bottom, right, top; the rest are the control edges that kPlaces picks by number.
struct Coords {
    int32_t c[20];
    VuHandle kids[kControls + 2];  // the collector writes one past the last id
    VuHandle Kid(uint32_t id) const { return kids[id - FID_OTHERMENU]; }
};

// The frame controls' rectangles as coordinate numbers (left, bottom,
// right, top), in id order.
constexpr uint8_t kPlaces[kControls][4] = {
    {4, 9, 11, 8},   {11, 9, 12, 8},   {12, 9, 10, 8}, {4, 7, 10, 9},
    {6, 15, 13, 14}, {17, 16, 18, 19}, {4, 5, 6, 7},   {4, 19, 10, 5},
};

// The coordinates of a frame (or client, toClient false) rectangle r.
void Compute(WindowRec* w, const Rect& r, bool toClient, Coords* k) {
    int32_t* c = k->c;
    memset(k, 0, sizeof *k);
    c[0] = r.left;
    c[1] = r.bottom;
    c[2] = r.right;
    c[3] = r.top;
    VuCollectChildrenById(w->handle, k->kids, FID_OTHERMENU, FID_MINMAX);
    if (w->style & VU_STYLE_MINIMIZED) {
        // A minimised frame shows no frame controls and converts rectangles
        // to themselves: the client is the whole rectangle, the rest empty.
        c[4] = c[11] = c[12] = c[17] = c[18] = r.left;
        c[6] = c[10] = c[13] = r.right;
        c[5] = c[14] = c[15] = c[16] = c[19] = r.bottom;
        c[7] = c[8] = c[9] = r.top;
        return;
    }
    const FrameValues v = CtlFrameValues();
    const bool vscroll = k->Kid(FID_VERTSCROLL), hscroll = k->Kid(FID_HORZSCROLL);
    const bool title = k->Kid(FID_TITLEBAR);
    Point border = {0, 0};
    // The border is asked for by message, so the answer comes from the window's procedure; it
    // starts at zero in case nothing is filled in.
    VuSendToRec(w, VM_QUERYBORDER, (uint32_t)(uintptr_t)&border, 0);
    Rect in = r;
    VuRectInflate(&in, -border.x, -border.y);
    c[4] = c[11] = in.left;
    c[10] = c[6] = c[12] = in.right;
    // The vertical bar overlaps the border by one thin line. With in.right 196, thinX 1 and a bar
    // 20 wide, the bar ends at 197 and the client at 177.
    c[13] = in.right + v.thinX;
    if (vscroll) c[6] = in.right + v.thinX - v.vscrollWidth;
    c[5] = in.bottom;
    c[16] = in.bottom - v.thinY;
    if (hscroll) c[5] = in.bottom - v.thinY + v.hscrollHeight;
    c[19] = c[5];
    c[7] = c[8] = c[9] = in.top;
    // One control of the title row is enough to reserve its full height.
    if (title || k->Kid(FID_OTHERMENU) || k->Kid(FID_SYSMENU)) c[7] = c[9] = in.top - v.titleHeight;
    if (WindowRec* menu = VuWindowOf(k->Kid(FID_MENU))) {
        PositionRec m = {VU_POS_SIZE, 0, 0, 0, 0, VU_HWND_TOP, menu->handle, {0, 0}};
        // The menu answers by changing m.cy. Going to a client, it is offered the room really
        // left; going to a frame, the height is still unknown, so 32000 stands for plenty, and the
        // width is the client's plus what the scroll bar takes.
        if (toClient) {
            m.cy = c[9] - in.bottom;
            m.cx = c[10] - c[4];
        } else {
            m.cy = 32000;
            m.cx = c[2] - c[0] + (vscroll ? v.vscrollWidth - v.thinX : 0);
        }
        VuSendToRec(menu, VM_ADJUSTPOSITION, (uint32_t)(uintptr_t)&m, 0);
        c[7] = c[9] - m.cy;
    }
    if (toClient) {
        // When the bar leaves the client no width, the client gets the room back and both edges of
        // the bar meet at in.right, so the layout finds it empty.
        if (vscroll && c[4] >= c[6]) c[13] = c[6] = c[6] + v.vscrollWidth - v.thinX;
        if (hscroll && c[7] <= c[5]) c[5] = c[16] = in.bottom;
        // Keeps the client's height from going negative when title row and menu need more than
        // there is.
        if (c[7] < c[5]) c[5] = c[7];
        if (title && c[9] < c[5]) c[9] = c[5];
    }
    // The scroll bars reach one thin line beyond the client on their outer sides, so that their
    // edges coincide with the neighbouring lines.
    c[17] = c[4] - v.thinX;
    c[18] = c[6] + v.thinX;
    c[14] = c[7] + v.thinY;
    c[15] = c[5] - v.thinY;
    // With no client height left, the vertical bar gets zero height and the horizontal one zero
    // width, which marks both as empty in CtlFrameLayout.
    if (c[7] == c[5]) {
        c[14] = c[15];
        c[17] = c[18];
    }
}

Rect ClientOf(const Coords& k) { return {k.c[4], k.c[5], k.c[6], k.c[7]}; }

}  // namespace

// The styles are tested in the same order as in Border, so the width reported matches the border
// drawn. Only a sizing border has a width of its own per frame; the others use the start-up
// values.
int32_t CtlFrameQueryBorder(WindowRec* w, Point* out) {
    if (!out) return 1;
    const FrameValues v = CtlFrameValues();
    FrameData* fd = CtlFrameDataOf(w);
    if (w->style & FS_SIZING) {
        *out = {fd->borderCx, fd->borderCy};
    } else if (w->style & FS_DIALOGBORDER) {
        *out = {v.dialogX, v.dialogY};
    } else if (w->style & FS_THINBORDER) {
        *out = {v.thinX, v.thinY};
    } else {
        *out = {0, 0};
    }
    return 1;
}

// Writes one record for each control that exists, 11 at most, and returns their number. Without
// recs it only works out the client rectangle.
int32_t CtlFrameLayout(WindowRec* w, PositionRec* recs, Rect* client) {
    Coords k;
    Compute(w, {0, 0, w->cx, w->cy}, true, &k);
    int32_t n = 0;
    for (int i = 0; i < kControls; i++) {
        if (!k.kids[i] || n >= 11 || !recs) continue;
        const uint8_t* p = kPlaces[i];
        PositionRec& r = recs[n++];
        r.x = k.c[p[0]];
        r.y = k.c[p[1]];
        r.cx = k.c[p[2]] - r.x;
        r.cy = k.c[p[3]] - r.y;
        // A control squeezed to nothing, or any control of a minimised frame, still gets a record,
        // but with the other set of flags.
        const bool empty = r.cx <= 0 || r.cy <= 0 || (w->style & VU_STYLE_MINIMIZED);
        r.flags = empty ? 0x51 : 0x4B;
        r.insertBehind = 0;
        r.window = k.kids[i];
        r.reserved[0] = r.reserved[1] = 0;
    }
    if (client) *client = ClientOf(k);
    return n;
}

// Works from the coordinates alone, so the result doesn't depend on where the control now stands.
// The id must lie between FID_OTHERMENU and FID_MINMAX, as it indexes kPlaces unchecked.
Rect CtlFrameControlRect(WindowRec* w, uint32_t id) {
    Coords k;
    Compute(w, {0, 0, w->cx, w->cy}, true, &k);
    const uint8_t* p = kPlaces[id - FID_OTHERMENU];
    return {k.c[p[0]], k.c[p[1]], k.c[p[2]], k.c[p[3]]};
}

int32_t CtlFrameRectConvert(WindowRec* w, Rect* r, int toClient, int align) {
    if (!r) return 0;
    Coords k;
    if (toClient) {
        Compute(w, *r, true, &k);
        *r = ClientOf(k);
        if (align) CtlFrameAlignRect(w->handle, r);
        return !VuRectIsEmpty(r);
    }
    if (align) CtlFrameAlignRect(w->handle, r);
    Rect given = *r;
    // Inverts the layout by treating the client as a frame and mirroring the inset of each edge
    // outwards: client left 10 with a border of 4 gives c[4] = 14, so the frame's left is 2 * 10 -
    // 14 = 6.
    for (int pass = 0; pass < 2; pass++) {
        Compute(w, given, false, &k);
        *r = {2 * given.left - k.c[4], 2 * given.bottom - k.c[5], 2 * given.right - k.c[6],
              2 * given.top - k.c[7]};
        const FrameValues v = CtlFrameValues();
        const int32_t minWidth = 2 * VuQuerySysValue(g_vu.anchor, 4) + 16 * v.avgWidth;
        const bool titled = k.c[7] != k.c[8] || k.c[7] != k.c[9];
        // A sizing frame with a title row or menu that comes out too narrow is widened to a client
        // of 16 average characters and computed once more, because the menu's height may depend on
        // the width it is offered.
        if (pass || !titled || !(w->style & FS_SIZING) || r->right - r->left >= minWidth) break;
        given.right = given.left + 16 * v.avgWidth;
    }
    return !VuRectIsEmpty(r);
}

// Lays the frame controls out (the client may answer for the frame); when
// reformatting a frame whose client fills it and flags has bit 4, only the
// menu is shown.
int32_t CtlFrameReformat(WindowRec* w, uint32_t flags, int reformat) {
    VuHandle h = w->handle;
    const int32_t count = VuSendToRec(w, VM_FRAMECONTROLCOUNT, 0, 0);
    if (!VuWindowOf(h)) return 0;
    if (FrameData* fd = CtlFrameDataOf(w)) fd->frameControlCount = count;
    if (count <= 0) return 1;
    // The default layout writes up to 11 records whatever the count says.
    const uint32_t room = (uint32_t)(count < 11 ? 11 : count);
    PositionRec* recs = (PositionRec*)VuAlloc(room * sizeof(PositionRec));
    if (!recs) return 0;
    memset(recs, 0, room * sizeof(PositionRec));
    const int32_t n = VuSendToRec(w, VM_LAYOUTFRAME, (uint32_t)(uintptr_t)recs, 0);
    // Sending may have destroyed the window, so the handle must still lead to the same record
    // before w is used again.
    bool apply = n > 0 && VuWindowOf(h) == w;
    if (apply && reformat && (flags & 0x10)) {
        if (WindowRec* client = CtlFrameChild(w, FID_CLIENT)) {
            Rect c = {client->x, client->y, client->x + client->cx, client->y + client->cy};
            // Converts the client back to the frame it would need. Alignment is off, since
            // snapping could spoil the comparison with the real size.
            CtlFrameRectConvert(w, &c, 0, 0);
            Rect f = {0, 0, w->cx, w->cy};
            if (VuEqualRect(g_vu.anchor, &c, &f)) {
                apply = false;
                if (VuHandle menu = VuWindowFromId(h, FID_MENU)) VuShowWindow(menu, 1);
            }
        }
    }
    // The count comes from a message, so it is capped at the records allocated.
    if (apply) VuSetMultWindowPos(g_vu.anchor, recs, (uint32_t)(n < (int32_t)room ? n : room));
    VuFree(recs);
    return 1;
}
