#!/usr/bin/env python3
"""The demo's loopback servers, in one process:

  portal  http://127.0.0.1:18481/   a small portal page
  update  http://127.0.0.1:18480/zorbit/   a release directory, sent slowly
          enough that the updater's progress can be watched
  stats   http://127.0.0.1:18482/LoginService.asmx   prints each install report

Only loopback addresses are used. Ends on SIGINT or SIGTERM.
"""
import argparse
import html
import os
import re
import signal
import sys
import threading
import time
from functools import partial
from http.server import SimpleHTTPRequestHandler, BaseHTTPRequestHandler, ThreadingHTTPServer


class QuietFiles(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


class SlowFiles(QuietFiles):
    """Sends files in 16 KiB pieces at about `rate` bytes a second."""
    rate = 2_000_000

    def log_message(self, fmt, *args):
        sys.stdout.write("update server: %s\n" % (fmt % args))
        sys.stdout.flush()

    def copyfile(self, source, destination):
        while True:
            piece = source.read(16384)
            if not piece:
                return
            destination.write(piece)
            time.sleep(len(piece) / self.rate)


RESPONSE = """<?xml version="1.0" encoding="utf-8"?>
<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<soap:Body><AddClientInstallResponse xmlns="{ns}"><AddClientInstallResult>ok</AddClientInstallResult></AddClientInstallResponse></soap:Body>
</soap:Envelope>"""


class Stats(BaseHTTPRequestHandler):
    namespace = ""

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(min(length, 1 << 20)).decode("ascii", "replace")
        fields = []
        for name in ("IP", "computerName", "IEedition", "SysetmInfo"):
            match = re.search(r"<%s(?:\s+xsi:nil=\"1\")?\s*(?:/>|>(.*?)</%s>)" % (name, name), body, re.S)
            value = "(none)" if match is None or match.group(1) is None else html.unescape(
                re.sub(r"&#(\d+);", lambda m: chr(int(m.group(1))), match.group(1)))
            fields.append("%s=%s" % (name, value))
        sys.stdout.write("stats service: install report received: %s\n" % ", ".join(fields))
        sys.stdout.flush()
        reply = RESPONSE.format(ns=self.namespace).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


def serve(port, handler):
    server = ThreadingHTTPServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--portal", required=True, help="folder with the portal page")
    parser.add_argument("--updates", required=True, help="folder that holds zorbit/update.ini")
    parser.add_argument("--namespace", required=True)
    args = parser.parse_args()

    Stats.namespace = args.namespace
    servers = [
        serve(18481, partial(QuietFiles, directory=args.portal)),
        serve(18480, partial(SlowFiles, directory=args.updates)),
        serve(18482, Stats),
    ]
    print("servers: portal :18481, update :18480, stats :18482 on 127.0.0.1", flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    for server in servers:
        server.shutdown()


if __name__ == "__main__":
    main()
