"""Players run as a user runs them: in a window on the X display, measured from /proc."""

import json
import os
import signal
import socket
import subprocess
import tempfile
import time
from dataclasses import dataclass

from .channel import BenchError, LineReader
from .process import Child

PICTURE_TIMEOUT = 60.0
EXIT_TIMEOUT = 10.0
TICKS = os.sysconf("SC_CLK_TCK")


@dataclass
class Run:
    """One player showing one file: seconds from launch to the first picture on screen, CPU
    over the measured stretch, peak RSS over the whole run, frames shown and dropped over
    the whole run, the X server's CPU meanwhile."""
    first_s: float
    cpu_s: float
    rss_mb: float
    shown: int
    dropped: int
    xserver_cpu_s: float


def cpu_seconds(pid):
    """User plus system time of every thread of `pid` so far."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError as error:
        raise BenchError(f"process {pid} is gone: {error}") from error
    # Fields 14 and 15 of the whole line; the split starts at field 3.
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise BenchError(f"no VmHWM for process {pid}")


def x_server_pid():
    """The Xvfb that tests/with-xvfb.sh started beside this script: a child of its parent."""
    parent = os.getppid()
    children = set()
    for task in os.listdir(f"/proc/{parent}/task"):
        with open(f"/proc/{parent}/task/{task}/children", encoding="ascii") as listing:
            children.update(int(pid) for pid in listing.read().split())
    for pid in children:
        try:
            with open(f"/proc/{pid}/comm", encoding="ascii") as comm:
                if comm.read().strip() == "Xvfb":
                    return pid
        except OSError:
            continue
    raise BenchError("no Xvfb beside this script: run it through tests/with-xvfb.sh -w")


def measure(child, settle, seconds, xserver):
    """CPU of the child and of the X server over `seconds`, after `settle` seconds of play."""
    time.sleep(settle)
    start = cpu_seconds(child.proc.pid), cpu_seconds(xserver)
    time.sleep(seconds)
    if child.proc.poll() is not None:
        raise child.failure(f"{child.name} ended while it was measured")
    end = cpu_seconds(child.proc.pid), cpu_seconds(xserver)
    return end[0] - start[0], end[1] - start[1], peak_rss_mb(child.proc.pid)


# Window sizes a user's picture takes: as the file opens (its natural size, or fitted into a
# smaller screen's work area), after X 2 from the picture's context menu, and full screen.
SIZES = ("natural", "fitted", "x2", "full")
# The player's window holds a control bar of this height below its picture panel.
CONTROL_BAR_HEIGHT = 44
SETTLED_S = 0.5


class Tarnview:
    """The whole player, opening the file from its command line, which plays it at once.
    The menu bar's height, measured on a window at natural size (`calibrate`), gives the
    picture panel's size inside the window."""

    def __init__(self, executable, name="tarnview", env=None):
        self.executable = executable
        self.name = name
        self.menu_height = None
        self.env = env or {}

    def calibrate(self, path, video_height, screen, warn):
        """An untimed run at natural size, which also finds the menu bar's height."""
        run = self._start(path, {})
        try:
            _, window = screen.first_picture(run.child, run.launched, PICTURE_TIMEOUT)
            _, _, _, height, _ = settled_geometry(screen, window)
            self.menu_height = height - video_height - CONTROL_BAR_HEIGHT
            close_through_window_manager(run.child, window, warn)
        except BenchError:
            run.child.kill()
            raise
        finally:
            run.home.cleanup()

    def run(self, path, settle, seconds, xserver, screen, warn, size="natural"):
        """(Run, (width, height) of the picture panel while measured)."""
        run = self._start(path, {"TARNVIEW_FRAME_STATS": None})
        try:
            first, window = screen.first_picture(run.child, run.launched, PICTURE_TIMEOUT)
            panel = self.resize(run.child, window, size, screen)
            cpu, xcpu, rss = measure(run.child, settle, seconds, xserver)
            close_through_window_manager(run.child, window, warn)
            shown, dropped = read_frame_counts(run.env["TARNVIEW_FRAME_STATS"])
        except BenchError:
            run.child.kill()
            raise
        finally:
            run.home.cleanup()
        return Run(first, cpu, rss, shown, dropped, xcpu), panel

    def start(self, path, screen):
        """The player showing its first picture: (child, main window, settings folder),
        for a caller that drives it; kill the child and clean up the folder after."""
        run = self._start(path, {})
        try:
            _, window = screen.first_picture(run.child, run.launched, PICTURE_TIMEOUT)
        except BenchError:
            run.child.kill()
            run.home.cleanup()
            raise
        return run.child, window, run.home

    def _start(self, path, extra_env):
        home = tempfile.TemporaryDirectory(prefix="compare-gui-")
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(home.name, "config"), **self.env)
        for name, value in extra_env.items():
            env[name] = value if value is not None else os.path.join(home.name, name.lower())
        launched = time.perf_counter()
        child = Child(self.name, [self.executable, path], env=env, stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL)
        return _Started(child, launched, env, home)

    def resize(self, child, window, size, screen):
        """Brings the window showing a picture to `size` as a user does, or to a picture
        panel of `size` = (width, height) as a user dragging its edges; returns the picture
        panel's (width, height) once the window has settled."""
        if isinstance(size, tuple):
            _xdotool("windowsize", "--sync", str(window), str(size[0]),
                     str(size[1] + self.menu_height + CONTROL_BAR_HEIGHT))
        elif size == "x2":
            left, top, width, _, _ = settled_geometry(screen, window)
            # The picture's context menu, then its access key.
            _xdotool("mousemove", str(left + width // 2), str(top + self.menu_height + 10),
                     "click", "3")
            _wait(lambda: len(_shown_windows(child.proc.pid)) >= 2, child,
                  "no context menu on the picture")
            _xdotool("key", "2")
            _wait(lambda: len(_shown_windows(child.proc.pid)) == 1, child,
                  "the context menu stayed open")
        elif size == "full":
            _xdotool("windowactivate", "--sync", str(window), "key", "f")
            _wait(lambda: any((screen.geometry(w) or ())[2:4] == screen.size
                              for w in viewable_windows(screen, child.proc.pid)), child,
                  "the picture did not go full screen")
            return screen.size
        _, _, width, height, _ = settled_geometry(screen, window)
        return width, height - self.menu_height - CONTROL_BAR_HEIGHT


    def panel(self, window, screen):
        """(left, top, width, height) on the screen of the picture panel: the client area
        below the menu bar and above the control bar."""
        left, top, width, height, _ = settled_geometry(screen, window)
        return (left, top + self.menu_height, width,
                height - self.menu_height - CONTROL_BAR_HEIGHT)


@dataclass
class _Started:
    child: Child
    launched: float
    env: dict
    home: tempfile.TemporaryDirectory


def _xdotool(*arguments):
    result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True)
    if result.returncode != 0:
        raise BenchError(f"xdotool {' '.join(arguments)} failed: {result.stderr.strip()}")


