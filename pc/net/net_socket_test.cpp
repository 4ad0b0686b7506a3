// The socket library against a real HTTP server on loopback (Python's
// http.server, started here on a free port), inside a test machine.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "net_local.h"
#include "pc/pcsock.h"
#include "pc/pctest.h"
#include "pc/pctest_files.h"
#include "pc/pctest_net.h"

namespace {

// Runs the socket calls against live loopback peers and checks both results and PcSockErrno. One
// Python server and its directory serve the whole suite, while each test gets a newly booted
// machine whose profile names a hosts file in that directory. Tests drop files there, fetch or
// upload them over HTTP/1.0 and read replies until the server closes. Refusals and time-outs use
// plain host sockets instead, made inside the tests. A test that needs another profile deletes the
// machine and boots again before its first socket call.
const char kServer[] = R"(
import os
class H(QuietHandler):
    def do_PUT(self):
        n = int(self.headers['Content-Length'])
        data = self.rfile.read(n)
        with open(os.path.join(root, os.path.basename(self.path)), 'wb') as f:
            f.write(data)
        self.send_response(201)
        self.send_header('Content-Length', '0')
        self.end_headers()
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)";

// The HTTP server and the profile of a PC whose hosts file names it.
struct Server {
    // Members are built in this order, and it matters: the server is started with dir, and port
    // reads what the server reported.
    std::string dir = PcTestTempDir("pcnet");
    // The script uses QuietHandler without defining it, so the helper's text has to come first.
    // Binding to port 0 lets the system pick a free port, which the script prints.
    PcTestPythonServers python{PcTestQuietHandlerPython() + std::string(kServer), dir};
    // Stays 0 when no port was reported; SetUp turns that into a clear failure.
    int port = python.ports.empty() ? 0 : python.ports[0];
    ~Server() {
        // Without the check a failed directory creation would run rm on an empty path.
        if (!dir.empty()) system(("rm -rf '" + dir + "'").c_str());
    }
};

// The server is shared because starting Python is slow beside a test; the machine is not, so
// sockets, driver state and profile do not carry over.
struct Net : ::testing::Test {
    static Server* server;
    std::string profile;
    PcTestMachine* pc = nullptr;
    static void SetUpTestSuite() { server = new Server; }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void Boot(const std::string& extra) {
        profile = server->dir + "/pc.ini";
        // Rewritten at each boot, which undoes what an earlier test wrote to the hosts file.
        PcTestWriteFile(server->dir + "/hosts",
                        "# the test's names\n127.0.0.1 www.nimbro.test web\n");
        // The extra text follows inside the [net] section, so bare keys at its start, such as
        // ConnectTimeout=1, belong to that section.
        PcTestWriteFile(profile, "[net]\nHosts=" + server->dir + "/hosts\n" + extra);
        PcTestConfig c{};
        // Points into the fixture's own string, which stays alive as long as the machine does.
        c.profile = profile.c_str();
        pc = new PcTestMachine(&c);
        ASSERT_TRUE(pc->ok);
    }
    void SetUp() override {
        ASSERT_GT(server->port, 0) << "python3 http.server did not start";
        Boot(PcTestNetProfile());
    }
    void TearDown() override { delete pc; }
    PcSockAddrIn Addr(int port, const char* ip = "127.0.0.1") {
        PcSockAddrIn a{};
        a.family = PCSOCK_AF_INET;
        // Swapped to network order here because PcSockConnect passes the port on as it is;
        // PcSockInetAddr already answers in that order.
        a.port = htons((uint16_t)port);
        a.addr = PcSockInetAddr(ip);
        return a;
    }
};
Server* Net::server;

std::string RecvAll(int s) {
    std::string got;
    char buf[8192];
    for (;;) {
        const int n = PcSockRecv(s, buf, sizeof buf, 0);
        // Lets the same helper serve non-blocking sockets by trying again at once. It ends at the
        // peer's close or at another error, and returns what had arrived by then.
        if (n < 0 && PcSockErrno == PCSOCK_EWOULDBLOCK) continue;
        if (n <= 0) break;
        got.append(buf, (size_t)n);
    }
    return got;
}

