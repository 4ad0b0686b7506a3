// A lock in the machine block that survives the death of its holder: a
// process-shared robust mutex. A program killed while it holds the lock
// (SIGKILL, a crash) leaves it to the next taker, who is told which process
// died so that it can make the guarded state consistent before going on.
#pragma once
#include <pthread.h>
#include <stdint.h>

struct PcSharedLock {
    pthread_mutex_t mutex;
    int32_t owner;  // host process id of the holder, 0 while free
    uint32_t pad;
};

// Once, when the block is made.
void PcSharedLockInit(PcSharedLock* l);
// Takes the lock. Answers 0, or -1 when the previous holder died holding
// it, with *dead its process id (0 when it died before that was recorded):
// the caller repairs what the lock guards and then calls PcSharedLockMend.
int PcSharedLockTake(PcSharedLock* l, int32_t* dead);
// The guarded state is consistent again: the lock goes on working.
void PcSharedLockMend(PcSharedLock* l);
void PcSharedLockGive(PcSharedLock* l);
