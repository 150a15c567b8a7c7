#!/usr/bin/env python3
"""Hostile loopback peers for the end-to-end scripts.

    hostile_server.py trickle PORT   update server whose every answer comes one byte a second
    hostile_server.py interim PORT   statistics service that answers a request with 100 Continue, for ever
"""
import socket
import sys
import threading
import time


def serve(port, handle):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=handle, args=(connection,), daemon=True).start()


def read_head(connection):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = connection.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def trickle(connection):
    read_head(connection)
    try:
        # Short enough to be taken: only the client's own deadline ends it.
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 60000\r\n\r\n")
        while True:
            connection.sendall(b"x")
            time.sleep(1)
    except OSError:
        pass


def interim(connection):
    read_head(connection)
    try:
        while True:
            connection.sendall(b"HTTP/1.1 100 Continue\r\n\r\n" * 64)
    except OSError:
        pass


if __name__ == "__main__":
    serve(int(sys.argv[2]), {"trickle": trickle, "interim": interim}[sys.argv[1]])