std::string Body(const std::string& reply) {
    const size_t at = reply.find("\r\n\r\n");
    // Skips the four bytes of the blank line that ends the headers: found at 100, the body starts
    // at 104. A reply without that line gives an empty body.
    return at == std::string::npos ? "" : reply.substr(at + 4);
}

TEST_F(Net, EveryCallAnswersNetworkDownWithoutTheDriver) {
    delete pc;
    // An empty extra text leaves out the network profile, so the driver is not loaded.
    Boot("");
    EXPECT_EQ(PcSockProbe(), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_ENETDOWN);
    // Cleared between calls, since a number left by the previous one would hide a call that sets
    // none.
    PcSockErrno = 0;
    EXPECT_EQ(PcSockSocket(2, 1, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_ENETDOWN);
    PcSockErrno = 0;
    EXPECT_EQ(PcSockGetHostByName("www.nimbro.test"), 0u);
    EXPECT_EQ(PcSockErrno, PCSOCK_ENETDOWN);
    PcSockErrno = 0;
    // Handle 1 was never opened, so this also shows that the driver is checked before the handle.
    EXPECT_EQ(PcSockWait(1, PCSOCK_WAIT_READ, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_ENETDOWN);
}

TEST_F(Net, HostEntryInConventionalMemoryInTheSixteenBitLayout) {
    EXPECT_EQ(PcSockProbe(), 0);
    const uint32_t far = PcSockGetHostByName("WWW.Nimbro.Test");  // names match in any case
    ASSERT_NE(far, 0u);
    // The far pointer's high word is the segment and its low word the offset. The entry then holds
    // the name pointer at 0, aliases at 4, address type at 8, address length at 10 and the address
    // list at 12.
    const uint32_t he = PcSegOff((uint16_t)(far >> 16), (uint16_t)far);
    auto lin = [](uint32_t fp) { return PcSegOff((uint16_t)(fp >> 16), (uint16_t)fp); };
    char name[64] = {0};
    // Reads one byte less than the array holds, so the zeroed last byte ends the string whatever
    // was read.
    PcMemRead(lin(PcPeek32(he)), name, sizeof name - 1);
    // The entry repeats the name as the caller spelled it, not as the hosts file does.
    EXPECT_STREQ(name, "WWW.Nimbro.Test");
    EXPECT_EQ(PcPeek32(lin(PcPeek32(he + 4))), 0u);  // no aliases
    EXPECT_EQ(PcPeek16(he + 8), 2);
    EXPECT_EQ(PcPeek16(he + 10), 4);
    const uint32_t list = lin(PcPeek32(he + 12));
    // Two steps: the list's first entry is itself a far pointer, to the four address bytes.
    EXPECT_EQ(PcPeek32(lin(PcPeek32(list))), PcSockInetAddr("127.0.0.1"));
    EXPECT_EQ(PcPeek32(list + 4), 0u);
    // The third word of the hosts line, so an alias is found like the first name.
    EXPECT_NE(PcSockGetHostByName("web"), 0u);
    EXPECT_EQ(PcSockGetHostByName("no-such-host.invalid"), 0u);
    // 300 characters are over the limit of 255 and are refused before any look-up.
    EXPECT_EQ(PcSockGetHostByName(std::string(300, 'a').c_str()), 0u);
}

TEST_F(Net, ANameOnALongHostsLineHasThatLinesAddress) {
    // The tail of a line past 511 bytes once read as a line of its own.
    PcTestWriteFile(server->dir + "/hosts",
                    "1.1.1.1 " + std::string(503, 'a') + "10.0.0.9 long\n10.0.0.8 after\n");
    const uint32_t far = PcSockGetHostByName("long");
    ASSERT_NE(far, 0u);
    auto lin = [](uint32_t fp) { return PcSegOff((uint16_t)(fp >> 16), (uint16_t)fp); };
    const uint32_t list = lin(PcPeek32(PcSegOff((uint16_t)(far >> 16), (uint16_t)far) + 12));
    EXPECT_EQ(PcPeek32(lin(PcPeek32(list))), PcSockInetAddr("1.1.1.1"));
    EXPECT_EQ(PcPeek32(list + 4), 0u);
    // The line after the long one must still be found from its own start.
    EXPECT_NE(PcSockGetHostByName("after"), 0u);
}

TEST_F(Net, InetAddr) {
    struct {
        const char* text;
        uint32_t want;
    } cases[] = {
        {"10.1.2.3", 10u | 1u << 8 | 2u << 16 | 3u << 24},
        {"127.0.0.1", 0x0100007F},
        {"255.255.255.254", 0xFEFFFFFF},
        {"not an address", 0xFFFFFFFF},
        {"", 0xFFFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(PcSockInetAddr(c.text), c.want) << c.text;
}

TEST_F(Net, BlockingFetchOfAPage) {
    PcTestWriteFile(server->dir + "/page.html", "<html>hello from loopback</html>\n");
    const uint32_t far = PcSockGetHostByName("www.nimbro.test");
    ASSERT_NE(far, 0u);
    const uint32_t list = PcPeek32(PcSegOff((uint16_t)(far >> 16), (uint16_t)far) + 12);
    const uint32_t a0 = PcPeek32(PcSegOff((uint16_t)(list >> 16), (uint16_t)list));
    PcSockAddrIn a = Addr(server->port);
    // Connects with the address taken from the host entry, so the look-up's result is proved
    // usable and not just well formed.
    a.addr = PcPeek32(PcSegOff((uint16_t)(a0 >> 16), (uint16_t)a0));
    const int s = PcSockSocket(2, 1, 0);
    ASSERT_GT(s, 0);
    ASSERT_EQ(PcSockConnect(s, &a, sizeof a), 0);
    // A made connection refuses a second connect, even to the same address.
    EXPECT_EQ(PcSockConnect(s, &a, sizeof a), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EISCONN);
    // HTTP/1.0 without keep-alive makes the server close after its reply, which is what ends
    // RecvAll.
    const char req[] = "GET /page.html HTTP/1.0\r\nHost: www.nimbro.test\r\n\r\n";
    ASSERT_EQ(PcSockSend(s, req, (int)strlen(req), 0), (int)strlen(req));
    const std::string reply = RecvAll(s);
    EXPECT_EQ(reply.compare(0, 12, "HTTP/1.0 200"), 0) << reply;
    EXPECT_EQ(Body(reply), "<html>hello from loopback</html>\n");
    EXPECT_EQ(PcSockClose(s), 0);
    // The first close freed the slot, so the handle no longer names a socket.
    EXPECT_EQ(PcSockClose(s), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EBADF);
}

TEST_F(Net, NonBlockingConnectWouldBlockThenIsConnected) {
    PcTestWriteFile(server->dir + "/nb.txt", "non-blocking");
    const int s = PcSockSocket(2, 1, 0);
    uint32_t on = 1;
    // Set before the connect, so that the attempt itself does not wait.
    ASSERT_EQ(PcSockIoctl(s, PCSOCK_FIONBIO, &on), 0);
    PcSockAddrIn a = Addr(server->port);
    int r, rounds = 0;
    std::vector<int> errs;
    // Repeating the connect is how a program asks how it stands. The round limit keeps a connect
    // that never ends from hanging the test.
    while ((r = PcSockConnect(s, &a, sizeof a)) < 0 && PcSockErrno == PCSOCK_EWOULDBLOCK &&
           rounds++ < 100000)
        errs.push_back(PcSockErrno);
    // Connected: either at once, or by the in-progress rounds that end in 56.
    ASSERT_TRUE(r == 0 || PcSockErrno == PCSOCK_EISCONN) << PcSockErrno;
    char buf[16];
    // No request has gone out, so the server has nothing to send and the receive must not wait.
    EXPECT_EQ(PcSockRecv(s, buf, sizeof buf, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EWOULDBLOCK);
    const char req[] = "GET /nb.txt HTTP/1.0\r\n\r\n";
    ASSERT_EQ(PcSockSend(s, req, (int)strlen(req), 0), (int)strlen(req));
    EXPECT_EQ(Body(RecvAll(s)), "non-blocking");
    PcSockClose(s);
}

// Each wait has a bound far beyond what its event takes: the event is what
// ends it, and the answer says which one came.
TEST_F(Net, WaitEndsWhenTheSocketIsReady) {
    PcTestWriteFile(server->dir + "/wait.txt", "woken");
    const int s = PcSockSocket(2, 1, 0);
    uint32_t on = 1;
    ASSERT_EQ(PcSockIoctl(s, PCSOCK_FIONBIO, &on), 0);
    PcSockAddrIn a = Addr(server->port);
    // Loopback may connect at once; the wait is tried just when the connect is still running.
    if (PcSockConnect(s, &a, sizeof a) != 0 && PcSockErrno == PCSOCK_EWOULDBLOCK) {
        // The connect's end makes the socket writable.
        EXPECT_EQ(PcSockWait(s, PCSOCK_WAIT_WRITE, 20000), PCSOCK_WAIT_WRITE);
        EXPECT_EQ(PcSockConnect(s, &a, sizeof a), -1);
    }
    // Whichever way the connection was made, one more connect must report EISCONN. It also sets
    // PcSockErrno anew for the next check.
    ASSERT_EQ(PcSockConnect(s, &a, sizeof a), -1);
    ASSERT_EQ(PcSockErrno, PCSOCK_EISCONN);
    // Connected, nothing sent yet: writable at once, nothing to read.
    EXPECT_EQ(PcSockWait(s, PCSOCK_WAIT_READ | PCSOCK_WAIT_WRITE, 20000), PCSOCK_WAIT_WRITE);
    // A time-out of 0 looks once and returns, and running out of time is 0, not an error.
    EXPECT_EQ(PcSockWait(s, PCSOCK_WAIT_READ, 0), 0);
    // Long enough to pass through several of the wait's short sleeps before it gives up.
    EXPECT_EQ(PcSockWait(s, PCSOCK_WAIT_READ, 30), 0);
    const char req[] = "GET /wait.txt HTTP/1.0\r\n\r\n";
    ASSERT_EQ(PcSockSend(s, req, (int)strlen(req), 0), (int)strlen(req));
    // The answer wakes the wait; the receive then does not block.
    std::string got;
    char buf[512];
    for (;;) {
        // Asserted before each receive, so the receive below must find data or the peer's close
        // and never EWOULDBLOCK.
        ASSERT_EQ(PcSockWait(s, PCSOCK_WAIT_READ, 20000), PCSOCK_WAIT_READ);
        const int n = PcSockRecv(s, buf, sizeof buf, 0);
        ASSERT_GE(n, 0) << PcSockErrno;
        if (n == 0) break;  // the peer's close is ready too
        got.append(buf, (size_t)n);
    }
    EXPECT_EQ(Body(got), "woken");
    PcSockClose(s);
}

// A loopback port nobody listens on: bound and closed again.
int ClosedPort() {
    const int h = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa {};
    // The port stays 0, so the system picks a free one and getsockname tells which. The socket
    // never listens, and after the close a connect there is refused.
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(h, (struct sockaddr*)&sa, sizeof sa), 0);
    socklen_t len = sizeof sa;
    getsockname(h, (struct sockaddr*)&sa, &len);
    close(h);
    return ntohs(sa.sin_port);
}

TEST_F(Net, WaitOnARefusedConnectEndsAtTheRefusal) {
    PcSockAddrIn a = Addr(ClosedPort());
    const int s = PcSockSocket(2, 1, 0);
    uint32_t on = 1;
    PcSockIoctl(s, PCSOCK_FIONBIO, &on);
    // The refusal may already be known in the first call; then the wait is skipped and PcSockErrno
    // holds it.
    if (PcSockConnect(s, &a, sizeof a) < 0 && PcSockErrno == PCSOCK_EWOULDBLOCK) {
        // A failed connect raises an error condition, which readies both events, so the check asks
        // for any answer but a time-out.
        EXPECT_NE(PcSockWait(s, PCSOCK_WAIT_READ | PCSOCK_WAIT_WRITE, 20000), 0);
        // The wait itself does not report the failure; this connect collects it and sets the error
        // checked below.
        EXPECT_EQ(PcSockConnect(s, &a, sizeof a), -1);
    }
    EXPECT_EQ(PcSockErrno, PCSOCK_ECONNREFUSED);
    PcSockClose(s);
}

TEST_F(Net, WaitRefusesWhatItCannotWaitFor) {
    const int s = PcSockSocket(2, 1, 0);
    struct {
        int socket, events, timeout, error;
    } cases[] = {
        {99, PCSOCK_WAIT_READ, 0, PCSOCK_EBADF},
        {0, PCSOCK_WAIT_READ, 0, PCSOCK_EBADF},
        {s, 0, 0, PCSOCK_EINVAL},
        {s, 4, 0, PCSOCK_EINVAL},
        {s, PCSOCK_WAIT_READ, -1, PCSOCK_EINVAL},
    };
    // Handle 99 is past the table and 0 is never given out. No events, an unknown event bit and a
    // negative time-out are refused, so there is no way to ask for an endless wait.
    for (const auto& c : cases) {
        PcSockErrno = 0;
        EXPECT_EQ(PcSockWait(c.socket, c.events, c.timeout), -1) << c.socket << " " << c.events;
        EXPECT_EQ(PcSockErrno, c.error) << c.socket << " " << c.events;
    }
    PcSockClose(s);
    // A handle that was valid above is refused once closed.
    EXPECT_EQ(PcSockWait(s, PCSOCK_WAIT_WRITE, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EBADF);
}

TEST_F(Net, RefusedConnects) {
    PcSockAddrIn a = Addr(ClosedPort());
    int s = PcSockSocket(2, 1, 0);
    EXPECT_EQ(PcSockConnect(s, &a, sizeof a), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_ECONNREFUSED);
    PcSockClose(s);
    s = PcSockSocket(2, 1, 0);
    uint32_t on = 1;
    PcSockIoctl(s, PCSOCK_FIONBIO, &on);
    int rounds = 0;
    // Must stop at the first error other than EWOULDBLOCK: the failure resets the slot, so a
    // further call would begin a new attempt.
    while (PcSockConnect(s, &a, sizeof a) < 0 && PcSockErrno == PCSOCK_EWOULDBLOCK &&
           rounds++ < 100000) {}
    EXPECT_EQ(PcSockErrno, PCSOCK_ECONNREFUSED);
    PcSockClose(s);
}

TEST_F(Net, ConnectsToAListenerThatNeverAnswersTimeOut) {
    delete pc;
    // The key goes first so that it falls in the [net] section. One second replaces the default 75
    // to keep the test short.
    Boot("ConnectTimeout=1\n" + PcTestNetProfile());
    // A listener whose queue is full drops further connection requests.
    const int l = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(l, (struct sockaddr*)&sa, sizeof sa), 0);
    // The shortest queue there is; nothing in the test accepts from it.
    ASSERT_EQ(listen(l, 0), 0);
    socklen_t len = sizeof sa;
    getsockname(l, (struct sockaddr*)&sa, &len);
    std::vector<int> fillers;
    // More connections than the queue can hold. They are non-blocking, because those that find no
    // room would otherwise hang the test here.
    for (int i = 0; i < 4; ++i) {
        const int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(f, (struct sockaddr*)&sa, sizeof sa);
        fillers.push_back(f);
    }
    // Gives the fillers 100 ms to take their places before the connect under test.
    usleep(100000);
    PcSockAddrIn a = Addr(ntohs(sa.sin_port));
    int s = PcSockSocket(2, 1, 0);
    EXPECT_EQ(PcSockConnect(s, &a, sizeof a), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_ETIMEDOUT);
    PcSockClose(s);
    // Non-blocking: in progress until the time-out, which the next call reports.
    s = PcSockSocket(2, 1, 0);
    uint32_t on = 1;
    PcSockIoctl(s, PCSOCK_FIONBIO, &on);
    EXPECT_EQ(PcSockConnect(s, &a, sizeof a), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EWOULDBLOCK);
    char b[4];
    // Receiving during the attempt answers EINPROGRESS, so a program can tell it from a made
    // connection with no data, which gives EWOULDBLOCK.
    EXPECT_EQ(PcSockRecv(s, b, 4, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EINPROGRESS);
    int rounds = 0;
    // 1000 rounds of 5 ms allow about 5 seconds, well over the one-second time-out.
    while (PcSockConnect(s, &a, sizeof a) < 0 && PcSockErrno == PCSOCK_EWOULDBLOCK &&
           rounds++ < 1000)
        usleep(5000);
    EXPECT_EQ(PcSockErrno, PCSOCK_ETIMEDOUT);
    PcSockClose(s);
    for (int f : fillers) close(f);
    close(l);
}

TEST_F(Net, TenMegabytesEachWay) {
    std::string data(10 << 20, 0);
    // A fixed seed gives the same bytes on each run. They take in zeros and line ends, which a
    // transfer that treated data as text would damage.
    std::mt19937 rng(19);
    for (char& c : data) c = (char)(rng() & 0xFF);
    PcSockAddrIn a = Addr(server->port);
    // Up: PUT, stored by the server.
    int s = PcSockSocket(2, 1, 0);
    ASSERT_EQ(PcSockConnect(s, &a, sizeof a), 0);
    // The server's PUT handler reads exactly Content-Length bytes, so the length must match the
    // data.
    const std::string head =
        "PUT /big.bin HTTP/1.0\r\nContent-Length: " + std::to_string(data.size()) + "\r\n\r\n";
    ASSERT_EQ(PcSockSend(s, head.data(), (int)head.size(), 0), (int)head.size());
    for (size_t at = 0; at < data.size();) {
        // Pieces of 64 KiB, 160 of them for 10485760 bytes. The loop goes by the returned count,
        // so it would also hold for partial sends.
        const int n =
            PcSockSend(s, data.data() + at, (int)std::min<size_t>(65536, data.size() - at), 0);
        ASSERT_GT(n, 0);
        at += (size_t)n;
    }
    // The server answers after it has written and closed the file, so the file is read back once
    // the reply is in.
    const std::string put = RecvAll(s);
    EXPECT_EQ(put.compare(0, 12, "HTTP/1.0 201"), 0) << put;
    PcSockClose(s);
    // Compared as a plain condition, since a failed EXPECT_EQ would print megabytes of data.
    EXPECT_TRUE(PcTestReadFile(server->dir + "/big.bin") == data);
    // Down: GET of the same, non-blocking this time.
    s = PcSockSocket(2, 1, 0);
    ASSERT_EQ(PcSockConnect(s, &a, sizeof a), 0);
    uint32_t on = 1;
    // Switched after a blocking connect, so the download alone runs non-blocking and RecvAll has
    // to retry whenever it outruns the server.
    PcSockIoctl(s, PCSOCK_FIONBIO, &on);
    const char req[] = "GET /big.bin HTTP/1.0\r\n\r\n";
    ASSERT_EQ(PcSockSend(s, req, (int)strlen(req), 0), (int)strlen(req));
    const std::string body = Body(RecvAll(s));
    EXPECT_EQ(body.size(), data.size());
    EXPECT_TRUE(body == data);
    PcSockClose(s);
}

TEST_F(Net, BadArguments) {
    EXPECT_EQ(PcSockSocket(1, 1, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EAFNOSUPPORT);
    EXPECT_EQ(PcSockSocket(2, 2, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EPROTOTYPE);
    const int s = PcSockSocket(2, 1, 0);
    char b[4];
    // A new socket that was never connected.
    EXPECT_EQ(PcSockSend(s, "x", 1, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_ENOTCONN);
    // The length is checked before the connection, so this socket gives EINVAL although it is not
    // connected either.
    EXPECT_EQ(PcSockRecv(s, b, -1, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EINVAL);
    uint32_t v = 1;
    EXPECT_EQ(PcSockIoctl(s, 0x1234, &v), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EINVAL);
    EXPECT_EQ(PcSockRecv(99, b, 4, 0), -1);
    EXPECT_EQ(PcSockErrno, PCSOCK_EBADF);
    PcSockClose(s);
}

}  // namespace
