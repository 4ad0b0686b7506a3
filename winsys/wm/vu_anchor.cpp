// Start-up and shut-down of the window system, the anchor and system values.
// The display, the system classes and the desktop have files of their own
// (vu_anchor_*.cpp); fonts, the mouse, the control classes and printers come
// from their layers through the seams.
#include <stdlib.h>
#include <string.h>

#include <pc/pc.h>

#include "vu_codepage.h"
#include "vu_dos.h"
#include "vu_core_internal.h"
#include "vu_profile.h"
#include "vu_resource.h"

static const struct {
    int index;
    int32_t value;
} kInitialSysValues[] = {
    {1, 500}, {2, 4},    {3, 4},     {4, 4},    {5, 4},   {6, 1},    {9, 300},  {10, 300},
    {11, 50}, {13, 880}, {14, 1760}, {15, 440}, {16, 55}, {17, 110}, {18, 110}, {22, 14},
    {23, 14}, {24, 15},  {25, 15},   {26, 1},   {27, 1},  {28, 4},   {29, 4},   {30, 22},
    {31, 22}, {32, 22},  {35, 22},   {38, 40},  {39, 40}, {40, 40},  {41, 40},  {43, 2},
    {47, 40}, {49, 1},   {50, 1},    {58, 1},   {59, 1},
};

// ---- Ctrl-Break, Ctrl-C and critical-error vectors ----

static const uint8_t kVectors[3] = {0x1B, 0x23, 0x24};
static struct {
    int saved;
    uint16_t sel[3];
    uint32_t off[3];
} s_vectors;

// Does nothing: Ctrl-Break and Ctrl-C are ignored, and a critical error
// returns with the registers DOS passed.
static void ignoreInterrupt(PcRegs*) {}

static void setVector(uint8_t intno, uint16_t sel, uint32_t off) {
    PcRegs r = {};
    r.eax = 0x0205;
    r.ebx = intno;
    r.ecx = sel;
    r.edx = off;
    PcInt86(0x31, &r);
}

static void hookVectors(void) {
    if (!s_vectors.saved) {
        for (int i = 0; i < 3; i++) {
            PcRegs r = {};
            r.eax = 0x0204;
            r.ebx = kVectors[i];
            PcInt86(0x31, &r);
            s_vectors.sel[i] = r.cx;
            s_vectors.off[i] = r.edx;
        }
        s_vectors.saved = 1;
    }
    for (int i = 0; i < 3; i++) setVector(kVectors[i], 0, (uint32_t)(uintptr_t)&ignoreInterrupt);
}

static void restoreVectors(void) {
    if (!s_vectors.saved) return;
    for (int i = 0; i < 3; i++) setVector(kVectors[i], s_vectors.sel[i], s_vectors.off[i]);
}

// ---- resource modules ----

// "MVU" + the code page as three digits + at most two letters of the country.
static void messageModuleName(char* out, int32_t codepage, const char* country) {
    char digits[12];
    int n = 0;
    uint32_t v = codepage < 0 ? 0 : (uint32_t)codepage;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < 3) digits[n++] = '0';
    int k = 0;
    out[k++] = 'M';
    out[k++] = 'V';
    out[k++] = 'U';
    while (n) out[k++] = digits[--n];
    for (int i = 0; i < 2 && country[i]; i++) out[k++] = country[i];
    out[k] = 0;
}

static int loadModules(void) {
    char err[80];
    ResourceModule* mod = 0;
    if (!g_vu.systemModule) {
        if (VuFindBuiltinModule("MVU", &mod) != 0 &&
            VuLoadResourceModule(err, sizeof err, "MVU", &mod) != 0)
            return 0;
        g_vu.systemModule = mod;
    }
    const char* s = "VU_ControlPanel";
    int32_t cp = VuQueryProfileInt(VU_USER_PROFILE, s, "CodePage", 850);
    char country[8];
    VuQueryProfileString(VU_USER_PROFILE, s, "Country", "US", country, 3);
    char name[24];
    messageModuleName(name, cp, country);
    mod = 0;
    if (VuLoadResourceModule(err, sizeof err, name, &mod) != 0) {
        mod = 0;
        if (VuLoadResourceModule(err, sizeof err, "MVU850US", &mod) != 0) mod = 0;
    }
    g_vu.messageModule = mod;
    return 1;
}

// ---- start-up ----

static int allocTables(void) {
    g_vu.handles = (HandleTable*)VuAlloc(VU_HANDLE_BLOCK);
    if (!g_vu.handles) return 0;
    VuHandleTableInit(g_vu.handles);
    g_vu.scratch = (uint8_t*)VuAlloc(VU_SCRATCH_BLOCK);
    return g_vu.scratch != 0;
}

static void initSysValues(void) {
    memset(g_vu.sysValues, 0, sizeof g_vu.sysValues);
    for (const auto& v : kInitialSysValues) g_vu.sysValues[v.index] = v.value;
}

