// Loopback servers and timing shared by the network benchmarks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// A listening socket on 127.0.0.1 with a port of the system's choosing.
inline int BenchListen(int backlog, uint16_t* port) {
    const int l = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(l, (struct sockaddr*)&sa, sizeof sa);
    listen(l, backlog);
    socklen_t len = sizeof sa;
    getsockname(l, (struct sockaddr*)&sa, &len);
    *port = ntohs(sa.sin_port);
    return l;
}

// Sends n bytes of 'x'; false when the peer went away first.
inline bool BenchSendBytes(int c, size_t n) {
    static const std::vector<char> data(1 << 16, 'x');
    while (n) {
        const ssize_t k = send(c, data.data(), std::min(n, data.size()), MSG_NOSIGNAL);
        if (k <= 0) return false;
        n -= (size_t)k;
    }
    return true;
}

// Serves each accepted connection with `serve` (which closes nothing) and
// then closes it, until destroyed.
struct BenchLoopbackServer {
    int listener = -1;
    uint16_t port = 0;
    std::thread thread;
    BenchLoopbackServer(int backlog, std::function<void(int)> serve) {
        listener = BenchListen(backlog, &port);
        thread = std::thread([this, serve] {
            for (;;) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0) break;
                serve(c);
                close(c);
            }
        });
    }
    ~BenchLoopbackServer() {
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
    }
};

inline double BenchSeconds(std::chrono::steady_clock::time_point a,
                           std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}
