#!/usr/bin/env python3
"""A static HTTPS file server on loopback for the update tests.

Serves the files under --root, listens on a free port of 127.0.0.1 and
prints that port on the first line of its standard output. It ends by itself
after --lifetime seconds or when the process that started it is gone.

A file F with a file "F.how" beside it (JSON) is served as that says:
"total" bytes made of F's content repeated (default: F once), without a
Content-Length when "length" is false, and at most "rate" bytes a second.
When the answer starts, "F.started" is created.
"""
import argparse
import functools
import http.server
import json
import os
import ssl
import sys
import threading
import time


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        how_file = path + ".how"
        if not os.path.isfile(path) or not os.path.isfile(how_file):
            return super().do_GET()
        with open(how_file) as f:
            how = json.load(f)
        with open(path, "rb") as f:
            content = f.read()
        total = int(how.get("total", len(content)))
        rate = how.get("rate")
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if how.get("length", True):
            self.send_header("Content-Length", str(total))
        self.send_header("Connection", "close")
        self.end_headers()
        open(path + ".started", "w").close()
        # Large pieces of the content, or a few bytes at a time when dripping.
        piece = content * max(1, (1 << 20) // max(1, len(content)))
        sent = 0
        try:
            while sent < total:
                if rate:
                    n = max(1, int(rate) // 10)
                    chunk = (content * (n // max(1, len(content)) + 2))[sent % len(content):][:n]
                    time.sleep(n / float(rate))
                else:
                    chunk = piece[sent % len(content):]
                chunk = chunk[: total - sent]
                self.wfile.write(chunk)
                self.wfile.flush()
                sent += len(chunk)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            pass
        self.close_connection = True


def watchdog(parent: int, deadline: float) -> None:
    while time.monotonic() < deadline and os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--lifetime", type=float, default=120.0)
    args = ap.parse_args()

    handler = functools.partial(QuietHandler, directory=args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)

    threading.Thread(target=watchdog, args=(os.getppid(), time.monotonic() + args.lifetime), daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
