// The socket layer through the stub's interrupt against real servers on
// loopback: Python's http.server, Debian's dante as a SOCKS 4 proxy, and
// small proxies of our own that stall or answer wrongly. The stub's server
// runs in the test process itself, hooked on interrupt 7Ah of a test PC.
#include "br_sock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "br_settings.h"
#include "br_stub.h"
#include "br_test_net.h"
#include "pc/pcsock.h"
#include "pc/pctest.h"
#include "pc/pctest_files.h"
#include "pc/pctest_net.h"
#include "stub.h"

const int g_StubDialUp = 0;

namespace {

const char kServers[] = R"(
import socket, struct, threading, time
class H(QuietHandler):
    def do_POST(self):
        n = int(self.headers['Content-Length'])
        data = self.rfile.read(n)
        with open(root + '/posted.bin', 'wb') as f:
            f.write(data)
        self.send_response(200)
        self.send_header('Content-Length', '0')
        self.end_headers()
web = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
threading.Thread(target=web.serve_forever, daemon=True).start()
accepted = {}
def proxy(reply, name):
    l = socket.socket()
    l.bind(('127.0.0.1', 0))
    l.listen(16)
    def run():
        keep = []
        while True:
            c, _ = l.accept()
            accepted[name] = accepted.get(name, 0) + 1
            with open(root + '/accepted-' + name, 'w') as f:
                f.write(str(accepted[name]))
            keep.append(c)
            if reply is not None:
                c.recv(9)
                c.sendall(reply)
    threading.Thread(target=run, daemon=True).start()
    return l.getsockname()[1]
free = socket.socket()
free.bind(('127.0.0.1', 0))
closed = free.getsockname()[1]
free.close()
ports = [web.server_address[1], closed,
         proxy(None, 'stall'),
         proxy(bytes([4, 90, 0, 0, 0, 0, 0, 0]), 'v4'),
         proxy(bytes([0, 0, 0, 0, 0, 0, 0, 0]), 'code0'),
         proxy(bytes([0, 94, 0, 0, 0, 0, 0, 0]), 'code94'),
         proxy(bytes([0, 90, 0, 0, 0, 0, 0, 0]), 'grant')]
s = socket.socket(); s.bind(('127.0.0.1', 0)); ports.append(s.getsockname()[1]); s.close()
# A listener that never accepts, its queue full: connects to it hang.
hole = socket.socket()
hole.bind(('127.0.0.1', 0))
hole.listen(0)
fill = []
for i in range(3):
    f = socket.socket()
    f.setblocking(False)
    try:
        f.connect(hole.getsockname())
    except BlockingIOError:
        pass
    fill.append(f)
ports.append(hole.getsockname()[1])
# Proxies that read the request and reset the connection: at once, or after
# the first byte of a reply.
def resetter(first):
    l = socket.socket()
    l.bind(('127.0.0.1', 0))
    l.listen(16)
    def run():
        while True:
            c, _ = l.accept()
            c.recv(9)
            if first:
                c.sendall(first)
                time.sleep(0.2)
            c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            c.close()
    threading.Thread(target=run, daemon=True).start()
    return l.getsockname()[1]
ports.append(resetter(b''))
ports.append(resetter(bytes([0])))
# A server that answers 300 ms after the request came.
def late():
    l = socket.socket()
    l.bind(('127.0.0.1', 0))
    l.listen(16)
    def run():
        while True:
            c, _ = l.accept()
            got = b''
            while b'\r\n\r\n' not in got:
                got += c.recv(1024)
            time.sleep(0.3)
            c.sendall(b'HTTP/1.0 200 OK\r\n\r\nlate')
            c.close()
    threading.Thread(target=run, daemon=True).start()
    return l.getsockname()[1]
ports.append(late())
# A server that accepts and never reads.
ports.append(proxy(None, 'sink'))
print(' '.join(map(str, ports)), flush=True)
while True:
    time.sleep(3600)
)";

enum {
    WEB,
    CLOSED,
    STALL,
    V4,
    CODE0,
    CODE94,
    GRANT,
    DANTE,
    HOLE,
    RESET,
    RESET1,
    LATE,
    SINK,
    NPORTS
};

std::string g_dir;
int g_ports[NPORTS];
PcTestPythonServers* g_servers;
pid_t g_dante = -1;

