#!/usr/bin/env python3
"""A loopback update server for the end-to-end scripts: serves a directory,
optionally at a limited rate so that a run can be watched or interrupted.

    serve.py PORT DIRECTORY [BYTES_PER_SECOND]
"""
import http.server
import sys
import time
from functools import partial

CHUNK = 16384


class Handler(http.server.SimpleHTTPRequestHandler):
    rate = 0

    def copyfile(self, source, destination):
        if not self.rate:
            return super().copyfile(source, destination)
        while True:
            data = source.read(CHUNK)
            if not data:
                return
            destination.write(data)
            time.sleep(len(data) / self.rate)

    def log_message(self, *args):
        pass


def main():
    port, directory = int(sys.argv[1]), sys.argv[2]
    Handler.rate = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), partial(Handler, directory=directory))
    server.serve_forever()


if __name__ == "__main__":
    main()
