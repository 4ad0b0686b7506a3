// The browser program from start to end: the window system, the settings,
// the resource modules, the main window and its message loop, in the order
// each needs the ones before it.
#include <pc/dosrt.h>

#include "br_main.h"
#include "br_msg.h"
#include "br_settings.h"
#include "br_settings_io.h"
#include "vu.h"

namespace {

// Control runs from BrRunProgram into BrStartProgram, on to the message loop only if that
// succeeded, and then to BrEndProgram. A start that fails cleans up after itself before it returns
// false. g_BrMain.anchor doubles as the mark of a running program: Teardown clears it, so a
// further BrEndProgram does nothing.
enum : uint32_t {
    kQueueSize = 20,
    kClassStyle = 4,
    kFrameFlags = 0x8C34,
    kNoMenuMask = 0xBFF0,
    kFrameStyle = 0x80000000,
    kClientStyle = 0x22000000,
    kKeptValue = 35,  // a value of the window system's table it only keeps
};

const char kNoSettings[] =
    "\n\x95K\x97v\x82\xC8\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81"
    "BINSTALL\x82\xF0\x8E\xC0\x8Ds\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B\n";

QueueRec* s_queue;

// The queue goes before the window system it was created from; a null queue is skipped.
void Teardown(AnchorBlock* anchor, QueueRec* queue) {
    if (queue) VuDestroyQueue(queue);
    VuTerminate(anchor);
    g_BrMain.anchor = nullptr;
    s_queue = nullptr;
}

bool RegisterFields(AnchorBlock* anchor) {
    return VuRegisterClass(anchor, VuClassName("TitleField"), BrTitleFieldProc, kClassStyle, 0) &&
           VuRegisterClass(anchor, VuClassName("TimeField"), BrTimeFieldProc, kClassStyle, 0) &&
           VuRegisterClass(anchor, VuClassName("AnimeField"), BrAnimeFieldProc, kClassStyle, 0) &&
           VuRegisterClass(anchor, VuClassName("ProgField"), BrProgFieldProc, kClassStyle, 0);
}

}  // namespace

bool BrStartProgram(const char* startUrl) {
    // Clears what an earlier run in the same process left behind, and treats an empty address like
    // none.
    g_BrMain = BrMainState{};
    g_BrStartUrl = startUrl && *startUrl ? startUrl : nullptr;
    AnchorBlock* anchor = VuInitialize(0);
    if (!anchor) return false;
    QueueRec* queue = VuCreateQueue(anchor, kQueueSize);
    if (!queue) {
        VuTerminate(anchor);
        return false;
    }
    g_BrMain.anchor = anchor;
    s_queue = queue;
    VuSetSysValue(anchor, kKeptValue, 40);
    if (!VuRegisterClass(anchor, VuClassName("NimbroDos"), BrMainWindowProc, kClassStyle, 0)) {
        Teardown(anchor, queue);
        return false;
    }
    g_BrMain.codePage = (uint32_t)VuQueryCodePage(anchor);
    if (!CfgReadSettings()) {
        Teardown(anchor, queue);
        dos_printf("%s", kNoSettings);
        return false;
    }
    g_BrMain.charWidth = 8;
    g_BrMain.charHeight = 18;
    BrLoadAnimation();
    BrLoadDialogModule();
    // The message table is the one module whose absence stops the start here, so what was loaded
    // before it is released by hand.
    if (!BrLoadMessageTable()) {
        BrFreeAnimation();
        BrFreeDialogModule();
        CfgFreeSettings();
        Teardown(anchor, queue);
        dos_printf("Failed to load message resource.\n");
        return false;
    }
    RegisterFields(anchor);
    uint32_t flags = kFrameFlags;
    // Keeps the remaining frame flags: 0x8C34 becomes 0x8C30.
    if (g_Settings.disablemenu) flags &= kNoMenuMask;
    char path[256];
    ResourceModule* module = nullptr;
    VuHandle frame = 0, client = 0;
    // The load returns zero on success. The module is needed just while the window is created and
    // is freed whether or not that worked.
    if (BrMakeResourcePath("NQRES", path) && !VuLoadResourceModule(nullptr, 0, path, &module) &&
        module) {
        frame = VuCreateStdWindow(VU_HWND_DESKTOP, kFrameStyle, &flags, VuClassName("NimbroDos"),
                                  "WWW Browser for micro-VU", kClientStyle, module, BR_FRAME_ID,
                                  &client);
        VuFreeResourceModule(module);
    }
    g_BrMain.frame = frame;
    if (frame && client) {
        g_BrMain.client = client;
        VuSetFocus(VU_HWND_DESKTOP, client);
        return true;
    }
    VuBeep(100, 1000);
    // The handles are zeroed after this, or BrEndProgram would destroy the same frame a second
    // time.
    if (frame) VuDestroyWindow(frame);
    g_BrMain.frame = g_BrMain.client = 0;
    BrEndProgram();
    return false;
}

void BrRunMessageLoop(void) {
    MessageRec m;
    while (VuGetMessage(g_BrMain.anchor, &m, 0, 0, 0)) VuDispatchMessage(g_BrMain.anchor, &m);
}

void BrEndProgram(void) {
    if (!g_BrMain.anchor) return;
    BrFreeDialogModule();
    BrFreeAnimation();
    // The window goes while the message table and settings still exist, since its procedure can
    // run during the destruction.
    if (g_BrMain.frame) VuDestroyWindow(g_BrMain.frame);
    g_BrMain.frame = g_BrMain.client = 0;
    BrFreeMessageTable();
    CfgFreeSettings();
    Teardown(g_BrMain.anchor, s_queue);
}

int BrRunProgram(const char* startUrl) {
    // On failure nothing is left to end, and the result is 0 either way.
    if (BrStartProgram(startUrl)) {
        BrRunMessageLoop();
        BrEndProgram();
    }
    return 0;
}