std::vector<int> g_reports;
int g_cancelAt = -1;  // cancel at the n-th report of g_cancelCode
int g_cancelCode = PC_CONNECTING;
// A socket the callback opens when g_openAt is reported, as whatever the
// message pump runs may do.
int g_openAt = -1;
int g_opened = -1;
int Progress(int code) {
    g_reports.push_back(code);
    if (code == g_openAt && g_opened < 0) g_opened = StubSocket(2, 1, 0);
    if (code == g_cancelCode && g_cancelAt >= 0 && g_cancelAt-- == 0) return 0;
    return 1;
}
int Count(int code) {
    int n = 0;
    for (int c : g_reports) n += c == code;
    return n;
}

struct Sock : ::testing::Test {
    BrTestStubPc* pc = nullptr;
    std::string big;

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/brsock-XXXXXX";
        g_dir = mkdtemp(tmpl);
        std::mt19937 rng(7);
        std::string big(10 * 1024 * 1024, '\0');
        for (char& c : big) c = (char)rng();
        PcTestWriteFile(g_dir + "/big.bin", big);
        PcTestWriteFile(g_dir + "/PAGE.HTM", "<html>served on loopback</html>\n");
        PcTestWriteFile(g_dir + "/hosts", "127.0.0.1 www.nimbro.test web\n127.0.0.1 third.test\n");
        g_servers =
            new PcTestPythonServers(PcTestQuietHandlerPython() + std::string(kServers), g_dir);
        ASSERT_EQ(g_servers->ports.size(), (size_t)NPORTS);
        for (int i = 0; i < NPORTS; i++) g_ports[i] = g_servers->ports[i];
        PcTestWriteFile(g_dir + "/danted.conf",
                        "logoutput: " + g_dir + "/danted.log\n" +
                            "internal: 127.0.0.1 port = " + std::to_string(g_ports[DANTE]) +
                            "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n" +
                            std::string(getuid() == 0 ? "user.unprivileged: nobody\n" : "") +
                            "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                            "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n");
        g_dante = fork();
        if (g_dante == 0) {
            execlp("danted", "danted", "-f", (g_dir + "/danted.conf").c_str(), "-N", "1", "-p",
                   (g_dir + "/danted.pid").c_str(), (char*)nullptr);
            _exit(127);
        }
        // Wait until the proxy listens.
        for (int i = 0;
             i < 100 && PcTestReadFile(g_dir + "/danted.log").find("running") == std::string::npos;
             ++i)
            usleep(50000);
    }
    static void TearDownTestSuite() {
        delete g_servers;
        g_servers = nullptr;
        if (g_dante > 0) {
            kill(g_dante, SIGTERM);
            waitpid(g_dante, nullptr, 0);
        }
        system(("rm -rf '" + g_dir + "'").c_str());
    }

    void SetUp() override {
        ASSERT_GT(g_ports[WEB], 0) << "python3 did not start";
        // The proxies answer in real time, the socket layer's polls wait in
        // PC time: a small clock step makes each of its 100 ms waits take
        // thousands of clock reads, so that its patience (50 polls, two
        // restarts) lasts in real time however fast the PC answers a call.
        pc = new BrTestStubPc("[net]\nConnectTimeout=2\nHosts=" + g_dir + "/hosts\n", 0, 10);
        ASSERT_TRUE(pc->ok());
        g_Settings.socksserver = nullptr;
        g_reports.clear();
        g_cancelAt = -1;
        g_cancelCode = PC_CONNECTING;
        g_openAt = g_opened = -1;
        g_ProgressCallback = Progress;
        g_LoadStatus = LS_LOADING;
    }
    void TearDown() override {
        g_ProgressCallback = nullptr;
        delete pc;
    }

    // GET path on a new connection; the whole answer, or "(failed)".
    std::string Get(const char* host, int port, const std::string& path) {
        bool sent = true;
        const std::string got = BrTestGet(host, port, path, &sent);
        EXPECT_TRUE(sent);
        return got;
    }
    static std::string Body(const std::string& answer) { return BrTestBody(answer); }
};

