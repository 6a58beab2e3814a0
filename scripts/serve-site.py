#!/usr/bin/env python3
"""Serves the page's folder (build-web/site) for `make serve-web`, with the
headers the site needs: Cache-Control: no-cache on every file, so that the
browser asks the server again (a cheap 304 when nothing changed) and a new
build is never hidden behind what it kept of the old one; an ETag made of the
file's time to the nanosecond and its size, judged instead of the time to the
second (two builds made in one second, or a copy of an older build put back,
would otherwise be answered "not modified"); and each file's type
(application/wasm for the game, which browsers compile as it comes in).

    serve-site.py FOLDER [PORT]     PORT 0 takes a free one; prints the address
"""
import functools
import http
import http.server
import os
import sys

TYPES = {
    ".html": "text/html",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    etag = None

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isfile(path):
            status = os.stat(path)
            self.etag = '"%x-%x"' % (status.st_mtime_ns, status.st_size)
            if self.headers.get("If-None-Match") == self.etag:
                self.send_response(http.HTTPStatus.NOT_MODIFIED)
                self.end_headers()
                return None
        del self.headers["If-Modified-Since"]
        return super().send_head()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        if self.etag:
            self.send_header("ETag", self.etag)
        super().end_headers()


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: serve-site.py FOLDER [PORT]")
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    handler = functools.partial(SiteHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print("Serving %s on http://127.0.0.1:%d/ (Ctrl+C stops)" % (folder, server.server_port),
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
