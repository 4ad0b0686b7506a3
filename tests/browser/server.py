#!/usr/bin/env python3
"""The browser tests' web server on a free loopback port, asked as the
browser's HTTP proxy (so that pages carry a fixed host name and no port):
serves the folder sys.argv[1] whatever the host; /stall answers a header
and a line and then nothing, until the browser closes the connection, which
it notes by writing the file sys.argv[2]; /enc/CODEC/NAME serves the
UTF-8 file NAME re-encoded by Python's codec CODEC (shift_jis, euc_jp,
iso2022_jp), as HTML without a charset; /doc/PATH serves
/usr/share/doc/PATH. Prints its port on the first line."""
import os
import http.server
import select
import socketserver
import sys

root, closed = sys.argv[1], sys.argv[2]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)

    def log_message(self, *a):
        pass

    def do_GET(self):
        # A proxy request names the whole URL.
        if self.path.startswith('http://'):
            rest = self.path.split('/', 3)
            self.path = '/' + (rest[3] if len(rest) > 3 else '')
        if self.path == '/stall':
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain')
            self.send_header('Content-Length', '100000')
            self.end_headers()
            self.wfile.write(b'The first line of a page that never ends.\n')
            self.wfile.flush()
            # The browser sends nothing more: the socket reads as ready when
            # it closes the connection.
            select.select([self.connection], [], [])
            with open(closed, 'w') as f:
                f.write('closed\n')
            return
        if self.path.startswith('/doc/'):
            name = os.path.normpath('/usr/share/doc/' + self.path[5:])
            if not name.startswith('/usr/share/doc/') or not os.path.isfile(name):
                self.send_error(404)
                return
            with open(name, 'rb') as f:
                body = f.read()
            self.send_response(200)
            self.send_header('Content-Type', 'text/html')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if self.path.startswith('/enc/'):
            _, _, codec, name = self.path.split('/', 3)
            try:
                with open(root + '/' + name.replace('/', ''), encoding='utf-8') as f:
                    body = f.read().encode(codec)
            except (OSError, LookupError, UnicodeError):
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header('Content-Type', 'text/html')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


s = Server(('127.0.0.1', 0), Handler)
print(s.server_address[1], flush=True)
s.serve_forever()
