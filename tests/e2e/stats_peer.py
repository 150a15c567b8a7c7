#!/usr/bin/env python3
"""A statistics service on loopback that keeps every request it gets.

    stats_peer.py PORT DIR   writes each request's bytes (head and body) to DIR/request-N
                             and answers that the installation was recorded
"""
import itertools
import os
import sys

from hostile_server import read_head, serve

ANSWER = (b'<?xml version="1.0" encoding="utf-8"?>'
          b'<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body>'
          b'<AddClientInstallResponse xmlns="http://stats.zorbit.example/"><AddClientInstallResult>1'
          b'</AddClientInstallResult></AddClientInstallResponse></soap:Body></soap:Envelope>')
numbers = itertools.count(1)


def record(directory):
    def handle(connection):
        request = read_head(connection)
        head, _, body = request.partition(b"\r\n\r\n")
        length = next((int(line.split(b":", 1)[1]) for line in head.split(b"\r\n")
                       if line.lower().startswith(b"content-length:")), 0)
        while len(body) < length:
            chunk = connection.recv(65536)
            if not chunk:
                break
            body += chunk
        path = os.path.join(directory, "request-%d" % next(numbers))
        with open(path + ".tmp", "wb") as out:
            out.write(head + b"\r\n\r\n" + body)
        os.replace(path + ".tmp", path)
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: %d\r\n\r\n"
                           % len(ANSWER) + ANSWER)
        connection.close()
    return handle


if __name__ == "__main__":
    os.makedirs(sys.argv[2], exist_ok=True)
    serve(int(sys.argv[1]), record(sys.argv[2]))
