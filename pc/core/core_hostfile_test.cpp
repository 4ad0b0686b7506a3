// Host files the PC itself reads -- its profile, the [net] Hosts file, the
// input script, the font service's glyph file -- are used only when they are
// regular files of a bounded size. A named pipe nobody writes, /dev/zero, a
// directory and a file above the bound are refused at once: none blocks the
// PC or feeds it without end. (A watchdog opens the pipe's other end should a
// reader block, so that a fault fails the test instead of hanging it.)
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "machine.h"
#include "pc/pcsock.h"
#include "pc/pctest.h"
#include "pc/pctest_files.h"
#include "script_impl.h"

namespace {

struct BadFiles {
    std::string dir = PcTestTempDir("pchostfile");
    std::string fifo = dir + "/fifo", big = dir + "/big", sub = dir + "/sub";
    BadFiles() {
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_EQ(mkdir(sub.c_str(), 0700), 0);
        // A name the readers would find, then more than any bound holds.
        PcTestWriteFile(big, "127.0.0.1 big.test\n[dos]\nVersion=5.0\n");
        EXPECT_EQ(truncate(big.c_str(), 9 << 20), 0);
    }
    ~BadFiles() { (void)system(("rm -rf '" + dir + "'").c_str()); }
    std::vector<std::string> All() const { return {fifo, "/dev/zero", sub, big}; }
};

// Runs fn; answers false when it blocked (more than five seconds), after
// letting it go on by opening the pipe for writing.
template <class F>
bool RunsWithoutBlocking(const std::string& fifo, F fn) {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false, blocked = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mu);
        while (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
            blocked = true;
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
    });
    fn();
    {
        std::lock_guard<std::mutex> lock(mu);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    return !blocked;
}

TEST(HostFiles, APipeADeviceADirectoryOrTooLargeIsNoProfile) {
    BadFiles bad;
    for (const std::string& path : bad.All()) {
        PcTestConfig c{};
        c.profile = path.c_str();
        int ok = -1;
        EXPECT_TRUE(RunsWithoutBlocking(bad.fifo, [&] {
            PcTestMachine pc(&c);
            ok = pc.ok;
        })) << path;
        EXPECT_EQ(ok, 0) << path;
    }
}

TEST(HostFiles, APipeADeviceADirectoryOrTooLargeIsNoScript) {
    BadFiles bad;
    for (const std::string& path : bad.All()) {
        std::vector<ScriptCmd> cmds;
        int ok = -1;
        EXPECT_TRUE(RunsWithoutBlocking(bad.fifo, [&] { ok = ScriptLoad(path.c_str(), &cmds); }))
            << path;
        EXPECT_EQ(ok, 0) << path;
    }
}

// The name is looked up in the hosts file only when that is a plain file of
// at most 1 MB (here the first line of the large file names it).
TEST(HostFiles, APipeADeviceADirectoryOrTooLargeIsNoHostsFile) {
    BadFiles bad;
    const std::string good = bad.dir + "/hosts";
    PcTestWriteFile(good, "127.0.0.1 big.test\n");
    std::vector<std::string> files = bad.All();
    files.push_back(good);
    for (const std::string& path : files) {
        const std::string profile = "[drivers]\nLoad=DARAR.URI\n[net]\nHosts=" + path + "\n";
        PcTestConfig c{};
        c.profile_text = profile.c_str();
        PcTestMachine pc(&c);
        ASSERT_TRUE(pc.ok);
        uint32_t far = 1;
        EXPECT_TRUE(RunsWithoutBlocking(bad.fifo, [&] { far = PcSockGetHostByName("big.test"); }))
            << path;
        if (path == good)
            EXPECT_NE(far, 0u);
        else
            EXPECT_EQ(far, 0u) << path;
    }
}

// A glyph file the profile names that is no plain file is passed over for the
// built one, without waiting on it.
TEST(HostFiles, APipeOrADeviceIsNoGlyphFile) {
    BadFiles bad;
    for (const std::string& path : {bad.fifo, std::string("/dev/zero")}) {
        const std::string profile = "[dos]\nKanjiFont=" + path + "\n";
        PcTestConfig c{};
        c.profile_text = profile.c_str();
        PcTestMachine pc(&c);
        ASSERT_TRUE(pc.ok);
        PcRegs r{};
        uint8_t* buf = PcConvPtr(0x7000 * 16);
        EXPECT_TRUE(RunsWithoutBlocking(bad.fifo, [&] {
            r.ax = 0x5000;
            r.bx = 0x0100;
            r.dx = 0x1010;
            PcInt86(0x15, &r);
            if (r.eflags & PC_FLAG_CF) return;
            const uint16_t seg = r.es, off = r.bx;
            r = PcRegs{};
            r.cx = 0x88A0;  // the first kanji of JIS level 1
            r.es = 0x7000;
            r.si = 0;
            PcFarCallReal(seg, off, &r);
        })) << path;
        EXPECT_EQ(r.al, 0) << path;
        int ink = 0;
        for (int i = 0; i < 32; ++i) ink += buf[i] != 0;
        EXPECT_GT(ink, 0) << path;
    }
}

}  // namespace
