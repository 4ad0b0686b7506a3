// A test PC whose drive C: is a fresh host folder holding an installation
// directory, for the setup's profile readers and writers; and a writer run
// in a process of its own, killed at its n-th DOS call that changes a file.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "pc/pctest.h"
#include "pc/pctest_dos.h"
#include "pc/pctest_files.h"
#include "setup.h"

struct SetupProfileTest : ::testing::Test {
    std::string c;  // host folder of drive C:
    std::string env;
    PcTestMachine* pc = nullptr;
    SetupBrowserValues v{};
    SetupState s{};
    SetupPaths p{};

    void SetUp() override {
        c = PcTestTempDir("setupprof");
        ASSERT_FALSE(c.empty());
        mkdir((c + "/NIMBRO").c_str(), 0755);
        mkdir((c + "/NIMBRO/DATA").c_str(), 0755);
    }
    void TearDown() override {
        Down();
        if (!c.empty()) system(("rm -rf '" + c + "'").c_str());
    }
    // Starts the PC with the environment variables given ("NAME=value"
    // each) and fresh records for target C:\NIMBRO.
    void Boot(std::initializer_list<const char*> vars = {}) {
        Down();
        env.clear();
        for (const char* e : vars) env.append(e).push_back('\0');
        env.push_back('\0');
        PcTestConfig cfg{};
        cfg.drives[2] = c.c_str();
        cfg.environment = env.data();
        pc = new PcTestMachine(&cfg);
        ASSERT_TRUE(pc->ok);
        v = SetupBrowserValues{};
        s = SetupState{};
        p = SetupPaths{};
        strcpy(p.sourceDir, "A:\\");
        strcpy(p.targetDir, "C:\\NIMBRO");
    }
    void Down() {
        delete pc;
        pc = nullptr;
    }
    std::string Host(const std::string& rel) const { return c + "/" + rel; }
    void Write(const std::string& rel, const std::string& text) {
        PcTestWriteFile(Host(rel), text);
    }
    std::string Read(const std::string& rel) const { return PcTestReadFile(Host(rel)); }
    bool Exists(const std::string& rel) const { return access(Host(rel).c_str(), F_OK) == 0; }

    // Runs prepare (which boots the PC) and then write in a child process
    // killed at the write's step-th changing DOS call; answers the child's
    // exit code (9 killed, 0 finished and succeeded, 4 failed).
    template <typename Prepare, typename Fn>
    int KilledAt(int step, Prepare prepare, Fn write) {
        Down();
        const pid_t child = fork();
        if (child == 0) {
            prepare();
            PcTestKillAtDosStep(step);
            _exit(write() ? 0 : 4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }
};
