"""mpv, driven through its JSON IPC on a socket pair handed to it at start."""

import json
import socket
import subprocess
import time

from .channel import BenchError, LineReader, NotTaken
from .frames import MATCH_TOLERANCE
from .process import Child, run_measured

# Null outputs and precise seeks, nothing from the user's configuration.
BASE_OPTIONS = ("--no-config", "--really-quiet", "--vo=null", "--ao=null", "--hr-seek=yes")
OPEN_TIMEOUT = 30.0
ANSWER_TIMEOUT = 15.0
# A scrub's last seek may decode seconds of 4K pictures from a keyframe.
SCRUB_TIMEOUT = 120.0
EXIT_TIMEOUT = 10.0
# mpv's precise seek keeps a frame that starts up to this much before the target.
HRSEEK_SLACK = 0.005
# Property id under which time-pos changes arrive.
TIME_POS_ID = 1


class Mpv:
    name = "mpv"

    def __init__(self, executable, warn):
        self.executable = executable
        self._warn = warn

    def control(self, media, start, paused):
        return MpvSession(self.executable, media, start, paused, self._warn)

    def seek_landings(self, frames, target, playing):
        """mpv's own rule: an exact seek shows the first frame at or after the target. While
        playing, the clock may have moved to the next frame before the IPC answers."""
        first = frames.first_from(target, HRSEEK_SLACK)
        return {first, frames.neighbour(first, +1)} if playing else {first}

    def first_frame(self, media):
        """Seconds from starting mpv with the file (paused) to its first playback-restart."""
        start = time.perf_counter()
        connection = _Connection(self.executable, ("--pause", media.path), "mpv (first frame)")
        try:
            connection.wait(lambda m: m.get("event") == "playback-restart", OPEN_TIMEOUT)
            elapsed = time.perf_counter() - start
        except BenchError:
            connection.kill()
            raise
        connection.quit(self._warn)
        return elapsed

    def play(self, media):
        return run_measured("mpv", [self.executable, *BASE_OPTIONS, media.path],
                            timeout=media.duration * 3 + 30)


class MpvSession:
    """One mpv process holding one file, with the same operations as a probe session."""

    def __init__(self, executable, media, start, paused, warn):
        self._warn = warn
        self._ipc = _Connection(executable, ("--idle=yes", "--pause"), "mpv")
        try:
            self._ipc.request("observe_property", TIME_POS_ID, "time-pos")
            self._ipc.request("loadfile", media.path)
            self._ipc.wait(lambda m: m.get("event") == "playback-restart", OPEN_TIMEOUT)
            _, self.landed = self.seek(start)
            if not paused:
                self._ipc.request("set_property", "pause", False)
        except BenchError:
            self._ipc.kill()
            raise

    def seek(self, target):
        return self._restart("seek", target, "absolute+exact")

    def backstep(self):
        return self._restart("frame-back-step")

    def step(self):
        """frame-step is no seek and sends no playback-restart: it ends when time-pos moves."""
        self._ipc.drain()
        before = self._ipc.request("get_property", "time-pos")
        start = time.perf_counter()
        self._ipc.send("frame-step")
        try:
            message = self._ipc.wait(lambda m: _is_time_pos(m) and m.get("data") is not None
                                     and abs(m["data"] - before) > 1e-6, ANSWER_TIMEOUT)
        except BenchError as error:
            raise NotTaken(f"mpv's frame-step left time-pos at {before}") from error
        return time.perf_counter() - start, message["data"]

    def send_seek(self, target):
        """An exact seek sent as an asynchronous command; its reply is not waited for."""
        self._ipc.send("seek", target, "absolute+exact", asynchronous=True)

    def wait_shown(self, target, landings):
        """Reads the messages that followed the opening, in order, until time-pos names one
        of `landings` after the playback-restart of the seek in progress. Every seek sends
        a seek event when it begins, mpv dropping a pending one that a newer one replaced,
        and playback-restart once its frame is shown; in between, time-pos reports the
        target rather than a frame. Returns the landed time-pos."""
        state = {"pts": None, "seeking": True}

        def landed(message):
            if _is_time_pos(message):
                state["pts"] = message.get("data")
            elif message.get("event") in ("seek", "playback-restart"):
                state["seeking"] = message["event"] == "seek"
            pts = state["pts"]
            return (not state["seeking"] and isinstance(pts, (int, float))
                    and any(abs(pts - time) <= MATCH_TOLERANCE for time in landings))
        try:
            self._ipc.wait(landed, SCRUB_TIMEOUT)
        except BenchError as error:
            raise BenchError(f"mpv did not show {target} s (time-pos {state['pts']}, seeking "
                             f"{state['seeking']}): {error}") from error
        return float(state["pts"])

    def close(self):
        self._ipc.quit(self._warn)

    def abandon(self):
        self._ipc.kill()

    def _restart(self, *command):
        """Times `command` from sending it to the playback-restart that ends it."""
        self._ipc.drain()
        start = time.perf_counter()
        self._ipc.send(*command)
        self._ipc.wait(lambda m: m.get("event") == "seek", ANSWER_TIMEOUT)
        self._ipc.wait(lambda m: m.get("event") == "playback-restart", ANSWER_TIMEOUT)
        elapsed = time.perf_counter() - start
        pts = self._ipc.request("get_property", "time-pos")
        if not isinstance(pts, (int, float)):
            raise self._ipc.child.failure(f"mpv has no time-pos after {command!r}")
        return elapsed, float(pts)


