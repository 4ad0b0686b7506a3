// The one place where start-up connects the layers: the graphics engine's
// links to the window manager's services, the printing sink's links to the
// printing dialogs, and the window manager's seams to the layers above it
// (the controls' classes, the input-method window, fonts and printers).
#include <pc/dosrt.h>

#include "ctl_internal.h"
#include "font.h"
#include "gfx_internal.h"
#include "gfx_print.h"
#include "prn_dialogs.h"
#include "ime.h"
#include "vu_core_internal.h"
#include "vu_focus.h"
#include "vu_profile.h"
#include "vu_resource.h"

namespace {

int32_t SysValue(int32_t index) { return VuQuerySysValue(g_vu.anchor, index); }

uint32_t SysColour(int32_t k) {
    if (k < 0 || k >= VU_SYSTEM_COLOURS) return 0;
    return g_vu.sysColourIndex[k];
}

const uint8_t* LoadResource(ResourceModule* module, uint32_t type, uint32_t id, uint32_t* size) {
    uint32_t n = 0;
    void* data = nullptr;
    if (!module || VuQueryResourceSize(module, type, id, &n) ||
        VuGetResource(module, type, id, &data))
        return nullptr;
    if (size) *size = n;
    return (const uint8_t*)data;
}

void ReleaseResource(ResourceModule*, const uint8_t* data) { VuFreeResource((void*)data); }
ResourceModule* SystemModule(void) { return (ResourceModule*)g_vu.systemModule; }
int IsWindow(uint32_t handle) { return VuWindowOf(handle) != nullptr; }
const char* GetEnv(const char* name) { return dos_getenv(name); }
int32_t ProfileInt(const char* key, int32_t dflt) {
    return VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", key, dflt);
}

// The font table and the glyph cache come with the display.
int BuildFontTable(void) { return FontInitFontTable() && FontInitGlyphCache(); }
void FreeFontTable(void) { FontFreeFontTable(); }

// The system font as a presentation space over the controls' memory device
// context draws it; without a font the caller's values stay.
void SystemFontMetrics(int32_t* avgWidth, int32_t* lineHeight, int32_t* leading) {
    if (!g_vu.memoryDc) return;
    PresSpace* ps = GfxCreatePresSpace(g_vu.anchor, (DeviceContext*)g_vu.memoryDc);
    if (!ps) return;
    FontMetrics m;
    if (GfxQueryFontMetrics(ps, (int32_t)sizeof m, &m) && m.avg_width > 0 && m.cell_height > 0) {
        *avgWidth = m.avg_width;
        *lineHeight = m.cell_height;
        *leading = m.external_leading;
    }
    GfxDestroyPresSpace(ps);
}

}  // namespace

void VuWireLayers(void) {
    GfxLinks links = {};
    links.sys_value = SysValue;
    links.set_sys_value = [](int32_t i, int32_t v) { VuSetSysValue(g_vu.anchor, i, v); };
    links.sys_colour = SysColour;
    links.load_resource = LoadResource;
    links.release_resource = ReleaseResource;
    links.system_module = SystemModule;
    links.is_window = IsWindow;
    links.get_env = GetEnv;
    links.profile_int = ProfileInt;
    links.exclude_pointer = VuExcludePointer;
    links.restore_pointer = [] { VuRestorePointer(); };
    GfxSetLinks(&links);
    PrnInstallLinks();
    PrnUiLinks ui = {PrnFileDialog,
                     PrnShowMessageBox,
                     PrnOpenProgressWindow,
                     PrnCloseProgressWindow,
                     PrnProgressTell,
                     PrnPumpJobMessages,
                     [] { return (uint32_t)VuQueryActiveWindow(VU_HWND_DESKTOP); },
                     PrnSetupDialog};
    PrnInstallUi(&ui);

    // A seam already installed (by a program or a test) is kept.
    if (!g_vu.seams.registerControlClasses) g_vu.seams.registerControlClasses = CtlRegisterClasses;
    if (!g_vu.seams.imeWindowProc) g_vu.seams.imeWindowProc = ImeWindowProc;
    if (!g_vu.seams.buildFontTable) g_vu.seams.buildFontTable = BuildFontTable;
    if (!g_vu.seams.freeFontTable) g_vu.seams.freeFontTable = FreeFontTable;
    if (!g_vu.seams.systemFontMetrics) g_vu.seams.systemFontMetrics = SystemFontMetrics;
    if (!g_vu.seams.loadPrinters)
        g_vu.seams.loadPrinters = [](uint32_t f) { PrnLoadPrinterTable(f); };
    if (!g_vu.seams.freePrinters) g_vu.seams.freePrinters = PrnFreePrinterTable;
    if (!g_vu.seams.allocPortBuffer) g_vu.seams.allocPortBuffer = PrnAllocPortBuffer;
    if (!g_vu.seams.freePortBuffer) g_vu.seams.freePortBuffer = PrnFreePortBuffer;
}

// The graphics engine goes back to its own defaults: nothing it asks for
// after shut-down reaches the window system's freed state.
void VuUnwireLayers(void) { GfxResetLinks(); }
