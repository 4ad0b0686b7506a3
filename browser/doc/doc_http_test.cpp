// The HTTP/1.0 client through the load manager's one-fetch entry against
// real servers on loopback: Python's http.server, a raw server of the
// test's own for the odd answers, nginx, tinyproxy and danted. The stub's
// server runs in the test process, hooked on interrupt 7Ah of a test PC.
#include "doc_http.h"

#include <dirent.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "br_msg.h"
#include "br_settings.h"
#include "br_sock.h"
#include "br_test_net.h"
#include "doc_frame.h"
#include "doc_load.h"
#include "doc_page_fixture.h"
#include "pc/pctest_files.h"
#include "pc/pctest_net.h"

const int g_StubDialUp = 0;

namespace {

// The raw server: one thread per connection; the request text is stored as
// ROOT/req-N (N counts connections) before the answer, the largest number
// of connections open at once in ROOT/maxopen. Paths:
//   /raw/NAME       the bytes of ROOT/raw/NAME as they are, then close
//   /redirect/N     302 to /redirect/N-1 ("location:" in lower case, blanks
//                   and a tab before the value, a decoy line in the body);
//                   /redirect/0 is a page
//   /loop           302 to /loop, for ever
//   /auth           401 with a Basic realm unless the Authorization line is
//                   "Basic dXNlcjo=" (user, no password); then a page
//   /authmany       as /auth, but offering Negotiate on a line before Basic
//   /authonce       as /auth, but the credentials are taken only once
//   /ims            304 when an If-Modified-Since line came, else a page
//   /echo...        the request text as a text/plain page
//   /stall          a header, then nothing, the connection kept open
//   /hold           a page once two connections are open (or after 2 s)
//   /to/PORT/PATH   302 to http://127.0.0.1:PORT/PATH
inline const char* HttpTestServerPython() {
    return R"(
import socket, threading, time, os
lock = threading.Lock()
state = {'n': 0, 'open': 0, 'max': 0}
cond = threading.Condition(lock)
def page(c, body, ctype='text/html', status='200 OK', extra=''):
    c.sendall(('HTTP/1.0 %s\r\nContent-Type: %s\r\nContent-Length: %d\r\n%s\r\n'
               % (status, ctype, len(body), extra)).encode() + body)
def serve(c):
    got = b''
    while b'\r\n\r\n' not in got:
        d = c.recv(65536)
        if not d:
            break
        got += d
    head, _, rest = got.partition(b'\r\n\r\n')
    for line in head.split(b'\r\n'):
        if line.lower().startswith(b'content-length:'):
            n = int(line.split(b':')[1])
            while len(rest) < n:
                d = c.recv(65536)
                if not d:
                    break
                rest += d
    with lock:
        state['n'] += 1
        k = state['n']
    with open(root + '/req-%d' % k, 'wb') as f:
        f.write(got)
    parts = head.split(b'\r\n')
    path = parts[0].split(b' ')[1].decode('latin-1') if b' ' in parts[0] else ''
    if path.startswith('http://'):
        path = '/' + path[7:].partition('/')[2]
    headers = {}
    for line in parts[1:]:
        if b':' in line:
            a, b = line.split(b':', 1)
            headers[a.strip().lower()] = b.strip()
    if path.startswith('/raw/'):
        with open(root + '/raw/' + path[5:], 'rb') as f:
            c.sendall(f.read())
    elif path.startswith('/redirect/'):
        n = int(path[10:])
        if n == 0:
            page(c, b'<p>arrived</p>')
        else:
            c.sendall(('HTTP/1.0 302 Found\r\nlocation: \t /redirect/%d\r\n\r\n'
                       'Location: /wrong\r\n' % (n - 1)).encode())
    elif path == '/loop':
        c.sendall(b'HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n')
    elif path == '/auth':
        if headers.get(b'authorization') == b'Basic dXNlcjo=':
            page(c, b'<p>secret</p>')
        else:
            page(c, b'<p>who are you</p>', status='401 Unauthorized',
                 extra='WWW-Authenticate: Basic realm="loopback"\r\n')
    elif path == '/authmany':
        if headers.get(b'authorization') == b'Basic dXNlcjo=':
            page(c, b'<p>secret</p>')
        else:
            page(c, b'<p>who are you</p>', status='401 Unauthorized',
                 extra='WWW-Authenticate: Negotiate\r\nWWW-Authenticate: Basic realm="many"\r\n')
    elif path == '/authonce':
        with lock:
            ok = headers.get(b'authorization') == b'Basic dXNlcjo=' and not state.get('once')
            state['once'] = state.get('once') or ok
        if ok:
            page(c, b'<p>secret</p>')
        else:
            page(c, b'<p>who are you</p>', status='401 Unauthorized',
                 extra='WWW-Authenticate: Basic realm="once"\r\n')
    elif path == '/ims':
        if b'if-modified-since' in headers:
            c.sendall(b'HTTP/1.0 304 Not Modified\r\n\r\n')
        else:
            page(c, b'<p>fresh</p>', extra='Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT\r\n')
    elif path.startswith('/echo'):
        page(c, got, 'text/plain')
    elif path == '/stall':
        c.sendall(b'HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>')
        time.sleep(3600)
    elif path == '/hold':
        with cond:
            cond.wait_for(lambda: state['open'] >= 2, timeout=2)
        page(c, b'<p>held</p>')
    elif path.startswith('/to/'):
        port, _, rest = path[4:].partition('/')
        c.sendall(('HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1:%s/%s\r\n\r\n'
                   % (port, rest)).encode())
    else:
        page(c, b'<p>nothing here</p>', status='404 Not Found')
def run(c):
    with cond:
        state['open'] += 1
        state['max'] = max(state['max'], state['open'])
        with open(root + '/maxopen', 'w') as f:
            f.write(str(state['max']))
        cond.notify_all()
    try:
        serve(c)
    except Exception:
        pass
    finally:
        with cond:
            state['open'] -= 1
        c.close()
def listener():
    l = socket.socket()
    l.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    l.bind(('127.0.0.1', 0))
    l.listen(64)
    def loop():
        while True:
            c, _ = l.accept()
            threading.Thread(target=run, args=(c,), daemon=True).start()
    threading.Thread(target=loop, daemon=True).start()
    return l.getsockname()[1]
class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, *a):
        pass  # a client that cancels breaks the pipe
web = QuietServer(('127.0.0.1', 0), QuietHandler)
threading.Thread(target=web.serve_forever, daemon=True).start()
free = socket.socket()
free.bind(('127.0.0.1', 0))
spare = [free.getsockname()[1]]
free.close()
for i in range(3):
    s = socket.socket(); s.bind(('127.0.0.1', 0)); spare.append(s.getsockname()[1]); s.close()
print(' '.join(map(str, [web.server_address[1], listener(), listener()] + spare)), flush=True)
while True:
    time.sleep(3600)
)";
}

