// Dialog templates from outside (resources): a hostile template in a buffer
// of its own exact size. The check never reads past the bytes it is given;
// a template it accepts makes a dialog with one window per record, which is
// destroyed again; a refused one leaves no window behind.
#include <stdlib.h>
#include <string.h>

#include "fuzz_util.h"
#include "vu_test_spine.h"

namespace {

int32_t FrameStandIn(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    if (msg == VM_FRAMERECTCONVERT) {
        Rect* r = (Rect*)(uintptr_t)p1;
        int s = p2 ? -1 : 1;
        r->left -= 4 * s, r->bottom -= 4 * s, r->right += 4 * s, r->top += 4 * s;
        return 1;
    }
    return VuDefWindowProc(w, msg, p1, p2);
}

int Windows() {
    int n = 0;
    for (WindowRec* w = g_vu.firstWindow; w; w = w->nextInList) n++;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    uint8_t* tmpl = (uint8_t*)malloc(size ? size : 1);
    if (size) memcpy(tmpl, data, size);
    uint32_t records = VuCheckDialogTemplate(tmpl, (uint32_t)size);
    FUZZ_CHECK(records <= size / 30);
    {
        BareSpine s;
        g_vu.metrics.charWidth = 8;
        g_vu.metrics.lineHeight = 16;
        VuCreateScratchRegions();
        VuRegisterClass(&s.anchor, VuClassId(1), FrameStandIn, VU_CLASS_FRAME,
                        VU_FRAME_WINDOW_BYTES);
        for (uint32_t n : {3u, 5u, 6u})
            VuRegisterClass(&s.anchor, VuClassId(n), VuDefWindowProc, 0, 8);
        int before = Windows();
        VuHandle dlg =
            VuCreateDialogFromBytes(1, 0, nullptr, tmpl, (uint32_t)size, nullptr, nullptr);
        FUZZ_CHECK(!dlg || records);
        if (dlg) {
            FUZZ_CHECK(Windows() == before + (int)records);
            VuDestroyWindow(dlg);
        }
        FUZZ_CHECK(Windows() == before);
        VuFreeScratchRegions();
    }
    free(tmpl);
    return 0;
}
