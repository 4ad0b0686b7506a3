#!/usr/bin/env python3
"""The browser tests' web server on a free loopback port, asked as the
browser's HTTP proxy (so that pages carry a fixed host name and no port):
serves the folder sys.argv[1] whatever the host; /stall answers a header
and a line and then nothing, until the browser closes the connection, which
it notes by writing the file sys.argv[2]; /enc/CODEC/NAME serves the
UTF-8 file NAME re-encoded by Python's codec CODEC (shift_jis, euc_jp,
iso2022_jp), as HTML without a charset; /doc/PATH serves
/usr/share/doc/PATH; /img/NAME serves the pictures made at start by
make_images (ImageMagick and cjpeg); /echo answers a page showing the
query or body it received, which it also appends, one line each, to the
file "received" beside sys.argv[2]. Prints its port on the first line."""
import html
import os
import http.server
import select
import socketserver
import subprocess
import sys
import threading

root, closed = sys.argv[1], sys.argv[2]
scratch = os.path.dirname(os.path.abspath(closed))
received = os.path.join(scratch, 'received')
received_lock = threading.Lock()
images = os.path.join(scratch, 'img')


def make_images():
    """The test site's pictures, the same bytes on every run."""
    os.makedirs(images, exist_ok=True)
    im = '/usr/bin/convert-im6.q16'

    def run(*args):
        subprocess.run(args, check=True, cwd=images, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    run(im, '-size', '64x48', 'gradient:#FF0000-#0000FF', '+dither', '-colors', '16',
        'still.gif')
    # Three pictures of 48 x 48 on a logical screen of the same size, each
    # shown 0.2 s, the second disposed to the background; played once, so
    # that it stands on its last picture.
    run(im, '-dispose', 'none', '-delay', '20', '-size', '48x48', 'xc:#FF0000',
        '-dispose', 'background', 'xc:#00FF00', '-dispose', 'none', '-size', '24x24',
        '-page', '+12+12', 'xc:#0000FF', '-loop', '1', 'anim.gif')
    run(im, '-size', '120x60', 'xc:#FFFFFF', '-fill', '#FF0000', '-draw',
        'rectangle 0,0 39,59', '-fill', '#00C000', '-draw', 'circle 80,30 80,10', '+dither',
        '-colors', '8', 'map.gif')
    # A photo-like gradient, as a PPM written here, compressed by cjpeg.
    w, h = 96, 64
    pixels = bytearray()
    for y in range(h):
        for x in range(w):
            pixels += bytes((x * 255 // (w - 1), y * 255 // (h - 1), (x + y) * 255 // (w + h - 2)))
    with open(os.path.join(images, 'photo.ppm'), 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (w, h) + pixels)
    with open(os.path.join(images, 'photo.jpg'), 'wb') as f:
        subprocess.run(['cjpeg', '-quality', '80', os.path.join(images, 'photo.ppm')],
                       check=True, stdout=f)


make_images()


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
        if self.path.startswith('/img/'):
            name = os.path.join(images, os.path.basename(self.path[5:]))
            kinds = {'.gif': 'image/gif', '.jpg': 'image/jpeg'}
            kind = kinds.get(os.path.splitext(name)[1])
            if not kind or not os.path.isfile(name):
                self.send_error(404)
                return
            with open(name, 'rb') as f:
                self.answer(f.read(), kind)
            return
        if self.path.startswith('/echo'):
            self.echo('GET', self.path.partition('?')[2].encode('latin-1'))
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

    def do_POST(self):
        if self.path.startswith('http://'):
            rest = self.path.split('/', 3)
            self.path = '/' + (rest[3] if len(rest) > 3 else '')
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length) if length > 0 else b''
        if not self.path.startswith('/echo'):
            self.send_error(404)
            return
        self.echo('POST', body)

    def answer(self, body, kind):
        self.send_response(200)
        self.send_header('Content-Type', kind)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def echo(self, method, text):
        with received_lock, open(received, 'ab') as f:
            f.write(method.encode() + b' ' + text + b'\n')
        shown = html.escape(text.decode('latin-1')).encode('latin-1')
        self.answer(b'<html><head><title>Received</title></head><body bgcolor="#FFFFFF">'
                    b'<h2>Received</h2><p>' + method.encode() + b'<pre>' + shown +
                    b'</pre></body></html>', 'text/html')


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


s = Server(('127.0.0.1', 0), Handler)
print(s.server_address[1], flush=True)
s.serve_forever()
