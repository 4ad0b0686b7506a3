# FTP servers on loopback for the FTP client's tests. Run with Debian's
# python3 (pyftpdlib): ftp_server.py ROOT WORK
#
# ROOT is served read-only to anonymous users; every command line a server
# receives is appended to WORK/NAME.log (one line each, as Python's repr of
# the bytes). The first line printed holds the ports, in this order:
#   anon      pyftpdlib, NLST gives plain names, a 230 welcome of three lines
#   fullpath  pyftpdlib, NLST gives every name with its directory's path
#   private   pyftpdlib without anonymous users: the login is refused
# and then raw servers of our own, each answering one way (files come from
# ROOT; RETR of a missing file sends "raw data\n"):
#   liar      its PASV answer names 127.0.0.2 (where WORK/trap.log records
#             every connection) and the port it listens on at 127.0.0.1
#   port0     PASV names port 0
#   malformed PASV names five numbers
#   stall     accepts and never says a word
#   endless   a 220 reply whose continuation lines never end
#   noend     "220 ready" without an end of line, then nothing
#   user230   USER is answered 230 at once, no password asked
#   abort     half the file, then 426 instead of 226
#   datastall half the file, then the data connection stays silent
#   no226     the whole file, then the control connection stays silent
#   proxy     an HTTP proxy: "GET ..." answered with a page naming the URL
import logging
import os
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

root, work = sys.argv[1], sys.argv[2]
config_logging(level=logging.ERROR)
lock = threading.Lock()


def log(name, line):
    with lock:
        with open(os.path.join(work, name + '.log'), 'a') as f:
            f.write(repr(line) + '\n')


def logging_handler(name, base=FTPHandler):
    class Handler(base):
        def found_terminator(self):
            log(name, b''.join(self._in_buffer))
            super().found_terminator()
    return Handler


class Welcome(FTPHandler):
    def handle_auth_success(self, home, password, msg_login):
        self.push('230-Welcome to <Nimbro> & "friends"\r\n230-second line\r\n')
        super().handle_auth_success(home, password, 'Login successful.')


class FullPaths(FTPHandler):
    def ftp_NLST(self, path):
        try:
            names = sorted(self.fs.listdir(path))
        except OSError as err:
            self.respond('550 %s.' % err.strerror)
            return
        base = self.fs.fs2ftp(path).rstrip('/') + '/'
        data = ''.join(base + n + '\r\n' for n in names)
        self.push_dtp_data(data.encode('utf8', 'replace'), cmd='NLST')
        return path


ioloop = IOLoop()
ports = []
for name, base, anonymous in (('anon', Welcome, True), ('fullpath', FullPaths, True),
                              ('private', FTPHandler, False)):
    authorizer = DummyAuthorizer()
    if anonymous:
        authorizer.add_anonymous(root, perm='elr')
    else:
        authorizer.add_user('someone', 'secret', root, perm='elr')
    handler = logging_handler(name, base)
    handler.authorizer = authorizer
    handler.banner = 'pyftpdlib ready'
    handler.auth_failed_timeout = 0
    server = FTPServer(('127.0.0.1', 0), handler, ioloop=ioloop)
    ports.append(server.socket.getsockname()[1])


def content(path):
    full = os.path.join(root, path.lstrip('/'))
    if os.path.isfile(full):
        with open(full, 'rb') as f:
            return f.read()
    return b'raw data\n'


def trap():
    t = socket.socket()
    t.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    return t


def raw(c, kind):
    f = c.makefile('rb')

    def say(text):
        c.sendall(text.encode('latin-1'))

    def command():
        line = f.readline()
        if not line:
            raise EOFError
        log(kind, line.rstrip(b'\r\n'))
        return line.decode('latin-1').strip()

    if kind == 'stall':
        command()  # nothing comes: waits until the client goes
        return
    if kind == 'noend':
        say('220 ready')
        command()
        return
    if kind == 'endless':
        say('220-welcome\r\n')
        while True:
            say('220-and more\r\n')
    say('220 raw ready\r\n')
    command()  # USER
    if kind == 'user230':
        say('230 in at once\r\n')
    else:
        say('331 password please\r\n')
        command()
        say('230 logged in\r\n')
    listener = None
    while True:
        line = command()
        verb = line.split(' ')[0].upper()
        if verb == 'TYPE':
            say('200 type set\r\n')
        elif verb == 'PASV':
            listener = socket.socket()
            listener.bind(('127.0.0.1', 0))
            listener.listen(1)
            port = listener.getsockname()[1]
            if kind == 'liar':
                decoy = trap()
                decoy.bind(('127.0.0.2', port))
                decoy.listen(4)

                def record(d=decoy):
                    while True:
                        s, _ = d.accept()
                        log('trap', b'connected')
                        s.close()
                threading.Thread(target=record, daemon=True).start()
                say('227 Entering Passive Mode (127,0,0,2,%d,%d)\r\n' % (port >> 8, port & 255))
            elif kind == 'port0':
                say('227 Entering Passive Mode (127,0,0,1,0,0)\r\n')
            elif kind == 'malformed':
                say('227 Entering Passive Mode (127,0,0,1,%d)\r\n' % (port >> 8))
            else:
                say('227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n' % (port >> 8, port & 255))
        elif verb == 'RETR':
            d, _ = listener.accept()
            body = content(line[5:])
            say('150 sending\r\n')
            if kind == 'abort':
                d.sendall(body[:len(body) // 2])
                d.close()
                say('426 connection closed; transfer aborted\r\n')
            elif kind == 'datastall':
                d.sendall(body[:len(body) // 2])
                command()  # holds the data connection until the client goes
                d.close()
            else:
                d.sendall(body)
                d.close()
                if kind == 'no226':
                    command()
                else:
                    say('226 transfer complete\r\n')
        elif verb == 'QUIT':
            say('221 bye\r\n')
            return
        else:
            say('502 not here\r\n')


def proxy(c):
    f = c.makefile('rb')
    request = f.readline()
    log('proxy', request.rstrip(b'\r\n'))
    while f.readline() not in (b'\r\n', b'\n', b''):
        pass
    body = b'<p>via proxy: ' + request.split(b' ')[1] + b'</p>'
    c.sendall(b'HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n'
              % len(body) + body)


def serve(kind):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(('127.0.0.1', 0))
    listener.listen(16)

    def run(c):
        try:
            proxy(c) if kind == 'proxy' else raw(c, kind)
        except (EOFError, OSError):
            pass
        finally:
            c.close()

    def accept():
        while True:
            c, _ = listener.accept()
            threading.Thread(target=run, args=(c,), daemon=True).start()
    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


for kind in ('liar', 'port0', 'malformed', 'stall', 'endless', 'noend', 'user230', 'abort',
             'datastall', 'no226', 'proxy'):
    ports.append(serve(kind))
print(' '.join(map(str, ports)), flush=True)
ioloop.loop()