// A program run in the background until the object goes; ready() waits
// until file holds text (or the program ended).
struct HttpTestDaemon {
    pid_t pid = -1;
    HttpTestDaemon(const std::vector<std::string>& argv) {
        pid = fork();
        if (pid == 0) {
            std::vector<char*> a;
            for (const std::string& s : argv) a.push_back((char*)s.c_str());
            a.push_back(nullptr);
            execvp(a[0], a.data());
            _exit(127);
        }
    }
    // Until the program accepts connections on port; false when it ended.
    bool WaitForPort(int port) {
        for (int i = 0; i < 400; ++i) {
            const int s = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons((uint16_t)port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = connect(s, (sockaddr*)&a, sizeof a) == 0;
            close(s);
            if (up) return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            usleep(25000);
        }
        return false;
    }
    // Until file holds text; false when the program ended first.
    bool WaitForText(const std::string& file, const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            if (PcTestReadFile(file).find(text) != std::string::npos) return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            usleep(25000);
        }
        return false;
    }
    ~HttpTestDaemon() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    HttpTestDaemon(const HttpTestDaemon&) = delete;
    HttpTestDaemon& operator=(const HttpTestDaemon&) = delete;
};

}  // namespace

namespace {

enum { WEB, RAW, RAW2, CLOSED, NGINX, TINYPROXY, DANTE, NPORTS };

std::string g_dir;
int g_ports[NPORTS];
PcTestPythonServers* g_python;
HttpTestDaemon *g_nginx, *g_tinyproxy, *g_dante;

std::vector<int> g_trace;
int g_cancelCode = -1, g_cancelAfter = 0;
int32_t g_mostOpen;  // sockets of requests open at once, as the callback saw
int Record(int code) {
    g_trace.push_back(code);
    if (g_SockOpenCount > g_mostOpen) g_mostOpen = g_SockOpenCount;
    if (code == g_cancelCode && g_cancelAfter-- <= 0) return 0;
    return 1;
}

const int kSizes[] = {0, 1, 4094, 4095, 4096, 4097, 8190, 8191, 100000};

std::string SizedBody(int n) {
    std::mt19937 rng((uint32_t)n);
    std::string s((size_t)n, ' ');
    for (char& c : s) c = (char)('a' + rng() % 26);
    return s;
}

// Requests the raw server saw since the test began.
int CountRequests() {
    int n = 0;
    DIR* d = opendir(g_dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr) n += !strncmp(e->d_name, "req-", 4);
    if (d) closedir(d);
    return n;
}

// The number of the n-th request (from 1) the raw server saw since the
// test began: its files in the order of their numbers.
int RequestNumber(int n) {
    std::vector<int> numbers;
    DIR* d = opendir(g_dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (!strncmp(e->d_name, "req-", 4)) numbers.push_back(atoi(e->d_name + 4));
    if (d) closedir(d);
    std::sort(numbers.begin(), numbers.end());
    return n >= 1 && n <= (int)numbers.size() ? numbers[(size_t)n - 1] : 0;
}

void ForgetRequests() {
    DIR* d = opendir(g_dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (!strncmp(e->d_name, "req-", 4)) unlink((g_dir + "/" + e->d_name).c_str());
    if (d) closedir(d);
}

struct Http : ::testing::Test {
    BrTestStubPc* pc = nullptr;
    Frame frame{};
    char agent[16] = "Nimbro/4.00";
    std::string proxy;

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/brhttp-XXXXXX";
        g_dir = mkdtemp(tmpl);
        mkdir((g_dir + "/raw").c_str(), 0755);
        mkdir((g_dir + "/www").c_str(), 0755);
        for (int n : kSizes) {
            PcTestWriteFile(g_dir + "/body-" + std::to_string(n) + ".txt", SizedBody(n));
            PcTestWriteFile(g_dir + "/www/body-" + std::to_string(n) + ".txt", SizedBody(n));
        }
        PcTestWriteFile(g_dir + "/hosts", "127.0.0.1 www.nimbro.test\n");
        g_python = new PcTestPythonServers(
            PcTestQuietHandlerPython() + std::string(HttpTestServerPython()), g_dir);
        ASSERT_EQ(g_python->ports.size(), 7u);
        for (int i = 0; i < 7; ++i) g_ports[i] = g_python->ports[i];
        // nginx: its own folder for temporary files and logs, in front.
        const std::string n = g_dir + "/nginx";
        mkdir(n.c_str(), 0755);
        PcTestWriteFile(n + "/nginx.conf",
                        "daemon off;\nmaster_process off;\npid " + n + "/nginx.pid;\n" +
                            "error_log " + n + "/error.log;\nevents {}\nhttp {\n" +
                            "access_log off;\nclient_body_temp_path " + n + ";\n" +
                            "proxy_temp_path " + n + ";\nfastcgi_temp_path " + n + ";\n" +
                            "uwsgi_temp_path " + n + ";\nscgi_temp_path " + n + ";\n" +
                            "types { text/plain txt; text/html htm; image/gif gif; }\n" +
                            "if_modified_since before;\n" + "server {\nlisten 127.0.0.1:" +
                            std::to_string(g_ports[NGINX]) + ";\nroot " + g_dir + "/www;\n}\n}\n");
        g_nginx = new HttpTestDaemon(
            {"/usr/sbin/nginx", "-p", n, "-c", n + "/nginx.conf", "-e", n + "/error.log"});
        PcTestWriteFile(g_dir + "/tinyproxy.conf",
                        "Port " + std::to_string(g_ports[TINYPROXY]) +
                            "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\n"
                            "LogLevel Critical\nMaxClients 8\n" +
                            std::string(getuid() == 0 ? "User nobody\nGroup nogroup\n" : ""));
        g_tinyproxy =
            new HttpTestDaemon({"/usr/bin/tinyproxy", "-d", "-c", g_dir + "/tinyproxy.conf"});
        PcTestWriteFile(g_dir + "/danted.conf",
                        "logoutput: " + g_dir + "/danted.log\n" +
                            "internal: 127.0.0.1 port = " + std::to_string(g_ports[DANTE]) +
                            "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n" +
                            std::string(getuid() == 0 ? "user.unprivileged: nobody\n" : "") +
                            "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                            "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n");
        g_dante = new HttpTestDaemon(
            {"danted", "-f", g_dir + "/danted.conf", "-N", "1", "-p", g_dir + "/danted.pid"});
        EXPECT_TRUE(g_nginx->WaitForPort(g_ports[NGINX])) << PcTestReadFile(n + "/error.log");
        EXPECT_TRUE(g_tinyproxy->WaitForPort(g_ports[TINYPROXY]));
        EXPECT_TRUE(g_dante->WaitForText(g_dir + "/danted.log", "running"));
    }
    static void TearDownTestSuite() {
        delete g_dante;
        delete g_tinyproxy;
        delete g_nginx;
        delete g_python;
        g_python = nullptr;
        system(("rm -rf '" + g_dir + "'").c_str());
    }

    void SetUp() override {
        ASSERT_GT(g_ports[WEB], 0) << "python3 did not start";
        // On the real clock: the pump polls every 20 hundredths of it while it
        // waits for the sockets in real time.
        pc = new BrTestStubPc("[net]\nConnectTimeout=2\nHosts=" + g_dir + "/hosts\n", 1);
        ASSERT_TRUE(pc->ok());
        Settings();  // these tests go to the servers, never to the caches
        g_LoadStatus = LS_IDLE;
    }
    void TearDown() override {
        g_ProgressCallback = nullptr;
        g_LoadReload = 0;
        EXPECT_EQ(g_LoadHead, nullptr);
        EXPECT_EQ(g_SockOpenCount, 0);
        delete pc;
    }
    void Settings() {
        g_Settings.proxyserver = nullptr;
        g_Settings.socksserver = nullptr;
        g_Settings.maxconnection = 4;
        g_Settings.userAgent = agent;
        g_Settings.diskcachecheck = 0;
        g_Settings.drawinterval = 1;
        g_LoadReload = 1;
        g_trace.clear();
        g_cancelCode = -1;
        g_ProgressCallback = Record;
        ForgetRequests();
    }

    static std::string Url(int which, const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(g_ports[which]) + path;
    }
    // A raw answer stored as a file the raw server sends as it is.
    static std::string RawUrl(const std::string& name, const std::string& bytes) {
        PcTestWriteFile(g_dir + "/raw/" + name, bytes);
        return Url(RAW, "/raw/" + name);
    }

    struct Got {
        bool ok = false;
        std::string body, url;
        int kind = -1, noCache = -1;
    };
    Got Fetch(const std::string& url) {
        Got g;
        ResponseRec* r = BrFetchSync(url.c_str(), &frame);
        if (!r) return g;
        g.ok = true;
        const char* body = r->body ? r->body : r->data;
        g.body.assign(body, (size_t)(r->size - (body - r->data)));
        g.url = r->url;
        g.kind = r->kind;
        g.noCache = r->noCache;
        EXPECT_EQ(r->data[r->size], 0) << "the data stays terminated";
        BrFreePageBuffer(r);
        return g;
    }
    static std::string Trace() {
        std::string t = " trace:";
        for (int c : g_trace) t += " " + std::to_string(c);
        return t;
    }
    int Count(int code) const {
        int n = 0;
        for (int c : g_trace) n += c == code;
        return n;
    }
};

TEST_F(Http, BodiesOfEverySizeFromThreeServers) {
    for (int n : kSizes) {
        const std::string name = "/body-" + std::to_string(n) + ".txt";
        for (int server : {WEB, NGINX}) {
            const Got g = Fetch(Url(server, server == WEB ? name : name));
            ASSERT_TRUE(g.ok) << n << " from " << server;
            EXPECT_TRUE(g.body == SizedBody(n)) << n << ": " << g.body.size() << " bytes";
            EXPECT_EQ(g.kind, CK_TEXT) << n;
            EXPECT_EQ(g.noCache, 0) << n;
        }
        // The raw server: a header exactly filling a chunk's first bytes.
        const Got g =
            Fetch(RawUrl("sized-" + std::to_string(n),
                         "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + SizedBody(n)));
        ASSERT_TRUE(g.ok) << n;
        EXPECT_TRUE(g.body == SizedBody(n)) << n;
    }
}

TEST_F(Http, AHeaderEndingAtTheLastByteEndsTheHeader) {
    struct {
        const char* bytes;
        int kind;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n", CK_HTML},
        {"HTTP/1.0 200 OK\nContent-Type: text/plain\n\n", CK_TEXT},
        {"HTTP/1.0 200 OK\r\n\r\n", CK_UNKNOWN},
    };
    int i = 0;
    for (const auto& c : cases) {
        const Got g = Fetch(RawUrl("empty-" + std::to_string(i++), c.bytes));
        ASSERT_TRUE(g.ok) << c.bytes;
        EXPECT_EQ(g.body, "") << c.bytes;
        EXPECT_EQ(g.kind, c.kind) << c.bytes;
    }
}

TEST_F(Http, HeaderLinesMatchInAnyCaseWithAnyBlanksAndOnlyInTheHeader) {
    struct {
        std::string bytes;
        int kind;
        int32_t total;  // the progress bar's total afterwards
        std::string body;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\ncontent-type:text/plain\r\n\r\nx", CK_TEXT, 0, "x"},
        {"HTTP/1.0 200 OK\r\nCONTENT-TYPE: \t image/gif\r\nContent-length:\t3\r\n\r\nGIF", CK_GIF,
         3, "GIF"},
        {"HTTP/1.0 200 OK\r\nX-Note: Content-Type: text/plain\r\n\r\nx", CK_UNKNOWN, 0, "x"},
        {"HTTP/1.0 200 OK\r\nServer: t\r\n\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n",
         CK_UNKNOWN, 0, "Content-Type: text/plain\r\nContent-Length: 9\r\n"},
        {"HTTP/1.0 200 OK\nContent-Type: text/html; charset=x\nContent-Length: 2\n\nab", CK_HTML, 2,
         "ab"},
        // A server's length is outside input: nothing but a plain decimal
        // that fits is counted.
        {"HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nab", CK_UNKNOWN, 0, "ab"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nab", CK_UNKNOWN, 0, "ab"},
        {"HTTP/1.0 200 OK\r\nContent-Length: 2147483647\r\n\r\nab", CK_UNKNOWN, 2147483647, "ab"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const Got g = Fetch(RawUrl("case-" + std::to_string(i++), c.bytes));
        ASSERT_TRUE(g.ok) << c.bytes;
        EXPECT_EQ(g.kind, c.kind) << c.bytes;
        EXPECT_EQ(g.body, c.body) << c.bytes;
        EXPECT_EQ(g_LoadTotalBytes, c.total) << c.bytes;
        EXPECT_GE(g_LoadCurrentBytes, 0);
    }
}

TEST_F(Http, AResponseWithoutStatusLineTakesItsKindFromTheUrl) {
    PcTestWriteFile(g_dir + "/raw/old.txt", "plain old text");
    Got g = Fetch(Url(RAW, "/raw/old.txt"));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.body, "plain old text");
    EXPECT_EQ(g.kind, CK_TEXT);
}

TEST_F(Http, RedirectionsFollowTheHeaderLineUpToFive) {
    const Got g = Fetch(Url(RAW, "/redirect/5"));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.body, "<p>arrived</p>");
    EXPECT_EQ(g.url, Url(RAW, "/redirect/0"));
    EXPECT_EQ(CountRequests(), 6);
    // A sixth is not followed.
    EXPECT_FALSE(Fetch(Url(RAW, "/redirect/6")).ok);
    EXPECT_EQ(CountRequests(), 6 + 6);
    EXPECT_FALSE(Fetch(Url(RAW, "/loop")).ok);
    EXPECT_EQ(CountRequests(), 6 + 6 + 6);
}

TEST_F(Http, ALocationToALocalSchemeIsRefused) {
    const char* targets[] = {
        "file:///C:/AUTOEXEC.BAT", "FILE:///C:/x", "mail:inbox", "mailto:a@b.test",
        "javascript:alert(1)",     "about:",       "qrra:host",  "news:a.b",
        "gopher://127.0.0.1/"};
    int i = 0;
    for (const char* t : targets) {
        const int before = CountRequests();
        const Got g =
            Fetch(RawUrl("local-" + std::to_string(i++),
                         std::string("HTTP/1.0 302 Found\r\nLocation: ") + t + "\r\n\r\n"));
        EXPECT_FALSE(g.ok) << t;
        EXPECT_EQ(CountRequests(), before + 1) << t;
    }
    // A redirection without a Location line fails too.
    EXPECT_FALSE(Fetch(RawUrl("noloc", "HTTP/1.0 301 Moved\r\nServer: t\r\n\r\n")).ok);
}

TEST_F(Http, TheRequestTextAndUnsafeUrls) {
    Got g = Fetch(Url(RAW, "/echo a#frag"));
    ASSERT_TRUE(g.ok);
    const std::string agentLine = "User-Agent: Nimbro/4.00\r\n";
    EXPECT_EQ(g.body, "GET /echo%20a HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(g_ports[RAW]) +
                          "\r\nAccept: text/plain, text/html, image/gif, image/jpeg, */*\r\n" +
                          agentLine + "\r\n");
    // A line break in a URL would split the request: nothing is sent.
    const int before = CountRequests();
    for (const char* bad : {"/echo\r\nX-Injected: 1", "/echo\nX: 1", "/echo\rX: 1"}) {
        g_trace.clear();
        EXPECT_FALSE(Fetch(Url(RAW, bad)).ok);
        EXPECT_EQ(Count(PC_CONNECTING), 0) << "no connection was made";
    }
    EXPECT_EQ(CountRequests(), before);
}

TEST_F(Http, AProxyGetsTheWholeUrlWhateverTheHostsLength) {
    // The raw server plays the proxy and echoes what it was sent.
    proxy = "127.0.0.1:" + std::to_string(g_ports[RAW]);
    g_Settings.proxyserver = proxy.data();
    for (size_t n : {5u, 2100u, 5000u}) {
        const std::string host(n, 'h');
        const std::string url = "http://" + host + ".test:8080/echo";
        const Got g = Fetch(url);
        ASSERT_TRUE(g.ok) << n;
        EXPECT_EQ(g.body.substr(0, 4 + url.size() + 10), "GET " + url + " HTTP/1.0\r") << n;
        EXPECT_NE(g.body.find("\r\nHost: " + host + ".test:8080\r\n"), std::string::npos) << n;
        EXPECT_NE(g.body.find("\r\nUser-Agent: Nimbro/4.00\r\n\r\n"), std::string::npos) << n;
    }
    // Debian's tinyproxy in front of http.server.
    proxy = "127.0.0.1:" + std::to_string(g_ports[TINYPROXY]);
    g_Settings.proxyserver = proxy.data();
    const Got g = Fetch(Url(WEB, "/body-4096.txt"));
    ASSERT_TRUE(g.ok);
    EXPECT_TRUE(g.body == SizedBody(4096));
}

TEST_F(Http, ThroughSocks4) {
    proxy = "127.0.0.1:" + std::to_string(g_ports[DANTE]);
    g_Settings.socksserver = proxy.data();
    for (int n : {0, 8190, 100000}) {
        const Got g = Fetch(Url(NGINX, "/body-" + std::to_string(n) + ".txt"));
        ASSERT_TRUE(g.ok) << n << Trace();
        EXPECT_TRUE(g.body == SizedBody(n)) << n;
    }
}

TEST_F(Http, ErrorPagesAreShownAndNeverCached) {
    Got g = Fetch(Url(NGINX, "/nosuch.htm"));
    ASSERT_TRUE(g.ok);
    EXPECT_NE(g.body.find("404"), std::string::npos);
    EXPECT_EQ(g.noCache, 1);
    g = Fetch(RawUrl("e500", "HTTP/1.0 500 Oops\r\nContent-Type: text/html\r\n\r\n<p>oops</p>"));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.body, "<p>oops</p>");
    EXPECT_EQ(g.noCache, 1);
}

TEST_F(Http, AServerThatClosesEarly) {
    // Inside the body: what came is the page.
    Got g = Fetch(RawUrl("short", "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\nabc"));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.body, "abc");
    // Inside the header: the request fails.
    EXPECT_FALSE(Fetch(RawUrl("cut", "HTTP/1.0 200 OK\r\nContent-Ty")).ok);
    // Nothing at all: no status line, an empty document.
    g = Fetch(RawUrl("none", ""));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.body, "");
}

TEST_F(Http, AHeaderLineOfAMegabyte) {
    const std::string big(1 << 20, 'b');
    const Got g = Fetch(RawUrl("big.txt", "HTTP/1.0 200 OK\r\nX-Big: " + big +
                                              "\r\nContent-Type: image/gif\r\n\r\nthe body"));
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.body, "the body");
    // Longer than a chunk: not parsed, so the type line is not read.
    EXPECT_EQ(g.kind, CK_UNKNOWN);
}

TEST_F(Http, AStallingServerIsCancelledThroughTheCallback) {
    g_cancelCode = PC_POLL;
    g_cancelAfter = 3;
    EXPECT_FALSE(Fetch(Url(RAW, "/stall")).ok);
    EXPECT_EQ(Count(PC_POLL), 4);  // the request's own, two more, the cancelling one
    EXPECT_EQ(g_LoadStatus, LS_IDLE) << "a fetch leaves the load status as it was";
}

TEST_F(Http, TheProgressCodesOfAFetch) {
    ASSERT_TRUE(Fetch(Url(WEB, "/body-100000.txt")).ok);
    // Without the polls between: a request, its connect, the request sent,
    // data, the end.
    std::vector<int> steps;
    for (int c : g_trace)
        if (c != PC_POLL && (steps.empty() || steps.back() != c)) steps.push_back(c);
    EXPECT_EQ(steps, (std::vector<int>{PC_CONNECTING, PC_REQUEST_SENT, PC_RECEIVING, PC_CLEAR}));
    EXPECT_EQ(g_trace.front(), PC_POLL);
    EXPECT_EQ(g_LoadTotalBytes, 100000);
    EXPECT_GT(g_LoadCurrentBytes, 100000);  // the header counts too
    // Cancelling at each code that asks ends the fetch there.
    for (int code : {PC_POLL, PC_CONNECTING, PC_REQUEST_SENT, PC_RECEIVING}) {
        g_trace.clear();
        g_cancelCode = code;
        g_cancelAfter = 0;
        EXPECT_FALSE(Fetch(Url(WEB, "/body-100000.txt")).ok) << code;
        ASSERT_FALSE(g_trace.empty());
        EXPECT_EQ(g_trace[g_trace.size() - 2], code) << "then only the clear";
        EXPECT_EQ(g_trace.back(), PC_CLEAR);
    }
}

TEST_F(Http, ParallelRequestsUpToMaxconnection) {
    g_Settings.maxconnection = 2;
    g_mostOpen = 0;
    unlink((g_dir + "/maxopen").c_str());
    g_LoadStatus = LS_LOADING;
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(BrQueueLoad(&frame, Url(RAW2, "/hold").c_str(), LRK_SYNC, nullptr), nullptr);
    int done = 0;
    while (LoadRequest* q = BrPumpRequests()) {
        ASSERT_NE(q->result, nullptr);
        EXPECT_LE(g_SockOpenCount, 2);
        ++done;
        BrFreeRequest(q);
    }
    EXPECT_EQ(done, 5);
    EXPECT_EQ(g_mostOpen, 2);
    // The server held each answer until it had two connections (it notes a
    // close only after the client's, so it may count one more).
    EXPECT_GE(atoi(PcTestReadFile(g_dir + "/maxopen").c_str()), 2) << "no two loads at once";
}

TEST_F(Http, SplittingUrls) {
    struct {
        const char* url;
        const char* host;
        uint16_t port;
        const char* path;
        bool hasScheme;
    } cases[] = {
        {"http://a.test/x/y?z", "a.test", 80, "/x/y?z", true},
        {"http://a.test:8080", "a.test", 8080, "/", true},
        {"http://a.test:99999/p", "a.test", 80, "/p", true},
        {"a.test:81/p", "a.test", 81, "/p", false},
        {"http://", "", 80, "/", true},
    };
    for (const auto& c : cases) {
        char host[64], path[64];
        uint16_t port = 0;
        EXPECT_EQ(HttpSplitUrl(c.url, host, &port, path, 80) != nullptr, c.hasScheme) << c.url;
        EXPECT_STREQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
    }
}

TEST_F(Http, Base64OfRfc4648Vectors) {
    const char* vectors[][2] = {{"", ""},
                                {"f", "Zg=="},
                                {"fo", "Zm8="},
                                {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="},
                                {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        char out[16];
        EXPECT_EQ(MimeBase64Encode(v[0], (int32_t)strlen(v[0]), out, sizeof out),
                  (int32_t)strlen(v[1]));
        EXPECT_STREQ(out, v[1]);
    }
    char small[8];
    EXPECT_EQ(MimeBase64Encode("foobar", 6, small, sizeof small), -1);
}

TEST_F(Http, SaveNamesKeepOnlyTheirLastComponent) {
    struct {
        const char* name;
        const char* safe;
    } cases[] = {{"..\\..\\AUTOEXEC.BAT", "AUTOEXEC.BAT"},
                 {"C:EVIL.EXE", "EVIL.EXE"},
                 {"a/b/c.zip", "c.zip"},
                 {"..", ""},
                 {"D:\\", ""},
                 {"plain.bin", "plain.bin"}};
    for (const auto& c : cases) {
        char b[256];
        strcpy(b, c.name);
        HttpSafeFileName(b);
        EXPECT_STREQ(b, c.safe) << c.name;
    }
}

// The load manager with the page view on a test PC whose network the
// stub's server answers: navigations into the top frame.
struct Load : Http {
    PageView v;
    std::string profile;
    bool hooked = false;
    void SetUp() override {
        ASSERT_GT(g_ports[WEB], 0) << "python3 did not start";
        profile = PcTestNetProfile("[net]\nConnectTimeout=2\nHosts=" + g_dir + "/hosts\n");
        v.s.cfg.profile_text = profile.c_str();
        v.s.cfg.real_clock = 1;
        v.s.cfg.drives[2] = g_dir.c_str();
        v.Start();
        ASSERT_NE(g_TopFrame, nullptr);
        ASSERT_TRUE(hooked = BrTestHookStub());
        Settings();
        // The page view frees the settings' strings when it ends.
        g_Settings.userAgent = PageHeapText(agent);
        g_LoadStatus = LS_DONE;
    }
    void TearDown() override {
        g_ProgressCallback = nullptr;
        g_LoadReload = 0;
        EXPECT_EQ(g_LoadHead, nullptr);
        EXPECT_EQ(g_SockOpenCount, 0);
        if (hooked) StubUnhookVectors();
        v.Stop();
    }
    int Navigate(const std::string& url) {
        const int r = BrLoadUrl(url.c_str(), g_TopFrame);
        v.s.Drain();
        return r;
    }
    static int Lines(const Frame* f) {
        int n = 0;
        for (LineRecord* l = f->lines; l; l = l->next) ++n;
        return n;
    }
    static std::string Document(const Frame* f) {
        const ResponseRec* r = f->response;
        if (!r) return "(none)";
        const char* body = r->body ? r->body : r->data;
        return std::string(body, (size_t)(r->size - (body - r->data)));
    }
};

// A guard against a navigation that never ends: the callback cancels it.
int g_pollLimit;
int Bounded(int code) {
    Record(code);
    return code != PC_POLL || --g_pollLimit > 0;
}

// A navigation that never came back would hang the test: it fails instead,
// and takes its servers with it.
void NoReturn(int) {
    const char m[] = "the navigation did not end\n";
    write(2, m, sizeof m - 1);
    for (HttpTestDaemon* d : {g_nginx, g_tinyproxy, g_dante})
        if (d && d->pid > 0) kill(d->pid, SIGTERM);
    if (g_python && g_python->pid > 0) kill(g_python->pid, SIGTERM);
    _exit(1);
}

// Cancels at the first poll after the request it watches began to wait.
LoadRequest* g_watched;
int CancelOnceWaiting(int code) {
    Record(code);
    return !(code == PC_POLL && g_watched && g_watched->state == LR_WAIT_PARENT);
}

TEST_F(Http, ARequestWaitingForItsParentLeavesTheCallbackItsPolls) {
    // The inner frame's page is done at once, the outer one's stalls: the
    // inner request waits, and the user can still cancel.
    Frame inner{};
    g_LoadStatus = LS_LOADING;
    LoadRequest* outer = BrQueueLoad(&frame, Url(RAW, "/stall").c_str(), LRK_PAGE, nullptr);
    g_watched = BrQueueLoad(&inner, Url(RAW, "/redirect/0").c_str(), LRK_PAGE, &frame);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(g_watched, nullptr);
    EXPECT_EQ(g_watched->parent, outer);
    g_ProgressCallback = CancelOnceWaiting;
    signal(SIGALRM, NoReturn);
    alarm(30);
    while (BrPumpRequests() && g_LoadStatus == LS_LOADING) {}
    alarm(0);
    EXPECT_EQ(g_LoadStatus, LS_CANCELLED);
    EXPECT_EQ(g_watched->state, LR_WAIT_PARENT);
    g_watched = nullptr;
    BrFreeAllRequests();
    g_LoadStatus = LS_IDLE;
}

TEST_F(Load, MoreThanFiveRedirectionsEndWithAnEmptyPage) {
    g_pollLimit = 2000;
    g_ProgressCallback = Bounded;
    signal(SIGALRM, NoReturn);
    alarm(60);
    EXPECT_EQ(Navigate(Url(RAW, "/loop")), LOAD_DONE);
    alarm(0);
    EXPECT_EQ(g_LoadStatus, LS_DONE);
    EXPECT_EQ(CountRequests(), 6);
    EXPECT_EQ(Document(g_TopFrame), "");
    EXPECT_EQ(Lines(g_TopFrame), 0);
    EXPECT_STREQ(g_TopFrame->url, Url(RAW, "/loop").c_str());
    // Five are followed.
    EXPECT_EQ(Navigate(Url(RAW, "/redirect/5")), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<p>arrived</p>");
    EXPECT_STREQ(g_TopFrame->url, Url(RAW, "/redirect/0").c_str());
}

TEST_F(Load, ResultsOfNavigations) {
    EXPECT_EQ(Navigate(Url(NGINX, "/body-100000.txt")), LOAD_DONE);
    EXPECT_TRUE(Document(g_TopFrame) == SizedBody(100000));
    EXPECT_EQ(g_TopFrame->response->kind, CK_TEXT);
    EXPECT_GT(Lines(g_TopFrame), 0);
    EXPECT_STREQ(g_TopFrame->url, Url(NGINX, "/body-100000.txt").c_str());
    // A server's error page is a page.
    EXPECT_EQ(Navigate(Url(RAW, "/nosuch")), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<p>nothing here</p>");
    // Nobody listens: failed, and the page stays.
    EXPECT_EQ(Navigate(Url(CLOSED, "/")), LOAD_FAILED);
    EXPECT_EQ(g_LoadStatus, LS_FAILED);
    EXPECT_EQ(Document(g_TopFrame), "<p>nothing here</p>");
    // A jump inside the page: no traffic.
    const int before = CountRequests();
    EXPECT_EQ(Navigate("#part"), LOAD_DONE);
    EXPECT_EQ(CountRequests(), before);
    // A stalling server, cancelled at the third poll.
    g_cancelCode = PC_POLL;
    g_cancelAfter = 3;
    EXPECT_EQ(Navigate(Url(RAW, "/stall")), LOAD_CANCELLED);
    EXPECT_EQ(g_LoadStatus, LS_CANCELLED);
}

TEST_F(Load, AnImageTypedAsAPageIsAPageOfThatImage) {
    const std::string url =
        RawUrl("pic.gif", "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\nGIF89a");
    EXPECT_EQ(Navigate(url), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<img src=\"" + url + "\">");
    // A quote cannot end the attribute early.
    const std::string odd =
        RawUrl("q\"x.jpg", "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\nJFIF");
    EXPECT_EQ(Navigate(odd), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<img src=\"" + Url(RAW, "/raw/q%22x.jpg") + "\">");
}

TEST_F(Load, IfModifiedSinceGoesInGmt) {
    mkdir((g_dir + "/CACHE").c_str(), 0755);
    g_Settings.diskcachefolder = PageHeapText("C:\\CACHE");
    g_Settings.diskcachesize = 200;
    g_Settings.diskcachecheck = 1;
    g_LoadReload = 0;
    CacheOpenIndex();
    const std::string url = Url(RAW, "/ims");
    EXPECT_EQ(Navigate(url), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<p>fresh</p>");
    CacheEntry* e = CacheFind(url.c_str());
    ASSERT_NE(e, nullptr);
    const int32_t number = e->number;
    const time_t stamp = CacheEntryTime(e);
    EXPECT_EQ(CountRequests(), 1);
    // Again: revalidated with the entry's time stamp, answered 304, shown
    // from the disk and not written again.
    EXPECT_EQ(Navigate(url), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<p>fresh</p>");
    ASSERT_EQ(CountRequests(), 2);
    char expected[64];
    strftime(expected, sizeof expected, "If-Modified-Since: %a, %d %b %Y %H:%M:%S GMT\r\n",
             gmtime(&stamp));
    const std::string sent = PcTestReadFile(g_dir + "/req-" + std::to_string(RequestNumber(2)));
    EXPECT_NE(sent.find(expected), std::string::npos) << sent;
    ASSERT_NE(CacheFind(url.c_str()), nullptr);
    EXPECT_EQ(CacheFind(url.c_str())->number, number);
    CacheCloseIndex();
}

// Keys into the BIOS keyboard buffer, as the keyboard would store them.
void Type(const std::string& text) {
    static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    const uint32_t bda = 0x400;
    const uint16_t start = PcPeek16(bda + 0x80), end = PcPeek16(bda + 0x82);
    uint16_t tail = PcPeek16(bda + 0x1C);
    for (char c : text) {
        uint16_t w = c == '\t'   ? 0x0F09
                     : c == '\r' ? 0x1C0D
                     : c == 27   ? 0x011B
                                 : (uint16_t)(kLetterScan[c - 'a'] << 8 | (uint8_t)c);
        const uint16_t next = (uint16_t)(tail + 2 >= end ? start : tail + 2);
        ASSERT_NE(next, PcPeek16(bda + 0x1A)) << "keyboard buffer full";
        PcPoke16(bda + tail, w);
        tail = next;
    }
    PcPoke16(bda + 0x1C, tail);
}

TEST_F(Load, BasicCredentialsGoOnlyToTheServerThatAskedForThem) {
    ASSERT_EQ(BrLoadMessageTable(), 1);
    ASSERT_EQ(BrLoadDialogModule(), 1);
    HttpResetCredentials();
    // The user types "user" and Enter into dialog 201 (keys typed ahead all
    // reach the field that has the focus first: the password stays empty).
    Type("user\r");
    EXPECT_EQ(Navigate(Url(RAW, "/auth")), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<p>secret</p>");
    ASSERT_EQ(CountRequests(), 2);
    EXPECT_EQ(
        PcTestReadFile(g_dir + "/req-" + std::to_string(RequestNumber(1))).find("Authorization"),
        std::string::npos);
    EXPECT_NE(PcTestReadFile(g_dir + "/req-" + std::to_string(RequestNumber(2)))
                  .find("\r\nAuthorization: Basic dXNlcjo=\r\n"),
              std::string::npos)
        << PcTestReadFile(g_dir + "/req-" + std::to_string(RequestNumber(2)));
    // The same realm on another port, and on another name of the same
    // address: the user is asked again (Esc), nothing is sent.
    for (const std::string& url :
         {Url(RAW2, "/auth"), "http://www.nimbro.test:" + std::to_string(g_ports[RAW]) + "/auth"}) {
        ForgetRequests();
        Type("\x1b");
        EXPECT_EQ(Navigate(url), LOAD_DONE) << url;
        EXPECT_EQ(Document(g_TopFrame), "<p>who are you</p>") << url;
        ASSERT_EQ(CountRequests(), 1) << url;
        EXPECT_EQ(PcTestReadFile(g_dir + "/req-" + std::to_string(RequestNumber(1)))
                      .find("Authorization"),
                  std::string::npos)
            << url;
    }
    HttpResetCredentials();
    BrFreeDialogModule();
    BrFreeMessageTable();
}

TEST_F(Load, BasicIsFoundOnAnyOfTheAuthenticationLines) {
    ASSERT_EQ(BrLoadMessageTable(), 1);
    ASSERT_EQ(BrLoadDialogModule(), 1);
    HttpResetCredentials();
    Type("user\r");
    EXPECT_EQ(Navigate(Url(RAW, "/authmany")), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<p>secret</p>");
    ASSERT_EQ(CountRequests(), 2);
    EXPECT_NE(PcTestReadFile(g_dir + "/req-" + std::to_string(RequestNumber(2)))
                  .find("\r\nAuthorization: Basic dXNlcjo=\r\n"),
              std::string::npos);
    HttpResetCredentials();
    BrFreeDialogModule();
    BrFreeMessageTable();
}

// Whether the BIOS keyboard buffer is empty: every key typed was read.
bool KeysTaken() { return PcPeek16(0x41A) == PcPeek16(0x41C); }

TEST_F(Load, CredentialsRefusedOnceAcceptedAreNotSentAgainForEver) {
    ASSERT_EQ(BrLoadMessageTable(), 1);
    ASSERT_EQ(BrLoadDialogModule(), 1);
    HttpResetCredentials();
    Type("user\r");
    EXPECT_EQ(Navigate(Url(RAW, "/authonce")), LOAD_DONE);
    EXPECT_EQ(Document(g_TopFrame), "<p>secret</p>");
    // The server now refuses them: they go once more, then the user is
    // asked whether to try again (No: Tab, Enter) and the refusal is the page.
    ForgetRequests();
    g_pollLimit = 200;
    g_ProgressCallback = Bounded;
    Type("\t\r");
    EXPECT_EQ(BrLoadUrl(Url(RAW, "/authonce").c_str(), g_TopFrame), LOAD_DONE);
    EXPECT_TRUE(KeysTaken()) << "the question was asked";
    v.s.Drain();
    EXPECT_EQ(Document(g_TopFrame), "<p>who are you</p>");
    EXPECT_EQ(CountRequests(), 2);
    HttpResetCredentials();
    BrFreeDialogModule();
    BrFreeMessageTable();
}

TEST_F(Load, CancellingADownloadLeavesNoPartialFile) {
    ASSERT_EQ(BrLoadMessageTable(), 1);
    ASSERT_EQ(BrLoadDialogModule(), 1);
    PcTestWriteFile(
        g_dir + "/raw/part.bin",
        "HTTP/1.0 200 OK\r\nContent-Type: application/x-thing\r\n\r\n" + SizedBody(100000));
    unlink((g_dir + "/PART.BIN").c_str());
    unlink((g_dir + "/part.bin").c_str());
    g_cancelCode = PC_RECEIVING;
    g_cancelAfter = 3;
    Type("\r");
    EXPECT_EQ(Navigate(Url(RAW, "/raw/part.bin")), LOAD_CANCELLED);
    EXPECT_EQ(Count(PC_RECEIVING), 4);
    EXPECT_EQ(Count(PC_FILE_SAVED), 0);
    EXPECT_NE(access((g_dir + "/PART.BIN").c_str(), F_OK), 0);
    EXPECT_NE(access((g_dir + "/part.bin").c_str(), F_OK), 0);
    BrFreeDialogModule();
    BrFreeMessageTable();
}

// A fetch of its own from inside a navigation, at the navigation's first
// data, as the tag handler makes one.
struct {
    std::string url, got;
    LoadRequest* head;
    uint8_t status;
    bool done;
} g_inner;
int FetchInside(int code) {
    Record(code);
    if (code == PC_RECEIVING && !g_inner.done) {
        g_inner.done = true;
        g_inner.head = g_LoadHead;
        g_inner.status = g_LoadStatus;
        if (ResponseRec* r = BrFetchSync(g_inner.url.c_str(), g_TopFrame)) {
            g_inner.got.assign(r->body);
            BrFreePageBuffer(r);
        }
        if (g_LoadHead != g_inner.head || g_LoadStatus != g_inner.status) g_inner.head = nullptr;
    }
    return 1;
}

TEST_F(Load, AFetchDuringANavigationLeavesItsRequestsAndStatus) {
    g_inner = {};
    g_inner.url = Url(NGINX, "/body-4096.txt");
    g_ProgressCallback = FetchInside;
    EXPECT_EQ(Navigate(Url(NGINX, "/body-100000.txt")), LOAD_DONE);
    ASSERT_TRUE(g_inner.done);
    EXPECT_TRUE(g_inner.got == SizedBody(4096));
    EXPECT_NE(g_inner.head, nullptr) << "the navigation's list and status came back";
    EXPECT_EQ(g_inner.status, LS_LOADING);
    EXPECT_TRUE(Document(g_TopFrame) == SizedBody(100000));
}

TEST_F(Load, AFormPostedSendsItsDataAfterTheHeader) {
    g_TopFrame->postMarker = 1;
    EXPECT_EQ(Navigate(Url(RAW, "/echo?a=1&b=two")), LOAD_DONE);
    const std::string sent = Document(g_TopFrame);
    EXPECT_EQ(sent.substr(0, 22), "POST /echo HTTP/1.0\r\nH") << sent;
    EXPECT_NE(sent.find("\r\nContent-type: application/x-www-form-urlencoded\r\n"
                        "Content-length: 9\r\n\r\na=1&b=two"),
              std::string::npos)
        << sent;
    EXPECT_EQ(g_TopFrame->postMarker, 0);
    EXPECT_EQ(g_TopFrame->currentPostMarker, 1);
}

}  // namespace
