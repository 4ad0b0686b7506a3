// The message table and the dialog module.
#include "br_msg.h"

#include <string.h>

#include "br_settings.h"
#include "pc/dosrt.h"
#include "vu_anchor.h"
#include "vu_profile.h"

// Finds the resource modules by a path made from the settings and the profile's country, and
// serves the browser's texts and dialogs from them. Message texts are copied into a table and
// their module is released at once, while the dialog module stays loaded until BrFreeDialogModule.
// A pointer from BrGetMessageText is good only until the table is loaded again or freed.
char* g_BrMessages[BR_MESSAGE_SLOTS];
ResourceModule* g_BrDialogModule;

namespace {

// The edition letter of the dialog module's name.
#ifdef NIMBRO_REDUCED_BUILD
const char kEdition[] = "S";
#else
const char kEdition[] = "P";
#endif

// Uses VuAlloc because BrFreeMessageTable releases the copies with VuFree; without memory the slot
// is null.
char* Dup(const char* s) {
    const size_t n = strlen(s);
    char* p = (char*)VuAlloc((uint32_t)n + 1);
    if (p) memcpy(p, s, n + 1);
    return p;
}

}  // namespace

int BrMakeResourcePath(const char* base, char path[256]) {
    if (!base) base = "NQRES";
    char country[16] = {0};
    VuQueryProfileString(VU_USER_PROFILE, "VU_ControlPanel", "Country", "", country,
                         sizeof country);
    if (!country[0]) {
        dos_printf("No country name in MICROVU.INI File\n");
        return 0;
    }
    path[0] = 0;
    size_t n = 0;
    const char* dir = g_Settings.nimbrodir;
    if (BrHasText(dir)) {
        n = strlen(dir);
        // Leaves room for the rest: 240 plus a backslash, 8 of base, 2 of country, the edition
        // letter and the zero are 253.
        if (n > 240) n = 240;
        memcpy(path, dir, n);
        if (path[n - 1] != '\\') path[n++] = '\\';
    }
    const size_t b = strlen(base) > 8 ? 8 : strlen(base);
    memcpy(path + n, base, b);
    n += b;
    path[n++] = country[0];
    // At most two characters of the country are used: NQDLG with country 44 gives NQDLG44P in the
    // full edition.
    if (country[1]) path[n++] = country[1];
    if (!strcmp(base, "NQDLG")) path[n++] = kEdition[0];
    path[n] = 0;
    return 1;
}

int BrLoadMessageTable(void) {
    char path[256];
    ResourceModule* m = nullptr;
    char err[64];
    if (!BrMakeResourcePath("NQRES", path)) {
        dos_printf("Message file(%s) can't be loaded\n", "");
        return 0;
    }
    if (VuLoadResourceModule(err, sizeof err, path, &m) || !m) {
        dos_printf("Message file(%s) can't be loaded\n", path);
        return 0;
    }
    // Freed only once the new module is open, so a failed load keeps the old texts.
    BrFreeMessageTable();
    char buf[512];
    for (uint32_t id = 0; id < 295; ++id) {
        // Emptied each time, so a string that fails to load does not repeat the previous one.
        buf[0] = 0;
        VuLoadString(nullptr, m, id, sizeof buf, buf);
        g_BrMessages[id] = Dup(buf);
    }
    // Long texts: each of the last four slots joins six pieces.
    for (uint32_t slot = 295; slot < BR_MESSAGE_SLOTS; ++slot) {
        char joined[6 * 255 + 1];
        size_t n = 0;
        for (uint32_t i = 0; i < 6; ++i) {
            char piece[256] = {0};
            // Slot 295 joins strings 401 to 406, slot 296 strings 407 to 412.
            VuLoadString(nullptr, m, 401 + (slot - 295) * 6 + i, sizeof piece, piece);
            const size_t k = strlen(piece);
            memcpy(joined + n, piece, k);
            n += k;
        }
        joined[n] = 0;
        g_BrMessages[slot] = Dup(joined);
    }
    VuFreeResourceModule(m);
    return 1;
}

void BrFreeMessageTable(void) {
    for (char*& s : g_BrMessages) {
        VuFree(s);
        s = nullptr;
    }
}

const char* BrGetMessageText(uint32_t number) {
    return number < BR_MESSAGE_SLOTS ? g_BrMessages[number] : nullptr;
}

int BrLoadDialogModule(void) {
    char path[256], err[64];
    g_BrDialogModule = nullptr;
    if (!BrMakeResourcePath("NQDLG", path)) return 0;
    if (VuLoadResourceModule(err, sizeof err, path, &g_BrDialogModule)) {
        // Reset on failure, so BrFreeDialogModule has nothing to release.
        g_BrDialogModule = nullptr;
        return 0;
    }
    return g_BrDialogModule != nullptr;
}

void BrFreeDialogModule(void) {
    if (g_BrDialogModule) VuFreeResourceModule(g_BrDialogModule);
    g_BrDialogModule = nullptr;
}
