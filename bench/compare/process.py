"""Child processes of the harness: their logs, their end, their resource use."""

import os
import subprocess
import tempfile
import threading
import time
from dataclasses import dataclass

from .channel import BenchError


@dataclass
class Usage:
    """What one run to the end cost: CPU of the child (user + system), peak RSS, wall time."""
    cpu_s: float
    rss_mb: float
    wall_s: float


class Child:
    """A started process whose standard error goes to a temporary file, shown on failure."""

    def __init__(self, name, command, **popen_args):
        self.name = name
        self._log = tempfile.TemporaryFile()
        try:
            self.proc = subprocess.Popen(command, stderr=self._log, **popen_args)
        except OSError as error:
            self._log.close()
            raise BenchError(f"cannot start {command[0]}: {error}") from error

    def stderr_tail(self, lines=15):
        self._log.seek(0)
        text = self._log.read().decode("utf-8", "replace").rstrip()
        tail = "\n".join(text.splitlines()[-lines:])
        return f"\n{self.name} standard error ends with:\n{tail}" if tail else ""

    def failure(self, message):
        """A BenchError that also shows how the process ended and what it said."""
        status = self.proc.poll()
        ended = f" (it has exited with status {status})" if status is not None else ""
        return BenchError(f"{message}{ended}{self.stderr_tail()}")

    def finish(self, timeout, warn):
        """Waits for the end; kills after `timeout`. Warns on a kill or a failure status."""
        try:
            status = self.proc.wait(timeout)
            if status != 0:
                warn(f"{self.name} exited with status {status}{self.stderr_tail()}")
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            warn(f"{self.name} did not exit within {timeout:g} s and was killed")
        self._log.close()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._log.close()


def run_measured(name, command, timeout):
    """Runs `command` to its end and returns its Usage; fails when it fails or hangs."""
    child = Child(name, command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    start = time.perf_counter()
    watchdog = threading.Timer(timeout, child.proc.kill)
    watchdog.start()
    try:
        _, status, usage = os.wait4(child.proc.pid, 0)
    finally:
        watchdog.cancel()
    wall = time.perf_counter() - start
    child.proc.returncode = os.waitstatus_to_exitcode(status)
    if child.proc.returncode != 0:
        hung = wall >= timeout
        error = child.failure(f"{name} did not finish within {timeout:g} s" if hung
                              else f"{name} failed to play to the end")
        child.kill()
        raise error
    child.kill()
    # Linux gives ru_maxrss in KiB.
    return Usage(usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, wall)
