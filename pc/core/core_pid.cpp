// The host process id of this process, kept once asked: the host answers it
// with a system call, and every lock, trap dispatch and DOS call wants it. A
// forked child forgets it, so that it asks again for its own.
#include <pthread.h>
#include <unistd.h>

#include "internal.h"

int32_t g_pc_self_pid;

namespace {
void Forget() { __atomic_store_n(&g_pc_self_pid, 0, __ATOMIC_RELAXED); }
}  // namespace

int32_t PcSelfPidAsk(void) {
    static const int watched = pthread_atfork(nullptr, nullptr, Forget) == 0;
    const int32_t pid = (int32_t)getpid();
    // Without word of forks nothing is kept: every call asks.
    if (watched) __atomic_store_n(&g_pc_self_pid, pid, __ATOMIC_RELAXED);
    return pid;
}
