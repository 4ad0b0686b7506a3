// Display set-up and shut-down at start-up: the driver chosen by the
// profile, the screen size in the system values, the mouse, the system
// pointers, the font table and the scratch regions; and the system colours.
#include <string.h>

#include <pc/pc.h>

#include "gfx_driver.h"
#include "vu_core_internal.h"
#include "vu_profile.h"

const uint32_t kVuDefaultSysColours[VU_SYSTEM_COLOURS] = {
    0x008080, 0x000080, 0xFFFFFF, 0xFFFFE0, 0xC0C0C0, 0xC0C0C0, 0xFFFFFF, 0x000000, 0x000000,
    0x808080, 0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x400080, 0xC0C0C0, 0xB0B0B0, 0x000080, 0x000000,
    0xFFFFFF, 0x808080, 0x400080, 0xC0C0C0, 0x808080, 0xFFFFFF, 0xC0C0C0, 0x000000, 0x808080,
    0x808080, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF, 0xC0C0C0, 0x000000,
    0x808080, 0xFFFFCC, 0x808080, 0xFFFFFF, 0x808080,
};

static const char kPanel[] = "VU_ControlPanel";

static int32_t panelInt(const char* key, int32_t def) {
    return VuQueryProfileInt(VU_USER_PROFILE, kPanel, key, def);
}

// Pointers 1 to 3 come from resources 101 to 103 with the "White" set.
static void choosePointers(void) {
    char set[80];
    VuQueryProfileString(VU_USER_PROFILE, kPanel, "PointerSet", "Color", set, sizeof set);
    int white = strcmp(set, "White") == 0;
    for (int id = 1; id <= VU_SYSTEM_POINTERS; id++)
        g_vu.pointerResource[id] = (uint16_t)(id <= 3 && white ? 100 + id : id);
}

static int s_displaySetUp;

int VuSetUpDisplay(void) {
    // Once per start-up; a second call fails.
    if (s_displaySetUp) return 0;
    s_displaySetUp = 1;
    int32_t cx = panelInt("cxScreen", 640), cy = panelInt("cyScreen", 480);
    int32_t bits = panelInt("BitsPerPixel", 8);
    int32_t scan = panelInt("ScanOffset24Bpp640x480", 2048);
    int32_t cacheKb = panelInt("VideoCacheEnableMemorySize", 3072);
    char driver[6] = {};
    VuQueryProfileString(VU_USER_PROFILE, kPanel, "VideoDriver", "VGA", driver, sizeof driver);
    g_disp_video_cache_bytes = (uint32_t)cacheKb * 1024u;

    DisplayConfig cfg = {};
    cfg.driver_id = DispDriverId(driver[0], driver[0] ? driver[1] : 0);
    cfg.bits_per_pixel = bits;
    cfg.screen_width = cx;
    cfg.screen_height = cy;
    cfg.scan_offset_24 = scan;
    g_vu.displayOpen = DispOpenDriver(&cfg) == 0;
    // A driver may set its mode before it finds it cannot work (the KVA
    // driver's open, when no adapter answers): the screen goes back to text.
    if (!g_vu.displayOpen) {
        PcRegs r = {};
        r.eax = 0x0003;
        PcInt86(0x10, &r);
    }
    if (g_vu.seams.allocPortBuffer) g_vu.seams.allocPortBuffer();

    // The driver's open corrects the size to what it shows.
    g_vu.sysValues[20] = g_vu.displayOpen ? cfg.screen_width : cx;
    g_vu.sysValues[21] = g_vu.displayOpen ? cfg.screen_height : cy;
    g_vu.colourDepth = bits < 24 ? bits : 24;

    // The mouse covers the screen the driver shows, not the size asked for.
    int32_t buttons = VuMouseSetUp(g_vu.sysValues[20], g_vu.sysValues[21]);
    g_vu.mouseButtons = buttons;
    choosePointers();
    VuLoadSystemPointers();
    VuSetSystemPointer(1);
    g_vu.sysValues[48] = buttons != 0;
    g_vu.sysValues[44] = 1;
    g_vu.sysValues[43] = buttons;

    g_vu.fontTableBuilt = g_vu.seams.buildFontTable ? g_vu.seams.buildFontTable() : 1;
    if (!g_vu.displayOpen || !g_vu.fontTableBuilt) {
        VuShutDownDisplay();
        return 0;
    }
    if (buttons) VuShowPointer(VU_HWND_DESKTOP, 1);  // the hide count drops to 0
    return VuCreateScratchRegions();
}

void VuShutDownDisplay(void) {
    if (!s_displaySetUp) return;
    if (g_vu.fontTableBuilt && g_vu.seams.freeFontTable) g_vu.seams.freeFontTable();
    g_vu.fontTableBuilt = 0;
    if (g_vu.mouseButtons) VuMouseShutDown();
    g_vu.mouseButtons = 0;
    if (g_vu.displayOpen) DispCloseDriver();  // text mode again
    g_vu.displayOpen = 0;
    if (g_vu.seams.freePortBuffer) g_vu.seams.freePortBuffer();
    VuFreeSystemPointers();
    s_displaySetUp = 0;
}

void VuConvertSystemColours(void) {
    memcpy(g_vu.sysColourRgb, kVuDefaultSysColours, sizeof g_vu.sysColourRgb);
    for (int k = 0; k < VU_SYSTEM_COLOURS; k++)
        g_vu.sysColourIndex[k] = DispRgbToIndex(g_vu.sysColourRgb[k]);
}
