// The static control (class #5): a fixed text, a group box, an icon, a
// bitmap or a rectangle. It never keeps the focus: it hands it on.
#include <string.h>

#include "ctl.h"
#include "ctl_static.h"
#include "font.h"
#include "gfx_bitmap.h"
#include "gfx_dc.h"
#include "gfx_draw.h"
#include "vu_resource.h"

namespace {

constexpr uint32_t kColoursChanged = 43;
constexpr uint32_t kTabStop = 0x20000;
constexpr uint32_t kNeverFocused = 8;  // dialog code bit
constexpr uint32_t kDialogCode = 0x208;

bool HasText(uint32_t kind) { return kind == SS_TEXT || kind == SS_GROUPBOX; }

StaticData* DataOf(WindowRec* w) { return (StaticData*)w->data; }

int32_t Create(WindowRec* w, const CreateParams* cp) {
    StaticData* d = (StaticData*)VuAlloc(sizeof(StaticData));
    if (!d) return 1;
    memset(d, 0, sizeof *d);
    d->flags = STATIC_STALE;
    w->data = d;
    const char* text = (const char*)(uintptr_t)cp->text;
    uint32_t kind = StaticKind(w);
    bool ok = true;
    if (HasText(kind)) {
        ok = VuReplaceControlText(w->handle, text) != 0;
    } else if (kind == SS_ICON || kind == SS_BITMAP || kind == SS_SYSICON) {
        uint32_t id = text ? VuParseResourceId(text, 1) : 0;
        if (id && kind == SS_ICON) {
            // A dialog's own icons come from its module; the rest from the
            // window system's resources.
            ResourceModule* module = (ResourceModule*)g_vu.systemModule;
            WindowRec* parent = w->parent;
            if (parent && (parent->cls->style & VU_CLASS_FRAME)) {
                ResourceModule* own = VuQueryDialogModule(parent->handle);
                uint32_t size = 0;
                if (own && VuQueryResourceSize(own, 1, id, &size) == 0) module = own;
            }
            d->handle = VuLoadPointer(VU_HWND_DESKTOP, module, id);
        } else if (id && kind == SS_SYSICON) {
            d->handle = VuQuerySysPointer(VU_HWND_DESKTOP, id, 0);
        } else if (id) {
            PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, (DeviceContext*)g_vu.memoryDc);
            if (ps) {
                // The window system's module: no module at all would load
                // nothing.
                d->handle = GfxLoadBitmap(ps, (ResourceModule*)g_vu.systemModule, id, 0, 0);
                GfxDestroyPresSpace(ps);
            }
        }
        ok = d->handle != 0;
    }
    if (ok) return 0;
    VuFree(d->text);
    VuFree(d);
    w->data = 0;
    return 1;
}

void Destroy(WindowRec* w, StaticData* d) {
    uint32_t kind = StaticKind(w);
    if (HasText(kind)) VuFree(d->text);
    if (kind == SS_ICON && d->handle) VuDestroyPointer((BitmapRec*)d->handle);
    if (kind == SS_BITMAP && d->handle) GfxDeleteBitmap((BitmapRec*)d->handle);
    VuFree(d);
    w->data = 0;
}

int32_t AdjustPosition(WindowRec* w, StaticData* d, PositionRec* pos) {
    if (!pos || !(pos->flags & VU_POS_SIZE)) return 0;
    uint32_t kind = StaticKind(w);
    if (kind == SS_ICON || kind == SS_SYSICON) {
        pos->cx = g_vu.metrics.sysValues[2];  // system values 38, 39
        pos->cy = g_vu.metrics.sysValues[3];
        return 1;
    }
    if (kind == SS_BITMAP && d->handle) {
        const BitmapRec* bm = (const BitmapRec*)d->handle;
        pos->cx = bm->info.width;
        pos->cy = bm->info.height;
        return 1;
    }
    return 0;
}

