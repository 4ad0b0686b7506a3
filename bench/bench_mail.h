// What the mail benchmarks share: the reference kept running in a child
// process for the whole run (so that its start is not timed), spoken to a
// line at a time, and the mail folder C:\MAIL on the test PC's drive C.
#pragma once
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/dosrt.h"
#include "pc/pctest.h"

// A child process with a pipe to its standard input and one from its
// standard output.
struct BenchChild {
    pid_t pid = -1;
    FILE* in = nullptr;   // its standard input
    FILE* out = nullptr;  // its standard output
    explicit BenchChild(const std::vector<std::string>& args) {
        int to[2], from[2];
        if (pipe(to) || pipe(from)) return;
        pid = fork();
        if (pid == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            close(to[1]);
            close(from[0]);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back((char*)a.c_str());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(to[0]);
        close(from[1]);
        in = fdopen(to[1], "w");
        out = fdopen(from[0], "r");
    }
    // The next line it wrote, with its line end; "" when it wrote none.
    std::string Line() {
        char b[512] = "";
        if (!out || !fgets(b, sizeof b, out)) return "";
        return b;
    }
    // One line written to it and its answer read.
    std::string Ask(const char* line) {
        if (!in) return "";
        fputs(line, in);
        fflush(in);
        return Line();
    }
    ~BenchChild() {
        if (in) fclose(in);
        if (out) fclose(out);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// C:\MAIL made on the running PC's drive C: the host folder it stands in.
inline std::string BenchMailFolder() {
    dos_mkdir("C:\\MAIL");
    return std::string(PcTestDrivePath(2)) + "/MAIL";
}
