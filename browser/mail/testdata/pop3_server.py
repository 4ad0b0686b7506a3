# POP3 servers on loopback for the mail client's tests and benchmark, on
# nothing but Python's standard library: pop3_server.py BOX [LOG]
#
# BOX is a folder of messages: its files, sorted by name, are the messages
# 1, 2, ... (re-read at every connection, so a test may change them between
# runs). A message is sent as its file's bytes, dot-stuffed (a line that
# begins with "." gets another), with CR LF added when the file does not end
# with one, then the terminating ".". DELE marks a message; QUIT removes the
# marked files. Any user name and password are accepted. When LOG is given,
# every command line a server receives is appended to LOG/MODE.log, one line
# each as Python's repr of the bytes (CR LF included). It ends on SIGTERM, or
# when the program that started it is gone.
#
# The first line printed holds the ports, one server per mode, in this order:
#   normal    as above
#   notop     TOP is answered -ERR
#   nouser    USER is answered -ERR
#   nopass    PASS is answered -ERR
#   nostat    STAT is answered -ERR
#   nogreet   the greeting is -ERR
#   slow      every reply is sent one byte at a time
#   endless   the greeting "+OK " never reaches its line end (8 MB of "x")
#   silent    STAT is never answered: the server says nothing more
#   noend     RETR sends the message but never its terminating line
#   drop      RETR sends half the message and closes the connection
#   many      serves generated messages instead of BOX: the file BOX/../many
#             holds "COUNT SIZE" (default 1000 10240); message n has the
#             Message-ID <n@many.test>, lines of SIZE bytes in all, among
#             them lines that begin with a dot
import os
import socket
import socketserver
import sys
import threading
import time

MODES = ['normal', 'notop', 'nouser', 'nopass', 'nostat', 'nogreet', 'slow',
         'endless', 'silent', 'noend', 'drop', 'many']

box = sys.argv[1]
logdir = sys.argv[2] if len(sys.argv) > 2 else None
lock = threading.Lock()


def log(mode, line):
    if logdir:
        with lock:
            with open(os.path.join(logdir, mode + '.log'), 'a') as f:
                f.write(repr(line) + '\n')


made = {}


def generated():
    count, size = 1000, 10240
    try:
        with open(os.path.join(os.path.dirname(os.path.abspath(box)), 'many')) as f:
            count, size = (int(x) for x in f.read().split()[:2])
    except (OSError, ValueError):
        pass
    with lock:
        if (count, size) not in made:
            made[(count, size)] = generate(count, size)
        return made[(count, size)]


def generate(count, size):
    out = []
    for n in range(1, count + 1):
        head = ('Message-ID: <%d@many.test>\r\nFrom: sender%d@many.test\r\n'
                'Subject: message %d\r\nDate: Sat, 26 Dec 2026 10:00:00 +0900\r\n\r\n'
                % (n, n, n)).encode()
        body = bytearray()
        i = 0
        while len(head) + len(body) < size:
            line = b'%s line %d of message %d ' % (b'.' if i % 7 == 3 else b'', i, n)
            body += line + b'x' * (70 - len(line)) + b'\r\n'
            i += 1
        out.append(head + bytes(body[:max(0, size - len(head))]))
    return out


def stuffed(data):
    lines = data.split(b'\n')
    out = b'\n'.join(b'.' + l if l.startswith(b'.') else l for l in lines)
    if not out.endswith(b'\r\n'):
        out += b'\r\n'
    return out


