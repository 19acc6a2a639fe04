#!/usr/bin/env python3
"""Serves the built site on 127.0.0.1 as a static host would: each file with
its content type (the module as application/wasm, the manifest as
application/manifest+json), no sniffing, revalidated on every load, and
request lines as long as a browser sends (a link's query passes 64 KiB at
about 7 000 keys; Chromium sends up to 2 MB).

    serve_site.py SITE_DIR [PORT]

PORT 0 takes a free port. The first line printed names the address.
"""

import http.client
import http.server
import sys
from functools import partial

# A link's query comes twice: in the request line, and in the Referer of
# every file the page then loads.
LONGEST_LINE = 4 * 1024 * 1024
http.client._MAXLINE = LONGEST_LINE

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = TYPES

    def guess_type(self, path):
        for ending, kind in TYPES.items():
            if str(path).endswith(ending):
                return kind
        return "application/octet-stream"

    def end_headers(self):
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def handle_one_request(self):
        # The standard handler's, with room for a long link: it answers 414
        # past 64 KiB.
        try:
            self.raw_requestline = self.rfile.readline(LONGEST_LINE + 1)
            if len(self.raw_requestline) > LONGEST_LINE:
                self.requestline = self.request_version = self.command = ""
                self.send_error(http.HTTPStatus.REQUEST_URI_TOO_LONG)
                return
            if not self.raw_requestline:
                self.close_connection = True
                return
            if not self.parse_request():
                return
            method = getattr(self, "do_" + self.command, None)
            if method is None:
                self.send_error(http.HTTPStatus.NOT_IMPLEMENTED, f"Unsupported method ({self.command!r})")
                return
            method()
            self.wfile.flush()
        except TimeoutError as e:
            self.log_error("Request timed out: %r", e)
            self.close_connection = True

    def log_message(self, format, *args):
        # One short line a request: the path of a long link would fill the terminal.
        sys.stderr.write(f"{self.address_string()} {(format % args)[:200]}\n")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: serve_site.py SITE_DIR [PORT]")
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    handler = partial(SiteHandler, directory=sys.argv[1])
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"gravbox: serving {sys.argv[1]} at http://127.0.0.1:{server.server_port}/ (Ctrl+C stops it)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
