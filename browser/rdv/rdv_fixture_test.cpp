// The viewer's test fixture: the host answers the handshake and the login
// as the wire describes them, and a viewer page on it shows one screen.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rdv_fixture.h"

const int g_StubDialUp = 0;

namespace {

using ViewerFixture = RdvTest;

// A plain client of the host, on the host's own side of the PC.
struct Client {
    int fd = -1;
    Client() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(25345);
        inet_pton(AF_INET, RdvTest::host.address.c_str(), &a.sin_addr);
        // A host that says nothing fails the test instead of holding it.
        const timeval wait = {10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (connect(fd, (sockaddr*)&a, sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~Client() {
        if (fd >= 0) close(fd);
    }
    void Put(const std::string& b) { ASSERT_EQ(write(fd, b.data(), b.size()), (ssize_t)b.size()); }
    std::string Get(size_t n) {
        std::string out;
        char b[256];
        while (out.size() < n) {
            const ssize_t got = read(fd, b, std::min(sizeof b, n - out.size()));
            if (got <= 0) break;
            out.append(b, (size_t)got);
        }
        return out;
    }
};

TEST_F(ViewerFixture, HostRunsTheLoginAndRecordsTheEvents) {
    RdvScenario s;
    s.width = 801;
    s.height = 300;
    s.login = true;
    s.user = "ann";
    s.secret = "twenty characters!!!";  // cut to 16
    s.challenge = std::string("\x11\x22\x33\x44", 4);
    s.updates = {std::string("\x52\x10\x20\x00", 4)};
    Scenario(s);
    Client c;
    ASSERT_GE(c.fd, 0);
    c.Put(std::string("\x02\x50", 2));
    EXPECT_EQ(c.Get(2), std::string("\x02\x50", 2));
    EXPECT_EQ(c.Get(4), std::string("\x21\x03\x2c\x01", 4));
    EXPECT_EQ(c.Get(1), std::string("\x01", 1));
    const std::string challenge = c.Get(4);
    EXPECT_EQ(challenge, s.challenge);
    const std::string random("\x01\x02\x03\x04", 4);
    std::string user("ann");
    user.resize(16, '\0');
    // A wrong digest first: refused (1), then the right one: accepted (0).
    c.Put(user + std::string(16, 'x') + random);
    EXPECT_EQ(c.Get(1), std::string("\x01", 1));
    // MD5(random + password + challenge) and MD5(challenge + password +
    // random), by Python's hashlib.
    c.Put(user +
          std::string("\x2b\x89\x45\x42\xd0\x1b\x6b\x34\x4d\x7e\xbe\xfa\xe9\x9e\xd7\x57", 16) +
          random);
    EXPECT_EQ(c.Get(1), std::string("\x00", 1));
    EXPECT_EQ(c.Get(16),
              std::string("\x5d\x91\xb5\x98\x2c\x7f\xcd\xc4\xa4\x4a\x78\xba\x88\xb8\xd1\xf5", 16));
    // Pointer 300, 260; Ctrl+Alt+Del; left down; the update request.
    c.Put(std::string("\x04\x2c\x04\x11\x68\x7f\x02\x0f", 8));
    EXPECT_EQ(c.Get(4), s.updates[0]);
    c.Put(std::string("\x01", 1));
    close(c.fd);
    c.fd = -1;
    const RdvRecord r = WaitClosed(1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"offer 2 80", "login user=ann bad", "login user=ann ok",
                                        "pointer 300 260", "key 0x68 127", "left down", "update",
                                        "disconnect", "closed"}));
    EXPECT_EQ(r.sent, 1);
}

TEST_F(ViewerFixture, AViewerPageShowsTheHostsScreen) {
    RdvScenario s;
    s.width = 32;
    s.height = 24;
    // The whole screen in 4-bit colour 9 (palette index 2), then the pixel
    // (16, 3) in colour 4 (palette index 96).
    s.updates = {std::string("\x93\x00\x00\x00\x20\x18\x00", 7) +
                 std::string("\x42\x10\x03\x00", 4)};
    Scenario(s);
    Navigate(ViewerPage());
    ViewerElement* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(DocViewerActive(g_TopFrame));
    EXPECT_EQ(viewer->screenWidth, 32);
    EXPECT_EQ(viewer->screenHeight, 24);
    ASSERT_TRUE(Show(1));
    ASSERT_NE(viewer->frameBuffer, nullptr);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(viewer->frameBuffer[(23 - y) * 32 + x], x == 16 && y == 3 ? 96 : 2)
                << x << ", " << y;
    EXPECT_EQ(ViewerTimers(), 2);
    // The viewer ends as a navigation away ends it: the host sees the
    // disconnect byte and the connection closed.
    Navigate(Url("away.html"));
    EXPECT_FALSE(DocViewerActive(g_TopFrame));
    const RdvRecord r = WaitClosed(1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.events, (std::vector<std::string>{"offer 2 80", "update", "disconnect", "closed"}));
    EXPECT_EQ(ViewerTimers(), 0);
}

// The memory search finds a secret in a heap block, and no longer once the
// block is cleared.
TEST_F(ViewerFixture, TheMemorySearchFindsAHeapCopy) {
    static const char kMasked[] = "*6;4.?>)?9(?.wck";  // each byte ^ 0x5A
    const size_t n = sizeof kMasked - 1;
    EXPECT_FALSE(RdvMemoryHolds("plantedsecret-91", n));
    char* block = (char*)VuAlloc(64);
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < n; ++i) block[i] = RdvMasked::Mask(kMasked[i]);
    EXPECT_TRUE(RdvMemoryHolds("plantedsecret-91", n));
    volatile char* v = block;
    for (size_t i = 0; i < n; ++i) v[i] = 0;
    EXPECT_FALSE(RdvMemoryHolds("plantedsecret-91", n));
    VuFree(block);
}

// A host whose starter is killed ends too: the write end of a pipe that
// only the starter and the host hold reads as closed once both are gone.
TEST(ViewerHost, EndsWithTheProcessThatStartedIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t starter = fork();
    if (starter == 0) {
        close(fds[0]);
        RdvHost host;
        const bool started = host.Start(NIMBRO_RDV_DATA "/rdv_host.py");
        const std::string line =
            (started ? "up " : "down ") + std::to_string(host.pid) + " " + host.dir + "\n";
        if (write(fds[1], line.data(), line.size()) != (ssize_t)line.size()) _exit(1);
        for (;;) pause();  // until killed
    }
    close(fds[1]);
    ASSERT_GT(starter, 0);
    std::string line;
    char c;
    pollfd p = {fds[0], POLLIN, 0};
    while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ASSERT_EQ(line.rfind("up ", 0), 0u) << line;
    const pid_t host = (pid_t)atoi(line.c_str() + 3);
    TestDirsRemovedAtEnd::dirs.push_back(line.substr(line.find(' ', 3) + 1));
    kill(starter, SIGKILL);
    waitpid(starter, nullptr, 0);
    // The host's end closes the last write end: the read wakes at once.
    const bool ended = poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 0;
    if (!ended) kill(host, SIGKILL);  // not left behind by this test
    EXPECT_TRUE(ended) << "the host is still running";
    close(fds[0]);
}

}  // namespace
