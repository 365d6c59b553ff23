#!/usr/bin/env python3
"""Where the probe page sends its fields as they change, in place of a browser's window title.

Usage: page_listener.py PORT_FILE STATE

A browser shows a page's title in its window only after coalescing the page's changes for a
fraction of a second, so a title read back tells when the browser redrew its frame, not when
the text reached the field. The page sends each state over a WebSocket to this server instead:
one connection a page, its messages in order, none waiting for an answer. The server listens on
a free port of the loopback address, which it writes to PORT_FILE, and replaces STATE with the
latest state sent: the JSON object of the page, whose "order" grows with each state, so that
the last of a page reloaded never overwrites the first of the new one.
"""

import base64
import hashlib
import json
import os
import socketserver
import struct
import sys
import threading

HANDSHAKE_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
TEXT, CLOSE = 0x1, 0x8


def read_exactly(stream, count):
    data = stream.read(count)
    if len(data) < count:
        raise EOFError
    return data


def accept(handler):
    """Answers the page's opening request; False when it is not a WebSocket's."""
    key = None
    while True:
        line = handler.rfile.readline(65536)
        if not line:
            return False
        if line in (b"\r\n", b"\n"):
            break
        name, _, value = line.decode("latin-1").partition(":")
        if name.strip().lower() == "sec-websocket-key":
            key = value.strip().encode()
    if key is None:
        return False
    answer = base64.b64encode(hashlib.sha1(key + HANDSHAKE_GUID).digest())
    handler.wfile.write(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                        b"Connection: Upgrade\r\nSec-WebSocket-Accept: " + answer + b"\r\n\r\n")
    handler.wfile.flush()
    return True


def messages(stream):
    """The text messages of a client's frames (masked, never fragmented by a browser's send of a
    short text), until it closes."""
    while True:
        head, size = read_exactly(stream, 2)
        opcode, size = head & 0x0F, size & 0x7F
        if size == 126:
            size = struct.unpack(">H", read_exactly(stream, 2))[0]
        elif size == 127:
            size = struct.unpack(">Q", read_exactly(stream, 8))[0]
        mask = read_exactly(stream, 4)
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(read_exactly(stream, size)))
        if opcode == CLOSE:
            return
        if opcode == TEXT:
            yield payload


def main():
    port_file, state = sys.argv[1], sys.argv[2]
    lock = threading.Lock()
    latest = [-1]

    def keep(message):
        try:
            order = int(json.loads(message)["order"])
        except (ValueError, KeyError, TypeError):
            return
        with lock:
            if order <= latest[0]:
                return
            latest[0] = order
            with open(state + ".new", "wb") as out:
                out.write(message)
            os.replace(state + ".new", state)

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            if not accept(self):
                return
            try:
                for message in messages(self.rfile):
                    keep(message)
            except (EOFError, ConnectionError):
                pass

    socketserver.ThreadingTCPServer.daemon_threads = True
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".new", "w", encoding="utf-8") as out:
        out.write(str(server.server_address[1]))
    os.replace(port_file + ".new", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