def _is_time_pos(message):
    return message.get("event") == "property-change" and message.get("id") == TIME_POS_ID


class _Connection:
    """An mpv process and its IPC client connection, open from mpv's first moment on so
    that no event is missed."""

    def __init__(self, executable, options, name):
        ours, theirs = socket.socketpair()
        try:
            self.child = Child(name, [executable, *BASE_OPTIONS,
                                      f"--input-ipc-client=fd://{theirs.fileno()}", *options],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               pass_fds=(theirs.fileno(),))
        except BenchError:
            ours.close()
            raise
        finally:
            theirs.close()
        self._socket = ours
        self._reader = LineReader(ours.fileno(), name)
        self._next_id = 1

    def send(self, *command, asynchronous=False):
        request_id = self._next_id
        self._next_id += 1
        message = {"command": list(command), "request_id": request_id}
        if asynchronous:
            message["async"] = True
        try:
            self._socket.sendall(json.dumps(message).encode() + b"\n")
        except OSError as error:
            raise self.child.failure(f"mpv closed its IPC connection: {error}") from error
        return request_id

    def request(self, *command):
        """Sends `command` and returns the data of its successful reply."""
        request_id = self.send(*command)
        reply = self.wait(lambda m: m.get("request_id") == request_id, ANSWER_TIMEOUT)
        if reply.get("error") != "success":
            raise self.child.failure(f"mpv refused {list(command)}: {reply.get('error')}")
        return reply.get("data")

    def wait(self, wanted, timeout):
        """Reads messages until one satisfies `wanted`; the others are dropped."""
        deadline = time.perf_counter() + timeout
        while True:
            message = self._read(max(deadline - time.perf_counter(), 0.0))
            if wanted(message):
                return message

    def drain(self):
        """Drops the messages already waiting, so that none is taken for a later answer."""
        while self._reader.pending():
            self._read(0.0)

    def quit(self, warn):
        try:
            self.send("quit")
        except BenchError as error:
            warn(str(error))
        self._socket.close()
        self.child.finish(EXIT_TIMEOUT, warn)

    def kill(self):
        self._socket.close()
        self.child.kill()

    def _read(self, timeout):
        try:
            line = self._reader.readline(timeout)
        except BenchError as error:
            raise self.child.failure(str(error)) from error
        if line is None:
            raise self.child.failure("mpv closed its IPC connection")
        try:
            message = json.loads(line)
        except ValueError as error:
            raise self.child.failure(f"mpv sent a line that is not JSON: {line!r}") from error
        if message.get("event") == "end-file" and message.get("reason") == "error":
            raise self.child.failure(f"mpv could not play the file: {message}")
        return message