static int createRoots(void) {
    AnchorBlock* a = g_vu.anchor;
    if (!VuRegisterClass(a, VuClassId(32765), VuDefWindowProc, VU_CLASS_SYSTEM, 0) ||
        !VuRegisterClass(a, VuClassId(32766), VuDesktopProc, VU_CLASS_SYSTEM, 0))
        return 0;
    g_vu.sysQueue = VuCreateQueue(a, VU_SYSQUEUE_SIZE);
    if (!g_vu.sysQueue) return 0;
    if (!VuCreateWindow(0, VuClassId(32765), 0, 0, 0, 0, 0, 0, 0, VU_HWND_TOP, 0, 0, 0)) return 0;
    if (!VuCreateWindow(0, VuClassId(32766), 0, VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0,
                        g_vu.sysValues[20], g_vu.sysValues[21], 0, VU_HWND_TOP, 0, 0, 0))
        return 0;
    if (!VuRegisterSystemClasses()) return 0;
    VuCreateImeWindow();
    return 1;
}

static uint32_t dosTimeOfDay(void) {
    DateTimeRec dt = {};
    VuGetDateTime(&dt);
    return ((((uint32_t)dt.hours * 60 + dt.minutes) * 60 + dt.seconds) * 100 + dt.hundredths) * 10;
}

static void tearDown(void);

static AnchorBlock* firstInitialize(void) {
    g_vu.firstWindow = g_vu.lastWindow = 0;
    if (!g_vu.seams.timeOfDay) g_vu.seams.timeOfDay = dosTimeOfDay;
    VuWireLayers();
    hookVectors();
    if (!allocTables()) return 0;
    if (!VuAllocTransferBuffer()) return 0;
    g_vu.anchor = (AnchorBlock*)VuAlloc(sizeof(AnchorBlock));
    if (!g_vu.anchor) return 0;
    g_vu.anchor->token = 0;
    initSysValues();
    g_vu.profileOpen = VuOpenUserProfile();
    if (!loadModules()) return 0;
    VuInitDbcsTables();
    if (!VuSetUpDisplay()) return 0;
    if (!createRoots()) return 0;
    g_vu.enumBlock = (uint8_t*)VuAlloc(VU_ENUM_BLOCK);
    if (!g_vu.enumBlock) return 0;
    VuConvertSystemColours();
    if (g_vu.seams.loadPrinters) g_vu.seams.loadPrinters(3);
    if (g_vu.seams.afterStartup) g_vu.seams.afterStartup();
    return g_vu.anchor;
}

AnchorBlock* VuInitialize(uint32_t reserved) {
    // Refused before anything is counted or built, so a bad call leaves the
    // window system as it was.
    if (reserved) return 0;
    if (g_vu.initCount > 0) {
        g_vu.initCount++;
        return g_vu.anchor;
    }
    g_vu.initCount = 1;
    AnchorBlock* a = firstInitialize();
    if (!a) {
        // Whatever was built is taken down again (text mode, vectors,
        // blocks), so that a later start-up begins from nothing.
        tearDown();
        return 0;
    }
    return a;
}

// ---- shut-down ----

static void freeBlock(uint8_t** p) {
    VuFree(*p);
    *p = 0;
}

// Everything start-up builds, in reverse, each only when it exists.
static void tearDown(void) {
    if (g_vu.anchor && g_vu.seams.beforeShutdown) g_vu.seams.beforeShutdown();
    if (g_vu.seams.freePrinters) g_vu.seams.freePrinters();
    // Destroying the system input queue destroys every window it owns.
    if (g_vu.sysQueue) VuDestroyQueue(g_vu.sysQueue);
    g_vu.sysQueue = 0;
    VuFreeSystemBitmaps();
    VuShutDownDisplay();
    VuFreeAllClasses();
    freeBlock(&g_vu.enumBlock);
    VuFreeScratchRegions();
    VuFreeAllHooks();
    if (g_vu.systemModule) VuFreeResourceModule((ResourceModule*)g_vu.systemModule);
    if (g_vu.messageModule) VuFreeResourceModule((ResourceModule*)g_vu.messageModule);
    // A profile that cannot be written is dropped all the same: the next
    // start-up reads the file afresh instead of inheriting this handle.
    if (!VuCloseUserProfile() && g_vuUserProfile) {
        g_vuUserProfile->changed = 0;
        VuCloseUserProfile();
    }
    VuFree(g_vu.anchor);
    freeBlock(&g_vu.scratch);
    VuFree(g_vu.handles);
    VuFreeTransferBuffer();
    restoreVectors();
    VuUnwireLayers();
    // Nothing of this run survives into a later VuInitialize.
    VuCoreSeams seams = g_vu.seams;
    memset(&g_vu, 0, sizeof g_vu);
    g_vu.seams = seams;
}

// The anchor is a token: any value ends one use, and shut-down frees the
// window system's own block, never what the caller passed.
int VuTerminate(AnchorBlock*) {
    if (g_vu.initCount <= 0) return 0;
    // The vectors stay hooked while graphics mode and the mouse callback
    // live: only the last VuTerminate puts them back.
    if (--g_vu.initCount > 0) return 1;
    tearDown();
    return 1;
}

// ---- anchor and system values ----

AnchorBlock* VuQueryAnchor(VuHandle window) { return VuWindowOf(window) ? g_vu.anchor : 0; }
AnchorBlock* VuWindowRecordAnchor(WindowRec*) { return g_vu.anchor; }

int32_t VuQuerySysValue(AnchorBlock*, int32_t index) {
    if (index < 0 || index >= VU_SYSVALUE_PUBLIC) return 0;
    return g_vu.sysValues[index];
}

int VuSetSysValue(AnchorBlock*, int32_t index, int32_t value) {
    if (index < 0 || index >= VU_SYSVALUE_PUBLIC) return 0;
    g_vu.sysValues[index] = value;
    return 1;
}
