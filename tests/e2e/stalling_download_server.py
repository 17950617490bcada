"""A download server that serves a folder but never answers a request for release/version.json.

    python3 stalling_download_server.py FOLDER PORT_FILE HELD_FILE

Listens on a free port of 127.0.0.1 and writes its number into PORT_FILE. Every request is served
from FOLDER, except one whose path ends in /release/version.json: its connection is held open
without an answer until the server ends, and HELD_FILE is created so that a test knows the
program is waiting on it.
"""

import functools
import http.server
import os
import sys
import threading

folder, port_file, held_file = sys.argv[1:4]


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path.endswith("/release/version.json"):
            open(held_file, "a").close()
            threading.Event().wait()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Handler, directory=folder))
with open(port_file + ".part", "w") as out:
    out.write(str(server.server_address[1]))
os.replace(port_file + ".part", port_file)
server.serve_forever()
