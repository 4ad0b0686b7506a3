// What the page-script benchmarks share: the window system on a test PC
// from the build's drive tree (seen as drive D:) with the page view started
// on a client window, as the tests start it, and the engine installed as the
// browser's entry installs it. The machine keeps the real clock: under the
// test PC's virtual clock every clock read moves time on, and the engine's
// time bound would stop the longer scripts.
#pragma once
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "br_load.h"
#include "br_main.h"
#include "br_settings.h"
#include "doc_frame.h"
#include "doc_page.h"
#include "glyphaid.h"
#include "js.h"
#include "js_test_box.h"
#include "pc/pc.h"
#include "pc/pctest.h"
#include "vu.h"
#include "vu_heap.h"
#include "vu_msgbox.h"

// A box the engine shows (a script that failed) is answered with Enter once
// it is on top, and counted; a timer keeps the hook called while it waits.
inline int g_BenchBoxes;
inline VuHandle g_BenchAnswered;
inline int32_t BenchBoxHook(AnchorBlock*, MessageRec*, uint32_t) {
    const VuHandle top = JsTestBoxToAnswer(g_BenchAnswered);
    if (!top) return 0;
    g_BenchAnswered = top;
    g_BenchBoxes++;
    JsTestAnswerBox(top);
    return 0;
}

// Says so when a script failed: the figures then measured a box.
inline void BenchReportBoxes() {
    if (g_BenchBoxes)
        printf("\n%d scripts failed with a message box: the figures are not valid\n", g_BenchBoxes);
}

inline char* BenchHeapText(const char* text) {
    char* p = (char*)VuAlloc((uint32_t)strlen(text) + 1);
    if (p) strcpy(p, text);
    return p;
}

struct BenchScriptMachine {
    std::unique_ptr<PcTestMachine> pc;
    AnchorBlock* anchor = nullptr;
    VuHandle client = 0;
    // False (and said on stderr) when the page view did not start.
    bool Start() {
        if (StartSteps()) return true;
        fprintf(stderr, "the page view did not start\n");
        return false;
    }
    ~BenchScriptMachine() {
        if (anchor) {
            VuStopTimer(anchor, client, 77);
            VuReleaseHook(anchor, nullptr, VU_HOOK_INPUT, BenchBoxHook, 0);
            if (g_TopFrame) JsResetFrame(g_TopFrame);
            if (g_TopFrame) DocEndSession();
            if (client) VuDestroyWindow(client);
            VuTerminate(anchor);
        }
    }

  private:
    bool StartSteps() {
        PcTestConfig cfg{};
        cfg.drives[3] = NIMBRO_PC_DIR "/C";
        cfg.real_clock = 1;
        pc = std::make_unique<PcTestMachine>(&cfg);
        if (!pc->ok || !GaSetUp(false)) return false;
        std::string ini;
        uint32_t file = 0, action = 0, got = 0;
        if (VuOpenFile("D:\\NIMBRO\\MICROVU.INI", &file, &action, 0, 0, VU_OPEN_EXISTING,
                       VU_MODE_READ, 0))
            return false;
        char buf[4096];
        while (VuReadFile(file, buf, sizeof buf, &got) == 0 && got) ini.append(buf, got);
        VuCloseFile(file);
        for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
        if (VuOpenFile("C:\\MICROVU.INI", &file, &action, 0, 0, VU_CREATE_OR_TRUNCATE,
                       VU_MODE_WRITE, 0))
            return false;
        VuWriteFile(file, ini.data(), (uint32_t)ini.size(), &got);
        VuCloseFile(file);
        anchor = VuInitialize(0);
        if (!anchor || !VuCreateQueue(anchor, 40)) return false;
        memset(&g_Settings, 0, sizeof g_Settings);
        g_Settings.nimbrodir = BenchHeapText("D:\\NIMBRO");
        g_Settings.timezone = BenchHeapText("+0900");
        g_Settings.historysize = 16;
        g_Settings.javascriptstacksize = 256;
        g_Settings.javascriptgarbage = 100;
        g_SettingFlags2 |= SF2_JAVASCRIPT;
        VuRegisterClass(anchor, VuClassName("JsBenchClient"), VuDefWindowProc, 0, 0);
        client = VuCreateWindow(VU_HWND_DESKTOP, VuClassName("JsBenchClient"), nullptr,
                                VU_STYLE_VISIBLE | VU_STYLE_CLIPCHILDREN, 0, 0, 640, 440, 0,
                                VU_HWND_TOP, 0x8008, nullptr, nullptr);
        g_BrMain.client = client;
        g_BrMain.view = {0, 0, 640, 420};
        g_LoadStatus = LS_DONE;
        // The engine installed before the session starts, as the browser's
        // entry does; a window object on the top frame.
        JsInstall();
        if (!client || !DocStartSession()) return false;
        if (!g_Js.stackSize) g_Js.stackSize = 256;
        if (!g_Js.garbage) g_Js.garbage = 100;
        if (!JsWindowOf(g_TopFrame) && !JsNewWindowObject(g_TopFrame)) return false;
        VuSetHook(anchor, nullptr, VU_HOOK_INPUT, BenchBoxHook, 0);
        VuStartTimer(anchor, client, 77, 20);
        return true;
    }
};
