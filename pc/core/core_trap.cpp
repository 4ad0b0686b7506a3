// Traps and calls between the programs of a machine. A trap's function
// pointer is valid only in its owner's process, so a call that reaches
// another program's trap is posted as a call record to that program and the
// caller blocks until the owner has run it and written the registers back.
// Every waiting program keeps serving the calls posted to it (nested, like a
// modal message loop), so callbacks across programs never deadlock. A call
// to a program that has ended fails as an unused vector would: the
// registers stay as they were.
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <initializer_list>

#include "machine.h"

namespace {
void (*g_wait_hook)(void);
int g_in_hook;

uint64_t NowMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

void RunHook() {
    if (!g_wait_hook || g_in_hook) return;
    g_in_hook = 1;
    g_wait_hook();
    g_in_hook = 0;
}

void CheckPowered();

// Posts a call to the process pid and waits for its answer. 1 done, 0 gone.
int CallRemote(int32_t pid, uint32_t kind, uint32_t fn, uint32_t ctx, PcRegs* r, int iflag) {
    PcMachine* m = PcM();
    const int target = PcSlotOfPid(pid);
    const int me = PcMySlot();
    if (target < 0 || me < 0) return 0;
    int idx = -1;
    PcCoreLock();
    for (int i = 0; i < PC_CALL_MAX; ++i)
        if (m->core.calls[i].state == PC_CALL_FREE) {
            // The caller first: a holder that dies here leaves a record
            // the repair can tell as its own.
            m->core.calls[i].caller = me;
            m->core.calls[i].state = PC_CALL_FILLING;
            idx = i;
            break;
        }
    PcCoreUnlock();
    if (idx < 0) {
        PcTrace("pc: too many calls between programs\n");
        return 0;
    }
    PcCallRecord& c = m->core.calls[idx];
    c.caller = me;
    c.target = target;
    c.fn = fn;
    c.ctx = ctx;
    c.kind = kind;
    c.iflag = (uint32_t)iflag;
    c.regs = *r;
    __atomic_store_n(&c.state, PC_CALL_POSTED, __ATOMIC_RELEASE);
    PcRing(target);
    uint32_t* bell = &m->core.procs[me].doorbell;
    uint64_t checked = NowMs();
    for (;;) {
        const uint32_t seen = __atomic_load_n(bell, __ATOMIC_ACQUIRE);
        if (__atomic_load_n(&c.state, __ATOMIC_ACQUIRE) == PC_CALL_DONE) {
            *r = c.regs;
            __atomic_store_n(&c.state, PC_CALL_FREE, __ATOMIC_RELEASE);
            return 1;
        }
        PcServeCalls();
        RunHook();
        const uint64_t now = NowMs();
        if (now - checked >= 20) {
            checked = now;
            CheckPowered();
            // Only a process that is really gone can no longer write the
            // record, so only then is it taken back.
            if (!PcProcAlive(target) &&
                __atomic_load_n(&c.state, __ATOMIC_ACQUIRE) != PC_CALL_DONE) {
                __atomic_store_n(&c.state, PC_CALL_FREE, __ATOMIC_RELEASE);
                if (PcTraceOn()) PcTrace("pc: call to ended program %d fails\n", (int)pid);
                return 0;
            }
        }
        PcFutexWait(bell, seen, 20);
    }
}
}  // namespace

int PcSetTrap(uint32_t linear, PcTrapFn fn, void* ctx) {
    PcMachine* m = PcM();
    if (!m || !linear) return 0;
    const int32_t pid = PcSelfPid();
    PcCoreLock();
    PcTrapEntry* slot = nullptr;
    for (PcTrapEntry& e : m->core.traps)
        if (e.linear == linear && e.pid) {
            slot = &e;
            break;
        }
    if (!slot)
        for (PcTrapEntry& e : m->core.traps)
            if (!e.pid) {
                slot = &e;
                break;
            }
    if (slot) {
        slot->linear = linear;
        slot->pid = pid;
        slot->fn = (uint32_t)(uintptr_t)fn;
        slot->ctx = (uint32_t)(uintptr_t)ctx;
    }
    PcCoreUnlock();
    return slot ? 1 : 0;
}

void PcClearTrap(uint32_t linear) {
    PcMachine* m = PcM();
    if (!m) return;
    const int32_t pid = PcSelfPid();
    PcCoreLock();
    for (PcTrapEntry& e : m->core.traps)
        if (e.linear == linear && e.pid == pid) e = PcTrapEntry{};
    PcCoreUnlock();
}

void PcClearTrapsOf(int32_t pid) {
    PcMachine* m = PcM();
    if (!m) return;
    PcCoreLock();
    for (PcTrapEntry& e : m->core.traps)
        if (e.pid == pid) e = PcTrapEntry{};
    PcCoreUnlock();
}

int32_t PcTrapOwner(uint32_t linear) {
    PcMachine* m = PcM();
    if (!m) return 0;
    int32_t pid = 0;
    PcCoreLock();
    for (const PcTrapEntry& e : m->core.traps)
        if (e.linear == linear && e.pid) pid = e.pid;
    PcCoreUnlock();
    return pid;
}

// The calls a program that ended abnormally had posted: those still waiting
// to be taken, and answers nobody will collect. A call being run stays with
// its runner until answered (and then is left behind).
void PcForgetCallsOf(int slot) {
    PcMachine* m = PcM();
    if (!m) return;
    PcCoreLock();
    for (PcCallRecord& c : m->core.calls) {
        if (c.caller != slot) continue;
        for (uint32_t want : {PC_CALL_POSTED, PC_CALL_DONE})
            if (__atomic_compare_exchange_n(&c.state, &want, PC_CALL_FREE, false, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE))
                break;
    }
    PcCoreUnlock();
}

