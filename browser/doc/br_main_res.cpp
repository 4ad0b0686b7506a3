// The main window's pictures: the busy animation (from the optional
// NQCUSTOM module or the message module) with its colours, and the twelve
// toolbar bitmaps handed to the menu bar.
#include <string.h>

#include "br_main.h"
#include "br_main_internal.h"
#include "br_msg.h"
#include "doc_nav.h"
#include "doc_page.h"
#include "gfx_bitmap.h"
#include "vu.h"
#include "vu_paint.h"

// Loads, replaces and frees the pictures kept in g_BrPictures. BrLoadAnimation tries the custom
// module first and falls back to the message module; both paths derive the frame size from
// g_BrMain.charHeight, which must be set before. Toolbar bitmaps are handed to the menu bar by
// address but stay owned here, so one may be deleted only after the bar has received its
// successor. BrReloadToolbarBitmaps keeps that order, then reloads the animation and the page's
// resources.
BrMainPictures g_BrPictures;

namespace {

const int32_t kDefaultColours[BR_STATUS_COLOURS] = {-1, 15, -1, 15, -1, 15, -1, 15, 8, 15};

enum : uint32_t {
    kCustomType = 9,
    kCustomRange = 399,
    kCustomColours = 398,
    kFirstFrame = 631,
    kLastFrame = 645,
};

// A null bitmap or a failed query gives 0 for both width and height.
int32_t WidthOf(BitmapRec* b, int32_t* height) {
    BitmapParameters p = {};
    p.length = sizeof p;
    if (!b || !GfxQueryBitmapParameters(b, &p)) return *height = 0;
    *height = p.height;
    return p.width;
}

// Frames first..last of a module; answers how many loaded.
int32_t LoadFrames(ResourceModule* module, uint32_t first, uint32_t last) {
    // Ids that fail are skipped without leaving a gap: if 700 and 702 load but 701 does not, they
    // fill slots 0 and 1 and the count is 2. Slots are overwritten from 0, so earlier frames must
    // be freed before.
    int32_t n = 0;
    // A module's range is taken as far as the frames held.
    for (uint32_t id = first; id <= last && id < first + BR_ANIMATION_FRAMES; id++)
        if (BitmapRec* b = GfxLoadBitmap(nullptr, module, id, 0, 0))
            g_BrPictures.animation[n++] = b;
    return g_BrPictures.animationCount = n;
}

// False sends the caller to the message module's frames. The frame range is required, the colours
// are optional.
bool LoadCustom(void) {
    char path[256];
    ResourceModule* module = nullptr;
    // Beside the message module, without country letters.
    if (!BrMakeResourcePath("NQRES", path)) return false;
    // Only the last part of the path changes: D:\NIMBRO\NQRESJP becomes D:\NIMBRO\NQCUSTOM.
    char* slash = strrchr(path, '\\');
    strcpy(slash ? slash + 1 : path, "NQCUSTOM");
    if (VuLoadResourceModule(nullptr, 0, path, &module) || !module) return false;
    void* data = nullptr;
    uint32_t size = 0;
    bool ok = false;
    // The Vu resource calls answer nonzero on failure. At least four bytes are needed for the two
    // 16-bit ids copied below.
    if (!VuQueryResourceSize(module, kCustomType, kCustomRange, &size) && size >= 4 &&
        !VuGetResource(module, kCustomType, kCustomRange, &data) && data) {
        uint16_t range[2];
        memcpy(range, data, sizeof range);
        VuFreeResource(data);
        if (LoadFrames(module, range[0], range[1]) > 0) {
            int32_t h;
            g_BrPictures.frameWidth = WidthOf(g_BrPictures.animation[0], &h);
            // Never lower than two text lines: with a character height of 18, a smaller picture
            // still gets a height of 36.
            g_BrPictures.frameHeight = h < 2 * g_BrMain.charHeight ? 2 * g_BrMain.charHeight : h;
            ok = true;
        }
        // The old pointer was freed above and must not pass the test below as fresh data.
        data = nullptr;
        if (ok && !VuQueryResourceSize(module, kCustomType, kCustomColours, &size) &&
            size >= sizeof g_BrPictures.colours &&
            !VuGetResource(module, kCustomType, kCustomColours, &data) && data) {
            memcpy(g_BrPictures.colours, data, sizeof g_BrPictures.colours);
            VuFreeResource(data);
        }
    }
    VuFreeResourceModule(module);
    return ok;
}

// While g_BrMain.frame is still 0, the window's parent stands in for it. Answers 0 when there is
// no frame.
VuHandle MenuOf(VuHandle window) {
    VuHandle frame = g_BrMain.frame ? g_BrMain.frame : VuQueryWindow(window, VU_QW_PARENT);
    return frame ? VuWindowFromId(frame, FID_MENU) : 0;
}

}  // namespace

