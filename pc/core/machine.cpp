// The machine block: made once by the PC (a memfd mapped shared), mapped by
// every program process from the descriptor it inherits. Also the core's
// small shared helpers: the block's spin lock, futexes, the trace.
#include <errno.h>
#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "datafile.h"
#include "machine.h"

PcMachine* g_pc_machine;

namespace {
PcMachine*& g_m = g_pc_machine;
int g_fd = -1;
}  // namespace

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
    PcSharedLockInit(&c.lock);
    c.launcher_pid = getpid();
    c.trace = cfg && cfg->trace;
    c.headless = cfg && cfg->headless;
    PcClockInit(cfg && cfg->virtual_clock, cfg ? cfg->clock_step_us : 0);
    if (cfg && cfg->profile_path) {
        std::string text;
        const char* why = nullptr;
        if (!PcReadHostFile(cfg->profile_path, PC_PROFILE_MAX - 1, &text, &why)) {
            fprintf(stderr, "pc: cannot use the profile %s: %s", cfg->profile_path, why);
            if (why == PcHostFileTooLarge)
                fprintf(stderr, " (at most %d bytes)", PC_PROFILE_MAX - 1);
            fputc('\n', stderr);
            PcMachineDetach();
            return 0;
        }
        PcProfileLoadText(text.data(), (uint32_t)text.size());
    } else {
        PcProfileLoadText("", 0);
    }
    for (int i = 0; i < PC_PROC_MAX; ++i) c.procs[i].parent = -1;
    // Residents whose parent program ends become ours, so that power-off can
    // collect them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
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
    return 1;
}

void PcMachineDetach(void) {
    PcCoreResetLocal();
    if (g_m) munmap(g_m, sizeof(PcMachine));
    if (g_fd >= 0) close(g_fd);
    g_m = nullptr;
    g_fd = -1;
}

void PcPartsStart(int boot) {
    for (const PcPart& p : PcParts()) {
        if (!p.init) continue;
        if (PcTraceOn()) PcTrace("pc: %s %s\n", boot ? "boot" : "attach", p.name);
        p.init(boot);
    }
}

void PcCoreResetLocal(void) {
    for (const PcPart& p : PcParts())
        if (p.reset) p.reset();
}

namespace {
// A process that is gone or a zombie: it can no longer finish anything.
bool PidGone(int32_t pid) {
    if (pid <= 0) return false;
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    char path[64], buf[256];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "re");
    if (!f) return true;
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    const char* rp = strrchr(buf, ')');
    return rp && rp[1] == ' ' && (rp[2] == 'Z' || rp[2] == 'X');
}

// The holder of the core lock died inside it (dead: its pid, 0 unknown).
// Whatever it was half-way through is undone: its traps (an entry may be
// half written), the call record it was claiming, the program slot it was
// taking for a child. Traps of other processes that are gone go as well.
void RepairCore(int32_t dead) {
    PcCoreShared& c = g_m->core;
    int slot = -1;
    for (int i = 0; dead && i < PC_PROC_MAX; ++i)
        if (c.procs[i].pid == dead && c.procs[i].state != PC_PROC_FREE) slot = i;
    for (PcTrapEntry& e : c.traps)
        if (e.pid && (e.pid == dead || PidGone(e.pid))) e = PcTrapEntry{};
    for (PcCallRecord& r : c.calls)
        if (r.state == PC_CALL_FILLING && slot >= 0 && r.caller == slot) r.state = PC_CALL_FREE;
    for (PcProcEntry& p : c.procs)
        if (p.state == PC_PROC_PREPARED && p.pid == 0 && slot >= 0 && p.parent == slot) {
            p = PcProcEntry{};
            p.parent = -1;
        }
    if (c.trace) PcTrace("pc: process %d died holding the machine's lock; repaired\n", (int)dead);
}
}  // namespace

void PcCoreLock(void) {
    int32_t dead = 0;
    if (PcSharedLockTake(&g_m->core.lock, &dead) < 0) {
        RepairCore(dead);
        PcSharedLockMend(&g_m->core.lock);
    }
}

void PcCoreUnlock(void) { PcSharedLockGive(&g_m->core.lock); }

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
