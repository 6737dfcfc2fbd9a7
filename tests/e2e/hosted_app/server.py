#!/usr/bin/env python3
"""The stand-in for the hosted web application: a small loopback server that serves /app,
/favicon.svg and scripted pages. The pages call the program's commands through the page API and
report what they saw back to the server that served them (POST /report), where the tests read it.

Run on its own for development: server.py [--port 8899] [--host 127.0.0.1]
"""
import argparse
import http.server
import json
import pathlib
import sys
import threading
import time
import urllib.parse

PAGES = pathlib.Path(__file__).resolve().parent / "pages"

FAVICON = (b'<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">'
           b'<circle cx="8" cy="8" r="7" fill="#F0523D"/></svg>')

# The file the download pages fetch.
DOWNLOAD = bytes(range(256)) * 64

# Pages served with a content-security policy that keeps fetch to their own origin.
CSP_PAGES = {"/csp.html": "default-src 'self' 'unsafe-inline'",
             "/boundary_nul.html": "default-src 'self' 'unsafe-inline'"}


class HostedApp:
    """One server on one loopback port; thread-safe records of what it saw."""

    def __init__(self, port, host="127.0.0.1", quiet=True):
        self.port = port
        self.reports = []    # (key, value) in arrival order
        self.requests = []   # (path with query, Host header)
        self.flags = set()
        self.lock = threading.Condition()
        app = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                if not quiet:
                    super().log_message(*args)

            def send_body(self, status, body, content_type, extra=()):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in extra:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                parsed = urllib.parse.urlsplit(self.path)
                path = parsed.path
                with app.lock:
                    app.requests.append((self.path, self.headers.get("Host", "")))
                    served_before = sum(1 for p, _ in app.requests if urllib.parse.urlsplit(p).path == path) - 1
                    app.lock.notify_all()
                if path == "/favicon.svg":
                    return self.send_body(200, FAVICON, "image/svg+xml")
                if path == "/file.bin":
                    return self.send_body(200, DOWNLOAD, "application/octet-stream",
                                          [("Content-Disposition", 'attachment; filename="report.bin"')])
                if path == "/redirect":
                    target = urllib.parse.parse_qs(parsed.query).get("to", [""])[0]
                    return self.send_body(302, b"", "text/plain", [("Location", target)])
                if path == "/drop":
                    # No answer at all: whatever asked fails before any response. The flag
                    # "dropped" tells the page it happened.
                    with app.lock:
                        app.flags.add("dropped")
                        app.lock.notify_all()
                    self.close_connection = True
                    return None
                if path == "/truncated.bin":
                    # Promises more than it sends, then hangs up once the flag "hangup" is set: a
                    # download cut off midway.
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Content-Length", str(len(DOWNLOAD) * 16))
                    self.end_headers()
                    self.wfile.write(DOWNLOAD)
                    self.wfile.flush()
                    with app.lock:
                        app.lock.wait_for(lambda: "hangup" in app.flags, timeout=60)
                    self.close_connection = True
                    return None
                if path == "/flag":
                    query = urllib.parse.parse_qs(parsed.query)
                    name = query.get("name", [""])[0]
                    with app.lock:
                        if query.get("wait"):
                            # Held until the flag is set, so a page waiting for it goes on at once.
                            app.lock.wait_for(lambda: name in app.flags, timeout=20)
                        value = b"1" if name in app.flags else b"0"
                    return self.send_body(200, value, "text/plain")
                name = "app.html" if path == "/app" else path.lstrip("/")
                if path == "/busy.html" and served_before > 0:
                    name = "busy_recovered.html"
                page = PAGES / name
                if "/" in name or not page.is_file():
                    return self.send_body(404, b"not found", "text/plain")
                extra = []
                if path in CSP_PAGES:
                    extra.append(("Content-Security-Policy", CSP_PAGES[path]))
                kind = "text/javascript" if name.endswith(".js") else "text/html; charset=utf-8"
                return self.send_body(200, page.read_bytes(), kind, extra)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0") or 0)
                data = self.rfile.read(length)
                if urllib.parse.urlsplit(self.path).path == "/app":
                    # A form posted to the application: shown like a visit.
                    with app.lock:
                        app.requests.append((self.path, self.headers.get("Host", "")))
                        app.lock.notify_all()
                    return self.send_body(200, (PAGES / "app.html").read_bytes(),
                                          "text/html; charset=utf-8")
                if urllib.parse.urlsplit(self.path).path != "/report":
                    return self.send_body(404, b"not found", "text/plain")
                try:
                    message = json.loads(data.decode("utf-8"))
                    key, value = message["key"], message.get("value")
                except (ValueError, KeyError, TypeError):
                    return self.send_body(400, b"bad report", "text/plain")
                with app.lock:
                    app.reports.append((key, value))
                    app.lock.notify_all()
                return self.send_body(200, b"ok", "text/plain")

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                # A page that goes away (a navigation, the program ending) drops its requests
                # under way, a held flag request among them.
                if not isinstance(sys.exc_info()[1], ConnectionError):
                    super().handle_error(request, client_address)

        self.server = Server((host, port), Handler)
        self.server.daemon_threads = True

    def start(self):
        # A short poll, so that stopping does not wait half a second for the loop to notice.
        threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True).start()
        return self

    def stop(self):
        self.server.shutdown()
        self.server.server_close()

    def set_flag(self, name):
        with self.lock:
            self.flags.add(name)
            self.lock.notify_all()

    def wait_report(self, key, timeout):
        """The value of the first report under `key`; raises TimeoutError."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for k, v in self.reports:
                    if k == key:
                        return v
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"no report {key!r} on port {self.port}; got {self.reports}")
                self.lock.wait(remaining)

    def wait_requests(self, path, count, timeout):
        """The requests whose path is `path`, once there are `count`; raises TimeoutError."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                seen = [(p, h) for p, h in self.requests if urllib.parse.urlsplit(p).path == path]
                if len(seen) >= count:
                    return seen
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"{len(seen)} of {count} requests for {path} on port "
                                       f"{self.port}; all: {self.requests}")
                self.lock.wait(remaining)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8899)
    parser.add_argument("--host", default="127.0.0.1")
    args = parser.parse_args()
    app = HostedApp(args.port, args.host, quiet=False)
    print(f"stand-in hosted application on http://{args.host}:{args.port}/app", flush=True)
    try:
        app.server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
