#!/usr/bin/env python3
"""Where the probe page sends its fields as they change, in place of a browser's window title.

Usage: page_listener.py PORT_FILE STATE

A browser shows a page's title in its window only after coalescing the page's changes for a
fraction of a second, so a title read back tells when the browser redrew its frame, not when
the text reached the field. The page posts each state to this server instead; the server
listens on a free port of the loopback address, which it writes to PORT_FILE, and replaces
STATE with the latest state posted: the JSON object of the page, whose "order" grows with
each post, so a post overtaken by a later one is dropped.
"""

import http.server
import json
import os
import sys
import threading


def main():
    port_file, state = sys.argv[1], sys.argv[2]
    lock = threading.Lock()
    latest = [-1]

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            self.send_response(204)
            self.send_header("Access-Control-Allow-Origin", "*")
            self.end_headers()
            try:
                posted = json.loads(body)
                order = int(posted["order"])
            except (ValueError, KeyError, TypeError):
                return
            with lock:
                if order <= latest[0]:
                    return
                latest[0] = order
                with open(state + ".new", "wb") as out:
                    out.write(body)
                os.replace(state + ".new", state)

        def log_message(self, *_):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    with open(port_file + ".new", "w", encoding="utf-8") as out:
        out.write(str(server.server_address[1]))
    os.replace(port_file + ".new", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