def _shown_windows(pid):
    """Every window of `pid` on the screen, a popup menu (which no window manager
    manages) included."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                            capture_output=True, text=True)
    return result.stdout.split()


def viewable_windows(screen, pid):
    """The managed windows of `pid` that are mapped and visible, with their geometry."""
    found = ((window, screen.geometry(window)) for window in screen.windows_of(pid))
    return [window for window, geometry in found if geometry and geometry[4]]


def _wait(condition, child, message, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if child.proc.poll() is not None:
            raise child.failure(f"{child.name} ended: {message}")
        if condition():
            return
        time.sleep(0.05)
    raise child.failure(f"{child.name}: {message} within {timeout:g} s")


def wait_for_window(child, timeout=30.0):
    """The id of the first visible window of the child's process."""
    _wait(lambda: _shown_windows(child.proc.pid), child, "no window shown", timeout)
    return _shown_windows(child.proc.pid)[0]


def settled_geometry(screen, window, timeout=10.0):
    """The window's geometry once it has stayed the same for SETTLED_S: a window manager
    may carry out a new size and the move that goes with it one after the other."""
    deadline = time.monotonic() + timeout
    last, since = None, time.monotonic()
    while time.monotonic() < deadline:
        now = screen.geometry(window)
        if now != last:
            last, since = now, time.monotonic()
        elif now and time.monotonic() - since >= SETTLED_S:
            return now
        time.sleep(0.05)
    if not last:
        raise BenchError(f"window {window} went away")
    return last


