#!/usr/bin/env python3
"""A local web site for the tests: serves a small page for every GET on
127.0.0.1 and appends one JSON line per request to a log file.

    site.py PORT LOG

Each line holds, separated by tabs, the method, the raw request target, the
Host header, the names of all headers (comma-separated) and the Cookie header.
The line "READY" is written once the port is listening.

A few paths behave differently, for the tests of the web pane:
  /set-cookie          sets the cookie "visitor=korvane-test" for a day
  /download            answers with Content-Disposition: attachment
  /binary              answers with a type no browser shows
  /new-window?to=X     a page whose click target (a link filling its top-left
                       corner) opens X in a new window: target=_blank
  /open-window?to=X    the same through window.open(X) in a click handler
"""
import html
import http.server
import json
import sys
import urllib.parse

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Test page</title></head>
<body><h1>Test page</h1><p id="target">{target}</p>
<form><input name="first"> <input name="second"></form></body></html>
"""


CLICK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Click page</title></head>
<body style="margin: 0"><a id="click" {handler} href="{href}" target="{target}"
 style="display: block; width: 300px; height: 150px; background: #cde">open</a></body></html>
"""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def record(self):
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            names = ",".join(self.headers.keys())
            cookie = self.headers.get("Cookie", "")
            log.write(f"{self.command}\t{self.path}\t{self.headers.get('Host', '')}\t{names}\t{cookie}\n")

    def do_GET(self):
        self.record()
        url = urllib.parse.urlsplit(self.path)
        target = urllib.parse.parse_qs(url.query).get("to", [""])[0]
        headers = {"Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store"}
        if url.path == "/favicon.ico":
            self.send_error(404)
            return
        if url.path == "/set-cookie":
            headers["Set-Cookie"] = "visitor=korvane-test; Max-Age=86400; Path=/"
        if url.path == "/download":
            headers["Content-Disposition"] = 'attachment; filename="report.html"'
        if url.path == "/binary":
            headers["Content-Type"] = "application/x-korvane-test"
        if url.path == "/new-window":
            body = CLICK_PAGE.format(handler="", href=html.escape(target), target="_blank")
        elif url.path == "/open-window":
            body = CLICK_PAGE.format(handler=f'onclick="window.open({html.escape(json.dumps(target))}, \'_blank\', '
                                             f'\'width=10000,height=10000,menubar=no\'); return false;"',
                                     href="#", target="_self")
        else:
            body = PAGE.format(target=html.escape(self.path))
        body = body.encode()
        self.send_response(200)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self.record()
        self.send_error(405)

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that drops a load it no longer wants is no error of the site's.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def main():
    port, log_path = int(sys.argv[1]), sys.argv[2]
    server = Server(("127.0.0.1", port), Handler)
    server.log_path = log_path
    with open(log_path, "a", encoding="utf-8") as log:
        log.write("READY\n")
    server.serve_forever()


if __name__ == "__main__":
    main()
