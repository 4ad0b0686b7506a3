// Network test support on the host, for the tests and benchmarks of every
// layer: servers written in Python started on loopback, and a test PC with
// the socket driver loaded.
#pragma once
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/pctest.h"

// Python: a quiet request handler that serves the folder sys.argv[1]
// (imports http.server and sys). Scripts subclass it or use it as it is.
inline const char* PcTestQuietHandlerPython() {
    return "import http.server, sys\n"
           "root = sys.argv[1]\n"
           "class QuietHandler(http.server.SimpleHTTPRequestHandler):\n"
           "    def __init__(self, *a, **k):\n"
           "        super().__init__(*a, directory=root, **k)\n"
           "    def log_message(self, *a):\n"
           "        pass\n";
}

// A Python script run with a folder as its one argument. The script prints
// the ports it listens on, separated by spaces, on its first line (flushed);
// ports is empty when it did not start. Ended when destroyed.
struct PcTestPythonServers {
    pid_t pid = -1;
    std::vector<int> ports;
    PcTestPythonServers(const std::string& script, const std::string& dir) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execlp("python3", "python3", "-c", script.c_str(), dir.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(fds[1]);
        FILE* f = fdopen(fds[0], "r");
        char line[512] = {0};
        if (f && fgets(line, sizeof line, f)) {
            char* p = line;
            for (;;) {
                char* end;
                const long port = strtol(p, &end, 10);
                if (end == p) break;
                ports.push_back((int)port);
                p = end;
            }
        }
        if (f) fclose(f);
    }
    ~PcTestPythonServers() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    PcTestPythonServers(const PcTestPythonServers&) = delete;
    PcTestPythonServers& operator=(const PcTestPythonServers&) = delete;
};

// The PC profile that loads the socket driver, then extra lines.
inline std::string PcTestNetProfile(const std::string& extra = "") {
    return "[drivers]\nLoad=DARAR.URI\n" + extra;
}

// A test PC with the socket driver loaded, on the real clock or the virtual
// (with its step per clock read; 0 for the default).
struct PcTestNetMachine {
    std::string profile;
    PcTestMachine* pc = nullptr;
    explicit PcTestNetMachine(const std::string& extra = "", int real_clock = 0,
                              uint32_t clock_step_us = 0)
        : profile(PcTestNetProfile(extra)) {
        PcTestConfig c{};
        c.profile_text = profile.c_str();
        c.real_clock = real_clock;
        c.clock_step_us = clock_step_us;
        pc = new PcTestMachine(&c);
    }
    ~PcTestNetMachine() { delete pc; }
    bool ok() const { return pc && pc->ok; }
    PcTestNetMachine(const PcTestNetMachine&) = delete;
    PcTestNetMachine& operator=(const PcTestNetMachine&) = delete;
};
