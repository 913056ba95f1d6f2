#!/usr/bin/env python3
"""A local web site for the tests: serves a small page for every GET on
127.0.0.1 and appends one JSON line per request to a log file.

    site.py PORT LOG

Each line holds, separated by tabs, the method, the raw request target, the
Host header and the names of all headers, comma-separated. The line "READY"
is written once the port is listening.
"""
import http.server
import sys

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Test page</title></head>
<body><h1>Test page</h1><p id="target">{target}</p>
<form><input name="first"> <input name="second"></form></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def record(self):
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            names = ",".join(self.headers.keys())
            log.write(f"{self.command}\t{self.path}\t{self.headers.get('Host', '')}\t{names}\n")

    def do_GET(self):
        self.record()
        if self.path == "/favicon.ico":
            self.send_error(404)
            return
        body = PAGE.format(target=self.path.replace("&", "&amp;").replace("<", "&lt;")).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.record()
        self.send_error(405)

    def log_message(self, *args):
        pass


def main():
    port, log_path = int(sys.argv[1]), sys.argv[2]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.log_path = log_path
    with open(log_path, "a", encoding="utf-8") as log:
        log.write("READY\n")
    server.serve_forever()


if __name__ == "__main__":
    main()
