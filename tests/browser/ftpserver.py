#!/usr/bin/python3
"""The whole-PC tests' FTP server: Debian's pyftpdlib serving the folder
sys.argv[1] read-only to anonymous users on a free loopback port, with a
welcome of two lines. Prints its port on the first line."""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
handler = FTPHandler
handler.authorizer = authorizer
handler.banner = 'Nimbro test FTP server'
handler.passive_ports = None
server = FTPServer(('127.0.0.1', 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(handle_exit=True)
