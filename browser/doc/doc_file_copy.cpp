// Selecting all text of a frame and copying the selected text to the
// clipboard.
#include <string.h>

#include "doc_element.h"
#include "doc_file.h"
#include "doc_frame.h"
#include "doc_page.h"
#include "vu_clipboard.h"
#include "vu_heap.h"
#include "vu_paint.h"

// Marks the text elements of a frame as selected and gathers the marked text for the clipboard.
// The two functions share only the selection bits kept in each text element: DocSelectAll sets
// them to 1, and DocCopySelection takes the whole text of an element whose bits are not zero, in
// list order.
void DocSelectAll(Frame* frame) {
    if (!frame) return;
    for (LayoutElement* e = frame->elements; e; e = e->next)
        if (LeIsText(e)) {
            TextElement* t = (TextElement*)e;
            t->bits = (t->bits & ~TEXT_SELECTION_MASK) | 1u;
        }
    if (frame->pageWindow) VuInvalidateRect(frame->pageWindow, nullptr, 1);
}

void DocCopySelection(Frame* frame) {
    if (!frame) return;
    // Lines end in CR LF: an entry field pastes the first line of such a
    // text, a multi-line edit every line.
    static const char kLineEnd[] = "\r\n";
    size_t n = 0;
    // The first pass only counts, the second fills a buffer of that size plus the final zero, so
    // both must take the same branches.
    for (int pass = 0; pass < 2; ++pass) {
        char* out = nullptr;
        if (pass) {
            out = (char*)VuAlloc((uint32_t)n + 1);
            if (!out) return;
        }
        size_t at = 0;
        bool afterSelected = false;
        for (LayoutElement* e = frame->elements; e; e = e->next) {
            if (LeIsText(e)) {
                const TextElement* t = (const TextElement*)e;
                afterSelected = (t->bits & TEXT_SELECTION_MASK) != 0;
                if (afterSelected && t->text) {
                    const size_t k = strlen(t->text);
                    if (out) memcpy(out + at, t->text, k);
                    at += k;
                }
            } else if (LeKind(e) == LEK_BREAK && afterSelected) {
                if (out) memcpy(out + at, kLineEnd, 2);
                at += 2;
                afterSelected = false;
            }
        }
        if (!out) {
            n = at;
            continue;
        }
        out[at] = 0;
        AnchorBlock* anchor = g_PageView.anchor;
        if (VuOpenClipboard(anchor)) {
            VuEmptyClipboard(anchor);
            VuSetClipboardData(anchor, out, VU_CF_TEXT, VU_CFI_POINTER);
            VuCloseClipboard(anchor);
        }
        VuFree(out);
    }
}