TEST_F(Sock, PlainFetchAndTenMegabytes) {
    EXPECT_EQ(Body(Get("127.0.0.1", g_ports[WEB], "/PAGE.HTM")),
              "<html>served on loopback</html>\n");
    EXPECT_EQ(Count(PC_RESOLVING), 0);  // a dotted address never goes to the resolver
    const std::string got = Body(Get("127.0.0.1", g_ports[WEB], "/big.bin"));
    EXPECT_TRUE(got == PcTestReadFile(g_dir + "/big.bin")) << "received " << got.size() << " bytes";
}

// DOS time of day in milliseconds (hundredths read); the test PC's clock is
// virtual, moved only by what the code reads of it.
uint32_t PcTimeMs() {
    PcRegs r{};
    r.ah = 0x2C;
    PcInt86(0x21, &r);
    return ((r.ch * 60u + r.cl) * 60u + r.dh) * 1000u + r.dl * 10u;
}

TEST_F(Sock, AWaitEndsWithTheAnswerNotWithItsPeriod) {
    // The answer comes 300 ms after the request; the receive waits for it.
    // A wait that slept its 100 ms on the PC's clock would move that clock
    // by a period each round; one that waits on the socket leaves it.
    const uint32_t before = PcTimeMs();
    const std::string got = Get("127.0.0.1", g_ports[LATE], "/");
    const uint32_t spent = PcTimeMs() - before;
    EXPECT_EQ(Body(got), "late");
    EXPECT_GE(Count(PC_RECEIVING), 1);  // it did wait
    EXPECT_LT(spent, 100u);
}

// A send that never came back would hang the test: it fails instead, and
// takes its servers with it.
void NoReturn(int) {
    const char m[] = "SockSendAll did not return\n";
    write(2, m, sizeof m - 1);
    for (pid_t p : {g_servers ? g_servers->pid : -1, g_dante})
        if (p > 0) kill(p, SIGTERM);
    _exit(1);
}

TEST_F(Sock, ASendToAPeerThatStopsReadingAsksTheCallback) {
    const int32_t s = SockConnect("127.0.0.1", (uint16_t)g_ports[SINK]);
    ASSERT_GE(s, 0);
    // More than the buffers of both ends hold.
    const std::string lots(32 << 20, 'x');
    g_cancelCode = PC_POLL;
    g_cancelAt = 2;
    signal(SIGALRM, NoReturn);
    alarm(120);
    EXPECT_FALSE(SockSendAll(s, lots.data(), (int32_t)lots.size()));
    alarm(0);
    EXPECT_EQ(g_LoadStatus, LS_CANCELLED);
    EXPECT_EQ(Count(PC_POLL), 3);  // two rounds went on, the third cancelled
    EXPECT_EQ(Count(PC_SEND_ERROR), 0);
    SockClose(s);
    const int16_t n = StubSocket(2, 1, 0);
    EXPECT_EQ(n, 1);  // nothing else stays open
    StubCloseSocket(n);
}

// A proxy that resets the connection instead of answering makes the reply's
// read fail: the socket is closed once, by the connect. The callback opens a
// socket of its own when the failure is reported; that one stays open.
TEST_F(Sock, AFailedProxyReplyClosesTheSocketOnce) {
    for (int port : {g_ports[RESET], g_ports[RESET1]}) {
        std::string proxy = "127.0.0.1:" + std::to_string(port);
        g_Settings.socksserver = proxy.data();
        g_reports.clear();
        g_openAt = PC_RECV_ERROR;
        g_opened = -1;
        EXPECT_EQ(SockConnect("127.0.0.1", 80), -1) << port;
        EXPECT_EQ(Count(PC_RECV_ERROR), 1) << port;
        EXPECT_EQ(Count(PC_CONNECT_ERROR), 1) << port;
        ASSERT_GE(g_opened, 0) << port;
        EXPECT_EQ(StubCloseSocket(g_opened), 0) << port << ": the callback's socket was closed";
        const int16_t n = StubSocket(2, 1, 0);
        EXPECT_EQ(n, 1) << port;  // nothing else stays open
        StubCloseSocket(n);
    }
    // The same through the steps of a request.
    std::string proxy = "127.0.0.1:" + std::to_string(g_ports[RESET]);
    g_Settings.socksserver = proxy.data();
    g_reports.clear();
    g_opened = -1;
    LoadRequest q{};
    q.socket = -1;
    SockOpenRequest(&q, "127.0.0.1", 80);
    ASSERT_GE(q.socket, 0);
    for (int rounds = 0; !(rounds ? SockContinueConnect(&q) : SockStartConnect(&q)) && rounds < 200;
         ++rounds)
        StubWaitSocket(q.socket, STUB_WAIT_READ, 100);
    EXPECT_EQ(q.state, LR_FAILED);
    EXPECT_EQ(q.socket, -1);
    EXPECT_EQ(g_SockOpenCount, 0);
    EXPECT_EQ(Count(PC_RECV_ERROR), 1);
    ASSERT_GE(g_opened, 0);
    EXPECT_EQ(StubCloseSocket(g_opened), 0) << "the callback's socket was closed";
}

