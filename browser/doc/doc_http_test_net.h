// Servers on loopback for the HTTP client's and the load manager's tests:
// Python's http.server over a folder, a raw server of our own for the odd
// answers, nginx and tinyproxy with configurations written into the test's
// folder, and danted as a SOCKS 4 proxy. Every server is waited for by what
// it prints or writes, never by a fixed pause.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/pctest_files.h"
#include "pc/pctest_net.h"

// The raw server: one thread per connection; the request text is stored as
// ROOT/req-N (N counts connections) before the answer, the largest number
// of connections open at once in ROOT/maxopen. Paths:
//   /raw/NAME       the bytes of ROOT/raw/NAME as they are, then close
//   /redirect/N     302 to /redirect/N-1 ("location:" in lower case, blanks
//                   and a tab before the value, a decoy line in the body);
//                   /redirect/0 is a page
//   /loop           302 to /loop, for ever
//   /auth           401 with a Basic realm unless the Authorization line is
//                   "Basic dXNlcjpwdw==" (user:pw); then a page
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
        if headers.get(b'authorization') == b'Basic dXNlcjpwdw==':
            page(c, b'<p>secret</p>')
        else:
            page(c, b'<p>who are you</p>', status='401 Unauthorized',
                 extra='WWW-Authenticate: Basic realm="loopback"\r\n')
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
web = http.server.ThreadingHTTPServer(('127.0.0.1', 0), QuietHandler)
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
    ~HttpTestDaemon() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    HttpTestDaemon(const HttpTestDaemon&) = delete;
    HttpTestDaemon& operator=(const HttpTestDaemon&) = delete;
};
