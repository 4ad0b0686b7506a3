// Printer ports LPT1-LPT3 (int 17h functions 00h-02h). Each port writes to
// the host file or named pipe given in the PC profile ([Printer] LPT1=path);
// a port without one, or whose file cannot be opened or written, answers
// with the time-out and I/O-error bits.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include "dev_api.h"
#include "internal.h"
#include "machine.h"

namespace {

constexpr uint8_t kReady = 0x90;  // not busy, selected
constexpr uint8_t kError = 0x09;  // time-out, I/O error

int g_fd[3] = {-1, -1, -1};

int PortFd(int port) {
    if (g_fd[port] >= 0) return g_fd[port];
    static const char* const keys[3] = {"LPT1", "LPT2", "LPT3"};
    const char* path = PcProfileValue("Printer", keys[port]);
    if (!path || !*path) return -1;
    // Non-blocking open so that a pipe without a reader fails at once.
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    g_fd[port] = fd;
    return fd;
}

void Int17(PcRegs* r, int real) {
    if (r->dx > 2) return;
    switch (r->ah) {
        case 0x00: r->ah = PcPrinterPut(r->dx, r->al); break;
        case 0x01:
        case 0x02: r->ah = PcPrinterStatus(r->dx); break;
        default: break;
    }
}

}  // namespace

uint8_t PcPrinterStatus(int port) {
    if (port < 0 || port > 2) return kError;
    return PortFd(port) >= 0 ? kReady : kError;
}

namespace {
// One byte to the port's file. A pipe whose reader has gone answers EPIPE
// and raises SIGPIPE, which would end the program: the signal is held back
// for the write and, when this write raised it, taken again unseen.
ssize_t WriteByte(int fd, uint8_t ch) {
    sigset_t pipe_set, old, pending;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_set, &old);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE);
    ssize_t n;
    do n = write(fd, &ch, 1);
    while (n < 0 && errno == EINTR);
    const int err = errno;
    if (n < 0 && err == EPIPE && !was_pending) {
        const timespec zero{0, 0};
        sigtimedwait(&pipe_set, nullptr, &zero);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return n;
}
}  // namespace

uint8_t PcPrinterPut(int port, uint8_t ch) {
    if (port < 0 || port > 2) return kError;
    const int fd = PortFd(port);
    if (fd < 0) return kError;
    if (WriteByte(fd, ch) == 1) return kReady;
    // A failed port is opened afresh at its next use (a pipe may have a
    // reader again by then).
    close(fd);
    g_fd[port] = -1;
    return kError;
}

void PcPrinterInit(int boot) {
    // A process attached to a new machine opens the files of that machine's
    // profile, not those of one before.
    for (int& fd : g_fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    PcRegisterService(0x17, Int17);
}
