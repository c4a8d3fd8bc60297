"""Tarnview's engine, driven through tarnview-probe's line protocol on its standard streams."""

import math
import subprocess
import time

from .channel import BenchError, LineReader
from .process import Child, run_measured

OPEN_TIMEOUT = 30.0
ANSWER_TIMEOUT = 15.0
# Every seek of a scrub may decode from a keyframe before the last one is shown.
SCRUB_TIMEOUT = 120.0
EXIT_TIMEOUT = 10.0


def seconds_text(seconds):
    """A time as the protocol carries it: plain decimals, no exponent, no trailing zeros."""
    return f"{seconds:.6f}".rstrip("0").rstrip(".")


class TarnviewProbe:
    name = "tarnview"

    def __init__(self, executable, warn):
        self.executable = executable
        self._warn = warn

    def control(self, media, start, paused):
        return ProbeSession(self.executable, media, start, paused, self._warn)

    def seek_landings(self, frames, target, playing):
        """A seek shows the frame on screen at the target."""
        return {frames.shown_at(target)}

    def first_frame(self, media):
        """Seconds from starting the process to its `first-video` line."""
        start = time.perf_counter()
        child = Child("tarnview-probe --startup", [self.executable, "--startup", media.path],
                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        try:
            out = LineReader(child.proc.stdout.fileno(), "tarnview-probe --startup")
            line = out.readline(OPEN_TIMEOUT)
            elapsed = time.perf_counter() - start
            if line != "first-video":
                raise child.failure(f"tarnview-probe --startup printed {line!r}, "
                                    "expected 'first-video'")
            extra = out.readline(EXIT_TIMEOUT)
            if extra is not None:
                self._warn(f"tarnview-probe --startup printed {extra!r} after 'first-video'")
        except BenchError:
            child.kill()
            raise
        child.finish(EXIT_TIMEOUT, self._warn)
        return elapsed

    def play(self, media):
        return run_measured("tarnview-probe --play", [self.executable, "--play", media.path],
                            timeout=media.duration * 3 + 30)


class ProbeSession:
    """One `tarnview-probe --control` process: one command, one `frame <pts>` answer."""

    def __init__(self, executable, media, start, paused, warn):
        self._warn = warn
        self._child = Child("tarnview-probe --control",
                            [executable, "--control", f"--start={seconds_text(start)}",
                             f"--paused={1 if paused else 0}", media.path],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self._out = LineReader(self._child.proc.stdout.fileno(), "tarnview-probe")
        try:
            self.landed = self._answer(self._out.readline(OPEN_TIMEOUT), "ready",
                                       f"opening at {seconds_text(start)} s")
        except BenchError:
            self._child.kill()
            raise

    def seek(self, target):
        return self._ask(f"seek {seconds_text(target)}")

    def step(self):
        return self._ask("step")

    def backstep(self):
        return self._ask("backstep")

    def send_seek(self, target):
        """Gives the probe a target and reads nothing: it answers none."""
        self._write(f"seekasync {seconds_text(target)}")

    def wait_shown(self, target, landings):
        """The time of the frame on screen at `target`, once the probe has it; `landings`
        (mpv's) are not needed: the probe waits for the picture at the target itself."""
        if self._out.pending():
            raise self._child.failure(f"tarnview-probe printed {self._out.readline(0)!r} "
                                      "unasked during a scrub")
        command = f"waitshown {seconds_text(target)}"
        self._write(command)
        try:
            line = self._out.readline(SCRUB_TIMEOUT)
        except BenchError as error:
            raise self._child.failure(f"{error} after {command!r}") from error
        return self._answer(line, "frame", repr(command))

    def close(self):
        """Sends `quit`; the probe should end at once with nothing more on its output."""
        try:
            self._child.proc.stdin.write(b"quit\n")
            self._child.proc.stdin.close()
            extra = self._out.readline(EXIT_TIMEOUT)
            if extra is not None:
                self._warn(f"tarnview-probe printed {extra!r} after 'quit'")
        except (OSError, BenchError) as error:
            self._warn(f"tarnview-probe did not end cleanly after 'quit': {error}")
        self._child.finish(EXIT_TIMEOUT, self._warn)

    def abandon(self):
        self._child.kill()

    def _ask(self, command):
        """(seconds from writing `command` to reading its answer, the answered frame time)."""
        if self._out.pending():
            raise self._child.failure(f"tarnview-probe printed {self._out.readline(0)!r} "
                                      f"unasked, before {command!r}")
        start = time.perf_counter()
        self._write(command)
        try:
            line = self._out.readline(ANSWER_TIMEOUT)
        except BenchError as error:
            raise self._child.failure(f"{error} after {command!r}") from error
        elapsed = time.perf_counter() - start
        return elapsed, self._answer(line, "frame", repr(command))

    def _write(self, command):
        try:
            self._child.proc.stdin.write(command.encode() + b"\n")
        except BrokenPipeError as error:
            raise self._child.failure(f"tarnview-probe closed its input before {command!r}") \
                from error

    def _answer(self, line, keyword, context):
        if line is None:
            raise self._child.failure(f"tarnview-probe ended without answering {context}")
        words = line.split()
        try:
            pts = float(words[1]) if len(words) == 2 and words[0] == keyword else math.nan
        except ValueError:
            pts = math.nan
        if not math.isfinite(pts):
            raise self._child.failure(f"tarnview-probe answered {line!r} to {context}, "
                                      f"expected '{keyword} <pts>'")
        return pts
