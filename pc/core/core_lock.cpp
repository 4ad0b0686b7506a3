// The robust process-shared lock of the machine block (core_lock.h).
#include "core_lock.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "internal.h"

void PcSharedLockInit(PcSharedLock* l) {
    memset(l, 0, sizeof *l);
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&l->mutex, &a);
    pthread_mutexattr_destroy(&a);
}

int PcSharedLockTake(PcSharedLock* l, int32_t* dead) {
    const int e = pthread_mutex_lock(&l->mutex);
    if (e == EOWNERDEAD) {
        *dead = __atomic_load_n(&l->owner, __ATOMIC_ACQUIRE);
        __atomic_store_n(&l->owner, PcSelfPid(), __ATOMIC_RELEASE);
        return -1;
    }
    if (e != 0) {
        // Not recoverable: only when a holder of ours gave up repairing,
        // which the callers never do.
        fprintf(stderr, "pc: the machine's lock is broken (%s)\n", strerror(e));
        _exit(70);
    }
    __atomic_store_n(&l->owner, PcSelfPid(), __ATOMIC_RELEASE);
    return 0;
}

void PcSharedLockMend(PcSharedLock* l) { pthread_mutex_consistent(&l->mutex); }

void PcSharedLockGive(PcSharedLock* l) {
    __atomic_store_n(&l->owner, 0, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&l->mutex);
}