class Session(socketserver.BaseRequestHandler):
    mode = 'normal'

    def send(self, data):
        if self.mode == 'slow':
            for i in range(len(data)):
                self.request.sendall(data[i:i + 1])
        else:
            self.request.sendall(data)

    def readline(self):
        while b'\n' not in self.pending:
            got = self.request.recv(4096)
            if not got:
                return None
            self.pending += got
        line, _, self.pending = self.pending.partition(b'\n')
        return line + b'\n'

    def silence(self):
        # Says nothing more until the client goes.
        try:
            while self.request.recv(4096):
                pass
        except OSError:
            pass

    def handle(self):
        self.request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.pending = b''
        if self.mode == 'many':
            messages = generated()
            names = None
        else:
            names = sorted(n for n in os.listdir(box)
                           if os.path.isfile(os.path.join(box, n)))
            messages = []
            for n in names:
                with open(os.path.join(box, n), 'rb') as f:
                    messages.append(f.read())
        deleted = set()
        try:
            if self.mode == 'nogreet':
                self.send(b'-ERR not today\r\n')
            elif self.mode == 'endless':
                self.send(b'+OK ')
                for _ in range(128):
                    self.send(b'x' * 65536)
                self.silence()
                return
            else:
                self.send(b'+OK POP3 test server ready\r\n')
            while True:
                line = self.readline()
                if line is None:
                    return
                log(self.mode, line)
                words = line.strip().split()
                verb = words[0].upper() if words else b''
                arg = words[1] if len(words) > 1 else b''

                def number():
                    try:
                        n = int(arg)
                    except ValueError:
                        return None
                    return n if 1 <= n <= len(messages) and n not in deleted else None

                if verb == b'USER':
                    self.send(b'-ERR no such user\r\n' if self.mode == 'nouser'
                              else b'+OK send your password\r\n')
                elif verb == b'PASS':
                    self.send(b'-ERR wrong password\r\n' if self.mode == 'nopass'
                              else b'+OK logged in\r\n')
                elif verb == b'STAT':
                    if self.mode == 'silent':
                        self.silence()
                        return
                    if self.mode == 'nostat':
                        self.send(b'-ERR mailbox locked\r\n')
                    else:
                        left = [m for i, m in enumerate(messages) if i + 1 not in deleted]
                        self.send(b'+OK %d %d\r\n' % (len(left), sum(map(len, left))))
                elif verb == b'LIST':
                    out = b'+OK\r\n'
                    for i, m in enumerate(messages):
                        if i + 1 not in deleted:
                            out += b'%d %d\r\n' % (i + 1, len(m))
                    self.send(out + b'.\r\n')
                elif verb == b'TOP':
                    n = number()
                    if self.mode == 'notop' or n is None:
                        self.send(b'-ERR no TOP\r\n')
                    else:
                        m = messages[n - 1]
                        end = m.find(b'\r\n\r\n')
                        head = m if end < 0 else m[:end + 4]
                        self.send(b'+OK top follows\r\n' + stuffed(head) + b'.\r\n')
                elif verb == b'RETR':
                    n = number()
                    if n is None:
                        self.send(b'-ERR no such message\r\n')
                        continue
                    data = stuffed(messages[n - 1])
                    status = b'+OK %d octets\r\n' % len(messages[n - 1])
                    if self.mode == 'noend':
                        self.send(status + data)
                        self.silence()
                        return
                    if self.mode == 'drop':
                        self.send(status + data[:len(data) // 2])
                        return
                    self.send(status + data + b'.\r\n')
                elif verb == b'DELE':
                    n = number()
                    if n is None:
                        self.send(b'-ERR no such message\r\n')
                    else:
                        deleted.add(n)
                        self.send(b'+OK deleted\r\n')
                elif verb == b'NOOP':
                    self.send(b'+OK\r\n')
                elif verb == b'RSET':
                    deleted.clear()
                    self.send(b'+OK\r\n')
                elif verb == b'QUIT':
                    if names is not None:
                        for n in deleted:
                            os.remove(os.path.join(box, names[n - 1]))
                    self.send(b'+OK bye\r\n')
                    return
                else:
                    self.send(b'-ERR unknown command\r\n')
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass


ports = []
for mode in MODES:
    handler = type('Session_' + mode, (Session,), {'mode': mode})
    server = Server(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    ports.append(server.server_address[1])
print(' '.join(map(str, ports)), flush=True)
# Ends with the program that started it, even one that could not say so.
parent = os.getppid()
while os.getppid() == parent:
    time.sleep(1)