// The next sibling that can take the focus, wrapping to the parent's first
// child: shown, a tab stop, enabled, and not itself a static item. The
// dialog manager's tab order takes the same windows.
WindowRec* NextFocusTarget(WindowRec* w) {
    if (!w->parent) return 0;
    WindowRec* s = w->nextSibling ? w->nextSibling : w->parent->topChild;
    for (; s && s != w; s = s->nextSibling ? s->nextSibling : w->parent->topChild) {
        if ((s->style & VU_STYLE_VISIBLE) && (s->style & kTabStop) &&
            !(s->style & VU_STYLE_DISABLED) &&
            !(VuSendToRec(s, VM_QUERYDIALOGCODE, 0, 0) & kNeverFocused))
            return s;
        if (!VuWindowOf(w->handle)) return 0;
    }
    WindowRec* owner = w->owner ? w->owner->owner : 0;
    return owner != w ? owner : 0;
}

void PaintNow(WindowRec* w) {
    PresSpace* ps = VuBeginPaint(w->handle, 0, 0);
    if (!ps) return;
    StaticPaint(w, DataOf(w), ps);
    VuEndPaint(ps);
}

}  // namespace

int32_t CtlStaticProc(VuHandle window, uint32_t msg, uint32_t p1, uint32_t p2) {
    WindowRec* w = VuWindowOf(window);
    if (!w) return 0;
    if (msg == VM_CREATE) return Create(w, (const CreateParams*)(uintptr_t)p2);
    StaticData* d = DataOf(w);
    if (!d) return VuDefWindowProc(window, msg, p1, p2);
    uint32_t kind = StaticKind(w);
    switch (msg) {
        case VM_DESTROY: Destroy(w, d); return 0;
        case VM_ENABLE: VuInvalidateWindow(window); return 0;
        case VM_ADJUSTPOSITION: return AdjustPosition(w, d, (PositionRec*)(uintptr_t)p1);
        case VM_SETPARAMS:
            if (!HasText(kind) || d->flags > 1) return 0;
            if (!VuSetControlParams(window, (WindowParams*)(uintptr_t)p1)) return 0;
            VuInvalidateWindow(window);
            return 1;
        case VM_QUERYPARAMS: {
            const char* text = HasText(kind) ? d->text : 0;
            return VuFillWindowParams(window, (WindowParams*)(uintptr_t)p1, text,
                                      text ? (uint32_t)strlen(text) : 0, 0, 0);
        }
        case VM_HITTEST:
            if (kind == SS_GROUPBOX || (kind >= SS_FGNDRECT && kind <= SS_BKGNDFRAME)) return -1;
            return VuDefWindowProc(window, msg, p1, p2);
        case VM_SETFOCUS:
            if ((p2 & 0xFFFF) && VuQueryFocus(VU_HWND_DESKTOP) == window) {
                WindowRec* to = NextFocusTarget(w);
                // Told in the middle of a focus change, the static cannot
                // move the focus yet (the change refuses another): it asks
                // again once the change is over. The repeat, marked by the
                // static itself as the other window, is not repeated.
                if (to && !VuSetFocus(VU_HWND_DESKTOP, to->handle) && p1 != window &&
                    VuQueryFocus(VU_HWND_DESKTOP) == window)
                    VuPostMessage(window, VM_SETFOCUS, window, 1);
            }
            return 0;
        case VM_PAINT: PaintNow(w); return 0;
        case kColoursChanged:
            d->flags |= STATIC_STALE;
            VuInvalidateWindow(window);
            return 0;
        case VM_QUERYDIALOGCODE: return kDialogCode;
        case VM_MNEMONICTEST:
            return HasText(kind) && d->text ? VuMatchMnemonic(d->text, p1 & 0xFFFF) : 0;
        case VM_POSITIONCHANGED:
        case VM_QUERYCURSORPOINT: return 0;
        case VM_MOUSEMOVE: VuSetControlPointer(window, 1); return 1;
        case VM_STATICSETHANDLE:
            d->handle = (void*)(uintptr_t)p1;
            VuInvalidateWindow(window);
            return (int32_t)p1;
        case VM_STATICQUERYHANDLE: return (int32_t)(uintptr_t)d->handle;
        default: return VuDefWindowProc(window, msg, p1, p2);
    }
}