def read_frame_counts(path):
    try:
        with open(path, encoding="ascii") as counts:
            words = counts.read().split()
    except OSError as error:
        raise BenchError(f"tarnview wrote no frame counts at exit ({error})") from error
    if len(words) != 5 or words[:2] != ["frames", "shown"] or words[3] != "dropped":
        raise BenchError(f"tarnview's frame counts are not understood: {' '.join(words)!r}")
    return int(words[2]), int(words[4])


def close_through_window_manager(child, window, warn):
    """Alt+F4 to the window, as a user closes it; the player then stores its settings and
    ends. SIGTERM, then SIGKILL, when it does not."""
    subprocess.run(["xdotool", "windowactivate", "--sync", str(window), "key",
                    "--clearmodifiers", "alt+F4"], capture_output=True)
    for stop in (None, signal.SIGTERM, signal.SIGKILL):
        if stop is not None:
            warn(f"{child.name} did not end after a close; sending {stop.name}")
            child.proc.send_signal(stop)
        try:
            child.proc.wait(EXIT_TIMEOUT)
            break
        except subprocess.TimeoutExpired:
            continue
    child.finish(EXIT_TIMEOUT, warn)


class Mpv:
    """mpv with one video output, asked for its own frame counts through its JSON IPC."""

    def __init__(self, executable, output, options=()):
        self.executable = executable
        self.output = output
        self.options = list(options)
        self.name = f"mpv --vo={output}"

    def run(self, path, settle, seconds, xserver, screen, warn, size="natural", panel=None):
        """(Run, (width, height) of its window). Fitted and X 2 take the window size
        `panel` (the other player's picture panel) through --geometry; full uses --fs."""
        ours, theirs = socket.socketpair()
        command = [self.executable, "--no-config", "--really-quiet", "--ao=null",
                   f"--input-ipc-client=fd://{theirs.fileno()}", path]
        command[2:2] = [f"--vo={self.output}", *self.options]
        if size == "full":
            command.insert(2, "--fs")
        elif size != "natural":
            command.insert(2, f"--geometry={panel[0]}x{panel[1]}")
        launched = time.perf_counter()
        try:
            child = Child(self.name, command, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, pass_fds=(theirs.fileno(),))
        finally:
            theirs.close()
        ipc = _Ipc(ours, child)
        try:
            first, window = screen.first_picture(child, launched, PICTURE_TIMEOUT)
            _, _, width, height, _ = settled_geometry(screen, window)
            cpu, xcpu, rss = measure(child, settle, seconds, xserver)
            counts = {name: ipc.get(name) for name in
                      ("estimated-frame-number", "frame-drop-count",
                       "decoder-frame-drop-count")}
            ipc.send("quit")
        except BenchError:
            ours.close()
            child.kill()
            raise
        ours.close()
        child.finish(EXIT_TIMEOUT, warn)
        dropped = int(counts["frame-drop-count"] or 0) + int(counts["decoder-frame-drop-count"] or 0)
        # mpv counts no frames shown; the frames it reached less those it dropped are.
        shown = int(counts["estimated-frame-number"] or 0) + 1 - dropped
        return Run(first, cpu, rss, shown, dropped, xcpu), (width, height)


class _Ipc:
    def __init__(self, connection, child):
        self._socket = connection
        self._reader = LineReader(connection.fileno(), child.name)
        self._child = child
        self._next = 1

    def send(self, *command):
        request = self._next
        self._next += 1
        try:
            self._socket.sendall(json.dumps({"command": list(command),
                                             "request_id": request}).encode() + b"\n")
        except OSError as error:
            raise self._child.failure(f"mpv closed its IPC connection: {error}") from error
        return request

    def get(self, name):
        request = self.send("get_property", name)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            line = self._reader.readline(max(deadline - time.monotonic(), 0.0))
            if line is None:
                raise self._child.failure("mpv closed its IPC connection")
            message = json.loads(line)
            if message.get("request_id") == request:
                return message.get("data")
        raise self._child.failure(f"mpv did not answer for {name}")
