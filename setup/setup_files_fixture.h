// The start-up file, protocol.ini and copy steps on a test PC: drive C a
// folder the test keeps (so that a writer killed in a child process leaves
// its files for the parent to look at), drive A a diskette folder when
// asked for, the PC's boot drive and DOS version from its profile, and the
// window system started from the build's drive tree (drive D) so that the
// steps' message boxes are real ones, answered by the dialog driver.
#pragma once
#include <gtest/gtest.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>

#include "pc/pctest_dos.h"
#include "pc/pctest_files.h"
#include "setup_files.h"
#include "setup_test_fixture.h"
#include "test_files.h"

namespace setuptest {

inline int32_t FilesMainProc(VuHandle w, uint32_t msg, uint32_t p1, uint32_t p2) {
    return VuDefWindowProc(w, msg, p1, p2);
}

struct SetupFiles : ::testing::Test {
    std::string c, a;  // host folders of drives C and A
    std::string profile, env;
    std::unique_ptr<PcTestMachine> pc;
    QueueRec* queue = nullptr;
    DialogDriver driver;
    bool started = false;

    void SetUp() override {
        c = TestMakeDir("setupc");
        a = TestMakeDir("setupa");
        ASSERT_FALSE(c.empty() || a.empty());
    }
    void TearDown() override {
        Stop();
        TestRemoveDir(c);
        TestRemoveDir(a);
    }
    std::string C(const std::string& name) const { return c + "/" + name; }
    std::string A(const std::string& name) const { return a + "/" + name; }
    // Host calls of each test's own (its file defines them): a folder made,
    // both drives emptied, fn run in a child process killed at its step-th
    // DOS call that changes a file (the child's exit code, 9 when killed).
    void Dir(const std::string& path) { TestMakeOneDir(path); }
    void Clear() {
        TestEmptyDir(c);
        TestEmptyDir(a);
    }
    int RunKilledAt(int step, const std::function<void(int)>& fn) {
        return TestRunInChild([&] { fn(step); });
    }

    // The PC with boot drive and DOS version ("6.20" the PC's own); window:
    // the window system started, so that message boxes can come up.
    void Boot(char boot = 'C', const char* version = "6.20", bool window = true) {
        std::string ini = PcTestReadFile(NIMBRO_DRIVE_C "/NIMBRO/MICROVU.INI");
        ASSERT_FALSE(ini.empty());
        for (size_t at; (at = ini.find("C:\\NIMBRO")) != std::string::npos;) ini[at] = 'D';
        PcTestWriteFile(C("MICROVU.INI"), ini);
        profile = std::string("[dos]\nBootDrive=") + boot + "\nVersion=" + version + "\n";
        env =
            std::string("MVU_INI=C:\\MICROVU.INI") + '\0' + "COMSPEC=D:\\COMMAND.COM" + '\0' + '\0';
        PcTestConfig cfg{};
        cfg.drives[0] = a.c_str();
        cfg.drives[2] = c.c_str();
        cfg.drives[3] = NIMBRO_DRIVE_C;
        cfg.environment = env.data();
        cfg.profile_text = profile.c_str();
        pc = std::make_unique<PcTestMachine>(&cfg);
        ASSERT_TRUE(pc->ok);
        memset(&g_SetupPaths, 0, sizeof g_SetupPaths);
        memset(&g_SetupState, 0, sizeof g_SetupState);
        memset(&g_SetupValues, 0, sizeof g_SetupValues);
        g_Setup = SetupRun{};
        if (!window) return;
        g_Setup.anchor = VuInitialize(0);
        ASSERT_NE(g_Setup.anchor, nullptr);
        started = true;
        queue = VuCreateQueue(g_Setup.anchor, 20);
        ASSERT_NE(queue, nullptr);
        ASSERT_TRUE(
            VuRegisterClass(g_Setup.anchor, VuClassName("SetupFilesMain"), FilesMainProc, 4, 0));
        g_Setup.main =
            VuCreateWindow(VU_HWND_DESKTOP, VuClassName("SetupFilesMain"), "", 0x80000000, 0, 0,
                           640, 480, 0, VU_HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(g_Setup.main, 0u);
        driver.Start(g_Setup.anchor);
    }
    void Stop() {
        if (started) {
            driver.Stop(g_Setup.anchor);
            if (g_Setup.main) VuDestroyWindow(g_Setup.main);
            if (queue) VuDestroyQueue(queue);
            VuTerminate(g_Setup.anchor);
            started = false;
        }
        queue = nullptr;
        g_Setup = SetupRun{};
        pc.reset();
    }
    // Every step queued must have run.
    void ExpectDriverDone() {
        EXPECT_TRUE(driver.steps.empty())
            << driver.steps.size() << " steps left, the first on "
            << (driver.steps.empty() ? 0 : driver.steps.front().dialog);
        driver.steps.clear();
    }
    // The message boxes' texts, each answered with its first button.
    std::vector<std::string> messages;
    void AnswerBoxes(int n) {
        messages.assign((size_t)n, "");
        for (int i = 0; i < n; i++) driver.Answer(&messages[(size_t)i], nullptr);
    }
};

// Line feeds made CR LF, as a text stream writes them.
inline std::string CrLf(const std::string& lf) {
    std::string out;
    for (char ch : lf) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

}  // namespace setuptest
