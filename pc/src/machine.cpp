// The machine block: made once by the PC (a memfd mapped shared), mapped by
// every program process from the descriptor it inherits. Also the core's
// small shared helpers: the block's spin lock, futexes, the trace.
#include <errno.h>
#include <linux/futex.h>
#include <sched.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "machine.h"

namespace {
PcMachine* g_m;
int g_fd = -1;
}  // namespace

PcMachine* PcM() { return g_m; }
int PcMachineFd(void) { return g_fd; }

static int MapFd(int fd) {
    void* p = mmap(nullptr, sizeof(PcMachine), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        fprintf(stderr, "pc: cannot map the machine block: %s\n", strerror(errno));
        return 0;
    }
    g_m = (PcMachine*)p;
    g_fd = fd;
    return 1;
}

int PcMachineCreate(const PcMachineConfig* cfg) {
    if (g_m) PcMachineDetach();
    // Not close-on-exec: program processes inherit it.
    int fd = (int)syscall(SYS_memfd_create, "nimbro-pc", 0);
    if (fd < 0) {
        fprintf(stderr, "pc: cannot make the machine block: %s\n", strerror(errno));
        return 0;
    }
    if (ftruncate(fd, sizeof(PcMachine)) != 0) {
        fprintf(stderr, "pc: cannot size the machine block: %s\n", strerror(errno));
        close(fd);
        return 0;
    }
    if (!MapFd(fd)) {
        close(fd);
        return 0;
    }
    g_m->magic = PC_MACHINE_MAGIC;
    g_m->size = sizeof(PcMachine);
    PcCoreShared& c = g_m->core;
    c.launcher_pid = getpid();
    c.trace = cfg && cfg->trace;
    c.headless = cfg && cfg->headless;
    PcClockInit(cfg && cfg->virtual_clock, cfg ? cfg->clock_step_us : 0);
    if (cfg && cfg->profile_path) {
        FILE* f = fopen(cfg->profile_path, "rb");
        if (!f) {
            fprintf(stderr, "pc: cannot read the profile %s: %s\n", cfg->profile_path,
                    strerror(errno));
            PcMachineDetach();
            return 0;
        }
        static char buf[PC_PROFILE_MAX];
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        PcProfileLoadText(buf, (uint32_t)n);
    } else {
        PcProfileLoadText("", 0);
    }
    for (int i = 0; i < PC_PROC_MAX; ++i) c.procs[i].parent = -1;
    // Residents whose parent program ends become ours, so that power-off can
    // collect them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    PcBiosBoot();
    PcCoreRegister();
    return 1;
}

int PcMachineAttachFd(int fd) {
    if (g_m) PcMachineDetach();
    if (!MapFd(fd)) return 0;
    if (g_m->magic != PC_MACHINE_MAGIC || g_m->size != sizeof(PcMachine)) {
        fprintf(stderr, "pc: the machine block does not match this program\n");
        munmap(g_m, sizeof(PcMachine));
        g_m = nullptr;
        g_fd = -1;
        return 0;
    }
    PcProfileReparse();
    PcCoreRegister();
    return 1;
}

void PcMachineDetach(void) {
    PcCoreResetLocal();
    if (g_m) munmap(g_m, sizeof(PcMachine));
    if (g_fd >= 0) close(g_fd);
    g_m = nullptr;
    g_fd = -1;
}

void PcCoreResetLocal(void) {
    PcCoreResetTraps();
    PcCoreResetIrq();
    PcCoreResetProc();
    PcCoreResetDpmi();
    PcCoreResetPorts();
    PcCoreResetServices();
    PcCoreResetBios();
    PcDosForgetDevices();
    PcSetVideoWindow(nullptr, nullptr);
}

void PcCoreRegister(void) { PcBiosRegister(); }

void PcCoreLock(void) {
    uint32_t* l = &g_m->core.lock;
    for (int spin = 0; __atomic_exchange_n(l, 1u, __ATOMIC_ACQUIRE); ++spin)
        if (spin > 64) sched_yield();
}

void PcCoreUnlock(void) { __atomic_store_n(&g_m->core.lock, 0u, __ATOMIC_RELEASE); }

void PcFutexWake(uint32_t* word) {
    syscall(SYS_futex, word, FUTEX_WAKE, 0x7FFFFFFF, nullptr, nullptr, 0);
}

void PcFutexWait(uint32_t* word, uint32_t seen, int timeout_ms) {
    // The futex call of the 32-bit system takes the old timespec of two
    // 32-bit fields, whatever size time_t has in this build.
    struct {
        int32_t tv_sec;
        int32_t tv_nsec;
    } ts = {timeout_ms / 1000, (int32_t)(timeout_ms % 1000) * 1000000};
    static_assert(sizeof(void*) == 4, "the machine is built 32-bit");
    syscall(SYS_futex, word, FUTEX_WAIT, seen, &ts, nullptr, 0);
}

void PcRing(int slot) {
    if (!g_m || slot < 0 || slot >= PC_PROC_MAX) return;
    uint32_t* d = &g_m->core.procs[slot].doorbell;
    __atomic_add_fetch(d, 1u, __ATOMIC_SEQ_CST);
    PcFutexWake(d);
}

int PcTraceOn(void) { return g_m && g_m->core.trace; }

void PcTrace(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // One write, so that the lines of several processes do not mix.
    size_t n = strlen(buf);
    ssize_t w = write(2, buf, n);
    (void)w;
}

int PcHeadless(void) { return g_m && g_m->core.headless; }
