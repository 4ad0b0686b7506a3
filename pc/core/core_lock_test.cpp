// The machine's locks survive a holder that is killed inside them: the other
// programs go on, and what the dead holder was half-way through is undone.
// Each holder is a forked process of the test machine, SIGKILLed while it
// holds a lock; a second forked process must then get through the lock.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "dev_api.h"
#include "machine.h"
#include "pc/pctest.h"

namespace {

void Nop(PcRegs*, void*) {}

// Forks a process that runs body and then sits (the holder), or exits with
// its answer (the taker).
pid_t Fork(int (*body)(), int ready_fd) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int rc = body();
        if (ready_fd >= 0) {
            char b = 1;
            if (write(ready_fd, &b, 1) != 1) _exit(99);
            for (;;) pause();
        }
        _exit(rc);
    }
    return pid;
}

// Waits for pid for at most ms; -1 when it is still there (then killed).
int WaitFor(pid_t pid, int ms) {
    for (int t = 0; t < ms; ++t) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
        struct timespec ts = {0, 1000000};
        nanosleep(&ts, nullptr);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

constexpr uint32_t kTrap = 0x9000 * 16;

int HoldCore() {
    PcSetTrap(kTrap, Nop, nullptr);
    PcCoreLock();
    return 0;
}
int HoldDev() {
    PcDevLock();
    return 0;
}
// Gets through the core lock; the dead holder's trap is gone.
int TakeCore() { return PcTrapOwner(kTrap) == 0 ? 0 : 1; }
int TakeDev() {
    if (!PcKeyPush(0x1C0D)) return 1;
    PcRegs r{};
    PcInt86(0x16, &r);  // and read it back, so the buffer never fills
    return r.ax == 0x1C0D ? 0 : 2;
}

struct Case {
    const char* what;
    int (*hold)();
    int (*take)();
};

TEST(Lock, AHolderKilledInsideTheLockLeavesItToTheOthers) {
    PcTestMachine pc;
    ASSERT_TRUE(pc.ok);
    for (const Case& c : {Case{"core", HoldCore, TakeCore}, Case{"devices", HoldDev, TakeDev}}) {
        for (int round = 0; round < 12; ++round) {
            int p[2];
            ASSERT_EQ(pipe(p), 0);
            const pid_t holder = Fork(c.hold, p[1]);
            char b;
            ASSERT_EQ(read(p[0], &b, 1), 1) << c.what;
            close(p[0]);
            close(p[1]);
            // A taker already waiting when the holder dies, and one after.
            const pid_t early = Fork(c.take, -1);
            struct timespec ts = {0, 2000000};
            nanosleep(&ts, nullptr);
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
            EXPECT_EQ(WaitFor(early, 3000), 0) << c.what << " round " << round;
            EXPECT_EQ(WaitFor(Fork(c.take, -1), 3000), 0) << c.what << " round " << round;
        }
    }
}

}  // namespace
