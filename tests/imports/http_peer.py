#!/usr/bin/python3
"""The portals and photo servers of the import tests, on 127.0.0.1.

http_peer.py ROOT LOG [--tls CERT KEY]

Serves the files under ROOT by path (the query is not part of the name) and
prints "PORT n" once it listens. Every request is logged to LOG as one line:
method, target, User-Agent, Accept, Content-Type, Via (tab-separated).

A first path component chooses a behaviour for the file named by the rest:
  /slow/NAME       the body in pieces of 2000 bytes, 0.3 s apart
  /truncated/NAME  announces the whole length, sends half and hangs up
  /redirect/NAME   302 to /NAME
  /status/CODE     answers with that status and a short HTML body

and some misbehave on purpose (a hostile or broken server), for any NAME:
  /trickle/NAME    announces a megabyte, then sends 3 bytes a second
  /stall/NAME      announces a megabyte, sends 10 bytes and then nothing
  /silent/NAME     takes the request and never answers
  /endless/NAME    no length, bytes as fast as they go, never ending
  /huge/SIZE/NAME  announces SIZE bytes and sends them as fast as they go
The slow ones give up after 40 s, so that a client without limits fails a
test instead of hanging it.
"""

import http.server
import os
import ssl
import sys
import threading
import time

ROOT = sys.argv[1]
LOG = sys.argv[2]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self):
        fields = [self.command, self.path] + [
            self.headers.get(name, "") for name in ("User-Agent", "Accept", "Content-Type", "Via")]
        with log_lock, open(LOG, "a", encoding="utf-8") as log:
            log.write("\t".join(fields) + "\n")

    def send_body(self, status, body, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def file_bytes(self, relative):
        path = os.path.realpath(os.path.join(ROOT, relative.lstrip("/")))
        if not path.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        self.record()
        path = self.path.split("?", 1)[0]
        parts = path.split("/", 2)
        mode = parts[1] if len(parts) > 2 else ""
        rest = "/" + parts[2] if len(parts) > 2 else path
        if mode == "status":
            code = int(rest.strip("/").split("/")[0])
            self.send_body(code, b"<html><body>status</body></html>", "text/html")
            return
        if mode in HOSTILE:
            HOSTILE[mode](self, rest.strip("/"))
            return
        if mode == "redirect":
            self.send_response(302)
            self.send_header("Location", rest)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = self.file_bytes(rest if mode in ("slow", "truncated") else path)
        if body is None:
            self.send_body(404, b"<html><body>not found</body></html>", "text/html")
            return
        if mode == "slow":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            for start in range(0, len(body), 2000):
                try:
                    self.wfile.write(body[start:start + 2000])
                    self.wfile.flush()
                except OSError:
                    return
                time.sleep(0.3)
            return
        if mode == "truncated":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_body(200, body)


def keep_sending(handler, pieces):
    """Writes the pieces until they end or the client has gone."""
    try:
        for piece, pause in pieces:
            if piece:
                handler.wfile.write(piece)
                handler.wfile.flush()
            if pause:
                time.sleep(pause)
    except OSError:
        pass
    handler.close_connection = True


def announce(handler, length):
    handler.send_response(200)
    handler.send_header("Content-Type", "text/plain")
    if length is None:
        handler.send_header("Connection", "close")
    else:
        handler.send_header("Content-Length", str(length))
    handler.end_headers()


GIVE_UP = 40


def trickle(handler, name):
    announce(handler, 1000000)
    keep_sending(handler, ((b"abc", 1.0) for _ in range(GIVE_UP)))


def stall(handler, name):
    announce(handler, 1000000)
    keep_sending(handler, [(b"0123456789", GIVE_UP)])


def silent(handler, name):
    time.sleep(GIVE_UP)
    handler.close_connection = True


CHUNK = b"x" * 65536


def endless(handler, name):
    announce(handler, None)
    keep_sending(handler, ((CHUNK, 0) for _ in iter(int, 1)))


def huge(handler, name):
    size = int(name.split("/")[0])
    announce(handler, size)
    keep_sending(handler, ((CHUNK, 0) for _ in range(size // len(CHUNK))))


HOSTILE = {"trickle": trickle, "stall": stall, "silent": silent, "endless": endless, "huge": huge}

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) > 3 and sys.argv[3] == "--tls":
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[4], sys.argv[5])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
