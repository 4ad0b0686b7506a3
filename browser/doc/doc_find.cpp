// Find in page: a new search from the top of the view, next and previous
// from the last hit, and clearing the hits of every frame; a hit is marked
// in the text runs it covers, scrolled into view and repainted.
#include "br_frame.h"
#include "doc_find_internal.h"
#include "doc_layout.h"
#include "doc_links.h"
#include "doc_nav.h"
#include "vu_codepage.h"
#include "vu_paint.h"

namespace {

// The cursor right after the last hit, and the frame it lies in.
Frame* s_savedFrame;
FindCursor s_saved;

void Repaint(LayoutElement* e, Frame* f) {
    if (!f->pageWindow) return;
    const Rect r = LayoutElementRect(e, f);
    VuInvalidateRect(f->pageWindow, &r, 1);
}

bool Marked(const LayoutElement* e) {
    return LeIsText(e) && ((const TextElement*)e)->findLength > 0;
}

void Unmark(LayoutElement* e, Frame* f) {
    TextElement* t = (TextElement*)e;
    t->findStart = 0;
    t->findLength = 0;
    Repaint(e, f);
}

// The cursor of the frame's last hit. It is only kept for the frame the
// last hit of all was found in; another frame's goes on from its own last
// hit, whose mark still says where that hit starts.
FindCursor SavedCursor(Frame* f) {
    if (s_savedFrame == f) return s_saved;
    LayoutElement* hit = f->lastHitElement;
    FindCursor c = {hit, LeIsText(hit) ? ((TextElement*)hit)->findStart : 0};
    if (c.offset < 0 || c.offset >= FindLengthOf(hit)) c.offset = 0;
    FindNextChar(&c);
    return c;
}

void ClearFrame(Frame* f) {
    f->findElement = nullptr;
    f->lastHitElement = nullptr;
    FindClearMarks(f);
    if (f->pageWindow) VuInvalidateRect(f->pageWindow, nullptr, 1);
}

}  // namespace

bool FindClearMarks(Frame* f) {
    if (!f || !f->elements) return false;
    for (LayoutElement* e = f->elements; e; e = e->next)
        if (LeIsText(e)) {
            TextElement* t = (TextElement*)e;
            if (t->findLength) {
                t->findStart = 0;
                t->findLength = 0;
            }
        }
    return true;
}

LayoutElement* FindFrom(Frame* f) {
    FindClearMarks(f);
    LayoutElement* e = f->elements;
    while (e && e->y < f->scrollY) e = e->next;
    g_FindSearch.cursor = FindCursor{FindTextAtOrAfter(e), 0};
    if (!g_FindSearch.cursor.element) return nullptr;
    return FindMatch();
}

LayoutElement* FindShowHit(LayoutElement* lastHit, int start, Frame* f) {
    LayoutElement* hit = nullptr;
    if (start)
        hit = FindFrom(f);
    else if (lastHit)
        hit = FindMatch();
    if (!hit) return nullptr;
    if (!g_FindSearch.backward) {
        for (LayoutElement* e = f->elements; e && e != hit; e = e->next)
            if (Marked(e)) Unmark(e, f);
    } else if (g_FindSearch.endElement) {
        for (LayoutElement* e = g_FindSearch.endElement->next; e; e = e->next)
            if (Marked(e)) Unmark(e, f);
    }
    DocScrollToElement(hit, lastHit, f, 1);
    for (LayoutElement* e = f->elements; e; e = e->next)
        if (Marked(e)) Repaint(e, f);
    return hit;
}

int DocFind(int command, const char* text) {
    Frame* f = g_FocusedFrame ? g_FocusedFrame : g_TopFrame;
    if (command == 4) {
        for (Frame* g = g_TopFrame; g; g = BrNextFrame(g))
            if (g == g_TopFrame || !g->firstChild) ClearFrame(g);
        return 1;
    }
    if (!f || !text || !*text || command < 1 || command > 3) return 0;
    FindSearch& s = g_FindSearch;
    s.text = text;
    s.backward = command == 3;
    s.dbcs = VuQueryCodePage(nullptr) == 932;
    s.endElement = nullptr;
    if (command == 1) {
        FindClearMarks(f);
        if (f->pageWindow) VuInvalidateRect(f->pageWindow, nullptr, 1);
        f->lastHitElement = nullptr;
    } else if (f->lastHitElement) {
        s.cursor = SavedCursor(f);
    }
    LayoutElement* hit = FindShowHit(f->lastHitElement, command == 1, f);
    s.text = nullptr;
    f->findElement = hit;
    if (!hit) return 0;
    f->lastHitElement = hit;
    s_savedFrame = f;
    s_saved = s.cursor;
    return 1;
}
