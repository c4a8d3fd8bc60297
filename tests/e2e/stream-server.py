#!/usr/bin/env python3
"""A web server for the stream tests: serves the files of one folder on
127.0.0.1 with range requests, and misbehaves on purpose where the path says.

    /files/NAME                 the file, whole or the range asked for
    /pause/OFFSET/MS/NAME       the first answer that reaches byte OFFSET waits
                                MS milliseconds there, then goes on
    /drop/OFFSET/NAME           the first answer that reaches byte OFFSET ends
                                there: the connection closes (later ones serve)
    /gone/OFFSET/NAME           every answer ends at byte OFFSET and a request
                                from OFFSET on is closed unanswered: the server
                                went away for good
    /stall/OFFSET/NAME          every answer stops sending at byte OFFSET and
                                keeps the connection open, silent
    /silent/NAME                the request is read and never answered: the
                                connection stays open, silent from the start

Any of them takes "?rate=BYTES" to send at most that many bytes a second, as
a network would, instead of filling the socket's buffers at once (which hold
more than a small clip, so that a fault at an offset would come before the
player read that far).

Usage: stream-server.py FOLDER [PORT]. Prints "port N" once it listens, then
serves until it is terminated. Only the loopback address is used.
"""

import http.server
import os
import re
import sys
import threading
import time
import urllib.parse

CHUNK = 16 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = "."
    once_lock = threading.Lock()
    spent = set()  # paths whose one-time misbehaviour happened already

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        sys.stderr.write("stream-server: " + (format % args) + "\n")

    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass  # the player let go of the connection: it seeks elsewhere or closed

    def do_HEAD(self):
        self.answer(send_body=False)

    def do_GET(self):
        self.answer(send_body=True)

    def parse(self):
        path = urllib.parse.urlsplit(self.path).path
        patterns = [
            (r"^/files/(?P<name>[^/]+)$", "files"),
            (r"^/pause/(?P<offset>\d+)/(?P<ms>\d+)/(?P<name>[^/]+)$", "pause"),
            (r"^/drop/(?P<offset>\d+)/(?P<name>[^/]+)$", "drop"),
            (r"^/gone/(?P<offset>\d+)/(?P<name>[^/]+)$", "gone"),
            (r"^/stall/(?P<offset>\d+)/(?P<name>[^/]+)$", "stall"),
            (r"^/silent/(?P<name>[^/]+)$", "silent"),
        ]
        for pattern, mode in patterns:
            match = re.match(pattern, path)
            if match:
                return mode, match.groupdict()
        return None, {}

    def first_time(self, key):
        with self.once_lock:
            if key in self.spent:
                return False
            self.spent.add(key)
            return True

    def answer(self, send_body):
        mode, parts = self.parse()
        file = os.path.join(self.folder, urllib.parse.unquote(parts.get("name", "")))
        if mode is None or not os.path.isfile(file):
            self.send_error(404)
            return
        if mode == "silent":
            sys.stderr.write("stream-server: silent on %s\n" % self.path)
            sys.stderr.flush()
            while True:  # until the server is terminated
                time.sleep(1)
        size = os.path.getsize(file)
        offset = int(parts.get("offset", size))
        start, end = 0, size - 1
        ranged = self.headers.get("Range")
        if ranged:
            match = re.match(r"bytes=(\d*)-(\d*)", ranged)
            if not match or (match.group(1) and int(match.group(1)) >= size):
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if match.group(1):
                start = int(match.group(1))
                if match.group(2):
                    end = min(int(match.group(2)), size - 1)
            else:
                start = max(size - int(match.group(2)), 0)
        if mode == "gone" and start >= offset:
            self.close_connection = True
            return  # closed unanswered
        self.send_response(206 if ranged else 200)
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(end - start + 1))
        if ranged:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        if send_body:
            self.send_body(file, mode, parts, start, end, offset)

    def send_body(self, file, mode, parts, start, end, offset):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        rate = int(query.get("rate", ["0"])[0])
        began = time.monotonic()
        with open(file, "rb") as data:
            data.seek(start)
            position = start
            while position <= end:
                if rate > 0:  # no further ahead than the rate allows
                    due = began + (position - start) / rate
                    time.sleep(max(0.0, due - time.monotonic()))
                length = min(CHUNK, end + 1 - position)
                if position < offset <= position + length:
                    length = offset - position  # up to the offset exactly
                if position == offset and self.misbehave(mode, parts):
                    return
                if length > 0:
                    self.wfile.write(data.read(length))
                    position += length

    # What happens at the offset; True when the answer ends there.
    def misbehave(self, mode, parts):
        key = self.path
        if mode == "pause" and self.first_time(key):
            self.wfile.flush()
            time.sleep(int(parts["ms"]) / 1000.0)
            return False
        if mode == "drop" and self.first_time(key):
            self.close_connection = True
            return True
        if mode == "gone":
            self.close_connection = True
            return True
        if mode == "stall":
            self.wfile.flush()
            while True:  # silent until the server is terminated
                time.sleep(1)
        return False


def main():
    Handler.folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    print("port %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