// A peer that resets the connection: the single receive closes the socket
// itself and says so with a value other than the orderly close's -1, so that
// the caller does not close the number again.
TEST_F(Sock, AReceiveThatFailsClosesOnceAndSaysSo) {
    const int32_t s = SockConnect("127.0.0.1", (uint16_t)g_ports[RESET]);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(SockSendAll(s, "123456789", 9));
    g_reports.clear();
    char c;
    int32_t got = 0;
    for (int rounds = 0; got == 0 && rounds < 200; ++rounds) {
        got = SockReceiveOnce(s, &c, 1);
        if (got == 0) StubWaitSocket(s, STUB_WAIT_READ, 100);
    }
    EXPECT_LT(got, 0);
    EXPECT_NE(got, -1);
    EXPECT_EQ(Count(PC_RECV_ERROR), 1);
    EXPECT_NE(StubCloseSocket(s), 0) << "the socket was still open";
    const int16_t n = StubSocket(2, 1, 0);
    EXPECT_EQ(n, 1);  // nothing else stays open
    StubCloseSocket(n);
}

TEST_F(Sock, SendsTenMegabytes) {
    // The whole file out in pieces, to a peer that reads it all: the server
    // answers a request it could parse only after the body arrived whole.
    const int32_t s = SockConnect("127.0.0.1", (uint16_t)g_ports[WEB]);
    ASSERT_GE(s, 0);
    const std::string big = PcTestReadFile(g_dir + "/big.bin");
    const std::string head =
        "POST /PAGE.HTM HTTP/1.0\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n";
    EXPECT_TRUE(SockSendAll(s, head.data(), (int32_t)head.size()));
    EXPECT_TRUE(SockSendAll(s, big.data(), (int32_t)big.size()));
    char buf[64] = {0};
    EXPECT_GT(SockReceive(s, buf, 12), 0);
    EXPECT_EQ(std::string(buf, 12), "HTTP/1.0 200");
    SockClose(s);
    EXPECT_TRUE(PcTestReadFile(g_dir + "/posted.bin") == big);
}

TEST_F(Sock, NamesThroughTheHostsTableAndTheCache) {
    uint32_t a = 0;
    const char* names[] = {"www.nimbro.test", "web", "third.test"};
    for (const char* n : names) {
        ASSERT_TRUE(SockResolveHost(n, &a)) << n;
        EXPECT_EQ(a, 0x0100007Fu);
    }
    EXPECT_EQ(Count(PC_RESOLVING), 3);
    ASSERT_TRUE(SockResolveHost("third.test", &a));
    ASSERT_TRUE(SockResolveHost("web", &a));
    EXPECT_EQ(Count(PC_RESOLVING), 3);  // the last two are cached
    ASSERT_TRUE(SockResolveHost("www.nimbro.test", &a));
    EXPECT_EQ(Count(PC_RESOLVING), 4);  // the first was replaced
    EXPECT_FALSE(SockResolveHost("nosuch.invalid", &a));
    EXPECT_EQ(Count(PC_HOST_NOT_FOUND), 1);
    // A name longer than the field is refused, not cut to another name.
    EXPECT_FALSE(SockResolveHost(std::string(300, 'w').c_str(), &a));
    EXPECT_EQ(Body(Get("www.nimbro.test", g_ports[WEB], "/PAGE.HTM")),
              "<html>served on loopback</html>\n");
}

