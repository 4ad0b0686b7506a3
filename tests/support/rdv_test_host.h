// Host helpers of the remote-desktop viewer's tests: the remote host (the
// script browser/rdv/testdata/rdv_host.py run by Debian's python3) with its
// control connection, the scenarios it is given, the records it keeps, and
// a search of the process's memory for a secret.
#pragma once
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/pctest_files.h"
#include "test_dirs.h"

// A secret kept masked, so that the test's own copy is never its text.
struct RdvMasked {
    std::string masked;
    static char Mask(char c) { return (char)(c ^ 0x5A); }
    RdvMasked& operator=(const char* text) {
        masked.clear();
        for (; *text; ++text) masked += Mask(*text);
        return *this;
    }
    RdvMasked& operator=(const std::string& text) { return *this = text.c_str(); }
    size_t size() const { return masked.size(); }
    char at(size_t i) const { return Mask(masked[i]); }
};

// What the host does on a viewer connection; a field left as it is takes
// the host's default. See rdv_host.py for each.
struct RdvScenario {
    std::vector<int> version = {2, 80};
    int width = 640, height = 480;
    std::string shortBytes;  // the short handshake's 3 bytes; empty: from the size
    bool login = false;
    std::string user;
    RdvMasked secret;           // goes to the host as hex
    std::string challenge;      // 4 bytes; empty: the host's own
    std::vector<int> answers;   // per attempt; empty: 0 when right, else 1
    bool answersGiven = false;  // answers used even when empty
    std::string proof = "right";
    std::string close;  // "", "accept", "version", "size", "flag", ...
    int partial = 0;
    std::vector<std::string> updates;  // batches of update commands (bytes)
    std::string mode = "request";      // or "once", "early" (with the handshake)
    bool repeat = false, closeAfter = false;
    bool closeOnDisconnect = true;
    std::string fileByte = std::string(1, '\1');
    bool fileRefuse = false;
    int fileClose = -1;  // -1: never
    bool stall = false;  // the host reads nothing after the first update request
    bool reset = false;  // the host's ends of the viewer connection are resets

    static std::string Hex(const std::string& b) {
        static const char* d = "0123456789abcdef";
        std::string s;
        for (unsigned char c : b) {
            s += d[c >> 4];
            s += d[c & 15];
        }
        return s;
    }
    static std::string Quote(const std::string& t) {
        std::string s = "\"";
        for (unsigned char c : t) {
            char b[8];
            if (c == '"' || c == '\\' || c < 32 || c > 126) {
                snprintf(b, sizeof b, "\\u%04x", c);
                s += b;
            } else {
                s += (char)c;
            }
        }
        return s + "\"";
    }
    static std::string Ints(const std::vector<int>& v) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
        return s + "]";
    }
    std::string Json() const {
        std::string s = "{\"version\":" + Ints(version) + ",\"width\":" + std::to_string(width) +
                        ",\"height\":" + std::to_string(height);
        if (!shortBytes.empty()) s += ",\"short\":" + Quote(Hex(shortBytes));
        s += std::string(",\"login\":") + (login ? "true" : "false");
        s += ",\"user\":" + Quote(user) + ",\"secretHex\":\"";
        static const char* d = "0123456789abcdef";
        for (size_t i = 0; i < secret.size(); ++i) {
            s += d[(unsigned char)secret.at(i) >> 4];
            s += d[secret.at(i) & 15];
        }
        s += "\"";
        if (!challenge.empty()) s += ",\"challenge\":" + Quote(Hex(challenge));
        if (answersGiven || !answers.empty()) s += ",\"answers\":" + Ints(answers);
        s += ",\"proof\":" + Quote(proof);
        if (!close.empty()) s += ",\"close\":" + Quote(close);
        s += ",\"partial\":" + std::to_string(partial) + ",\"updates\":[";
        for (size_t i = 0; i < updates.size(); ++i) s += (i ? "," : "") + Quote(Hex(updates[i]));
        s += "],\"mode\":" + Quote(mode) + ",\"repeat\":" + (repeat ? "true" : "false") +
             ",\"closeAfter\":" + (closeAfter ? "true" : "false") +
             ",\"closeOnDisconnect\":" + (closeOnDisconnect ? "true" : "false") +
             ",\"fileByte\":" + Quote(Hex(fileByte)) +
             ",\"fileRefuse\":" + (fileRefuse ? "true" : "false");
        if (fileClose >= 0) s += ",\"fileClose\":" + std::to_string(fileClose);
        if (stall) s += ",\"stall\":true";
        if (reset) s += ",\"reset\":true";
        return s + "}";
    }
};

