// The device models in the machine: reset at boot, and in every process the
// ports, the video window and the BIOS services they stand behind.
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "dev_api.h"
#include "internal.h"
#include "machine.h"

namespace {

PcDevShared* Dev() { return &PcM()->dev; }

uint8_t PortIn(uint16_t port) {
    PcDevShared* d = Dev();
    if (port == 0x3D6 || port == 0x3D7) return VesaExtIn(&d->vesa, port);
    return VgaPortIn(&d->vga, port);
}

void PortOut(uint16_t port, uint8_t v) {
    PcDevShared* d = Dev();
    d->frame_serial++;
    if (port == 0x3D6 || port == 0x3D7) {
        // Drawing goes through the VGA ports thousands of times a frame; the
        // trace shows only the flat-panel controller's bank switches.
        if (PcTraceOn()) PcTrace("port out %03Xh <- %02Xh\n", port, v);
        VesaExtOut(&d->vesa, port, v);
    } else
        VgaPortOut(&d->vga, port, v);
}

// A0000h-AFFFFh: the VGA planes, or the VESA adapter's bank window while a
// VESA mode is set. B0000h-BFFFFh: the text buffer, kept in the machine's
// first megabyte itself.
uint8_t VideoRead(uint32_t linear) {
    PcDevShared* d = Dev();
    if (linear < 0xB0000) {
        const uint32_t off = linear - 0xA0000;
        return d->vesa.mode ? VesaMemRead(&d->vesa, off) : VgaMemRead(&d->vga, off);
    }
    return PcM()->conv[linear & 0xFFFFF];
}

void VideoWrite(uint32_t linear, uint8_t v) {
    PcDevShared* d = Dev();
    d->frame_serial++;
    if (linear < 0xB0000) {
        const uint32_t off = linear - 0xA0000;
        if (d->vesa.mode)
            VesaMemWrite(&d->vesa, off, v);
        else
            VgaMemWrite(&d->vga, off, v);
        return;
    }
    PcM()->conv[linear & 0xFFFFF] = v;
}

// Runs inside A0000h-AFFFFh (the memory core hands only those).
void VideoReadBlock(uint32_t linear, uint8_t* dst, size_t n) {
    PcDevShared* d = Dev();
    const uint32_t off = linear - 0xA0000;
    if (d->vesa.mode)
        VesaMemReadBlock(&d->vesa, off, dst, n);
    else
        VgaMemReadBlock(&d->vga, off, dst, n);
}

void VideoWriteBlock(uint32_t linear, const uint8_t* src, size_t n) {
    PcDevShared* d = Dev();
    d->frame_serial++;
    const uint32_t off = linear - 0xA0000;
    if (d->vesa.mode)
        VesaMemWriteBlock(&d->vesa, off, src, n);
    else
        VgaMemWriteBlock(&d->vga, off, src, n);
}

void VideoMove(uint32_t dst, uint32_t src, size_t n, int backward) {
    PcDevShared* d = Dev();
    d->frame_serial++;
    if (d->vesa.mode)
        VesaMemMoveBlock(&d->vesa, dst - 0xA0000, src - 0xA0000, n, backward);
    else
        VgaMemMoveBlock(&d->vga, dst - 0xA0000, src - 0xA0000, n, backward);
}

bool ProfileYes(const char* section, const char* key) {
    const char* v = PcProfileValue(section, key);
    return v && (strcasecmp(v, "yes") == 0 || strcasecmp(v, "on") == 0 ||
                 strcasecmp(v, "true") == 0 || strcmp(v, "1") == 0);
}

}  // namespace

void PcDevLock(void) {
    // The rings stay usable whatever step a dying holder was at: each push
    // or take writes its entry before moving the index.
    int32_t dead;
    if (PcSharedLockTake(&Dev()->lock, &dead) < 0) PcSharedLockMend(&Dev()->lock);
}

void PcDevUnlock(void) { PcSharedLockGive(&Dev()->lock); }

uint32_t PcFrameSerial(void) { return PcM() ? PcM()->dev.frame_serial : 0; }

const char* PcProgramTitle(void) {
    // The program in the foreground: a running program that is not the
    // parent of another running one (a resident's caller counts as well).
    static char title[PC_PROC_PATH_MAX];
    PcMachine* pm = PcM();
    if (!pm) return "";
    const PcCoreShared* c = &pm->core;
    int fg = -1;
    for (int i = 0; i < PC_PROC_MAX; i++) {
        if (c->procs[i].state != PC_PROC_RUNNING) continue;
        bool parent = false;
        for (int j = 0; j < PC_PROC_MAX; j++)
            if (c->procs[j].state == PC_PROC_RUNNING && c->procs[j].parent == i) parent = true;
        if (!parent) fg = i;
    }
    title[0] = 0;
    if (fg < 0) return title;
    const char* path = c->procs[fg].path;
    const char* base = path;
    for (const char* p = path; *p && p < path + PC_PROC_PATH_MAX; p++)
        if (*p == '\\' || *p == ':' || *p == '/') base = p + 1;
    snprintf(title, sizeof title, "%.*s", (int)(path + strnlen(path, PC_PROC_PATH_MAX) - base),
             base);
    return title;
}

void PcDevInit(int boot) {
    PcDevShared* d = Dev();
    if (boot) {
        PcSharedLockInit(&d->lock);
        VgaReset(&d->vga);
        const char* g = PcProfileValue("Display", "WindowGranularity");
        VesaReset(&d->vesa, g ? atoi(g) : 64, ProfileYes("Display", "FlatPanel"));
        VesaWriteRom(&d->vesa, PcM()->conv + PC_VIDEO_ROM_SEG * 16);
        memset(&d->mouse, 0, sizeof d->mouse);
        MouseReset(&d->mouse, 639, 199);
        memset(&d->printer, 0, sizeof d->printer);
        d->booted = 1;
    }
    PcRegisterPorts(0x3C0, 0x3DF, PortIn, PortOut);
    PcSetVideoWindow(VideoRead, VideoWrite);
    PcSetVideoBlocks(VideoReadBlock, VideoWriteBlock);
    PcSetVideoMove(VideoMove);
    PcVideoBiosInit(boot);
    PcMouseInit(boot);
    PcPrinterInit(boot);
    PcDriversInit(boot);
    PcKeyScanInit(boot);
}
