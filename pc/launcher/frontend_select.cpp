// Choice and common part of the front ends: the script runner and the
// screenshot at exit are the same with and without a window.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "dev_api.h"
#include "frontend_impl.h"
#include "internal.h"
#include "machine.h"
#include "script_impl.h"

// The machine core's power-off, when it offers one.
void PcPowerOff(int status) __attribute__((weak));

namespace {

bool g_started;
bool g_window;
bool g_headless;
bool g_off_requested;
bool g_had_script;
int g_status;
const char* g_screenshot;
ScriptRunner* g_script;

void RequestOff(int status) {
    if (g_off_requested) return;
    g_off_requested = true;
    g_status = status;
    if (PcPowerOff) {
        PcPowerOff(status);
    } else {
        // No power-off of the core: end this process the ordinary way.
        const int st = PcFrontStop();
        exit(st ? st : status);
    }
}

}  // namespace

int PcFrontStart(const PcFrontOptions* o) {
    g_started = true;
    g_status = 0;
    g_off_requested = false;
    g_headless = o->headless != 0;
    g_screenshot = o->screenshot;
    g_had_script = o->script != nullptr;
    if (o->script) {
        std::vector<ScriptCmd> cmds;
        if (!ScriptLoad(o->script, &cmds)) {
            fprintf(stderr,
                    "nimbro-pc: cannot read script %s (not a readable file of at most 4 MB)\n",
                    o->script);
            return 0;
        }
        // Every line is understood before the PC powers on.
        int bad = 0;
        for (const ScriptCmd& c : cmds)
            if (c.kind == ScriptKind::Bad) {
                fprintf(stderr, "%s:%d: %s\n", o->script, c.line, c.text.c_str());
                ++bad;
            }
        if (bad) return 0;
        g_script = ScriptStart(std::move(cmds), o->script);
    }
    if (!g_headless) {
        g_window = PcSdlStart() != 0;
        if (!g_window) {
            // What the programs write must still be seen.
            fprintf(stderr,
                    "nimbro-pc: no display could be opened; running headless, console output "
                    "on stdout\n");
            g_headless = true;
            if (PcM()) PcM()->core.headless = 1;
        }
    }
    if (!g_window && !g_script) PcKeysEnded();
    PcSetWaitHook(PcFrontPump);
    // Power-off ends the process through exit(): the screenshot is written
    // and the window closed on the way out.
    static bool registered;
    if (!registered) {
        registered = true;
        atexit([] {
            // A power-off that chose its status before the front end found
            // something wrong (script lines left): the front end's word wins.
            const int st = PcFrontStop();
            if (st) {
                fflush(nullptr);
                _exit(st);
            }
        });
    }
    return 1;
}

void PcFrontPump(void) {
    static int depth;
    if (!g_started || depth) return;
    depth++;
    if (g_window && !PcSdlPump()) RequestOff(0);
    if (g_script && !g_off_requested) {
        switch (ScriptStep(g_script)) {
            case ScriptState::Running: break;
            case ScriptState::Done:
                ScriptFree(g_script);
                g_script = nullptr;
                if (!g_window) PcKeysEnded();
                break;
            case ScriptState::Quit:
                ScriptFree(g_script);
                g_script = nullptr;
                RequestOff(0);
                break;
            case ScriptState::Failed:
                ScriptFree(g_script);
                g_script = nullptr;
                g_status = 2;
                if (!g_window) RequestOff(2);
                break;
        }
    }
    const int starved = g_off_requested ? -1 : PcKeyStarvedSlot();
    if (starved >= 0) {
        fprintf(stderr,
                "nimbro-pc: %s waits for a key and nothing can type any more (%s); powering "
                "off\n",
                PcM()->core.procs[starved].path,
                g_had_script ? "no script lines left" : "no script");
        RequestOff(3);
    }
    depth--;
}

int PcFrontStop(void) {
    if (!g_started) return g_status;
    g_started = false;
    if (g_screenshot) {
        std::unique_ptr<uint32_t[]> rgb(new uint32_t[PC_FRAME_MAX_W * PC_FRAME_MAX_H]);
        int w, h;
        if (!PcFrontCapture(rgb.get(), &w, &h) || !PcWritePng(g_screenshot, rgb.get(), w, h)) {
            fprintf(stderr, "nimbro-pc: cannot write screenshot %s\n", g_screenshot);
            if (!g_status) g_status = 1;
        }
    }
    if (g_window) PcSdlStop();
    g_window = false;
    if (g_script) {
        // The PC went off before the script was through: what it meant to do
        // did not happen.
        const int line = ScriptNextLine(g_script);
        if (line > 0) {
            fprintf(stderr, "%s:%d: the PC powered off before this line and those after it ran\n",
                    ScriptName(g_script), line);
            if (!g_status) g_status = 2;
        }
        ScriptFree(g_script);
        g_script = nullptr;
    }
    return g_status;
}

int PcFrontPowerOffRequested(void) { return g_off_requested; }

void PcFrontDisplayGone(void) {
    fprintf(stderr, "nimbro-pc: the display has gone away; powering off\n");
    RequestOff(1);
}

int PcFrontCapture(uint32_t* rgb, int* w, int* h) {
    if (g_window && !PcSdlDisplayGone() && PcSdlCapture(rgb, w, h)) return 1;
    return PcRenderFrame(rgb, w, h);
}