// The caller must free the module; nullptr means that no path could be made or the load failed.
ResourceModule* BrOpenMessageModule(void) {
    char path[256];
    ResourceModule* module = nullptr;
    if (!BrMakeResourcePath("NQRES", path)) return nullptr;
    if (VuLoadResourceModule(nullptr, 0, path, &module)) return nullptr;
    return module;
}

void BrLoadAnimation(void) {
    BrFreeAnimation();
    // Set before the custom module is tried, since that module may bring frames but no colours.
    memcpy(g_BrPictures.colours, kDefaultColours, sizeof kDefaultColours);
    if (LoadCustom()) return;
    if (ResourceModule* module = BrOpenMessageModule()) {
        LoadFrames(module, kFirstFrame, kLastFrame);
        VuFreeResourceModule(module);
    }
    // Set even if no frame loaded, so the field keeps its size: a character height of 18 gives 2 *
    // 18 + 4 = 40 pixels square.
    g_BrPictures.frameWidth = g_BrPictures.frameHeight = 2 * g_BrMain.charHeight + 4;
}

void BrFreeAnimation(void) {
    for (int32_t i = 0; i < g_BrPictures.animationCount; i++) {
        GfxDeleteBitmap(g_BrPictures.animation[i]);
        g_BrPictures.animation[i] = nullptr;
    }
    // With the count at 0, a second call does nothing.
    g_BrPictures.animationCount = 0;
}

void BrLoadToolbarBitmaps(VuHandle window) {
    ResourceModule* module = BrOpenMessageModule();
    if (!module) return;
    VuHandle menu = MenuOf(window);
    for (uint32_t i = 0; i < BR_TOOLBAR_BUTTONS; i++) {
        // One number serves as both bitmap id and menu item id, in steps of ten. Without a menu
        // bar the bitmaps are loaded all the same.
        const uint32_t id = BR_TOOLBAR_FIRST + 10 * i;
        g_BrPictures.toolbar[i] = GfxLoadBitmap(nullptr, module, id, 0, 0);
        if (menu && g_BrPictures.toolbar[i])
            VuSendMessage(menu, VM_MENUSETITEMHANDLE, id,
                          (uint32_t)(uintptr_t)g_BrPictures.toolbar[i]);
    }
    VuFreeResourceModule(module);
}

void BrReloadToolbarBitmaps(VuHandle window) {
    BitmapRec* old[BR_TOOLBAR_BUTTONS];
    memcpy(old, g_BrPictures.toolbar, sizeof old);
    // Cleared so that a slot still null after loading shows which picture failed, even when the
    // module itself cannot be opened.
    memset(g_BrPictures.toolbar, 0, sizeof g_BrPictures.toolbar);
    // The menu bar keeps drawing the old bitmaps until the new ones are set.
    g_BrPictures.replacingToolbar = 1;
    BrLoadToolbarBitmaps(window);
    g_BrPictures.replacingToolbar = 0;
    // A picture that did not load again leaves the item with its old one,
    // which the menu bar still draws.
    for (uint32_t i = 0; i < BR_TOOLBAR_BUTTONS; i++) {
        if (!g_BrPictures.toolbar[i])
            g_BrPictures.toolbar[i] = old[i];
        else if (old[i])
            GfxDeleteBitmap(old[i]);
    }
    // Repaints what was held back during the exchange.
    if (VuHandle menu = MenuOf(window)) VuInvalidateRect(menu, nullptr, 1);
    BrLoadAnimation();
    DocFreeResources();
    DocLoadResources();
    DocKeyCommand(6);
}