TEST_F(Sock, DottedAddresses) {
    struct {
        const char* text;
        bool ok;
        uint32_t address;
    } cases[] = {
        {"10.1.2.3", true, 3u << 24 | 2u << 16 | 1u << 8 | 10u},
        {"255.255.255.255", true, 0xFFFFFFFFu},
        {"0.0.0.0", true, 0},
        {" 127.0.0.1 ", true, 0x0100007Fu},
        {"", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1..2.3", false, 0},
        {"99999999999.1.1.1", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t a = 12345;
        EXPECT_EQ(SockResolveHost(c.text, &a), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a, c.address) << c.text;
        }
    }
    EXPECT_EQ(Count(PC_RESOLVING), 0);
}

TEST_F(Sock, RefusedAndTimedOutConnects) {
    EXPECT_EQ(SockConnect("127.0.0.1", (uint16_t)g_ports[CLOSED]), -1);
    EXPECT_EQ(Count(PC_CONNECT_ERROR), 1);
    // An address that never answers: the library's time-out ends the rounds.
    g_reports.clear();
    EXPECT_EQ(SockConnect("127.0.0.1", (uint16_t)g_ports[HOLE]), -1);
    EXPECT_EQ(Count(PC_CONNECT_ERROR), 1);
    EXPECT_GE(Count(PC_CONNECTING), 10);  // rounds of 100 ms up to the 2 s time-out
    // Nothing stays open: the next socket is the first number again.
    const int16_t s = StubSocket(2, 1, 0);
    EXPECT_EQ(s, 1);
    StubCloseSocket(s);
}

TEST_F(Sock, CancelDuringAConnectLeavesNoSocket) {
    g_cancelAt = 2;
    EXPECT_EQ(SockConnect("127.0.0.1", (uint16_t)g_ports[HOLE]), -1);
    EXPECT_EQ(g_LoadStatus, LS_CANCELLED);
    const int16_t s = StubSocket(2, 1, 0);
    EXPECT_EQ(s, 1);
    StubCloseSocket(s);
}

TEST_F(Sock, RequestStepsThroughTheirStates) {
    LoadRequest q{};
    q.socket = -1;
    ASSERT_EQ(SockOpenRequest(&q, "127.0.0.1", (uint16_t)g_ports[WEB]), 1);
    ASSERT_GE(q.socket, 0);
    EXPECT_EQ(g_SockOpenCount, 1);
    EXPECT_EQ(q.address[0], 2);
    int rounds = 0;
    if (!SockStartConnect(&q)) {
        EXPECT_EQ(q.state, LR_CONNECTING);
        // Each try waits until the connect has ended, at most 0.1 s.
        while (!SockContinueConnect(&q) && rounds < 600)
            ++rounds, StubWaitSocket(q.socket, STUB_WAIT_WRITE, 100), PcPoll();
    }
    ASSERT_EQ(q.state, LR_SENDING);
    const char req[] = "GET /PAGE.HTM HTTP/1.0\r\n\r\n";
    ASSERT_TRUE(SockSendAll(q.socket, req, sizeof req - 1));
    std::string got;
    char buf[512];
    for (;;) {
        const int32_t n = SockReceiveRequest(&q, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            ASSERT_EQ(g_StubError, STUB_EWOULDBLOCK);
            PcPoll();
            continue;
        }
        got.append(buf, (size_t)n);
    }
    EXPECT_EQ(Body(got), "<html>served on loopback</html>\n");
    SockCloseRequest(&q);
    EXPECT_EQ(q.socket, -1);
    EXPECT_EQ(g_SockOpenCount, 0);
    // A refused connect fails the request and closes its socket.
    LoadRequest r{};
    r.socket = -1;
    SockOpenRequest(&r, "127.0.0.1", (uint16_t)g_ports[CLOSED]);
    ASSERT_GE(r.socket, 0);
    rounds = 0;
    if (!SockStartConnect(&r)) {
        while (!SockContinueConnect(&r) && rounds < 600)
            ++rounds, StubWaitSocket(r.socket, STUB_WAIT_WRITE, 100), PcPoll();
    }
    EXPECT_EQ(r.state, LR_FAILED);
    EXPECT_EQ(r.socket, -1);
    EXPECT_EQ(g_SockOpenCount, 0);
}

TEST_F(Sock, ThroughDante) {
    std::string proxy = "127.0.0.1:" + std::to_string(g_ports[DANTE]);
    g_Settings.socksserver = proxy.data();
    EXPECT_EQ(Body(Get("127.0.0.1", g_ports[WEB], "/PAGE.HTM")),
              "<html>served on loopback</html>\n");
    EXPECT_TRUE(Body(Get("www.nimbro.test", g_ports[WEB], "/big.bin")) ==
                PcTestReadFile(g_dir + "/big.bin"));
    // The proxy cannot reach the target: refused.
    g_reports.clear();
    EXPECT_EQ(Get("127.0.0.1", g_ports[CLOSED], "/"), "(failed)");
    EXPECT_EQ(Count(PC_CONNECT_ERROR), 1);
}

TEST_F(Sock, OnlyAVersionZeroCode90ReplyGrants) {
    struct {
        int port;
        bool granted;
    } cases[] = {{g_ports[GRANT], true},
                 {g_ports[V4], false},
                 {g_ports[CODE0], false},
                 {g_ports[CODE94], false}};
    for (const auto& c : cases) {
        std::string proxy = "socks://127.0.0.1:" + std::to_string(c.port);
        g_Settings.socksserver = proxy.data();
        const int32_t s = SockConnect("127.0.0.1", 80);
        EXPECT_EQ(s >= 0, c.granted) << c.port;
        if (s >= 0) SockClose(s);
    }
}

TEST_F(Sock, AStalledProxyTimesOut) {
    std::string proxy = "127.0.0.1:" + std::to_string(g_ports[STALL]);
    g_Settings.socksserver = proxy.data();
    const std::string before = PcTestReadFile(g_dir + "/accepted-stall");
    EXPECT_EQ(SockConnect("127.0.0.1", 80), -1);
    EXPECT_EQ(Count(PC_CONNECT_ERROR), 1);
    // Three tries of 51 polls each, every one on a fresh connection. The
    // proxy notes each accept in its own time: give it a moment to write.
    int tries = 0;
    for (int wait = 0; wait < 200; ++wait) {
        tries = atoi(PcTestReadFile(g_dir + "/accepted-stall").c_str()) - atoi(before.c_str());
        if (tries >= 3) break;
        usleep(10000);
    }
    EXPECT_EQ(tries, 3);
    EXPECT_GE(Count(PC_CONNECTING), 3 * 51);
}

TEST_F(Sock, PollsAreCountedPerConnection) {
    std::string proxy = "127.0.0.1:" + std::to_string(g_ports[STALL]);
    g_Settings.socksserver = proxy.data();
    LoadRequest a{}, b{};
    a.socket = b.socket = -1;
    SockOpenRequest(&a, "127.0.0.1", 80);
    SockOpenRequest(&b, "127.0.0.1", 80);
    ASSERT_TRUE(a.socket >= 0 && b.socket >= 0);
    const int32_t sa = a.socket, sb = b.socket;
    EXPECT_EQ(SockStartConnect(&a), 0);
    EXPECT_EQ(SockStartConnect(&b), 0);
    // Forty polls each, interleaved: neither connection has waited 51 yet.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(SockContinueConnect(&a), 0);
        EXPECT_EQ(SockContinueConnect(&b), 0);
    }
    EXPECT_EQ(a.socket, sa);
    EXPECT_EQ(b.socket, sb);
    SockCloseRequest(&a);
    SockCloseRequest(&b);
    EXPECT_EQ(g_SockOpenCount, 0);
}

TEST(SockText, SplitServer) {
    struct {
        const char* text;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"proxy.test", "proxy.test", 0},
        {"proxy.test:1081", "proxy.test", 1081},
        {"socks://proxy.test:99/x", "proxy.test", 99},
        {"proxy.test/path", "proxy.test", 0},
        {"proxy.test:99999", "proxy.test", 0},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        char host[256];
        uint16_t port = 7;
        SockSplitServer(c.text, host, sizeof host, &port);
        EXPECT_STREQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
    }
    const uint8_t grant[8] = {0, 90}, v4[8] = {4, 90}, other[8] = {0, 89};
    EXPECT_TRUE(SockSocksGranted(grant, 8));
    EXPECT_FALSE(SockSocksGranted(grant, 7));
    EXPECT_FALSE(SockSocksGranted(v4, 8));
    EXPECT_FALSE(SockSocksGranted(other, 8));
}

}  // namespace
