// The page view of the fuzz targets over the browser's documents: the
// window system on a test PC from the build's drive tree (the ready drive's
// profile, its programs' folder seen as drive D:), and the page view
// started on a client window as the main window starts it.
#pragma once
#include <pc/pctest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "br_load.h"
#include "br_main.h"
#include "br_settings.h"
#include "doc_page.h"
#include "glyphaid.h"
#include "vu_anchor.h"
#include "vu_dos.h"
#include "vu_queue.h"
#include "vu_window.h"

// A file of the PC's drives; "" when it cannot be read.
inline std::string FuzzReadFile(const char* name) {
    std::string text;
    uint32_t file = 0, action = 0, got = 0;
    if (VuOpenFile(name, &file, &action, 0, 0, VU_OPEN_EXISTING, VU_MODE_READ, 0)) return text;
    char buf[4096];
    while (VuReadFile(file, buf, sizeof buf, &got) == 0 && got) text.append(buf, got);
    VuCloseFile(file);
    return text;
}

// A profile key's value replaced; the key must be there.
inline void FuzzSetKey(std::string& ini, const std::string& key, const std::string& value) {
    size_t at = ini.find("\r\n" + key + "=");
    if (at == std::string::npos) abort();
    at += 2 + key.size() + 1;
    ini.replace(at, ini.find("\r\n", at) - at, value);
}

// The messages waiting, handled (a bounded number).
inline void FuzzDrain(AnchorBlock* anchor) {
    MessageRec m;
    for (int n = 0; n < 1000 && VuPeekMessage(anchor, &m, 0, 0, 0, 1); n++)
        VuDispatchMessage(anchor, &m);
}

// The PC booted with Glyph Aid resident and the window system up on the
// display driver named (null: the profile's own, 8 bits a pixel otherwise),
// the page view started; aborts when any of it fails.
inline AnchorBlock* FuzzStartPageView(const char* driver = nullptr) {
    PcTestConfig cfg{};
    cfg.drives[3] = NIMBRO_DRIVE_C;
    if (!PcTestBoot(&cfg) || !GaSetUp(false)) abort();
    std::string ini = FuzzReadFile("D:\\NIMBRO\\MICROVU.INI");
    if (ini.empty()) abort();
    for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
    if (driver) {
        FuzzSetKey(ini, "VideoDriver", driver);
        FuzzSetKey(ini, "BitsPerPixel", "8");
    }
    uint32_t file = 0, action = 0, written = 0;
    if (VuOpenFile("C:\\MICROVU.INI", &file, &action, 0, 0, VU_CREATE_OR_TRUNCATE, VU_MODE_WRITE,
                   0))
        abort();
    VuWriteFile(file, ini.data(), (uint32_t)ini.size(), &written);
    VuCloseFile(file);
    AnchorBlock* anchor = VuInitialize(0);
    if (!anchor || !VuCreateQueue(anchor, 40)) abort();
    memset(&g_Settings, 0, sizeof g_Settings);
    static char nimbrodir[] = "D:\\NIMBRO", timezone[] = "+0900";
    g_Settings.nimbrodir = nimbrodir;
    g_Settings.timezone = timezone;
    g_Settings.historysize = 16;
    VuRegisterClass(anchor, VuClassName("FuzzClient"), VuDefWindowProc, 0, 0);
    g_BrMain.client = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("FuzzClient"), nullptr,
                                     VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0, 640, 440, 0,
                                     VU_HWND_TOP, 0x8008, nullptr, nullptr);
    g_BrMain.view = {0, 0, 640, 420};
    g_LoadStatus = LS_DONE;
    if (!g_BrMain.client || !DocStartSession()) abort();
    return anchor;
}
