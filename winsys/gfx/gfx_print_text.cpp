// The printing layer's own resource module (MVQ, by code page and country)
// and its message texts.
#include <stdio.h>

#include "gfx_print.h"
#include "vu_profile.h"
#include "vu_resource.h"

// Builds a module name from the user's code page and country, loads that module for one message
// lookup and frees it afterwards. A failed load gives null, which PrnLoadMessageText turns into an
// empty string.
ResourceModule* PrnLoadModule(void) {
    char country[8];
    VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "Country", "US", country,
                         sizeof country);
    // At most two characters of the country go into the name: 850 and US give MVQ850US.
    country[2] = 0;
    char name[32];
    snprintf(name, sizeof name, "MVQ%d%s",
             (int)VuQueryProfileInt(VU_USER_PROFILE, "VU_ControlPanel", "CodePage", 850), country);
    char err[128];
    ResourceModule* mod = nullptr;
    if (VuLoadResourceModule(err, sizeof err, name, &mod) != 0) return nullptr;
    return mod;
}

void PrnLoadMessageText(uint32_t id, uint32_t size, char* buf) {
    if (!buf || !size) return;
    buf[0] = 0;
    ResourceModule* mod = PrnLoadModule();
    if (!mod) return;
    if (VuLoadString(nullptr, mod, id, size, buf) <= 0) buf[0] = 0;
    VuFreeResourceModule(mod);
}