// What the host received on one connection.
struct RdvRecord {
    bool ok = false;  // the condition waited for was met
    int count = 0;    // connections of the kind so far
    std::vector<std::string> events;
    std::string raw;  // every byte received
    bool closed = false;
    int sent = 0;  // update batches sent
};

// The host process and its control connection.
struct RdvHost {
    pid_t pid = -1;
    std::vector<int> ports;  // N, the web server's port, the control port
    int fd = -1;
    std::string address;  // "127.0.0.N"
    int webPort = 0;
    std::string dir;  // the web server's folder
    std::string in;   // answer bytes read ahead

    // The script started, with the scenarios file when given; false when
    // it did not start.
    bool Start(const std::string& script, const std::string& scenarios = "") {
        if (pid > 0) return fd >= 0;
        dir = PcTestTempDir("brrdv");
        if (dir.empty()) return false;
        TestDirsRemovedAtEnd::dirs.push_back(dir);
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execl("/usr/bin/python3", "python3", script.c_str(), dir.c_str(),
                  scenarios.empty() ? (char*)nullptr : scenarios.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        FILE* f = fdopen(fds[0], "r");
        int n = 0, web = 0, control = 0;
        const bool read = f && fscanf(f, "%d %d %d", &n, &web, &control) == 3;
        if (f) fclose(f);
        if (!read) return false;
        ports = {n, web, control};
        address = "127.0.0." + std::to_string(n);
        webPort = web;
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)control);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, (sockaddr*)&a, sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
        return fd >= 0;
    }
    void Stop() {
        if (fd >= 0) close(fd);
        fd = -1;
        in.clear();
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    // One request, its answer line.
    std::string Ask(const std::string& json) {
        const std::string line = json + "\n";
        if (fd < 0 || write(fd, line.data(), line.size()) != (ssize_t)line.size()) return "";
        for (;;) {
            const size_t nl = in.find('\n');
            if (nl != std::string::npos) {
                std::string out = in.substr(0, nl);
                in.erase(0, nl + 1);
                // Nothing kept between requests: a test that weighs the
                // heap sees only the program's blocks.
                if (in.empty()) std::string().swap(in);
                return out;
            }
            char b[65536];
            const ssize_t n = read(fd, b, sizeof b);
            if (n <= 0) return "";
            in.append(b, (size_t)n);
        }
    }
    void Reset() { Ask("{\"op\":\"reset\"}"); }
    void Scenarios(const std::vector<RdvScenario>& list) {
        std::string s = "{\"op\":\"scenario\",\"list\":[";
        for (size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + list[i].Json();
        Ask(s + "]}");
    }
    // Waits (at most the timeout) until connection n of the kind ("viewer"
    // or "file") has the events, is closed when asked, has sent the
    // batches; its record either way.
    RdvRecord Wait(int n, int events = 0, bool closed = false, int sent = 0,
                   const char* kind = "viewer", double timeout = 10) {
        char req[200];
        snprintf(req, sizeof req,
                 "{\"op\":\"wait\",\"kind\":\"%s\",\"conn\":%d,\"events\":%d,\"closed\":%s,"
                 "\"sent\":%d,\"timeout\":%g}",
                 kind, n, events, closed ? "true" : "false", sent, timeout);
        return Parse(Ask(req));
    }
    // The host sends the bytes on viewer connection n after what it queued.
    void Send(int n, const std::string& bytes) {
        Ask("{\"op\":\"send\",\"conn\":" + std::to_string(n) + ",\"hex\":\"" +
            RdvScenario::Hex(bytes) + "\"}");
    }
    // The host ends connection n.
    void Close(int n, const char* kind = "viewer") {
        Ask(std::string("{\"op\":\"close\",\"kind\":\"") + kind +
            "\",\"conn\":" + std::to_string(n) + "}");
    }

    // The answer of a wait, as rdv_host.py writes it (json.dumps).
    static RdvRecord Parse(const std::string& s) {
        RdvRecord r;
        auto value = [&](const char* key) -> size_t {
            const size_t at = s.find(std::string("\"") + key + "\": ");
            return at == std::string::npos ? at : at + strlen(key) + 4;
        };
        size_t at;
        if ((at = value("ok")) != std::string::npos) r.ok = s.compare(at, 4, "true") == 0;
        if ((at = value("closed")) != std::string::npos) r.closed = s.compare(at, 4, "true") == 0;
        if ((at = value("count")) != std::string::npos) r.count = atoi(s.c_str() + at);
        if ((at = value("sent")) != std::string::npos) r.sent = atoi(s.c_str() + at);
        if ((at = value("raw")) != std::string::npos)
            for (size_t i = at + 1; i + 1 < s.size() && s[i] != '"'; i += 2)
                r.raw += (char)strtol(s.substr(i, 2).c_str(), nullptr, 16);
        if ((at = value("events")) != std::string::npos) {
            size_t i = at + 1;  // past '['
            while (i < s.size() && s[i] != ']') {
                if (s[i] != '"') {
                    ++i;
                    continue;
                }
                std::string e;
                for (++i; i < s.size() && s[i] != '"'; ++i) {
                    if (s[i] == '\\' && s[i + 1] == 'u') {
                        e += (char)strtol(s.substr(i + 2, 4).c_str(), nullptr, 16);
                        i += 5;
                    } else if (s[i] == '\\') {
                        e += s[++i];
                    } else {
                        e += s[i];
                    }
                }
                r.events.push_back(e);
                ++i;
            }
        }
        return r;
    }
};

// Whether the bytes lie in [from, to). Read byte by byte without the
// address sanitizer's checks: freed blocks and red zones are searched too.
__attribute__((no_sanitize("address"))) inline bool RdvRangeHolds(const unsigned char* from,
                                                                  const unsigned char* to,
                                                                  const char* bytes,
                                                                  size_t length) {
    if (!length || (size_t)(to - from) < length) return false;
    for (const unsigned char* p = from; p + length <= to; ++p) {
        if (*p != (unsigned char)bytes[0]) continue;
        size_t i = 1;
        while (i < length && p[i] == (unsigned char)bytes[i]) ++i;
        if (i == length) return true;
    }
    return false;
}

// Whether an anonymous writable mapping of the process (the heap, the PC's
// memory) holds the bytes anywhere, freed blocks included; with stack set,
// the main stack too, below the caller's frame as well (what calls that
// returned left there). Give the bytes from a literal: a copy on the heap
// would be found. Mappings above 256 MB (the address sanitizer's shadow)
// are not searched.
inline bool RdvMemoryHolds(const char* bytes, size_t length, bool stack = false) {
    FILE* maps = fopen("/proc/self/maps", "r");
    if (!maps) return false;
    bool found = false;
    char line[512];
    while (!found && fgets(line, sizeof line, maps)) {
        unsigned long from, to;
        char perms[8] = "", path[256] = "";
        if (sscanf(line, "%lx-%lx %7s %*s %*s %*s %255s", &from, &to, perms, path) < 3) continue;
        if (perms[0] != 'r' || perms[1] != 'w') continue;
        if (path[0] && strcmp(path, "[heap]") != 0 && !(stack && !strcmp(path, "[stack]")))
            continue;
        if (to - from > (256ul << 20)) continue;
        found = RdvRangeHolds((const unsigned char*)from, (const unsigned char*)to, bytes, length);
    }
    fclose(maps);
    return found;
}

// The sockets the test process holds open: the PC's sockets are among them,
// so one the program leaves open shows here.
inline int RdvOpenSockets() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = d ? readdir(d) : nullptr) {
        char link[64] = "";
        const std::string path = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t got = readlink(path.c_str(), link, sizeof link - 1);
        n += got > 0 && !strncmp(link, "socket:", 7);
    }
    if (d) closedir(d);
    return n;
}