int PcCallRemoteTrap(int32_t pid, uint32_t fn, uint32_t ctx, PcRegs* r, int iflag) {
    return CallRemote(pid, 0, fn, ctx, r, iflag);
}

int PcCallHandlerIn(int32_t pid, PcHandlerFn fn, PcRegs* r) {
    if (!PcM() || !fn) return 0;
    if (pid == PcSelfPid()) {
        fn(r);
        return 1;
    }
    return CallRemote(pid, 1, (uint32_t)(uintptr_t)fn, 0, r, PcInterruptsEnabled());
}

void PcServeCalls(void) {
    PcMachine* m = PcM();
    const int me = PcMySlot();
    if (!m || me < 0) return;
    for (int i = 0; i < PC_CALL_MAX; ++i) {
        PcCallRecord& c = m->core.calls[i];
        if (__atomic_load_n(&c.state, __ATOMIC_ACQUIRE) != PC_CALL_POSTED || c.target != me)
            continue;
        uint32_t want = PC_CALL_POSTED;
        if (!__atomic_compare_exchange_n(&c.state, &want, PC_CALL_TAKEN, false, __ATOMIC_ACQ_REL,
                                         __ATOMIC_ACQUIRE))
            continue;
        PcRegs regs = c.regs;
        const int was = PcInterruptsEnabled();
        PcSetInterruptFlag((int)c.iflag);
        if (c.kind == 1)
            ((PcHandlerFn)(uintptr_t)c.fn)(&regs);
        else
            ((PcTrapFn)(uintptr_t)c.fn)(&regs, (void*)(uintptr_t)c.ctx);
        PcSetInterruptFlag(was);
        c.regs = regs;
        const int caller = c.caller;
        __atomic_store_n(&c.state, PC_CALL_DONE, __ATOMIC_RELEASE);
        PcRing(caller);
    }
}

uint32_t PcDoorbellSeen(void) {
    const int me = PcMySlot();
    if (!PcM() || me < 0) return 0;
    return __atomic_load_n(&PcM()->core.procs[me].doorbell, __ATOMIC_ACQUIRE);
}

// A program waiting in a PC that is gone (powered off, or the PC's own
// process ended) ends too.
namespace {
void CheckPowered() {
    PcCoreShared& c = PcM()->core;
    if (c.launcher_pid == PcSelfPid()) return;
    if (__atomic_load_n(&c.powered_off, __ATOMIC_ACQUIRE) ||
        (kill(c.launcher_pid, 0) != 0 && errno == ESRCH))
        _exit(0);
}
}  // namespace

namespace {
// A paced run's wait point of the foreground program with no granted time
// left: it stops here until the script has done its next step (typed, moved
// the pointer, granted time) or pacing ends, whatever else wakes it. So the
// programs see the script's steps at the same points of their run every time.
void Park(int me) {
    PcCoreShared& c = PcM()->core;
    PcProcEntry& p = c.procs[me];
    const uint32_t release = __atomic_load_n(&c.release, __ATOMIC_ACQUIRE);
    const bool launcher = c.launcher_pid == PcSelfPid();
    __atomic_store_n(&p.waiting, 1u, __ATOMIC_RELEASE);
    for (;;) {
        if (!launcher)
            for (int i = 0; i < PC_PROC_MAX; ++i)
                if (c.procs[i].pid == c.launcher_pid) PcRing(i);
        const uint32_t seen = __atomic_load_n(&p.doorbell, __ATOMIC_ACQUIRE);
        if (__atomic_load_n(&c.release, __ATOMIC_ACQUIRE) != release || !PcClockPaced()) break;
        PcFutexWait(&p.doorbell, seen, launcher ? 5 : 50);
        CheckPowered();
        PcServeCalls();
        RunHook();  // in the PC's own process: the script itself
    }
    __atomic_store_n(&p.waiting, 0u, __ATOMIC_RELEASE);
}
}  // namespace

void PcWaitStep(uint32_t seen, int timeout_ms) {
    const int me = PcMySlot();
    if (PcM()) CheckPowered();
    // A paced run: the foreground program's wait points are where granted
    // time passes, one step each, and where the script's steps reach it. A
    // program serving the foreground's call is paced in its place where it
    // waits for PC time (the keyboard, the clock); where it waits for the
    // host (a socket, timeout 0) it is not, so that PC time never runs ahead
    // of a host's answer.
    const bool paced = PcClockPaced() && me >= 0 &&
                       (PcForegroundSlot() == me || (timeout_ms > 0 && PcPacedSlot() == me));
    if (paced && PcClockTakeGrant()) {
        PcServeCalls();
        return;
    }
    const uint32_t release = PcM() ? __atomic_load_n(&PcM()->core.release, __ATOMIC_ACQUIRE) : 0;
    PcServeCalls();
    RunHook();
    if (!PcM() || me < 0) {
        struct timespec ts = {0, (long)timeout_ms * 1000000L};
        nanosleep(&ts, nullptr);
        return;
    }
    if (paced) {
        if (__atomic_load_n(&PcM()->core.release, __ATOMIC_ACQUIRE) == release && PcClockPaced() &&
            !PcClockGranted())
            Park(me);
        return;
    }
    PcFutexWait(&PcM()->core.procs[me].doorbell, seen, timeout_ms);
}

void PcWaitPoint(void) {
    PcServeCalls();
    RunHook();
}

void PcSetWaitHook(void (*fn)(void)) { g_wait_hook = fn; }

void PcCoreResetTraps(void) {
    g_wait_hook = nullptr;
    g_in_hook = 0;
}
