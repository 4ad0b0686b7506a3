// What the targets over a peer on loopback share: the browser's socket
// layer on a test PC whose stub answers in this process, a host listener
// on 127.0.0.1, and connections of the socket layer to it whose far end
// has sent the input's bytes and closed.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "br_test_net.h"

// The test PC with the stub hooked, made once; it and what it makes live
// as long as the program. Aborts when it does not stand.
inline void FuzzStubBoot() {
    static BrTestStubPc* pc = new BrTestStubPc("", 0);
    if (!pc->ok()) abort();
}

// A listener on 127.0.0.1 with a port of the system's choosing.
struct FuzzListener {
    int fd = -1;
    uint16_t port = 0;
    void Open() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd < 0 || bind(fd, (sockaddr*)&a, sizeof a) || listen(fd, 8) ||
            getsockname(fd, (sockaddr*)&a, &n))
            abort();
        port = ntohs(a.sin_port);
    }
    // A connection of the socket layer to the listener, whose far end has
    // sent the bytes and closed; -1 when it could not be made.
    int32_t Peer(const std::string& bytes) const {
        const int32_t s = SockConnect("127.0.0.1", port);
        if (s < 0) return -1;
        const int c = accept(fd, nullptr, nullptr);
        if (c < 0) abort();
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(c, bytes.data() + at, bytes.size() - at);
            if (n <= 0) abort();
            at += (size_t)n;
        }
        close(c);
        return s;
    }
};
