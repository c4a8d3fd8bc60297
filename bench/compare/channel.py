"""Line-by-line reading from a pipe or socket, with a deadline on every line."""

import os
import select
import time


class BenchError(Exception):
    """A problem that makes the figures meaningless: the run stops with this message."""


class NotTaken(BenchError):
    """A player answered nothing to an operation it does not carry out on this file."""


class LineReader:
    """Reads whole lines from a file descriptor without ever blocking past a deadline."""

    def __init__(self, fd, what):
        self._fd = fd
        self._what = what
        self._buffer = b""
        self._eof = False

    def pending(self):
        """True when a line (or the end of the stream) is already waiting to be read."""
        if b"\n" in self._buffer or self._eof:
            return True
        ready, _, _ = select.select([self._fd], [], [], 0)
        if ready:
            self._fill()
        return b"\n" in self._buffer or self._eof

    def readline(self, timeout):
        """The next line without its line end, or None at the end of the stream."""
        deadline = time.perf_counter() + timeout
        while b"\n" not in self._buffer:
            if self._eof:
                rest, self._buffer = self._buffer, b""
                return rest.decode("utf-8", "replace") if rest else None
            left = deadline - time.perf_counter()
            if left <= 0:
                raise BenchError(f"{self._what} sent no line within {timeout:g} s")
            ready, _, _ = select.select([self._fd], [], [], left)
            if ready:
                self._fill()
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line.decode("utf-8", "replace").rstrip("\r")

    def _fill(self):
        data = os.read(self._fd, 65536)
        if data:
            self._buffer += data
        else:
            self._eof = True
