// Host helpers of the mail tests: their servers (scripts of testdata run
// by Debian's python3) and the host folders those serve and record into.
#pragma once
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// A test server of the mail client: a script of testdata run by Debian's
// python3 with its arguments. ports: those it prints on its first line
// (empty when it did not start). Ended when destroyed.
struct MailPythonServer {
    pid_t pid = -1;
    std::vector<int> ports;
    MailPythonServer(const std::string& script, const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> all = {"python3", "-u",
                                        std::string(NIMBRO_MAIL_DATA "/") + script};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execv("/usr/bin/python3", argv.data());
            _exit(127);
        }
        close(fds[1]);
        FILE* f = fdopen(fds[0], "r");
        char line[512] = {0};
        if (f && fgets(line, sizeof line, f))
            for (char *p = line, *end;; p = end) {
                const long port = strtol(p, &end, 10);
                if (end == p) break;
                ports.push_back((int)port);
            }
        if (f) fclose(f);
    }
    ~MailPythonServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    MailPythonServer(const MailPythonServer&) = delete;
    MailPythonServer& operator=(const MailPythonServer&) = delete;
};

// A host folder made (its parent there).
inline void MailHostMakeDir(const std::string& path) { mkdir(path.c_str(), 0755); }
// Every file of a host folder removed (its subfolders kept), and the files
// named beside.
inline void MailHostRemoveFiles(const std::string& dir, const std::string& also = "") {
    system(("rm -f '" + dir + "'/*" + (also.empty() ? "" : " '" + also + "'")).c_str());
}
inline bool MailHostExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
