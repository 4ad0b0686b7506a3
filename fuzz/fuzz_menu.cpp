// Menu templates: hostile bytes checked, then built into a menu of the
// window system's spine (class #4) and walked through the item messages.
// A template the check refuses must build nothing; one it accepts must
// build exactly the items it counts.
#include <string.h>

#include <vector>

#include "fuzz_spine.h"
#include "fuzz_util.h"
#include "vu_core_internal.h"

namespace {

int32_t MenuProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    int32_t answer;
    if (VuMenuDispatch(w, msg, p1, p2, &answer)) return answer;
    return VuDefWindowProc(w, msg, p1, p2);
}

AnchorBlock g_anchor;

void BringUp() {
    FuzzBareSpine(&g_anchor);
    g_vu.sysValues[30] = 22;
    VuRegisterClass(&g_anchor, VuClassId(4), MenuProc, 0x2000014, 8);
}

int Children(WindowRec* w) {
    int n = 0;
    for (WindowRec* c = w->topChild; c; c = c->nextSibling) n++;
    return n;
}

void Walk(VuHandle m, int depth) {
    int32_t n = VuSendToRec(VuWindowOf(m), VM_MENUQUERYITEMCOUNT, 0, 0);
    FUZZ_CHECK(n >= 0);
    for (int32_t i = 0; i < n; i++) {
        MenuItem it = {};
        FUZZ_CHECK(VuSendToRec(VuWindowOf(m), VM_MENUQUERYITEMAT, (uint32_t)i,
                               (uint32_t)(uintptr_t)&it) == 1);
        char buf[300];
        memset(buf, 0x55, sizeof buf);
        int32_t len = VuSendToRec(VuWindowOf(m), VM_MENUQUERYITEMTEXTAT, (uint32_t)i | 40u << 16,
                                  (uint32_t)(uintptr_t)buf);
        FUZZ_CHECK(len >= 0 && len < 40 && (len == 0 || buf[len] == 0));
        int32_t full = VuSendToRec(VuWindowOf(m), VM_MENUQUERYITEMTEXTLENGTHAT, (uint32_t)i, 0);
        FUZZ_CHECK(full >= len && full < 300);
        if (it.submenu && depth < 8) Walk(it.submenu, depth + 1);
    }
    int32_t cx = 120, cy = 20;
    VuMenuLayout(VuWindowOf(m), VuMenuDataOf(VuWindowOf(m)), &cx, &cy);
    FUZZ_CHECK(cy >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    BringUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0xFFFF) return 0;
    // The template's own total size says where it ends.
    std::vector<uint8_t> t(data, data + size);
    t[0] = (uint8_t)size;
    t[1] = (uint8_t)(size >> 8);
    int ok = VuMenuCheckTemplate(t.data(), (uint32_t)t.size());
    uint32_t style = size > 2 ? (data[2] & 1 ? 9u : 0u) : 0u;
    VuHandle m = VuCreateWindow(1, VuClassId(4), 0, style, 0, 0, 200, 30, 0, VU_HWND_BOTTOM, 0x8005,
                                t.data(), 0);
    FUZZ_CHECK(ok == (m != 0));
    if (m) {
        Walk(m, 0);
        VuDestroyWindow(m);
    }
    FUZZ_CHECK(Children(g_vu.objectWindow) == 0 && Children(g_vu.desktop) == 0);
    return 0;
}
